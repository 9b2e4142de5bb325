// The binding records of the global GUI functions (MessageBox to
// EnableProcessClose). Frm() is here first: the window descriptions are
// found through it.
#include "GUICORE.h"
#include "GUIFUNC.h"
#include "GuiBindings.h"

namespace {

using namespace zk::gui;

// A reference to the process-wide Frm value, so that a script that changes
// the answer's members changes the one Frm object.
void FrmHandler(VarRegister& result, VarRegister*, int, void*) {
  GUIData* data = GuiData();
  if (!data) return;
  result.PointTo(&data->FrmObject());
  result.SetRef();
}

const CFuncDef kRecords[] = {
    {FrmHandler, "Frm(void)"},
    {MessageBoxHandler, "MessageBox(refer object BaseString, refer object BaseString, int, refer ...)"},
    {ErrorBoxHandler, "ErrorBox(refer object BaseString, refer ...)"},
    {InformationBoxHandler, "InformationBox(refer object BaseString, refer ...)"},
    {StopBoxHandler, "StopBox(refer object BaseString, refer ...)"},
    {ConfirmationBoxHandler, "ConfirmationBox(refer object BaseString, refer ...)"},
    {QuestionBoxHandler, "QuestionBox(refer object BaseString, refer ...)"},
    {AbortBoxHandler, "AbortBox(refer object BaseString, refer ...)"},
    {IsWndOpenHandler, "IsWndOpen(int)"},
    {BeepHandler, "Beep(void)"},
    {BeginWaitCursorHandler, "BeginWaitCursor(void)"},
    {EndWaitCursorHandler, "EndWaitCursor(void)"},
    {IsWaitCursorHandler, "IsWaitCursor(void)"},
    {GetScreenSizeHandler, "GetScreenSize(void)"},
    {GetScreenDepthHandler, "GetScreenDepth(void)"},
    {GetMonitorRectsHandler, "GetMonitorRects(void)"},
    {GetMonitorDepthsHandler, "GetMonitorDepths(void)"},
    {GetKeyStateHandler, "GetKeyState(number)"},
    {StoreWndPlacementHandler, "StoreWndPlacement(int, ...)"},
    {BmpFromResourceHandler, "BmpFromResource(object String, ...)"},
    {InvalidateScreenHandler, "InvalidateScreen(void)"},
    {GetSysColorHandler, "GetSysColor(int)"},
    {BringProcessToTopHandler, "BringProcessToTop(...)"},
    {SetProcessTitleHandler, "SetProcessTitle(object BaseString)"},
    {ShowProcessButtonHandler, "ShowProcessButton(boolean)"},
    {EnableProcessCloseHandler, "EnableProcessClose(boolean)"},
};

}  // namespace

ZkBindingGroup GlobalFunctionBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
