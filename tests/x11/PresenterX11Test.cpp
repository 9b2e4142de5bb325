// The X presenter in the process, on a virtual X server: windows of the
// layer appear as X windows with the pixels of a fake surface, and what
// the display reports (keys, buttons, a new place, closing) reaches the
// windows through their queues. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <windows.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testhooks.h"
#include "platform/winclip.h"
#include "platform/winmenu.h"
#include "platform/zkpresent.h"
#include "win/Presenter.h"

// A connection whose server went away stays unfreed on purpose (X must not
// touch it again), so the sanitizer build is told not to count it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\nleak:libxcb.so\n"; }

namespace {

pid_t gServer = 0;
Display* gDisplay = nullptr;  // the test's own connection, to look and to act

struct Seen {
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
};
std::vector<Seen> gLog;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_SYSCOMMAND:
    case WM_CLOSE:
      gLog.push_back(Seen{message, wParam, lParam});
      break;
    default:
      break;
  }
  if (message == WM_CLOSE) return 0;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The fake surface: each pixel tells its place, 0x00XXYY (x and y below 256).
BOOL FakeSurface(HWND, const RECT& rect, uint32_t* out, int stride) {
  for (int y = rect.top; y < rect.bottom; y++)
    for (int x = rect.left; x < rect.right; x++)
      out[(size_t)(y - rect.top) * stride + (x - rect.left)] = ((uint32_t)(x & 0xFF) << 8) | (uint32_t)(y & 0xFF);
  return TRUE;
}

// Ends the server at process exit, after the presenter has closed its
// connection (it registers its own ending later, so it runs first).
void EndServer() {
  if (gServer > 0) {
    kill(gServer, SIGTERM);
    waitpid(gServer, nullptr, 0);
  }
  gServer = 0;
}

bool StartServer(std::string* display) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  gServer = fork();
  if (gServer == 0) {
    dup2(fds[1], 3);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return false;
  *display = ":" + number;
  return true;
}

bool HaveXvfb() { return system("command -v Xvfb >/dev/null 2>&1") == 0; }

// Pumps the layer's messages until the condition holds or 5 s pass.
bool PumpUntil(const std::function<bool()>& condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    ZkPumpMessages();
    XSync(gDisplay, False);
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The X window showing the layer's window of that title.
Window FindShown(const char* title) {
  Window root = DefaultRootWindow(gDisplay), parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(gDisplay, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; i++) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(gDisplay, children[i], &name) && name) {
      if (std::string(name) == title && XGetWindowAttributes(gDisplay, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

class PresenterX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveXvfb()) return;
    std::string display;
    if (!StartServer(&display)) return;
    atexit(EndServer);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("ZELK_DISPLAY", "x11", 1);
    gDisplay = XOpenDisplay(display.c_str());
    zk::win::SetPresenterSurfaceReader(FakeSurface);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "PX11WINDOW";
    RegisterClassA(&wc);
  }
  static void TearDownTestSuite() {
    if (gDisplay) XCloseDisplay(gDisplay);
    gDisplay = nullptr;
  }
  void SetUp() override {
    if (!gDisplay || !gServer) GTEST_SKIP() << "Xvfb is not installed or did not start: the X presenter is not tried";
    gLog.clear();
  }
  void TearDown() override {
    for (HWND hwnd : made_)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    ZkPumpMessages();
  }
  HWND Show(const char* title, int x, int y, int w, int h) {
    HWND hwnd = CreateWindowExA(0, "PX11WINDOW", title, WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, 0, nullptr);
    made_.push_back(hwnd);
    return hwnd;
  }
  Window Shown(const char* title) {
    Window xid = 0;
    PumpUntil([&] { return (xid = FindShown(title)) != 0; });
    return xid;
  }
  void SendKey(Window xid, KeySym sym, unsigned state, bool press) {
    XEvent event = {};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = gDisplay;
    event.xkey.window = xid;
    event.xkey.root = DefaultRootWindow(gDisplay);
    event.xkey.keycode = XKeysymToKeycode(gDisplay, sym);
    event.xkey.state = state;
    event.xkey.same_screen = True;
    XSendEvent(gDisplay, xid, True, press ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(gDisplay);
  }
  std::vector<HWND> made_;
};

TEST_F(PresenterX11, AWindowIsShownAtItsPlaceWithItsSurfacesPixels) {
  HWND hwnd = Show("pixels", 40, 50, 64, 32);
  // The first window shown brought the presenter up.
  ASSERT_TRUE(ZkIsPresenting());
  Window xid = Shown("pixels");
  ASSERT_NE(xid, 0u);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(gDisplay, xid, &attributes));
  EXPECT_EQ(attributes.x, 40);
  EXPECT_EQ(attributes.y, 50);
  EXPECT_EQ(attributes.width, 64);
  EXPECT_EQ(attributes.height, 32);
  // The pixels arrive shortly after the window.
  int wrong = -1;
  PumpUntil([&] {
    XImage* image = XGetImage(gDisplay, xid, 0, 0, 64, 32, AllPlanes, ZPixmap);
    if (!image) return false;
    wrong = 0;
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 64; x++)
        if ((XGetPixel(image, x, y) & 0xFFFFFF) != (((unsigned long)x << 8) | (unsigned long)y)) wrong++;
    XDestroyImage(image);
    return wrong == 0;
  });
  EXPECT_EQ(wrong, 0);
  // Hidden in the layer, gone from the display.
  ShowWindow(hwnd, SW_HIDE);
  EXPECT_TRUE(PumpUntil([&] { return FindShown("pixels") == 0; }));
}

