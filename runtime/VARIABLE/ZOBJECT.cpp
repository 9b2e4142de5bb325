// Script objects: fields and their access by name, string and vector parts,
// comparison, change of class, once-only construction of bases, and the
// release with the script destructors and the Dump rebuild.
#include "ZObject.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "Owner.h"
#include "String.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Vector.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// Object addresses are stored and compared as 32-bit payloads, the form that SetRaw takes and
// GetRawPayload returns.
uint32_t Bits(const void* object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)); }

// What an access answers when the object has no owning value any more
// (only while it is being destroyed).
Variable& OrphanSink() {
  // One shared value serves every call. Clearing it first drops whatever a caller wrote through
  // the reference of an earlier miss.
  static Variable sink;
  sink.Clear();
  return sink;
}

bool ErrorPending() { return (GetErrorStatus() & kErrorPending) != 0; }

// Fields of one simple type compare by their payload; everything else by
// the value comparison.
bool FieldsEqual(const Variable& a, const Variable& b) {
  uint16_t type = a.GetType();
  // Only equal types take the payload path. A ZV_INT against a ZV_CHAR, or two strings, falls
  // through to Equal below.
  if (type == b.GetType()) {
    switch (type) {
      case ZV_EMPTY: return true;
      case ZV_BOOLEAN:
      case ZV_INT: return a.GetLong() == b.GetLong();
      case ZV_CHAR: return a.GetChar() == b.GetChar();
      case ZV_FLOAT: return a.GetFloat() == b.GetFloat();
      case ZV_DOUBLE: return a.GetDouble() == b.GetDouble();
      default: break;
    }
  }
  return a.Equal(b) != 0;
}

}  // namespace

// ---------------------------------------------------------------- StrVect

StrVect::~StrVect() {
  // Each part is unhooked before it is freed, so code that runs during the release finds null here
  // and not a half-destroyed part.
  String* text = Str;
  Str = nullptr;
  FreeString(text);
  Vector* elements = Vect;
  Vect = nullptr;
  FreeVector(elements);
}

StrVect* StrVect::Create() {
  // The record is built by placement new in a block of the run-time heap, so it must end through
  // Destroy, which pairs the destructor with HFREE; a plain delete would not match.
  void* block = HNEW(sizeof(StrVect));
  return block ? new (block) StrVect() : nullptr;
}

void StrVect::Destroy() {
  this->~StrVect();
  HFREE(this);
}

String* StrVect::NewString(const char* text) {
  void* block = HNEW(sizeof(String));
  return block ? new (block) String(text ? text : "") : nullptr;
}

String* StrVect::NewString(int32_t length) {
  void* block = HNEW(sizeof(String));
  return block ? new (block) String(length) : nullptr;
}

String* StrVect::NewString(const String& other) {
  void* block = HNEW(sizeof(String));
  return block ? new (block) String(other) : nullptr;
}

Vector* StrVect::NewVector(int32_t dimension) {
  void* block = HNEW(sizeof(Vector));
  return block ? new (block) Vector(dimension) : nullptr;
}

Vector* StrVect::NewVector(const Vector& other) {
  void* block = HNEW(sizeof(Vector));
  return block ? new (block) Vector(other) : nullptr;
}

void StrVect::FreeString(String* part) {
  if (!part) return;
  part->~String();
  HFREE(part);
}

void StrVect::FreeVector(Vector* part) {
  if (!part) return;
  part->Clear();
  part->~Vector();
  HFREE(part);
}

// ---------------------------------------------------------------- construction

ZObject::ZObject(VarClass* cls, Variable* self)
    : Object(cls, self), ID(0), AssID(0), Constructed(0), NFields(0), Fields(nullptr), Parts(nullptr) {
  memset(Reserve, 0, sizeof Reserve);
  // Without a class the ID stays 0, which the destructor and _Clear both read as having no script
  // destructors to run.
  if (!cls) return;
  ID = Owner::GetFreeID();
  uint16_t count = cls->GetNumbFields();
  if (!count) return;
  Fields = static_cast<Variable*>(HMALLOC(count * (int)sizeof(Variable)));
  if (!Fields) return;
  // No Variable constructor runs on the array; zeroed bytes stand for empty values.
  memset(static_cast<void*>(Fields), 0, count * sizeof(Variable));
  // Set only once the array exists, so a non-zero NFields implies a valid Fields. After a failed
  // allocation every index test fails and access by name falls back to class members.
  NFields = count;
}

