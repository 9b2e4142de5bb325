// Values: construction, release, copying, assignment and moving.
//
// The one rule that shapes this file: a heap object may still be needed by
// running code or by pointers when its owning value lets go of it, so a
// release never destroys such an object (Object::MoveToDeleted parks it), and
// an operation that replaces a value whose old contents may hold the new
// contents (an element or field assigned to its container, a text taken
// from the value's own string) builds or copies the new contents before the
// old ones are released.
//
// The value that owns a removed object is that object's parked record: the
// entry that pointers to the released value still reach through the
// object's self. Writing into it would either orphan the object under its
// pointers or replace the record the parking table will drop, so every
// operation that writes a value leaves such a record alone. The refusal is
// silent by design: the record belongs to a value the script has already
// released, and a write through a dangling pointer has no live value to land
// in; what the pointer designates stays the (emptied, Dump) object either way.
#include <string.h>

#include "Buffer.h"
#include "DoubleBlocks.h"
#include "Func.h"
#include "Object.h"
#include "String.h"
#include "ValueServices.h"
#include "Variable.h"
#include "Vector.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

const char kFile[] = "\\VARIABLE\\VAR_CON";

// The owning record of a removed object (see the file comment).
bool IsParkedRecord(const Variable& value) {
  return IsOwningType(value.GetType()) && value.GetObject()->IsRemoved();
}

// Pointers are refused well before the 24-bit count could saturate.
bool AcceptsPointer(const Object* object) {
  return object->NumbPointers() < Object::kPointerMask - 1;
}

// The byte size of the allocation group of a kind: objects of one group can
// exchange their contents in place.
size_t GroupSize(uint16_t type) {
  return IsFunctionType(type) ? kFunctionObjectSize : kInstanceObjectSize;
}

// Exchanges the contents of two heap objects of one allocation group: the
// kind (the virtual table pointer, at offset 0 in this ABI), the class and
// everything behind the Object header travel; each keeps its own self, busy
// count and state word, so pointers to either object see the new contents.
void ExchangeContents(Object* a, Object* b, size_t size) {
  unsigned char* pa = reinterpret_cast<unsigned char*>(a);
  unsigned char* pb = reinterpret_cast<unsigned char*>(b);
  unsigned char scratch[kFunctionObjectSize];
  memcpy(scratch, pa, sizeof(void*));
  memcpy(pa, pb, sizeof(void*));
  memcpy(pb, scratch, sizeof(void*));
  size_t body = size - sizeof(Object);
  memcpy(scratch, pa + sizeof(Object), body);
  memcpy(pa + sizeof(Object), pb + sizeof(Object), body);
  memcpy(pb + sizeof(Object), scratch, body);
  VarClass* cls = a->GetClassField();
  a->SetClass(b->GetClassField());
  b->SetClass(cls);
}

}  // namespace

// ---------------------------------------------------------------- construction

Variable::Variable(double d) : Type(ZV_EMPTY), ClassID(0) {
  Payload.d = DoubleBlocks::Take();
  if (Payload.d) {
    *Payload.d = d;
    Type = ZV_DOUBLE;
  }
}

Variable::Variable(Variable* target) : Type(ZV_EMPTY), ClassID(0) {
  Payload.l = 0;
  MakePointer(target);
}

Variable::Variable(Object* object) : Type(ZV_EMPTY), ClassID(0) {
  Payload.l = 0;
  if (!object || !AcceptsPointer(object)) {
    ZelkError(ERR_IMPOSSIBLE_POINTER);
    return;
  }
  object->AddPointer();
  Payload.o = object;
  ClassID = CID_POINTER;
  Type = ZV_POINTER;
}

void Variable::MakePointer(Variable* target) {
  if (target && IsObjRefType(target->Type) && target->Payload.o && AcceptsPointer(target->Payload.o)) {
    Object* object = target->Payload.o;
    object->AddPointer();
    Payload.o = object;
    ClassID = CID_POINTER;
    Type = ZV_POINTER;
    return;
  }
  Type = ZV_EMPTY;
  ValueServices& services = Services();
  if (target && services.HasProcessor()) {
    Buffer text(128);
    services.PrintParamItem(text, *target);
    ZelkError(ERR_IMPOSSIBLE_POINTER, text.GetData());
  } else {
    ZelkError(ERR_IMPOSSIBLE_POINTER);
  }
}

// ---------------------------------------------------------------- release