TEST_F(PresenterX11, KeysAndButtonsOfTheDisplayReachTheWindow) {
  HWND hwnd = Show("input", 100, 100, 200, 100);
  Window xid = Shown("input");
  ASSERT_NE(xid, 0u);
  SetFocus(hwnd);
  SendKey(xid, XK_Shift_L, 0, true);
  SendKey(xid, XK_a, ShiftMask, true);
  SendKey(xid, XK_a, ShiftMask, false);
  SendKey(xid, XK_Shift_L, ShiftMask, false);
  ASSERT_TRUE(PumpUntil([] { return gLog.size() >= 5; }));
  ASSERT_EQ(gLog.size(), 5u);
  EXPECT_EQ(gLog[0].Message, (UINT)WM_KEYDOWN);
  EXPECT_EQ(gLog[0].WParam, (WPARAM)VK_SHIFT);
  EXPECT_EQ(gLog[0].LParam, 0x002A0001);
  EXPECT_EQ(gLog[1].Message, (UINT)WM_KEYDOWN);
  EXPECT_EQ(gLog[1].WParam, (WPARAM)'A');
  EXPECT_EQ(gLog[1].LParam, 0x001E0001);
  EXPECT_EQ(gLog[2].Message, (UINT)WM_CHAR);
  EXPECT_EQ(gLog[2].WParam, (WPARAM)'A');
  EXPECT_EQ(gLog[3].Message, (UINT)WM_KEYUP);
  EXPECT_EQ(gLog[3].LParam, (LPARAM)0xC01E0001);
  EXPECT_EQ(gLog[4].Message, (UINT)WM_KEYUP);
  EXPECT_EQ(gLog[4].WParam, (WPARAM)VK_SHIFT);

  gLog.clear();
  XEvent event = {};
  event.xbutton.type = ButtonPress;
  event.xbutton.display = gDisplay;
  event.xbutton.window = xid;
  event.xbutton.button = Button1;
  event.xbutton.x = 12;
  event.xbutton.y = 34;
  event.xbutton.same_screen = True;
  XSendEvent(gDisplay, xid, True, ButtonPressMask, &event);
  event.xbutton.type = ButtonRelease;
  XSendEvent(gDisplay, xid, True, ButtonReleaseMask, &event);
  XFlush(gDisplay);
  ASSERT_TRUE(PumpUntil([] { return gLog.size() >= 2; }));
  EXPECT_EQ(gLog[0].Message, (UINT)WM_LBUTTONDOWN);
  EXPECT_EQ(gLog[0].LParam, MAKELPARAM(12, 34));
  EXPECT_EQ(gLog[1].Message, (UINT)WM_LBUTTONUP);
}

