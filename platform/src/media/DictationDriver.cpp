// The "DictCtrl" driver: devices, registered windows, the events reader and
// the light log (see DictationDriver.h).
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
  int fd = -1;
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

// With the driver's lock held.
void Deliver(DWORD event) {
  for (const auto& entry : Devices())
    if (entry.second.window)
      PostMessageA(entry.second.window, MM_DICT_BUTTON, WPARAM(entry.first), LPARAM(event));
}

// With the driver's lock held. A number of more than ten digits, or above
// 32 bits, is no event and is dropped whole.
void TakeBytes(EventReader& reader, const char* bytes, size_t count) {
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

// With the driver's lock held: the reader runs while a window is registered.
void StartReader() {
  EventReader& reader = Reader();
  if (reader.thread.joinable()) return;
  const std::string path = Setting("Events");
  if (path != reader.path) {
    if (reader.fd >= 0) close(reader.fd);
    reader.fd = -1;
    reader.path = path;
    reader.pending = 0;
    reader.digits = 0;
  }
  if (reader.fd < 0 && !path.empty())
    reader.fd = open(ZkNativePath(path.c_str()).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
  if (Setting("Events").empty()) return MCIERR_DEVICE_NOT_INSTALLED;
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
        return AppendLight(device.lights, p->dwLight);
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
