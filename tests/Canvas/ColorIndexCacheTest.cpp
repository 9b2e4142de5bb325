// The palette index of a colour during a palette reduction: exact palette
// colours by search, others by one nearest-colour query each, remembered in
// a cache that grows by doubling.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <vector>

#include "ColorIndexCache.h"

using drawlib::ColorIndexCache;

namespace {

// Checks colour lookups against a real palette handle built from the same colours the cache is
// given. PaletteOf makes that handle, and the tests delete it once they are done with the cache.
// Besides the answers, the tests watch the cache's counters for queries, entries and capacity,
// which show whether an answer came from the palette search, a nearest-colour query or the cache.
HPALETTE PaletteOf(const std::vector<COLORREF>& colours) {
  // LOGPALETTE already contains one entry, so the block has room for one more than needed and is
  // valid for an empty list too.
  std::vector<BYTE> block(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
  log->palVersion = 0x300;
  log->palNumEntries = WORD(colours.size());
  for (size_t i = 0; i < colours.size(); ++i)
    log->palPalEntry[i] = {GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i]), 0};
  return CreatePalette(log);
}

// 16 colours, not in order of value.
const std::vector<COLORREF> kSixteen = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

}  // namespace

TEST(ColorIndexCache, PaletteColoursAreFoundWithoutAQuery) {
  HPALETTE pal = PaletteOf(kSixteen);
  ColorIndexCache cache(kSixteen.data(), int(kSixteen.size()), pal);
  // The sorted list holds palette indices, not colours, ordered by the colour they point to. That
  // is how a search by value can still answer the original position, such as 11 for 0xFFFF00.
  const auto& sorted = cache.SortedPalette();
  ASSERT_EQ(sorted.size(), kSixteen.size());
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LT(kSixteen[sorted[i - 1]], kSixteen[sorted[i]]);
  for (size_t i = 0; i < kSixteen.size(); ++i) EXPECT_EQ(cache.Lookup(kSixteen[i]), int(i));
  EXPECT_EQ(cache.Queries(), 0u);
  EXPECT_EQ(cache.Count(), 0u);
  // The capacity is 1024 from the start, even though exact palette colours never enter the cache.
  EXPECT_EQ(cache.Capacity(), 1024u);
  DeleteObject(pal);
}

TEST(ColorIndexCache, SmallPalettesAreComparedInTurn) {
  // Covers palettes of one and two colours. 0xF0F0F0 is 15 per channel away from white and 240
  // from black, so it answers 1; with a single entry even a black request answers 0.
  const struct {
    std::vector<COLORREF> colours;
    COLORREF asked;
    int answer;
  } cases[] = {
      {{0x000000, 0xFFFFFF}, 0xFFFFFF, 1},
      {{0x000000, 0xFFFFFF}, 0x000000, 0},
      {{0x000000, 0xFFFFFF}, 0xF0F0F0, 1},  // nearest
      {{0x000000, 0xFFFFFF}, 0x101010, 0},
      {{0x0000FF}, 0x000000, 0},
      {{0x00FF00, 0x00FF00}, 0x00FF00, 0},  // the same colour twice: either index
  };
  for (const auto& c : cases) {
    HPALETTE pal = PaletteOf(c.colours);
    ColorIndexCache cache(c.colours.data(), int(c.colours.size()), pal);
    EXPECT_EQ(cache.Lookup(c.asked), c.answer) << std::hex << c.asked;
    DeleteObject(pal);
  }
}

TEST(ColorIndexCache, FiveThousandColoursGrowTheCacheTo8192AndMatchTheNearestQuery) {
  HPALETTE pal = PaletteOf(kSixteen);
  ColorIndexCache cache(kSixteen.data(), int(kSixteen.size()), pal);
  std::set<COLORREF> palette(kSixteen.begin(), kSixteen.end());
  std::vector<COLORREF> asked;
  // Distinct colours none of which is in the palette, in a scattered order.
  for (uint32_t i = 0; asked.size() < 5000; ++i) {
    // Multiplying by an odd number modulo 2^24 maps different i to different colours, so there are
    // no repeats. The first value, 0 for i = 0, is black and is skipped as a palette colour.
    COLORREF c = (i * 2654435761u) & 0x00FFFFFF;
    if (!palette.count(c)) asked.push_back(c);
  }
  ASSERT_EQ(std::set<COLORREF>(asked.begin(), asked.end()).size(), 5000u);
  std::vector<uint32_t> capacities;
  for (COLORREF c : asked) {
    // The 0x02000000 top byte is the PALETTERGB form of a colour. The second pass below asks with
    // the plain value and expects the same index.
    EXPECT_EQ(cache.Lookup(c), int(GetNearestPaletteIndex(pal, c | 0x02000000))) << std::hex << c;
    // Notes the capacity only when it changes, so the list records each growth step once: 5000
    // entries do not fit in 4096, which makes 8192 the last.
    if (capacities.empty() || capacities.back() != cache.Capacity()) capacities.push_back(cache.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{1024, 2048, 4096, 8192}));
  EXPECT_EQ(cache.Count(), 5000u);
  // One query per new colour; the second pass must leave this number unchanged.
  EXPECT_EQ(cache.Queries(), 5000u);
  // Asked again, every colour comes from the cache.
  for (COLORREF c : asked) EXPECT_EQ(cache.Lookup(c), int(GetNearestPaletteIndex(pal, c)));
  EXPECT_EQ(cache.Queries(), 5000u);
  EXPECT_EQ(cache.Count(), 5000u);
  DeleteObject(pal);
}

TEST(ColorIndexCache, WithoutAPaletteHandleEveryOtherColourIsZero) {
  ColorIndexCache cache(kSixteen.data(), int(kSixteen.size()), 0);
  // White is in the palette and is found at index 15 by the search, which needs no handle. Any
  // other colour would need a query, so without a handle it answers 0 and the query count stays 0.
  EXPECT_EQ(cache.Lookup(0xFFFFFF), 15);
  EXPECT_EQ(cache.Lookup(0x123456), 0);
  EXPECT_EQ(cache.Queries(), 0u);
  // A null colour pointer is accepted together with a count of 0.
  ColorIndexCache empty(nullptr, 0, 0);
  EXPECT_EQ(empty.Lookup(0x123456), 0);
}
