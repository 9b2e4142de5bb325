// The drawing methods on a real off-screen context: what they paint,
// read back through Scene3D::GetDIBits (blue, green, red, bottom row
// first). Every channel is compared within kTolerance, since rasterising
// and colour conversion may round by a step.
#include <stdlib.h>

#include <memory>

#include "GlApi.h"
#include "Render3dSupport.h"

namespace {

// Draws through the Scene3D handlers into a 64 x 64 bitmap and checks single pixels of the result.
// SetUp opens the scene on the bitmap and sets a projection with one unit per pixel, so scene
// coordinates can be used directly as pixel positions. A test draws, calls Read to copy the image
// into pixels_, then looks at it with At and Near; drawing after Read needs another Read. Picking
// and NURBS errors are tested on the same real context, because their results come from OpenGL and
// GLU themselves.
const int kSide = 64;
const int kTolerance = 2;

// Channels are ints, so the difference of two of them can be negative, which Near needs before it
// takes the absolute value.
struct Rgb {
  int r, g, b;
};

class DrawPixels : public gltest::SceneFixture {
 protected:
  // The order matters: the canvas is built on the bitmap's device context, OpenBitmap needs the
  // canvas, and the matrix calls below need the context that opening makes current.
  void SetUp() override {
    SceneFixture::SetUp();
    bitmap_.reset(new gltest::BitmapDc(kSide, kSide));
    scene_ = NewScene("s");
    ASSERT_NE(nullptr, scene_);
    NewCanvas("c", bitmap_->dc, kSide, kSide);
    CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "c");
    ASSERT_TRUE(scene_->IsOpen() && scene_->IsBound());
    // A script class that answers size and pixels from plain members, so a test makes a bitmap by
    // setting w, h and bits.
    ASSERT_EQ(0, Run("class FakeBmp { w; h; bits; };"
                     "new FakeBmp::GetWidth(void) = <| return .w; |>;"
                     "new FakeBmp::GetHeight(void) = <| return .h; |>;"
                     "new FakeBmp::GetDIBits(void) = <| return .bits; |>;"))
        << P->Err;
    // One scene unit per pixel, z from -100 (far) to 100 (near).
    const GlApi& gl = Gl();
    gl.glViewport(0, 0, kSide, kSide);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glOrtho(0, kSide, 0, kSide, -100, 100);
    // Leaves the modelview matrix selected and at identity, so the tests' coordinates go through
    // the projection alone.
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    Clear(0, 0, 0);
  }
  void TearDown() override {
    // The scene is closed while the device context it draws on still exists; the bitmap goes after
    // it.
    CallOn("s", "Scene3D::Close(void)");
    bitmap_.reset();
    SceneFixture::TearDown();
  }

  void Clear(double r, double g, double b) {
    CallOn("s", "Scene3D::SetClearColor(number, number, number)",
           {gltest::Number(r), gltest::Number(g), gltest::Number(b)});
    CallOn("s", "Scene3D::Clear(void)");
  }
  void Colour(double r, double g, double b) {
    CallOn("s", "Scene3D::SetColor(number, number, number, number)",
           {gltest::Number(r), gltest::Number(g), gltest::Number(b), gltest::Number(1)});
  }
  // The handler on the scene with the named globals as its arguments.
  uint16_t CallGlobals(const char* signature, std::vector<const char*> globals, VarRegister* result = nullptr) {
    std::vector<VarRegister> regs;
    // Room for the arguments and the scene is taken first, so no register is moved while the list
    // is filled.
    regs.reserve(globals.size() + 1);
    for (const char* g : globals) regs.emplace_back(&Global(g));
    // Handlers find their arguments first and the object they are called on last.
    regs.emplace_back(&Global("s"));
    VarRegister own;
    return Call(signature, result ? *result : own, regs.data(), static_cast<int>(regs.size()));
  }
  // A quad in the plane z from (x0, y0) to (x1, y1), facing the viewer.
  void Quad(float x0, float y0, float x1, float y1, float z) {
    char line[256];
    // The corners run counter-clockwise as seen from +z: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    // The four normals point the same way. Each call replaces the globals p and n.
    snprintf(line, sizeof line, "global p = << %g,%g,%g, %g,%g,%g, %g,%g,%g, %g,%g,%g >>;"
             "global n = << 0,0,1, 0,0,1, 0,0,1, 0,0,1 >>;", x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z);
    ASSERT_EQ(0, Run(line)) << P->Err;
    EXPECT_EQ(0, CallGlobals("Scene3D::Quads(refer object Vector, refer object Vector)", {"p", "n"}));
  }
  // Reads the whole image back.
  void Read() {
    VarRegister result;
    ASSERT_EQ(0, CallOn("s", "Scene3D::GetDIBits(number, number, int, int)",
                        {gltest::Number(0), gltest::Number(0), gltest::Integer(kSide), gltest::Integer(kSide)},
                        &result));
    Variable& bits = ResultTarget(result);
    // 64 * 64 * 3 = 12288 bytes. At relies on this packing when it works out an offset.
    ASSERT_EQ(kSide * kSide * 3, bits.GetLen());
    // Copied, because the result register ends with this method.
    pixels_.assign(bits.GetData(), bits.GetData() + bits.GetLen());
  }
  Rgb At(int x, int y) const {
    // Pixel (1, 2) starts at byte (2 * 64 + 1) * 3 = 387. The bytes are read as unsigned, so that
    // 255 does not become -1, and are turned from blue, green, red into Rgb order.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pixels_.data()) + (y * kSide + x) * 3;
    return {p[2], p[1], p[0]};
  }
  static bool Near(Rgb a, Rgb b) {
    return abs(a.r - b.r) <= kTolerance && abs(a.g - b.g) <= kTolerance && abs(a.b - b.b) <= kTolerance;
  }

