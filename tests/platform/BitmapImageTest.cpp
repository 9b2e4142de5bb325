// Bitmaps as images: LoadImage of .bmp files and bitmap resources, as device
// bitmaps or DIB sections, at their own size or stretched; LoadBitmap; and
// CopyImage of bitmaps. Every cut of a file fixture is refused.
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

// Builds small bitmaps byte by byte, loads or copies them through the image functions and compares
// size, depth, kind and pixels with lists written out by hand. The same packed DIBs serve two
// routes: wrapped in a file header for the file tests, and stored as resources in a copied library
// for the resource tests. PixelsOf reads a result back as colours in top-down order whatever its
// depth, and ShapeOf tells a DIB section from a device bitmap. Enlarged computes what a stretched
// result should hold.
constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kBlack = 0, kWhite = 0xFFFFFF,
                   kOdd = 0x563412;  // RGB(0x12, 0x34, 0x56)

// Appends values low byte first, as the bitmap format stores them: U16(0x1234) adds 0x34, then
// 0x12. The appending calls return the object so that they can be chained.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
  Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
  Bytes& Raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
};

// Writes the 40 bytes of a BITMAPINFOHEADER. A positive height means the bottom row comes first.
// The image size may be 0 for BI_RGB, and clrUsed gives the number of table entries where the
// table is not full.
Bytes Header(int w, int h, int bpp, uint32_t clrUsed = 0) {
  Bytes out;
  out.U32(40).U32(uint32_t(w)).U32(uint32_t(h)).U16(1).U16(uint16_t(bpp)).U32(BI_RGB).U32(0);
  out.U32(0).U32(0).U32(clrUsed).U32(0);
  return out;
}

// 3 x 2 at 24 bits, bottom row first: top red green blue, bottom white
// black and RGB(0x12, 0x34, 0x56). Rows of 9 bytes padded to 12.
std::vector<uint8_t> Packed24() {
  Bytes b = Header(3, 2, 24);
  // Pixels are stored blue, green, red, the reverse of RGB(), so kOdd is 0x56, 0x34, 0x12. The
  // last three zeros are padding. With both rows the packed DIB is 40 + 24 = 64 bytes long.
  b.Raw({0xFF, 0xFF, 0xFF, 0, 0, 0, 0x56, 0x34, 0x12, 0, 0, 0});
  b.Raw({0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0});
  return b.b;
}
// Top row first, the order PixelsOf gives, and so the reverse of the stored rows.
const std::vector<COLORREF> kPixels24 = {kRed, kGreen, kBlue, kWhite, kBlack, kOdd};

// 4 x 2 at 8 bits with a table of three: top row 0 1 2 0, bottom 2 2 1 0.
std::vector<uint8_t> Packed8() {
  // The 3 limits the table to three entries of four bytes, so the bits begin at 40 + 12 = 52. That
  // is the tableEnd passed to FileOf for this picture. Rows of 4 bytes need no padding.
  Bytes b = Header(4, 2, 8, 3);
  b.Raw({0x00, 0x00, 0xFF, 0, 0x00, 0xFF, 0x00, 0, 0xFF, 0x00, 0x00, 0});  // red green blue
  b.Raw({2, 2, 1, 0});
  b.Raw({0, 1, 2, 0});
  return b.b;
}
const std::vector<COLORREF> kPixels8 = {kRed, kGreen, kBlue, kRed, kBlue, kBlue, kGreen, kRed};

