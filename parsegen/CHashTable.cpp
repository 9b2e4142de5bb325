#include "CHashTable.h"

#include <string.h>

#include "ZelkHeap.h"

CHashTableItem::CHashTableItem(const char* source, int32_t length)
    : value(0), key(nullptr), keyLength(length), next(nullptr) {
  key = static_cast<char*>(HNEW(length + 1));
  if (!key) throw CHashTable::class_exception(2);
  if (length) memcpy(key, source, length);
  key[length] = 0;
}

CHashTableItem::~CHashTableItem() { HDELETE(key); }

CHashTable::CHashTable() : buckets(nullptr), bucketCount(kInitialBuckets), count(0) {
  buckets = static_cast<CHashTableItem**>(HNEW(bucketCount * sizeof(CHashTableItem*)));
  if (!buckets) throw class_exception(2);
  memset(buckets, 0, bucketCount * sizeof(CHashTableItem*));
}

CHashTable::~CHashTable() {
  CHashTable::Clear();
  HDELETE(buckets);
}

uint32_t CHashTable::Hash(const char* key, int32_t length) {
  uint32_t h = 0x9E3779B9u;
  for (int32_t i = 0; i < length; ++i) {
    h += static_cast<unsigned char>(key[i]);
    h = (h << 4) | (h >> 28);
  }
  return h;
}

CHashTableItem* CHashTable::LookStr(const char* key, int32_t length) const {
  for (CHashTableItem* item = buckets[Hash(key, length) % bucketCount]; item; item = item->next) {
    if (item->keyLength == length && memcmp(item->key, key, length) == 0) return item;
  }
  return nullptr;
}

CHashTableItem* CHashTable::Look(const char* name) const {
  return LookStr(name, static_cast<int32_t>(strlen(name)) + 1);
}

CHashTableItem* CHashTable::InsertStr(const char* key, int32_t length, bool* created) {
  CHashTableItem* item = LookStr(key, length);
  if (created) *created = item == nullptr;
  if (item) return item;
  if (count >= 2 * bucketCount) GrowBuckets();
  item = CreateItem(key, length);
  if (!item) throw class_exception(2);
  uint32_t b = Hash(key, length) % bucketCount;
  item->next = buckets[b];
  buckets[b] = item;
  ++count;
  return item;
}

CHashTableItem* CHashTable::Insert(const char* name, bool* created) {
  return InsertStr(name, static_cast<int32_t>(strlen(name)) + 1, created);
}

CHashTableItem* CHashTable::CreateItem(const char* key, int32_t length) { return new CHashTableItem(key, length); }

void CHashTable::GrowBuckets() {
  int32_t grownCount = bucketCount * 2;
  CHashTableItem** grown = static_cast<CHashTableItem**>(HNEW(grownCount * sizeof(CHashTableItem*)));
  // A refused growth only lengthens the chains.
  if (!grown) return;
  memset(grown, 0, grownCount * sizeof(CHashTableItem*));
  for (int32_t b = 0; b < bucketCount; ++b) {
    for (CHashTableItem* item = buckets[b]; item;) {
      CHashTableItem* following = item->next;
      uint32_t to = Hash(item->key, item->keyLength) % grownCount;
      item->next = grown[to];
      grown[to] = item;
      item = following;
    }
  }
  HDELETE(buckets);
  buckets = grown;
  bucketCount = grownCount;
}

void CHashTable::Clear() {
  for (int32_t b = 0; b < bucketCount; ++b) {
    for (CHashTableItem* item = buckets[b]; item;) {
      CHashTableItem* following = item->next;
      delete item;
      item = following;
    }
    buckets[b] = nullptr;
  }
  count = 0;
}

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
