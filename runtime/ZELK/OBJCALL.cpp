// Script code run on behalf of objects: constructors, copy constructors,
// destructors, operator methods, the conversion methods of the cast
// instructions and the script error handlers.
//
// Every operation here may run while another is half done (a constructor
// creates objects, a destructor uses operators, a handler raises errors), so
// each one sets the accumulator aside, pushes only above the current top of
// the value stack and pops back to where it started. The method finds its
// object through the register just below its frame, which designates the
// value owning the object.
#include <string.h>

#include "Engine.h"
#include "Func.h"
#include "Owner.h"
#include "ReportedLookup.h"
#include "Token.h"
#include "VarClass.h"
#include "ZObject.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

enum : uint16_t {
  kMethodChar = 43,
  kMethodInteger = 44,
  kMethodFloat = 45,
  kClassWString = 62,
};

// Longest chain of pointers and references that is followed to an object.
const int kMaxIndirection = 64;

// The value a chain of pointers and references ends at.
Variable* Followed(Variable* value) {
  for (int i = 0; i < kMaxIndirection && IsIndirectType(value->GetType()); ++i) {
    Object* object = value->GetObject();
    Variable* next = object ? object->GetSelf() : nullptr;
    if (!next || next == value) break;
    value = next;
  }
  return value;
}

// The class of a heap object, or null.
VarClass* ClassOf(Object* object) { return object ? object->GetClass() : nullptr; }

}  // namespace

// ---------------------------------------------------------------- shared steps

void Engine::SaveAccumulator(VarRegister& saved) {
  saved.Move(Accumulator);
  Accumulator.ClearVar();
}

Variable* Engine::SaveAccumulator(VarRegister& saved, Variable* place) {
  const bool own = Accumulator.GetType() == VarRegister::kOwnValue && place == &Accumulator.GetVar();
  SaveAccumulator(saved);
  return own ? &saved.GetVar() : place;
}

void Engine::RestoreAccumulator(VarRegister& saved) {
  Accumulator.Clear();
  Accumulator.ClearVar();
  Accumulator.Move(saved);
  saved.ClearVar();
}

VarRegister* Engine::PushPlace(Variable* place, uint16_t mode) {
  VarRegister* reg = ++Top;
  reg->ClearVar();
  reg->PointTo(place);
  if (mode == VarRegister::kByRef) reg->SetRef();
  else if (mode == VarRegister::kConstant) reg->SetConst();
  return reg;
}

void Engine::PopTo(VarRegister* top) {
  while (Top > top) {
    VarRegister* reg = Top--;
    reg->Clear();
    reg->ClearVar();
  }
}

int Engine::CallMethod(Variable& method, Object* object, Variable* owner, uint16_t ownerMode, VarRegister* args,
                       int32_t n) {
  if (!StackBottom || !owner || ScriptsStopped) return 0;
  VarRegister* start = Top;
  bool onStack = n == 0 || args == Top - n + 1;
  if (GetDepth() + (onStack ? 0 : n) + 1 > kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 0;
  }
  if (!onStack)
    for (int32_t i = 0; i < n; ++i) PushPlace(&args[i].GetVar(), VarRegister::kPlace);
  PushPlace(owner, ownerMode);
  RunZelkFunction(method, object, n);
  // Only what this call pushed goes; arguments that were on the stack
  // already belong to the caller.
  PopTo(start);
  return 1;
}

// ---------------------------------------------------------------- constructors

int Engine::RunConstructor(VarClass* cls, ZObject* object, VarRegister* args, int32_t n) {
  return ConstructObject(cls, object, args, n);
}

int Engine::_RunConstructor(VarClass* cls, ZObject* object, VarRegister* args, int32_t n) {
  return _ConstructObject(cls, object, args, n);
}

int Engine::ConstructObject(VarClass* cls, Object* object, VarRegister* args, int32_t n) {
  if (!object) return 0;
  Active.InsertObject(object);
  object->SetBusy();
  int ran = _ConstructObject(cls, object, args, n);
  object->ResetBusy();
  if (object->IsRemoved() && object->GetBusyCount() == 0) object->Clear();
  return ran;
}

