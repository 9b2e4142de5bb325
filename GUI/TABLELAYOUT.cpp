// Where the table's lines, columns and cells lie, the header and the
// scroll bars, the wheel, and the column widths.
#include <string.h>

#include <algorithm>
#include <vector>

#include "GUICORE.h"
#include "TABLE.h"
#include "WaitCursor.h"
#include "WndEventKinds.h"
#include "ZelkError.h"

namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::max(low, std::min(value, high)); }

}  // namespace

// ---------------------------------------------------------------- measures

int32_t GTable::HeaderHeight() const {
  // The header's own style bit is read because IsWindowVisible would also answer no while a parent
  // is hidden, and the layout would then lose the header's height.
  if (!Header.m_hWnd || !(::GetWindowLongA(Header.m_hWnd, GWL_STYLE) & WS_VISIBLE)) return 0;
  RECT r;
  ::GetClientRect(Header.m_hWnd, &r);
  return r.bottom - r.top;
}

int32_t GTable::ClientWidth() const {
  RECT r = {0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &r);
  return r.right - r.left;
}

int32_t GTable::GetVisLineCount() const {
  RECT r = {0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &r);
  const int32_t room = (r.bottom - r.top) - HeaderHeight();
  // One pixel goes to the line above the first row, and a partly visible row is not counted. With
  // a LineHeight of 20, a room of 101 pixels holds 5 lines and a room of 100 only 4.
  // SetVisLineCount relies on the same sum.
  return room > 0 ? (room - 1) / LineHeight : 0;
}

int32_t GTable::GetMaxTopLine() const { return std::max(0, LineCount() - GetVisLineCount()); }

int32_t GTable::GetMaxScrollX() const { return std::max(0, GetTotalWidth() - ClientWidth()); }

RECT GTable::GetCellRect(int32_t l1, int32_t c1, int32_t l2, int32_t c2) const {
  RECT r;
  r.top = HeaderHeight() + LineHeight * (l1 - TopLine) + 1;
  r.bottom = r.top + LineHeight * (l2 - l1) - 1;
  const int32_t edges = static_cast<int32_t>(Header.ColumnEdges.size());
  if (c1 < 0 || c1 >= ColumnCount() || c1 >= edges) {
    r.left = r.right = 0;
    return r;
  }
  // A range reaching past the last column ends at the last edge, and c2 never falls before c1.
  c2 = Clamp(c2, c1, edges - 1);
  // The first column has no neighbour whose grid line it could use, so it starts one pixel further
  // in. With edges 0, 100 and 180 and no scrolling, column 0 spans 1 to 99 and column 1 spans 100
  // to 179.
  r.left = Header.ColumnEdges[c1] - ScrollX + (c1 == 0 ? 1 : 0);
  r.right = Header.ColumnEdges[c2] - ScrollX - 1;
  return r;
}

RECT GTable::GetCellFrame(int32_t l1, int32_t c1, int32_t l2, int32_t c2) const {
  RECT r = GetCellRect(l1, c1, l2, c2);
  ::InflateRect(&r, 1, 1);
  return r;
}

RECT GTable::GetTextRect(int32_t line, int32_t column) const {
  RECT r = GetCellRect(line, column, line + 1, column + 1);
  Variable* entry = Entry(line, column);
  if (!entry || entry->GetArray()[kEntryImage].GetType() == ZV_EMPTY) return r;
  // The image takes a square as high as the cell, so the text loses that much width on the image's
  // side.
  const int32_t s = LineHeight - 1;
  const int32_t state = ColumnState(column);
  switch (state & kColumnImageMask) {
    case kColumnImageRight: r.right -= s; break;
    case kColumnImageCentre: {
      // m is the left edge of the centred image. With s 20 and a cell from 100 to 200 it is 140:
      // text with an alignment flag gets 160 to 200, text without one gets 100 to 140.
      const int32_t m = (r.left + r.right - s) / 2;
      if (state & kColumnAlignMask)
        r.left = m + s;
      else
        r.right = m;
      break;
    }
    default: r.left += s; break;
  }
  return r;
}

