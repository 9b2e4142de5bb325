// The run time's process-wide registries, each a concrete table of the
// hash-table family (HASHTAB.h): classes by class ID with the class cache in
// front, the dictionary of names in both directions, keyword codes, the
// definitions of named constants, the full names of method bodies, live
// instances, loaded extension libraries and script error handlers.
//
// Each table here is only a key and a small value; what the value means is
// the business of the code that fills it (the compiler, the engine, the
// loader). The tables that own what they hold say so at the item: a class
// table item owns its class and a constant item its parse tree, while
// dictionary, instance and handler items only refer to things that live
// elsewhere.
//
// The class table is asked on every typed parameter check and every object
// operation, so a direct-mapped cache of 23 slots (class ID mod 23) answers
// a repeated look-up with one comparison. The cache is only a shortcut: a
// slot is trusted only when it holds the ID asked for, and a class leaving
// the table takes its slot with it.
//
// Everything here is used under the run time's global lock; nothing has a
// lock of its own.
#pragma once

#include <stdint.h>

#include <windows.h>

#include "HASHTAB.h"
#include "Tree.h"

class Object;
class VarClass;

// ---------------------------------------------------------------- classes

// Owns its class: deleting the item destroys the class (through
// ClassRegistry::DestroyClass).
class ClassTableItem : public HashTableUIDItem {
 public:
  explicit ClassTableItem(uint16_t classID) : HashTableUIDItem(classID), Class(nullptr) {}
  ~ClassTableItem() override;
  // The address of the class pointer.
  void* GetValue() override { return &Class; }
  // Classes cannot be copied: reports error 2 and keeps the class.
  void CopyValue(HashTableItem* source) override;

  VarClass* Class;  // the class of the ID; null until the definer stores it
};

class ZelkClassTable : public HashTableUID {
 public:
  explicit ZelkClassTable(uint32_t buckets = kDefaultBuckets) : HashTableUID(buckets) {}
  ZelkClassTable(ZelkClassTable& source) : HashTableUID(source) {}
  using HashTable::operator=;

  ClassTableItem* Look(uint16_t classID) { return static_cast<ClassTableItem*>(LookWord(classID)); }

 protected:
  HashTableUIDItem* CreateTableItem(uint16_t classID) override { return new ClassTableItem(classID); }
};

enum : uint32_t {
  kClassCacheSize = 23,
  kClassTableBuckets = 201,
};

// A slot of the class cache; an empty slot holds ID 0.
struct ClassCacheItem {
  uint16_t ID;      // the class ID last found for this slot
  VarClass* Class;  // its class
};

// Every class of the process by class ID, with its cache. The code generator
// carries these under its own names (CodeGenerator::Class, ::ClassCache,
// ::GetClass, ::_GetClass); the engine answers the value model's FindClass
// with _GetClass.
class ClassRegistry {
 public:
  static ZelkClassTable Class;
  static ClassCacheItem ClassCache[kClassCacheSize];

  // The class of an ID: the cache slot when it holds the ID, else the table
  // (filling the slot). Null when there is none; reports nothing.
  static VarClass* _GetClass(uint16_t classID);
  // As _GetClass, but a missing class is error 30 with the class name on the
  // calling processor; when a script handler clears that error the table is
  // asked once more.
  static VarClass* GetClass(uint16_t classID);
  // Empties every slot (a class was undefined, or the table cleared).
  static void ClearClassCache();
  // Empties the slot of that class if it holds it.
  static void ForgetCachedClass(uint16_t classID, VarClass* cls);

  // How a class table item destroys the class it owns. The class model is
  // built on these tables, so it supplies its destructor here when the
  // library loads; while none is set a class is not destroyed.
  static void (*DestroyClass)(VarClass* cls);
};

// ---------------------------------------------------------------- dictionary

// One name of the vocabulary. Entries are only ever added, and released all
// together by the primary lexer (Token.h).
class DictinaryItem {
 public:
  // A copy of the name on the run-time heap (Name null when it could not be
  // had).
  DictinaryItem(const char* name, uint16_t id);
  ~DictinaryItem();
  DictinaryItem(const DictinaryItem&) = delete;
  DictinaryItem& operator=(const DictinaryItem&) = delete;

  // Links item directly after this entry.
  void Append(DictinaryItem* item);
  bool operator==(uint16_t id) const { return ID == id; }
  bool operator==(const char* text) const;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  char* Name;           // the name text, NUL-ended
  uint16_t ID;          // its name ID
  DictinaryItem* Next;  // the next entry of the vocabulary list
};

