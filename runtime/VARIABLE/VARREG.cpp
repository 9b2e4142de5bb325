// Registers: reading arguments and writing results.
#include "VarRegister.h"

#include "Func.h"
#include "Object.h"
#include "ZelkError.h"

namespace {

// The value a pointer or reference designates, one step; the value itself
// for every other kind.
Variable* OneStep(Variable* value) {
  // Only one level is taken: a pointer to a pointer yields the inner pointer, not what that one
  // designates. When GetSelf() gives null, the indirect value itself is returned, so callers never
  // get null from here.
  if (IsIndirectType(value->GetType())) {
    Variable* designated = value->GetObject()->GetSelf();
    if (designated) return designated;
  }
  return value;
}

}  // namespace

// In the modes that use Target the copy designates the same variable as the original; only Value
// is duplicated.
VarRegister::VarRegister(const VarRegister& other) : Mode(other.Mode), Value(other.Value), Target(other.Target) {}

// Takes the register over instead of copying it. A designating source hands on its Mode and Target
// and falls back to kOwnValue, so only the new register still designates the variable; otherwise
// the value itself is moved across.
VarRegister::VarRegister(VarRegister& other, int) : Mode(kOwnValue), Target(nullptr) {
  if (other.Mode != kOwnValue) {
    Mode = other.Mode;
    Target = other.Target;
    other.Mode = kOwnValue;
  } else {
    Value.Move(other.Value);
  }
}

VarRegister::VarRegister(const Variable& value) : Mode(kOwnValue), Value(value), Target(nullptr) {}

// ---------------------------------------------------------------- reading

VarRegister::operator Variable&() { return *OneStep(&GetVar()); }

VarRegister::operator Variable*() { return OneStep(&GetVar()); }

// Unlike the Variable and VFunc conversions, this does not go through OneStep: GetObject() is
// asked of the register's value as it is, even when that is a pointer or reference.
VarRegister::operator Object*() { return GetVar().GetObject(); }

VarRegister::operator ZObject*() { return GetVar().GetZObject(); }

VarRegister::operator VFunc*() { return OneStep(&GetVar())->GetFunction(); }

VarRegister::operator BCode*() {
  VFunc* function = OneStep(&GetVar())->GetFunction();
  return function ? function->GetCode() : nullptr;
}

VarRegister::operator char*() { return GetVar().GetData(); }

VarRegister::operator unsigned char*() { return (unsigned char*)GetVar().GetData(); }

VarRegister::operator char() { return (char)GetVar().GetCharNumb(); }

VarRegister::operator unsigned char() { return GetVar().GetCharNumb(); }

VarRegister::operator int() { return GetVar().GetLongNumb(); }

VarRegister::operator unsigned int() { return (unsigned int)GetVar().GetLongNumb(); }

// The cast keeps the low 16 bits: 65537 reads as 1 and -1 as 65535.
VarRegister::operator unsigned short() { return (unsigned short)GetVar().GetLongNumb(); }

VarRegister::operator float() { return GetVar().GetFloatNumb(); }

VarRegister::operator double() { return GetVar().GetDoubleNumb(); }

int VarRegister::IsTrue() { return GetVar().IsTrue(); }

Variable& VarRegister::operator()(unsigned short nameID) { return GetVar()(nameID); }

Variable& VarRegister::operator()(unsigned short classID, unsigned short nameID) {
  return GetVar()(classID, nameID);
}

Variable& VarRegister::operator()(const char* name) { return GetVar()(name); }

Variable& VarRegister::operator()(const char* className, const char* name) { return GetVar()(className, name); }

int32_t VarRegister::GetAssID() {
  // The type is tested after indirection is followed, so a pointer to an object is accepted too.
  // Other kinds raise ERR_NON_OBJECT and give 0.
  Variable* object = GetVar().FollowIndirect();
  if (object->GetType() != ZV_OBJECT) {
    ZelkError(ERR_NON_OBJECT);
    return 0;
  }
  return object->GetObject()->GetAssID();
}

// ---------------------------------------------------------------- writing

VarRegister& VarRegister::operator=(char c) {
  // The register must leave its designating mode before the store, because the result goes into
  // Value and the variable at Target is not written. The other assignment operators keep the same
  // order.
  BecomeOwnValue();
  Value = c;
  return *this;
}

VarRegister& VarRegister::operator=(unsigned char c) {
  BecomeOwnValue();
  Value = c;
  return *this;
}

VarRegister& VarRegister::operator=(unsigned short n) {
  BecomeOwnValue();
  Value = n;
  return *this;
}

VarRegister& VarRegister::operator=(unsigned int n) {
  BecomeOwnValue();
  Value = n;
  return *this;
}

VarRegister& VarRegister::operator=(float f) {
  BecomeOwnValue();
  Value = f;
  return *this;
}

VarRegister& VarRegister::operator=(double d) {
  BecomeOwnValue();
  Value = d;
  return *this;
}

VarRegister& VarRegister::operator=(const char* text) {
  BecomeOwnValue();
  Value = text;
  return *this;
}

// No BecomeOwnValue() here, unlike the assignments above: the flag is set on whatever variable
// GetVar() gives.
void VarRegister::SetBool(int flag) { GetVar().SetBool(flag); }

void VarRegister::SetAssID(int32_t id) {
  Variable* object = GetVar().FollowIndirect();
  if (object->GetType() != ZV_OBJECT) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  object->GetObject()->SetAssID(id);
}

void VarRegister::CopyIn(const Variable& source) {
  if (&Value == &source) return;
  // The old content decides first. With a ZV_DOUBLE in Value, even a ZV_FLOAT source goes through
  // _Assign. Below ZV_DOUBLE the old value is simply overwritten, so this relies on the order of
  // the type constants and on types up to ZV_FLOAT being complete in Type and Payload.u.
  if (Value.Type >= ZV_DOUBLE) {
    Value._Assign(source);
  } else if (source.Type > ZV_FLOAT) {
    Value._Copy(source);
  } else {
    Value.Type = source.Type;
    Value.Payload.u = source.Payload.u;
  }
}

VarRegister& VarRegister::Load(const Variable& value) {
  Mode = kOwnValue;
  CopyIn(value);
  return *this;
}

void VarRegister::ToTemp() {
  if (Mode == kOwnValue) return;
  // Target stays set but no longer counts once Mode is kOwnValue; CopyIn still reads the variable
  // through it.
  Mode = kOwnValue;
  CopyIn(*Target);
}

void VarRegister::ToTransfer() {
  switch (Mode) {
    case kPlace:
    case kConstant: {
      Mode = kOwnValue;
      const Variable& source = *Target;
      if (source.Type > ZV_FLOAT) {
        Value._Copy(source);
      } else {
        Value.Type = source.Type;
        Value.Payload.u = source.Payload.u;
      }
      break;
    }
    // A by-reference register keeps its Target and merely becomes kPlace, so the step is not
    // repeatable: a second call would take the kPlace case and replace the designation with a
    // copy.
    case kByRef:
      Mode = kPlace;
      break;
    default:
      break;
  }
}
