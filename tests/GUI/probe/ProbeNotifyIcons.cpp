// Notification-area bindings: the icons windows put into the layer's
// notification area, read and clicked as a user would (icon id 0, the one
// a script window's taskbar icon has).
#include <string>

#include "ProbeBindings.h"
#include "platform/testhooks.h"

namespace {

using guiprobe::IntArg;
using guiprobe::WindowArg;

// ProbeTrayIcons() -> int: how many icons the area holds.
void Count(VarRegister& result, VarRegister*, int, void*) { result = ZkNotifyIconCount(); }

// ProbeTrayTip(window) -> String: the tip of the window's icon; FALSE when
// the window has none.
void Tip(VarRegister& result, VarRegister* args, int, void*) {
  char tip[64];
  if (!ZkNotifyIconTip(WindowArg(args[0]), 0, tip, sizeof tip)) {
    guiprobe::SetBool(result, false);
    return;
  }
  guiprobe::SetBytes(result, tip);
}

// ProbeTrayClick(window, button, twice) -> boolean: a click (a double click
// with twice) of the virtual button (1 left, 2 right, 4 middle) on the
// window's icon; the window's messages follow with the next Pump().
void Click(VarRegister& result, VarRegister* args, int, void*) {
  const bool twice = args[2].GetVar().GetLong() != 0;
  guiprobe::SetBool(result, ZkClickNotifyIcon(WindowArg(args[0]), 0, static_cast<UINT>(IntArg(args[1])), twice));
}

const CFuncDef kRecords[] = {
    {Count, "ProbeTrayIcons(void)"},
    {Tip, "ProbeTrayTip(int)"},
    {Click, "ProbeTrayClick(int, int, boolean)"},
};

}  // namespace

ZkBindingGroup ProbeNotifyIconBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
