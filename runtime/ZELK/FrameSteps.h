// The steps of a frame that every call of a script function takes, for the
// main loop's entry, RunZelkFunction and the direct calls between native
// functions: the five header registers pushed (PushFrameInline), the locals
// cleared and the globals and fields bound (FillFrameInline), and every
// register from the frame base up released again (PopFrameInline). They are
// defined here, inline, so that a call takes them in instead of paying a
// call (and on i386 PIC code a GOT set-up) for each; PushFrame, FillFrame
// and PopFrame are the same steps out of line for every other caller. The
// frame they build is the one the debugger and the error lines read.
#pragma once

#include "BCODE.h"
#include "Engine.h"
#include "FrameHeader.h"
#include "Func.h"
#include "Object.h"
#include "ZelkError.h"

__attribute__((always_inline)) inline VarRegister* Engine::PushFrameInline(Object* function, int32_t paramOffset,
                                                                        Object* object) {
  VarRegister* frame = Top + 1;
  frame[kFrameFunction] = (int)AsNumber(function);
  frame[kFrameIP] = 0;
  frame[kFramePrevious] = (int)AsNumber(FrameBase);
  frame[kFrameParamOffset] = (int)paramOffset;
  frame[kFrameObject] = (int)AsNumber(object);
  Top += kFrameHeader;
  FrameBase = frame;
  // The header names the function by its bare address, and walks over the
  // frames (an error's line, a script error handler) read it until the frame
  // is popped. The frame therefore keeps the function in use: a function
  // whose value is replaced while it runs (a late constant makes the running
  // file recompile) is then parked, not freed, until its frame is gone.
  if (function) function->SetBusy();
  return frame;
}

// A function called without an object, whose globals are bound for the
// globals table as it stands, has its names bound here as BindFrameNames
// binds them: each global designates its place (or stays empty), and the
// members, having no object to name, stay empty. False, with nothing
// written, in every other case.
__attribute__((always_inline)) inline bool Engine::BindPlainNamesInline(VarRegister* bound, BCode& code,
                                                                         int32_t names) {
  const int32_t globals = code.GetGlobal().Length();
  const BCode::GlobalBinding& binding = code.GetGlobalBinding();
  if (globals != 0 && !(binding.Changes == GlobalTable::Changes() && binding.Count == globals && binding.Places))
    return false;
  for (int32_t i = 0; i < globals; i++) {
    bound[i].ClearVar();
    if (Variable* place = binding.Places[i]) bound[i].PointTo(place);
  }
  for (int32_t i = globals; i < names; i++) bound[i].ClearVar();
  return true;
}

template <bool InlineNames>
__attribute__((always_inline)) inline int Engine::FillFrameInline(BCode& code, Object* object) {
  int32_t locals = code.GetLocal().Length();
  int32_t names = code.GetGlobal().Length() + code.GetMember().Length();
  int32_t pushes = code.GetnPush();
  if (!StackBottom) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  // The registers of the frame itself must fit into the block as well as
  // the pushes; the call limit alone leaves room for only a few of them.
  int32_t depth = GetDepth();
  if (depth > kStackLimit - pushes || locals + names + pushes > kStackRegisters - 1 - depth) {
    ZelkError(ERR_STACK_OVERFLOW);
    return 0;
  }
  VarRegister* frame = Top + 1;
  for (int32_t i = 0; i < locals; i++) frame[i].ClearVar();
  VarRegister* bound = frame + locals;
  if (!(InlineNames && !object && BindPlainNamesInline(bound, code, names))) BindFrameNames(bound, code, object);
  Top += locals + names;
  return 1;
}

// Whatever the call left above its header goes with the frame; the header
// registers hold plain numbers. The function is let go only after the
// frame's values are released, since their destructors may report errors
// that look at this frame.
__attribute__((always_inline)) inline void Engine::PopFrameInline(VarRegister* frame) {
  VarRegister* previous = PreviousFrame(frame);
  Object* function = AsPointer<Object>(HeaderNumber(frame[kFrameFunction]));
  // The frame lies above register 0, so no bottom test is needed; each
  // register above the header is still released while it is the top one.
  // The header registers hold plain numbers (only PushFrameInline writes
  // them, and the instruction pointer is written as a number in place), so
  // they own nothing to release and go as one block.
  VarRegister* const firstAboveHeader = frame + kFrameHeader;
  while (Top >= firstAboveHeader) {
    Top->Clear();
    --Top;
  }
  if (Top >= frame) Top = frame - 1;
  FrameBase = previous;
  if (function) {
    function->ResetBusy();
    if (function->IsRemoved() && !function->_IsBusy()) function->Clear();
  }
}

// The call of a function value that RunZelkFunction has found and checked
// (no pending error, end or break, room below the call limit, the call
// trace written): the frame, the run of the code by its kind, the caller's
// return stop and error count taken back, and the frame popped. Taken into
// RunZelkFunction and into the call instruction's own path for a script
// function that a register designates, so both build the same frame.
__attribute__((always_inline)) inline int Engine::RunFunctionValue(Variable& value, Object* object, int32_t n) {
  uint16_t type = value.GetType();
  Object* functionObject = IsObjRefType(type) ? value.GetObject() : nullptr;
  int32_t paramOffset = -(n + (object ? 1 : 0));
  VarRegister* frame = PushFrameInline(functionObject, paramOffset, object);
  VarRegister* first = frame + paramOffset;

  int32_t savedReturnStop = ReturnStop;
  ReturnStop = 0;
  const uint32_t errorCount = ErrorCount;

  switch (type) {
    // A script function's payload is its VFunc, what GetFunction answers.
    case ZV_SFUNC:
      MainLoop(static_cast<VFunc*>(functionObject), object, first, n);
      break;
    case ZV_RFUNC:
      if (UseRealCode) CallReal(static_cast<VFunc*>(functionObject), object, first, n);
      else MainLoop(static_cast<VFunc*>(functionObject), object, first, n);
      break;
    case ZV_CFUNC: {
      CFunc* handler = value.GetCFunction();
      uint16_t constructed = handler->GetConstrID();
      if (!(object && constructed && object->WasConstr(constructed)))
        CallCFunc(handler, first, n, paramOffset);
      break;
    }
    default:
      break;
  }
  // A script that dealt with its errors itself (a handler took them, an
  // error target caught them) ran to its end: its caller must not take
  // them for a failure of the call. A native function's errors stay.
  if ((type == ZV_SFUNC || type == ZV_RFUNC) && !(ErrorStatus & kErrorPending)) ErrorCount = errorCount;

  int32_t returnStop = ReturnStop;
  if (returnStop == 0) {
    ReturnStop = savedReturnStop;
  } else if (returnStop == 2) {
    StopRequest = 1;
    ReturnStop = 0;
  }

  PopFrameInline(frame);
  return ErrorStatus ? 0 : 1;
}
