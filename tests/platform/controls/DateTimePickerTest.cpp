// The date and time picker: its formats, field steps, values and ranges by
// message, and the user's editing with keys and the mouse.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "../WindowTestSupport.h"
#include "ParentWindowSupport.h"
#include "controls/DateTimeFormat.h"
#include "platform/testhooks.h"

namespace {

using controltest::Pump;

namespace dt = zk::controls::datetime;

// Tests the date and time picker on two levels: the functions that parse formats, print times and
// step fields, called directly, and the control itself, driven by messages and by injected keys
// and clicks. The picker's parent window records each change and each opening or closing of the
// calendar in two global lists, which SetUp empties. Tests therefore check both the value the
// picker holds and what it reported. The calendar tests build on the same fixture and work in
// screen coordinates, which depend on the parent standing at (10, 10).
SYSTEMTIME Time(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
  SYSTEMTIME t = {};
  t.wYear = (WORD)y;
  t.wMonth = (WORD)mo;
  t.wDay = (WORD)d;
  t.wHour = (WORD)h;
  t.wMinute = (WORD)mi;
  t.wSecond = (WORD)s;
  t.wDayOfWeek = (WORD)dt::DayOfWeek(y, mo, d);
  return t;
}

// Leaves out the weekday and the milliseconds, so a test that cares about the weekday compares it
// separately.
std::string Show(const SYSTEMTIME& t) {
  char buffer[40];
  snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  return buffer;
}

TEST(DateTimeFormat, FormatsAsTheLettersSay) {
  // The later rows hold the special cases: midnight is 12 on the 12-hour clock, text in quotes is
  // copied as it stands, and a doubled quote outside quoted text gives one apostrophe.
  struct Case {
    const char* format;
    SYSTEMTIME time;
    const char* expected;
  } cases[] = {
      {"dd/MM/yyyy", Time(2001, 1, 1), "01/01/2001"},
      {"MM/dd/yyyy", Time(2001, 1, 1), "01/01/2001"},
      {"yyyy/MM/dd", Time(2024, 3, 9), "2024/03/09"},
      {"dd/MM/yy", Time(2024, 3, 9), "09/03/24"},
      {"MM/dd/yy", Time(2005, 11, 30), "11/30/05"},
      {"yy/MM/dd", Time(1999, 12, 31), "99/12/31"},
      {"HH:mm:ss", Time(2001, 1, 1, 12, 0, 0), "12:00:00"},
      {"HH:mm", Time(2001, 1, 1, 7, 5, 9), "07:05"},
      {"H:m:s", Time(2001, 1, 1, 7, 5, 9), "7:5:9"},
      {"h:mm tt", Time(2001, 1, 1, 13, 5), "1:05 PM"},
      {"hh t", Time(2001, 1, 1, 0, 0), "12 A"},
      {"dddd, MMMM d", Time(2001, 1, 1), "Monday, January 1"},
      {"ddd d MMM", Time(2024, 2, 29), "Thu 29 Feb"},
      {"'Day' d 'of' M", Time(2001, 6, 4), "Day 4 of 6"},
      {"d''M", Time(2001, 6, 4), "4'6"},
      {"M/d/yyyy", Time(2001, 6, 4), "6/4/2001"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dt::FormatTime(dt::ParseFormat(c.format), c.time), c.expected) << c.format;
}

TEST(DateTimeFormat, FieldsStepInsideTheirRanges) {
  // A step wraps inside its own field and never carries into the next: 31 January plus a day is 1
  // January. When a month or year step lands on a shorter month the day is cut to fit, so 31 March
  // back one month is 28 February. A half-day step moves the hour by 12, from 9 to 21.
  struct Case {
    SYSTEMTIME start;
    dt::Field field;
    int delta;
    const char* expected;
  } cases[] = {
      {Time(2001, 1, 31), dt::Field::Day, 1, "2001-01-01 12:00:00"},
      {Time(2001, 1, 1), dt::Field::Day, -1, "2001-01-31 12:00:00"},
      {Time(2001, 12, 15), dt::Field::Month, 1, "2001-01-15 12:00:00"},
      {Time(2001, 3, 31), dt::Field::Month, -1, "2001-02-28 12:00:00"},
      {Time(2024, 2, 29), dt::Field::Year, 1, "2025-02-28 12:00:00"},
      {Time(2001, 1, 1, 23), dt::Field::Hour24, 1, "2001-01-01 00:00:00"},
      {Time(2001, 1, 1, 0, 0), dt::Field::Minute, -1, "2001-01-01 00:59:00"},
      {Time(2001, 1, 1, 12, 0, 59), dt::Field::Second, 1, "2001-01-01 12:00:00"},
      {Time(2001, 1, 1, 9), dt::Field::HalfDay, 1, "2001-01-01 21:00:00"},
  };
  for (const Case& c : cases) {
    SYSTEMTIME t = c.start;
    dt::StepField(&t, c.field, c.delta);
    EXPECT_EQ(Show(t), c.expected);
    // The weekday must follow the new date, since a stale one would print the wrong day name.
    EXPECT_EQ(t.wDayOfWeek, (WORD)dt::DayOfWeek(t.wYear, t.wMonth, t.wDay));
  }
  // Weekdays count from Sunday as 0, so Monday is 1 and Thursday 4.
  EXPECT_EQ(dt::DayOfWeek(2001, 1, 1), 1);
  EXPECT_EQ(dt::DayOfWeek(2024, 2, 29), 4);
  // A century year is a leap year only when 400 divides it: 1900 is not one, 2000 is.
  EXPECT_EQ(dt::DaysInMonth(1900, 2), 28);
  EXPECT_EQ(dt::DaysInMonth(2000, 2), 29);
}

// Globals, because the parent's window procedure is a plain function that cannot reach the
// fixture.
std::vector<NMDATETIMECHANGE> g_changes;
std::vector<UINT> g_dropCodes;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The structure is copied, since it belongs to the sender and lasts only for the call. Recording
  // does not stop the message, which still goes on to DefWindowProcA.
  if (message == WM_NOTIFY && ((NMHDR*)lParam)->code == DTN_DATETIMECHANGE)
    g_changes.push_back(*(NMDATETIMECHANGE*)lParam);
  if (message == WM_NOTIFY && (((NMHDR*)lParam)->code == DTN_DROPDOWN || ((NMHDR*)lParam)->code == DTN_CLOSEUP))
    g_dropCodes.push_back(((NMHDR*)lParam)->code);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class DateTimePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      controltest::RegisterParentClass("PickerTestParent", ParentProc, 0);
      registered = true;
    }
    g_changes.clear();
    g_dropCodes.clear();
    ZkResetInput();
    // The position matters: the calendar tests add this origin of (10, 10) to their client points.
    parent_ = CreateWindowExA(0, "PickerTestParent", "", WS_POPUP | WS_VISIBLE, 10, 10, 300, 100, 0, 0, 0, 0);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    Pump();
    ZkResetInput();
  }
  HWND Make(DWORD style, const char* format) {
    HWND picker = CreateWindowExA(0, DATETIMEPICK_CLASSA, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 120, 20, parent_,
                                  (HMENU)3, 0, 0);
    // A fatal assertion cannot be used in a function that returns a value, so this one only
    // records the failure.
    EXPECT_NE(picker, (HWND)0);
    // A null format leaves the picker with the one its style implies.
    if (format) SendMessageA(picker, DTM_SETFORMATA, 0, (LPARAM)format);
    return picker;
  }
  SYSTEMTIME Get(HWND picker, LRESULT* answer = nullptr) {
    SYSTEMTIME t = {};
    // The message's own answer tells a value (GDT_VALID) from no value (GDT_NONE), and callers
    // that need the difference pass a pointer for it.
    LRESULT a = SendMessageA(picker, DTM_GETSYSTEMTIME, 0, (LPARAM)&t);
    if (answer) *answer = a;
    return t;
  }
  bool Set(HWND picker, const SYSTEMTIME& t) {
    return SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&t) != 0;
  }
  std::string Text(HWND picker) {
    char buffer[64] = "";
    SendMessageA(picker, WM_GETTEXT, sizeof buffer, (LPARAM)buffer);
    return buffer;
  }
  void Key(UINT vk, WCHAR c = 0) {
    ZkInjectKeyChar(vk, TRUE, c);
    ZkInjectKeyChar(vk, FALSE, c);
    Pump();
  }
  void Type(const char* digits) {
    // Works for digits only: the virtual key codes of 0 to 9 equal their character codes, which is
    // not so for characters in general.
    for (const char* p = digits; *p; ++p) Key((UINT)*p);
  }
  HWND parent_ = 0;
};

