// Control points of the NURBS curves and surfaces.
#include <gtest/gtest.h>

#include "NurbsNet.h"

namespace {

using namespace render3d;

TEST(NurbsNet, KnotCountsAreFourMoreThanPoints) {
  EXPECT_TRUE(KnotsFit(8, 4));
  EXPECT_FALSE(KnotsFit(7, 4));
  EXPECT_FALSE(KnotsFit(9, 4));
}

TEST(NurbsNet, CurvePointsOfThePlaneLieAtZeroZ) {
  const float x[] = {1, 2}, y[] = {3, 4}, z[] = {5, 6};
  EXPECT_EQ((std::vector<float>{1, 3, 0, 2, 4, 0}), CurveControlPoints(x, y, nullptr, 2));
  EXPECT_EQ((std::vector<float>{1, 3, 5, 2, 4, 6}), CurveControlPoints(x, y, z, 2));
}

TEST(NurbsNet, SurfaceRowsStartWithTheLastYValue) {
  // ns = 2, nt = 3; heights row j for y value j.
  const float x[] = {10, 20}, y[] = {1, 2, 3};
  const float heights[] = {100, 101, 200, 201, 300, 301};
  std::vector<float> net = SurfaceControlNet(x, 2, y, 3, heights);
  const std::vector<float> expected = {
      10, 300, 3, 20, 301, 3,  // row 0: y value 3
      10, 200, 2, 20, 201, 2,  //
      10, 100, 1, 20, 101, 1,  // row 2: y value 1
  };
  EXPECT_EQ(expected, net);
  EXPECT_TRUE(SurfaceControlNet(x, 0, y, 3, heights).empty());
}

}  // namespace