void GTable::InvalidateCells(int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
  if (!m_hWnd || l2 <= l1 || c2 <= c1) return;
  RECT r = GetCellRect(l1, c1, l2, c2);
  // Without a grid the report view also needs the column's last pixel repainted, which GetCellRect
  // leaves out.
  if (!HasGrid && IsReport) ++r.right;
  ::InvalidateRect(m_hWnd, &r, FALSE);
}

void GTable::InvalidateCellFrames(int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
  if (!m_hWnd || l2 <= l1 || c2 <= c1) return;
  const RECT r = GetCellFrame(l1, c1, l2, c2);
  ::InvalidateRect(m_hWnd, &r, FALSE);
}

void GTable::InvalidateBody() {
  if (!m_hWnd) return;
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  r.top = HeaderHeight();
  ::InvalidateRect(m_hWnd, &r, FALSE);
}

int32_t GTable::HitTestColumn(int32_t x) const {
  // A column needs both its edges, so there is one edge more than there are usable columns. The
  // smaller count guards against edges that lag behind the columns.
  const int32_t n = std::min<int32_t>(ColumnCount(), static_cast<int32_t>(Header.ColumnEdges.size()) - 1);
  for (int32_t c = 0; c < n; ++c)
    if (Header.ColumnEdges[c] - ScrollX <= x && x < Header.ColumnEdges[c + 1] - ScrollX) return c;
  return -1;
}

bool GTable::HitTest(POINT point, int32_t& line, int32_t& column) const {
  line = column = -1;
  const int32_t h = HeaderHeight();
  // Has to come before the division: a point just above the body would otherwise round towards
  // zero and hit the top line. On failure both outputs stay -1.
  if (point.y < h) return false;
  const int32_t l = (point.y - h) / LineHeight + TopLine;
  if (l < 0 || l >= LineCount()) return false;
  const int32_t c = HitTestColumn(point.x);
  if (c < 0) return false;
  line = l;
  column = c;
  return true;
}

// ---------------------------------------------------------------- header and bars

void GTable::PlaceHeader() {
  // The header is shifted left by the scroll offset and widened by the same amount, so its titles
  // stay over their columns and it still reaches the client's right edge.
  if (!Header.m_hWnd) return;
  ::MoveWindow(Header.m_hWnd, -ScrollX, 0, ScrollX + ClientWidth(), LineHeight + 2, TRUE);
}

void GTable::UpdateVScroll() {
  if (!m_hWnd || !(GetStyle() & WS_VSCROLL)) return;
  const int32_t m = GetMaxTopLine();
  // An empty range would make Windows hide the bar and change the client area; a range of 0 to 1
  // keeps it in place, merely disabled.
  if (m <= 0) {
    ::SetScrollRange(m_hWnd, SB_VERT, 0, 1, TRUE);
    ::EnableScrollBar(m_hWnd, SB_VERT, ESB_DISABLE_BOTH);
  } else {
    ::EnableScrollBar(m_hWnd, SB_VERT, ESB_ENABLE_BOTH);
    ::SetScrollRange(m_hWnd, SB_VERT, 0, m, TRUE);
  }
  const int32_t v = GetVisLineCount();
  // Pulls the top line back when lines have gone from the end: with 10 lines, 6 visible and
  // TopLine 7, it becomes 4.
  if (LineCount() < v + TopLine) TopLine = std::max(0, LineCount() - v);
}

void GTable::UpdateHScroll() {
  if (!m_hWnd || !(GetStyle() & WS_HSCROLL)) return;
  const int32_t m = GetMaxScrollX();
  if (m <= 0) {
    ::SetScrollRange(m_hWnd, SB_HORZ, 0, 1, TRUE);
    ::EnableScrollBar(m_hWnd, SB_HORZ, ESB_DISABLE_BOTH);
  } else {
    ::EnableScrollBar(m_hWnd, SB_HORZ, ESB_ENABLE_BOTH);
    ::SetScrollRange(m_hWnd, SB_HORZ, 0, m, TRUE);
  }
  // Also when the columns have come to fit: an offset left behind would
  // keep them shifted with no bar to bring them back.
  const int32_t x = std::min(ScrollX, m);
  if (x != ScrollX) {
    ScrollX = std::max(0, x);
    InvalidateBody();
    PlaceHeader();
  }
}