  std::unique_ptr<gltest::BitmapDc> bitmap_;
  SceneContext* scene_ = nullptr;
  std::string pixels_;
};

TEST_F(DrawPixels, TheClearColourEverywhere) {
  Clear(0.2, 0.4, 0.6);
  Read();
  // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) ASSERT_TRUE(Near({51, 102, 153}, At(x, y))) << x << "," << y;
}

TEST_F(DrawPixels, TheNearQuadHidesTheFarOneInBothOrders) {
  for (bool nearFirst : {false, true}) {
    // The second round needs the depths reset as well as the colours, or its quads would be tested
    // against those of the first.
    Clear(0, 0, 0);
    for (int k = 0; k < 2; ++k) {
      // True in the first pass when near goes first and in the second when it does not, so each
      // round draws both quads once, in opposite orders.
      if ((k == 0) == nearFirst) {
        Colour(1, 0, 0);
        Quad(10, 10, 40, 40, 10);
      } else {
        Colour(0, 1, 0);
        Quad(20, 20, 50, 50, -10);
      }
    }
    Read();
    // The quads share 20 to 40, so (30, 30) lies in both, (15, 15) in the red one, (45, 45) in the
    // green one and (5, 55) in neither.
    EXPECT_TRUE(Near({255, 0, 0}, At(30, 30))) << "overlap, near first " << nearFirst;
    EXPECT_TRUE(Near({255, 0, 0}, At(15, 15))) << nearFirst;
    EXPECT_TRUE(Near({0, 255, 0}, At(45, 45))) << nearFirst;
    EXPECT_TRUE(Near({0, 0, 0}, At(5, 55))) << nearFirst;
  }
}

TEST_F(DrawPixels, AFilledSphereCoversItsDiscAWiredOneLeavesTheBackground) {
  Colour(1, 1, 1);
  const std::vector<Variable> sphere = {gltest::Number(32), gltest::Number(32), gltest::Number(0), gltest::Number(20),
                                        gltest::Integer(12)};
  EXPECT_EQ(0, CallOn("s", "Scene3D::Sphere(number, number, number, number, int)", sphere));
  Read();
  EXPECT_TRUE(Near({255, 255, 255}, At(32, 32)));
  EXPECT_TRUE(Near({0, 0, 0}, At(2, 2)));
  // Answers the painted share of a disc of radius 18. That is smaller than the sphere's 20 because
  // flat facets cut into the outline: a 12-sided one comes in to about 20 * cos 15 degrees = 19.3.
  auto paintedInDisc = [&] {
    int painted = 0, inside = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if ((x - 32) * (x - 32) + (y - 32) * (y - 32) < 18 * 18) {
          ++inside;
          painted += At(x, y).r > 128;
        }
    // The cast keeps this from being an integer division, which would give 0 for any partly
    // painted disc.
    return static_cast<double>(painted) / inside;
  };
  EXPECT_EQ(1.0, paintedInDisc());

  // Set on the native scene directly. The same sphere must now paint some of the disc, but less
  // than half.
  scene_->wired = 1;
  Clear(0, 0, 0);
  EXPECT_EQ(0, CallOn("s", "Scene3D::Sphere(number, number, number, number, int)", sphere));
  Read();
  EXPECT_LT(paintedInDisc(), 0.5);
  EXPECT_GT(paintedInDisc(), 0.0);
}

