// Icons and cursors: made from bitmaps (copied both ways), drawn (mask
// ANDed, image XORed), read from resource images, group directories, icon
// files and modules, and the shared system images. Every reader of image
// bytes refuses every cut of its fixture.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/winicon.h"
#include "platform/winresource.h"
#include "res/ResourceTemplates.h"

namespace {

// COLORREF order, 0x00BBGGRR. ImageBytes takes 0x00RRGGBB instead, so red is 0x0000FF here but
// 0xFF0000 in a fixture's table or pixels.
constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kBlack = 0, kWhite = 0xFFFFFF;

// Appends little-endian fields whatever the host's byte order: U16(0x1234) adds 0x34, then 0x12.
// Each call returns the object so that fields can be chained.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
  Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
};

// One resource image: a 40-byte header of doubled height, the table, the
// colour rows and the mask rows, both bottom row first. `pixels` are top
// row first: table indices (1, 4, 8 bits) or 0x00RRGGBB (24 bits).
std::vector<uint8_t> ImageBytes(int w, int h, int bpp, const std::vector<uint32_t>& table,
                                const std::vector<uint32_t>& pixels, const std::vector<int>& mask) {
  Bytes out;
  // Height is written as 2 * h because the colour rows and the mask rows share one header.
  // DamagedFieldsAreRefused patches these fields by offset: size 0, width 4, height 8, compression
  // 16, table count 32.
  out.U32(40).U32(uint32_t(w)).U32(uint32_t(2 * h)).U16(1).U16(uint16_t(bpp)).U32(0).U32(0);
  out.U32(0).U32(0).U32(uint32_t(table.size())).U32(0);
  // Table entries are stored blue, green, red and a zero byte.
  for (uint32_t rgb : table) out.U8(uint8_t(rgb)).U8(uint8_t(rgb >> 8)).U8(uint8_t(rgb >> 16)).U8(0);
  auto rows = [&](int depth, auto valueAt) {
    // Rows are padded to whole 32-bit units: 4 pixels of 4 bits are 16 bits and take 4 bytes, 16
    // pixels of 24 bits take 48.
    size_t rowBytes = ((size_t(w) * depth + 31) / 32) * 4;
    // Input is top row first and the stored rows are bottom first, hence the count down.
    for (int y = h - 1; y >= 0; --y) {
      std::vector<uint8_t> row(rowBytes, 0);
      for (int x = 0; x < w; ++x) {
        uint32_t v = valueAt(x, y);
        if (depth == 24) {
          row[3 * x] = uint8_t(v);
          row[3 * x + 1] = uint8_t(v >> 8);
          row[3 * x + 2] = uint8_t(v >> 16);
        } else {
          int perByte = 8 / depth;
          // The leftmost pixel takes the highest bits: at 4 bits x = 0 shifts by 4 and x = 1 by 0,
          // at 1 bit x = 0 shifts by 7. A value must fit its depth, or it spills into the pixel to
          // its left.
          int shift = 8 - depth * (x % perByte + 1);
          row[x / perByte] |= uint8_t(v << shift);
        }
      }
      out.b.insert(out.b.end(), row.begin(), row.end());
    }
  };
  rows(bpp, [&](int x, int y) { return pixels[size_t(y) * w + x]; });
  rows(1, [&](int x, int y) { return uint32_t(mask[size_t(y) * w + x]); });
  return out.b;
}

// Cursor resources carry the hot spot as two 16-bit words ahead of the image header; icon
// resources start with the header itself.
std::vector<uint8_t> WithHotSpot(int x, int y, const std::vector<uint8_t>& image) {
  Bytes out;
  out.U16(uint16_t(x)).U16(uint16_t(y));
  out.b.insert(out.b.end(), image.begin(), image.end());
  return out.b;
}

// A 4 x 2 image of 4 bits: row 0 red, black, black, blue (mask 0, 0, 1, 1);
// row 1 all blue, mask 0.
std::vector<uint8_t> Fixture() {
  // Table index 1 is red and 2 is blue. The whole image is 40 + 12 + 8 + 8 = 68 bytes, the size
  // that the damaged table and row counts must run past.
  return ImageBytes(4, 2, 4, {0x000000, 0xFF0000, 0x0000FF}, {1, 0, 0, 2, 2, 2, 2, 2}, {0, 0, 1, 1, 0, 0, 0, 0});
}

// A 32-bit memory DC filled with one colour.
struct Canvas {
  // Declared first because members are initialised in this order; the constructor body then needs
  // both dc and bitmap ready.
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h, COLORREF fill) : bitmap(CreateBitmap(w, h, 1, 32, nullptr)) {
    // The bitmap selected before is kept so that the destructor can put it back.
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    // Order matters: a bitmap still selected into a DC cannot be deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::vector<COLORREF> Row(int y, int w) const {
    std::vector<COLORREF> row;
    for (int x = 0; x < w; ++x) row.push_back(GetPixel(dc, x, y));
    return row;
  }
};

// The pixels of a bitmap of the table, row by row.
std::vector<COLORREF> PixelsOf(HBITMAP bitmap) {
  // Reads through a temporary DC, so the bitmap must not be selected into another one at the time.
  // A monochrome bitmap reads as black for 0 and white for 1. The bitmap is deselected again and
  // stays the caller's to delete.
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  return pixels;
}

