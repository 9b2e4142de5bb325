// The rendering-context layer: pixel formats recorded per DC, contexts
// from the handle table, one current pair per thread, failures through
// GetLastError, and OSMesa rendering into the bitmap a DC draws on.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "GlApi.h"
#include "Render3dSupport.h"

using namespace gltest;

namespace {

// Exercises the WGL calls on memory bitmaps in the order they depend on: a pixel format is set on
// the DC, a context is created from that DC, the context is made current on the thread, and only
// then does drawing through Gl() have a target. Descriptor builds the format request, where the
// flags decide between single and double buffering. The drawing tests read the result back from
// the DC's own surface with PixelAt and compare it through Near, while the others check handles,
// format numbers and GetLastError.
PIXELFORMATDESCRIPTOR Descriptor(DWORD flags) {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = flags;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 16;
  return pfd;
}

// The pixel at (x, y), y counted from the top, as 0x00RRGGBB.
uint32_t PixelAt(HDC dc, int x, int y) {
  ZkDcSurface s;
  // The failure value has its top byte set, which no pixel with a zero top byte can match.
  if (!ZkGetDcSurface(dc, &s)) return 0xFFFFFFFFu;
  const unsigned char* p = static_cast<const unsigned char*>(s.pixels) + y * s.stride + x * (s.bitsPerPixel / 8);
  // Bytes lie in memory as blue, green, red. The fourth is read at 32 bits only; at 24 bits it
  // would belong to the next pixel or lie past the end of the row.
  const uint32_t value = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0] | (s.bitsPerPixel == 32 ? uint32_t(p[3]) << 24 : 0);
  ZkReleaseDcSurface(&s);
  return value;
}

