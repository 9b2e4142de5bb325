// pwException: the exceptions that the numeric library throws itself.
//
// Every failure of numerix is thrown by value as one of these classes. The
// objects carry no text of their own: every constructor writes its text into
// one process-wide buffer of 512 characters, and every reader gets it from
// there. So an exception object is a word or two, copying one (as a throw
// and a catch by value do) never allocates, and the text read in a handler is
// that of the exception constructed last anywhere in the process. A handler
// that needs the text after constructing another exception copies it first.
// The buffer is unguarded; numerix takes no locks.
//
// Only `BadParameters` (invalid arguments and states) and `pwErrNoMemory`
// (exhausted heap) are thrown inside numerix; the classes with codes are in
// pwExceptionCode.h. Handlers in the extensions catch, in this order,
// `pwErrNoMemory`, `pwError`, `pwZelkError` and `pwExceptionWithMessage`.
#pragma once

#include "pwExport.h"

class PW_EXPORT pwExceptionWithMessage {
 public:
  // The buffer: the text of the exception constructed last, zero-terminated;
  // character 511 is 0 after every write, so a text keeps at most 511.
  static char message[512];

  // Leaves the buffer empty (first character 0).
  pwExceptionWithMessage();
  // The text, cut at 511 characters; it must not be null. It may lie in the
  // buffer itself (a handler rethrowing the text it caught).
  explicit pwExceptionWithMessage(const char* text);

  // The buffer, through pwExceptionWithMessageGetMessage.
  virtual char* GetMessageText() const;

  // Copies at most 512 characters of text into the buffer, zero-filling the
  // rest, then sets character 511 to 0.
  void Set(const char* text);

 protected:
  // For the derived classes, which write their own text: the buffer is left
  // as it is, since their text may be the one it holds.
  struct KeepText {};
  explicit pwExceptionWithMessage(KeepText) {}
};

// The buffer; an empty buffer first receives "There is not message.".
PW_EXPORT char* pwExceptionWithMessageGetMessage();

// Invalid arguments or state. With a text the buffer reads
// "Invalid parameters : " followed by at most 490 characters of it.
class PW_EXPORT BadParameters : public pwExceptionWithMessage {
 public:
  BadParameters();
  explicit BadParameters(const char* text);
};

// The heap could not satisfy a request of `GetSize()` bytes.
class PW_EXPORT pwErrNoMemory : public pwExceptionWithMessage {
 public:
  pwErrNoMemory();
  explicit pwErrNoMemory(unsigned int size);
  unsigned int GetSize() const { return Size; }

 private:
  unsigned int Size;  // the requested byte count; 0 when none was given
};
