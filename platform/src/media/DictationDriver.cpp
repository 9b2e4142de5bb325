// The "DictCtrl" driver: devices, registered windows, the events reader and
// the lights (see DictationDriver.h).
//
// The reader keeps the events file open for the whole process, so that a
// file is read on from where it stopped when a window registers again and
// an event is delivered once; a FIFO without a writer reads as the end of
// the file, so it is polled the same way, every 10 ms, rather than waited
// for in poll (which reports such a FIFO ready at once, again and again).
#include "media/DictationDriver.h"

#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "media/DictationInput.h"
#include "media/SoundDevices.h"
#include "platform/windictation.h"

namespace zk {
namespace media {
namespace {

const char kSection[] = "DictCtrl";

struct DictationDevice {
  std::string lights;  // the light log, or empty
  HWND window = 0;     // registered for the events, or 0
};

struct EventReader {
  std::string path;
  bool records = false;  // the path is an input device, else a file of event numbers
  int fd = -1;
  bool writable = false;  // fd takes the LED records too
  DictationInput input;
  // The digits of a number not yet ended by a separator.
  uint64_t pending = 0;
  int digits = 0;
  std::thread thread;
  bool stopping = false;
  std::condition_variable wake;
};

// Never destroyed: a reader still running when the process ends must find
// its lock and state there, and its thread is no object to be joined then.
std::mutex& DriverLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::map<MCIDEVICEID, DictationDevice>& Devices() {
  static auto* devices = new std::map<MCIDEVICEID, DictationDevice>;
  return *devices;
}
EventReader& Reader() {
  static EventReader* reader = new EventReader;
  return *reader;
}

std::string Setting(const char* key) {
  char value[1024] = {};
  GetPrivateProfileStringA(kSection, key, "", value, sizeof value, kMediaSettingsFile);
  return value;
}

// A hexadecimal USB id of the settings, or -1 without a valid one.
int32_t UsbId(const char* key) {
  const std::string text = Setting(key);
  char* end = nullptr;
  const unsigned long id = strtoul(text.c_str(), &end, 16);
  return !text.empty() && end && *end == '\0' && id <= 0xFFFF ? int32_t(id) : -1;
}

// Where the events come from: the recorded event numbers of key Events
// (tests and demonstrations), else the input device that key Device
// names, else the one of keys Vendor and Product; empty for none.
std::string EventSource(bool* records) {
  *records = false;
  const std::string events = Setting("Events");
  if (!events.empty()) return ZkNativePath(events.c_str());
  *records = true;
  const std::string device = Setting("Device");
  if (!device.empty()) return ZkNativePath(device.c_str());
  const int32_t vendor = UsbId("Vendor"), product = UsbId("Product");
  if (vendor < 0 || product < 0) return std::string();
  return FindEventDevice(uint16_t(vendor), uint16_t(product));
}

// With the driver's lock held.
void Deliver(DWORD event) {
  for (const auto& entry : Devices())
    if (entry.second.window)
      PostMessageA(entry.second.window, MM_DICT_BUTTON, WPARAM(entry.first), LPARAM(event));
}

// With the driver's lock held. A number of more than ten digits, or above
// 32 bits, is no event and is dropped whole.
void TakeBytes(EventReader& reader, const char* bytes, size_t count) {
  if (reader.records) {
    for (uint32_t event : reader.input.Take(bytes, count)) Deliver(event);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (reader.digits <= 10) reader.pending = reader.pending * 10 + unsigned(c - '0');
      ++reader.digits;
      continue;
    }
    if (reader.digits > 0 && reader.digits <= 10 && reader.pending <= 0xFFFFFFFFu) Deliver(DWORD(reader.pending));
    reader.pending = 0;
    reader.digits = 0;
  }
}

void ReadWaiting(EventReader& reader) {
  if (reader.fd < 0) return;
  char bytes[512];
  for (;;) {
    const ssize_t n = read(reader.fd, bytes, sizeof bytes);
    if (n > 0) {
      TakeBytes(reader, bytes, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

void ReadLoop() {
  EventReader& reader = Reader();
  std::unique_lock<std::mutex> hold(DriverLock());
  while (!reader.stopping) {
    ReadWaiting(reader);
    reader.wake.wait_for(hold, std::chrono::milliseconds(10), [&] { return reader.stopping; });
  }
}

bool AnyRegistered() {
  for (const auto& entry : Devices())
    if (entry.second.window) return true;
  return false;
}

// With the driver's lock held: the source of the settings, open. The
// file stays open while the settings name it; an input device is opened
// for writing too where it lets us, for its lights.
void OpenSource(EventReader& reader) {
  bool records = false;
  const std::string path = EventSource(&records);
  if (path != reader.path || records != reader.records) {
    if (reader.fd >= 0) close(reader.fd);
    reader.fd = -1;
    reader.path = path;
    reader.records = records;
    reader.pending = 0;
    reader.digits = 0;
    reader.input = DictationInput();
  }
  if (reader.fd >= 0 || path.empty()) return;
  reader.writable = records;
  if (records) reader.fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (reader.fd < 0) {
    reader.writable = false;
    reader.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  }
}

// With the driver's lock held: the reader runs while a window is registered.
void StartReader() {
  EventReader& reader = Reader();
  if (reader.thread.joinable()) return;
  OpenSource(reader);
  // What waits already goes to the window at once, so that a file's events
  // are delivered by the registration itself.
  ReadWaiting(reader);
  reader.stopping = false;
  reader.thread = std::thread(ReadLoop);
}

// Without the driver's lock, which the reader needs to end.
void StopReaderIfIdle() {
  std::thread ended;
  {
    std::lock_guard<std::mutex> hold(DriverLock());
    EventReader& reader = Reader();
    if (AnyRegistered() || !reader.thread.joinable()) return;
    reader.stopping = true;
    reader.wake.notify_all();
    ended = std::move(reader.thread);
  }
  ended.join();
}

// With the driver's lock held: the LED records of a light code, written
// to the input device; nothing to do for a recorded source.
MCIERROR WriteLight(DWORD code) {
  EventReader& reader = Reader();
  OpenSource(reader);
  if (!reader.records) return 0;
  if (reader.fd < 0 || !reader.writable) return MCIERR_HARDWARE;
  for (const input_event& record : LightRecords(code)) {
    ssize_t written;
    do {
      written = write(reader.fd, &record, sizeof record);
    } while (written < 0 && errno == EINTR);
    if (written != ssize_t(sizeof record)) return MCIERR_HARDWARE;
  }
  return 0;
}

MCIERROR AppendLight(const std::string& lights, DWORD code) {
  if (lights.empty()) return 0;
  FILE* f = ZkFopen(lights.c_str(), "ab");
  if (!f) return MCIERR_HARDWARE;
  const bool written = std::fprintf(f, "%lu\n", static_cast<unsigned long>(code)) > 0;
  return std::fclose(f) == 0 && written ? 0 : MCIERR_HARDWARE;
}

}  // namespace

bool IsDictationType(const char* type) { return type && strcasecmp(type, kSection) == 0; }

MCIERROR OpenDictation(MCIDEVICEID id) {
  bool records = false;
  const std::string source = EventSource(&records);
  // A recorded source may come later (a FIFO made after the open); a
  // microphone must be there.
  if (source.empty() || (records && access(source.c_str(), R_OK) != 0)) return MCIERR_DEVICE_NOT_INSTALLED;
  DictationDevice device;
  device.lights = Setting("Lights");
  std::lock_guard<std::mutex> hold(DriverLock());
  Devices()[id] = device;
  return 0;
}

bool IsDictationDevice(MCIDEVICEID id) {
  std::lock_guard<std::mutex> hold(DriverLock());
  return Devices().count(id) != 0;
}

MCIERROR DictationCommand(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters) {
  MCIERROR answer = 0;
  {
    std::lock_guard<std::mutex> hold(DriverLock());
    auto found = Devices().find(id);
    if (found == Devices().end()) return MCIERR_INVALID_DEVICE_ID;
    DictationDevice& device = found->second;
    switch (message) {
      case MCI_DICT_REGISTER: {
        auto* p = reinterpret_cast<MCI_GENERIC_PARMS*>(parameters);
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        const HWND window = HWND(p->dwCallback);
        if (!window || !IsWindow(window)) return MCIERR_BAD_CONSTANT;
        device.window = window;
        StartReader();
        return 0;
      }
      case MCI_DICT_UNREGISTER:
        device.window = 0;
        break;
      case MCI_DICT_SET_LIGHT: {
        auto* p = reinterpret_cast<MCI_DICT_LIGHT_PARMS*>(parameters);
        if (!(flags & MCI_DICT_LIGHT)) return MCIERR_MISSING_PARAMETER;
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        const MCIERROR lit = WriteLight(p->dwLight);
        return lit ? lit : AppendLight(device.lights, p->dwLight);
      }
      case MCI_CLOSE:
        Devices().erase(found);
        break;
      default:
        answer = MCIERR_UNSUPPORTED_FUNCTION;
    }
  }
  StopReaderIfIdle();
  return answer;
}

void CloseAllDictation() {
  {
    std::lock_guard<std::mutex> hold(DriverLock());
    Devices().clear();
  }
  StopReaderIfIdle();
}

}  // namespace media
}  // namespace zk
