/*
 * Chooses the capture driver for a number from the settings file and converts delivered frames
 * into packed 24-bit pixels. The settings are read on every open and nothing is kept between
 * calls. The conversion needs the format that was current when the frame was grabbed, since the
 * bytes alone do not tell it.
 */
#include "media/capture/CaptureDrivers.h"

#include <strings.h>
#include <unistd.h>

#include "media/SoundDevices.h"

namespace zk {
namespace media {

namespace {

// Values longer than 511 characters are cut to fit the buffer.
std::string Setting(const std::string& section, const char* key, const char* fallback) {
  char value[512];
  GetPrivateProfileStringA(section.c_str(), key, fallback, value, sizeof value, kMediaSettingsFile);
  return value;
}

}  // namespace

std::unique_ptr<CaptureDriver> OpenCaptureDriver(UINT number) {
  if (number > 15) return nullptr;
  const std::string section = "Capture" + std::to_string(number);
  const std::string kind = Setting(section, "Kind", "");
  const std::string device = Setting(section, "Device", ("/dev/video" + std::to_string(number)).c_str());
  if (strcasecmp(kind.c_str(), "fake") == 0) return OpenFakeCamera(number, section);
  // Without a Kind the device path only has to exist. Any other word, "none" included, falls
  // through to null.
  if (strcasecmp(kind.c_str(), "v4l2") == 0 || (kind.empty() && access(device.c_str(), F_OK) == 0)) {
    return OpenV4l2Camera(device);
  }
  return nullptr;
}

bool FrameAsRgb24(const BITMAPINFOHEADER& format, const std::vector<BYTE>& frame, std::vector<BYTE>& pixels) {
  // Top-down frames (negative height) are refused here, which also keeps the size product below
  // from using a negative factor.
  if (format.biWidth <= 0 || format.biHeight <= 0) return false;
  const size_t count = static_cast<size_t>(format.biWidth) * static_cast<size_t>(format.biHeight);
  const bool plain = format.biCompression == BI_RGB || format.biCompression == ZK_CAPTURE_FAKE_COMPRESSION;
  if (plain && format.biBitCount == 24 && frame.size() >= count * 3) {
    // Bytes past the last pixel are dropped.
    pixels.assign(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(count * 3));
    return true;
  }
  if (format.biCompression == BI_RGB && format.biBitCount == 16 && frame.size() >= count * 2) {
    pixels.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
      // The low byte comes first. 0x7C00 has only the top five bits set, so the three bytes become
      // 0, 0, 248 (31 << 3): blue, green, red. Full intensity thus ends at 248, not 255.
      const unsigned pixel = frame[2 * i] | frame[2 * i + 1] << 8;
      pixels[3 * i] = static_cast<BYTE>((pixel & 0x1F) << 3);
      pixels[3 * i + 1] = static_cast<BYTE>(((pixel >> 5) & 0x1F) << 3);
      pixels[3 * i + 2] = static_cast<BYTE>(((pixel >> 10) & 0x1F) << 3);
    }
    return true;
  }
  return false;
}

}  // namespace media
}  // namespace zk
