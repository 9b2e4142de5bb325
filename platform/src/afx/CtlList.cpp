/*
 * Wraps the Windows list-view control: calls become LVM_ messages sent synchronously to m_hWnd,
 * and the control holds the rows, columns and selection. The convenience overloads fill a zeroed
 * LVITEMA or LVCOLUMNA and pass it on, with a mask telling the control which fields to read.
 * Selected rows are walked with a POSITION that encodes a row index plus one, so zero can mean the
 * end. The window must exist before the other methods are of use, and row indexes held by a caller
 * go stale after inserting, deleting or sorting.
 */
#include "platform/afxctllist.h"

#include <vector>

namespace {

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageA(hwnd, message, wParam, lParam);
}

}  // namespace

// The window class belongs to the common controls library and must be registered by the time the
// window is created.
BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_LISTVIEWA, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::GetItemCount() const { return (int)Send(m_hWnd, LVM_GETITEMCOUNT); }
int CListCtrl::InsertItem(const LVITEMA* item) { return (int)Send(m_hWnd, LVM_INSERTITEMA, 0, (LPARAM)item); }
int CListCtrl::InsertItem(int nItem, LPCSTR text) { return InsertItem(LVIF_TEXT, nItem, text, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int nItem, LPCSTR text, int nImage) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, text, 0, 0, nImage, 0);
}
// Fields whose mask bit is missing are ignored, which is why the shorter overloads can pass zeros.
// The subitem stays 0, as insertion requires; other columns are filled later through SetItemText.
// Returns the new index, or -1 on failure, and in a sorted list this may differ from nItem.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR text, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
  LVITEMA item = {};
  item.mask = nMask;
  item.iItem = nItem;
  // LVITEMA declares a writable pointer because it also serves for reading; on insertion the
  // control just reads the text.
  item.pszText = (LPSTR)text;
  item.state = nState;
  item.stateMask = nStateMask;
  item.iImage = nImage;
  item.lParam = lParam;
  return InsertItem(&item);
}
BOOL CListCtrl::DeleteItem(int nItem) { return (BOOL)Send(m_hWnd, LVM_DELETEITEM, (WPARAM)nItem); }
BOOL CListCtrl::DeleteAllItems() { return (BOOL)Send(m_hWnd, LVM_DELETEALLITEMS); }
BOOL CListCtrl::GetItem(LVITEMA* item) const { return (BOOL)Send(m_hWnd, LVM_GETITEMA, 0, (LPARAM)item); }
BOOL CListCtrl::SetItem(const LVITEMA* item) { return (BOOL)Send(m_hWnd, LVM_SETITEMA, 0, (LPARAM)item); }
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR text, int nImage, UINT nState, UINT nStateMask,
                        LPARAM lParam) {
  LVITEMA item = {};
  item.mask = nMask;
  item.iItem = nItem;
  item.iSubItem = nSubItem;
  item.pszText = (LPSTR)text;
  item.iImage = nImage;
  item.state = nState;
  // State bits change where stateMask has a 1, so a state passed with a zero mask has no effect.
  item.stateMask = nStateMask;
  item.lParam = lParam;
  return SetItem(&item);
}

std::string CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // The control keeps at most 1024 characters a text.
  std::vector<char> buffer(1025, 0);
  GetItemText(nItem, nSubItem, buffer.data(), (int)buffer.size());
  // Builds the string up to the first null, so the unused rest of the buffer is dropped.
  return buffer.data();
}
int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR text, int nLen) const {
  LVITEMA item = {};
  item.iSubItem = nSubItem;
  item.pszText = text;
  item.cchTextMax = nLen;
  // Leaves an empty string in the buffer if the control writes nothing, for example for a bad row.
  if (text && nLen > 0) text[0] = 0;
  return (int)Send(m_hWnd, LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR text) {
  LVITEMA item = {};
  item.iSubItem = nSubItem;
  item.pszText = (LPSTR)text;
  return (BOOL)Send(m_hWnd, LVM_SETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}
// Returns 0 both for a failed read and for a row whose stored value is 0.
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR data) {
  // The value belongs to the whole row, so the subitem must be 0. With LVIF_PARAM alone in the
  // mask, the null text and zero state leave the row's other attributes untouched.
  return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, (LPARAM)data);
}
UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
  return (UINT)Send(m_hWnd, LVM_GETITEMSTATE, (WPARAM)nItem, (LPARAM)nMask);
}
// Bits outside nMask keep their value, and row -1 addresses all rows. So row -1 with state 0 and
// mask LVIS_SELECTED clears the whole selection.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEMA item = {};
  item.state = nState;
  item.stateMask = nMask;
  return (BOOL)Send(m_hWnd, LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&item);
}
BOOL CListCtrl::SetItemCount(int nItems) { return (BOOL)Send(m_hWnd, LVM_SETITEMCOUNT, (WPARAM)nItems); }

