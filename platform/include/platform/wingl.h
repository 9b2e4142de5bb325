// wingl.h: OpenGL rendering contexts on device contexts (the WGL calls).
//
// A DC gets a pixel format (ChoosePixelFormat, SetPixelFormat); the
// descriptor SetPixelFormat was given is recorded with the DC and is what
// DescribePixelFormat answers for it, flags included. A rendering context
// (HGLRC, a handle from the layer's handle tables) is made for a DC with a
// format and made current on a thread with a DC (wglMakeCurrent): each
// thread has its own current pair, and a context is current on at most
// one thread at a time.
//
// Rendering goes through a backend. The one built in is OSMesa: the
// context renders straight into the pixels of the bitmap the DC draws on
// (32 bits per pixel, B, G, R, unused; the DC's own stride and row order),
// with a 16-bit depth buffer. A double-buffered format renders into a back
// buffer of the context's own, which SwapBuffers copies onto the DC's
// pixels. Another backend (GLX, for windows the presenter shows as X
// windows) registers itself through ZkRegisterGlBackend and is chosen for
// the DCs it claims.
//
// Failures answer 0 or FALSE with GetLastError set: ERROR_INVALID_HANDLE
// for unknown DCs and contexts, ERROR_INVALID_PIXEL_FORMAT for a DC
// without a format (or a format number out of range),
// ERROR_INVALID_PARAMETER for a bad descriptor, ERROR_BUSY for a context
// current on another thread, ERROR_NOT_SUPPORTED for a DC whose pixels a
// backend cannot render into, ERROR_DLL_INIT_FAILED when the backend's
// library cannot be loaded.
#ifndef ZELK_PLATFORM_WINGL_H
#define ZELK_PLATFORM_WINGL_H

#include "platform/wingeom.h"

#define ERROR_DLL_INIT_FAILED 1114u
#define ERROR_INVALID_PIXEL_FORMAT 2000u

typedef HANDLE HGLRC;

#pragma pack(push, 1)
typedef struct tagPIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR, *PPIXELFORMATDESCRIPTOR, *LPPIXELFORMATDESCRIPTOR;
#pragma pack(pop)

#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0
#define PFD_DOUBLEBUFFER 0x00000001u
#define PFD_STEREO 0x00000002u
#define PFD_DRAW_TO_WINDOW 0x00000004u
#define PFD_DRAW_TO_BITMAP 0x00000008u
#define PFD_SUPPORT_GDI 0x00000010u
#define PFD_SUPPORT_OPENGL 0x00000020u
#define PFD_GENERIC_FORMAT 0x00000040u
#define PFD_NEED_PALETTE 0x00000080u
#define PFD_SWAP_EXCHANGE 0x00000200u
#define PFD_SWAP_COPY 0x00000400u
#define PFD_GENERIC_ACCELERATED 0x00001000u

// The pixel formats every DC offers: 1 single-buffered, 2 double-buffered,
// both RGBA with 24 colour and 16 depth bits.
#define ZK_GL_FORMAT_COUNT 2

// A rendering backend. The layer calls it with the DC's pixel format and,
// for OSMesa-like backends, nothing else: the backend finds what it draws
// on from the DC itself.
typedef struct ZkGlBackend {
  const char* name;
  // Whether this backend renders on the DC (a GLX backend claims the DCs
  // of windows shown as X windows).
  BOOL (*claims)(HDC hdc);
  // A new native context for the DC's format; null when none can be made.
  void* (*create)(HDC hdc, const PIXELFORMATDESCRIPTOR* format);
  void (*destroy)(void* context);
  // Makes the context current on the calling thread with the DC (null
  // context: none current); FALSE with the last error set on failure.
  BOOL (*makeCurrent)(HDC hdc, void* context);
  // Shows the back buffer of the DC's current context.
  BOOL (*swap)(HDC hdc, void* context);
  // A GL entry point of this backend; null when it has none.
  void* (*getProcAddress)(const char* name);
} ZkGlBackend;

extern "C" {

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd);
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* ppfd);
// Fills *ppfd (at most nBytes of it) with the descriptor recorded for the
// DC by SetPixelFormat when `format` is the DC's format, else with the
// format's own description; answers ZK_GL_FORMAT_COUNT.
int DescribePixelFormat(HDC hdc, int format, UINT nBytes, LPPIXELFORMATDESCRIPTOR ppfd);
int GetPixelFormat(HDC hdc);

HGLRC wglCreateContext(HDC hdc);
BOOL wglDeleteContext(HGLRC hglrc);
BOOL wglMakeCurrent(HDC hdc, HGLRC hglrc);
HDC wglGetCurrentDC(void);
HGLRC wglGetCurrentContext(void);
BOOL SwapBuffers(HDC hdc);

// The backends: the OSMesa one is number 0; ZkRegisterGlBackend answers
// the number of another (-1 when the table is full). A registered backend
// stays for the life of the process.
int ZkRegisterGlBackend(const ZkGlBackend* backend);
// The backend of the context current on the calling thread, 0 when none.
int ZkGlCurrentBackend(void);
// A GL entry point of a backend (null when it has none or cannot load).
void* ZkGlGetProcAddress(int backend, const char* name);

// A backend that draws a top-level window on the display itself (GLX)
// says so while one of its contexts is current on the window (draws TRUE
// once for each, FALSE as each lets go): the presenter then leaves the
// window's client area to it and puts only the rest of the window and its
// child windows from the window's surface.
void ZkSetGlDrawsWindow(HWND hwnd, BOOL draws);

}  // extern "C"

#endif
