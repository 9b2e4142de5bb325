// The binding record of SendMCICommand: one command string to the media
// control interface, its answer (at most 127 characters) as the result. A
// failure reports MCI_ERROR with the interface's own text for the code and
// leaves the result as it was.
#include <string.h>
#include <windows.h>

#include "MediaBindings.h"
#include "MediaFrame.h"
#include "platform/winmm.h"

namespace {

void SendMCICommand(VarRegister& result, VarRegister* args, int, void*) {
  Variable& command = Designated(args[0]);
  const char* text = command.IsString() && command.GetData() ? command.GetData() : "";
  char answer[128] = {};
  const MCIERROR code = mciSendStringA(text, answer, sizeof answer, 0);
  if (code == 0) {
    answer[sizeof answer - 1] = 0;
    Variable& target = result.GetVar();
    target.Clear();
    target = static_cast<const char*>(answer);
    return;
  }
  // A code without a text still fails: the script hears of it, only
  // without the interface's words.
  char message[256] = {};
  const bool known = mciGetErrorStringA(code, message, sizeof message) && message[0];
  message[sizeof message - 1] = 0;
  ZMM_ERROR_TEXT(ZMM_MCI_ERROR, known ? message : nullptr);
}

const CFuncDef kRecords[] = {
    {SendMCICommand, "SendMCICommand(refer object String)"},
};

}  // namespace

ZkBindingGroup SendMCICommandBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
