// Standard control classes come into being on first use, for any module.
#include <gtest/gtest.h>
#include <windows.h>

#include "controls/StandardControls.h"

namespace {

// Adds a probe window class during static initialisation, then checks that lookup and window
// creation find it under differently cased names and an arbitrary instance, while a name that was
// not added fails.
LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 7) return 4321;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The result is kept so that the first test can stop early if adding failed.
const bool kProbeAdded = zk::controls::AddStandardClass(
    {"ZkProbeControl", ProbeProc, CS_DBLCLKS | CS_PARENTDC, 8, IDC_ARROW, COLOR_WINDOW + 1});

TEST(StandardControls, AClassIsRegisteredOnFirstUseWhateverTheCaseOrInstance) {
  ASSERT_TRUE(kProbeAdded);
  WNDCLASSA info = {};
  ASSERT_TRUE(GetClassInfoA(0, "zkprobecontrol", &info));
  EXPECT_EQ(info.cbWndExtra, 8);
  EXPECT_EQ(info.style, (UINT)(CS_DBLCLKS | CS_PARENTDC));
  EXPECT_EQ(info.hbrBackground, (HBRUSH)(COLOR_WINDOW + 1));

  SetLastError(1234);
  HWND hwnd = CreateWindowExW(0, u"ZKPROBECONTROL", u"x", WS_POPUP, 0, 0, 10, 10, 0, 0, (HINSTANCE)0x5000, 0);
  ASSERT_NE(hwnd, (HWND)0);
  // DefWindowProcA answers 0 to this message, so 4321 shows that the window really runs ProbeProc.
  EXPECT_EQ(SendMessageA(hwnd, WM_USER + 7, 0, 0), 4321);
  DestroyWindow(hwnd);
}

TEST(StandardControls, AnUnknownNameStillFails) {
  EXPECT_EQ(CreateWindowExA(0, "NoSuchControlClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, 0), (HWND)0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);
}

}  // namespace
