// The OSMesa backend: a context renders into the pixels of the bitmap the
// DC draws on, or, when double-buffered, into a back buffer of its own
// that SwapBuffers copies onto them.
//
// The DC's pixels come from ZkGetDcSurface: the top row, the stride
// (negative for a bottom-up DIB section) and 32 or 24 bits per pixel.
// OSMesa renders B, G, R, A bytes; its row length is set to the stride and
// its row order to the DC's (OSMESA_Y_UP 0 with the top row first, 1 with
// the bottom row given first), so a single-buffered context draws on the
// 32-bit pixels of a bitmap directly. The surface is held while the
// context is current on the DC, so the bitmap stays alive.
//
// Windows are drawn on indirectly: their pixels lie in the top-level's
// surface, which moves and resizes under the renderer and is shared with
// sibling windows. A context on a window DC (and a single-buffered one on
// a 24-bit bitmap) renders into a buffer of its own the size of the
// window's client area, and puts it on the DC with SetDIBitsToDevice:
// through the DC's clip, under the drawing layer's lock, and marked
// changed for the presenter. A single-buffered one does so whenever the
// module flushes or finishes (the backend hands out glFlush and glFinish
// of its own that finish and then put the picture on the DC), a
// double-buffered one at SwapBuffers.
//
// A window changes size under its context: before a clear, and after its
// picture was put on the DC at a flush or a swap, an indirect context whose
// window's client area no longer has the buffer's size gets a buffer of the
// new size and is made current on it again; the OSMesa context, with all
// its state (lights, lists), stays.
#include "OsMesaBackend.h"

#include <dlfcn.h>
#include <string.h>

#include <mutex>
#include <new>
#include <vector>

#include "../LastError.h"
#include "../gdi/DeviceContext.h"
#include "platform/zkdcsurface.h"

namespace zk {
namespace gl {
namespace {

// What the layer takes from OSMesa's header, written from its interface.
typedef void* OSMesaContext;
const unsigned kOsMesaBgra = 0x1;      // OSMESA_BGRA
const int kOsMesaRowLength = 0x10;     // OSMESA_ROW_LENGTH
const int kOsMesaYUp = 0x11;           // OSMESA_Y_UP
const unsigned kUnsignedByte = 0x1401;  // GL_UNSIGNED_BYTE

struct OsMesaLibrary {
  OSMesaContext (*createContextExt)(unsigned format, int depthBits, int stencilBits, int accumBits,
                                    OSMesaContext sharelist) = nullptr;
  void (*destroyContext)(OSMesaContext) = nullptr;
  unsigned char (*makeCurrent)(OSMesaContext, void* buffer, unsigned type, int width, int height) = nullptr;
  void (*pixelStore)(int pname, int value) = nullptr;
  void* (*getProcAddress)(const char* name) = nullptr;
  void (*finish)() = nullptr;
  void (*colorMask)(unsigned char, unsigned char, unsigned char, unsigned char) = nullptr;
  void (*clear)(unsigned mask) = nullptr;
  bool loaded = false;
};

// Loads the library once; null when it or one of its entry points is
// missing.
const OsMesaLibrary* Library() {
  static OsMesaLibrary library;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = nullptr;
    for (const char* name : {"libOSMesa.so.8", "libOSMesa.so.6", "libOSMesa.so"}) {
      handle = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
      if (handle) break;
    }
    if (!handle) return;
    library.createContextExt = reinterpret_cast<decltype(library.createContextExt)>(dlsym(handle, "OSMesaCreateContextExt"));
    library.destroyContext = reinterpret_cast<decltype(library.destroyContext)>(dlsym(handle, "OSMesaDestroyContext"));
    library.makeCurrent = reinterpret_cast<decltype(library.makeCurrent)>(dlsym(handle, "OSMesaMakeCurrent"));
    library.pixelStore = reinterpret_cast<decltype(library.pixelStore)>(dlsym(handle, "OSMesaPixelStore"));
    library.getProcAddress = reinterpret_cast<decltype(library.getProcAddress)>(dlsym(handle, "OSMesaGetProcAddress"));
    if (library.getProcAddress)
    {
      library.finish = reinterpret_cast<void (*)()>(library.getProcAddress("glFinish"));
      library.colorMask = reinterpret_cast<decltype(library.colorMask)>(library.getProcAddress("glColorMask"));
      library.clear = reinterpret_cast<decltype(library.clear)>(library.getProcAddress("glClear"));
    }
    library.loaded = library.createContextExt && library.destroyContext && library.makeCurrent &&
                     library.pixelStore && library.getProcAddress && library.finish;
  });
  return library.loaded ? &library : nullptr;
}

struct Context {
  OSMesaContext native = nullptr;
  bool madeCurrent = false;  // the alpha mask is set on the first making current
  bool doubleBuffered = false;
  bool indirect = false;     // renders into `back` and puts it on the DC with SetDIBitsToDevice
  std::vector<uint32_t> back;  // the back buffer, top row first, width pixels a row
  int backWidth = 0;
  int backHeight = 0;
  ZkDcSurface surface{};  // the DC's pixels while current (hold != 0)
  HDC dc = 0;
};

void LetGo(Context& c) {
  if (c.surface.hold) ZkReleaseDcSurface(&c.surface);
  c.surface = ZkDcSurface{};
  c.dc = 0;
}

// The context current on this thread, for the flush and finish that put
// an indirect picture on its DC.
thread_local Context* t_current = nullptr;

BOOL Claims(HDC) { return TRUE; }

// Puts the back buffer on the DC through the drawing layer.
void PutOnDc(const Context& c) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = c.backWidth;
  info.bmiHeader.biHeight = -c.backHeight;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(c.dc, 0, 0, static_cast<DWORD>(c.backWidth), static_cast<DWORD>(c.backHeight), 0, 0, 0,
                    static_cast<UINT>(c.backHeight), c.back.data(), &info, DIB_RGB_COLORS);
}

