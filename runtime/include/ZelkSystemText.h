// The system's message text for an error code, as extensions put it into
// their error reports: the text FormatMessageA gives (ending CRLF), or "#"
// and the code in decimal when the system has none, so that a report never
// goes without a detail.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <windows.h>

#include <string>

inline std::string ZkSystemText(uint32_t code) {
  LPSTR buffer = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                 reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  std::string text;
  if (n && buffer) {
    text.assign(buffer, n);
  } else {
    char number[24];
    snprintf(number, sizeof number, "#%lu", static_cast<unsigned long>(code));
    text = number;
  }
  if (buffer) LocalFree(HLOCAL(reinterpret_cast<uintptr_t>(buffer)));
  return text;
}
