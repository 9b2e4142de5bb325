// afxctltoolbar.h: the class library's objects over the tool bar and the
// animation control (platform/ctltoolbar.h).
//
// Like the other control objects, each is a CWnd joined to a window of the
// control's class whose members are thin calls of the control's messages;
// a subclass still sees every message and notification.
#ifndef ZELK_PLATFORM_AFXCTLTOOLBAR_H
#define ZELK_PLATFORM_AFXCTLTOOLBAR_H

#include "platform/afxwin.h"
#include "platform/ctltoolbar.h"

class CToolBarCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetButtonStructSize(int nSize);
  // nNumButtons images from bitmap resource nBitmapID of the module, or
  // from a bitmap handle; the index of the first, or -1.
  int AddBitmap(int nNumButtons, UINT nBitmapID);
  int AddBitmapHandle(int nNumButtons, HBITMAP hBitmap);
  BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons);
  BOOL InsertButton(int nIndex, LPTBBUTTON lpButton);
  BOOL DeleteButton(int nIndex);
  BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const;
  int GetButtonCount() const;
  int CommandToIndex(UINT nID) const;
  BOOL EnableButton(int nID, BOOL bEnable = TRUE);
  BOOL CheckButton(int nID, BOOL bCheck = TRUE);
  BOOL PressButton(int nID, BOOL bPress = TRUE);
  BOOL HideButton(int nID, BOOL bHide = TRUE);
  BOOL IsButtonEnabled(int nID) const;
  BOOL IsButtonChecked(int nID) const;
  BOOL IsButtonPressed(int nID) const;
  BOOL IsButtonHidden(int nID) const;
  int GetState(int nID) const;
  BOOL SetState(int nID, UINT nState);
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
  BOOL GetRect(int nID, LPRECT lpRect) const;
  int HitTest(LPPOINT ppt) const;
  BOOL SetBitmapSize(SIZE size);
  BOOL SetButtonSize(SIZE size);
  SIZE GetButtonSize() const;
  void AutoSize();
  HIMAGELIST SetImageList(HIMAGELIST hImageList);
  HIMAGELIST GetImageList() const;
  DWORD SetExtendedStyle(DWORD dwExStyle);
  DWORD GetExtendedStyle() const;
  HWND GetToolTips() const;
  void SetToolTips(HWND hTip);
};

class CAnimateCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // An "AVI" resource of the module that made the control (or, for a name,
  // that failing, a file).
  BOOL Open(LPCSTR lpszFileName);
  BOOL Open(UINT nID);
  BOOL Close();
  // nRep -1 plays forever; nTo (UINT)-1 is the last frame.
  BOOL Play(UINT nFrom, UINT nTo, UINT nRep);
  BOOL Stop();
  BOOL Seek(UINT nTo);
  BOOL IsPlaying() const;
};

#endif