TEST_F(DateTimePickerTest, ValuesAndRangesByMessage) {
  HWND picker = Make(0, "dd/MM/yyyy");
  ASSERT_TRUE(Set(picker, Time(2001, 1, 1)));
  LRESULT answer = -5;
  EXPECT_EQ(Show(Get(picker, &answer)), "2001-01-01 12:00:00");
  EXPECT_EQ(answer, GDT_VALID);
  EXPECT_EQ(Text(picker), "01/01/2001");
  EXPECT_FALSE(Set(picker, Time(2001, 2, 30))) << "no such day";
  EXPECT_FALSE(Set(picker, Time(2001, 1, 1, 24))) << "no such hour";
  // The refused settings above must leave the earlier value as it was.
  EXPECT_EQ(Show(Get(picker)), "2001-01-01 12:00:00");
  EXPECT_FALSE(SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0)) << "no value needs DTS_SHOWNONE";
  EXPECT_EQ(SendMessageA(picker, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);

  // A range of only a maximum: later values come down to it.
  SYSTEMTIME range[2] = {{}, Time(2000, 6, 30)};
  // The flag names only the maximum, so the zeroed first entry is ignored. The value held, 1
  // January 2001, comes down to 30 June 2000 at once, without another set.
  ASSERT_TRUE(SendMessageA(picker, DTM_SETRANGE, GDTR_MAX, (LPARAM)range));
  EXPECT_EQ(Show(Get(picker)), "2000-06-30 12:00:00");
  ASSERT_TRUE(Set(picker, Time(1990, 1, 1)));
  EXPECT_EQ(Show(Get(picker)), "1990-01-01 12:00:00") << "no minimum";
  SYSTEMTIME back[2];
  EXPECT_EQ(SendMessageA(picker, DTM_GETRANGE, 0, (LPARAM)back), (LRESULT)GDTR_MAX);
  EXPECT_EQ(back[0].wYear, 0);
  EXPECT_EQ(Show(back[1]), "2000-06-30 12:00:00");
  SYSTEMTIME crossed[2] = {Time(2001, 1, 2), Time(2001, 1, 1)};
  // A minimum later than the maximum is refused.
  EXPECT_FALSE(SendMessageA(picker, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, (LPARAM)crossed));
  EXPECT_TRUE(g_changes.empty()) << "changes by message are not reported";

  // A format back to none: the style's own.
  SendMessageA(picker, DTM_SETFORMATA, 0, 0);
  EXPECT_EQ(Text(picker), "1/1/1990");
}

