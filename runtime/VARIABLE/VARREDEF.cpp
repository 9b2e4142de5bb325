// Changing a class in place while instances of it live: a redefinition by
// script, and the rebuild of a derived class when one of its parents changes
// or is taken away.
//
// The class record stays where it is, because instances, child classes and
// compiled code point at it. Everything new is built on the side first (the
// field layout, the checks of the new parents), and only then is anything of
// the class changed, so a redefinition that cannot complete leaves the old
// definition whole. The instances then get new field arrays: each value moves
// to the field of the same identity (name and declaring class), else to the
// field of its name when exactly one class declares that name in the new
// layout; other values are lost. Registers that designate a field or a class
// member that moved are told the new place, and those that designate a value
// that is gone are cleared, so that no running frame keeps an address of a
// released array.
//
// Values that are lost are not released on the spot: releasing one may run a
// script destructor, and that code must see a class and instances that are
// whole. They wait in a bin until the class is rebuilt.
//
// Callers hold the global lock: no other thread runs script code meanwhile.
#include "VarClass.h"

#include <string.h>

#include <new>
#include <unordered_set>
#include <vector>

#include "Engine.h"
#include "Func.h"
#include "Owner.h"
#include "TABLES.h"
#include "Token.h"
#include "ZObject.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// Classes of the run time itself: every value of those kinds depends on them.
const uint16_t kFixedClasses[] = {CID_VECTOR, CID_STRING, CID_FUNCTION, CID_ZELK,
                                  CID_NUMBER, CID_POINTER, CID_DUMP,    CID_SFUNCTION};
const uint32_t kLayoutBuckets = 23;

bool IsFixedClass(uint16_t classID) {
  for (uint16_t id : kFixedClasses)
    if (id == classID) return true;
  return false;
}

bool ErrorPending() { return (GetErrorStatus() & kErrorPending) != 0; }

// The registers of every processor follow a value that moved, or forget one
// that is gone: the other script threads wait for the global lock that the
// caller holds, so their registers stand still while they are rewritten.
void ValueMoved(Variable* newPlace, Variable* oldPlace) {
  if (ZVConnect* registry = ZVConnect::GetConnector()) registry->UpdatePointers(oldPlace, newPlace);
}

void ValueGone(Variable* place) {
  if (ZVConnect* registry = ZVConnect::GetConnector()) registry->RemovePointer(place);
}

// Values lifted out of fields and members that a new definition has no room
// for. Chunks never move, so the objects these values own may keep pointing
// at their owning value here until the bin is released.
class DropBin {
 public:
  DropBin() = default;
  DropBin(const DropBin&) = delete;
  DropBin& operator=(const DropBin&) = delete;
  ~DropBin() { Release(); }

  // Takes the value over and leaves the source empty. Without memory for
  // the bin the value is released at once.
  void Take(Variable& value) {
    if (value.GetType() == ZV_EMPTY) return;
    if (!Head || Head->Count == kChunkValues) {
      void* block = HMALLOC((int32_t)sizeof(Chunk));
      if (!block) {
        value.Clear();
        return;
      }
      Chunk* chunk = new (block) Chunk();
      chunk->Next = Head;
      Head = chunk;
    }
    Head->Values[Head->Count++].Move(value);
  }

  // Releases the values newest first. Each is lifted out of the bin before
  // it is released, so a destructor that drops more values meanwhile adds
  // them safely, and they are released too.
  void Release() {
    while (Head) {
      Chunk* chunk = Head;
      if (chunk->Count > 0) {
        Variable value;
        value.Move(chunk->Values[--chunk->Count]);
        value.Clear();
        continue;
      }
      Head = chunk->Next;
      chunk->~Chunk();
      HFREE(chunk);
    }
  }

 private:
  enum { kChunkValues = 32 };
  struct Chunk {
    Chunk* Next = nullptr;
    int Count = 0;
    Variable Values[kChunkValues];
  };

  Chunk* Head = nullptr;
};

Variable* NewFieldArray(uint16_t count) {
  if (!count) return nullptr;
  Variable* values = static_cast<Variable*>(HMALLOC(count * (int32_t)sizeof(Variable)));
  if (values) memset(static_cast<void*>(values), 0, count * sizeof(Variable));
  return values;
}

}  // namespace

// ---------------------------------------------------------------- the new layout

