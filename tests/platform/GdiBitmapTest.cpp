// Bitmaps, DIBs, palettes and raster operations, byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// Puts the screen back to 32 bits, 96 on scope exit, even when an ASSERT returns early. Declare it
// before any bitmap or DC, so that it is destroyed last and the mode changes only after they are
// gone.
struct ScreenGuard {
  ~ScreenGuard() { ZkSetScreenMode(32, 96); }
};

// A memory DC with a bitmap selected; both go at the end of the scope.
struct MemoryDc {
  // Members are initialised in this order, and the initialiser of old uses dc, so dc must stay
  // declared before it.
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  // Takes ownership of bm: the caller must neither delete it nor use it after this object's scope.
  // old keeps the bitmap the new DC started with.
  explicit MemoryDc(HBITMAP bm) : dc(CreateCompatibleDC(0)), bitmap(bm), old(SelectObject(dc, bm)) {}
  ~MemoryDc() {
    // The old bitmap goes back in first, because GDI does not delete a bitmap that is still
    // selected into a DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// Returns the raw rows including their padding, so an index into the result is a byte offset, not
// a pixel number.
std::vector<uint8_t> BitsOf(HBITMAP bm) {
  // With a null buffer the call returns the number of bytes needed, which then sizes the vector.
  LONG n = GetBitmapBits(bm, 0, nullptr);
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(GetBitmapBits(bm, n, bytes.data()), n);
  return bytes;
}

// ---- Raster operations -------------------------------------------------------

// Eight monochrome pixels hold every combination of pattern, source and
// destination bit: P = 11110000, S = 11001100, D = 10101010, so the result
// row is the operation's bits 16-23.
uint8_t RunRop(DWORD rop) {
  // Monochrome rows are 16 bits wide. The low byte of each WORD comes first in memory, so 0xF0
  // there supplies the eight visible pixels. All eight rows are equal, which makes the pattern
  // independent of y.
  const WORD patternRows[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
  HBITMAP patternBitmap = CreateBitmap(8, 8, 1, 1, patternRows);
  HBRUSH pattern = CreatePatternBrush(patternBitmap);
  // The brush is used after this bitmap is deleted, so it must carry its own copy of the pattern.
  DeleteObject(patternBitmap);
  const WORD sourceRow = 0xCC, destRow = 0xAA;
  MemoryDc src(CreateBitmap(8, 1, 1, 1, &sourceRow));
  MemoryDc dst(CreateBitmap(8, 1, 1, 1, &destRow));
  HGDIOBJ oldBrush = SelectObject(dst.dc, pattern);
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, rop));
  // The brush has to leave the DC before it can be deleted.
  SelectObject(dst.dc, oldBrush);
  DeleteObject(pattern);
  // The return value is computed before src and dst are destroyed, so the bitmap still exists
  // here. The first byte holds all eight pixels.
  return BitsOf(dst.bitmap)[0];
}

// Draws with each code and compares the row with a literal byte. SRCERASE, for example, is S & ~D:
// 11001100 & 01010101 = 01000100, which is 0x44.
TEST(RopTest, NamedCodesGiveTheirTruthTables) {
  struct Case {
    const char* name;
    DWORD rop;
    uint8_t result;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, 0xCC},       {"SRCPAINT", SRCPAINT, 0xEE},
      {"SRCAND", SRCAND, 0x88},         {"SRCINVERT", SRCINVERT, 0x66},
      {"SRCERASE", SRCERASE, 0x44},     {"NOTSRCCOPY", NOTSRCCOPY, 0x33},
      {"NOTSRCERASE", NOTSRCERASE, 0x11}, {"MERGECOPY", MERGECOPY, 0xC0},
      {"MERGEPAINT", MERGEPAINT, 0xBB}, {"PATCOPY", PATCOPY, 0xF0},
      {"PATPAINT", PATPAINT, 0xFB},     {"PATINVERT", PATINVERT, 0x5A},
      {"DSTINVERT", DSTINVERT, 0x55},   {"BLACKNESS", BLACKNESS, 0x00},
      {"WHITENESS", WHITENESS, 0xFF},
      // Where the pattern is set the destination stays, elsewhere the source.
      {"0xAC0744", 0x00AC0744u, 0xAC},
  };
  for (const Case& c : cases) EXPECT_EQ(RunRop(c.rop), c.result) << c.name;
}

// Derives the expected byte from a Boolean formula instead of a literal. PATPAINT gives 0xF0 |
// 0x33 | 0xAA = 0xFB, where 0x33 is the inverted source.
TEST(RopTest, TheGenericFormulaAgreesWithEveryNamedCode) {
  struct Case {
    DWORD rop;
    // Lambdas without captures convert to this plain function pointer. Their results are cast back
    // to uint8_t because the operators work on int: ~0xCC has its high bits set until the cast
    // leaves 0x33.
    uint8_t (*formula)(uint8_t p, uint8_t s, uint8_t d);
  } cases[] = {
      {SRCCOPY, [](uint8_t, uint8_t s, uint8_t) { return s; }},
      {SRCPAINT, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s | d); }},
      {SRCAND, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s & d); }},
      {SRCINVERT, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s ^ d); }},
      {SRCERASE, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s & ~d); }},
      {NOTSRCCOPY, [](uint8_t, uint8_t s, uint8_t) { return uint8_t(~s); }},
      {NOTSRCERASE, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(~(s | d)); }},
      {MERGECOPY, [](uint8_t p, uint8_t s, uint8_t) { return uint8_t(p & s); }},
      {MERGEPAINT, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(~s | d); }},
      {PATCOPY, [](uint8_t p, uint8_t, uint8_t) { return p; }},
      {PATPAINT, [](uint8_t p, uint8_t s, uint8_t d) { return uint8_t(p | ~s | d); }},
      {PATINVERT, [](uint8_t p, uint8_t, uint8_t d) { return uint8_t(p ^ d); }},
      {DSTINVERT, [](uint8_t, uint8_t, uint8_t d) { return uint8_t(~d); }},
      {BLACKNESS, [](uint8_t, uint8_t, uint8_t) { return uint8_t(0); }},
      {WHITENESS, [](uint8_t, uint8_t, uint8_t) { return uint8_t(0xFF); }},
  };
  for (const Case& c : cases) {
    // Checks the constant itself, while the next line checks the drawing, so a failure shows which
    // of the two is wrong.
    EXPECT_EQ(uint8_t(c.rop >> 16), c.formula(0xF0, 0xCC, 0xAA)) << std::hex << c.rop;
    EXPECT_EQ(RunRop(c.rop), c.formula(0xF0, 0xCC, 0xAA)) << std::hex << c.rop;
  }
}