TEST_F(DateTimePickerTest, WithShowNoneTheCheckBoxSaysWhetherThereIsAValue) {
  HWND picker = Make(DTS_SHOWNONE, "dd/MM/yyyy");
  ASSERT_TRUE(Set(picker, Time(2001, 1, 1)));
  ASSERT_TRUE(SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0));
  LRESULT answer = 0;
  Get(picker, &answer);
  EXPECT_EQ(answer, GDT_NONE);
  SetFocus(picker);
  // With no value the check box is what the keyboard acts on, and Space ticks it. The picker still
  // remembers the date from before GDT_NONE and brings it back.
  Key(VK_SPACE);
  Get(picker, &answer);
  EXPECT_EQ(answer, GDT_VALID);
  // Only the key press is counted here; the two settings by message above sent no report.
  ASSERT_EQ(g_changes.size(), 1u);
  EXPECT_EQ(g_changes[0].dwFlags, (DWORD)GDT_VALID);
  EXPECT_EQ(Show(g_changes[0].st), "2001-01-01 12:00:00");
  // A click on the box takes the value away again.
  POINT p{8, 10};
  ClientToScreen(picker, &p);
  ZkInjectMouseMove(p.x, p.y);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  Pump();
  Get(picker, &answer);
  EXPECT_EQ(answer, GDT_NONE);
  ASSERT_EQ(g_changes.size(), 2u);
  EXPECT_EQ(g_changes[1].dwFlags, (DWORD)GDT_NONE);
}