// A field layout built on the side: the field table, the identity of each
// index and their count.
struct VarClass::Layout {
  Layout() : Table(kLayoutBuckets) {}
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  ~Layout() { HDELETE(Names); }

  FieldTable Table;
  FieldNameItem* Names = nullptr;  // owned until installed
  uint16_t Count = 0;
};

// Carries the instances of a class from its current layout to a new one.
//
// An instance's field array can be exchanged only by ZObject::Cast, which
// allocates an array of the target class's field count and releases the old
// one. The migration therefore first lifts every value into a staging array
// of the new layout (the old places are still valid while the registers are
// told where each value went), lets Cast exchange the then empty array
// through a carrier class that has only the new field count, and moves the
// values into the instance's new array. The carrier lists `String` and
// `Vector` as ancestors, so that Cast leaves the string and vector parts of
// an instance alone: an instance keeps everything but its field array.
struct VarClass::FieldMigration {
  FieldMigration(VarClass& cls, FieldTable& table, uint16_t newCount)
      : Class(cls),
        NewCount(newCount),
        Carrier(nullptr, 0, cls.ClassID, nullptr, 0, nullptr, 0),
        StringTag(nullptr, 0, CID_STRING, nullptr, 0, nullptr, 0),
        VectorTag(nullptr, 0, CID_VECTOR, nullptr, 0, nullptr, 0) {
    Tags[0] = &StringTag;
    Tags[1] = &VectorTag;
    Carrier.FullParents = Tags;
    Carrier.NFullParents = 2;
    MapFields(table);
  }
  FieldMigration(const FieldMigration&) = delete;
  FieldMigration& operator=(const FieldMigration&) = delete;
  ~FieldMigration() {
    // The carrier borrowed its list and count; its own storage is released
    // by its destructor as usual.
    Carrier.FullParents = nullptr;
    Carrier.NFullParents = 0;
    Carrier.NFields = 0;
  }

  void Migrate(ZObject* object);

  VarClass& Class;
  uint16_t NewCount;
  // Target[d]: the new index of the current field d, kNoFieldIndex when its
  // value is lost.
  std::vector<uint16_t> Target;
  VarClass Carrier;
  VarClass StringTag;
  VarClass VectorTag;
  VarClass* Tags[2];
  DropBin Bin;

 private:
  void MapFields(FieldTable& table);
};

// Fields of the same identity are placed first, so that a field found only
// by its name never takes the place of one that survives as it was; no new
// field receives two values.
void VarClass::FieldMigration::MapFields(FieldTable& table) {
  const uint16_t oldCount = Class.FieldNames ? Class.NFields : 0;
  Target.assign(oldCount, kNoFieldIndex);
  std::vector<bool> taken(NewCount, false);
  for (uint16_t d = 0; d < oldCount; ++d) {
    const FieldNameItem& field = Class.FieldNames[d];
    uint16_t index = table.Find(field.Owner, field.Name);
    if (index < NewCount && !taken[index]) {
      Target[d] = index;
      taken[index] = true;
    }
  }
  for (uint16_t d = 0; d < oldCount; ++d) {
    if (Target[d] != kNoFieldIndex) continue;
    uint16_t index = table.SilentFind(Class.FieldNames[d].Name);
    if (index < NewCount && !taken[index]) {
      Target[d] = index;
      taken[index] = true;
    }
  }
}

// The instance may hold fewer fields than the class declares (or more):
// only the fields it has are read.
void VarClass::FieldMigration::Migrate(ZObject* object) {
  Variable* old = object->GetFieldsArr();
  const uint16_t oldCount = old ? object->GetNumbFields() : 0;
  Variable* staging = NewFieldArray(NewCount);
  const uint16_t count = staging ? NewCount : 0;
  for (uint16_t d = 0; d < oldCount; ++d) {
    const uint16_t index = d < Target.size() ? Target[d] : kNoFieldIndex;
    if (index < count) {
      staging[index].Move(old[d]);
      ValueMoved(&staging[index], &old[d]);
    } else {
      Bin.Take(old[d]);
      ValueGone(&old[d]);
    }
  }

  VarClass* ownClass = object->GetClassField();
  Carrier.NFields = count;
  object->Cast(&Carrier);
  object->SetClass(ownClass);

  Variable* fresh = object->GetFieldsArr();
  const uint16_t freshCount = fresh ? object->GetNumbFields() : 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (i < freshCount) {
      fresh[i].Move(staging[i]);
      ValueMoved(&fresh[i], &staging[i]);
    } else {
      Bin.Take(staging[i]);
      ValueGone(&staging[i]);
    }
  }
  HFREE(staging);
}

