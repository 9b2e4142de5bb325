// Instruction handlers that move values: loads into the accumulator, pushes
// onto the value stack, stores through the accumulator, the compound
// assignments, indexing and member access.
//
// Loads and pushes of frame slots, constants and fields of `this` only make
// a register designate the slot: the compiler fixed every slot number, so
// nothing is looked up and nothing is copied. A store finds its destination
// in the accumulator (an lvalue made by the load before it) and its value in
// the top register; a temporary value is moved, a designated one copied.
// Compound assignments on two values of one number type are computed here in
// place; every other pair goes to the value library, which promotes the
// types, runs operator methods and reports errors.
#include <vector>

#include "Engine.h"
#include "Object.h"
#include "String.h"
#include "VarClass.h"
#include "Vector.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

// Name IDs of the operator methods offered by the stores.
enum : uint16_t {
  kOpConcatAs = 23,   // "@="
  kOpConnectAs = 24,  // ",="
  kOpCopy = 54,       // ":="
};

// The plain copy of a value into a destination: a heap-bodied destination
// is assigned (it may reuse its own storage), a heap-bodied source is copied
// deep, and simple values are copied as their type word and payload.
void PlainCopy(Variable& destination, const Variable& source) {
  if (&destination == &source) return;
  if (IsHeapType(destination.GetType())) {
    destination._Assign(source);
  } else if (IsHeapType(source.GetType())) {
    destination._Copy(source);
  } else {
    destination = source;
  }
}

// A store's source by the register's mode: a temporary is moved (the
// register is left empty), a designated value is copied.
void StoreFrom(Variable& destination, VarRegister& source) {
  if (source.GetType() == VarRegister::kOwnValue) destination.Move(source.GetVar());
  else PlainCopy(destination, source.GetVar());
}

// Whether the pair is one the in-place path serves: equal types, char or int,
// or float and double for the operators that have them.
template <class Op>
bool SameNumberType(const Variable& destination, const Variable& value) {
  uint16_t type = destination.GetType();
  if (type != value.GetType()) return false;
  if (type == ZV_CHAR || type == ZV_INT) return true;
  if constexpr (Op::kAllNumbers) return type == ZV_FLOAT || type == ZV_DOUBLE;
  return false;
}

// destination op= value: in place for one number type (a zero divisor is
// error 10 and leaves the destination as it was), else the value library's
// compound form. The arithmetic of one type is the operator set's, so the
// smallest int divided by -1 wraps to itself (remainder 0) instead of
// trapping.
template <class Op>
void CompoundAssign(Owner& processor, Variable& destination, const Variable& value, Op op,
                    Variable& (Variable::*general)(const Variable&)) {
  if (SameNumberType<Op>(destination, value)) {
    if (ZelkFast::RefusesDivisor<Op>(value)) {
      processor.ZelkError(ERR_DIVIDE_BY_ZERO);
      return;
    }
    ZelkFast::InPlace(destination, value, op);
    return;
  }
  // A double takes an int read as a double, as the value library's mixed
  // form does; a zero divisor goes there to be reported.
  if constexpr (Op::kAllNumbers) {
    if (destination.GetType() == ZV_DOUBLE && value.GetType() == ZV_INT && Op::Accepts((double)value.GetLong())) {
      *destination.GetDoubleRef() = op(destination.GetDouble(), (double)value.GetLong());
      return;
    }
  }
  (destination.*general)(value);
}

// The vector part of the value itself (a pointer or reference has none
// here): a Vector's elements, or an instance's vector part; else null.
Vector* VectorPart(Variable& value) {
  uint16_t type = value.GetType();
  return type == ZV_VECTOR || type == ZV_OBJECT ? value.GetVector() : nullptr;
}

// The text part of the value itself (a pointer or reference has none here):
// a String's or function's text, or an instance's string part; else null.
String* TextPart(Variable& value) {
  uint16_t type = value.GetType();
  return IsTextType(type) || type == ZV_OBJECT ? value.GetString() : nullptr;
}

