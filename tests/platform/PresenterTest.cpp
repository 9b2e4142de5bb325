// The window system's side of presentation, driven as a presenter drives
// it: which module the environment asks for, the windows listed, damage,
// pixels, the cursor, and the desktop's input and requests reaching the
// windows through the queues. A fake presenter stands in for the display.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/testhooks.h"
#include "platform/zkpresent.h"
#include "win/Presenter.h"

namespace {

using zk::win::PresenterHost;

// The count is not reset between tests, so a test notes the value before acting and looks for a
// rise.
std::atomic<int> gWakes{0};
void FakeWake() { gWakes++; }
void FakeStop() {}
// The members not given here are null. The tests still expect a user to be present with this
// table, so a presenter without a running check counts as running.
const ZkPresenter kFake = {FakeWake, FakeStop};

struct Seen {
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
  // Vectors of entries are compared with this, so a test checks the messages, their parameters and
  // their order in one step.
  bool operator==(const Seen& o) const { return Message == o.Message && WParam == o.WParam && LParam == o.LParam; }
};

// GoogleTest finds this by argument lookup and uses it to print entries in hexadecimal when a
// comparison fails.
void PrintTo(const Seen& s, std::ostream* out) {
  *out << std::hex << "{msg 0x" << s.Message << " w 0x" << s.WParam << " l 0x" << s.LParam << "}";
}

std::vector<Seen> gLog;
// SetUp empties this list, and a test fills it after making its windows, so the messages of
// creation stay out of the log.
std::vector<UINT> gWatched;

// A message is logged before it is handled, so one that the default handling sends in turn appears
// after its cause.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  for (UINT watched : gWatched)
    if (watched == message) gLog.push_back(Seen{message, wParam, lParam});
  // Closing is seen, not acted on, so that the window stays to be looked at.
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A surface whose pixel is its window coordinates, 0x00XXYY.
BOOL CoordinateReader(HWND, const RECT& rect, uint32_t* out, int stride) {
  // Rows and columns count from the corner of the rectangle, and the stride is in pixels. For the
  // rectangle {1, 0, 3, 2} with stride 3, the pixel at x 1, y 1 goes to out[3] as 0x101.
  for (int y = rect.top; y < rect.bottom; y++)
    for (int x = rect.left; x < rect.right; x++)
      out[(size_t)(y - rect.top) * stride + (x - rect.left)] = ((uint32_t)x << 8) | (uint32_t)y;
  return TRUE;
}

class PresenterTest : public ::testing::Test {
 protected:
  // The class is registered once for the suite, since the windows of all its tests share it.
  static void SetUpTestSuite() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"PTWINDOW";
    RegisterClassW(&wc);
  }
  void SetUp() override {
    zk::win::UsePresenter(&kFake);
    ZkSetUnattended(FALSE);
    ZkUseVirtualClock(TRUE);
    ZkResetInput();
    gLog.clear();
    gWatched.clear();
    host_ = PresenterHost();
    Listed();  // forgets what earlier tests showed
  }
  void TearDown() override {
    // A test may have destroyed a window itself, and a child goes with its parent, so a handle is
    // checked before it is destroyed.
    for (HWND hwnd : made_)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    ZkPumpMessages();
    ZkResetInput();
    ZkUseVirtualClock(FALSE);
    ZkSetUnattended(FALSE);
    // The reader is global state; left in place it would answer for the real surfaces in later
    // tests.
    zk::win::SetPresenterSurfaceReader(nullptr);
    Listed();
    zk::win::UsePresenter(nullptr);
  }
  // The handle is remembered so that TearDown can destroy the window even when an assertion ends
  // the test early.
  HWND Make(const char16_t* title, DWORD style, int x, int y, int w, int h, HWND parent = 0) {
    HWND hwnd = CreateWindowExW(0, u"PTWINDOW", title, style, x, y, w, h, parent, 0, 0, nullptr);
    made_.push_back(hwnd);
    return hwnd;
  }
  // ListWindows returns the full number of windows even when the buffer is smaller, so this helper
  // suits tests that show at most 16; beyond that, resize would add blank entries. Tests also call
  // it after showing or sizing a window, before they ask for damage.
  std::vector<ZkPresentedWindow> Listed() {
    std::vector<ZkPresentedWindow> list(16);
    int n = host_->ListWindows(list.data(), (int)list.size());
    list.resize(n);
    return list;
  }
  // Taking the damage also clears it: a second call with no painting between gives an empty list.
  // A small max makes the host merge rectangles instead of dropping some.
  std::vector<RECT> Damage(HWND hwnd, int max = 8) {
    std::vector<RECT> rects(max);
    int n = host_->TakeDamage(hwnd, rects.data(), max);
    rects.resize(n);
    return rects;
  }

