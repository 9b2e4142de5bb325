// zkbusyclip OUTPUT.avi: writes the busy clip that views show while they
// read a folder, drawn here frame by frame and written through the AVI
// layer, so the build needs no clip from elsewhere.
//
// The clip: 8 frames of 32 x 32 pixels at 10 frames a second, uncompressed
// 24-bit. A ring of eight dots around the centre, one of them dark and the
// one before it half dark, going round clockwise. The background is
// magenta, the top-left pixel of every frame, which a transparent
// animation control replaces by its own background.
#include <windows.h>

#include <math.h>
#include <stdio.h>

#include <string>

#include "platform/winvfw.h"

namespace {

const LONG kSide = 32;
const int kFrames = 8;
const DWORD kRate = 10;
const uint32_t kBackground = 0xFF00FF;
const uint32_t kDots[3] = {0xC0C0C0, 0x808080, 0x000080};  // resting, fading, lit

std::string DrawFrame(int frame) {
  const LONG row = kSide * 3;  // 96: already a multiple of 4
  std::string bytes(size_t(row * kSide), '\0');
  for (LONG y = 0; y < kSide; ++y)
    for (LONG x = 0; x < kSide; ++x) {
      uint32_t rgb = kBackground;
      for (int dot = 0; dot < kFrames; ++dot) {
        double angle = dot * (2 * M_PI / kFrames) - M_PI / 2;
        double cx = 15.5 + 11 * cos(angle), cy = 15.5 + 11 * sin(angle);
        double dx = x - cx, dy = y - cy;
        if (dx * dx + dy * dy <= 3.2 * 3.2) {
          int age = (frame - dot + kFrames) % kFrames;
          rgb = kDots[age == 0 ? 2 : age == 1 ? 1 : 0];
        }
      }
      size_t at = size_t((kSide - 1 - y) * row + x * 3);  // bottom row first
      bytes[at] = char(rgb & 0xFF);
      bytes[at + 1] = char((rgb >> 8) & 0xFF);
      bytes[at + 2] = char(rgb >> 16);
    }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: zkbusyclip OUTPUT.avi\n");
    return 2;
  }
  BITMAPINFOHEADER format = {};
  format.biSize = sizeof format;
  format.biWidth = kSide;
  format.biHeight = kSide;
  format.biPlanes = 1;
  format.biBitCount = 24;
  format.biCompression = BI_RGB;
  format.biSizeImage = DWORD(kSide * 3 * kSide);
  AVIFileInit();
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, argv[1], OF_WRITE | OF_CREATE, nullptr) != AVIERR_OK) {
    fprintf(stderr, "zkbusyclip: cannot create %s\n", argv[1]);
    return 1;
  }
  AVISTREAMINFOA info = {};
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = kRate;
  info.dwSuggestedBufferSize = format.biSizeImage;
  info.rcFrame = {0, 0, kSide, kSide};
  PAVISTREAM stream = nullptr;
  bool ok = AVIFileCreateStreamA(file, &stream, &info) == AVIERR_OK &&
            AVIStreamSetFormat(stream, 0, &format, sizeof format) == AVIERR_OK;
  for (int n = 0; ok && n < kFrames; ++n) {
    std::string bytes = DrawFrame(n);
    ok = AVIStreamWrite(stream, n, 1, &bytes[0], LONG(bytes.size()), AVIIF_KEYFRAME, nullptr, nullptr) ==
         AVIERR_OK;
  }
  if (stream) AVIStreamRelease(stream);
  AVIFileRelease(file);  // writes the headers and the index
  AVIFileExit();
  if (!ok) {
    fprintf(stderr, "zkbusyclip: cannot write %s\n", argv[1]);
    remove(argv[1]);
    return 1;
  }
  return 0;
}
