// What the control tests that keep their own parent window procedure share:
// registering that parent's class, the active 300 x 200 parent at the
// screen's origin that the list, combo and edit tests run on the virtual
// clock, pumping the queue with key translation, and reading one pixel of a
// top-level window's surface (0x00RRGGBB, 0xDEADBEEF where nothing was read).
#ifndef ZELK_TESTS_PLATFORM_CONTROLS_PARENTWINDOWSUPPORT_H
#define ZELK_TESTS_PLATFORM_CONTROLS_PARENTWINDOWSUPPORT_H

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace controltest {

inline uint32_t PixelAt(HWND top, int x, int y) {
  uint32_t value = 0xDEADBEEF;
  RECT r{x, y, x + 1, y + 1};
  zk::ReadSurfacePixels(top, r, &value, 1);
  return value;
}

inline void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A background of 0 leaves the class without one.
inline void RegisterParentClass(const char* name, WNDPROC proc,
                                HBRUSH background = (HBRUSH)GetStockObject(WHITE_BRUSH)) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = proc;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

// The parent is made active so that its controls take the keyboard focus;
// on the virtual clock a test decides how much time passes between clicks.
inline void OpenActiveParent(const char* className, HWND* parent) {
  ZkUseVirtualClock(TRUE);
  *parent = CreateWindowExA(0, className, "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
  ASSERT_NE(*parent, (HWND)0);
  SetActiveWindow(*parent);
  ZkPumpMessages();
}

inline void CloseActiveParent(HWND parent) {
  DestroyWindow(parent);
  ZkResetInput();
  ZkPumpMessages();
  ZkUseVirtualClock(FALSE);
}

}  // namespace controltest

#endif
