// Drawing objects and device contexts: stock objects, selection and lazy
// deletion, the screen's properties, saved states and mapping modes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

// Natural alignment would pad this record to 16 bytes, because a DWORD follows the leading WORD;
// 14 holds only with two-byte packing.
static_assert(sizeof(BITMAPFILEHEADER) == 14, "file header layout");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "info header layout");
static_assert(sizeof(BITMAPCOREHEADER) == 12, "core header layout");
static_assert(sizeof(BITMAPV4HEADER) == 108, "v4 header layout");
static_assert(sizeof(BITMAPV5HEADER) == 124, "v5 header layout");
// Both forms share 28 bytes of fields before the face name; 32 characters then add 32 bytes here
// and 64 in the wide form.
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA layout");
static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW layout");
// The total of 24 includes a four-byte bits pointer, so this assertion and the DIBSECTION one,
// which embeds a BITMAP, tie the build to 32-bit pointers.
static_assert(sizeof(BITMAP) == 24, "BITMAP layout");
static_assert(sizeof(DIBSECTION) == 84, "DIBSECTION layout");
static_assert(sizeof(RGBQUAD) == 4 && sizeof(RGBTRIPLE) == 3, "colour entries");

namespace {

// Puts the screen back to 32 bpp at 96 dpi whatever a test switched.
struct ScreenGuard {
  // The screen mode is shared by all tests in the process. Restoring it in a destructor also
  // covers a test that a failed ASSERT leaves early.
  ~ScreenGuard() { ZkSetScreenMode(32, 96); }
};

TEST(GdiObjectTest, StockObjectsSurviveDeletion) {
  for (int i : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT,
                DEFAULT_GUI_FONT, DEFAULT_PALETTE, DC_BRUSH, DC_PEN}) {
    HGDIOBJ h = GetStockObject(i);
    ASSERT_NE(h, 0u) << i;
    // Asking twice gives the same handle, so a stock object is shared and not created for each
    // caller.
    EXPECT_EQ(GetStockObject(i), h);
    // Deletion reports success but has no effect; the type query that follows shows the handle
    // still alive.
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_NE(GetObjectType(h), 0u) << i;
  }
  EXPECT_EQ(GetStockObject(9), 0u);  // there is no stock object 9
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), DWORD(OBJ_BRUSH));
  EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), DWORD(OBJ_FONT));
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_PALETTE)), DWORD(OBJ_PAL));
}

TEST(GdiObjectTest, SystemColourBrushesAreSharedSolidBrushesThatSurviveDeletion) {
  for (int i : {COLOR_WINDOW, COLOR_BTNFACE, COLOR_SCROLLBAR, COLOR_MENUBAR}) {
    HBRUSH h = GetSysColorBrush(i);
    ASSERT_NE(h, 0u) << i;
    EXPECT_EQ(GetSysColorBrush(i), h) << i;
    LOGBRUSH lb{};
    // GetObject answers the number of bytes it stored, so a full record gives the size of
    // LOGBRUSH.
    ASSERT_EQ(GetObject(h, sizeof lb, &lb), int(sizeof lb)) << i;
    EXPECT_EQ(lb.lbStyle, UINT(BS_SOLID)) << i;
    // The brush colour is compared with GetSysColor and not with a literal, so the test holds for
    // whatever colours the system table has.
    EXPECT_EQ(lb.lbColor, GetSysColor(i)) << i;
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_EQ(GetObjectType(h), DWORD(OBJ_BRUSH)) << i;
  }
  EXPECT_NE(GetSysColorBrush(COLOR_WINDOW), GetSysColorBrush(COLOR_BTNFACE));
  // The valid indexes end at COLOR_MENUBAR. One below the range and one above it both answer a
  // null brush.
  EXPECT_EQ(GetSysColorBrush(-1), 0u);
  EXPECT_EQ(GetSysColorBrush(COLOR_MENUBAR + 1), 0u);
}

