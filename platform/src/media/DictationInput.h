// Layer-internal: the dictation microphone as a Linux input device.
//
// The microphone's buttons and its slide switch arrive as input event
// records (struct input_event of <linux/input.h>, 16 bytes in this 32-bit
// build) read from its event device; its lights are LED records written to
// the same device. The driver's event numbers are the button messages'
// (see windictation.h): each key's press and release, and the slide
// switch's record position, entered and left. Which key code stands for
// which button is this driver's choice, kept in one table of the .cpp so
// that a microphone reporting other codes needs one edit. Light codes are
// the ones the script object sends: 1 all lights off, 6 to 11 one light on
// each, 0 none.
#ifndef ZELK_PLATFORM_SRC_MEDIA_DICTATIONINPUT_H
#define ZELK_PLATFORM_SRC_MEDIA_DICTATIONINPUT_H

#include <linux/input.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace zk {
namespace media {

// The slide switch's axis and its record position.
constexpr uint16_t kSliderAxis = ABS_MISC;
constexpr int32_t kSliderRecord = 1;

// Reads one device's records and answers the event numbers they carry.
// Bytes may come in pieces (a pipe standing for the device); a record
// counts once it is whole.
class DictationInput {
 public:
  std::vector<uint32_t> Take(const char* bytes, size_t count);

 private:
  std::vector<uint32_t> Translate(const input_event& record);
  std::string partial_;        // the start of a record not yet whole
  bool sliderAtRecord_ = false;  // the slide switch stands at its record position
};

// The records that set the lights for a light code (the LEDs' states
// followed by a synchronisation record); empty for a code that is none.
std::vector<input_event> LightRecords(uint32_t code);

// The event device (/dev/input/eventN) of the input device with this USB
// vendor and product, looked up in the input class of sysfs (under
// `sysfsRoot`, "/sys" outside tests); empty when there is none.
std::string FindEventDevice(uint16_t vendor, uint16_t product, const std::string& sysfsRoot = "/sys");

}  // namespace media
}  // namespace zk

#endif
