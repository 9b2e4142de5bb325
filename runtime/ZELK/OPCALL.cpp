// Instruction handlers that steer execution: jumps, the error handler of a
// function, returns, end and stop, calls of function values, creation of
// instances, method calls by name, message sends by number, tracing and
// vector literals.
//
// Every handler pops what it consumes, also after an error, so that a
// function that resumes at its error handler finds the value stack as the
// code generator laid it out. Calls leave their result in the accumulator;
// the called function's failures come back as the processor's error state.
#include <stdint.h>

#include <vector>

#include <windows.h>

#include "Buffer.h"
#include "Engine.h"
#include "FrameHeader.h"
#include "FrameSteps.h"
#include "Object.h"
#include "ReportedLookup.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "Vector.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

// The text of a missing message handler's warning, filled with the number.
const char kMessageIDFormat[] = "ID# %ld";

bool ErrorPending(uint32_t status) { return (status & kErrorPending) != 0; }

// The heap object a method call or message send goes to: the value followed
// through pointers and references must own one (an instance, a String, a
// Vector or a function value).
Object* ReceiverOf(Variable& value, Variable*& owner) {
  owner = value.FollowIndirect();
  return IsOwningType(owner->GetType()) ? owner->GetObject() : nullptr;
}

// Whether the variable lies in the value stack at or above the register
// `first` (up to `end`, one past the stack's last register): such a
// register is released when the running call returns.
bool LiesInRegistersFrom(const Variable* place, const VarRegister* first, const VarRegister* end) {
  const char* at = reinterpret_cast<const char*>(place);
  return first && end && at >= reinterpret_cast<const char*>(first) && at < reinterpret_cast<const char*>(end);
}

