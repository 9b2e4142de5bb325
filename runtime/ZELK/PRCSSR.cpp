// The call interface of a processor: running functions, methods and message
// handlers for native callers, creating instances, the look-ups, the busy
// and end protocol, and the stack maintenance that keeps running frames
// valid while values and classes move.
//
// Every entry takes the global lock first and gives it back last. Arguments
// are moved onto the value stack and moved back afterwards, so nothing is
// copied on the way in and the caller sees what the callee left in its
// parameters. The pushes are checked against the stack limit before the
// first argument moves: a call that cannot run leaves the caller's registers
// as they were instead of releasing the arguments already pushed.
#include "Processor.h"

#include <string.h>

#include <new>

#include "FrameHeader.h"
#include "Func.h"
#include "Object.h"
#include "Token.h"
#include "VarClass.h"
#include "ZObject.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// Names are looked up by at most this many characters, as the name table
// keeps them.
constexpr int32_t kNameKeyLength = 33;

// Lowers a heap object's busy count; an object whose owner let go of it
// while it was busy is cleared now.
void ReleaseBusyObject(Object* object) {
  object->ResetBusy();
  // The count must be down to 0 as well, because calls nest: with a removed object busy twice, the
  // inner release leaves 1 and touches nothing, and the outer one reaches 0 and clears it.
  if (object->IsRemoved() && object->GetBusyCount() == 0) object->Clear();
}

}  // namespace

Processor::Processor(ZVConnect* pvc) : Engine(pvc) {}

// A look-up must not enter every name a host asks about into the name table.
uint16_t Processor::KnownNameID(const char* name) {
  // An ID of 0 stands for no such name, and the look-ups below test for it before they search a
  // table.
  if (!name) return 0;
  char key[kNameKeyLength + 1];
  strncpy(key, name, kNameKeyLength);
  // strncpy writes no terminator when the name has 33 characters or more, so the last byte of the
  // key is set here. A name of 40 characters is therefore looked up by its first 33.
  key[kNameKeyLength] = 0;
  DictinaryItem* entry = Token::IDTab.Look(key);
  return entry ? entry->ID : 0;
}

// Registers that SaveRegister left on the stack are released with the
// stack by the engine.
Processor::~Processor() {}

// ---------------------------------------------------------------- default virtuals

int Processor::IsPrimaryCom() { return 0; }

Processor* Processor::CreateProcessor(int) {
  ZVConnect* registry = Owner::GetPVC();
  // The result is null when memory runs out, since nothrow new does not throw.
  return new (std::nothrow) Processor(registry);
}

void Processor::SetExitCode(int) {}

void Processor::RunFinalizeProc() {}

// ---------------------------------------------------------------- shared steps

void Processor::SetAccumulatorAside(VarRegister& result, VarRegister& saved) {
  // When the caller wants its result in the accumulator itself, there is nothing to preserve.
  // HandOverResult and PutAccumulatorBack make the same test, so all three must be given the same
  // result register within one call.
  if (&result == &Accumulator) return;
  saved.Move(Accumulator);
  Accumulator.ClearVar();
}

void Processor::PutAccumulatorBack(VarRegister& result, VarRegister& saved) {
  if (&result == &Accumulator) return;
  Accumulator.Clear();
  Accumulator.ClearVar();
  Accumulator.Move(saved);
  saved.ClearVar();
}

// Brings the callee's value from the accumulator to the caller's register. It has to run between
// SetAccumulatorAside and PutAccumulatorBack, because the latter discards whatever the accumulator
// still holds.
void Processor::HandOverResult(VarRegister& result) {
  if (&result == &Accumulator) return;
  switch (Accumulator.GetType()) {
    case VarRegister::kOwnValue:
      // A result register that already owns a value releases it first and takes the new one as its
      // own. In the other case the value is moved into the variable that GetVar yields for the
      // register.
      if (result.GetType() == VarRegister::kOwnValue) {
        result.Clear();
        result.GetTemp().Move(Accumulator.GetTemp());
      } else {
        result.GetVar().Move(Accumulator.GetTemp());
      }
      break;
    case VarRegister::kPlace:
    case VarRegister::kByRef:
    case VarRegister::kConstant:
      // The accumulator only designates a value kept elsewhere, so the designation is passed on
      // and the value is not moved out of its place.
      result = Accumulator;
      break;
    default:
      result.Clear();
      break;
  }
}