TEST_F(DrawPixels, PutBitmapShowsItsBottomLeftPixelThere) {
  ASSERT_EQ(0, Run("global b = instance FakeBmp(); b.w = 2; b.h = 2; global x = 10; global y = 20; global z = 0;"));
  // Blue, green, red, bottom row first: blue bottom left, white elsewhere.
  Variable& bits = Global("b")("bits");
  // 2 x 2 pixels of three bytes. Each row is 6 bytes and the next follows at once, with no padding
  // to a multiple of 4.
  bits.Init(ZV_STRING, 12);
  const unsigned char bytes[12] = {255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  memcpy(bits.GetData(), bytes, 12);
  VarRegister result;
  EXPECT_EQ(0, CallGlobals("Scene3D::PutBitmap(number, number, number, refer object MBmp)", {"x", "y", "z", "b"},
                           &result));
  const unsigned char* answer = reinterpret_cast<const unsigned char*>(ResultTarget(result).GetData());
  ASSERT_NE(nullptr, answer);
  // The returned string has its channels swapped: the blue pixel 255, 0, 0 comes back as 0, 0, 255
  // in red, green, blue order.
  EXPECT_EQ(0, answer[0]);
  EXPECT_EQ(0, answer[1]);
  EXPECT_EQ(255, answer[2]);
  Read();
  EXPECT_TRUE(Near({0, 0, 255}, At(10, 20)));
  EXPECT_TRUE(Near({255, 255, 255}, At(11, 21)));
  // The bitmap covers two pixels each way from (10, 20), so (12, 22) is the first one beyond its
  // far corner.
  EXPECT_TRUE(Near({0, 0, 0}, At(12, 22)));
}

TEST_F(DrawPixels, DrawBitmapStandsUprightTintedByTheColour) {
  // 8 x 8: the bottom four rows white, the top four black.
  ASSERT_EQ(0, Run("global b = instance FakeBmp(); b.w = 8; b.h = 8; global x = 10; global y = 10; global z = 0;"));
  Variable& bits = Global("b")("bits");
  bits.Init(ZV_STRING, 8 * 8 * 3);
  memset(bits.GetData(), 0, 8 * 8 * 3);
  // Rows start at the bottom, so the first 8 * 4 * 3 = 96 bytes are the lower half. If the image
  // were drawn upside down, both checks inside it would fail.
  memset(bits.GetData(), 255, 8 * 4 * 3);
  Colour(1, 0, 0);
  EXPECT_EQ(0, CallGlobals("Scene3D::DrawBitmap(number, number, number, refer object MBmp)", {"x", "y", "z", "b"}));
  Read();
  EXPECT_TRUE(Near({255, 0, 0}, At(13, 11)));  // white, tinted red
  EXPECT_TRUE(Near({0, 0, 0}, At(13, 16)));    // the black top half
  EXPECT_TRUE(Near({0, 0, 0}, At(30, 30)));
}

TEST_F(DrawPixels, APickOverANamedQuadGivesItsNames) {
  // A frustum whose plane z = -2 shows scene x, y 0 .. 128 as pixels 0 .. 64.
  const float box[6] = {0, kSide, kSide, 0, 1, 3};  // left, right, top, bottom, near, far
  // With the near plane at 1, the plane at distance 2 shows twice the 64 units, so the quad from
  // 20 to 60 covers pixels 10 to 30.
  for (int i = 0; i < 6; ++i) scene_->clipping[i] = box[i];
  auto pick = [&](int x, int y, Variable* hits) {
    CallOn("s", "Scene3D::InitNameStack(void)");
    EXPECT_EQ(0, CallOn("s", "Scene3D::BeginSelection(int, int, int, int)",
                        {gltest::Integer(x), gltest::Integer(y), gltest::Integer(2), gltest::Integer(2)}));
    // The name has to be on the stack while the quad is drawn, since a hit reports the names
    // present at that moment.
    CallOn("s", "Scene3D::PushName(int)", {gltest::Integer(7)});
    Quad(20, 20, 60, 60, -2);
    CallOn("s", "Scene3D::PopName(void)");
    VarRegister result;
    EXPECT_EQ(0, CallOn("s", "Scene3D::EndSelection(void)", {}, &result));
    *hits = ResultTarget(result);
  };
  Variable hits;
  // The y passed in counts from the top and half the region size is taken off: x is 20 - 1 = 19
  // and y is 64 - 44 - 1 = 19.
  pick(20, kSide - 20, &hits);  // centre (19, 19): on the quad (pixels 10 .. 30)
  ASSERT_EQ(ZV_VECTOR, hits.GetType());
  ASSERT_EQ(1, hits.GetDim());
  // A hit is a vector of three: its list of names, the lowest depth and the highest.
  ASSERT_EQ(1, hits[0][0].GetDim());
  EXPECT_EQ(7, hits[0][0][0].GetLongNumb());
  // At distance 2 between planes 1 and 3 the window depth is 3 / (3 - 1) * (1 - 1 / 2) = 0.75. The
  // quad is parallel to the screen, so both depths are the same.
  const float low = hits[0][1].GetFloatNumb(), high = hits[0][2].GetFloatNumb();
  EXPECT_NEAR(1.5, low, 0.01);  // window depth 0.75, divided by 2^31
  EXPECT_NEAR(1.5, high, 0.01);

  pick(60, 10, &hits);  // centre (59, 53): nothing there
  ASSERT_EQ(ZV_VECTOR, hits.GetType());
  // A miss answers a vector with no elements, not an empty variable.
  EXPECT_EQ(0, hits.GetDim());
}

TEST_F(DrawPixels, NothingIsDrawnOrReadOnAClosedScene) {
  CallOn("s", "Scene3D::Close(void)");
  VarRegister result;
  // Reading from a closed scene is no error: the handler answers 0 and leaves the result empty.
  EXPECT_EQ(0, CallOn("s", "Scene3D::GetDIBits(number, number, int, int)",
                      {gltest::Number(0), gltest::Number(0), gltest::Integer(1), gltest::Integer(2)}, &result));
  EXPECT_EQ(ZV_EMPTY, ResultTarget(result).GetType());
  // Leaves the thread with no current context, so GenList has nowhere to make a list and must
  // answer 0.
  wglMakeCurrent(0, 0);
  VarRegister list;
  EXPECT_EQ(0, CallOn("s", "Scene3D::GenList(void)", {}, &list));
  EXPECT_EQ(0, ResultTarget(list).GetLongNumb());
}

}  // namespace

