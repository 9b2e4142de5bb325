// The drawing layer against pixman on 1024 x 768 32-bpp surfaces: solid
// fills, source copies, a raster operation (SRCINVERT; pixman has no raster
// operations, so its ADD operator stands in as a per-pixel combination of
// source and destination), nearest-pixel stretches from 512 x 384 and
// width-1 lines (a fan of 256 from the centre to the border, every octant;
// pixman draws no lines, so each is its one-pixel-wide quadrilateral as two
// aliased triangles).
// Prints milliseconds per operation and the ratio (layer / pixman).
#include <pixman.h>
#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>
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

  // The fan's end points: 64 along each side of the border.
  std::vector<POINT> ends;
  for (int i = 0; i < 64; ++i) {
    ends.push_back(POINT{i * (kWidth - 1) / 63, 0});
    ends.push_back(POINT{kWidth - 1, i * (kHeight - 1) / 63});
    ends.push_back(POINT{(kWidth - 1) - i * (kWidth - 1) / 63, kHeight - 1});
    ends.push_back(POINT{0, (kHeight - 1) - i * (kHeight - 1) / 63});
  }
  const POINT centre{kWidth / 2, kHeight / 2};
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(10, 200, 30));
  HGDIOBJ oldPen = SelectObject(dst.dc, pen);
  layer = MillisPerRun(runs, [&] {
    for (const POINT& e : ends) {
      MoveToEx(dst.dc, centre.x, centre.y, nullptr);
      LineTo(dst.dc, e.x, e.y);
    }
  });
  SelectObject(dst.dc, oldPen);
  DeleteObject(pen);
  std::vector<pixman_triangle_t> triangles;
  for (const POINT& e : ends) {
    // Pixel centres at +0.5; the quadrilateral is half a pixel to each side.
    double x0 = centre.x + 0.5, y0 = centre.y + 0.5, x1 = e.x + 0.5, y1 = e.y + 0.5;
    double dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
    double nx = -dy / length * 0.5, ny = dx / length * 0.5;
    auto at = [](double x, double y) {
      return pixman_point_fixed_t{pixman_double_to_fixed(x), pixman_double_to_fixed(y)};
    };
    pixman_point_fixed_t a = at(x0 + nx, y0 + ny), b = at(x0 - nx, y0 - ny), c = at(x1 - nx, y1 - ny),
                         d = at(x1 + nx, y1 + ny);
    triangles.push_back(pixman_triangle_t{a, b, c});
    triangles.push_back(pixman_triangle_t{a, c, d});
  }
  pixman_image_t* ink = pixman_image_create_solid_fill(&color);
  theirs = MillisPerRun(runs, [&] {
    pixman_composite_triangles(PIXMAN_OP_SRC, ink, pDst, PIXMAN_a1, 0, 0, 0, 0, int(triangles.size()),
                               triangles.data());
  });
  Report("width-1 lines (256)", layer, theirs);
  pixman_image_unref(ink);

  pixman_image_unref(pDst);
  pixman_image_unref(pSrc);
  pixman_image_unref(pSmall);
  DeleteObject(brush);
  return 0;
}