TEST(GdiObjectTest, GetObjectAnswersTheRecords) {
  HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
  LOGPEN lp{};
  EXPECT_EQ(GetObject(pen, sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  // A null buffer asks for the size of the record without copying anything.
  EXPECT_EQ(GetObject(pen, 0, nullptr), int(sizeof(LOGPEN)));

  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(9, 8, 7));
  LOGBRUSH lb{};
  EXPECT_EQ(GetObject(hatch, sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbStyle, UINT(BS_HATCHED));
  EXPECT_EQ(lb.lbColor, RGB(9, 8, 7));
  EXPECT_EQ(lb.lbHatch, ULONG_PTR(HS_CROSS));

  LOGFONTA lf{};
  // A negative height asks for a character height, a positive one for the height of the whole
  // cell.
  lf.lfHeight = -11;
  lf.lfWeight = FW_BOLD;
  // The byte 0xE9 is é in Windows-1252. The ANSI query has to give the same byte back, while the
  // wide query below finds U+00E9 at index 3.
  std::strcpy(lf.lfFaceName, "Caf\xe9");
  HFONT font = CreateFontIndirectA(&lf);
  LOGFONTA backA{};
  EXPECT_EQ(GetObjectA(font, sizeof backA, &backA), 60);
  EXPECT_EQ(backA.lfHeight, -11);
  EXPECT_EQ(backA.lfWeight, FW_BOLD);
  EXPECT_STREQ(backA.lfFaceName, "Caf\xe9");
  LOGFONTW backW{};
  EXPECT_EQ(GetObjectW(font, sizeof backW, &backW), 92);
  EXPECT_EQ(backW.lfFaceName[3], u'\u00e9');

  WORD count = 0;
  // A palette answers only its entry count, a two-byte WORD, so the result is 2 and the count
  // itself arrives in the buffer.
  EXPECT_EQ(GetObject(GetStockObject(DEFAULT_PALETTE), sizeof count, &count), 2);
  EXPECT_EQ(count, 20);

  for (HGDIOBJ h : {HGDIOBJ(pen), HGDIOBJ(hatch), HGDIOBJ(font)}) EXPECT_TRUE(DeleteObject(h));
  // No DC holds the pen, so its deletion took effect at once and the handle is now invalid.
  EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GdiObjectTest, BadArgumentsAreRefused) {
  // Hatch styles run from 0 to 5, so 6 is the first value past them.
  EXPECT_EQ(CreateHatchBrush(6, 0), 0u);
  EXPECT_EQ(CreatePen(9, 1, 0), 0u);
  EXPECT_EQ(SelectObject(0, GetStockObject(BLACK_PEN)), 0u);
  HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(SelectObject(dc, 12345), 0u);
  // The background modes are 1 and 2. The raster operations below run from 1 to 16, so 17 and 0
  // test both ends. Each setter answers the old value on success, which leaves 0 free to mean
  // failure.
  EXPECT_EQ(SetBkMode(dc, 3), 0);
  EXPECT_EQ(SetROP2(dc, 17), 0);
  EXPECT_EQ(SetROP2(dc, 0), 0);
  EXPECT_TRUE(DeleteDC(dc));
  // The first call ended the DC, so the same handle is refused the second time.
  EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiObjectTest, DeletingASelectedObjectWaitsForItsDeselection) {
  HDC dc = CreateCompatibleDC(0);
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  HGDIOBJ old = SelectObject(dc, brush);
  // A new DC starts with the stock white brush, which is what the first selection hands back.
  EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
  // The call succeeds while the brush is selected, but the object lives on until the DC lets it
  // go.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));  // still in use
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  // Selecting the old brush still answers the handle of the deleted one. This exchange drops its
  // last use, so the handle is dead straight afterwards.
  EXPECT_EQ(SelectObject(dc, old), brush);
  EXPECT_EQ(GetObjectType(brush), 0u);  // gone with the deselection

  // A state saved by SaveDC holds its objects too.
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  SelectObject(dc, pen);
  int level = SaveDC(dc);
  EXPECT_EQ(level, 1);
  // The current pen is now the stock one, so only the saved state still holds pen when it is
  // deleted.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), DWORD(OBJ_PEN));
  // -1 means the most recently saved state. Restoring it makes the deleted pen current again, so
  // its use passes from the saved state to the DC itself.
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_TRUE(DeleteDC(dc));  // the DC's end lets the pen go
  EXPECT_EQ(GetObjectType(pen), 0u);
}

TEST(GdiObjectTest, ABitmapLivesInOneDcAtATime) {
  HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(4, 4, 1, 1, nullptr);
  HGDIOBJ stock = SelectObject(a, bm);
  EXPECT_EQ(GetObjectType(stock), DWORD(OBJ_BITMAP));
  // A bitmap already selected into one DC is refused by another, and b keeps what it had.
  EXPECT_EQ(SelectObject(b, bm), 0u);
  SelectObject(a, stock);
  // The answer is the same handle that a gave, so the default bitmap is shared between DCs, unlike
  // an ordinary one.
  EXPECT_EQ(SelectObject(b, bm), stock);
  // Both DCs end before the bitmap is deleted, because b still has it selected.
  DeleteDC(a);
  DeleteDC(b);
  EXPECT_TRUE(DeleteObject(bm));
}

TEST(GdiObjectTest, MemoryDcDefaults) {
  HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetTextAlign(dc), UINT(TA_LEFT | TA_TOP));
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  BITMAP bm{};
  // Until a bitmap is selected, a memory DC draws on a default one of a single monochrome pixel.
  ASSERT_EQ(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteDC(dc);
}

TEST(GdiObjectTest, ScreenCapabilities) {
  ScreenGuard restore;
  // The sizes in millimetres follow from pixels and dpi: 1024 * 25.4 / 96 = 270.9 gives 271, 768 *
  // 25.4 / 96 = 203.2 gives 203, and at 120 dpi 1024 * 25.4 / 120 = 216.7 gives 217.
  struct Case {
    int bpp, dpi;
    int index, want;
  } cases[] = {
      {32, 96, HORZRES, 1024},  {32, 96, VERTRES, 768},    {32, 96, BITSPIXEL, 32},
      {32, 96, PLANES, 1},      {32, 96, NUMCOLORS, -1},   {32, 96, SIZEPALETTE, 0},
      {32, 96, LOGPIXELSX, 96}, {32, 96, LOGPIXELSY, 96},  {32, 96, HORZSIZE, 271},
      {32, 96, VERTSIZE, 203},  {32, 96, TECHNOLOGY, DT_RASDISPLAY},
      {8, 96, BITSPIXEL, 8},    {8, 96, SIZEPALETTE, 256}, {8, 96, NUMCOLORS, 20},
      {8, 96, NUMRESERVED, 20}, {8, 120, LOGPIXELSX, 120}, {8, 120, HORZSIZE, 217},
  };
  // The DC is created once, before the modes change, so the loop also shows that an existing DC
  // answers for the current screen mode.
  HDC dc = CreateCompatibleDC(0);
  for (const Case& c : cases) {
    ASSERT_TRUE(ZkSetScreenMode(c.bpp, c.dpi));
    EXPECT_EQ(GetDeviceCaps(dc, c.index), c.want) << c.bpp << " bpp, index " << c.index;
  }
  ZkSetScreenMode(8, 96);
  // The palette flag comes and goes with the 8-bpp mode, again on the same DC.
  EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  ZkSetScreenMode(32, 96);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  // An unsupported depth or resolution is refused. Each call pairs one bad value with a good one,
  // so each argument is checked by itself.
  EXPECT_FALSE(ZkSetScreenMode(16, 96));
  EXPECT_FALSE(ZkSetScreenMode(32, 72));
  DeleteDC(dc);
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, 0u);
  // A DC made for the display reports OBJ_DC, where a compatible one reports OBJ_MEMDC.
  EXPECT_EQ(GetObjectType(screen), DWORD(OBJ_DC));
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
  DeleteDC(screen);
  EXPECT_EQ(CreateDCA("WINSPOOL", "none", nullptr, nullptr), 0u);
}

TEST(GdiObjectTest, SaveAndRestoreLevels) {
  HDC dc = CreateCompatibleDC(0);
  SetTextColor(dc, RGB(1, 0, 0));
  // SaveDC answers the new depth of the stack, counted from 1, and that number can be passed to
  // RestoreDC.
  EXPECT_EQ(SaveDC(dc), 1);
  SetTextColor(dc, RGB(2, 0, 0));
  // The mapping mode changes after level 1 is saved, so going back to level 1 has to bring back
  // MM_TEXT as well as the colour.
  SetMapMode(dc, MM_LOMETRIC);
  EXPECT_EQ(SaveDC(dc), 2);
  SetTextColor(dc, RGB(3, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  EXPECT_EQ(SaveDC(dc), 3);
  // The values match the current ones because nothing changed since the save; the call mainly
  // takes level 3 off the stack.
  EXPECT_TRUE(RestoreDC(dc, -1));  // back to level 3's state
  EXPECT_EQ(GetTextColor(dc), RGB(3, 0, 0));
  EXPECT_TRUE(RestoreDC(dc, 1));   // drops levels 1 and 2
  EXPECT_EQ(GetTextColor(dc), RGB(1, 0, 0));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_FALSE(RestoreDC(dc, 1));  // no level left
  EXPECT_FALSE(RestoreDC(dc, -1));
  // Zero names no level: positive numbers count from the bottom of the stack, negative ones from
  // the top.
  EXPECT_FALSE(RestoreDC(dc, 0));
  DeleteDC(dc);
}

TEST(GdiObjectTest, StateSettersAnswerTheOldValue) {
  HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(dc, RGB(4, 5, 6)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // The default TA_LEFT | TA_TOP has the value 0, so this 0 is the old alignment and not a
  // failure.
  EXPECT_EQ(SetTextAlign(dc, TA_BASELINE | TA_CENTER), UINT(0));
  EXPECT_EQ(GetTextAlign(dc), UINT(TA_BASELINE | TA_CENTER));
  EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
  EXPECT_EQ(GetROP2(dc), R2_XORPEN);
  // The 9s make it visible that the call really writes the old origin, which is zero.
  POINT old{9, 9};
  EXPECT_TRUE(SetBrushOrgEx(dc, 3, 5, &old));
  EXPECT_EQ(old.x, 0);
  POINT now{};
  EXPECT_TRUE(GetBrushOrgEx(dc, &now));
  EXPECT_EQ(now.x, 3);
  EXPECT_EQ(now.y, 5);
  EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
  DeleteDC(dc);
}

TEST(GdiObjectTest, MappingModes) {
  ScreenGuard restore;
  HDC dc = CreateCompatibleDC(0);
  // Apart from MM_TEXT, these modes have y pointing up, so the sign of y flips. The factor is dpi
  // over units per inch: MM_LOENGLISH has 100 units to the inch, so y = 50 gives 50 * 96 / 100 =
  // 48, negated to -48.
  struct Case {
    int mode;
    POINT logical;
    POINT device;
  } cases[] = {
      {MM_TEXT, {10, 20}, {10, 20}},
      {MM_LOMETRIC, {254, 254}, {96, -96}},    // 0.1 mm: 25.4 mm is one inch
      {MM_HIMETRIC, {2540, -1270}, {96, 48}},
      {MM_LOENGLISH, {100, 50}, {96, -48}},
      {MM_HIENGLISH, {1000, 1}, {96, 0}},
      {MM_TWIPS, {1440, 720}, {96, -48}},
      {MM_LOMETRIC, {1, 0}, {0, 0}},           // 0.378 px rounds to 0
      {MM_LOMETRIC, {4, -4}, {2, 2}},          // 1.51 px rounds to 2
  };
  for (const Case& c : cases) {
    SetMapMode(dc, c.mode);
    POINT p = c.logical;
    EXPECT_TRUE(LPtoDP(dc, &p, 1));
    EXPECT_EQ(p.x, c.device.x) << "mode " << c.mode;
    EXPECT_EQ(p.y, c.device.y) << "mode " << c.mode;
  }
  // Fixed modes ignore new extents.
  SetMapMode(dc, MM_LOMETRIC);
  SIZE ext{};
  // The call reports success although the mode is fixed, so only reading the extent back shows
  // that it was ignored. 254 is one inch in tenths of a millimetre.
  EXPECT_TRUE(SetWindowExtEx(dc, 5, 5, nullptr));
  GetWindowExtEx(dc, &ext);
  EXPECT_EQ(ext.cx, 254);

  // Anisotropic with origins: device = (l - wo) * ve / we + vo.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 100, 100, nullptr);
  SetWindowExtEx(dc, 200, 100, nullptr);
  SetViewportOrgEx(dc, 10, 20, nullptr);
  SetViewportExtEx(dc, 100, -300, nullptr);
  POINT pts[2] = {{300, 200}, {101, 101}};
  EXPECT_TRUE(LPtoDP(dc, pts, 2));
  // x is (300 - 100) * 100 / 200 + 10 = 110, and y is (200 - 100) * -300 / 100 + 20 = -280.
  EXPECT_EQ(pts[0].x, 110);
  EXPECT_EQ(pts[0].y, -280);
  EXPECT_EQ(pts[1].x, 11);  // 0.5 rounds away from zero
  EXPECT_EQ(pts[1].y, 17);
  // The count is 1, so only the first point is converted back: x is (110 - 10) * 200 / 100 + 100 =
  // 300.
  EXPECT_TRUE(DPtoLP(dc, pts, 1));
  EXPECT_EQ(pts[0].x, 300);
  EXPECT_EQ(pts[0].y, 200);
  // The window extent is the divisor in the mapping, so a zero is refused.
  EXPECT_FALSE(SetWindowExtEx(dc, 0, 1, nullptr));

  // Isotropic: the axis with the larger scale gives way.
  SetMapMode(dc, MM_ISOTROPIC);
  // The window extent is set first because the viewport extent is adjusted against it. The scales
  // would be 400 / 100 = 4 and 200 / 100 = 2, so x shrinks to 200 while y keeps its size and its
  // sign.
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 400, -200, nullptr);
  GetViewportExtEx(dc, &ext);
  EXPECT_EQ(ext.cx, 200);
  EXPECT_EQ(ext.cy, -200);

  // 120 dpi changes the fixed scales.
  ZkSetScreenMode(32, 120);
  // The origins survive a change of mapping mode, so those from the anisotropic part would shift
  // the point below.
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  // Selecting the mode after the screen switch gives it the new scale: 100 units are one inch, now
  // 120 pixels.
  SetMapMode(dc, MM_LOENGLISH);
  POINT inch{100, 100};
  LPtoDP(dc, &inch, 1);
  EXPECT_EQ(inch.x, 120);
  EXPECT_EQ(inch.y, -120);
  DeleteDC(dc);
}

}  // namespace
