// The messages of the GUI's exceptions, built in one process-wide buffer
// that the next message overwrites.
#include "GuiString.h"

#include <stdio.h>

namespace {

char MessageBuffer[128];

// The pointer stays valid, but its text lasts only until the next message is built, so a caller
// that keeps it must copy it. Text beyond 127 characters is cut.
const char* Message(const char* text) {
  MessageBuffer[0] = 0;
  snprintf(MessageBuffer, sizeof MessageBuffer, "%s", text);
  return MessageBuffer;
}

const char* UndefinedCode(int32_t code) {
  MessageBuffer[0] = 0;
  // The fixed words take 26 characters and a 32-bit code at most 11, so the text always fits.
  snprintf(MessageBuffer, sizeof MessageBuffer, "Undefined exception code %d.", static_cast<int>(code));
  return MessageBuffer;
}

}  // namespace

const char* exception_base::message() const { return Message("Undefined exception code."); }

const char* class_exception::message() const {
  switch (code) {
    case OUT_OF_RANGE:
      return Message("out of string range");
    case OUT_OF_MEMORY:
      return Message("out of memory");
    default:
      return UndefinedCode(code);
  }
}

// Code 3 is named here, while class_exception answers "Undefined exception code 3." for it.
const char* set_exception::message() const {
  switch (code) {
    case OUT_OF_RANGE:
      return Message("Out of set range");
    case OUT_OF_MEMORY:
      return Message("Out of memory");
    case ITERATOR_OUT_OF_RANGE:
      return Message("Iterator out of set range");
    default:
      return UndefinedCode(code);
  }
}