// Refers to a dictionary entry without owning it.
class DictinaryTableItem : public HashTableItem {
 public:
  explicit DictinaryTableItem(DictinaryItem* entry) : Entry(entry) {}
  // The entry itself.
  void* GetValue() override { return Entry; }
  void CopyValue(HashTableItem* source) override {
    Entry = static_cast<DictinaryTableItem*>(source)->Entry;
  }

  DictinaryItem* Entry;
};

// Dictionary entries by name text. The first entry of a text stays.
class IDTable : public HashTable {
 public:
  explicit IDTable(uint32_t buckets = kDefaultBuckets) : HashTable(buckets) {}
  IDTable(IDTable& source) : HashTable(source) {}
  using HashTable::operator=;

  // The table item of the entry, the present one when the text is entered
  // already; null when no item could be made.
  DictinaryTableItem* Insert(DictinaryItem* entry);
  DictinaryItem* Look(const char* name);

 protected:
  void Copy(HashTable& source) override;
  void InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) override;
  using HashTable::InreaseTableSize;
};

// Dictionary entries by name ID. The first entry of an ID stays.
class NameTable : public HashTable {
 public:
  explicit NameTable(uint32_t buckets = kDefaultBuckets) : HashTable(buckets) {}
  NameTable(NameTable& source) : HashTable(source) {}
  using HashTable::operator=;

  DictinaryTableItem* Insert(DictinaryItem* entry);
  DictinaryItem* Look(uint16_t id);

 protected:
  void Copy(HashTable& source) override;
  void InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) override;
  using HashTable::InreaseTableSize;
};

// ---------------------------------------------------------------- keywords

class CommandTableItem : public HashTableUIDItem {
 public:
  explicit CommandTableItem(uint16_t name) : HashTableUIDItem(name), Code(0) {}
  void* GetValue() override { return &Code; }
  void CopyValue(HashTableItem* source) override { Code = static_cast<CommandTableItem*>(source)->Code; }

  int32_t Code;  // the keyword code of the name
};

class CommandTable : public HashTableUID {
 public:
  explicit CommandTable(uint32_t buckets = kDefaultBuckets) : HashTableUID(buckets) {}
  CommandTable(CommandTable& source) : HashTableUID(source) {}
  using HashTable::operator=;

  // Enters the name (or finds it) and sets its code; null when no item could
  // be made.
  CommandTableItem* Insert(uint16_t name, int32_t code);
  CommandTableItem* Look(uint16_t name) { return static_cast<CommandTableItem*>(LookWord(name)); }

 protected:
  HashTableUIDItem* CreateTableItem(uint16_t name) override { return new CommandTableItem(name); }
};

// ---------------------------------------------------------------- constants

// Owns the definition of a named constant: a parse tree, empty when the
// item is made, released with the item.
class ConstTableItem : public HashTableUIDItem {
 public:
  explicit ConstTableItem(uint16_t name) : HashTableUIDItem(name) {}
  // The address of the tree.
  void* GetValue() override { return &Definition; }
  // A deep copy of the source's tree.
  void CopyValue(HashTableItem* source) override {
    Definition = static_cast<ConstTableItem*>(source)->Definition;
  }

  Tree Definition;  // the constant's definition; an empty node until it is set
};

enum : uint32_t { kConstantBuckets = 1001 };

class ConstTable : public HashTableUID {
 public:
  explicit ConstTable(uint32_t buckets = kDefaultBuckets) : HashTableUID(buckets) {}
  ConstTable(ConstTable& source) : HashTableUID(source) {}
  using HashTable::operator=;

  ConstTableItem* Look(uint16_t name) { return static_cast<ConstTableItem*>(LookWord(name)); }

 protected:
  HashTableUIDItem* CreateTableItem(uint16_t name) override { return new ConstTableItem(name); }
};

// ---------------------------------------------------------------- method names

// What a method body is: a constructor is named by its class ID, a
// destructor by 0.
struct FullName {
  FullName() : Name(0), ClassID(0) {}
  FullName(uint16_t name, uint16_t classID) : Name(name), ClassID(classID) {}

  uint16_t Name;     // the method name ID
  uint16_t ClassID;  // the class that has the method
};

