// How the pixel-buffer handlers read their arguments: a buffer is the byte
// block of a String (or of an object's byte part) that the register holds
// or leads to through pointers and references, with its length; a value
// without bytes is an empty buffer. New result buffers are Strings made at
// their full length in the handler's result.
#pragma once

#include <stdint.h>
#include <string.h>

#include "DrawFrame.h"
#include "PixelBuffers.h"

namespace drawlib {

struct PixelBuffer {
  uint8_t* bytes;  // first byte, or null for a value without bytes
  int32_t length;  // bytes that may be touched; 0 without bytes
};

inline PixelBuffer BufferOf(Variable& value) {
  Variable* target = value.FollowIndirect();
  uint8_t* bytes = target ? reinterpret_cast<uint8_t*>(target->GetData()) : nullptr;
  int32_t length = bytes ? target->GetLen() : 0;
  if (length < 0) length = 0;
  return {length > 0 ? bytes : nullptr, length};
}
inline PixelBuffer BufferOf(VarRegister& reg) { return BufferOf(reg.GetVar()); }

// The result becomes a String of exactly these bytes (empty for none).
inline void BytesToResult(VarRegister& result, const Bytes& bytes) {
  Variable& target = ResultTarget(result);
  const int32_t n = static_cast<int32_t>(bytes.size());
  target.Init(ZV_STRING, n);
  char* data = target.GetData();
  if (data && n > 0 && target.GetLen() == n) memcpy(data, bytes.data(), bytes.size());
}

}  // namespace drawlib
