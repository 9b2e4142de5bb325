// Windows: the messages of creation and destruction, non-client metrics,
// showing, minimising and maximising, placement, classes, extra bytes,
// properties, subclassing, ANSI and wide windows, trees and z-order, and
// the system library names.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/testhooks.h"

namespace {

// Creates windows, changes them through the Win32 calls and compares messages, rectangles, text
// and handles with fixed values. Most windows are of one class whose procedure logs each watched
// message with its window before passing it on, so the log keeps the order in which messages
// arrived. A test sets the watch list just before the step it examines; SetUp empties the log and
// the list, which are globals shared by the tests. The expected rectangles follow from fixed
// metrics: a 1024 x 768 screen, a 4 pixel sizing frame and a 19 pixel caption.
typedef std::pair<HWND, UINT> Seen;
std::vector<Seen> gLog;
// Empty means that nothing is logged, so a test that needs the log must fill this first.
std::vector<UINT> gWatched;
// When nonzero, LogProc gives this answer to WM_CREATE instead of passing the message on; -1 makes
// creation fail.
LRESULT gCreateAnswer = 0;

bool Watched(UINT message) {
  for (UINT m : gWatched)
    if (m == message) return true;
  return false;
}

LRESULT CALLBACK LogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before the default handling, so messages that DefWindowProcA sends in turn come after
  // the one that caused them.
  if (Watched(message)) gLog.push_back(Seen(hwnd, message));
  if (message == WM_CREATE && gCreateAnswer) return gCreateAnswer;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = LogProc;
    wc.lpszClassName = "WTLOG";
    // Window offsets 0 to 7 and class offsets 0 to 3 are free for use; the test of the extra bytes
    // depends on these sizes.
    wc.cbWndExtra = 8;
    wc.cbClsExtra = 4;
    RegisterClassA(&wc);
  }
  void SetUp() override {
    gLog.clear();
    gWatched.clear();
    gCreateAnswer = 0;
  }
  void TearDown() override {
    // Holds 0 for a failed creation and stale handles for windows already destroyed; IsWindow
    // filters out both.
    for (HWND hwnd : made_)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    MSG msg;
    // Removes what is left without dispatching it, so the next test starts with an empty queue.
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    gWatched.clear();
  }
  // Does not check the handle, because one test expects creation to fail; callers check it where
  // it matters.
  HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = 0, DWORD ex = 0, HMENU menu = 0) {
    HWND hwnd = CreateWindowExA(ex, "WTLOG", "title", style, x, y, w, h, parent, menu, 0, nullptr);
    made_.push_back(hwnd);
    return hwnd;
  }
  // Picks one window's messages out of the shared log in the order they arrived.
  std::vector<UINT> MessagesOf(HWND hwnd) {
    std::vector<UINT> out;
    for (const Seen& seen : gLog)
      if (seen.first == hwnd) out.push_back(seen.second);
    return out;
  }
  std::vector<HWND> made_;
};

// The messages to watch, not an expected order. Messages missing from this list never reach the
// log, so the expected sequences leave them out.
const std::vector<UINT> kCreation = {WM_GETMINMAXINFO, WM_NCCREATE,  WM_NCCALCSIZE,   WM_CREATE,
                                     WM_SIZE,          WM_MOVE,      WM_PARENTNOTIFY, WM_SHOWWINDOW,
                                     WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE,
                                     WM_ACTIVATE,      WM_SETFOCUS,  WM_DESTROY,      WM_NCDESTROY};

