// afxctlbasic.h: the class library's objects for the basic standard
// controls: CButton, CStatic and CScrollBar.
//
// Each is a CWnd whose Create makes a window of the standard class
// ("Button", "Static", "ScrollBar") as a child of the given parent; the
// other members are thin calls of the control's messages (BM_, STM_, SBM_
// and the SB_CTL scroll calls). A control taken over with SubclassWindow
// or SubclassDlgItem works the same, so a dialog's controls can be driven
// through these objects.
#ifndef ZELK_PLATFORM_AFXCTLBASIC_H
#define ZELK_PLATFORM_AFXCTLBASIC_H

#include "platform/afxwin.h"

class CButton : public CWnd {
 public:
  CButton() = default;
  // A "Button" child with the caption, style (WS_CHILD added) and id.
  virtual BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  UINT GetState() const;        // BM_GETSTATE: check | BST_PUSHED | BST_FOCUS
  void SetState(BOOL bHighlight);
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetButtonStyle() const;  // the button type (BS_TYPEMASK bits)
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;

  // An owner-drawn button (BS_OWNERDRAW) is drawn here: the parent's
  // WM_DRAWITEM for it is reflected to the button. Draws nothing by default.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CStatic : public CWnd {
 public:
  CStatic() = default;
  // A "Static" child with the text, style (WS_CHILD added) and id (default
  // 0xFFFF, the id of static controls that nobody addresses).
  virtual BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);

  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;

  // An owner-drawn static control (SS_OWNERDRAW) is drawn here, as CButton's.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CScrollBar : public CWnd {
 public:
  CScrollBar() = default;
  // A "ScrollBar" child (SBS_HORZ or SBS_VERT in dwStyle; WS_CHILD added).
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetScrollPos() const;
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void ShowScrollBar(BOOL bShow = TRUE);
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH);
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  // The highest position the thumb can reach: max - (page - 1).
  int GetScrollLimit();
};

#endif
