// Joysticks on the Linux joystick interface.
//
// The device of joystick n is the value of key n in section [Joysticks] of
// the media settings file (a /dev/input/jsN, or a FIFO in tests). The device
// stays open and every read takes all the js_event records waiting; the
// state they build is the position answered. A joystick that has sent no
// record yet has not answered: its position is unknown, so joyGetPos
// answers JOYERR_UNPLUGGED and leaves the caller's record alone, as it does
// for a number without a device, a device that cannot be opened and one
// that failed (unplugged).
#include <windows.h>
#include <mmsystem.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "media/SoundDevices.h"

namespace zk {
namespace media {
namespace {

constexpr UINT kJoysticks = 16;

struct JoystickState {
  std::string path;
  int fd = -1;
  bool answered = false;
  int axes[3] = {0, 0, 0};
  UINT buttons = 0;
  unsigned char partial[sizeof(js_event)];
  size_t partialSize = 0;

  void Drop() {
    if (fd >= 0) close(fd);
    fd = -1;
    answered = false;
    partialSize = 0;
    axes[0] = axes[1] = axes[2] = 0;
    buttons = 0;
  }
};

std::mutex& JoystickLock() {
  static std::mutex lock;
  return lock;
}
std::map<UINT, JoystickState>& Joysticks() {
  static std::map<UINT, JoystickState> joysticks;
  return joysticks;
}

void Apply(JoystickState& state, const js_event& event) {
  state.answered = true;
  const unsigned type = event.type & ~JS_EVENT_INIT;
  if (type == JS_EVENT_AXIS && event.number < 3) {
    state.axes[event.number] = event.value;
  } else if (type == JS_EVENT_BUTTON && event.number < 32) {
    if (event.value)
      state.buttons |= 1u << event.number;
    else
      state.buttons &= ~(1u << event.number);
  }
}

// False when the device failed.
bool ReadWaiting(JoystickState& state) {
  unsigned char bytes[64 * sizeof(js_event)];
  for (;;) {
    std::memcpy(bytes, state.partial, state.partialSize);
    const ssize_t n = read(state.fd, bytes + state.partialSize, sizeof bytes - state.partialSize);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    if (n == 0) return true;  // no writer on a FIFO: the state stays as it was
    size_t have = state.partialSize + size_t(n);
    size_t at = 0;
    for (; have - at >= sizeof(js_event); at += sizeof(js_event)) {
      js_event event;
      std::memcpy(&event, bytes + at, sizeof event);
      Apply(state, event);
    }
    state.partialSize = have - at;
    std::memcpy(state.partial, bytes + at, state.partialSize);
  }
}

UINT Scale(int value) {
  if (value < -32767) value = -32767;
  if (value > 32767) value = 32767;
  return UINT((int64_t(value) + 32767) * 65535 / 65534);
}

}  // namespace
}  // namespace media
}  // namespace zk

using namespace zk::media;

extern "C" {

UINT joyGetNumDevs(void) { return kJoysticks; }

MMRESULT joyGetPos(UINT id, LPJOYINFO info) {
  if (!info) return MMSYSERR_INVALPARAM;
  if (id >= kJoysticks) return JOYERR_PARMS;
  char path[1024];
  GetPrivateProfileStringA("Joysticks", std::to_string(id).c_str(), "", path, sizeof path,
                           kMediaSettingsFile);
  std::lock_guard<std::mutex> hold(JoystickLock());
  JoystickState& state = Joysticks()[id];
  if (state.path != path) {
    state.Drop();
    state.path = path;
  }
  if (state.path.empty()) return JOYERR_UNPLUGGED;
  if (state.fd < 0) {
    state.fd = open(ZkNativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (state.fd < 0) return JOYERR_UNPLUGGED;
  }
  if (!ReadWaiting(state)) {
    state.Drop();
    return JOYERR_UNPLUGGED;
  }
  if (!state.answered) return JOYERR_UNPLUGGED;
  info->wXpos = Scale(state.axes[0]);
  info->wYpos = Scale(state.axes[1]);
  info->wZpos = Scale(state.axes[2]);
  info->wButtons = state.buttons & (JOY_BUTTON1 | JOY_BUTTON2 | JOY_BUTTON3 | JOY_BUTTON4);
  return JOYERR_NOERROR;
}
}
