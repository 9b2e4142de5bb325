/*
 * Adds nonterminal names and gives each a negative code from its place in the list.
 */
#include "CNontermTable.h"

#include <string.h>

CHashTableItem* CNontermTable::CreateItem(const char* key, int32_t length) {
  return new CNontermTableItem(key, length);
}

CNontermTableItem* CNontermTable::Add(const char* name, int32_t defined) {
  CNontermTableItem* item =
      static_cast<CNontermTableItem*>(AddIndexed(name, static_cast<int32_t>(strlen(name)) + 1));
  // The new item is already counted, so the first name gets -1.
  item->value = -ItemCount();
  item->defined = defined;
  return item;
}
