// The header of a call frame as the engine keeps it on the value stack: the
// kFrameHeader registers from the frame base (kFrameFunction ... kFrameObject,
// Engine.h), each holding a plain 32-bit number. The function object, the
// previous frame and the method's object are pointers kept as such numbers
// (the run time is 32-bit, so they fit; 0 stands for none); the instruction
// pointer carries kStoppedIPBit while the thread waits at a stop. The
// readers below are the one place that turns the numbers back into what they
// stand for, for the engine and for every walk over the frames.
#pragma once

#include <stdint.h>

#include "Engine.h"
#include "VarRegister.h"
#include "Variable.h"

class Object;

// The number a pointer is kept as in a header register.
inline int32_t AsNumber(const void* pointer) { return (int32_t)(uintptr_t)pointer; }

// The pointer a header number stands for.
template <class T>
inline T* AsPointer(int32_t number) {
  return reinterpret_cast<T*>((uintptr_t)(uint32_t)number);
}

// The number a header register holds (read through its pointer when the
// register designates a value).
inline int32_t HeaderNumber(VarRegister& reg) { return reg.GetVar().GetLong(); }

// The frame of the caller; null for the outermost frame.
inline VarRegister* PreviousFrame(VarRegister* frame) {
  return AsPointer<VarRegister>(HeaderNumber(frame[kFramePrevious]));
}

// The object a method frame runs on; null for a frame without one.
inline Object* FrameObject(VarRegister* frame) { return AsPointer<Object>(HeaderNumber(frame[kFrameObject])); }

// Where the frame's first parameter lies, in registers from the frame base.
inline int32_t FrameParamOffset(VarRegister* frame) { return HeaderNumber(frame[kFrameParamOffset]); }

// The frame's instruction pointer without the mark of a stop.
inline uint32_t FrameIP(VarRegister* frame) { return (uint32_t)HeaderNumber(frame[kFrameIP]) & ~kStoppedIPBit; }