// Keyed by the address of the Variable that holds the method body.
class FullMethItem : public HashTableIDItem {
 public:
  explicit FullMethItem(int32_t body) : HashTableIDItem(body) {}
  void* GetValue() override { return &Name; }
  void CopyValue(HashTableItem* source) override { Name = static_cast<FullMethItem*>(source)->Name; }

  FullName Name;
};

class FullMethTable : public HashTableID {
 public:
  explicit FullMethTable(uint32_t buckets = kDefaultBuckets) : HashTableID(buckets) {}
  FullMethTable(FullMethTable& source) : HashTableID(source) {}
  using HashTable::operator=;

  // The key of a body: its address, which is 32 bits on this target.
  static int32_t KeyOf(const void* body) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(body)); }

 protected:
  HashTableIDItem* CreateTableItem(int32_t body) override { return new FullMethItem(body); }
};

// ---------------------------------------------------------------- instances

// Refers to a live instance without owning it.
class ObjectListItem : public HashTableIDItem {
 public:
  explicit ObjectListItem(int32_t id) : HashTableIDItem(id), Instance(nullptr) {}
  // The instance itself, so RemovePtr finds an instance's item.
  void* GetValue() override { return Instance; }
  void CopyValue(HashTableItem* source) override { Instance = static_cast<ObjectListItem*>(source)->Instance; }

  Object* Instance;  // the instance (a script object) entered under its object ID
};

enum : uint32_t { kObjectListBuckets = 1024 };

class ObjectList : public HashTableID {
 public:
  explicit ObjectList(uint32_t buckets = kObjectListBuckets) : HashTableID(buckets) {}
  ObjectList(ObjectList& source) : HashTableID(source) {}
  using HashTable::operator=;

  // Enters the instance under its object ID without looking first, so an
  // instance entered twice has two items; an ID of 0 is not entered. Null
  // when nothing was entered.
  ObjectListItem* InsertObject(Object* instance);

 protected:
  HashTableIDItem* CreateTableItem(int32_t id) override { return new ObjectListItem(id); }
};

// ---------------------------------------------------------------- libraries

// A loaded extension library under its file name (a name key: at most 33
// characters).
class DLLTableItem : public HashTableStrItem {
 public:
  explicit DLLTableItem(const char* name)
      : HashTableStrItem(name), Module(0), LoadCount(0), ErrorBase(0) {}
  // Removing the item releases nothing: the platform belongs to the NT
  // family, where unloading a library is the loader's business, not the
  // table's.
  ~DLLTableItem() override {}
  void* GetValue() override { return &LoadCount; }
  void CopyValue(HashTableItem*) override {}

  HMODULE Module;      // the module; 0 until the loader sets it
  int32_t LoadCount;   // successful loads of the module
  uint16_t ErrorBase;  // first error code of the library's error table
};

class DLLTable : public HashTableStr {
 public:
  explicit DLLTable(uint32_t buckets = kDefaultBuckets) : HashTableStr(buckets) {}
  DLLTable(DLLTable& source) : HashTableStr(source) {}
  using HashTable::operator=;

  DLLTableItem* Look(const char* name) { return static_cast<DLLTableItem*>(LookStr(name)); }

 protected:
  // Only a file name given as a text makes an item.
  HashTableStrItem* CreateTableItem(const char* text, int length) override { return nullptr; }
  HashTableStrItem* CreateTableItem(const char* text) override { return new DLLTableItem(text); }
};

// ---------------------------------------------------------------- error handlers

class HandlerTableItem : public HashTableIDItem {
 public:
  explicit HandlerTableItem(int32_t code) : HashTableIDItem(code), ClassID(0), Name(0) {}
  void* GetValue() override { return &ClassID; }
  void CopyValue(HashTableItem* source) override {
    ClassID = static_cast<HandlerTableItem*>(source)->ClassID;
    Name = static_cast<HandlerTableItem*>(source)->Name;
  }

  uint16_t ClassID;  // the class of the handler method; 0 for a global function
  uint16_t Name;     // the name ID of the handler function
};

class HandlerTable : public HashTableID {
 public:
  explicit HandlerTable(uint32_t buckets = kDefaultBuckets) : HashTableID(buckets) {}
  HandlerTable(HandlerTable& source) : HashTableID(source) {}
  using HashTable::operator=;

  HandlerTableItem* Look(int32_t code) { return static_cast<HandlerTableItem*>(LookLong(code)); }

 protected:
  HashTableIDItem* CreateTableItem(int32_t code) override { return new HandlerTableItem(code); }
};
