// The fake sources of zelkmedia.ini, for tests and for machines without a
// scanner:
//
//   [TwainSource0]
//   Name=Bench Scanner    ; the product name (required: ends the list)
//   Images=3              ; images of one scan (default 1)
//   Width=4               ; pixels (default 8)
//   Height=2              ; (default 8)
//   Resolution=200        ; dots per inch (default 100)
//   CloseRequest=yes      ; ask to be closed after the last image
//
// Image n (from 0) holds, at pixel i (top row first), the 8-bit samples
// (16n + i + s) mod 256 for sample s of the pixel (RGB gives 24-bit pixels
// in blue, green, red order), or with 12 bits the 12-bit samples
// (0x100(n + 1) + 0x11 i) mod 0x1000 over the range of 16-bit little-endian
// pixels (shifted left by 4), as a scanner delivers them and the caller
// takes them back to 12 bits.
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <windows.h>

#include <string>

#include "TwainDevices.h"

namespace twain {
namespace {

const char kSettingsFile[] = "zelkmedia.ini";

std::string Setting(const std::string& section, const char* key, const char* fallback) {
  char value[256];
  GetPrivateProfileStringA(section.c_str(), key, fallback, value, sizeof value, kSettingsFile);
  return value;
}

int Number(const std::string& section, const char* key, int fallback, int least, int most) {
  const std::string text = Setting(section, key, "");
  if (text.empty()) return fallback;
  const long value = strtol(text.c_str(), nullptr, 10);
  return value < least ? least : value > most ? most : static_cast<int>(value);
}

class FakeSource : public Device {
 public:
  explicit FakeSource(const std::string& section) {
    Images = Number(section, "Images", 1, 0, 1000);
    Width = Number(section, "Width", 8, 1, 4096);
    Height = Number(section, "Height", 8, 1, 4096);
    Resolution = Number(section, "Resolution", 100, 1, 32767);
    Close_ = strcasecmp(Setting(section, "CloseRequest", "no").c_str(), "yes") == 0;
  }
  bool Open() override { return true; }
  void Close() override {}
  int ImagesPerScan() const override { return Images; }
  bool RequestsClose() const override { return Close_; }

  bool Scan(int number, ScannedImage& image) override {
    const bool rgb = PixelType == TWPT_RGB;
    const bool wide = !rgb && BitDepth > 8;
    const int bits = rgb ? 24 : wide ? 16 : 8;
    const size_t pixels = static_cast<size_t>(Width) * static_cast<size_t>(Height);
    std::vector<uint8_t> rows(pixels * static_cast<size_t>(bits / 8));
    for (size_t i = 0; i < pixels; ++i) {
      if (wide) {
        const uint16_t sample = static_cast<uint16_t>(((0x100u * (number + 1) + 0x11u * i) & 0xFFFu) << 4);
        rows[2 * i] = static_cast<uint8_t>(sample);
        rows[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
      } else {
        for (int s = 0; s < bits / 8; ++s)
          rows[i * (bits / 8) + s] = static_cast<uint8_t>(16 * number + i + s);
      }
    }
    image.Dib = MakeDib(Width, Height, bits, rows.data(), Resolution);
    FillInfo(image.Info, Width, Height, static_cast<int16_t>(rgb ? TWPT_RGB : TWPT_GRAY), wide ? 12 : 8, rgb ? 3 : 1,
             Resolution);
    return true;
  }

 private:
  int Images, Width, Height, Resolution;
  bool Close_;
};

}  // namespace

void SetText(TW_STR32& field, const std::string& text) {
  memset(field, 0, sizeof field);
  strncpy(field, text.c_str(), sizeof field - 1);
}

std::vector<uint8_t> MakeDib(int32_t width, int32_t height, int bitsPerPixel, const uint8_t* topRowFirst,
                             int32_t resolution) {
  const uint32_t colours = bitsPerPixel == 8 ? 256 : 0;
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel / 8);
  const size_t stride = (rowBytes + 3) & ~size_t{3};
  const size_t bitsAt = sizeof(BITMAPINFOHEADER) + 4u * colours;
  std::vector<uint8_t> dib(bitsAt + stride * static_cast<size_t>(height), 0);
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitsPerPixel);
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));
  header.biXPelsPerMeter = header.biYPelsPerMeter = static_cast<LONG>(resolution * 10000L / 254);
  header.biClrUsed = colours;
  memcpy(dib.data(), &header, sizeof header);
  for (uint32_t c = 0; c < colours; ++c) {
    uint8_t* entry = dib.data() + sizeof header + 4u * c;
    entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(c);
  }
  for (int32_t row = 0; row < height; ++row)
    memcpy(dib.data() + bitsAt + stride * static_cast<size_t>(height - 1 - row),
           topRowFirst + rowBytes * static_cast<size_t>(row), rowBytes);
  return dib;
}

void FillInfo(TW_IMAGEINFO& info, int32_t width, int32_t height, int16_t pixelType, int bitsPerSample,
              int samplesPerPixel, int32_t resolution) {
  info = TW_IMAGEINFO();
  info.XResolution.Whole = info.YResolution.Whole = static_cast<TW_INT16>(resolution);
  info.ImageWidth = width;
  info.ImageLength = height;
  info.SamplesPerPixel = static_cast<TW_INT16>(samplesPerPixel);
  for (int s = 0; s < samplesPerPixel && s < 8; ++s) info.BitsPerSample[s] = static_cast<TW_INT16>(bitsPerSample);
  info.BitsPerPixel = static_cast<TW_INT16>(samplesPerPixel * (bitsPerSample > 8 ? 16 : 8));
  info.PixelType = pixelType;
}

void AddFakeDevices(std::vector<std::unique_ptr<Device>>& devices) {
  for (int n = 0;; ++n) {
    const std::string section = "TwainSource" + std::to_string(n);
    const std::string name = Setting(section, "Name", "");
    if (name.empty()) break;
    auto device = std::make_unique<FakeSource>(section);
    device->Identity.Version.MajorNum = 1;
    SetText(device->Identity.Version.Info, "1.0");
    device->Identity.ProtocolMajor = 1;
    device->Identity.ProtocolMinor = 8;
    device->Identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    SetText(device->Identity.Manufacturer, "Zelk Group");
    SetText(device->Identity.ProductFamily, "Bench sources");
    SetText(device->Identity.ProductName, name);
    devices.push_back(std::move(device));
  }
}

bool ListsSaneDevices() { return strcasecmp(Setting("TwainSources", "List", "yes").c_str(), "no") != 0; }

}  // namespace twain
