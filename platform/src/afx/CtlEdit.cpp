// CEdit, CListBox and CComboBox: each member is the control's message.
#include "platform/afxctledit.h"

namespace {
// SendMessageA returns after the control has handled the message, so callers here can pass
// pointers to locals and read the results straight away. The wnd pointer is dereferenced without a
// check, and strings travel as ANSI text.
LRESULT Send(const CWnd* wnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageA(wnd->m_hWnd, message, wParam, lParam);
}
}  // namespace

// ---- CEdit --------------------------------------------------------------------

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("Edit", "", dwStyle, rect, pParentWnd, nID);
}
BOOL CEdit::CanUndo() const { return (BOOL)Send(this, EM_CANUNDO); }
int CEdit::GetLineCount() const { return (int)Send(this, EM_GETLINECOUNT); }
BOOL CEdit::GetModify() const { return (BOOL)Send(this, EM_GETMODIFY); }
void CEdit::SetModify(BOOL bModified) { Send(this, EM_SETMODIFY, (WPARAM)bModified); }
void CEdit::GetRect(LPRECT lpRect) const { Send(this, EM_GETRECT, 0, (LPARAM)lpRect); }
void CEdit::SetRect(LPCRECT lpRect) { Send(this, EM_SETRECT, 0, (LPARAM)lpRect); }
void CEdit::SetRectNP(LPCRECT lpRect) { Send(this, EM_SETRECTNP, 0, (LPARAM)lpRect); }
// Packs both positions into one value, start in the low word and end in the high word. The control
// answers -1 when either position exceeds 65535; the two-reference overload has no such limit.
DWORD CEdit::GetSel() const { return (DWORD)Send(this, EM_GETSEL); }
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  DWORD start = 0, end = 0;
  // The control writes full 32-bit positions through these pointers, so the packed return value
  // can be ignored.
  Send(this, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  nStartChar = (int)start;
  nEndChar = (int)end;
}
// EM_SETSEL does not bring the caret into view by itself, hence the second message. The caret must
// be scrolled after the selection is set, since the selection decides where it stands. Start 0
// with end -1 selects the whole text, and start -1 drops the selection.
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  Send(this, EM_SETSEL, (WPARAM)nStartChar, (LPARAM)nEndChar);
  if (!bNoScroll) Send(this, EM_SCROLLCARET);
}
void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
  // The casts through short keep -1 meaningful after packing: 0xFFFF0000 unpacks to start 0 and
  // end -1, which selects everything. Without them the end would arrive as 65535, an ordinary
  // position.
  SetSel((int)(short)LOWORD(dwSelection), (int)(short)HIWORD(dwSelection), bNoScroll);
}
// With nothing selected, the text goes in at the caret. A zero bCanUndo means the replacement
// cannot be undone.
void CEdit::ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo) {
  Send(this, EM_REPLACESEL, (WPARAM)bCanUndo, (LPARAM)lpszNewText);
}
// Copies one line and returns the number of characters copied. EM_GETLINE adds no terminating
// null, so the caller has to rely on the returned count. A line number past the end gives 0, as
// does a null buffer or a length below 1.
int CEdit::GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const {
  if (!lpszBuffer || nMaxLength <= 0) return 0;
  // The message reads its room from the buffer's first word, which a
  // buffer of one character cannot hold.
  if (nMaxLength < 2) {
    // Two bytes hold the WORD that states the room, here 1. The control then overwrites it with at
    // most one character, which is copied out if there was one, so the caller's single byte is not
    // overrun.
    char room[2];
    *(WORD*)room = 1;
    int n = (int)Send(this, EM_GETLINE, (WPARAM)nIndex, (LPARAM)room);
    if (n > 0) lpszBuffer[0] = room[0];
    return n;
  }
  *(WORD*)lpszBuffer = (WORD)(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
  // The same buffer serves as input and output: its first word must hold the capacity before the
  // send, and the line's text replaces it. The capacity is capped at 65535 because a larger number
  // would be cut to its low 16 bits; 65536 would become 0.
  return (int)Send(this, EM_GETLINE, (WPARAM)nIndex, (LPARAM)lpszBuffer);
}
// Sizes the buffer from the control, then lets the other overload fill it. EM_LINELENGTH wants a
// character position, not a line number, so the line is first turned into the index of its first
// character. A line that does not exist gives -1 there and an empty string here.
std::string CEdit::GetLine(int nIndex) const {
  int start = LineIndex(nIndex);
  if (start < 0) return std::string();
  int length = (int)Send(this, EM_LINELENGTH, (WPARAM)start);
  // At least two characters are reserved so that the capacity word fits. For a line holding "A",
  // length is 1, the buffer is 2, GetLine returns 1 and the resize trims the text to that one
  // character.
  std::string text((size_t)(length < 2 ? 2 : length), '\0');
  int n = GetLine(nIndex, &text[0], length < 2 ? 2 : length);
  text.resize((size_t)(n < 0 ? 0 : n));
  return text;
}
// Passing -1 asks for the line that holds the caret. The result is -1 when the line number is
// beyond the last line.
int CEdit::LineIndex(int nLine) const { return (int)Send(this, EM_LINEINDEX, (WPARAM)nLine); }
// The value goes to EM_LINELENGTH unchanged, and that message reads it as a character index within
// the wanted line, despite the parameter's name. To measure a line by number, pass the result of
// LineIndex.
int CEdit::LineLength(int nLine) const { return (int)Send(this, EM_LINELENGTH, (WPARAM)nLine); }
int CEdit::LineFromChar(int nIndex) const { return (int)Send(this, EM_LINEFROMCHAR, (WPARAM)nIndex); }
// The message takes characters in wParam and lines in lParam, the reverse of this method's
// parameter order.
void CEdit::LineScroll(int nLines, int nChars) { Send(this, EM_LINESCROLL, (WPARAM)nChars, (LPARAM)nLines); }
// Limits what the user can type; text already present or set by the program is not shortened.
void CEdit::LimitText(int nChars) { Send(this, EM_LIMITTEXT, (WPARAM)nChars); }
void CEdit::SetLimitText(UINT nMax) { Send(this, EM_SETLIMITTEXT, (WPARAM)nMax); }
UINT CEdit::GetLimitText() const { return (UINT)Send(this, EM_GETLIMITTEXT); }
int CEdit::GetFirstVisibleLine() const { return (int)Send(this, EM_GETFIRSTVISIBLELINE); }
BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return (BOOL)Send(this, EM_SETREADONLY, (WPARAM)bReadOnly); }
char CEdit::GetPasswordChar() const { return (char)Send(this, EM_GETPASSWORDCHAR); }
// The cast to unsigned char stops sign extension: 0x95 would otherwise reach the control as
// 0xFFFFFF95. Passing 0 turns masking off and shows the typed characters.
void CEdit::SetPasswordChar(char ch) { Send(this, EM_SETPASSWORDCHAR, (WPARAM)(unsigned char)ch); }
// A count of zero restores the default stops.
void CEdit::SetTabStops() { Send(this, EM_SETTABSTOPS, 0, 0); }
// A count of 1 makes the control repeat this one distance across the line, measured in dialog
// units rather than pixels.
BOOL CEdit::SetTabStops(const int& cxEachStop) { return (BOOL)Send(this, EM_SETTABSTOPS, 1, (LPARAM)&cxEachStop); }
BOOL CEdit::SetTabStops(int nTabStops, LPINT rgTabStops) {
  return (BOOL)Send(this, EM_SETTABSTOPS, (WPARAM)nTabStops, (LPARAM)rgTabStops);
}
void CEdit::SetMargins(UINT nLeft, UINT nRight) {
  // Both flags are set, so the control takes the left margin from the low word and the right one
  // from the high word. Margins are in pixels and have 16 bits apiece.
  Send(this, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(nLeft, nRight));
}
DWORD CEdit::GetMargins() const { return (DWORD)Send(this, EM_GETMARGINS); }
POINT CEdit::PosFromChar(UINT nChar) const {
  DWORD packed = (DWORD)Send(this, EM_POSFROMCHAR, (WPARAM)nChar);
  // Coordinates are signed, since a character scrolled out of view can lie left of or above the
  // client area. A low word of 0xFFF6 becomes -10 through short, where a plain widening would give
  // 65526.
  return POINT{(LONG)(short)LOWORD(packed), (LONG)(short)HIWORD(packed)};
}
// The result is still packed: the character index is in the low word and the line index in the
// high word. Callers must split it before using it as a position.
int CEdit::CharFromPos(POINT pt) const {
  return (int)Send(this, EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y));
}
void CEdit::SetWordBreakProc(EDITWORDBREAKPROCA ewbprc) { Send(this, EM_SETWORDBREAKPROC, 0, (LPARAM)ewbprc); }
EDITWORDBREAKPROCA CEdit::GetWordBreakProc() const { return (EDITWORDBREAKPROCA)Send(this, EM_GETWORDBREAKPROC); }
void CEdit::EmptyUndoBuffer() { Send(this, EM_EMPTYUNDOBUFFER); }
// Undo can itself be undone, so a second call brings the change back. After EmptyUndoBuffer there
// is nothing to revert.
BOOL CEdit::Undo() { return (BOOL)Send(this, EM_UNDO); }
void CEdit::Clear() { Send(this, WM_CLEAR); }
void CEdit::Copy() { Send(this, WM_COPY); }
void CEdit::Cut() { Send(this, WM_CUT); }
void CEdit::Paste() { Send(this, WM_PASTE); }

