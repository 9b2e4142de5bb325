// The engine's value stack, call frames and calls: the one entry through
// which every function value is run (RunZelkFunction), the call of native
// handlers with their argument check and exception guard, argument
// preparation by passing mode, and the small stack services that handlers
// and the debugger use.
//
// A call writes five header registers above its arguments and unwinds them
// (and whatever the callee left above them) before it returns, whatever
// happened inside, so the caller always finds Top on its last argument and
// FrameBase on its own frame.
//
// The guard around native handlers is a C++ try/catch: a C++ exception has
// no exception code or address of its own, so the filter sees a
// noncontinuable record with 0xE06D7363 (the code under which C++ exceptions
// travel on the original platform) and the handler's address, and error 81's
// text is the same on every run. An exception the filter declines is thrown
// on to the host unchanged. Hardware faults are not exceptions here: the
// platform offers them to the run time's filter from its signal handler, for
// the whole process, once a filter other than the initial one is installed;
// the filter may repair and resume them, and the rest end the process.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "Engine.h"
#include "FrameHeader.h"
#include "FrameSteps.h"
#include "Func.h"
#include "Method.h"
#include "Object.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

// The code under which a C++ exception reaches the filter. The exceptions of
// the C++ run time of the original platform carry this code, so a filter
// written for it decides on C++ exceptions the same way here.
constexpr uint32_t kCppExceptionCode = 0xE06D7363u;

// Exception codes that the initial filter passes on to outer handlers.
constexpr uint32_t kAccessViolation = 0xC0000005u;
constexpr uint32_t kStackOverflowCode = 0xC00000FDu;
constexpr uint32_t kBreakPointCode = 0x80000003u;

// The initial filter: faults and break points go on to the host and the
// debugger; every other exception becomes error 81.
int32_t InitialExceptFilter(EXCEPTION_POINTERS* information) {
  switch (information->ExceptionRecord->ExceptionCode) {
    case kAccessViolation:
    case kStackOverflowCode:
    case kBreakPointCode:
      return 0;
    default:
      return 1;
  }
}

// Read by the fault dispatch inside a signal handler, hence atomic.
std::atomic<ZelkExceptFilter> CurrentExceptFilter{InitialExceptFilter};

// The platform's vectored handler that offers the process's faults to the
// run time's filter: only a fault the filter repaired is resumed.
LONG OfferFaultToFilter(EXCEPTION_POINTERS* information) {
  ZelkExceptFilter filter = CurrentExceptFilter.load(std::memory_order_acquire);
  return filter(information) == EXCEPTION_CONTINUE_EXECUTION ? EXCEPTION_CONTINUE_EXECUTION
                                                             : EXCEPTION_CONTINUE_SEARCH;
}

// Lowers the busy count of a function object that a call held, and clears it
// when its owner let go of it during the call and nothing else uses it.
void ReleaseCalledFunction(Object* function) {
  function->ResetBusy();
  if (function->IsRemoved() && !function->_IsBusy()) function->Clear();
}

}  // namespace

// A null filter would leave the guard without a verdict; it restores the
// initial filter instead.
// The fault dispatch is set up with the first filter of an extension: a
// process whose filter is the initial one keeps the default fault handling.
ZelkExceptFilter SetZelkExceptFilter(ZelkExceptFilter filter) {
  if (!filter) filter = InitialExceptFilter;
  if (filter != InitialExceptFilter) {
    static std::once_flag dispatch;
    std::call_once(dispatch, [] { AddVectoredExceptionHandler(0, OfferFaultToFilter); });
  }
  return CurrentExceptFilter.exchange(filter, std::memory_order_acq_rel);
}

int CompareCallParams(const unsigned short* words, int32_t count, VarRegister* args, int32_t n) {
  return MatchArguments(words, count, args, n);
}

// The value model's matcher takes the length of the description; a pointer
// description reads at most the word at the index and the class ID after it.
int ComparePointerParams(int32_t& index, const unsigned short* words, Variable* target) {
  return ComparePointerParams(index, words, index + 2, target);
}

// ---------------------------------------------------------------- calls

