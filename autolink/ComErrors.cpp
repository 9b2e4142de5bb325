// The module's error reporters and the handle behind its error base.
//
// The run time answers base 0 for a module whose error table it never
// registered (a host that links the library without loading it as an
// extension, or a test that calls in directly); no registered module has
// base 0, since module codes follow the core's. Without a base the local
// codes 0-6 would read as core codes (1 out of memory, 3 wrong parameters,
// 6 no member, 0 no error at all), so both reporters then write the
// debugger line and raise nothing.
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "ComModule.h"
#include "Owner.h"
#include "ZVConnect.h"
#include "ZelkExtension.h"
#include "ZelkError.h"
#include "platform/windebug.h"
#include "platform/winformatmsg.h"

namespace {

HMODULE ModuleHandle = 0;

void DebuggerLine(int code, const char* text) {
  std::string line = "COM ERROR: ";
  if (text) {
    line += text;
  } else {
    char number[16];
    snprintf(number, sizeof number, "%d", code);
    line += number;
  }
  line += ", \r\n";
  OutputDebugStringA(line.c_str());
}

}  // namespace

HMODULE ComModuleHandle() {
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("autolink");
  return ModuleHandle;
}

void ComError(int code, const char* text) {
  const uint16_t base = ZkErrorBase(ComModuleHandle());
  if (!base) {
    DebuggerLine(code, text);
    return;
  }
  ZelkError(base + code, text);
}

void ComErrorHResult(int code, const char* text, HRESULT hr) {
  char* message = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(hr),
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&message), 0, nullptr);
  if (!length || !message) {
    ComError(code, text);
  } else {
    std::string full;
    if (text) {
      full = text;
      full += " :";
    }
    full += message;
    const uint16_t base = ZkErrorBase(ComModuleHandle());
    if (base)
      ZelkError(base + code, full.c_str());
    else
      DebuggerLine(code, full.c_str());
  }
  if (message) LocalFree(static_cast<HLOCAL>(reinterpret_cast<uintptr_t>(message)));
  SetLastError(0);
}