// On 32-bit bitmaps the operation works on each channel's bits: 0x0F ^ 0xFF = 0xF0, 0xF0 ^ 0x0F =
// 0xFF and 0x33 ^ 0x11 = 0x22. DSTINVERT then turns these into 0x0F, 0x00 and 0xDD.
TEST(RopTest, RopsCombineRawColourValues) {
  MemoryDc dst(CreateBitmap(1, 1, 1, 32, nullptr));
  MemoryDc src(CreateBitmap(1, 1, 1, 32, nullptr));
  SetPixel(dst.dc, 0, 0, RGB(0x0F, 0xF0, 0x33));
  SetPixel(src.dc, 0, 0, RGB(0xFF, 0x0F, 0x11));
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCINVERT));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0xF0, 0xFF, 0x22));
  EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 1, 1, DSTINVERT));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0x0F, 0x00, 0xDD));
  // A plain inversion of the whole 32-bit value would leave 0xFF in this byte.
  EXPECT_EQ(BitsOf(dst.bitmap)[3], 0);  // the fourth byte stays 0
}

TEST(RopTest, MonochromeAndColourConvertByTheDcColours) {
  // Monochrome -> colour: 0 takes the text colour, 1 the background colour.
  const WORD row = 0xA0;  // 1 0 1 0
  MemoryDc mono(CreateBitmap(4, 1, 1, 1, &row));
  MemoryDc colour(CreateBitmap(4, 1, 1, 32, nullptr));
  // The colours are set on the destination, the colour DC, for this direction. COLORREF is
  // 0x00BBGGRR, so the text colour is red and the background green.
  SetTextColor(colour.dc, 0x0000FF);
  SetBkColor(colour.dc, 0x00FF00);
  ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY));
  // The bits 1 0 1 0 become background, text, background, text.
  const COLORREF want[4] = {0x00FF00, 0x0000FF, 0x00FF00, 0x0000FF};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(colour.dc, x, 0), want[x]) << x;

  // Colour -> monochrome: the source's background colour gives 1, all else 0.
  SetBkColor(colour.dc, 0x0000FF);
  // Pixel 3 was red, which would now count as background. Making it white leaves green, red,
  // green, white, so just pixel 1 matches and the row is 0100.
  SetPixel(colour.dc, 3, 0, RGB(255, 255, 255));
  MemoryDc mono2(CreateBitmap(4, 1, 1, 1, nullptr));
  ASSERT_TRUE(BitBlt(mono2.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(BitsOf(mono2.bitmap)[0], 0x40);  // 0 1 0 0: white is not the background
}

TEST(RopTest, PatBltFillsWithTheBrushAndRefusesSourceRops) {
  // Created without bits; the loop below expects the pixels outside the filled square to be 0, so
  // the test also relies on a new bitmap starting black.
  MemoryDc m(CreateBitmap(4, 4, 1, 32, nullptr));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(m.dc, red);
  EXPECT_TRUE(PatBlt(m.dc, 1, 1, 2, 2, PATCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(GetPixel(m.dc, x, y), (x >= 1 && x < 3 && y >= 1 && y < 3) ? RGB(255, 0, 0) : 0u);
  // PatBlt has no source DC, so a code that needs source pixels must fail and set the error.
  EXPECT_FALSE(PatBlt(m.dc, 0, 0, 1, 1, SRCCOPY));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Negative extents count from the other edge.
  EXPECT_TRUE(PatBlt(m.dc, 4, 4, -1, -1, BLACKNESS));
  // Starting at (4, 4) with extents of -1, the rectangle covers just pixel (3, 3). The start point
  // itself lies outside the 4 x 4 bitmap, hence CLR_INVALID below.
  EXPECT_EQ(GetPixel(m.dc, 3, 3), 0u);
  EXPECT_EQ(GetPixel(m.dc, 4, 4), CLR_INVALID);
  SelectObject(m.dc, old);
  DeleteObject(red);
}

// The 8-pixel hatch has one vertical line. With the brush origin at x = 3 that line must land in
// column 3, and the background colour fills the gaps.
TEST(RopTest, HatchesFollowTheBrushOrigin) {
  MemoryDc m(CreateBitmap(8, 8, 1, 32, nullptr));
  HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(m.dc, hatch);
  SetBkColor(m.dc, RGB(255, 255, 255));
  SetBrushOrgEx(m.dc, 3, 0, nullptr);
  EXPECT_TRUE(PatBlt(m.dc, 0, 0, 8, 8, PATCOPY));
  for (int x = 0; x < 8; ++x) EXPECT_EQ(GetPixel(m.dc, x, 5), x == 3 ? RGB(0, 0, 255) : RGB(255, 255, 255)) << x;
  SelectObject(m.dc, old);
  DeleteObject(hatch);
}

// The expected rows follow from mapping the centre of each destination pixel into the source. For
// 3 pixels into 2 the centres are 0.5 * 1.5 = 0.75 and 1.5 * 1.5 = 2.25, which pick source pixels
// 0 and 2.
TEST(StretchTest, NearestPixelAndMirroring) {
  MemoryDc src(CreateBitmap(3, 1, 1, 32, nullptr));
  const COLORREF a = RGB(10, 0, 0), b = RGB(20, 0, 0), c = RGB(30, 0, 0);
  SetPixel(src.dc, 0, 0, a);
  SetPixel(src.dc, 1, 0, b);
  SetPixel(src.dc, 2, 0, c);
  MemoryDc dst(CreateBitmap(6, 1, 1, 32, nullptr));
  struct Case {
    // A negative width runs leftwards from its x, so x names the right edge: xDest 6 with wDest -6
    // covers pixels 0 to 5.
    int wDest, xDest, wSrc, xSrc;
    std::vector<COLORREF> want;  // pixels 0.. of the row
  } cases[] = {
      {6, 0, 3, 0, {a, a, b, b, c, c}},
      {-6, 6, 3, 0, {c, c, b, b, a, a}},  // mirrored by the destination
      {6, 0, -3, 3, {c, c, b, b, a, a}},  // mirrored by the source
      {2, 0, 3, 0, {a, c, 0, 0, 0, 0}},   // centres of 2 pixels fall on 0 and 2
      {4, 0, 2, 1, {b, b, c, c, 0, 0}},
  };
  for (const Case& k : cases) {
    // Clears what the previous case drew; the zeros at the end of the shorter rows depend on it.
    PatBlt(dst.dc, 0, 0, 6, 1, BLACKNESS);
    ASSERT_TRUE(StretchBlt(dst.dc, k.xDest, 0, k.wDest, 1, src.dc, k.xSrc, 0, k.wSrc, 1, SRCCOPY));
    for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(dst.dc, x, 0), k.want[size_t(x)]) << k.wDest << " " << x;
  }
}

// ---- Device bitmaps ----------------------------------------------------------

TEST(BitmapTest, MonochromeRowsArePaddedTo16Bits) {
  // Ten 1-bit pixels take two bytes. Row 0 (FF C0) sets all ten; row 1 (80 40) sets pixel 0 and,
  // through the second bit of the second byte, pixel 9.
  const uint8_t bits[] = {0xFF, 0xC0, 0x80, 0x40};  // 10 pixels a row
  HBITMAP bm = CreateBitmap(10, 2, 1, 1, bits);
  BITMAP info{};
  GetObject(bm, sizeof info, &info);
  EXPECT_EQ(info.bmWidthBytes, 2);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // A device bitmap does not reveal its memory; compare SectionsExposeTheirRows, where bmBits is
  // the real pointer.
  EXPECT_EQ(info.bmBits, nullptr);
  std::vector<uint8_t> back = BitsOf(bm);
  EXPECT_EQ(back, std::vector<uint8_t>(bits, bits + 4));
  // From here on m owns bm and deletes it.
  MemoryDc m(bm);
  EXPECT_EQ(GetPixel(m.dc, 9, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m.dc, 0, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 10, 0), CLR_INVALID);
}

// Checks that the format comes from what the DC currently stands for: the screen's depth for a
// screen DC, the selected bitmap's depth for a memory DC.
TEST(BitmapTest, CompatibleBitmapsFollowTheDc) {
  ScreenGuard restore;
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP colour = CreateCompatibleBitmap(screen, 5, 5);
  HBITMAP mono = CreateCompatibleBitmap(mem, 5, 5);  // its 1 x 1 bitmap is monochrome
  BITMAP info{};
  GetObject(colour, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(info.bmWidthBytes, 20);
  GetObject(mono, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // The same screen DC is used again after the switch, so a bitmap must follow the mode in force
  // when it is created, not when the DC was.
  ZkSetScreenMode(8, 96);
  HBITMAP eight = CreateCompatibleBitmap(screen, 5, 5);
  GetObject(eight, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 8);
  // Five 8-bit pixels take 5 bytes, rounded up to a multiple of 2.
  EXPECT_EQ(info.bmWidthBytes, 6);
  for (HBITMAP h : {colour, mono, eight}) DeleteObject(h);
  DeleteDC(mem);
  DeleteDC(screen);
}

// ---- Palettes ------------------------------------------------------------------

TEST(PaletteTest, TheDefaultPaletteHoldsTheStaticColours) {
  const COLORREF want[20] = {
      0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
      0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
      0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
  };  // as COLORREFs 0x00BBGGRR
  PALETTEENTRY e[21] = {};
  // One entry more than expected is requested, so a result of 20 proves that the palette ends
  // there.
  ASSERT_EQ(GetPaletteEntries(HPALETTE(GetStockObject(DEFAULT_PALETTE)), 0, 21, e), 20u);
  for (int i = 0; i < 20; ++i) {
    // RGB() puts red in the low byte, matching the order of the table: want[1], 0x000080, is dark
    // red.
    EXPECT_EQ(RGB(e[i].peRed, e[i].peGreen, e[i].peBlue), want[i]) << i;
    EXPECT_EQ(e[i].peFlags, 0) << i;
  }
}

TEST(PaletteTest, SystemPaletteOfThe8BitScreen) {
  ScreenGuard restore;
  ZkSetScreenMode(8, 96);
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  PALETTEENTRY sys[256];
  ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, sys), 256u);
  PALETTEENTRY def[20];
  GetPaletteEntries(HPALETTE(GetStockObject(DEFAULT_PALETTE)), 0, 20, def);
  // The 20 static colours sit at both ends of the system palette: entries 0 to 9, and entries 10
  // to 19 at 246 to 255. White, the last one, is therefore index 255.
  for (int i = 0; i < 10; ++i) {
    // Three bytes compare red, green and blue and leave out peFlags, which may differ.
    EXPECT_EQ(std::memcmp(&sys[i], &def[i], 3), 0) << i;
    EXPECT_EQ(std::memcmp(&sys[246 + i], &def[10 + i], 3), 0) << 246 + i;
  }

  // SetPixel of a colour near white stores white's index.
  MemoryDc m(CreateCompatibleBitmap(screen, 2, 1));
  // SetPixel returns the colour really stored. By squared distance white is 3 * 25 = 75 away,
  // while the near-white static colour (255, 251, 240) is 25 + 1 + 100 = 126 away.
  EXPECT_EQ(SetPixel(m.dc, 0, 0, RGB(250, 250, 250)), RGB(255, 255, 255));
  SetPixel(m.dc, 1, 0, RGB(130, 0, 0));
  std::vector<uint8_t> bytes = BitsOf(m.bitmap);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 1);  // 800000 is entry 1
  EXPECT_EQ(GetNearestColor(m.dc, RGB(250, 250, 250)), RGB(255, 255, 255));

  // A realised palette takes free entries; PALETTEINDEX reaches them.
  struct {
    // LOGPALETTE declares room for one entry, so this struct repeats its layout with two and is
    // cast when passed.
    WORD version, count;
    PALETTEENTRY e[2];
  } lp = {0x300, 2, {{1, 2, 3, 0}, {255, 255, 255, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  HPALETTE oldPal = SelectPalette(m.dc, pal, FALSE);
  EXPECT_EQ(oldPal, HPALETTE(GetStockObject(DEFAULT_PALETTE)));
  // The result counts newly placed entries: (1, 2, 3) needs a slot, white does not.
  EXPECT_EQ(RealizePalette(m.dc), 1u);  // white is there already
  SetPixel(m.dc, 0, 0, PALETTEINDEX(0));
  SetPixel(m.dc, 1, 0, PALETTEINDEX(1));
  bytes = BitsOf(m.bitmap);
  // Index 10 is the first slot after the ten low static colours. Logical entry 1 was matched to
  // the existing white at 255.
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(bytes[1], 255);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(1, 2, 3));
  // The default palette goes back before pal is deleted, since a selected palette must not be
  // destroyed.
  SelectPalette(m.dc, oldPal, FALSE);
  RealizePalette(m.dc);
  DeleteObject(pal);
  DeleteDC(screen);
}

// Entries 1 and 3 are equal on purpose, to test ties. For (7, 7, 0) the squared distances are 98
// to entry 0 and 9 + 49 = 58 to both 1 and 2, so 1 wins.
TEST(PaletteTest, NearestIndexIsTheLeastSquaredDistanceLowestOnTies) {
  struct {
    WORD version, count;
    PALETTEENTRY e[4];
  } lp = {0x300, 4, {{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}, {10, 0, 0, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  struct Case {
    COLORREF color;
    UINT index;
  } cases[] = {
      {RGB(0, 0, 0), 0}, {RGB(10, 0, 0), 1},  // 3 is equal too: the lower wins
      {RGB(5, 5, 0), 0},  // 0, 1 and 2 are as near: the lowest wins
      {RGB(7, 7, 0), 1},  // 1 and 2 are as near, 0 is farther
      {RGB(4, 0, 0), 0}, {RGB(6, 0, 0), 1}, {RGB(0, 9, 0), 2},
      {PALETTERGB(0, 9, 0), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(GetNearestPaletteIndex(pal, c.color), c.index) << std::hex << c.color;
  // The top byte of a COLORREF tells the kinds apart: 2 marks a palette-relative colour, 1 a
  // palette index.
  EXPECT_EQ(PALETTERGB(1, 2, 3), 0x02030201u);
  EXPECT_EQ(PALETTEINDEX(7), 0x01000007u);
  DeleteObject(pal);
  // Apart from its single entry this is a normal palette; the version 0x200 in place of 0x300 is
  // what must make creation fail.
  LOGPALETTE bad = {0x200, 1, {{0, 0, 0, 0}}};
  EXPECT_EQ(CreatePalette(&bad), 0u);
}

// ---- DIBs ----------------------------------------------------------------------

struct Dib {
  std::vector<uint8_t> bytes;  // header, table, bits
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
};

// Builds a 40-byte header with unnamed fields at 0. A negative h means the top row comes first in
// memory. The count of used colours comes before the image size in the argument list, which is
// easy to swap.
BITMAPINFOHEADER Header(int w, int h, int bpp, DWORD compression = BI_RGB, DWORD used = 0, DWORD size = 0) {
  BITMAPINFOHEADER bih{};
  bih.biSize = 40;
  bih.biWidth = w;
  bih.biHeight = h;
  bih.biPlanes = 1;
  bih.biBitCount = WORD(bpp);
  bih.biCompression = compression;
  bih.biSizeImage = size;
  bih.biClrUsed = used;
  return bih;
}

// Creates a DIB section that the caller must delete, usually by handing it to a MemoryDc. The
// address stored in bits belongs to the section and ends with it.
HBITMAP Section(const BITMAPINFO* info, void** bits = nullptr) {
  void* p = nullptr;
  HBITMAP bm = CreateDIBSection(0, info, DIB_RGB_COLORS, bits ? bits : &p, 0, 0);
  EXPECT_NE(bm, 0u);
  return bm;
}

TEST(DibTest, WrittenRowsArePaddedAndSized) {
  MemoryDc m(CreateBitmap(3, 2, 1, 32, nullptr));
  SetPixel(m.dc, 0, 0, RGB(1, 2, 3));
  SetPixel(m.dc, 2, 1, RGB(4, 5, 6));
  struct {
    BITMAPINFOHEADER h;
    // GetDIBits writes a colour table behind the header for depths up to 8 bits, so there is room
    // for the largest one.
    RGBQUAD table[256];
  } info{};
  info.h = Header(3, 2, 24);
  uint8_t bits[24];
  // The filler shows that padding bytes are really written as 0 and not merely left alone.
  std::memset(bits, 0xEE, sizeof bits);
  ASSERT_EQ(GetDIBits(m.dc, m.bitmap, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  EXPECT_EQ(info.h.biSizeImage, 24u);
  // Three 24-bit pixels take 9 bytes, padded to 12, so two rows make 24. Pixels are stored blue,
  // green, red: RGB(4, 5, 6) at (2, 1) appears as 6 5 4 at offset 6 of the bottom row.
  const uint8_t want[24] = {0, 0, 0, 0, 0, 0, 6, 5, 4, 0, 0, 0,   // bottom row first
                            3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bits, want, 24), 0);

  // A 1-bit DIB gets the table 000000 / FFFFFF.
  info.h = Header(3, 2, 1);
  uint8_t mono[8];
  ASSERT_EQ(GetDIBits(m.dc, m.bitmap, 0, 2, mono, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  // Three 1-bit pixels pad to 4 bytes a row, 8 in all.
  EXPECT_EQ(info.h.biSizeImage, 8u);
  const RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
  EXPECT_EQ(std::memcmp(&info.table[0], &black, 4), 0);
  EXPECT_EQ(std::memcmp(&info.table[1], &white, 4), 0);

  // Only the header: biBitCount 0 asks for the bitmap's own format.
  info.h = Header(0, 0, 0);
  // In this query the return value is 1 for success, not a number of rows.
  EXPECT_EQ(GetDIBits(m.dc, m.bitmap, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 1);
  EXPECT_EQ(info.h.biWidth, 3);
  EXPECT_EQ(info.h.biHeight, 2);
  EXPECT_EQ(info.h.biBitCount, 32);
  EXPECT_EQ(info.h.biSizeImage, 24u);
}

// Sends each depth through two routes: into a DIB section with the same table, where rows and
// table must come back unchanged, and through a 32-bit bitmap, where indices become colours and
// must be matched back to indices.
TEST(DibTest, RoundTripsKeepEveryByte) {
  struct Case {
    int bpp;
    std::vector<uint8_t> bits;  // two rows of 5 pixels, each padded to 4 bytes
  } cases[] = {
      {1, {0xA8, 0, 0, 0, 0x50, 0, 0, 0}},
      {4, {0x12, 0x34, 0x50, 0, 0xFE, 0xDC, 0xB0, 0}},
      {8, {1, 2, 3, 4, 5, 0, 0, 0, 250, 251, 252, 253, 254, 0, 0, 0}},
      {24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0,
            21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 0}},
  };
  for (const Case& c : cases) {
    // Depths up to 8 bits have a full table, 2, 16 or 256 entries here; 24 bits has none.
    int entries = c.bpp <= 8 ? 1 << c.bpp : 0;
    std::vector<uint8_t> info(40 + 4 * entries);
    BITMAPINFOHEADER h = Header(5, 2, c.bpp);
    std::memcpy(info.data(), &h, 40);
    for (int i = 0; i < entries; ++i) {  // distinct colours
      // The bytes are blue, green, red. Blue equals the index and so keeps all entries distinct,
      // even though red, i * 7, wraps above 255. The way back from 32 bits needs this, or two
      // indices could share a colour.
      info[40 + 4 * i] = uint8_t(i);
      info[41 + 4 * i] = uint8_t(255 - i);
      info[42 + 4 * i] = uint8_t(i * 7);
    }
    BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    HBITMAP section = Section(bmi);
    MemoryDc m(section);
    ASSERT_EQ(SetDIBits(m.dc, section, 0, 2, c.bits.data(), bmi, DIB_RGB_COLORS), 2) << c.bpp;
    // Always sized for 256 entries, so that no depth can write past the end.
    std::vector<uint8_t> outInfo(40 + 4 * 256);
    h = Header(5, 2, c.bpp);
    std::memcpy(outInfo.data(), &h, 40);
    // Filled with a value that differs from the zero padding, so padding that is not written shows
    // up.
    std::vector<uint8_t> out(c.bits.size(), 0xEE);
    ASSERT_EQ(GetDIBits(m.dc, section, 0, 2, out.data(), reinterpret_cast<BITMAPINFO*>(outInfo.data()),
                        DIB_RGB_COLORS), 2);
    EXPECT_EQ(out, c.bits) << c.bpp;
    EXPECT_EQ(std::memcmp(outInfo.data() + 40, info.data() + 40, size_t(4 * entries)), 0) << c.bpp;

    // Through a 32-bit device bitmap the colours survive as well.
    MemoryDc device(CreateBitmap(5, 2, 1, 32, nullptr));
    ASSERT_EQ(SetDIBits(device.dc, device.bitmap, 0, 2, c.bits.data(), bmi, DIB_RGB_COLORS), 2);
    // Starts the second route with a fresh header, as the first GetDIBits call may have changed
    // this one.
    std::memcpy(outInfo.data(), &h, 40);
    std::memcpy(outInfo.data() + 40, info.data() + 40, size_t(4 * entries));
    // Wipes the first route's result, which would otherwise satisfy the final comparison by
    // itself.
    std::fill(out.begin(), out.end(), 0xEE);
    // Written back at the same depth through the same table, every index comes back.
    HBITMAP again = Section(bmi);
    MemoryDc back(again);
    // Here each colour is turned back into an index of the section's table.
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 5, 2, device.dc, 0, 0, SRCCOPY));
    ASSERT_EQ(GetDIBits(back.dc, again, 0, 2, out.data(), reinterpret_cast<BITMAPINFO*>(outInfo.data()),
                        DIB_RGB_COLORS), 2);
    EXPECT_EQ(out, c.bits) << c.bpp << " through 32 bits";
  }
}

TEST(DibTest, SectionsExposeTheirRows) {
  BITMAPINFOHEADER h = Header(2, -2, 32);  // top row first
  void* bits = nullptr;
  HBITMAP section = Section(reinterpret_cast<BITMAPINFO*>(&h), &bits);
  ASSERT_NE(bits, nullptr);
  uint32_t* px = static_cast<uint32_t*>(bits);
  // In memory a pixel is 0x00RRGGBB, the reverse channel order of a COLORREF, so this reads back
  // as RGB(0x11, 0x22, 0x33).
  px[1] = 0x00112233;  // top row, second pixel
  MemoryDc m(section);
  EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(0x11, 0x22, 0x33));
  SetPixel(m.dc, 0, 1, RGB(0xAA, 0xBB, 0xCC));
  // Row 1, column 0 is index 1 * 2 + 0 = 2, because the rows run from the top. The drawing must
  // show through the pointer at once.
  EXPECT_EQ(px[2], 0x00AABBCCu);
  DIBSECTION ds{};
  ASSERT_EQ(GetObject(section, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);
  // The sign survives, so a reader can still tell the row order. The image size was passed as 0
  // and is reported as 2 * 4 * 2 = 16.
  EXPECT_EQ(ds.dsBmih.biHeight, -2);
  EXPECT_EQ(ds.dsBmih.biSizeImage, 16u);
}

TEST(DibTest, TopDownAndBottomUpLandTheSameWay) {
  const uint8_t rows[2][4] = {{1, 0, 0, 0}, {2, 0, 0, 0}};  // 8-bit, 1 pixel a row
  struct {
    BITMAPINFOHEADER h;
    // The three entries match the 3 colours given in the header; a reader uses that count to size
    // the table. In blue, green, red order, entry 1 is red and entry 2 green.
    RGBQUAD t[3];
  } info{Header(1, 2, 8, BI_RGB, 3), {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}}};
  MemoryDc m(CreateBitmap(1, 2, 1, 32, nullptr));
  ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 2, rows, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 255, 0));  // the last row in memory is the top
  EXPECT_EQ(GetPixel(m.dc, 0, 1), RGB(255, 0, 0));
  // Only the sign changes, the data stays the same, so the two pixels must swap.
  info.h.biHeight = -2;
  ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 2, rows, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 0, 1), RGB(0, 255, 0));
  // StretchDIBits and SetDIBitsToDevice read the same rows.
  PatBlt(m.dc, 0, 0, 1, 2, BLACKNESS);
  info.h.biHeight = 2;
  EXPECT_EQ(StretchDIBits(m.dc, 0, 0, 1, 2, 0, 0, 1, 2, rows, reinterpret_cast<BITMAPINFO*>(&info),
                          DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 255, 0));
  // Cleared again so that the colours checked below can only come from SetDIBitsToDevice.
  PatBlt(m.dc, 0, 0, 1, 2, BLACKNESS);
  EXPECT_EQ(SetDIBitsToDevice(m.dc, 0, 0, 1, 2, 0, 0, 0, 2, rows, reinterpret_cast<BITMAPINFO*>(&info),
                              DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(m.dc, 0, 1), RGB(255, 0, 0));
}

TEST(DibTest, LongerHeadersCarryTheirMasks) {
  // The two sizes are those of the V4 and V5 headers. V5 extends V4, so copying the first 108
  // bytes of the V5 structure yields a valid V4 header.
  for (DWORD size : {108u, 124u}) {
    // The vector has exactly the header's size: the masks lie inside these headers, with nothing
    // following them.
    std::vector<uint8_t> info(size, 0);
    BITMAPV5HEADER v5{};
    v5.bV5Size = size;
    v5.bV5Width = 2;
    v5.bV5Height = 1;
    v5.bV5Planes = 1;
    v5.bV5BitCount = 16;
    v5.bV5Compression = BI_BITFIELDS;
    v5.bV5RedMask = 0xF800;
    v5.bV5GreenMask = 0x07E0;
    v5.bV5BlueMask = 0x001F;
    std::memcpy(info.data(), &v5, size);
    // Each pixel is a little-endian WORD: 00 F8 is 0xF800, all five red bits, and 1F 00 is 0x001F,
    // all five blue bits. A full 5-bit channel must widen to 255.
    const uint8_t bits[4] = {0x00, 0xF8, 0x1F, 0x00};  // red, blue in 565
    MemoryDc m(CreateBitmap(2, 1, 1, 32, nullptr));
    ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS), 1)
        << size;
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 0, 0)) << size;
    EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(0, 0, 255)) << size;
  }
  // A 12-byte header has RGBTRIPLE entries.
  struct {
    BITMAPCOREHEADER h;
    // Entries are blue, green, red without a fourth byte, so entry 1 is red 200. The bits 0x40
    // select entry 0, then entry 1.
    RGBTRIPLE t[2];
  } core{{12, 2, 1, 1, 1}, {{0, 0, 0}, {0, 0, 200}}};
  const uint8_t bits[4] = {0x40, 0, 0, 0};
  MemoryDc m(CreateBitmap(2, 1, 1, 32, nullptr));
  ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&core), DIB_RGB_COLORS), 1);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(200, 0, 0));
  // Other header sizes are refused.
  BITMAPINFOHEADER odd = Header(1, 1, 24);
  odd.biSize = 64;
  EXPECT_EQ(SetDIBits(m.dc, m.bitmap, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&odd), DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A 4 x 3 RLE8 picture: bottom row a run, then an absolute run, then a move.
struct RleFixture {
  BITMAPINFOHEADER h;
  RGBQUAD t[4];
  uint8_t bits[20];
};
RleFixture MakeRle() {
  return RleFixture{Header(4, 3, 8, BI_RLE8, 4, 20),
                    {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}},
                    {4, 1, 0, 0,            // bottom row: four of colour 1, end of line
                     0, 4, 2, 3, 2, 3,      // middle row: absolute 2 3 2 3
                     0, 0,                  // end of line
                     0, 2, 1, 0,            // move one right
                     1, 3,                  // top row, pixel 1: colour 3
                     0, 1}};                // end of picture
}

TEST(DibTest, Rle8Decodes) {
  RleFixture rle = MakeRle();
  MemoryDc m(CreateBitmap(4, 3, 1, 32, nullptr));
  ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 3, rle.bits, reinterpret_cast<BITMAPINFO*>(&rle), DIB_RGB_COLORS), 3);
  const COLORREF r = RGB(255, 0, 0), g = RGB(0, 255, 0), b = RGB(0, 0, 255), k = 0;
  // Listed top row first, although the data starts at the bottom. The move skips pixel 0 of the
  // top row and the picture ends after pixel 1, so the pixels not written are expected black.
  const COLORREF want[3][4] = {{k, b, k, k}, {g, b, g, b}, {r, r, r, r}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(m.dc, x, y), want[y][x]) << x << "," << y;
}

// Each byte holds two pixels. The run 3, 0x12 gives 1 2 1; the absolute run 0, 3, 0x34, 0x50 gives
// 3 4 5, whose last pixel would be the sixth in a row of 5 and is dropped.
TEST(DibTest, Rle4Decodes) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD t[16];
    uint8_t bits[8];
  } rle{Header(5, 1, 4, BI_RLE4, 16, 8), {}, {3, 0x12, 0, 3, 0x34, 0x50, 0, 1}};
  // Blue carries the index, so a pixel read back names the table entry it came from.
  for (int i = 0; i < 16; ++i) rle.t[i] = RGBQUAD{BYTE(i), 0, 0, 0};
  MemoryDc m(CreateBitmap(5, 1, 1, 32, nullptr));
  ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 1, rle.bits, reinterpret_cast<BITMAPINFO*>(&rle), DIB_RGB_COLORS), 1);
  // Run of 3 alternating 1, 2; then pixels 3 4 5 absolute... only 5 fit.
  const int want[5] = {1, 2, 1, 3, 4};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(m.dc, x, 0), RGB(0, 0, want[x])) << x;
}

