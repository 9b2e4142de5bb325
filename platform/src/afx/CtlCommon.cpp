/*
 * Wraps the header, tooltip, tree view and date picker common controls, turning each method into a
 * window message sent to m_hWnd and casting the reply. The control keeps the items, texts and
 * settings, so the window must be created before the other methods are of use. Methods that need a
 * structure build it zeroed on the stack, fill in the fields the message reads and copy results
 * out afterwards. The tooltip methods share one way of identifying a tool, and the tree's
 * convenience overloads funnel into a single insert and a single set call.
 */
#include "platform/afxctlcommon.h"

#include <cstring>
#include <vector>

namespace {

// The defaulted parameters let messages without arguments be sent with explicit zeros.
// SendMessageA returns only once the control has answered, which is why callers may pass pointers
// to their own locals.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageA(hwnd, message, wParam, lParam);
}

}  // namespace

// ---- CHeaderCtrl ------------------------------------------------------------

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_HEADERA, nullptr, dwStyle, rect, pParentWnd, nID);
}
int CHeaderCtrl::GetItemCount() const { return (int)Send(m_hWnd, HDM_GETITEMCOUNT); }
int CHeaderCtrl::InsertItem(int nPos, HDITEMA* phdi) { return (int)Send(m_hWnd, HDM_INSERTITEMA, nPos, (LPARAM)phdi); }
BOOL CHeaderCtrl::DeleteItem(int nPos) { return (BOOL)Send(m_hWnd, HDM_DELETEITEM, nPos); }
// The caller sets the item's mask first, since it selects which fields the control fills in;
// SetItem reads it the same way.
BOOL CHeaderCtrl::GetItem(int nPos, HDITEMA* item) const { return (BOOL)Send(m_hWnd, HDM_GETITEMA, nPos, (LPARAM)item); }
BOOL CHeaderCtrl::SetItem(int nPos, HDITEMA* item) { return (BOOL)Send(m_hWnd, HDM_SETITEMA, nPos, (LPARAM)item); }
BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
  return (BOOL)Send(m_hWnd, HDM_GETITEMRECT, nIndex, (LPARAM)lpRect);
}
BOOL CHeaderCtrl::Layout(HDLAYOUT* layout) { return (BOOL)Send(m_hWnd, HDM_LAYOUT, 0, (LPARAM)layout); }
int CHeaderCtrl::HitTest(HDHITTESTINFO* info) { return (int)Send(m_hWnd, HDM_HITTEST, 0, (LPARAM)info); }
HIMAGELIST CHeaderCtrl::SetImageList(HIMAGELIST list) {
  return (HIMAGELIST)Send(m_hWnd, HDM_SETIMAGELIST, 0, (LPARAM)list);
}
HIMAGELIST CHeaderCtrl::GetImageList() const { return (HIMAGELIST)Send(m_hWnd, HDM_GETIMAGELIST); }

// ---- CToolTipCtrl -------------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  // A tooltip is a popup, so the parent window becomes its owner rather than a container that
  // clips it. The default positions are placeholders, as the control places itself when it shows a
  // tip.
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : 0, 0);
}

// Builds the key by which the control finds a tool: the pair of hwnd and uId. Adding, changing and
// deleting must pass the same window and ID, or the key will not match. A tool added with ID 0 is
// therefore found again only with ID 0.
TOOLINFOA CToolTipCtrl::ToolFor(CWnd* pWnd, UINT_PTR nIDTool) const {
  TOOLINFOA ti = {};
  ti.cbSize = sizeof ti;
  HWND hwnd = pWnd ? pWnd->m_hWnd : 0;
  if (nIDTool == 0) {
    // With ID 0 the whole window is the tool: its handle serves as the ID, the flag says so, and
    // its parent is recorded as the owning window.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = ::GetParent(hwnd);
    ti.uId = (UINT_PTR)hwnd;
  } else {
    // With a nonzero ID the tool is an area inside pWnd, so pWnd itself is the owning window and
    // several tools can share it.
    ti.hwnd = hwnd;
    ti.uId = nIDTool;
  }
  return ti;
}