// The line is taken as it is, so callers keep it between 0 and GetMaxTopLine. The thumb is moved
// only if the table has a bar of its own.
void GTable::SetTopLine(int32_t line) {
  if (line == TopLine) return;
  TopLine = line;
  if (GetStyle() & WS_VSCROLL) ::SetScrollPos(m_hWnd, SB_VERT, line, TRUE);
  InvalidateBody();
}

void GTable::ScrollLineToBottom(int32_t line) { SetTopLine(std::max(0, line + 1 - GetVisLineCount())); }

void GTable::SetScrollX(int32_t x) {
  if (x == ScrollX) return;
  ScrollX = x;
  if (GetStyle() & WS_HSCROLL) ::SetScrollPos(m_hWnd, SB_HORZ, x, TRUE);
  InvalidateBody();
  PlaceHeader();
}

void GTable::OnScroll(bool vertical, WPARAM wParam) {
  const int bar = vertical ? SB_VERT : SB_HORZ;
  int low = 0, high = 0;
  ::GetScrollRange(m_hWnd, bar, &low, &high);
  zk::gui::ScrollMove move;
  move.Position = ::GetScrollPos(m_hWnd, bar);
  const int32_t page = vertical ? GetVisLineCount() : ClientWidth();
  // One step is a line vertically and ten pixels horizontally; a page is what the client shows. A
  // false answer means the request moves nothing.
  if (!zk::gui::CalcScrollMove(static_cast<uint32_t>(wParam), low, high, vertical ? 1 : 10, page, move)) return;
  ::SetScrollPos(m_hWnd, bar, move.Position, move.Redraw ? TRUE : FALSE);
  // From here the same code serves both directions, since offset refers to whichever member is
  // scrolled. The update at the end paints at once, so the cells keep up while the thumb is
  // dragged.
  int32_t& offset = vertical ? TopLine : ScrollX;
  if (move.Position == offset) return;
  offset = move.Position;
  InvalidateBody();
  if (!vertical) PlaceHeader();
  ::UpdateWindow(m_hWnd);
}

bool GTable::OnMouseWheel(int delta) {
  UINT lines = 0;
  ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const int n = static_cast<int>(lines);
  // The wheel scrolls lines if there are any out of view, and otherwise the columns. False means
  // that neither has room to move.
  const bool vertical = GetMaxTopLine() >= 1;
  if (!vertical && GetMaxScrollX() < 1) return false;
  // A setting that makes the step 0 (no lines, page scrolling, or more
  // than 120 steps a notch) scrolls nothing: WheelSteps refuses it.
  int rest = vertical ? WheelRestY : WheelRestX;
  int steps = 0;
  // What is left over from a turn is kept separately for each direction and handed back at the
  // next message, so small turns add up. Sideways a line counts as ten pixels: a setting of 3 asks
  // for 30.
  if (!zk::gui::WheelSteps(vertical ? n : n * 10, delta, rest, steps)) return false;
  (vertical ? WheelRestY : WheelRestX) = static_cast<int16_t>(rest);
  const int bar = vertical ? SB_VERT : SB_HORZ;
  const bool hasBar = (GetStyle() & (vertical ? WS_VSCROLL : WS_HSCROLL)) != 0;
  int32_t& offset = vertical ? TopLine : ScrollX;
  const int32_t thumb = hasBar ? ::GetScrollPos(m_hWnd, bar) : offset;
  const int32_t position = Clamp(thumb - steps, 0, vertical ? GetMaxTopLine() : GetMaxScrollX());
  if (hasBar) ::SetScrollPos(m_hWnd, bar, position, TRUE);
  offset = position;
  InvalidateBody();
  if (!vertical) PlaceHeader();
  return true;
}