TEST_F(DateTimePickerTest, KeysStepAndTypeTheCurrentField) {
  HWND picker = Make(0, "dd/MM/yyyy");
  ASSERT_TRUE(Set(picker, Time(2001, 1, 31)));
  SetFocus(picker);
  // The steps run on one picker, each starting from the value and field the last one left. The day
  // is the current field at first. Down from January in the month field gives December of the same
  // year, because a field never carries.
  struct Step {
    UINT vk;
    const char* expected;
  } steps[] = {
      {VK_UP, "2001-01-01 12:00:00"},    // the day wraps inside January
      {VK_DOWN, "2001-01-31 12:00:00"},
      {VK_RIGHT, "2001-01-31 12:00:00"},  // to the month
      {VK_DOWN, "2001-12-31 12:00:00"},
      {VK_UP, "2001-01-31 12:00:00"},
      {VK_UP, "2001-02-28 12:00:00"},     // the day pulled into February
      {VK_RIGHT, "2001-02-28 12:00:00"},  // to the year
      {VK_RIGHT, "2001-02-28 12:00:00"},  // stays on the last field
      {VK_UP, "2002-02-28 12:00:00"},
  };
  for (const Step& s : steps) {
    Key(s.vk);
    EXPECT_EQ(Show(Get(picker)), s.expected) << "key " << s.vk;
  }
  // Nine keys are pressed, three of them VK_RIGHT, which only move between fields, and the other
  // six each change the value.
  EXPECT_EQ(g_changes.size(), 6u) << "one report per change, none for moving between fields";
  EXPECT_EQ(Show(g_changes.back().st), "2002-02-28 12:00:00");

  Type("1999");
  EXPECT_EQ(Show(Get(picker)), "1999-02-28 12:00:00") << "four digits make the year";
  // The year is still the current field, so two steps left pass the month and reach the day.
  Key(VK_LEFT);
  Key(VK_LEFT);  // the day
  Type("3");
  EXPECT_EQ(Show(Get(picker)), "1999-02-03 12:00:00");
  // The digits typed so far would make 31, but February 1999 has 28 days, so the 1 begins a new
  // number. The 2 that follows joins it to make 12.
  Type("1");
  EXPECT_EQ(Show(Get(picker)), "1999-02-01 12:00:00") << "31 is no February day: 1 starts afresh";
  Type("2");
  EXPECT_EQ(Show(Get(picker)), "1999-02-12 12:00:00");
}

