// Reading the hit records of selection mode and placing the pick window.
#include <gtest/gtest.h>

#include "SelectionHits.h"

namespace {

using namespace render3d;

TEST(SelectionHits, RecordsInBufferOrder) {
  const uint32_t buffer[] = {2, 0, 0xFFFFFFFFu, 7, 9, 0, 0x80000000u, 0x80000000u};
  std::vector<SelectionHit> hits = ReadSelectionHits(buffer, 8, 2);
  ASSERT_EQ(2u, hits.size());
  EXPECT_EQ((std::vector<int32_t>{7, 9}), hits[0].Names);
  EXPECT_EQ(0.0f, hits[0].MinDepth);
  EXPECT_EQ(static_cast<float>(4294967295.0 / 2147483648.0), hits[0].MaxDepth);
  EXPECT_TRUE(hits[1].Names.empty());
  EXPECT_EQ(1.0f, hits[1].MinDepth);
  EXPECT_EQ(1.0f, hits[1].MaxDepth);
}

TEST(SelectionHits, OverflowAndRunawayRecordsReadNothingPastTheBuffer) {
  const uint32_t buffer[] = {1, 0, 0, 5, 1000, 0, 0};
  EXPECT_TRUE(ReadSelectionHits(buffer, 7, -1).empty());
  EXPECT_TRUE(ReadSelectionHits(buffer, 7, 0).empty());
  // The second record claims 1000 names: the reading stops after the first.
  std::vector<SelectionHit> hits = ReadSelectionHits(buffer, 7, 2);
  ASSERT_EQ(1u, hits.size());
  EXPECT_EQ(std::vector<int32_t>{5}, hits[0].Names);
  // A record header cut off by the end of the buffer.
  EXPECT_EQ(1u, ReadSelectionHits(buffer, 5, 2).size());
}

TEST(SelectionHits, PickCentreHalvesTowardZero) {
  const struct {
    int32_t x, y, w, h, bottom;
    double cx, cy;
  } cases[] = {
      {100, 50, 10, 10, 400, 95, 345},
      {100, 50, 5, 3, 400, 98, 349},
      {0, 0, 1, 1, 300, 0, 300},
      {10, 10, -3, -3, 100, 11, 91},
  };
  for (const auto& c : cases) {
    double cx, cy;
    PickCentre(c.x, c.y, c.w, c.h, c.bottom, &cx, &cy);
    EXPECT_EQ(c.cx, cx);
    EXPECT_EQ(c.cy, cy);
  }
}

}  // namespace
