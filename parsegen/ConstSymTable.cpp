/*
 * Adds named constants to an indexed hash table and finds them by name or, through a scan in
 * definition order, by value.
 */
#include "ConstSymTable.h"

#include <string.h>

void ConstSymTable::Add(const char* name, int32_t value) {
  // The zero counts in the key length, so NameOf can return Key as a C string.
  CHashTableItem* item = AddIndexed(name, static_cast<int32_t>(strlen(name)) + 1);
  if (!item) throw class_exception(symbol_exception::kRedefinition, name);
  item->value = value;
}

int32_t ConstSymTable::Value(const char* name) const {
  CHashTableItem* item = Look(name);
  if (!item) throw class_exception(symbol_exception::kUndefined, name);
  return item->value;
}

const char* ConstSymTable::NameOf(int32_t value) const {
  for (int32_t i = 0; i < ItemCount(); ++i) {
    if (ItemAt(i)->value == value) return ItemAt(i)->Key;
  }
  return nullptr;
}
