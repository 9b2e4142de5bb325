// The WGL calls: pixel formats recorded per DC, rendering contexts in the
// handle table, the current pair of each thread, and the backends.
//
// A context is current on at most one thread; the thread that has it
// current keeps it in its own pair (thread-local), and the context knows
// that thread, so another thread's wglMakeCurrent or wglDeleteContext of
// it is refused with ERROR_BUSY. Deleting the calling thread's current
// context makes none current first.
#include <windows.h>

#include <string.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "../HandleTable.h"
#include "../LastError.h"
#include "../gdi/DeviceContext.h"
#include "OsMesaBackend.h"
#include "platform/wingl.h"

namespace zk {
namespace gl {
namespace {

const int kMaxBackends = 8;

std::mutex& Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Index 0 is OSMesa; later ones registered.
const ZkGlBackend* g_backends[kMaxBackends] = {};
int g_backendCount = 0;

void EnsureBuiltIn() {
  if (g_backendCount == 0) {
    g_backends[0] = OsMesaBackend();
    g_backendCount = 1;
  }
}

// The format a DC was given, and the DC object it was given to (so a
// handle reused for another DC does not inherit it).
struct FormatRecord {
  std::weak_ptr<gdi::DeviceContext> dc;
  int format = 0;
  PIXELFORMATDESCRIPTOR descriptor{};
};

std::map<HDC, FormatRecord>& Formats() {
  static auto* formats = new std::map<HDC, FormatRecord>;
  return *formats;
}

class GlContextObject : public KernelObject {
 public:
  GlContextObject() : KernelObject(HandleKind::GlContext) {}
  ~GlContextObject() override {
    if (native && backend >= 0) g_backends[backend]->destroy(native);
  }
  bool ClosesWithCloseHandle() const override { return false; }