  const ZkPresenterHost* host_ = nullptr;
  std::vector<HWND> made_;
};

// The choice depends on the three strings passed in, so neither the fixture nor the real
// environment is involved. "headless" wins over a display that is set, and an empty value counts
// the same as an unset one.
TEST(PresenterChoice, TheEnvironmentChoosesTheModule) {
  struct Case {
    const char* ZelkDisplay;
    const char* Display;
    const char* Module;
  } cases[] = {
      {"headless", ":0", ""},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {"", ":1", "/lib/zelk/zkx11.so"},
      {nullptr, ":0", "/lib/zelk/zkx11.so"},
      {"x11", "host:0.0", "/lib/zelk/zkx11.so"},
      {"headless", nullptr, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zk::win::PresenterModuleFor(c.ZelkDisplay, c.Display, "/lib/zelk/"), c.Module)
        << (c.ZelkDisplay ? c.ZelkDisplay : "(unset)") << " " << (c.Display ? c.Display : "(unset)");
}

TEST_F(PresenterTest, ListsTheVisibleTopLevelWindowsTopmostFirst) {
  HWND first = Make(u"Gr\u00fc\u00dfe \u20ac", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200);
  HWND hidden = Make(u"hidden", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  HWND second = Make(u"second", WS_POPUP | WS_VISIBLE, 50, 60, 120, 80);
  HWND child = Make(u"child", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, second);
  (void)hidden;
  (void)child;
  std::vector<ZkPresentedWindow> list = Listed();
  // The entries are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Handle, second);
  // The rectangle is in screen coordinates with right and bottom exclusive: 50 + 120 = 170 and 60
  // + 80 = 140.
  EXPECT_EQ(list[0].Rect, (RECT{50, 60, 170, 140}));
  EXPECT_TRUE(list[0].Active);
  EXPECT_EQ(list[1].Handle, first);
  EXPECT_EQ(list[1].Rect, (RECT{10, 20, 310, 220}));
  EXPECT_FALSE(list[1].Active);
  EXPECT_FALSE(list[1].Iconic);
  // The title arrives in UTF-8. The literal is split after \x9f because the following "e" would
  // otherwise be read as another hexadecimal digit.
  EXPECT_STREQ(list[1].Title, "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");
  EXPECT_STREQ(list[1].ClassName, "PTWINDOW");
  // Asked for fewer than there are: the count still tells them all.
  ZkPresentedWindow one[1];
  EXPECT_EQ(host_->ListWindows(one, 1), 2);
  // A short buffer is filled from the top of the order, so the single entry is the topmost window.
  EXPECT_EQ(one[0].Handle, second);
}

TEST_F(PresenterTest, AnIconicWindowIsListedAtItsRestoredPlace) {
  HWND hwnd = Make(u"icon", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 200, 150);
  ShowWindow(hwnd, SW_MINIMIZE);
  std::vector<ZkPresentedWindow> list = Listed();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].Iconic);
  // The place is the one from before minimizing: 40 + 200 = 240 and 30 + 150 = 180.
  EXPECT_EQ(list[0].Rect, (RECT{40, 30, 240, 180}));
  // The desktop opens the icon: the window is restored on its own thread.
  host_->Restore(hwnd);
  // The request has merely been queued, so the window stays iconic until its messages are pumped.
  EXPECT_TRUE(IsIconic(hwnd));
  ZkPumpMessages();
  EXPECT_FALSE(IsIconic(hwnd));
}