ZObject::~ZObject() {
  if (ID != 0) {
    State |= kCleared;
    RunDestructors(false);
    Self = nullptr;
    ID = 0;
  }
  // Storage is released for ID 0 too, since an object without an ID can still hold fields or
  // parts.
  ReleaseFields();
  FreeParts();
}

// The owner's raw record moves into the local value, which acts as Self while the script runs, and
// the owner reads as empty meanwhile. With restoreOwner the record is written back afterwards;
// without it the owner stays empty, as the destructor wants.
void ZObject::RunDestructors(bool restoreOwner) {
  Variable* owner = Self;
  Variable parked;
  if (owner) {
    parked.SetRaw(owner->GetType(), owner->GetRawPayload(), owner->GetStoredClassID());
    owner->SetEmptyType();
  } else {
    // With no owner there is no record to move, so one is made from the object's address and class
    // name to give the script a value to work through.
    parked.SetRaw(ZV_OBJECT, Bits(this), Class ? Class->GetClassName() : 0);
  }
  // Read before the script runs, because the destructors may overwrite the parked value and the
  // owner must get its former class ID back.
  uint16_t classID = parked.GetStoredClassID();
  Self = &parked;
  if (Class) Class->RunDestructor(this);
  // If the parked value still designates this object, only its type is reset, since clearing it
  // would release the object in the middle of its own destruction. Anything else the script stored
  // there is an ordinary value and is cleared normally.
  bool stillMine = parked.GetType() == ZV_OBJECT && parked.GetRawPayload() == Bits(this);
  if (stillMine) parked.SetEmptyType();
  else parked.Clear();
  if (restoreOwner && owner) {
    // Whatever the owning value was given while the destructors ran goes.
    owner->Clear();
    owner->SetRaw(ZV_OBJECT, Bits(this), classID);
    Self = owner;
  } else {
    Self = owner;
  }
}

void ZObject::ReleaseFields() {
  // The array is detached and the count zeroed before any field is cleared. Clearing may run
  // script code, which then finds an object without fields and not one partly released.
  Variable* fields = Fields;
  uint16_t count = NFields;
  Fields = nullptr;
  NFields = 0;
  if (!fields) return;
  for (uint16_t i = 0; i < count; ++i) fields[i].Clear();
  HFREE(fields);
}

void ZObject::FreeParts() {
  StrVect* parts = Parts;
  Parts = nullptr;
  if (parts) parts->Destroy();
}

// Destructors come first, while fields and parts are still there for the script to use. Zeroing
// the ID keeps them from running a second time for the same instance. Only an object that pointers
// still designate goes on to the rebuild.
void ZObject::_Clear() {
  if (ID != 0) {
    RunDestructors(true);
    ID = 0;
  }
  ReleaseFields();
  FreeParts();
  if (NumbPointers() == 0) return;
  RebuildAsDumpInstance();
}

// The object stays where it is (pointers designate it): it only becomes an
// instance of `Dump`, whose constructor learns the former class's name.
void ZObject::RebuildAsDumpInstance() {
  const char* former = Class ? Token::_GetIDName(Class->GetClassName()) : nullptr;
  // The name is copied before Class is replaced, as the constructor argument is built from it only
  // later.
  String formerName(former ? former : "UNKNOWN");
  if (Self) Self->SetClassID(CID_DUMP);
  ValueServices& services = Services();
  VarClass* dump = services.FindClass(CID_DUMP);
  if (!dump) {
    ZelkError(ERR_UNDEFINED_CLASS, "Dump");
    // The look-up is repeated only when the report left no error pending. If the class is still
    // missing, the object stays without a class and without fields.
    if (!ErrorPending()) dump = services.FindClass(CID_DUMP);
  }
  Class = dump;
  if (!dump) return;
  VarRegister argument;
  argument.GetTemp() = formerName.GetData() ? formerName.GetData() : "";
  if (dump->GetNonCacheMethod(CID_DUMP, &argument, 1)) services.RunDumpConstructor(dump, this, argument);
  argument.ClearVar();
}

// ---------------------------------------------------------------- parts

int ZObject::IsString() const { return Parts && Parts->Str ? 1 : 0; }

int ZObject::IsVector() const { return Parts && Parts->Vect ? 1 : 0; }

char* ZObject::GetData() { return Parts && Parts->Str ? Parts->Str->GetData() : nullptr; }

int32_t ZObject::GetLen() const { return Parts && Parts->Str ? Parts->Str->GetLen() : 0; }

Variable* ZObject::GetArray() { return Parts && Parts->Vect ? Parts->Vect->GetArray() : nullptr; }

