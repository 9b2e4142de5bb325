// The OSMesa backend: a context renders into the pixels of the bitmap the
// DC draws on, or, when double-buffered, into a back buffer of its own
// that SwapBuffers copies onto them.
//
// The DC's pixels come from ZkGetDcSurface: the top row, the stride
// (negative for a bottom-up DIB section) and 32 or 24 bits per pixel.
// OSMesa renders B, G, R, A bytes; its row length is set to the stride and
// its row order to the DC's (OSMESA_Y_UP 0 with the top row first, 1 with
// the bottom row given first), so a single-buffered context draws on the
// 32-bit pixels directly. A 24-bit DC can only be drawn on through a back
// buffer, so a single-buffered context is refused there. The surface is
// held while the context is current on the DC, so the bitmap stays alive.
#include "OsMesaBackend.h"

#include <dlfcn.h>
#include <string.h>

#include <mutex>
#include <new>
#include <vector>

#include "../LastError.h"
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

BOOL Claims(HDC) { return TRUE; }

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
    return TRUE;
  }
  ZkDcSurface surface{};
  if (!ZkGetDcSurface(hdc, &surface)) return FALSE;
  if (surface.width <= 0 || surface.height <= 0 || (!c->doubleBuffered && surface.bitsPerPixel != 32)) {
    ZkReleaseDcSurface(&surface);
    return Fail(ERROR_NOT_SUPPORTED, FALSE);
  }
  void* buffer;
  int rowLength;
  int yUp;
  if (c->doubleBuffered) {
    if (c->backWidth != surface.width || c->backHeight != surface.height) {
      try {
        c->back.assign(static_cast<size_t>(surface.width) * surface.height, 0);
      } catch (const std::bad_alloc&) {
        ZkReleaseDcSurface(&surface);
        return Fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
      }
      c->backWidth = surface.width;
      c->backHeight = surface.height;
    }
    buffer = c->back.data();
    rowLength = surface.width;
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
  if (!lib->makeCurrent(c->native, buffer, kUnsignedByte, surface.width, surface.height)) {
    ZkReleaseDcSurface(&surface);
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  lib->pixelStore(kOsMesaRowLength, rowLength);
  lib->pixelStore(kOsMesaYUp, yUp);
  if (!c->madeCurrent && lib->colorMask) {
    // The DC's pixels keep their top byte 0: alpha is never written.
    lib->colorMask(1, 1, 1, 0);
    c->madeCurrent = true;
  }
  LetGo(*c);
  c->surface = surface;
  c->dc = hdc;
  return TRUE;
}

BOOL Swap(HDC hdc, void* context) {
  const OsMesaLibrary* lib = Library();
  Context* c = static_cast<Context*>(context);
  if (!lib || !c || c->dc != hdc || !c->surface.hold) return Fail(ERROR_INVALID_HANDLE, FALSE);
  lib->finish();
  if (!c->doubleBuffered) return TRUE;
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

void* GetProcAddress(const char* name) {
  const OsMesaLibrary* lib = Library();
  return lib && name ? lib->getProcAddress(name) : nullptr;
}

const ZkGlBackend kBackend = {"OSMesa", Claims, Create, Destroy, MakeCurrent, Swap, GetProcAddress};

}  // namespace

const ZkGlBackend* OsMesaBackend() { return &kBackend; }

}  // namespace gl
}  // namespace zk