// Copies a fixture into a global block of `size` bytes (the first bytes of
// the fixture) and hands its pointers to the readers.
struct Block {
  HGLOBAL h;
  uint8_t* p;
  // h must stay declared before p, whose initialiser locks it.
  Block(const void* data, size_t size) : h(GlobalAlloc(GMEM_MOVEABLE, size)), p(static_cast<uint8_t*>(GlobalLock(h))) {
    std::memcpy(p, data, size);
  }
  ~Block() {
    GlobalUnlock(h);
    GlobalFree(h);
  }
};

// Cuts two valid pictures at each length short of the full one. Each reader has to refuse the cut
// picture, whether the end falls in the header, the table or the bits.
TEST(DibTest, EveryTruncationIsRefused) {
  RleFixture rle = MakeRle();
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD t[2];
    uint8_t bits[8];
  } mono{Header(3, 2, 1), {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}};
  struct Fixture {
    const char* name;
    const void* data;
    size_t size;
    // Where the bits start: 48 for mono is the 40-byte header plus two 4-byte entries. In a short
    // block this offset can lie beyond the end.
    size_t bitsOffset;
  } fixtures[] = {
      {"rle8", &rle, sizeof rle, offsetof(RleFixture, bits)},
      {"mono", &mono, sizeof mono, 48},
  };
  MemoryDc m(CreateBitmap(4, 3, 1, 32, nullptr));
  for (const Fixture& f : fixtures) {
    {
      // The uncut picture must work first, so that the refusals below can only be due to the
      // missing bytes.
      Block whole(f.data, f.size);
      EXPECT_NE(SetDIBits(m.dc, m.bitmap, 0, 3, whole.p + f.bitsOffset, reinterpret_cast<BITMAPINFO*>(whole.p),
                          DIB_RGB_COLORS), 0) << f.name;
      // This call gets one pointer and must find the bits itself, behind the header and table.
      HBRUSH brush = CreateDIBPatternBrushPt(whole.p, DIB_RGB_COLORS);
      EXPECT_NE(brush, 0u) << f.name;
      DeleteObject(brush);
    }
    for (size_t size = 0; size < f.size; ++size) {
      Block cut(f.data, size);
      const BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(cut.p);
      // Reset on each pass, or the error left by the previous size would satisfy the check.
      SetLastError(0);
      EXPECT_EQ(SetDIBits(m.dc, m.bitmap, 0, 3, cut.p + f.bitsOffset, info, DIB_RGB_COLORS), 0) << f.name << " " << size;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << f.name << " " << size;
      EXPECT_EQ(CreateDIBPatternBrushPt(cut.p, DIB_RGB_COLORS), 0u) << f.name << " " << size;
      EXPECT_EQ(StretchDIBits(m.dc, 0, 0, 4, 3, 0, 0, 4, 3, cut.p + f.bitsOffset, info, DIB_RGB_COLORS, SRCCOPY), 0)
          << f.name << " " << size;
      EXPECT_EQ(SetDIBitsToDevice(m.dc, 0, 0, 4, 3, 0, 0, 0, 3, cut.p + f.bitsOffset, info, DIB_RGB_COLORS), 0)
          << f.name << " " << size;
      // Tried only for cuts within the header or table; for cuts in the bits nothing is expected
      // of CreateDIBitmap here.
      if (size < f.bitsOffset) {
        HBITMAP bad = CreateDIBitmap(m.dc, &info->bmiHeader, CBM_INIT, cut.p + f.bitsOffset, info, DIB_RGB_COLORS);
        EXPECT_EQ(bad, 0u) << f.name << " " << size;
      }
    }
  }
}

