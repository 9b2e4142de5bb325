/*
 * Drives the toolbar and animation common controls by window messages. Outside the two Create
 * methods, a call packs its arguments into wParam and lParam, goes through Send to m_hWnd and
 * casts the reply to the return type. No state is kept here beside the window handle, so the
 * control itself holds the buttons, images and clip. A window must therefore exist first, and a
 * toolbar needs its button structure size and bitmap size before images and buttons are added.
 */
#include "platform/afxctltoolbar.h"

namespace {

// The send is synchronous, so a pointer to a local, such as the TBADDBITMAP in AddBitmap, stays
// valid until the control has answered.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageA(hwnd, message, wParam, lParam);
}

}  // namespace

// ---- CToolBarCtrl -------------------------------------------------------------

BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(TOOLBARCLASSNAMEA, nullptr, dwStyle, rect, pParentWnd, nID);
}
// The control tells versions of TBBUTTON apart by this size, so it has to arrive before AddBitmap
// or AddButtons.
void CToolBarCtrl::SetButtonStructSize(int nSize) { Send(m_hWnd, TB_BUTTONSTRUCTSIZE, (WPARAM)nSize); }
int CToolBarCtrl::AddBitmap(int nNumButtons, UINT nBitmapID) {
  // With a module handle in the first field, the second is read as a resource id. The reply is the
  // index of the first new image, or -1 on failure.
  TBADDBITMAP add{AfxGetResourceHandle(), nBitmapID};
  return (int)Send(m_hWnd, TB_ADDBITMAP, (WPARAM)nNumButtons, (LPARAM)&add);
}
int CToolBarCtrl::AddBitmapHandle(int nNumButtons, HBITMAP hBitmap) {
  // A zero module makes the control take the second field as a bitmap handle instead of a resource
  // id.
  TBADDBITMAP add{0, (UINT_PTR)hBitmap};
  return (int)Send(m_hWnd, TB_ADDBITMAP, (WPARAM)nNumButtons, (LPARAM)&add);
}
BOOL CToolBarCtrl::AddButtons(int n, LPTBBUTTON buttons) {
  return (BOOL)Send(m_hWnd, TB_ADDBUTTONSA, (WPARAM)n, (LPARAM)buttons);
}
BOOL CToolBarCtrl::InsertButton(int nIndex, LPTBBUTTON button) {
  return (BOOL)Send(m_hWnd, TB_INSERTBUTTONA, (WPARAM)nIndex, (LPARAM)button);
}
BOOL CToolBarCtrl::DeleteButton(int nIndex) { return (BOOL)Send(m_hWnd, TB_DELETEBUTTON, (WPARAM)nIndex); }
BOOL CToolBarCtrl::GetButton(int nIndex, LPTBBUTTON button) const {
  return (BOOL)Send(m_hWnd, TB_GETBUTTON, (WPARAM)nIndex, (LPARAM)button);
}
int CToolBarCtrl::GetButtonCount() const { return (int)Send(m_hWnd, TB_BUTTONCOUNT); }
// Turns a command id into a position, -1 if there is none. InsertButton, DeleteButton, GetButton
// and GetItemRect want positions, while the state calls take command ids.
int CToolBarCtrl::CommandToIndex(UINT nID) const { return (int)Send(m_hWnd, TB_COMMANDTOINDEX, nID); }
BOOL CToolBarCtrl::EnableButton(int nID, BOOL on) {
  // MAKELPARAM keeps 16 bits, so the flag is reduced to 1 or 0 first; a true value of 0x10000
  // would otherwise arrive as 0.
  return (BOOL)Send(m_hWnd, TB_ENABLEBUTTON, (WPARAM)nID, MAKELPARAM(on ? 1 : 0, 0));
}
BOOL CToolBarCtrl::CheckButton(int nID, BOOL on) {
  return (BOOL)Send(m_hWnd, TB_CHECKBUTTON, (WPARAM)nID, MAKELPARAM(on ? 1 : 0, 0));
}
BOOL CToolBarCtrl::PressButton(int nID, BOOL on) {
  return (BOOL)Send(m_hWnd, TB_PRESSBUTTON, (WPARAM)nID, MAKELPARAM(on ? 1 : 0, 0));
}
BOOL CToolBarCtrl::HideButton(int nID, BOOL on) {
  return (BOOL)Send(m_hWnd, TB_HIDEBUTTON, (WPARAM)nID, MAKELPARAM(on ? 1 : 0, 0));
}
// The IsButton... answers are -1 for an unknown command; only TRUE counts.
BOOL CToolBarCtrl::IsButtonEnabled(int nID) const { return Send(m_hWnd, TB_ISBUTTONENABLED, (WPARAM)nID) == TRUE; }
BOOL CToolBarCtrl::IsButtonChecked(int nID) const { return Send(m_hWnd, TB_ISBUTTONCHECKED, (WPARAM)nID) == TRUE; }
BOOL CToolBarCtrl::IsButtonPressed(int nID) const { return Send(m_hWnd, TB_ISBUTTONPRESSED, (WPARAM)nID) == TRUE; }
BOOL CToolBarCtrl::IsButtonHidden(int nID) const { return Send(m_hWnd, TB_ISBUTTONHIDDEN, (WPARAM)nID) == TRUE; }
// An unknown command gives -1, which has all bits set, so compare with -1 before testing a state
// flag.
int CToolBarCtrl::GetState(int nID) const { return (int)Send(m_hWnd, TB_GETSTATE, (WPARAM)nID); }
BOOL CToolBarCtrl::SetState(int nID, UINT nState) {
  // Replaces the button's whole set of state flags; to change one, start from GetState.
  return (BOOL)Send(m_hWnd, TB_SETSTATE, (WPARAM)nID, MAKELPARAM(nState, 0));
}
BOOL CToolBarCtrl::GetItemRect(int nIndex, LPRECT r) const {
  return (BOOL)Send(m_hWnd, TB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)r);
}
BOOL CToolBarCtrl::GetRect(int nID, LPRECT r) const { return (BOOL)Send(m_hWnd, TB_GETRECT, (WPARAM)nID, (LPARAM)r); }
int CToolBarCtrl::HitTest(LPPOINT ppt) const { return (int)Send(m_hWnd, TB_HITTEST, 0, (LPARAM)ppt); }
BOOL CToolBarCtrl::SetBitmapSize(SIZE size) {
  // Width goes in the low word and height in the high word: 16 by 15 becomes 0x000F0010.
  return (BOOL)Send(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy));
}
BOOL CToolBarCtrl::SetButtonSize(SIZE size) {
  return (BOOL)Send(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy));
}
SIZE CToolBarCtrl::GetButtonSize() const {
  // The reply is packed the same way: 0x00160017 means 23 wide and 22 high.
  DWORD both = (DWORD)Send(m_hWnd, TB_GETBUTTONSIZE);
  return SIZE{(LONG)LOWORD(both), (LONG)HIWORD(both)};
}
void CToolBarCtrl::AutoSize() { Send(m_hWnd, TB_AUTOSIZE); }
HIMAGELIST CToolBarCtrl::SetImageList(HIMAGELIST list) {
  return (HIMAGELIST)Send(m_hWnd, TB_SETIMAGELIST, 0, (LPARAM)list);
}
HIMAGELIST CToolBarCtrl::GetImageList() const { return (HIMAGELIST)Send(m_hWnd, TB_GETIMAGELIST); }
// The zero wParam is the mask, which makes the control replace all extended styles, not just those
// named in style.
DWORD CToolBarCtrl::SetExtendedStyle(DWORD style) { return (DWORD)Send(m_hWnd, TB_SETEXTENDEDSTYLE, 0, (LPARAM)style); }
DWORD CToolBarCtrl::GetExtendedStyle() const { return (DWORD)Send(m_hWnd, TB_GETEXTENDEDSTYLE); }
HWND CToolBarCtrl::GetToolTips() const { return (HWND)Send(m_hWnd, TB_GETTOOLTIPS); }
void CToolBarCtrl::SetToolTips(HWND tip) { Send(m_hWnd, TB_SETTOOLTIPS, (WPARAM)tip); }

