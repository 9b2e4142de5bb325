// Layer-internal: the clock of messages, timers, caret and double clicks.
//
// Normally the monotonic milliseconds of GetTickCount64. A test switches the
// virtual clock on (ZkUseVirtualClock); from then on GetTickCount and every
// time the window system keeps stand still until ZkAdvanceClock or
// ZkJumpClock moves them, so timer and double-click tests are exact. Waits
// for kernel objects and Sleep keep real time.
#ifndef ZELK_PLATFORM_SRC_WIN_VIRTUALCLOCK_H
#define ZELK_PLATFORM_SRC_WIN_VIRTUALCLOCK_H

#include <cstdint>

namespace zk {
namespace win {

bool VirtualClockOn();
// Milliseconds on the layer's clock: virtual when on, else monotonic.
uint64_t NowMs();

}  // namespace win
}  // namespace zk

#endif