namespace {

// Adds nothing to the fixture; it groups the tests that need the real GLU under a name of their
// own.
class NurbsOnContext : public DrawPixels {};

TEST_F(NurbsOnContext, GlusComplaintArrivesAsTheNurbsErrorWithItsText) {
  // Four points with eight knots pass the count rule, so the curve reaches GLU, which objects to
  // the first knot falling from 1 to 0.
  ASSERT_EQ(0, Run("global x = << 0.0, 10.0, 20.0, 30.0 >>; global y = << 0.0, 30.0, 30.0, 0.0 >>;"
                   "global k = << 1.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0 >>;"))
      << P->Err;
  const char* curve = "Scene3D::SplineCurve2D(refer object Vector, refer object Vector, refer object Vector)";
  EXPECT_EQ(ErrorNumber("ERR_OGL_NURBS_ERROR"), CallGlobals(curve, {"x", "y", "k"}));
  // GLU's own text of its decreasing-knots error, exactly.
  EXPECT_EQ(reinterpret_cast<const char*>(gluErrorString(GLU_NURBS_ERROR4)), ErrorText);
  EXPECT_EQ("decreasing knot sequence knot", ErrorText);
  // A proper Bezier arc draws without complaint.
  ASSERT_EQ(0, Run("k = << 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0 >>;")) << P->Err;
  EXPECT_EQ(0, CallGlobals(curve, {"x", "y", "k"}));
}

}  // namespace
