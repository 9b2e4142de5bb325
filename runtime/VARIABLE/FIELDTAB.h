// The small name structures that classes and compiled functions are built
// from: field tables with their synonym lists, the variable and member lists
// of byte code, and the value tables keyed by name ID or by 32-bit ID.
//
// A field name may be declared by several classes of one hierarchy, so a
// class's field table maps a name to a synonym list: one node {declaring
// class, field index} per class that declares the name, no class twice. The
// first node lives inside the table item, so the common case of a name
// declared once costs no allocation beyond the item.
//
// The lists of byte code are plain arrays that grow by 20 entries and are
// searched linearly: a function has few variables, and the index of an entry
// is the operand that compiled code carries, so entries never move.
//
// Everything here belongs to a class or a byte code, which are used under
// the global lock.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "HASHTAB.h"
#include "Variable.h"

// Lists of byte code grow by this many entries.
enum : int32_t { kListStep = 20 };

// ---------------------------------------------------------------- field tables

// A node of a synonym list.
class SinonimList {
 public:
  SinonimList() : ClassID(0), Index(0), Next(nullptr) {}
  // Copies duplicate the nodes that follow.
  SinonimList(const SinonimList& other);
  SinonimList& operator=(const SinonimList& other);
  // Releases every node after this one.
  ~SinonimList();

  void Init(uint16_t index, uint16_t classID) {
    Index = index;
    ClassID = classID;
  }
  // Links node after the last node.
  void Append(SinonimList* node);
  // The index recorded for the class, or 0xFFFF.
  uint16_t GetIndex(uint16_t classID) const;
  // The node of the class, or null.
  SinonimList* IsInList(uint16_t classID);
  // Nodes in the list, this one included.
  int32_t Length() const;

  // Nodes after the first live on the run-time heap; null when there is no
  // memory.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  uint16_t ClassID;   // the class that declares the field
  uint16_t Index;     // the field's index in an instance of the table's class
  SinonimList* Next;  // the next node, owned by the list; null at the end

 private:
  void ReleaseFollowers();
};

class FieldTableItem : public HashTableUIDItem {
 public:
  explicit FieldTableItem(uint16_t name) : HashTableUIDItem(name) {}
  void* GetValue() override { return &List; }
  void CopyValue(HashTableItem* source) override { List = static_cast<FieldTableItem*>(source)->List; }

  SinonimList List;  // who declares the field name, and at which index
};

class FieldTable : public HashTableUID {
 public:
  explicit FieldTable(uint32_t buckets = kDefaultBuckets) : HashTableUID(buckets) {}
  FieldTable(FieldTable& source) : HashTableUID(source) {}
  using HashTable::operator=;

  // Records that class classID declares field name at index (a class
  // recorded already gets the new index). Null when no memory was had.
  FieldTableItem* Insert(uint16_t classID, uint16_t name, uint16_t index);
  // The index recorded for that class and name, or 0xFFFF.
  uint16_t Find(uint16_t classID, uint16_t name);
  // The index of the name when exactly one class declares it. Several:
  // error 56 with the name, and 0xFFFF; none: 0xFFFF.
  uint16_t Find(uint16_t name);
  // As Find (name), without the error.
  uint16_t SilentFind(uint16_t name);
  FieldTableItem* Look(uint16_t name) { return static_cast<FieldTableItem*>(LookWord(name)); }

 protected:
  HashTableUIDItem* CreateTableItem(uint16_t name) override { return new FieldTableItem(name); }
};

// ---------------------------------------------------------------- byte-code lists

// One variable of a list.
struct VarListEntry {
  uint16_t Name;  // the name ID
  int16_t Block;  // the block that declares a local; -1 where blocks do not apply
};

class VarList {
 public:
  // Room for 20 entries (none when that cannot be had).
  VarList();
  // Exact copies: the capacity is the count, and no array when empty.
  VarList(const VarList& other);
  VarList& operator=(const VarList& other);
  ~VarList();

  // The index of {name, block}, appended when absent; -1 when memory runs out.
  int AddName(uint16_t name, int16_t block);
  // The index of {name, block}, or -1.
  int Find(uint16_t name, int16_t block) const;
  // 0 for an index outside the list.
  uint16_t GetVarName(int index) const;
  int16_t GetVarBlock(int index) const;
  int Length() const { return Count; }
  int Capacity() const { return Size; }
  // Empties the list; the array stays.
  void Clear() { Count = 0; }
  // Shrinks the array to the count (releases it when empty).
  void TrimTrail();
  // The name of a variable for listings: "name", or "name@block" with the
  // block in three digits when the name also occurs elsewhere in the list
  // and the block is above 0. The text is in PrintBuffer, overwritten by the
  // next call; "" for an index outside the list.
  const char* PrintVarName(int index);