// Whether the place lies inside the storage of a vector or script object
// that one of the registers from `first` to `last` owns (an element or field,
// at any depth of nesting): releasing those registers frees such a place.
// The walk keeps its own list, so deep nesting cannot exhaust the stack.
bool LiesInStorageOwnedBy(const Variable* place, const VarRegister* first, const VarRegister* last) {
  std::vector<const Variable*> pending;
  for (const VarRegister* reg = first; reg <= last; ++reg) {
    if (reg->GetType() != VarRegister::kOwnValue) continue;
    const Variable* value = &reg->GetVar();
    if (value->GetType() == ZV_VECTOR || value->GetType() == ZV_OBJECT) pending.push_back(value);
  }
  while (!pending.empty()) {
    const Variable* container = pending.back();
    pending.pop_back();
    const Variable* items = nullptr;
    int32_t count = 0;
    if (!container->GetObject()) continue;
    if (container->GetType() == ZV_VECTOR) {
      const VVector* vector = static_cast<const VVector*>(container->GetObject());
      items = vector->_GetArray();
      count = vector->_GetDim();
    } else {
      const ZObject* object = reinterpret_cast<const ZObject*>(container->GetObject());
      items = object->GetFieldsArr();
      count = object->GetNumbFields();
    }
    if (!items || count <= 0) continue;
    if (place >= items && place < items + count) return true;
    for (int32_t i = 0; i < count; i++) {
      const uint16_t type = items[i].GetType();
      if (type == ZV_VECTOR || type == ZV_OBJECT) pending.push_back(&items[i]);
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- jumps

// Jump, TrueJump and FalseJump are defined in Engine.h, so that the main
// loop takes them in; their refusal of a condition that is not a boolean is
// here.

// A jump after error 73 only matters when a script handler cleared the
// error; the jump is then taken as the code generator expects.
void Engine::RefuseCondition(int32_t target) {
  ZelkError(ERR_MUST_BE_BOOLEAN);
  IP() = JumpIP(target);
}

// ---------------------------------------------------------------- error handler

void Engine::OnError(int32_t target) { ErrorJump = target; }

// The call unwinds as after an error, but nothing is recorded or printed.
void Engine::RollBack() { SetErrorStatus(GetErrorStatus() | kErrorPending); }

// ---------------------------------------------------------------- returns

void Engine::TReturn() {
  const VarRegister* stackEnd = StackBottom ? StackBottom + kStackRegisters : nullptr;
  switch (Accumulator.GetType()) {
    case VarRegister::kPlace: {
      Variable* target = &Accumulator.GetVar();
      Variable result;
      // A local or temporary of this call is about to disappear, so it is
      // moved; anything else stays where it is and is copied.
      if (LiesInRegistersFrom(target, FrameBase, stackEnd)) result.Move(*target);
      else result.Copy(*target);
      Accumulator.GetTemp().Move(result);
      break;
    }
    case VarRegister::kConstant: {
      Variable result;
      result.Copy(Accumulator.GetVar());
      Accumulator.GetTemp().Move(result);
      break;
    }
    case VarRegister::kByRef: {
      // The function returns a reference to the variable it was given. A
      // reference taken to a register of this call (a local, a temporary, an
      // argument's own value) would outlive that register, so its value is
      // moved out instead, as for a plain return of a local. An element or
      // field of a vector or object that such a register owns (`@v[0]` of a
      // by-value parameter) is freed with it too, so its value is copied.
      Variable* target = &Accumulator.GetVar();
      const VarRegister* firstArgument = FrameBase ? FrameBase + FrameParamOffset(FrameBase) : nullptr;
      if (LiesInRegistersFrom(target, firstArgument, stackEnd)) {
        Variable result;
        result.Move(*target);
        Accumulator.GetTemp().Move(result);
      } else if (firstArgument && LiesInStorageOwnedBy(target, firstArgument, Top)) {
        Variable result;
        result.Copy(*target);
        Accumulator.GetTemp().Move(result);
      } else {
        Accumulator.PointTo(target);
      }
      break;
    }
    default:
      break;
  }
  IP() = kReturnIP;
}

void Engine::CReturn() {
  Accumulator.ClearVar();
  IP() = kReturnIP;
}

// ---------------------------------------------------------------- end and stop

void Engine::End() { OnEnd(); }

// Bit 31 of the instruction pointer shows a debugger that inspects the frame
// which instruction the thread stopped at.
void Engine::Stop() {
  IP() = (int32_t)((uint32_t)IP() | kStoppedIPBit);
  StopRequest = 1;
  StopNotify();
  // Idle hands the lock to other threads while the debugger decides.
  while (StopRequest && !GetEndFlagStatus()) {
    Sleep(10);
    Idle();
  }
  // The host application's idle pass after a stop belongs to the message
  // queues of the hosts, which run it themselves; nothing pumps here.
  IP() = (int32_t)((uint32_t)IP() & ~kStoppedIPBit);
}

// ---------------------------------------------------------------- spreading

int32_t Engine::SpreadArguments(VarRegister& vector, bool byReference) {
  Variable* value = vector.GetVar().FollowIndirect();
  if (!value->IsVector()) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return -1;
  }
  Variable* elements = value->GetArray();
  int32_t count = value->GetDim();
  if (count < 0 || !elements) count = 0;
  // All or nothing: a spread that does not fit is refused before anything
  // is pushed, so the stack never grows past its limit.
  if (GetDepth() + count > kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return -1;
  }
  for (int32_t i = 0; i < count; i++) {
    Variable* element = &elements[i];
    if (IsIndirectType(element->GetType())) element = element->GetPointer();
    VarRegister reg(element);
    if (byReference) reg.SetRef();
    if (!PushRegister(reg)) {
      Pop(i);
      return -1;
    }
  }
  return count;
}

// ---------------------------------------------------------------- calls

void Engine::Call(int32_t count) {
  // The call byte code makes most: a script function that a register
  // designates (a bound global, a parameter, a local) with positional
  // arguments. When nothing RunZelkFunction tests before the frame stops
  // it, its steps for that function are taken here, in their order; every
  // other case goes the general way, which tests the same again.
  if (count >= 0 && Accumulator.GetType() != VarRegister::kOwnValue) {
    Variable& value = Accumulator.GetVar();
    const uint16_t type = value.GetType();
    if ((type == ZV_SFUNC || (type == ZV_RFUNC && !UseRealCode)) && StackBottom && !ErrorStatus && !EndFlag &&
        !BreakStatus && GetDepth() < kStackLimit && !(Switches & kSwitchCallTrace)) {
      RunFunctionValue(value, nullptr, count);
      DropArguments(count);
      return;
    }
  }
  // A function value the accumulator owns would be overwritten by the
  // call's result while it runs, so it is held here for the call.
  Variable held;
  Variable* function = &Accumulator.GetVar();
  if (Accumulator.GetType() == VarRegister::kOwnValue && IsHeapType(function->GetType())) {
    held.Move(*function);
    function = &held;
  }
  function = function->FollowRefs();

  if (count >= 0) {
    RunZelkFunction(*function, nullptr, count);
    DropArguments(count);
    return;
  }
  const int32_t ordinary = -count - 1;
  VarRegister vector(*Top, 0);
  const bool byReference = vector.GetType() == VarRegister::kByRef;
  PopOne();
  const int32_t spread = SpreadArguments(vector, byReference);
  if (spread < 0) {
    Pop(ordinary);
  } else {
    RunZelkFunction(*function, nullptr, ordinary + spread);
    Pop(ordinary + spread);
  }
  vector.Clear();
}

void Engine::CreateInstance(int32_t count, int32_t classID) {
  if (classID == 0) {
    int32_t unused = 0;
    if (!TakeNameFromStack(unused, classID, false)) return;
  }
  const int32_t registers = count < 0 ? -count : count;
  VarClass* cls = LookClass((uint16_t)classID);
  if (!cls) {
    Pop(registers);
    return;
  }
  int32_t n = count;
  VarRegister vector;
  if (count < 0) {
    const int32_t ordinary = -count - 1;
    vector.Move(*Top);
    PopOne();
    const int32_t spread = SpreadArguments(vector, false);
    if (spread < 0) {
      Pop(ordinary);
      vector.Clear();
      return;
    }
    n = ordinary + spread;
  }
  Variable made;
  made.Init(*cls, n > 0 ? Top - n + 1 : nullptr, n);
  Accumulator.ClearVar();
  Accumulator.GetTemp().Move(made);
  Pop(n);
  vector.Clear();
}

// ---------------------------------------------------------------- methods

void Engine::MessageError(VarClass* cls, Object* object, VarRegister* args, int32_t n, uint16_t classID,
                          uint16_t methodID) {
  Buffer text(128);
  if (classID) {
    text.AddData(Token::GetIDName(classID));
    text.AddData("::");
  } else if (cls) {
    text.AddData(Token::GetIDName(cls->GetClassName()));
    text.AddData("::");
  }
  text.AddData(Token::GetIDName(methodID));
  text.AddData("(");
  PrintParams(args, n, text);
  text.AddData(")");
  Object* previous = ThisObject;
  ThisObject = object;
  ZelkError(ERR_METHOD_NOT_FOUND, text.GetData());
  ThisObject = previous;
}

void Engine::RunOnObject(Variable& method, Object* object, int32_t n, bool run) {
  object->SetBusy();
  if (run) RunZelkFunction(method, object, n);
  object->ResetBusy();
  // The method may have released its own object; the deletion waited for
  // the call to end.
  if (object->IsRemoved() && object->GetBusyCount() == 0) object->Clear();
}

void Engine::Message(int32_t count, int32_t classID, int32_t methodID) {
  if (methodID == 0 && !TakeNameFromStack(classID, methodID, true)) return;

  // A spread vector that its register owned is held here until the call
  // ends, since the pushed element registers designate its elements.
  VarRegister vector;
  if (count < 0) {
    const int32_t ordinary = -count - 2;
    VarRegister object(*Top, 0);
    PopOne();
    vector.Move(*Top);
    const bool byReference = vector.GetType() == VarRegister::kByRef;
    PopOne();
    const int32_t spread = SpreadArguments(vector, byReference);
    if (spread < 0 || !PushRegister(object)) {
      object.Clear();
      // The ordinary arguments (and a spread already pushed) are released
      // too, so that an error handler of the function resumes on a balanced
      // stack.
      Pop(ordinary + (spread > 0 ? spread : 0));
      vector.Clear();
      return;
    }
    count = ordinary + spread + 1;
  }
  if (count < 1) {
    // Byte code always passes the object; without it there is none to call.
    ZelkError(ERR_NON_OBJECT);
    return;
  }

  Variable* owner = nullptr;
  Object* object = ReceiverOf(Top->GetVar(), owner);
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    Pop(count);
    vector.Clear();
    return;
  }
  const int32_t n = count - 1;
  VarRegister* args = n > 0 ? Top - n : nullptr;
  const bool run = owner->GetType() != ZV_CFUNC;
  // A send whose answer this thread has kept for the current generation of
  // the method tables runs it without the look-up.
  uint32_t types = 0;
  const bool keyed = MessageCache::ArgumentKey(args, n, types);
  if (keyed) {
    VarClass* cls = object->GetClass();
    if (Variable* method = cls ? SentMethods.Find(cls, (uint16_t)methodID, (uint16_t)classID, n, types) : nullptr) {
      RunOnObject(*method, object, n, run);
      DropArguments(count);
      vector.Clear();
      return;
    }
  }
  VarClass* cls = nullptr;
  Variable* method = FindReportedOnce(
      [&]() -> Variable* {
        cls = object->GetClass();
        if (!cls) return nullptr;
        return classID ? cls->GetMethod((uint16_t)classID, (uint16_t)methodID, args, n)
                       : cls->GetMethod((uint16_t)methodID, args, n);
      },
      [&] { MessageError(cls, object, args, n, (uint16_t)classID, (uint16_t)methodID); });
  if (method) {
    if (keyed) SentMethods.Keep(cls, (uint16_t)methodID, (uint16_t)classID, n, types, method);
    RunOnObject(*method, object, n, run);
  }
  DropArguments(count);
  vector.Clear();
}

void Engine::Simulate(int32_t count) {
  const int32_t message = Accumulator.GetVar().GetLongNumb();
  if (!ErrorPending(GetErrorStatus())) {
    Variable* owner = nullptr;
    Object* object = count >= 1 ? ReceiverOf(Top->GetVar(), owner) : nullptr;
    if (!object) {
      ZelkError(ERR_NON_OBJECT);
    } else {
      const int32_t n = count - 1;
      VarRegister* args = n > 0 ? Top - n : nullptr;
      VarClass* cls = object->GetClass();
      Variable* handler = cls ? cls->GetMessage(message, args, n) : nullptr;
      if (handler) {
        RunOnObject(*handler, object, n, owner->GetType() == ZV_OBJECT);
      } else {
        Buffer text(32);
        text.Printf(24, kMessageIDFormat, (long)message);
        ZelkWarning(ERR_METHOD_NOT_FOUND, text.GetData());
      }
    }
  }
  Pop(count > 0 ? count : 0);
}

// ---------------------------------------------------------------- tracing and vectors

void Engine::Trace(int32_t count) {
  if (count < 0) count = 0;
  for (int32_t i = count - 1; i >= 0; i--) PrintVariable(Top[-i].GetVar());
  Pop(count);
}

void Engine::MakeVector(int32_t count) {
  if (count < 0) count = 0;
  Variable made(ZV_VECTOR, count);
  Variable* elements = made.GetArray();
  if (elements) {
    VarRegister* first = Top - count + 1;
    for (int32_t i = 0; i < count; i++) {
      VarRegister& reg = first[i];
      if (reg.GetType() != VarRegister::kOwnValue) elements[i].Copy(reg.GetVar());
      else elements[i].Move(reg.GetVar());
    }
  }
  Pop(count);
  Accumulator.ClearVar();
  Accumulator.GetTemp().Move(made);
}