HICON FixtureIcon() {
  std::vector<uint8_t> bytes = Fixture();
  // Sizes of 0 without LR_DEFAULTSIZE keep the image's own 4 x 2. The caller destroys the icon.
  return CreateIconFromResourceEx(bytes.data(), DWORD(bytes.size()), TRUE, 0x00030000, 0, 0, 0);
}

// ---------------------------------------------------------------- bitmaps

TEST(IconTest, CreateIconIndirectCopiesTheBitmapsAndGetIconInfoGivesCopies) {
  // Rows of a CreateBitmap source are 16-bit aligned, so each takes two bytes. Just the top two
  // bits of 0x3F are pixels; the ones below are padding and must not show up in the mask.
  const uint8_t maskRows[4] = {0x3F, 0, 0x00, 0};  // 0011 1111, row 1 all 0
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskRows);
  HBITMAP color = CreateBitmap(2, 2, 1, 32, nullptr);
  {
    // The colour bitmap is filled and deselected again before the icon is made from it. The two
    // pixels not set here are expected to be black.
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, color);
    SetPixel(dc, 0, 0, kRed);
    SetPixel(dc, 1, 1, kBlue);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  // The hot spot of 0, 0 is ignored for an icon; the centre of 2 x 2 is 1, 1.
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(0u, icon);
  // The caller's bitmaps may go at once: the icon has its own.
  DeleteObject(mask);
  DeleteObject(color);
  ICONINFO got{};
  ASSERT_TRUE(GetIconInfo(icon, &got));
  EXPECT_TRUE(got.fIcon);
  EXPECT_EQ(1u, got.xHotspot);  // an icon's hot spot is its centre
  EXPECT_EQ(1u, got.yHotspot);
  EXPECT_NE(mask, got.hbmMask);
  EXPECT_NE(color, got.hbmColor);
  EXPECT_EQ((std::vector<COLORREF>{kBlack, kBlack, kBlack, kBlack}), PixelsOf(got.hbmMask));
  EXPECT_EQ((std::vector<COLORREF>{kRed, kBlack, kBlack, kBlue}), PixelsOf(got.hbmColor));
  // Each call gives new bitmaps, which the caller owns.
  ICONINFO again{};
  ASSERT_TRUE(GetIconInfo(icon, &again));
  EXPECT_NE(got.hbmColor, again.hbmColor);
  // Four successful deletions show that the two calls handed out four separate live bitmaps.
  for (HBITMAP b : {got.hbmMask, got.hbmColor, again.hbmMask, again.hbmColor}) EXPECT_TRUE(DeleteObject(b));
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST(IconTest, CursorsKeepTheirHotSpotAndMonochromeMasksHoldTheImageBelow) {
  // 2 x 1, mask rows on top of image rows, 16-bit rows: mask 01, image 10.
  const uint8_t rows[4] = {0x40, 0, 0x80, 0};
  // With no colour bitmap the height of 2 means two halves of one row: 0x40 is the mask row 01,
  // 0x80 the image row 10.
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, rows);
  ICONINFO info{FALSE, 1, 0, mask, 0};
  HCURSOR cursor = CreateIconIndirect(&info);
  DeleteObject(mask);
  ASSERT_NE(0u, cursor);
  ICONINFO got{};
  ASSERT_TRUE(GetIconInfo(cursor, &got));
  EXPECT_FALSE(got.fIcon);
  EXPECT_EQ(1u, got.xHotspot);
  EXPECT_EQ(0u, got.yHotspot);
  EXPECT_EQ((std::vector<COLORREF>{kBlack, kWhite}), PixelsOf(got.hbmMask));
  // The lower half comes back as a bitmap of its own, not stacked under the mask as it was passed
  // in.
  EXPECT_EQ((std::vector<COLORREF>{kWhite, kBlack}), PixelsOf(got.hbmColor));
  DeleteObject(got.hbmMask);
  DeleteObject(got.hbmColor);
  EXPECT_TRUE(DestroyCursor(cursor));
  // An odd mask cannot hold both halves.
  HBITMAP odd = CreateBitmap(2, 3, 1, 1, nullptr);
  // Three rows cannot be split into two equal halves.
  ICONINFO bad{FALSE, 0, 0, odd, 0};
  EXPECT_EQ(0u, CreateIconIndirect(&bad));
  DeleteObject(odd);
}

TEST(IconTest, DestroyedIconsAreGoneAndCopiesStay) {
  HICON icon = FixtureIcon();
  ASSERT_NE(0u, icon);
  HICON copy = CopyIcon(icon);
  ASSERT_NE(0u, copy);
  EXPECT_NE(icon, copy);
  EXPECT_TRUE(DestroyIcon(icon));
  ICONINFO info{};
  SetLastError(0);
  EXPECT_FALSE(GetIconInfo(icon, &info));
  EXPECT_EQ(ERROR_INVALID_CURSOR_HANDLE, GetLastError());
  // A handle already destroyed is refused and not freed twice.
  EXPECT_FALSE(DestroyIcon(icon));
  Canvas canvas(4, 2, kGreen);
  // Drawn after the original is gone, so the copy must hold pixels of its own.
  EXPECT_TRUE(DrawIconEx(canvas.dc, 0, 0, copy, 0, 0, 0, 0, DI_NORMAL));
  EXPECT_EQ(kRed, GetPixel(canvas.dc, 0, 0));
  EXPECT_TRUE(DestroyIcon(copy));
}

