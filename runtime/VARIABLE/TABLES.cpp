// The process-wide registries: the class table and its cache, the
// dictionary tables, keywords, method names, live instances.
#include "TABLES.h"

#include <string.h>

#include "Object.h"
#include "Token.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// Keeps the tables that map IDs or names to classes, dictionary entries, keyword codes and live
// instances. A class look-up tries a direct-mapped cache slot and then the table, and a class item
// empties that slot before it destroys its class. The two dictionary tables hold items that point
// at entries they do not own, one hashed by text and the other by ID, and they enter, copy and
// rehash in the same way. Where an insert links its item itself, the table may grow first, and the
// hash for the link is taken after that.
const char kFile[] = "TABLES";

}  // namespace

// ---------------------------------------------------------------- classes

ClassTableItem::~ClassTableItem() {
  if (!Class) return;
  // The slot goes first: once the class is destroyed, a cached pointer to it would still answer
  // _GetClass.
  ClassRegistry::ForgetCachedClass(Key, Class);
  if (ClassRegistry::DestroyClass) ClassRegistry::DestroyClass(Class);
}

void ClassTableItem::CopyValue(HashTableItem*) {
  ZelkError(ERR_INNER_ERROR, __LINE__, kFile, "class assignment");
}

ZelkClassTable ClassRegistry::Class(kClassTableBuckets);
ClassCacheItem ClassRegistry::ClassCache[kClassCacheSize];
void (*ClassRegistry::DestroyClass)(VarClass* cls) = nullptr;

VarClass* ClassRegistry::_GetClass(uint16_t classID) {
  // IDs with the same remainder share a slot and displace each other: 5 and 28 both use slot 5,
  // since 28 mod 23 is 5.
  ClassCacheItem& slot = ClassCache[classID % kClassCacheSize];
  // The pointer is tested too, because an empty slot holds ID 0 and would otherwise match a
  // request for class 0.
  if (slot.ID == classID && slot.Class) return slot.Class;
  ClassTableItem* item = Class.Look(classID);
  // A miss is not cached, so a class stored in the table later is found by the next look-up.
  if (!item || !item->Class) return nullptr;
  slot.ID = classID;
  slot.Class = item->Class;
  return item->Class;
}

VarClass* ClassRegistry::GetClass(uint16_t classID) {
  if (VarClass* found = _GetClass(classID)) return found;
  Owner* processor = GetOwner();
  if (!processor) return nullptr;
  const char* name = Token::_GetIDName(classID);
  processor->ZelkError(ERR_UNDEFINED_CLASS, name ? name : "");
  // A script handler for error 30 may have defined the class and cleared
  // the error.
  if (processor->GetErrorStatus() != 0) return nullptr;
  return _GetClass(classID);
}

void ClassRegistry::ClearClassCache() { memset(ClassCache, 0, sizeof ClassCache); }

void ClassRegistry::ForgetCachedClass(uint16_t classID, VarClass* cls) {
  ClassCacheItem& slot = ClassCache[classID % kClassCacheSize];
  // The slot is compared by class, not by ID, so another class that has since taken the shared
  // slot keeps it.
  if (slot.Class == cls) {
    slot.ID = 0;
    slot.Class = nullptr;
  }
}

// ---------------------------------------------------------------- dictionary

void* DictinaryItem::operator new(size_t size) noexcept { return HNEW(size); }

void DictinaryItem::operator delete(void* block) { HDELETE(block); }

DictinaryItem::DictinaryItem(const char* name, uint16_t id)
    : Name(StrDup(name ? name : "")), ID(id), Next(nullptr) {}

DictinaryItem::~DictinaryItem() { HDELETE(Name); }

void DictinaryItem::Append(DictinaryItem* item) {
  // The old successor is kept: appending B to A in the list A, C gives A, B, C.
  item->Next = Next;
  Next = item;
}

bool DictinaryItem::operator==(const char* text) const {
  return Name && text && strcmp(Name, text) == 0;
}

namespace {

// Name is null when its copy could not be made; the hash and the comparisons then work on an empty
// text instead of a null pointer.
const char* NameOf(const DictinaryItem* entry) { return entry->Name ? entry->Name : ""; }

DictinaryItem* EntryOf(HashTableItem* item) { return static_cast<DictinaryTableItem*>(item)->Entry; }

}  // namespace

