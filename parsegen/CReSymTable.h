// CReSymTable: the named definitions of one rules text reading.
//
// A definition's body is kept encoded, without end marker, and copied into
// each expression that uses it (no sharing), which keeps every automaton
// expression self-contained for the position construction. The wrap flag
// says whether a use must be grouped: a body of two or more non-operator
// symbols would otherwise mix with its neighbours.
#pragma once

#include <stdint.h>

#include "CHashTable.h"
#include "CReSet.h"
#include "symbol_exception.h"

class CReSymTableItem : public CHashTableItem {
 public:
  CReSymTableItem(const char* key, int32_t length) : CHashTableItem(key, length), wrap(0) { body.Alloc(0, 8); }
  re_symbols body;  // encoded symbols, no end marker
  int32_t wrap;     // 1 when a use is wrapped in ( )
};

class CReSymTable : public CHashTable {
 public:
  class class_exception : public symbol_exception {
   public:
    using symbol_exception::symbol_exception;
  };

  // A new definition; a name already defined is error 1.
  CReSymTableItem* Define(const char* name);
  // A definition; an undefined name is error 2.
  const CReSymTableItem& Use(const char* name) const;

 protected:
  CHashTableItem* CreateItem(const char* key, int32_t length) override { return new CReSymTableItem(key, length); }
};
