// The probe as scripts use it: loaded by a processor, driving plain windows
// of the layer made here, whose procedure records what reaches it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Interpreter.h"
#include "ProcessorHarness.h"
#include "platform/testhooks.h"

namespace {

// Runs short scripts against two real windows, a top-level one and a child, and compares what the
// scripts trace with what the windows received. Scripts inject input or post answers, Pump()
// dispatches the messages, and the shared window procedure appends a line for each message it
// recognises to gSeen. Tests then read the script side through Trace() and the window side through
// SeenText(). gSeen and gPaint are globals shared by the procedure and the fixture, so SetUp
// resets both, and tests clear gSeen between steps.
std::vector<std::string> gSeen;
COLORREF gPaint = RGB(255, 0, 0);

// Gives an empty string for messages the tests do not follow, such as mouse moves, and Recording
// then stores nothing. The casts through short keep the sign of client coordinates and wheel
// turns.
std::string Seen(UINT message, WPARAM wParam, LPARAM lParam) {
  char text[80];
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
      snprintf(text, sizeof text, "%s %d,%d", message == WM_LBUTTONDOWN ? "ldown" : message == WM_LBUTTONUP ? "lup" : "rdown",
               (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
      return text;
    case WM_CHAR:
      snprintf(text, sizeof text, "char %d", (int)wParam);
      return text;
    case WM_KEYDOWN:
    case WM_KEYUP:
      snprintf(text, sizeof text, "%s %d", message == WM_KEYDOWN ? "keydown" : "keyup", (int)wParam);
      return text;
    case WM_MOUSEWHEEL:
      snprintf(text, sizeof text, "wheel %d", (int)(short)HIWORD(wParam));
      return text;
    case WM_TIMER:
      // The clock is read while the message is handled, so the text shows at which step of an
      // advance the timer fired.
      snprintf(text, sizeof text, "timer %d at %u", (int)wParam, (unsigned)GetTickCount());
      return text;
    case WM_APP:
      snprintf(text, sizeof text, "app %d", (int)wParam);
      return text;
  }
  return "";
}

LRESULT CALLBACK Recording(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::string seen = Seen(message, wParam, lParam);
  if (!seen.empty()) gSeen.push_back(seen);
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint validates the update region; without it WM_PAINT would keep coming and a pump
    // would run on to its limit.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(gPaint);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class Probe : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    // Input, scripted answers and the box log live in the layer rather than in the fixture, so
    // leftovers of an earlier test have to go first.
    ZkResetInput();
    ZkClearAnswers();
    ZkClearUiLog();
    gSeen.clear();
    gPaint = RGB(255, 0, 0);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Recording;
    wc.lpszClassName = "ProbeTestWindow";
    RegisterClassA(&wc);
    Top = CreateWindowExA(0, "ProbeTestWindow", "Probe target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200, 0, 0,
                          0, nullptr);
    ASSERT_NE(Top, (HWND)0);
    // For a child window the menu argument is the control id, here the 42 that ProbeItem looks up.
    Child = CreateWindowExA(0, "ProbeTestWindow", "inner", WS_CHILD | WS_VISIBLE, 10, 20, 30, 30, Top, (HMENU)42, 0,
                            nullptr);
    ASSERT_NE(Child, (HWND)0);
    SetFocus(Top);
    ASSERT_EQ(Run("Zelk->Load(\"guiprobe.dll\");"), 0) << P->Err;
    // Dispatches what creation, focus and loading left waiting and empties gSeen, so a test starts
    // with no recorded messages.
    Drain();
  }
  // Destroying Top destroys Child with it. The clock is set running again because a held clock
  // would outlast this test.
  void TearDown() override {
    DestroyWindow(Top);
    Drain();
    ZkUseVirtualClock(FALSE);
    ProcessorFixture::TearDown();
  }
  // Dispatches directly, without the hooks or TranslateMessage, then drops whatever was recorded
  // on the way.
  static void Drain() {
    MSG m;
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    gSeen.clear();
  }
  // What the script traces.
  std::string Trace(const std::string& body) {
    // Output is cleared first, so the returned text belongs to this run alone.
    P->ClearOutput();
    EXPECT_EQ(Run(body.c_str()), 0) << P->Err;
    return P->Out;
  }
  std::string W(HWND hwnd) { return std::to_string((int)(intptr_t)hwnd); }
  std::string SeenText() {
    std::string all;
    for (const std::string& s : gSeen) all += (all.empty() ? "" : "; ") + s;
    return all;
  }

  HWND Top = 0;
  HWND Child = 0;
};

TEST_F(Probe, MouseInputLandsAtTheClientPointOfTheWindowNamed) {
  struct Case {
    std::string call;
    std::string traced;
    std::string seen;
  };
  const Case cases[] = {
      {"ProbeClick(" + W(Top) + ", 5, 7)", "TRUE", "ldown 5,7; lup 5,7"},
      {"ProbeClick(" + W(Child) + ", 3, 4)", "TRUE", "ldown 3,4; lup 3,4"},
      {"ProbeButton(" + W(Top) + ", 60, 70, 2, TRUE)", "TRUE", "rdown 60,70"},
      {"ProbeWheel(" + W(Top) + ", 60, 70, 120)", "TRUE", "wheel 120"},
      {"ProbeClick(12345, 5, 7)", "FALSE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Lets go of the right button, which the ProbeButton case presses without releasing, before
    // the next case runs.
    ZkResetInput();
    // The call is traced before Pump() runs, so its input is already queued. Only "> 0" is
    // checked, as unrecorded mouse moves count too. For window 12345 nothing is injected, giving
    // "FALSE FALSE".
    EXPECT_EQ(Trace("trace " + c.call + ", \" \", Pump() > 0;"), c.traced + (c.seen.empty() ? " FALSE" : " TRUE"));
    EXPECT_EQ(SeenText(), c.seen);
    gSeen.clear();
  }
}

TEST_F(Probe, KeysAndCharactersGoToTheFocusWindow) {
  // 0x74 is 116, F5, which brings no character. ProbeChars sends 'a' as key 65 with character 97,
  // and 'B' as key 66 with no Shift press around it.
  Trace("ProbeKey(0x74); ProbeChars(\"aB 1\\r\"); Pump();");
  EXPECT_EQ(SeenText(),
            "keydown 116; keyup 116; keydown 65; char 97; keyup 65; keydown 66; char 66; keyup 66; keydown 32; char 32; "
            "keyup 32; keydown 49; char 49; keyup 49; keydown 13; char 13; keyup 13");
  gSeen.clear();
  Trace("ProbeKeyState(16, TRUE); ProbeKey(9); ProbeKeyState(16, FALSE); Pump();");
  EXPECT_EQ(SeenText(), "keydown 16; keydown 9; char 9; keyup 9; keyup 16");
}

TEST_F(Probe, PumpDispatchesEveryWaitingMessageInOrderAndCountsThem) {
  for (int i = 1; i <= 3; ++i) PostMessageA(Top, WM_APP, i, 0);
  EXPECT_EQ(Trace("trace Pump(), \" \", Pump();"), "3 0");
  EXPECT_EQ(SeenText(), "app 1; app 2; app 3");
}

// With the GUI library loaded, its hook sees each message first: while its
// wait cursor is on, the keys never reach the window.
TEST_F(Probe, PumpOffersMessagesToTheGuiHookFirst) {
  // The probe looks the library up by module name for each message, so loading it after the probe
  // still takes effect.
  ASSERT_NE(LoadLibraryA("winkit"), HMODULE(0));
  GUIData* data = Registry->GetGUIData();
  ASSERT_NE(data, nullptr);
  data->SetWaitCursorCount(1);
  PostMessageA(Top, WM_KEYDOWN, VK_F5, 0);
  PostMessageA(Top, WM_APP, 1, 0);
  // A message is counted before the hook sees it, so the swallowed key counts as well: 2 taken, 1
  // recorded.
  EXPECT_EQ(Trace("trace Pump();"), "2");
  EXPECT_EQ(SeenText(), "app 1");
  data->SetWaitCursorCount(0);
  gSeen.clear();
  PostMessageA(Top, WM_KEYDOWN, VK_F5, 0);
  EXPECT_EQ(Trace("trace Pump();"), "1");
  EXPECT_EQ(SeenText(), "keydown 116");
}

TEST_F(Probe, PumpLeavesTheQuitMessageForTheHostsLoop) {
  PostMessageA(Top, WM_APP, 1, 0);
  PostQuitMessage(5);
  PostMessageA(Top, WM_APP, 2, 0);
  // WM_QUIT is delivered only once the posted messages are gone, so the one posted after it is
  // still counted.
  EXPECT_EQ(Trace("trace Pump();"), "2");
  MSG m;
  // Pump() posted the quit again with its exit code; taking it here also keeps it out of later
  // loops.
  ASSERT_TRUE(PeekMessageA(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 5u);
}

TEST_F(Probe, TheVirtualClockRunsTimersOnlyWhenAdvanced) {
  // The clock is held before SetTimer, so due times can be computed exactly from start.
  ZkUseVirtualClock(TRUE);
  const DWORD start = GetTickCount();
  SetTimer(Top, 7, 100, nullptr);
  Trace("Pump();");
  EXPECT_EQ(SeenText(), "");
  // With a 100 ms period, 250 ms covers the firings at start + 100 and start + 200; the last 50 ms
  // only move the clock.
  Trace("ProbeAdvance(250);");
  const std::string first = "timer 7 at " + std::to_string(start + 100);
  const std::string second = "timer 7 at " + std::to_string(start + 200);
  EXPECT_EQ(SeenText(), first + "; " + second);
  EXPECT_EQ(Trace("trace ProbeTicks() - " + std::to_string((int)start) + ";"), "250");
  KillTimer(Top, 7);
}

TEST_F(Probe, PixelsAreReadAsShownInClientCoordinates) {
  Trace("Pump();");
  // Red is 0000ff because a COLORREF keeps red in its low byte. Client point -50,-50 lies outside
  // the window's surface, hence -1.
  EXPECT_EQ(Trace("trace Printf(\"%06x\", ProbePixel(" + W(Top) + ", 0, 0)), \" \", ProbePixel(" + W(Top) +
                  ", -50, -50), \" \", ProbePixel(1234, 0, 0);"),
            "0000ff -1 -1");
  // Two pixels of the child, blue, green, red each.
  EXPECT_EQ(Trace("new s = ProbePixels(" + W(Child) +
                  ", 0, 0, 2, 1); trace s->Len(), Printf(\" %d %d %d %d\", s->GetByte(0), s->GetByte(1), "
                  "s->GetByte(2), s->GetByte(5));"),
            "6 0 0 255 255");
  gPaint = RGB(0, 128, 0);
  // Only Child is invalidated, so it turns green (008000) while Top keeps its old red, although
  // both paint with gPaint. Point 50,5 of Top lies outside Child.
  InvalidateRect(Child, nullptr, TRUE);
  EXPECT_EQ(Trace("Pump(); trace Printf(\"%06x %06x\", ProbePixel(" + W(Child) + ", 1, 1), ProbePixel(" + W(Top) +
                  ", 50, 5));"),
            "008000 0000ff");
  // The first rectangle has width 5 - 5 = 0 and the second names no window; the two zero lengths
  // print together as "00".
  EXPECT_EQ(Trace("trace ProbePixels(" + W(Top) + ", 5, 5, 5, 9)->Len(), ProbePixels(99, 0, 0, 1, 1)->Len();"),
            "00");
}

TEST_F(Probe, WindowStateTextFocusAndRectangles) {
  const std::string t = W(Top), c = W(Child);
  struct Case {
    std::string expression;
    std::string traced;
  };
  // The rectangles follow from SetUp: Child at 10,20 sized 30 by 30 ends at 40,50, and Top at
  // 100,50 sized 300 by 200 ends at 400,250. The client size is smaller by the frame and caption.
  const Case cases[] = {
      {"ProbeText(" + t + ")", "Probe target"},
      {"ProbeClass(" + c + ")", "ProbeTestWindow"},
      {"ProbeItem(" + t + ", 42) == " + c, "TRUE"},
      {"ProbeItem(" + t + ", 43)", "0"},
      {"ProbeParent(" + c + ") == " + t, "TRUE"},
      {"ProbeFindWindow(\"Probe target\") == " + t, "TRUE"},
      {"ProbeFocus() == " + t, "TRUE"},
      {"ProbeActive() == " + t, "TRUE"},
      {"ProbeCapture()", "0"},
      {"ProbeExists(" + c + ")", "TRUE"},
      {"ProbeVisible(" + c + ")", "TRUE"},
      {"ProbeEnabled(" + c + ")", "TRUE"},
      {"ProbeExists(777)", "FALSE"},
      {"Printf(\"%d %d %d %d\", ProbeItemRect(" + c + ")[0], ProbeItemRect(" + c + ")[1], ProbeItemRect(" + c +
           ")[2], ProbeItemRect(" + c + ")[3])",
       "10 20 40 50"},
      {"Printf(\"%d %d %d %d\", ProbeWindowRect(" + t + ")[0], ProbeWindowRect(" + t + ")[1], ProbeWindowRect(" + t +
           ")[2], ProbeWindowRect(" + t + ")[3])",
       "100 50 400 250"},
      {"Printf(\"%d %d\", ProbeClientRect(" + t + ")[2], ProbeClientRect(" + t + ")[3])", "292 173"},
  };
  for (const Case& k : cases) EXPECT_EQ(Trace("trace " + k.expression + ";"), k.traced) << k.expression;
  SetCapture(Child);
  EXPECT_EQ(Trace("trace ProbeCapture() == " + c + ";"), "TRUE");
  ReleaseCapture();
}

TEST_F(Probe, ScriptedAnswersReachBoxesAndAreLogged) {
  Trace("ProbeAnswerBox(7); trace ProbeAnswerCommonDialog(\"color #102030\"), ProbeAnswerCommonDialog(\"nonsense\");");
  EXPECT_EQ(P->Out, "TRUEFALSE");
  // The queued 7 is IDNO, so the box returns at once without a user.
  EXPECT_EQ(MessageBoxA(Top, "Save?", "Probe", MB_YESNO), IDNO);
  EXPECT_EQ(Trace("trace ProbeUiLog();"), "box caption=\"Probe\" text=\"Save?\" style=0x00000004 answer=7\n");
  // Clearing the answers discards the 6 just queued and the colour answer accepted earlier.
  Trace("ProbeClearUiLog(); ProbeAnswerBox(6); ProbeClearAnswers();");
  EXPECT_EQ(Trace("trace ProbeUiLog();"), "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(Top, "Again?", "Probe", MB_YESNO), IDYES);  // no answer left: the default button
  testing::internal::GetCapturedStderr();
}

}  // namespace