void Processor::LowerBusy() {
  // A count that is already 0 stays there: an unpaired ResetBusy must not
  // make the next call's end notification go missing.
  if (Busy <= 0) {
    Busy = 0;
    return;
  }
  // End leaves the notification to this line while calls are running. If it is requested two calls
  // deep, Busy goes from 2 to 1 without effect and then from 1 to 0, where OnEndThread runs.
  if (--Busy == 0 && EndFlag) OnEndThread();
}

Object* Processor::CallObject(Variable& object) {
  // Null is the answer for a value that refers to no object. No error is recorded here; the
  // callers report ERR_NON_OBJECT themselves.
  if (!IsObjRefType(object.GetType())) return nullptr;
  return object.GetObject();
}

// Runs a function with an object as its current one: the arguments are pushed first and a register
// pointing to the object goes on top of them. False means that nothing was pushed or run. True
// means only that the run took place, so callers still have to test ErrorStatus.
bool Processor::CallOnObject(Variable& function, Object* object, VarRegister* args, int count) {
  if (!StackBottom) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  // The arguments and the object's register must all fit below the limit.
  if (GetDepth() + count >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return false;
  }
  PushParam(args, count);
  VarRegister* own = ++Top;
  own->ClearVar();
  own->PointTo(object->GetSelf());
  RunZelkFunction(function, object, count);
  // The object's register has to go before PopParam, which expects the arguments to be the topmost
  // registers.
  own->ClearVar();
  --Top;
  PopParam(args, count);
  return true;
}

// ---------------------------------------------------------------- functions

void Processor::_RunFunction(VarRegister& result, Variable& function, VarRegister* args, int count) {
  // Without an argument array the count means nothing, and a negative one would falsify the depth
  // check, so both cases become a call without arguments.
  if (!args || count < 0) count = 0;
  EnterCriticalSection();
  // While Busy is above 0, an end request does not run OnEndThread under the running call;
  // LowerBusy makes up for it at the end.
  ++Busy;
  VarRegister saved;
  SetAccumulatorAside(result, saved);
  if (StackBottom && GetDepth() + count > kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
  } else if (PushParam(args, count)) {
    RunZelkFunction(function, nullptr, count);
    PopParam(args, count);
  }
  // After an error the accumulator may hold a half-finished value, which must not reach the caller
  // as a result.
  if (ErrorStatus) Accumulator.ClearVar();
  HandOverResult(result);
  PutAccumulatorBack(result, saved);
  // This may run OnEndThread, so it comes after the accumulator is back in order, and still under
  // the lock.
  LowerBusy();
  LeaveCriticalSection();
}

// Runs the function apart from the caller's state: the error, stop and break words are saved,
// zeroed for the run and put back afterwards. A failure shows only in the returned code, and an
// error that was pending before the call neither disturbs the function nor gets lost.
int Processor::RunFunction(VarRegister& result, Variable& function, VarRegister* args, int count) {
  EnterCriticalSection();
  uint32_t errorStatus = ErrorStatus;
  uint16_t lastError = LastError;
  int32_t stopRequest = StopRequest;
  uint32_t breakStatus = BreakStatus;
  uint32_t errorCount = ErrorCount;
  ErrorStatus = 0;
  LastError = 0;
  StopRequest = 0;
  BreakStatus = 0;
  _RunFunction(result, function, args, count);
  // The code has to be read before LastError is restored. It is taken without a look at
  // ErrorStatus, unlike in _RunMethod, which returns a code only while an error is still pending.
  int code = LastError;
  // The returned code answers for the errors of this run, so they are taken out of the count that
  // native callers compare.
  ErrorCount = errorCount;
  ErrorStatus = errorStatus;
  LastError = lastError;
  StopRequest = stopRequest;
  // Storing a nonzero break word raises Attention again, so the main loop notices the restored
  // request even if it took the byte back to 0 during the run.
  BreakStatus = breakStatus;
  LeaveCriticalSection();
  return code;
}

