// The drawing layer against pixman on 1024 x 768 32-bpp surfaces: solid
// fills, source copies, a raster operation (SRCINVERT; pixman has no raster
// operations, so its ADD operator stands in as a per-pixel combination of
// source and destination) and nearest-pixel stretches from 512 x 384.
// Prints milliseconds per operation and the ratio (layer / pixman).
#include <pixman.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

double MillisPerRun(int runs, const std::function<void()>& body) {
  body();  // warm up
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) body();
  std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / runs;
}

// A 32-bpp top-down DIB section in a memory DC.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  uint32_t* bits = nullptr;
  Canvas(int w, int h) {
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = w;
    bih.biHeight = -h;
    bih.biPlanes = 1;
    bih.biBitCount = 32;
    void* p = nullptr;
    bitmap = CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS, &p, 0, 0);
    bits = static_cast<uint32_t*>(p);
    dc = CreateCompatibleDC(0);
    SelectObject(dc, bitmap);
    for (int i = 0; i < w * h; ++i) bits[i] = uint32_t(i * 2654435761u) & 0x00FFFFFFu;
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

void Report(const char* what, double layer, double pixman) {
  std::printf("%-28s layer %8.3f ms   pixman %8.3f ms   ratio %6.2f\n", what, layer, pixman, layer / pixman);
}

}  // namespace

int main() {
  Canvas dst(kWidth, kHeight), src(kWidth, kHeight), small(kWidth / 2, kHeight / 2);
  pixman_image_t* pDst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dst.bits, kWidth * 4);
  pixman_image_t* pSrc = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, src.bits, kWidth * 4);
  pixman_image_t* pSmall =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth / 2, kHeight / 2, small.bits, kWidth * 2);
  const int runs = 20;

  HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
  SelectObject(dst.dc, brush);
  double layer = MillisPerRun(runs, [&] { PatBlt(dst.dc, 0, 0, kWidth, kHeight, PATCOPY); });
  pixman_color_t color = {0x0A0A, 0xC8C8, 0x1E1E, 0xFFFF};
  pixman_rectangle16_t all = {0, 0, kWidth, kHeight};
  double theirs = MillisPerRun(runs, [&] { pixman_image_fill_rectangles(PIXMAN_OP_SRC, pDst, &color, 1, &all); });
  Report("solid fill", layer, theirs);

  layer = MillisPerRun(runs, [&] { BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, SRCCOPY); });
  theirs = MillisPerRun(runs, [&] {
    pixman_image_composite32(PIXMAN_OP_SRC, pSrc, nullptr, pDst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  });
  Report("SRCCOPY blit", layer, theirs);

  layer = MillisPerRun(runs, [&] { BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, SRCINVERT); });
  theirs = MillisPerRun(runs, [&] {
    pixman_image_composite32(PIXMAN_OP_ADD, pSrc, nullptr, pDst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  });
  Report("SRCINVERT blit (pixman ADD)", layer, theirs);

  layer = MillisPerRun(runs, [&] {
    StretchBlt(dst.dc, 0, 0, kWidth, kHeight, small.dc, 0, 0, kWidth / 2, kHeight / 2, SRCCOPY);
  });
  pixman_transform_t scale;
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(pSmall, &scale);
  pixman_image_set_filter(pSmall, PIXMAN_FILTER_NEAREST, nullptr, 0);
  theirs = MillisPerRun(runs, [&] {
    pixman_image_composite32(PIXMAN_OP_SRC, pSmall, nullptr, pDst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  });
  Report("nearest StretchBlt x2", layer, theirs);

  pixman_image_unref(pDst);
  pixman_image_unref(pSrc);
  pixman_image_unref(pSmall);
  DeleteObject(brush);
  return 0;
}
