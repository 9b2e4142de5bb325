// Script windows: the messages the window answers itself once its script
// object had its say — the glue layout on resizing, the tracking sizes,
// the wait cursor's refusals, clicks that bring the window forward, the
// window's own scroll bars reported to the script's command map, palettes
// and the commands that reach the script objects of a control.
#include <string.h>

#include <vector>

#include "CONTROL.h"
#include "GUICORE.h"
#include "Processor.h"
#include "WND.h"
#include "WaitCursor.h"
#include "WndItems.h"

using namespace zk::gui;

namespace {

// Ids under which the window's own bars reach the script's command map.
const int kHorizontalBarId = 65537;
const int kVerticalBarId = 65538;

// On a desktop smaller than this a window may still be sized up to it (plus
// its frame), beyond the screen.
const int kLargestTrackedSide = 3000;

GWnd::ContextMenuShower gContextMenuShower = nullptr;
GWnd::FrameDragBack gFrameDragBack = nullptr;

// Every open script window of the calling thread, top-level ones and their
// descendants.
BOOL CALLBACK CollectScriptWindow(HWND window, LPARAM list) {
  if (GWnd* wnd = dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(window)))
    reinterpret_cast<std::vector<GWnd*>*>(list)->push_back(wnd);
  return TRUE;
}

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM list) {
  CollectScriptWindow(window, list);
  ::EnumChildWindows(window, CollectScriptWindow, list);
  return TRUE;
}

std::vector<GWnd*> OpenScriptWindows() {
  std::vector<GWnd*> windows;
  ::EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

bool IsTreeControl(HWND window) {
  char name[32] = {};
  ::GetClassNameA(window, name, sizeof name);
  return strcmp(name, WC_TREEVIEWA) == 0 && GControl::FromWnd(CWnd::FromHandlePermanent(window)) != nullptr;
}

// The glue layout at a new client size; an unsettled layout is reported
// with the window's template name.
void LayOut(GWnd& window, UINT type, int width, int height) {
  gui::GlueLayout& glue = window.Glue();
  glue.SetWindow(window.m_hWnd);
  glue.OnSize(type, width, height);
  if (glue.State() == gui::kGlueUnsettled) GUIWarning(GUI_CANT_ADJUST_GLUE_ITEMS, window.TemplateName().c_str());
  if (type != SIZE_MINIMIZED && gFrameDragBack) gFrameDragBack(window, width, height);
}

}  // namespace

void GWnd::SetContextMenuShower(ContextMenuShower shower) { gContextMenuShower = shower; }

void GWnd::SetFrameDragBack(FrameDragBack dragBack) { gFrameDragBack = dragBack; }

// ---------------------------------------------------------------- layout

void GWnd::OnSize(UINT nType, int cx, int cy) {
  GFrmWnd::OnSize(nType, cx, cy);
  LayOut(*this, nType, cx, cy);
}

// Outside a message of its own the window has no default processing to
// run first, so the layout is called directly.
void GWnd::RecalcLayout() {
  if (!m_hWnd || ::IsIconic(m_hWnd)) return;
  RECT client;
  GetClientRect(&client);
  LayOut(*this, SIZE_RESTORED, client.right, client.bottom);
}

void GWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
  GFrmWnd::OnGetMinMaxInfo(info);
  if (!info) return;
  if (::GetSystemMetrics(SM_CXSCREEN) < kLargestTrackedSide)
    info->ptMaxTrackSize.x = kLargestTrackedSide + 2 * ::GetSystemMetrics(SM_CXFRAME);
  if (::GetSystemMetrics(SM_CYSCREEN) < kLargestTrackedSide)
    info->ptMaxTrackSize.y = kLargestTrackedSide + 2 * ::GetSystemMetrics(SM_CYFRAME);
  info->ptMaxSize.x = ::GetSystemMetrics(SM_CXMAXIMIZED);
  info->ptMaxSize.y = ::GetSystemMetrics(SM_CYMAXIMIZED);
  Glue().SetWindow(m_hWnd);
  Glue().OnGetMinMaxInfo(info);
}