bool IsPlainType(uint16_t type) { return type >= ZV_BOOLEAN && type <= ZV_DOUBLE; }

// One field of a copy between instances: an empty source field leaves the
// destination as it is.
void CopyField(Variable& destination, Variable& source, int temporary) {
  if (source.GetType() == ZV_EMPTY || &destination == &source) return;
  if (temporary) destination.Move(source);
  else PlainCopy(destination, source);
}

}  // namespace

// ---------------------------------------------------------------- shared steps

Variable* Engine::StoreDestination() {
  if (Accumulator.GetType() & (VarRegister::kPlace | VarRegister::kByRef)) return &Accumulator.GetVar();
  ZelkError(ERR_MUST_BE_LVALUE);
  DropTop();
  return nullptr;
}

// ---------------------------------------------------------------- pushes

// Push, the pushes of frame slots, arguments and constants are defined in
// Engine.h, so that the main loop takes them in.

void Engine::PushThis() {
  if (!ThisObject) {
    ZelkError(ERR_MUST_BE_METHOD);
    return;
  }
  PushRef(ThisObject->GetSelf());
}

void Engine::PushClassMember(int32_t classID, int32_t memberID) {
  if (!TakeNameFromStack(classID, memberID, false)) return;
  VarClass* cls = LookClass((uint16_t)classID);
  if (!cls) return;
  Variable* member = cls->GetClassMember((uint16_t)classID, (uint16_t)memberID);
  if (member) PushRef(member);
  else ZelkNonMember((uint16_t)classID, (uint16_t)memberID);
}

// The field of an object that lives elsewhere is designated; the field of a
// temporary object is copied, since the object dies with the accumulator.
void Engine::PushMember(int32_t classID, int32_t memberID) {
  if (!TakeNameFromStack(classID, memberID, true)) return;
  Variable& object = ValueOf(Accumulator);
  Variable& field = classID ? object((uint16_t)classID, (uint16_t)memberID) : object((uint16_t)memberID);
  bool elsewhere = Accumulator.GetType() != VarRegister::kOwnValue ||
                   (classID == 0 && IsIndirectType(object.GetType()));
  if (elsewhere) {
    PushRef(&field);
  } else {
    ++Top;
    Top->Load(field);
  }
}

// ---------------------------------------------------------------- loads

void Engine::LoadThis() {
  if (!ThisObject) {
    ZelkError(ERR_MUST_BE_METHOD);
    return;
  }
  LoadPlace(ThisObject->GetSelf());
}

void Engine::LoadClassMember(int32_t classID, int32_t memberID) {
  if (!TakeNameFromStack(classID, memberID, false)) return;
  VarClass* cls = LookClass((uint16_t)classID);
  if (!cls) return;
  Variable* member = cls->GetClassMember((uint16_t)classID, (uint16_t)memberID);
  if (member) LoadPlace(member);
  else ZelkNonMember((uint16_t)classID, (uint16_t)memberID);
}

void Engine::LoadMember(int32_t classID, int32_t memberID) {
  if (!TakeNameFromStack(classID, memberID, true)) return;
  Variable& object = ValueOf(Accumulator);
  Variable& field = classID ? object((uint16_t)classID, (uint16_t)memberID) : object((uint16_t)memberID);
  if (Accumulator.GetType() != VarRegister::kOwnValue) {
    LoadPlace(&field);
  } else if (classID == 0 && IsIndirectType(object.GetType())) {
    // The object lives elsewhere; the accumulator's pointer is let go.
    LoadPlace(&field);
  } else {
    // A temporary object: its field replaces it. The assignment releases the
    // object only after the field's value is copied out of it.
    PlainCopy(object, field);
  }
}

// ---------------------------------------------------------------- stores

void Engine::Assign() {
  Variable* destination = StoreDestination();
  if (!destination) return;
  StoreFrom(*destination, *Top);
  DropTop();
}