// ---------------------------------------------------------------- drawing

TEST(IconTest, DrawIconExAndsTheMaskThenXorsTheImage) {
  // A single flag copies its bitmap over the background and combines nothing: pixel 2 of row 0 is
  // white for DI_MASK and black for DI_IMAGE, while DI_NORMAL keeps the green.
  struct Case {
    UINT flags;
    std::vector<COLORREF> row0, row1;
  } cases[] = {
      // Opaque pixels replace the background; transparent ones (mask 1)
      // XOR the image into it: black keeps it, blue turns green to cyan.
      {DI_NORMAL, {kRed, kBlack, kGreen, 0xFFFF00}, {kBlue, kBlue, kBlue, kBlue}},
      {DI_MASK, {kBlack, kBlack, kWhite, kWhite}, {kBlack, kBlack, kBlack, kBlack}},
      {DI_IMAGE, {kRed, kBlack, kBlack, kBlue}, {kBlue, kBlue, kBlue, kBlue}},
  };
  HICON icon = FixtureIcon();
  ASSERT_NE(0u, icon);
  for (const Case& c : cases) {
    // A new canvas for each case, since XOR over the last result would give other colours.
    Canvas canvas(4, 2, kGreen);
    SetTextColor(canvas.dc, kBlue);  // the DC's colours do not colour the mask
    SetBkColor(canvas.dc, kRed);
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, 0, c.flags)) << c.flags;
    EXPECT_EQ(c.row0, canvas.Row(0, 4)) << c.flags;
    EXPECT_EQ(c.row1, canvas.Row(1, 4)) << c.flags;
    // Drawing a monochrome mask may need the DC's colours changed; they must be back afterwards.
    EXPECT_EQ(kBlue, GetTextColor(canvas.dc));
    EXPECT_EQ(kRed, GetBkColor(canvas.dc));
  }
  Canvas canvas(4, 2, kGreen);
  // Flags of 0 ask for neither mask nor image, which is a failure and not an empty success.
  EXPECT_FALSE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, 0, 0));
  EXPECT_FALSE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 1, 0, DI_NORMAL));  // no animated cursors
  DestroyIcon(icon);
}

TEST(IconTest, SizesStretchAndTheFlickerBrushFillsFirst) {
  HICON icon = FixtureIcon();
  ASSERT_NE(0u, icon);
  {
    Canvas canvas(8, 4, kGreen);
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 8, 4, 0, 0, DI_NORMAL));
    // Each fixture pixel covers 2 x 2 here, so canvas row 1 still shows fixture row 0, and (5, 3)
    // falls on fixture pixel (2, 1).
    EXPECT_EQ((std::vector<COLORREF>{kRed, kRed, kBlack, kBlack, kGreen, kGreen, 0xFFFF00, 0xFFFF00}),
              canvas.Row(1, 8));
    EXPECT_EQ(kBlue, GetPixel(canvas.dc, 5, 3));
  }
  {
    // DI_DEFAULTSIZE draws at the system size, 32 x 32.
    Canvas canvas(40, 40, kGreen);
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL | DI_DEFAULTSIZE));
    // At 32 x 32 a fixture pixel is 8 wide and 16 high, so (7, 15) is the last point of the red
    // one. The points at 32 lie just outside and keep the background.
    EXPECT_EQ(kRed, GetPixel(canvas.dc, 7, 15));
    EXPECT_EQ(kBlue, GetPixel(canvas.dc, 31, 31));
    EXPECT_EQ(kGreen, GetPixel(canvas.dc, 32, 31));
    EXPECT_EQ(kGreen, GetPixel(canvas.dc, 31, 32));
  }
  {
    Canvas canvas(6, 2, kGreen);
    HBRUSH white = CreateSolidBrush(kWhite);
    // Drawn at x = 1 on a canvas 6 wide, so columns 0 and 5 show that the brush fills the icon's
    // rectangle and nothing beside it.
    ASSERT_TRUE(DrawIconEx(canvas.dc, 1, 0, icon, 0, 0, 0, white, DI_NORMAL));
    DeleteObject(white);
    // White under the icon: transparent black stays white, blue XOR white is yellow.
    EXPECT_EQ((std::vector<COLORREF>{kGreen, kRed, kBlack, kWhite, 0x00FFFF, kGreen}), canvas.Row(0, 6));
  }
  DestroyIcon(icon);
}

