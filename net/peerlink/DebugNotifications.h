// The notifications of a debugger or a logger: two-element Vectors
// [code, argument] that stop, resume, step and break script threads and
// expect no answer.
//
// The codes 112 and 119 to 122 act on every thread at once. The others act
// on the processor of the active thread (DebugActiveThread.h), whose flags
// are written directly from the receiving thread, except for the step
// commands: those are sent to the active thread's connector window as
// WM_DEBUG_STEP, with the global lock given up, and applied there by
// ApplyStepCommand on the thread itself. The send waits at most the
// carry-over limit (DebugRequests.h).
#pragma once

#include <stdint.h>

class Processor;
class Variable;

// Codes of the notifications.
enum : int32_t {
  kNotifyStop = 108,
  kNotifyContinue = 109,
  kNotifyStep = 110,
  kNotifyBreak = 111,
  kNotifyEndAll = 112,
  kNotifyStopOnError = 113,
  kNotifyBlock = 114,
  kNotifyStopAfterReturn = 115,
  kNotifyClearError = 116,
  kNotifyIPStep = 117,
  kNotifyCallTrace = 118,
  kNotifyStopAll = 119,
  kNotifyBreakAll = 120,
  kNotifyContinueAll = 121,
  kNotifyStopOnErrorAll = 122,
};

// A debugger's notification, received on the thread of `processor` (the
// calling thread's processor, null when there is none). Values of the
// wrong shape are dropped; a non-boolean argument of 113, 118 and 122 is
// error 73 and switches the feature off.
void ApplyDebugNotification(Processor* processor, Variable& notification);
// A step command (110, 114, 115, 117) on the processor's own thread; other
// codes are ignored.
void ApplyStepCommand(Processor* processor, int32_t code);
// A logger's notification: 109, 112 (this processor only) and 116 on the
// calling thread's processor; everything else is dropped.
void ApplyLogNotification(Processor* processor, Variable& notification);
