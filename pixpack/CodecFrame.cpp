/*
 * Connects the codecs to the run time: argument values become byte ranges, and a made value
 * replaces what the result register refers to. Errors and warnings look up the module's base by
 * its handle at each report and add a local code; with base 0 the message is dropped.
 */
#include "CodecFrame.h"

#include <stdarg.h>
#include <stdio.h>

#include "Owner.h"
#include "ZVConnect.h"
#include "ZelkExtension.h"
#include "ZelkError.h"

namespace pixpack {

namespace {

// Null is never kept as an answer: a lookup that fails is repeated by the next call.
HMODULE ModuleHandle = 0;


}  // namespace

HMODULE CodecModule() {
  // Asked of the loader once it has the library; there is no attach call.
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("pixpack");
  return ModuleHandle;
}

void ReportCodecError(int code, const char* text) {
  const int32_t base = ZkErrorBase(CodecModule());
  if (!base) return;
  if (text)
    ZelkError(base + code, text);
  else
    ZelkError(base + code);
}

void ReportCodecErrorFormat(const char* format, ...) {
  char text[1024];
  va_list list;
  va_start(list, format);
  vsnprintf(text, sizeof text, format, list);
  va_end(list);
  ReportCodecError(CODECS_MODULE_ERROR, text);
}

void ReportCodecWarning(const char* format, ...) {
  char text[1024];
  va_list list;
  va_start(list, format);
  vsnprintf(text, sizeof text, format, list);
  va_end(list);
  const int32_t base = ZkErrorBase(CodecModule());
  if (base) ZelkWarning(base + CODECS_MODULE_ERROR, text);
}

Variable& Followed(Variable& v) {
  if (IsIndirectType(v.GetType())) return *v.GetPointer();
  return v;
}

Variable& ResultTarget(VarRegister& result) { return Followed(result.GetVar()); }

Bytes BytesOf(const Variable& value) {
  Bytes bytes;
  bytes.At = reinterpret_cast<const uint8_t*>(value.GetData());
  bytes.Len = bytes.At ? value.GetLen() : 0;
  // A negative length ends here too, so callers get either a pointer with Len above 0 or null with
  // 0.
  if (bytes.Len <= 0) {
    bytes.At = nullptr;
    bytes.Len = 0;
  }
  return bytes;
}

void ReturnMade(VarRegister& result, Variable& made) {
  // Followed before clearing, so an indirect result changes the variable it points to.
  Variable& target = ResultTarget(result);
  target.Clear();
  target.Move(made);
}

}  // namespace pixpack