// Runs in the caller's own error state and leaves new errors pending there. The return value is
// the error word and not an error code: 1 for a pending error, 0x8001 when recovery mode is set
// too. An error pending before the call shows up in it as well.
int Processor::RunFunctionAsIs(VarRegister& result, Variable& function, VarRegister* args, int count) {
  EnterCriticalSection();
  _RunFunction(result, function, args, count);
  int status = (int)ErrorStatus;
  LeaveCriticalSection();
  return status;
}

// A result left designating a constant of the temporary function would
// dangle once the function is freed, so it takes its own copy first.
int Processor::RunSourceFunction(VarRegister& result, const char* source, VarRegister* args, int count, bool asIs) {
  EnterCriticalSection();
  int code;
  {
    // The inner block ends the temporary function's life while the lock is still held. A null
    // source is treated as an empty text.
    Variable function(ZV_SFUNC, source ? source : "");
    code = asIs ? RunFunctionAsIs(result, function, args, count) : RunFunction(result, function, args, count);
    if (result.GetType() == VarRegister::kConstant) result.ToTemp();
  }
  LeaveCriticalSection();
  return code;
}

int Processor::RunFunction(VarRegister& result, const char* source, VarRegister* args, int count) {
  return RunSourceFunction(result, source, args, count, false);
}

int Processor::RunFunctionAsIs(VarRegister& result, const char* source, VarRegister* args, int count) {
  return RunSourceFunction(result, source, args, count, true);
}

// ---------------------------------------------------------------- methods

int Processor::_RunMethod(VarRegister& result, Variable& method, VarRegister* args, int count, Variable& object,
                          int asIs) {
  // Busy is not touched in this method, so each caller raises it before and lowers it after. With
  // asIs the method shares the caller's error and run-control words; without it they are saved,
  // zeroed and restored around the call.
  if (!args || count < 0) count = 0;
  EnterCriticalSection();
  Object* target = CallObject(object);
  if (!target) {
    // This happens before any state is saved, so the error stays pending for the caller even when
    // asIs is 0.
    ZelkError(ERR_NON_OBJECT);
    LeaveCriticalSection();
    return ERR_NON_OBJECT;
  }
  uint16_t lastError = LastError;
  uint32_t errorStatus = ErrorStatus;
  uint32_t errorCount = ErrorCount;
  int32_t stopRequest = StopRequest;
  int32_t stepMode = StepMode;
  int32_t idle = IdleEnabled;
  if (!asIs) {
    ErrorStatus = 0;
    StopRequest = 0;
    StepMode = 0;
    IdleEnabled = 0;
    LastError = 0;
  }
  // This matters for asIs: an error that is already pending keeps its code, while a stale code
  // without a pending error is removed so that line of state reflects this call alone.
  if (!ErrorStatus) LastError = 0;

  VarRegister saved;
  SetAccumulatorAside(result, saved);
  // The object cannot be freed while its method runs, even when the method
  // deletes it; the deletion completes below.
  target->SetBusy();
  CallOnObject(method, target, args, count);
  if (ErrorStatus) Accumulator.ClearVar();
  HandOverResult(result);
  PutAccumulatorBack(result, saved);
  // A deletion that completes here can still record an error. It runs before the code is worked
  // out, so such an error counts for this call.
  ReleaseBusyObject(target);

  int code;
  if (!asIs) {
    code = ErrorStatus ? LastError : 0;
    LastError = lastError;
    ErrorStatus = errorStatus;
    ErrorCount = errorCount;
    StopRequest = stopRequest;
    IdleEnabled = idle;
    // A step mode that the debugger set during the call survives it.
    if (stepMode) StepMode = stepMode;
  } else {
    // When the call recorded no error, the earlier code returns. With LastError 7 and no error
    // pending, the code is zeroed before the run, 7 is put back here, and the call returns 0.
    if (LastError == 0) LastError = lastError;
    code = ErrorStatus ? LastError : 0;
  }
  LeaveCriticalSection();
  return code;
}

Variable* Processor::FindMethodOrWarn(Object* object, uint16_t nameID, VarRegister* args, int count) {
  VarClass* cls = object->GetClass();
  // The arguments are handed to the look-up along with the name. A miss is reported as a warning
  // with the printed call as its detail, and an object without a class is printed with class ID 0.
  Variable* method = cls ? cls->GetMethod(nameID, args, count) : nullptr;
  if (method) return method;
  Buffer text(128);
  PrintCall(cls ? cls->GetClassName() : 0, nameID, args, count, text);
  ZelkWarning(ERR_METHOD_NOT_FOUND, text.GetData());
  return nullptr;
}

int Processor::RunMethodByID(VarRegister& result, uint16_t nameID, VarRegister* args, int count, Variable& object,
                             int asIs) {
  if (!args || count < 0) count = 0;
  EnterCriticalSection();
  Object* target = CallObject(object);
  if (!target) {
    ZelkError(ERR_NON_OBJECT);
    LeaveCriticalSection();
    return ERR_NON_OBJECT;
  }
  Variable* method = FindMethodOrWarn(target, nameID, args, count);
  if (!method) {
    LeaveCriticalSection();
    return ERR_METHOD_NOT_FOUND;
  }
  // Busy is raised only once a method is found, so the early returns above have nothing to lower.
  ++Busy;
  int code = _RunMethod(result, *method, args, count, object, asIs);
  LowerBusy();
  LeaveCriticalSection();
  return code;
}

int Processor::RunMethodByValue(VarRegister& result, Variable& method, VarRegister* args, int count,
                                Variable& object, int asIs) {
  EnterCriticalSection();
  if (!CallObject(object)) {
    ZelkError(ERR_NON_OBJECT);
    LeaveCriticalSection();
    return ERR_NON_OBJECT;
  }
  ++Busy;
  int code = _RunMethod(result, method, args, count, object, asIs);
  LowerBusy();
  LeaveCriticalSection();
  return code;
}

int Processor::RunMethod(VarRegister& result, const char* name, VarRegister* args, int count, Variable& object) {
  EnterCriticalSection();
  // GetNameID may enter a new name into the shared name table, so the lock is taken before it and
  // not just for the call.
  int code = RunMethodByID(result, Token::GetNameID(name ? name : ""), args, count, object, 0);
  LeaveCriticalSection();
  return code;
}

int Processor::RunMethod(VarRegister& result, uint16_t nameID, VarRegister* args, int count, Variable& object) {
  return RunMethodByID(result, nameID, args, count, object, 0);
}

int Processor::RunMethod(VarRegister& result, Variable& method, VarRegister* args, int count, Variable& object) {
  return RunMethodByValue(result, method, args, count, object, 0);
}

int Processor::RunMethodAsIs(VarRegister& result, const char* name, VarRegister* args, int count,
                             Variable& object) {
  EnterCriticalSection();
  int code = RunMethodByID(result, Token::GetNameID(name ? name : ""), args, count, object, 1);
  LeaveCriticalSection();
  return code;
}

int Processor::RunMethodAsIs(VarRegister& result, uint16_t nameID, VarRegister* args, int count,
                             Variable& object) {
  return RunMethodByID(result, nameID, args, count, object, 1);
}

int Processor::RunMethodAsIs(VarRegister& result, Variable& method, VarRegister* args, int count,
                             Variable& object) {
  return RunMethodByValue(result, method, args, count, object, 1);
}

int Processor::RunMessage(VarRegister& result, int32_t message, VarRegister* args, int count, Variable& object) {
  if (!args || count < 0) count = 0;
  EnterCriticalSection();
  Object* target = CallObject(object);
  if (!target) {
    ZelkError(ERR_NON_OBJECT);
    LeaveCriticalSection();
    return kMessageHandled;
  }
  VarClass* cls = target->GetClass();
  Variable* handler = cls ? cls->GetMessage(message, args, count) : nullptr;
  // A message without a handler is an ordinary outcome: nothing is reported, unlike a missing
  // method.
  if (!handler) {
    LeaveCriticalSection();
    return kMessageNoHandler;
  }
  ++Busy;
  int code = _RunMethod(result, *handler, args, count, object, 0);
  LowerBusy();
  LeaveCriticalSection();
  // The call ran with asIs 0, so the caller's error word is already restored and the particular
  // error code is reduced to kMessageFailed here.
  return code == 0 ? kMessageHandled : kMessageFailed;
}

// ---------------------------------------------------------------- messages from outside

int Processor::IsMethodBusy(Object* object, Variable& handler) {
  Object* function = handler.GetObject();
  // A function with a busy count of 0 is not running anywhere, which spares the walk over the
  // frames in the usual case.
  if (!function || function->GetBusyCount() == 0) return 0;
  const int32_t functionNumber = AsNumber(function);
  const int32_t objectNumber = AsNumber(object);
  for (VarRegister* frame = FrameBase; frame; frame = PreviousFrame(frame)) {
    if (HeaderNumber(frame[kFrameFunction]) != functionNumber || HeaderNumber(frame[kFrameObject]) != objectNumber)
      continue;
    // A running handler alone does not count as busy; its own frame or one further out must carry
    // the stopped bit. With handler, caller and a stopped outermost frame the answer is 1, while a
    // stop only in frames inside the handler gives 0.
    for (VarRegister* outer = frame; outer; outer = PreviousFrame(outer))
      if ((uint32_t)HeaderNumber(outer[kFrameIP]) & kStoppedIPBit) return 1;
    // The search can end at the first match, since the loop above has already examined all frames
    // further out, including those of any earlier run of the same handler.
    return 0;
  }
  return 0;
}

int Processor::Interrupt(int32_t objectID, int32_t message, VarRegister& result, VarRegister* args, int count) {
  // While a stop is requested, timer messages are turned away before the lock is even asked for.
  // Other messages go on and run with the stop request set aside.
  if (StopRequest && message == kTimerMessage) return kMessageFailed;
  if (!args || count < 0) count = 0;
  EnterCriticalSection();
  Object* target = nullptr;
  if (objectID) {
    auto* item = static_cast<ObjectListItem*>(Active.LookLong(objectID));
    if (item) target = item->Instance;
  }
  if (!target) {
    LeaveCriticalSection();
    return kMessageNoObject;
  }
  ++Busy;
  int32_t stopRequest = StopRequest;
  int32_t stepMode = StepMode;
  uint32_t breakStatus = BreakStatus;
  uint32_t errorStatus = ErrorStatus;
  uint16_t lastError = LastError;
  int32_t idle = IdleEnabled;
  // The handler starts with clean words, so a stop, a step mode or an error of the interrupted
  // script does not affect it.
  StopRequest = 0;
  StepMode = 0;
  BreakStatus = 0;
  ErrorStatus = 0;
  LastError = 0;
  IdleEnabled = 0;

  int code = kMessageNoHandler;
  VarClass* cls = target->GetClass();
  Variable* handler = cls ? cls->GetMessage(message, args, count) : nullptr;
  // A handler held up beneath a stopped frame is not entered a second time; the sender gets its
  // own code for this.
  if (handler && IsMethodBusy(target, *handler)) {
    code = kMessageHandlerRunning;
  } else if (handler) {
    VarRegister saved;
    SetAccumulatorAside(result, saved);
    target->SetBusy();
    // Both tests are needed: CallOnObject returns true even when the handler itself failed.
    if (CallOnObject(*handler, target, args, count) && !ErrorStatus) code = kMessageHandled;
    else Accumulator.ClearVar();
    if (&result != &Accumulator) result.Move(Accumulator);
    ReleaseBusyObject(target);
    PutAccumulatorBack(result, saved);
  }

  StopRequest = stopRequest;
  if (stepMode) StepMode = stepMode;
  // A break that the handler raised stays.
  if (BreakStatus == 0) BreakStatus = breakStatus;
  // This must precede the restoring of ErrorStatus. It overrides whichever code was chosen above,
  // so an error from the handler look-up or from releasing the object also makes the message fail.
  if (ErrorStatus) code = kMessageFailed;
  IdleEnabled = idle;
  ErrorStatus = errorStatus;
  LastError = lastError;
  LowerBusy();
  LeaveCriticalSection();
  return code;
}

// ---------------------------------------------------------------- instances

VarClass* Processor::FindClass(uint16_t classID) {
  // The second look-up is tried only when the first finds nothing, and its class is withheld while
  // an error is pending, even one older than this call.
  if (VarClass* cls = ClassRegistry::_GetClass(classID)) return cls;
  VarClass* cls = ClassRegistry::GetClass(classID);
  return ErrorStatus ? nullptr : cls;
}

