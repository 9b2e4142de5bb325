// OpenGL on windows the presenter shows, on a virtual X server: a shown
// top-level window renders through GLX into its X window, its child window
// through the off-screen renderer into the layer's surface, and both clear
// to colours that read back. Skipped when Xvfb is not installed.
//
// A program of its own: the presenter starts once per process, at the
// first window shown, so no other test may show a window before these.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ProcessorHarness.h"
#include "platform/testhooks.h"
#include "platform/wingl.h"

// X's headers last: their macros (None, Bool, Status) would reach into ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

pid_t gServer = 0;

void EndServer() {
  if (gServer > 0) {
    kill(gServer, SIGTERM);
    waitpid(gServer, nullptr, 0);
  }
  gServer = 0;
}

// Xvfb on a free display number, which it reports itself.
bool StartServer(std::string* display) {
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  gServer = fork();
  if (gServer == 0) {
    dup2(fds[1], 3);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp", (char*)nullptr);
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

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The GL entry points of the backend current on the thread.
struct Gl {
  explicit Gl(int backend) {
    ClearColor = reinterpret_cast<decltype(ClearColor)>(ZkGlGetProcAddress(backend, "glClearColor"));
    Clear = reinterpret_cast<decltype(Clear)>(ZkGlGetProcAddress(backend, "glClear"));
    Finish = reinterpret_cast<decltype(Finish)>(ZkGlGetProcAddress(backend, "glFinish"));
    ReadPixels = reinterpret_cast<decltype(ReadPixels)>(ZkGlGetProcAddress(backend, "glReadPixels"));
    GenLists = reinterpret_cast<decltype(GenLists)>(ZkGlGetProcAddress(backend, "glGenLists"));
    NewList = reinterpret_cast<decltype(NewList)>(ZkGlGetProcAddress(backend, "glNewList"));
    EndList = reinterpret_cast<decltype(EndList)>(ZkGlGetProcAddress(backend, "glEndList"));
    IsList = reinterpret_cast<decltype(IsList)>(ZkGlGetProcAddress(backend, "glIsList"));
  }
  void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void (*Clear)(GLbitfield);
  void (*Finish)();
  void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
  GLuint (*GenLists)(GLsizei);
  void (*NewList)(GLuint, GLenum);
  void (*EndList)();
  GLboolean (*IsList)(GLuint);
};

// What the X server shows: the pixels of the X window that presents a
// top-level window, found by its title, read over a connection of the
// test's own.
class XScreen {
 public:
  XScreen() : display_(XOpenDisplay(nullptr)) {}
  ~XScreen() {
    if (display_) XCloseDisplay(display_);
  }
  // The pixel (x, y) of the window titled `title` as 0xRRGGBB; -1 when the
  // window is not (yet) there.
  long Pixel(const char* title, int x, int y) {
    ::Window xid = Find(title);
    if (!xid) return -1;
    XImage* image = XGetImage(display_, xid, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixel;
  }
  // Tells the window's presenter that the whole window was exposed (sent,
  // so that the server does not clear it first as it would for a real one).
  void ExposeAll(const char* title, int width, int height) {
    ::Window xid = Find(title);
    if (!xid) return;
    XEvent event = {};
    event.xexpose.type = Expose;
    event.xexpose.window = xid;
    event.xexpose.width = width;
    event.xexpose.height = height;
    XSendEvent(display_, xid, False, ExposureMask, &event);
    XFlush(display_);
  }

 private:
  ::Window Find(const char* title) {
    if (!display_) return 0;
    ::Window root, parent, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) && name) {
        if (strcmp(name, title) == 0) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }
  Display* display_;
};

// Waits (pumping the thread's messages) until the condition holds, at most
// three seconds; answers whether it came to hold.
bool Eventually(const std::function<bool()>& condition) {
  for (int tries = 0; tries < 150; ++tries) {
    ZkPumpMessages();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The virtual X server of the whole program, started before the first
// test shows a window, and the window class of the tests.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string display;
    if (!StartServer(&display)) return;
    atexit(EndServer);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("ZELK_DISPLAY", "x11", 1);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "GLXTESTWINDOW";
    RegisterClassA(&wc);
    // Windows that paint themselves green and blue.
    wc.lpszClassName = "GLXGREEN";
    wc.hbrBackground = CreateSolidBrush(RGB(0, 255, 0));
    RegisterClassA(&wc);
    wc.lpszClassName = "GLXBLUE";
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    RegisterClassA(&wc);
  }
};
::testing::Environment* const kXServer = ::testing::AddGlobalTestEnvironment(new XServer);

class GlxBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gServer) GTEST_SKIP() << "Xvfb is not installed or did not start: GLX is not tried";
  }
  void TearDown() override {
    wglMakeCurrent(0, 0);
    for (HGLRC rc : contexts_) wglDeleteContext(rc);
    for (auto& used : dcs_) ReleaseDC(used.first, used.second);
    if (top_ && IsWindow(top_)) DestroyWindow(top_);
    ZkPumpMessages();
  }

  // A context on the window's DC with the descriptor a scene asks for,
  // made current; answers the backend it renders through (-1 on failure).
  int Current(HWND hwnd, DWORD flags) {
    HDC dc = GetDC(hwnd);
    dcs_.push_back({hwnd, dc});
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = flags;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    HGLRC rc = wglCreateContext(dc);
    if (!rc) return -1;
    contexts_.push_back(rc);
    if (!wglMakeCurrent(dc, rc)) return -1;
    return ZkGlCurrentBackend();
  }
  // Clears to the colour and reads the pixel (x, y) back, red first.
  void ClearAndRead(int backend, float r, float g, float b, int x, int y, unsigned char rgb[3]) {
    Gl gl(backend);
    ASSERT_NE(nullptr, gl.Clear);
    gl.ClearColor(r, g, b, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Finish();
    gl.ReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  }

  HWND top_ = 0;
  std::vector<HGLRC> contexts_;
  std::vector<std::pair<HWND, HDC>> dcs_;
};