int32_t ZObject::GetDim() const { return Parts && Parts->Vect ? Parts->Vect->GetDim() : 0; }

Variable& ZObject::operator[](int32_t index) {
  if (Vector* elements = GetVector()) return (*elements)[index];
  ZelkError(ERR_METHOD_NOT_FOUND, "[](int)");
  return Self ? *Self : OrphanSink();
}

char& ZObject::Byte(int32_t index) {
  String* text = GetString();
  if (!text) return Object::Byte(index);
  // For a text of 5 bytes the valid indices are 0 to 4; 5 is already an error.
  if (text->GetData() && index >= 0 && index < text->GetLen()) return text->GetData()[index];
  ZelkError(ERR_OUT_OF_BUFFER);
  return String::NoBuffer;
}

// After true, Parts is not null. After false the memory error has been reported, so callers simply
// return.
bool ZObject::EnsureParts() {
  if (Parts) return true;
  Parts = StrVect::Create();
  if (Parts) return true;
  ZelkError(ERR_OUT_OF_MEMORY);
  return false;
}

void ZObject::SetString(const char* text) {
  if (!EnsureParts()) return;
  if (Parts->Str) Parts->Str->SetString(text);
  else Parts->Str = StrVect::NewString(text);
}

void ZObject::SetString(int32_t length) {
  if (!EnsureParts()) return;
  if (Parts->Str) Parts->Str->SetString(length);
  else Parts->Str = StrVect::NewString(length);
}

void ZObject::SetVector(int32_t dimension) {
  if (!EnsureParts()) return;
  if (Parts->Vect) Parts->Vect->SetVector(dimension);
  else Parts->Vect = StrVect::NewVector(dimension);
}

void ZObject::CopyStr(const String& source) {
  if (!EnsureParts()) return;
  if (Parts->Str) Parts->Str->Copy(source);
  else Parts->Str = StrVect::NewString(source);
}

void ZObject::CopyVect(const Vector& source) {
  if (!EnsureParts()) return;
  if (Parts->Vect) Parts->Vect->Copy(source);
  else Parts->Vect = StrVect::NewVector(source);
}

// A part that the other object lacks leaves this object's own part as it was; nothing is removed
// here.
void ZObject::Copy(ZObject& other) {
  if (&other == this || !other.Parts) return;
  if (!EnsureParts()) return;
  if (other.Parts->Str) CopyStr(*other.Parts->Str);
  if (other.Parts && other.Parts->Vect) CopyVect(*other.Parts->Vect);
}

int ZObject::Equal(ZObject& other) {
  if (Class != other.Class) return 0;
  if (!Parts != !other.Parts) return 0;
  if (Parts) {
    // The negations compare presence, not content: a string part on one side only gives 0. Past
    // this test, a part found here also exists in the other object and can be dereferenced.
    if (!Parts->Vect != !other.Parts->Vect || !Parts->Str != !other.Parts->Str) return 0;
    if (Parts->Vect && !Parts->Vect->Equal(*other.Parts->Vect)) return 0;
    if (Parts->Str && Parts->Str->Compare(*other.Parts->Str) != 0) return 0;
  }
  // Objects of one class can still differ in count, because a failed allocation leaves an instance
  // with none. The loop relies on this test to stay inside both arrays.
  if (NFields != other.NFields) return 0;
  for (uint16_t i = 0; i < NFields; ++i)
    if (!FieldsEqual(Fields[i], other.Fields[i])) return 0;
  return 1;
}

// ---------------------------------------------------------------- class

int ZObject::WasConstr(unsigned short classID) {
  VarClass* cls = Class;
  // The own class gives 0 and is never marked, so only entries of the parent list are tracked.
  if (!cls || classID == cls->GetClassName()) return 0;
  for (int i = 0; i < cls->GetPDListLen(); ++i) {
    if (cls->GetFParent(i)->GetClassName() != classID) continue;
    uint32_t bit = 1u << (i % 32);
    // Test and mark in one step: the first call for an ancestor sets its bit and returns 0, the
    // next returns 1. Entry 3 uses the mask 8.
    if (Constructed & bit) return 1;
    Constructed |= bit;
    return 0;
  }
  return 0;
}

