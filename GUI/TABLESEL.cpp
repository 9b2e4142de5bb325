// The table's caret and selection: the selection primitives, caret moves
// with their selection modes, the keyboard map, type-ahead search, the
// mouse and focus handlers, and the selection methods of scripts.
#include <ctype.h>

#include <algorithm>

#include "GUICORE.h"
#include "TABLE.h"
#include "ZelkError.h"

namespace {

// The high bit means the key was down when the current message was queued, which may differ from
// its state right now.
bool Held(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

// The result is cleared first, so whatever type it held before, it ends as a vector of exactly two
// numbers.
void MakePair(Variable& out, int32_t first, int32_t second) {
  out.Clear();
  out.Init(ZV_VECTOR, 0);
  out.SetDim(2);
  out.GetArray()[0] = first;
  out.GetArray()[1] = second;
}

// The capitals of the Cyrillic code page the tables were written for:
// ASCII as the library upper-cases it, 0xE0 to 0xFF down by 0x20, and
// 0xB8 to 0xA8.
unsigned char Folded(unsigned char ch) {
  if (ch < 0x80) return static_cast<unsigned char>(toupper(ch));
  if (ch >= 0xE0) return static_cast<unsigned char>(ch - 0x20);
  if (ch == 0xB8) return 0xA8;
  return ch;
}

bool StartsWithFolded(const char* text, const std::string& key) {
  // The length test keeps the loop inside the text. An empty key matches any text.
  if (strlen(text) < key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (Folded(static_cast<unsigned char>(text[i])) != Folded(static_cast<unsigned char>(key[i]))) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- primitives

void GTable::SelectAll(bool flag) {
  for (int32_t l = 0; l < LineCount(); ++l) SelectLine(l, flag);
}

// Only cells whose state really changes are written and repainted, which keeps repeated calls
// cheap and free of flicker. Inactive columns are never marked.
void GTable::SelectLine(int32_t line, bool flag) {
  if (line < 0 || line >= LineCount()) return;
  for (int32_t c = 0; c < ColumnCount(); ++c) {
    if (!IsActiveColumn(c)) continue;
    Variable& entry = *Entry(line, c);
    if (IsSelected(entry) == flag) continue;
    Variable& slot = entry.GetArray()[kEntrySelected];
    slot.Clear();
    slot.SetBool(flag ? 1 : 0);
    InvalidateCells(line, c, line + 1, c + 1);
  }
}

void GTable::SelectColumn(int32_t column, bool flag) {
  // A report selects whole lines, so choosing a column there means choosing every line.
  if (IsReport) {
    SelectAll(flag);
    return;
  }
  if (!IsActiveColumn(column)) return;
  for (int32_t l = 0; l < LineCount(); ++l) SelectEntry(l, column, flag);
}

void GTable::SelectEntry(int32_t line, int32_t column, bool flag) {
  // In a report any cell stands for its line, so the column is ignored, even an inactive one.
  if (IsReport) {
    SelectLine(line, flag);
    return;
  }
  if (!IsActiveColumn(column) || line < 0 || line >= LineCount()) return;
  Variable& entry = *Entry(line, column);
  if (IsSelected(entry) == flag) return;
  Variable& slot = entry.GetArray()[kEntrySelected];
  slot.Clear();
  slot.SetBool(flag ? 1 : 0);
  InvalidateCells(line, column, line + 1, column + 1);
}

void GTable::SelectOnly(int32_t line, int32_t column) {
  // Clearing comes first, since SelectEntry only adds to what is selected.
  SelectAll(false);
  SelectEntry(line, column, true);
}

void GTable::SelectRange(int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
  if (IsReport) {
    c1 = 0;
    c2 = ColumnCount() - 1;
  }
  const int32_t top = std::min(l1, l2), bottom = std::max(l1, l2);
  const int32_t left = std::min(c1, c2), right = std::max(c1, c2);
  for (int32_t l = 0; l < LineCount(); ++l)
    for (int32_t c = 0; c < ColumnCount(); ++c) {
      if (!IsActiveColumn(c)) continue;
      const bool inside = l >= top && l <= bottom && c >= left && c <= right;
      Variable& entry = *Entry(l, c);
      if (IsSelected(entry) == inside) continue;
      Variable& slot = entry.GetArray()[kEntrySelected];
      slot.Clear();
      slot.SetBool(inside ? 1 : 0);
      InvalidateCells(l, c, l + 1, c + 1);
    }
}

// ---------------------------------------------------------------- caret moves

bool GTable::SkipInactive(int32_t& line, int32_t& column, int d) const {
  const int32_t lines = LineCount(), columns = ColumnCount();
  // With no direction there is nothing to search, so a move straight up, down or by mouse onto an
  // inactive column fails.
  if (d == 0 || lines <= 0 || columns <= 0) return false;
  int32_t l = line, c = column + d;
  // Every cell once after the start, and round once more through all
  // lines as the search restarts at the other end.
  for (int32_t steps = 0; steps < 2 * lines * columns + columns; ++steps) {
    // Past the end of a line the search goes on in the next one: with four columns, stepping right
    // from (0,3) tries (1,0).
    if (c >= columns) {
      c = 0;
      if (++l >= lines) l = 0;
    } else if (c < 0) {
      c = columns - 1;
      if (--l < 0) l = lines - 1;
    }
    if (l >= 0 && l < lines && IsActiveColumn(c)) {
      line = l;
      column = c;
      return true;
    }
    c += d;
  }
  return false;
}

// The common path of keyboard, mouse and type-ahead moves. Selection changes first, then the caret
// moves, the anchor follows, the notice goes out, and an editor opens last.
void GTable::GoTo(int32_t line, int32_t column, GTableMoveMode mode, int d) {
  // An inactive target is replaced by the next active cell in direction d; if there is none,
  // nothing changes and no notice is sent.
  if (!IsActiveColumn(column) && !SkipInactive(line, column, d)) return;
  switch (mode) {
    case kMoveExtend:
      // The range always starts at the anchor, which an extending move leaves in place, so the
      // selection can grow and shrink round it.
      SelectRange(AnchorLine, AnchorColumn, line, column);
      break;
    case kMoveToggle: {
      Variable* entry = Entry(line, column);
      SelectEntry(line, column, !(entry && IsSelected(*entry)));
      break;
    }
    case kMoveSelectEdit:
      // With plain multiple selection, editing a cell leaves the chosen cells as they are, though
      // the editor still opens below.
      if (IsMultiSelect && !IsExSelect) break;
      SelectOnly(line, column);
      break;
    case kMoveSelect:
      SelectOnly(line, column);
      break;
    case kMoveKeep:
      break;
  }
  EnsureVisible(line, column);
  MoveCaret(line, column);
  // Any other move sets a new starting point for later extending.
  if (mode != kMoveExtend) {
    AnchorLine = CaretLine;
    AnchorColumn = CaretColumn;
  }
  Notify(kNotifyCaretMoved, line, column);
  // The window is tested after the notice, so no editor is opened on one that has gone by then.
  if (mode == kMoveSelectEdit && m_hWnd) OpenEditor();
}

void GTable::KeyMove(int32_t line, int32_t column, int d) {
  // A key that leads nowhere is dropped, except in a table of one line or one column. There it
  // still goes through GoTo, so an arrow key can select the cell the caret is already on.
  if (line == CaretLine && column == CaretColumn && LineCount() > 1 && ColumnCount() > 1) return;
  GTableMoveMode mode;
  // In extended selection Shift stretches the range and Control moves the caret alone. Plain
  // multiple selection only moves the caret, and Space does the marking.
  if (IsExSelect)
    mode = Held(VK_SHIFT) ? kMoveExtend : Held(VK_CONTROL) ? kMoveKeep : kMoveSelect;
  else
    mode = IsMultiSelect ? kMoveKeep : kMoveSelect;
  GoTo(line, column, mode, d);
  if (m_hWnd) EnsureVisible(CaretLine, CaretColumn);
}

// ---------------------------------------------------------------- keyboard

void GTable::OnKeyDown(UINT vk) {
  HWND parent = ::GetParent(m_hWnd);
  // Unless the table takes Tab as input, the key moves the focus in the parent dialog, where 1
  // means the previous control.
  if (vk == VK_TAB && !IsInputTab) {
    if (parent) ::SendMessageA(parent, WM_NEXTDLGCTL, Held(VK_SHIFT) ? 1 : 0, 0);
    return;
  }
  if (vk == VK_ESCAPE) {
    if (parent) ::SendMessageA(parent, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  const int32_t lines = LineCount(), columns = ColumnCount(), visible = GetVisLineCount(),
                maxTop = GetMaxTopLine();
  // Without an active caret the keys only scroll the table.
  if (!CaretIsActive()) {
    int32_t t = TopLine;
    switch (vk) {
      case VK_PRIOR: t -= visible; break;
      case VK_NEXT: t += visible; break;
      case VK_END: t = lines - 1; break;
      case VK_HOME: t = 0; break;
      case VK_UP: --t; break;
      case VK_DOWN: ++t; break;
      default: break;
    }
    // End asks for the last line and is cut back to maxTop. The outer bound keeps the top line
    // from going below zero.
    SetTopLine(std::max(0, std::min(t, maxTop)));
    return;
  }
  const int32_t d0 = CaretLine, e0 = CaretColumn;
  // Moving right from the end of a line goes to the start of the next, and from the last cell back
  // to the first: with four columns, (1,3) leads to (2,0). The +1 lets GoTo pass over inactive
  // columns the same way.
  auto right = [&]() {
    if (e0 + 1 < columns) return KeyMove(d0, e0 + 1, +1);
    if (d0 + 1 < lines) return KeyMove(d0 + 1, 0, +1);
    KeyMove(0, 0, +1);
  };
  auto left = [&]() {
    if (e0 > 0) return KeyMove(d0, e0 - 1, -1);
    if (d0 > 0) return KeyMove(d0 - 1, columns - 1, -1);
    // The mirror case: left from the first cell wraps to the last.
    KeyMove(lines - 1, columns - 1, -1);
  };
  switch (vk) {
    case VK_TAB:
      if (Held(VK_SHIFT))
        left();
      else
        right();
      break;
    case VK_RIGHT: right(); break;
    case VK_LEFT: left(); break;
    // Vertical moves keep the column and stop at the first and last line, without wrapping.
    case VK_UP: KeyMove(std::max(d0 - 1, 0), e0, 0); break;
    case VK_DOWN: KeyMove(std::min(d0 + 1, lines - 1), e0, 0); break;
    case VK_HOME: KeyMove(0, 0, +1); break;
    case VK_END: KeyMove(lines - 1, columns - 1, -1); break;
    case VK_PRIOR:
      // From the last line of the last page, the first press only goes to the top of the page in
      // view; the next one scrolls.
      if (TopLine == maxTop && d0 == lines - 1) {
        KeyMove(TopLine, e0, 0);
      } else {
        // A full page back puts the caret on the new top line: with 10 lines visible and the top
        // at 25, both go to 15, and near the start to 0.
        const int32_t t = std::max(TopLine - visible, 0);
        SetTopLine(t);
        KeyMove(t, e0, 0);
      }
      break;
    case VK_NEXT:
      if (TopLine != maxTop || d0 < maxTop) {
        const int32_t t = std::min(TopLine + visible, maxTop);
        SetTopLine(t);
        KeyMove(t, e0, 0);
      } else {
        KeyMove(lines - 1, e0, 0);
      }
      break;
    case VK_RETURN:
      // When Return is not input it does nothing here, while F2 opens the editor either way.
      if (IsInputReturn) GoTo(d0, e0, kMoveSelectEdit, 0);
      break;
    case VK_F2: GoTo(d0, e0, kMoveSelectEdit, 0); break;
    case VK_SPACE: GoTo(d0, e0, IsMultiSelect ? kMoveToggle : kMoveSelect, 0); break;
    default: break;
  }
}

void GTable::OnChar(unsigned char ch) {
  if (LineCount() == 0) return;
  const DWORD now = ::GetTickCount();
  // A pause of more than a second starts a new search. The unsigned difference stays right when
  // the tick count wraps round to zero.
  if (TypeAheadText.size() > 0 && now - LastCharTick > 1000) TypeAheadText.resize(0);
  TypeAheadText.append(static_cast<char>(ch));
  LastCharTick = now;
  // A run of the same character at the end searches for one copy of it,
  // so that repeating a letter steps through the lines it starts.
  std::string key(TypeAheadText.c_str(), static_cast<size_t>(TypeAheadText.size()));
  while (key.size() > 1 && key[key.size() - 1] == static_cast<char>(ch) && key[key.size() - 2] == static_cast<char>(ch))
    key.erase(key.size() - 1);
  const int32_t lines = LineCount();
  const int32_t caret = std::max(0, std::min(CaretLine, lines - 1));
  // One letter starts after the caret, so pressing it again finds the next line. A longer key
  // starts at the caret's line, so typing on keeps a line that still matches.
  const int32_t start = key.size() == 1 ? (caret + 1) % lines : caret;
  for (int32_t i = 0; i < lines; ++i) {
    // Each line is tried once, going round past the end: with five lines and a start at 3 the
    // order is 3, 4, 0, 1, 2.
    const int32_t l = (start + i) % lines;
    Variable* entry = Entry(l, CaretColumn);
    if (!entry || !StartsWithFolded(GTableText(entry->GetArray()[kEntryText]), key)) continue;
    GoTo(l, CaretColumn, IsExSelect || !IsMultiSelect ? kMoveSelect : kMoveKeep, 0);
    return;
  }
  // A character that leads to no match is taken back, so the text before it still counts for the
  // next key.
  TypeAheadText.resize(TypeAheadText.size() - 1);
}

// ---------------------------------------------------------------- mouse and focus

void GTable::RecordClickPoint(POINT point) {
  // Turns a client point into one measured from the window's outer corner. With a border of 2
  // pixels, (10,5) is stored as (12,7).
  POINT origin = {0, 0};
  ::ClientToScreen(m_hWnd, &origin);
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  ClickPoint.x = point.x + origin.x - window.left;
  ClickPoint.y = point.y + origin.y - window.top;
}

void GTable::OnMouse(UINT message, WPARAM keys, POINT point) {
  int32_t line = -1, column = -1;
  // The cell is looked up for every message; both numbers start at -1 for a point outside the
  // cells.
  const bool hit = HitTest(point, line, column);
  const bool shift = (keys & MK_SHIFT) != 0, control = (keys & MK_CONTROL) != 0;
  switch (message) {
    case WM_LBUTTONDOWN: {
      RecordClickPoint(point);
      ButtonDown = 1;
      if (::GetFocus() != m_hWnd) SetFocus();
      // Capture brings the later moves and the release here even when the pointer leaves the
      // window.
      SetCapture();
      if (!hit) {
        // Forgetting the cell makes a double click that begins outside the cells do nothing.
        ClickLine = ClickColumn = -1;
        return;
      }
      Variable* entry = Entry(line, column);
      const bool selected = entry && IsSelected(*entry);
      GTableMoveMode mode;
      // A click on a cell already selected asks for its editor; the first click on a cell only
      // selects it.
      if (IsExSelect)
        mode = shift ? kMoveExtend : control ? kMoveToggle : selected ? kMoveSelectEdit : kMoveSelect;
      else
        mode = IsMultiSelect ? kMoveToggle : selected ? kMoveSelectEdit : kMoveSelect;
      GoTo(line, column, mode, 0);
      // The clicked cell is kept even if GoTo refused it for its inactive column, so the notice of
      // a double click names the right cell.
      ClickLine = line;
      ClickColumn = column;
      return;
    }
    case WM_LBUTTONUP:
      RecordClickPoint(point);
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      ButtonDown = 0;
      return;
    case WM_LBUTTONDBLCLK:
      RecordClickPoint(point);
      if (ClickLine == -1 || ClickColumn == -1) return;
      Notify(kNotifyDoubleClick, ClickLine, ClickColumn);
      // Modified double clicks, and those in plain multiple selection, are only reported. The
      // window is tested again because the notice has just gone out.
      if ((!IsMultiSelect || IsExSelect) && !shift && !control && m_hWnd) OpenEditor();
      return;
    case WM_RBUTTONDOWN:
      // Selecting by right click would destroy a multiple selection, so such tables ignore the
      // press and act on the release alone.
      if (IsMultiSelect) return;
      RecordClickPoint(point);
      if (::GetFocus() != m_hWnd) SetFocus();
      if (hit) GoTo(line, column, kMoveSelect, 0);
      return;
    case WM_RBUTTONUP:
      RecordClickPoint(point);
      if (hit)
        Notify(kNotifyRightClick, line, column);
      else
        Notify(kNotifyRightClick, -1, -1);
      return;
    case WM_MOUSEMOVE:
      RecordClickPoint(point);
      // Moves within the caret's cell are dropped, or a drag would send a notice for each pixel.
      if (!ButtonDown || !hit || EditorHasFocus() || (line == CaretLine && column == CaretColumn)) return;
      GoTo(line, column, IsExSelect ? kMoveExtend : IsMultiSelect ? kMoveKeep : kMoveSelect, 0);
      return;
    default:
      return;
  }
}

void GTable::OnFocusIn(HWND lost) {
  // The focus frame is drawn only while the table has the focus, so the caret's cell is repainted
  // both when it comes and when it goes.
  if (CaretIsActive()) InvalidateCells(CaretLine, CaretColumn, CaretLine + 1, CaretColumn + 1);
  TypeAheadText.resize(0);
  // Focus passing between the table and its own editors is not reported, since to the parent it
  // never left the table.
  if (!IsEditorWindow(lost)) Notify(kNotifyFocusIn, -1, -1);
}

void GTable::OnFocusOut(HWND gets) {
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  // The release of the button may now go elsewhere, so the drag ends here; otherwise later moves
  // would go on selecting.
  ButtonDown = 0;
  if (CaretIsActive()) InvalidateCells(CaretLine, CaretColumn, CaretLine + 1, CaretColumn + 1);
  if (!IsEditorWindow(gets)) Notify(kNotifyFocusOut, -1, -1);
}

// ---------------------------------------------------------------- script methods

void GTable::SetSel(int32_t line, int32_t column) {
  // A line of -1 clears the selection; in a report this holds whatever the column is.
  if (line == -1 && (column == -1 || IsReport)) {
    SelectAll(false);
    return;
  }
  // Any column names the line in a report, so -1 becomes 0 to pass the check below.
  if (IsReport && column == -1) column = 0;
  if (!IsCell(line, column)) {
    GUIError(GUI_OUT_OF_TABLE, __LINE__, kSourceName, nullptr);
    return;
  }
  SelectOnly(line, column);
  EnsureVisible(line, column);
  if (IsMultiSelect) return;
  Variable* caret = Entry(CaretLine, CaretColumn);
  if (!(caret && IsActiveColumn(CaretColumn) && IsSelected(*caret))) MoveCaret(line, column);
}

void GTable::SetSel(int32_t line, int32_t column, bool flag) {
  if (!IsMultiSelect) {
    GUIError(GUI_TABLE_MUST_BE_MULTISEL, __LINE__, kSourceName, nullptr);
    return;
  }
  // Here -1 means all lines or all columns, so both together change the whole table.
  const bool lineOk = line == -1 || (line >= 0 && line < LineCount());
  const bool columnOk = column == -1 || (column >= 0 && column < ColumnCount());
  if (!lineOk || !columnOk) {
    GUIError(GUI_OUT_OF_TABLE, __LINE__, kSourceName, nullptr);
    return;
  }
  if (line == -1 && column == -1) {
    SelectAll(flag);
  } else if (line == -1) {
    SelectColumn(column, flag);
    // A whole column has no line of its own, so its first cell is brought into view. Deselecting
    // never scrolls.
    if (flag) EnsureVisible(0, column);
  } else if (column == -1) {
    SelectLine(line, flag);
    if (flag) EnsureVisible(line, 0);
  } else {
    SelectEntry(line, column, flag);
    if (flag) EnsureVisible(line, column);
  }
}

void GTable::GetCaretPos(Variable& result) const {
  if (CaretIsActive())
    MakePair(result, CaretLine, CaretColumn);
  else
    MakePair(result, 0, 0);
}

void GTable::SetCaretPos(int32_t line, int32_t column) {
  if (!IsCell(line, column) || !IsActiveColumn(column)) {
    GUIError(GUI_OUT_OF_TABLE, __LINE__, kSourceName, nullptr);
    return;
  }
  MoveCaret(line, column);
  EnsureVisible(line, column);
  // With single selection the selected cell follows the caret; otherwise the selection is left as
  // it was.
  if (!IsMultiSelect) SelectOnly(line, column);
}

// ---------------------------------------------------------------- messages

bool GTable::HandleInput(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Returns true when the message is dealt with and result holds the answer; false leaves it to
  // the caller.
  result = 0;
  // The halves are read as signed, because under capture the pointer can be left of or above the
  // window: 0xFFFB is -5, not 65531.
  const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_GETDLGCODE:
      // Unless Return is input, it is not claimed here, so a dialog can still use it for its
      // default button.
      result = IsInputReturn ? DLGC_WANTALLKEYS : DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      return true;
    case WM_KEYDOWN:
      OnKeyDown(static_cast<UINT>(wParam));
      return true;
    case WM_CHAR:
      OnChar(static_cast<unsigned char>(wParam));
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
      OnMouse(message, wParam, point);
      return true;
    case WM_SETFOCUS:
      // The base class handles the focus change first, so the table's repainting and notices come
      // after it.
      result = GUIControl::WindowProc(message, wParam, lParam);
      OnFocusIn(static_cast<HWND>(wParam));
      return true;
    case WM_KILLFOCUS:
      result = GUIControl::WindowProc(message, wParam, lParam);
      OnFocusOut(static_cast<HWND>(wParam));
      return true;
    case WM_TIMER:
      OnTipTimer(static_cast<UINT_PTR>(wParam));
      return true;
    case WM_COMMAND:
      return OnEditorCommand(wParam, lParam);
    case WM_USER + 10:
      NotifyLine = static_cast<int32_t>(wParam);
      NotifyColumn = static_cast<int32_t>(lParam);
      return true;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
      // The scrolling itself is HandleMessage's; an open editor follows it.
      if (!EditorHasFocus()) return false;
      if (message == WM_MOUSEWHEEL)
        result = OnMouseWheel(static_cast<short>(HIWORD(wParam))) ? 1 : 0;
      else
        OnScroll(message == WM_VSCROLL, wParam);
      // The editors are separate windows over their cells, so they are placed again once the
      // scrolling has moved those cells.
      PlaceEditors();
      return true;
    default:
      return false;
  }
}
