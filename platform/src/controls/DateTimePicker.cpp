// "SysDateTimePick32": a date or time shown as a line of fields.
//
// Layout from the left: the check box of DTS_SHOWNONE, the text of the
// format's pieces, and at the right a 16-pixel button column (spin buttons
// with DTS_UPDOWN, else the drop-down button). One editable field is
// current; the arrows step it (wrapping inside its range), digits type it,
// Left and Right move between fields. The value always stays inside the
// range; a change made by the user is reported with DTN_DATETIMECHANGE, a
// change made by message is not. The drop-down button (or F4, or Alt+Down)
// opens a month calendar below the picker (DTN_DROPDOWN): a click on a day
// or Enter takes that day, Esc or a click outside closes it without a
// change; either way DTN_CLOSEUP follows. Without a custom format the style picks
// one: "h:mm:ss tt" for times, "dddd, MMMM dd, yyyy" for the long date,
// "M/d/yyyy" otherwise (the layer's fixed US conventions).
#include <commctrl.h>

#include <ctime>
#include <string>
#include <vector>

#include "controls/CommonControlLook.h"
#include "controls/ControlState.h"
#include "controls/DateTimeFormat.h"
#include "controls/StandardControls.h"

namespace {

namespace dt = zk::controls::datetime;
using zk::controls::FreeState;

const int kButtonWidth = 16;
const int kCheckBox = 13;
const int kTextLeft = 3;

// Created at WM_NCCREATE and freed at WM_NCDESTROY; the window's extra bytes hold the pointer. The
// piece list and the current index belong together, so a change of format has to go through
// Reparse.
struct PickerState {
  SYSTEMTIME value{};
  // False while the check box is off; value then keeps its last date, which is drawn in grey and
  // comes back when the box is ticked again.
  bool hasValue = true;
  // Each end of the range has its own flag; min or max counts only while its flag is set.
  bool hasMin = false, hasMax = false;
  SYSTEMTIME min{}, max{};
  std::string customFormat;
  bool custom = false;
  std::vector<dt::Piece> pieces;
  int current = -1;   // index of the current editable piece
  int typed = 0;      // digits typed into the current field so far
  // At 0 the next digit starts the field afresh, whatever typed still holds. Moving to another
  // field, stepping or losing the focus resets it.
  int typedCount = 0;
  bool focused = false;
  HFONT font = 0;
  HWND drop = 0;        // the calendar while it is open
  // True while CloseCalendar tears the calendar down, to stop it from running a second time inside
  // itself.
  bool closing = false;
  int shownYear = 0, shownMonth = 0;  // the calendar's month
  SYSTEMTIME cursor{};  // the calendar's chosen day
};

// Null before WM_NCCREATE has stored the state and again after WM_NCDESTROY has cleared it.
PickerState* StateOf(HWND hwnd) { return (PickerState*)GetWindowLongPtrA(hwnd, 0); }
DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }

std::string DefaultFormat(DWORD style) {
  // The century style has to be compared with all its bits and come first, because it contains
  // both the 0x8 bit and the long date bit that the next tests look for.
  if ((style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) return "M/d/yyyy";
  if (style & 0x8u) return "h:mm:ss tt";
  if (style & DTS_LONGDATEFORMAT) return "dddd, MMMM dd, yyyy";
  return "M/d/yyyy";
}

int FirstEditable(const PickerState& s) {
  for (size_t i = 0; i < s.pieces.size(); ++i)
    if (dt::Editable(s.pieces[i])) return (int)i;
  return -1;
}

// Rebuilds the pieces after anything that can change the format. The current index stays if it
// still falls on an editable piece, else it moves to the first one, or to -1 when the format has
// none.
void Reparse(HWND hwnd, PickerState& s) {
  s.pieces = dt::ParseFormat(s.custom ? s.customFormat : DefaultFormat(StyleOf(hwnd)));
  if (s.current < 0 || s.current >= (int)s.pieces.size() || !dt::Editable(s.pieces[(size_t)s.current]))
    s.current = FirstEditable(s);
  s.typedCount = 0;
}

// Both ends can hold at once because DTM_SETRANGE refuses a minimum after the maximum. A value
// outside takes the whole limit, time of day included, so the weekday is worked out again.
void Clamp(PickerState& s) {
  if (s.hasMin && dt::Compare(s.value, s.min) < 0) s.value = s.min;
  if (s.hasMax && dt::Compare(s.value, s.max) > 0) s.value = s.max;
  s.value.wDayOfWeek = (WORD)dt::DayOfWeek(s.value.wYear, s.value.wMonth, s.value.wDay);
}

void NotifyChange(HWND hwnd, PickerState& s) {
  NMDATETIMECHANGE change = {};
  change.dwFlags = s.hasValue ? GDT_VALID : GDT_NONE;
  // Without a value the time in the notification stays all zero.
  if (s.hasValue) change.st = s.value;
  zk::controls::NotifyParent(hwnd, DTN_DATETIMECHANGE, &change.nmhdr);
}

// A user's change: kept inside the range, shown, reported when it changed.
void UserChange(HWND hwnd, PickerState& s, const SYSTEMTIME& next, bool hadValue) {
  // The old value is compared with the clamped one, not with the one asked for: an Up on the last
  // allowed day is clamped back and sends nothing. Callers set hasValue before they come here, so
  // hadValue carries its earlier state, and a picker that has just gained a value reports it even
  // if the date is the same.
  SYSTEMTIME before = s.value;
  s.value = next;
  Clamp(s);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (!hadValue || dt::Compare(before, s.value) != 0) NotifyChange(hwnd, s);
}

// With the check box the text starts at 3 + 13 + 4 = 20, otherwise at 3.
int TextLeft(HWND hwnd) { return (StyleOf(hwnd) & DTS_SHOWNONE) ? kTextLeft + kCheckBox + 4 : kTextLeft; }

RECT CheckBoxRect(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  int top = (client.bottom - kCheckBox) / 2;
  return RECT{kTextLeft, top, kTextLeft + kCheckBox, top + kCheckBox};
}

RECT ButtonRect(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return RECT{client.right - kButtonWidth, 0, client.right, client.bottom};
}

// The screen rectangle of each piece's text.
std::vector<RECT> PieceRects(HWND hwnd, const PickerState& s) {
  // One rectangle for each piece, in the same order, so an index fits both lists. Paint and
  // ButtonDown both use them, which keeps clicks in step with what is drawn. The widths depend on
  // the value, as "May" and "September" differ, so they are measured anew on each call.
  std::vector<RECT> rects;
  RECT client;
  GetClientRect(hwnd, &client);
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  int x = TextLeft(hwnd);
  for (const dt::Piece& p : s.pieces) {
    std::string text = dt::PieceText(p, s.value);
    SIZE size = {};
    GetTextExtentPoint32A(hdc, text.c_str(), (int)text.size(), &size);
    rects.push_back(RECT{x, 0, x + size.cx, client.bottom});
    x += size.cx;
  }
  // The old font goes back into the device context before it is released.
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  return rects;
}

// Literals and weekdays are passed over. At either end nothing is found and the current field
// stays, but the typed digits are dropped all the same.
void MoveField(PickerState& s, int direction) {
  s.typedCount = 0;
  for (int i = s.current + direction; i >= 0 && i < (int)s.pieces.size(); i += direction)
    if (dt::Editable(s.pieces[(size_t)i])) {
      s.current = i;
      return;
    }
}

// Stepping an unchecked picker also gives it a value, starting from the date it kept.
void Step(HWND hwnd, PickerState& s, int delta) {
  if (s.current < 0) return;
  bool hadValue = s.hasValue;
  s.hasValue = true;
  s.typedCount = 0;
  SYSTEMTIME next = s.value;
  dt::StepField(&next, s.pieces[(size_t)s.current].field, delta);
  UserChange(hwnd, s, next, hadValue);
}

// Tries each digit as a continuation of those before it. In a day field 3 sets day 3, and a
// following 1 makes 31. In April 31 is refused, so the 1 starts again as day 1.
void TypeDigit(HWND hwnd, PickerState& s, int digit) {
  if (s.current < 0) return;
  const dt::Piece& piece = s.pieces[(size_t)s.current];
  int digits = dt::FieldDigits(piece);
  if (!digits) return;
  bool hadValue = s.hasValue;
  s.hasValue = true;
  SYSTEMTIME next = s.value;
  if (piece.field == dt::Field::Year && digits == 4) {
    // A full year is taken once its four digits are in.
    s.typed = s.typedCount > 0 ? s.typed * 10 + digit : digit;
    if (++s.typedCount < 4) {
      // The first digit has already ticked an unchecked picker, so that is reported now, with the
      // old date, without waiting for the fourth digit.
      if (!hadValue) UserChange(hwnd, s, next, false);
      return;
    }
    s.typedCount = 0;
    // Four digits can still be refused, as 0999 is; the year then stays as it was.
    if (dt::SetField(&next, piece.field, s.typed)) UserChange(hwnd, s, next, hadValue);
    return;
  }
  int value = s.typedCount > 0 ? s.typed * 10 + digit : digit;
  int count = s.typedCount + 1;
  if (!dt::SetField(&next, piece.field, value)) {
    // The digit cannot extend what was typed: it starts the field afresh.
    value = digit;
    count = 1;
    // A leading 0 in a day or month field ends here: it is refused twice and forgotten, so 0 then
    // 5 still gives 5.
    if (!dt::SetField(&next, piece.field, value)) {
      s.typedCount = 0;
      s.typed = 0;
      if (!hadValue) NotifyChange(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return;
    }
  }
  // The digits are kept apart from the value, since UserChange may clamp it. With a minimum on the
  // 10th a typed 1 shows 10, yet a following 5 still makes 15.
  s.typed = value;
  // A full field goes back to 0, so the next digit begins a new number in the same field.
  s.typedCount = count >= digits ? 0 : count;
  UserChange(hwnd, s, next, hadValue);
}

// The date itself is not touched, and both directions are reported to the parent.
void ToggleValue(HWND hwnd, PickerState& s) {
  s.hasValue = !s.hasValue;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyChange(hwnd, s);
}

// A triangle of 4 rows around (cx, cy), 7 pixels wide at its base and 1 at
// its tip, which is the top row for an arrow pointing up.
void DrawArrow(HDC hdc, int cx, int cy, bool up, COLORREF color) {
  for (int i = 0; i < 4; ++i) {
    // Row i = 0 is the base and i = 3 the tip. Either way the arrow covers rows cy - 2 to cy + 1;
    // only the order is turned round.
    int row = up ? cy + 1 - i : cy - 2 + i;
    zk::controls::FillSolid(hdc, {cx - 3 + i, row, cx + 4 - i, row + 1}, color);
  }
}

// Must cover the whole client area, because WM_ERASEBKGND reports the background as done without
// drawing it.
void Paint(HWND hwnd, PickerState& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = StyleOf(hwnd);
  bool enabled = !(style & WS_DISABLED);
  zk::controls::FillSolid(hdc, client, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  if (style & DTS_SHOWNONE) {
    RECT box = CheckBoxRect(hwnd);
    zk::controls::FillSolid(hdc, box, GetSysColor(COLOR_WINDOW));
    zk::controls::SunkenEdge(hdc, box);
    if (s.hasValue) {
      COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
      for (int i = 0; i < 7; ++i) {
        // The tick is seven columns, each three pixels high. Their tops go down from 5 to 8 pixels
        // below the box's top and back up to 5.
        int y = i < 3 ? box.top + 5 + i : box.top + 5 + 6 - i;
        zk::controls::FillSolid(hdc, {box.left + 3 + i, y, box.left + 4 + i, y + 3}, ink);
      }
    }
  }
  HGDIOBJ old = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  SetBkMode(hdc, TRANSPARENT);
  std::vector<RECT> rects = PieceRects(hwnd, s);
  COLORREF textColor = GetSysColor(s.hasValue && enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  for (size_t i = 0; i < s.pieces.size(); ++i) {
    std::string text = dt::PieceText(s.pieces[i], s.value);
    RECT r = rects[i];
    // The highlight needs the focus and a value, so an unchecked picker shows no current field.
    bool current = (int)i == s.current && s.focused && s.hasValue;
    if (current) zk::controls::FillSolid(hdc, r, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(hdc, current ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
    // DT_NOPREFIX keeps an ampersand in a custom format as a plain character.
    DrawTextA(hdc, text.c_str(), (int)text.size(), &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(hdc, old);
  // The button is drawn after the text, so text too long for the picker disappears beneath it.
  RECT button = ButtonRect(hwnd);
  COLORREF arrow = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  if (style & DTS_UPDOWN) {
    // ButtonDown splits the column at this same midpoint; the two have to agree for a click to
    // match the arrow under it.
    int mid = (button.top + button.bottom) / 2;
    RECT up{button.left, button.top, button.right, mid};
    RECT down{button.left, mid, button.right, button.bottom};
    for (const RECT& half : {up, down}) {
      zk::controls::FillSolid(hdc, half, GetSysColor(COLOR_BTNFACE));
      zk::controls::RaisedEdge(hdc, half);
    }
    int cx = (button.left + button.right) / 2;
    DrawArrow(hdc, cx, (up.top + up.bottom) / 2, true, arrow);
    DrawArrow(hdc, cx, (down.top + down.bottom) / 2, false, arrow);
  } else {
    zk::controls::FillSolid(hdc, button, GetSysColor(COLOR_BTNFACE));
    zk::controls::RaisedEdge(hdc, button);
    DrawArrow(hdc, (button.left + button.right) / 2, (button.top + button.bottom) / 2, false, arrow);
  }
  EndPaint(hwnd, &ps);
}

// ---- The drop-down calendar ---------------------------------------------------
// 7 columns of kCellW x kCellH: a title row with the month and the two
// arrows, a row of weekday names, six rows of days (Sunday first).

const int kCellW = 20;
const int kCellH = 15;
const int kTitleH = 18;
const char kCalendarClass[] = "ZkDateTimePickCalendar";
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[7] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

int CalendarWidth() { return 7 * kCellW + 2; }
// 18 + 7 x 15 + 2 = 125 pixels. Six rows of days are enough for any month: at most 6 blank cells
// and 31 days make 37 of the 42 cells.
int CalendarHeight() { return kTitleH + 7 * kCellH + 2; }

// A limit that is not set lets everything pass, and a time equal to a limit is inside.
bool InRange(const PickerState& s, const SYSTEMTIME& t) {
  return !(s.hasMin && dt::Compare(t, s.min) < 0) && !(s.hasMax && dt::Compare(t, s.max) > 0);
}

// The day in a client point of the calendar, 0 when none.
int DayAt(const PickerState& s, POINT p) {
  int top = 1 + kTitleH + kCellH;
  if (p.x < 1 || p.x >= 1 + 7 * kCellW || p.y < top || p.y >= top + 6 * kCellH) return 0;
  // The blank cells before the 1st are subtracted. In a month that begins on a Wednesday (first =
  // 3), the point (65, 40) is column 3, row 0, which is 0 + 3 - 3 + 1 = day 1; the column to its
  // left gives 0, no day.
  int column = (p.x - 1) / kCellW, row = (p.y - top) / kCellH;
  int first = dt::DayOfWeek(s.shownYear, s.shownMonth, 1);
  int day = row * 7 + column - first + 1;
  return day >= 1 && day <= dt::DaysInMonth(s.shownYear, s.shownMonth) ? day : 0;
}

// Does nothing when no calendar is open, so the focus and capture handlers can call it freely.
void CloseCalendar(HWND picker, PickerState& s) {
  if (!s.drop || s.closing) return;
  s.closing = true;
  HWND drop = s.drop;
  // Letting go of the capture sends WM_CAPTURECHANGED to the calendar at once, and its handler
  // calls this function again; closing, set above, makes that call return.
  if (GetCapture() == drop) ReleaseCapture();
  // Cleared before the window is destroyed, so that CalendarProc gives the messages of the
  // destruction their default processing.
  s.drop = 0;
  DestroyWindow(drop);
  s.closing = false;
  NMHDR hdr = {};
  zk::controls::NotifyParent(picker, DTN_CLOSEUP, &hdr);
  InvalidateRect(picker, nullptr, TRUE);
}

// Takes year, month and day and keeps the time of day. The date is copied first, as day may be the
// state's own cursor and closing lets the parent run. DTN_CLOSEUP therefore comes before
// DTN_DATETIMECHANGE.
void TakeDay(HWND picker, PickerState& s, const SYSTEMTIME& day) {
  bool hadValue = s.hasValue;
  s.hasValue = true;
  SYSTEMTIME next = s.value;
  next.wYear = day.wYear;
  next.wMonth = day.wMonth;
  next.wDay = day.wDay;
  CloseCalendar(picker, s);
  UserChange(picker, s, next, hadValue);
}

// Walks day by day so that month ends and leap years fall out of DaysInMonth: seven days back from
// 3 March 2024 passes 29 February and ends on 25 February.
void MoveCursor(PickerState& s, int days) {
  SYSTEMTIME t = s.cursor;
  int remaining = days;
  while (remaining != 0) {
    int step = remaining > 0 ? 1 : -1;
    int day = t.wDay + step;
    if (day < 1) {
      if (t.wMonth == 1) {
        t.wMonth = 12;
        --t.wYear;
      } else {
        --t.wMonth;
      }
      day = dt::DaysInMonth(t.wYear, t.wMonth);
    } else if (day > dt::DaysInMonth(t.wYear, t.wMonth)) {
      day = 1;
      if (t.wMonth == 12) {
        t.wMonth = 1;
        ++t.wYear;
      } else {
        ++t.wMonth;
      }
    }
    t.wDay = (WORD)day;
    remaining -= step;
  }
  // The walk was made on a copy, so a target outside the range leaves the cursor where it was
  // instead of stopping at the limit.
  if (!InRange(s, t)) return;
  s.cursor = t;
  // The shown month follows the cursor, also when the arrows of the title had turned to another
  // page.
  s.shownYear = t.wYear;
  s.shownMonth = t.wMonth;
}

// Turns the page without moving the cursor. The carry handles a single year, so delta has to be -1
// or 1, and a page outside 1601 to 9999 is not shown.
void ShiftMonth(PickerState& s, int delta) {
  int month = s.shownMonth + delta, year = s.shownYear;
  if (month < 1) {
    month = 12;
    --year;
  } else if (month > 12) {
    month = 1;
    ++year;
  }
  if (year < 1601 || year > 9999) return;
  s.shownMonth = month;
  s.shownYear = year;
}

void PaintCalendar(HWND drop, PickerState& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(drop, &ps);
  RECT client;
  GetClientRect(drop, &client);
  zk::controls::FillSolid(hdc, client, GetSysColor(COLOR_WINDOW));
  zk::controls::Ring(hdc, client, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
  HGDIOBJ old = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  SetBkMode(hdc, TRANSPARENT);
  RECT title{1, 1, client.right - 1, 1 + kTitleH};
  zk::controls::FillSolid(hdc, title, GetSysColor(COLOR_BTNFACE));
  zk::controls::RaisedEdge(hdc, title);
  std::string caption = std::string(kMonthNames[s.shownMonth - 1]) + " " + std::to_string(s.shownYear);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  DrawTextA(hdc, caption.c_str(), (int)caption.size(), &title, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  int mid = (title.top + title.bottom) / 2;
  COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  // Column i is 2i + 1 pixels high, so each arrow grows from a one-pixel tip at its outer side to
  // seven pixels.
  for (int i = 0; i < 4; ++i) {
    zk::controls::FillSolid(hdc, {6 + i, mid - i, 7 + i, mid + i + 1}, ink);                                  // <
    zk::controls::FillSolid(hdc, {client.right - 7 - i, mid - i, client.right - 6 - i, mid + i + 1}, ink);  // >
  }
  SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  for (int c = 0; c < 7; ++c) {
    RECT cell{1 + c * kCellW, 1 + kTitleH, 1 + (c + 1) * kCellW, 1 + kTitleH + kCellH};
    DrawTextA(hdc, kWeekdays[c], 2, &cell, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  int first = dt::DayOfWeek(s.shownYear, s.shownMonth, 1);
  int days = dt::DaysInMonth(s.shownYear, s.shownMonth);
  for (int day = 1; day <= days; ++day) {
    // The reverse of DayAt: with first = 3, day 5 has index 7 and so opens the second row. A
    // change to the grid has to be made in both places.
    int index = first + day - 1;
    int top = 1 + kTitleH + kCellH + (index / 7) * kCellH, left = 1 + (index % 7) * kCellW;
    RECT cell{left, top, left + kCellW, top + kCellH};
    SYSTEMTIME t = s.cursor;
    t.wYear = (WORD)s.shownYear;
    t.wMonth = (WORD)s.shownMonth;
    t.wDay = (WORD)day;
    // On a page other than the cursor's month no day is highlighted.
    bool chosen = s.cursor.wYear == s.shownYear && s.cursor.wMonth == s.shownMonth && s.cursor.wDay == day;
    if (chosen) zk::controls::FillSolid(hdc, cell, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : InRange(s, t) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    std::string number = std::to_string(day);
    DrawTextA(hdc, number.c_str(), (int)number.size(), &cell, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  SelectObject(hdc, old);
  EndPaint(drop, &ps);
}

// Finds the picker through the window's extra bytes and works on the picker's state; the calendar
// has none of its own.
LRESULT CALLBACK CalendarProc(HWND drop, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND picker = (HWND)GetWindowLongPtrA(drop, 0);
  PickerState* s = picker ? StateOf(picker) : nullptr;
  // While the window is being created its extra bytes are still 0, and while it is being destroyed
  // s->drop no longer names it; both cases end here.
  if (!s || s->drop != drop) return DefWindowProcA(drop, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      PaintCalendar(drop, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      // The picker must keep the focus: it receives the calendar's keys, and losing the focus
      // closes the calendar.
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN: {
      // The calendar holds the mouse capture, so clicks outside arrive too, with coordinates that
      // can be negative; the casts to short keep the sign.
      POINT p{(short)LOWORD(lParam), (short)HIWORD(lParam)};
      RECT client;
      GetClientRect(drop, &client);
      if (!PtInRect(&client, p)) {
        CloseCalendar(picker, *s);
        return 0;
      }
      // In the title a cell's width at either end turns the page; a click between them changes
      // nothing.
      if (p.y < 1 + kTitleH) {
        if (p.x < kCellW) ShiftMonth(*s, -1);
        else if (p.x >= client.right - kCellW) ShiftMonth(*s, 1);
        InvalidateRect(drop, nullptr, TRUE);
        return 0;
      }
      int day = DayAt(*s, p);
      if (!day) return 0;
      SYSTEMTIME t = s->cursor;
      t.wYear = (WORD)s->shownYear;
      t.wMonth = (WORD)s->shownMonth;
      t.wDay = (WORD)day;
      // A day outside the range is ignored and the calendar stays open, as it does for a click on
      // a blank cell.
      if (InRange(*s, t)) TakeDay(picker, *s, t);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // lParam is the window that gains the capture. Once another has it, outside clicks would no
      // longer arrive here, so the calendar closes.
      if ((HWND)lParam != drop) CloseCalendar(picker, *s);
      return 0;
    default:
      return DefWindowProcA(drop, message, wParam, lParam);
  }
}

void OpenCalendar(HWND picker, PickerState& s) {
  if (s.drop) return;
  // The class is registered on the first opening. The result is kept, so a failure is not tried
  // again.
  static const bool registered = [] {
    WNDCLASSA wc = {};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = CalendarProc;
    wc.cbWndExtra = (int)sizeof(void*);
    wc.lpszClassName = kCalendarClass;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    return RegisterClassA(&wc) != 0;
  }();
  if (!registered) return;
  NMHDR hdr = {};
  zk::controls::NotifyParent(picker, DTN_DROPDOWN, &hdr);
  // The parent may have destroyed the picker while handling DTN_DROPDOWN, and the state with it,
  // so IsWindow has to be asked before s is read. A calendar opened meanwhile is left alone.
  if (!IsWindow(picker) || s.drop) return;
  // Read after the notification, so a date the parent sets while handling DTN_DROPDOWN is the one
  // shown.
  s.cursor = s.value;
  s.shownYear = s.value.wYear;
  s.shownMonth = s.value.wMonth;
  RECT r;
  GetWindowRect(picker, &r);
  HWND drop = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCalendarClass, "", WS_POPUP, r.left, r.bottom,
                              CalendarWidth(), CalendarHeight(), GetAncestor(picker, GA_ROOT), 0, 0, nullptr);
  if (!drop) return;
  // The link to the picker and s.drop must both be set before the window is shown, or CalendarProc
  // would not paint it.
  SetWindowLongPtrA(drop, 0, (LONG_PTR)picker);
  s.drop = drop;
  // Shown without activation, so the focus stays on the picker.
  SetWindowPos(drop, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetCapture(drop);
}

// Keys while the calendar is open; true when the key was the calendar's.
bool CalendarKey(HWND picker, PickerState& s, WPARAM key) {
  // While the calendar is open it takes each key, used or not, so that none of them steps a field
  // behind it. Esc and Enter return at once, as there is no calendar left to redraw.
  if (!s.drop) return false;
  switch (key) {
    case VK_ESCAPE: CloseCalendar(picker, s); return true;
    case VK_RETURN: TakeDay(picker, s, s.cursor); return true;
    case VK_LEFT: MoveCursor(s, -1); break;
    case VK_RIGHT: MoveCursor(s, 1); break;
    case VK_UP: MoveCursor(s, -7); break;
    case VK_DOWN: MoveCursor(s, 7); break;
    default: return true;
  }
  InvalidateRect(s.drop, nullptr, TRUE);
  return true;
}

void ButtonDown(HWND hwnd, PickerState& s, POINT p) {
  // Takes the focus first, so the field chosen below is drawn as current.
  if (GetFocus() != hwnd) SetFocus(hwnd);
  DWORD style = StyleOf(hwnd);
  RECT box = CheckBoxRect(hwnd);
  if ((style & DTS_SHOWNONE) && PtInRect(&box, p)) {
    ToggleValue(hwnd, s);
    return;
  }
  RECT button = ButtonRect(hwnd);
  if (PtInRect(&button, p)) {
    if (style & DTS_UPDOWN) {
      if (s.current < 0) s.current = FirstEditable(s);
      // The upper half steps up, the lower half down.
      Step(hwnd, s, p.y < (button.top + button.bottom) / 2 ? 1 : -1);
    } else {
      OpenCalendar(hwnd, s);
    }
    return;
  }
  // A click on a literal or a weekday finds no editable piece and leaves the current field alone.
  std::vector<RECT> rects = PieceRects(hwnd, s);
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], p) && dt::Editable(s.pieces[i])) {
      s.current = (int)i;
      s.typedCount = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return;
    }
}

void InitialValue(PickerState& s) {
  std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  s.value.wYear = (WORD)(local.tm_year + 1900);
  s.value.wMonth = (WORD)(local.tm_mon + 1);
  s.value.wDay = (WORD)local.tm_mday;
  s.value.wHour = (WORD)local.tm_hour;
  s.value.wMinute = (WORD)local.tm_min;
  // The C library allows a leap second of 60, which ValidTime would refuse, so it is held at 59.
  s.value.wSecond = (WORD)(local.tm_sec > 59 ? 59 : local.tm_sec);
  s.value.wDayOfWeek = (WORD)local.tm_wday;
}

// Checks a time handed in by message. The caller's milliseconds and weekday are not trusted: the
// first are zeroed before the check, the second is computed from the date. The output is written
// only on success.
bool ReadTime(const SYSTEMTIME* in, SYSTEMTIME* out) {
  if (!in) return false;
  SYSTEMTIME t = *in;
  t.wMilliseconds = 0;
  if (!dt::ValidTime(t)) return false;
  t.wDayOfWeek = (WORD)dt::DayOfWeek(t.wYear, t.wMonth, t.wDay);
  *out = t;
  return true;
}

LRESULT CALLBACK PickerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  PickerState* sp = StateOf(hwnd);
  if (!sp) {
    // A message before WM_NCCREATE or after WM_NCDESTROY has no state to work on. WM_NCCREATE
    // makes it and then goes on to the default processing below.
    if (message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    sp = new PickerState;
    InitialValue(*sp);
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)sp);
  }
  PickerState& s = *sp;
  switch (message) {
    case WM_DESTROY:
      // The calendar is a popup owned by the root window, not a child of the picker, so it has to
      // be destroyed here. With s.drop cleared first, no DTN_CLOSEUP is sent.
      if (s.drop) {
        HWND drop = s.drop;
        s.drop = 0;
        DestroyWindow(drop);
      }
      return 0;
    case WM_NCDESTROY:
      // The state is gone after this call, so s must not be used again.
      return FreeState(hwnd, sp, message, wParam, lParam);
    case WM_CREATE:
      Reparse(hwnd, s);
      return 0;
    case WM_STYLECHANGED:
      // The style can choose the default format, so the pieces are made again along with the
      // redraw.
      Reparse(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      s.font = (HFONT)wParam;
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return (LRESULT)s.font;
    case WM_GETDLGCODE:
      // Asks a dialog to leave the arrow keys and characters to the picker rather than use them
      // for moving between controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: {
      s.focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      NMHDR hdr = {};
      zk::controls::NotifyParent(hwnd, NM_SETFOCUS, &hdr);
      return 0;
    }
    case WM_KILLFOCUS: {
      // Closed before the focus flag is cleared, so the parent gets DTN_CLOSEUP ahead of
      // NM_KILLFOCUS.
      CloseCalendar(hwnd, s);
      s.focused = false;
      s.typedCount = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      NMHDR hdr = {};
      zk::controls::NotifyParent(hwnd, NM_KILLFOCUS, &hdr);
      return 0;
    }
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, s, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN && !(StyleOf(hwnd) & DTS_UPDOWN)) {
        OpenCalendar(hwnd, s);
        return 0;
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_KEYDOWN:
      // An open calendar comes first; the arrows reach the fields only when it is closed.
      if (CalendarKey(hwnd, s, wParam)) return 0;
      if (wParam == VK_F4 && !(StyleOf(hwnd) & DTS_UPDOWN)) {
        OpenCalendar(hwnd, s);
        return 0;
      }
      switch (wParam) {
        case VK_LEFT: MoveField(s, -1); InvalidateRect(hwnd, nullptr, TRUE); break;
        case VK_RIGHT: MoveField(s, 1); InvalidateRect(hwnd, nullptr, TRUE); break;
        case VK_UP: Step(hwnd, s, 1); break;
        case VK_DOWN: Step(hwnd, s, -1); break;
        case VK_SPACE:
          if (StyleOf(hwnd) & DTS_SHOWNONE) ToggleValue(hwnd, s);
          break;
        default: break;
      }
      return 0;
    case WM_CHAR:
      // The key press already went to the calendar, so its character must not be typed into a
      // field as well.
      if (s.drop) return 0;
      if (wParam >= '0' && wParam <= '9') {
        TypeDigit(hwnd, s, (int)(wParam - '0'));
      } else if (s.current >= 0 && s.pieces[(size_t)s.current].field == dt::Field::HalfDay) {
        // Setting the 0x20 bit makes an ASCII letter lower case, so A and a act alike. The step is
        // made only when the half differs: a at 15:00 gives 3:00, at 9:00 nothing.
        char c = (char)(wParam | 0x20);
        bool afternoon = s.value.wHour >= 12;
        if ((c == 'a' && afternoon) || (c == 'p' && !afternoon)) Step(hwnd, s, 1);
      }
      return 0;
    case DTM_GETSYSTEMTIME: {
      if (!lParam) return GDT_ERROR;
      // Without a value the caller's buffer is left as it was.
      if (!s.hasValue) return GDT_NONE;
      *(SYSTEMTIME*)lParam = s.value;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      if (wParam == (WPARAM)GDT_NONE) {
        // Having no value is possible only with the check box style; otherwise the request is
        // refused.
        if (!(StyleOf(hwnd) & DTS_SHOWNONE)) return FALSE;
        s.hasValue = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      if (wParam != (WPARAM)GDT_VALID) return FALSE;
      SYSTEMTIME t;
      if (!ReadTime((const SYSTEMTIME*)lParam, &t)) return FALSE;
      s.value = t;
      s.hasValue = true;
      // A valid time outside the range is pulled to the nearer limit, and the message still
      // succeeds.
      Clamp(s);
      s.typedCount = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    // Both limits are read and compared before any is stored, so a refused call keeps the old
    // range. A limit whose flag is missing is removed, and with neither flag the range is open.
    case DTM_SETRANGE: {
      const SYSTEMTIME* pair = (const SYSTEMTIME*)lParam;
      SYSTEMTIME low{}, high{};
      bool setMin = (wParam & GDTR_MIN) != 0, setMax = (wParam & GDTR_MAX) != 0;
      if ((setMin || setMax) && !pair) return FALSE;
      if (setMin && !ReadTime(&pair[0], &low)) return FALSE;
      if (setMax && !ReadTime(&pair[1], &high)) return FALSE;
      if (setMin && setMax && dt::Compare(low, high) > 0) return FALSE;
      s.hasMin = setMin;
      s.hasMax = setMax;
      s.min = low;
      s.max = high;
      // The current value may lie outside the new range; it is moved in without a notification.
      Clamp(s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case DTM_GETRANGE: {
      SYSTEMTIME* pair = (SYSTEMTIME*)lParam;
      if (pair) {
        // A limit that is not set is returned as an all-zero time.
        pair[0] = s.hasMin ? s.min : SYSTEMTIME{};
        pair[1] = s.hasMax ? s.max : SYSTEMTIME{};
      }
      return (s.hasMin ? GDTR_MIN : 0) | (s.hasMax ? GDTR_MAX : 0);
    }
    case DTM_SETFORMATA:
    case DTM_SETFORMATW: {
      if (!lParam) {
        // A null format goes back to the one chosen by the style.
        s.custom = false;
      } else {
        s.custom = true;
        s.customFormat = message == DTM_SETFORMATW ? zk::controls::Narrow((const WCHAR*)lParam)
                                                   : std::string((const char*)lParam);
        if (s.customFormat.size() > 256) s.customFormat.resize(256);
      }
      Reparse(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT: {
      // An unchecked picker has an empty text, although the date stays visible in grey.
      std::string text = s.hasValue ? dt::FormatTime(s.pieces, s.value) : std::string();
      if (message == WM_GETTEXTLENGTH) return (LRESULT)text.size();
      return zk::controls::CopyOut(text, (void*)lParam, (int)wParam, false);
    }
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Runs as a static initialiser. The extra bytes, the size of one pointer, are where StateOf finds
// the state.
const bool kPickerAdded = zk::controls::AddStandardClass(
    {DATETIMEPICK_CLASSA, PickerProc, CS_DBLCLKS | CS_GLOBALCLASS, (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace
