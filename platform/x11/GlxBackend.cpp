// zkglx.so: the rendering backend for top-level windows that the presenter
// shows as X windows. OpenGL then draws straight into the X window through
// GLX; child windows, hidden windows and bitmaps stay with the built-in
// off-screen renderer, which draws into the layer's surfaces.
//
// The presenter talks to the X server from its own thread; this backend
// has a connection of its own, opened on first use, and reaches the X
// window of a shown window through the presenter module's ZkX11WindowOf.
// X window ids are the server's, so both connections name the same window.
// The presenter creates a window's X window a moment after it is shown, so
// claiming a DC waits a little for it to exist.
//
// The visual follows the pixel format: RGBA with 8 bits a channel, a depth
// buffer of at least 16 bits, double-buffered when the descriptor asks.
// The window's own visual is taken when it fits, since GLX makes a context
// current only on a drawable of a matching visual.
#include <windows.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <time.h>

#include <mutex>

#include "platform/wingl.h"

namespace {

typedef unsigned long (*WindowOfFn)(HWND);
WindowOfFn g_windowOf = nullptr;
Display* g_display = nullptr;
std::mutex g_lock;  // guards the connection's opening

struct GlxContext {
  GLXContext Context = nullptr;
  bool DoubleBuffered = false;
};

Display* Connection() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_display) g_display = XOpenDisplay(nullptr);
  return g_display;
}

void SleepMs(int ms) {
  struct timespec pause = {0, ms * 1000000L};
  nanosleep(&pause, nullptr);
}

// The X window of a top-level window's DC once the server has it; 0 for
// child windows, DCs of no window and windows the presenter does not show.
::Window WindowOfDc(HDC hdc, bool wait) {
  HWND hwnd = WindowFromDC(hdc);
  if (!hwnd || !g_windowOf) return 0;
  if ((GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) || GetParent(hwnd)) return 0;
  if (!IsWindowVisible(hwnd)) return 0;
  Display* display = Connection();
  if (!display) return 0;
  for (int tries = 0; tries < (wait ? 200 : 1); ++tries) {
    ::Window xid = static_cast< ::Window>(g_windowOf(hwnd));
    XWindowAttributes attributes;
    if (xid && XGetWindowAttributes(display, xid, &attributes)) return xid;
    if (wait) SleepMs(10);
  }
  return 0;
}

BOOL Claims(HDC hdc) { return WindowOfDc(hdc, true) != 0 ? TRUE : FALSE; }

// Whether a visual gives what the descriptor asks.
bool Fits(Display* display, XVisualInfo* info, bool doubleBuffered) {
  int useGl = 0, rgba = 0, depth = 0, dbl = 0, red = 0;
  glXGetConfig(display, info, GLX_USE_GL, &useGl);
  glXGetConfig(display, info, GLX_RGBA, &rgba);
  glXGetConfig(display, info, GLX_DEPTH_SIZE, &depth);
  glXGetConfig(display, info, GLX_DOUBLEBUFFER, &dbl);
  glXGetConfig(display, info, GLX_RED_SIZE, &red);
  return useGl && rgba && depth >= 16 && red >= 8 && (dbl != 0) == doubleBuffered;
}

void* Create(HDC hdc, const PIXELFORMATDESCRIPTOR* format) {
  Display* display = Connection();
  ::Window xid = WindowOfDc(hdc, true);
  if (!display || !xid) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  const bool doubleBuffered = (format->dwFlags & PFD_DOUBLEBUFFER) != 0;
  XWindowAttributes attributes;
  XGetWindowAttributes(display, xid, &attributes);
  XVisualInfo wanted;
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  int count = 0;
  XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
  if (info && !Fits(display, info, doubleBuffered)) {
    XFree(info);
    info = nullptr;
  }
  if (!info) {
    int attributesWanted[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                              GLX_DEPTH_SIZE, 16, doubleBuffered ? GLX_DOUBLEBUFFER : None, None};
    info = glXChooseVisual(display, DefaultScreen(display), attributesWanted);
  }
  if (!info) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  GLXContext context = glXCreateContext(display, info, nullptr, True);
  XFree(info);
  if (!context) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  GlxContext* made = new GlxContext;
  made->Context = context;
  made->DoubleBuffered = doubleBuffered;
  return made;
}

void Destroy(void* native) {
  GlxContext* context = static_cast<GlxContext*>(native);
  if (!context) return;
  if (g_display) {
    if (glXGetCurrentContext() == context->Context) glXMakeCurrent(g_display, None, nullptr);
    glXDestroyContext(g_display, context->Context);
  }
  delete context;
}

BOOL MakeCurrent(HDC hdc, void* native) {
  Display* display = Connection();
  if (!display) return FALSE;
  GlxContext* context = static_cast<GlxContext*>(native);
  if (!context) return glXMakeCurrent(display, None, nullptr) ? TRUE : FALSE;
  ::Window xid = WindowOfDc(hdc, false);
  if (!xid || !glXMakeCurrent(display, xid, context->Context)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return TRUE;
}

BOOL Swap(HDC hdc, void* native) {
  GlxContext* context = static_cast<GlxContext*>(native);
  ::Window xid = WindowOfDc(hdc, false);
  if (!context || !xid || !g_display) return FALSE;
  if (context->DoubleBuffered) glXSwapBuffers(g_display, xid);
  return TRUE;
}

void* ProcAddress(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

const ZkGlBackend kBackend = {"GLX", Claims, Create, Destroy, MakeCurrent, Swap, ProcAddress};

}  // namespace

// Called by the layer once the presenter runs, with the presenter's module.
extern "C" __attribute__((visibility("default"))) void ZkGlxStart(void* presenterLibrary) {
  g_windowOf = reinterpret_cast<WindowOfFn>(dlsym(presenterLibrary, "ZkX11WindowOf"));
  if (g_windowOf) ZkRegisterGlBackend(&kBackend);
}
