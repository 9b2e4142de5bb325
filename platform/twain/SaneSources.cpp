// One source per SANE device. The product name is SANE's device name (unique
// on the machine, "test:0" for the first device of SANE's test backend), the
// manufacturer its vendor and the family its model. A scan sets the "mode"
// option to "Gray" or "Color" and "depth" to 8 or 16 for 12 bits, reads one
// frame, and turns it into the DIB of TwainDevices.h: grey 8 bits, grey 16
// bits, or RGB as blue, green, red. The 16-bit samples go out as SANE gives
// them, over the whole 16-bit range, as a TWAIN source delivers a 12-bit
// scan: the caller takes the 12 significant bits from the top (a solid white
// is 0xffff here and 0xfff after the caller's shift by 4).
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <string.h>

#include <string>

#include "TwainDevices.h"

namespace twain {
namespace {

bool g_started = false;

bool StartSane() {
  if (g_started) return true;
  SANE_Int version = 0;
  g_started = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
  return g_started;
}

class SaneSource : public Device {
 public:
  explicit SaneSource(const SANE_Device& device) : Name(device.name ? device.name : "") {
    Identity.Version.MajorNum = 1;
    SetText(Identity.Version.Info, "1.0");
    Identity.ProtocolMajor = 1;
    Identity.ProtocolMinor = 8;
    Identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    SetText(Identity.Manufacturer, device.vendor ? device.vendor : "");
    SetText(Identity.ProductFamily, device.model ? device.model : "");
    SetText(Identity.ProductName, Name);
  }
  ~SaneSource() override { Close(); }

  bool Open() override {
    if (!Handle && sane_open(Name.c_str(), &Handle) != SANE_STATUS_GOOD) Handle = nullptr;
    return Handle != nullptr;
  }
  void Close() override {
    if (Handle) sane_close(Handle);
    Handle = nullptr;
  }
  int ImagesPerScan() const override { return 1; }

  bool Scan(int, ScannedImage& image) override {
    if (!Handle) return false;
    const bool rgb = PixelType == TWPT_RGB;
    SetOption(SANE_NAME_SCAN_MODE, rgb ? "Color" : "Gray");
    SetOption(SANE_NAME_BIT_DEPTH, !rgb && BitDepth > 8 ? 16 : 8);
    SANE_Parameters p = {};
    std::vector<uint8_t> frame;
    const bool read = Read(p, frame);
    sane_cancel(Handle);
    if (!read || p.lines <= 0 || p.pixels_per_line <= 0) return false;
    const bool grey = p.format == SANE_FRAME_GRAY;
    if ((!grey && p.format != SANE_FRAME_RGB) || (p.depth != 8 && !(grey && p.depth == 16))) return false;
    const size_t width = static_cast<size_t>(p.pixels_per_line), height = static_cast<size_t>(p.lines);
    const size_t samples = grey ? 1 : 3, bytes = static_cast<size_t>(p.depth / 8);
    const size_t lineBytes = static_cast<size_t>(p.bytes_per_line);
    if (lineBytes < width * samples * bytes || frame.size() < lineBytes * height) return false;
    std::vector<uint8_t> rows(width * height * samples * bytes);
    for (size_t y = 0; y < height; ++y) {
      const uint8_t* from = frame.data() + lineBytes * y;
      uint8_t* to = rows.data() + width * samples * bytes * y;
      for (size_t x = 0; x < width; ++x) {
        if (bytes == 2) {
          uint16_t sample;  // in the machine's order, as SANE's frames are
          memcpy(&sample, from + 2 * x, 2);
          to[2 * x] = static_cast<uint8_t>(sample);
          to[2 * x + 1] = static_cast<uint8_t>(sample >> 8);
        } else if (samples == 3) {
          for (int s = 0; s < 3; ++s) to[3 * x + s] = from[3 * x + 2 - s];
        } else {
          to[x] = from[x];
        }
      }
    }
    const int32_t dpi = Resolution();
    image.Dib = MakeDib(static_cast<int32_t>(width), static_cast<int32_t>(height),
                        static_cast<int>(samples * bytes * 8), rows.data(), dpi);
    FillInfo(image.Info, static_cast<int32_t>(width), static_cast<int32_t>(height),
             static_cast<int16_t>(grey ? TWPT_GRAY : TWPT_RGB), bytes == 2 ? 12 : 8, static_cast<int>(samples), dpi);
    return true;
  }

 private:
  // The option of that name, or -1.
  SANE_Int Option(const char* name, const SANE_Option_Descriptor** found) {
    for (SANE_Int i = 1;; ++i) {
      const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle, i);
      if (!d) return -1;
      if (d->name && strcmp(d->name, name) == 0) {
        *found = d;
        return i;
      }
    }
  }
  void SetOption(const char* name, const char* text) {
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int at = Option(name, &d);
    if (at < 0 || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap)) return;
    std::vector<char> value(static_cast<size_t>(d->size > 0 ? d->size : 1), 0);
    strncpy(value.data(), text, value.size() - 1);
    sane_control_option(Handle, at, SANE_ACTION_SET_VALUE, value.data(), nullptr);
  }
  void SetOption(const char* name, SANE_Int number) {
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int at = Option(name, &d);
    if (at < 0 || d->type != SANE_TYPE_INT || !SANE_OPTION_IS_SETTABLE(d->cap)) return;
    sane_control_option(Handle, at, SANE_ACTION_SET_VALUE, &number, nullptr);
  }
  int32_t Resolution() {
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int at = Option(SANE_NAME_SCAN_RESOLUTION, &d);
    if (at < 0 || d->size != sizeof(SANE_Word)) return 100;
    SANE_Word value = 0;
    if (sane_control_option(Handle, at, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) return 100;
    const int32_t dpi = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(value) : value;
    return dpi > 0 && dpi < 32768 ? dpi : 100;
  }
  // One frame; a frame larger than 256 MB is refused rather than read.
  bool Read(SANE_Parameters& p, std::vector<uint8_t>& frame) {
    if (sane_start(Handle) != SANE_STATUS_GOOD || sane_get_parameters(Handle, &p) != SANE_STATUS_GOOD) return false;
    if (!p.last_frame) return false;
    const size_t most = size_t{256} << 20;
    uint8_t chunk[32768];
    for (;;) {
      SANE_Int got = 0;
      const SANE_Status status = sane_read(Handle, chunk, sizeof chunk, &got);
      if (status == SANE_STATUS_EOF) return true;
      if (status != SANE_STATUS_GOOD || got < 0 || frame.size() + static_cast<size_t>(got) > most) return false;
      frame.insert(frame.end(), chunk, chunk + got);
    }
  }

  std::string Name;
  SANE_Handle Handle = nullptr;
};

}  // namespace

void AddSaneDevices(std::vector<std::unique_ptr<Device>>& devices) {
  if (!StartSane()) return;
  const SANE_Device** list = nullptr;
  if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return;
  for (const SANE_Device** at = list; *at; ++at) devices.push_back(std::make_unique<SaneSource>(**at));
}

}  // namespace twain
