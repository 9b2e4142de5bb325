// Date and time pickers: the format a date picker takes from its field or
// the locale, the window it opens from the placement fields, values that
// keep only what their kind shows, empty values, ranges, the errors of
// wrong fields and values, and the commands the pickers send their window.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include <commctrl.h>

#include "GUICORE.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// Drives the script classes GDatePicker and GTimePicker with real picker windows inside an open
// script window. SetUp describes a window, joins it to the script object h and opens it; the tests
// then make a picker in the global p, set its fields and call Open, which creates the picker's
// window from them. Results are read from both sides: through the script methods, and through the
// handle in p.ID with the picker's own messages. Commands sent to the window are traced by
// Host::OnCmd, so the command test pumps the messages before it reads the output.
class DateTimePickerTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    // The private ini file is made before the processor starts and removed after it has gone.
    ASSERT_TRUE(MakeIni("zkpicker"));
    ProcessorFixture::SetUp();
    GUIForgetCachedFunctions();
    // Event 273 is WM_COMMAND, so a command with id 0 and code 1 shows up in the output as "cmd 0
    // 1;". The description named Pickers is put into the window list here because the GWnd below
    // is made by that name.
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Frm\");\n"
                  "class Host : GWnd {};\n"
                  "new Host::Host(void) = <| |>;\n"
                  "new Host::OnCmd(int, int) = <| param id, code; trace \"cmd \", id, \" \", code, \";\"; return 0; |>;\n"
                  "event 273, Host::OnCmd;\n"
                  "global h = instance Host(); global p, v;\n"
                  "global d = instance FrmWnd(); d.Name = \"Pickers\"; d.Type = \"popup\"; d.IsVisible = TRUE;"
                  " d.left = 0; d.top = 0; d.right = 300; d.bottom = 200; Frm().WndList ,= d;"),
              0)
        << P->Err;
    Wnd = new GWnd("Pickers", nullptr, "", false);
    Wnd->JoinScript(*P->GetGlobalVar("h"));
    Wnd->Open();
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
    // Drops whatever the opening has traced, so that a test sees only its own output.
    P->ClearOutput();
  }
  void TearDown() override {
    P->ClearErrorStatus();
    // The order matters: the pickers go while their window still exists, then the window, then its
    // script object. The pump works off what is still queued before the processor itself goes.
    Run("p = 0; v = 0;");
    // Wnd is still null when SetUp failed before making it.
    if (Wnd) Wnd->DeleteFromScript();
    Wnd = nullptr;
    Run("h = 0;");
    ZkPumpMessages();
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }
  // The code of the run (0 when clean), its errors cleared.
  int Code(const std::string& source) {
    P->ClearOutput();
    const int code = Run(source.c_str());
    P->ClearErrorStatus();
    return code;
  }
  std::string Trace(const std::string& source) {
    // A failing run is reported here but does not stop the test. Code clears the output first, so
    // the text returned comes from this source alone.
    EXPECT_EQ(Code(source), 0) << source << ": " << P->Err;
    return P->Out;
  }
  // The handle is read from the script each time, so it follows p to whichever picker p holds now.
  // A test that drops p must fetch the handle beforehand.
  HWND Picker() { return static_cast<HWND>(Eval("return p.ID;")); }
  std::string Text() {
    char text[64] = {0};
    GetWindowTextA(Picker(), text, sizeof text);
    return text;
  }
  SYSTEMTIME Held() {
    SYSTEMTIME t = {};
    // Fits only a picker that holds a value; an unchecked one answers GDT_NONE and has to be asked
    // directly.
    EXPECT_EQ(SendMessageA(Picker(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)), GDT_VALID);
    return t;
  }

  GWnd* Wnd = nullptr;
};

std::string Stamp(const SYSTEMTIME& t) {
  // Weekday and milliseconds are left out, so they never decide a comparison.
  char text[40];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  return text;
}

TEST_F(DateTimePickerTest, TheConstructorRunsTheBaseAndWritesTheDefaults) {
  // DateFormat stays empty, which is what lets Open fall back on the locale, and GetID answers 0
  // while there is no window.
  EXPECT_EQ(Trace("p = instance GDatePicker(h);"
                  " trace p.IsLongFormat, p.Is2DigitYear, p.IsDropDown, p.CanBeEmpty, \" \", typeof(p.DateFormat),"
                  " \" \", p.InitPos[0], p.InitPos[1], \" \", p.ParentWnd == &h, \" \", p->GetID();"),
            "FALSEFALSETRUEFALSE empty 00 TRUE 0");
  EXPECT_EQ(Trace("p = instance GTimePicker(h); trace p.CanBeEmpty, p.ToEnableSec, \" \", p->GetID();"), "FALSEFALSE 0");
}

TEST_F(DateTimePickerTest, TheDateFormatComesFromTheFieldOrTheLocale) {
  // Day 2 and month 3 could each stand for the other, so a swapped order shows at once: 02/03
  // against 03/02. In the last row the long format wins and the unusable order is not looked at.
  const struct {
    const char* setup;
    const char* text;  // 2 March 2004
  } cases[] = {
      // The locale's order in any case.
      {"CurLocale.DateFormat = \"DMY\";", "02/03/2004"},
      {"CurLocale.DateFormat = \"Mdy\";", "03/02/2004"},
      {"CurLocale.DateFormat = \"mdy\"; p.DateFormat = \"ymd\";", "2004/03/02"},
      {"p.DateFormat = \"dmy\"; p.Is2DigitYear = TRUE;", "02/03/04"},
      {"p.DateFormat = \"mdy\"; p.Is2DigitYear = TRUE;", "03/02/04"},
      {"p.DateFormat = \"ymd\"; p.Is2DigitYear = TRUE;", "04/03/02"},
      {"p.IsLongFormat = TRUE; p.DateFormat = \"nonsense\";", "Tuesday, March 02, 2004"},
  };
  // Each round makes a new picker, but CurLocale keeps what an earlier round put there. The rows
  // that do not set it bring a DateFormat of their own.
  for (const auto& c : cases) {
    ASSERT_EQ(Code(std::string("p = instance GDatePicker(h); ") + c.setup + " p->Open();"), 0) << c.setup << P->Err;
    ASSERT_TRUE(IsWindow(Picker())) << c.setup;
    ASSERT_EQ(Code("p->Set(instance Date(2, 3, 2004));"), 0) << P->Err;
    EXPECT_EQ(Text(), c.text) << c.setup;
  }
}

TEST_F(DateTimePickerTest, ANewDatePickerShowsTheFirstOfJanuary2001AtNoon) {
  ASSERT_EQ(Code("CurLocale.DateFormat = \"DMY\"; p = instance GDatePicker(h); p->Open();"), 0) << P->Err;
  EXPECT_EQ(Text(), "01/01/2001");
  EXPECT_EQ(Stamp(Held()), "2001-01-01 12:00:00");
  // The handle in ID, the picker a child of the window at InitPos with the
  // default size (RescaleFromDef is 1 here).
  EXPECT_EQ(GetParent(Picker()), Wnd->m_hWnd);
  EXPECT_EQ(Eval("return p->GetID();"), Eval("return p.ID;"));
  RECT r;
  GetWindowRect(Picker(), &r);
  EXPECT_EQ(r.right - r.left, 83);
  EXPECT_EQ(r.bottom - r.top, 20);
}

TEST_F(DateTimePickerTest, OrdersOtherThanTheThreeOpenNothing) {
  // The field is stricter than the locale: "DMY" is refused here in capitals, although the
  // locale's "DMY" is accepted.
  for (const char* order : {"DMY", "dym", "d/m/y"}) {
    EXPECT_EQ(Code(std::string("p = instance GDatePicker(h); p.DateFormat = \"") + order + "\"; p->Open();"), 3)
        << order;
    EXPECT_EQ(Trace("trace typeof(p.ID), \" \", p->GetID();"), "empty 0") << order;
  }
  // A refused order must not leave a half-made child window behind.
  EXPECT_EQ(GetWindow(Wnd->m_hWnd, GW_CHILD), HWND(0));
  EXPECT_EQ(Code("CurLocale.DateFormat = \"ydm\"; p = instance GDatePicker(h); p->Open();"), 3);
  EXPECT_EQ(GetWindow(Wnd->m_hWnd, GW_CHILD), HWND(0));
}