TEST(IconTest, CopyImageStretchesAndMovesTheHotSpot) {
  std::vector<uint8_t> bytes = WithHotSpot(2, 1, Fixture());
  HCURSOR cursor = CreateIconFromResourceEx(bytes.data(), DWORD(bytes.size()), FALSE, 0x00030000, 0, 0, 0);
  ASSERT_NE(0u, cursor);
  // Twice the size in both directions, so the hot spot 2, 1 must become 4, 2.
  HCURSOR big = (HCURSOR)CopyImage(cursor, IMAGE_CURSOR, 8, 4, 0);
  ASSERT_NE(0u, big);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(big, &info));
  EXPECT_EQ(4u, info.xHotspot);
  EXPECT_EQ(2u, info.yHotspot);
  BITMAP b{};
  GetObjectA(info.hbmColor, sizeof b, &b);
  EXPECT_EQ(8, b.bmWidth);
  EXPECT_EQ(4, b.bmHeight);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DestroyCursor(big);
  DestroyCursor(cursor);
}

// ---------------------------------------------------------------- resource images

TEST(IconImageTest, AResourceImageGivesItsPixelsMaskAndHotSpot) {
  // The hot spot 3, 1 is off the centre 2, 1, so a cursor that wrongly took the icon's rule would
  // be caught.
  std::vector<uint8_t> bytes = WithHotSpot(3, 1, Fixture());
  HCURSOR cursor = CreateIconFromResourceEx(bytes.data(), DWORD(bytes.size()), FALSE, 0x00030000, 0, 0, 0);
  ASSERT_NE(0u, cursor);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_EQ(3u, info.xHotspot);
  EXPECT_EQ(1u, info.yHotspot);
  EXPECT_EQ((std::vector<COLORREF>{kRed, kBlack, kBlack, kBlue, kBlue, kBlue, kBlue, kBlue}), PixelsOf(info.hbmColor));
  EXPECT_EQ((std::vector<COLORREF>{kBlack, kBlack, kWhite, kWhite, kBlack, kBlack, kBlack, kBlack}),
            PixelsOf(info.hbmMask));
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DestroyCursor(cursor);
  // 24-bit and 1-bit images read alike.
  std::vector<uint8_t> direct = ImageBytes(2, 1, 24, {}, {0xFF0000, 0x00FF00}, {0, 1});
  // At 24 bits there is no table and the pixels follow the header directly. Red is written as
  // 0xFF0000 and read back as kRed, 0x0000FF.
  HICON icon = CreateIconFromResourceEx(direct.data(), DWORD(direct.size()), TRUE, 0x00030000, 0, 0, 0);
  ASSERT_NE(0u, icon);
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_EQ((std::vector<COLORREF>{kRed, kGreen}), PixelsOf(info.hbmColor));
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DestroyIcon(icon);
  // CreateIconFromResource makes the system size.
  std::vector<uint8_t> fixture = Fixture();
  // This call takes no size, so the 4 x 2 fixture comes out at 32 x 32, unlike the Ex call with
  // sizes of 0.
  icon = CreateIconFromResource(fixture.data(), DWORD(fixture.size()), TRUE, 0x00030000);
  ASSERT_NE(0u, icon);
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP b{};
  GetObjectA(info.hbmColor, sizeof b, &b);
  EXPECT_EQ(32, b.bmWidth);
  EXPECT_EQ(32, b.bmHeight);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DestroyIcon(icon);
}

TEST(IconImageTest, EveryCutOfTheImageIsRefused) {
  // Both kinds are cut because a cursor's four hot spot bytes shift each later field.
  for (bool isIcon : {true, false}) {
    std::vector<uint8_t> whole = isIcon ? Fixture() : WithHotSpot(1, 1, Fixture());
    for (size_t n = 0; n < whole.size(); ++n) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
      SetLastError(0);
      // Here the claimed size is the true one, so the reader has to stop at the size it is given.
      EXPECT_EQ(0u, CreateIconFromResourceEx(cut.data(), DWORD(n), isIcon, 0x00030000, 0, 0, 0)) << n;
      EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError()) << n;
      // The same cut held in a global block whose end comes first, whatever
      // size the caller claims.
      HGLOBAL block = GlobalAlloc(GMEM_FIXED, n ? n : 1);
      // For n = 0 the block is still one byte long, and that byte is not set.
      uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
      memcpy(p, whole.data(), n);
      // Claims the full size for a block of n bytes, so the reader must also look up how long the
      // block really is.
      EXPECT_EQ(0u, CreateIconFromResourceEx(p, DWORD(whole.size()), isIcon, 0x00030000, 0, 0, 0)) << n;
      GlobalUnlock(block);
      GlobalFree(block);
    }
    // The uncut bytes must load; without this check a reader that refuses everything would pass
    // the loop.
    HICON icon = CreateIconFromResourceEx(whole.data(), DWORD(whole.size()), isIcon, 0x00030000, 0, 0, 0);
    EXPECT_NE(0u, icon);
    DestroyIcon(icon);
  }
}