void GWnd::SizingEvent(WPARAM edge, RECT* rect) {
  Processor* processor = GUIProcessor();
  if (!rect || !processor) return;
  Variable object;
  processor->MakeInstance(object, "RECT", nullptr, 0);
  if (object.GetType() != ZV_OBJECT) return;
  object("RECT", "left") = static_cast<int>(rect->left);
  object("RECT", "top") = static_cast<int>(rect->top);
  object("RECT", "right") = static_cast<int>(rect->right);
  object("RECT", "bottom") = static_cast<int>(rect->bottom);
  VarRegister* args = new VarRegister[2];
  args[0].PointTo(&object);
  args[0].SetRef();
  args[1] = static_cast<int>(edge);
  RunEvent(WM_SIZING, args, 2);
  delete[] args;
  // The handler may have put another value in the RECT's place, or a
  // member that is no number: what it left unusable keeps its edge.
  const char* cls = object.GetType() == ZV_OBJECT ? object.GetClassName() : nullptr;
  if (!cls || strcmp(cls, "RECT") != 0) return;
  LONG* edges[4] = {&rect->left, &rect->top, &rect->right, &rect->bottom};
  const char* names[4] = {"left", "top", "right", "bottom"};
  for (int i = 0; i < 4; ++i) {
    Variable& member = object("RECT", names[i]);
    if (member.IsNumber()) *edges[i] = member.GetLongNumb();
  }
}

// ---------------------------------------------------------------- scroll bars

void GWnd::SetScrollBarArrows(int bar, UINT arrows) {
  const bool enabled = arrows == ESB_ENABLE_BOTH;
  if (bar == SB_HORZ || bar == SB_BOTH) m_hScrollEnabled = enabled;
  if (bar == SB_VERT || bar == SB_BOTH) m_vScrollEnabled = enabled;
}

void GWnd::OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar) {
  GFrmWnd::OnHScroll(nSBCode, nPos, hScrollBar);
  if (hScrollBar || !m_hWnd) return;
  VarRegister args[3];
  args[0] = kHorizontalBarId;
  args[1] = static_cast<int>(nSBCode);
  args[2] = ::GetScrollPos(m_hWnd, SB_HORZ);
  VarRegister ignored;
  RunHook("OnCommand", args, 3, ignored);
}

void GWnd::OnVScroll(UINT nSBCode, UINT nPos, HWND hScrollBar) {
  GFrmWnd::OnVScroll(nSBCode, nPos, hScrollBar);
  if (hScrollBar || !m_hWnd) return;
  VarRegister args[3];
  args[0] = kVerticalBarId;
  args[1] = static_cast<int>(nSBCode);
  args[2] = ::GetScrollPos(m_hWnd, SB_VERT);
  VarRegister ignored;
  RunHook("OnCommand", args, 3, ignored);
}

// ---------------------------------------------------------------- commands

bool GWnd::CommandTakenByControl(WPARAM wParam, LPARAM lParam, LRESULT& answer) {
  HWND control = static_cast<HWND>(lParam);
  if (!control || !::IsWindow(control)) return false;
  // The in-place edit of a tree reports to the tree, not to the script.
  HWND parent = ::GetParent(control);
  if (parent && parent != m_hWnd && IsTreeControl(parent)) {
    answer = 0;
    return true;
  }
  CWnd* child = CWnd::FromHandlePermanent(control);
  LRESULT result = 0;
  if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &result)) {
    answer = result;
    return true;
  }
  return false;
}

void GWnd::DeliverToControlObjects(WPARAM wParam, LPARAM lParam) {
  HWND control = static_cast<HWND>(lParam);
  if (!control) return;
  CWnd* child = CWnd::FromHandlePermanent(control);
  if (!child) return;
  GControl* part = GetControlPartChecked(*this, child);
  if (!part) return;
  Processor* processor = GUIProcessor();
  Variable* own = ScriptObject();
  if (!processor || !own) return;
  Variable objects;
  part->GetScriptObjects(objects);
  // Keys first: a handler may close the window or drop other objects.
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < objects.GetDim(); ++i) keys.push_back(objects[i].GetID());
  objects.Clear();
  for (int32_t key : keys) {
    own = ScriptObject();
    if (!own) return;
    if (!key || !processor->GetObject(key)) continue;
    VarRegister args[3];
    args[0].PointTo(own);
    args[0].SetRef();
    args[1] = static_cast<int>(static_cast<int16_t>(LOWORD(wParam)));
    args[2] = static_cast<int>(HIWORD(wParam));
    VarRegister ignored;
    processor->Interrupt(key, WM_COMMAND, ignored, args, 3);
  }
}

// ---------------------------------------------------------------- mouse and focus

