#include "pwException.h"

#include <stdio.h>
#include <string.h>

namespace {

const int kMessageSize = sizeof(pwExceptionWithMessage::message);
const char kBadParametersPrefix[] = "Invalid parameters : ";
const int kPrefixLength = sizeof(kBadParametersPrefix) - 1;  // 21

// A text may lie in the buffer itself (a handler passes on the text it
// caught), so it is taken aside before the buffer is written.
struct TextCopy {
  explicit TextCopy(const char* text) {
    size_t length = strnlen(text, kMessageSize - 1);
    memcpy(Text, text, length);
    Text[length] = 0;
  }
  char Text[kMessageSize];
};

// Writes text at position `at` of the buffer as strncpy would (at most the
// room left, the rest zero-filled), then closes the buffer at character 511.
void WriteMessage(int at, const TextCopy& text) {
  size_t room = kMessageSize - at;
  size_t length = strnlen(text.Text, room);
  memcpy(pwExceptionWithMessage::message + at, text.Text, length);
  memset(pwExceptionWithMessage::message + at + length, 0, room - length);
  pwExceptionWithMessage::message[kMessageSize - 1] = 0;
}

}  // namespace

char pwExceptionWithMessage::message[512];

pwExceptionWithMessage::pwExceptionWithMessage() { message[0] = 0; }

pwExceptionWithMessage::pwExceptionWithMessage(const char* text) { Set(text); }

char* pwExceptionWithMessage::GetMessageText() const { return pwExceptionWithMessageGetMessage(); }

void pwExceptionWithMessage::Set(const char* text) { WriteMessage(0, TextCopy(text)); }

char* pwExceptionWithMessageGetMessage() {
  if (pwExceptionWithMessage::message[0] == 0) strcpy(pwExceptionWithMessage::message, "There is not message.");
  return pwExceptionWithMessage::message;
}

BadParameters::BadParameters() : pwExceptionWithMessage(KeepText()) { strcpy(message, "Invalid parameters."); }

BadParameters::BadParameters(const char* text) : pwExceptionWithMessage(KeepText()) {
  TextCopy copy(text);
  memcpy(message, kBadParametersPrefix, kPrefixLength);
  WriteMessage(kPrefixLength, copy);
}

pwErrNoMemory::pwErrNoMemory() : pwExceptionWithMessage(KeepText()), Size(0) {
  snprintf(message, kMessageSize, "be not sufficient %u byte", 0u);
}

pwErrNoMemory::pwErrNoMemory(unsigned int size) : pwExceptionWithMessage(KeepText()), Size(size) {
  snprintf(message, kMessageSize, "be not sufficient %u byte", size);
}
