#include "CExactReTable.h"

#include <string.h>

#include "ZelkHeap.h"

namespace {

// The key bytes of a text: the text and the zero that follows it.
class Key {
 public:
  Key(const char* text, int32_t length) : bytes(static_cast<char*>(HNEW(length + 1))), length(length + 1) {
    if (!bytes) throw CHashTable::class_exception(2);
    memcpy(bytes, text, length);
    bytes[length] = 0;
  }
  ~Key() { HDELETE(bytes); }
  char* bytes;
  int32_t length;
};

}  // namespace

CHashTableItem* CExactReTable::CreateItem(const char* key, int32_t length) {
  return new CExactReTableItem(key, length);
}

CExactReTableItem* CExactReTable::Add(const char* text, int32_t length, int32_t code, uint32_t flags) {
  Key key(text, length);
  if (LookStr(key.bytes, key.length)) throw class_exception(symbol_exception::kRedefinition, text, length);
  // The list slot first, so that a refused allocation leaves no unlisted key.
  items.Add(nullptr);
  CExactReTableItem* item;
  try {
    item = static_cast<CExactReTableItem*>(InsertStr(key.bytes, key.length));
  } catch (...) {
    items.DropLast(1);
    throw;
  }
  item->value = code;
  item->flags = flags;
  items.At(items.Length() - 1) = item;
  return item;
}

CExactReTableItem* CExactReTable::Find(const char* text, int32_t length) const {
  Key key(text, length);
  return static_cast<CExactReTableItem*>(LookStr(key.bytes, key.length));
}

void CExactReTable::Clear() {
  CHashTable::Clear();
  items.SetLength(0);
}
