// Heap objects: the bookkeeping of busy and pointer counts, deferred
// deletion, class resolution and the Dump rebuild shared by every kind.
#include "Object.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <map>

#include "Owner.h"
#include "ValueServices.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

char Object::NoBuffer = 0;

namespace {

// Blocks handed out by Object::operator new and not yet released; lets tests
// prove that every heap object is released exactly once.
std::atomic<int32_t> g_blocksInUse{0};

// Owning records of removed objects that the engine did not park (no
// processor on the thread, or the engine refused). Pointers reach such an
// object's value through its self, so the record must outlive the owning
// value that let go of it; it lives here until the object is destroyed.
// Allocated once and never destroyed: entries may outlive static destruction.
std::map<Object*, Variable>& UnparkedRecords() {
  static std::map<Object*, Variable>* records = new std::map<Object*, Variable>;
  return *records;
}

bool ErrorPending() { return (GetErrorStatus() & kErrorPending) != 0; }

// The class ID that an object's class is looked up by: that of its owning
// value.
uint16_t ClassIDOfOwner(const Variable* self) {
  if (!self) return 0;
  uint16_t type = self->GetType();
  if (IsOwningType(type)) return self->GetStoredClassID();
  if (type == ZV_REFER) return self->GetClassID();
  if (IsNumberType(type)) return CID_NUMBER;
  return 0;
}

// The class of an ID through the services; when it is unknown, error 30
// with the ID's name and, when a script handler cleared that error, one more
// look-up.
VarClass* FindClassOrReport(uint16_t classID, const char* name) {
  ValueServices& services = Services();
  if (VarClass* cls = services.FindClass(classID)) return cls;
  ZelkError(ERR_UNDEFINED_CLASS, name);
  if (ErrorPending()) return nullptr;
  return services.FindClass(classID);
}

VarClass* ResolveClass(const Variable* self) {
  uint16_t classID = ClassIDOfOwner(self);
  return FindClassOrReport(classID, Services().GetIDName(classID));
}

}  // namespace

int32_t ObjectBlocksInUse() { return g_blocksInUse.load(); }

// ---------------------------------------------------------------- storage

void* Object::operator new(size_t size) noexcept {
  void* block = HMALLOC(static_cast<int>(size));
  if (block) ++g_blocksInUse;
  return block;
}

void Object::operator delete(void* block) {
  if (!block) return;
  --g_blocksInUse;
  HFREE(block);
}

void Object::Destroy() { delete this; }

Object::~Object() {
  if (!IsRemoved()) return;
  // The owning record is emptied first so that dropping it cannot release
  // this object a second time.
  if (Self) Self->SetEmptyType();
  Self = nullptr;
  std::map<Object*, Variable>& unparked = UnparkedRecords();
  auto it = unparked.find(this);
  if (it != unparked.end()) unparked.erase(it);
  // The engine's entry goes too; it may be left (emptied) after the record
  // moved to this module's keeping.
  ValueServices& services = Services();
  if (services.HasProcessor()) services.RemoveDeleted(this);
}

// ---------------------------------------------------------------- pointers

// The count saturates at its largest value instead of carrying into the
// flags; a saturated object is never freed by its pointers (a leak is the
// price of never freeing an object that is still designated). Value code
// refuses to create pointers well before that point.
void Object::AddPointer() {
  if ((State & kPointerMask) != kPointerMask) ++State;
}

void Object::RemovePointer() {
  uint32_t count = State & kPointerMask;
  if (count == kPointerMask) return;
  if (count == 0) {
    ZelkError(ERR_INNER_ERROR, __LINE__, "\\VARIABLE\\OBJECT", nullptr);
    return;
  }
  --State;
  if (Busy == 0 && IsReadyToDelete()) Destroy();
}

// ---------------------------------------------------------------- classes

VarClass* Object::_GetClass() {
  if (!Services().HasProcessor()) return Class;
  Class = ResolveClass(Self);
  return Class;
}

// ---------------------------------------------------------------- life cycle

void Object::Clear() {
  if (State & kCleared) {
    // The contents went long ago, but the busy protocol calls Clear when the
    // last user of a removed object lets go; if its last pointer went while
    // it was in use, this is the moment it must be destroyed.
    if (Busy == 0 && IsReadyToDelete()) Destroy();
    return;
  }
  State |= kCleared;
  ++Busy;
  _Clear();
  --Busy;
  if (IsReadyToDelete()) Destroy();
}

int Object::MoveToDeleted() {
  if (IsRemoved()) {
    // The releasing value is the object's parked record. An object still
    // in use or designated keeps a record, so that its pointers always reach
    // a value: the record moves to the object's own keeping.
    if (Self && IsBusy()) UnparkedRecords()[this].Move(*Self);
    return IsCleared() ? 1 : 0;
  }
  ValueServices& services = Services();
  bool processor = services.HasProcessor();
  // The class is needed after the owning value is gone (the engine's table
  // of live objects, the Dump rebuild), so it is resolved while self still
  // says which class the object has.
  if (processor && !Class) Class = ResolveClass(Self);
  if (!processor || !services.MoveToDeleted(this)) {
    // Not parked by the engine: destroying the object now would leave its
    // pointers dangling, and leaving it with the caller's value would make
    // that value own it still. It is parked here instead, so the rules of
    // removed objects hold for it all the same.
    SetRemoved();
    UnparkedRecords()[this].Move(*Self);
  }
  if (Busy == 0) Clear();
  return 1;
}

void Object::RebuildAsDump() {
  if ((State & kPointerMask) == 0) return;
  ValueServices& services = Services();
  if (!services.HasProcessor()) return;
  VarClass* dump = FindClassOrReport(CID_DUMP, "Dump");
  if (!dump) return;
  uint32_t state = State;
  uint16_t busy = Busy;
  Variable* self = Self;
  if (!services.RebuildAsDump(this, dump)) return;
  State = state;
  Busy = busy;
  if (self) self->SetRaw(ZV_OBJECT, self->GetRawPayload(), CID_DUMP);
}

// ---------------------------------------------------------------- operations a kind lacks

void Object::SetAssID(int32_t) { ZelkError(ERR_NON_OBJECT); }

Variable& Object::operator[](int32_t) {
  ZelkError(ERR_MUST_BE_VECTOR);
  return *Self;
}

// A missing member is reported through the owning value, which names its
// class and makes the object the current one for a script handler.
Variable* Object::operator()(const char* name) {
  if (Self) Self->NonMember(name);
  else ZelkError(ERR_NON_MEMBER, name);
  return nullptr;
}

Variable* Object::operator()(const char* className, const char* name) {
  if (Self) Self->NonMember(className, name);
  else ZelkError(ERR_NON_MEMBER, name);
  return nullptr;
}

Variable* Object::operator()(unsigned short nameID) {
  if (Self) Self->NonMember(nameID);
  else ZelkError(ERR_NON_MEMBER);
  return nullptr;
}

Variable* Object::operator()(unsigned short classID, unsigned short nameID) {
  if (Self) Self->NonMember(classID, nameID);
  else ZelkError(ERR_NON_MEMBER);
  return nullptr;
}

char& Object::Byte(int32_t) {
  ZelkError(ERR_MUST_BE_STRING);
  return NoBuffer;
}

void Object::SetString(const char*) { ZelkError(ERR_MUST_BE_STRING); }

void Object::SetString(int32_t) { ZelkError(ERR_MUST_BE_STRING); }

void Object::SetVector(int32_t) { ZelkError(ERR_MUST_BE_VECTOR); }
