// ColorIndexCache: the palette index of a colour, for one palette reduction.
//
// Reducing a picture to a palette asks for the index of every pixel's
// colour, and most pictures repeat few colours many times. The cache answers
// a colour that is exactly in the palette by binary search over the
// palette's colours sorted by value, and every other colour from the
// colours it has already been asked for, also kept sorted; only a colour
// met for the first time costs a nearest-colour query of the palette
// (GetNearestPaletteIndex of the palette-relative colour). Colours are
// COLORREF values 0x00bbggrr compared as unsigned numbers.
//
// The palette's colours live on the ordinary heap; the three cache arrays
// (colours in the order first asked, their answers, and positions into
// both sorted by colour) live on the run time's heap and double when full,
// starting at 1024 entries. A cache is built for one conversion and
// dropped at its end.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <vector>

namespace drawlib {

class ColorIndexCache {
 public:
  enum : uint32_t { kInitialCapacity = 1024 };

  // Over `count` colours in palette order and the GDI palette that answers
  // the nearest-colour queries (0: every colour not in the palette gets 0).
  ColorIndexCache(const COLORREF* colors, int count, HPALETTE palette);
  ~ColorIndexCache();
  ColorIndexCache(const ColorIndexCache&) = delete;
  ColorIndexCache& operator=(const ColorIndexCache&) = delete;

  // The palette index for the colour.
  int Lookup(COLORREF color);

  // Room of the cache arrays, colours cached and nearest-colour queries made.
  uint32_t Capacity() const { return capacity_; }
  uint32_t Count() const { return count_; }
  uint32_t Queries() const { return queries_; }
  // The palette positions ordered by colour value.
  const std::vector<int>& SortedPalette() const { return sortedPalette_; }

 private:
  bool FindInPalette(COLORREF color, int* index) const;
  bool FindInCache(COLORREF color, int* answer) const;
  // The position in the sorted cache index where the colour belongs.
  uint32_t CachePlace(COLORREF color) const;
  bool Grow();
  void SortPalette(int low, int high);

  HPALETTE palette_;
  std::vector<COLORREF> colors_;    // the palette's colours, palette order
  std::vector<int> sortedPalette_;  // 0 .. n-1 ordered by colour
  uint32_t capacity_ = 0;           // room of the three arrays below
  uint32_t count_ = 0;              // colours cached so far
  uint32_t queries_ = 0;            // nearest-colour queries made
  COLORREF* cached_ = nullptr;      // colours asked for, in the order first asked
  int32_t* answers_ = nullptr;      // the index found for each of them
  uint32_t* sortedCache_ = nullptr; // positions into both, ordered by colour
};

}  // namespace drawlib