// The size of the buffer for an indirect context on the DC: the client
// area of a window DC's window (the whole window for DCX_WINDOW); false
// for the screen DC.
bool WindowDcSize(const gdi::DeviceContext& dc, int* width, int* height) {
  if (dc.kind != gdi::DcKind::Window || !dc.link.window) return false;
  RECT r{0, 0, 0, 0};
  if (dc.link.flags & DCX_WINDOW) {
    if (!GetWindowRect(dc.link.window, &r)) return false;
  } else if (!GetClientRect(dc.link.window, &r)) {
    return false;
  }
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return true;
}

bool SizeBack(Context& c, int width, int height) {
  if (c.backWidth == width && c.backHeight == height) return true;
  try {
    c.back.assign(static_cast<size_t>(width) * height, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  c.backWidth = width;
  c.backHeight = height;
  return true;
}

void* Create(HDC, const PIXELFORMATDESCRIPTOR* format) {
  const OsMesaLibrary* lib = Library();
  if (!lib) return Fail(ERROR_DLL_INIT_FAILED, nullptr);
  OSMesaContext native = lib->createContextExt(kOsMesaBgra, 16, 0, 0, nullptr);
  if (!native) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Context* c = new (std::nothrow) Context;
  if (!c) {
    lib->destroyContext(native);
    return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
  c->native = native;
  c->doubleBuffered = format && (format->dwFlags & PFD_DOUBLEBUFFER);
  return c;
}

void Destroy(void* context) {
  Context* c = static_cast<Context*>(context);
  if (!c) return;
  if (t_current == c) t_current = nullptr;
  if (const OsMesaLibrary* lib = Library()) lib->destroyContext(c->native);
  LetGo(*c);
  delete c;
}

BOOL MakeCurrent(HDC hdc, void* context) {
  const OsMesaLibrary* lib = Library();
  if (!lib) return Fail(ERROR_DLL_INIT_FAILED, FALSE);
  Context* c = static_cast<Context*>(context);
  if (!c) {
    lib->makeCurrent(nullptr, nullptr, 0, 0, 0);
    if (t_current) LetGo(*t_current);
    t_current = nullptr;
    return TRUE;
  }
  auto dc = gdi::LookupDc(hdc);
  if (!dc) return FALSE;
  ZkDcSurface surface{};
  int width = 0, height = 0;
  bool indirect = false;
  if (dc->kind == gdi::DcKind::Window || dc->kind == gdi::DcKind::Screen) {
    if (!WindowDcSize(*dc, &width, &height)) return Fail(ERROR_NOT_SUPPORTED, FALSE);
    indirect = true;
  } else {
    if (!ZkGetDcSurface(hdc, &surface)) return FALSE;
    width = surface.width;
    height = surface.height;
    indirect = !c->doubleBuffered && surface.bitsPerPixel != 32;
  }
  if (width <= 0 || height <= 0) {
    if (surface.hold) ZkReleaseDcSurface(&surface);
    return Fail(ERROR_NOT_SUPPORTED, FALSE);
  }
  void* buffer;
  int rowLength;
  int yUp;
  if (c->doubleBuffered || indirect) {
    if (!SizeBack(*c, width, height)) {
      if (surface.hold) ZkReleaseDcSurface(&surface);
      return Fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
    buffer = c->back.data();
    rowLength = width;
    yUp = 0;
  } else if (surface.stride >= 0) {
    buffer = surface.pixels;
    rowLength = surface.stride / 4;
    yUp = 0;
  } else {
    buffer = static_cast<unsigned char*>(surface.pixels) + static_cast<ptrdiff_t>(surface.height - 1) * surface.stride;
    rowLength = -surface.stride / 4;
    yUp = 1;
  }
  if (!lib->makeCurrent(c->native, buffer, kUnsignedByte, width, height)) {
    if (surface.hold) ZkReleaseDcSurface(&surface);
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  lib->pixelStore(kOsMesaRowLength, rowLength);
  lib->pixelStore(kOsMesaYUp, yUp);
  if (!c->madeCurrent && lib->colorMask) {
    // The DC's pixels keep their top byte 0: alpha is never written.
    lib->colorMask(1, 1, 1, 0);
    c->madeCurrent = true;
  }
  if (t_current && t_current != c) LetGo(*t_current);
  LetGo(*c);
  c->surface = surface;
  c->dc = hdc;
  c->indirect = indirect;
  t_current = c;
  return TRUE;
}

// Follows the window's client size (see the top of the file).
void FollowWindowSize(Context& c) {
  const OsMesaLibrary* lib = Library();
  if (!lib || !c.indirect || !c.dc) return;
  auto dc = gdi::LookupDc(c.dc);
  int width = 0, height = 0;
  if (!dc || !WindowDcSize(*dc, &width, &height) || width <= 0 || height <= 0) return;
  if (width == c.backWidth && height == c.backHeight) return;
  // The old buffer stays OSMesa's until the new one is taken.
  std::vector<uint32_t> bigger;
  try {
    bigger.assign(static_cast<size_t>(width) * height, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!lib->makeCurrent(c.native, bigger.data(), kUnsignedByte, width, height)) return;
  lib->pixelStore(kOsMesaRowLength, width);
  lib->pixelStore(kOsMesaYUp, 0);
  c.back.swap(bigger);
  c.backWidth = width;
  c.backHeight = height;
}

BOOL Swap(HDC hdc, void* context) {
  const OsMesaLibrary* lib = Library();
  Context* c = static_cast<Context*>(context);
  if (!lib || !c || c->dc != hdc) return Fail(ERROR_INVALID_HANDLE, FALSE);
  lib->finish();
  if (!c->doubleBuffered) return TRUE;
  if (c->indirect || !c->surface.hold) {
    PutOnDc(*c);
    if (c == t_current) FollowWindowSize(*c);
    return TRUE;
  }
  const ZkDcSurface& s = c->surface;
  const int width = s.width < c->backWidth ? s.width : c->backWidth;
  const int height = s.height < c->backHeight ? s.height : c->backHeight;
  for (int y = 0; y < height; ++y) {
    const uint32_t* from = c->back.data() + static_cast<size_t>(y) * c->backWidth;
    unsigned char* to = static_cast<unsigned char*>(s.pixels) + static_cast<ptrdiff_t>(y) * s.stride;
    if (s.bitsPerPixel == 32) {
      uint32_t* row = reinterpret_cast<uint32_t*>(to);
      for (int x = 0; x < width; ++x) row[x] = from[x] & 0x00FFFFFFu;
    } else {
      for (int x = 0; x < width; ++x) {
        const uint32_t p = from[x];
        to[3 * x] = static_cast<unsigned char>(p);
        to[3 * x + 1] = static_cast<unsigned char>(p >> 8);
        to[3 * x + 2] = static_cast<unsigned char>(p >> 16);
      }
    }
  }
  return TRUE;
}

// glFlush and glFinish as the module gets them: an indirect single-
// buffered context's picture reaches its DC when either is called.
void FlushAndShow() {
  const OsMesaLibrary* lib = Library();
  if (!lib) return;
  lib->finish();
  Context* c = t_current;
  if (c && c->indirect && !c->doubleBuffered && c->dc) {
    PutOnDc(*c);
    FollowWindowSize(*c);
  }
}

// glClear as the module gets it: a clear begins a picture, on the whole of
// the window as it is now.
void ClearWholeWindow(unsigned mask) {
  const OsMesaLibrary* lib = Library();
  if (!lib || !lib->clear) return;
  if (t_current) FollowWindowSize(*t_current);
  lib->clear(mask);
}

void* GetProcAddress(const char* name) {
  const OsMesaLibrary* lib = Library();
  if (!lib || !name) return nullptr;
  if (strcmp(name, "glFlush") == 0 || strcmp(name, "glFinish") == 0) return reinterpret_cast<void*>(&FlushAndShow);
  if (strcmp(name, "glClear") == 0) return reinterpret_cast<void*>(&ClearWholeWindow);
  return lib->getProcAddress(name);
}

const ZkGlBackend kBackend = {"OSMesa", Claims, Create, Destroy, MakeCurrent, Swap, GetProcAddress};

}  // namespace

const ZkGlBackend* OsMesaBackend() { return &kBackend; }

}  // namespace gl
}  // namespace zk
