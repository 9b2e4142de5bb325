// The hash-table family: every keyed registry of the run time, and of the
// extensions that derive their own tables from it.
//
// A table is an array of chain heads; an item sits at the head of the chain
// its key hashes to, so the most recent insert of a bucket is found (and
// walked) first. The table never knows what an item carries: a concrete table
// derives from one of the three keyed kinds (text, 32-bit and 16-bit keys)
// and makes its own items through the virtual CreateTableItem, each item
// class adding its value to the keyed item class. Chains are kept short by
// doubling the bucket array when the average chain length reaches 2; growth
// re-links the items it has, it never allocates them again.
//
// Hashes and the walk order are part of the interface: extensions and stored
// listings depend on them, so both are fixed here bit for bit. A text key is
// hashed from the seed 0x9E3779B9 by adding each byte and rotating left by 4;
// an ID key k in n buckets lands in ((k div n) + (k mod n)) mod n, which needs
// no multiplication. A walk visits the buckets in ascending order and each
// chain from its head.
//
// Text keys taken as NUL-terminated texts or as TokenName are names: at most
// their first kMaxNameLength characters are the key, in the hash, in the
// comparison and in what the item stores, so a long name is found again under
// its full text. Keys given with an explicit length are taken whole.
//
// A walk is a HashTableWalk cursor, so walks of one table may nest; the
// table's own GetFirst/GetNext is one such walk kept inside the table. A walk
// whose current item is removed ends, as does every walk of a table that is
// cleared, copied into or grown.
//
// No operation reports an error and none takes a lock: the process-wide
// tables are only touched under the run time's global lock.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum : int32_t {
  kMaxNameLength = 33,    // characters of a name key (and of a name, Token.h)
  kMaxKeyScan = 0x7FFF,   // a text key is looked for its NUL within this many bytes
};

enum : uint32_t {
  kDefaultBuckets = 23,
  kTextHashSeed = 0x9E3779B9u,
};

// A text key by pointer and length, as the lexer sees a name in the source.
struct TokenName {
  TokenName() : Text(nullptr), Length(0) {}
  TokenName(char* text, int32_t length) : Text(text), Length(length) {}
  void Clear() {
    Text = nullptr;
    Length = 0;
  }

  char* Text;      // the key's characters; not owned, not necessarily NUL-ended
  int32_t Length;  // characters of the key; 32767 or more: up to the first NUL
};

// ---------------------------------------------------------------- items

// Items live on the run-time heap and are released through their virtual
// destructor, so an item made by one module may be deleted by another.
class HashTableItem {
 public:
  HashTableItem() : Next(nullptr) {}
  virtual ~HashTableItem() {}
  // The item's value, as the concrete class defines it.
  virtual void* GetValue() = 0;
  // Copies the value of an item of the same concrete class into this one.
  virtual void CopyValue(HashTableItem* source) = 0;

  // Null (after the heap reported error 1) when there is no memory.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  HashTableItem* Next;  // next item of the bucket chain; null at the end
};

class HashTableStrItem : public HashTableItem {
 public:
  // No text, length 0.
  HashTableStrItem();
  // At most the first kMaxNameLength characters of the text are stored.
  explicit HashTableStrItem(const char* text);
  explicit HashTableStrItem(const TokenName& name);
  // Exactly length bytes (NULs included; a negative length counts as 0).
  HashTableStrItem(const char* text, int32_t length);
  // Copies own their own key text.
  HashTableStrItem(const HashTableStrItem& other);
  HashTableStrItem& operator=(const HashTableStrItem& other);
  ~HashTableStrItem() override;

  char* Key;          // heap copy of the key, NUL-ended; null when it could not be had
  int32_t KeyLength;  // bytes of the key, the NUL not counted

 private:
  void Store(const char* text, int32_t length);
};

class HashTableIDItem : public HashTableItem {
 public:
  explicit HashTableIDItem(int32_t key = 0) : Key(key) {}
  int32_t Key;
};

class HashTableUIDItem : public HashTableItem {
 public:
  explicit HashTableUIDItem(uint16_t key = 0) : Key(key) {}
  uint16_t Key;
};