  int backend = -1;
  void* native = nullptr;
  PIXELFORMATDESCRIPTOR format{};
  std::thread::id owner;  // the thread it is current on; default when none
  bool current = false;
};

thread_local HDC t_currentDc = 0;
thread_local HGLRC t_currentRc = 0;
// The backend of t_currentRc, so that the module's every GL call can ask
// for its table without a lock.
thread_local int t_currentBackend = 0;

// The description of one of the offered formats.
PIXELFORMATDESCRIPTOR FormatDescription(int format) {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT | PFD_SWAP_COPY;
  if (format == 2)
    pfd.dwFlags |= PFD_DOUBLEBUFFER;
  else
    pfd.dwFlags |= PFD_SUPPORT_GDI;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cRedBits = 8;
  pfd.cRedShift = 16;
  pfd.cGreenBits = 8;
  pfd.cGreenShift = 8;
  pfd.cBlueBits = 8;
  pfd.cBlueShift = 0;
  pfd.cDepthBits = 16;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// The DC's record when it is still the DC it was made for; null otherwise.
FormatRecord* FormatOf(HDC hdc, const std::shared_ptr<gdi::DeviceContext>& dc) {
  auto it = Formats().find(hdc);
  if (it == Formats().end()) return nullptr;
  if (it->second.dc.lock() != dc) {
    Formats().erase(it);
    return nullptr;
  }
  return &it->second;
}

std::shared_ptr<GlContextObject> LookupContext(HGLRC hglrc) {
  auto object = LookupHandleOf<GlContextObject>(hglrc, HandleKind::GlContext);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Makes none current on the calling thread (lock held).
void ReleaseCurrent() {
  if (!t_currentRc) return;
  if (auto current = LookupHandleOf<GlContextObject>(t_currentRc, HandleKind::GlContext)) {
    g_backends[current->backend]->makeCurrent(0, nullptr);
    current->current = false;
    current->owner = std::thread::id();
  }
  t_currentRc = 0;
  t_currentDc = 0;
  t_currentBackend = 0;
}

}  // namespace
}  // namespace gl
}  // namespace zk

using namespace zk;
using namespace zk::gl;

extern "C" {

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd) {
  if (!gdi::LookupDc(hdc)) return 0;
  if (!ppfd || ppfd->nSize != sizeof(PIXELFORMATDESCRIPTOR) || ppfd->nVersion != 1)
    return Fail(ERROR_INVALID_PARAMETER, 0);
  return (ppfd->dwFlags & PFD_DOUBLEBUFFER) ? 2 : 1;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* ppfd) {
  auto dc = gdi::LookupDc(hdc);
  if (!dc) return FALSE;
  if (format < 1 || format > ZK_GL_FORMAT_COUNT) return Fail(ERROR_INVALID_PIXEL_FORMAT, FALSE);
  std::lock_guard<std::mutex> guard(Lock());
  FormatRecord record;
  record.dc = dc;
  record.format = format;
  record.descriptor = ppfd ? *ppfd : FormatDescription(format);
  Formats()[hdc] = record;
  return TRUE;
}

int GetPixelFormat(HDC hdc) {
  auto dc = gdi::LookupDc(hdc);
  if (!dc) return 0;
  std::lock_guard<std::mutex> guard(Lock());
  FormatRecord* record = FormatOf(hdc, dc);
  return record ? record->format : Fail(ERROR_INVALID_PIXEL_FORMAT, 0);
}

int DescribePixelFormat(HDC hdc, int format, UINT nBytes, LPPIXELFORMATDESCRIPTOR ppfd) {
  auto dc = gdi::LookupDc(hdc);
  if (!dc) return 0;
  if (!ppfd) return ZK_GL_FORMAT_COUNT;
  if (format < 1 || format > ZK_GL_FORMAT_COUNT) return Fail(ERROR_INVALID_PIXEL_FORMAT, 0);
  PIXELFORMATDESCRIPTOR answer = FormatDescription(format);
  {
    std::lock_guard<std::mutex> guard(Lock());
    FormatRecord* record = FormatOf(hdc, dc);
    if (record && record->format == format) answer = record->descriptor;
  }
  memcpy(ppfd, &answer, nBytes < sizeof answer ? nBytes : sizeof answer);
  return ZK_GL_FORMAT_COUNT;
}

HGLRC wglCreateContext(HDC hdc) {
  auto dc = gdi::LookupDc(hdc);
  if (!dc) return 0;
  std::lock_guard<std::mutex> guard(Lock());
  EnsureBuiltIn();
  FormatRecord* record = FormatOf(hdc, dc);
  if (!record) return Fail(ERROR_INVALID_PIXEL_FORMAT, static_cast<HGLRC>(0));
  int backend = 0;
  for (int i = g_backendCount - 1; i > 0; --i)
    if (g_backends[i]->claims(hdc)) {
      backend = i;
      break;
    }
  auto object = std::make_shared<GlContextObject>();
  object->format = record->descriptor;
  object->native = g_backends[backend]->create(hdc, &object->format);
  if (!object->native) return 0;
  object->backend = backend;
  return static_cast<HGLRC>(RegisterHandle(object));
}

BOOL wglDeleteContext(HGLRC hglrc) {
  std::shared_ptr<GlContextObject> object;
  {
    std::lock_guard<std::mutex> guard(Lock());
    object = LookupContext(hglrc);
    if (!object) return FALSE;
    if (object->current && object->owner != std::this_thread::get_id()) return Fail(ERROR_BUSY, FALSE);
    if (t_currentRc == hglrc) ReleaseCurrent();
    UnregisterHandle(hglrc);
  }
  return TRUE;  // the native context goes with the last reference
}

BOOL wglMakeCurrent(HDC hdc, HGLRC hglrc) {
  std::lock_guard<std::mutex> guard(Lock());
  if (!hglrc) {
    ReleaseCurrent();
    return TRUE;
  }
  auto object = LookupContext(hglrc);
  if (!object) return FALSE;
  if (object->current && object->owner != std::this_thread::get_id()) return Fail(ERROR_BUSY, FALSE);
  auto dc = gdi::LookupDc(hdc);
  if (!dc) return FALSE;
  if (!FormatOf(hdc, dc)) return Fail(ERROR_INVALID_PIXEL_FORMAT, FALSE);
  const ZkGlBackend* backend = g_backends[object->backend];
  if (t_currentRc && t_currentRc != hglrc) {
    auto before = LookupHandleOf<GlContextObject>(t_currentRc, HandleKind::GlContext);
    if (before && before->backend != object->backend) ReleaseCurrent();
  }
  if (!backend->makeCurrent(hdc, object->native)) return FALSE;
  if (t_currentRc && t_currentRc != hglrc) {
    if (auto before = LookupHandleOf<GlContextObject>(t_currentRc, HandleKind::GlContext)) {
      before->current = false;
      before->owner = std::thread::id();
    }
  }
  object->current = true;
  object->owner = std::this_thread::get_id();
  t_currentRc = hglrc;
  t_currentDc = hdc;
  t_currentBackend = object->backend;
  return TRUE;
}

HDC wglGetCurrentDC(void) { return t_currentDc; }

HGLRC wglGetCurrentContext(void) { return t_currentRc; }

BOOL SwapBuffers(HDC hdc) {
  if (!gdi::LookupDc(hdc)) return FALSE;
  std::lock_guard<std::mutex> guard(Lock());
  if (!t_currentRc || t_currentDc != hdc) return Fail(ERROR_INVALID_HANDLE, FALSE);
  auto object = LookupHandleOf<GlContextObject>(t_currentRc, HandleKind::GlContext);
  if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
  return g_backends[object->backend]->swap(hdc, object->native);
}

int ZkRegisterGlBackend(const ZkGlBackend* backend) {
  if (!backend) return Fail(ERROR_INVALID_PARAMETER, -1);
  std::lock_guard<std::mutex> guard(Lock());
  EnsureBuiltIn();
  if (g_backendCount >= kMaxBackends) return Fail(ERROR_NOT_ENOUGH_MEMORY, -1);
  g_backends[g_backendCount] = backend;
  return g_backendCount++;
}

int ZkGlCurrentBackend(void) { return t_currentBackend; }

void* ZkGlGetProcAddress(int backend, const char* name) {
  const ZkGlBackend* chosen;
  {
    std::lock_guard<std::mutex> guard(Lock());
    EnsureBuiltIn();
    if (backend < 0 || backend >= g_backendCount) return nullptr;
    chosen = g_backends[backend];
  }
  return chosen->getProcAddress(name);
}

}  // extern "C"