void CToolTipCtrl::Activate(BOOL bActivate) { Send(m_hWnd, TTM_ACTIVATE, bActivate); }

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFOA ti = ToolFor(pWnd, nIDTool);
  // Without a rectangle the field stays all zero. That suits a tool that is a whole window, which
  // needs no area; a tool with its own ID needs one to be hit.
  if (lpRectTool) ti.rect = *lpRectTool;
  // The structure is shared with messages that write text, so its pointer is not const; the cast
  // only satisfies that type.
  ti.lpszText = (LPSTR)lpszText;
  return (BOOL)Send(m_hWnd, TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFOA ti = ToolFor(pWnd, nIDTool);
  Send(m_hWnd, TTM_DELTOOLA, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFOA* pToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const {
  // The structure is then wholly overwritten with the key, so the caller need not prepare anything
  // in it, cbSize included.
  if (!pToolInfo) return FALSE;
  *pToolInfo = ToolFor(pWnd, nIDTool);
  return (BOOL)Send(m_hWnd, TTM_GETTOOLINFOA, 0, (LPARAM)pToolInfo);
}

// Unlike its neighbours this does not build the key: the caller supplies a complete structure,
// with cbSize, hwnd and uId set. One filled by GetToolInfo can be edited and passed back.
void CToolTipCtrl::SetToolInfo(TOOLINFOA* pToolInfo) { Send(m_hWnd, TTM_SETTOOLINFOA, 0, (LPARAM)pToolInfo); }

void CToolTipCtrl::GetText(std::string& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  TOOLINFOA ti = ToolFor(pWnd, nIDTool);
  // Room for 1024 characters and a terminator. The zero fill makes str come out empty when the
  // control writes nothing, for example for an unknown tool.
  std::vector<char> buffer(1025, '\0');
  ti.lpszText = buffer.data();
  Send(m_hWnd, TTM_GETTEXTA, buffer.size(), (LPARAM)&ti);
  str = buffer.data();
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFOA ti = ToolFor(pWnd, nIDTool);
  ti.lpszText = (LPSTR)lpszText;
  Send(m_hWnd, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  TOOLINFOA ti = ToolFor(pWnd, nIDTool);
  // A null rectangle is sent as an empty one, not as a request to keep the old area.
  if (lpRect) ti.rect = *lpRect;
  Send(m_hWnd, TTM_NEWTOOLRECTA, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::HitTest(CWnd* pWnd, POINT pt, TOOLINFOA* pToolInfo) const {
  TTHITTESTINFOA hit = {};
  hit.hwnd = pWnd ? pWnd->m_hWnd : 0;
  hit.pt = pt;
  // The size must be set on the inner structure, as the control checks that one before filling it
  // in.
  hit.ti.cbSize = sizeof hit.ti;
  BOOL found = (BOOL)Send(m_hWnd, TTM_HITTESTA, 0, (LPARAM)&hit);
  // On a miss the caller's structure is left untouched, so its contents mean something only after
  // TRUE.
  if (found && pToolInfo) *pToolInfo = hit.ti;
  return found;
}

int CToolTipCtrl::GetToolCount() const { return (int)Send(m_hWnd, TTM_GETTOOLCOUNT); }
void CToolTipCtrl::RelayEvent(LPMSG lpMsg) { Send(m_hWnd, TTM_RELAYEVENT, 0, (LPARAM)lpMsg); }
// TTDT_AUTOMATIC sets the initial, reshow and display delays together from the one value; the
// overload below sets a single kind.
void CToolTipCtrl::SetDelayTime(UINT nDelay) { Send(m_hWnd, TTM_SETDELAYTIME, TTDT_AUTOMATIC, (LPARAM)nDelay); }
void CToolTipCtrl::SetDelayTime(DWORD dwDuration, int iTime) {
  // Despite its name, dwDuration is the TTDT_ kind of delay and iTime is the time in milliseconds.
  // Only the low 16 bits of iTime are sent, so 70000 would arrive as 4464.
  Send(m_hWnd, TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0));
}
int CToolTipCtrl::GetDelayTime(DWORD dwDuration) const { return (int)Send(m_hWnd, TTM_GETDELAYTIME, dwDuration); }
int CToolTipCtrl::SetMaxTipWidth(int iWidth) { return (int)Send(m_hWnd, TTM_SETMAXTIPWIDTH, 0, iWidth); }
int CToolTipCtrl::GetMaxTipWidth() const { return (int)Send(m_hWnd, TTM_GETMAXTIPWIDTH); }
void CToolTipCtrl::SetTipBkColor(COLORREF clr) { Send(m_hWnd, TTM_SETTIPBKCOLOR, clr); }
void CToolTipCtrl::SetTipTextColor(COLORREF clr) { Send(m_hWnd, TTM_SETTIPTEXTCOLOR, clr); }
COLORREF CToolTipCtrl::GetTipBkColor() const { return (COLORREF)Send(m_hWnd, TTM_GETTIPBKCOLOR); }
COLORREF CToolTipCtrl::GetTipTextColor() const { return (COLORREF)Send(m_hWnd, TTM_GETTIPTEXTCOLOR); }
void CToolTipCtrl::SetMargin(LPRECT lprc) { Send(m_hWnd, TTM_SETMARGIN, 0, (LPARAM)lprc); }
void CToolTipCtrl::GetMargin(LPRECT lprc) const { Send(m_hWnd, TTM_GETMARGIN, 0, (LPARAM)lprc); }
void CToolTipCtrl::Pop() { Send(m_hWnd, TTM_POP); }
void CToolTipCtrl::Update() { Send(m_hWnd, TTM_UPDATE); }

// ---- CTreeCtrl ----------------------------------------------------------------

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TREEVIEWA, nullptr, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCTA in) { return (HTREEITEM)Send(m_hWnd, TVM_INSERTITEMA, 0, (LPARAM)in); }

// The two shorter text overloads end up here, and this one passes the finished structure to the
// message overload.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCTA in = {};
  in.hParent = hParent;
  in.hInsertAfter = hInsertAfter;
  // The mask decides which of the fields below the control reads, so values not named in it are
  // ignored whatever they hold.
  in.item.mask = nMask;
  in.item.pszText = (LPSTR)lpszItem;
  in.item.iImage = nImage;
  in.item.iSelectedImage = nSelectedImage;
  in.item.state = nState;
  in.item.stateMask = nStateMask;
  in.item.lParam = lParam;
  return InsertItem(&in);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  // The zeros for images, state and data are fillers: TVIF_TEXT alone leaves them unread.
  return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                    hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) { return (BOOL)Send(m_hWnd, TVM_DELETEITEM, 0, (LPARAM)hItem); }
// TVI_ROOT is a special handle standing for the invisible root, and deleting it empties the tree.
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }
BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) { return (BOOL)Send(m_hWnd, TVM_EXPAND, nCode, (LPARAM)hItem); }
BOOL CTreeCtrl::GetItem(TVITEMA* pItem) const { return (BOOL)Send(m_hWnd, TVM_GETITEMA, 0, (LPARAM)pItem); }
BOOL CTreeCtrl::SetItem(TVITEMA* pItem) { return (BOOL)Send(m_hWnd, TVM_SETITEMA, 0, (LPARAM)pItem); }