TEST_F(PresenterTest, AWindowIsDamagedWholeWhenShownOrSizedAndThenByWhatIsPainted) {
  HWND hwnd = Make(u"paint", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50);
  Listed();
  // Damage is in window coordinates, so a window newly shown starts at 0, 0 wherever it stands on
  // the screen.
  EXPECT_EQ(Damage(hwnd), (std::vector<RECT>{{0, 0, 100, 50}}));
  EXPECT_EQ(Damage(hwnd), std::vector<RECT>());
  zk::win::PresenterDamaged(hwnd, RECT{1, 2, 3, 4});
  zk::win::PresenterDamaged(hwnd, RECT{5, 5, 5, 9});  // empty: nothing to put
  zk::win::PresenterDamaged(hwnd, RECT{10, 10, 20, 30});
  // While they fit, the rectangles come back separately and in the order reported, without the
  // empty one.
  EXPECT_EQ(Damage(hwnd), (std::vector<RECT>{{1, 2, 3, 4}, {10, 10, 20, 30}}));
  // More than the presenter takes at once: their union.
  for (int i = 0; i < 5; i++) zk::win::PresenterDamaged(hwnd, RECT{i, 2 * i, i + 1, 2 * i + 1});
  // The five rectangles run from {0, 0, 1, 1} to {4, 8, 5, 9}. They exceed the limit of 3, so a
  // single rectangle enclosing them all comes back.
  EXPECT_EQ(Damage(hwnd, 3), (std::vector<RECT>{{0, 0, 5, 9}}));
  SetWindowPos(hwnd, 0, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER);
  Listed();
  // The new size replaces the old one as a single whole-window rectangle.
  EXPECT_EQ(Damage(hwnd), (std::vector<RECT>{{0, 0, 60, 40}}));
  // A move alone puts nothing again.
  SetWindowPos(hwnd, 0, 7, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Listed();
  EXPECT_EQ(Damage(hwnd), std::vector<RECT>());
}

TEST_F(PresenterTest, PaintingOfAWindowNotShownIsNotKept) {
  HWND hwnd = Make(u"hidden", WS_POPUP, 0, 0, 100, 50);
  // The window was made without WS_VISIBLE, so the report is dropped rather than saved for a later
  // showing.
  zk::win::PresenterDamaged(hwnd, RECT{1, 2, 3, 4});
  EXPECT_EQ(Damage(hwnd), std::vector<RECT>());
}

TEST_F(PresenterTest, PixelsComeFromTheWindowsSurfaceAndPaintingIsReported) {
  HWND hwnd = Make(u"pixels", WS_POPUP | WS_VISIBLE, 0, 0, 4, 3);
  // The first painting and the surface's making are over.
  ZkPumpMessages();
  ReleaseDC(hwnd, GetDC(hwnd));
  Listed();
  // The damage from showing the window is taken and thrown away, so what is found later comes from
  // the FillRect alone.
  Damage(hwnd);
  HDC dc = GetDC(hwnd);
  HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
  RECT spot = {1, 1, 3, 2};
  FillRect(dc, &spot, brush);
  ReleaseDC(hwnd, dc);
  DeleteObject(brush);
  // The painting reached the presenter as damage.
  std::vector<RECT> damage = Damage(hwnd);
  // The first entry seeds the union below, so the list must not be empty.
  ASSERT_FALSE(damage.empty());
  RECT all = damage[0];
  for (const RECT& r : damage) all = RECT{std::min(all.left, r.left), std::min(all.top, r.top),
                                          std::max(all.right, r.right), std::max(all.bottom, r.bottom)};
  // (At least the rectangle: a drawing call reports what its DC may reach.)
  EXPECT_TRUE(all.left <= spot.left && all.top <= spot.top && all.right >= spot.right && all.bottom >= spot.bottom);
  // The buffer starts at 1, a value unlike the brush colour and unlike 0, so a pixel that was
  // never written would be noticed.
  uint32_t out[4] = {1, 1, 1, 1};
  RECT row = {0, 1, 4, 2};
  ASSERT_TRUE(host_->ReadPixels(hwnd, &row, out, 4));
  // Pixels are read as 0xRRGGBB, whereas RGB() packs red into the lowest byte: the brush value
  // 0x563412 comes back as 0x123456. The spot covers x 1 and 2 in this row.
  EXPECT_EQ(out[1], 0x123456u);
  EXPECT_EQ(out[2], 0x123456u);
  EXPECT_NE(out[0], 0x123456u);
  // Pixels off the window are 0.
  RECT edge = {3, 2, 5, 3};
  uint32_t two[2] = {1, 1};
  ASSERT_TRUE(host_->ReadPixels(hwnd, &edge, two, 2));
  // The window is 4 wide, so x 3 is its last column and x 4 lies outside. The outside pixel must
  // be written as 0, not left at 1.
  EXPECT_EQ(two[1], 0u);
  DestroyWindow(hwnd);
  // A destroyed window makes the call fail instead of handing out old pixels.
  EXPECT_FALSE(host_->ReadPixels(hwnd, &row, out, 4));
}

TEST_F(PresenterTest, AReaderOfTheTestsStandsInForTheSurfaces) {
  HWND hwnd = Make(u"reader", WS_POPUP | WS_VISIBLE, 0, 0, 4, 3);
  zk::win::SetPresenterSurfaceReader(CoordinateReader);
  // The stride of 3 is wider than the rectangle's 2 columns, so the third entry of both rows must
  // keep its 0.
  uint32_t two[2 * 3] = {};
  RECT r = {1, 0, 3, 2};
  ASSERT_TRUE(host_->ReadPixels(hwnd, &r, two, 3));
  EXPECT_EQ(std::vector<uint32_t>(two, two + 6), (std::vector<uint32_t>{0x100, 0x200, 0, 0x101, 0x201, 0}));
}

TEST_F(PresenterTest, TheCursorIsNamedByItsNumber) {
  // Starting from no cursor makes the next call a real change, whatever an earlier test left set.
  SetCursor(0);
  int before = gWakes.load();
  SetCursor(LoadCursorA(0, IDC_IBEAM));
  EXPECT_GT(gWakes.load(), before);
  // The number is the resource identifier of the system cursor: 32513 is IDC_IBEAM, and 32644
  // below is IDC_SIZEWE.
  EXPECT_EQ(host_->CurrentCursor(), 32513u);
  SetCursor(LoadCursorA(0, IDC_SIZEWE));
  EXPECT_EQ(host_->CurrentCursor(), 32644u);
  SetCursor(0);
  EXPECT_EQ(host_->CurrentCursor(), 0u);
}

TEST_F(PresenterTest, ShowingAWindowWakesThePresenter) {
  HWND hwnd = Make(u"wake", WS_POPUP, 0, 0, 10, 10);
  // The count is taken after the window is made hidden, so the rise can come from the showing and
  // not from the creation.
  int before = gWakes.load();
  ShowWindow(hwnd, SW_SHOW);
  EXPECT_GT(gWakes.load(), before);
}

TEST_F(PresenterTest, TheDesktopsCloseIsPostedAsTheCloseCommand) {
  HWND hwnd = Make(u"close", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
  gWatched = {WM_SYSCOMMAND, WM_CLOSE};
  host_->Close(hwnd);
  EXPECT_TRUE(gLog.empty());  // posted, never sent
  ZkPumpMessages();
  // The default handling of SC_CLOSE sends WM_CLOSE, which RecordingProc logs and swallows, so the
  // window is still there for TearDown.
  EXPECT_EQ(gLog, (std::vector<Seen>{{WM_SYSCOMMAND, SC_CLOSE, 0}, {WM_CLOSE, 0, 0}}));
}

TEST_F(PresenterTest, KeysBringTheDisplaysCharacter) {
  HWND hwnd = Make(u"keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
  // Keys carry no window handle; they go to the window with the focus.
  SetFocus(hwnd);
  gWatched = {WM_KEYDOWN, WM_CHAR, WM_KEYUP};
  // The key left of Enter on a German keyboard gives a character the US
  // layout has not.
  host_->Key(0xDE, TRUE, 0x00E4);
  // The release brings no character, so it must not lead to a second WM_CHAR.
  host_->Key(0xDE, FALSE, 0);
  MSG msg;
  // The loop is written out because TranslateMessage is what turns the key press into WM_CHAR,
  // which must arrive before the key's release.
  while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // In lParam the low word is the repeat count 1 and bits 16 to 23 hold the scan code 0x28. The
  // release adds the top two bits, for a key that was down and is now going up. WM_CHAR takes its
  // lParam from the press.
  EXPECT_EQ(gLog, (std::vector<Seen>{{WM_KEYDOWN, 0xDE, 0x00280001}, {WM_CHAR, 0xE4, 0x00280001},
                                     {WM_KEYUP, 0xDE, (LPARAM)0xC0280001}}));
}

TEST_F(PresenterTest, TheMouseIsPlacedByTheLayersWindowRectangle) {
  HWND hwnd = Make(u"mouse", WS_POPUP | WS_VISIBLE, 100, 200, 300, 100);
  gWatched = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL};
  // The wheel message carries no target of its own choosing here, so the focus is put on the
  // window that is to receive it.
  SetFocus(hwnd);
  host_->MouseButton(hwnd, 30, 40, VK_LBUTTON, TRUE);
  host_->MouseButton(hwnd, 30, 40, VK_LBUTTON, FALSE);
  host_->MouseWheel(hwnd, 31, 41, -WHEEL_DELTA);
  ZkPumpMessages();
  POINT cursor;
  GetCursorPos(&cursor);
  // The last event was the wheel at 31, 41 within the window, and the window stands at 100, 200,
  // which gives 131, 241 on the screen.
  EXPECT_EQ(cursor.x, 131);
  EXPECT_EQ(cursor.y, 241);
  // Button messages carry client coordinates, which equal window coordinates here because a plain
  // popup has no frame. The wheel message carries screen coordinates. The button state is set in
  // the press and already clear in the release.
  EXPECT_EQ(gLog, (std::vector<Seen>{{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40)},
                                     {WM_LBUTTONUP, 0, MAKELPARAM(30, 40)},
                                     {WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)-WHEEL_DELTA), MAKELPARAM(131, 241)}}));
}

