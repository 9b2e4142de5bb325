// Loop bindings: pumping as the host's loop does, the virtual clock, and
// the scripted answers of message boxes, popup menus and dialogs.
#include <vector>

#include "ProbeBindings.h"
#include "ZelkArgs.h"
#include "platform/testhooks.h"

namespace {

using guiprobe::IntArg;

// A window that keeps posting to itself never lets the queue run dry; the
// pump gives up after this many messages so that such a test fails
// instead of hanging.
const int kPumpLimit = 100000;

// Pump() -> int: the host's loop step for every waiting message; answers
// how many were taken.
void Pump(VarRegister& result, VarRegister*, int, void*) {
  result = static_cast<int>(guiprobe::PumpUntilIdle(kPumpLimit));
}

// ProbeVirtualClock(on): holds the layer's clock still (or lets it run).
void VirtualClock(VarRegister&, VarRegister* args, int, void*) { ZkUseVirtualClock(args[0].GetVar().IsTrue() ? TRUE : FALSE); }

// ProbeAdvance(ms): steps the virtual clock, pumping at each due timer,
// then pumps what is left as the loop step does.
void Advance(VarRegister& result, VarRegister* args, int, void*) {
  const int32_t ms = IntArg(args[0]);
  if (ms > 0) ZkAdvanceClock(static_cast<DWORD>(ms));
  result = static_cast<int>(guiprobe::PumpUntilIdle(kPumpLimit));
}

void Ticks(VarRegister& result, VarRegister*, int, void*) { result = static_cast<int>(GetTickCount()); }

void AnswerBox(VarRegister&, VarRegister* args, int, void*) { ZkQueueBoxAnswer(IntArg(args[0])); }
void AnswerMenu(VarRegister&, VarRegister* args, int, void*) { ZkQueueMenuAnswer(static_cast<UINT>(IntArg(args[0]))); }
void AnswerDialog(VarRegister&, VarRegister* args, int, void*) {
  ZkQueueDialogCommand(static_cast<UINT>(IntArg(args[0])));
}

// ProbeAnswerCommonDialog(line) -> bool: "file PATH", "font ...",
// "color #RRGGBB", "cancel", "help" or "ok"; FALSE for another form.
void AnswerCommonDialog(VarRegister& result, VarRegister* args, int, void*) {
  Variable scratch;
  int length = 0;
  const char* text = ConvertParamToString(scratch, args[0], length, 0);
  std::string line(text ? text : "", text ? static_cast<size_t>(length) : 0);
  scratch.Clear();
  guiprobe::SetBool(result, ZkQueueDialogAnswer(line.c_str()) != 0);
}

void ClearAnswers(VarRegister&, VarRegister*, int, void*) { ZkClearAnswers(); }

// ProbeUiLog() -> String: the boxes and popups shown so far, a line each.
void UiLog(VarRegister& result, VarRegister*, int, void*) {
  const int length = ZkGetUiLog(nullptr, 0);
  std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
  const int copied = ZkGetUiLog(buffer.data(), static_cast<int>(buffer.size()));
  const size_t n = copied < 0 ? 0 : static_cast<size_t>(copied < length ? copied : length);
  guiprobe::SetBytes(result, std::string(buffer.data(), n));
}

void ClearUiLog(VarRegister&, VarRegister*, int, void*) { ZkClearUiLog(); }

const CFuncDef kRecords[] = {
    {Pump, "Pump(void)"},
    {VirtualClock, "ProbeVirtualClock(boolean)"},
    {Advance, "ProbeAdvance(int)"},
    {Ticks, "ProbeTicks(void)"},
    {AnswerBox, "ProbeAnswerBox(int)"},
    {AnswerMenu, "ProbeAnswerMenu(int)"},
    {AnswerDialog, "ProbeAnswerDialog(int)"},
    {AnswerCommonDialog, "ProbeAnswerCommonDialog(refer object BaseString)"},
    {ClearAnswers, "ProbeClearAnswers(void)"},
    {UiLog, "ProbeUiLog(void)"},
    {ClearUiLog, "ProbeClearUiLog(void)"},
};

}  // namespace

ZkBindingGroup ProbeLoopBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