void GTable::EnsureVisible(int32_t line, int32_t column) {
  const RECT r = GetCellFrame(line, column, line + 1, column + 1);
  RECT view;
  ::GetClientRect(m_hWnd, &view);
  const int32_t h = HeaderHeight();
  view.top = h;
  // A row above the body, or one taller than the body, is put at the top; a row cut off below is
  // put at the bottom. Scrolling lines does not change r's left and right, so they still hold for
  // the columns further down.
  if (r.top < h || view.bottom - view.top < r.bottom - r.top)
    SetTopLine(line);
  else if (r.bottom > view.bottom)
    ScrollLineToBottom(line);
  // The offset stays within what the columns give room for: the frame of
  // the first column starts one pixel left of the body, the last one ends
  // one pixel right of it.
  int32_t d = r.left - view.left;
  if (d < 0 || view.right - view.left < r.right - r.left)
    SetScrollX(Clamp(ScrollX + d - 1, 0, GetMaxScrollX()));
  else if ((d = r.right - view.right) > 0)
    SetScrollX(Clamp(ScrollX + d + 1, 0, GetMaxScrollX()));
}

void GTable::MoveCaret(int32_t line, int32_t column) {
  // An editor open on the caret follows it to the new cell.
  const bool reopen = EditorHasFocus() && (line != CaretLine || column != CaretColumn);
  // Closing stores the text at the old caret, so it must happen before CaretLine and CaretColumn
  // change. Its notifications may destroy the window, hence the test before reopening.
  if (reopen) CloseEditor();
  if (IsCell(CaretLine, CaretColumn) && IsActiveColumn(CaretColumn))
    InvalidateCells(CaretLine, CaretColumn, CaretLine + 1, CaretColumn + 1);
  CaretLine = line;
  CaretColumn = column;
  InvalidateCells(line, column, line + 1, column + 1);
  if (reopen && m_hWnd) OpenEditor();
}

void GTable::AfterLinesChanged(int mode) {
  if (mode == -1 && GetMaxTopLine() < TopLine) SetTopLine(GetMaxTopLine());
  UpdateVScroll();
  if (!IsCell(CaretLine, CaretColumn) || !IsActiveColumn(CaretColumn))
    MoveCaret(std::max(0, LineCount() - 1), CaretColumn);
}

void GTable::AfterColumnsChanged(int mode) {
  if (mode == -1 && GetMaxScrollX() < ScrollX) SetScrollX(GetMaxScrollX());
  UpdateHScroll();
  if (!IsCell(CaretLine, CaretColumn) || !IsActiveColumn(CaretColumn)) {
    // The caret goes to the last active column, or to 0 if there is none.
    int32_t column = ColumnCount() - 1;
    while (column >= 0 && !IsActiveColumn(column)) --column;
    MoveCaret(CaretLine, std::max(0, column));
  }
  // The widths as they are now become the base from which RescaleColumns works.
  SaveBaseWidths();
}

// ---------------------------------------------------------------- widths

void GTable::ApplyColumnWidth(int32_t column, int32_t width) {
  Header.SetItemWidth(column, std::max(0, width));
  // The edges are brought up to date first, because the repaint below and the scroll range depend
  // on the new width.
  Header.UpdateEdges();
  // From the column's left edge to the client's right edge, so that a
  // narrower column leaves no old grid lines behind.
  if (m_hWnd && column < static_cast<int32_t>(Header.ColumnEdges.size())) {
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    r.top = HeaderHeight();
    r.left = Header.ColumnEdges[column] - ScrollX - 1;
    ::InvalidateRect(m_hWnd, &r, FALSE);
  }
  UpdateHScroll();
}

void GTable::SaveBaseWidths() {
  if (!IsColumnRescale || ColumnCount() <= 0) return;
  const int32_t w = ClientWidth();
  // A client of no width counts as 1, since RescaleColumns divides by this value.
  BaseClientWidth = w ? w : 1;
  LastClientWidth = BaseClientWidth;
  BaseWidths.Clear();
  BaseWidths.Init(ZV_VECTOR, 0);
  BaseWidths.SetDim(ColumnCount());
  for (int32_t c = 0; c < ColumnCount(); ++c) BaseWidths.GetArray()[c] = Header.ItemWidth(c);
}

