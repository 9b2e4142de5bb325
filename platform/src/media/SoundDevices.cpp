/*
 * Builds the numbered list of sound devices and keeps the mixer values that belong to each number.
 * The list is made afresh on every call, settings sections first and cards after them, and a
 * lookup by number goes through that same listing. The values live apart from the list, in one map
 * for the whole process behind one mutex, so they outlast the handles and do not follow a device
 * whose number changes.
 */
#include "media/SoundDevices.h"

#include "media/AlsaDevices.h"

#include <strings.h>

#include <map>
#include <mutex>
#include <utility>

namespace zk {
namespace media {

const char kMediaSettingsFile[] = "zelkmedia.ini";

namespace {

std::string Setting(const std::string& section, const char* key, const char* fallback) {
  char value[1024];
  GetPrivateProfileStringA(section.c_str(), key, fallback, value, sizeof value, kMediaSettingsFile);
  return value;
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

struct MixerValues {
  std::map<std::pair<DWORD, UINT>, DWORD> volumes;
  LONG peak[2] = {0, 0};
};

std::mutex& ValuesLock() {
  // Statics inside a function are built on the first call, so the order in which source files
  // initialise does not matter.
  static std::mutex lock;
  return lock;
}
std::map<UINT, MixerValues>& Values() {
  static std::map<UINT, MixerValues> values;
  return values;
}

}  // namespace

std::vector<SoundDeviceSettings> ListSoundDevices() {
  std::vector<SoundDeviceSettings> devices;
  for (UINT n = 0;; ++n) {
    const std::string section = "Device" + std::to_string(n);
    const std::string kind = Setting(section, "Kind", "");
    // A section without a Kind ends the list: with Device0 and Device2 alone, only device 0 is
    // found. An unknown Kind still counts, as a null device.
    if (kind.empty()) break;
    SoundDeviceSettings d;
    d.fileDevice = Same(kind, "file");
    if (Same(kind, "alsa")) d.pcm = Setting(section, "Pcm", "default");
    d.name = Setting(section, "Name", !d.pcm.empty() ? d.pcm.c_str() : d.fileDevice ? "Zelk file device" : "Zelk null device");
    // Leaves room for the terminating null in the caps' name field.
    if (d.name.size() > MAXPNAMELEN - 1) d.name.resize(MAXPNAMELEN - 1);
    d.input = Setting(section, "Input", "");
    d.output = Setting(section, "Output", "");
    d.realTime = Same(Setting(section, "Timing", "fast"), "realtime");
    d.holdAfterInput = Same(Setting(section, "AfterInput", "silence"), "hold");
    d.lineChannels = Same(Setting(section, "Lines", "stereo"), "mono") ? 1 : 2;
    d.microphoneControls = !Same(Setting(section, "Microphone", "controls"), "none");
    devices.push_back(std::move(d));
  }
  // A settings file can keep the cards out, so that a machine with a card
  // numbers its test devices exactly as one without.
  if (!Same(Setting("SoundCards", "List", "yes"), "no"))
    for (SoundDeviceSettings& card : ListSoundCards()) devices.push_back(std::move(card));
  return devices;
}

bool FindSoundDevice(UINT number, UINT* index, SoundDeviceSettings* settings) {
  std::vector<SoundDeviceSettings> devices = ListSoundDevices();
  // WAVE_MAPPER is the largest UINT, so it must be replaced before the range check refuses it.
  if (number == WAVE_MAPPER) number = 0;
  if (number >= devices.size()) return false;
  if (index) *index = number;
  if (settings) *settings = devices[number];
  return true;
}

DWORD LineVolume(UINT device, DWORD lineId, UINT channel) {
  std::lock_guard<std::mutex> hold(ValuesLock());
  auto& volumes = Values()[device].volumes;
  auto found = volumes.find({lineId, channel});
  // A volume never set reads as full.
  return found == volumes.end() ? 0xFFFFu : found->second;
}

void SetLineVolume(UINT device, DWORD lineId, UINT channel, DWORD value) {
  std::lock_guard<std::mutex> hold(ValuesLock());
  Values()[device].volumes[{lineId, channel}] = value;
}

LONG InputPeak(UINT device, UINT channel) {
  std::lock_guard<std::mutex> hold(ValuesLock());
  // The mask keeps the index within the two peaks.
  return Values()[device].peak[channel & 1];
}

void SetInputPeak(UINT device, UINT channel, LONG value) {
  std::lock_guard<std::mutex> hold(ValuesLock());
  Values()[device].peak[channel & 1] = value;
}

}  // namespace media
}  // namespace zk
