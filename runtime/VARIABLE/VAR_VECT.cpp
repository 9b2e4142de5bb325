// The vector operations of values: a Vector value, a script object with a
// vector part, and pointers and references to either.
//
// A Vector value's `Vector` is edited directly. The edits reach the vector
// part of a script object through its heap object's virtual operations
// (IsVector, GetArray, GetDim, SetVector), so the same editing algorithms run
// on both (VectorEdit); GetVector answers the `Vector` itself of either.
#include "Variable.h"

#include "Object.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "Vector.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

// The value that a pointer or reference designates (through chains), or the
// value itself; and the same for references only.
Variable& Designated(Variable& value) { return *value.FollowIndirect(); }
Variable& Referenced(Variable& value) { return *value.FollowRefs(); }

Vector& VectorOf(const Variable& vectorValue) {
  return static_cast<VVector*>(vectorValue.GetObject())->GetVector();
}

void MoveRecord(Variable& to, Variable& from) {
  to.SetRaw(from.GetType(), from.GetRawPayload(), from.GetStoredClassID());
  from.SetEmptyType();
  if (IsOwningType(to.GetType())) to.UpdateSelf();
}

// A new vector object of n empty elements owned by `self`; null when the
// object itself cannot be allocated (a refused or failed array gives a
// vector of dimension 0).
VVector* NewVVector(int32_t n, Variable* self) { return new VVector(n, self); }

// Makes an empty record the owner of the vector object.
void BecomeVector(Variable& value, VVector* object) {
  value.SetRaw(ZV_VECTOR, (uint32_t)(uintptr_t)object, CID_VECTOR);
  object->SetSelf(&value);
}

// Runs an editing operation on the vector this value resolves to: a Vector,
// a script object with a vector part, or what a pointer or reference
// designates. Anything else is error 77 with the result 0.
template <class Edit>
int32_t OnVector(Variable& value, Edit edit) {
  Variable& target = Designated(value);
  Object* object = target.GetObject();
  if (target.GetType() == ZV_VECTOR) return edit(VectorOf(target));
  if (target.GetType() == ZV_OBJECT && object && object->IsVector()) return edit(*object);
  ZelkError(ERR_MUST_BE_VECTOR);
  return 0;
}

// Whether a value of one of the object kinds belongs to the class `Vector`
// or a class derived from it. The class is taken from the object when it
// knows it, else looked up by class ID without a report.
bool DerivesFromVector(const Variable& value) {
  Object* object = value.GetObject();
  VarClass* cls = object ? object->GetClassField() : nullptr;
  if (!cls) {
    uint16_t id = value.GetClassID();
    if (id == CID_VECTOR) return true;
    cls = Services().FindClass(id);
  }
  return cls && (Services().GetClassID(cls) == CID_VECTOR || Services().IsInheritFrom(cls, CID_VECTOR));
}

// The vector that a single constructor argument gives: a copy of a Vector
// or of the vector part of a Vector-derived object, or n empty elements for
// a number n. Null when the argument gives none or it cannot be made.
VVector* VectorFromArgument(Variable& argument, Variable* self) {
  const uint16_t kObjectKinds = 0x8BC0;
  if (argument.IsNumber()) {
    int32_t n = argument.GetLongNumb();
    VVector* made = NewVVector(n, self);
    if (made && made->GetDim() != n) {
      made->Destroy();
      return nullptr;
    }
    return made;
  }
  bool vector = argument.GetType() == ZV_VECTOR;
  if (!vector && !((argument.GetType() & kObjectKinds) && DerivesFromVector(argument))) return nullptr;
  VVector* made = NewVVector(0, self);
  if (!made) return nullptr;
  int32_t n = argument.IsVector() ? argument.GetDim() : 0;
  if (n > 0 && made->GetVector().vConcat(argument) != n) {
    made->Destroy();
    return nullptr;
  }
  return made;
}

// vAppend and vMoveAppend on a value that is not vector-like.
int32_t WrapAndAppend(Variable& self, Variable& value, int move) {
  bool wasEmpty = self.GetType() == ZV_EMPTY;
  VVector* made = NewVVector(wasEmpty ? 1 : 2, &self);
  if (!made) return 0;
  Variable* a = made->GetArray();
  if (!a) {
    made->Destroy();
    return 0;
  }
  // The value first, while it is still where it was: it may be a part of
  // this value.
  Variable& last = a[wasEmpty ? 0 : 1];
  if (move) MoveRecord(last, value);
  else last = value;
  if (!wasEmpty) MoveRecord(a[0], self);
  BecomeVector(self, made);
  return made->GetDim();
}

int32_t Append(Variable& self, Variable& value, int move) {
  if (!self.IsVector()) return WrapAndAppend(self, value, move);
  return OnVector(self, [&](auto& s) { return VectorEdit::InsertElem(s, value, s.GetDim(), move); });
}

}  // namespace

// ---------------------------------------------------------- the vector

