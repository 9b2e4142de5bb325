/*
 * Adds and finds definitions in the inherited hash table; the downcasts hold because CreateItem
 * makes CReSymTableItem objects, and a repeated or unknown name throws.
 */
#include "CReSymTable.h"

CReSymTableItem* CReSymTable::Define(const char* name) {
  bool created = false;
  CHashTableItem* item = Insert(name, &created);
  if (!created) throw class_exception(symbol_exception::kRedefinition, name);
  return static_cast<CReSymTableItem*>(item);
}

const CReSymTableItem& CReSymTable::Use(const char* name) const {
  const CHashTableItem* item = Look(name);
  if (!item) throw class_exception(symbol_exception::kUndefined, name);
  return *static_cast<const CReSymTableItem*>(item);
}
