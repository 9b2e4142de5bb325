// What a drawing context built over the layer relies on: the reported
// system family, painting only what needs it, saved levels, stretching in
// COLORONCOLOR, surface flood fill with palette-relative colours, pattern
// brushes aligned to the device origin, and the answers outside the clip.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "WindowTestSupport.h"

namespace {

// Checks the reported version, memory-context drawing and window painting by reading back state
// and single pixels. Two guards carry the setup. One puts the reported platform back to NT when a
// test leaves, also after a failed ASSERT. The other owns a context with a white bitmap, so a
// pixel of another colour was drawn by the test. The painting test makes a real window instead,
// because update regions belong to windows.
struct PlatformReset {
  ~PlatformReset() { ZkSetVersionPlatform(VER_PLATFORM_WIN32_NT); }
};

TEST(ReportedVersion, FamilySwitchTable) {
  PlatformReset reset;
  const struct {
    DWORD platform;
    DWORD major, minor, build;
    // GetVersion packs major in the low byte, minor in the next and build in the high word:
    // 5.1.2600 gives 0x0A28 over 0x0105. The Windows 9x family also sets the top bit, so build
    // 2222 (0x08AE) becomes 0x88AE.
    DWORD packed;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 5, 1, 2600, 0x0A280105u},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2222, 0x88AE0A04u},
      {VER_PLATFORM_WIN32_NT, 5, 1, 2600, 0x0A280105u},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ZkSetVersionPlatform(c.platform));
    OSVERSIONINFOA info;
    // Filled with a nonzero byte so that a field the call leaves unwritten, such as the first
    // character of szCSDVersion, fails its check.
    memset(&info, 0xCC, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(c.platform, info.dwPlatformId);
    EXPECT_EQ(c.major, info.dwMajorVersion);
    EXPECT_EQ(c.minor, info.dwMinorVersion);
    EXPECT_EQ(c.build, info.dwBuildNumber);
    EXPECT_EQ(0, info.szCSDVersion[0]);
    EXPECT_EQ(c.packed, GetVersion());
  }
}

