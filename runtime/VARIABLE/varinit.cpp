// Values built from a type and a text or size, from a class, or as native
// handlers: the constructors and the Init forms that rebuild a value.
//
// Sizes arrive from scripts, so a negative size is refused as an object that
// cannot be built (error 38), never passed on to an allocation.
#include <string.h>

#include "Func.h"
#include "Object.h"
#include "String.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "Vector.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

const char kFile[] = "\\VARIABLE\\varinit";
const char kInitMisuse[] = "Wrong parameters in the Variable::Init call";
const char kBuildMisuse[] = "Wrong parameters in the Variable::_Init call";

uint32_t Bits(const void* object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)); }

bool IsParkedRecord(const Variable& value) {
  return IsOwningType(value.GetType()) && value.GetObject()->IsRemoved();
}

bool IsScriptFunction(uint16_t type) { return type == ZV_SFUNC || type == ZV_RFUNC; }

// Builds a function or String from a text into the empty value.
void BuildFromText(Variable& value, ZVARTYPE type, const char* text) {
  if (!text) text = "";
  if (IsScriptFunction(type)) {
    if (VFunc* function = new VFunc(text, &value)) value.SetRaw(type, Bits(function), CID_SFUNCTION);
  } else if (type == ZV_STRING) {
    if (VString* string = new VString(text, &value)) value.SetRaw(type, Bits(string), CID_STRING);
  } else {
    ZelkError(ERR_CPP_ERROR, 32, kFile, kBuildMisuse);
  }
}

// Builds a function or String of n bytes, or a Vector of n elements, into the
// empty value; error 38 when the object (or the size it was asked for) cannot
// be had.
void BuildSized(Variable& value, ZVARTYPE type, int32_t n) {
  Object* made = nullptr;
  uint16_t classID = 0;
  if (IsScriptFunction(type) || type == ZV_STRING) {
    if (n >= 0) made = IsScriptFunction(type) ? (Object*)new VFunc(n, &value) : new VString(n, &value);
    classID = IsScriptFunction(type) ? CID_SFUNCTION : CID_STRING;
    if (made && made->GetLen() != n) {
      made->Destroy();
      made = nullptr;
    }
  } else if (type == ZV_VECTOR) {
    if (n >= 0 && n <= kMaxVectorDim) made = new VVector(n, &value);
    classID = CID_VECTOR;
    if (made && made->GetDim() != n) {
      made->Destroy();
      made = nullptr;
    }
  } else {
    ZelkError(ERR_CPP_ERROR, kBuildMisuse);
    return;
  }
  if (!made) {
    ZelkError(ERR_CONSTRUCTOR_ABSENT);
    return;
  }
  value.SetRaw(type, Bits(made), classID);
}

// Builds a native handler value into the empty value.
void BuildHandler(Variable& value, const unsigned short* words, int count, const char* signature,
                  void* handler) {
  CFunc* function = new CFunc(&value);
  if (!function) return;
  if (words && count > 0) {
    int32_t bytes = 2 * count;
    function->SetString(bytes);
    if (function->GetLen() == bytes) memcpy(function->GetData(), words, bytes);
  }
  function->SetHandler(reinterpret_cast<ZelkHandler>(handler));
  function->SetReferList(signature);
  value.SetRaw(ZV_CFUNC, Bits(function), CID_FUNCTION);
}

// Builds a value of a class into the empty value: a Vector or String from
// the arguments, else a script object whose constructors then run.
void BuildFromClass(Variable& value, VarClass& cls, VarRegister* args, int count,
                    int (Variable::*initVector)(VarClass&, VarRegister*, int),
                    int (Variable::*initString)(VarClass&, VarRegister*, int)) {
  ValueServices& services = Services();
  uint16_t classID = services.GetClassID(&cls);
  value.SetClassID(classID);
  if (classID == CID_VECTOR || classID == CID_STRING) {
    if ((value.*(classID == CID_VECTOR ? initVector : initString))(cls, args, count)) {
      value.Clear();
      ZelkError(ERR_CONSTRUCTOR_ABSENT);
    }
    return;
  }
  Object* object = services.NewInstance(&cls, &value);
  if (!object) {
    ZelkError(ERR_CONSTRUCTOR_ABSENT);
    return;
  }
  value.SetRaw(ZV_OBJECT, Bits(object), classID);
  if (services.HasProcessor()) services.RunConstructor(&cls, value, args, count);
}

}  // namespace

