// What the icon and cursor tests share: ICO and CUR files built byte by
// byte from a description of their images, the reading of a file back, and
// the colour of a bitmap's pixel as the drawing layer shows it.
#pragma once

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "MBmp.h"
#include "PackedDib.h"
#include "platform/winfileio.h"

namespace icontest {

// One image of a test file, W x H at 1, 4, 8 or 24 bits.
struct Image {
  int w = 0, h = 0;
  int bits = 4;
  std::vector<COLORREF> table;               // the colour table
  std::function<uint32_t(int, int)> pixel;   // (x, y) from the top: an index, or 0x00bbggrr at 24 bits
  std::function<bool(int, int)> clear;       // the mask bit: true where the background shows
  uint16_t word4 = 0, word6 = 0;             // planes and bit count, or a cursor's hot spot
};

inline void Put16(std::vector<BYTE>& v, size_t at, uint32_t x) {
  v[at] = BYTE(x);
  v[at + 1] = BYTE(x >> 8);
}
inline void Put32(std::vector<BYTE>& v, size_t at, uint32_t x) {
  Put16(v, at, x);
  Put16(v, at + 2, x >> 16);
}
inline uint32_t Get16(const std::vector<BYTE>& v, size_t at) { return v[at] | v[at + 1] << 8; }
inline uint32_t Get32(const std::vector<BYTE>& v, size_t at) { return Get16(v, at) | Get16(v, at + 2) << 16; }

// The image data: header with height 2 x H, table, colour rows, mask rows,
// both bottom-up and padded to 32 bits.
inline std::vector<BYTE> ImageData(const Image& image) {
  const uint32_t row = drawlib::DibRowBytes(image.w, image.bits);
  const uint32_t maskRow = (image.w + 31) / 32 * 4;
  std::vector<BYTE> data(40 + image.table.size() * 4 + row * image.h + maskRow * image.h, 0);
  Put32(data, 0, 40);
  Put32(data, 4, image.w);
  Put32(data, 8, 2 * image.h);
  Put16(data, 12, 1);
  Put16(data, 14, image.bits);
  if (image.table.size() != drawlib::ColorsForBitCount(image.bits)) Put32(data, 32, uint32_t(image.table.size()));
  for (size_t i = 0; i < image.table.size(); ++i) {
    data[40 + 4 * i] = GetBValue(image.table[i]);
    data[41 + 4 * i] = GetGValue(image.table[i]);
    data[42 + 4 * i] = GetRValue(image.table[i]);
  }
  const size_t rows = 40 + image.table.size() * 4, mask = rows + row * image.h;
  for (int y = 0; y < image.h; ++y) {
    BYTE* r = data.data() + rows + (image.h - 1 - y) * row;
    BYTE* m = data.data() + mask + (image.h - 1 - y) * maskRow;
    for (int x = 0; x < image.w; ++x) {
      uint32_t p = image.pixel ? image.pixel(x, y) : 0;
      switch (image.bits) {
        case 1: r[x / 8] |= BYTE((p & 1) << (7 - x % 8)); break;
        case 4: r[x / 2] |= BYTE((p & 15) << (x % 2 ? 0 : 4)); break;
        case 8: r[x] = BYTE(p); break;
        default: r[3 * x] = BYTE(p >> 16), r[3 * x + 1] = BYTE(p >> 8), r[3 * x + 2] = BYTE(p); break;
      }
      if (image.clear && image.clear(x, y)) m[x / 8] |= BYTE(0x80 >> (x % 8));
    }
  }
  return data;
}

// A whole file of the type (1 icon, 2 cursor): header, directory, images.
inline std::vector<BYTE> FileBytes(uint16_t type, const std::vector<Image>& images) {
  std::vector<BYTE> file(6 + 16 * images.size(), 0);
  Put16(file, 2, type);
  Put16(file, 4, uint32_t(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    std::vector<BYTE> data = ImageData(images[i]);
    size_t e = 6 + 16 * i;
    file[e] = BYTE(images[i].w);
    file[e + 1] = BYTE(images[i].h);
    file[e + 2] = BYTE(images[i].table.size());
    Put16(file, e + 4, images[i].word4);
    Put16(file, e + 6, images[i].word6);
    Put32(file, e + 8, uint32_t(data.size()));
    Put32(file, e + 12, uint32_t(file.size()));
    file.insert(file.end(), data.begin(), data.end());
  }
  return file;
}

inline std::vector<BYTE> ReadAll(const std::string& path) {
  std::vector<BYTE> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back(BYTE(c));
  fclose(f);
  return bytes;
}

inline void WriteAll(const std::string& path, const std::vector<BYTE>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// The colour of a pixel of the bitmap as the drawing layer shows it.
inline COLORREF PixelOf(const MBmp* bmp, int x, int y) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bmp->GetHandle());
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// Every pixel of the bitmap, row by row from the top.
inline std::vector<COLORREF> Pixels(const MBmp* bmp) {
  std::vector<COLORREF> out;
  for (int y = 0; y < bmp->GetHeight(); ++y)
    for (int x = 0; x < bmp->GetWidth(); ++x) out.push_back(PixelOf(bmp, x, y));
  return out;
}

// The 16 colours of a 4-bit test table, each its own nearest colour.
inline std::vector<COLORREF> Colours16() {
  return {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
          0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
}

// A 4-bit W x H image whose pixel (x, y) is colour (x + 3y) % 16 and whose
// mask is clear on the diagonal bands where (x + y) % 3 == 0.
inline Image Patterned(int w, int h) {
  Image image;
  image.w = w;
  image.h = h;
  image.bits = 4;
  image.table = Colours16();
  image.pixel = [](int x, int y) { return uint32_t((x + 3 * y) % 16); };
  image.clear = [](int x, int y) { return (x + y) % 3 == 0; };
  return image;
}

}  // namespace icontest
