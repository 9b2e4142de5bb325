// afxctlcommon.h: the class library's objects over the common controls:
// the header, tool tips, the tree view and the date and time picker.
//
// Each object is a CWnd joined to a window of the control's class; its
// members are thin calls of the control's messages (commctrl.h), so a
// subclass can still handle the messages and notifications itself. Image
// lists pass as HIMAGELIST and edit controls as HWND, and texts come back
// as std::string (the A form the controls keep).
#ifndef ZELK_PLATFORM_AFXCTLCOMMON_H
#define ZELK_PLATFORM_AFXCTLCOMMON_H

#include <commctrl.h>

#include <string>

#include "platform/afxwin.h"

class CHeaderCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetItemCount() const;
  int InsertItem(int nPos, HDITEMA* phdi);
  BOOL DeleteItem(int nPos);
  BOOL GetItem(int nPos, HDITEMA* pHeaderItem) const;
  BOOL SetItem(int nPos, HDITEMA* pHeaderItem);
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
  BOOL Layout(HDLAYOUT* pHeaderLayout);
  int HitTest(HDHITTESTINFO* pHeaderHitTestInfo);
  HIMAGELIST SetImageList(HIMAGELIST pImageList);
  HIMAGELIST GetImageList() const;
};

class CToolTipCtrl : public CWnd {
 public:
  // A tip owned by the parent, a pop-up above every window.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  void Activate(BOOL bActivate);
  // A tool: with nIDTool 0 the window itself (registered under its parent),
  // else a rectangle of the window with that id.
  BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACKA, LPCRECT lpRectTool = nullptr,
               UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  // Fills the tool's fields (not its text); FALSE when there is no such tool.
  BOOL GetToolInfo(TOOLINFOA* pToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void SetToolInfo(TOOLINFOA* pToolInfo);
  void GetText(std::string& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  BOOL HitTest(CWnd* pWnd, POINT pt, TOOLINFOA* pToolInfo) const;
  int GetToolCount() const;
  void RelayEvent(LPMSG lpMsg);
  void SetDelayTime(UINT nDelay);
  void SetDelayTime(DWORD dwDuration, int iTime);
  int GetDelayTime(DWORD dwDuration) const;
  int SetMaxTipWidth(int iWidth);
  int GetMaxTipWidth() const;
  void SetTipBkColor(COLORREF clr);
  void SetTipTextColor(COLORREF clr);
  COLORREF GetTipBkColor() const;
  COLORREF GetTipTextColor() const;
  void SetMargin(LPRECT lprc);
  void GetMargin(LPRECT lprc) const;
  void Pop();
  void Update();

 private:
  TOOLINFOA ToolFor(CWnd* pWnd, UINT_PTR nIDTool) const;
};

class CTreeCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  HTREEITEM InsertItem(LPTVINSERTSTRUCTA lpInsertStruct);
  HTREEITEM InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                       LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST);
  BOOL DeleteItem(HTREEITEM hItem);
  BOOL DeleteAllItems();
  BOOL Expand(HTREEITEM hItem, UINT nCode);

  BOOL GetItem(TVITEMA* pItem) const;
  BOOL SetItem(TVITEMA* pItem);
  BOOL SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
               UINT nStateMask, LPARAM lParam);
  std::string GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCSTR lpszItem);
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  // Check boxes: state image 2 is checked, 1 unchecked.
  BOOL GetCheck(HTREEITEM hItem) const;
  BOOL SetCheck(HTREEITEM hItem, BOOL fCheck = TRUE);

  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
  HTREEITEM GetChildItem(HTREEITEM hItem) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetParentItem(HTREEITEM hItem) const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetSelectedItem() const;
  HTREEITEM GetFirstVisibleItem() const;
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const;
  HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const;
  HTREEITEM GetDropHilightItem() const;
  BOOL Select(HTREEITEM hItem, UINT nCode);
  BOOL SelectItem(HTREEITEM hItem);
  BOOL SelectDropTarget(HTREEITEM hItem);
  BOOL SelectSetFirstVisible(HTREEITEM hItem);
  BOOL EnsureVisible(HTREEITEM hItem);

  HTREEITEM HitTest(POINT pt, UINT* pFlags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const;
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
  UINT GetCount() const;
  UINT GetVisibleCount() const;
  UINT GetIndent() const;
  void SetIndent(UINT nIndent);
  int GetItemHeight() const;
  int SetItemHeight(int cyHeight);
  COLORREF SetBkColor(COLORREF clr);
  COLORREF SetTextColor(COLORREF clr);
  HIMAGELIST GetImageList(int nImageList) const;
  HIMAGELIST SetImageList(HIMAGELIST pImageList, int nImageListType);

  HWND EditLabel(HTREEITEM hItem);
  HWND GetEditControl() const;
  BOOL EndEditLabelNow(BOOL fCancelWithoutSave);
};

class CDateTimeCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL SetFormat(LPCSTR pstrFormat);
  // GDT_VALID with the value, or GDT_NONE.
  DWORD GetTime(LPSYSTEMTIME pTimeDest) const;
  // A null time clears the value (DTS_SHOWNONE only).
  BOOL SetTime(const SYSTEMTIME* pTimeNew = nullptr);
  // GDTR_MIN and GDTR_MAX for the limits there are.
  DWORD GetRange(LPSYSTEMTIME pMinRange, LPSYSTEMTIME pMaxRange) const;
  // A null limit is none.
  BOOL SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange);
};

#endif
