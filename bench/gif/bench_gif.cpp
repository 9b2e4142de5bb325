// The drawing library's GIF codec against giflib on the same 8-bit images
// of 1024 x 768 (and one of 2048 x 1536): photo-like (smooth shading with a
// little grain), flat areas (rectangles of one colour) and noise. Each
// codec writes its own file of each image; both decode the codec's file and
// giflib's. Files go to /tmp and back, for both alike. Prints milliseconds
// (best of the runs), the time ratios (codec / giflib) and the size ratio
// (codec's file / giflib's file).
#include <gif_lib.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "GifImage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Times two GIF codecs on the same generated 8-bit images and checks that their output is right.
// Photo, Flat and Noise build the pixels, the two write functions store them as grey-palette
// files, and the two read functions return the colour indices, which main compares with the
// source. BestMillis wraps each step, and main's lambdas add failed calls to one shared count.
// Encoding must come first for each image, because both decoders then read the files it leaves
// behind.
struct Image {
  const char* name;
  int width, height;
  Bytes pixels;
};

double BestMillis(int runs, const std::function<void()>& body) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    body();
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count());
  }
  return best;
}

// A linear congruential step modulo 2^32 with the state held by the caller, so a fixed seed gives
// the same image in each run. The lowest eight bits are dropped because they repeat with short
// periods. From seed 1 the state becomes 1015568748 and the result is 3967065.
uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

Image Photo(int w, int h) {
  Image im{"photo-like", w, h, Bytes(size_t(w) * h)};
  uint32_t seed = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double v = 128 + 60 * std::sin(x / 97.0) * std::cos(y / 71.0) + 50 * std::sin((x + y) / 213.0);
      // The cast to int must come before the subtraction, since an unsigned 0 - 3 would wrap. The
      // first pixel draws 3967065 % 7 = 4, so its grain is +1 and its value 129.
      v += int(Next(seed) % 7) - 3;  // grain
      // The waves and grain stay within 128 - 113 = 15 and 128 + 113 = 241, so the clamp only
      // matters if the amplitudes are raised.
      im.pixels[size_t(y) * w + x] = uint8_t(std::clamp(int(v), 0, 255));
    }
  return im;
}

Image Flat(int w, int h) {
  Image im{"flat areas", w, h, Bytes(size_t(w) * h)};
  // Integer division gives rectangles of 128 x 96 pixels, and the cast keeps the sum modulo 256.
  // The last pixel of a 1024 x 768 image has 7 * 17 + 7 * 31 = 336, stored as 80.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) im.pixels[size_t(y) * w + x] = uint8_t((x / 128) * 17 + (y / 96) * 31);
  return im;
}

Image Noise(int w, int h) {
  Image im{"noise", w, h, Bytes(size_t(w) * h)};
  uint32_t seed = 3;
  for (auto& p : im.pixels) p = uint8_t(Next(seed));
  return im;
}

