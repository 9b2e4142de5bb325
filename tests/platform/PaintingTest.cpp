// Window painting: top-level surfaces, update regions and WM_PAINT, window
// and screen DCs, child clipping, scrolling and surface dumps, checked by
// the pixels that land on the surfaces.
#include <gtest/gtest.h>

#include <windows.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace {

// Checks window painting through pixels on top-level surfaces, the order of painting messages, and
// the state of DCs and update regions. The window classes share PaintProc, which logs painting
// messages in gSeen, hands WM_PAINT to gOnPaint when a test has set it, and can refuse the erase
// through gEraseAnswer. SetUp puts these three globals back to their defaults before each test.
// Tests paint one window with UpdateWindow or drain the whole queue with Pump, and only then read
// pixels.
std::function<void(HWND)> gOnPaint;        // what WM_PAINT does; null: DefWindowProc
std::vector<UINT> gSeen;                   // painting messages in the order they came
bool gEraseAnswer = true;                  // what WM_ERASEBKGND answers when recorded

// Messages are logged on arrival, before they are handled. Those sent from inside BeginPaint
// therefore follow the WM_PAINT that caused them.
LRESULT CALLBACK PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      gSeen.push_back(message);
      if (gOnPaint) {
        // The hook takes over the whole job: it has to call BeginPaint and EndPaint, since
        // DefWindowProcA is skipped and the update region would otherwise stay invalid.
        gOnPaint(hwnd);
        return 0;
      }
      break;
    case WM_NCPAINT:
      gSeen.push_back(message);
      break;
    case WM_ERASEBKGND:
      gSeen.push_back(message);
      // 0 reports the background as not erased, and the early return also keeps the default fill
      // from running.
      if (!gEraseAnswer) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The background may be a brush handle, a system colour index plus 1 cast to HBRUSH, or 0 for a
// class whose erase leaves the pixels alone.
void Register(const char* name, UINT style, HBRUSH background) {
  WNDCLASSA wc = {};
  wc.style = style;
  wc.lpfnWndProc = PaintProc;
  wc.lpszClassName = name;
  wc.hbrBackground = background;
  RegisterClassA(&wc);
}