DictinaryItem* IDTable::Look(const char* name) {
  if (!name) return nullptr;
  for (HashTableItem* item = ChainHead(GetHash(reinterpret_cast<const unsigned char*>(name))); item;
       item = item->Next)
    if (strcmp(NameOf(EntryOf(item)), name) == 0) return EntryOf(item);
  return nullptr;
}

DictinaryTableItem* IDTable::Insert(DictinaryItem* entry) {
  if (!entry) return nullptr;
  const unsigned char* name = reinterpret_cast<const unsigned char*>(NameOf(entry));
  for (HashTableItem* item = ChainHead(GetHash(name)); item; item = item->Next)
    if (strcmp(NameOf(EntryOf(item)), NameOf(entry)) == 0) return static_cast<DictinaryTableItem*>(item);
  if (!HasBuckets()) return nullptr;
  DictinaryTableItem* item = new DictinaryTableItem(entry);
  if (!item) return nullptr;
  // Growth comes before the hash for the link is taken, so the item enters a chain of the table as
  // it stands afterwards.
  GrowIfFull();
  LinkAtHead(GetHash(name), item);
  return item;
}

void IDTable::Copy(HashTable& source) {
  HashTable::Copy(source);
  HashTableWalk walk(source);
  // New items are made for this table, but they point at the same entries as the source's items.
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext()) Insert(EntryOf(item));
}

void IDTable::InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) {
  for (uint32_t b = 0; b < oldCount; ++b) {
    for (HashTableItem* item = oldBuckets[b]; item;) {
      // The successor is saved first, because linking the item into its new chain overwrites Next.
      HashTableItem* next = item->Next;
      LinkAtHead(GetHash(reinterpret_cast<const unsigned char*>(NameOf(EntryOf(item)))), item);
      item = next;
    }
  }
}

DictinaryItem* NameTable::Look(uint16_t id) {
  for (HashTableItem* item = ChainHead(GetWordHash(id)); item; item = item->Next)
    if (EntryOf(item)->ID == id) return EntryOf(item);
  return nullptr;
}

DictinaryTableItem* NameTable::Insert(DictinaryItem* entry) {
  if (!entry) return nullptr;
  for (HashTableItem* item = ChainHead(GetWordHash(entry->ID)); item; item = item->Next)
    if (EntryOf(item)->ID == entry->ID) return static_cast<DictinaryTableItem*>(item);
  if (!HasBuckets()) return nullptr;
  DictinaryTableItem* item = new DictinaryTableItem(entry);
  if (!item) return nullptr;
  // As in IDTable::Insert, the table grows before the ID is hashed for the link.
  GrowIfFull();
  LinkAtHead(GetWordHash(entry->ID), item);
  return item;
}

void NameTable::Copy(HashTable& source) {
  HashTable::Copy(source);
  HashTableWalk walk(source);
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext()) Insert(EntryOf(item));
}

void NameTable::InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) {
  for (uint32_t b = 0; b < oldCount; ++b) {
    for (HashTableItem* item = oldBuckets[b]; item;) {
      HashTableItem* next = item->Next;
      // The items are moved rather than made again, so rehashing allocates no items and pointers
      // to them stay valid.
      LinkAtHead(GetWordHash(EntryOf(item)->ID), item);
      item = next;
    }
  }
}

// ---------------------------------------------------------------- keywords

CommandTableItem* CommandTable::Insert(uint16_t name, int32_t code) {
  CommandTableItem* item = static_cast<CommandTableItem*>(InsertWord(name));
  if (item) item->Code = code;
  return item;
}

// ---------------------------------------------------------------- instances

ObjectListItem* ObjectList::InsertObject(Object* instance) {
  if (!instance) return nullptr;
  const int32_t id = instance->GetID();
  if (id == 0 || !HasBuckets()) return nullptr;
  ObjectListItem* item = static_cast<ObjectListItem*>(CreateTableItem(id));
  if (!item) return nullptr;
  // The instance is set before the item is linked, so the table never holds this item without it.
  item->Instance = instance;
  GrowIfFull();
  LinkAtHead(GetLongHash(id), item);
  return item;
}