TEST_F(DateTimePickerTest, PlacementAndStyleComeFromTheFields) {
  // The default size is 83 by 20 for a date and 52 by 20 for a time. With the factors 1.5 and 2 a
  // date gets 124.5, cut to 124, by 40; with 2 and 1 a time gets 104 by 20. A position shifts the
  // far edges too: 3 + 52 = 55 and 4 + 20 = 24.
  const struct {
    const char* setup;
    RECT rect;  // in the window's client area
    DWORD style;
  } cases[] = {
      {"p = instance GDatePicker(h); p.DateFormat = \"dmy\"; p->SetPos(7, 9); p->SetSize(120, 30);",
       {7, 9, 127, 39},
       0},
      {"p = instance GDatePicker(h); p.DateFormat = \"dmy\"; p.RescaleFromDef = << 1.5, 2 >>; p.InitSize = EMPTY;",
       {0, 0, 124, 40},
       0},
      {"p = instance GDatePicker(h); p.DateFormat = \"dmy\"; p.IsDropDown = FALSE; p.CanBeEmpty = TRUE;",
       {0, 0, 83, 20},
       DTS_UPDOWN | DTS_SHOWNONE},
      {"p = instance GTimePicker(h); p.RescaleFromDef = << 2, 1 >>;", {0, 0, 104, 20}, DTS_UPDOWN},
      {"p = instance GTimePicker(h); p.CanBeEmpty = TRUE; p->SetPos(3, 4);", {3, 4, 55, 24},
       DTS_UPDOWN | DTS_SHOWNONE},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Code(std::string(c.setup) + " p->Open();"), 0) << c.setup << P->Err;
    RECT r;
    GetWindowRect(Picker(), &r);
    // GetWindowRect answers in screen coordinates. A RECT is mapped as two points, which makes the
    // numbers independent of where the window stands and how wide its frame is.
    MapWindowPoints(HWND_DESKTOP, Wnd->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.rect.left) << c.setup;
    EXPECT_EQ(r.top, c.rect.top) << c.setup;
    EXPECT_EQ(r.right, c.rect.right) << c.setup;
    EXPECT_EQ(r.bottom, c.rect.bottom) << c.setup;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(Picker(), GWL_STYLE));
    // The long format bit is in the mask although no row expects it, so a picker that sets it by
    // mistake fails.
    EXPECT_EQ(style & (DTS_UPDOWN | DTS_SHOWNONE | DTS_LONGDATEFORMAT), c.style) << c.setup;
    // The field p.ID holds the window handle; the control id is 0 for every picker here, which is
    // why the traced commands begin with "cmd 0".
    EXPECT_EQ(GetDlgCtrlID(Picker()), 0);
  }
}

TEST_F(DateTimePickerTest, FieldsThatAreNoBooleanReportAndCountAsFalse) {
  // IsDropDown counts as false: spin buttons.
  EXPECT_EQ(Code("p = instance GDatePicker(h); p.DateFormat = \"dmy\"; p.IsDropDown = 1; p->Open();"), 73);
  ASSERT_TRUE(IsWindow(Picker()));
  EXPECT_EQ(GetWindowLongA(Picker(), GWL_STYLE) & DTS_UPDOWN, static_cast<LONG>(DTS_UPDOWN));
  EXPECT_EQ(Code("p = instance GTimePicker(h); p.ToEnableSec = \"yes\"; p->Open();"), 73);
  // The bad field is reported, yet the picker opens and shows no seconds, as with FALSE.
  EXPECT_EQ(Text(), "12:00");
}

TEST_F(DateTimePickerTest, AParentThatIsNoObjectLeavesNoWindow) {
  EXPECT_EQ(Code("p = instance GDatePicker(h); p.DateFormat = \"dmy\"; p.ParentWnd = 5; p->Open();"), 40);
  // Here ID is written as 0, whereas a refused date order leaves it empty.
  EXPECT_EQ(Eval("return p.ID;"), 0);
  EXPECT_EQ(GetWindow(Wnd->m_hWnd, GW_CHILD), HWND(0));
}

TEST_F(DateTimePickerTest, ADateKeepsNoTimeOfDay) {
  ASSERT_EQ(Code("p = instance GDatePicker(h); p.DateFormat = \"dmy\"; p->Open();"), 0) << P->Err;
  // A time of day given to the picker is not handed back, and Set puts noon.
  SYSTEMTIME t = {2010, 7, 0, 14, 23, 59, 58, 0};
  // The third member of SYSTEMTIME is the weekday, so this is 14 July 2010, 23:59:58. So late in
  // the day, a slip in the conversion would show as the 15th.
  ASSERT_TRUE(SendMessageA(Picker(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t)));
  EXPECT_EQ(Trace("v = p->Get(); trace typeof(v), \" \", v->Day(), \".\", v->Month(), \".\", v->Year();"),
            "Date 14.7.2010");
  ASSERT_EQ(Code("p->Set(v);"), 0) << P->Err;
  EXPECT_EQ(Stamp(Held()), "2010-07-14 12:00:00");
}