int Engine::_ConstructObject(VarClass* cls, Object* object, VarRegister* args, int32_t n) {
  if (!cls || !object) return 0;
  uint16_t id = cls->GetClassName();
  // The constructor is the class's method of its own name, looked up as an
  // unqualified send of that name with these arguments would look it up;
  // so the thread's send cache answers for it under the same key.
  uint32_t types = 0;
  const bool keyed = MessageCache::ArgumentKey(args, n, types);
  Variable* constructor = keyed ? SentMethods.Find(cls, id, 0, n, types) : nullptr;
  if (!constructor) {
    constructor = cls->GetMethod(id, args, n);
    if (constructor && keyed) SentMethods.Keep(cls, id, 0, n, types, constructor);
  }
  if (!constructor) {
    if (n > 0) ConstructorAbsent(cls, args, n, 1);
    else if (cls->HasMethod(id)) ConstructorAbsent(cls, args, 0, 0);
    return 0;
  }
  VarRegister saved;
  SaveAccumulator(saved);
  CallMethod(*constructor, object, object->GetSelf(), VarRegister::kPlace, args, n);
  RestoreAccumulator(saved);
  return 1;
}

void Engine::ConstructorAbsent(VarClass* cls, VarRegister* args, int32_t n, int asError) {
  const uint16_t classID = cls ? cls->GetClassName() : 0;
  Buffer text(128);
  PrintCall(classID, classID, args, n, text);
  if (asError) ZelkError(ERR_CONSTRUCTOR_ABSENT, text.GetData());
  else ZelkWarning(ERR_CONSTRUCTOR_ABSENT, text.GetData());
}

void Engine::RunCopyConstructor(Variable& copyConstructor, ZObject* object, Variable& source) {
  if (!object || !StackBottom) return;
  VarRegister saved;
  SaveAccumulator(saved);
  if (GetDepth() < kStackLimit - 1) {
    VarRegister* start = Top;
    PushPlace(&source, VarRegister::kByRef);
    CallMethod(copyConstructor, object, object->GetSelf(), VarRegister::kByRef, Top, 1);
    PopTo(start);
  } else {
    ZelkError(ERR_STACK_OVERFLOW);
  }
  RestoreAccumulator(saved);
}

// ---------------------------------------------------------------- destructors

int Engine::RunDestructor(VarClass* cls, ZObject* object) {
  if (!cls || !object || ScriptsStopped) return 0;
  // Destructors run to completion even while the thread is being stopped
  // or ended; a destructor that ends the thread keeps that request.
  uint32_t breakStatus = BreakStatus;
  int32_t stopRequest = StopRequest;
  uint32_t endFlag = EndFlag;
  int32_t idle = IdleEnabled;
  uint16_t lastError = LastError;
  BreakStatus = 0;
  StopRequest = 0;
  EndFlag = 0;
  IdleEnabled = 0;
  VarRegister saved;
  SaveAccumulator(saved);
  object->SetBusy();
  int ran = _RunDestructor(cls, object);
  object->ResetBusy();
  RestoreAccumulator(saved);
  LastError = lastError;
  StopRequest = stopRequest;
  IdleEnabled = idle;
  if (EndFlag == 0) EndFlag = endFlag;
  if (BreakStatus == 0) BreakStatus = breakStatus;
  return ran;
}

int Engine::_RunDestructor(VarClass* cls, ZObject* object) {
  if (!StackBottom || !cls || !object) return 0;
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 0;
  }
  Variable* owner = object->GetSelf();
  if (!owner) return 0;
  VarRegister* start = Top;
  PushPlace(owner, VarRegister::kPlace);
  int ran = 0;
  auto runOne = [&](Variable* destructor) {
    if (!destructor || destructor->GetType() == ZV_EMPTY) return;
    uint32_t status = ErrorStatus;
    ErrorStatus = 0;
    RunZelkFunction(*destructor, object, 0);
    ErrorStatus = status;
    ran = 1;
  };
  runOne(cls->GetDestructor());
  for (int i = 0; i < cls->GetPDListLen(); ++i) runOne(cls->GetParentDestructor(i));
  PopTo(start);
  return ran;
}

// ---------------------------------------------------------------- operator methods on objects

