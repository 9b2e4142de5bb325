// The virtual clock and the hooks that drive it.
#include <time.h>

#include <atomic>

#include "WindowSystem.h"
#include "platform/testhooks.h"

namespace zk {
namespace win {

namespace {

// Read without the window lock; only the clock functions below change these two.
std::atomic<bool> gVirtualOn{false};
std::atomic<uint64_t> gVirtualNow{0};

uint64_t MonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
}

// Every queue rechecks its timers after the clock moved.
void WakeAll() {
  Hold hold(S().Lock);
  for (auto& entry : S().Queues) WakeQueue(*entry.second);
}

}  // namespace

bool VirtualClockOn() { return gVirtualOn.load(std::memory_order_relaxed); }

uint64_t NowMs() { return VirtualClockOn() ? gVirtualNow.load() : MonotonicMs(); }

}  // namespace win
}  // namespace zk

using namespace zk::win;

extern "C" {

void ZkUseVirtualClock(BOOL on) {
  // Starting from real time keeps pending timers at their distance. A second switch-on leaves the
  // virtual time as it is.
  if (on && !VirtualClockOn()) gVirtualNow = MonotonicMs();
  if (!on && VirtualClockOn()) {
    // Timers set on the virtual clock keep their distance to now.
    Hold hold(S().Lock);
    uint64_t real = MonotonicMs(), virt = gVirtualNow;
    // With the virtual clock at 5000 and real time at 9000, a timer due at 5500 moves to 9500,
    // still 500 away.
    for (auto& entry : S().Queues)
      for (Timer& timer : entry.second->Timers) timer.Due = timer.Due + real - virt;
  }
  gVirtualOn = on != 0;
  WakeAll();
}

// Moves the time in one step and pumps no messages, unlike ZkAdvanceClock.
void ZkJumpClock(DWORD ms) {
  if (!VirtualClockOn()) return;
  gVirtualNow += ms;
  WakeAll();
}

void ZkAdvanceClock(DWORD ms) {
  if (!VirtualClockOn()) return;
  uint64_t target = gVirtualNow + ms;
  // Stops at each due time on the way, so timers fire in order: from 1000 by 100, with timers due
  // at 1030 and 1060, the clock halts at 1030, 1060 and 1100.
  for (;;) {
    uint64_t next = target;
    {
      Hold hold(S().Lock);
      std::shared_ptr<Queue> queue = OwnQueue();
      for (const Timer& timer : queue->Timers)
        if (timer.Due > gVirtualNow && timer.Due < next) next = timer.Due;
    }
    gVirtualNow = std::max<uint64_t>(gVirtualNow, next);
    WakeAll();
    ZkPumpMessages();
    if (gVirtualNow >= target) break;
  }
}

int ZkPumpMessages(void) {
  int count = 0;
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Posted again so that the program's own message loop still finds the quit; it is not
      // counted.
      PostQuitMessage((int)msg.wParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    ++count;
  }
  return count;
}

}  // extern "C"
