// CNontermTable: the names of a grammar's nonterminals.
//
// Names are keyed with their terminating zero. The item list keeps the order
// of creation, which is the code order: item k is the nonterminal -(k + 1),
// so a code finds its name without a search and a name its code in one
// look-up. Each item also records whether the name has been a rule's left
// side, which is what tells a defined nonterminal from one that is only
// used. The grammar reader keeps its names with a trailing question mark in
// a second table of this class.
#pragma once

#include <stdint.h>

#include "CHashTable.h"

class CNontermTableItem : public CHashTableItem {
 public:
  CNontermTableItem(const char* key, int32_t length) : CHashTableItem(key, length), defined(0) {}
  void CopyPayload(const CHashTableItem& other) override {
    defined = static_cast<const CNontermTableItem&>(other).defined;
  }
  // value (the base's word) is the nonterminal's code.
  int32_t defined;  // 1 once the name has been a rule's left side
};

class CNontermTable : public CIndexedHashTable {
 public:
  CNontermTableItem* Find(const char* name) const { return static_cast<CNontermTableItem*>(Look(name)); }
  CNontermTableItem* Find(const char* key, int32_t length) const {
    return static_cast<CNontermTableItem*>(LookStr(key, length));
  }
  // Item number index, or null at or beyond the count.
  CNontermTableItem* Item(int32_t index) const {
    return index >= 0 && index < ItemCount() ? static_cast<CNontermTableItem*>(ItemAt(index)) : nullptr;
  }
  // Adds a new name as the next item, its code -(count after adding); the
  // name must not be present.
  CNontermTableItem* Add(const char* name, int32_t defined);

 protected:
  CHashTableItem* CreateItem(const char* key, int32_t length) override;
};