TEST(WglLayer, FormatsAreRecordedPerDcAndDescribed) {
  BitmapDc a(8, 8), b(8, 8);
  // The two requests differ in the lowest bit alone, PFD_DOUBLEBUFFER, and that bit selects format
  // 1 or format 2.
  const PIXELFORMATDESCRIPTOR single = Descriptor(0x464), twice = Descriptor(0x465);
  EXPECT_EQ(ChoosePixelFormat(a.dc, &single), 1);
  EXPECT_EQ(ChoosePixelFormat(a.dc, &twice), 2);
  // Choosing merely proposes a number: after two choices the DC still has no format, and 0 comes
  // back with an error.
  EXPECT_EQ(GetPixelFormat(a.dc), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  ASSERT_TRUE(SetPixelFormat(a.dc, 2, &twice));
  EXPECT_EQ(GetPixelFormat(a.dc), 2);
  EXPECT_EQ(GetPixelFormat(b.dc), 0);
  PIXELFORMATDESCRIPTOR out = {};
  EXPECT_EQ(DescribePixelFormat(a.dc, 2, sizeof out, &out), ZK_GL_FORMAT_COUNT);
  EXPECT_EQ(out.dwFlags, 0x465u);
  EXPECT_EQ(DescribePixelFormat(a.dc, 1, sizeof out, &out), ZK_GL_FORMAT_COUNT);
  EXPECT_EQ(out.dwFlags & PFD_DOUBLEBUFFER, 0u);
  EXPECT_EQ(out.cDepthBits, 16);
  // With no descriptor to fill, the call still answers the number of formats.
  EXPECT_EQ(DescribePixelFormat(a.dc, 0, 0, nullptr), ZK_GL_FORMAT_COUNT);
  EXPECT_EQ(sizeof(PIXELFORMATDESCRIPTOR), 40u);
}

TEST(WglLayer, BadArgumentsFailWithTheirErrors) {
  BitmapDc a(8, 8);
  const PIXELFORMATDESCRIPTOR pfd = Descriptor(0x464);
  PIXELFORMATDESCRIPTOR shortOne = pfd;
  shortOne.nSize = 20;
  // The calls run while the table is being built, one after another, and each failure replaces the
  // last error. The row for a context without a format also relies on the refused format 3 having
  // left the DC without one.
  const struct {
    const char* what;
    bool ok;
    DWORD error;
  } cases[] = {
      {"choose on no DC", ChoosePixelFormat(0, &pfd) != 0, ERROR_INVALID_HANDLE},
      {"choose a short descriptor", ChoosePixelFormat(a.dc, &shortOne) != 0, ERROR_INVALID_PARAMETER},
      {"set format 3", SetPixelFormat(a.dc, 3, &pfd) != 0, ERROR_INVALID_PIXEL_FORMAT},
      {"describe format 9", DescribePixelFormat(a.dc, 9, 40, &shortOne) != 0, ERROR_INVALID_PIXEL_FORMAT},
      {"context without format", wglCreateContext(a.dc) != 0, ERROR_INVALID_PIXEL_FORMAT},
      {"context on no DC", wglCreateContext(12345) != 0, ERROR_INVALID_HANDLE},
      {"current of no context", wglMakeCurrent(a.dc, 54321) != 0, ERROR_INVALID_HANDLE},
      {"delete no context", wglDeleteContext(54321) != 0, ERROR_INVALID_HANDLE},
      {"swap without context", SwapBuffers(a.dc) != 0, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.ok) << c.what;
  }
  // Each again, to read its own error.
  SetLastError(0);
  ChoosePixelFormat(0, &pfd);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  ChoosePixelFormat(a.dc, &shortOne);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetPixelFormat(a.dc, 3, &pfd);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  wglCreateContext(a.dc);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  wglMakeCurrent(a.dc, 54321);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(WglLayer, EachThreadHasItsCurrentPairAndContextsAreNotShared) {
  BitmapDc a(16, 16);
  const PIXELFORMATDESCRIPTOR pfd = Descriptor(0x464);
  ASSERT_TRUE(SetPixelFormat(a.dc, ChoosePixelFormat(a.dc, &pfd), &pfd));
  HGLRC rc = wglCreateContext(a.dc);
  ASSERT_NE(rc, 0u);
  // With the highest bit clear, the handle stays positive when held in a signed 32-bit number.
  EXPECT_EQ(rc & 0x80000000u, 0u);
  EXPECT_EQ(wglGetCurrentContext(), 0u);
  ASSERT_TRUE(wglMakeCurrent(a.dc, rc));
  EXPECT_EQ(wglGetCurrentContext(), rc);
  EXPECT_EQ(wglGetCurrentDC(), a.dc);
  // The starting values are the opposite of what is expected, so a result the thread did not write
  // would fail its check.
  BOOL otherMade = TRUE, otherDeleted = TRUE;
  DWORD madeError = 0, deleteError = 0;
  HGLRC otherCurrent = 1;
  // The last error belongs to the thread that made the call, so it is read inside the thread and
  // carried out in captured variables. These are read only after join, when the thread has
  // finished writing.
  std::thread other([&] {
    otherCurrent = wglGetCurrentContext();
    otherMade = wglMakeCurrent(a.dc, rc);
    madeError = GetLastError();
    otherDeleted = wglDeleteContext(rc);
    deleteError = GetLastError();
  });
  other.join();
  EXPECT_EQ(otherCurrent, 0u);
  EXPECT_FALSE(otherMade);
  // The context is valid but current on the main thread, so it is busy rather than an invalid
  // handle.
  EXPECT_EQ(madeError, ERROR_BUSY);
  EXPECT_FALSE(otherDeleted);
  EXPECT_EQ(deleteError, ERROR_BUSY);
  // Deleting the current context makes none current.
  EXPECT_TRUE(wglDeleteContext(rc));
  EXPECT_EQ(wglGetCurrentContext(), 0u);
  EXPECT_EQ(wglGetCurrentDC(), 0u);
  // After the deletion the same number is refused as an invalid handle, no longer as busy.
  EXPECT_FALSE(wglMakeCurrent(a.dc, rc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Per-channel tolerance of the pixel checks: OSMesa's rasteriser rounds
// colours, so a channel may differ by at most this from the exact value.
const int kTolerance = 2;

bool Near(uint32_t got, uint32_t want) {
  // Compares blue, green and red at shifts 0, 8 and 16, leaving the top byte out. A green of 0.5
  // may arrive as 0x7F or 0x80, and both pass against 0x80.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = (got >> shift) & 255, b = (want >> shift) & 255;
    if (a - b > kTolerance || b - a > kTolerance) return false;
  }
  return true;
}

// Clears through the module's GL table on each kind of target: the colour
// lands everywhere, the top byte stays 0.
TEST(WglLayer, OsMesaClearsTheBitmapOfTheDc) {
  for (bool doubleBuffered : {false, true}) {
    BitmapDc a(20, 10);
    const PIXELFORMATDESCRIPTOR pfd = Descriptor(doubleBuffered ? 0x465 : 0x438);
    ASSERT_TRUE(SetPixelFormat(a.dc, ChoosePixelFormat(a.dc, &pfd), &pfd));
    HGLRC rc = wglCreateContext(a.dc);
    ASSERT_NE(rc, 0u);
    ASSERT_TRUE(wglMakeCurrent(a.dc, rc));
    EXPECT_EQ(ZkGlCurrentBackend(), 0);
    Gl().glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    Gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Gl().glFinish();
    if (doubleBuffered) {
      // The bitmap still holds its initial zeros: glFinish completes the drawing in the back
      // buffer, and only SwapBuffers brings it to the DC.
      EXPECT_EQ(PixelAt(a.dc, 0, 0), 0u) << "the back buffer is not shown before the swap";
      EXPECT_TRUE(SwapBuffers(a.dc));
    }
    // First, middle and last rows and columns of the 20 x 10 bitmap, so a short or shifted copy
    // would be noticed.
    for (int y : {0, 5, 9})
      for (int x : {0, 10, 19}) {
        const uint32_t p = PixelAt(a.dc, x, y);
        EXPECT_TRUE(Near(p, 0xFF8000)) << std::hex << p << " at " << x << "," << y << " double " << doubleBuffered;
        EXPECT_EQ(p >> 24, 0u);
      }
    // Leaves no context current before deleting, so the next pass starts from the same state.
    EXPECT_TRUE(wglMakeCurrent(0, 0));
    EXPECT_TRUE(wglDeleteContext(rc));
  }
}

// Row order: the bottom row of the GL picture is the bitmap's bottom row.
TEST(WglLayer, OsMesaRowsRunTopDownOnTheBitmap) {
  BitmapDc a(16, 16);
  const PIXELFORMATDESCRIPTOR pfd = Descriptor(0x438);
  ASSERT_TRUE(SetPixelFormat(a.dc, ChoosePixelFormat(a.dc, &pfd), &pfd));
  HGLRC rc = wglCreateContext(a.dc);
  ASSERT_TRUE(wglMakeCurrent(a.dc, rc));
  const GlApi& gl = Gl();
  // The viewport covers the bitmap and both matrices are identities, so coordinates from -1 to 1
  // span it exactly, and y from -1 to 0 fills its lower eight rows.
  gl.glViewport(0, 0, 16, 16);
  gl.glClearColor(0, 0, 0, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadIdentity();
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  gl.glColor3f(0, 0, 1);
  gl.glBegin(GL_QUADS);  // the lower half of the picture
  gl.glVertex2f(-1, -1);
  gl.glVertex2f(1, -1);
  gl.glVertex2f(1, 0);
  gl.glVertex2f(-1, 0);
  gl.glEnd();
  gl.glFinish();
  // OpenGL counts rows from the bottom and the bitmap from the top, so the blue half must show in
  // row 15 and the clear colour in row 0; without the reversal the two would change places.
  EXPECT_TRUE(Near(PixelAt(a.dc, 8, 15), 0x0000FF));
  EXPECT_TRUE(Near(PixelAt(a.dc, 8, 0), 0x000000));
  wglMakeCurrent(0, 0);
  wglDeleteContext(rc);
}

}  // namespace
