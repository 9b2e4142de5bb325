// Whether a native operation must stop: the error word of the calling
// thread's processor and the count of the errors it has recorded.
//
// The error word says only whether an error is pending. A script handler
// that takes an error clears it, so "nothing pending" does not mean
// "nothing failed"; yet a handled error still ends the operation that
// raised it. The processor therefore also counts every error it records,
// and an operation marks that count where it begins (ErrorMark) and asks
// the mark after each call that may have reported. A script function that
// ran to its end gives back the errors its script dealt with, and a call
// that restores its caller's error state (Processor's RunFunction,
// RunMethod) its whole count: such a call answers for its own failure.
//
// This header needs nothing of the window layer, so code that includes
// the ODBC headers (whose Windows types clash with the layer's) can use it.
#pragma once

#include <stdint.h>

// The low 16 bits of the calling processor's error word; 0 without one.
uint16_t GetErrorStatus();
// How many errors the calling processor has recorded (handled ones
// included, given back as said above); 0 without one.
uint32_t GetErrorCount();

class ErrorMark {
 public:
  ErrorMark() : Count(GetErrorCount()) {}
  // An error is pending, or one was recorded since the mark.
  bool Failed() const { return GetErrorStatus() != 0 || GetErrorCount() != Count; }

 private:
  uint32_t Count;  // errors recorded before the mark
};
