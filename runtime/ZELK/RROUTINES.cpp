// The C++ routines of generated native code: the typed handler thunks and
// what the shared routines of RTEMPL.cpp hand over to C++.
//
// Calling convention. The templates and shared routines call every routine here by a
// relative call as a plain cdecl function of the i386 Linux ABI: arguments
// in the outgoing area at the bottom of the native frame (the engine first),
// the answer in eax, ebx/esi/edi/ebp preserved by the callee. The engine's
// instruction handlers are member functions, and under the GCC ABI a member
// function pointer is not a code address that machine code could call (it
// may name a virtual slot and carries a this-adjustment). So each handler a
// template calls gets a thunk RCall_<NAME>, instantiated from the handler
// lists of RNative.h with a member pointer of the handler's own type.
//
// Every routine answers 0 when the next template may run and nonzero when
// the function must leave or enter its error handler (an error, the end flag
// or a break), after which the caller jumps to RRoutineUnwind.
//
// A C++ exception cannot travel through generated code (it has no unwind
// tables), so the thunks catch whatever a handler lets through and raise
// error 81 instead, as the guard around native handlers does.
#include <stdint.h>
#include <stdio.h>

#include "BCODE.h"
#include "Engine.h"
#include "FrameSteps.h"
#include "Func.h"
#include "OPDEF.h"
#include "RGenerator.h"
#include "RNative.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

void RNative::CppError(Engine* e, int32_t op) {
  char text[48];
  snprintf(text, sizeof text, "exception in native code, opcode %d", (int)op);
  e->ZelkError(ERR_CPP_ERROR, text);
}

template <int32_t Op, void (Engine::*H)()>
int RNative::Call0(Engine* e) {
  try {
    (e->*H)();
  } catch (...) {
    CppError(e, Op);
  }
  return Done(e);
}

template <int32_t Op, void (Engine::*H)(int32_t)>
int RNative::Call1(Engine* e, int32_t x) {
  try {
    (e->*H)(x);
  } catch (...) {
    CppError(e, Op);
  }
  return Done(e);
}

template <int32_t Op, void (Engine::*H)(int32_t, int32_t)>
int RNative::Call2(Engine* e, int32_t a, int32_t b) {
  try {
    (e->*H)(a, b);
  } catch (...) {
    CppError(e, Op);
  }
  return Done(e);
}

template <int32_t Op, void (Engine::*H)(int32_t, int32_t, int32_t)>
int RNative::Call3(Engine* e, int32_t a, int32_t b, int32_t c) {
  try {
    (e->*H)(a, b, c);
  } catch (...) {
    CppError(e, Op);
  }
  return Done(e);
}

// The own value of a register whose heap data must go before it designates
// something (the slow step of LoadPlace and PushRef).
int RNative::Release(Engine* e, VarRegister* reg) {
  reg->Clear();
  return Done(e);
}

// Push with the accumulator's value an owning one: its heap object learns
// the new top register as its owner.
int RNative::MoveAccumulatorToTop(Engine* e) {
  e->Top->Move(e->Accumulator);
  return Done(e);
}

int RNative::ClearAccumulator(Engine* e) {
  e->Accumulator.ClearVar();
  return Done(e);
}

int RNative::LoadGlobal(Engine* e, int32_t slot) {
  e->LoadGlobalVar(slot);
  return Done(e);
}

int RNative::PushGlobal(Engine* e, int32_t slot) {
  e->PushGlobalVar(slot);
  return Done(e);
}

// A jump saw a thread waiting for the lock, or an end or break request:
// the lock is handed over as between two instructions of the main loop.
int RNative::HandOver(Engine* e) {
  if (Engine::RequestToCriticalSection.load(std::memory_order_relaxed) > 0) e->AllowToRunAnotherThreads();
  return (e->EndFlag | e->BreakStatus) ? 1 : 0;
}

void RNative::Raise(Engine* e, int32_t code) { e->ZelkError((uint16_t)code); }

void RNative::OutOfVector(Engine*, Variable* container) {
  static_cast<VVector*>(container->GetObject())->Elems.OutOfVector();
}

