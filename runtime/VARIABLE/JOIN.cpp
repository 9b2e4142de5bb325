// The joins between script objects and the native objects of extensions,
// and the table of processors by thread (see ZelkJoin.h).
#include "ZelkJoin.h"

#include <new>

#include "Engine.h"
#include "Object.h"
#include "Owner.h"
#include "Processor.h"
#include "TABLES.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// The global lock of the calling thread's processor, held for one look-up.
class LockedOwner {
 public:
  LockedOwner() : Processor(GetOwner()) {
    if (Processor) Processor->EnterCriticalSection();
  }
  ~LockedOwner() {
    if (Processor) Processor->LeaveCriticalSection();
  }
  LockedOwner(const LockedOwner&) = delete;
  LockedOwner& operator=(const LockedOwner&) = delete;
  explicit operator bool() const { return Processor != nullptr; }

 private:
  Owner* Processor;
};

// The heap object of the script object that the value holds or designates,
// or null.
Object* ScriptObjectOf(Variable* value) {
  Variable* target = value->FollowIndirect();
  if (!target || target->GetType() != ZV_OBJECT) return nullptr;
  return target->GetObject();
}

// The value that owns the live script object with that ID, or null.
Variable* LiveOwner(int32_t objectID) {
  ObjectListItem* item = static_cast<ObjectListItem*>(Engine::Active.LookLong(objectID));
  return item && item->Instance ? item->Instance->GetSelf() : nullptr;
}

// A script object that its owning value let go of while it was busy waits in
// the deferred-deletion table, keyed by address, until it is cleared. Its
// association must not outlive the native object either.
Object* ParkedObject(int32_t objectID) {
  HashTableWalk walk(Engine::Deleted);
  for (HashTableItem* item = walk.GetFirst(); item; item = walk.GetNext()) {
    Variable& record = static_cast<VarTableIDItem*>(item)->Value;
    if (record.GetType() != ZV_OBJECT) continue;
    Object* object = record.GetObject();
    if (object && object->GetID() == objectID) return object;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- ZelkAss

ZelkAss::ZelkAss(Variable* object, void* unused) : ObjectID(0) { Join(object, unused); }

ZelkAss::~ZelkAss() { Unlink(); }

// The target's script object no longer names the target either, so no
// handler reaches a native object that is now unjoined.
ZelkAss& ZelkAss::operator=(const ZelkAss& other) {
  if (&other != this) BreakJoint();
  return *this;
}

void ZelkAss::Join(Variable* object, void*) {
  // An earlier partner would keep naming this object, and reach freed
  // memory once it is destroyed.
  if (ObjectID) BreakJoint();
  ObjectID = 0;
  if (!object) return;
  Object* target = ScriptObjectOf(object);
  if (!target) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  ObjectID = target->GetID();
  target->SetAssID(AssociationID());
}

void ZelkAss::BreakJoint() {
  Unlink();
  ObjectID = 0;
}

// Another native object may have been joined to the script object since; its
// association is left alone.
void ZelkAss::Unlink() {
  if (!ObjectID) return;
  LockedOwner lock;
  if (!lock) return;
  Object* target = nullptr;
  if (Variable* owner = LiveOwner(ObjectID)) {
    target = ScriptObjectOf(owner);
    if (!target) {
      ZelkError(ERR_NON_OBJECT);
      return;
    }
  } else {
    target = ParkedObject(ObjectID);
  }
  if (target && target->GetAssID() == AssociationID()) target->SetAssID(0);
}

Variable* ZelkAss::GetZelkObject() {
  if (!ObjectID) return nullptr;
  LockedOwner lock;
  return lock ? LiveOwner(ObjectID) : nullptr;
}

// ---------------------------------------------------------------- ZelkList

void ZelkListItem::CopyValue(HashTableItem* source) {
  ZelkListItem* other = static_cast<ZelkListItem*>(source);
  Zelk = other->Zelk;
  other->Zelk = nullptr;
}

HashTableIDItem* ZelkList::CreateTableItem(int32_t key) { return new ZelkListItem(key); }

void ZelkList::InsertObject(Processor* processor) {
  if (!processor) return;
  const int32_t key = (int32_t)processor->GetThreadID();
  if (key == 0 || !HasBuckets()) return;
  ZelkListItem* item = static_cast<ZelkListItem*>(CreateTableItem(key));
  if (!item) return;
  GrowIfFull();
  item->Zelk = processor;
  LinkAtHead(GetLongHash(key), item);
}
