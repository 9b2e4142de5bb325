// The binding records of GDragDropWnd: whether the window is the topmost
// one at a screen point, so that a drop over it is meant for it.
#include "GUICORE.h"
#include "GuiBindings.h"
#include "WND.h"
#include "ZelkError.h"

bool IsTopAtPoint(HWND self, POINT point) {
  HWND under = WindowFromPoint(point);
  if (!under) return false;
  // The deepest window is answered: one of the window's own children
  // stands for the window.
  if (under == self || IsChild(self, under)) return true;
  for (HWND at = GetWindow(under, GW_HWNDNEXT); at; at = GetWindow(at, GW_HWNDNEXT)) {
    if (at != self) continue;
    RECT r;
    if (!GetWindowRect(self, &r)) return false;
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
  }
  return false;
}

namespace {

void DragDropIsTop(VarRegister& result, VarRegister* args, int count, void*) {
  GWnd* wnd = OpenGWndOf(args[count - 1]);
  if (!wnd) return;
  Variable& point = *args[0].GetVar().FollowIndirect();
  if (!point.GetZObject()) {
    ZelkError(ERR_NON_OBJECT);
    result.SetBool(0);
    return;
  }
  POINT p = {point("x").GetLongNumb(), point("y").GetLongNumb()};
  result.SetBool(IsTopAtPoint(wnd->m_hWnd, p) ? 1 : 0);
}

const CFuncDef kRecords[] = {
    {DragDropIsTop, "GDragDropWnd::IsTop(refer object POINT)"},
};

}  // namespace

ZkBindingGroup GDragDropWndBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
