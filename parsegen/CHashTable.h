// CHashTable: the engine's string-keyed tables.
//
// A chained hash table whose keys are byte strings with an explicit length
// (names with their terminating zero, or the raw bytes of a sorted position
// or item set, which may hold zero bytes). Items are heap objects of
// `CHashTableItem` or a subclass, made by the table's virtual factory, and
// owned by the table. The bucket array starts at 23 and doubles when the
// item count reaches twice the bucket count, so chains stay short without
// the table ever shrinking. `CIndexedHashTable` adds a list of its items in
// the order the owner appends them, so an item can also be found by number.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ZelkHeap.h"
#include "vector.h"

class CHashTableItem {
 public:
  CHashTableItem(const char* key, int32_t length);
  virtual ~CHashTableItem();

  // Copies what a subclass carries beyond the key and the value.
  virtual void CopyPayload(const CHashTableItem& other) { (void)other; }

  // Items live on the run-time heap like every other block of the engine; a
  // refusal answers null, which the tables turn into their code 2.
  static void* operator new(size_t size) noexcept { return HNEW(size); }
  static void operator delete(void* block) { HDELETE(block); }

  const char* Key() const { return key; }
  int32_t KeyLength() const { return keyLength; }

  int32_t value;  // set by the owner: an index, a code or a constant's value

 private:
  friend class CHashTable;
  CHashTableItem(const CHashTableItem&) = delete;
  CHashTableItem& operator=(const CHashTableItem&) = delete;

  char* key;          // private copy of the key bytes, followed by one more zero byte
  int32_t keyLength;  // key bytes as given (a name's count includes its terminator)
  CHashTableItem* next;  // bucket chain
};

class CHashTable {
 public:
  class class_exception : public exception_base {
   public:
    explicit class_exception(int32_t code) : exception_base(code) {}
    // Only a refused allocation (code 2) is raised.
    const char* GetMessageText() const override {
      return code == 2 ? FormatMessage("%s", "out of memory") : UndefinedCode(code);
    }
  };

  enum { kInitialBuckets = 23 };

  CHashTable();
  virtual ~CHashTable();

  // The item with exactly these key bytes, or null.
  CHashTableItem* LookStr(const char* key, int32_t length) const;
  // A C string's item; its terminating zero is part of the key.
  CHashTableItem* Look(const char* name) const;
  // The item with this key: the one present, or a new one from the factory
  // (created reports which).
  CHashTableItem* InsertStr(const char* key, int32_t length, bool* created = nullptr);
  CHashTableItem* Insert(const char* name, bool* created = nullptr);

  // Destroys every item; the bucket count stays.
  virtual void Clear();

  int32_t Count() const { return count; }

  // The hash of a key (also the order-free check that tests pin).
  static uint32_t Hash(const char* key, int32_t length);

 protected:
  // Makes the item for a new key.
  virtual CHashTableItem* CreateItem(const char* key, int32_t length);

 private:
  CHashTable(const CHashTable&) = delete;
  CHashTable& operator=(const CHashTable&) = delete;
  void GrowBuckets();

  CHashTableItem** buckets;  // bucketCount chains
  int32_t bucketCount;
  int32_t count;  // items in all chains
};

class CIndexedHashTable : public CHashTable {
 public:
  // Inserts a new key, gives it the next number as value and appends it to
  // the list; answers null (nothing changed) when the key is present.
  CHashTableItem* AddIndexed(const char* key, int32_t length);
  // Appends an item of this table to the list.
  void Append(CHashTableItem* item) { items.Add(item); }
  // Item number index (vector code 1 outside the list).
  CHashTableItem* ItemAt(int32_t index) const { return items.At(index); }
  int32_t ItemCount() const { return items.Length(); }

  void Clear() override;

 private:
  vector<CHashTableItem*> items;  // in the order the owner appended them
};
