// The image sources the manager offers: the fake ones that zelkmedia.ini
// lists and, where SANE is built in, one per SANE device.
//
// A device scans one image at a time into a DIB (a BITMAPINFOHEADER, the
// colour table, then the rows bottom row first, each padded to 4 bytes),
// which the manager hands out in a global memory block. The manager keeps
// the TWAIN state (open, enabled, pending transfers); a device only knows
// its settings and how to scan.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/wintwain.h"

namespace twain {

// One scanned image: its information and its DIB's bytes.
struct ScannedImage {
  TW_IMAGEINFO Info = {};
  std::vector<uint8_t> Dib;
};

class Device {
 public:
  virtual ~Device() = default;
  TW_IDENTITY Identity = {};
  // The capabilities a caller may set: TWPT_GRAY or TWPT_RGB, 8 or 12 bits.
  uint16_t PixelType = TWPT_GRAY;
  uint16_t BitDepth = 8;

  virtual bool Open() = 0;
  virtual void Close() = 0;
  // The images one enabling of the source transfers.
  virtual int ImagesPerScan() const = 0;
  // Whether the source asks to be closed once its images are transferred
  // (or at once, when it has none).
  virtual bool RequestsClose() const { return false; }
  // The image of the given number (0 for the first of the scan).
  virtual bool Scan(int number, ScannedImage& image) = 0;
};

// A DIB of `width` x `height` pixels of `bitsPerPixel` (8, 16 or 24) from
// rows given top row first without padding; 8-bit pixels get a grey table.
std::vector<uint8_t> MakeDib(int32_t width, int32_t height, int bitsPerPixel, const uint8_t* topRowFirst,
                             int32_t resolution);
void FillInfo(TW_IMAGEINFO& info, int32_t width, int32_t height, int16_t pixelType, int bitsPerSample,
              int samplesPerPixel, int32_t resolution);
void SetText(TW_STR32& field, const std::string& text);

// The sources of zelkmedia.ini's [TwainSource0], [TwainSource1], ... sections.
void AddFakeDevices(std::vector<std::unique_ptr<Device>>& devices);
// Whether [TwainSources] leaves SANE's devices in the list (List=no keeps
// them out, as the tests do for numbers that hold on any machine).
bool ListsSaneDevices();
// One source per SANE device; nothing without SANE. SANE is started with
// the first listing and kept for the life of the process: its backends keep
// threads and state that would not survive being unloaded and loaded again.
void AddSaneDevices(std::vector<std::unique_ptr<Device>>& devices);

}  // namespace twain
