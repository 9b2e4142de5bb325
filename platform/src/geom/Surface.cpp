// The shared 32-bpp pixel store.
#include "platform/zksurface.h"

#include <algorithm>
#include <cstdio>

namespace zk {

// Holds a width by height block of 32-bit pixels that can be filled, resized and written out as a
// PPM image. Negative sizes become 0, giving an empty surface.
Surface::Surface(int width, int height, uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, fill) {}

void Surface::Fill(const RECT& r, uint32_t pixel) {
  int left = std::max<int>(r.left, 0), top = std::max<int>(r.top, 0);
  int right = std::min<int>(r.right, width_), bottom = std::min<int>(r.bottom, height_);
  // The max keeps the range from running backwards when right lies before left.
  for (int y = top; y < bottom; ++y) std::fill(Row(y) + left, Row(y) + std::max(left, right), pixel);
}

void Surface::Resize(int width, int height, uint32_t fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // With an unchanged size the pixels stay and fill is ignored.
  if (width == width_ && height == height_) return;
  std::vector<uint32_t> next(static_cast<size_t>(width) * height, fill);
  int keep_w = std::min(width, width_), keep_h = std::min(height, height_);
  // Rows go one by one because the row length changes: growing from width 4 to 6, row 1 must start
  // at index 6.
  for (int y = 0; y < keep_h; ++y)
    std::copy(Row(y), Row(y) + keep_w, next.data() + static_cast<size_t>(y) * width);
  // Size and pixels change only now, so a failed allocation above leaves the surface intact.
  // Earlier pixel pointers become invalid.
  pixels_.swap(next);
  width_ = width;
  height_ = height;
}

bool Surface::WritePpm(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", width_, height_);
  std::vector<unsigned char> row(static_cast<size_t>(width_) * 3);
  bool ok = true;
  for (int y = 0; y < height_ && ok; ++y) {
    const uint32_t* src = Row(y);
    for (int x = 0; x < width_; ++x) {
      // 0x00112233 is written as bytes 11, 22, 33; the top byte is dropped.
      row[x * 3] = static_cast<unsigned char>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(src[x]);
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // fclose comes first so the file is closed even after a failed write, and its own flush errors
  // count too.
  return std::fclose(f) == 0 && ok;
}

}  // namespace zk
