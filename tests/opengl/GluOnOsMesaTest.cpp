// GLU calls OpenGL by symbol, not through the module's table: these
// symbols must resolve to the off-screen renderer's entry points, or a
// GLU solid would paint nothing on an off-screen scene. A GLU sphere on a
// bare off-screen context shows it.
#include <gtest/gtest.h>

#include <GL/osmesa.h>
#include <GL/glu.h>

#include <vector>

namespace {

TEST(GluOnOsMesa, ASphereFromGluPaintsTheOffScreenPixels) {
  const int side = 64;
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
  ASSERT_NE(nullptr, context);
  std::vector<unsigned char> pixels(side * side * 4, 0);
  ASSERT_TRUE(OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, side, side));

  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1, 1, 1);
  GLUquadric* quadric = gluNewQuadric();
  ASSERT_NE(nullptr, quadric);
  gluQuadricDrawStyle(quadric, GLU_FILL);
  gluSphere(quadric, 0.5, 16, 16);
  gluDeleteQuadric(quadric);
  glFinish();

  // B, G, R, A: the centre is white, a corner keeps the clear colour.
  const unsigned char* centre = &pixels[(side / 2 * side + side / 2) * 4];
  const unsigned char* corner = &pixels[0];
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(255, centre[k]) << "channel " << k;
    EXPECT_EQ(0, corner[k]) << "channel " << k;
  }
  OSMesaDestroyContext(context);
}

}  // namespace