// Values move into a new array first, then the object switches layout and class, and only then are
// the leftovers released. A null class gives a count of 0, so all fields and both parts go.
void ZObject::Cast(VarClass* cls) {
  uint16_t count = cls ? cls->GetNumbFields() : 0;
  Variable* fresh = nullptr;
  unsigned char* taken = nullptr;
  if (count) {
    fresh = static_cast<Variable*>(HMALLOC(count * (int)sizeof(Variable)));
    taken = static_cast<unsigned char*>(HMALLOC(count));
    if (fresh && taken) {
      memset(static_cast<void*>(fresh), 0, count * sizeof(Variable));
      memset(taken, 0, count);
    } else {
      HDELETE(fresh);
      HDELETE(taken);
      fresh = nullptr;
      taken = nullptr;
      // With no memory the cast still goes through: the zero count skips the moving loop, and the
      // old values are all cleared further down.
      count = 0;
    }
  }
  VarClass* former = Class;
  Variable* old = Fields;
  uint16_t oldCount = NFields;
  for (uint16_t i = 0; i < oldCount && count; ++i) {
    FieldNameItem* field = former ? former->GetFieldName(i) : nullptr;
    if (!field) continue;
    // The exact identity is tried first, then the bare name, so a field now declared by another
    // class still keeps its value.
    uint16_t index = cls->GetFieldIndex(field->GetOwnerName(), field->GetName());
    if (index == kNoFieldIndex) index = cls->GetFieldIndex(field->GetName());
    // The first non-empty field to reach a slot keeps it. If A::x and B::x both map to one new x,
    // the earlier moves and the later is released. An empty field does not claim the slot, so a
    // later one with a value can.
    if (index >= count || taken[index] || old[i].GetType() == ZV_EMPTY) continue;
    fresh[index].Move(old[i]);
    taken[index] = 1;
  }
  HDELETE(taken);
  // The new layout is in place before the fields left behind are released:
  // releasing them may run script code that looks at this object.
  Fields = fresh;
  NFields = count;
  Class = cls;
  // The bits are positions in the former class's parent list and mean nothing for the new one.
  Constructed = 0;
  if (old) {
    for (uint16_t i = 0; i < oldCount; ++i) old[i].Clear();
    HFREE(old);
  }
  // A part survives only if the new class still inherits from the matching base.
  if (Parts && Parts->Str && !(cls && cls->IsInheritFrom(CID_STRING))) {
    String* text = Parts->Str;
    Parts->Str = nullptr;
    StrVect::FreeString(text);
  }
  if (Parts && Parts->Vect && !(cls && cls->IsInheritFrom(CID_VECTOR))) {
    Vector* elements = Parts->Vect;
    Parts->Vect = nullptr;
    StrVect::FreeVector(elements);
  }
}

// ---------------------------------------------------------------- fields

Variable& ZObject::GetFieldByIndex(unsigned short index) {
  if (index < NFields) return Fields[index];
  ZelkError(ERR_OUT_OF_VECTOR);
  return Self ? *Self : OrphanSink();
}

Variable* ZObject::_GetField(unsigned short nameID) {
  if (!Class) return nullptr;
  uint16_t index = Class->GetFieldIndex(nameID);
  // A missed look-up must answer an index not below NFields; this test then sends the name on to
  // the class members.
  if (index < NFields) return &Fields[index];
  return Class->GetClassMember(nameID);
}

Variable* ZObject::_GetField(unsigned short classID, unsigned short nameID) {
  if (!Class) return nullptr;
  uint16_t index = Class->GetFieldIndex(classID, nameID);
  if (index < NFields) return &Fields[index];
  return Class->GetClassMember(classID, nameID);
}

Variable* ZObject::operator()(unsigned short nameID) {
  if (!Class) return nullptr;
  // An object without a class gives null silently, whereas a name missing from an existing class
  // is also reported.
  if (Variable* found = _GetField(nameID)) return found;
  NotFound(Class->GetClassName(), nameID);
  return nullptr;
}

Variable* ZObject::operator()(unsigned short classID, unsigned short nameID) {
  if (!Class) return nullptr;
  if (Variable* found = _GetField(classID, nameID)) return found;
  NotFound(classID, nameID);
  return nullptr;
}

Variable* ZObject::operator()(const char* name) {
  if (!Class) return nullptr;
  // The name becomes an ID and the ID form does the rest, including the error report; a null name
  // is looked up as an empty one.
  return (*this)(Token::GetNameID(name ? name : ""));
}

Variable* ZObject::operator()(const char* className, const char* name) {
  if (!Class) return nullptr;
  return (*this)(Token::GetNameID(className ? className : ""), Token::GetNameID(name ? name : ""));
}

// Error 6 through the owning value, which names the class and makes this
// object the current one for a script handler.
void ZObject::NotFound(unsigned short classID, unsigned short nameID) {
  if (Self) Self->NonMember(classID, nameID);
  else ZelkError(ERR_NON_MEMBER);
}
