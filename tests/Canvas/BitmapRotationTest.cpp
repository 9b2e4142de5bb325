// Turning and mirroring of 24-bit pixel blocks: the rounding, the target
// frames of the turns, the cut-out, and where each source pixel lands.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "BitmapRotation.h"

using namespace drawlib;

namespace {

// A picture whose pixel at (column c, row r) is blue = r * 16 + c + 1,
// green 0x80, red 0x40, so that a black target pixel reads as id 0.
std::vector<BYTE> Picture(int32_t width, int32_t height) {
  std::vector<BYTE> bytes;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) bytes.insert(bytes.end(), {BYTE(r * 16 + c + 1), 0x80, 0x40});
  return bytes;
}

// The ids of a block row by row; -1 for a pixel that is neither black nor
// a whole source pixel.
std::vector<int> Ids(const std::vector<BYTE>& bytes) {
  std::vector<int> ids;
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    bool black = bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 0;
    bool whole = bytes[i] != 0 && bytes[i + 1] == 0x80 && bytes[i + 2] == 0x40;
    ids.push_back(black ? 0 : whole ? bytes[i] : -1);
  }
  return ids;
}

int Id(int column, int row) { return row * 16 + column + 1; }

TEST(BitmapRotationTest, RoundsHalfAwayFromZero) {
  const struct {
    double value;
    int32_t rounded;
  } cases[] = {
      {2.5, 3},   {-2.5, -3},      {0.5, 1},           {-0.5, -1},         {2.4999, 2},
      {-2.4999, -2}, {0.0, 0},     {0.9999999999999998, 1}, {1e300, INT32_MAX}, {-1e300, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rounded, RoundHalfAway(c.value)) << c.value;
}

TEST(BitmapRotationTest, TurnByZeroKeepsThePicture) {
  for (auto size : {std::pair<int, int>{3, 3}, {4, 2}, {5, 1}}) {
    std::vector<BYTE> picture = Picture(size.first, size.second);
    PixelBlock turned = RotateInPlace(picture.data(), size.first, size.second, 0);
    EXPECT_EQ(size.first, turned.width);
    EXPECT_EQ(size.second, turned.height);
    EXPECT_EQ(picture, turned.bytes);
  }
}

TEST(BitmapRotationTest, QuarterTurnInPlaceKeepsTheSizeAndBlackensWhatFallsOutside) {
  // 4 x 2 about (2, 1): target (x, y) takes column 3 - y of row x - 1.
  std::vector<BYTE> picture = Picture(4, 2);
  PixelBlock turned = RotateInPlace(picture.data(), 4, 2, M_PI / 2);
  ASSERT_EQ(4, turned.width);
  ASSERT_EQ(2, turned.height);
  EXPECT_EQ((std::vector<int>{0, Id(3, 0), Id(3, 1), 0,  //
                              0, Id(2, 0), Id(2, 1), 0}),
            Ids(turned.bytes));
}

TEST(BitmapRotationTest, TurnedFrames) {
  const struct {
    int32_t width, height, x, y;
    double angle;
    double frameWidth, frameHeight;
    int32_t centreX, centreY;
  } cases[] = {
      {4, 2, 2, 1, 0, 4, 2, 2, 1},
      // The box is symmetric about the centre, so an odd size grows.
      {5, 3, 2, 1, 0, 6, 4, 3, 2},
      {4, 2, 2, 1, M_PI / 2, 2, 4, 1, 2},
      {4, 4, 2, 2, M_PI / 4, 5, 5, 2, 2},
      {4, 2, 0, 0, M_PI, 8, 4, 4, 2},
  };
  for (const auto& c : cases) {
    TurnFrame frame = TurnedFrame(c.width, c.height, c.x, c.y, c.angle);
    EXPECT_EQ(c.frameWidth, frame.width) << c.width << "x" << c.height << " " << c.angle;
    EXPECT_EQ(c.frameHeight, frame.height) << c.width << "x" << c.height << " " << c.angle;
    EXPECT_EQ(c.centreX, frame.centreX) << c.width << "x" << c.height << " " << c.angle;
    EXPECT_EQ(c.centreY, frame.centreY) << c.width << "x" << c.height << " " << c.angle;
  }
}

TEST(BitmapRotationTest, QuarterTurnAboutTheMiddleFillsTheTurnedFrame) {
  // 4 x 2 about (2, 1) into 2 x 4 centred (1, 2): target (x, y) takes
  // column 4 - y of row x; row 0 would need column 4 and stays black.
  std::vector<BYTE> picture = Picture(4, 2);
  PixelBlock turned;
  ASSERT_TRUE(RotateAbout(picture.data(), 4, 2, 2, 1, M_PI / 2, &turned));
  ASSERT_EQ(2, turned.width);
  ASSERT_EQ(4, turned.height);
  EXPECT_EQ((std::vector<int>{0, 0,                 //
                              Id(3, 0), Id(3, 1),  //
                              Id(2, 0), Id(2, 1),  //
                              Id(1, 0), Id(1, 1)}),
            Ids(turned.bytes));
}

TEST(BitmapRotationTest, AFarCentreIsRefusedInsteadOfAllocated) {
  std::vector<BYTE> picture = Picture(4, 2);
  PixelBlock turned;
  turned.width = 7;
  EXPECT_FALSE(RotateAbout(picture.data(), 4, 2, 100000, 100000, 0.5, &turned));
  EXPECT_FALSE(RotateAbout(picture.data(), 4, 2, INT32_MAX, INT32_MIN, 0, &turned));
  EXPECT_EQ(7, turned.width);
}

TEST(BitmapRotationTest, RectanglesInsideThePicture) {
  const struct {
    RECT rect;
    bool inside;
  } cases[] = {
      {{0, 0, 4, 3}, true},  {{1, 1, 2, 2}, true},   {{3, 2, 4, 3}, true},
      {{-1, 0, 2, 2}, false}, {{0, -1, 2, 2}, false}, {{0, 0, 5, 3}, false},
      {{0, 0, 4, 4}, false},  {{2, 0, 2, 3}, false},  {{0, 2, 4, 1}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.inside, RectInside(c.rect, 4, 3))
        << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
}

TEST(BitmapRotationTest, CutOutTakesTheRowsAndColumnsOfTheRectangle) {
  std::vector<BYTE> picture = Picture(4, 3);
  PixelBlock part = CutOut(picture.data(), 4, RECT{1, 1, 4, 3});
  ASSERT_EQ(3, part.width);
  ASSERT_EQ(2, part.height);
  EXPECT_EQ((std::vector<int>{Id(1, 1), Id(2, 1), Id(3, 1), Id(1, 2), Id(2, 2), Id(3, 2)}), Ids(part.bytes));
}

TEST(BitmapRotationTest, MirrorAcrossAVerticalLineSwapsLeftAndRight) {
  // Any vertical line gives the same picture: the target is the box of the
  // mirrored corners.
  for (double x : {1.0, 1.5, 7.0}) {
    std::vector<BYTE> picture = Picture(3, 2);
    PixelBlock flipped;
    ASSERT_TRUE(FlipPixels(picture.data(), 3, 2, x, 0, x, 1, &flipped));
    ASSERT_EQ(3, flipped.width);
    ASSERT_EQ(2, flipped.height);
    EXPECT_EQ((std::vector<int>{Id(2, 0), Id(1, 0), Id(0, 0), Id(2, 1), Id(1, 1), Id(0, 1)}), Ids(flipped.bytes))
        << x;
  }
}

TEST(BitmapRotationTest, MirrorAcrossAHorizontalLineSwapsTheRows) {
  std::vector<BYTE> picture = Picture(2, 3);
  PixelBlock flipped;
  ASSERT_TRUE(FlipPixels(picture.data(), 2, 3, 0, 1, 5, 1, &flipped));
  ASSERT_EQ(2, flipped.width);
  ASSERT_EQ(3, flipped.height);
  EXPECT_EQ((std::vector<int>{Id(0, 2), Id(1, 2), Id(0, 1), Id(1, 1), Id(0, 0), Id(1, 0)}), Ids(flipped.bytes));
}

TEST(BitmapRotationTest, MirrorAcrossTheDiagonalTransposes) {
  std::vector<BYTE> picture = Picture(3, 2);
  PixelBlock flipped;
  ASSERT_TRUE(FlipPixels(picture.data(), 3, 2, 0, 0, 1, 1, &flipped));
  ASSERT_EQ(2, flipped.width);
  ASSERT_EQ(3, flipped.height);
  EXPECT_EQ((std::vector<int>{Id(0, 0), Id(0, 1),  //
                              Id(1, 0), Id(1, 1),  //
                              Id(2, 0), Id(2, 1)}),
            Ids(flipped.bytes));
}

TEST(BitmapRotationTest, MirrorNeedsTwoDistinctPoints) {
  std::vector<BYTE> picture = Picture(3, 2);
  PixelBlock flipped;
  flipped.width = 9;
  EXPECT_FALSE(FlipPixels(picture.data(), 3, 2, 1, 1, 1, 1, &flipped));
  EXPECT_EQ(9, flipped.width);
}

}  // namespace