// An identity palette: index i is grey level i. OursWrite builds the same one, so both files carry
// equal colours.
std::vector<GifColorType> Grey() {
  std::vector<GifColorType> c(256);
  for (int i = 0; i < 256; ++i) c[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  return c;
}

bool OursWrite(const Image& im, const std::string& path) {
  std::vector<RGBQUAD> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  GifImage gif(256, palette.data(), im.width, im.height, im.pixels.data());
  return gif.Write(path.c_str());
}

bool OursRead(const std::string& path, Bytes* out) {
  GifImage gif;
  if (!gif.Read(path.c_str())) return false;
  // The pixels are copied out because gif is destroyed on return. After a failed read, out keeps
  // its earlier contents.
  out->assign(gif.Pixels(), gif.Pixels() + gif.PixelBytes());
  return true;
}

bool TheirsWrite(const Image& im, const std::string& path) {
  int error = 0;
  GifFileType* file = EGifOpenFileName(path.c_str(), false, &error);
  if (!file) return false;
  std::vector<GifColorType> grey = Grey();
  ColorMapObject* map = GifMakeMapObject(256, grey.data());
  // giflib wants the screen descriptor, then the image descriptor, then the lines. The null map in
  // the image descriptor makes the image use the global palette.
  bool ok = EGifPutScreenDesc(file, im.width, im.height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(file, 0, 0, im.width, im.height, false, nullptr) == GIF_OK;
  // EGifPutLine takes a non-const pointer, so each line goes through this buffer and the shared
  // source image stays untouched.
  Bytes row(size_t(im.width));
  for (int y = 0; ok && y < im.height; ++y) {
    std::copy(im.pixels.begin() + size_t(y) * im.width, im.pixels.begin() + size_t(y + 1) * im.width, row.begin());
    ok = EGifPutLine(file, row.data(), im.width) == GIF_OK;
  }
  // Closing also runs after an earlier error, to free the handle, and its own failure makes the
  // whole write fail.
  if (EGifCloseFile(file, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok;
}

bool TheirsRead(const std::string& path, Bytes* out) {
  int error = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &error);
  if (!file) return false;
  bool ok = DGifSlurp(file) == GIF_OK && file->ImageCount == 1;
  if (ok) {
    const SavedImage& image = file->SavedImages[0];
    // RasterBits belongs to the file handle, so the copy has to be made before DGifCloseFile.
    out->assign(image.RasterBits, image.RasterBits + size_t(image.ImageDesc.Width) * image.ImageDesc.Height);
  }
  DGifCloseFile(file, &error);
  return ok;
}

long FileSize(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number gives 0 from atoi and is raised to 1, so BestMillis runs its body at
  // least once.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string ours = "/tmp/zelk-bench-gif-" + std::to_string(GetCurrentProcessId()) + "-ours.gif";
  const std::string theirs = "/tmp/zelk-bench-gif-" + std::to_string(GetCurrentProcessId()) + "-giflib.gif";
  std::vector<Image> images = {Photo(1024, 768), Flat(1024, 768), Noise(1024, 768), Photo(2048, 1536)};
  images.back().name = "photo-like 2048x1536";
  std::printf("GIF codec against giflib %d.%d.%d, best of %d runs, 8-bit images\n", GIFLIB_MAJOR, GIFLIB_MINOR,
              GIFLIB_RELEASE, runs);
  std::printf("%-22s %-8s %10s %10s %8s\n", "image", "step", "codec ms", "giflib ms", "ratio");
  int failures = 0;
  for (const Image& im : images) {
    double encodeOurs = BestMillis(runs, [&] { failures += !OursWrite(im, ours); });
    double encodeTheirs = BestMillis(runs, [&] { failures += !TheirsWrite(im, theirs); });
    Bytes a, b;
    double decodeOurs = BestMillis(runs, [&] { failures += !OursRead(ours, &a); });
    double decodeTheirs = BestMillis(runs, [&] { failures += !TheirsRead(ours, &b); });
    // Compares what the last run decoded, outside the timed part. Only indices are compared, not
    // palettes.
    if (a != im.pixels || b != im.pixels) ++failures;
    double decode2Ours = BestMillis(runs, [&] { failures += !OursRead(theirs, &a); });
    double decode2Theirs = BestMillis(runs, [&] { failures += !TheirsRead(theirs, &b); });
    if (a != im.pixels || b != im.pixels) ++failures;
    std::printf("%-22s %-8s %10.2f %10.2f %8.2f\n", im.name, "encode", encodeOurs, encodeTheirs,
                encodeOurs / encodeTheirs);
    std::printf("%-22s %-8s %10.2f %10.2f %8.2f\n", "", "decode A", decodeOurs, decodeTheirs, decodeOurs / decodeTheirs);
    std::printf("%-22s %-8s %10.2f %10.2f %8.2f\n", "", "decode B", decode2Ours, decode2Theirs,
                decode2Ours / decode2Theirs);
    // Each image overwrites the same two files, so the sizes must be taken before the next image.
    long sizeOurs = FileSize(ours), sizeTheirs = FileSize(theirs);
    std::printf("%-22s %-8s %10ld %10ld %8.3f  (bytes; raw %d)\n", "", "size", sizeOurs, sizeTheirs,
                double(sizeOurs) / double(sizeTheirs), im.width * im.height);
  }
  std::printf("decode A: the codec's file; decode B: giflib's file\n");
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
  if (failures) std::printf("FAILED: %d runs gave wrong pixels or errors\n", failures);
  return failures ? 1 : 0;
}