TEST_F(DateTimePickerTest, SpinButtonsStepATimeAndTheRangeHolds) {
  HWND picker = Make(DTS_UPDOWN | DTS_TIMEFORMAT, "HH:mm");
  ASSERT_TRUE(Set(picker, Time(2001, 1, 1, 12, 0, 0)));
  EXPECT_EQ(Text(picker), "12:00");
  // Both ends lie on the date of the value, so in effect they bound the time of day from 8:00 to
  // 13:00.
  SYSTEMTIME range[2] = {Time(2001, 1, 1, 8), Time(2001, 1, 1, 13)};
  ASSERT_TRUE(SendMessageA(picker, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, (LPARAM)range));
  auto click = [&](int x, int y) {
    POINT p{x, y};
    ClientToScreen(picker, &p);
    ZkInjectMouseMove(p.x, p.y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
    Pump();
    // Clears the input state, so that nothing from one click carries over into the next.
    ZkResetInput();
  };
  // The picker is 120 x 20, so x = 112 is in the button strip at its right end, y = 3 in the upper
  // half and y = 17 in the lower. No field was chosen yet, and the step goes to the first one, the
  // hours.
  click(112, 3);  // the upper spin button
  EXPECT_EQ(Show(Get(picker)), "2001-01-01 13:00:00");
  click(112, 3);
  EXPECT_EQ(Show(Get(picker)), "2001-01-01 13:00:00") << "held at the maximum";
  // The second click changed nothing and so was not reported.
  EXPECT_EQ(g_changes.size(), 1u);
  click(112, 17);  // the lower one
  EXPECT_EQ(Show(Get(picker)), "2001-01-01 12:00:00");
  click(24, 10);  // the minutes: "12:" takes pixels 3 to 20
  SetFocus(picker);
  Key(VK_DOWN);
  // Down from minute 0 wraps to 59 and borrows nothing from the hour. The result 12:59 is still
  // inside the range.
  EXPECT_EQ(Show(Get(picker)), "2001-01-01 12:59:00");
}

// The arrows are triangles of 4 rows, 1, 3, 5 and 7 pixels wide from the
// tip: the upper spin button's points up, the lower one's and the
// drop-down button's point down.
TEST_F(DateTimePickerTest, TheButtonsArrowsPointTheWayTheyStep) {
  const struct {
    const char* what;
    DWORD style;
    int half;  // the button's part: -1 the upper half, 1 the lower one, 0 all of it
    bool up;
  } cases[] = {
      {"upper spin button", DTS_UPDOWN, -1, true},
      {"lower spin button", DTS_UPDOWN, 1, false},
      {"drop-down button", 0, 0, false},
  };
  const uint32_t kInk = 0x000000;  // COLOR_BTNTEXT
  for (const auto& c : cases) {
    HWND picker = Make(c.style, "dd/MM/yyyy");
    Pump();
    RECT client;
    GetClientRect(picker, &client);
    const int mid = client.bottom / 2;
    const int top = c.half > 0 ? mid : 0, bottom = c.half < 0 ? mid : client.bottom;
    // The client area is 120 x 20, so x is 112. The middle y is 5 for the upper half, 15 for the
    // lower half and 10 for a button that takes the full height.
    POINT centre{client.right - 8, c.half ? (top + bottom) / 2 : mid};
    // PixelAt is given the parent window, so the point must be in the parent's client coordinates.
    MapWindowPoints(picker, parent_, &centre, 1);
    std::vector<int> widths;
    // Covers just the arrow's four rows, from two above the centre to one below. The 11 columns
    // leave room around the widest row of 7, so a wider arrow would be noticed.
    for (int y = centre.y - 2; y <= centre.y + 1; ++y) {
      int ink = 0;
      for (int x = centre.x - 5; x <= centre.x + 5; ++x)
        if (controltest::PixelAt(parent_, x, y) == kInk) ++ink;
      widths.push_back(ink);
    }
    EXPECT_EQ(widths, c.up ? (std::vector<int>{1, 3, 5, 7}) : (std::vector<int>{7, 5, 3, 1})) << c.what;
    DestroyWindow(picker);
  }
}

// The calendar drops below the picker (screen 10,30 here): a title row of
// 18 pixels, the weekday names, then days in cells of 20 x 15, Sunday first.
class CalendarTest : public DateTimePickerTest {
 protected:
  void SetUp() override {
    DateTimePickerTest::SetUp();
    picker_ = Make(0, "dd/MM/yyyy");
    // The time 9:30 is unlike the noon that Time gives by default, so a pick that lost the time of
    // day would show.
    ASSERT_TRUE(Set(picker_, Time(2001, 1, 1, 9, 30)));  // a Monday
  }
  void ClickScreen(int x, int y) {
    ZkInjectMouseMove(x, y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
    Pump();
    ZkResetInput();
  }
  // The parent's origin (10, 10) plus the client point (112, 10), which is on the drop-down
  // button.
  void Drop() { ClickScreen(10 + 112, 10 + 10); }
  HWND Calendar() {
    // The point (40, 60) is inside the calendar whenever it is open. The window found there is
    // checked by class name, so a closed calendar gives 0 whatever else lies under the point.
    HWND under = WindowFromPoint(POINT{40, 60});
    char name[64] = "";
    GetClassNameA(under, name, sizeof name);
    return std::string(name) == "ZkDateTimePickCalendar" && IsWindowVisible(under) ? under : (HWND)0;
  }
  // The screen point of a day's cell in the month shown.
  POINT DayPoint(int firstWeekday, int day) {
    // Counts cells from 0 in row order, with firstWeekday as the column of the 1st (Sunday is 0).
    // For 17 January 2001, whose month starts on a Monday, the index is 1 + 17 - 1 = 17: column 3,
    // row 2. The point is then (10 + 1 + 60 + 10, 30 + 1 + 18 + 15 + 30 + 7) = (81, 101), about
    // the middle of the cell.
    int index = firstWeekday + day - 1;
    return POINT{10 + 1 + (index % 7) * 20 + 10, 30 + 1 + 18 + 15 + (index / 7) * 15 + 7};
  }
  HWND picker_ = 0;
};

TEST_F(CalendarTest, AClickedDayIsTakenAndTheTimeOfDayKept) {
  Drop();
  ASSERT_NE(Calendar(), (HWND)0);
  EXPECT_EQ(g_dropCodes, (std::vector<UINT>{DTN_DROPDOWN}));
  RECT r;
  GetWindowRect(Calendar(), &r);
  // The width is 7 x 20 for the days plus a border pixel on each side, 142. The height is 18 + 15
  // for the title and weekday names, 6 x 15 for six weeks, and 2 for the border, 125.
  EXPECT_EQ(r, (RECT{10, 30, 10 + 142, 30 + 125}));
  POINT p = DayPoint(1, 17);
  ClickScreen(p.x, p.y);
  EXPECT_EQ(Calendar(), (HWND)0);
  EXPECT_EQ(Show(Get(picker_)), "2001-01-17 09:30:00");
  EXPECT_EQ(g_dropCodes, (std::vector<UINT>{DTN_DROPDOWN, DTN_CLOSEUP}));
  ASSERT_EQ(g_changes.size(), 1u);
  EXPECT_EQ(Show(g_changes[0].st), "2001-01-17 09:30:00");
}

TEST_F(CalendarTest, TheArrowsTurnTheMonthAndAClickOutsideCloses) {
  Drop();
  ClickScreen(10 + 142 - 5, 30 + 8);  // ">": February 2001 starts on a Thursday
  // Turning the month keeps the calendar open; only picking a day or clicking outside closes it
  // here.
  ASSERT_NE(Calendar(), (HWND)0);
  // The 3rd falls in cell 4 + 3 - 1 = 6, the last column of the first row, a Saturday.
  POINT p = DayPoint(4, 3);
  ClickScreen(p.x, p.y);
  EXPECT_EQ(Show(Get(picker_)), "2001-02-03 09:30:00");
  Drop();
  ClickScreen(500, 500);
  EXPECT_EQ(Calendar(), (HWND)0);
  EXPECT_EQ(Show(Get(picker_)), "2001-02-03 09:30:00");
  EXPECT_EQ(g_dropCodes, (std::vector<UINT>{DTN_DROPDOWN, DTN_CLOSEUP, DTN_DROPDOWN, DTN_CLOSEUP}));
  // The single report comes from the picked day. Turning the month and closing by a click outside
  // send none.
  EXPECT_EQ(g_changes.size(), 1u);
}

TEST_F(CalendarTest, KeysMoveTheChosenDayEnterTakesItEscLeavesIt) {
  SetFocus(picker_);
  Key(VK_F4);
  ASSERT_NE(Calendar(), (HWND)0);
  Key(VK_RIGHT);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(Calendar(), (HWND)0);
  // The choice starts at the picker's own date, the 1st: Right moves it to the 2nd and Down a week
  // on to the 9th.
  EXPECT_EQ(Show(Get(picker_)), "2001-01-09 09:30:00");
  Key(VK_F4);
  Key(VK_UP);  // into December 2000
  Key(VK_ESCAPE);
  EXPECT_EQ(Show(Get(picker_)), "2001-01-09 09:30:00");
  EXPECT_EQ(g_changes.size(), 1u);
  // Two openings and two closings: leaving with Escape sends DTN_CLOSEUP just as Enter does,
  // though no change is reported.
  EXPECT_EQ(g_dropCodes.size(), 4u);
  // A range keeps the chosen day inside it.
  SYSTEMTIME range[2] = {Time(2001, 1, 5), Time(2001, 1, 10)};
  // The value held, the 9th, already lies between the 5th and the 10th, so setting this range does
  // not move it.
  ASSERT_TRUE(SendMessageA(picker_, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, (LPARAM)range));
  Key(VK_F4);
  Key(VK_DOWN);  // the 16th is out of range: the 9th stays chosen
  Key(VK_RETURN);
  EXPECT_EQ(Show(Get(picker_)), "2001-01-09 09:30:00");
}

}  // namespace
