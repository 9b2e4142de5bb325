// GTable: the grid control of the extension.
//
// A table is a rectangle of text entries in lines and columns under an
// optional header row. It paints itself (a GUIControl window) and keeps
// all of its data in run-time values inside the object, so that scripts
// hand lines in and get entries back without any conversion:
//   Lines    a vector with one element per line; a line is a vector with
//            one entry per column, so entry (l, c) is Lines[l][c] and every
//            line has as many entries as there are columns;
//   an entry a vector of six slots: Text (a string), Selected (a
//            boolean), FgColor and BgColor (0x00bbggrr ints or empty),
//            Image (an index into the image list, or empty) and ToolTip
//            (a text, or empty); every new cell is a copy of DefaultEntry;
//   Columns  one state word per column: alignment in 0x0F (0 left,
//            1 centre, 2 right), 0x10 read-only, 0x20 inactive, 0x40 combo
//            column, image position in 0xF00 (0 left, 0x100 centre, 0x200
//            right); other bits are kept as they are.
// The header control's items are the only store of the column widths,
// titles and title images; the header keeps their running sum in
// ColumnEdges (count + 1 values, 0 first, the total width last), which
// every position on the screen is computed from, so that painting never
// asks the header for an item.
//
// Geometry (all integer): H is the header's height when it is shown, else
// 0; line l starts at H + LineHeight * (l - TopLine), column c at
// ColumnEdges[c] - ScrollX; a cell's inner rectangle leaves out the grid
// line at its right and bottom (and at the left of column 0), so that
// grid lines lie on ColumnEdges[c + 1] - ScrollX - 1 and every
// LineHeight-th row from H.
//
// Lifetime: every message passes WindowProc, which counts its nesting in
// BusyCount; PostNcDestroy only marks the table Destroyed, and the object
// deletes itself once the outermost call has returned, so a table closed
// from one of its own handlers is still there while that handler runs.
//
// Caret and editing: one caret cell, an anchor for extended selections,
// and at most one editor open on the caret at a time, the edit or the
// combo box, each shown over the cell only while it has the focus; every
// edit ends when its editor loses the focus. The script hears each step
// as a WM_COMMAND code, the cell of which it reads back meanwhile
// (NotifyLine, NotifyColumn).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <windows.h>

#include "GuiHook.h"
#include "Variable.h"
#include "guictrl.h"
#include "platform/afxctlcommon.h"
#include "platform/afxctledit.h"
#include "platform/winimagelist.h"

class GTable;

// The slots of an entry.
enum GTableSlot : int32_t {
  kEntryText = 0,
  kEntrySelected = 1,
  kEntryFgColor = 2,
  kEntryBgColor = 3,
  kEntryImage = 4,
  kEntryToolTip = 5,
  kEntrySlotCount = 6,
};

// The bits of a column state word.
enum GTableColumnBits : int32_t {
  kColumnAlignMask = 0x0F,
  kColumnReadOnly = 0x10,
  kColumnInactive = 0x20,
  kColumnCombo = 0x40,
  kColumnImageMask = 0xF00,
  kColumnImageCentre = 0x100,
  kColumnImageRight = 0x200,
};

// The header row (child id 1).
class GTableHeader : public CHeaderCtrl {
 public:
  GTable* Owner = nullptr;
  int32_t AllowTrack = 1;                // a divider drag may start
  std::vector<int32_t> ColumnEdges{0};   // running sum of the item widths
  Variable TitleTips;                    // one title tip per column: a text or empty

  // Rebuilds ColumnEdges from the items.
  void UpdateEdges();
  int32_t ItemWidth(int32_t column) const;
  // Sets an item's width without rebuilding the edges.
  void SetItemWidth(int32_t column, int32_t width);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The in-place edit (child id 2). Accept is 0 once Esc cancelled the
// edit, so that losing the focus then stores nothing.
class GTableEdit : public CEdit, public GuiHookKeyOwner {
 public:
  GTable* Owner = nullptr;
  int32_t Accept = 0;
  int32_t SettingText = 0;  // 1 while the table sets the text: no change notifications