// The setters for text, state, data and images all go through here, each naming just its own field
// in nMask. The zeros they pass for the rest therefore do not overwrite anything in the item.
BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  TVITEMA item = {};
  item.hItem = hItem;
  // The handle flag is added here so that callers need not include it in nMask.
  item.mask = nMask | TVIF_HANDLE;
  item.pszText = (LPSTR)lpszItem;
  item.iImage = nImage;
  item.iSelectedImage = nSelectedImage;
  item.state = nState;
  item.stateMask = nStateMask;
  item.lParam = lParam;
  return SetItem(&item);
}

std::string CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  std::vector<char> buffer(1025, '\0');
  TVITEMA item = {};
  item.hItem = hItem;
  item.mask = TVIF_TEXT | TVIF_HANDLE;
  item.pszText = buffer.data();
  // The size counts the terminator, so at most 1024 characters of a longer text come back.
  item.cchTextMax = (int)buffer.size();
  // An invalid item gives the same empty string as an item without text.
  if (!GetItem(&item)) return std::string();
  return buffer.data();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem) {
  return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
  TVITEMA item = {};
  item.hItem = hItem;
  item.mask = TVIF_STATE | TVIF_HANDLE;
  item.stateMask = nStateMask;
  if (!GetItem(&item)) return 0;
  // The reply may carry state bits that were not asked for, so they are masked off. A result of 0
  // means either that none of the bits is set or that the item could not be read.
  return item.state & nStateMask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
  // Only bits in nStateMask change: TVIS_BOLD in the mask with a state of 0 clears bold and leaves
  // the selection alone.
  return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEMA item = {};
  item.hItem = hItem;
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  // A failed read looks the same as stored data of 0.
  if (!GetItem(&item)) return 0;
  return (DWORD_PTR)item.lParam;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, (LPARAM)dwData);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  TVITEMA item = {};
  item.hItem = hItem;
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  // On failure both references keep their earlier values.
  if (!GetItem(&item)) return FALSE;
  nImage = item.iImage;
  nSelectedImage = item.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
  return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0, 0);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEMA item = {};
  item.hItem = hItem;
  item.mask = TVIF_CHILDREN | TVIF_HANDLE;
  if (!GetItem(&item)) return FALSE;
  // cChildren can be set by the application to show an expand button before children exist, so
  // either sign counts. TRUE thus does not promise that GetChildItem finds an item.
  return item.cChildren != 0 || GetChildItem(hItem) != 0;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const {
  // The state image index sits in bits 12 to 15, where 1 is the unchecked box and 2 the checked
  // one: 0x2000 >> 12 is 2. An item without a box has index 0 and reads as unchecked.
  return (GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12) == 2;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck) {
  // The index is shifted back into place, 2 becoming 0x2000 and 1 becoming 0x1000. The mask covers
  // the whole index, so the old one is replaced and not merged.
  return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), TVIS_STATEIMAGEMASK);
}