TEST(ReportedVersion, RefusesBadInput) {
  PlatformReset reset;
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info - 1;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_FALSE(GetVersionExA(nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  for (DWORD bad : {0u, 3u, 0xFFFFFFFFu}) EXPECT_FALSE(ZkSetVersionPlatform(bad)) << bad;
  info.dwOSVersionInfoSize = sizeof info;
  // Still NT, so the refused platform values above changed nothing.
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(DWORD(VER_PLATFORM_WIN32_NT), info.dwPlatformId);
}

// A 32-bit memory context over a fresh bitmap of w x h, filled with white.
struct MemoryCanvas {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  MemoryCanvas(int w, int h) {
    HDC screen = GetDC(0);
    dc = CreateCompatibleDC(screen);
    // Made from the screen, not from dc: a new memory context holds a 1 x 1 monochrome bitmap, and
    // a bitmap compatible with it would be monochrome too.
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(0, screen);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  ~MemoryCanvas() {
    // The first bitmap goes back in before the delete, because a bitmap still selected into a
    // context cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

TEST(DrawingContextSupport, SavedLevelsRestoreToolsAndColours) {
  MemoryCanvas c(8, 8);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ firstPen = GetCurrentObject(c.dc, OBJ_PEN);
  EXPECT_EQ(1, SaveDC(c.dc));
  SelectObject(c.dc, red);
  SetTextColor(c.dc, RGB(1, 2, 3));
  EXPECT_EQ(2, SaveDC(c.dc));
  SetTextColor(c.dc, RGB(4, 5, 6));
  // A positive number names an absolute level. Going back to level 1 drops level 2 as well and
  // brings back the state from before the red pen and both text colours.
  ASSERT_TRUE(RestoreDC(c.dc, 1));
  EXPECT_EQ(firstPen, GetCurrentObject(c.dc, OBJ_PEN));
  EXPECT_EQ(RGB(0, 0, 0), GetTextColor(c.dc));
  EXPECT_FALSE(RestoreDC(c.dc, 1));  // that level is gone with the restore
  // The restore took the pen out of the context, so it can be deleted here.
  DeleteObject(red);
}

TEST(DrawingContextSupport, StretchInColorOnColorDoublesEachPixel) {
  MemoryCanvas src(2, 1), dst(4, 2);
  SetPixel(src.dc, 0, 0, RGB(10, 20, 30));
  SetPixel(src.dc, 1, 0, RGB(40, 50, 60));
  int previous = SetStretchBltMode(dst.dc, COLORONCOLOR);
  EXPECT_EQ(BLACKONWHITE, previous);
  EXPECT_EQ(COLORONCOLOR, GetStretchBltMode(dst.dc));
  // Each target pixel takes the source pixel at half its x: columns 0 and 1 read column 0, columns
  // 2 and 3 read column 1. Both target rows read the single source row, and no colours are mixed.
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
  const COLORREF expected[2][4] = {{RGB(10, 20, 30), RGB(10, 20, 30), RGB(40, 50, 60), RGB(40, 50, 60)},
                                   {RGB(10, 20, 30), RGB(10, 20, 30), RGB(40, 50, 60), RGB(40, 50, 60)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(expected[y][x], GetPixel(dst.dc, x, y)) << x << "," << y;
  EXPECT_EQ(COLORONCOLOR, SetStretchBltMode(dst.dc, previous));
}

TEST(DrawingContextSupport, SurfaceFloodFillTakesPaletteRelativeColours) {
  MemoryCanvas c(6, 3);
  // A black wall at column 3 keeps the fill on the left.
  for (int y = 0; y < 3; ++y) SetPixel(c.dc, 3, y, RGB(0, 0, 0));
  HBRUSH green = CreateSolidBrush(PALETTERGB(0, 255, 0));
  HGDIOBJ old = SelectObject(c.dc, green);
  // PALETTERGB sets the high byte to 2, so this white is 0x02FFFFFF and differs as a number from
  // RGB white. The fill must resolve it to a colour before comparing it with the surface.
  ASSERT_TRUE(ExtFloodFill(c.dc, 1, 1, PALETTERGB(255, 255, 255), FLOODFILLSURFACE));
  SelectObject(c.dc, old);
  DeleteObject(green);
  // Row 2 is read although the fill began in row 1, so this also shows that it spread between
  // rows.
  for (int x = 0; x < 6; ++x) {
    COLORREF want = x < 3 ? RGB(0, 255, 0) : x == 3 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    EXPECT_EQ(want, GetPixel(c.dc, x, 2)) << x;
  }
}

// An 8 x 8 24-bit packed DIB whose only set pixel is column 0 of the top row.
std::vector<BYTE> CornerPattern() {
  // Eight pixels of three bytes make 24 bytes a row, already a multiple of four, so rows need no
  // padding. The 0xFF fill makes every pixel white.
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 8 * 24, 0xFF);
  BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  // The fill covered the header too. Clearing it leaves the fields not set below at zero, which
  // for biCompression means BI_RGB.
  memset(h, 0, sizeof *h);
  h->biSize = sizeof *h;
  h->biWidth = 8;
  h->biHeight = 8;
  h->biPlanes = 1;
  h->biBitCount = 24;
  BYTE* topRow = dib.data() + sizeof *h + 7 * 24;  // bottom-up: row 7 is the top
  topRow[0] = topRow[1] = topRow[2] = 0;
  return dib;
}

TEST(DrawingContextSupport, PatternBrushIsAlignedToTheDeviceOrigin) {
  MemoryCanvas c(20, 20);
  std::vector<BYTE> dib = CornerPattern();
  HBRUSH pattern = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
  ASSERT_NE(0u, pattern);
  // The corner is deliberately off the 8-pixel grid. A pattern anchored to the rectangle would put
  // black at 3,5; anchored to the origin, black falls where x and y are both multiples of 8, such
  // as 8,8 and 16,16. Pixel 0,0 fits the grid but lies outside the rectangle, so it stays white.
  RECT r{3, 5, 20, 20};
  FillRect(c.dc, &r, pattern);
  DeleteObject(pattern);
  const struct {
    int x, y;
    COLORREF want;
  } cases[] = {{8, 8, RGB(0, 0, 0)},       {16, 16, RGB(0, 0, 0)}, {3, 5, RGB(255, 255, 255)},
               {9, 8, RGB(255, 255, 255)}, {8, 9, RGB(255, 255, 255)}, {0, 0, RGB(255, 255, 255)}};
  for (const auto& k : cases) EXPECT_EQ(k.want, GetPixel(c.dc, k.x, k.y)) << k.x << "," << k.y;
}

TEST(DrawingContextSupport, RegionSelectedForFillStaysTheClip) {
  MemoryCanvas c(10, 10);
  HRGN region = CreateRectRgn(2, 2, 5, 5);
  SelectObject(c.dc, region);
  FillRgn(c.dc, region, (HBRUSH)GetStockObject(BLACK_BRUSH));
  // Selecting a region copies it into the clip, so the clip checks below must hold after the
  // handle is gone.
  DeleteObject(region);
  RECT box;
  EXPECT_EQ(SIMPLEREGION, GetClipBox(c.dc, &box));
  EXPECT_EQ((RECT{2, 2, 5, 5}), box);
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(c.dc, 2, 2));
  EXPECT_EQ(CLR_INVALID, GetPixel(c.dc, 7, 7));  // outside the clip
  EXPECT_EQ(CLR_INVALID, GetPixel(c.dc, 50, 1));  // outside the bitmap
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(DrawingContextSupport, PaintingOnlyWhileAnUpdateRegionWaits) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "DCSUPPORTWND";
  RegisterClassA(&wc);
  // A popup without a border has a client area as large as the window, hence the 200 x 100 paint
  // rectangle below. No messages are dispatched, so nothing paints before the explicit BeginPaint.
  HWND w = CreateWindowExA(0, "DCSUPPORTWND", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
  ASSERT_NE(0u, w);
  // GetUpdateRgn writes into an existing region, so an empty one is made first.
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(NULLREGION, GetUpdateRgn(w, probe, TRUE));  // shown: all of it waits
  PAINTSTRUCT ps;
  // BeginPaint validates the update region, which is why the query after EndPaint finds none.
  HDC dc = BeginPaint(w, &ps);
  ASSERT_NE(0u, dc);
  EXPECT_EQ((RECT{0, 0, 200, 100}), ps.rcPaint);
  EndPaint(w, &ps);
  EXPECT_EQ(NULLREGION, GetUpdateRgn(w, probe, TRUE));
  RECT part{10, 20, 30, 40};
  InvalidateRect(w, &part, TRUE);
  EXPECT_EQ(SIMPLEREGION, GetUpdateRgn(w, probe, TRUE));
  dc = BeginPaint(w, &ps);
  EXPECT_EQ(part, ps.rcPaint);
  EndPaint(w, &ps);
  DeleteObject(probe);
  DestroyWindow(w);
}

}  // namespace