void Processor::MakeInstance(Variable& result, uint16_t classID, VarRegister* args, int count) {
  if (!args || count < 0) count = 0;
  EnterCriticalSection();
  VarClass* cls = FindClass(classID);
  if (cls) {
    if (count == 0) {
      // Without arguments nothing goes onto the stack, so neither a stack nor room on it is
      // needed.
      result.Init(*cls, nullptr, 0);
    } else if (StackBottom && GetDepth() + count > kStackLimit) {
      ZelkError(ERR_STACK_OVERFLOW);
    } else if (PushParam(args, count)) {
      // The first argument lies count - 1 registers below Top. With three arguments and Top at
      // register 12, this is 12 - 3 + 1 = 10, and the arguments are registers 10 to 12.
      result.Init(*cls, Top - count + 1, count);
      PopParam(args, count);
    }
  }
  LeaveCriticalSection();
}

void Processor::MakeInstance(Variable& result, const char* className, VarRegister* args, int count) {
  EnterCriticalSection();
  MakeInstance(result, Token::GetNameID(className ? className : ""), args, count);
  LeaveCriticalSection();
}

// ---------------------------------------------------------------- look-ups

Variable* Processor::GetObject(int32_t objectID) {
  EnterCriticalSection();
  Variable* owner = nullptr;
  if (objectID) {
    auto* item = static_cast<ObjectListItem*>(Active.LookLong(objectID));
    // The caller gets the object's own value and not a copy. This call's hold on the lock ends
    // before the return, so the pointer by itself does not keep the object alive.
    if (item && item->Instance) owner = item->Instance->GetSelf();
  }
  LeaveCriticalSection();
  return owner;
}

Variable* Processor::GetGlobalVar(uint16_t nameID) {
  EnterCriticalSection();
  Variable* value = nameID ? Globals.Look(nameID) : nullptr;
  LeaveCriticalSection();
  return value;
}

Variable* Processor::GetGlobalVar(const char* name) {
  EnterCriticalSection();
  Variable* value = GetGlobalVar(KnownNameID(name));
  LeaveCriticalSection();
  return value;
}

Variable* Processor::GetClassMember(uint16_t classID, uint16_t memberID) {
  EnterCriticalSection();
  VarClass* cls = FindClass(classID);
  Variable* member = cls ? cls->GetClassMember(memberID) : nullptr;
  LeaveCriticalSection();
  return member;
}

Variable* Processor::GetClassMember(const char* className, const char* memberName) {
  EnterCriticalSection();
  // The class name is entered into the name table if it is new, whereas an unknown member name is
  // not and arrives as ID 0.
  Variable* member = GetClassMember(Token::GetNameID(className ? className : ""), KnownNameID(memberName));
  LeaveCriticalSection();
  return member;
}

int Processor::IsClass(const char* name) {
  EnterCriticalSection();
  uint16_t id = KnownNameID(name);
  ClassTableItem* item = id ? ClassRegistry::Class.Look(id) : nullptr;
  // A table entry may exist without a class behind it, and such an entry does not count. The
  // second look-up of FindClass is not tried here.
  int found = item && item->Class ? 1 : 0;
  LeaveCriticalSection();
  return found;
}

int Processor::IsConst(const char* name) {
  EnterCriticalSection();
  uint16_t id = KnownNameID(name);
  int found = id && Token::Constants.Look(id) ? 1 : 0;
  LeaveCriticalSection();
  return found;
}

int Processor::IsInstanceOf(const Variable& value, const char* className) {
  if (value.GetType() != ZV_OBJECT) return 0;
  uint16_t id = KnownNameID(className);
  // The class itself and its descendants both match. An unknown class name has ID 0 and matches
  // nothing.
  return id && (value.GetClassID() == id || value.IsInheritFrom(id)) ? 1 : 0;
}

int Processor::IsConstantName(const char* name) { return Token::IsPlainName(name) ? 1 : 0; }