// All the relation getters below use this one message, with a TVGN_ code choosing the direction. A
// null result means there is no such item, which ends a walk over siblings.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
  return (HTREEITEM)Send(m_hWnd, TVM_GETNEXTITEM, nCode, (LPARAM)hItem);
}
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
// The root, selection, first visible and drop target codes describe the tree as a whole, so no
// starting item is given.
HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(0, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(0, TVGN_CARET); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return GetNextItem(0, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE); }
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return GetNextItem(0, TVGN_DROPHILITE); }
// The code decides the effect: TVGN_CARET moves the selection, TVGN_DROPHILITE only draws the drop
// highlight, and TVGN_FIRSTVISIBLE scrolls without selecting.
BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) { return (BOOL)Send(m_hWnd, TVM_SELECTITEM, nCode, (LPARAM)hItem); }
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) { return Select(hItem, TVGN_DROPHILITE); }
BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hItem) { return Select(hItem, TVGN_FIRSTVISIBLE); }
BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) { return (BOOL)Send(m_hWnd, TVM_ENSUREVISIBLE, 0, (LPARAM)hItem); }

HTREEITEM CTreeCtrl::HitTest(POINT pt, UINT* pFlags) const {
  TVHITTESTINFO hit = {};
  hit.pt = pt;
  // The point is in client coordinates of the tree. The call picks the structure overload, whose
  // message also writes the flags that are read next.
  HTREEITEM item = HitTest(&hit);
  if (pFlags) *pFlags = hit.flags;
  return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const { return (HTREEITEM)Send(m_hWnd, TVM_HITTEST, 0, (LPARAM)info); }

// lpRect works both ways: the item handle goes in through its first bytes and the rectangle comes
// back over them. After FALSE it may still hold the handle's bytes, so its numbers must not be
// used as coordinates.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
  if (!lpRect) return FALSE;
  *lpRect = RECT{};
  std::memcpy(lpRect, &hItem, sizeof hItem);  // the message takes the item in the rectangle
  return (BOOL)Send(m_hWnd, TVM_GETITEMRECT, bTextOnly, (LPARAM)lpRect);
}

