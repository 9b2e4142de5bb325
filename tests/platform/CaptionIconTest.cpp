// The icon in a window's caption: which icon is drawn, where, and the
// title moved right of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "platform/winicon.h"
#include "platform/zkwindowsurface.h"

namespace {

uint32_t PixelAt(HWND top, int x, int y) {
  uint32_t value = 0xDEADBEEF;
  RECT r{x, y, x + 1, y + 1};
  zk::ReadSurfacePixels(top, r, &value, 1);
  return value;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// A 16 x 16 icon of one opaque colour.
HICON SolidIcon(uint32_t rgb) {
  std::vector<uint32_t> colour(16 * 16, rgb);
  std::vector<uint8_t> mask(2 * 16, 0);  // 0: the image shows
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmColor = CreateBitmap(16, 16, 1, 32, colour.data());
  info.hbmMask = CreateBitmap(16, 16, 1, 1, mask.data());
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return icon;
}

const uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

// The leftmost column of the caption band (frame 4, rows 5 to 20) whose
// pixels are neither the band's colour nor an icon's: where the title
// begins.
int TitleStart(HWND hwnd) {
  uint32_t band = PixelAt(hwnd, 4 + 100, 4 + 1);
  for (int x = 4; x < 4 + 100; ++x)
    for (int y = 4 + 1; y < 4 + 17; ++y) {
      uint32_t p = PixelAt(hwnd, x, y);
      if (p != band && p != kRed && p != kBlue && p != kGreen && p != kYellow) return x;
    }
  return -1;
}

TEST(CaptionIcon, TheCaptionShowsTheWindowsIconAndMovesTheTitle) {
  HICON small = SolidIcon(kRed), big = SolidIcon(kBlue), classSmall = SolidIcon(kGreen), classBig = SolidIcon(kYellow);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "CIPLAIN";
  RegisterClassExA(&wc);
  wc.lpszClassName = "CIBOTH";
  wc.hIcon = classBig;
  wc.hIconSm = classSmall;
  RegisterClassExA(&wc);
  wc.lpszClassName = "CIBIG";
  wc.hIconSm = 0;
  RegisterClassExA(&wc);

  struct Case {
    const char* Name;
    const char* Class;
    DWORD Style;
    DWORD ExStyle;
    HICON Small, Big;  // sent with WM_SETICON
    uint32_t Icon;     // the pixel at the icon's place, 0: no icon drawn
  } cases[] = {
      {"the window's small icon", "CIPLAIN", WS_OVERLAPPEDWINDOW, 0, small, big, kRed},
      {"else its big one", "CIPLAIN", WS_OVERLAPPEDWINDOW, 0, 0, big, kBlue},
      {"else the class's small one", "CIBOTH", WS_OVERLAPPEDWINDOW, 0, 0, 0, kGreen},
      {"else the class's", "CIBIG", WS_OVERLAPPEDWINDOW, 0, 0, 0, kYellow},
      {"no icon at all", "CIPLAIN", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0},
      {"no window menu, no icon", "CIPLAIN", WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, 0, small, 0, 0},
      {"a tool window has none", "CIPLAIN", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, small, 0, 0},
  };
  for (const Case& c : cases) {
    HWND hwnd = CreateWindowExA(c.ExStyle, c.Class, "W", c.Style | WS_VISIBLE, 0, 0, 200, 120, 0, 0, 0, nullptr);
    ASSERT_NE(0u, hwnd) << c.Name;
    if (c.Small) SendMessageA(hwnd, WM_SETICON, ICON_SMALL, (LPARAM)c.Small);
    if (c.Big) SendMessageA(hwnd, WM_SETICON, ICON_BIG, (LPARAM)c.Big);
    Pump();
    // 16 x 16 at 2 pixels from the band's left and 1 from its top.
    uint32_t band = PixelAt(hwnd, 150, 4 + 1);
    uint32_t corner = PixelAt(hwnd, 4 + 2, 4 + 1), far = PixelAt(hwnd, 4 + 2 + 15, 4 + 1 + 15);
    if (c.Icon) {
      EXPECT_EQ(c.Icon, corner) << c.Name;
      EXPECT_EQ(c.Icon, far) << c.Name;
      EXPECT_EQ(band, PixelAt(hwnd, 4 + 1, 4 + 1)) << c.Name;
      EXPECT_EQ(band, PixelAt(hwnd, 4 + 2 + 16, 4 + 1)) << c.Name;
      EXPECT_EQ(4 + 2 + 18, TitleStart(hwnd)) << c.Name;
    } else if (c.ExStyle != WS_EX_TOOLWINDOW) {
      EXPECT_EQ(band, corner) << c.Name;
      EXPECT_EQ(4 + 2, TitleStart(hwnd)) << c.Name;
    } else {
      EXPECT_NE(kRed, far) << c.Name;
    }
    DestroyWindow(hwnd);
  }
  // Setting an icon repaints the caption at once; taking it away clears it.
  HWND hwnd = CreateWindowExA(0, "CIPLAIN", "W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 120, 0, 0, 0, nullptr);
  Pump();
  uint32_t band = PixelAt(hwnd, 150, 4 + 1);
  EXPECT_EQ(0u, SendMessageA(hwnd, WM_SETICON, ICON_SMALL, (LPARAM)small));
  EXPECT_EQ(kRed, PixelAt(hwnd, 4 + 2, 4 + 1));
  EXPECT_EQ((LRESULT)small, SendMessageA(hwnd, WM_SETICON, ICON_SMALL, 0));
  EXPECT_EQ(band, PixelAt(hwnd, 4 + 2, 4 + 1));
  DestroyWindow(hwnd);
  for (HICON icon : {small, big, classSmall, classBig}) DestroyIcon(icon);
}

}  // namespace