void Variable::_Clear() {
  uint16_t type = Type;
  // Native handler values are deferred like every owning kind: a pointer may
  // designate one too, and destroying it under the pointer would leave the
  // pointer dangling.
  if (IsOwningType(type)) {
    Object* object = Payload.o;
    if (object->IsBusy()) {
      // A removed object still in use is never destroyed here, whatever its
      // cleared bit says: this value is its parked record, and MoveToDeleted
      // has moved that record to where the object keeps it.
      bool removed = object->IsRemoved();
      if (object->MoveToDeleted() || removed) {
        Type = ZV_EMPTY;
        return;
      }
    }
    object->Destroy();
  } else if (type == ZV_DOUBLE) {
    DoubleBlocks::Give(Payload.d);
  } else if (IsIndirectType(type)) {
    Payload.o->RemovePointer();
  } else if (type > ZV_FLOAT) {
    ZelkError(ERR_VARIABLE_TYPE_ERROR, 398, kFile, nullptr);
  }
  Type = ZV_EMPTY;
}

// ---------------------------------------------------------------- copying

void Variable::_Copy(const Variable& other) {
  const Variable* source = other.FollowRefs();
  uint16_t type = source->Type;
  if (type <= ZV_FLOAT) {
    Type = type;
    Payload.u = source->Payload.u;
    return;
  }
  Object* made = nullptr;
  switch (type) {
    case ZV_DOUBLE: {
      double* block = DoubleBlocks::Take();
      if (block) {
        *block = *source->Payload.d;
        Payload.d = block;
        Type = ZV_DOUBLE;
        return;
      }
      break;
    }
    case ZV_SFUNC:
    case ZV_RFUNC:
      made = new VFunc(*static_cast<VFunc*>(source->Payload.o), this);
      ClassID = CID_SFUNCTION;
      break;
    case ZV_CFUNC:
      made = new CFunc(*static_cast<CFunc*>(source->Payload.o), this);
      ClassID = CID_FUNCTION;
      break;
    case ZV_STRING:
      made = new VString(*static_cast<VString*>(source->Payload.o), this);
      ClassID = CID_STRING;
      break;
    case ZV_VECTOR:
      made = new VVector(*static_cast<VVector*>(source->Payload.o), this);
      ClassID = CID_VECTOR;
      break;
    case ZV_OBJECT:
      made = Services().CopyInstance(*source, this);
      ClassID = source->ClassID;
      break;
    case ZV_POINTER:
    case ZV_REFER:  // only a reference whose chain could not be followed
      if (!AcceptsPointer(source->Payload.o)) {
        Type = ZV_EMPTY;
        ZelkError(ERR_IMPOSSIBLE_POINTER);
        return;
      }
      source->Payload.o->AddPointer();
      Payload.o = source->Payload.o;
      ClassID = CID_POINTER;
      Type = type;
      return;
    default:
      Type = ZV_EMPTY;
      ZelkError(ERR_VARIABLE_TYPE_ERROR, 365, kFile, nullptr);
      return;
  }
  if (!made) {
    // Losing the copied data must not pass unnoticed.
    Type = ZV_EMPTY;
    ZelkError(ERR_OUT_OF_MEMORY, "copy of a value");
    return;
  }
  Payload.o = made;
  Type = type;
}

// ---------------------------------------------------------------- assignment

void Variable::_Assign(const Variable& other) {
  const Variable* source = other.FollowRefs();
  if (source == this) return;
  if (IsParkedRecord(*this)) return;
  uint16_t type = Type;
  // A double over a double keeps its block: the result is the same value,
  // without releasing one block and allocating another.
  if (type == ZV_DOUBLE && source->Type == ZV_DOUBLE) {
    *Payload.d = *source->Payload.d;
    return;
  }
  if (type == ZV_STRING && source->Type == ZV_STRING && !Payload.o->_IsBusy()) {
    static_cast<VString*>(Payload.o)->Copy(*static_cast<VString*>(source->Payload.o));
    return;
  }
  if ((type == ZV_SFUNC || type == ZV_RFUNC) && (source->Type == ZV_SFUNC || source->Type == ZV_RFUNC) &&
      !Payload.o->_IsBusy()) {
    static_cast<VFunc*>(Payload.o)->Copy(*static_cast<VFunc*>(source->Payload.o));
    Type = source->Type;
    return;
  }
  if (type == ZV_VECTOR || type == ZV_OBJECT || IsIndirectType(type)) {
    // The old contents stay alive while the source is copied: the source may
    // be an element or field of this value, or reachable only through the
    // pointer held here.
    Variable old;
    old.SetRaw(Type, Payload.u, ClassID);
    old.UpdateSelf();
    Type = ZV_EMPTY;
    Copy(other);
    return;
  }
  _Clear();
  Copy(other);
}

Variable& Variable::operator=(char c) { return *this = (unsigned char)c; }

Variable& Variable::operator=(unsigned char c) {
  if (IsParkedRecord(*this)) return *this;
  Clear();
  Payload.u = c;
  Type = ZV_CHAR;
  return *this;
}

Variable& Variable::_AssignInt(int32_t n) {
  if (IsParkedRecord(*this)) return *this;
  Clear();
  Payload.l = n;
  Type = ZV_INT;
  return *this;
}

Variable& Variable::operator=(unsigned int n) { return *this = (int)n; }

