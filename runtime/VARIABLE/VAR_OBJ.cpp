// Values: type and class names, classes, truth values and the plain
// questions that look through pointers and references.
#include "Func.h"
#include "Object.h"
#include "String.h"
#include "ValueServices.h"
#include "Variable.h"
#include "Vector.h"
#include "ZelkError.h"

namespace {

const char kFile[] = "\\VARIABLE\\VAR_OBJ";

// Pairs a type tag with the text GetTypeName returns. The names are string literals, so the
// pointers handed out stay valid for the whole run.
struct TypeName {
  uint16_t Type;
  const char* Name;
};

// Every type tag that can reach GetTypeName needs a row here. The ZV_REFER row serves GetClassName
// when a chain of references breaks off before reaching a value.
const TypeName kTypeNames[] = {
    {ZV_EMPTY, "empty"},
    {ZV_BOOLEAN, "boolean"},
    {ZV_CHAR, "char"},
    {ZV_INT, "int"},
    {ZV_FLOAT, "float"},
    {ZV_DOUBLE, "double"},
    {ZV_NUMBER, "number"},
    {ZV_SFUNC, "sfunc"},
    {ZV_RFUNC, "rfunc"},
    {ZV_CFUNC, "cfunc"},
    {ZV_STRING, "String"},
    {ZV_VECTOR, "Vector"},
    {ZV_OBJECT, "unknown user-defined class"},
    {ZV_POINTER, "pointer"},
    {ZV_REFER, "unknown user-defined class"},
};

}  // namespace

// ---------------------------------------------------------------- following

// A chain ends at a value that is not of the followed kind, or at a link
// whose object no longer has an owning value (it is being destroyed).
const Variable* Variable::FollowRefs() const {
  const Variable* value = this;
  while (value->Type == ZV_REFER) {
    const Variable* next = value->Payload.o->GetSelf();
    // A link to itself would loop forever. After an early stop the result is still a reference, so
    // callers test its Type again.
    if (!next || next == value) break;
    value = next;
  }
  return value;
}

Variable* Variable::FollowRefs() { return const_cast<Variable*>(static_cast<const Variable*>(this)->FollowRefs()); }

// Goes through pointers as well as references: for a reference to a pointer to an object,
// FollowRefs stops at the pointer and this ends at the object.
const Variable* Variable::FollowIndirect() const {
  const Variable* value = this;
  while (IsIndirectType(value->Type)) {
    const Variable* next = value->Payload.o->GetSelf();
    if (!next || next == value) break;
    value = next;
  }
  return value;
}

Variable* Variable::FollowIndirect() {
  return const_cast<Variable*>(static_cast<const Variable*>(this)->FollowIndirect());
}

// ---------------------------------------------------------------- names and classes

const char* Variable::GetTypeName(uint16_t type) {
  for (const TypeName& entry : kTypeNames)
    if (entry.Type == type) return entry.Name;
  // A tag without a row is an internal error, and the caller then receives null.
  ZelkError(ERR_INNER_ERROR, 71, kFile, nullptr);
  return nullptr;
}

const char* Variable::GetClassName() const {
  // Only references are looked through, so a pointer to an object is named "pointer", not by the
  // object's class.
  const Variable* value = FollowRefs();
  if (value->Type != ZV_OBJECT) return GetTypeName(value->Type);
  const char* name = Services().GetIDName(value->ClassID);
  if (!name) ZelkError(ERR_INNER_ERROR, 25, kFile, nullptr);
  return name;
}

uint16_t Variable::GetClassID() const {
  if (IsOwningType(Type)) return ClassID;
  if (Type == ZV_REFER) {
    const Variable* value = FollowRefs();
    // When the chain cannot advance, FollowRefs returns this value itself; its own ClassID answers
    // then, since calling GetClassID on it again would never end.
    return value == this ? ClassID : value->GetClassID();
  }
  if (IsNumberType(Type)) return CID_NUMBER;
  return 0;
}

VarClass* Variable::GetClass() const {
  // The payload of a pointer or reference is the designated object itself, so no chain has to be
  // followed.
  if (IsOverloadableType(Type)) return Payload.o->GetClass();
  ZelkError(ERR_NON_OBJECT);
  return nullptr;
}

int Variable::Cast(VarClass* cls) {
  ValueServices& services = Services();
  uint16_t classID = cls ? services.GetClassID(cls) : 0;
  // The value must hold the object directly: a reference or pointer to one is refused, not
  // followed. A null class got ID 0 above and is refused here too.
  if (Type != ZV_OBJECT || !cls || classID == CID_VECTOR || classID == CID_STRING) {
    ZelkError(ERR_NON_CUSTOM_OBJECT);
    return 0;
  }
  services.CastInstance(Payload.o, cls);
  // ClassID is this value's own copy of the class; left unchanged, GetClassID and GetClassName
  // would still answer with the old class after the cast.
  ClassID = classID;
  return 1;
}

