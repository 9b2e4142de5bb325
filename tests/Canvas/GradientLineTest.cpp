// The gradient line's pixels and the cut of long polylines into runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "GradientStepper.h"
#include "PolylineRuns.h"

namespace {

// One plotted point with its colour. Equality takes in all three fields, so the tables below check
// the order and colour of the plotted points as well as their places.
struct Pixel {
  int32_t x, y;
  COLORREF rgb;
  bool operator==(const Pixel& o) const { return x == o.x && y == o.y && rgb == o.rgb; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Pixel.
// Colours print in hex, and the stream is put back to decimal for whatever follows.
void PrintTo(const Pixel& p, std::ostream* out) {
  *out << "(" << p.x << "," << p.y << ",0x" << std::hex << p.rgb << std::dec << ")";
}

// Runs the line walker and keeps each callback in call order, repeats of a place included. It also
// checks that the returned count equals the number of callbacks; being an EXPECT, a mismatch still
// hands the pixels to the caller.
std::vector<Pixel> Walk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF c1, COLORREF c2) {
  std::vector<Pixel> out;
  int32_t n = drawlib::WalkGradientLine(x1, y1, x2, y2, c1, c2,
                                        [&](int32_t x, int32_t y, COLORREF rgb) { out.push_back({x, y, rgb}); });
  EXPECT_EQ(int32_t(out.size()), n);
  return out;
}

// The number of pixels is the largest difference among x, y and the colour channels: 4 for the
// first case, 5 for the line from (2,5) to (0,0). The end point is left out, except that equal
// ends and colours still give one pixel. Where a channel leads, as with green going 0 to 4 over
// one x step, the same place is plotted several times.
TEST(GradientLine, PixelTables) {
  const struct {
    const char* what;
    int32_t x1, y1, x2, y2;
    COLORREF c1, c2;
    std::vector<Pixel> pixels;
  } cases[] = {
      {"red runs 0 to 2 over four pixels", 0, 0, 4, 0, 0x000000, 0x000002,
       {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 2}}},
      {"one colour, x dominant", 0, 0, 5, 2, 0x123456, 0x123456,
       {{0, 0, 0x123456}, {1, 1, 0x123456}, {2, 1, 0x123456}, {3, 2, 0x123456}, {4, 2, 0x123456}}},
      {"y dominant, going up and left", 2, 5, 0, 0, 0x000000, 0x000000,
       {{2, 5, 0}, {1, 4, 0}, {1, 3, 0}, {0, 2, 0}, {0, 1, 0}}},
      {"equal ends and colours: one pixel", 7, 9, 7, 9, 0x00ABCDEF, 0x00ABCDEF, {{7, 9, 0xABCDEF}}},
      {"the top byte is dropped", 0, 0, 1, 0, 0x02FFFFFF, 0x02FFFFFF, {{0, 0, 0xFFFFFF}}},
      {"green dominates, x follows", 0, 0, 1, 0, 0x000000, 0x000400,
       {{0, 0, 0x000000}, {1, 0, 0x000100}, {1, 0, 0x000200}, {1, 0, 0x000300}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pixels, Walk(c.x1, c.y1, c.x2, c.y2, c.c1, c.c2)) << c.what;
}

// Red has to change by 255 while x changes by 2, so red sets the step count and rises by one per
// pixel. Steps 0 to 62 fall on x 0, 63 to 190 on x 1 and 191 to 254 on x 2, which gives the counts
// 63, 128 and 64. The end colour 255 itself is not reached.
TEST(GradientLine, RedDominatingOverTwoPixelsMakes255Steps) {
  std::vector<Pixel> pixels = Walk(0, 0, 2, 0, 0x000000, 0x0000FF);
  ASSERT_EQ(255u, pixels.size());
  // The last colour written at each x stays.
  COLORREF last[3] = {0, 0, 0};
  int count[3] = {0, 0, 0};
  for (const Pixel& p : pixels) {
    ASSERT_EQ(0, p.y);
    // Both bounds must hold before x is used as an index into the three-element arrays.
    ASSERT_GE(p.x, 0);
    ASSERT_LE(p.x, 2);
    last[p.x] = p.rgb;
    ++count[p.x];
  }
  EXPECT_EQ(COLORREF(62), last[0]);
  EXPECT_EQ(COLORREF(190), last[1]);
  EXPECT_EQ(COLORREF(254), last[2]);
  EXPECT_EQ(63, count[0]);
  EXPECT_EQ(128, count[1]);
  EXPECT_EQ(64, count[2]);
}

// The order is x, y, red, green, blue, with red in the low byte of a COLORREF. For 0x030302 red
// differs by 2 but green and blue by 3, so green wins the tie. Distances count without sign: -9 in
// x still loses to 255 in red.
TEST(GradientLine, TiesGoToTheEarlierDimension) {
  const struct {
    int32_t x2, y2;
    COLORREF c2;
    drawlib::GradientStepper::Dimension dominant;
  } cases[] = {
      {3, 3, 0x030303, drawlib::GradientStepper::kX},
      {2, 3, 0x030303, drawlib::GradientStepper::kY},
      {2, 2, 0x030303, drawlib::GradientStepper::kRed},
      {2, 2, 0x030302, drawlib::GradientStepper::kGreen},
      {2, 2, 0x030202, drawlib::GradientStepper::kBlue},
      {-9, 0, 0xFFFFFF, drawlib::GradientStepper::kRed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.dominant, drawlib::GradientStepper(0, 0, c.x2, c.y2, 0, c.c2).Dominant()) << c.x2 << "," << c.y2;
}

// The point (-10000,-10000) is skipped and the end at x -9998 is not drawn, leaving only x -9999.
// Through the check in Walk, the returned count must leave out the skipped point too.
TEST(GradientLine, PenUpPointIsNotPlotted) {
  std::vector<Pixel> pixels = Walk(-10000, -10000, -9998, -10000, 0, 0);
  EXPECT_EQ((std::vector<Pixel>{{-9999, -10000, 0}}), pixels);
}

// The x distance is 4,000,000,000, more than a signed 32-bit value can hold. After 1000 steps x
// must have moved by exactly 1000, while y, due to change by 1 over the whole line, has not moved
// yet.
TEST(GradientLine, FarApartEndsDoNotOverflowTheTerms) {
  drawlib::GradientStepper s(-2000000000, 0, 2000000000, 1, 0, 0);
  EXPECT_EQ(drawlib::GradientStepper::kX, s.Dominant());
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(s.Step());
  EXPECT_EQ(-2000000000 + 1000, s.X());
  EXPECT_EQ(0, s.Y());
}

// On the Windows 9x family a run holds at most 1360 points, and neighbouring runs share a point so
// that no segment is lost. For 3000 points the runs start at 0, 1359 and 2718, and the last holds
// 282. With 2719 points the second run ends exactly on the last point, so no one-point run
// follows. NT takes the line whole.
TEST(PolylineRuns, CutTable) {
  using Runs = std::vector<drawlib::PolylineRun>;
  const struct {
    int32_t points;
    uint32_t platform;
    Runs runs;
  } cases[] = {
      {0, VER_PLATFORM_WIN32_WINDOWS, {}},
      {2, VER_PLATFORM_WIN32_WINDOWS, {{0, 2}}},
      {1360, VER_PLATFORM_WIN32_WINDOWS, {{0, 1360}}},
      {1361, VER_PLATFORM_WIN32_WINDOWS, {{0, 1360}, {1359, 2}}},
      {3000, VER_PLATFORM_WIN32_WINDOWS, {{0, 1360}, {1359, 1360}, {2718, 282}}},
      {2719, VER_PLATFORM_WIN32_WINDOWS, {{0, 1360}, {1359, 1360}}},
      {3000, VER_PLATFORM_WIN32_NT, {{0, 3000}}},
  };
  for (const auto& c : cases) {
    Runs got = drawlib::PolylineRuns(c.points, c.platform);
    ASSERT_EQ(c.runs.size(), got.size()) << c.points;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(c.runs[i].first, got[i].first) << c.points << " run " << i;
      EXPECT_EQ(c.runs[i].count, got[i].count) << c.points << " run " << i;
    }
    // Every segment lies in some run: each run starts where the last ended.
    for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i - 1].first + got[i - 1].count - 1, got[i].first);
    // An empty result has no back(), and zero points give just that.
    if (!got.empty()) {
      EXPECT_EQ(c.points, got.back().first + got.back().count);
    }
  }
}

// The family is set twice in one test, so an answer remembered from the first call would fail the
// second check. NT is the family left set afterwards.
TEST(PolylineRuns, FollowsTheReportedFamily) {
  ASSERT_TRUE(ZkSetVersionPlatform(VER_PLATFORM_WIN32_WINDOWS));
  EXPECT_EQ(uint32_t(VER_PLATFORM_WIN32_WINDOWS), drawlib::CurrentPlatformFamily());
  ASSERT_TRUE(ZkSetVersionPlatform(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(uint32_t(VER_PLATFORM_WIN32_NT), drawlib::CurrentPlatformFamily());
}

}  // namespace