  // Shows the text wholly selected and takes the focus.
  void Open(const char* text);
  // Hides the edit; the focus it held goes back to the table.
  void Hide();
  bool HookKeepsKey(UINT vk) const override;
  bool HookKeepsTab() const override { return true; }

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The edit field inside the in-place combo box.
class GTableComboEdit : public CEdit {
 public:
  GTable* Owner = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The in-place combo box (child id 3): a drop-down for an editable cell,
// a drop-down list for a read-only one, made again when the kind changes.
class GTableCombo : public CComboBox {
 public:
  GTable* Owner = nullptr;
  int32_t Accept = 0;
  GTableComboEdit Field;  // its edit, subclassed while the box exists
  // Where the focus goes as the box or its field loses it: the box tells
  // the table while the focus is still on its way.
  HWND FocusTarget = 0;

  BOOL DestroyWindow() override;
  void Open(bool readOnly, Variable& items, const char* text);
  // Hides the box and gives the focus to the table.
  void Close();
  // The edit field's text, or a drop-down list's selected item.
  std::string CurrentText() const;
  bool IsDropDownList() const { return (GetStyle() & 3) == CBS_DROPDOWNLIST; }
  // Makes the window of the style, subclassing a drop-down's edit field.
  BOOL CreateKind(DWORD style, CWnd* parent);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The tracking tool tip of cells and titles.
class GTableToolTip : public CToolTipCtrl {
 public:
  GTable* Owner = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// How a caret move changes the selection.
enum GTableMoveMode : int32_t {
  kMoveKeep,        // unchanged
  kMoveSelect,      // only the target
  kMoveExtend,      // the rectangle from the anchor to the target
  kMoveToggle,      // the target's flag inverted
  kMoveSelectEdit,  // as select, then the editor opens
};

// The codes of the notifications a table sends its parent.
enum GTableNotification : int32_t {
  kNotifyCaretMoved = 1,
  kNotifyDoubleClick = 2,
  kNotifyRightClick = 3,
  kNotifyFocusIn = 4,
  kNotifyFocusOut = 5,
  kNotifyTitleClick = 6,
  kNotifyDividerDragged = 7,
  kNotifyEditOpened = 8,
  kNotifyEditStored = 9,
  kNotifyEditCancelled = 10,
  kNotifyEditChanged = 11,
  kNotifyEditUpdated = 12,
};

class GTable : public GUIControl, public GuiHookKeyOwner {
 public:
  GTable();
  ~GTable() override;

  // ---- the slots
  const char* GetFrmClassName() override;
  // The common part, then IsColumnRescale, HasGrid, GridColor,
  // IsMultiSelect, IsExSelect (only with IsMultiSelect; empty is true),
  // IsReport, IsInputReturn, IsInputTab, ToStretchImage and ToDitherSel;
  // the empty ones of IsInputReturn, IsInputTab, ToStretchImage,
  // ToDitherSel and IsColumnRescale are first written TRUE, FALSE, TRUE,
  // FALSE, FALSE.
  void SetRsc(Variable& description) override;
  const char* GetRscText(string_t<char>& text, Variable& description) override;
  DWORD GetRscStyle(Variable& description) override;
  // Makes the header, the editors and the tool tip, measures the font and
  // fills the table from LineCount, ColumnCount, State, Props and
  // ImageList.
  void InitFromRsc(Variable& description) override;
  void GetRsc(Variable& description) override;
  void GetValue(Variable& result) override;
  void SetValue(Variable& value) override;

  // ---- data (TABLEDATA.cpp); every operation reports its own errors
  int32_t LineCount() const { return Lines.GetDim(); }
  int32_t ColumnCount() const { return Columns.GetDim(); }
  bool IsCell(int32_t line, int32_t column) const {
    return line >= 0 && line < LineCount() && column >= 0 && column < ColumnCount();
  }
  // The entry of a cell; null outside the table.
  Variable* Entry(int32_t line, int32_t column) const;
  // A column's state word; 0 outside the table.
  int32_t ColumnState(int32_t column) const;
  bool IsActiveColumn(int32_t column) const {
    return column >= 0 && column < ColumnCount() && !(ColumnState(column) & kColumnInactive);
  }
  // Whether an entry is selected (a Selected that is no boolean is error
  // 73 and counts as false).
  bool IsSelected(const Variable& entry) const;

