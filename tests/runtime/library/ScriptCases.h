// The case records of the built-in library's script tests: a script with
// the exact `trace` output it must print, or a script that must report an
// error (and what it prints on the way, usually from an `onerror` block that
// shows the failed call changed nothing).
#pragma once

#include <stddef.h>

#include <string>

struct TraceCase {
  const char* what;
  const char* source;
  const char* output;
};

struct ErrorCase {
  const char* what;
  const char* source;
  int error;
  const char* output;
};

// Whether the error lines report exactly this error number ("Error #1" is
// not found in "Error #10").
inline bool Reports(const std::string& errors, int code) {
  std::string mark = "Error #" + std::to_string(code);
  for (size_t at = errors.find(mark); at != std::string::npos; at = errors.find(mark, at + 1)) {
    char next = at + mark.size() < errors.size() ? errors[at + mark.size()] : ' ';
    if (next < '0' || next > '9') return true;
  }
  return false;
}
