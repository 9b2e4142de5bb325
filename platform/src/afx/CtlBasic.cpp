/*
 * Wraps the standard button, static and scroll bar window classes in thin C++ objects. Creation
 * goes through one helper that adds WS_CHILD. After that the objects hold no state of their own
 * here: each getter and setter asks or tells the window behind m_hWnd, so the window must exist
 * first. Owner drawing runs the other way, with a WM_DRAWITEM arriving in OnChildNotify and being
 * turned into a DrawItem call, while other messages go on to CWnd.
 */
#include "platform/afxctlbasic.h"

namespace {

// For a child window the menu argument of CreateEx carries the control ID, hence the cast of id to
// HMENU. A null parent is passed on as a null window handle.
BOOL CreateChild(CWnd* wnd, LPCSTR className, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // RECT holds edges but CreateEx wants a size, so a rectangle from (10, 20) to (110, 45) becomes
  // a control 100 wide and 25 high.
  return wnd->CreateEx(0, className, text, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                       rect.bottom - rect.top, parent ? parent->GetSafeHwnd() : (HWND)0,
                       (HMENU)(uintptr_t)id);
}

// The parent's WM_DRAWITEM for an owner-drawn control, handed to its
// DrawItem; TRUE when it was one.
template <class Control>
BOOL ReflectDrawItem(Control* control, UINT message, LPARAM lParam, LRESULT* result) {
  // A zero lParam has no DRAWITEMSTRUCT to draw from, so the message is left to the caller's
  // default path.
  if (message != WM_DRAWITEM || !lParam) return FALSE;
  control->DrawItem((LPDRAWITEMSTRUCT)(uintptr_t)lParam);
  if (result) *result = TRUE;
  return TRUE;
}

}  // namespace

// ------------------------------------------------------------------ CButton

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateChild(this, "Button", caption, style, rect, parent, id);
}

UINT CButton::GetState() const { return (UINT)::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0); }
void CButton::SetState(BOOL highlight) { ::SendMessageA(m_hWnd, BM_SETSTATE, (WPARAM)highlight, 0); }
int CButton::GetCheck() const { return (int)::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0); }
void CButton::SetCheck(int check) { ::SendMessageA(m_hWnd, BM_SETCHECK, (WPARAM)check, 0); }
// The style word also holds general window bits such as WS_CHILD; the mask leaves just the button
// type.
UINT CButton::GetButtonStyle() const { return (UINT)::GetWindowLongA(m_hWnd, GWL_STYLE) & BS_TYPEMASK; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) {
  ::SendMessageA(m_hWnd, BM_SETSTYLE, (WPARAM)style, (LPARAM)redraw);
}
HICON CButton::SetIcon(HICON icon) {
  return (HICON)::SendMessageA(m_hWnd, BM_SETIMAGE, IMAGE_ICON, (LPARAM)icon);
}
HICON CButton::GetIcon() const { return (HICON)::SendMessageA(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0); }
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
  return (HBITMAP)::SendMessageA(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap);
}
HBITMAP CButton::GetBitmap() const { return (HBITMAP)::SendMessageA(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0); }
// Draws nothing, yet ReflectDrawItem still reports the message as handled, so CWnd::OnChildNotify
// does not see it.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (ReflectDrawItem(this, message, lParam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ------------------------------------------------------------------ CStatic

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateChild(this, "Static", text, style, rect, parent, id);
}

// The icon messages carry the handle in wParam, unlike STM_SETIMAGE below, which takes the image
// type there and the handle in lParam.
HICON CStatic::SetIcon(HICON icon) { return (HICON)::SendMessageA(m_hWnd, STM_SETICON, (WPARAM)icon, 0); }
HICON CStatic::GetIcon() const { return (HICON)::SendMessageA(m_hWnd, STM_GETICON, 0, 0); }
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
  return (HBITMAP)::SendMessageA(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap);
}
HBITMAP CStatic::GetBitmap() const { return (HBITMAP)::SendMessageA(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0); }
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (ReflectDrawItem(this, message, lParam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ------------------------------------------------------------------ CScrollBar

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateChild(this, "ScrollBar", "", style, rect, parent, id);
}

// The leading :: is needed in these wrappers: a plain name would find the member itself, which
// takes different arguments. SB_CTL says that m_hWnd is the scroll bar, not a window that owns
// one.
int CScrollBar::GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
int CScrollBar::SetScrollPos(int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
void CScrollBar::GetScrollRange(LPINT minPos, LPINT maxPos) const {
  ::GetScrollRange(m_hWnd, SB_CTL, minPos, maxPos);
}
void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw) {
  ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw);
}
void CScrollBar::ShowScrollBar(BOOL show) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
BOOL CScrollBar::EnableScrollBar(UINT arrows) { return ::EnableScrollBar(m_hWnd, SB_CTL, arrows); }
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
  if (!info) return FALSE;
  // Written into the caller's structure, so the caller need not set cbSize, but fMask must already
  // say which fields count.
  info->cbSize = sizeof(SCROLLINFO);
  ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
  // The Windows call returns the thumb position, where 0 is a normal value, so it cannot serve as
  // a success flag.
  return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) {
  if (!info) return FALSE;
  info->cbSize = sizeof(SCROLLINFO);
  info->fMask = mask;
  return ::GetScrollInfo(m_hWnd, SB_CTL, info);
}
int CScrollBar::GetScrollLimit() {
  SCROLLINFO info = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, SB_CTL, &info)) return 0;
  // A thumb that covers nPage units stops nPage - 1 short of nMax. With a range of 0 to 99 and a
  // page of 10 the limit is 90; a page of 0 leaves it at 99.
  int page = info.nPage > 0 ? (int)info.nPage - 1 : 0;
  int limit = info.nMax - page;
  // A page larger than the range would push the limit below the minimum: 0 to 99 with a page of
  // 200 gives -100, returned as 0.
  return limit < info.nMin ? info.nMin : limit;
}