  void InsertLines(int32_t at, int32_t count);
  void RemoveLines(int32_t at, int32_t count);
  void InsertColumns(int32_t at, int32_t count);
  void RemoveColumns(int32_t at, int32_t count);
  void Reset();
  void ResetLines();
  // Replaces the whole content: the lines of the vector, as many columns
  // as the longest line, the old columns' widths kept.
  void SetAllLines(Variable& lines);

  bool GetEntryText(int32_t line, int32_t column, Variable& result);
  void SetEntryText(int32_t line, int32_t column, Variable& text);
  // A run of texts along a line (lines) or down a column (!lines), or a
  // block of runs when the first element is a vector.
  void SetRuns(int32_t line, int32_t column, Variable& values, bool lines);
  // One slot of one entry, a line (column -1), a column (line -1) or every
  // entry (both -1); the changed cells are repainted.
  void SetSlot(int32_t line, int32_t column, int32_t slot, const Variable& value);
  // The first line whose text in the column equals the text; -1 when none.
  int32_t FindLine(int32_t column, Variable& text);
  // The first line matching every [column, text] pair; -1 when none.
  int32_t FindLine(Variable& criteria);

  // (c, s), c -1 for every column; error 3 for an alignment above 2.
  void SetColumnState(int32_t column, int32_t state);
  void SetColumnProps(Variable& props);
  bool GetColumnTitle(int32_t column, Variable& result);
  void SetColumnTitle(int32_t column, Variable& title);
  void SetColumnTitleImage(int32_t column, int32_t image);
  void SetColumnTitleToolTip(int32_t column, Variable& tip);
  // The width, or -1 after error 20.
  int32_t GetColumnWidth(int32_t column);
  void SetColumnWidth(int32_t column, int32_t width);

  // ---- layout and scrolling (TABLELAYOUT.cpp)
  int32_t HeaderHeight() const;
  int32_t GetVisLineCount() const;
  int32_t GetMaxTopLine() const;
  int32_t GetTotalWidth() const { return Header.ColumnEdges.back(); }
  int32_t GetMaxScrollX() const;
  int32_t ClientWidth() const;
  // The inner rectangle of lines [l1, l2) and columns [c1, c2).
  RECT GetCellRect(int32_t l1, int32_t c1, int32_t l2, int32_t c2) const;
  RECT GetCellFrame(int32_t l1, int32_t c1, int32_t l2, int32_t c2) const;
  // Where an entry's text goes beside its image.
  RECT GetTextRect(int32_t line, int32_t column) const;
  void InvalidateCells(int32_t l1, int32_t c1, int32_t l2, int32_t c2);
  // The same block with its grid lines: what lines or columns that come
  // or go leave to paint.
  void InvalidateCellFrames(int32_t l1, int32_t c1, int32_t l2, int32_t c2);
  void InvalidateBody();
  // The cell at a client point; false when there is none.
  bool HitTest(POINT point, int32_t& line, int32_t& column) const;
  int32_t HitTestColumn(int32_t x) const;
  void PlaceHeader();
  void UpdateVScroll();
  void UpdateHScroll();
  void SetTopLine(int32_t line);
  void ScrollLineToBottom(int32_t line);
  void SetScrollX(int32_t x);
  void EnsureVisible(int32_t line, int32_t column);
  void AfterLinesChanged(int mode);
  void AfterColumnsChanged(int mode);
  void ApplyColumnWidth(int32_t column, int32_t width);
  void SaveBaseWidths();
  void RescaleColumns();
  // The listed columns keep their widths, the others share the rest of
  // the client width; the arguments are the script's (numbers).
  void NormalizeColumns(VarRegister* args, int count);
  void SetVisLineCount(int32_t lines);
  // Moves the caret cell, repainting the old and the new one.
  void MoveCaret(int32_t line, int32_t column);