int Engine::OverloadOperator(uint16_t id, Object* object) {
  VarRegister result;
  int found = OverloadBOperator(id, result, object);
  result.Clear();
  result.ClearVar();
  return found;
}

int Engine::OverloadBOperator(uint16_t id, VarRegister& result, Object* object) {
  VarClass* cls = ClassOf(object);
  if (!cls || !StackBottom) return 0;
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 1;
  }
  VarRegister* args = Top;
  Variable* method = cls->GetMethod(id, args, 1);
  if (!method) return 0;
  CallMethodInto(result, *method, object, object->GetSelf(), args, 1);
  return 1;
}

int Engine::OverloadTOperator(uint16_t id, VarClass* cls, Variable& argument) {
  VarRegister result;
  int found = OverloadTBOperator(id, result, cls, argument);
  result.Clear();
  result.ClearVar();
  return found;
}

int Engine::OverloadTBOperator(uint16_t id, VarRegister& result, VarClass* cls, Variable& argument) {
  if (!cls || !StackBottom) return 0;
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 1;
  }
  if (GetDepth() < 2) return 0;
  VarRegister* args = Top - 1;
  Variable* method = cls->GetMethod(id, args, 2);
  if (!method) return 0;
  Object* object = IsOwningType(argument.GetType()) ? argument.GetObject() : nullptr;
  CallMethodInto(result, *method, object, &argument, args, 2);
  return 1;
}

int Engine::OverloadUOperator(uint16_t id, VarRegister& result, Object* object) {
  VarClass* cls = ClassOf(object);
  if (!cls || !StackBottom) return 0;
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 1;
  }
  Variable* method = cls->GetMethod(id, nullptr, 0);
  if (!method) return 0;
  CallMethodInto(result, *method, object, object->GetSelf(), nullptr, 0);
  return 1;
}

void Engine::CallMethodInto(VarRegister& result, Variable& method, Object* object, Variable* owner,
                            VarRegister* args, int32_t n) {
  VarRegister saved;
  owner = SaveAccumulator(saved, owner);
  CallMethod(method, object, owner, VarRegister::kPlace, args, n);
  result.Clear();
  result.ClearVar();
  result.Move(Accumulator);
  RestoreAccumulator(saved);
}

int Engine::_OverloadOperator(uint16_t id, Object* object, Variable& argument) {
  if (!StackBottom) return 0;
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 0;
  }
  if (!object || (ErrorStatus & kErrorPending)) return 0;
  VarRegister* start = Top;
  PushPlace(&argument, VarRegister::kPlace);
  Variable* owner = object->GetSelf();
  int ran = FindReportedOnce(
      [&] {
        // A script handler may have given the owning value another object.
        Object* current = owner ? owner->GetObject() : object;
        return current ? OverloadOperator(id, current) : 0;
      },
      [&] { OperatorNotFound(id, owner, &argument); });
  PopTo(start);
  return ran;
}

// ---------------------------------------------------------------- operator methods on the accumulator

// The accumulator's object goes below the frame: a designated value stays
// where it is; an own value moves onto the stack (its object's self follows
// it) so that the method's result can take the accumulator; an own pointer
// is kept aside while the register designates its target.
int Engine::OverloadOperator(uint16_t id, int32_t n) {
  if (!StackBottom) return 0;
  Variable& value = Accumulator.GetVar();
  if (!(value.GetType() & ZVG_OBJREF)) return 0;
  Object* object = value.GetObject();
  VarClass* cls = ClassOf(object);
  if (!cls) return 0;
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 1;
  }
  if (n < 0 || n > GetDepth()) return 0;
  VarRegister* args = Top - n + 1;
  Variable* method = cls->GetMethod(id, args, n);
  if (!method) return 0;
  VarRegister* start = Top;
  Variable kept;
  VarRegister* self = ++Top;
  self->ClearVar();
  if (Accumulator.GetType() != VarRegister::kOwnValue) {
    self->Move(Accumulator);
  } else if (IsIndirectType(value.GetType())) {
    kept.Move(value);
    self->PointTo(Followed(&kept));
  } else {
    self->GetTemp().Move(value);
  }
  Accumulator.ClearVar();
  RunZelkFunction(*method, object, n);
  PopTo(start);
  kept.Clear();
  return 1;
}

