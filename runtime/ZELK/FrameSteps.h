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
  BindFrameNames(frame + locals, code, object);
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