  // ---- painting and images (TABLEPAINT.cpp)
  // Builds the image list from the names; error 7 naming the first that
  // is not found.
  void SetImageList(Variable& names, const char* library);
  int32_t ImageCount() const { return ImageList ? ImageList_GetImageCount(ImageList) : 0; }
  // Whether the text fits a cell of that width with its margins.
  bool TextFits(int32_t width, const char* text);
  // The text that a cell of the rectangle shows and whether it was
  // shortened, as DrawEntryText makes it.
  std::string FittedText(const char* text, RECT& rect, UINT& flags);

  // ---- caret, selection, keyboard and mouse (TABLESEL.cpp)
  // Each primitive writes only the flags that change and repaints those
  // cells; inactive columns are never touched.
  void SelectAll(bool flag);
  void SelectLine(int32_t line, bool flag);
  void SelectColumn(int32_t column, bool flag);
  void SelectEntry(int32_t line, int32_t column, bool flag);
  void SelectOnly(int32_t line, int32_t column);
  void SelectRange(int32_t l1, int32_t c1, int32_t l2, int32_t c2);
  // The next active cell from (line, column) in the direction, wrapping
  // over lines and round the table; false when there is none or d is 0.
  bool SkipInactive(int32_t& line, int32_t& column, int d) const;
  void GoTo(int32_t line, int32_t column, GTableMoveMode mode, int d);
  void KeyMove(int32_t line, int32_t column, int d);
  bool CaretIsActive() const { return IsCell(CaretLine, CaretColumn) && IsActiveColumn(CaretColumn); }
  void OnKeyDown(UINT vk);
  void OnChar(unsigned char ch);
  void RecordClickPoint(POINT point);
  void OnMouse(UINT message, WPARAM keys, POINT point);
  void OnFocusIn(HWND lost);
  void OnFocusOut(HWND gets);
  // The script methods; each reports its own errors.
  void SetSel(int32_t line, int32_t column);
  void SetSel(int32_t line, int32_t column, bool flag);
  void GetCaretPos(Variable& result) const;
  void SetCaretPos(int32_t line, int32_t column);
  bool HookKeepsKey(UINT vk) const override { return vk == VK_RETURN && IsInputReturn; }
  bool HookKeepsTab() const override { return IsInputTab != 0; }

  // ---- in-place editing and notifications (TABLEEDIT.cpp)
  bool IsEditorWindow(HWND window) const;
  // Whether the edit, the combo box or its edit field has the focus.
  bool EditorHasFocus() const { return IsEditorWindow(::GetFocus()); }
  void OpenEditor();
  void PlaceEditors();
  void CloseEditor();
  // The editor lost the focus to the window: the text stored (unless it
  // was cancelled) and the script told.
  void OnEditDone(HWND gets, bool accepted, const std::string& text);
  void EditMoveKey(UINT vk);
  void EditMove(int32_t line, int32_t column, int d);
  void Notify(int32_t code, int32_t first, int32_t second);
  // The text of the focused editor; false when none has the focus.
  bool GetEditText(std::string& text) const;

  // ---- tool tips (TABLETIPS.cpp)
  bool MouseMoved() const;
  void CancelToolTip();
  void ShowTip(int32_t line, int32_t column);
  void OnTipTimer(UINT_PTR id);
  // What a window does before it translates an accelerator key: every
  // table among its children hides its tip and lets the mouse go.
  static void CancelToolTipsOf(HWND parent);

  // ---- the rest
  // The window exists (else GUI error 11).
  bool CheckValid() const;
  // Called with every message of the table and of its header before it
  // is handled: where the tool tips of cells and titles look at the mouse.
  virtual void RelayMouse(UINT message);

