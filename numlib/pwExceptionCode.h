// pwExceptionCode: exceptions with codes and strings, offered to the code
// built on the numeric library (nothing inside numerix throws them).
//
// Like every exception of the library they keep their text in the one
// process-wide buffer of pwExceptionWithMessage (at most 511 characters);
// what they carry themselves are plain fields that the extensions' handlers
// read to build an error report: a code (-1 when none was given), and for
// pwZelkError a source line and file name. The string fields own their
// characters, in the object and in every copy of it.
#pragma once

#include "pwException.h"
#include "pwExport.h"
#include "pwString.h"

class PW_EXPORT pwError : public pwExceptionWithMessage {
 public:
  pwError(int code, const char* text);
  pwError(int code, pwString text);
  explicit pwError(const char* text);
  explicit pwError(pwString text);

  int Code;  // the error code; -1 when none was given
};

class PW_EXPORT pwZelkError : public pwExceptionWithMessage {
 public:
  pwZelkError(int line, pwString file, pwString text);
  pwZelkError(int code, int line, pwString file, pwString text);

  int Code;       // the error code; -1 when none was given
  int Line;       // the source line
  pwString File;  // the source file name, in a block of its own
};

// Reads "Function NAME don't implemented".
class PW_EXPORT pwErr_NoImplemented : public pwExceptionWithMessage {
 public:
  explicit pwErr_NoImplemented(pwString name);

  pwString Name;  // the name of the missing function, in a block of its own
};