bool VarClass::BuildLayout(Layout& layout, VarClass* const* parents, uint16_t parentCount,
                           const uint16_t* ownNames, uint16_t ownCount, bool checkDuplicates) {
  int32_t capacity = ownCount;
  for (int i = 0; i < parentCount; ++i) capacity += parents[i]->NFields;
  if (capacity < 1) capacity = 1;
  // A layout is indexed by 16-bit field indices.
  if (capacity > kNoFieldIndex) capacity = kNoFieldIndex;
  layout.Names = static_cast<FieldNameItem*>(HMALLOC(capacity * (int32_t)sizeof(FieldNameItem)));
  if (!layout.Names) return false;
  memset(layout.Names, 0, capacity * sizeof(FieldNameItem));
  bool complete = true;
  auto append = [&](uint16_t owner, uint16_t name) {
    if (layout.Count >= capacity || !layout.Table.Insert(owner, name, layout.Count)) {
      complete = false;
      return;
    }
    layout.Names[layout.Count++].Init(owner, name);
  };
  for (int p = 0; p < parentCount; ++p) {
    const VarClass* parent = parents[p];
    for (int k = 0; k < parent->NFields; ++k) {
      const FieldNameItem& field = parent->FieldNames[k];
      if (layout.Table.Find(field.Owner, field.Name) == kNoFieldIndex) append(field.Owner, field.Name);
    }
  }
  for (int i = 0; i < ownCount; ++i) {
    if (layout.Table.Find(ClassID, ownNames[i]) != kNoFieldIndex) {
      if (!checkDuplicates) continue;
      ZelkError(ERR_DUBLICATE_MEMBER_NAME, Token::NameText(ownNames[i]));
      complete = false;
      continue;
    }
    append(ClassID, ownNames[i]);
  }
  if (layout.Count && layout.Count < capacity) {
    void* shrunk = HREALLOC(layout.Names, layout.Count * (int32_t)sizeof(FieldNameItem));
    if (shrunk) layout.Names = static_cast<FieldNameItem*>(shrunk);
  }
  return complete;
}

bool VarClass::ReachesItself(VarClass* const* parents, uint16_t parentCount) const {
  for (int i = 0; i < parentCount; ++i) {
    const VarClass* parent = parents[i];
    if (parent == this || parent->ClassID == ClassID) return true;
    for (int k = 0; k < parent->NFullParents; ++k)
      if (parent->FullParents[k] == this || parent->FullParents[k]->ClassID == ClassID) return true;
  }
  return false;
}

// ---------------------------------------------------------------- instances

void VarClass::MigrateObjects(FieldMigration& migration) {
  // Collected first, each instance once (the live table may list one twice,
  // and a second migration would read the new array by the old layout).
  std::vector<ZObject*> instances;
  std::unordered_set<ZObject*> seen;
  auto collect = [&](Object* object) {
    Variable* owner = object ? object->GetSelf() : nullptr;
    if (!owner || owner->GetType() != ZV_OBJECT) return;
    ZObject* instance = static_cast<ZObject*>(object);
    if (seen.insert(instance).second) instances.push_back(instance);
  };
  HashTableWalk live(Engine::Active);
  for (HashTableItem* item = live.GetFirst(); item; item = live.GetNext()) {
    Object* object = static_cast<ObjectListItem*>(item)->Instance;
    if (object && object->GetClass() == this) collect(object);
  }
  HashTableWalk parked(Engine::Deleted);
  for (HashTableItem* item = parked.GetFirst(); item; item = parked.GetNext()) {
    Variable& record = static_cast<VarTableIDItem*>(item)->Value;
    if (record.GetType() == ZV_OBJECT && record.GetStoredClassID() == ClassID) collect(record.GetObject());
  }
  for (ZObject* instance : instances) migration.Migrate(instance);
}

void VarClass::UpdateObjects(FieldTable& newFields, unsigned short newFieldCount) {
  FieldMigration migration(*this, newFields, newFieldCount);
  MigrateObjects(migration);
}

