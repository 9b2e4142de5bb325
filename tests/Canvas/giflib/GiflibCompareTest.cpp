// The GIF codec against giflib: images of 1 to 8 colour bits (noise, flat
// areas, long runs) written by the codec decode to the same pixels with
// giflib, and files giflib writes (interlaced, with local tables, 1 to 8
// bits) decode to the same pixels with the codec.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "GifImage.h"
#include "ProcessorHarness.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Image {
  int width, height, bits;
  Bytes values;  // one byte a pixel, rows top first
};

// Noise with flat areas and runs of one colour, all below 2^bits.
Image MakeImage(int width, int height, int bits, uint32_t seed) {
  Image im{width, height, bits, Bytes(size_t(width) * height)};
  const int colours = 1 << bits;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      int v;
      if (y < height / 3) v = int(seed >> 20);                 // noise
      else if (y < 2 * height / 3) v = (x / 9 + y / 5) * 3;  // flat patches
      else v = 1;                                            // one long run
      im.values[size_t(y) * width + x] = uint8_t(v % colours);
    }
  return im;
}

int DepthOf(int bits) { return bits <= 1 ? 1 : bits <= 4 ? 4 : 8; }

// Packed at the depth without row padding, as the writer takes pixels.
Bytes PackContiguous(const Bytes& values, int depth) {
  if (depth == 8) return values;
  Bytes out((values.size() * depth + 7) / 8, 0);
  for (size_t i = 0; i < values.size(); ++i)
    out[i * depth / 8] |= uint8_t(values[i] << (8 - depth - (i * depth) % 8));
  return out;
}

// The codec's rows (each on a byte boundary) as one byte a pixel.
Bytes Unpack(const GifImage& gif) {
  Bytes out;
  const int depth = gif.BitsPerPixel();
  for (int y = 0; y < gif.Height(); ++y) {
    const BYTE* row = gif.Pixels() + size_t(y) * gif.RowBytes();
    for (int x = 0; x < gif.Width(); ++x)
      out.push_back(uint8_t((row[x * depth / 8] >> (8 - depth - (x * depth) % 8)) & ((1 << depth) - 1)));
  }
  return out;
}

std::vector<GifColorType> Colours(int n) {
  std::vector<GifColorType> c(n);
  for (int i = 0; i < n; ++i) c[i] = {uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 5)};
  return c;
}

// Writes the image with giflib; rows are put in the order the file holds
// them (the four passes when interlaced).
bool WriteWithGiflib(const std::string& path, const Image& im, bool interlaced, bool localTable) {
  int error = 0;
  GifFileType* file = EGifOpenFileName(path.c_str(), false, &error);
  if (!file) return false;
  std::vector<GifColorType> colours = Colours(1 << im.bits);
  ColorMapObject* map = GifMakeMapObject(1 << im.bits, colours.data());
  // With a local table the global one is a different 2-entry table.
  std::vector<GifColorType> other = {{1, 2, 3}, {4, 5, 6}};
  ColorMapObject* global = localTable ? GifMakeMapObject(2, other.data()) : map;
  bool ok = EGifPutScreenDesc(file, im.width, im.height, im.bits, 0, global) == GIF_OK &&
            EGifPutImageDesc(file, 0, 0, im.width, im.height, interlaced, localTable ? map : nullptr) == GIF_OK;
  std::vector<int> order;
  if (interlaced) {
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < im.height; y += step) order.push_back(y);
  } else {
    for (int y = 0; y < im.height; ++y) order.push_back(y);
  }
  for (int y : order) {
    if (!ok) break;
    Bytes row(im.values.begin() + size_t(y) * im.width, im.values.begin() + size_t(y + 1) * im.width);
    ok = EGifPutLine(file, row.data(), im.width) == GIF_OK;
  }
  if (EGifCloseFile(file, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  if (localTable) GifFreeMapObject(global);
  return ok;
}

class GiflibCompareTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    Dir = testing::TempDir() + "giflib-" + std::to_string(GetCurrentProcessId()) + "-";
  }
  std::string Dir;
};

}  // namespace

TEST_F(GiflibCompareTest, FilesTheCodecWritesDecodeAlikeWithGiflib) {
  const struct {
    int width, height, bits;
  } cases[] = {{1, 1, 1}, {13, 7, 1}, {64, 48, 1}, {5, 9, 2}, {33, 17, 3}, {100, 60, 4},
               {31, 31, 5}, {128, 96, 6}, {77, 41, 7}, {256, 192, 8}, {1000, 900, 8}};
  uint32_t seed = 7;
  for (const auto& c : cases) {
    Image im = MakeImage(c.width, c.height, c.bits, seed++);
    const int depth = DepthOf(c.bits);
    std::vector<RGBQUAD> palette(1 << c.bits);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = {uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 37), 0};
    Bytes packed = PackContiguous(im.values, depth);
    GifImage writer(1 << c.bits, palette.data(), c.width, c.height, packed.data());
    std::string path = Dir + "ours.gif";
    ASSERT_TRUE(writer.Write(path.c_str())) << c.width << "x" << c.height << "@" << c.bits;

    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK) << c.width << "x" << c.height << "@" << c.bits;
    ASSERT_EQ(file->ImageCount, 1);
    const SavedImage& image = file->SavedImages[0];
    EXPECT_EQ(image.ImageDesc.Width, c.width);
    EXPECT_EQ(image.ImageDesc.Height, c.height);
    Bytes decoded(image.RasterBits, image.RasterBits + size_t(c.width) * c.height);
    EXPECT_TRUE(decoded == im.values) << c.width << "x" << c.height << "@" << c.bits;
    ASSERT_NE(file->SColorMap, nullptr);
    for (int i = 0; i < (1 << c.bits); ++i) {
      EXPECT_EQ(file->SColorMap->Colors[i].Red, palette[i].rgbRed);
      EXPECT_EQ(file->SColorMap->Colors[i].Blue, palette[i].rgbBlue);
    }
    DGifCloseFile(file, &error);
  }
}

TEST_F(GiflibCompareTest, FilesGiflibWritesDecodeAlikeWithTheCodec) {
  uint32_t seed = 100;
  for (int bits = 1; bits <= 8; ++bits)
    for (bool interlaced : {false, true})
      for (bool local : {false, true})
        for (auto [w, h] : {std::pair{1, 1}, {7, 2}, {19, 5}, {40, 9}, {300, 211}}) {
          Image im = MakeImage(w, h, bits, seed++);
          std::string path = Dir + "theirs.gif";
          ASSERT_TRUE(WriteWithGiflib(path, im, interlaced, local));
          GifImage gif;
          ASSERT_TRUE(gif.Read(path.c_str())) << bits << " " << interlaced << local << " " << w << "x" << h;
          EXPECT_EQ(gif.BitsPerPixel(), DepthOf(bits));
          EXPECT_EQ(gif.ColorCount(), 1 << bits);
          EXPECT_EQ(gif.ColorTable()[gif.ColorCount() - 1].red, uint8_t(((1 << bits) - 1) * 37));
          EXPECT_TRUE(Unpack(gif) == im.values) << bits << " " << interlaced << local << " " << w << "x" << h;
          EXPECT_FALSE(gif.LooksCorrupted());
        }
}
