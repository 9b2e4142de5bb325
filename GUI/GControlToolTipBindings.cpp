// The binding record of GControlToolTip: a tool for a control of a script
// window (and its direct child windows).
#include "GuiBindings.h"
#include "TooltipArgs.h"

namespace {

// GControlToolTip(id, window): the window's control with that id; no tool
// is added yet.
void Construct(VarRegister&, VarRegister* args, int count, void* context) {
  const int32_t id = args[0].GetVar().GetLongNumb();
  HWND window = tooltip_args::WindowOfScriptWindow(args[1]);
  tooltip_args::JoinNew(args, count, context, new (std::nothrow) GControlToolTip(window, id));
}

const CFuncDef kRecords[] = {
    {Construct, "GControlToolTip::GControlToolTip(int, refer object GWnd)"},
};

}  // namespace

ZkBindingGroup GControlToolTipBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