TEST_F(DateTimePickerTest, ATimeWithoutSecondsShownKeepsThem) {
  ASSERT_EQ(Code("p = instance GTimePicker(h); p->Open(); p->Set(instance Time(13, 45, 30, 0));"), 0) << P->Err;
  EXPECT_EQ(Text(), "13:45");
  EXPECT_EQ(Stamp(Held()), "2001-01-01 13:45:30");
  EXPECT_EQ(Trace("v = p->Get(); trace typeof(v), \" \", v->Hour(), \":\", v->Min(), \":\", v->Sec();"),
            "Time 13:45:30");
  // The value read from the first picker goes into a second one that shows seconds: the 30 has
  // survived Get although it was never visible.
  ASSERT_EQ(Code("p = instance GTimePicker(h); p.ToEnableSec = TRUE; p->Open(); p->Set(v);"), 0) << P->Err;
  EXPECT_EQ(Text(), "13:45:30");
}

TEST_F(DateTimePickerTest, AnEmptyValueLeavesAPickerThatCanBeEmptyUnchecked) {
  for (const char* cls : {"GDatePicker", "GTimePicker"}) {
    ASSERT_EQ(Code(std::string("p = instance ") + cls + "(h); p.CanBeEmpty = TRUE; p->Open();"), 0) << P->Err;
    EXPECT_EQ(Trace("p->Set(EMPTY); trace typeof(p->Get());"), "empty") << cls;
    SYSTEMTIME t;
    // Asked directly, because Held insists on a valid value.
    EXPECT_EQ(SendMessageA(Picker(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)), GDT_NONE) << cls;
    // Without CanBeEmpty the value stays.
    ASSERT_EQ(Code(std::string("p = instance ") + cls + "(h); p->Open(); p->Set(EMPTY);"), 0) << P->Err;
    // The empty value is passed over without an error, and the starting value stays.
    EXPECT_EQ(Stamp(Held()), "2001-01-01 12:00:00") << cls;
  }
}

TEST_F(DateTimePickerTest, ValuesOfAnotherClassChangeNothing) {
  ASSERT_EQ(Code("p = instance GDatePicker(h); p.DateFormat = \"dmy\"; p->Open();"), 0) << P->Err;
  // A good range is set first, so that the wrong calls below have something to damage.
  ASSERT_EQ(Code("p->SetRange(instance Date(1, 1, 2000), instance Date(31, 12, 2002));"), 0) << P->Err;
  // The last two SetRange calls each have one acceptable half. Neither half may be applied: an
  // EMPTY that got through would remove a limit, and both limits are still expected afterwards.
  const char* const wrong[] = {
      "p->Set(5);",
      "p->Set(instance Time(1, 2, 3, 0));",
      "p->SetRange(EMPTY, 5);",
      "p->SetRange(\"2001\", EMPTY);",
  };
  for (const char* source : wrong) EXPECT_EQ(Code(source), 3) << source;
  EXPECT_EQ(Stamp(Held()), "2001-01-01 12:00:00");
  SYSTEMTIME range[2];
  EXPECT_EQ(SendMessageA(Picker(), DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)), GDTR_MIN | GDTR_MAX);
  EXPECT_EQ(Stamp(range[0]), "2000-01-01 12:00:00");
  // A class derived from Date is a Date.
  EXPECT_EQ(Code("class Day : Date {}; new Day::Day(int, int, int) = <| param d, m, y; self->Date(d, m, y); |>;"
                 " p->Set(instance Day(3, 4, 2002));"),
            0)
      << P->Err;
  EXPECT_EQ(Stamp(Held()), "2002-04-03 12:00:00");
}

