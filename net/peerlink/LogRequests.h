// The log connector's requests: the few questions a logger asks about the
// process and the processor of the thread that received them.
//
//   [5, x]   the processor's status bits (1 end, 2 halted, 4 break, 8 error)
//   [9, x]   the process ID
//   [10, x]  the value of "return ExeName;" run as a function
//   [11, x]  the value of "return CmdLine;"
//   [12, x]  the seconds since the process started, a double
//
// Other codes are the joined script object's to answer. A request that is
// not a Vector of at least two elements, or that arrives where no processor
// exists, is answered empty.
#pragma once

#include "DebugRequests.h"

class Processor;
class Variable;
class VarRegister;

enum : int32_t {
  kLogGetStatus = 5,
  kLogGetProcID = 9,
  kLogGetModuleName = 10,
  kLogGetCommandLine = 11,
  kLogGetClock = 12,
};

// `processor` is the calling thread's processor, null when there is none.
// The answer register is emptied first.
DebugDisposition AnswerLogRequest(Processor* processor, Variable& request, VarRegister& answer);