TEST_F(WindowTest, CreatingATopLevelWindowSendsItsMessagesInOrder) {
  // Must be set before the window is made, because these messages arrive while CreateWindowExA is
  // still running.
  gWatched = kCreation;
  HWND hidden = Make(WS_OVERLAPPEDWINDOW, 10, 10, 200, 150);
  ASSERT_NE(0u, hidden);
  EXPECT_EQ((std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}),
            MessagesOf(hidden));
  HWND shown = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150);
  // Showing adds the second half: activation and focus fall between WM_WINDOWPOSCHANGING and
  // WM_WINDOWPOSCHANGED.
  EXPECT_EQ((std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                               WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
                               WM_WINDOWPOSCHANGED}),
            MessagesOf(shown));
  EXPECT_EQ(shown, GetActiveWindow());
  EXPECT_EQ(shown, GetFocus());
  char text[16];
  EXPECT_EQ(5, GetWindowTextA(shown, text, sizeof text));
  EXPECT_STREQ("title", text);
}

TEST_F(WindowTest, CreatingAChildNotifiesTheParentAndDoesNotActivate) {
  HWND parent = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
  // Set after the parent is made, so the parent's own creation stays out of the log.
  gWatched = kCreation;
  // For a child window the menu argument carries the control id, here 77.
  HWND child = Make(WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, parent, 0, (HMENU)77);
  ASSERT_NE(0u, child);
  EXPECT_EQ((std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                               WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}),
            MessagesOf(child));
  // The parent hears of the child between its WM_MOVE and its showing.
  ASSERT_GE(gLog.size(), 6u);
  // The child's five messages from WM_NCCREATE to WM_MOVE fill entries 0 to 4, so the parent's
  // notice is entry 5.
  EXPECT_EQ(Seen(parent, WM_PARENTNOTIFY), gLog[5]);
  EXPECT_EQ(77, GetDlgCtrlID(child));
  EXPECT_EQ(child, GetDlgItem(parent, 77));
  EXPECT_EQ(parent, GetParent(child));
  RECT rect;
  GetClientRect(child, &rect);
  EXPECT_EQ((RECT{0, 0, 50, 40}), rect);
}

TEST_F(WindowTest, CreateAnsweringMinusOneFailsAndDestroysTheWindow) {
  gWatched = {WM_CREATE, WM_DESTROY, WM_NCDESTROY};
  gCreateAnswer = -1;
  EXPECT_EQ(0u, Make(WS_POPUP, 0, 0, 10, 10));
  ASSERT_EQ(3u, gLog.size());
  EXPECT_EQ(WM_CREATE, gLog[0].second);
  EXPECT_EQ(WM_DESTROY, gLog[1].second);
  EXPECT_EQ(WM_NCDESTROY, gLog[2].second);
  // Creation returned 0, so the handle has to come from the log.
  EXPECT_FALSE(IsWindow(gLog[0].first));
}

