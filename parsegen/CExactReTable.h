// CExactReTable: the exact-match keywords of a scanner.
//
// A rules text line whose expression is plain text (no operator, no
// class) does not become an automaton expression: its text becomes a key of
// this table with the line's token code and flags. A keyword is recognised
// only through an automaton expression with the exact flag whose match
// equals the key, so a scanner needs one identifier expression for any
// number of keywords instead of one automaton branch per keyword. Keys are
// the text with its terminating zero; the item list keeps insertion order,
// which the image and the exported tables preserve.
#pragma once

#include <stdint.h>

#include "CHashTable.h"
#include "string_t.h"
#include "symbol_exception.h"

class CExactReTableItem : public CHashTableItem {
 public:
  CExactReTableItem(const char* key, int32_t length) : CHashTableItem(key, length), flags(0) {}
  void CopyPayload(const CHashTableItem& other) override {
    flags = static_cast<const CExactReTableItem&>(other).flags;
  }
  // value (the base's word) is the keyword's token code.
  uint32_t flags;  // the keyword's own action flags, which replace the matching expression's
};

class CExactReTable : public CHashTable {
 public:
  class class_exception : public symbol_exception {
   public:
    using symbol_exception::symbol_exception;
  };

  // Adds a keyword of length bytes (zero bytes allowed); a key already
  // present is error 1 with its text.
  CExactReTableItem* Add(const char* text, int32_t length, int32_t code, uint32_t flags);
  CExactReTableItem* Find(const char* text, int32_t length) const;
  // A string_t is followed by its zero already, so it is looked up in place.
  CExactReTableItem* Find(const string_t<char>& text) const {
    return static_cast<CExactReTableItem*>(LookStr(text.CStr(), text.Length() + 1));
  }

  int32_t ItemCount() const { return items.Length(); }
  CExactReTableItem* ItemAt(int32_t i) const { return items.At(i); }

  void Clear() override;

 protected:
  CHashTableItem* CreateItem(const char* key, int32_t length) override;

 private:
  parsegen::vector<CExactReTableItem*> items;  // in insertion order
};
