// The binding records behind the Frm library's script hooks of GWnd: the
// placement kept in the run time's ini file (_LoadPlacement and
// _SavePlacement call these with their mode) and the centring that
// _Center does. They are internal: their names start with an underscore
// and only the Frm library calls them.
#include <string>

#include "GUICORE.h"
#include "GuiBindings.h"
#include "WND.h"
#include "WndStoredPlacement.h"

namespace {

// The ini file the run time reads its own settings from.
std::string RunTimeIniFile() {
  char path[MAX_PATH + 16] = "zelk.ini";
  if (Processor* processor = GUIProcessor()) processor->GetIniFileName(path);
  return path;
}

// A boolean argument: core error 73 and false for any other value.
bool FlagArg(VarRegister& reg) {
  const Variable& value = *reg.GetVar().FollowIndirect();
  if (value.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    return false;
  }
  return value.IsTrue() != 0;
}

// _ReadPlacement(mode, show): takes back what the mode keeps of the stored
// placement. TRUE whenever the mode keeps a placement, stored yet or not:
// the window then saves its placement when it closes.
void WndReadPlacement(VarRegister& result, VarRegister* args, int count, void*) {
  result.SetBool(0);
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  const int32_t mode = args[0].GetVar().GetLongNumb();
  const bool show = FlagArg(args[1]);
  if (mode <= zk::gui::kPlacementNone) return;
  zk::gui::StoredPlacement stored;
  if (zk::gui::LoadPlacementLine(RunTimeIniFile(), wnd->TemplateName(), stored))
    zk::gui::ApplyStoredPlacement(wnd->m_hWnd, stored, mode, show);
  result.SetBool(1);
}

// _WritePlacement(mode, show): keeps the window's placement unless the
// mode keeps none.
void WndWritePlacement(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  const int32_t mode = args[0].GetVar().GetLongNumb();
  FlagArg(args[1]);
  if (mode <= zk::gui::kPlacementNone) return;
  zk::gui::StoredPlacement now;
  if (zk::gui::ReadWindowPlacement(wnd->m_hWnd, now)) zk::gui::SavePlacementLine(RunTimeIniFile(), wnd->TemplateName(), now);
}

void WndCenterInParent(VarRegister&, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) zk::gui::CenterWindowInParent(wnd->m_hWnd);
}

const CFuncDef kRecords[] = {
    {WndReadPlacement, "GWnd::_ReadPlacement(int, boolean)"},
    {WndWritePlacement, "GWnd::_WritePlacement(int, boolean)"},
    {WndCenterInParent, "GWnd::_CenterInParent(void)"},
};

}  // namespace

ZkBindingGroup GWndFrmSupportBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
