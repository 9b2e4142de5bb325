// The test camera: a picture that tests can predict. Pixel (x, y), y
// counted from the top row, is blue x, green y, red the frame's number
// (each taken modulo 256, or modulo 32 in the 5-5-5 form), so that a test
// sees both where a byte came from and which frame it belongs to.
#include <strings.h>

#include <stdlib.h>

#include "media/SoundDevices.h"
#include "media/capture/CaptureDrivers.h"

namespace zk {
namespace media {

namespace {

std::string Setting(const std::string& section, const char* key, const char* fallback) {
  char value[512];
  GetPrivateProfileStringA(section.c_str(), key, fallback, value, sizeof value, kMediaSettingsFile);
  return value;
}

class FakeCamera : public CaptureDriver {
 public:
  FakeCamera(std::string name, bool overlay, WORD bits, DWORD compression, LONG width, LONG height)
      : Label(std::move(name)), Overlay(overlay) {
    Current.biSize = sizeof(BITMAPINFOHEADER);
    Current.biPlanes = 1;
    Current.biBitCount = bits;
    Current.biCompression = compression;
    Resize(width, height);
  }

  std::string Name() const override { return Label; }
  bool HasOverlay() const override { return Overlay; }
  BITMAPINFOHEADER Format() const override { return Current; }

  bool SetFormat(const BITMAPINFOHEADER& format) override {
    // The camera keeps its pixel form; only the size may change, within
    // what a test needs.
    if (format.biBitCount != Current.biBitCount || format.biCompression != Current.biCompression) return false;
    if (format.biWidth <= 0 || format.biHeight <= 0 || format.biWidth > 4096 || format.biHeight > 4096) return false;
    Resize(format.biWidth, format.biHeight);
    return true;
  }

  bool Grab(std::vector<BYTE>& frame) override {
    const LONG w = Current.biWidth, h = Current.biHeight;
    const size_t bytes = Current.biBitCount / 8;
    frame.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * bytes);
    for (LONG stored = 0; stored < h; ++stored) {
      const LONG y = h - 1 - stored;
      for (LONG x = 0; x < w; ++x) {
        BYTE* p = &frame[(static_cast<size_t>(stored) * static_cast<size_t>(w) + static_cast<size_t>(x)) * bytes];
        if (bytes == 2) {
          const unsigned pixel = (x & 31) | (y & 31) << 5 | (Count & 31) << 10;
          p[0] = static_cast<BYTE>(pixel & 0xFF);
          p[1] = static_cast<BYTE>(pixel >> 8);
        } else {
          p[0] = static_cast<BYTE>(x);
          p[1] = static_cast<BYTE>(y);
          p[2] = static_cast<BYTE>(Count);
        }
      }
    }
    ++Count;
    return true;
  }

 private:
  void Resize(LONG width, LONG height) {
    Current.biWidth = width;
    Current.biHeight = height;
    Current.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * (Current.biBitCount / 8);
  }

  std::string Label;
  bool Overlay;
  BITMAPINFOHEADER Current = {};
  unsigned Count = 0;
};

}  // namespace

std::unique_ptr<CaptureDriver> OpenFakeCamera(UINT number, const std::string& section) {
  const std::string format = Setting(section, "Format", "rgb24");
  WORD bits = 24;
  DWORD compression = BI_RGB;
  if (strcasecmp(format.c_str(), "rgb555") == 0) {
    bits = 16;
  } else if (strcasecmp(format.c_str(), "compressed") == 0) {
    compression = ZK_CAPTURE_FAKE_COMPRESSION;
  } else if (strcasecmp(format.c_str(), "rgb24") != 0) {
    return nullptr;
  }
  const LONG width = atol(Setting(section, "Width", "320").c_str());
  const LONG height = atol(Setting(section, "Height", "240").c_str());
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
  const std::string name = Setting(section, "Name", ("Test Camera " + std::to_string(number)).c_str());
  const bool overlay = strcasecmp(Setting(section, "Overlay", "no").c_str(), "yes") == 0;
  return std::unique_ptr<CaptureDriver>(new FakeCamera(name, overlay, bits, compression, width, height));
}

}  // namespace media
}  // namespace zk