TEST_F(PresenterX11, TheDisplaysPlaceAndCloseAreTakenByTheWindow) {
  HWND hwnd = Show("place", 10, 10, 120, 80);
  Window xid = Shown("place");
  ASSERT_NE(xid, 0u);
  XMoveResizeWindow(gDisplay, xid, 300, 200, 150, 90);
  XFlush(gDisplay);
  RECT rect = {};
  EXPECT_TRUE(PumpUntil([&] {
    GetWindowRect(hwnd, &rect);
    return rect.left == 300 && rect.top == 200 && rect.right == 450 && rect.bottom == 290;
  })) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;

  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = xid;
  event.xclient.message_type = XInternAtom(gDisplay, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(gDisplay, "WM_DELETE_WINDOW", False);
  XSendEvent(gDisplay, xid, False, NoEventMask, &event);
  XFlush(gDisplay);
  ASSERT_TRUE(PumpUntil([] {
    for (const Seen& s : gLog)
      if (s.Message == WM_CLOSE) return true;
    return false;
  }));
  ASSERT_GE(gLog.size(), 2u);
  EXPECT_EQ(gLog[0].Message, (UINT)WM_SYSCOMMAND);
  EXPECT_EQ(gLog[0].WParam, (WPARAM)SC_CLOSE);
}

}  // namespace