void GTable::RescaleColumns() {
  const int32_t w = ClientWidth();
  if (!IsColumnRescale || ColumnCount() <= 0 || w == LastClientWidth) return;
  LastClientWidth = w;
  // Each column is scaled from its saved base width, not from its current one, so rounding does
  // not pile up over many resizes. A column of 100 at a client width of 400 becomes 75 at 300 and
  // is 100 again at 400.
  const float factor = static_cast<float>(w) / static_cast<float>(BaseClientWidth);
  const int32_t n = std::min(ColumnCount(), BaseWidths.GetDim());
  for (int32_t c = 0; c < n; ++c)
    ApplyColumnWidth(c, static_cast<int32_t>(static_cast<float>(BaseWidths.GetArray()[c].GetLongNumb()) * factor));
}

void GTable::OnSize() {
  if (!Header.m_hWnd) return;
  // The widths come first because the horizontal range depends on them, and the header last
  // because it is placed by the scroll offset that UpdateHScroll may correct.
  RescaleColumns();
  UpdateVScroll();
  UpdateHScroll();
  PlaceHeader();
}

// Fits the columns to the client's width. The columns named in args keep their widths and the
// others share what remains in proportion to their present widths.
void GTable::NormalizeColumns(VarRegister* args, int count) {
  const int32_t n = ColumnCount();
  std::vector<bool> isFree(static_cast<size_t>(n), true);
  int64_t fixed = 0;
  for (int i = 0; i < count; ++i) {
    const Variable& arg = GUIDesignated(args[i].GetVar());
    if (!arg.IsNumber()) {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, kSourceName, nullptr);
      return;
    }
    const int32_t column = arg.GetLongNumb();
    const int32_t width = GetColumnWidth(column);
    // Stops on a column number that GetColumnWidth rejects, before it is used as an index.
    if (GetErrorStatus()) return;
    // A column named twice is counted once.
    if (isFree[static_cast<size_t>(column)]) {
      isFree[static_cast<size_t>(column)] = false;
      fixed += width;
    }
  }
  const int64_t client = ClientWidth();
  // a is what the free columns take now and b what they may take. With no free column a is 0 and
  // the call ends in the error, so last is a real column further down.
  const int64_t a = GetTotalWidth() - fixed;
  const int64_t b = client - fixed;
  if (a <= 0 || b < 0) {
    GUIError(GUI_TOO_WIDE_COLUMNS, __LINE__, kSourceName, nullptr);
    return;
  }
  int32_t last = -1;
  for (int32_t c = 0; c < n; ++c)
    if (isFree[static_cast<size_t>(c)]) last = c;
  // With widths 100, 200 and 300, the first one fixed and a client of 500, a is 500 and b is 400.
  // The second becomes 200 * 400 / 500 = 160, and the last takes the remaining 240, which also
  // absorbs the rounding of the divisions. The product is formed in 64 bits and cannot overflow.
  for (int32_t c = 0; c < last; ++c)
    if (isFree[static_cast<size_t>(c)])
      Header.SetItemWidth(c, static_cast<int32_t>(Header.ItemWidth(c) * b / a));
  Header.UpdateEdges();
  Header.SetItemWidth(last, static_cast<int32_t>(Header.ItemWidth(last) + client - GetTotalWidth()));
  Header.UpdateEdges();
  InvalidateBody();
  UpdateHScroll();
  SaveBaseWidths();
}