TEST_F(WindowTest, DestructionGoesOwnedFirstThenParentFirstAndChildrenLast) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  // A popup made with a parent argument is owned by that window rather than its child, and
  // GetParent then returns the owner.
  HWND popup = Make(WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, top);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top);
  HWND grand = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, child);
  ASSERT_EQ(top, GetWindow(popup, GW_OWNER));
  ASSERT_EQ(top, GetParent(popup));
  // The timer, the mouse capture and the posted message must vanish with their windows; the checks
  // at the end look for each.
  SetTimer(child, 5, 100, nullptr);
  SetCapture(grand);
  PostMessageA(grand, WM_USER, 0, 0);
  gWatched = {WM_DESTROY, WM_NCDESTROY};
  ASSERT_TRUE(DestroyWindow(top));
  // The owned popup is finished before its owner begins. Then WM_DESTROY goes down from parent to
  // child, and WM_NCDESTROY comes back up from the innermost window.
  std::vector<Seen> expected = {{popup, WM_DESTROY}, {popup, WM_NCDESTROY}, {top, WM_DESTROY},
                                {child, WM_DESTROY}, {grand, WM_DESTROY},   {grand, WM_NCDESTROY},
                                {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(expected, gLog);
  for (HWND hwnd : {top, popup, child, grand}) EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(0u, GetCapture());
  MSG msg;
  // The message posted to `grand` was dropped with its window, and no timer message is left
  // either.
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_FALSE(KillTimer(child, 5));
}

TEST_F(WindowTest, AdjustWindowRectGivesTheFixedFrames) {
  // The frames add up from fixed parts. A sizing frame is 4 and a caption 19, so the top of an
  // overlapped window is -(4 + 19) = -23, and a menu row of 19 makes it -42. A dialog frame is 3,
  // giving -22 with a caption, and a client edge is 2. The tool window's smaller caption is 15,
  // giving -19.
  struct Case {
    DWORD Style;
    BOOL Menu;
    DWORD ExStyle;
    RECT Expected;
  } cases[] = {
      {WS_OVERLAPPEDWINDOW, FALSE, 0, {-4, -23, 104, 104}},
      {WS_OVERLAPPEDWINDOW, TRUE, 0, {-4, -42, 104, 104}},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, 0, {-3, -22, 103, 103}},
      {WS_POPUP | WS_BORDER, FALSE, 0, {-1, -1, 101, 101}},
      {WS_CHILD, FALSE, 0, {0, 0, 100, 100}},
      {WS_CHILD, FALSE, WS_EX_CLIENTEDGE, {-2, -2, 102, 102}},
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, FALSE, WS_EX_TOOLWINDOW, {-4, -19, 104, 104}},
      {WS_POPUP | WS_DLGFRAME, FALSE, WS_EX_DLGMODALFRAME, {-3, -3, 103, 103}},
  };
  for (const Case& c : cases) {
    RECT rect = {0, 0, 100, 100};
    ASSERT_TRUE(AdjustWindowRectEx(&rect, c.Style, c.Menu, c.ExStyle));
    EXPECT_EQ(c.Expected, rect) << std::hex << c.Style << " menu " << c.Menu << " ex " << c.ExStyle;
  }
}

