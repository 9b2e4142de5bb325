// exception_base: the root of every exception the parser generator throws.
//
// The engine reports failures by throwing one exception class per container
// instance or engine class (each a nested `class_exception`), all derived
// from this base, so that a handler catches `exception_base&` and asks for
// the text. An exception carries only numbers and short texts; its message
// is formatted on request into one module-wide buffer instead of being kept
// in the object, which keeps throwing cheap and allocation-free. The price is
// that the buffer is shared: a message must be copied before the next one is
// formatted, and only one thread may format at a time (the run time's global
// lock serialises the callers).
#pragma once

#include <stdarg.h>
#include <stdint.h>

class exception_base {
 public:
  explicit exception_base(int32_t code = 0) : code(code) {}
  virtual ~exception_base() {}

  // The message, formatted into the shared buffer; valid until the next
  // message is formatted.
  virtual const char* GetMessageText() const;

  // The kind's own number for what went wrong (1, 2, … per class).
  int32_t code;

  // Size of the shared message buffer, terminator included.
  enum { kMessageBufferSize = 1024 };

 protected:
  // Empties the shared buffer and answers where the text goes.
  static char* BeginMessage();
  // Formats into the shared buffer (cut to its size) and answers it.
  static const char* FormatMessage(const char* format, ...)
      __attribute__((format(printf, 1, 2)));
  // Copies the line (length bytes, or up to its terminator for a negative
  // length) into an error record's text of kErrorLineTextMax + 1 bytes, cut
  // to fit; a null line leaves the text empty.
  static void CopyLineText(char* text, const char* source, int32_t length);
  // The common answer for codes a class does not know.
  static const char* UndefinedCode(int32_t code);
  // The message of a class whose texts depend on the code alone: texts[k]
  // for code k + 1, the undefined-code text otherwise.
  static const char* CodeMessage(int32_t code, const char* const* texts, int count);
};

// Texts of a length that error records copy; longer texts are cut here.
enum { kErrorLineTextMax = 924 };