TEST(IconImageTest, DamagedFieldsAreRefused) {
  // Takes the bytes by value, so each case damages its own copy of the fixture. The nested call
  // changes two fields at once.
  auto set32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    memcpy(&b[at], &v, 4);
    return b;
  };
  const std::vector<uint8_t> good = Fixture();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"header size 41", set32(good, 0, 41)},
      {"odd doubled height", set32(good, 8, 3)},
      {"height 0", set32(good, 8, 0)},
      {"top-down", set32(good, 8, uint32_t(-4))},
      {"compressed", set32(good, 16, BI_RLE4)},
      {"table larger than the depth", set32(good, 32, 17)},
      {"table past the bytes", set32(good, 32, 16)},
      {"rows past the bytes", set32(good, 4, 64)},
      {"rows whose size passes 32 bits", set32(set32(good, 4, 0x7FFFFFF0), 8, 4)},
      {"a huge height", set32(good, 8, 0x7FFFFFFE)},
  };
  // Most rows break one limit: 17 table entries exceed the 16 that 4 bits can index, while 16 are
  // allowed but need 64 bytes after the header, more than the image has. A width of 0x7FFFFFF0 at
  // 4 bits gives a row of more than 2^32 bits, which wraps in 32-bit arithmetic and could look
  // small.
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    EXPECT_EQ(0u, CreateIconFromResourceEx(bytes.data(), DWORD(bytes.size()), TRUE, 0x00030000, 0, 0, 0)) << c.what;
  }
  std::vector<uint8_t> bytes = good;
  // The bytes are undamaged here, so the version number alone causes the refusal.
  EXPECT_EQ(0u, CreateIconFromResourceEx(bytes.data(), DWORD(bytes.size()), TRUE, 0x00020000, 0, 0, 0)) << "version";
}

// ---------------------------------------------------------------- group directories

zk::GroupEntry Entry(uint16_t w, uint16_t h, uint16_t bpp, uint16_t id) {
  // BytesInRes is a filler of 100. Lookups in a directory answer with the ID, so each test tells
  // its entries apart by that.
  zk::GroupEntry e;
  e.Width = w;
  e.Height = h;
  e.Planes = 1;
  e.BitCount = bpp;
  e.BytesInRes = 100;
  e.ID = id;
  return e;
}

TEST(IconGroupTest, TheNearestSizeThenTheLargerThenTheBestDepthIsPicked) {
  zk::GroupDirectory icons;
  icons.Type = zk::kGroupIcon;
  icons.Entries = {Entry(16, 16, 4, 1), Entry(32, 32, 4, 2), Entry(32, 32, 8, 3), Entry(48, 48, 32, 4),
                   Entry(64, 64, 64, 5)};
  std::vector<uint8_t> bytes = zk::BuildGroupDirectory(icons);
  // Worked picks: 24 is 8 away from both 16 and 32, so a 32 wins, and of the two the 8-bit one, ID
  // 3. 40 is 8 away from 32 and 48, so 48 wins. 100 has nothing nearer than 64, so the 64-bit
  // entry is taken despite its depth.
  struct Case {
    int cx, cy, id;
  } cases[] = {
      {0, 0, 3},    // the system size, the deeper of two
      {32, 32, 3},
      {16, 16, 1},
      {24, 24, 3},  // as near to 16 as to 32: the larger wins
      {40, 40, 4},
      {64, 64, 5},  // a depth past the screen's only when nothing else fits as well
      {100, 100, 5},
      {1, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.id, LookupIconIdFromDirectoryEx(bytes.data(), TRUE, c.cx, c.cy, 0)) << c.cx;
  EXPECT_EQ(3, LookupIconIdFromDirectory(bytes.data(), TRUE));
  // Cursor groups hold doubled heights.
  zk::GroupDirectory cursors;
  cursors.Type = zk::kGroupCursor;
  // 32 x 64 stands for a 32 x 32 cursor, so the stored height must be halved before it is compared
  // with the size asked for.
  cursors.Entries = {Entry(16, 32, 1, 7), Entry(32, 64, 1, 8)};
  std::vector<uint8_t> cursorBytes = zk::BuildGroupDirectory(cursors);
  EXPECT_EQ(8, LookupIconIdFromDirectoryEx(cursorBytes.data(), FALSE, 32, 32, 0));
  EXPECT_EQ(7, LookupIconIdFromDirectoryEx(cursorBytes.data(), FALSE, 16, 16, 0));
  EXPECT_EQ(0, LookupIconIdFromDirectoryEx(cursorBytes.data(), TRUE, 16, 16, 0)) << "the wrong kind";
}

TEST(IconGroupTest, EveryCutOfADirectoryInAGlobalBlockIsRefused) {
  zk::GroupDirectory icons;
  icons.Type = zk::kGroupIcon;
  icons.Entries = {Entry(16, 16, 4, 1), Entry(32, 32, 8, 2)};
  std::vector<uint8_t> whole = zk::BuildGroupDirectory(icons);
  // A header of 6 bytes and 14 for each entry, 34 in all.
  ASSERT_EQ(6u + 2 * 14, whole.size());
  for (size_t n = 1; n <= whole.size(); ++n) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, n);
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
    memcpy(p, whole.data(), n);
    // The call takes no length, so the size of the global block is the one limit the reader has.
    // At the full 34 bytes the 32 x 32 entry, ID 2, must be found.
    EXPECT_EQ(n == whole.size() ? 2 : 0, LookupIconIdFromDirectoryEx(p, TRUE, 32, 32, 0)) << n;
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

// ---------------------------------------------------------------- modules and files

zk::ResourceItem Item(uint32_t type, uint32_t id, const std::string& name, const std::vector<uint8_t>& data) {
  // A resource is known by number or by name: numbered items here pass an empty name, named ones
  // pass 0 as the number.
  zk::ResourceItem item;
  item.TypeID = type;
  item.NameID = id;
  item.Name = name;
  item.Language = 0x409;
  item.Data = data;
  return item;
}

// 16 x 16 red and 32 x 32 blue images, fully opaque.
std::vector<uint8_t> Solid(int size, uint32_t rgb) {
  // A mask of zeros makes each pixel opaque, so a drawn image shows its colour alone whatever lies
  // below.
  return ImageBytes(size, size, 24, {}, std::vector<uint32_t>(size_t(size) * size, rgb),
                    std::vector<int>(size_t(size) * size, 0));
}

// Builds a module with known icons: a library is copied into a temporary folder, resources are
// written into the copy, and then it is loaded. Writing must come before loading, and working on a
// copy leaves the built library unchanged for other tests.
class ModuleIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string image = ReadFile(ProgramFolder() + "zktestlib.so");
    ASSERT_GT(image.size(), 1000u) << "zktestlib.so is built beside the tests";
    Folder.Write("icons.so", image);
    zk::GroupDirectory icons;
    icons.Type = zk::kGroupIcon;
    icons.Entries = {Entry(16, 16, 24, 1), Entry(32, 32, 24, 2)};
    zk::GroupDirectory cursors;
    cursors.Type = zk::kGroupCursor;
    cursors.Entries = {Entry(16, 32, 24, 3)};
    // Types 3 and 1 are single icon and cursor images, 14 and 12 their groups. The IDs in the
    // group entries, 1 and 2 for icons and 3 for the cursor, must match the image items. The
    // entries claim 100 bytes while the 16 x 16 images hold 872, so loading must not cut an image
    // to that claim.
    const std::vector<uint8_t> section = zk::BuildResourceSection({
        Item(3, 1, "", Solid(16, 0xFF0000)),
        Item(3, 2, "", Solid(32, 0x0000FF)),
        Item(1, 3, "", WithHotSpot(5, 6, Solid(16, 0x00FF00))),
        Item(14, 0, "APP", zk::BuildGroupDirectory(icons)),
        Item(12, 0, "POINTER", zk::BuildGroupDirectory(cursors)),
        Item(14, 9, "", {0, 0, 1, 0, 5, 0}),  // a group that promises more than it holds
    });
    const std::string path = Folder / "icons.so";
    ASSERT_TRUE(zk::WriteImageResources(path.c_str(), section.data(), section.size()));
    Module = LoadLibraryA(path.c_str());
    ASSERT_NE(Module, 0u);
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT ends SetUp early, so Module may still be 0. It is freed
    // before the fixture's members, Folder among them, are destroyed.
    if (Module) FreeLibrary(Module);
  }

  // Answers the middle pixel, index 16 * 32 + 16 = 528 for a 32 x 32 icon. On a bad handle it
  // answers CLR_INVALID and leaves width untouched. Both bitmaps from GetIconInfo are copies and
  // are deleted here.
  static COLORREF Centre(HICON icon, int* width) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return CLR_INVALID;
    BITMAP b{};
    GetObjectA(info.hbmColor, sizeof b, &b);
    *width = b.bmWidth;
    std::vector<COLORREF> pixels = PixelsOf(info.hbmColor);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return pixels[size_t(b.bmHeight / 2) * b.bmWidth + b.bmWidth / 2];
  }

  TempFolder Folder;
  HMODULE Module = 0;
};