void GWnd::TakeFocusFromScript(bool self) {
  if (m_hWnd) ::SetFocus(m_hWnd);
  for (GWnd* other : OpenScriptWindows())
    if (self || other != this) other->MarkFocusSet();
}

void GWnd::GiveItemFocusFromScript(HWND item) {
  ::SetFocus(item);
  for (GWnd* window : OpenScriptWindows()) window->MarkFocusSet();
}

void GWnd::ClickActivate() {
  if (!m_hWnd) return;
  ::BringWindowToTop(m_hWnd);
  TakeFocusFromScript(false);
}

void GWnd::OnLButtonDown(UINT nFlags, POINT point) {
  ClickActivate();
  GFrmWnd::OnLButtonDown(nFlags, point);
}

void GWnd::OnRButtonDown(UINT nFlags, POINT point) {
  ClickActivate();
  GFrmWnd::OnRButtonDown(nFlags, point);
}

void GWnd::OnRButtonUp(UINT nFlags, POINT point) {
  POINT screen = point;
  ClientToScreen(&screen);
  if (HasContextMenu() && gContextMenuShower && gContextMenuShower(*this, screen)) return;
  GFrmWnd::OnRButtonUp(nFlags, point);
}

void GWnd::OnShowWindow(BOOL bShow, UINT nStatus) {
  if (m_hWnd && !(GetStyle() & WS_CHILD)) {
    if (!bShow && nStatus == SW_PARENTCLOSING && ::IsIconic(m_hWnd)) {
      m_minimisedWithOwner = true;
    } else if (bShow && nStatus == SW_PARENTOPENING && m_minimisedWithOwner) {
      m_minimisedWithOwner = false;
      ShowWindow(SW_SHOWMINNOACTIVE);
      return;
    }
  }
  GFrmWnd::OnShowWindow(bShow, nStatus);
}

// ---------------------------------------------------------------- palettes

void GWnd::RunPaletteChanged(bool own) {
  VarRegister args[1];
  args[0].SetBool(own ? 1 : 0);
  VarRegister ignored;
  RunHook("OnPaletteChanged", args, 1, ignored);
}

// ---------------------------------------------------------------- the rest

bool GWnd::FrameMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
  switch (message) {
    case WM_NCHITTEST: {
      if (IsWaitCursorActive()) {
        answer = HTERROR;
        return true;
      }
      answer = GFrmWnd::WindowProc(message, wParam, lParam);
      // A fixed border shown as a sizing frame does not size.
      if (m_bordersHidden && answer >= HTLEFT && answer <= HTBOTTOMRIGHT) answer = HTBORDER;
      return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      // A listed control whose window still exists answers for itself.
      HWND child = static_cast<HWND>(lParam);
      CWnd* listed = child ? ListedCustomControl(::GetDlgCtrlID(child)) : nullptr;
      GWndColouredItem* coloured = dynamic_cast<GWndColouredItem*>(listed);
      if (!coloured || listed->GetSafeHwnd() != child) return false;
      HBRUSH brush = coloured->SetItemColours(static_cast<HDC>(wParam));
      if (!brush) return false;
      UnrealizeObject(brush);
      SetBrushOrgEx(static_cast<HDC>(wParam), 0, 0, nullptr);
      answer = static_cast<LRESULT>(brush);
      return true;
    }
    case WM_MOUSEACTIVATE:
      if (!IsWaitCursorActive()) return false;
      answer = MA_NOACTIVATEANDEAT;
      return true;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTCAPTION || (wParam >= HTLEFT && wParam <= HTBORDER)) ClickActivate();
      return false;
    case WM_QUERYNEWPALETTE:
      RunPaletteChanged(true);
      answer = 1;
      return true;
    case WM_PALETTECHANGED: {
      HWND top = static_cast<HWND>(wParam);
      while (top && (::GetWindowLongA(top, GWL_STYLE) & WS_CHILD)) top = ::GetParent(top);
      if (top != m_hWnd) RunPaletteChanged(false);
      return false;
    }
    default:
      return false;
  }
}

BOOL GWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (IsWaitCursorActive()) {
    ::SetCursor(::LoadCursorA(0, IDC_WAIT));
    return TRUE;
  }
  if (nHitTest == HTCLIENT && pWnd == this && Cursor()) {
    ::SetCursor(Cursor());
    return TRUE;
  }
  return GFrmWnd::OnSetCursor(pWnd, nHitTest, message);
}