UINT CTreeCtrl::GetCount() const { return (UINT)Send(m_hWnd, TVM_GETCOUNT); }
UINT CTreeCtrl::GetVisibleCount() const { return (UINT)Send(m_hWnd, TVM_GETVISIBLECOUNT); }
UINT CTreeCtrl::GetIndent() const { return (UINT)Send(m_hWnd, TVM_GETINDENT); }
void CTreeCtrl::SetIndent(UINT nIndent) { Send(m_hWnd, TVM_SETINDENT, nIndent); }
int CTreeCtrl::GetItemHeight() const { return (int)Send(m_hWnd, TVM_GETITEMHEIGHT); }
int CTreeCtrl::SetItemHeight(int cyHeight) { return (int)Send(m_hWnd, TVM_SETITEMHEIGHT, (WPARAM)cyHeight); }
COLORREF CTreeCtrl::SetBkColor(COLORREF clr) { return (COLORREF)Send(m_hWnd, TVM_SETBKCOLOR, 0, (LPARAM)clr); }
COLORREF CTreeCtrl::SetTextColor(COLORREF clr) { return (COLORREF)Send(m_hWnd, TVM_SETTEXTCOLOR, 0, (LPARAM)clr); }
HIMAGELIST CTreeCtrl::GetImageList(int nImageList) const { return (HIMAGELIST)Send(m_hWnd, TVM_GETIMAGELIST, nImageList); }
HIMAGELIST CTreeCtrl::SetImageList(HIMAGELIST list, int type) {
  return (HIMAGELIST)Send(m_hWnd, TVM_SETIMAGELIST, type, (LPARAM)list);
}
HWND CTreeCtrl::EditLabel(HTREEITEM hItem) { return (HWND)Send(m_hWnd, TVM_EDITLABELA, 0, (LPARAM)hItem); }
HWND CTreeCtrl::GetEditControl() const { return (HWND)Send(m_hWnd, TVM_GETEDITCONTROL); }
// TRUE drops the text being typed, while FALSE ends the edit and keeps it.
BOOL CTreeCtrl::EndEditLabelNow(BOOL fCancel) { return (BOOL)Send(m_hWnd, TVM_ENDEDITLABELNOW, fCancel); }

// ---- CDateTimeCtrl --------------------------------------------------------------

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(DATETIMEPICK_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CDateTimeCtrl::SetFormat(LPCSTR pstrFormat) { return (BOOL)Send(m_hWnd, DTM_SETFORMATA, 0, (LPARAM)pstrFormat); }
// The reply is a GDT_ code, not a truth value: GDT_VALID is 0, so a plain test for nonzero would
// read success as failure. pTimeDest holds a time only for GDT_VALID.
DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME pTimeDest) const {
  return (DWORD)Send(m_hWnd, DTM_GETSYSTEMTIME, 0, (LPARAM)pTimeDest);
}
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* pTimeNew) {
  // A null time asks for the "no date" state, which applies to pickers created with DTS_SHOWNONE.
  return (BOOL)Send(m_hWnd, DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE, (LPARAM)pTimeNew);
}
DWORD CDateTimeCtrl::GetRange(LPSYSTEMTIME pMinRange, LPSYSTEMTIME pMaxRange) const {
  // The message works on a fixed pair, minimum first and maximum second, so both are fetched even
  // if the caller wants one.
  SYSTEMTIME pair[2] = {};
  DWORD flags = (DWORD)Send(m_hWnd, DTM_GETRANGE, 0, (LPARAM)pair);
  if (pMinRange) *pMinRange = pair[0];
  if (pMaxRange) *pMaxRange = pair[1];
  // GDTR_MIN and GDTR_MAX in the result tell which limits are really set; without its flag an
  // output is not a limit.
  return flags;
}
BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange) {
  SYSTEMTIME pair[2] = {};
  // Each flag marks its half of the pair as valid, which keeps the zeroed entry of an absent limit
  // from being taken as a date.
  DWORD flags = 0;
  if (pMinRange) {
    pair[0] = *pMinRange;
    flags |= GDTR_MIN;
  }
  if (pMaxRange) {
    pair[1] = *pMaxRange;
    flags |= GDTR_MAX;
  }
  return (BOOL)Send(m_hWnd, DTM_SETRANGE, flags, (LPARAM)pair);
}