// ---- CListBox -----------------------------------------------------------------

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("ListBox", "", dwStyle, rect, pParentWnd, nID);
}
int CListBox::GetCount() const { return (int)Send(this, LB_GETCOUNT); }
int CListBox::GetHorizontalExtent() const { return (int)Send(this, LB_GETHORIZONTALEXTENT); }
void CListBox::SetHorizontalExtent(int cxExtent) { Send(this, LB_SETHORIZONTALEXTENT, (WPARAM)cxExtent); }
int CListBox::GetTopIndex() const { return (int)Send(this, LB_GETTOPINDEX); }
int CListBox::SetTopIndex(int nIndex) { return (int)Send(this, LB_SETTOPINDEX, (WPARAM)nIndex); }
// An error comes back as LB_ERR, which is -1, so a stored value of -1 cannot be told apart from a
// failure.
DWORD_PTR CListBox::GetItemData(int nIndex) const { return (DWORD_PTR)Send(this, LB_GETITEMDATA, (WPARAM)nIndex); }
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  return (int)Send(this, LB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)dwItemData);
}
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
  return (int)Send(this, LB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)lpRect);
}
int CListBox::GetSel(int nIndex) const { return (int)Send(this, LB_GETSEL, (WPARAM)nIndex); }
// The message wants the flag in wParam and the index in lParam, the reverse of this signature. It
// works on multiple-selection lists, where index -1 applies the flag to all items;
// single-selection lists use SetCurSel.
int CListBox::SetSel(int nIndex, BOOL bSelect) { return (int)Send(this, LB_SETSEL, (WPARAM)bSelect, (LPARAM)nIndex); }
int CListBox::GetCurSel() const { return (int)Send(this, LB_GETCURSEL); }
// Passing -1 clears the selection, and the control then returns LB_ERR although nothing failed.
int CListBox::SetCurSel(int nSelect) { return (int)Send(this, LB_SETCURSEL, (WPARAM)nSelect); }
int CListBox::GetSelCount() const { return (int)Send(this, LB_GETSELCOUNT); }
// Returns how many indexes were written to rgIndex, which must have room for nMaxItems ints. A
// single-selection list gives LB_ERR.
int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const {
  return (int)Send(this, LB_GETSELITEMS, (WPARAM)nMaxItems, (LPARAM)rgIndex);
}
int CListBox::GetText(int nIndex, LPSTR lpszBuffer) const {
  return (int)Send(this, LB_GETTEXT, (WPARAM)nIndex, (LPARAM)lpszBuffer);
}
std::string CListBox::GetText(int nIndex) const {
  int length = GetTextLen(nIndex);
  if (length < 0) return std::string();
  // LB_GETTEXT writes a terminating null after the text, so one extra character is reserved and
  // trimmed afterwards. A five-character item needs a buffer of 6. A bad index has already left
  // with an empty string, because its length is LB_ERR.
  std::string text((size_t)length + 1, '\0');
  GetText(nIndex, &text[0]);
  text.resize((size_t)length);
  return text;
}
int CListBox::GetTextLen(int nIndex) const { return (int)Send(this, LB_GETTEXTLEN, (WPARAM)nIndex); }
int CListBox::SetCaretIndex(int nIndex, BOOL bScroll) {
  return (int)Send(this, LB_SETCARETINDEX, (WPARAM)nIndex, (LPARAM)!bScroll);
}
int CListBox::GetCaretIndex() const { return (int)Send(this, LB_GETCARETINDEX); }
void CListBox::SetAnchorIndex(int nIndex) { Send(this, LB_SETANCHORINDEX, (WPARAM)nIndex); }
int CListBox::GetAnchorIndex() const { return (int)Send(this, LB_GETANCHORINDEX); }
int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
  // First and last index share one lParam, so they have 16 bits apiece. Both ends belong to the
  // range.
  return (int)Send(this, LB_SELITEMRANGE, (WPARAM)bSelect, MAKELPARAM(nFirstItem, nLastItem));
}
BOOL CListBox::SetTabStops(int nTabStops, LPINT rgTabStops) {
  return (BOOL)Send(this, LB_SETTABSTOPS, (WPARAM)nTabStops, (LPARAM)rgTabStops);
}
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
  return (int)Send(this, LB_SETITEMHEIGHT, (WPARAM)nIndex, MAKELPARAM(cyItemHeight, 0));
}
int CListBox::GetItemHeight(int nIndex) const { return (int)Send(this, LB_GETITEMHEIGHT, (WPARAM)nIndex); }
// Matches items that begin with the text, ignoring case. The search starts after nStartAfter and
// wraps round to the top; -1 searches from the first item.
int CListBox::FindString(int nStartAfter, LPCSTR lpszItem) const {
  return (int)Send(this, LB_FINDSTRING, (WPARAM)nStartAfter, (LPARAM)lpszItem);
}
int CListBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
  return (int)Send(this, LB_FINDSTRINGEXACT, (WPARAM)nIndexStart, (LPARAM)lpszFind);
}
int CListBox::SelectString(int nStartAfter, LPCSTR lpszItem) {
  return (int)Send(this, LB_SELECTSTRING, (WPARAM)nStartAfter, (LPARAM)lpszItem);
}
// In a sorted list the item lands at its sorted place, so use the returned index rather than
// assuming it is last.
int CListBox::AddString(LPCSTR lpszItem) { return (int)Send(this, LB_ADDSTRING, 0, (LPARAM)lpszItem); }
// Returns the number of items left. Later items move down by one, so indexes held by the caller go
// stale.
int CListBox::DeleteString(UINT nIndex) { return (int)Send(this, LB_DELETESTRING, (WPARAM)nIndex); }
// Index -1 appends. Unlike AddString, this does not sort the list, even when it has the sort
// style.
int CListBox::InsertString(int nIndex, LPCSTR lpszItem) {
  return (int)Send(this, LB_INSERTSTRING, (WPARAM)nIndex, (LPARAM)lpszItem);
}
void CListBox::ResetContent() { Send(this, LB_RESETCONTENT); }
UINT CListBox::ItemFromPoint(POINT pt, BOOL& bOutside) const {
  DWORD packed = (DWORD)Send(this, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
  // The low word is the item nearest the point, and the high word is non-zero when the point lies
  // outside the client area. Check bOutside before treating the index as a hit.
  bOutside = HIWORD(packed) != 0;
  return LOWORD(packed);
}

// ---- CComboBox ----------------------------------------------------------------

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("ComboBox", "", dwStyle, rect, pParentWnd, nID);
}
int CComboBox::GetCount() const { return (int)Send(this, CB_GETCOUNT); }
int CComboBox::GetCurSel() const { return (int)Send(this, CB_GETCURSEL); }
// Passing -1 removes the selection and empties the edit field; the return value is then CB_ERR
// even though the call worked.
int CComboBox::SetCurSel(int nSelect) { return (int)Send(this, CB_SETCURSEL, (WPARAM)nSelect); }
DWORD CComboBox::GetEditSel() const { return (DWORD)Send(this, CB_GETEDITSEL); }
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
  // Start goes in the low word and end in the high word, unlike EM_SETSEL with its two parameters.
  // Start 0 and end -1 select the whole edit text.
  return (BOOL)Send(this, CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar));
}
BOOL CComboBox::LimitText(int nMaxChars) { return (BOOL)Send(this, CB_LIMITTEXT, (WPARAM)nMaxChars); }
DWORD_PTR CComboBox::GetItemData(int nIndex) const { return (DWORD_PTR)Send(this, CB_GETITEMDATA, (WPARAM)nIndex); }
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  return (int)Send(this, CB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)dwItemData);
}
int CComboBox::GetLBText(int nIndex, LPSTR lpszText) const {
  return (int)Send(this, CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)lpszText);
}
std::string CComboBox::GetLBText(int nIndex) const {
  int length = GetLBTextLen(nIndex);
  if (length < 0) return std::string();
  // Works like the list box version: the extra character is for the null that CB_GETLBTEXT writes,
  // and a negative length means the index was bad.
  std::string text((size_t)length + 1, '\0');
  GetLBText(nIndex, &text[0]);
  text.resize((size_t)length);
  return text;
}
int CComboBox::GetLBTextLen(int nIndex) const { return (int)Send(this, CB_GETLBTEXTLEN, (WPARAM)nIndex); }
void CComboBox::ShowDropDown(BOOL bShowIt) { Send(this, CB_SHOWDROPDOWN, (WPARAM)bShowIt); }
BOOL CComboBox::GetDroppedState() const { return (BOOL)Send(this, CB_GETDROPPEDSTATE); }
// The rectangle is in screen coordinates, so convert it before comparing it with client positions.
void CComboBox::GetDroppedControlRect(LPRECT lprect) const {
  Send(this, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)lprect);
}
int CComboBox::GetTopIndex() const { return (int)Send(this, CB_GETTOPINDEX); }
int CComboBox::SetTopIndex(int nIndex) { return (int)Send(this, CB_SETTOPINDEX, (WPARAM)nIndex); }
UINT CComboBox::GetHorizontalExtent() const { return (UINT)Send(this, CB_GETHORIZONTALEXTENT); }
void CComboBox::SetHorizontalExtent(UINT nExtent) { Send(this, CB_SETHORIZONTALEXTENT, (WPARAM)nExtent); }
// Index -1 sets the height of the selection field and 0 that of the list items. Other indexes
// matter for owner-drawn lists with variable heights.
int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
  return (int)Send(this, CB_SETITEMHEIGHT, (WPARAM)nIndex, (LPARAM)cyItemHeight);
}
int CComboBox::GetItemHeight(int nIndex) const { return (int)Send(this, CB_GETITEMHEIGHT, (WPARAM)nIndex); }
int CComboBox::AddString(LPCSTR lpszString) { return (int)Send(this, CB_ADDSTRING, 0, (LPARAM)lpszString); }
int CComboBox::DeleteString(UINT nIndex) { return (int)Send(this, CB_DELETESTRING, (WPARAM)nIndex); }
// As with the list box, -1 appends and the sort style is not applied.
int CComboBox::InsertString(int nIndex, LPCSTR lpszString) {
  return (int)Send(this, CB_INSERTSTRING, (WPARAM)nIndex, (LPARAM)lpszString);
}
void CComboBox::ResetContent() { Send(this, CB_RESETCONTENT); }
int CComboBox::FindString(int nStartAfter, LPCSTR lpszString) const {
  return (int)Send(this, CB_FINDSTRING, (WPARAM)nStartAfter, (LPARAM)lpszString);
}
int CComboBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
  return (int)Send(this, CB_FINDSTRINGEXACT, (WPARAM)nIndexStart, (LPARAM)lpszFind);
}
int CComboBox::SelectString(int nStartAfter, LPCSTR lpszString) {
  return (int)Send(this, CB_SELECTSTRING, (WPARAM)nStartAfter, (LPARAM)lpszString);
}
// The clipboard messages act on the combo box's edit field, so they have no effect on a drop-down
// list style, which has none.
void CComboBox::Clear() { Send(this, WM_CLEAR); }
void CComboBox::Copy() { Send(this, WM_COPY); }
void CComboBox::Cut() { Send(this, WM_CUT); }
void CComboBox::Paste() { Send(this, WM_PASTE); }
