// The log connector's requests (LogRequests.h).
#include "LogRequests.h"


#include "DebugCarryOver.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "platform/winsync.h"

namespace {

// The value a short script answers, with pointers followed.
void AnswerScript(Processor* processor, const char* source, VarRegister& answer) {
  VarRegister result;
  processor->RunFunction(result, source, nullptr, 0);
  // The value is copied out before ClearVar, so emptying the register cannot take the answer with
  // it.
  Variable& designated = result;
  Variable value(designated);
  result.ClearVar();
  answer.GetTemp().Move(value);
}

}  // namespace

DebugDisposition AnswerLogRequest(Processor* processor, Variable& request, VarRegister& answer) {
  answer.ClearVar();
  // Returns before the lock, since without a processor there is nothing to take it through.
  if (!processor || !ZVConnect::GetConnector()) return kDebugAnswered;
  processor->EnterCriticalSection();
  DebugDisposition disposition = kDebugAnswered;
  Variable* items = nullptr;
  int32_t count = 0;
  // count means something only once Elements has succeeded, hence the order of the tests.
  if (debugcarry::Elements(request, items, count) && count >= 2) {
    switch (debugcarry::Number(items[0])) {
      case kLogGetStatus: answer = (int)processor->GetStatus(); break;
      case kLogGetProcID: answer = (int)::GetCurrentProcessId(); break;
      // The script text is fixed here; of the request only its code is read.
      case kLogGetModuleName: AnswerScript(processor, "return ExeName;", answer); break;
      case kLogGetCommandLine: AnswerScript(processor, "return CmdLine;", answer); break;
      // The clock counts thousandths of a second: 2500 answers 2.5.
      case kLogGetClock: answer = (double)ZkProcessClock() * 0.001; break;
      // The answer stays empty, and LogConnector::ProcessQuery passes the request on.
      default: disposition = kDebugForJoinedObject; break;
    }
  }
  processor->LeaveCriticalSection();
  return disposition;
}