TEST_F(GlxBackend, AShownWindowRendersThroughGlxItsChildOffScreen) {
  top_ = CreateWindowExA(0, "GLXTESTWINDOW", "glx", WS_POPUP | WS_VISIBLE, 10, 10, 96, 96, 0, 0, 0, nullptr);
  ASSERT_NE(0u, top_);
  HWND child = CreateWindowExA(0, "GLXTESTWINDOW", "", WS_CHILD | WS_VISIBLE, 48, 48, 32, 32, top_, 0, 0, nullptr);
  ASSERT_NE(0u, child);
  ZkPumpMessages();

  const int glx = Current(top_, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_SWAP_COPY | PFD_GENERIC_FORMAT |
                                    PFD_DOUBLEBUFFER);
  ASSERT_GT(glx, 0) << "the shown window's context should come from the GLX backend";
  unsigned char rgb[3] = {};
  ClearAndRead(glx, 1, 0, 0, 5, 5, rgb);
  EXPECT_EQ(255, rgb[0]);
  EXPECT_EQ(0, rgb[1]);
  EXPECT_EQ(0, rgb[2]);
  EXPECT_TRUE(SwapBuffers(dcs_[0].second));

  const int offScreen = Current(child, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_SWAP_COPY | PFD_GENERIC_FORMAT);
  ASSERT_EQ(0, offScreen) << "a child window stays with the off-screen renderer";
  ClearAndRead(offScreen, 0, 1, 0, 5, 5, rgb);
  EXPECT_EQ(0, rgb[0]);
  EXPECT_EQ(255, rgb[1]);
  EXPECT_EQ(0, rgb[2]);
}