Variable& Variable::operator=(unsigned short n) { return *this = (int)n; }

Variable& Variable::operator=(float f) {
  if (IsParkedRecord(*this)) return *this;
  Clear();
  Payload.f = f;
  Type = ZV_FLOAT;
  return *this;
}

Variable& Variable::operator=(double d) {
  if (Type == ZV_DOUBLE) {
    *Payload.d = d;
    return *this;
  }
  if (IsParkedRecord(*this)) return *this;
  Clear();
  Payload.d = DoubleBlocks::Take();
  if (Payload.d) {
    *Payload.d = d;
    Type = ZV_DOUBLE;
  }
  return *this;
}

// The new value is built before the old one is released: the text or the
// target may belong to the old value.
Variable& Variable::operator=(const char* text) {
  if (IsParkedRecord(*this)) return *this;
  Variable made(ZV_STRING, text);
  Move(made);
  return *this;
}

Variable& Variable::operator=(Variable* target) {
  if (IsParkedRecord(*this)) return *this;
  if (target == this) {
    Clear();
    MakePointer(this);
    return *this;
  }
  Variable made(target);
  Move(made);
  return *this;
}

Variable& Variable::operator=(Object* object) {
  if (IsParkedRecord(*this)) return *this;
  Variable made(object);
  Move(made);
  return *this;
}

// ---------------------------------------------------------------- moving

void Variable::_Move(Variable& source) {
  if (this == &source) return;
  Variable old;
  if (Type > ZV_FLOAT) {
    if (IsParkedRecord(*this)) return;
    if (Type == ZV_VECTOR || Type == ZV_OBJECT || IsIndirectType(Type)) {
      // Released only after the move, for the same reason as in assignment.
      old.SetRaw(Type, Payload.u, ClassID);
      old.UpdateSelf();
    } else {
      _Clear();
    }
  }
  SetRaw(source.Type, source.Payload.u, source.ClassID);
  source.Type = ZV_EMPTY;
  UpdateSelf();
}

void Variable::Swap(Variable& other) {
  if (this == &other || IsParkedRecord(*this) || IsParkedRecord(other)) return;
  Variable kept;
  kept.SetRaw(Type, Payload.u, ClassID);
  SetRaw(other.Type, other.Payload.u, other.ClassID);
  other.SetRaw(kept.Type, kept.Payload.u, kept.ClassID);
  kept.Type = ZV_EMPTY;
  UpdateSelf();
  other.UpdateSelf();
}

void Variable::UpdateSelf() {
  if (IsOwningType(Type)) Payload.o->SetSelf(this);
}

void Variable::ReplaceObject(Variable& source) {
  Variable* from = &source;
  for (;;) {
    if (from == this) return;
    if (Type <= ZV_DOUBLE || IsIndirectType(Type) || from->Type <= ZV_DOUBLE) {
      Move(*from);
      return;
    }
    if (IsParkedRecord(*this) || IsParkedRecord(*from)) return;
    if (!IsIndirectType(from->Type)) break;
    Variable* designated = from->Payload.o->GetSelf();
    if (!designated) return;
    from = designated;
  }
  bool mineIsFunction = IsFunctionType(Type);
  if (mineIsFunction != IsFunctionType(from->Type)) {
    ZelkError(ERR_FUNC_COULD_BE_REPLACED_BY_FUNC_ONLY);
    return;
  }
  Object* mine = Payload.o;
  Object* theirs = from->Payload.o;
  ExchangeContents(mine, theirs, GroupSize(Type));
  uint16_t type = Type;
  uint16_t classID = ClassID;
  Type = from->Type;
  ClassID = from->ClassID;
  from->Type = type;
  from->ClassID = classID;
  if (!mineIsFunction) {
    if (Type == ZV_OBJECT) Services().ShiftToActive(mine);
    if (from->Type == ZV_OBJECT) Services().ShiftToActive(theirs);
  }
  from->Clear();
}

// ---------------------------------------------------------------- foreign buffers

void Variable::Use(char* data) {
  if (IsParkedRecord(*this)) return;
  Clear();
  VString* text = new VString(this);
  if (!text) {
    ZelkError(ERR_INNER_ERROR, 106, kFile, nullptr);
    return;
  }
  if (data) text->GetText().Use(data);
  Payload.o = text;
  ClassID = CID_STRING;
  Type = ZV_STRING;
}

void Variable::Use(char* data, int32_t length) {
  if (IsParkedRecord(*this)) return;
  Clear();
  VString* text = new VString(this);
  if (!text) {
    ZelkError(ERR_INNER_ERROR, 127, kFile, nullptr);
    return;
  }
  if (data) text->GetText().Use(data, length);
  Payload.o = text;
  ClassID = CID_STRING;
  Type = ZV_STRING;
}

void Variable::UnUse() {
  if (Type == ZV_STRING) static_cast<VString*>(Payload.o)->GetText().UnUse();
}
