// Windows on the 8-bpp screen: a window's surface shows only the colours of
// the system palette, whatever draws on it (pens, brushes, SetPixel, blits
// from bitmaps and DIBs); colours of a realised palette show exactly. On
// the 32-bpp screen the same calls keep every colour.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/zkwindowsurface.h"

namespace {

struct ScreenMode {
  explicit ScreenMode(int bpp) { ZkSetScreenMode(bpp, 96); }
  ~ScreenMode() { ZkSetScreenMode(32, 96); }
};

// The surface word (0x00RRGGBB) at a window's pixel.
uint32_t Shown(HWND top, int x, int y) {
  uint32_t value = 0xDEADBEEF;
  RECT r{x, y, x + 1, y + 1};
  zk::ReadSurfacePixels(top, r, &value, 1);
  return value;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

class EightBitScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "EIGHTBIT";
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    RegisterClassA(&wc);
  }
  HWND Window() {
    HWND w = CreateWindowExA(0, "EIGHTBIT", "t", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, 0, 0, 0, nullptr);
    EXPECT_NE(w, 0u);
    Pump();
    return w;
  }
};

// Plain colours and the static colour each shows as on the 8-bpp screen.
struct Shade {
  COLORREF asked;
  uint32_t shown;  // 0x00RRGGBB
};
const Shade kShades[] = {
    {RGB(250, 250, 250), 0xFFFFFF}, {RGB(130, 130, 130), 0x808080}, {RGB(200, 0, 0), 0xFF0000},
    {RGB(0, 0, 100), 0x000080},     {RGB(0x12, 0x34, 0x56), 0x000080}, {RGB(192, 220, 192), 0xC0DCC0},
};

uint32_t Word(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

TEST_F(EightBitScreenTest, PaintingShowsTheNearestStaticColour) {
  for (int bpp : {8, 32}) {
    SCOPED_TRACE(bpp);
    ScreenMode mode(bpp);
    HWND w = Window();
    HDC dc = GetDC(w);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), bpp);
    int x = 0;
    for (const Shade& s : kShades) {
      const uint32_t expected = bpp == 8 ? s.shown : Word(s.asked);
      // SetPixel answers the colour it set.
      EXPECT_EQ(Word(SetPixel(dc, x, 0, s.asked)), expected);
      EXPECT_EQ(Shown(w, x, 0), expected);
      EXPECT_EQ(Word(GetPixel(dc, x, 0)), expected);
      // A brush and a pen the same.
      HBRUSH brush = CreateSolidBrush(s.asked);
      RECT r{x, 2, x + 2, 4};
      FillRect(dc, &r, brush);
      DeleteObject(brush);
      EXPECT_EQ(Shown(w, x + 1, 3), expected);
      HPEN pen = CreatePen(PS_SOLID, 1, s.asked);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, x, 6, nullptr);
      LineTo(dc, x + 2, 6);
      SelectObject(dc, old);
      DeleteObject(pen);
      EXPECT_EQ(Shown(w, x, 6), expected);
      x += 3;
    }
    ReleaseDC(w, dc);
    DestroyWindow(w);
    Pump();
  }
}

TEST_F(EightBitScreenTest, ARealisedPaletteShowsItsOwnColours) {
  ScreenMode mode(8);
  HWND w = Window();
  HDC dc = GetDC(w);
  struct {
    WORD version, count;
    PALETTEENTRY entries[2];
  } lp{0x300, 2, {{0x12, 0x34, 0x56, 0}, {0xFA, 0xFA, 0xFA, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(RealizePalette(dc), 2u);
  HBRUSH index = CreateSolidBrush(PALETTEINDEX(0));
  RECT r{0, 0, 4, 4};
  FillRect(dc, &r, index);
  DeleteObject(index);
  EXPECT_EQ(Shown(w, 1, 1), 0x123456u);
  SetPixel(dc, 10, 10, PALETTERGB(0xF9, 0xF9, 0xF9));  // the nearest entry: FAFAFA
  EXPECT_EQ(Shown(w, 10, 10), 0xFAFAFAu);
  // A plain colour still takes the nearest static one.
  SetPixel(dc, 11, 10, RGB(0xFA, 0xFA, 0xFA));
  EXPECT_EQ(Shown(w, 11, 10), 0xFFFFFFu);
  SelectPalette(dc, old, FALSE);
  DeleteObject(pal);
  ReleaseDC(w, dc);
  DestroyWindow(w);
  Pump();
}

TEST_F(EightBitScreenTest, BlitsFromBitmapsAndDibsShowTheSystemColours) {
  for (int bpp : {8, 32}) {
    SCOPED_TRACE(bpp);
    ScreenMode mode(bpp);
    HWND w = Window();
    HDC dc = GetDC(w);
    // A 32-bit memory bitmap holds the asked colours exactly.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateBitmap(6, 1, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    for (int i = 0; i < 6; ++i) SetPixel(mem, i, 0, kShades[i].asked);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Word(GetPixel(mem, i, 0)), Word(kShades[i].asked));
    EXPECT_TRUE(BitBlt(dc, 0, 0, 6, 1, mem, 0, 0, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dc, 0, 2, 12, 2, mem, 0, 0, 6, 1, SRCCOPY));
    // The same colours as a 24-bit DIB.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 6;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    uint8_t bits[20] = {};
    for (int i = 0; i < 6; ++i) {
      bits[3 * i] = GetBValue(kShades[i].asked);
      bits[3 * i + 1] = GetGValue(kShades[i].asked);
      bits[3 * i + 2] = GetRValue(kShades[i].asked);
    }
    EXPECT_EQ(StretchDIBits(dc, 0, 5, 6, 1, 0, 0, 6, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    for (int i = 0; i < 6; ++i) {
      const uint32_t expected = bpp == 8 ? kShades[i].shown : Word(kShades[i].asked);
      EXPECT_EQ(Shown(w, i, 0), expected) << i;
      EXPECT_EQ(Shown(w, 2 * i + 1, 3), expected) << i;
      EXPECT_EQ(Shown(w, i, 5), expected) << i;
    }
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(w, dc);
    DestroyWindow(w);
    Pump();
  }
}

}  // namespace