// GL owns the pixels of a shown window while its context is current there:
// the presenter repaints the window's children from the layer's surface but
// leaves the rest of the client area as GL drew it, even when the whole
// window is painted again and exposed.
TEST_F(GlxBackend, ThePresenterLeavesWhatGlDrewAndStillShowsTheChildren) {
  top_ = CreateWindowExA(0, "GLXGREEN", "owned", WS_POPUP | WS_VISIBLE, 300, 300, 96, 64, 0, 0, 0, nullptr);
  ASSERT_NE(0u, top_);
  HWND child = CreateWindowExA(0, "GLXBLUE", "", WS_CHILD | WS_VISIBLE, 64, 0, 32, 32, top_, 0, 0, nullptr);
  ASSERT_NE(0u, child);
  XScreen screen;
  ASSERT_TRUE(Eventually([&] { return screen.Pixel("owned", 10, 10) == 0x00FF00; }))
      << "the window's own green should be shown first";

  const int glx = Current(top_, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
  ASSERT_GT(glx, 0);
  unsigned char rgb[3] = {};
  ClearAndRead(glx, 1, 0, 0, 5, 5, rgb);
  ASSERT_TRUE(SwapBuffers(dcs_[0].second));
  ASSERT_TRUE(Eventually([&] { return screen.Pixel("owned", 10, 10) == 0xFF0000; })) << "the swap shows GL's red";

  RedrawWindow(top_, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  screen.ExposeAll("owned", 96, 64);
  // The child is the layer's: painted again over GL's picture.
  EXPECT_TRUE(Eventually([&] { return screen.Pixel("owned", 80, 16) == 0x0000FF; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ZkPumpMessages();
  EXPECT_EQ(0xFF0000, screen.Pixel("owned", 10, 10));
  EXPECT_EQ(0xFF0000, screen.Pixel("owned", 60, 50));
  EXPECT_EQ(0xFF0000, screen.Pixel("owned", 80, 40)) << "below the child";

  // Once GL lets go, the window is the surface's again.
  wglMakeCurrent(0, 0);
  RedrawWindow(top_, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_TRUE(Eventually([&] { return screen.Pixel("owned", 10, 10) == 0x00FF00; }));
}

// A window resized under its current context: the next clear covers the
// whole new area, through GLX on the shown window and off-screen on a child
// window, and the context keeps its state (the clear colour set before the
// resize, a display list compiled before it).
TEST_F(GlxBackend, AResizedWindowIsClearedWholeAndItsContextKeepsItsState) {
  top_ = CreateWindowExA(0, "GLXGREEN", "resized", WS_POPUP | WS_VISIBLE, 400, 10, 64, 48, 0, 0, 0, nullptr);
  ASSERT_NE(0u, top_);
  HWND child = CreateWindowExA(0, "GLXGREEN", "", WS_CHILD | WS_VISIBLE, 0, 0, 32, 24, top_, 0, 0, nullptr);
  ASSERT_NE(0u, child);
  XScreen screen;
  ASSERT_TRUE(Eventually([&] { return screen.Pixel("resized", 5, 5) == 0x00FF00; }));

  const struct {
    const char* what;
    HWND window;
    DWORD flags;
    int width, height;  // the size after the resize
  } cases[] = {
      {"GLX, double-buffered", top_, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER, 160, 120},
      {"off-screen, single-buffered", child, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL, 96, 80},
      {"off-screen, double-buffered", child, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER, 128, 100},
  };
  for (const auto& c : cases) {
    const int backend = Current(c.window, c.flags);
    ASSERT_GE(backend, 0) << c.what;
    EXPECT_EQ(c.window == top_, backend > 0) << c.what;
    Gl gl(backend);
    const GLuint list = gl.GenLists(1);
    gl.NewList(list, GL_COMPILE);
    gl.EndList();
    unsigned char rgb[3] = {};
    ClearAndRead(backend, 0, 0, 1, 5, 5, rgb);  // blue from here on

    ASSERT_TRUE(SetWindowPos(c.window, 0, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER)) << c.what;
    ZkPumpMessages();
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Finish();
    // The far corner of the new area, GL's rows counted from the bottom.
    memset(rgb, 0, sizeof rgb);
    gl.ReadPixels(c.width - 2, c.height - 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    EXPECT_EQ(0, rgb[0]) << c.what;
    EXPECT_EQ(0, rgb[1]) << c.what;
    EXPECT_EQ(255, rgb[2]) << c.what;
    EXPECT_EQ(GL_TRUE, gl.IsList(list)) << c.what;
    if (c.flags & PFD_DOUBLEBUFFER) {
      EXPECT_TRUE(SwapBuffers(dcs_.back().second)) << c.what;
    }
    // And on the display, near the new area's top right corner.
    EXPECT_TRUE(Eventually([&] { return screen.Pixel("resized", c.width - 3, 2) == 0x0000FF; })) << c.what;
    wglMakeCurrent(0, 0);
  }
}

// The same through scripts: a Scene3D opened on the Canvas of the shown
// window, and one on the Canvas of its child, each cleared to its colour
// and read back with the scene's own GetDIBits.
class GlxScene : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    if (!gServer) GTEST_SKIP() << "Xvfb is not installed or did not start: GLX is not tried";
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Canvas\"); Zelk->Load(\"Scene3D\");"), 0) << P->Err;
    P->ClearOutput();
  }
  void TearDown() override {
    if (top_ && IsWindow(top_)) DestroyWindow(top_);
    ZkPumpMessages();
    if (gServer) ProcessorFixture::TearDown();
  }
  // Opens a scene on the window's canvas, clears it and traces the pixel
  // (5, 5) of the scene; answers the backend of the scene's context.
  int ClearScene(HWND hwnd, const char* colour) {
    char text[768];
    snprintf(text, sizeof text,
             "global c = instance Canvas(%u); c->OpenDC();"
             "global s = instance Scene3D(); s->EnableDoubleBuff(TRUE); s->Open(c);"
             "s->SetViewPort(0, 0, 32, 32); s->SetClearColor(%s); s->Clear();"
             "new px = s->GetDIBits(5, 5, 1, 1);"
             "trace s->IsOpen(), \" \", Printf(\"%%02x%%02x%%02x\", px->GetByte(2), px->GetByte(1), px->GetByte(0)), \"\\n\";",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)), colour);
    EXPECT_EQ(0, Run(text)) << P->Err;
    const int backend = ZkGlCurrentBackend();
    EXPECT_EQ(0, Run("s->Close(); c->CloseDC();")) << P->Err;
    return backend;
  }
  HWND top_ = 0;
};

TEST_F(GlxScene, ScenesOnAShownWindowAndOnItsChildClearToTheirColours) {
  top_ = CreateWindowExA(0, "GLXTESTWINDOW", "scene", WS_POPUP | WS_VISIBLE, 200, 10, 96, 96, 0, 0, 0, nullptr);
  ASSERT_NE(0u, top_);
  HWND child = CreateWindowExA(0, "GLXTESTWINDOW", "", WS_CHILD | WS_VISIBLE, 32, 32, 48, 48, top_, 0, 0, nullptr);
  ZkPumpMessages();
  EXPECT_GT(ClearScene(top_, "1, 0, 0"), 0);
  EXPECT_EQ(0, ClearScene(child, "0, 0, 1"));
  EXPECT_EQ("TRUE ff0000\nTRUE 0000ff\n", P->Out);
}

}  // namespace