// Each header is wrong in one respect. Three colours exceed the 2 that 1 bit can name, and 100000
// x 100000 at 1 bit would need 12,500 bytes a row, 1.25 billion in all.
TEST(DibTest, MalformedHeadersAreRefused) {
  MemoryDc m(CreateBitmap(4, 4, 1, 32, nullptr));
  uint8_t bits[64] = {};
  struct Case {
    const char* name;
    BITMAPINFOHEADER h;
  } cases[] = {
      {"width 0", Header(0, 1, 24)},
      {"height 0", Header(1, 0, 24)},
      {"depth 3", Header(1, 1, 3)},
      {"planes 2", [] { BITMAPINFOHEADER h = Header(1, 1, 24); h.biPlanes = 2; return h; }()},
      {"rle8 at 4 bits", Header(1, 1, 4, BI_RLE8, 0, 2)},
      {"rle top-down", Header(1, -1, 8, BI_RLE8, 0, 2)},
      {"rle without size", Header(1, 1, 8, BI_RLE8, 0, 0)},
      {"too many colours", Header(1, 1, 1, BI_RGB, 3)},
      {"jpeg", Header(1, 1, 24, BI_JPEG)},
      {"huge", Header(100000, 100000, 1)},
  };
  for (const Case& c : cases) {
    // Cleared so that each case must set the error itself.
    SetLastError(0);
    EXPECT_EQ(SetDIBits(m.dc, m.bitmap, 0, 1, bits, reinterpret_cast<const BITMAPINFO*>(&c.h), DIB_RGB_COLORS), 0)
        << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
  }
  // Overlapping masks are refused too.
  struct {
    BITMAPINFOHEADER h;
    DWORD masks[3];
  } fields{Header(1, 1, 16, BI_BITFIELDS), {0xFF00, 0x0FF0, 0x000F}};
  // The first two masks share the bits 0x0F00, so no pixel could be split into separate channels.
  EXPECT_EQ(SetDIBits(m.dc, m.bitmap, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&fields), DIB_RGB_COLORS), 0);
}