// `<-` takes the value away from a variable too; only references and
// constants, which must not be emptied, are copied.
void Engine::Move() {
  Variable* destination = StoreDestination();
  if (!destination) return;
  uint16_t mode = Top->GetType();
  if (mode == VarRegister::kByRef || mode == VarRegister::kConstant) PlainCopy(*destination, Top->GetVar());
  else destination->Move(Top->GetVar());
  DropTop();
}

void Engine::ReplaceObject() {
  Variable* destination = StoreDestination();
  if (!destination) return;
  destination->ReplaceObject(ValueOf(*Top));
  DropTop();
}

void Engine::Copy() {
  Variable* destination = StoreDestination();
  if (!destination) return;
  Copy(*destination, ValueOf(*Top), Top->GetType() == VarRegister::kOwnValue);
  DropTop();
}

void Engine::AddAs() {
  if (Variable* destination = StoreDestination()) {
    CompoundAssign(*this, *destination, ValueOf(*Top), ZelkFast::Plus(), &Variable::_AddNumbAs);
    DropTop();
  }
}

void Engine::SubAs() {
  if (Variable* destination = StoreDestination()) {
    CompoundAssign(*this, *destination, ValueOf(*Top), ZelkFast::Minus(), &Variable::_SubNumbAs);
    DropTop();
  }
}

void Engine::MulAs() {
  if (Variable* destination = StoreDestination()) {
    CompoundAssign(*this, *destination, ValueOf(*Top), ZelkFast::Times(), &Variable::_MulNumbAs);
    DropTop();
  }
}

void Engine::DivAs() {
  if (Variable* destination = StoreDestination()) {
    CompoundAssign(*this, *destination, ValueOf(*Top), ZelkFast::Quotient(), &Variable::_DivNumbAs);
    DropTop();
  }
}

void Engine::RestAs() {
  if (Variable* destination = StoreDestination()) {
    CompoundAssign(*this, *destination, ValueOf(*Top), ZelkFast::Remainder(), &Variable::_RestNumbAs);
    DropTop();
  }
}

void Engine::bAndAs() {
  if (Variable* destination = StoreDestination()) {
    CompoundAssign(*this, *destination, ValueOf(*Top), ZelkFast::BitAnd(), &Variable::_BitAndNumbAs);
    DropTop();
  }
}

void Engine::bOrAs() {
  if (Variable* destination = StoreDestination()) {
    CompoundAssign(*this, *destination, ValueOf(*Top), ZelkFast::BitOr(), &Variable::_BitOrNumbAs);
    DropTop();
  }
}

void Engine::bXorAs() {
  if (Variable* destination = StoreDestination()) {
    CompoundAssign(*this, *destination, ValueOf(*Top), ZelkFast::BitXor(), &Variable::_BitXorNumbAs);
    DropTop();
  }
}

// An object destination may define `,=` itself; otherwise the value becomes
// a new element (taken over when it is a temporary).
void Engine::ConnectAs() {
  Variable* destination = StoreDestination();
  if (!destination) return;
  if (IsDispatchType(destination->GetType())) {
    if (OverloadOperator(kOpConnectAs, (int32_t)1)) {
      DropTop();
      return;
    }
    if (IsIndirectType(destination->GetType())) destination = destination->GetPointer();
  }
  Variable& value = ValueOf(*Top);
  if (Top->GetType() == VarRegister::kOwnValue) destination->vMoveAppend(value);
  else destination->vAppend(value);
  DropTop();
}

void Engine::ConcatAs() {
  Variable* destination = StoreDestination();
  if (!destination) return;
  if (IsDispatchType(destination->GetType())) {
    if (OverloadOperator(kOpConcatAs, (int32_t)1)) {
      DropTop();
      return;
    }
    if (IsIndirectType(destination->GetType())) destination = destination->GetPointer();
  }
  Variable& value = ValueOf(*Top);
  if (Top->GetType() == VarRegister::kOwnValue) destination->MoveConcat(value);
  else destination->Concat(value);
  DropTop();
}

