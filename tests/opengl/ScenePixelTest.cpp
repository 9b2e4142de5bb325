// Scenes rendered by OSMesa into bitmaps, read back from the bitmaps'
// pixels. Each channel may differ from the exact value by kTolerance.
#include <math.h>

#include "GlApi.h"
#include "Render3dSupport.h"

using namespace gltest;

namespace {

const int kTolerance = 2;

// The pixel at (x, y), y from the top, as 0x00RRGGBB.
uint32_t PixelAt(HDC dc, int x, int y) {
  ZkDcSurface s;
  if (!ZkGetDcSurface(dc, &s)) return 0xFFFFFFFFu;
  const unsigned char* p = static_cast<const unsigned char*>(s.pixels) + y * s.stride + x * (s.bitsPerPixel / 8);
  const uint32_t value = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  ZkReleaseDcSurface(&s);
  return value;
}

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255); }

::testing::AssertionResult Near(uint32_t got, uint32_t want) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (abs(Channel(got, shift) - Channel(want, shift)) > kTolerance)
      return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
  return ::testing::AssertionSuccess();
}

// A bitmap of its own DIB section of 24 bits, which OSMesa cannot draw on
// single-buffered.
class DibDc {
 public:
  DibDc(int width, int height, int bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(0);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits_, 0, 0);
    old = SelectObject(dc, bitmap);
  }
  ~DibDc() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;

 private:
  void* bits_ = nullptr;
};

class ScenePixelTest : public SceneFixture {
 protected:
  void Quad(float z, float r, float g, float b, float x0, float x1) {
    const GlApi& gl = Gl();
    gl.glColor3f(r, g, b);
    gl.glBegin(GL_QUADS);
    gl.glVertex3f(x0, -50, z);
    gl.glVertex3f(x1, -50, z);
    gl.glVertex3f(x1, 50, z);
    gl.glVertex3f(x0, 50, z);
    gl.glEnd();
  }
  void Flush() { CallOn("s", "Scene3D::Flush(void)"); }
};

TEST_F(ScenePixelTest, ClearFillsTheBitmapWithTheClearColour) {
  BitmapDc target(40, 30);
  NewCanvas("c", target.dc, 40, 30);
  SceneContext* scene = NewScene("s");
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "c"), 0) << ErrorText;
  ASSERT_TRUE(scene->IsOpen());
  EXPECT_EQ(CallOn("s", "Scene3D::SetClearColor(number, number, number)", {Number(0.0), Number(0.5), Number(1.0)}), 0);
  EXPECT_EQ(CallOn("s", "Scene3D::Clear(void)"), 0);
  Flush();
  for (int y : {0, 15, 29})
    for (int x : {0, 20, 39}) EXPECT_TRUE(Near(PixelAt(target.dc, x, y), 0x0080FF)) << x << "," << y;
  VarRegister version;
  EXPECT_EQ(CallOn("s", "Scene3D::GetVersion(void)", {}, &version), 0);
  ASSERT_EQ(ResultTarget(version).GetDim(), 4);
  EXPECT_GT(ResultTarget(version)[2].GetLen(), 0);
  EXPECT_EQ(CallOn("s", "Scene3D::Close(void)"), 0);
  EXPECT_EQ(wglGetCurrentContext(), 0u);
  // Closed, with nothing current: four empty strings.
  EXPECT_EQ(CallOn("s", "Scene3D::GetVersion(void)", {}, &version), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ResultTarget(version)[i].GetLen(), 0) << i;
}

// The depth test: the near quad covers the far one whichever comes first.
TEST_F(ScenePixelTest, NearQuadHidesTheFarOneInBothOrders) {
  for (bool nearFirst : {false, true}) {
    BitmapDc target(64, 64);
    NewCanvas("c", target.dc, 64, 64);
    NewScene("s");
    ASSERT_EQ(CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "c"), 0) << ErrorText;
    CallOn("s", "Scene3D::SetViewPort(number, number, number, number)", {Number(0), Number(0), Number(64), Number(64)});
    CallOn("s", "Scene3D::SetClipping(number, number, number, number, number, number)",
           {Number(-100), Number(100), Number(-100), Number(100), Number(500), Number(2000)});
    CallOn("s", "Scene3D::Clear(void)");
    if (nearFirst) {
      Quad(100, 1, 0, 0, -50, 50);
      Quad(-100, 0, 1, 0, 0, 100);
    } else {
      Quad(-100, 0, 1, 0, 0, 100);
      Quad(100, 1, 0, 0, -50, 50);
    }
    Flush();
    // The overlap, the green part beside it, and the black corner.
    EXPECT_TRUE(Near(PixelAt(target.dc, 36, 32), 0xFF0000)) << nearFirst;
    EXPECT_TRUE(Near(PixelAt(target.dc, 44, 32), 0x00FF00)) << nearFirst;
    EXPECT_TRUE(Near(PixelAt(target.dc, 2, 2), 0x000000)) << nearFirst;
    CallOn("s", "Scene3D::Close(void)");
  }
}