// ---------------------------------------------------------------- booleans

int Variable::IsTrue() const {
  // No conversion takes place: an int 1 raises the error and counts as false.
  if (Type == ZV_BOOLEAN) return Payload.l;
  ZelkError(ERR_MUST_BE_BOOLEAN);
  return 0;
}

void Variable::_SetBool(int flag) {
  // A value whose object is already marked removed stays exactly as it is, neither cleared nor
  // made boolean.
  if (IsOwningType(Type) && Payload.o->IsRemoved()) return;
  // Clear has to run while Type and Payload still describe the old value. Any nonzero flag is then
  // stored as 1, so 5 reads back from IsTrue as 1.
  Clear();
  Payload.l = flag ? 1 : 0;
  Type = ZV_BOOLEAN;
}

// ---------------------------------------------------------------- type questions

int Variable::IsString() const {
  if (Type == ZV_STRING) return 1;
  return IsDispatchType(Type) ? Payload.o->IsString() : 0;
}

int Variable::IsVector() const {
  if (Type == ZV_VECTOR) return 1;
  return IsDispatchType(Type) ? Payload.o->IsVector() : 0;
}

int Variable::IsStrFunc() const {
  if (IsTextType(Type)) return 1;
  return IsDispatchType(Type) ? Payload.o->IsString() : 0;
}

Variable* Variable::GetPointer() {
  // Takes a single step, unlike FollowIndirect, and the result is null when the object has no
  // owning value. After the error the value itself is returned.
  if (IsIndirectType(Type)) return Payload.o->GetSelf();
  ZelkError(ERR_MUST_BE_POINTER);
  return this;
}

// A script object is an Object by single inheritance, so its address is that
// of its Object part.
ZObject* Variable::GetZObject() const {
  const Variable* value = FollowIndirect();
  if (value->Type == ZV_OBJECT) return reinterpret_cast<ZObject*>(value->Payload.o);
  ZelkError(ERR_NON_OBJECT);
  return nullptr;
}

char* Variable::GetData() const {
  const Variable* value = FollowIndirect();
  // The type tag is what makes the cast to the string body valid. Other kinds, and chains that
  // break off early, give null without a report.
  if (IsTextType(value->Type)) return static_cast<_VString*>(value->Payload.o)->_GetData();
  if (value->Type == ZV_OBJECT) return value->Payload.o->GetData();
  return nullptr;
}

Variable* Variable::GetArray() const {
  const Variable* value = FollowIndirect();
  if (value->Type == ZV_VECTOR) return static_cast<VVector*>(value->Payload.o)->_GetArray();
  if (value->Type == ZV_OBJECT) return value->Payload.o->GetArray();
  return nullptr;
}

int32_t Variable::GetDim() const {
  if (Type == ZV_VECTOR) return static_cast<VVector*>(Payload.o)->_GetDim();
  return IsDispatchType(Type) ? Payload.o->GetDim() : 0;
}

int32_t Variable::GetLen() const {
  if (IsTextType(Type)) return static_cast<_VString*>(Payload.o)->_GetLen();
  return IsDispatchType(Type) ? Payload.o->GetLen() : 0;
}

int32_t Variable::GetID() const { return IsDispatchType(Type) ? Payload.o->GetID() : 0; }

int32_t Variable::GetAssID() const {
  const Variable* value = FollowRefs();
  // A pointer is read through as well, so an object behind a reference to a pointer is still
  // found.
  if (value->Type == ZV_POINTER) value = value->FollowIndirect();
  if (value->Type == ZV_OBJECT) return value->Payload.o->GetAssID();
  ZelkError(ERR_NON_OBJECT);
  return 0;
}

void Variable::SetAssID(int32_t id) {
  Variable* value = FollowRefs();
  // Stops at a pointer, unlike GetAssID, and does nothing, without a report, when no object is
  // reached.
  if (value->Type == ZV_OBJECT) value->Payload.o->SetAssID(id);
}

VFunc* Variable::GetFunction() const {
  // References are not followed, so one that designates a function gives null; ZV_CFUNC values are
  // served by GetCFunction instead.
  return (Type == ZV_SFUNC || Type == ZV_RFUNC) ? static_cast<VFunc*>(Payload.o) : nullptr;
}

CFunc* Variable::GetCFunction() const { return Type == ZV_CFUNC ? static_cast<CFunc*>(Payload.o) : nullptr; }

uint16_t Variable::GetConstrID() const {
  return IsFunctionType(Type) ? static_cast<GFunc*>(Payload.o)->GetConstrID() : 0;
}