// The window must be top-level, as children have no surface of their own; a child's pixels are
// read at its place in the parent. The value is 0xRRGGBB, while a COLORREF has red in its low
// byte.
uint32_t PixelAt(HWND top, int x, int y) {
  uint32_t value = 0xDEADBEEF;
  RECT r{x, y, x + 1, y + 1};
  zk::ReadSurfacePixels(top, r, &value, 1);
  return value;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

class PaintingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Register("PTWHITE", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    Register("PTFACE", 0, (HBRUSH)(COLOR_BTNFACE + 1));
    Register("PTOWN", CS_OWNDC, (HBRUSH)GetStockObject(WHITE_BRUSH));
    Register("PTNONE", 0, 0);
  }
  void SetUp() override {
    gOnPaint = nullptr;
    gSeen.clear();
    gEraseAnswer = true;
  }
  void TearDown() override {
    // Destroying a parent takes its children along, so some handles in the list may already be
    // dead.
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    Pump();
    gOnPaint = nullptr;
  }
  HWND Make(const char* cls, DWORD style, int x, int y, int w, int h, HWND parent = 0) {
    HWND hwnd = CreateWindowExA(0, cls, "t", style, x, y, w, h, parent, 0, 0, nullptr);
    EXPECT_NE(0u, hwnd);
    windows_.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> windows_;
};

TEST_F(PaintingTest, TopLevelSurfaceFollowsTheWindowRectangle) {
  HWND top = Make("PTWHITE", WS_POPUP | WS_VISIBLE, 10, 20, 120, 80);
  HWND child = Make("PTWHITE", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
  std::shared_ptr<zk::Surface> surface = zk::TopLevelSurface(top);
  ASSERT_TRUE(surface);
  EXPECT_EQ(120, surface->Width());
  EXPECT_EQ(80, surface->Height());
  EXPECT_FALSE(zk::TopLevelSurface(child));

  struct Heard {
    HWND window;
    zk::SurfaceEvent event;
    RECT rect;
  };
  // The listener lambda captures nothing, so it can only reach a static list. The list outlives
  // the test body and is cleared before use.
  static std::vector<Heard> heard;
  heard.clear();
  int id = zk::AddSurfaceListener(
      [](HWND w, zk::SurfaceEvent e, const RECT& r, void*) { heard.push_back(Heard{w, e, r}); }, nullptr);
  SetWindowPos(top, 0, 0, 0, 200, 50, SWP_NOMOVE | SWP_NOZORDER);
  // Fetched again so that the check does not depend on the earlier pointer still being the current
  // surface.
  surface = zk::TopLevelSurface(top);
  EXPECT_EQ(200, surface->Width());
  EXPECT_EQ(50, surface->Height());
  bool resized = false;
  for (const Heard& h : heard)
    if (h.window == top && h.event == zk::SurfaceEvent::Resized) {
      resized = true;
      EXPECT_EQ((RECT{0, 0, 200, 50}), h.rect);
    }
  EXPECT_TRUE(resized);
  // Drawing tells the listeners which part changed.
  heard.clear();
  HDC hdc = GetDC(top);
  RECT r{5, 6, 15, 16};
  FillRect(hdc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(top, hdc);
  bool changed = false;
  for (const Heard& h : heard) changed = changed || (h.window == top && h.event == zk::SurfaceEvent::Changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(0u, PixelAt(top, 5, 6));
  DestroyWindow(top);
  bool destroyed = false;
  for (const Heard& h : heard) destroyed = destroyed || (h.window == top && h.event == zk::SurfaceEvent::Destroyed);
  EXPECT_TRUE(destroyed);
  // Removed only now, because the listener has to hear the Destroyed event from DestroyWindow.
  zk::RemoveSurfaceListener(id);
}

TEST_F(PaintingTest, InvalidRectangleIsAllThatPaintReaches) {
  HWND hwnd = Make("PTWHITE", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  UpdateWindow(hwnd);  // the first paint erases everything white
  EXPECT_EQ(0xFFFFFFu, PixelAt(hwnd, 50, 50));
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));

  RECT paint{}, clip{};
  // Notes what BeginPaint reports, then tries to blacken the whole window, so that only the clip
  // can hold the drawing to the invalid part.
  gOnPaint = [&](HWND w) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(w, &ps);
    paint = ps.rcPaint;
    GetClipBox(hdc, &clip);
    RECT all{0, 0, 100, 100};
    FillRect(hdc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EndPaint(w, &ps);
  };
  RECT dirty{10, 10, 20, 20};
  InvalidateRect(hwnd, &dirty, FALSE);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ(dirty, update);
  UpdateWindow(hwnd);
  EXPECT_EQ(dirty, paint);
  EXPECT_EQ(dirty, clip);
  // The right and bottom edges are excluded: (19, 19) is black, while (20, 10) and (10, 20) stay
  // white.
  struct Probe {
    int x, y;
    uint32_t pixel;
  } probes[] = {{10, 10, 0}, {19, 19, 0}, {15, 12, 0},
                {9, 10, 0xFFFFFF}, {20, 10, 0xFFFFFF}, {10, 20, 0xFFFFFF}, {0, 0, 0xFFFFFF}, {99, 99, 0xFFFFFF}};
  for (const Probe& p : probes) EXPECT_EQ(p.pixel, PixelAt(hwnd, p.x, p.y)) << p.x << "," << p.y;
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
  // With nothing left to paint, the call answers FALSE and also empties the rectangle, which still
  // held the old one.
  EXPECT_EQ((RECT{0, 0, 0, 0}), update);
  HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(NULLREGION, GetUpdateRgn(hwnd, rgn, FALSE));
  DeleteObject(rgn);
}

TEST_F(PaintingTest, BeginPaintSendsFrameAndEraseAsFlagged) {
  HWND hwnd = Make("PTWHITE", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 50, 50);
  // The window's first paint is drained here, so what is logged after the clear comes from the
  // calls below.
  Pump();
  gSeen.clear();
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  // The erase is sent from within BeginPaint, hence after WM_PAINT. Only the client area was
  // invalidated, so no WM_NCPAINT appears.
  EXPECT_EQ((std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}), gSeen);
  gSeen.clear();
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  EXPECT_EQ((std::vector<UINT>{WM_PAINT}), gSeen);
  gSeen.clear();
  RedrawWindow(hwnd, nullptr, 0, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ((std::vector<UINT>{WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}), gSeen);
  // RDW_ERASENOW paints frame and background without WM_PAINT, which
  // stays due.
  gSeen.clear();
  RedrawWindow(hwnd, nullptr, 0, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ERASENOW);
  EXPECT_EQ((std::vector<UINT>{WM_NCPAINT, WM_ERASEBKGND}), gSeen);
  EXPECT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE));
  // An erase that answers 0 leaves fErase set for the painter.
  gEraseAnswer = false;
  BOOL fErase = FALSE;
  gOnPaint = [&](HWND w) {
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    fErase = ps.fErase;
    EndPaint(w, &ps);
  };
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  EXPECT_TRUE(fErase);
}

TEST_F(PaintingTest, DefaultEraseFillsWithTheClassBrush) {
  // The two classes cover both forms of background, a real brush and a colour index plus 1.
  // Opposite corners are read to show that the fill spans the client area.
  struct Case {
    const char* cls;
    uint32_t pixel;
  } cases[] = {{"PTWHITE", 0xFFFFFF}, {"PTFACE", 0xC0C0C0}};
  for (const Case& c : cases) {
    HWND hwnd = Make(c.cls, WS_POPUP | WS_VISIBLE, 0, 0, 30, 30);
    UpdateWindow(hwnd);
    EXPECT_EQ(c.pixel, PixelAt(hwnd, 0, 0)) << c.cls;
    EXPECT_EQ(c.pixel, PixelAt(hwnd, 29, 29)) << c.cls;
  }
}

TEST_F(PaintingTest, WmPaintComesAfterInputAndBeforeTimers) {
  HWND hwnd = Make("PTWHITE", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30);
  Pump();
  // On the virtual clock the 10 ms timer falls due at the jump, whatever the machine's speed, so
  // all four messages are pending before the first peek.
  ZkUseVirtualClock(TRUE);
  SetTimer(hwnd, 1, 10, nullptr);
  ZkJumpClock(10);
  SetFocus(hwnd);
  // The sources are raised as timer, paint, key, posted message and must come out in the reverse
  // order, so the result cannot be mere order of arrival.
  InvalidateRect(hwnd, nullptr, FALSE);
  ZkInjectKey('P', TRUE);
  PostMessageA(hwnd, WM_USER + 1, 0, 0);
  std::vector<UINT> order;
  MSG msg;
  // Ends at the timer message, or after 8 messages if a paint request keeps coming back.
  while (order.size() < 8 && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    DispatchMessageA(&msg);
    if (msg.message == WM_TIMER) break;
  }
  KillTimer(hwnd, 1);
  ZkInjectKey('P', FALSE);
  Pump();
  ZkUseVirtualClock(FALSE);
  ZkResetInput();
  EXPECT_EQ((std::vector<UINT>{WM_USER + 1, WM_KEYDOWN, WM_PAINT, WM_TIMER}), order);
}

TEST_F(PaintingTest, OwnDcKeepsItsStateAndCacheDcsStartAfresh) {
  HWND own = Make("PTOWN", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
  HDC first = GetDC(own);
  SetTextColor(first, RGB(1, 2, 3));
  SetMapMode(first, MM_ANISOTROPIC);
  SetViewportOrgEx(first, 5, 6, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
  SelectObject(first, pen);
  EXPECT_EQ(1, ReleaseDC(own, first));
  HDC again = GetDC(own);
  // CS_OWNDC gives the window one lasting DC. ReleaseDC leaves it as it is, so colour, map mode,
  // origin and pen must all still be there.
  EXPECT_EQ(first, again);
  EXPECT_EQ(RGB(1, 2, 3), GetTextColor(again));
  EXPECT_EQ(MM_ANISOTROPIC, GetMapMode(again));
  POINT org{};
  GetViewportOrgEx(again, &org);
  EXPECT_EQ(5, org.x);
  EXPECT_EQ(6, org.y);
  EXPECT_EQ(pen, (HPEN)GetCurrentObject(again, OBJ_PEN));
  ReleaseDC(own, again);
  // BeginPaint hands out the same DC, clipped only while painting.
  HDC painted = 0;
  gOnPaint = [&](HWND w) {
    PAINTSTRUCT ps;
    painted = BeginPaint(w, &ps);
    EndPaint(w, &ps);
  };
  RECT part{0, 0, 4, 4};
  InvalidateRect(own, &part, FALSE);
  UpdateWindow(own);
  EXPECT_EQ(first, painted);
  HDC after = GetDC(own);
  RECT box{};
  GetClipBox(after, &box);
  // GetClipBox answers in logical units, so the map mode and the (5, 6) origin are put back before
  // the box is compared. The full 40 by 40 then shows that the 4 by 4 paint clip is gone.
  SetMapMode(after, MM_TEXT);
  SetViewportOrgEx(after, 0, 0, nullptr);
  GetClipBox(after, &box);
  EXPECT_EQ((RECT{0, 0, 40, 40}), box);
  // The pen has to leave the DC before it is deleted, since a GDI object must not be deleted while
  // selected.
  SelectObject(after, GetStockObject(BLACK_PEN));
  ReleaseDC(own, after);
  DeleteObject(pen);

  HWND plain = Make("PTWHITE", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
  HDC cache = GetDC(plain);
  SetTextColor(cache, RGB(1, 2, 3));
  ReleaseDC(plain, cache);
  HDC fresh = GetDC(plain);
  // A DC from the cache is reset between uses, so the text colour is black again.
  EXPECT_EQ(RGB(0, 0, 0), GetTextColor(fresh));
  ReleaseDC(plain, fresh);
}

// A parent with two overlapping children: `upper` above `lower` in z-order.
TEST_F(PaintingTest, ChildrenAndSiblingsClipByStyle) {
  // The parent fills blue first, then `lower` fills green. `upper` covers 30-70 and `lower` 10-50,
  // so (65, 65) lies in `upper` alone and (40, 40) in both. Where `lower` clips its siblings, (40,
  // 40) keeps what the parent left there: blue, or white if the parent clips its children.
  struct Case {
    DWORD parentStyle;
    DWORD lowerStyle;
    uint32_t inUpperFromParent;   // parent's fill seen at a pixel of `upper`
    uint32_t overlapFromLower;    // `lower`'s fill seen where `upper` covers it
  } cases[] = {
      {0, 0, 0x0000FF, 0x00FF00},
      {WS_CLIPCHILDREN, 0, 0xFFFFFF, 0x00FF00},
      {0, WS_CLIPSIBLINGS, 0x0000FF, 0x0000FF},
      {WS_CLIPCHILDREN, WS_CLIPSIBLINGS, 0xFFFFFF, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    HWND parent = Make("PTWHITE", WS_POPUP | WS_VISIBLE | c.parentStyle, 0, 0, 100, 100);
    // The first child created ends up above the second, so the order of these two calls decides
    // which is `upper`.
    HWND upper = Make("PTWHITE", WS_CHILD | WS_VISIBLE, 30, 30, 40, 40, parent);
    HWND lower = Make("PTWHITE", WS_CHILD | WS_VISIBLE | c.lowerStyle, 10, 10, 40, 40, parent);
    Pump();  // everything painted white
    ASSERT_EQ(0xFFFFFFu, PixelAt(parent, 35, 35));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HDC dc = GetDC(parent);
    RECT all{0, 0, 100, 100};
    FillRect(dc, &all, blue);
    ReleaseDC(parent, dc);
    EXPECT_EQ(c.inUpperFromParent, PixelAt(parent, 65, 65)) << c.parentStyle;
    EXPECT_EQ(0x0000FFu, PixelAt(parent, 5, 5));
    dc = GetDC(lower);
    // The fill is 100 by 100 from the corner of a 40 by 40 child, so only the child's own
    // rectangle limits it.
    FillRect(dc, &all, green);
    ReleaseDC(lower, dc);
    EXPECT_EQ(c.overlapFromLower, PixelAt(parent, 40, 40)) << c.lowerStyle;
    EXPECT_EQ(0x00FF00u, PixelAt(parent, 15, 15));
    // A child never draws outside its own rectangle.
    EXPECT_EQ(c.inUpperFromParent == 0x0000FF ? 0x0000FFu : 0xFFFFFFu, PixelAt(parent, 55, 65));
    DeleteObject(blue);
    DeleteObject(green);
    DestroyWindow(parent);
    (void)upper;
  }
}

TEST_F(PaintingTest, ScrollWindowExMovesPixelsAndInvalidatesTheUncoveredBand) {
  // The class has no background brush, so erasing cannot wipe the pattern that the scrolls are
  // measured by.
  HWND hwnd = Make("PTNONE", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  HDC dc = GetDC(hwnd);
  // Green tells the row and red the column, in steps of 7 to match the sideways scroll, so a move
  // by the wrong distance shows up as a wrong colour.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; x += 7) SetPixel(dc, x, y, RGB(x, y, 1));
  ReleaseDC(hwnd, dc);
  struct Case {
    int dx, dy;
    RECT band;
  } cases[] = {{0, -10, {0, 90, 100, 100}}, {0, 10, {0, 0, 100, 10}}, {-7, 0, {93, 0, 100, 100}}};
  for (const Case& c : cases) {
    // Clears the band left by the previous case; otherwise GetUpdateRect would give the bounds of
    // both bands together.
    ValidateRect(hwnd, nullptr);
    std::vector<uint32_t> before(100 * 100);
    zk::ReadSurfacePixels(hwnd, RECT{0, 0, 100, 100}, before.data(), 100);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    RECT updated{};
    EXPECT_EQ(SIMPLEREGION, ScrollWindowEx(hwnd, c.dx, c.dy, nullptr, nullptr, rgn, &updated, SW_INVALIDATE));
    EXPECT_EQ(c.band, updated);
    HRGN expected = CreateRectRgnIndirect(&c.band);
    EXPECT_TRUE(EqualRgn(rgn, expected));
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(c.band, update);
    std::vector<uint32_t> after(100 * 100);
    zk::ReadSurfacePixels(hwnd, RECT{0, 0, 100, 100}, after.data(), 100);
    int wrong = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        // A pixel outside the band comes from (x - dx, y - dy): with dy = -10, row 5 must hold the
        // old row 15. Inside the band the old pixels stay, because SW_INVALIDATE marks them for
        // painting without erasing.
        int sx = x - c.dx, sy = y - c.dy;
        bool inBand = x >= c.band.left && x < c.band.right && y >= c.band.top && y < c.band.bottom;
        uint32_t want = inBand ? before[size_t(y) * 100 + size_t(x)] : before[size_t(sy) * 100 + size_t(sx)];
        if (after[size_t(y) * 100 + size_t(x)] != want) ++wrong;
      }
    EXPECT_EQ(0, wrong) << c.dx << "," << c.dy;
    DeleteObject(rgn);
    DeleteObject(expected);
  }
}

TEST_F(PaintingTest, ScreenDcShowsWindowsOverTheDesktop) {
  HWND hwnd = Make("PTNONE", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
  Pump();
  HDC dc = GetDC(hwnd);
  SetPixel(dc, 3, 4, RGB(10, 20, 30));
  ReleaseDC(hwnd, dc);
  HDC screen = GetDC(0);
  ASSERT_NE(0u, screen);
  // The popup has no frame and sits at (100, 100), so its client pixel (3, 4) is screen pixel
  // (103, 104).
  EXPECT_EQ(RGB(10, 20, 30), GetPixel(screen, 103, 104));
  EXPECT_EQ(GetSysColor(COLOR_DESKTOP), GetPixel(screen, 1000, 700));
  // Drawing on the screen DC must land in the window below that point: (110, 111) is (10, 11) in
  // the window. The three components 200, 100 and 50 are C8, 64 and 32 in hex.
  SetPixel(screen, 110, 111, RGB(200, 100, 50));
  EXPECT_EQ(1, ReleaseDC(0, screen));
  EXPECT_EQ(0x00C86432u, PixelAt(hwnd, 10, 11));
}

TEST_F(PaintingTest, SurfaceDumpsAreBinaryPpm) {
  HWND hwnd = Make("PTFACE", WS_POPUP | WS_VISIBLE, 0, 0, 7, 5);
  UpdateWindow(hwnd);
  char folder[] = "/tmp/zkdumpXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  std::string path = std::string(folder) + "/on-demand.ppm";
  ASSERT_TRUE(ZkDumpSurface(hwnd, path.c_str()));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  std::vector<unsigned char> bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back((unsigned char)c);
  std::fclose(f);
  const std::string header = "P6\n7 5\n255\n";
  // The pixels follow the 11-byte header as three bytes each with no row padding: 7 * 5 * 3 = 105,
  // so 116 in all.
  ASSERT_EQ(header.size() + 7 * 5 * 3, bytes.size());
  EXPECT_EQ(header, std::string(bytes.begin(), bytes.begin() + long(header.size())));
  EXPECT_EQ(0xC0, bytes[header.size()]);
  unlink(path.c_str());

  // Closing a top-level window with ZELK_DUMP_SURFACES set writes its dump,
  // named by a counter and the class name made safe.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PaintProc;
  wc.lpszClassName = "Dump ../Test";
  RegisterClassA(&wc);
  HWND dumped = Make("Dump ../Test", WS_POPUP | WS_VISIBLE, 0, 0, 3, 2);
  // Set only around this DestroyWindow, so that closing other windows writes no dump into the
  // folder.
  setenv("ZELK_DUMP_SURFACES", folder, 1);
  DestroyWindow(dumped);
  unsetenv("ZELK_DUMP_SURFACES");
  std::vector<std::string> names;
  if (DIR* d = opendir(folder)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  // The on-demand dump has been unlinked, so the one file left is the dump from closing the
  // window.
  ASSERT_EQ(1u, names.size());
  // The space, both dots and the slash each become an underscore, which makes four. The class name
  // starts at index 5, after a four-character counter and a dash.
  EXPECT_EQ(5u, names[0].find("Dump____Test.ppm")) << names[0];
  EXPECT_EQ('-', names[0][4]);
  std::string dumpPath = std::string(folder) + "/" + names[0];
  f = std::fopen(dumpPath.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  std::fseek(f, 0, SEEK_END);
  EXPECT_EQ(long(std::string("P6\n3 2\n255\n").size() + 3 * 2 * 3), std::ftell(f));
  std::fclose(f);
  unlink(dumpPath.c_str());
  // rmdir only removes an empty folder, so both dumps are unlinked before it.
  rmdir(folder);
}


TEST_F(PaintingTest, ChildDcCoordinatesStartAtItsClientCorner) {
  HWND parent = Make("PTWHITE", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Make("PTWHITE", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 30, 50, 40, parent);
  Pump();
  HDC dc = GetDC(child);  // a fresh DC: its first call is a text call
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 0, 0, "W", 1);
  RECT box{};
  EXPECT_EQ(SIMPLEREGION, GetClipBox(dc, &box));
  // The one-pixel border takes 2 from each dimension, 50 by 40 becoming 48 by 38, and puts the
  // client corner at (21, 31) in the parent.
  EXPECT_EQ((RECT{0, 0, 48, 38}), box);
  POINT p{0, 0};
  // Device coordinates also count from the child's client corner; its place in the parent must not
  // show through as (21, 31).
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(0, p.x);
  EXPECT_EQ(0, p.y);
  // The clip is given in client coordinates too, so it covers columns 21-25 and rows 31-35 of the
  // parent: (25, 35) turns grey and (26, 36) stays white.
  HRGN clip = CreateRectRgn(0, 0, 5, 5);
  SelectClipRgn(dc, clip);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(1, GetClipRgn(dc, got));
  EXPECT_TRUE(EqualRgn(clip, got));
  RECT all{0, 0, 48, 38};
  FillRect(dc, &all, (HBRUSH)GetStockObject(GRAY_BRUSH));
  ReleaseDC(child, dc);
  DeleteObject(clip);
  DeleteObject(got);
  // The glyph's ink lies in the child's first cell (below the clip's
  // corner), none at the parent's corner.
  int ink = 0, stray = 0;
  // Starts at row 36 because the grey fill has covered the glyph's upper part in rows 31 to 35.
  for (int y = 36; y < 44; ++y)
    for (int x = 21; x < 27; ++x) ink += PixelAt(parent, x, y) == 0;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 7; ++x) stray += PixelAt(parent, x, y) == 0;
  EXPECT_GT(ink, 5);
  EXPECT_EQ(0, stray);
  EXPECT_EQ(0x808080u, PixelAt(parent, 21, 31));
  EXPECT_EQ(0x808080u, PixelAt(parent, 25, 35));
  EXPECT_EQ(0xFFFFFFu, PixelAt(parent, 26, 36));   // outside the clip region
  EXPECT_EQ(0xFFFFFFu, PixelAt(parent, 1, 1));     // nothing at the parent's corner
  EXPECT_EQ(0x000000u, PixelAt(parent, 20, 30));   // the child's border
}

}  // namespace
