// afxctllist.h: the class library's object over the list view
// ("SysListView32", platform/ctllistview.h).
//
// CListCtrl is a CWnd joined to a list view; its members are thin calls of
// the control's messages, so a subclass can still handle the messages and
// notifications itself. As with the other common-control objects, image
// lists pass as HIMAGELIST, the header and the label editor as HWND, and
// texts come back as std::string. A selection walk uses POSITION as the
// class library does: the index of the next selected item plus one, 0 at
// the end.
#ifndef ZELK_PLATFORM_AFXCTLLIST_H
#define ZELK_PLATFORM_AFXCTLLIST_H

#include <string>

#include "platform/afxwin.h"
#include "platform/ctllistview.h"

#ifndef ZELK_AFX_POSITION_DEFINED
#define ZELK_AFX_POSITION_DEFINED
struct __POSITION {};
typedef __POSITION* POSITION;
#endif

class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetItemCount() const;
  int InsertItem(const LVITEMA* pItem);
  int InsertItem(int nItem, LPCSTR lpszItem);
  int InsertItem(int nItem, LPCSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  BOOL GetItem(LVITEMA* pItem) const;
  BOOL SetItem(const LVITEMA* pItem);
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  std::string GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  UINT GetItemState(int nItem, UINT nMask) const;
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  BOOL SetItemCount(int nItems);

  int GetNextItem(int nItem, int nFlags) const;
  UINT GetSelectedCount() const;
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& pos) const;
  int GetSelectionMark() const;
  int SetSelectionMark(int iIndex);

  int InsertColumn(int nCol, const LVCOLUMNA* pColumn);
  int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  BOOL GetColumn(int nCol, LVCOLUMNA* pColumn) const;
  BOOL SetColumn(int nCol, const LVCOLUMNA* pColumn);
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);
  HWND GetHeaderCtrl() const;

  HIMAGELIST GetImageList(int nImageList) const;
  HIMAGELIST SetImageList(HIMAGELIST hImageList, int nImageListType);
  COLORREF GetBkColor() const;
  BOOL SetBkColor(COLORREF cr);
  COLORREF GetTextColor() const;
  BOOL SetTextColor(COLORREF cr);
  COLORREF GetTextBkColor() const;
  BOOL SetTextBkColor(COLORREF cr);
  DWORD GetExtendedStyle() const;
  DWORD SetExtendedStyle(DWORD dwNewStyle);

  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
  int FindItem(const LVFINDINFOA* pFindInfo, int nStart = -1) const;
  int HitTest(LVHITTESTINFO* pHitTestInfo) const;
  int HitTest(POINT pt, UINT* pFlags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* pInfo);
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const;
  BOOL GetItemPosition(int nItem, LPPOINT lpPoint) const;
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL Scroll(SIZE size);
  BOOL Arrange(UINT nCode);
  BOOL RedrawItems(int nFirst, int nLast);
  BOOL Update(int nItem);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  int GetStringWidth(LPCSTR lpsz) const;

  HWND EditLabel(int nItem);
  HWND GetEditControl() const;
  void CancelEditLabel();
};

#endif