// ---------------------------------------------------------------- tables

class HashTable;

// One walk over a table. It may run beside any number of other walks of the
// same table; it ends (GetNext answers null) when its current item is
// removed, when the table is cleared, copied into, grown or destroyed.
class HashTableWalk {
 public:
  explicit HashTableWalk(HashTable& table);
  ~HashTableWalk();
  HashTableWalk(const HashTableWalk&) = delete;
  HashTableWalk& operator=(const HashTableWalk&) = delete;

  // The first item in walk order; null when the table is empty.
  HashTableItem* GetFirst();
  // The item after the current one; null at the end or when no walk is under
  // way, after which the walk has ended.
  HashTableItem* GetNext();
  HashTableItem* GetCurrent() const { return Item; }

 private:
  friend class HashTable;

  void End() {
    Bucket = 0;
    Item = nullptr;
  }

  HashTable* Table;       // null once the table is destroyed
  uint32_t Bucket;        // bucket of the current item
  HashTableItem* Item;    // the current item; null when no walk is under way
  HashTableWalk* Prev;    // the table's other walks
  HashTableWalk* Following;
};

class HashTable {
 public:
  // n chain heads (23 when n cannot be had, or is 0).
  explicit HashTable(uint32_t buckets = kDefaultBuckets);
  // An empty table with the source's bucket count; no item is copied.
  HashTable(HashTable& source);
  virtual ~HashTable();

  // Clears this table and copies the source's items and values into it
  // (nothing when the source is this table). Every concrete table uses this
  // one assignment; the source must be of the same concrete class.
  HashTable& operator=(HashTable& source);
  // As the assignment, then clears the source (which keeps its bucket array).
  void Move(HashTable& source);
  // Deletes every item; the bucket count stays.
  void Clear();

  int32_t GetnItems() const { return ItemCount; }
  uint32_t GetnBuckets() const { return BucketCount; }

  // The table's own walk.
  HashTableItem* GetFirst() { return OwnWalk.GetFirst(); }
  HashTableItem* GetNext() { return OwnWalk.GetNext(); }
  HashTableItem* GetCurrent() const { return OwnWalk.GetCurrent(); }

  // The first item in walk order whose GetValue is p; null if none.
  HashTableItem* LookPtr(void* p);
  // Removes and deletes that item: 1, or 0 if none.
  int RemovePtr(void* p);

  // The 32-bit hash of exactly length bytes.
  static uint32_t HashText(const unsigned char* text, int32_t length);
  // Bucket of a text up to its NUL.
  uint32_t GetHash(const unsigned char* text) const;
  // Bucket of length bytes; a length of 32767 or more is shortened to the
  // bytes before the first NUL within it, written back.
  uint32_t GetHash(const unsigned char* text, int& length) const;
  uint32_t GetLongHash(int32_t key) const;
  uint32_t GetWordHash(uint16_t key) const;

 protected:
  // Makes this table an empty one with the source's bucket count; the keyed
  // kinds then re-insert the source's items.
  virtual void Copy(HashTable& source);
  // Re-links every item of an old bucket array into the current one,
  // counting each, old buckets ascending and chains from the head.
  virtual void InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) = 0;
  // Doubles the bucket count; a table whose array cannot be doubled keeps
  // its size.
  void InreaseTableSize();

  // ---- for the concrete tables
  // Whether the bucket array exists; a table whose array could not be had
  // at construction tries again here and stays empty until it can.
  bool HasBuckets();
  bool IsFull() const { return ItemCount >= 2 * (int64_t)BucketCount; }
  void GrowIfFull() {
    if (IsFull()) InreaseTableSize();
  }
  HashTableItem* ChainHead(uint32_t bucket) const { return Buckets ? Buckets[bucket] : nullptr; }
  // Links the item at the head of the bucket's chain and counts it.
  void LinkAtHead(uint32_t bucket, HashTableItem* item);
  // Unlinks the item (after previous in its chain, or the head when previous
  // is null), ends the walks standing on it and uncounts it; the caller
  // deletes it.
  void Unlink(uint32_t bucket, HashTableItem* previous, HashTableItem* item);
  // Ends every walk standing on the item.
  void EndWalksAt(HashTableItem* item);
  void EndAllWalks();

  HashTableItem** Buckets;  // BucketCount chain heads; null only when no memory could be had
  uint32_t BucketCount;     // number of chains; fixed at construction, doubled by growth
  int32_t ItemCount;        // items in the table

 private:
  friend class HashTableWalk;

  void AllocateBuckets(uint32_t count);
  void ReleaseBuckets();
  HashTableItem* FirstFrom(uint32_t bucket, uint32_t& found) const;
  void Attach(HashTableWalk* walk);
  void Detach(HashTableWalk* walk);

  HashTableWalk* Walks;     // every walk of this table, OwnWalk included
  HashTableWalk OwnWalk;    // the walk of GetFirst and GetNext
};