int Engine::RunZelkFunction(Variable& function, Object* object, int32_t n) {
  // Without its value stack (its allocation failed) the engine refuses every
  // call instead of writing through a null stack.
  if (!StackBottom) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  Variable* value = &function;
  for (;;) {
    if (ErrorStatus || EndFlag || BreakStatus) return 0;
    uint16_t type = value->GetType();
    if (IsFunctionType(type)) break;
    if (type == ZV_POINTER || (type & ZV_REFER)) {
      Variable* target = value->GetPointer();
      if (target && target != value) {
        value = target;
        continue;
      }
    }
    // Not a function: the value itself is the result, and an instance is
    // called through its "()" operator method.
    if (Accumulator.GetType() == VarRegister::kOwnValue || &Accumulator.GetVar() != value)
      Accumulator.PointTo(value);
    if (type == ZV_OBJECT) OverloadOperator(21, n + (object ? 1 : 0));
    return ErrorStatus ? 0 : 1;
  }
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 0;
  }
  if (Switches & kSwitchCallTrace) TraceCall(*value);

  return RunFunctionValue(*value, object, n);
}

void Engine::CallCFunc(CFunc* function, VarRegister* first, int32_t n, int32_t paramOffset) {
  function->SetBusy();
  int32_t wordCount = function->GetLen() / 2;
  const unsigned short* words = reinterpret_cast<const unsigned short*>(function->GetData());
  if (n != 0 || wordCount > 0) {
    if (!CompareCallParams(words, wordCount, first, n) && !(wordCount > 0 && words[0] == kParamCopy)) {
      ZelkError(ERR_WRONG_PARAMETERS);
      ReleaseCalledFunction(function);
      return;
    }
  }
  PrepareArguments(first, n, function->GetReferList());
  if (ErrorStatus) {
    ReleaseCalledFunction(function);
    return;
  }
  AllowToRunAnotherThreads();
  if (RequestToInterrupt) CheckForInterrupt();

  Accumulator.Clear();
  Accumulator.GetTemp().Clear();

  // A value built without a handler has nothing to call: its result is the
  // empty accumulator.
  ZelkHandler handler = function->GetFunc();
  if (handler) {
    try {
      handler(Accumulator, first, -paramOffset, this);
    } catch (...) {
      // C++ exceptions carry no address of their own; the handler's address
      // names where it was raised, which keeps the text the same from run to
      // run.
      void* address = reinterpret_cast<void*>(handler);
      EXCEPTION_RECORD record = {};
      record.ExceptionCode = kCppExceptionCode;
      record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
      record.ExceptionAddress = address;
      EXCEPTION_POINTERS information = {&record, nullptr};
      if (!CurrentExceptFilter.load(std::memory_order_acquire)(&information)) {
        ReleaseCalledFunction(function);
        throw;
      }
      char text[64];
      snprintf(text, sizeof text, "exception code 0x%x, exception address 0x%x", (unsigned)kCppExceptionCode,
               (unsigned)(uintptr_t)address);
      ZelkError(ERR_CPP_ERROR, text);
    }
  }
  ReleaseCalledFunction(function);
}

void Engine::PrepareListedArguments(VarRegister* first, int32_t n, const char* referList) {
  // The list is walked as far as the arguments go, without measuring it
  // first: by value where it says so, by reference where it does not.
  int32_t i = 0;
  for (; i < n && referList[i]; i++)
    if (referList[i] == kTransferValue) first[i].ToTransferInline();
  // Arguments beyond the list are by value, unless the list ended with "the
  // rest by reference" (an empty list, which callers do not pass, ends with
  // nothing of the kind).
  if (i >= n || (i > 0 && referList[i - 1] == kTransferRest)) return;
  for (; i < n; i++) first[i].ToTransferInline();
}

// ---------------------------------------------------------------- the value stack

int Engine::PushParam(VarRegister* array, int32_t n) {
  if (!StackBottom) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  for (int32_t i = 0; i < n; i++) {
    if (GetDepth() >= kStackLimit) {
      ZelkError(ERR_STACK_OVERFLOW);
      Pop(i);
      return 0;
    }
    ++Top;
    Top->Move(array[i]);
  }
  return 1;
}

void Engine::PopParam(VarRegister* array, int32_t n) {
  if (!StackBottom) return;
  if (n > GetDepth()) n = GetDepth();
  for (int32_t i = n - 1; i >= 0; i--) {
    array[i].Move(*Top);
    Top->ClearVar();
    --Top;
  }
}

void Engine::PopSlowly(int32_t n) {
  if (!StackBottom) return;
  if (n < 0 || n > GetDepth()) n = GetDepth();
  while (n-- > 0) PopOne();
}

// Instruction pushes are not tested against the call limit (the frame
// reserved room for them); this test only keeps a push inside the block.
int Engine::PushRegister(VarRegister& source) {
  if (!StackBottom || GetDepth() >= kStackRegisters - 1) {
    ZelkError(StackBottom ? ERR_STACK_OVERFLOW : ERR_OUT_OF_MEMORY);
    source.Clear();
    return 0;
  }
  ++Top;
  Top->Move(source);
  return 1;
}

