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
//
// While a context is current on a window, the window is marked as drawn by
// GL (ZkSetGlDrawsWindow), so the presenter does not put the window's
// surface over what GL drew there. A window resized by the program gets its
// X window resized by the presenter a moment later; before a clear, after a
// swap and when made current, a context whose window changed size waits for
// the X window to follow and binds the drawable again, so that GL draws on
// the whole new area (the context, with its lights and lists, stays).
#include <windows.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <time.h>

#include <string.h>

#include <map>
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
  HWND Drawn = 0;      // the window marked as drawn by GL, while current on it
  ::Window Xid = 0;    // its X window
};

// The size each X window's drawable was last made to follow (GL keeps a
// drawable's size across contexts and bindings), under g_lock.
std::map< ::Window, SIZE> g_followed;

// The context current on this thread.
thread_local GlxContext* t_current = nullptr;

// Moves the context's mark to another window (0: none).
void Mark(GlxContext* context, HWND hwnd) {
  if (context->Drawn == hwnd) return;
  if (context->Drawn) ZkSetGlDrawsWindow(context->Drawn, FALSE);
  context->Drawn = hwnd;
  if (hwnd) ZkSetGlDrawsWindow(hwnd, TRUE);
}

// The size of the window, which its X window takes (the layer paints the
// frame inside it).
SIZE WindowSize(HWND hwnd) {
  RECT r = {0, 0, 0, 0};
  GetWindowRect(hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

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
  Mark(context, 0);
  if (t_current == context) t_current = nullptr;
  if (g_display) {
    if (glXGetCurrentContext() == context->Context) glXMakeCurrent(g_display, None, nullptr);
    glXDestroyContext(g_display, context->Context);
  }
  delete context;
}

// Waits (at most a second) for the X window to take the window's size;
// true when it has it.
bool XWindowHasSize(Display* display, ::Window xid, SIZE size) {
  for (int tries = 0; tries < 100; ++tries) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xid, &attributes)) return false;
    if (attributes.width == size.cx && attributes.height == size.cy) return true;
    SleepMs(10);
  }
  return false;
}

// The current context's window changed size since GL last looked: once the
// X window follows, a swap makes GL take the drawable's new size (binding
// again does not). It shows the picture drawn before once more, which for a
// clear about to begin a new one is no change that lasts. A size is
// followed once: a window whose X window does not take it (an icon) is not
// waited for again at every clear.
void FollowWindowSize() {
  GlxContext* context = t_current;
  if (!context || !context->Drawn || !g_display) return;
  const SIZE now = WindowSize(context->Drawn);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto known = g_followed.find(context->Xid);
    if (known == g_followed.end()) {
      // Bound for the first time: GL took the X window's size then.
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(g_display, context->Xid, &attributes)) return;
      known = g_followed.emplace(context->Xid, SIZE{attributes.width, attributes.height}).first;
    }
    if (known->second.cx == now.cx && known->second.cy == now.cy) return;
    known->second = now;
  }
  if (XWindowHasSize(g_display, context->Xid, now)) glXSwapBuffers(g_display, context->Xid);
}

BOOL MakeCurrent(HDC hdc, void* native) {
  Display* display = Connection();
  if (!display) return FALSE;
  GlxContext* context = static_cast<GlxContext*>(native);
  if (!context) {
    if (t_current) Mark(t_current, 0);
    t_current = nullptr;
    return glXMakeCurrent(display, None, nullptr) ? TRUE : FALSE;
  }
  ::Window xid = WindowOfDc(hdc, false);
  if (!xid || !glXMakeCurrent(display, xid, context->Context)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (t_current && t_current != context) Mark(t_current, 0);
  Mark(context, WindowFromDC(hdc));
  context->Xid = xid;
  t_current = context;
  FollowWindowSize();
  return TRUE;
}

BOOL Swap(HDC hdc, void* native) {
  GlxContext* context = static_cast<GlxContext*>(native);
  ::Window xid = WindowOfDc(hdc, false);
  if (!context || !xid || !g_display) return FALSE;
  if (context->DoubleBuffered) glXSwapBuffers(g_display, xid);
  if (context == t_current) FollowWindowSize();
  return TRUE;
}

// glClear as the module gets it: a clear begins a picture, on the whole of
// the window as it is now.
typedef void (*ClearFn)(GLbitfield);
ClearFn g_clear = nullptr;

void ClearWholeWindow(GLbitfield mask) {
  FollowWindowSize();
  if (g_clear) g_clear(mask);
}

void* ProcAddress(const char* name) {
  void* found = reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
  if (name && strcmp(name, "glClear") == 0 && found) {
    g_clear = reinterpret_cast<ClearFn>(found);
    return reinterpret_cast<void*>(&ClearWholeWindow);
  }
  return found;
}

const ZkGlBackend kBackend = {"GLX", Claims, Create, Destroy, MakeCurrent, Swap, ProcAddress};

}  // namespace

// Called by the layer once the presenter runs, with the presenter's module.
extern "C" __attribute__((visibility("default"))) void ZkGlxStart(void* presenterLibrary) {
  g_windowOf = reinterpret_cast<WindowOfFn>(dlsym(presenterLibrary, "ZkX11WindowOf"));
  if (g_windowOf) ZkRegisterGlBackend(&kBackend);
}