int Engine::OverloadBOperator(uint16_t id, Variable* right) {
  if (!StackBottom || !right) return 0;
  Object* object = right->GetObject();
  VarClass* cls = ClassOf(object);
  if (!cls) return 0;
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 1;
  }
  if (GetDepth() < 1) return 0;
  VarRegister* args = Top;
  Variable* method = cls->GetMethod(id, args, 1);
  if (!method) return 0;
  CallMethod(*method, object, right, VarRegister::kPlace, args, 1);
  return 1;
}

int Engine::OverloadUOperator(uint16_t id) {
  if (!StackBottom) return 0;
  Variable* value = Followed(&Accumulator.GetVar());
  if (!IsObjRefType(value->GetType())) return 0;
  Object* object = value->GetObject();
  VarClass* cls = ClassOf(object);
  if (!cls) return 0;
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 1;
  }
  Variable* method = cls->GetMethod(id, nullptr, 0);
  if (!method) return 0;
  VarRegister* start = Top;
  Variable kept;
  VarRegister* self = ++Top;
  self->ClearVar();
  uint16_t mode = Accumulator.GetType();
  if (mode != VarRegister::kOwnValue) {
    self->PointTo(value);
    if (mode == VarRegister::kByRef) self->SetRef();
    else if (mode == VarRegister::kConstant) self->SetConst();
  } else if (value != &Accumulator.GetVar()) {
    // The accumulator holds a pointer or reference: it stays alive aside
    // while the register designates what it leads to.
    kept.Move(Accumulator.GetVar());
    self->PointTo(Followed(&kept));
  } else {
    self->GetTemp().Move(*value);
  }
  Accumulator.ClearVar();
  RunZelkFunction(*method, object, 0);
  PopTo(start);
  kept.Clear();
  return 1;
}

int Engine::_OverloadUOperator(uint16_t id) {
  if (ErrorStatus & kErrorPending) return 0;
  return FindReportedOnce([&] { return OverloadUOperator(id); },
                          [&] { OperatorNotFound(id, nullptr, Followed(&Accumulator.GetVar())); });
}

// ---------------------------------------------------------------- conversions

namespace {

// How a cast instruction converts: the method of a class that converts
// itself, the casting target, and the read of a number.
struct Conversion {
  uint16_t MethodID;
  ZVARTYPE Target;
};

const Conversion kToChar = {kMethodChar, ZV_CHAR};
const Conversion kToLong = {kMethodInteger, ZV_INT};
const Conversion kToFloat = {kMethodFloat, ZV_FLOAT};

// The number of a text value, in the conversion's type.
void NumberOfText(Variable& value, const Conversion& conversion, Variable& out) {
  Variable number;
  number.ToNumber(value);
  switch (conversion.Target) {
    case ZV_CHAR: out = (unsigned char)number.GetCharNumb(); break;
    case ZV_INT: out = (int)number.GetLongNumb(); break;
    default: out = number.GetFloatNumb(); break;
  }
}

// The ANSI text of a wide-string instance's field Data ("" without one).
void WideText(Variable& value, Variable& out) {
  uint16_t field = value.GetFieldIndex(Token::GetNameID("Data"));
  Variable* fields = value.GetFieldsArray();
  Variable* data = (field != kNoFieldIndex && fields && field < value.GetNumbFields()) ? &fields[field] : nullptr;
  const unsigned short* units = nullptr;
  int32_t count = 0;
  if (data && IsTextType(data->GetType()) && data->GetData()) {
    units = reinterpret_cast<const unsigned short*>(data->GetData());
    int32_t room = data->GetLen() / 2;
    while (count < room && units[count]) ++count;
  }
  unsigned short* wide = static_cast<unsigned short*>(HMALLOC((count + 1) * (int)sizeof(unsigned short)));
  char* ansi = static_cast<char*>(HMALLOC(2 * count + 2));
  if (wide && ansi) {
    if (count) memcpy(wide, units, count * sizeof(unsigned short));
    wide[count] = 0;
    ansi[0] = 0;
    _U2B(wide, ansi);
    out.Init(ZV_STRING, ansi);
  } else {
    out.Init(ZV_STRING, "");
  }
  HDELETE(wide);
  HDELETE(ansi);
}

}  // namespace

