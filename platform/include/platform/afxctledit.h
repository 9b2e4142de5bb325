// afxctledit.h: the class library's text and list controls: CEdit,
// CListBox and CComboBox over the window classes "Edit", "ListBox" and
// "ComboBox" (platform/ctledit.h, ctllistbox.h, ctlcombo.h).
//
// Each is a CWnd whose members send the control's messages to the joined
// window and answer what the control answers; Create makes a child control
// of the class. Texts are Windows-1252; the std::string forms of the text
// getters answer the whole text whatever its length.
#ifndef ZELK_PLATFORM_AFXCTLEDIT_H
#define ZELK_PLATFORM_AFXCTLEDIT_H

#include <windows.h>

#include <string>

#include "platform/afxwin.h"

class CEdit : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  BOOL CanUndo() const;
  int GetLineCount() const;
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  void GetRect(LPRECT lpRect) const;
  void SetRect(LPCRECT lpRect);
  void SetRectNP(LPCRECT lpRect);
  DWORD GetSel() const;
  void GetSel(int& nStartChar, int& nEndChar) const;
  // Selects; the caret is scrolled into view unless bNoScroll.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE);
  // Copies at most nMaxLength characters of the line, without a terminator.
  int GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const;
  std::string GetLine(int nIndex) const;
  int LineIndex(int nLine = -1) const;
  int LineLength(int nLine = -1) const;
  int LineFromChar(int nIndex = -1) const;
  void LineScroll(int nLines, int nChars = 0);
  void LimitText(int nChars = 0);
  void SetLimitText(UINT nMax);
  UINT GetLimitText() const;
  int GetFirstVisibleLine() const;
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  char GetPasswordChar() const;
  void SetPasswordChar(char ch);
  // Tab stops in dialog units: the default, every cxEachStop, or a list.
  void SetTabStops();
  BOOL SetTabStops(const int& cxEachStop);
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops);
  void SetMargins(UINT nLeft, UINT nRight);
  DWORD GetMargins() const;
  POINT PosFromChar(UINT nChar) const;
  int CharFromPos(POINT pt) const;
  void SetWordBreakProc(EDITWORDBREAKPROCA ewbprc);
  EDITWORDBREAKPROCA GetWordBreakProc() const;
  void EmptyUndoBuffer();
  BOOL Undo();
  void Clear();
  void Copy();
  void Cut();
  void Paste();
};

class CListBox : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetCount() const;
  int GetHorizontalExtent() const;
  void SetHorizontalExtent(int cxExtent);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  int GetItemRect(int nIndex, LPRECT lpRect) const;
  int GetSel(int nIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetSelCount() const;
  int GetSelItems(int nMaxItems, LPINT rgIndex) const;
  int GetText(int nIndex, LPSTR lpszBuffer) const;
  // The item's text; empty for an index that is no item.
  std::string GetText(int nIndex) const;
  int GetTextLen(int nIndex) const;
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE);
  int GetCaretIndex() const;
  void SetAnchorIndex(int nIndex);
  int GetAnchorIndex() const;
  int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem);
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops);
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetItemHeight(int nIndex) const;
  int FindString(int nStartAfter, LPCSTR lpszItem) const;
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCSTR lpszItem);
  int AddString(LPCSTR lpszItem);
  int DeleteString(UINT nIndex);
  int InsertString(int nIndex, LPCSTR lpszItem);
  void ResetContent();
  // The item nearest the point; bOutside tells whether the point is in it.
  UINT ItemFromPoint(POINT pt, BOOL& bOutside) const;
};

class CComboBox : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  // The edit's selection: start in the low word, end in the high word;
  // CB_ERR for a drop-down list.
  DWORD GetEditSel() const;
  BOOL SetEditSel(int nStartChar, int nEndChar);
  BOOL LimitText(int nMaxChars);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  int GetLBText(int nIndex, LPSTR lpszText) const;
  std::string GetLBText(int nIndex) const;
  int GetLBTextLen(int nIndex) const;
  void ShowDropDown(BOOL bShowIt = TRUE);
  BOOL GetDroppedState() const;
  void GetDroppedControlRect(LPRECT lprect) const;
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  UINT GetHorizontalExtent() const;
  void SetHorizontalExtent(UINT nExtent);
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetItemHeight(int nIndex) const;
  int AddString(LPCSTR lpszString);
  int DeleteString(UINT nIndex);
  int InsertString(int nIndex, LPCSTR lpszString);
  void ResetContent();
  int FindString(int nStartAfter, LPCSTR lpszString) const;
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCSTR lpszString);
  void Clear();
  void Copy();
  void Cut();
  void Paste();
};

#endif