// The search begins after nItem, which is itself excluded; -1 starts at the first row. Returns -1
// when nothing matches.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  return (int)Send(m_hWnd, LVM_GETNEXTITEM, (WPARAM)nItem, MAKELPARAM(nFlags, 0));
}
UINT CListCtrl::GetSelectedCount() const { return (UINT)Send(m_hWnd, LVM_GETSELECTEDCOUNT); }
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  // Adding one makes room for a null position: row 0 becomes 1, and the -1 of a failed search
  // becomes 0.
  return (POSITION)(intptr_t)(GetNextItem(-1, LVNI_SELECTED) + 1);
}
// Returns the row that pos stands for and moves pos to the next selected one. With rows 2 and 5
// selected, pos starts at 3; the first call returns 2 and sets pos to 6, the second returns 5 and
// sets it to null. Stop at null, because a further call returns -1. The next row is looked up
// before returning, so changing the selection inside the loop can alter the walk.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int index = (int)(intptr_t)pos - 1;
  pos = (POSITION)(intptr_t)(GetNextItem(index, LVNI_SELECTED) + 1);
  return index;
}
int CListCtrl::GetSelectionMark() const { return (int)Send(m_hWnd, LVM_GETSELECTIONMARK); }
int CListCtrl::SetSelectionMark(int iIndex) { return (int)Send(m_hWnd, LVM_SETSELECTIONMARK, 0, (LPARAM)iIndex); }

int CListCtrl::InsertColumn(int nCol, const LVCOLUMNA* column) {
  return (int)Send(m_hWnd, LVM_INSERTCOLUMNA, (WPARAM)nCol, (LPARAM)column);
}
int CListCtrl::InsertColumn(int nCol, LPCSTR heading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_FMT;
  column.pszText = (LPSTR)heading;
  column.fmt = nFormat;
  // A negative width or subitem leaves its mask bit clear, so the control applies its own default
  // instead of reading the field.
  if (nWidth >= 0) {
    column.mask |= LVCF_WIDTH;
    column.cx = nWidth;
  }
  if (nSubItem >= 0) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &column);
}
BOOL CListCtrl::DeleteColumn(int nCol) { return (BOOL)Send(m_hWnd, LVM_DELETECOLUMN, (WPARAM)nCol); }
BOOL CListCtrl::GetColumn(int nCol, LVCOLUMNA* column) const {
  return (BOOL)Send(m_hWnd, LVM_GETCOLUMNA, (WPARAM)nCol, (LPARAM)column);
}
BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMNA* column) {
  return (BOOL)Send(m_hWnd, LVM_SETCOLUMNA, (WPARAM)nCol, (LPARAM)column);
}
int CListCtrl::GetColumnWidth(int nCol) const { return (int)Send(m_hWnd, LVM_GETCOLUMNWIDTH, (WPARAM)nCol); }
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  return (BOOL)Send(m_hWnd, LVM_SETCOLUMNWIDTH, (WPARAM)nCol, MAKELPARAM(cx, 0));
}
HWND CListCtrl::GetHeaderCtrl() const { return (HWND)Send(m_hWnd, LVM_GETHEADER); }

HIMAGELIST CListCtrl::GetImageList(int nImageList) const {
  return (HIMAGELIST)Send(m_hWnd, LVM_GETIMAGELIST, (WPARAM)nImageList);
}
// Returns the previous list, which the caller then has to deal with. The control destroys its
// image lists along with itself unless it has the LVS_SHAREIMAGELISTS style.
HIMAGELIST CListCtrl::SetImageList(HIMAGELIST list, int nImageListType) {
  return (HIMAGELIST)Send(m_hWnd, LVM_SETIMAGELIST, (WPARAM)nImageListType, (LPARAM)list);
}
COLORREF CListCtrl::GetBkColor() const { return (COLORREF)Send(m_hWnd, LVM_GETBKCOLOR); }
BOOL CListCtrl::SetBkColor(COLORREF cr) { return (BOOL)Send(m_hWnd, LVM_SETBKCOLOR, 0, (LPARAM)cr); }
COLORREF CListCtrl::GetTextColor() const { return (COLORREF)Send(m_hWnd, LVM_GETTEXTCOLOR); }
BOOL CListCtrl::SetTextColor(COLORREF cr) { return (BOOL)Send(m_hWnd, LVM_SETTEXTCOLOR, 0, (LPARAM)cr); }
COLORREF CListCtrl::GetTextBkColor() const { return (COLORREF)Send(m_hWnd, LVM_GETTEXTBKCOLOR); }
BOOL CListCtrl::SetTextBkColor(COLORREF cr) { return (BOOL)Send(m_hWnd, LVM_SETTEXTBKCOLOR, 0, (LPARAM)cr); }
DWORD CListCtrl::GetExtendedStyle() const { return (DWORD)Send(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE); }
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  // A zero wParam means no mask, so the given value replaces all extended styles. To add one,
  // combine it with GetExtendedStyle first. The previous styles are returned.
  return (DWORD)Send(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)style);
}