TEST_F(PresenterTest, TheDesktopsPlaceAndFocusAreTakenOnTheWindowsThread) {
  HWND back = Make(u"back", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
  HWND front = Make(u"front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
  // The later window must be the active one first, or the focus request below would prove nothing.
  ASSERT_EQ(GetActiveWindow(), front);
  host_->Configure(back, 300, 310, 250, 120);
  host_->Focus(back, TRUE);
  RECT rect;
  GetWindowRect(back, &rect);
  // Neither request has an effect yet: place and activation change when the window's thread
  // handles its messages.
  EXPECT_EQ(rect, (RECT{0, 0, 200, 100}));
  EXPECT_EQ(GetActiveWindow(), front);
  ZkPumpMessages();
  GetWindowRect(back, &rect);
  // Configure takes a position and a size: 300 + 250 = 550 and 310 + 120 = 430.
  EXPECT_EQ(rect, (RECT{300, 310, 550, 430}));
  EXPECT_EQ(GetActiveWindow(), back);
  // Losing the display's focus leaves the active window as it was.
  host_->Focus(back, FALSE);
  ZkPumpMessages();
  EXPECT_EQ(GetActiveWindow(), back);
}

TEST_F(PresenterTest, AnUnattendedProcessShowsNothingAndTakesNoInput) {
  HWND hwnd = Make(u"batch", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
  SetFocus(hwnd);
  ASSERT_EQ(Listed().size(), 1u);
  ZkSetUnattended(TRUE);
  EXPECT_TRUE(ZkIsUnattended());
  EXPECT_FALSE(ZkIsPresenting());
  // The window still has its visible style; the mode alone empties the list, so the window returns
  // below without being shown again.
  EXPECT_EQ(Listed().size(), 0u);
  gWatched = {WM_KEYDOWN, WM_LBUTTONDOWN};
  host_->Key('A', TRUE, 'a');
  host_->MouseButton(hwnd, 5, 30, VK_LBUTTON, TRUE);
  // Pumping before the check shows that the input was discarded, not just waiting in the queue.
  ZkPumpMessages();
  EXPECT_TRUE(gLog.empty());
  ZkSetUnattended(FALSE);
  EXPECT_TRUE(ZkIsPresenting());
  EXPECT_EQ(Listed().size(), 1u);
}

}  // namespace

namespace {

// Where OpenGL draws a window on the display itself, the presenter puts from
// the surface only the frame around the client area and the visible child
// windows; a window is so marked once for each context current on it.
TEST_F(PresenterTest, AWindowGlDrawsIsPutOnlyAroundItsClientAreaAndAtItsChildren) {
  HWND hwnd = Make(u"gl", WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 0, 0, 120, 90);
  HWND shown = Make(u"", WS_CHILD | WS_VISIBLE, 10, 5, 20, 10, hwnd);
  Make(u"", WS_CHILD, 40, 5, 20, 10, hwnd);  // hidden: GL's
  ASSERT_NE(0u, shown);
  RECT window, client;
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  // The client rectangle is mapped to the screen as two points and then shifted by the window's
  // corner, because PaintedParts works in window coordinates.
  MapWindowPoints(hwnd, 0, reinterpret_cast<POINT*>(&client), 2);
  OffsetRect(&client, -window.left, -window.top);
  // The frame must have some thickness on all four sides, otherwise some of the strips expected
  // below would be empty.
  ASSERT_TRUE(client.left > 0 && client.top > 0 && client.right < 120 && client.bottom < 90);
  // The rectangle is taken by value because the host wants its address; the number of parts
  // returned trims the buffer.
  auto parts = [&](RECT rect) {
    std::vector<RECT> out(8);
    out.resize(host_->PaintedParts(hwnd, &rect, out.data(), (int)out.size()));
    return out;
  };
  const RECT all = {0, 0, 120, 90};
  // This square starts 20 below the client area's top, under both children, which end at 15, so it
  // lies wholly in what GL draws.
  const RECT inside = {client.left + 50, client.top + 20, client.left + 60, client.top + 30};
  EXPECT_EQ(parts(all), std::vector<RECT>{all});
  EXPECT_EQ(parts(inside), std::vector<RECT>{inside});

  ZkSetGlDrawsWindow(hwnd, TRUE);
  // Marks are counted, and two stand for two contexts, so two removals are needed before the
  // surface is used for the whole window again.
  ZkSetGlDrawsWindow(hwnd, TRUE);
  // The order matters to the comparison: top, bottom, left, right, then the visible child. The top
  // and bottom strips span the full width and the side strips just the client height, so the
  // strips do not overlap.
  const std::vector<RECT> around = {
      {0, 0, 120, client.top},
      {0, client.bottom, 120, 90},
      {0, client.top, client.left, client.bottom},
      {client.right, client.top, 120, client.bottom},
      {client.left + 10, client.top + 5, client.left + 30, client.top + 15},
  };
  EXPECT_EQ(parts(all), around);
  EXPECT_EQ(parts(inside), std::vector<RECT>());
  // A part of the child: only that part.
  const RECT corner = {client.left, client.top, client.left + 15, client.top + 8};
  // The corner reaches 15 across and 8 down in the client area, and the child starts at 10, 5, so
  // a piece 5 wide and 3 high remains.
  EXPECT_EQ(parts(corner), (std::vector<RECT>{{client.left + 10, client.top + 5, client.left + 15, client.top + 8}}));
  ZkSetGlDrawsWindow(hwnd, FALSE);
  EXPECT_EQ(parts(inside), std::vector<RECT>()) << "one context is still current there";
  ZkSetGlDrawsWindow(hwnd, FALSE);
  EXPECT_EQ(parts(all), std::vector<RECT>{all});
  ZkSetGlDrawsWindow(hwnd, FALSE);  // one too many is harmless
  EXPECT_EQ(parts(inside), std::vector<RECT>{inside});
}

}  // namespace