// 8 x 8 at 1 bit: rows alternating 0x55 and 0xAA, the top row 0x55.
std::vector<uint8_t> PackedHatch() {
  Bytes b = Header(8, 8, 1, 2);
  b.Raw({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
  // Row 0 is the bottom one here, so row 7, the top, is odd and gets 0x55. One byte of pixels is
  // padded to the four a DIB row needs.
  for (int row = 0; row < 8; ++row) b.Raw({uint8_t(row % 2 ? 0x55 : 0xAA), 0, 0, 0});
  return b.b;
}

// A .bmp file of a packed DIB; `gap` bytes of junk between table and bits.
std::vector<uint8_t> FileOf(const std::vector<uint8_t>& packed, size_t tableEnd, size_t gap = 0) {
  Bytes f;
  // The file header is 14 bytes long, and its last field tells where the bits start. For Packed24
  // with a gap of 6 the file size is 14 + 64 + 6 = 84 and the offset 14 + 40 + 6 = 60.
  f.U8('B').U8('M').U32(uint32_t(14 + packed.size() + gap)).U32(0).U32(uint32_t(14 + tableEnd + gap));
  f.b.insert(f.b.end(), packed.begin(), packed.begin() + long(tableEnd));
  // The filler differs from the pixel data, so a loader that ignored the offset and read straight
  // after the table would show wrong colours.
  f.b.insert(f.b.end(), gap, 0xEE);
  f.b.insert(f.b.end(), packed.begin() + long(tableEnd), packed.end());
  return f.b;
}

std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The pixels of a bitmap, top row first (read through a memory DC).
std::vector<COLORREF> PixelsOf(HBITMAP bitmap) {
  BITMAP b{};
  GetObjectA(bitmap, sizeof b, &b);
  HDC dc = CreateCompatibleDC(0);
  // GetPixel works on the bitmap selected into the DC and answers a COLORREF at any depth, so a
  // 1-bit and a 32-bit bitmap can be compared with the same kind of list.
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::vector<COLORREF> out;
  for (int y = 0; y < b.bmHeight; ++y)
    for (int x = 0; x < b.bmWidth; ++x) out.push_back(GetPixel(dc, x, y));
  // Put back before the DC goes, so the bitmap is free for its caller to select again or delete.
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

// Each pixel of a w x h picture repeated fx times across and fy times down.
std::vector<COLORREF> Enlarged(const std::vector<COLORREF>& p, int w, int h, int fx, int fy) {
  std::vector<COLORREF> out;
  // Integer division maps a new pixel to its source. For a 3 x 2 picture doubled both ways, x = 5,
  // y = 3 reads index (3 / 2) * 3 + 5 / 2 = 5, the bottom right pixel.
  for (int y = 0; y < h * fy; ++y)
    for (int x = 0; x < w * fx; ++x) out.push_back(p[size_t(y / fy) * w + x / fx]);
  return out;
}

struct Shape {
  int width, height, bitsPerPixel;
  bool dibSection;
};

Shape ShapeOf(HBITMAP bitmap) {
  DIBSECTION ds{};
  // GetObject fills a whole DIBSECTION only for a DIB section; for a device bitmap it fills just
  // the leading BITMAP and answers that smaller size. The returned count therefore tells the two
  // apart, while width, height and depth are valid for both.
  int got = GetObjectA(bitmap, sizeof ds, &ds);
  return Shape{ds.dsBm.bmWidth, ds.dsBm.bmHeight, ds.dsBm.bmBitsPixel, got == int(sizeof ds)};
}

// ---------------------------------------------------------------- files

class BitmapFileTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    Folder.Write(name, AsString(bytes));
    return Folder / name;
  }
  TempFolder Folder;
};

TEST_F(BitmapFileTest, LoadsAsDeviceBitmapOrDibSection) {
  // At 24 bits there is no colour table, so the bits follow the 40-byte header directly.
  const std::string file24 = Put("a24.bmp", FileOf(Packed24(), 40));
  const std::string file8 = Put("a8.bmp", FileOf(Packed8(), 52));
  const std::string gapped = Put("gap.bmp", FileOf(Packed24(), 40, 6));  // bits at bfOffBits
  // Each file is expected as a 32-bit device bitmap without LR_CREATEDIBSECTION, and at the file's
  // own depth with it. The pixels must be the same either way.
  struct Case {
    const std::string* path;
    UINT flags;
    Shape shape;
    const std::vector<COLORREF>* pixels;
  } cases[] = {
      {&file24, LR_LOADFROMFILE, {3, 2, 32, false}, &kPixels24},
      {&file24, LR_LOADFROMFILE | LR_CREATEDIBSECTION, {3, 2, 24, true}, &kPixels24},
      {&file8, LR_LOADFROMFILE, {4, 2, 32, false}, &kPixels8},
      {&file8, LR_LOADFROMFILE | LR_CREATEDIBSECTION, {4, 2, 8, true}, &kPixels8},
      {&gapped, LR_LOADFROMFILE, {3, 2, 32, false}, &kPixels24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.path + " flags " + std::to_string(c.flags));
    // A width and height of 0 without LR_DEFAULTSIZE ask for the picture's own size.
    HBITMAP bm = HBITMAP(LoadImageA(0, c.path->c_str(), IMAGE_BITMAP, 0, 0, c.flags));
    ASSERT_NE(bm, 0u);
    Shape s = ShapeOf(bm);
    EXPECT_EQ(s.width, c.shape.width);
    EXPECT_EQ(s.height, c.shape.height);
    EXPECT_EQ(s.bitsPerPixel, c.shape.bitsPerPixel);
    EXPECT_EQ(s.dibSection, c.shape.dibSection);
    EXPECT_EQ(PixelsOf(bm), *c.pixels);
    EXPECT_TRUE(DeleteObject(bm));
  }
}

TEST_F(BitmapFileTest, DibSectionsKeepTheFilesRowsAndTable) {
  const std::vector<uint8_t> packed8 = Packed8();
  HBITMAP bm = HBITMAP(LoadImageA(0, Put("a8.bmp", FileOf(packed8, 52)).c_str(), IMAGE_BITMAP, 0, 0,
                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(bm, 0u);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(bm, sizeof ds, &ds), int(sizeof ds));
  EXPECT_GT(ds.dsBmih.biHeight, 0) << "bottom-up as the file";
  const uint8_t* bits = static_cast<const uint8_t*>(ds.dsBm.bmBits);
  // The last 8 bytes of the packed DIB are its two rows of 4. Comparing them raw shows that
  // neither the row order nor the indices changed, which a comparison of colours alone could miss.
  EXPECT_EQ(std::vector<uint8_t>(bits, bits + 8), std::vector<uint8_t>(packed8.end() - 8, packed8.end()));
  HDC dc = CreateCompatibleDC(0);
  // GetDIBColorTable reads the table of the DIB section selected into the DC, so the bitmap has to
  // go in first.
  HGDIOBJ old = SelectObject(dc, bm);
  RGBQUAD table[3] = {};
  EXPECT_EQ(GetDIBColorTable(dc, 0, 3, table), 3u);
  // The table starts at byte 40, right after the header, and its three entries take 12 bytes, the
  // reserved ones included.
  EXPECT_EQ(memcmp(table, packed8.data() + 40, 12), 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);

  const std::vector<uint8_t> packed24 = Packed24();
  bm = HBITMAP(LoadImageA(0, Put("a24.bmp", FileOf(packed24, 40)).c_str(), IMAGE_BITMAP, 0, 0,
                          LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_EQ(GetObjectA(bm, sizeof ds, &ds), int(sizeof ds));
  bits = static_cast<const uint8_t*>(ds.dsBm.bmBits);
  // All 24 bytes are compared, so the three padding bytes at the end of each row count as well as
  // the pixels.
  EXPECT_EQ(std::vector<uint8_t>(bits, bits + 24), std::vector<uint8_t>(packed24.begin() + 40, packed24.end()));
  DeleteObject(bm);
}

TEST_F(BitmapFileTest, SizesStretchToTheNearestPixel) {
  const std::string file24 = Put("a24.bmp", FileOf(Packed24(), 40));
  const std::string file8 = Put("a8.bmp", FileOf(Packed8(), 52));
  struct Case {
    const std::string* path;
    UINT flags;
    // cx and cy are what is asked for, w and h the picture's size, fx and fy the whole factors
    // between them. For 9 x 2 from 3 x 2 these are 3 and 1. Whole factors let Enlarged give the
    // exact answer.
    int cx, cy, w, h, fx, fy;
    const std::vector<COLORREF>* pixels;
  } cases[] = {
      {&file24, 0, 6, 4, 3, 2, 2, 2, &kPixels24},
      {&file24, LR_CREATEDIBSECTION, 9, 2, 3, 2, 3, 1, &kPixels24},
      {&file8, LR_CREATEDIBSECTION, 4, 6, 4, 2, 1, 3, &kPixels8},
      {&file8, LR_DEFAULTSIZE, 0, 4, 4, 2, 1, 2, &kPixels8},  // 0 keeps that side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cx) + " x " + std::to_string(c.cy));
    HBITMAP bm = HBITMAP(LoadImageA(0, c.path->c_str(), IMAGE_BITMAP, c.cx, c.cy, LR_LOADFROMFILE | c.flags));
    ASSERT_NE(bm, 0u);
    Shape s = ShapeOf(bm);
    EXPECT_EQ(s.width, c.w * c.fx);
    EXPECT_EQ(s.height, c.h * c.fy);
    EXPECT_EQ(PixelsOf(bm), Enlarged(*c.pixels, c.w, c.h, c.fx, c.fy));
    DeleteObject(bm);
  }
  // Shrinking takes the pixel under each new pixel's centre: of 3 columns
  // into 1, the middle one.
  HBITMAP one = HBITMAP(LoadImageA(0, file24.c_str(), IMAGE_BITMAP, 1, 1, LR_LOADFROMFILE));
  // The middle column is x = 1. Of the two rows the new centre falls on the border between them
  // and the lower one is taken, hence black from the bottom row and not green from the top.
  EXPECT_EQ(PixelsOf(one), (std::vector<COLORREF>{kBlack}));
  DeleteObject(one);
}

TEST_F(BitmapFileTest, DamagedFilesAreRefused) {
  const std::vector<uint8_t> whole = FileOf(Packed24(), 40);
  // The whole file is 14 + 64 = 78 bytes, so this runs from an empty file to one of 77 bytes. The
  // last three cuts lose only row padding and are refused all the same.
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
    const std::string path = Put("cut.bmp", cut);
    // Cleared before the call so that an error left by the previous round cannot satisfy the
    // check.
    SetLastError(0);
    EXPECT_EQ(LoadImageA(0, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), HANDLE(0)) << n;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << n;
  }
  struct Case {
    const char* what;
    // Offsets count from the start of the file: 10 is the field for the start of the bits, 14 the
    // header's size and 28 the depth, which lies 14 bytes into that header.
    size_t at;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"signature", 0, {'M', 'B'}},
      {"bits past the end", 10, {0xFF, 0, 0, 0}},
      {"bits inside the header", 10, {20, 0, 0, 0}},
      {"header size", 14, {41, 0, 0, 0}},
      {"depth", 28, {7, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = whole;
    // Overwrites in place, so the length stays right and the changed field is the sole reason for
    // the refusal.
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
    const std::string path = Put("bad.bmp", bad);
    SetLastError(0);
    EXPECT_EQ(LoadImageA(0, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), HANDLE(0)) << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
  }
  SetLastError(0);
  EXPECT_EQ(LoadImageA(0, (Folder / "missing.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), HANDLE(0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // An undamaged file, so that the refusals below come from the arguments: a negative size on
  // either side, or an image type that does not exist. The call before them passes a number where
  // a file name is needed.
  const std::string good = Put("good.bmp", whole);
  EXPECT_EQ(LoadImageA(0, MAKEINTRESOURCEA(1), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), HANDLE(0));
  EXPECT_EQ(LoadImageA(0, good.c_str(), IMAGE_BITMAP, -1, 0, LR_LOADFROMFILE), HANDLE(0));
  EXPECT_EQ(LoadImageA(0, good.c_str(), IMAGE_BITMAP, 0, -1, LR_LOADFROMFILE), HANDLE(0));
  EXPECT_EQ(LoadImageA(0, good.c_str(), 7, 0, 0, LR_LOADFROMFILE), HANDLE(0));
}

// ---------------------------------------------------------------- resources

zk::ResourceItem Item(uint32_t id, const std::string& name, const std::vector<uint8_t>& data) {
  zk::ResourceItem item;
  item.TypeID = 2;  // RT_BITMAP
  item.NameID = id;
  item.Name = name;
  item.Language = 0x409;
  item.Data = data;
  return item;
}

class BitmapResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string image = ReadFile(ProgramFolder() + "zktestlib.so");
    ASSERT_GT(image.size(), 1000u) << "zktestlib.so is built beside the tests";
    // The resources go into a copy, so the library beside the tests stays as it was built.
    Folder.Write("bitmaps.so", image);
    std::vector<uint8_t> damaged = Packed24();
    // Leaves 63 of the 64 bytes. The resource can still be found by name, but its picture is
    // incomplete.
    damaged.resize(damaged.size() - 1);  // the last row lacks a byte
    const std::vector<uint8_t> section = zk::BuildResourceSection({
        Item(0, "HATCH", PackedHatch()),
        Item(7, "", Packed24()),
        Item(0, "DAMAGED", damaged),
    });
    const std::string path = Folder / "bitmaps.so";
    // Must come before LoadLibraryA, since the module is loaded from the file as it then stands.
    ASSERT_TRUE(zk::WriteImageResources(path.c_str(), section.data(), section.size()));
    Module = LoadLibraryA(path.c_str());
    ASSERT_NE(Module, 0u);
  }
  void TearDown() override {
    // The test framework runs this even if SetUp stopped early, when Module may still be 0.
    if (Module) FreeLibrary(Module);
  }
  TempFolder Folder;
  HMODULE Module = 0;
};

TEST_F(BitmapResourceTest, LoadBitmapReadsTheResource) {
  // A 1-bit picture is a monochrome device bitmap: rows top-down, 16 bits each.
  HBITMAP hatch = LoadBitmapA(Module, "hatch");
  // The lower-case name has to find the resource stored as HATCH, because resource names do not
  // depend on case.
  ASSERT_NE(hatch, 0u);
  Shape s = ShapeOf(hatch);
  EXPECT_EQ(s.width, 8);
  EXPECT_EQ(s.height, 8);
  EXPECT_EQ(s.bitsPerPixel, 1);
  EXPECT_FALSE(s.dibSection);
  uint8_t rows[16] = {};
  EXPECT_EQ(GetBitmapBits(hatch, sizeof rows, rows), 16);
  for (int y = 0; y < 8; ++y) {
    // The resource holds the bottom row first, but GetBitmapBits gives the top row first, so y = 0
    // must be 0x55. The second byte of each row is padding to 16 bits.
    EXPECT_EQ(rows[2 * y], y % 2 ? 0xAA : 0x55) << y;
    EXPECT_EQ(rows[2 * y + 1], 0) << y;
  }
  // A new handle each time: bitmaps are not shared.
  HBITMAP again = LoadBitmapW(Module, u"HATCH");
  EXPECT_NE(again, hatch);
  EXPECT_EQ(PixelsOf(again), PixelsOf(hatch));
  DeleteObject(again);
  DeleteObject(hatch);

  HBITMAP numbered = LoadBitmapA(Module, MAKEINTRESOURCEA(7));
  ASSERT_NE(numbered, 0u);
  // A 24-bit picture becomes a device bitmap of the screen's 32 bits; only the 1-bit picture above
  // kept its depth.
  EXPECT_EQ(ShapeOf(numbered).bitsPerPixel, 32);
  EXPECT_EQ(PixelsOf(numbered), kPixels24);
  DeleteObject(numbered);

  HBITMAP big = HBITMAP(LoadImageW(Module, u"HATCH", IMAGE_BITMAP, 16, 16, LR_CREATEDIBSECTION));
  ASSERT_NE(big, 0u);
  s = ShapeOf(big);
  // Stretching does not raise the depth: a DIB section stays at the resource's one bit per pixel
  // even at 16 x 16.
  EXPECT_EQ(s.bitsPerPixel, 1);
  EXPECT_TRUE(s.dibSection);
  // The expected picture is computed, not taken from the loader. The top row 0x55 is 01010101 in
  // bits, so x = 0, y = 0 is black, its right neighbour white, and the next row starts the other
  // way round.
  std::vector<COLORREF> small;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) small.push_back(((x + y) % 2) ? kWhite : kBlack);  // 0x55: the leftmost bit 0
  EXPECT_EQ(PixelsOf(big), Enlarged(small, 8, 8, 2, 2));
  DeleteObject(big);
}

TEST_F(BitmapResourceTest, MissingAndDamagedResourcesAnswerNothing) {
  // The errors keep two failures apart: a name or number that is not there, and a resource that is
  // there but cut short. Module 0 stands for the running program, which has no such resource.
  struct Case {
    HINSTANCE module;
    LPCSTR name;
    DWORD error;
  } cases[] = {
      {Module, "NONE", ERROR_RESOURCE_NAME_NOT_FOUND},
      {Module, MAKEINTRESOURCEA(8), ERROR_RESOURCE_NAME_NOT_FOUND},
      {Module, "DAMAGED", ERROR_INVALID_PARAMETER},
      {0, "HATCH", ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadBitmapA(c.module, c.name), HBITMAP(0));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// ---------------------------------------------------------------- CopyImage

TEST(CopyImageTest, BitmapCopiesTakeTheShapeAsked) {
  // Made without initial bits, so its contents are undefined until the loop below sets all six
  // pixels.
  HBITMAP ddb = CreateBitmap(3, 2, 1, 32, nullptr);
  {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, ddb);
    // Turns the list index into a position: i = 4 gives x = 1, y = 1, the black pixel in the
    // middle of the bottom row.
    for (int i = 0; i < 6; ++i) SetPixel(dc, i % 3, i / 3, kPixels24[size_t(i)]);
    // A bitmap selected into a DC cannot be deleted, and LR_COPYDELETEORG further down needs to
    // delete this one.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  struct Case {
    UINT flags;
    int cx, cy;
    Shape shape;
    int fx, fy;
  } cases[] = {
      {0, 0, 0, {3, 2, 32, false}, 1, 1},
      {0, 6, 6, {6, 6, 32, false}, 2, 3},
      {LR_CREATEDIBSECTION, 0, 0, {3, 2, 32, true}, 1, 1},
      {LR_CREATEDIBSECTION, 3, 4, {3, 4, 32, true}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.cx) + " x " + std::to_string(c.cy));
    // As with LoadImage, 0 keeps that side's size. The source has 32 bits, so a DIB section made
    // from it has 32 as well.
    HBITMAP copy = HBITMAP(CopyImage(ddb, IMAGE_BITMAP, c.cx, c.cy, c.flags));
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, ddb);
    Shape s = ShapeOf(copy);
    EXPECT_EQ(s.width, c.shape.width);
    EXPECT_EQ(s.height, c.shape.height);
    EXPECT_EQ(s.bitsPerPixel, c.shape.bitsPerPixel);
    EXPECT_EQ(s.dibSection, c.shape.dibSection);
    EXPECT_EQ(PixelsOf(copy), Enlarged(kPixels24, 3, 2, c.fx, c.fy));
    // A DIB section's copy without LR_CREATEDIBSECTION is a device bitmap.
    if (s.dibSection) {
      HBITMAP back = HBITMAP(CopyImage(copy, IMAGE_BITMAP, 0, 0, 0));
      EXPECT_FALSE(ShapeOf(back).dibSection);
      EXPECT_EQ(PixelsOf(back), PixelsOf(copy));
      DeleteObject(back);
    }
    DeleteObject(copy);
  }
  // Monochrome: white stays 1, every other colour here is nearer black.
  HBITMAP mono = HBITMAP(CopyImage(ddb, IMAGE_BITMAP, 0, 0, LR_MONOCHROME));
  EXPECT_EQ(ShapeOf(mono).bitsPerPixel, 1);
  // The fourth pixel is the one white. Pure red, green and blue go to black, as does kOdd.
  EXPECT_EQ(PixelsOf(mono), (std::vector<COLORREF>{kBlack, kBlack, kBlack, kWhite, kBlack, kBlack}));
  // LR_COPYRETURNORG answers the original when it already fits.
  EXPECT_EQ(CopyImage(mono, IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG), HANDLE(mono));
  // The bitmap already has one bit per pixel, so asking for monochrome as well gives no reason to
  // copy.
  EXPECT_EQ(CopyImage(mono, IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG | LR_MONOCHROME), HANDLE(mono));
  // A different size cannot be met by the original, so a new bitmap has to come back in spite of
  // the flag.
  HBITMAP wider = HBITMAP(CopyImage(mono, IMAGE_BITMAP, 6, 2, LR_COPYRETURNORG));
  EXPECT_NE(wider, mono);
  DeleteObject(wider);
  DeleteObject(mono);
  // LR_COPYDELETEORG deletes the original.
  HBITMAP moved = HBITMAP(CopyImage(ddb, IMAGE_BITMAP, 0, 0, LR_COPYDELETEORG));
  ASSERT_NE(moved, 0u);
  // GetObjectType answers 0 for a handle that no longer names an object.
  EXPECT_EQ(GetObjectType(ddb), 0u);
  EXPECT_EQ(PixelsOf(moved), kPixels24);
  // Bad arguments.
  SetLastError(0);
  // Uses the handle deleted just above, so this has to stay after the LR_COPYDELETEORG step. The
  // next call takes the live bitmap, which leaves the negative width as the only thing wrong.
  EXPECT_EQ(CopyImage(ddb, IMAGE_BITMAP, 0, 0, 0), HANDLE(0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CopyImage(moved, IMAGE_BITMAP, -1, 0, 0), HANDLE(0));
  DeleteObject(moved);
}

TEST(CopyImageTest, IndexedDibSectionsKeepTheirTableAndIndices) {
  // An 8-bit DIB section whose table holds one colour twice: a copy keeps
  // the indices, not the nearest colours.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD table[3];
  } info{};
  info.h.biSize = sizeof info.h;
  info.h.biWidth = 4;
  info.h.biHeight = 1;
  info.h.biPlanes = 1;
  info.h.biBitCount = 8;
  info.h.biClrUsed = 3;
  // RGBQUAD runs blue, green, red, so entries 0 and 1 are both red and entry 2 is blue.
  info.table[0] = RGBQUAD{0, 0, 255, 0};
  info.table[1] = RGBQUAD{0, 0, 255, 0};
  info.table[2] = RGBQUAD{255, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, 0, 0);
  ASSERT_NE(dib, 0u);
  const uint8_t indices[4] = {1, 0, 2, 1};
  // The memory belongs to the DIB section and goes with it. One row of four 8-bit pixels fills its
  // 4 bytes without padding.
  memcpy(bits, indices, 4);
  HBITMAP copy = HBITMAP(CopyImage(dib, IMAGE_BITMAP, 8, 1, LR_CREATEDIBSECTION));
  ASSERT_NE(copy, 0u);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(copy, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBmih.biBitCount, 8);
  const uint8_t* copied = static_cast<const uint8_t*>(ds.dsBm.bmBits);
  // Doubling the width repeats each index: 1, 0, 2, 1 becomes 1 1 0 0 2 2 1 1. A copy that looked
  // up the nearest colour could not tell entry 1 from entry 0 and might give 0 0 0 0 2 2 0 0,
  // which looks the same on screen.
  EXPECT_EQ(std::vector<uint8_t>(copied, copied + 8), (std::vector<uint8_t>{1, 1, 0, 0, 2, 2, 1, 1}));
  DeleteObject(copy);
  DeleteObject(dib);
}

}  // namespace