// A lit sphere is brighter on the side toward the light; a new light
// colour reaches the picture only with SetLightPosition.
TEST_F(ScenePixelTest, LitSphereFacesTheLightAndNewColoursWaitForTheLight) {
  BitmapDc target(64, 64);
  NewCanvas("c", target.dc, 64, 64);
  SceneContext* scene = NewScene("s");
  ASSERT_NE(scene, nullptr);
  scene->lighting = 1;
  ASSERT_EQ(CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "c"), 0) << ErrorText;
  CallOn("s", "Scene3D::SetViewPort(number, number, number, number)", {Number(0), Number(0), Number(64), Number(64)});
  CallOn("s", "Scene3D::SetPerspective(number, number, number, number)", {Number(20), Number(1), Number(500), Number(2000)});
  CallOn("s", "Scene3D::SetLightPosition(number, number, number)", {Number(-1000), Number(0), Number(1000)});
  auto draw = [&] {
    CallOn("s", "Scene3D::Clear(void)");
    GLUquadric* q = Gl().gluNewQuadric();
    Gl().gluSphere(q, 120, 32, 32);
    Gl().gluDeleteQuadric(q);
    Flush();
  };
  draw();
  const uint32_t left = PixelAt(target.dc, 20, 32), right = PixelAt(target.dc, 44, 32);
  EXPECT_GT(Channel(left, 8), Channel(right, 8) + 20) << std::hex << left << " " << right;
  EXPECT_TRUE(Near(PixelAt(target.dc, 1, 1), 0x000000));
  // A red diffuse light: stored, not yet seen.
  CallOn("s", "Scene3D::SetDiffuseLightColor(number, number, number)", {Number(1), Number(0), Number(0)});
  draw();
  EXPECT_TRUE(Near(PixelAt(target.dc, 20, 32), left));
  CallOn("s", "Scene3D::SetLightPosition(number, number, number)", {Number(-1000), Number(0), Number(1000)});
  draw();
  const uint32_t redLeft = PixelAt(target.dc, 20, 32);
  EXPECT_GT(Channel(redLeft, 16), Channel(redLeft, 8) + 20) << std::hex << redLeft;
  CallOn("s", "Scene3D::Close(void)");
}

// Fog pulls a far quad toward the fog colour more than a near one.
TEST_F(ScenePixelTest, FogPullsFarObjectsTowardTheFogColour) {
  BitmapDc target(64, 64);
  NewCanvas("c", target.dc, 64, 64);
  NewScene("s");
  ASSERT_EQ(CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "c"), 0) << ErrorText;
  CallOn("s", "Scene3D::SetViewPort(number, number, number, number)", {Number(0), Number(0), Number(64), Number(64)});
  CallOn("s", "Scene3D::SetClipping(number, number, number, number, number, number)",
         {Number(-100), Number(100), Number(-100), Number(100), Number(500), Number(2000)});
  CallOn("s", "Scene3D::SetFogColor(number, number, number)", {Number(1), Number(1), Number(1)});
  CallOn("s", "Scene3D::EnableFog(boolean)", {Boolean(true)});
  CallOn("s", "Scene3D::Clear(void)");
  Quad(300, 0, 0, 1, -50, 0);    // 700 from the eye
  Quad(-700, 0, 0, 1, 0, 150);   // 1700 from the eye
  Flush();
  const uint32_t nearPixel = PixelAt(target.dc, 24, 32), farPixel = PixelAt(target.dc, 38, 32);
  EXPECT_GT(Channel(farPixel, 16), Channel(nearPixel, 16) + 40) << std::hex << nearPixel << " " << farPixel;
  EXPECT_LT(Channel(nearPixel, 16), 128);
  CallOn("s", "Scene3D::Close(void)");
}