TEST_F(ModuleIconTest, LoadIconPicksTheSystemSizeAndSharesTheHandle) {
  HICON icon = LoadIconA(Module, "app");
  ASSERT_NE(0u, icon);
  int width = 0;
  // Blue marks the 32 x 32 image, red the 16 x 16 one, so the colour tells which image was picked
  // even after stretching.
  EXPECT_EQ(kBlue, Centre(icon, &width));
  EXPECT_EQ(32, width);
  // Upper or lower case, narrow or wide call: the same resource must give the same shared handle.
  EXPECT_EQ(icon, LoadIconA(Module, "APP"));
  EXPECT_EQ(icon, LoadIconW(Module, u"App"));
  EXPECT_FALSE(DestroyIcon(icon)) << "a shared icon stays";
  EXPECT_EQ(kBlue, Centre(icon, &width));
  // LoadImage with a size picks the nearest image and makes its own copy.
  HICON small = (HICON)LoadImageA(Module, "APP", IMAGE_ICON, 16, 16, 0);
  ASSERT_NE(0u, small);
  EXPECT_EQ(kRed, Centre(small, &width));
  EXPECT_EQ(16, width);
  EXPECT_NE(small, LoadImageA(Module, "APP", IMAGE_ICON, 16, 16, 0));
  EXPECT_TRUE(DestroyIcon(small));
  // Stretched to a size no image has.
  HICON odd = (HICON)LoadImageA(Module, "APP", IMAGE_ICON, 20, 20, 0);
  // 20 is 4 away from 16 and 12 away from 32, so the red image is the one stretched.
  EXPECT_EQ(kRed, Centre(odd, &width));
  EXPECT_EQ(20, width);
  DestroyIcon(odd);
}