// GLU draws by calling OpenGL itself: its quadrics and NURBS must reach the
// context current on the thread, the shown window's GLX one as well as the
// off-screen one of a child window. A white sphere and a white flat NURBS
// patch, each filling the middle of a black scene, read back white there.
class GluScene : public GlxScene {
 protected:
  // Opens a 64 x 64 scene on the window's canvas, draws in white, and
  // traces the pixels at the centre and at a corner.
  std::string DrawAndRead(HWND hwnd, const char* drawing) {
    P->ClearOutput();
    char text[1400];
    snprintf(text, sizeof text,
             "global c = instance Canvas(%u); c->OpenDC();"
             "global s = instance Scene3D(); s->EnableDoubleBuff(TRUE); s->Open(c);"
             "s->SetViewPort(0, 0, 64, 64); s->SetClipping(-100, 100, -100, 100, 500, 1500);"
             "s->SetClearColor(0, 0, 0); s->Clear(); s->SetColor(1, 1, 1, 1);"
             "%s;"
             "new mid = s->GetDIBits(32, 32, 1, 1); new edge = s->GetDIBits(1, 1, 1, 1);"
             "trace Printf(\"%%02x%%02x%%02x %%02x%%02x%%02x\", mid->GetByte(2), mid->GetByte(1), mid->GetByte(0),"
             "             edge->GetByte(2), edge->GetByte(1), edge->GetByte(0));"
             "s->Close(); c->CloseDC();",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)), drawing);
    EXPECT_EQ(0, Run(text)) << P->Err;
    return P->Out;
  }
};

TEST_F(GluScene, QuadricsAndNurbsPaintOnAShownWindowAndOnItsChild) {
  top_ = CreateWindowExA(0, "GLXTESTWINDOW", "glu", WS_POPUP | WS_VISIBLE, 10, 200, 128, 64, 0, 0, 0, nullptr);
  ASSERT_NE(0u, top_);
  HWND child = CreateWindowExA(0, "GLXTESTWINDOW", "", WS_CHILD | WS_VISIBLE, 64, 0, 64, 64, top_, 0, 0, nullptr);
  ASSERT_NE(0u, child);
  ZkPumpMessages();
  const struct {
    const char* what;
    const char* drawing;
  } cases[] = {
      {"sphere", "s->Sphere(0, 0, 0, 100, 16)"},
      {"cone", "s->Cylinder(100, 0, 50, 16, 2)"},
      {"disk", "s->Disk(0, 100, 16)"},
      {"NURBS patch",
       "new x = << -100.0, -30.0, 30.0, 100.0 >>; new k = << 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0 >>;"
       "new h = << << 0.0,0.0,0.0,0.0 >>, << 0.0,0.0,0.0,0.0 >>, << 0.0,0.0,0.0,0.0 >>, << 0.0,0.0,0.0,0.0 >> >>;"
       "s->Rotate(1, 0, 0, 90); s->SplineSurface(x, x, h, k, k)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ("ffffff 000000", DrawAndRead(top_, c.drawing)) << c.what << " through GLX";
    EXPECT_EQ("ffffff 000000", DrawAndRead(child, c.drawing)) << c.what << " off-screen";
  }
}
