#include "MedianCut.h"

#include <algorithm>
#include <memory>
#include <new>

namespace drawlib {
namespace {

// The arrays in box order: the red-sorted one, the green one, the blue one.
// The channel of each is the byte offset of that colour inside a pixel.
constexpr int kRed = 0, kGreen = 1, kBlue = 2;
constexpr uint32_t kChannelOffset[3] = {2, 1, 0};

struct Box {
  uint32_t start;        // first position in all three arrays
  uint32_t count;        // pixels in the box (the same in every array)
  uint32_t priority[3];  // per array: key spread x (count div 4 + 1)
};

class Cut {
 public:
  Cut(const uint8_t* pixels, uint32_t n) : pixels_(pixels), n_(n) {}

  bool Allocate() {
    for (auto& a : arrays_) {
      a.reset(new (std::nothrow) uint32_t[n_]);
      if (!a) return false;
    }
    return true;
  }

  uint8_t Key(uint32_t entry, int array) const { return pixels_[entry + kChannelOffset[array]]; }

  // Stable counting sort of src[0..count) by the channel of `array` into dst.
  void Sort(const uint32_t* src, uint32_t count, int array, uint32_t* dst) {
    uint32_t counters[257] = {};
    for (uint32_t i = 0; i < count; ++i) ++counters[Key(src[i], array) + 1];
    for (int k = 1; k < 257; ++k) counters[k] += counters[k - 1];
    for (uint32_t i = 0; i < count; ++i) dst[counters[Key(src[i], array)]++] = src[i];
  }

  uint32_t Priority(uint32_t start, uint32_t count, int array) const {
    if (count == 0) return 0;
    const uint32_t* a = arrays_[array].get() + start;
    uint32_t spread = static_cast<uint32_t>(Key(a[count - 1], array)) - Key(a[0], array);
    return spread * (count / 4 + 1);
  }

  void SetPriorities(Box& box) const {
    for (int a = 0; a < 3; ++a) box.priority[a] = Priority(box.start, box.count, a);
  }

  void FillStorageOrder(int32_t width, int32_t height) {
    uint32_t stride = (3u * width + 3u) & ~3u;
    uint32_t* b = arrays_[kBlue].get();
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) *b++ = y * stride + 3u * x;
    Sort(arrays_[kBlue].get(), n_, kRed, arrays_[kRed].get());
    Sort(arrays_[kRed].get(), n_, kGreen, arrays_[kGreen].get());
    Sort(arrays_[kGreen].get(), n_, kBlue, arrays_[kBlue].get());
  }

  static int SplitArray(const Box& box) {
    uint32_t r = box.priority[kRed], g = box.priority[kGreen], b = box.priority[kBlue];
    if (r > g && r > b) return kRed;
    if (g > r && g > b) return kGreen;
    return kBlue;
  }

  // Box `to` takes the upper half of `from`, which keeps the lower half.
  void Split(Box& from, Box& to) {
    int split = SplitArray(from);
    uint32_t n = from.count, half = n / 2;
    to.start = half == 0 ? from.start : from.start + half;
    to.count = half == 0 ? 0 : n - half;
    from.count = half;
    const uint32_t* sorted = arrays_[split].get();
    for (int a = 0; a < 3; ++a) {
      if (a == split) continue;
      uint32_t* target = arrays_[a].get();
      if (to.count) Sort(sorted + to.start, to.count, a, target + to.start);
      if (from.count) Sort(sorted + from.start, from.count, a, target + from.start);
    }
    SetPriorities(from);
    SetPriorities(to);
  }

  static uint32_t Largest(const Box& box) {
    return std::max(box.priority[0], std::max(box.priority[1], box.priority[2]));
  }

  // Mean colour of the box; an empty box shows the pixel at its start.
  uint32_t Colour(const Box& box) const {
    uint32_t channel[3];
    for (int a = 0; a < 3; ++a) {
      const uint32_t* list = arrays_[a].get() + box.start;
      if (box.count == 0) {
        channel[a] = Key(list[0], a);
        continue;
      }
      uint64_t sum = 0;  // 64 bits: 2^26 pixels of 255 pass 32
      for (uint32_t i = 0; i < box.count; ++i) sum += Key(list[i], a);
      channel[a] = static_cast<uint32_t>(sum / box.count);
    }
    return channel[kRed] | channel[kGreen] << 8 | channel[kBlue] << 16;
  }

  void Run(int32_t width, int32_t height, uint32_t colours[kMedianCutColours]) {
    Box boxes[kMedianCutColours] = {};
    FillStorageOrder(width, height);
    boxes[0].count = n_;
    SetPriorities(boxes[0]);
    int b = 0;
    for (int k = 1; k < kMedianCutColours; ++k) {
      Split(boxes[b], boxes[k]);
      b = 0;
      for (int i = 1; i <= k; ++i)
        if (Largest(boxes[i]) > Largest(boxes[b])) b = i;
    }
    for (int k = 0; k < kMedianCutColours; ++k) colours[k] = Colour(boxes[k]);
    std::sort(colours, colours + kMedianCutColours);
  }

 private:
  const uint8_t* pixels_;
  uint32_t n_;
  std::unique_ptr<uint32_t[]> arrays_[3];
};

}  // namespace

bool MedianCutColours(const uint8_t* pixels, int32_t width, int32_t height, uint32_t colours[kMedianCutColours]) {
  std::fill(colours, colours + kMedianCutColours, 0u);
  if (width <= 0 || height <= 0 || !pixels) return true;
  // Offsets and the pixel count stay in 32 bits: the last row's offset plus
  // its pixels must fit, and each array needs 4 bytes per pixel.
  uint64_t stride = (3ull * width + 3) & ~3ull;
  uint64_t n = static_cast<uint64_t>(width) * height;
  if (stride * height > 0xFFFFFFFFull || n > 0x3FFFFFFFull) return false;
  Cut cut(pixels, static_cast<uint32_t>(n));
  if (!cut.Allocate()) return false;
  cut.Run(width, height, colours);
  return true;
}

bool MedianCutPalette(const uint8_t* pixels, int32_t width, int32_t height, const uint32_t statics[kStaticColours],
                      uint32_t palette[kMedianCutPaletteSize]) {
  bool ok = MedianCutColours(pixels, width, height, palette);
  std::copy(statics, statics + kStaticColours, palette + kMedianCutColours);
  return ok;
}

}  // namespace drawlib
