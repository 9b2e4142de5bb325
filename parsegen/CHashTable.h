// CHashTable: the engine's string-keyed tables, on the run time's text-keyed
// hash table.
//
// Keys are byte strings with an explicit length: names with their
// terminating zero, or the raw bytes of a sorted position or item set, which
// may hold zero bytes and may be longer than any name. The buckets, their
// growth (the array doubles when the items reach twice the buckets), the
// ownership of the items and their release are the run time's
// `HashTableStr`; the table starts with its 23 buckets. What this layer adds
// is the engine's way of failing (a refused allocation throws code 2 instead
// of answering null) and keys of any length: the run time takes a length of
// 32767 or more as "up to the first zero byte", which would merge two long
// sets that agree up to their first zero, so such keys are looked up and
// linked here, in the same buckets by the same hash.
//
// Items are `CHashTableItem`s or subclasses made by the virtual `CreateItem`.
// `CIndexedHashTable` adds a list of its items in the order the owner
// appends them, so an item can also be found by number.
#pragma once

#include <stdint.h>

#include "HASHTAB.h"
#include "exception_base.h"
#include "vector.h"

class CHashTableItem : public HashTableStrItem {
 public:
  // The key is length bytes copied as they are (Key and KeyLength of the
  // run time's item); a key that could not be copied leaves Key null.
  CHashTableItem(const char* key, int32_t length) : HashTableStrItem(key, length), value(0) {}

  // The item hands out no value pointer.
  void* GetValue() override { return nullptr; }
  // Takes the value and what a subclass carries from an item of the same
  // class.
  void CopyValue(HashTableItem* source) override;
  // Copies what a subclass carries beyond the key and the value.
  virtual void CopyPayload(const CHashTableItem& other) { (void)other; }

  int32_t value;  // set by the owner: an index, a code or a constant's value

 private:
  CHashTableItem(const CHashTableItem&) = delete;
  CHashTableItem& operator=(const CHashTableItem&) = delete;
};

class CHashTable : public HashTableStr {
 public:
  class class_exception : public exception_base {
   public:
    explicit class_exception(int32_t code) : exception_base(code) {}
    // Only a refused allocation (code 2) is raised.
    const char* GetMessageText() const override {
      return code == 2 ? FormatMessage("%s", "out of memory") : UndefinedCode(code);
    }
  };

  CHashTable() : HashTableStr(kDefaultBuckets) {}
  ~CHashTable() override = default;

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

  int32_t Count() const { return GetnItems(); }

 protected:
  // Makes the item for a new key.
  virtual CHashTableItem* CreateItem(const char* key, int32_t length);

  // The run time's factories; both make their items through CreateItem, and
  // a factory that throws answers null, so no exception leaves through the
  // run time's code.
  HashTableStrItem* CreateTableItem(const char* text, int length) override;
  HashTableStrItem* CreateTableItem(const char* text) override;

 private:
  CHashTable(const CHashTable&) = delete;
  CHashTable& operator=(const CHashTable&) = delete;

  // A new item from CreateItem, or null when it or its key could not be made.
  CHashTableItem* NewItem(const char* key, int32_t length) noexcept;
  // Keys the run time would cut at their first zero byte.
  static bool IsLongKey(int32_t length) { return length >= kMaxKeyScan; }
  CHashTableItem* LookLong(const char* key, int32_t length) const;
  CHashTableItem* InsertLong(const char* key, int32_t length);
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
  parsegen::vector<CHashTableItem*> items;  // in the order the owner appended them
};
