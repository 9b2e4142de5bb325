// zksurface.h: the layer's pixel store, shared by windows and drawing.
//
// A Surface is a 32-bit-per-pixel image, rows top-down, each pixel a 32-bit
// word 0x00RRGGBB, so that in memory a row is the bytes B, G, R, 0 per pixel:
// the layout of a top-down 32-bpp DIB, which lets bitmaps, window contents and
// X images share rows without conversion. (A COLORREF is 0x00BBGGRR; convert
// with ColorRefToPixel / PixelToColorRef.) The top byte is kept as 0.
//
// Each top-level window owns one Surface, memory bitmaps own theirs, and the
// presenter copies damaged rectangles of a window's surface to its X window.
// A Surface is not thread-safe by itself: whoever shares one between threads
// holds its mutex (Lock()) while reading or writing pixels.
#ifndef ZELK_PLATFORM_ZKSURFACE_H
#define ZELK_PLATFORM_ZKSURFACE_H

#include "platform/wingeom.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zk {

inline uint32_t ColorRefToPixel(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF PixelToColorRef(uint32_t p) {
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

class Surface {
 public:
  Surface() = default;
  // A surface of the given size (negative sizes count as 0), filled with
  // `fill`.
  Surface(int width, int height, uint32_t fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Contains(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }

  // Row y (0 <= y < Height()); Width() pixels.
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint32_t* Row(int y) const {
    return pixels_.data() + static_cast<size_t>(y) * width_;
  }
  uint32_t* Data() { return pixels_.data(); }
  const uint32_t* Data() const { return pixels_.data(); }

  // Pixel access that ignores (Set) or answers `outside` (Get) for places
  // off the surface.
  uint32_t Get(int x, int y, uint32_t outside = 0) const {
    return Contains(x, y) ? Row(y)[x] : outside;
  }
  void Set(int x, int y, uint32_t pixel) {
    if (Contains(x, y)) Row(y)[x] = pixel;
  }

  // Fills the part of `r` that lies on the surface.
  void Fill(const RECT& r, uint32_t pixel);

  // New size; the overlapping top-left part keeps its pixels, new ones get
  // `fill`.
  void Resize(int width, int height, uint32_t fill = 0);

  // Binary PPM (P6), for test dumps; false when the file cannot be written.
  bool WritePpm(const std::string& path) const;

  std::mutex& Lock() const { return lock_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  mutable std::mutex lock_;
};

}  // namespace zk

#endif