TEST(DibTest, PaletteIndexTablesGoThroughTheSelectedPalette) {
  struct {
    WORD version, count;
    PALETTEENTRY e[2];
  } lp = {0x300, 2, {{9, 9, 9, 0}, {200, 100, 50, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  MemoryDc m(CreateBitmap(2, 1, 1, 32, nullptr));
  HPALETTE old = SelectPalette(m.dc, pal, FALSE);
  struct {
    BITMAPINFOHEADER h;
    // With DIB_PAL_COLORS the table holds WORD indices into the DC's palette instead of colours.
    // They are swapped here, so using a pixel value directly as a palette index would give the
    // wrong result.
    WORD indices[2];
  } info{Header(2, 1, 1, BI_RGB, 2), {1, 0}};
  const uint8_t bits[4] = {0x40, 0, 0, 0};  // pixel 0 -> table 0 -> palette 1
  ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_PAL_COLORS), 1);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(200, 100, 50));
  EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(9, 9, 9));
  // pal has to be out of the DC before it is deleted.
  SelectPalette(m.dc, old, FALSE);
  DeleteObject(pal);
}

// ---- Global memory ---------------------------------------------------------------

TEST(GlobalMemoryTest, BlocksLockResizeAndFree) {
  HGLOBAL h = GlobalAlloc(GHND, 10);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GlobalSize(h), 10u);
  EXPECT_EQ(GlobalFlags(h), 0u);
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9], 0);
  p[0] = 42;
  // The low byte of the flags counts the locks.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  EXPECT_EQ(GlobalHandle(p), h);
  // FALSE here means the lock count has reached 0, not failure; NO_ERROR as the last error tells
  // the two apart.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(GlobalReAlloc(h, 5000, 0), h);
  EXPECT_EQ(GlobalSize(h), 5000u);
  // Locked again because resizing may move the block, which makes the earlier pointer invalid.
  p = static_cast<uint8_t*>(GlobalLock(h));
  EXPECT_EQ(p[0], 42);
  // The added bytes are expected to be 0 although the resize itself passes no flag asking for it.
  EXPECT_EQ(p[4999], 0);
  GlobalUnlock(h);
  // With GMEM_MODIFY only the attributes change, and the size of 0 is ignored.
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_EQ(GlobalFlags(h), UINT(GMEM_DISCARDABLE));
  // GlobalFree returns null on success and the handle itself on failure, so the deliberate second
  // free below must return h.
  EXPECT_EQ(GlobalFree(h), 0u);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFlags(h), UINT(GMEM_INVALID_HANDLE));

  // A locked fixed block does not move to grow.
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
  GlobalLock(fixed);
  EXPECT_EQ(GlobalReAlloc(fixed, 100, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // GMEM_MOVEABLE allows the move that was refused above, and the handle must still be the same.
  EXPECT_EQ(GlobalReAlloc(fixed, 100, GMEM_MOVEABLE), fixed);
  GlobalFree(fixed);
}

// The request counts allocations from the moment it is made and fails one of them: with 2, the
// first and third succeed.
TEST(GlobalMemoryTest, TheNthAllocationFailsWhenAsked) {
  ZkFailNthGlobalAlloc(2);
  HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 8);
  EXPECT_NE(first, 0u);
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 8);
  EXPECT_NE(third, 0u);
  ZkFailNthGlobalAlloc(1);
  EXPECT_EQ(GlobalReAlloc(third, 64, 0), 0u);  // growing counts as an allocation
  EXPECT_EQ(GlobalSize(third), 8u);            // and the block is unchanged
  // Withdraws the request before leaving, so that the failure expected further down comes from the
  // flag and later tests are not affected.
  ZkFailNthGlobalAlloc(0);
  GlobalFree(first);
  GlobalFree(third);
  EXPECT_EQ(GlobalAlloc(0x8000, 8), 0u);  // unknown flag
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