Vector* Variable::GetVector() const {
  Variable& target = Designated(const_cast<Variable&>(*this));
  Object* object = target.GetObject();
  if (!object) return nullptr;
  if (target.GetType() == ZV_VECTOR) return &VectorOf(target);
  // A script object keeps its vector part (if any) in its parts record;
  // another kind of instance object has none.
  if (target.GetType() == ZV_OBJECT) {
    ZObject* instance = dynamic_cast<ZObject*>(object);
    return instance ? instance->GetVector() : nullptr;
  }
  return nullptr;
}

void Variable::SetDim(int32_t n) {
  Variable& target = Designated(*this);
  Object* object = target.GetObject();
  if (target.GetType() == ZV_VECTOR) static_cast<VVector*>(object)->_SetVector(n);
  else if (target.GetType() == ZV_OBJECT && object) object->SetVector(n);
  else ZelkError(ERR_MUST_BE_VECTOR);
}

// --------------------------------------------------------------- editing

int32_t Variable::vAppend(Variable& value) { return Append(*this, Referenced(value), 0); }

int32_t Variable::vMoveAppend(Variable& value) {
  // Moving a value into itself would make it own itself.
  if (&value == this) return Append(*this, value, 0);
  return Append(*this, value, 1);
}

int32_t Variable::vConcat(Variable& value) {
  Variable& source = Referenced(value);
  return OnVector(*this, [&](auto& s) { return VectorEdit::Concat(s, source, 0); });
}

int32_t Variable::vMoveConcat(Variable& value) {
  return OnVector(*this, [&](auto& s) { return VectorEdit::Concat(s, value, 1); });
}

int32_t Variable::vInsert(Variable& value, int32_t position, int move) {
  Variable& source = move ? value : Referenced(value);
  return OnVector(*this, [&](auto& s) { return VectorEdit::Insert(s, source, position, move); });
}

int32_t Variable::vInsertElem(Variable& value, int32_t position, int move) {
  Variable& source = move ? value : Referenced(value);
  return OnVector(*this, [&](auto& s) { return VectorEdit::InsertElem(s, source, position, move); });
}

int32_t Variable::vReplace(Variable& value, int32_t position, int move) {
  Variable& source = move ? value : Referenced(value);
  return OnVector(*this, [&](auto& s) { return VectorEdit::Replace(s, source, position, move); });
}

int32_t Variable::vRemove(int32_t position, int32_t count) {
  return OnVector(*this, [&](auto& s) { return VectorEdit::Remove(s, position, count); });
}

// ---------------------------------------------------------- construction

Variable& Variable::ExpandToVector(int32_t n) {
  if (IsVector()) {
    for (int32_t i = 0; i < GetDim(); ++i) {
      Variable* a = GetArray();
      if (!a) break;
      a[i].ExpandToVector(n);
    }
    return *this;
  }
  Clear();
  if (VVector* made = NewVVector(n, this)) BecomeVector(*this, made);
  return *this;
}

Variable& Variable::VariableToVector1() {
  VVector* made = NewVVector(1, this);
  if (!made) return *this;
  if (!made->GetArray()) {
    made->Destroy();
    return *this;
  }
  MoveRecord(made->GetArray()[0], *this);
  BecomeVector(*this, made);
  return *this;
}

int Variable::InitVector(VarClass& cls, VarRegister* args, int count) {
  Variable& target = Referenced(*this);
  if (count <= 0) {
    Services().ConstructorAbsent(&cls, args, 0, 1);
    return 1;
  }
  if (count == 1) {
    Variable& given = args[0].GetVar();
    Variable* argument = IsIndirectType(given.GetType()) ? given.GetPointer() : &given;
    VVector* made = VectorFromArgument(*argument, &target);
    if (!made) return 1;
    BecomeVector(target, made);
    return 0;
  }
  int32_t n = args[0].GetVar().GetLongNumb();
  VVector* made = NewVVector(n, &target);
  if (!made) return 1;
  if (made->GetDim() != n) {
    made->Destroy();
    return 1;
  }
  BecomeVector(target, made);
  for (int i = 1; i < count; ++i) {
    if (GetErrorStatus()) break;
    target.ExpandToVector(args[i].GetVar().GetLongNumb());
  }
  return 0;
}

// -------------------------------------------------------------- indexing

Variable& Variable::operator[](int32_t index) {
  if (Type == ZV_VECTOR) return VectorOf(*this)[index];
  if (IsDispatchType(Type) && Payload.o) return (*Payload.o)[index];
  ZelkError(ERR_MUST_BE_VECTOR);
  return *this;
}

// A script object, and whatever a pointer or reference designates, is
// indexed as a script indexes it (oSQ): a class's own `[]` operator first,
// then the vector part.
Variable& Variable::operator[](const Variable& index) {
  if (Type == ZV_OBJECT || IsIndirectType(Type)) return oSQ(index);
  if (Type == ZV_VECTOR) return VectorOf(*this)[index.GetLongNumb()];
  ZelkError(ERR_MUST_BE_VECTOR);
  return *this;
}