TEST_F(WindowTest, ClientRectanglesFollowFrameCaptionMenuAndScrollBars) {
  struct Case {
    DWORD Style;
    HMENU Menu;
    RECT Client;  // in screen coordinates for a window at (100, 50) of 200 x 150
  } cases[] = {
      {WS_OVERLAPPEDWINDOW, 0, {104, 73, 296, 196}},
      {WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 0, {104, 73, 280, 180}},
      {WS_OVERLAPPEDWINDOW, (HMENU)1, {104, 92, 296, 196}},
      {WS_POPUP, 0, {100, 50, 300, 200}},
  };
  // Worked for the first case: left 100 + 4 = 104, top 50 + 4 + 19 = 73, right 300 - 4 = 296,
  // bottom 200 - 4 = 196. The scroll bars take 16 more at the right and bottom (280, 180), and a
  // menu row moves the top to 92.
  for (const Case& c : cases) {
    HWND hwnd = Make(c.Style, 100, 50, 200, 150, 0, 0, c.Menu);
    ASSERT_NE(0u, hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    POINT corner = {0, 0};
    // The client rectangle starts at (0,0), so its corner has to be mapped to the screen before
    // the two can be compared.
    ClientToScreen(hwnd, &corner);
    EXPECT_EQ(c.Client, (RECT{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom}))
        << std::hex << c.Style;
    RECT window;
    GetWindowRect(hwnd, &window);
    EXPECT_EQ((RECT{100, 50, 300, 200}), window);
  }
}

TEST_F(WindowTest, MetricsAndColoursAreFixed) {
  // SM_CXMAXIMIZED is the screen width plus a frame on each side: 1024 + 2 * 4 = 1032.
  struct Metric {
    int Index;
    int Value;
  } metrics[] = {{SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CXFRAME, 4},    {SM_CYCAPTION, 19},
                 {SM_CYMENU, 19},     {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}, {SM_CXDLGFRAME, 3},
                 {SM_CXBORDER, 1},    {SM_CMONITORS, 1},  {SM_CXDOUBLECLK, 4}, {SM_CXMAXIMIZED, 1032}};
  for (const Metric& m : metrics) EXPECT_EQ(m.Value, GetSystemMetrics(m.Index)) << m.Index;
  EXPECT_EQ(0xC0C0C0u, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(0xFFFFFFu, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(0x000000u, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(0x808080u, GetSysColor(COLOR_BTNSHADOW));
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  // The work area equals the whole screen: no strip is set aside for a task bar.
  EXPECT_EQ((RECT{0, 0, 1024, 768}), work);
}

TEST_F(WindowTest, MaximiseMinimiseRestoreAndPlacement) {
  HWND hwnd = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 200, 150);
  gWatched = {WM_SIZE};
  ShowWindow(hwnd, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(hwnd));
  RECT rect;
  GetWindowRect(hwnd, &rect);
  // A maximised window hangs its 4 pixel frame over the edges of the screen on each side.
  EXPECT_EQ((RECT{-4, -4, 1028, 772}), rect);
  GetClientRect(hwnd, &rect);
  // The window is 776 high; less two frames of 4 and the caption of 19, that leaves 749.
  EXPECT_EQ((RECT{0, 0, 1024, 749}), rect);
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(hwnd, &placement));
  EXPECT_EQ((UINT)SW_SHOWMAXIMIZED, placement.showCmd);
  // The placement still holds the rectangle from before maximising, which a later restore returns
  // to.
  EXPECT_EQ((RECT{100, 50, 300, 200}), placement.rcNormalPosition);
  ShowWindow(hwnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_FALSE(IsZoomed(hwnd));
  EXPECT_NE(hwnd, GetActiveWindow());
  GetWindowRect(hwnd, &rect);
  // A minimised window is parked far off the screen as a 160 x 27 title.
  EXPECT_EQ((RECT{-32000, -32000, -32000 + 160, -32000 + 27}), rect);
  ASSERT_TRUE(GetWindowPlacement(hwnd, &placement));
  EXPECT_EQ((UINT)SW_SHOWMINIMIZED, placement.showCmd);
  EXPECT_EQ((UINT)WPF_RESTORETOMAXIMIZED, placement.flags);
  // Restoring a window minimised from maximised maximises it again.
  ShowWindow(hwnd, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(hwnd));
  // The window is maximised again at this point, so it takes a second restore to reach the normal
  // rectangle.
  ShowWindow(hwnd, SW_RESTORE);
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ((RECT{100, 50, 300, 200}), rect);
  // Reuses the structure filled above, so `length` is still valid; the flags are cleared to drop
  // the return to maximised.
  placement.showCmd = SW_SHOWNORMAL;
  placement.flags = 0;
  placement.rcNormalPosition = RECT{10, 20, 410, 320};
  ASSERT_TRUE(SetWindowPlacement(hwnd, &placement));
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ((RECT{10, 20, 410, 320}), rect);
  // Each change of the client size was announced.
  EXPECT_GE(MessagesOf(hwnd).size(), 4u);
  // The length identifies the structure, so 0 must be refused.
  placement.length = 0;
  EXPECT_FALSE(SetWindowPlacement(hwnd, &placement));
}

TEST_F(WindowTest, ExtraBytesPropertiesAndClassLongs) {
  HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
  // Returns the previous value, 0, because extra bytes start out cleared. Offset 4 uses the last
  // four of the eight bytes.
  EXPECT_EQ(0, SetWindowLongPtrA(hwnd, 4, 0x1234));
  EXPECT_EQ(0x1234, GetWindowLongPtrA(hwnd, 4));
  EXPECT_EQ(0x1234, GetWindowWord(hwnd, 4));
  SetLastError(0);
  EXPECT_EQ(0, SetWindowLongPtrA(hwnd, 6, 1));  // would pass the 8 bytes
  EXPECT_EQ(ERROR_INVALID_INDEX, GetLastError());
  // Class bytes belong to the class, so each window of it would see this 99.
  EXPECT_EQ(0u, SetClassLongPtrA(hwnd, 0, 99));
  EXPECT_EQ(99u, GetClassLongPtrA(hwnd, 0));
  EXPECT_EQ(8u, GetClassLongPtrA(hwnd, GCL_CBWNDEXTRA));
  EXPECT_EQ((LONG)WS_POPUP, GetWindowLongA(hwnd, GWL_STYLE) & (LONG)WS_POPUP);
  char name[16];
  EXPECT_EQ(5, GetClassNameA(hwnd, name, sizeof name));
  EXPECT_STREQ("WTLOG", name);

  EXPECT_TRUE(SetPropA(hwnd, "Owner", (HANDLE)42));
  EXPECT_EQ(42u, GetPropA(hwnd, "OWNER"));  // names compare without case
  EXPECT_EQ(42u, GetPropW(hwnd, u"owner"));
  ATOM atom = GlobalAddAtomA("WTATOM");
  // A property can be named by an atom in place of a string; the value is then found through the
  // same atom.
  EXPECT_TRUE(SetPropA(hwnd, MAKEINTATOM(atom), (HANDLE)7));
  EXPECT_EQ(7u, GetPropA(hwnd, MAKEINTATOM(atom)));
  // Removing returns the value that was stored, and a later lookup gives 0.
  EXPECT_EQ(42u, RemovePropA(hwnd, "owner"));
  EXPECT_EQ(0u, GetPropA(hwnd, "owner"));
}

WNDPROC gOriginal = nullptr;
int gSubclassed = 0;

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 9) ++gSubclassed;
  // Hands each message on, counted or not, so the window still behaves as before. `gOriginal` must
  // be set before this procedure is installed.
  return CallWindowProcA(gOriginal, hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassingChainsToTheOriginalProcedure) {
  HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
  gOriginal = (WNDPROC)GetWindowLongPtrA(hwnd, GWLP_WNDPROC);
  EXPECT_EQ(LogProc, gOriginal);
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)SubclassProc);
  gWatched = {WM_USER + 9};
  SendMessageA(hwnd, WM_USER + 9, 0, 0);
  EXPECT_EQ(1, gSubclassed);
  // The same message also reached LogProc, which shows that the chain works.
  EXPECT_EQ(1u, gLog.size());
  // The class keeps its procedure for new windows.
  WNDCLASSA info;
  ASSERT_TRUE(GetClassInfoA(0, "WTLOG", &info));
  // Replacing the procedure of one window leaves the class untouched.
  EXPECT_EQ(LogProc, info.lpfnWndProc);
}