// The callback receives the lParam values of two rows, not their indexes, followed by data. Rows
// therefore need a meaningful value from InsertItem or SetItemData before sorting.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
  return (BOOL)Send(m_hWnd, LVM_SORTITEMS, (WPARAM)data, (LPARAM)compare);
}
int CListCtrl::FindItem(const LVFINDINFOA* info, int nStart) const {
  return (int)Send(m_hWnd, LVM_FINDITEMA, (WPARAM)nStart, (LPARAM)info);
}
int CListCtrl::HitTest(LVHITTESTINFO* info) const { return (int)Send(m_hWnd, LVM_HITTEST, 0, (LPARAM)info); }
int CListCtrl::HitTest(POINT pt, UINT* pFlags) const {
  LVHITTESTINFO info = {};
  info.pt = pt;
  int index = HitTest(&info);
  // The flags tell which part of the row, or which side outside the control, was hit. They are
  // filled in even when the index is -1.
  if (pFlags) *pFlags = info.flags;
  return index;
}
int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) { return (int)Send(m_hWnd, LVM_SUBITEMHITTEST, 0, (LPARAM)info); }
BOOL CListCtrl::GetItemRect(int nItem, LPRECT rect, UINT nCode) const {
  if (!rect) return FALSE;
  // The rectangle carries input as well: the control reads from left which part is wanted, such as
  // LVIR_BOUNDS, then overwrites all four fields. It must be set before the send.
  rect->left = (LONG)nCode;
  return (BOOL)Send(m_hWnd, LVM_GETITEMRECT, (WPARAM)nItem, (LPARAM)rect);
}
BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const {
  // Here too the rectangle carries the request: top names the column's subitem and left the area.
  // Both are replaced by the resulting coordinates.
  ref.top = iSubItem;
  ref.left = nArea;
  return (BOOL)Send(m_hWnd, LVM_GETSUBITEMRECT, (WPARAM)iItem, (LPARAM)&ref);
}
BOOL CListCtrl::GetItemPosition(int nItem, LPPOINT point) const {
  return (BOOL)Send(m_hWnd, LVM_GETITEMPOSITION, (WPARAM)nItem, (LPARAM)point);
}
// With bPartialOK non-zero, a row that is partly visible already counts and no scrolling takes
// place.
BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
  return (BOOL)Send(m_hWnd, LVM_ENSUREVISIBLE, (WPARAM)nItem, (LPARAM)bPartialOK);
}
BOOL CListCtrl::Scroll(SIZE size) { return (BOOL)Send(m_hWnd, LVM_SCROLL, (WPARAM)size.cx, (LPARAM)size.cy); }
BOOL CListCtrl::Arrange(UINT nCode) { return (BOOL)Send(m_hWnd, LVM_ARRANGE, (WPARAM)nCode); }
BOOL CListCtrl::RedrawItems(int nFirst, int nLast) {
  return (BOOL)Send(m_hWnd, LVM_REDRAWITEMS, (WPARAM)nFirst, (LPARAM)nLast);
}
BOOL CListCtrl::Update(int nItem) { return (BOOL)Send(m_hWnd, LVM_UPDATE, (WPARAM)nItem); }
int CListCtrl::GetTopIndex() const { return (int)Send(m_hWnd, LVM_GETTOPINDEX); }
// Counts rows that fit fully in the visible area in list or report view, not the rows currently
// present.
int CListCtrl::GetCountPerPage() const { return (int)Send(m_hWnd, LVM_GETCOUNTPERPAGE); }
int CListCtrl::GetStringWidth(LPCSTR text) const { return (int)Send(m_hWnd, LVM_GETSTRINGWIDTHA, 0, (LPARAM)text); }

// The control must have the focus before label editing starts. The returned edit window belongs to
// the control, which destroys it when editing ends, so do not keep or destroy the handle.
HWND CListCtrl::EditLabel(int nItem) { return (HWND)Send(m_hWnd, LVM_EDITLABELA, (WPARAM)nItem); }
HWND CListCtrl::GetEditControl() const { return (HWND)Send(m_hWnd, LVM_GETEDITCONTROL); }
void CListCtrl::CancelEditLabel() { Send(m_hWnd, LVM_CANCELEDITLABEL); }