// ---------------------------------------------------------------- constructors

Variable::Variable(ZVARTYPE type, const char* text) : Type(ZV_EMPTY), ClassID(0) {
  Payload.l = 0;
  BuildFromText(*this, type, text);
}

Variable::Variable(ZVARTYPE type, int32_t n) : Type(ZV_EMPTY), ClassID(0) {
  Payload.l = 0;
  BuildSized(*this, type, n);
}

Variable::Variable(unsigned short* words, int count, void* handler) : Type(ZV_EMPTY), ClassID(0) {
  Payload.l = 0;
  BuildHandler(*this, words, count, nullptr, handler);
}

Variable::Variable(VarClass& cls, VarRegister* args, int count) : Type(ZV_EMPTY), ClassID(0) {
  Payload.l = 0;
  BuildFromClass(*this, cls, args, count, &Variable::InitVector, &Variable::InitString);
}

// ---------------------------------------------------------------- re-initialisation

Variable& Variable::Init(ZVARTYPE type, const char* text) {
  if (IsParkedRecord(*this)) return *this;
  if (!text) text = "";
  if (Type == type && !(IsOwningType(Type) && Payload.o->IsBusy())) {
    if (IsScriptFunction(type) || type == ZV_STRING) {
      _VString* object = static_cast<_VString*>(Payload.o);
      // The text may be this value's own; it must survive the emptying.
      char* own = object->_GetData();
      bool aliased = own && text >= own && text <= own + object->_GetLen();
      char* copy = aliased ? StrDup(text) : nullptr;
      if (aliased && !copy) return *this;
      const char* from = aliased ? copy : text;
      if (type != ZV_STRING) {
        VFunc* function = static_cast<VFunc*>(object);
        function->DeleteCode();
        function->SetString((int32_t)0);
      }
      int32_t length = (int32_t)strlen(from);
      object->SetString(length);
      if (object->_GetLen() == length && length) memcpy(object->_GetData(), from, length);
      HDELETE(copy);
      return *this;
    }
    if (type == ZV_VECTOR) return Init(ZV_VECTOR, (int32_t)0);
    ZelkError(ERR_CPP_ERROR, kInitMisuse);
    return *this;
  }
  Variable made;
  BuildFromText(made, type, text);
  Clear();
  Move(made);
  return *this;
}

Variable& Variable::Init(ZVARTYPE type, int32_t n) {
  if (IsParkedRecord(*this)) return *this;
  bool buildable = IsScriptFunction(type) || type == ZV_STRING || type == ZV_VECTOR;
  if (Type == type && buildable && n >= 0) {
    Object* object = Payload.o;
    if (type == ZV_STRING) {
      object->SetString(n);
      ClassID = CID_STRING;
      return *this;
    }
    if (type == ZV_VECTOR) {
      object->SetVector(n);
      ClassID = CID_VECTOR;
      return *this;
    }
    if (!object->IsBusy()) {
      VFunc* function = static_cast<VFunc*>(object);
      function->DeleteCode();
      function->SetString((int32_t)0);
      function->SetString(n);
      ClassID = CID_SFUNCTION;
      return *this;
    }
  } else if (Type == type && !buildable) {
    ZelkError(ERR_CPP_ERROR, kInitMisuse);
    return *this;
  }
  Variable made;
  BuildSized(made, type, n);
  Clear();
  Move(made);
  return *this;
}

Variable& Variable::Init(VarClass& cls, VarRegister* args, int count) {
  if (IsParkedRecord(*this)) return *this;
  Clear();
  BuildFromClass(*this, cls, args, count, &Variable::InitVector, &Variable::InitString);
  return *this;
}

Variable& Variable::Init(unsigned short* words, int count, const char* signature, void* handler) {
  if (IsParkedRecord(*this)) return *this;
  Clear();
  BuildHandler(*this, words, count, signature, handler);
  return *this;
}

Variable& Variable::Init(ZVARTYPE type, Object* object) {
  if (IsParkedRecord(*this)) return *this;
  Clear();
  if (type != ZV_REFER) {
    ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
    return *this;
  }
  if (!object || object->NumbPointers() >= Object::kPointerMask - 1) {
    ZelkError(ERR_IMPOSSIBLE_POINTER);
    return *this;
  }
  object->AddPointer();
  SetRaw(ZV_REFER, Bits(object), CID_POINTER);
  return *this;
}