namespace {

// Asks the CLIPBOARD selection's owner for a target, as another program
// does; "(refused)" when the owner refuses, "(no answer)" after 5 s.
std::string ConvertClipboard(const char* target) {
  Atom clipboard = XInternAtom(gDisplay, "CLIPBOARD", False);
  Atom property = XInternAtom(gDisplay, "PX11_PASTE", False);
  Atom wanted = XInternAtom(gDisplay, target, False);
  Window window = XCreateSimpleWindow(gDisplay, DefaultRootWindow(gDisplay), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(gDisplay, clipboard, wanted, property, window, CurrentTime);
  XFlush(gDisplay);
  std::string result = "(no answer)";
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  XEvent event;
  while (std::chrono::steady_clock::now() < end) {
    if (XCheckTypedWindowEvent(gDisplay, window, SelectionNotify, &event)) {
      result = "(refused)";
      if (event.xselection.property != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(gDisplay, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success && data) {
          if (format == 8) {
            result = std::string((const char*)data, count);
          } else if (format == 32) {
            // A list of atoms: their names, one after another.
            result.clear();
            for (unsigned long i = 0; i < count; i++) {
              char* name = XGetAtomName(gDisplay, ((Atom*)data)[i]);
              result += std::string(name ? name : "?") + " ";
              if (name) XFree(name);
            }
          }
          XFree(data);
        }
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XDestroyWindow(gDisplay, window);
  return result;
}

// Another program that takes the display's clipboard with its own text and
// answers requests for it, on a connection and a thread of its own.
class ForeignOwner {
 public:
  explicit ForeignOwner(const std::string& text) {
    thread_ = std::thread([this, text] {
      Display* display = XOpenDisplay(getenv("DISPLAY"));
      Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
      Atom clipboard = XInternAtom(display, "CLIPBOARD", False), utf8 = XInternAtom(display, "UTF8_STRING", False);
      XSetSelectionOwner(display, clipboard, window, CurrentTime);
      XSync(display, False);
      ready_ = true;
      while (!stop_) {
        while (XPending(display)) {
          XEvent event;
          XNextEvent(display, &event);
          if (event.type != SelectionRequest) continue;
          const XSelectionRequestEvent& request = event.xselectionrequest;
          XEvent reply = {};
          reply.xselection.type = SelectionNotify;
          reply.xselection.requestor = request.requestor;
          reply.xselection.selection = request.selection;
          reply.xselection.target = request.target;
          reply.xselection.time = request.time;
          reply.xselection.property = None;
          if (request.target == utf8) {
            XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                            (const unsigned char*)text.data(), (int)text.size());
            reply.xselection.property = request.property;
          }
          XSendEvent(display, request.requestor, False, 0, &reply);
          XFlush(display);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      XDestroyWindow(display, window);
      XCloseDisplay(display);
    });
    while (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ForeignOwner() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false}, stop_{false};
};

std::u16string ProcessClipboardText() {
  if (!OpenClipboard(0)) return u"(not opened)";
  std::u16string text = u"(none)";
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    text = (const char16_t*)GlobalLock(block);
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

TEST_F(PresenterX11, TheClipboardsTextIsTheDisplaysClipboard) {
  Show("clipboard", 10, 10, 40, 40);
  ASSERT_NE(Shown("clipboard"), 0u);
  // The process's text goes out as CLIPBOARD, in UTF-8 and in Latin-1.
  const std::u16string ours = u"Zelk \u00E9 \u20AC";
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (ours.size() + 1) * sizeof(char16_t));
  memcpy(GlobalLock(block), ours.c_str(), (ours.size() + 1) * sizeof(char16_t));
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  ASSERT_TRUE(CloseClipboard());
  Atom clipboard = XInternAtom(gDisplay, "CLIPBOARD", False);
  ASSERT_TRUE(PumpUntil([&] { return XGetSelectionOwner(gDisplay, clipboard) != None; }));
  EXPECT_EQ("Zelk \xC3\xA9 \xE2\x82\xAC", ConvertClipboard("UTF8_STRING"));
  EXPECT_EQ("Zelk \xE9 ?", ConvertClipboard("STRING"));
  EXPECT_EQ("TARGETS UTF8_STRING STRING ", ConvertClipboard("TARGETS"));
  EXPECT_EQ("(refused)", ConvertClipboard("image/png"));
  // Another program's text comes in when the clipboard is opened.
  {
    ForeignOwner other("from X \xC3\xA9");
    EXPECT_EQ(u"from X \u00E9", ProcessClipboardText());
  }
  // Gone with its owner: the process keeps what it took.
  EXPECT_EQ(u"from X \u00E9", ProcessClipboardText());
}

// An override-redirect window shown at the screen point, if any.
bool OverrideRedirectAt(int x, int y) {
  Window root = DefaultRootWindow(gDisplay), parent, *children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (!XQueryTree(gDisplay, root, &root, &parent, &children, &count)) return false;
  for (unsigned i = 0; i < count && !found; i++) {
    XWindowAttributes a;
    if (XGetWindowAttributes(gDisplay, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
        a.x == x && a.y == y)
      found = true;
  }
  if (children) XFree(children);
  return found;
}

bool gPopupOnDisplay = false;

LRESULT CALLBACK LookingOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
    // With a user present the tracker waits: look, then end it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!gPopupOnDisplay && std::chrono::steady_clock::now() < end) {
      gPopupOnDisplay = OverrideRedirectAt(300, 200);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EndMenu();
  }
  return RecordingProc(hwnd, message, wParam, lParam);
}

TEST_F(PresenterX11, AnOpenPopupMenuIsShownWithoutTheDesktopsFrame) {
  HWND owner = Show("menu owner", 10, 10, 120, 80);
  ASSERT_NE(Shown("menu owner"), 0u);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 5, "Five");
  gPopupOnDisplay = false;
  SetWindowLongPtrA(owner, GWLP_WNDPROC, (LONG_PTR)&LookingOwnerProc);
  EXPECT_EQ(0, TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, owner, nullptr));
  EXPECT_TRUE(gPopupOnDisplay);
  EXPECT_TRUE(PumpUntil([] { return !OverrideRedirectAt(300, 200); })) << "gone when the menu closes";
  DestroyMenu(menu);
}

// The X server going away (its session ended) must not end the process:
// the presenter says so once and the windows run on headless. (Last in
// this file: it takes the suite's server down.)
TEST_F(PresenterX11, ALostDisplayLeavesTheProcessRunningHeadless) {
  HWND hwnd = Show("lost", 10, 10, 50, 50);
  ASSERT_NE(Shown("lost"), 0u);
  XCloseDisplay(gDisplay);
  gDisplay = nullptr;
  testing::internal::CaptureStderr();
  kill(gServer, SIGKILL);
  waitpid(gServer, nullptr, 0);
  gServer = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Nobody can answer a box or a dialog any more.
  EXPECT_FALSE(ZkIsPresenting());
  // The layer goes on: windows come and go, messages flow.
  HWND later = Show("later", 20, 20, 60, 60);
  ASSERT_NE(later, (HWND)0);
  SetWindowPos(hwnd, 0, 30, 30, 70, 70, SWP_NOZORDER);
  PostMessageA(later, WM_CLOSE, 0, 0);
  gLog.clear();
  ZkPumpMessages();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_EQ(gLog[0].Message, (UINT)WM_CLOSE);
  EXPECT_EQ(err, "zelk: the display closed, windows stay headless\n");
}

}  // namespace