int Engine::CheckStack() {
  if (!StackBottom) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  if (GetDepth() >= kStackLimit) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 0;
  }
  return 1;
}

int Engine::CheckStack(int32_t n) {
  if (!StackBottom) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  if (GetDepth() > kStackLimit - n) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- frames

VarRegister* Engine::PushFrame(Object* function, int32_t paramOffset, Object* object) {
  return PushFrameInline(function, paramOffset, object);
}

void Engine::PopFrame(VarRegister* frame) { PopFrameInline(frame); }

VarRegister* Engine::GetFrameFromLevel(int32_t level) {
  VarRegister* frame = FrameBase;
  for (int32_t i = -1; i < level && frame; i++) frame = PreviousFrame(frame);
  return frame;
}

Variable* Engine::GetVarFromFrame(VarRegister* frame) {
  if (!frame) return nullptr;
  Object* function = AsPointer<Object>(HeaderNumber(frame[kFrameFunction]));
  return function ? function->GetSelf() : nullptr;
}

BCode* Engine::GetCodeFromFrame(VarRegister* frame) {
  Variable* owner = GetVarFromFrame(frame);
  if (!owner || !IsScriptFunctionType(owner->GetType())) return nullptr;
  VFunc* function = owner->GetFunction();
  return function ? function->GetCode() : nullptr;
}

// ---------------------------------------------------------------- redefinitions seen by running code

void Engine::UpdatePointers(Variable* oldPlace, Variable* newPlace) {
  if (!oldPlace || !newPlace || oldPlace == newPlace) return;
  auto follow = [&](VarRegister& reg) {
    uint16_t mode = reg.GetType();
    if (mode == VarRegister::kOwnValue) {
      if (&reg.GetVar() != oldPlace) return;
      reg.ClearVar();
      reg.PointTo(newPlace);
      return;
    }
    if (&reg.GetVar() != oldPlace) return;
    reg.PointTo(newPlace);
    if (mode == VarRegister::kByRef) reg.SetRef();
    else if (mode == VarRegister::kConstant) reg.SetConst();
  };
  if (StackBottom)
    for (VarRegister* reg = Top; reg > StackBottom; --reg) follow(*reg);
  // The accumulator may designate the value too, and must not be left
  // pointing at the old place.
  follow(Accumulator);
  Object* oldObject = oldPlace->GetObject();
  if (ThisObject && oldObject == ThisObject) ThisObject = newPlace->GetObject();
}

void Engine::RemovePointer(Variable* place) {
  if (!place) return;
  auto forget = [&](VarRegister& reg) {
    if (reg.GetType() != VarRegister::kOwnValue && &reg.GetVar() == place) reg.ClearVar();
  };
  if (StackBottom)
    for (VarRegister* reg = Top; reg > StackBottom; --reg) forget(*reg);
  forget(Accumulator);
}

// Rebinding is exact whatever changed (fields are looked up by name again),
// so every method frame of a script function is brought up to date.
void Engine::UpdateWorkingCode() {
  for (VarRegister* frame = FrameBase; frame; frame = PreviousFrame(frame)) {
    Variable* function = GetVarFromFrame(frame);
    if (!function || !(function->GetType() & (ZV_SFUNC | ZV_RFUNC))) continue;
    BCode* code = GetCodeFromFrame(frame);
    Object* object = FrameObject(frame);
    if (!code || !object) continue;
    Variable* owner = object->GetSelf();
    if (!owner || owner->GetType() != ZV_OBJECT) continue;
    UpdateMembers(frame, code, static_cast<ZObject*>(object));
  }
}

// ---------------------------------------------------------------- the accumulator

void Engine::PrintVariable(Variable& value) {
  PrintBuf.Clear();
  value.Print(PrintBuf);
  DataOutput(PrintBuf.GetData());
}

void Engine::LoadReference(Variable* place, uint16_t mode) {
  Accumulator.PointTo(place);
  if (mode == VarRegister::kConstant) Accumulator.SetConst();
  else if (mode == VarRegister::kByRef) Accumulator.SetRef();
}

// The value may live inside the accumulator's own value (an element of its
// vector, say), so it is copied before the old value goes.
void Engine::SetAccumulator(const Variable& value) {
  if (Accumulator.GetType() == VarRegister::kOwnValue && &Accumulator.GetVar() == &value) return;
  Variable copy(value);
  Accumulator.GetTemp().Move(copy);
}