// ---- CAnimateCtrl -------------------------------------------------------------

BOOL CAnimateCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(ANIMATE_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CAnimateCtrl::Open(LPCSTR name) {
  return (BOOL)Send(m_hWnd, ACM_OPENA, (WPARAM)AfxGetResourceHandle(), (LPARAM)name);
}
BOOL CAnimateCtrl::Open(UINT nID) { return Open(MAKEINTRESOURCEA(nID)); }
// Opening a null name is how the control is told to drop its clip.
BOOL CAnimateCtrl::Close() { return (BOOL)Send(m_hWnd, ACM_OPENA, 0, 0); }
BOOL CAnimateCtrl::Play(UINT nFrom, UINT nTo, UINT nRep) {
  // Both frames are cut to 16 bits, so an nTo of -1 arrives as 0xFFFF, which means the last frame;
  // an nRep of -1 repeats without end.
  return (BOOL)Send(m_hWnd, ACM_PLAY, (WPARAM)nRep, MAKELPARAM(nFrom, nTo));
}
BOOL CAnimateCtrl::Stop() { return (BOOL)Send(m_hWnd, ACM_STOP); }
// Playing from a frame to itself once shows that frame and stops there.
BOOL CAnimateCtrl::Seek(UINT nTo) { return Play(nTo, nTo, 1); }
BOOL CAnimateCtrl::IsPlaying() const { return (BOOL)Send(m_hWnd, ACM_ISPLAYING); }