// BindCanvas keeps the context's state (fog here) and resets only the
// viewport and the projection.
TEST_F(ScenePixelTest, BindCanvasMovesTheContextAndKeepsItsState) {
  BitmapDc first(32, 32), second(48, 16);
  NewCanvas("c1", first.dc, 32, 32);
  NewCanvas("c2", second.dc, 48, 16);
  SceneContext* scene = NewScene("s");
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "c1"), 0) << ErrorText;
  const HGLRC rc = scene->renderingContext;
  CallOn("s", "Scene3D::EnableFog(boolean)", {Boolean(true)});
  CallOn("s", "Scene3D::EnableLight(boolean)", {Boolean(true)});
  ASSERT_EQ(CallWith("s", "Scene3D::BindCanvas(refer object Canvas)", "c2"), 0) << ErrorText;
  EXPECT_EQ(scene->renderingContext, rc);
  EXPECT_EQ(scene->deviceContext, second.dc);
  EXPECT_EQ(wglGetCurrentDC(), second.dc);
  EXPECT_EQ(scene->client.right, 48);
  EXPECT_TRUE(Gl().glIsEnabled(GL_FOG));
  EXPECT_TRUE(Gl().glIsEnabled(GL_LIGHTING));
  GLint viewport[4];
  Gl().glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[1], 16 - 400);
  CallOn("s", "Scene3D::SetClearColor(number, number, number)", {Number(1), Number(1), Number(0)});
  CallOn("s", "Scene3D::Clear(void)");
  Flush();
  EXPECT_TRUE(Near(PixelAt(second.dc, 47, 15), 0xFFFF00));
  EXPECT_TRUE(Near(PixelAt(first.dc, 0, 0), 0x000000));
  // Released: open, unbound. The contexts current when BindCanvas ran
  // (the scene's own, on the first bitmap) are current again.
  EXPECT_EQ(CallOn("s", "Scene3D::FreeCanvas(void)"), 0);
  EXPECT_TRUE(scene->IsOpen());
  EXPECT_FALSE(scene->IsBound());
  EXPECT_EQ(wglGetCurrentContext(), rc);
  EXPECT_EQ(wglGetCurrentDC(), first.dc);
  EXPECT_EQ(CallOn("s", "Scene3D::Close(void)"), 0);
  EXPECT_FALSE(scene->IsOpen());
}

// A context that cannot be made current is deleted again: the scene is
// bound but not open, reports OGL_CANTBIND_DC with the system error, and
// the context current before stays current. (An information DC has a
// pixel format and gets a context, but has no pixels to render into.)
TEST_F(ScenePixelTest, OpenThatCannotMakeCurrentLeavesTheSceneClosed) {
  BitmapDc before(8, 8);
  NewCanvas("c0", before.dc, 8, 8);
  SceneContext* earlier = NewScene("t");
  ASSERT_NE(earlier, nullptr);
  ASSERT_EQ(CallWith("t", "Scene3D::OpenBitmap(refer object Canvas)", "c0"), 0) << ErrorText;
  HDC info = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(info, 0u);
  NewCanvas("c", info, 16, 16);
  SceneContext* scene = NewScene("s");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "c"), ErrorNumber("ERR_OGL_CANTBIND_DC"));
  EXPECT_EQ(ErrorText, " System error #50");
  EXPECT_FALSE(scene->IsOpen());
  EXPECT_TRUE(scene->IsBound());
  EXPECT_EQ(wglGetCurrentContext(), earlier->renderingContext);
  // Clear needs an open scene: nothing happens.
  EXPECT_EQ(CallOn("s", "Scene3D::Clear(void)"), 0);
  EXPECT_EQ(CallOn("t", "Scene3D::Close(void)"), 0);
  DeleteDC(info);
}

// Bitmaps of their own DIB sections, 32 and 24 bits and stored bottom-up,
// show the picture the right way up, single and double-buffered.
TEST_F(ScenePixelTest, DibSectionsOfEachDepthShowThePictureUpright) {
  for (int bits : {32, 24})
    for (bool doubleBuffered : {false, true}) {
      DibDc target(16, 16, bits);
      NewCanvas("c", target.dc, 16, 16);
      SceneContext* scene = NewScene("s");
      ASSERT_NE(scene, nullptr);
      scene->doubleBuffer = doubleBuffered;
      ASSERT_EQ(CallWith("s", "Scene3D::Open(refer object Canvas)", "c"), 0) << ErrorText << bits;
      const GlApi& gl = Gl();
      gl.glViewport(0, 0, 16, 16);
      gl.glClearColor(0, 0, 0, 1);
      gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      gl.glDisable(GL_DEPTH_TEST);
      gl.glMatrixMode(GL_PROJECTION);
      gl.glLoadIdentity();
      gl.glMatrixMode(GL_MODELVIEW);
      gl.glLoadIdentity();
      gl.glColor3f(0, 1, 0);
      gl.glBegin(GL_QUADS);  // the top half
      gl.glVertex2f(-1, 0);
      gl.glVertex2f(1, 0);
      gl.glVertex2f(1, 1);
      gl.glVertex2f(-1, 1);
      gl.glEnd();
      Flush();
      CallOn("s", "Scene3D::SwapBuffers(void)");
      EXPECT_TRUE(Near(PixelAt(target.dc, 8, 2), 0x00FF00)) << bits << " " << doubleBuffered;
      EXPECT_TRUE(Near(PixelAt(target.dc, 8, 13), 0x000000)) << bits << " " << doubleBuffered;
      CallOn("s", "Scene3D::Close(void)");
    }
}