// The error path of the check: 1 when the error handler at target is to
// run (the error cleared, the value stack back to the frame as the main
// loop leaves it between statements), 0 when the function leaves through
// the abort exit with an empty accumulator.
int RNative::Decide(Engine* e, int32_t target) {
  if (!e->EndFlag && !e->BreakStatus && e->ErrorStatus && target != -1 && e->FrameBase && e->CurCode) {
    BCode& code = *e->CurCode;
    int32_t frame = code.GetLocal().Length() + code.GetGlobal().Length() + code.GetMember().Length();
    VarRegister* statementTop = e->FrameBase + kFrameHeader - 1 + frame;
    while (e->Top > statementTop) e->PopOne();
    e->ClearErrorStatus();
    return 1;
  }
  e->Accumulator.ClearVar();
  return 0;
}

// A call from native code of a native function, by a plain function value
// that the accumulator designates, with positional arguments and no current
// object: the steps RunZelkFunction and CallReal take for exactly this
// case, in their order (the frame header, the file name, the arguments, the
// frame's locals and names, the busy mark, the saved engine state, the
// lock hand-over and interrupt test before the code runs, then all of it
// undone and the arguments popped), without the dispatch over every kind of
// callee and the layers of the handler. So the frame the debugger and the
// error lines see is the one the engine builds. Every case that could take
// another path or raise an error before the callee's code runs (an own
// function value, a pointer or reference on the way, no native code yet, a
// method's code, missing arguments, the call limit, the call trace, a
// pending error) goes to the handler, which then does the whole call.
int RNative::DirectCall(Engine* e, int32_t count) {
  VarRegister& accumulator = e->Accumulator;
  if (count < 0 || !e->StackBottom || e->ErrorStatus || e->EndFlag || e->BreakStatus || !Engine::UseRealCode ||
      (e->Switches & kSwitchCallTrace) || accumulator.GetType() == VarRegister::kOwnValue)
    return Thunk_CALL(e, count);
  Variable& value = accumulator.GetVar();
  if (value.GetType() != ZV_RFUNC) return Thunk_CALL(e, count);
  VFunc* function = value.GetFunction();
  BCode* code = function ? function->GetCode() : nullptr;
  if (!code || !function->GetRCode() || code->IsMethod() || count < code->GetParam().Length() ||
      e->GetDepth() >= kStackLimit)
    return Thunk_CALL(e, count);
  try {
    CallNative(e, value, function, code, count);
  } catch (...) {
    CppError(e, BC_CALL);
  }
  return Done(e);
}

int RNative::CallNative(Engine* e, Variable& value, VFunc* function, BCode* code, int32_t count) {
  VarRegister* frame = e->PushFrameInline(value.GetObject(), -count, nullptr);
  VarRegister* first = frame - count;
  int32_t savedReturnStop = e->ReturnStop;
  e->ReturnStop = 0;

  const char* savedFileName = e->FileName;
  BCode* savedCode = e->CurCode;
  if (function->GetFileName()) e->FileName = function->GetFileName();
  e->PrepareArguments(first, count, function->GetReferList());
  if (e->FillFrameInline<true>(*code, nullptr)) {
    function->SetBusy();
    int32_t savedExtraArgs = e->ExtraArgs;
    Object* savedThis = e->ThisObject;
    e->CurCode = code;
    e->ThisObject = nullptr;
    e->ExtraArgs = count - code->GetParam().Length();
    e->AllowToRunAnotherThreads();
    if (e->RequestToInterrupt) e->CheckForInterrupt();
    function->GetRCode()(e);
    e->CurCode = savedCode;
    e->ExtraArgs = savedExtraArgs;
    e->ThisObject = savedThis;
    function->ResetBusy();
    if (function->IsRemoved() && !function->_IsBusy()) function->Clear();
  }
  e->FileName = savedFileName;

  int32_t returnStop = e->ReturnStop;
  if (returnStop == 0) {
    e->ReturnStop = savedReturnStop;
  } else if (returnStop == 2) {
    e->StopRequest = 1;
    e->ReturnStop = 0;
  }
  e->PopFrameInline(frame);
  e->Pop(count);
  return 0;
}