// A number type's result is brought to the instruction's type; any other
// answer of a conversion method stays as the method gave it.
static void ConvertValue(Engine& engine, VarRegister& accumulator, Variable* value, const Conversion& conversion,
                    int (Engine::*method)(uint16_t)) {
  Variable converted;
  Object* object = value->GetObject();
  if (IsTextType(value->GetType()) || (object && object->IsString())) {
    NumberOfText(*value, conversion, converted);
  } else if (value->GetClassID() == kClassWString && value->GetType() == ZV_OBJECT) {
    Variable text;
    WideText(*value, text);
    NumberOfText(text, conversion, converted);
  } else if (value->GetType() & (ZV_OBJECT | ZV_POINTER | ZV_REFER)) {
    VarRegister kept;
    bool elsewhere = &accumulator.GetVar() != value;
    if (elsewhere) {
      kept.Move(accumulator);
      accumulator.ClearVar();
      accumulator.PointTo(value);
    }
    (engine.*method)(conversion.MethodID);
    Variable& answer = accumulator.GetVar();
    if (IsNumberType(answer.GetType())) {
      switch (conversion.Target) {
        case ZV_CHAR: converted = (unsigned char)answer.GetCharNumb(); break;
        case ZV_INT: converted = (int)answer.GetLongNumb(); break;
        default: converted = answer.GetFloatNumb(); break;
      }
    } else {
      converted = answer;
    }
    kept.Clear();
    kept.ClearVar();
  } else {
    ZelkCastingError(*value, conversion.Target);
    return;
  }
  accumulator.Clear();
  accumulator.ClearVar();
  accumulator.GetTemp().Move(converted);
}

void Engine::_ToChar(Variable* value) {
  if (value) ConvertValue(*this, Accumulator, value, kToChar, &Engine::_OverloadUOperator);
}

void Engine::_ToLong(Variable* value) {
  if (value) ConvertValue(*this, Accumulator, value, kToLong, &Engine::_OverloadUOperator);
}

void Engine::_ToFloat(Variable* value) {
  if (value) ConvertValue(*this, Accumulator, value, kToFloat, &Engine::_OverloadUOperator);
}

// ---------------------------------------------------------------- script error handlers

void Engine::GlobalErrorHandler(int32_t code, const char* text) {
  EnterCriticalSection();
  HandlerTableItem* item = GlobalHandlers.Look(code);
  Variable* handler = nullptr;
  if (item) {
    if (item->ClassID) {
      VarClass* cls = ClassRegistry::GetClass(item->ClassID);
      handler = cls ? cls->GetClassMember(item->Name) : nullptr;
    } else {
      handler = Globals.Look(item->Name);
    }
  }
  // With the stack full the handler cannot run; the error stays, instead of
  // a stack overflow error that would ask for a handler again and again.
  if (!handler || !IsFunctionType(handler->GetType()) || !StackBottom || GetDepth() + 5 >= kStackLimit) {
    LeaveCriticalSection();
    return;
  }
  ErrorStatus = 0;
  // An empty shell (a heap type without its object) must not be released
  // while the handler runs.
  Variable& current = Accumulator.GetVar();
  bool shell = current.IsShell();
  uint16_t shellType = current.GetType();
  uint16_t shellClass = current.GetStoredClassID();
  if (shell) current.ForgetShell();
  VarRegister saved;
  SaveAccumulator(saved);
  int32_t firstLine = GetFirstLine();
  int32_t line = GetCurLine();
  VarRegister* start = Top;
  (++Top)->GetTemp() = (int)code;
  (++Top)->GetTemp().Init(ZV_STRING, text ? text : "");
  (++Top)->GetTemp() = (int)firstLine;
  (++Top)->GetTemp() = (int)line;
  int32_t n = 4;
  if (ThisObject && ThisObject->GetSelf()) {
    PushPlace(ThisObject->GetSelf(), VarRegister::kByRef);
    n = 5;
  }
  RunZelkFunction(*handler, nullptr, n);
  PopTo(start);
  RestoreAccumulator(saved);
  if (shell) {
    Variable& restored = Accumulator.GetVar();
    restored.Clear();
    restored.MakeShell(shellType, shellClass);
  }
  LeaveCriticalSection();
}