// Destroying an open scene closes it: the contexts current before it
// opened are current again.
TEST_F(ScenePixelTest, DestroyingAnOpenSceneRestoresThePreviousContexts) {
  BitmapDc a(8, 8), b(8, 8);
  NewCanvas("ca", a.dc, 8, 8);
  NewCanvas("cb", b.dc, 8, 8);
  SceneContext* first = NewScene("t");
  ASSERT_EQ(CallWith("t", "Scene3D::OpenBitmap(refer object Canvas)", "ca"), 0) << ErrorText;
  NewScene("s");
  ASSERT_EQ(CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "cb"), 0) << ErrorText;
  EXPECT_NE(wglGetCurrentContext(), first->renderingContext);
  ASSERT_EQ(Run("s = 0;"), 0) << P->Err;
  EXPECT_EQ(wglGetCurrentContext(), first->renderingContext);
  EXPECT_EQ(wglGetCurrentDC(), a.dc);
  CallOn("t", "Scene3D::Close(void)");
}

}  // namespace

namespace {

class SceneMatrixTest : public ScenePixelTest {};

// GetMatrix on a real context: the identity right after opening, the
// translation after Translate, and the model-view matrix unchanged.
TEST_F(SceneMatrixTest, GetMatrixAnswersTheTransformsAfterTheViewer) {
  BitmapDc target(16, 16);
  NewCanvas("c", target.dc, 16, 16);
  NewScene("s");
  ASSERT_EQ(CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "c"), 0) << ErrorText;
  GLdouble before[16], after[16];
  const auto matrixOf = [&](double expected[4][4]) {
    VarRegister result;
    ASSERT_EQ(CallOn("s", "Scene3D::GetMatrix(void)", {}, &result), 0) << ErrorText;
    Variable& m = ResultTarget(result);
    ASSERT_EQ(m.GetDim(), 4);
    // The inverse of the viewer transform is computed in doubles, so the
    // product is exact to rounding only.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c].GetDoubleNumb(), expected[r][c], 1e-9) << r << "," << c;
  };
  double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  matrixOf(identity);
  CallOn("s", "Scene3D::Translate(number, number, number)", {Number(1), Number(2), Number(3)});
  Gl().glGetDoublev(GL_MODELVIEW_MATRIX, before);
  double moved[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}};
  matrixOf(moved);
  Gl().glGetDoublev(GL_MODELVIEW_MATRIX, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]) << i;
  // A new viewer drops the model transforms.
  CallOn("s", "Scene3D::SetViewerPos(number, number, number, number, number, number, number, number, number)",
         {Number(0), Number(500), Number(500), Number(0), Number(0), Number(0), Number(0), Number(1), Number(0)});
  matrixOf(identity);
  CallOn("s", "Scene3D::Close(void)");
}

// Opening an open scene closes it first: the previous contexts come back,
// and the second opening records them again as its own previous ones.
TEST_F(SceneMatrixTest, OpeningTwiceRestoresAndRecordsThePreviousContexts) {
  BitmapDc a(8, 8), b(8, 8);
  NewCanvas("ca", a.dc, 8, 8);
  NewCanvas("cb", b.dc, 8, 8);
  SceneContext* outer = NewScene("t");
  ASSERT_EQ(CallWith("t", "Scene3D::OpenBitmap(refer object Canvas)", "ca"), 0) << ErrorText;
  SceneContext* scene = NewScene("s");
  ASSERT_EQ(CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "cb"), 0) << ErrorText;
  const HGLRC first = scene->renderingContext;
  ASSERT_EQ(CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "cb"), 0) << ErrorText;
  EXPECT_NE(scene->renderingContext, first);
  EXPECT_EQ(scene->previousRenderingContext, outer->renderingContext);
  EXPECT_EQ(scene->previousDeviceContext, a.dc);
  EXPECT_FALSE(wglMakeCurrent(b.dc, first));  // the first context is gone
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CallOn("s", "Scene3D::Close(void)");
  EXPECT_EQ(wglGetCurrentContext(), outer->renderingContext);
  CallOn("t", "Scene3D::Close(void)");
}

}  // namespace