namespace {
// The routine's answer, or `failed` after error 81 when it let a C++
// exception through.
template <class Routine>
int Guarded(Engine* e, int32_t op, Routine routine, int failed = 1) {
  try {
    return routine();
  } catch (...) {
    RNative::CppError(e, op);
    return failed;
  }
}
}  // namespace

// The thunks, defined as members so that they may name the protected
// handlers; Copy has overloads, its slot takes the one without arguments.
#define THUNK0(name, handler) \
  int RNative::Thunk_##name(Engine* e) { return Call0<BC_##name, &Engine::handler>(e); }
#define THUNK1(name, handler) \
  int RNative::Thunk_##name(Engine* e, int32_t x) { return Call1<BC_##name, &Engine::handler>(e, x); }
#define THUNK2(name, handler)                                    \
  int RNative::Thunk_##name(Engine* e, int32_t a, int32_t b) { \
    return Call2<BC_##name, &Engine::handler>(e, a, b);         \
  }
#define THUNK3(name, handler)                                               \
  int RNative::Thunk_##name(Engine* e, int32_t a, int32_t b, int32_t c) { \
    return Call3<BC_##name, &Engine::handler>(e, a, b, c);                 \
  }
RNATIVE_CALLS0(THUNK0)
RNATIVE_STUBS0(THUNK0)
RNATIVE_SLOW0(THUNK0)
RNATIVE_CALLS1(THUNK1)
RNATIVE_CALLS2(THUNK2)
RNATIVE_CALLS3(THUNK3)

#define ENTRY0(name, handler) \
  int RCall_##name(Engine* e) { return RNative::Thunk_##name(e); }
// CALL tries the direct call first.
#define ENTRY1(name, handler)                                            \
  int RCall_##name(Engine* e, int32_t x) {                              \
    if constexpr (BC_##name == BC_CALL) return RNative::DirectCall(e, x); \
    return RNative::Thunk_##name(e, x);                                  \
  }
#define ENTRY2(name, handler) \
  int RCall_##name(Engine* e, int32_t a, int32_t b) { return RNative::Thunk_##name(e, a, b); }
#define ENTRY3(name, handler) \
  int RCall_##name(Engine* e, int32_t a, int32_t b, int32_t c) { return RNative::Thunk_##name(e, a, b, c); }

extern "C" {
RNATIVE_CALLS0(ENTRY0)
RNATIVE_STUBS0(ENTRY0)
RNATIVE_SLOW0(ENTRY0)
RNATIVE_CALLS1(ENTRY1)
RNATIVE_CALLS2(ENTRY2)
RNATIVE_CALLS3(ENTRY3)

// The routines behind the shared routines, guarded like the thunks: no C++ exception
// may reach the machine code that called them.
int RRoutineRelease(Engine* e, VarRegister* reg) {
  return Guarded(e, BC_NOP, [&] { return RNative::Release(e, reg); });
}
int RRoutineMoveAccumulator(Engine* e) {
  return Guarded(e, BC_PUSH, [&] { return RNative::MoveAccumulatorToTop(e); });
}
int RRoutineClearAccumulator(Engine* e) {
  return Guarded(e, BC_CRETURN, [&] { return RNative::ClearAccumulator(e); });
}
int RRoutineLoadGlobal(Engine* e, int32_t slot) {
  return Guarded(e, BC_LDGLOBVAR, [&] { return RNative::LoadGlobal(e, slot); });
}
int RRoutinePushGlobal(Engine* e, int32_t slot) {
  return Guarded(e, BC_PUSHGLOBVAR, [&] { return RNative::PushGlobal(e, slot); });
}
int RRoutineHandOver(Engine* e) {
  return Guarded(e, BC_JMP, [&] { return RNative::HandOver(e); });
}
void RRoutineRaise(Engine* e, int32_t code) {
  Guarded(e, BC_NOP, [&] {
    RNative::Raise(e, code);
    return 1;
  });
}
int RRoutineDecide(Engine* e, int32_t target) {
  return Guarded(e, BC_NOP, [&] { return RNative::Decide(e, target); }, 0);
}
void RRoutineOutOfVector(Engine* e, Variable* container) {
  Guarded(e, BC_SQ, [&] {
    RNative::OutOfVector(e, container);
    return 1;
  });
}
}  // extern "C"