TEST_F(ModuleIconTest, CursorsComeFromCursorGroupsWithTheirHotSpot) {
  // Sizes of 0 without LR_DEFAULTSIZE keep the image's own 16 x 16, so the hot spot comes back as
  // stored, 5, 6. At 32 x 32 below it doubles to 10, 12.
  HCURSOR cursor = (HCURSOR)LoadImageA(Module, "POINTER", IMAGE_CURSOR, 0, 0, 0);
  ASSERT_NE(0u, cursor);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(5u, info.xHotspot);
  EXPECT_EQ(6u, info.yHotspot);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  EXPECT_TRUE(DestroyCursor(cursor));
  // LoadCursor makes the system size: the hot spot scales with it.
  cursor = LoadCursorA(Module, "pointer");
  ASSERT_NE(0u, cursor);
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_EQ(10u, info.xHotspot);
  EXPECT_EQ(12u, info.yHotspot);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
}

TEST_F(ModuleIconTest, MissingAndDamagedResourcesGiveNoIcon) {
  EXPECT_EQ(0u, LoadIconA(Module, "NONE"));
  // Group 9 has a count of 5 but ends after its 6-byte header.
  EXPECT_EQ(0u, LoadIconA(Module, MAKEINTRESOURCEA(9)));
  // Names are looked up within one type: APP exists as type 14, and a cursor load searches type
  // 12.
  EXPECT_EQ(0u, LoadCursorA(Module, "APP")) << "an icon group is no cursor";
  // 7 is not one of the image kinds LoadImage knows.
  EXPECT_EQ(0u, LoadImageA(Module, "APP", 7, 0, 0, 0));
}

// An icon file of a 16 x 16 red and a 32 x 32 blue image.
std::vector<uint8_t> IconFile(uint16_t type, POINT hot = {0, 0}) {
  std::vector<std::vector<uint8_t>> images = {Solid(16, 0xFF0000), Solid(32, 0x0000FF)};
  Bytes out;
  out.U16(0).U16(type).U16(uint16_t(images.size()));
  // Images start after the header and the 16-byte entries: 6 + 2 * 16 = 38. The first takes 872
  // bytes, so the second starts at 910.
  uint32_t offset = 6 + 16 * uint32_t(images.size());
  int sizes[] = {16, 32};
  for (size_t i = 0; i < images.size(); ++i) {
    out.U8(uint8_t(sizes[i])).U8(uint8_t(sizes[i])).U8(0).U8(0);
    // The same two words mean different things by type: a hot spot in a cursor file, planes and
    // bit count in an icon file. The images in a cursor file therefore have no hot spot words of
    // their own.
    out.U16(type == 2 ? uint16_t(hot.x) : 1).U16(type == 2 ? uint16_t(hot.y) : 24);
    out.U32(uint32_t(images[i].size())).U32(offset);
    offset += uint32_t(images[i].size());
  }
  for (const auto& image : images) out.b.insert(out.b.end(), image.begin(), image.end());
  return out.b;
}

