/*
 * Formats exception messages into one static buffer and cuts source lines to the size error
 * records hold.
 */
#include "exception_base.h"

#include <stdio.h>
#include <string.h>

namespace {
char g_messageBuffer[exception_base::kMessageBufferSize];
}

char* exception_base::BeginMessage() {
  g_messageBuffer[0] = 0;
  return g_messageBuffer;
}

const char* exception_base::FormatMessage(const char* format, ...) {
  char* out = BeginMessage();
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 characters and still terminated.
  vsnprintf(out, kMessageBufferSize, format, args);
  va_end(args);
  return out;
}

const char* exception_base::UndefinedCode(int32_t code) {
  return FormatMessage("Undefined exception code %d.", static_cast<int>(code));
}

// Codes count from 1: code 2 picks texts[1], while 0 or count + 1 gives the undefined-code text.
// Passing the text through "%s" keeps percent signs in it literal.
const char* exception_base::CodeMessage(int32_t code, const char* const* texts, int count) {
  if (code >= 1 && code <= count) return FormatMessage("%s", texts[code - 1]);
  return UndefinedCode(code);
}

const char* exception_base::GetMessageText() const {
  return FormatMessage("%s", "Undefined exception code.");
}

void exception_base::CopyLineText(char* text, const char* source, int32_t length) {
  size_t n = 0;
  if (source) {
    n = length < 0 ? strlen(source) : static_cast<size_t>(length);
    if (n > kErrorLineTextMax) n = kErrorLineTextMax;
    memcpy(text, source, n);
  }
  // n is at most 924 here, so the terminator fits the 925-byte text.
  text[n] = 0;
}
