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
#include <string>
#include <thread>

#include "ProcessorHarness.h"
#include "platform/testhooks.h"
#include "platform/wingl.h"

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
  }
  void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void (*Clear)(GLbitfield);
  void (*Finish)();
  void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
};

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
