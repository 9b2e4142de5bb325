#include "CHashTable.h"

#include <string.h>

void CHashTableItem::CopyValue(HashTableItem* source) {
  const CHashTableItem& other = *static_cast<CHashTableItem*>(source);
  value = other.value;
  CopyPayload(other);
}

CHashTableItem* CHashTable::NewItem(const char* key, int32_t length) noexcept {
  CHashTableItem* item = nullptr;
  try {
    item = CreateItem(key, length);
  } catch (...) {
    return nullptr;
  }
  if (item && !item->Key) {
    delete item;
    return nullptr;
  }
  return item;
}

CHashTableItem* CHashTable::CreateItem(const char* key, int32_t length) { return new CHashTableItem(key, length); }

HashTableStrItem* CHashTable::CreateTableItem(const char* text, int length) { return NewItem(text, length); }

// The run time's name form: a text up to its zero, at most a name long.
HashTableStrItem* CHashTable::CreateTableItem(const char* text) {
  int32_t length = 0;
  while (length < kMaxNameLength && text[length]) ++length;
  return NewItem(text, length);
}

CHashTableItem* CHashTable::LookStr(const char* key, int32_t length) const {
  if (IsLongKey(length)) return LookLong(key, length);
  // The run time's look-up changes nothing, but is not declared const.
  return static_cast<CHashTableItem*>(const_cast<CHashTable*>(this)->HashTableStr::LookStr(key, length));
}

CHashTableItem* CHashTable::Look(const char* name) const {
  return LookStr(name, static_cast<int32_t>(strlen(name)) + 1);
}

CHashTableItem* CHashTable::InsertStr(const char* key, int32_t length, bool* created) {
  const int32_t before = GetnItems();
  CHashTableItem* item;
  if (IsLongKey(length)) {
    item = LookLong(key, length);
    if (!item) item = InsertLong(key, length);
  } else {
    // The run time's insertion answers the present item or links a new one.
    item = static_cast<CHashTableItem*>(HashTableStr::InsertStr(key, length));
  }
  if (!item) throw class_exception(2);
  if (created) *created = GetnItems() != before;
  return item;
}

CHashTableItem* CHashTable::Insert(const char* name, bool* created) {
  return InsertStr(name, static_cast<int32_t>(strlen(name)) + 1, created);
}

CHashTableItem* CHashTable::LookLong(const char* key, int32_t length) const {
  const uint32_t bucket = HashText(reinterpret_cast<const unsigned char*>(key), length) % BucketCount;
  for (HashTableItem* entry = ChainHead(bucket); entry; entry = entry->Next) {
    CHashTableItem* item = static_cast<CHashTableItem*>(entry);
    if (item->KeyLength == length && memcmp(item->Key, key, length) == 0) return item;
  }
  return nullptr;
}

// The run time re-links an item by its whole stored key when it grows, so a
// long key linked here stays in the bucket this look-up searches.
CHashTableItem* CHashTable::InsertLong(const char* key, int32_t length) {
  if (!HasBuckets()) return nullptr;
  CHashTableItem* item = NewItem(key, length);
  if (!item) return nullptr;
  GrowIfFull();
  LinkAtHead(HashText(reinterpret_cast<const unsigned char*>(key), length) % BucketCount, item);
  return item;
}

void CHashTable::Clear() { HashTable::Clear(); }

CHashTableItem* CIndexedHashTable::AddIndexed(const char* key, int32_t length) {
  bool created = false;
  CHashTableItem* item = InsertStr(key, length, &created);
  if (!created) return nullptr;
  item->value = items.Length();
  items.Add(item);
  return item;
}

void CIndexedHashTable::Clear() {
  CHashTable::Clear();
  items.SetLength(0);
}
