// The microphone's input records as driver events, and its lights as LED
// records (see DictationInput.h).
#include "media/DictationInput.h"

#include <dirent.h>
#include <string.h>

#include <fstream>

namespace zk {
namespace media {
namespace {

// The buttons' keys and the events of their press and release.
struct ButtonKey {
  uint16_t code;
  uint32_t pressed;
  uint32_t released;
};
const ButtonKey kKeys[] = {
    {BTN_0, 4, 5},    // record
    {BTN_1, 2, 3},    // button 1
    {BTN_2, 6, 7},    // button 2
    {BTN_3, 14, 15},  // button 3
    {BTN_4, 12, 13},  // button 4
    {BTN_5, 8, 9},    // button 5
    {BTN_6, 10, 11},  // button 6
};
// The slide switch reaching and leaving its record position.
constexpr uint32_t kSliderToRecord = 20;
constexpr uint32_t kSliderFromRecord = 21;

// The LEDs of light codes 6 to 11, in order; code 1 switches them all off.
const uint16_t kLeds[] = {LED_NUML, LED_CAPSL, LED_SCROLLL, LED_COMPOSE, LED_KANA, LED_SLEEP};
constexpr uint32_t kAllOff = 1;
constexpr uint32_t kFirstLight = 6;

input_event Record(uint16_t type, uint16_t code, int32_t value) {
  input_event record;
  memset(&record, 0, sizeof record);
  record.type = type;
  record.code = code;
  record.value = value;
  return record;
}

std::string ReadLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

bool HexIs(const std::string& text, uint16_t value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long read = strtoul(text.c_str(), &end, 16);
  return end && *end == '\0' && read == value;
}

}  // namespace

std::vector<uint32_t> DictationInput::Take(const char* bytes, size_t count) {
  std::vector<uint32_t> events;
  partial_.append(bytes, count);
  size_t used = 0;
  for (; partial_.size() - used >= sizeof(input_event); used += sizeof(input_event)) {
    input_event record;
    memcpy(&record, partial_.data() + used, sizeof record);
    for (uint32_t event : Translate(record)) events.push_back(event);
  }
  partial_.erase(0, used);
  return events;
}

std::vector<uint32_t> DictationInput::Translate(const input_event& record) {
  if (record.type == EV_KEY) {
    // Value 2 is the keyboard's repeat of a held key: no new press.
    if (record.value != 0 && record.value != 1) return {};
    for (const ButtonKey& key : kKeys)
      if (key.code == record.code) return {record.value ? key.pressed : key.released};
    return {};
  }
  if (record.type == EV_ABS && record.code == kSliderAxis) {
    const bool atRecord = record.value == kSliderRecord;
    if (atRecord == sliderAtRecord_) return {};
    sliderAtRecord_ = atRecord;
    return {atRecord ? kSliderToRecord : kSliderFromRecord};
  }
  return {};
}

std::vector<input_event> LightRecords(uint32_t code) {
  const size_t lights = sizeof kLeds / sizeof kLeds[0];
  std::vector<input_event> records;
  if (code == kAllOff) {
    for (uint16_t led : kLeds) records.push_back(Record(EV_LED, led, 0));
  } else if (code >= kFirstLight && code < kFirstLight + lights) {
    records.push_back(Record(EV_LED, kLeds[code - kFirstLight], 1));
  } else {
    return records;
  }
  records.push_back(Record(EV_SYN, SYN_REPORT, 0));
  return records;
}

std::string FindEventDevice(uint16_t vendor, uint16_t product, const std::string& sysfsRoot) {
  const std::string folder = sysfsRoot + "/class/input/";
  DIR* list = opendir(folder.c_str());
  if (!list) return std::string();
  std::string found;
  while (dirent* entry = readdir(list)) {
    if (strncmp(entry->d_name, "event", 5) != 0) continue;
    const std::string id = folder + entry->d_name + "/device/id/";
    if (HexIs(ReadLine(id + "vendor"), vendor) && HexIs(ReadLine(id + "product"), product)) {
      found = std::string("/dev/input/") + entry->d_name;
      break;
    }
  }
  closedir(list);
  return found;
}

}  // namespace media
}  // namespace zk