  static char PrintBuffer[40];

 private:
  void CopyFrom(const VarList& other);

  int32_t Size;           // allocated entries
  int32_t Count;          // entries in use
  VarListEntry* Entries;  // Size entries, the unused ones zero
};

// The class members that a byte code refers to: entry i is {class ID, member
// name ID}.
class MemberList {
 public:
  MemberList();
  MemberList(const MemberList& other);
  MemberList& operator=(const MemberList& other);
  ~MemberList();

  // The index of {classID, name}, appended when absent; -1 when memory runs
  // out.
  int AddName(uint16_t classID, uint16_t name);
  int Find(uint16_t classID, uint16_t name) const;
  // The class ID of an entry; 0 outside the list.
  uint16_t GetClassName(int index) const;
  // The member name ID of an entry; 0 outside the list.
  uint16_t GetMemberName(int index) const;
  int Length() const { return Count; }
  int Capacity() const { return Size; }
  void Clear() { Count = 0; }
  void TrimTrail();

 private:
  // Makes room for n entries, zeroed; false (nothing changed) without memory.
  bool Alloc(int32_t n);
  bool ReAlloc(int32_t n);
  void Release();
  void CopyFrom(const MemberList& other);

  int32_t Size;        // allocated entries of both arrays
  int32_t Count;       // entries in use
  uint16_t* ClassIDs;  // the class of each entry
  uint16_t* Names;     // the member name of each entry
};

// ---------------------------------------------------------------- value tables

// Owns its value: deleting the item clears it.
class VarTableUIDItem : public HashTableUIDItem {
 public:
  explicit VarTableUIDItem(uint16_t name) : HashTableUIDItem(name) {}
  void* GetValue() override { return &Value; }
  void CopyValue(HashTableItem* source) override { Value = static_cast<VarTableUIDItem*>(source)->Value; }

  Variable Value;
};

// Values by name ID: the global variables, the class members of a class.
class VarTable : public HashTableUID {
 public:
  explicit VarTable(uint32_t buckets = kDefaultBuckets) : HashTableUID(buckets) {}
  VarTable(VarTable& source) : HashTableUID(source) {}
  using HashTable::operator=;

  // The value of a name, or null.
  Variable* Look(uint16_t name) {
    HashTableUIDItem* item = LookWord(name);
    return item ? &static_cast<VarTableUIDItem*>(item)->Value : nullptr;
  }

 protected:
  HashTableUIDItem* CreateTableItem(uint16_t name) override { return new VarTableUIDItem(name); }
};

// The global variables: a value table that counts every item it makes or
// deletes, so that code that binds its globals once can tell when a binding
// may have moved (a global made, deleted, the table cleared or copied).
// The address of a global's value is the item's and never moves otherwise:
// redefining a global writes its value in place.
class GlobalTableItem : public VarTableUIDItem {
 public:
  explicit GlobalTableItem(uint16_t name) : VarTableUIDItem(name) {}
  ~GlobalTableItem() override;
};

class GlobalTable : public VarTable {
 public:
  explicit GlobalTable(uint32_t buckets = kDefaultBuckets) : VarTable(buckets) {}
  using HashTable::operator=;

  // Moves on with every item made or deleted in any global table; never 0.
  static uint32_t Changes() { return ChangeCount; }
  static void CountChange() {
    if (++ChangeCount == 0) ChangeCount = 1;
  }

 protected:
  HashTableUIDItem* CreateTableItem(uint16_t name) override;

 private:
  static uint32_t ChangeCount;  // touched only under the global lock, as the table is
};

class VarTableIDItem : public HashTableIDItem {
 public:
  explicit VarTableIDItem(int32_t id) : HashTableIDItem(id) {}
  void* GetValue() override { return &Value; }
  void CopyValue(HashTableItem* source) override { Value = static_cast<VarTableIDItem*>(source)->Value; }

  Variable Value;
};

// Values by 32-bit ID: the objects whose deletion is deferred.
class VarIDTable : public HashTableID {
 public:
  explicit VarIDTable(uint32_t buckets = kDefaultBuckets) : HashTableID(buckets) {}
  VarIDTable(VarIDTable& source) : HashTableID(source) {}
  using HashTable::operator=;

  Variable* Look(int32_t id) {
    HashTableIDItem* item = LookLong(id);
    return item ? &static_cast<VarTableIDItem*>(item)->Value : nullptr;
  }

 protected:
  HashTableIDItem* CreateTableItem(int32_t id) override { return new VarTableIDItem(id); }
};