void GTable::SetVisLineCount(int32_t lines) {
  WINDOWPLACEMENT placement;
  memset(&placement, 0, sizeof placement);
  placement.length = sizeof placement;
  ::GetWindowPlacement(m_hWnd, &placement);
  RECT window, client;
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &client);
  // Borders and bars, the difference between window and client, are added to the header and the
  // lines. The extra pixel is the one GetVisLineCount takes off: 5 lines of 20 need 101.
  const int32_t height = (window.bottom - window.top) - (client.bottom - client.top) + HeaderHeight() +
                         (lines > 0 ? lines * LineHeight + 1 : 0);
  const RECT& at = placement.rcNormalPosition;
  ::SetWindowPos(m_hWnd, 0, at.left, at.top, at.right - at.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- font

void GTable::OnSetFont(HFONT font) {
  for (CWnd* child : {static_cast<CWnd*>(&Header), static_cast<CWnd*>(&Edit), static_cast<CWnd*>(&Combo),
                      static_cast<CWnd*>(&ToolTip)})
    if (child->m_hWnd) ::SendMessageA(child->m_hWnd, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  HDC dc = ::GetDC(m_hWnd);
  if (dc) {
    HGDIOBJ old = font ? ::SelectObject(dc, font) : 0;
    SIZE size = {0, 0};
    ::GetTextExtentPoint32A(dc, "A", 1, &size);
    // The five pixels leave room around the text for the cell's margin and grid line. PlaceHeader
    // has to follow, as the header's height is derived from LineHeight.
    LineHeight = size.cy + 5;
    int widths[256];
    if (::GetCharWidth32A(dc, 0, 255, widths)) {
      int least = widths[0];
      for (int w : widths) least = std::min(least, w);
      // Kept at 1 or more, because a font may report characters of no width.
      MinCharWidth = std::max(1, least);
    }
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
  }
  PlaceHeader();
}

// ---------------------------------------------------------------- the header's own

bool GTable::OnHeaderNotify(NMHDR& header, LRESULT& result) {
  switch (header.code) {
    case HDN_BEGINTRACKA:
      // Answering 1 to this notification forbids the drag.
      result = Header.AllowTrack ? 0 : 1;
      return true;
    case HDN_ENDTRACKA: {
      NMHEADERA& track = reinterpret_cast<NMHEADERA&>(header);
      const int32_t column = track.iItem;
      if (column < 0 || column >= ColumnCount()) return false;
      // The dragged width is put into the header here, so that the edges, the scroll range and the
      // saved base widths below all count with it.
      if (track.pitem && (track.pitem->mask & HDI_WIDTH)) Header.SetItemWidth(column, track.pitem->cxy);
      Header.UpdateEdges();
      RECT r;
      ::GetClientRect(m_hWnd, &r);
      r.top = HeaderHeight();
      r.left = Header.ColumnEdges[static_cast<size_t>(column)] - ScrollX - 1;
      ::InvalidateRect(m_hWnd, &r, FALSE);
      if (ScrollX > GetMaxScrollX()) SetScrollX(GetMaxScrollX());
      UpdateHScroll();
      SaveBaseWidths();
      // Only a column at or before the caret's can move or resize the caret cell, so an editor
      // further left stays where it is.
      if (column <= CaretColumn && EditorHasFocus()) PlaceEditors();
      Notify(kNotifyDividerDragged, -1, column);
      result = 0;
      return true;
    }
    case HDN_ITEMCLICKA: {
      const int32_t column = reinterpret_cast<NMHEADERA&>(header).iItem;
      if (column >= 0 && column < ColumnCount()) Notify(kNotifyTitleClick, -1, column);
      result = 0;
      return true;
    }
    case HDN_ITEMCHANGEDA:
      Header.UpdateEdges();
      // The edges are refreshed, but the notification is left to whoever else handles it.
      return false;
    case NM_CUSTOMDRAW:
      result = OnHeaderCustomDraw(reinterpret_cast<NMCUSTOMDRAW&>(header));
      return true;
    default:
      return false;
  }
}

LRESULT GTableHeader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (Owner) Owner->RelayMouse(message);
  // A click on the header does not move the focus by itself. Giving it to the table here ends an
  // open edit and stores its text before the click is acted on.
  if (message == WM_LBUTTONDOWN && Owner && Owner->m_hWnd && ::GetFocus() != Owner->m_hWnd)
    ::SetFocus(Owner->m_hWnd);
  if (message == WM_SETCURSOR && zk::gui::IsWaitCursorActive()) {
    ::SetCursor(::LoadCursorA(0, IDC_WAIT));
    // TRUE ends the handling, otherwise the header would put its own cursor over the wait cursor.
    return TRUE;
  }
  return CHeaderCtrl::WindowProc(message, wParam, lParam);
}
