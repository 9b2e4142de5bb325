/*
 * Draws the bar and turns mouse moves on it into drag steps. A left press captures the mouse, so
 * moves still arrive after the pointer has left the bar. Such a move past the left or right edge
 * runs the callback handed to Make; the bar does not move itself. Button release ends the capture.
 */
#include "SplitterBar.h"

#include "resource.h"

namespace folderscout {

CSplitterBar::CSplitterBar() : CDialog(IDD_SPLITTER), cursorId_(IDC_SPLIT_VERTICAL) {}

BOOL CSplitterBar::Make(CWnd* parent, HINSTANCE module, std::function<void()> dragStep) {
  dragStep_ = std::move(dragStep);
  if (!Create(IDD_SPLITTER, parent)) return FALSE;
  ShowWindow(SW_HIDE);
  cursor_ = LoadCursorA(module, MAKEINTRESOURCEA(cursorId_));
  return TRUE;
}

BOOL CSplitterBar::OnSetCursor(CWnd*, UINT, UINT) {
  if (!cursor_) return FALSE;
  SetCursor(cursor_);
  return TRUE;
}

void CSplitterBar::OnLButtonDown(UINT, POINT) { SetCapture(); }

void CSplitterBar::OnLButtonUp(UINT, POINT) {
  // Releases the capture just when the bar holds it, so a capture taken by another window is left
  // alone.
  if (::GetCapture() == m_hWnd) ReleaseCapture();
}

void CSplitterBar::OnMouseMove(UINT nFlags, POINT point) {
  if (!(nFlags & MK_LBUTTON) || ::GetCapture() != m_hWnd) return;
  RECT r;
  GetClientRect(&r);
  // Only a pointer that has left the bar moves it, so the bar does not
  // shake under a pointer resting on it.
  if ((point.x < 0 || point.x >= r.right) && dragStep_) dragStep_();
}

void CSplitterBar::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSplitterBar::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT r;
  GetClientRect(&r);
  Paint(dc, r);
  EndPaint(m_hWnd, &ps);
}

void CSplitterBar::Paint(HDC dc, const RECT& r) {
  HPEN border = CreatePen(PS_SOLID, 1, kBorder);
  HBRUSH face = CreateSolidBrush(kFace);
  HGDIOBJ oldPen = SelectObject(dc, border), oldBrush = SelectObject(dc, face);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  // Keeps the replaced pen for the restores below, which take both created objects out of dc
  // before they are deleted.
  HGDIOBJ white = SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, r.left + 1, r.bottom - 1, nullptr);
  LineTo(dc, r.left + 1, r.top + 1);
  LineTo(dc, r.right - 1, r.top + 1);
  SelectObject(dc, white);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(border);
  DeleteObject(face);
}

}  // namespace folderscout
