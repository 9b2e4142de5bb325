/*
 * Answers a colour in up to three steps: a search of the palette's positions, sorted once by the
 * constructor, then a search of the answers kept so far, then a query to GDI whose result is kept.
 * New colours and answers are only appended; just their position is inserted into the sorted
 * array, so both stay in step without moving. With fewer than three entries either search is a
 * plain scan and needs no order.
 */
#include "ColorIndexCache.h"

#include <string.h>

#include "ZelkHeap.h"

namespace drawlib {

namespace {
// Palette-relative: the query matches the palette's own entries.
constexpr COLORREF kPaletteRelative = 0x02000000u;
}  // namespace

// The colours are copied, while the palette handle is only held and not deleted here. If one of
// the three blocks cannot be had, capacity_ stays 0 and Lookup still answers, but keeps nothing.
ColorIndexCache::ColorIndexCache(const COLORREF* colors, int count, HPALETTE palette)
    : palette_(palette) {
  if (count < 0) count = 0;
  colors_.assign(colors, colors + count);
  sortedPalette_.resize(count);
  for (int i = 0; i < count; ++i) sortedPalette_[i] = i;
  if (count > 2) SortPalette(0, count - 1);
  cached_ = static_cast<COLORREF*>(HMALLOC(kInitialCapacity * sizeof(COLORREF)));
  answers_ = static_cast<int32_t*>(HMALLOC(kInitialCapacity * sizeof(int32_t)));
  sortedCache_ = static_cast<uint32_t*>(HMALLOC(kInitialCapacity * sizeof(uint32_t)));
  if (cached_ && answers_ && sortedCache_) capacity_ = kInitialCapacity;
}

ColorIndexCache::~ColorIndexCache() {
  HDELETE(cached_);
  HDELETE(answers_);
  HDELETE(sortedCache_);
}

// Hoare's partition around the colour of the middle element; the lower part
// recursively, the upper part in the loop, so the depth stays small for the
// usual palettes.
void ColorIndexCache::SortPalette(int low, int high) {
  while (low < high) {
    COLORREF pivot = colors_[sortedPalette_[low + (high - low) / 2]];
    int i = low, j = high;
    while (i <= j) {
      while (colors_[sortedPalette_[i]] < pivot) ++i;
      while (colors_[sortedPalette_[j]] > pivot) --j;
      if (i <= j) {
        int t = sortedPalette_[i];
        sortedPalette_[i] = sortedPalette_[j];
        sortedPalette_[j] = t;
        ++i;
        --j;
      }
    }
    if (low < j) SortPalette(low, j);
    low = i;
  }
}

// For a colour that occurs twice, the short scan gives its first position, but the binary search
// gives whichever of them it meets.
bool ColorIndexCache::FindInPalette(COLORREF color, int* index) const {
  int n = int(colors_.size());
  if (n < 3) {
    for (int i = 0; i < n; ++i) {
      if (colors_[i] == color) {
        *index = i;
        return true;
      }
    }
    return false;
  }
  int low = 0, high = n - 1;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    COLORREF c = colors_[sortedPalette_[mid]];
    if (c == color) {
      *index = sortedPalette_[mid];
      return true;
    }
    if (c < color) low = mid + 1;
    else high = mid - 1;
  }
  return false;
}

bool ColorIndexCache::FindInCache(COLORREF color, int* answer) const {
  if (count_ < 3) {
    for (uint32_t i = 0; i < count_; ++i) {
      if (cached_[i] == color) {
        *answer = answers_[i];
        return true;
      }
    }
    return false;
  }
  uint32_t place = CachePlace(color);
  // The place equals count_ when every cached colour is smaller, so the bound is tested before the
  // array is read.
  if (place < count_ && cached_[sortedCache_[place]] == color) {
    *answer = answers_[sortedCache_[place]];
    return true;
  }
  return false;
}

uint32_t ColorIndexCache::CachePlace(COLORREF color) const {
  uint32_t low = 0, high = count_;
  while (low < high) {
    uint32_t mid = low + (high - low) / 2;
    if (cached_[sortedCache_[mid]] < color) low = mid + 1;
    else high = mid;
  }
  return low;
}

bool ColorIndexCache::Grow() {
  if (capacity_ == 0 || capacity_ > (1u << 28)) return false;
  uint32_t room = capacity_ * 2;
  auto* cached = static_cast<COLORREF*>(HREALLOC(cached_, int(room * sizeof(COLORREF))));
  if (!cached) return false;
  // Each pointer is stored as soon as its block has been resized, and capacity_ rises only after
  // all three, so a failure midway leaves usable arrays of the old capacity.
  cached_ = cached;
  auto* answers = static_cast<int32_t*>(HREALLOC(answers_, int(room * sizeof(int32_t))));
  if (!answers) return false;
  answers_ = answers;
  auto* sorted = static_cast<uint32_t*>(HREALLOC(sortedCache_, int(room * sizeof(uint32_t))));
  if (!sorted) return false;
  sortedCache_ = sorted;
  capacity_ = room;
  return true;
}

int ColorIndexCache::Lookup(COLORREF color) {
  int index;
  if (FindInPalette(color, &index)) return index;
  if (FindInCache(color, &index)) return index;
  int answer = 0;
  if (palette_) {
    ++queries_;
    UINT nearest = GetNearestPaletteIndex(palette_, color | kPaletteRelative);
    answer = nearest == CLR_INVALID ? 0 : int(nearest);
  }
  // Without room (the heap refused) the answer is still right, only not kept.
  if (count_ == capacity_ && !Grow()) return answer;
  uint32_t place = CachePlace(color);
  cached_[count_] = color;
  answers_[count_] = answer;
  // With colours 30, 10, 20 cached, the sorted positions are 1, 2, 0; adding 15 gives place 1 and
  // the order 1, 3, 2, 0.
  memmove(sortedCache_ + place + 1, sortedCache_ + place, (count_ - place) * sizeof(uint32_t));
  sortedCache_[place] = count_;
  ++count_;
  return answer;
}

}  // namespace drawlib