void VarClass::InstallLayout(Layout& layout) {
  HDELETE(FieldNames);
  FieldNames = layout.Names;
  NFields = layout.Count;
  layout.Names = nullptr;
  layout.Count = 0;
  Fields.Move(layout.Table);
  for (MemCacheItem& entry : FieldCache) entry.Set(0, 0, 0);
  ++LayoutChangeCount;
}

// ---------------------------------------------------------------- class members

// The members are rebuilt in a table of their own first, so that a member
// that stays keeps its value (and the registers designating it follow it)
// whatever order the names come in.
void VarClass::ReplaceClassMembers(Variable* memberNames, uint16_t memberCount, FieldMigration& migration) {
  VarTable fresh(kLayoutBuckets);
  for (int i = 0; i < memberCount; ++i) {
    const uint16_t name = static_cast<uint16_t>(memberNames[i].GetLongNumb());
    if (Fields.Find(ClassID, name) != kNoFieldIndex || fresh.Look(name)) {
      ZelkError(ERR_DUBLICATE_MEMBER_NAME, Token::NameText(name));
      continue;
    }
    HashTableUIDItem* item = fresh.InsertWord(name);
    if (!item) continue;
    Variable* place = &static_cast<VarTableUIDItem*>(item)->Value;
    if (Variable* before = ClassMembers.Look(name)) {
      place->Move(*before);
      ValueMoved(place, before);
    }
  }
  HashTableWalk dropped(ClassMembers);
  for (HashTableItem* item = dropped.GetFirst(); item; item = dropped.GetNext()) {
    Variable& value = static_cast<VarTableUIDItem*>(item)->Value;
    migration.Bin.Take(value);
    ValueGone(&value);
  }
  ClassMembers.Clear();
  HashTableWalk kept(fresh);
  for (HashTableItem* item = kept.GetFirst(); item; item = kept.GetNext()) {
    VarTableUIDItem* source = static_cast<VarTableUIDItem*>(item);
    HashTableUIDItem* target = ClassMembers.InsertWord(source->Key);
    if (!target) {
      migration.Bin.Take(source->Value);
      ValueGone(&source->Value);
      continue;
    }
    Variable* place = &static_cast<VarTableUIDItem*>(target)->Value;
    place->Move(source->Value);
    ValueMoved(place, &source->Value);
  }
}

// ---------------------------------------------------------------- redefinition

void VarClass::UpdateSpec(VarClass** parents, unsigned short parentCount, Variable* fieldNames,
                          unsigned short fieldCount, Variable* memberNames, unsigned short memberCount) {
  if (IsFixedClass(ClassID)) {
    ZelkError(ERR_CLASS_REDEFINITION, Token::NameText(ClassID));
    return;
  }
  ClearCacheTable();
  if (!parents) parentCount = 0;
  if (parentCount > kMaxParents) {
    ZelkError(ERR_TOO_MANY_PARENTS);
    parentCount = kMaxParents;
  }
  VarClass* chosen[kMaxParents];
  uint16_t chosenCount = 0;
  for (int i = 0; i < parentCount; ++i)
    if (parents[i]) chosen[chosenCount++] = parents[i];
  if (!fieldNames) fieldCount = 0;
  if (!memberNames) memberCount = 0;

  // A class that would reach itself through its parents has no layout, and
  // every rebuild of its descendants would never end.
  if (ReachesItself(chosen, chosenCount)) {
    ZelkError(ERR_UNDEFINED_PARENT, Token::NameText(ClassID));
    return;
  }
  std::vector<uint16_t> ownNames(fieldCount);
  for (int i = 0; i < fieldCount; ++i) ownNames[i] = static_cast<uint16_t>(fieldNames[i].GetLongNumb());
  Layout layout;
  if (!BuildLayout(layout, chosen, chosenCount, ownNames.data(), fieldCount, true)) return;
  if (ErrorPending()) return;

  FieldMigration migration(*this, layout.Table, layout.Count);
  MigrateObjects(migration);
  InstallLayout(layout);

  for (int i = 0; i < NParents; ++i) Parents[i]->RemoveChild(this);
  for (int i = 0; i < kMaxParents; ++i) Parents[i] = i < chosenCount ? chosen[i] : nullptr;
  NParents = chosenCount;
  for (int i = 0; i < NParents; ++i) Parents[i]->AddChild(this);
  ReleaseFullParentList();
  if (NParents) CreateFullParentList();

  ReplaceClassMembers(memberNames, memberCount, migration);
  RecompileMethods();
  for (int i = 0; i < NChilds; ++i) Childs[i]->UpdateParentSpec();
}