TEST_F(DateTimePickerTest, ARangeWithoutMinimumLimitsOnlyTheMaximum) {
  ASSERT_EQ(Code("p = instance GDatePicker(h); p.DateFormat = \"dmy\"; p->Open();"
                 " p->SetRange(EMPTY, instance Date(10, 1, 2001));"),
            0)
      << P->Err;
  SYSTEMTIME range[2];
  // EMPTY leaves its side open, so only the maximum is flagged. The minimum is at index 0 of the
  // array and the maximum at index 1.
  EXPECT_EQ(SendMessageA(Picker(), DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)), GDTR_MAX);
  EXPECT_EQ(Stamp(range[1]), "2001-01-10 12:00:00");
  ASSERT_EQ(Code("p->Set(instance Date(20, 1, 2001));"), 0);
  // 20 January lies beyond the maximum and is pulled back to 10 January. The year 1900 passes
  // below, since nothing limits it downwards.
  EXPECT_EQ(Stamp(Held()), "2001-01-10 12:00:00");
  ASSERT_EQ(Code("p->Set(instance Date(1, 1, 1900));"), 0);
  EXPECT_EQ(Stamp(Held()), "1900-01-01 12:00:00");
  // The time picker alike, with times on 2001-01-01.
  ASSERT_EQ(Code("p = instance GTimePicker(h); p->Open(); p->SetRange(instance Time(8, 0, 0, 0), EMPTY);"
                 " p->Set(instance Time(7, 30, 0, 0));"),
            0)
      << P->Err;
  EXPECT_EQ(SendMessageA(Picker(), DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)), GDTR_MIN);
  // 7:30 lies before the minimum and becomes 8:00.
  EXPECT_EQ(Stamp(Held()), "2001-01-01 08:00:00");
}

TEST_F(DateTimePickerTest, MethodsOfAnObjectWithoutPickerDoNothing) {
  // A derived class whose constructor skips the picker's has none.
  ASSERT_EQ(Code("class Plain : GDatePicker {}; new Plain::Plain(void) = <| |>; p = instance Plain();"), 0) << P->Err;
  // Trace expects a clean run, so these calls must not even report an error.
  EXPECT_EQ(Trace("p->Open(); p->Set(instance Date(1, 2, 2003)); p->SetRange(EMPTY, EMPTY);"
                  " trace typeof(p->Get()), \" \", typeof(p.ID);"),
            "empty empty");
  EXPECT_EQ(GetWindow(Wnd->m_hWnd, GW_CHILD), HWND(0));
  // Closing the window takes the picker's window; the object keeps its
  // picker, which then answers nothing.
  ASSERT_EQ(Code("p = instance GTimePicker(h); p->Open();"), 0) << P->Err;
  // Destroying the picker's window alone has the same effect on the object as closing the window
  // around it.
  DestroyWindow(Picker());
  EXPECT_EQ(Trace("p->Set(instance Time(1, 2, 3, 0)); trace typeof(p->Get());"), "empty");
}

TEST_F(DateTimePickerTest, ChangesAndTheCalendarReachTheWindowAsCommands) {
  ASSERT_EQ(Code("p = instance GDatePicker(h); p.DateFormat = \"dmy\"; p->Open();"), 0) << P->Err;
  // The keys below need the focus in the picker, and the output is cleared afterwards so that only
  // their commands count.
  SetFocus(Picker());
  P->ClearOutput();
  SendMessageA(Picker(), WM_KEYDOWN, VK_UP, 0);
  ZkPumpMessages();
  EXPECT_EQ(P->Out, "cmd 0 1;");
  // With the order "dmy" the day is the first part, so the Up key takes it from 01 to 02.
  EXPECT_EQ(Text(), "02/01/2001");
  P->ClearOutput();
  SendMessageA(Picker(), WM_KEYDOWN, VK_F4, 0);
  SendMessageA(Picker(), WM_KEYDOWN, VK_ESCAPE, 0);
  ZkPumpMessages();
  // Code 1 stands for a change, 2 for the calendar opening with F4 and 3 for its closing with
  // Escape. Neither key changes the date, so no further code 1 appears.
  EXPECT_EQ(P->Out, "cmd 0 2;cmd 0 3;");
  // A picker that goes with its calendar open takes the calendar along.
  SendMessageA(Picker(), WM_KEYDOWN, VK_F4, 0);
  // Fetched before p is dropped, because Picker reads p.ID.
  HWND gone = Picker();
  ASSERT_EQ(Run("p = 0;"), 0) << P->Err;
  ZkPumpMessages();
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_EQ(GetWindow(Wnd->m_hWnd, GW_CHILD), HWND(0));
  // A time picker reports changes only.
  ASSERT_EQ(Code("p = instance GTimePicker(h); p->Open();"), 0) << P->Err;
  SetFocus(Picker());
  P->ClearOutput();
  SendMessageA(Picker(), WM_KEYDOWN, VK_DOWN, 0);
  ZkPumpMessages();
  EXPECT_EQ(P->Out, "cmd 0 1;");
  // The hour is the first part, so the Down key takes 12 to 11.
  EXPECT_EQ(Text(), "11:00");
}

}  // namespace