std::u16string gWideText;
WPARAM gWideChar = 0;

LRESULT CALLBACK WideProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The text is copied because the pointer need not stay valid after the message. A null pointer
  // cannot be turned into a string, so it is skipped.
  if (message == WM_SETTEXT && lParam) gWideText = (const WCHAR*)(uintptr_t)lParam;
  if (message == WM_CHAR) gWideChar = wParam;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, AnsiCallsReachWideWindowsInUtf16) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WideProc;
  wc.lpszClassName = u"WTWIDE";
  ASSERT_NE(0, RegisterClassW(&wc));
  // The class was registered with RegisterClassW, so the window is a wide one even though an ANSI
  // call creates it. The title byte 0xE9 is é in Windows-1252.
  HWND hwnd = CreateWindowExA(0, "WTWIDE", "caf\xE9", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  made_.push_back(hwnd);
  ASSERT_NE(0u, hwnd);
  EXPECT_TRUE(IsWindowUnicode(hwnd));
  WCHAR wide[16];
  EXPECT_EQ(4, GetWindowTextW(hwnd, wide, 16));
  EXPECT_EQ(std::u16string(u"caf\u00e9"), std::u16string(wide));
  EXPECT_TRUE(SetWindowTextA(hwnd, "\x80 5"));  // the euro sign of Windows-1252
  EXPECT_EQ(std::u16string(u"\u20ac 5"), gWideText);
  char narrow[16];
  EXPECT_EQ(3, GetWindowTextA(hwnd, narrow, sizeof narrow));
  EXPECT_STREQ("\x80 5", narrow);
  // The ANSI send converts the character as well: byte 0x80 must reach the wide procedure as
  // U+20AC.
  SendMessageA(hwnd, WM_CHAR, 0x80, 0);
  EXPECT_EQ(0x20ACu, gWideChar);
  EXPECT_TRUE(SetWindowTextW(hwnd, u"\u00fc"));
  EXPECT_EQ(1, GetWindowTextA(hwnd, narrow, sizeof narrow));
  EXPECT_STREQ("\xFC", narrow);
}