void VarClass::AddOwnFields(const uint16_t* names, unsigned short count) {
  std::vector<uint16_t> own;
  for (int i = 0; i < NFields; ++i)
    if (FieldNames[i].Owner == ClassID) own.push_back(FieldNames[i].Name);
  const size_t before = own.size();
  for (unsigned short i = 0; i < count; ++i) {
    bool known = false;
    for (uint16_t name : own) known = known || name == names[i];
    if (!known) own.push_back(names[i]);
  }
  if (own.size() == before) return;
  if (own.size() > 0xFFFF) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  std::vector<uint16_t> members;
  HashTableWalk walk(ClassMembers);
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext())
    members.push_back(static_cast<VarTableUIDItem*>(item)->Key);
  // UpdateSpec reads the names as the values of a class description.
  Variable* fieldNames = new (std::nothrow) Variable[own.size()];
  Variable* memberNames = new (std::nothrow) Variable[members.size() + 1];
  if (!fieldNames || !memberNames) {
    delete[] fieldNames;
    delete[] memberNames;
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  for (size_t i = 0; i < own.size(); ++i) fieldNames[i] = static_cast<int>(own[i]);
  for (size_t i = 0; i < members.size(); ++i) memberNames[i] = static_cast<int>(members[i]);
  VarClass* parents[kMaxParents];
  for (int i = 0; i < NParents; ++i) parents[i] = Parents[i];
  UpdateSpec(parents, NParents, fieldNames, (unsigned short)own.size(), memberNames, (unsigned short)members.size());
  delete[] fieldNames;
  delete[] memberNames;
}

void VarClass::UpdateParentSpec() {
  ClearCacheTable();
  std::vector<uint16_t> ownNames;
  for (int i = 0; i < NFields; ++i)
    if (FieldNames[i].Owner == ClassID) ownNames.push_back(FieldNames[i].Name);
  Layout layout;
  // Without memory for the new layout the class keeps the one it has: its
  // instances still match it.
  if (!BuildLayout(layout, Parents, NParents, ownNames.data(), (uint16_t)ownNames.size(), false)) return;

  FieldMigration migration(*this, layout.Table, layout.Count);
  MigrateObjects(migration);
  InstallLayout(layout);
  ReleaseFullParentList();
  if (NParents) CreateFullParentList();
  RecompileMethods();
  for (int i = 0; i < NChilds; ++i) Childs[i]->UpdateParentSpec();
}

void VarClass::RemoveParent(VarClass* parent) {
  for (int i = 0; i < NParents; ++i) {
    if (Parents[i] != parent) continue;
    memmove(&Parents[i], &Parents[i + 1], (NParents - i - 1) * sizeof(VarClass*));
    Parents[--NParents] = nullptr;
    break;
  }
  int found = -1;
  for (int k = 0; k < NFullParents && found < 0; ++k)
    if (FullParents[k] == parent) found = k;
  if (found < 0) return;
  const size_t tail = NFullParents - found - 1;
  memmove(&FullParents[found], &FullParents[found + 1], tail * sizeof(VarClass*));
  memmove(&ParentDestructors[found], &ParentDestructors[found + 1], tail * sizeof(Variable**));
  memmove(&ParentCopyConstructors[found], &ParentCopyConstructors[found + 1], tail * sizeof(Variable**));
  --NFullParents;
  UpdateParentSpec();
}

void VarClass::RecompileMethods() {
  HashTableWalk walk(Methods);
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext()) {
    Variable& body = static_cast<MethodTableItem*>(item)->Meth.GetBody();
    VFunc* function = body.GetFunction();
    if (!function) continue;
    if (function->GetBusyCount() == 0) {
      function->DeleteCode();
      continue;
    }
    // The running call keeps the function it runs (releasing the body parks
    // it while it is busy); the method gets a copy that compiles afresh.
    Variable copy(body);
    if (VFunc* fresh = copy.GetFunction()) fresh->DeleteCode();
    body.Move(copy);
  }
  FlashMethodCache();
}
