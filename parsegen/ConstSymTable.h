// ConstSymTable: the named constants of a rules text (the token codes).
//
// Names are keyed with their terminating zero; the item value is the
// constant. The item list keeps definition order, because a value's name is
// the first constant defined with it (messages name token codes that way)
// and because the image and the parser's terminal names follow that order.
#pragma once

#include <stdint.h>

#include "CHashTable.h"
#include "symbol_exception.h"

class ConstSymTable : public CIndexedHashTable {
 public:
  class class_exception : public symbol_exception {
   public:
    using symbol_exception::symbol_exception;
  };

  // Defines a constant; a name already present is error 1.
  void Add(const char* name, int32_t value);
  // The constant's value; an undefined name is error 2.
  int32_t Value(const char* name) const;
  bool Contains(const char* name) const { return Look(name) != nullptr; }
  // The name of the first constant defined with this value, or null.
  const char* NameOf(int32_t value) const;
};