TEST_F(WindowTest, TreesAndZOrder) {
  HWND parent = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  HWND first = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent);
  HWND second = Make(WS_CHILD | WS_VISIBLE, 20, 20, 50, 50, parent);
  // Children are linked in creation order: the first is first in z-order.
  EXPECT_EQ(first, GetWindow(parent, GW_CHILD));
  EXPECT_EQ(second, GetWindow(first, GW_HWNDNEXT));
  EXPECT_EQ(first, GetWindow(second, GW_HWNDPREV));
  POINT pt = {125 + 4, 125 + 23};  // inside both children, in screen coordinates
  // The client area starts at (104, 123) on the screen, so the point is (25,25) inside it. Both
  // children cover that spot, and the one higher in z-order is hit.
  EXPECT_EQ(first, WindowFromPoint(pt));
  // Sends the first child below its sibling without moving or sizing it, so the same point now
  // finds the second.
  SetWindowPos(first, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(second, GetWindow(parent, GW_CHILD));
  EXPECT_EQ(second, WindowFromPoint(pt));
  EXPECT_TRUE(IsChild(parent, first));
  EXPECT_EQ(parent, GetAncestor(first, GA_ROOT));
  EXPECT_EQ(GetDesktopWindow(), GetAncestor(parent, GA_PARENT));
  POINT points[1] = {{1, 2}};
  // The second child lies at (20,20) in its parent, so (1,2) becomes (21,22).
  MapWindowPoints(second, parent, points, 1);
  EXPECT_EQ(21, points[0].x);
  EXPECT_EQ(22, points[0].y);
  // An owned window stays above its owner when the owner comes to the top.
  HWND owned = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, parent);
  HWND other = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  EXPECT_EQ(other, GetTopWindow(0));
  // Raises the owner above `other`, and the owned window is lifted along with it to stay on top.
  BringWindowToTop(parent);
  EXPECT_EQ(owned, GetTopWindow(0));
  EXPECT_EQ(parent, GetWindow(owned, GW_HWNDNEXT));
  // Found by class (without case) and title, the first in z-order.
  EXPECT_EQ(owned, FindWindowA("wtlog", "title"));
  // The class matches but no window has this title, so nothing is found.
  EXPECT_EQ(0u, FindWindowA("WTLOG", "no such title"));
}

TEST_F(WindowTest, SystemLibraryNamesAnswerTheLayer) {
  HMODULE user32 = LoadLibraryA("USER32.DLL");
  ASSERT_NE(0u, user32);
  typedef BOOL (*MonitorInfo)(HMONITOR, LPMONITORINFO);
  MonitorInfo info = (MonitorInfo)GetProcAddress(user32, "GetMonitorInfoA");
  ASSERT_NE(nullptr, info);
  // The name lookup must give the very function this program links to, not a separate copy.
  EXPECT_EQ((MonitorInfo)GetMonitorInfoA, info);
  MONITORINFO mi = {};
  // The size must be filled in before the call, because GetMonitorInfoA identifies the structure
  // by it.
  mi.cbSize = sizeof mi;
  POINT origin = {0, 0};
  ASSERT_TRUE(info(MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ((RECT{0, 0, 1024, 768}), mi.rcWork);
  EXPECT_EQ((DWORD)MONITORINFOF_PRIMARY, mi.dwFlags);
  EXPECT_NE(nullptr, GetProcAddress(user32, "EnumDisplayMonitors"));
  FreeLibrary(user32);
}

}  // namespace