  static GControl* Make();
  // The association a script object joined to the table holds: its window
  // object.
  static int32_t AssociationOf(const GTable* table) {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(static_cast<const CWnd*>(table)));
  }
  // The colour request of a table without colours of its own: the window
  // colour.
  static HBRUSH CtlColor(GControl& part, HDC dc);
  // The table's script methods name this source in their errors.
  static const char kSourceName[];

  // ---- the members, in their declared order
  uint32_t Destroyed;
  int32_t BusyCount;
  GTableHeader Header;
  GTableEdit Edit;
  GTableCombo Combo;
  GTableToolTip ToolTip;
  HIMAGELIST ImageList;
  IMAGELISTDRAWPARAMS ImageDrawParams;
  int32_t IsColumnRescale;
  int32_t HasGrid;
  int32_t GridColor;  // -1: the system button-shadow colour
  int32_t IsMultiSelect;
  int32_t IsExSelect;
  int32_t IsReport;
  int32_t IsInputReturn;
  int32_t IsInputTab;
  int32_t ToStretchImage;
  int32_t ToDitherSel;
  Variable Columns;
  Variable Lines;
  Variable DefaultEntry;
  HDC PaintDC;  // valid only while painting
  COLORREF TextColor, BackColor;
  int32_t LineHeight;
  int32_t MinCharWidth;
  int32_t TextMarginLeft;
  int32_t TextMarginRight;
  int32_t CaretLine, CaretColumn;
  int32_t AnchorLine, AnchorColumn;
  int32_t ClickLine, ClickColumn;
  int32_t NotifyLine, NotifyColumn;
  POINT ClickPoint;
  int32_t TopLine;
  int32_t ScrollX;
  int32_t BaseClientWidth, LastClientWidth;
  Variable BaseWidths;
  int32_t ButtonDown;
  int16_t WheelRestX, WheelRestY;
  POINT TipCursorPos;
  string_t<char> TypeAheadText;
  uint32_t LastCharTick;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void PostNcDestroy() override;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // TABLELAYOUT.cpp
  void OnSetFont(HFONT font);
  void OnSize();
  void OnScroll(bool vertical, WPARAM wParam);
  bool OnMouseWheel(int delta);
  bool OnHeaderNotify(NMHDR& header, LRESULT& result);
  // TABLEPAINT.cpp
  void OnPaint();
  void QueryColors();
  void DrawGrid(RECT& body);
  void DrawCells(const RECT& body);
  void DrawEntry(const RECT& cell, const Variable& entry, int32_t align, int32_t imagePosition);
  void DrawEntryText(RECT rect, const char* text, UINT flags);
  void DrawFocus();
  LRESULT OnHeaderCustomDraw(NMCUSTOMDRAW& draw);
  // TABLESEL.cpp: the keyboard, mouse, focus, timer and editor messages;
  // false for the messages it leaves to HandleMessage.
  bool HandleInput(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // TABLEEDIT.cpp
  bool OnEditorCommand(WPARAM wParam, LPARAM lParam);
  // TABLEDATA.cpp
  void NewEntry(Variable& out) const;
  void NewLine(Variable& out) const;
  // The state new columns take from the description's State.
  int32_t DescriptionState();
  bool ApplyColumnState(int32_t column, int32_t state);
  void SetRun(int32_t line, int32_t column, Variable& run, bool lines);
  void DeselectColumn(int32_t column);
  void FreeImageList();
};

// Keeps a table alive while script code that its handlers run may close
// its window (the table deletes itself once the last hold is let go), for
// the calls that do not pass the table's own window procedure: those of
// its editors and of the script methods.
class GTableHold {
 public:
  explicit GTableHold(GTable* table) : Table(table) {
    if (Table) ++Table->BusyCount;
  }
  ~GTableHold() {
    if (Table && --Table->BusyCount == 0 && Table->Destroyed) delete Table;
  }
  GTableHold(const GTableHold&) = delete;
  GTableHold& operator=(const GTableHold&) = delete;

 private:
  GTable* Table;
};

// The text of a value that a table stores (strings as they are, other
// values empty).
const char* GTableText(const Variable& value);