// ---------------------------------------------------------------- indexing

void Engine::Sq() {
  Variable& container = ValueOf(Accumulator);
  Variable& index = ValueOf(*Top);
  Variable* element;
  uint16_t type = container.GetType();
  if (type == ZV_VECTOR) {
    int32_t n = index.GetType() == ZV_INT ? index.GetLong() : index.GetLongNumb();
    // Out of range the vector reports error 8 and answers its scratch element.
    element = &(*container.GetVector())[n];
  } else if (type == ZV_OBJECT || IsIndirectType(type)) {
    element = &container.oSQ(index);
  } else {
    ZelkError(ERR_MUST_BE_VECTOR);
    DropTop();
    return;
  }
  switch (Accumulator.GetType()) {
    case VarRegister::kConstant:
      // An element of a constant stays read only.
      LoadPlace(element, VarRegister::kConstant);
      break;
    case VarRegister::kPlace:
    case VarRegister::kByRef:
      LoadPlace(element);
      break;
    default:
      if (IsIndirectType(type)) {
        LoadPlace(element);
      } else {
        // A temporary container: the element is moved out before the
        // container is released.
        container.Move(*element);
      }
      break;
  }
  DropTop();
}

// ---------------------------------------------------------------- the copy operator

void Engine::Copy(Variable& destination, Variable& source, int temporary) {
  Variable* from = source.FollowRefs();
  if (from != &source) temporary = 0;
  Variable& value = *from;
  if (destination.GetType() == ZV_OBJECT) {
    PushRef(&value);
    if (OverloadOperator(kOpCopy, destination.GetObject())) {
      DropTop();
      return;
    }
    DropTop();
    if (value.GetType() == ZV_OBJECT) {
      VarClass* to = LookClass(destination.GetClassID());
      VarClass* of = LookClass(value.GetClassID());
      if (to && of) {
        Variable* targetFields = destination.GetFieldsArray();
        Variable* sourceFields = value.GetFieldsArray();
        uint16_t count = of->GetNumbFields();
        if (to == of) {
          for (uint16_t i = 0; i < count; ++i) CopyField(targetFields[i], sourceFields[i], temporary);
        } else {
          // Fields of different classes meet by name: first as declared by
          // the same class, then as the destination's class sees it, then
          // unqualified. Each destination field takes one value at most.
          std::vector<bool> filled(to->GetNumbFields(), false);
          uint16_t toID = destination.GetClassID();
          for (uint16_t i = 0; i < count; ++i) {
            FieldNameItem* name = of->GetFieldName(i);
            if (!name) continue;
            uint16_t slot = to->GetFieldIndex(name->GetOwnerName(), name->GetName());
            if (slot == kNoFieldIndex) slot = to->GetFieldIndex(toID, name->GetName());
            if (slot == kNoFieldIndex) slot = to->GetFieldIndex(name->GetName());
            if (slot == kNoFieldIndex || slot >= filled.size() || filled[slot]) continue;
            filled[slot] = true;
            CopyField(targetFields[slot], sourceFields[i], temporary);
          }
        }
      }
    }
  } else if (value.GetType() != ZV_EMPTY &&
             (destination.GetType() == ZV_EMPTY || IsPlainType(destination.GetType()))) {
    PlainCopy(destination, value);
    return;
  }
  Vector* toVector = VectorPart(destination);
  Vector* ofVector = toVector ? VectorPart(value) : nullptr;
  if (toVector && ofVector && toVector != ofVector) {
    if (temporary) toVector->Move(*ofVector);
    else toVector->Copy(*ofVector);
  }
  String* toText = TextPart(destination);
  String* ofText = toText && value.IsStrFunc() ? TextPart(value) : nullptr;
  if (toText && ofText && toText != ofText) {
    if (temporary) toText->Move(*ofText);
    else toText->Copy(*ofText);
  }
}
