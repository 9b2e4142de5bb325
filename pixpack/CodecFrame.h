// What every codec of pixpack shares: the module's error reporting and the
// conventions of its handlers.
//
// The codecs report every failure under the one local code
// CODECS_MODULE_ERROR with a text of their own; the run time adds the
// module's error base. While the run time answers 0xFFFF (no base) nothing
// is reported, and neither while it answers 0 (the module is not loaded
// through the run time, so base + code would name a core error).
//
// Handlers read the input String through whatever pointer or reference the
// argument register holds, and never change it; a value that holds no bytes
// counts as empty.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "VarRegister.h"
#include "Variable.h"

namespace pixpack {

// The local codes of the module's error table.
enum CODEC_ERROR : int {
  CODECS_MODULE_ERROR = 0,
  CODECS_WINAPI_ERROR = 1,  // in the table for scripts' sake; never raised
};

// The module's instance handle, the key of its error base.
HMODULE CodecModule();

void ReportCodecError(int code, const char* text);
// The text formatted (at most 1023 characters), under CODECS_MODULE_ERROR.
void ReportCodecErrorFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same as a warning: the script goes on.
void ReportCodecWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The value a register holds, followed through pointers and references.
Variable& Followed(Variable& v);
inline Variable& Arg(VarRegister* args, int i) { return Followed(args[i].GetVar()); }
Variable& ResultTarget(VarRegister& result);

// The bytes of a String argument; null and 0 for a value without bytes.
struct Bytes {
  const uint8_t* At = nullptr;
  int32_t Len = 0;
};
Bytes BytesOf(const Variable& value);

// The answer of a handler: the made value moved into the result register.
void ReturnMade(VarRegister& result, Variable& made);

}  // namespace pixpack