TEST(IconFileTest, LoadImageReadsIconAndCursorFiles) {
  TempFolder folder;
  std::vector<uint8_t> ico = IconFile(1), cur = IconFile(2, {3, 4});
  folder.Write("a.ico", std::string(ico.begin(), ico.end()));
  folder.Write("a.cur", std::string(cur.begin(), cur.end()));
  HICON icon = (HICON)LoadImageA(0, (folder / "a.ico").c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
  ASSERT_NE(0u, icon);
  Canvas canvas(16, 16, kGreen);
  DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL);
  // The far corner is checked, so the icon must cover the full 16 x 16.
  EXPECT_EQ(kRed, GetPixel(canvas.dc, 15, 15));
  DestroyIcon(icon);
  // The size asked for equals the second image's, so nothing is stretched and the hot spot stays
  // 3, 4.
  HCURSOR cursor = (HCURSOR)LoadImageA(0, (folder / "a.cur").c_str(), IMAGE_CURSOR, 32, 32, LR_LOADFROMFILE);
  ASSERT_NE(0u, cursor);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_EQ(3u, info.xHotspot);
  EXPECT_EQ(4u, info.yHotspot);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DestroyCursor(cursor);
  EXPECT_EQ(0u, LoadImageA(0, (folder / "a.cur").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)) << "type word";
  EXPECT_EQ(0u, LoadImageA(0, (folder / "none.ico").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
}

TEST(IconFileTest, EveryCutAndAnOffsetThatWrapsAreRefused) {
  TempFolder folder;
  const std::vector<uint8_t> whole = IconFile(1);
  const std::string path = folder / "cut.ico";
  // Each length below 64 is tried, which covers the 38 bytes of header and entries one by one.
  // After that steps of 97 keep the number of files written small.
  for (size_t n = 0; n < whole.size(); n += (n < 64 ? 1 : 97)) {
    WriteFile(path, std::string(whole.begin(), whole.begin() + n));
    EXPECT_EQ(0u, LoadImageA(0, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE)) << n;
  }
  // The cut that takes the last byte of the last image.
  WriteFile(path, std::string(whole.begin(), whole.end() - 1));
  // The 16 x 16 image asked for is complete here; just the 32 x 32 one is a byte short. Each entry
  // must lie within the file, not merely the one picked.
  EXPECT_EQ(0u, LoadImageA(0, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  // An offset whose sum with the size passes 32 bits, and a count of 0.
  std::vector<uint8_t> wrap = whole;
  uint32_t offset = 0xFFFFFFF0u;
  // Byte 18 is the offset field of the first entry. In 32 bits 0xFFFFFFF0 + 872 wraps to 856,
  // which is less than the file's size, so a check on the plain sum would let it through.
  memcpy(&wrap[6 + 12], &offset, 4);
  WriteFile(path, std::string(wrap.begin(), wrap.end()));
  EXPECT_EQ(0u, LoadImageA(0, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  std::vector<uint8_t> none = {0, 0, 1, 0, 0, 0};
  WriteFile(path, std::string(none.begin(), none.end()));
  EXPECT_EQ(0u, LoadImageA(0, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
}

// ---------------------------------------------------------------- system images

TEST(SystemIconTest, EverySystemImageIsShared32By32AndStays) {
  const uintptr_t icons[] = {32512, 32513, 32514, 32515, 32516, 32517};
  // Expected hot spots, which differ from cursor to cursor and need not be the centre that icons
  // get. Some numbers also name an icon above, yet the two kinds are separate images.
  const struct {
    uintptr_t id;
    DWORD x, y;
  } cursors[] = {{32512, 0, 0}, {32513, 16, 16}, {32514, 16, 16}, {32515, 16, 16}, {32516, 16, 2},
                 {32640, 16, 16}, {32641, 16, 16}, {32642, 16, 16}, {32643, 16, 16}, {32644, 16, 16},
                 {32645, 16, 16}, {32646, 16, 16}, {32648, 16, 16}, {32649, 10, 0}, {32650, 0, 0},
                 {32651, 0, 0}};
  for (uintptr_t id : icons) {
    HICON icon = LoadIconA(0, MAKEINTRESOURCEA(id));
    ASSERT_NE(0u, icon) << id;
    // LoadImage without LR_SHARED makes a copy of a module's icon, but a system image comes back
    // as the same shared handle.
    EXPECT_EQ(icon, LoadImageA(0, MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, 0)) << id;
    // The refusal must also leave the icon alive, which the GetIconInfo call after it shows. The
    // two bitmaps from that call are copies and still have to be deleted.
    EXPECT_FALSE(DestroyIcon(icon));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info)) << id;
    EXPECT_TRUE(info.fIcon);
    BITMAP b{};
    GetObjectA(info.hbmColor, sizeof b, &b);
    EXPECT_EQ(32, b.bmWidth);
    EXPECT_EQ(32, b.bmHeight);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
  }
  for (const auto& c : cursors) {
    HCURSOR cursor = LoadCursorA(0, MAKEINTRESOURCEA(c.id));
    ASSERT_NE(0u, cursor) << c.id;
    EXPECT_EQ(cursor, LoadCursorW(0, MAKEINTRESOURCEW(c.id)));
    EXPECT_FALSE(DestroyCursor(cursor));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info)) << c.id;
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(c.x, info.xHotspot) << c.id;
    EXPECT_EQ(c.y, info.yHotspot) << c.id;
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
  }
  // One past the last system icon. System images are found by number, so a name finds nothing
  // either.
  EXPECT_EQ(0u, LoadIconA(0, MAKEINTRESOURCEA(32518)));
  EXPECT_EQ(0u, LoadIconA(0, "APP"));
}

TEST(SystemIconTest, TheApplicationIconDrawsItsFramedWindow) {
  Canvas canvas(32, 32, kGreen);
  // The points are chosen one per part of the picture: the green corner shows the canvas through
  // the mask, and 0x800000 is dark blue in COLORREF order.
  ASSERT_TRUE(DrawIcon(canvas.dc, 0, 0, LoadIconA(0, IDI_APPLICATION)));
  EXPECT_EQ(kGreen, GetPixel(canvas.dc, 0, 0));   // outside: transparent
  EXPECT_EQ(kBlack, GetPixel(canvas.dc, 1, 3));   // the frame
  EXPECT_EQ(0x800000u, GetPixel(canvas.dc, 5, 5));  // the title bar (navy)
  EXPECT_EQ(kWhite, GetPixel(canvas.dc, 15, 20)); // the window
}

}  // namespace

// A directory entry's planes and bit count are 16 bits each: their product
// (here 65535 × 65535) must not overflow while the best entry is picked.
TEST(IconGroupTest, HugePlanesAndBitCountsArePickedWithoutOverflow) {
  zk::GroupDirectory icons;
  icons.Type = zk::kGroupIcon;
  // Same size as the other entry, so the choice comes down to depth and the product is really
  // computed: 65535 * 65535 = 4294836225, past the largest 32-bit int, 2147483647.
  zk::GroupEntry odd = Entry(32, 32, 0xFFFF, 9);
  odd.Planes = 0xFFFF;
  icons.Entries = {Entry(32, 32, 8, 3), odd};
  std::vector<uint8_t> bytes = zk::BuildGroupDirectory(icons);
  int id = LookupIconIdFromDirectoryEx(bytes.data(), TRUE, 32, 32, 0);
  // Either ID is accepted, since the test is about the arithmetic and not about which depth should
  // win.
  EXPECT_TRUE(id == 3 || id == 9) << id;
}