// ---- text keys

class HashTableStr : public HashTable {
 public:
  explicit HashTableStr(uint32_t buckets = kDefaultBuckets) : HashTable(buckets) {}
  HashTableStr(HashTableStr& source) : HashTable(source) {}
  using HashTable::operator=;

  // Each returns the item of the key (the present one when there is one),
  // or null when no item could be made.
  HashTableStrItem* InsertStr(const char* text);
  HashTableStrItem* InsertStr(const char* text, int length);
  HashTableStrItem* InsertTokName(TokenName& name);
  HashTableStrItem* LookStr(const char* text);
  HashTableStrItem* LookStr(const char* text, int length);
  HashTableStrItem* LookTokName(TokenName& name);
  // 1 when an item was removed, else 0.
  int RemoveStr(const char* text);
  int RemoveTokName(TokenName& name);
  // Links a ready item at the head of its key's chain, without look-up and
  // without growth.
  HashTableStrItem* PutStr(const char* text, HashTableStrItem* item);

 protected:
  void Copy(HashTable& source) override;
  void InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) override;
  using HashTable::InreaseTableSize;
  // A table that does not make items from a key form answers null.
  virtual HashTableStrItem* CreateTableItem(TokenName& name) { return nullptr; }
  virtual HashTableStrItem* CreateTableItem(const char* text, int length) = 0;
  virtual HashTableStrItem* CreateTableItem(const char* text) = 0;

 private:
  enum class KeyForm { Text, Length, Name };
  HashTableStrItem* Find(const char* text, int32_t length, uint32_t bucket, HashTableStrItem** previous);
  HashTableStrItem* Insert(const char* text, int32_t length, KeyForm form, TokenName* name);
  int Remove(const char* text, int32_t length);
};

// ---- 32-bit keys

class HashTableID : public HashTable {
 public:
  explicit HashTableID(uint32_t buckets = kDefaultBuckets) : HashTable(buckets) {}
  HashTableID(HashTableID& source) : HashTable(source) {}
  using HashTable::operator=;

  HashTableIDItem* InsertLong(int32_t key);
  HashTableIDItem* LookLong(int32_t key);
  int RemoveLong(int32_t key);
  HashTableIDItem* PutLong(int32_t key, HashTableIDItem* item);

 protected:
  void Copy(HashTable& source) override;
  void InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) override;
  using HashTable::InreaseTableSize;
  virtual HashTableIDItem* CreateTableItem(int32_t key) = 0;
};

// ---- 16-bit keys

class HashTableUID : public HashTable {
 public:
  explicit HashTableUID(uint32_t buckets = kDefaultBuckets) : HashTable(buckets) {}
  HashTableUID(HashTableUID& source) : HashTable(source) {}
  using HashTable::operator=;

  HashTableUIDItem* InsertWord(uint16_t key);
  HashTableUIDItem* LookWord(uint16_t key);
  int RemoveWord(uint16_t key);
  HashTableUIDItem* PutWord(uint16_t key, HashTableUIDItem* item);

 protected:
  void Copy(HashTable& source) override;
  void InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) override;
  using HashTable::InreaseTableSize;
  virtual HashTableUIDItem* CreateTableItem(uint16_t key) = 0;
};
