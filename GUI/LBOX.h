// GListControl and GListBox: the list-control part and the list box.
//
// GListControl is the control part of the list box and the combo box plus
// a tracker of the horizontal scroll extent. The extent is kept equal to
// the estimated width of the widest item, so that a horizontal scroll bar
// scrolls exactly far enough. Items are not measured with the font: the
// estimate is the item's byte count times the width of "W" in the
// control's font, which is cheap, never too short for real text, and lets
// every change of the items keep the widest one without re-measuring. The
// tracker keeps, in the order of the control's items:
//   charWidth   the width of "W", measured when the tracker starts;
//   itemWidths  one estimated width per item;
//   widestItem  the index of the widest item, -1 when none is known; of
//               items of equal width the earliest stays the widest.
// A control made from a description starts its tracker when its items are
// first filled in; one subclassed from a dialog template starts it at its
// first change of items, from the items it has then.
//
// GListBox is the window layer's "ListBox" with that part: the window
// object first, the part second, as for every control. It replaces the
// list's own type-ahead with one of its own: the characters typed within a
// second of each other are searched for as a prefix; a key typed again
// and again moves on to the next item that begins with it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <windows.h>

#include "CONTROL.h"
#include "Variable.h"
#include "platform/afxctledit.h"

// The messages by which the shared item operations reach the control's
// items: the list box's LB_ and the combo box's CB_ messages. Both answer
// -1 for an error and -2 for lack of space.
struct ListMessages {
  UINT addString, insertString, deleteString, getCount, getText, getTextLen, resetContent, findStringExact;
};

class GListControl : public GControl {
 public:
  explicit GListControl(const ListMessages& messages);
  ~GListControl() override;

  // The extent the control scrolls horizontally, in pixels.
  virtual void SetHorzExtent(int32_t pixels) = 0;

  // Stores the control's window and starts the tracker when the window
  // exists.
  void AttachWnd(CWnd* window);
  // Measures the width of "W" and empties the tracker (extent 0); nothing
  // while the control has no window handle.
  void InitHorzExtent();
  // After a successful add: the control placed the item at `position`.
  void TrackAdd(const char* text, int32_t position);
  // After a successful insert at `index` (-1: at the end).
  void TrackInsert(const char* text, int32_t index);
  // After a successful delete of the item at `index`.
  void TrackRemove(int32_t index);
  // After the control was emptied.
  void TrackReset();

  int32_t CharWidth() const { return charWidth; }
  const std::vector<int32_t>& ItemWidths() const { return itemWidths; }
  int32_t WidestItem() const { return widestItem; }
  bool IsTracking() const { return tracking; }

  // The association a script object joined to the control keeps: the
  // control's window object.
  int32_t Association() const;

  // ---- item operations of both controls; errors are reported
  int32_t GetCount() const;
  // The item's text; empty for an index that is no item.
  std::string ItemText(int32_t index) const;
  void GetStr(Variable& result, int32_t index);
  // A text; a Vector adds each of its texts, stopping at a pending error.
  void Add(Variable& value);
  // The new item's index, -1 after the error reported.
  int32_t Insert(Variable& text, int32_t index);
  // False after the error reported.
  bool Remove(int32_t index);
  void Reset();
  // The index of the item whose whole text is the text, case ignored; -1.
  int32_t FindExact(Variable& text) const;

 protected:
  // The window handle, 0 when there is none.
  HWND Hwnd() const;
  // Sends a message to the control's window; 0 without one.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

 private:
  int32_t WidthOf(const char* text) const;
  // Item i becomes the widest when it is wider than the widest so far.
  void Consider(int32_t index);
  void Apply();
  // Starts a tracker that did not start with the window, from the items
  // the control has now.
  void CatchUp();

  void AddText(Variable& text);

  const ListMessages& msgs;         // the control's item messages
  int32_t charWidth;                // pixels of "W"; 0 until measured
  std::vector<int32_t> itemWidths;  // estimated width of each item
  int32_t widestItem;               // -1: none
  bool tracking;                    // false until measured with a window
};

// ---- what the list and combo boxes share

// A description flag: empty is written FALSE first; not a boolean is
// error 73 and false.
bool ListReadFlag(Variable& description, const char* name);
// Sets a description member to a boolean.
void ListWriteFlag(Variable& description, const char* name, bool value);
// A boolean argument: anything else is error 73 and false.
bool ListBoolArg(Variable& value);
// `result` becomes a new Vector of the given length (false when it could
// not be made).
bool ListMakeVector(Variable& result, int32_t length);

class GListBox : public CListBox, public GListControl {
 public:
  GListBox();
  ~GListBox() override;

  // ---- the slots
  const char* GetWndClassName() override;
  const char* GetFrmClassName() override;
  const char* GetRscText(string_t<char>& text, Variable& description) override;
  DWORD GetRscStyle(Variable& description) override;
  void InitFromRsc(Variable& description) override;
  void GetRsc(Variable& description) override;
  void GetValue(Variable& result) override;
  void SetValue(Variable& value) override;
  void SetHorzExtent(int32_t pixels) override;

  // ---- the script operations; errors are reported, results left empty
  using GListControl::Add;
  using GListControl::GetCount;
  using GListControl::GetStr;
  using GListControl::Insert;
  using GListControl::Remove;
  using GListControl::Reset;
  void SetStr(Variable& text, int32_t index);
  void RemoveStr(Variable& text);
  int32_t Find(Variable& text) { return FindExact(text); }
  void GetSel(Variable& result);
  void SetSel(int32_t index);
  void SetSelState(int32_t index, bool state);
  void GetStrSel(Variable& result);
  void SetStrSel(Variable& text);
  void SetStrSelState(Variable& text, bool state);
  int32_t GetCaretPos();
  void SetCaretPos(int32_t index);
  int32_t GetVisIndex();

  bool IsMultiSel() const;
  const std::string& TypeAheadText() const { return typeAheadText; }

  // The maker of the item factory and the subclassing table.
  static GControl* Make();
  // The list box an association names; null for 0 and a gone control.
  static GListBox* FromAssociation(int32_t association);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  void TypeAhead(unsigned char character);

  std::string typeAheadText;  // what was typed since the search was reset
  DWORD lastCharTick;         // GetTickCount of the last character typed
  DWORD rscStyle;             // the style the description asked for, 0 for a template list
};