int Processor::GetIntConst(const char* name, int32_t& value) {
  EnterCriticalSection();
  uint16_t id = KnownNameID(name);
  ConstTableItem* item = id ? Token::Constants.Look(id) : nullptr;
  int found = 0;
  // Only a definition that is a single number is answered; an expression is not evaluated. In
  // every other case value is left as it was.
  if (item && item->Definition.GetType() == TREE_VALUE && item->Definition.Node().IsNumber()) {
    value = item->Definition.Node().GetLongNumb();
    found = 1;
  }
  LeaveCriticalSection();
  return found;
}

int Processor::DefineIntConst(const char* name, int32_t value) {
  if (!Token::IsPlainName(name)) return 0;
  EnterCriticalSection();
  uint16_t id = Token::GetNameID(name);
  ConstTableItem* item = id ? Token::Constants.Look(id) : nullptr;
  // Repeating a definition is silent: defining 5 twice changes nothing, and defining 6 afterwards
  // warns and replaces the 5. An equal number of a type other than ZV_INT counts as different.
  bool same = item && item->Definition.GetType() == TREE_VALUE && item->Definition.Node().GetType() == ZV_INT &&
              item->Definition.Node().GetLongNumb() == value;
  if (item && !same) ZelkWarning(ERR_REDEFINE_CONSTANT, name);
  if (id && !item) item = static_cast<ConstTableItem*>(Token::Constants.InsertWord(id));
  if (item && !same) {
    Variable number;
    number = (int)value;
    item->Definition.Clear();
    item->Definition.SetNode(number);
  }
  LeaveCriticalSection();
  return id ? 1 : 0;
}

int Processor::IsGlobalVar(const char* name) {
  EnterCriticalSection();
  uint16_t id = KnownNameID(name);
  int found = id && Globals.Look(id) ? 1 : 0;
  LeaveCriticalSection();
  return found;
}

int Processor::IsGlobalFunc(const char* name) {
  EnterCriticalSection();
  uint16_t id = KnownNameID(name);
  Variable* value = id ? Globals.Look(id) : nullptr;
  int found = value && IsFunctionType(value->GetType()) ? 1 : 0;
  LeaveCriticalSection();
  return found;
}

// ---------------------------------------------------------------- status, busy and end

int32_t Processor::GetStatus() const {
  int32_t status = 0;
  if (EndFlag) status |= kStatusEnd;
  if (StopRequest) status |= kStatusStop;
  if (BreakStatus) status |= kStatusBreak;
  // Only the pending bit counts, so an error word of 0x8000, recovery mode alone, does not show as
  // an error. The words are read without the lock, and the result is a snapshot.
  if (ErrorStatus & kErrorPending) status |= kStatusError;
  return status;
}

void Processor::SetBusy() {
  EnterCriticalSection();
  // Each mark holds back OnEndThread until a matching ResetBusy, just as a running call does.
  ++Busy;
  LeaveCriticalSection();
}

void Processor::ResetBusy() {
  EnterCriticalSection();
  LowerBusy();
  LeaveCriticalSection();
}

void Processor::End() {
  EnterCriticalSection();
  OnEnd();
  // With calls still running, the flags set by OnEnd stop the main loop and the last LowerBusy
  // sends the notification. An idle processor has no such call to wait for and is notified at
  // once.
  if (Busy == 0) OnEndThread();
  LeaveCriticalSection();
}

// ---------------------------------------------------------------- stack maintenance

void Processor::SaveRegister() {
  if (!StackBottom) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  // Exactly one register is needed, so a depth of limit - 1 is still accepted.
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return;
  }
  VarRegister* reg = ++Top;
  reg->ClearVar();
  reg->Move(Accumulator);
  Accumulator.ClearVar();
  // RestoreRegister relies on this count, so it rises only after a register was really pushed.
  ++SavedRegisters;
}

// A save that failed pushed nothing, so only registers that a save pushed
// are ever popped: the caller's own registers below them stay untouched.
void Processor::RestoreRegister() {
  if (SavedRegisters <= 0 || !StackBottom || Top <= StackBottom) return;
  --SavedRegisters;
  // The present accumulator value is given up before the saved one moves in. Saves and restores
  // pair last in, first out, and the stack must be back at the saved register when this runs,
  // because it takes whatever lies at Top.
  Accumulator.Clear();
  Accumulator.ClearVar();
  Accumulator.Move(*Top);
  Top->ClearVar();
  --Top;
}

