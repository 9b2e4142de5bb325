// The direct-access bitmap: the shapes of its sections, which byte is
// which pixel, the copies into the pixel memory with their limits, and the
// bits String that keeps showing the picture across loads and across the
// picture replacements of the bitmap base.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <vector>

#include "MDirectBmp.h"
#include "MPalette.h"
#include "ProcessorHarness.h"
#include "String.h"
#include "ZelkError.h"

namespace {

COLORREF PixelOf(MBmp& bmp, int x, int y) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bmp.GetHandle());
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

BYTE* BitsOf(MDirectBmp& bmp) { return reinterpret_cast<BYTE*>(bmp.Bits().GetData()); }

const std::vector<COLORREF> kColours16 = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// A 2 x 1 24-bit BMP file: pixels (10, 20, 30) and (40, 50, 60) as blue,
// green, red.
std::vector<BYTE> SmallBmpFile() {
  std::vector<BYTE> file(14 + 40 + 8, 0);
  file[0] = 'B';
  file[1] = 'M';
  const DWORD size = DWORD(file.size()), offset = 54;
  memcpy(&file[2], &size, 4);
  memcpy(&file[10], &offset, 4);
  BITMAPINFOHEADER info = {};
  info.biSize = 40;
  info.biWidth = 2;
  info.biHeight = 1;
  info.biPlanes = 1;
  info.biBitCount = 24;
  memcpy(&file[14], &info, sizeof info);
  const BYTE pixels[8] = {10, 20, 30, 40, 50, 60, 0, 0};
  memcpy(&file[54], pixels, 8);
  return file;
}

class DirectBmpTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ZkSetScreenMode(32, 96);
  }
  void TearDown() override {
    ZkSetScreenMode(32, 96);
    ProcessorFixture::TearDown();
  }
};

TEST_F(DirectBmpTest, SectionShapes) {
  struct Case {
    int32_t width, height, colours;  // colours 0: true colour
    int32_t bytesPerPixel, rowLength, stride;
  } cases[] = {
      {5, 3, 0, 3, 15, 16},  // 5 pixels at 24 bits: row 15, stride 16
      {4, 2, 0, 3, 12, 12},
      {1, 1, 0, 3, 3, 4},
      {3, 2, 16, 1, 3, 4},  // a palette section of 3 pixels: stride 4
      {8, 2, 2, 1, 8, 8},
  };
  for (const Case& c : cases) {
    MDirectBmp bmp;
    const bool made = c.colours ? bmp.Load(kColours16.data(), c.colours, c.width, c.height)
                                : bmp.Load(c.width, c.height);
    ASSERT_TRUE(made) << c.width << "x" << c.height;
    EXPECT_EQ(bmp.GetBytesPerPixel(), c.bytesPerPixel);
    EXPECT_EQ(bmp.GetRowLength(), c.rowLength);
    EXPECT_EQ(bmp.GetStride(), c.stride);
    EXPECT_EQ(bmp.Bits().GetType(), ZV_STRING);
    EXPECT_EQ(bmp.Bits().GetLen(), c.stride * c.height);
    EXPECT_EQ(bmp.GetWidth(), c.width);
    EXPECT_EQ(bmp.GetHeight(), c.height);
    EXPECT_EQ(bmp.GetSection(), HBITMAP(bmp.GetHandle()));
    ASSERT_NE(bmp.Palette(), nullptr);
    if (c.colours) {
      EXPECT_EQ(bmp.GetNumColors(), c.colours);
    } else {
      EXPECT_EQ(bmp.Palette()->IsDef(), 1);
      EXPECT_TRUE(bmp.IsRGBBitmap());
    }
  }
  EXPECT_EQ(Error(), 0);
}

TEST_F(DirectBmpTest, SizesAndTablesThatMakeNoSection) {
  MDirectBmp bmp;
  ASSERT_TRUE(bmp.Load(2, 2));
  EXPECT_FALSE(bmp.Load(0, 4));
  EXPECT_FALSE(bmp.HasPicture());
  EXPECT_EQ(bmp.Bits().GetLen(), 0);
  EXPECT_FALSE(bmp.Load(-3, 4));
  EXPECT_FALSE(bmp.Load(1 << 14, 1 << 14));  // past the layer's pixel limit
  // No colours would leave the header promising a table that is not there.
  EXPECT_FALSE(bmp.Load(kColours16.data(), 0, 2, 2));
  EXPECT_FALSE(bmp.HasPicture());
  EXPECT_EQ(Error(), 0);
}

TEST_F(DirectBmpTest, ByteZeroIsTheBlueOfTheFirstStoredPixel) {
  struct Case {
    int32_t inverse;
    int row;  // the picture row that is stored first
  } cases[] = {{1, 2}, {0, 0}};
  for (const Case& c : cases) {
    MDirectBmp bmp;
    bmp.SetInverse(c.inverse);
    ASSERT_TRUE(bmp.Load(5, 3));
    BYTE* bits = BitsOf(bmp);
    ASSERT_NE(bits, nullptr);
    bits[0] = 0x11;
    bits[1] = 0x22;
    bits[2] = 0x33;
    bits[16] = 0x44;  // the first pixel of the second stored row
    EXPECT_EQ(PixelOf(bmp, 0, c.row), RGB(0x33, 0x22, 0x11)) << "inverse " << c.inverse;
    EXPECT_EQ(PixelOf(bmp, 0, 1), RGB(0, 0, 0x44)) << "inverse " << c.inverse;
  }
}

TEST_F(DirectBmpTest, PaletteSectionsHoldIndices) {
  MDirectBmp bmp;
  ASSERT_TRUE(bmp.Load(kColours16.data(), 16, 3, 2));
  BYTE* bits = BitsOf(bmp);
  bits[0] = 9;   // bottom row, first pixel
  bits[4] = 12;  // top row, first pixel
  EXPECT_EQ(PixelOf(bmp, 0, 1), kColours16[9]);
  EXPECT_EQ(PixelOf(bmp, 0, 0), kColours16[12]);
}

TEST_F(DirectBmpTest, APaletteSectionTakesAtMost256Colours) {
  std::vector<COLORREF> colours(300);
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = RGB(i % 256, i / 256, 7);
  MDirectBmp bmp;
  ASSERT_TRUE(bmp.Load(colours.data(), 300, 4, 1));
  EXPECT_EQ(bmp.GetNumColors(), 256);
  BitsOf(bmp)[0] = 255;
  EXPECT_EQ(PixelOf(bmp, 0, 0), colours[255]);
}

// A picture taken over keeps the orientation of the inverse field.
TEST_F(DirectBmpTest, TakingOverAPictureKeepsTheRowOrder) {
  for (int32_t inverse : {1, 0}) {
    MDirectBmp bmp;
    bmp.SetInverse(inverse);
    ASSERT_TRUE(bmp.Load(1, 2));
    const BYTE pixels[8] = {1, 2, 3, 0, 4, 5, 6, 0};  // two rows of one pixel
    ASSERT_EQ(bmp.LoadRawRGBBmp(pixels, 1, 2, nullptr), 1);
    ASSERT_EQ(bmp.Bits().GetLen(), 8);
    EXPECT_EQ(std::vector<BYTE>(BitsOf(bmp), BitsOf(bmp) + 8), std::vector<BYTE>(pixels, pixels + 8))
        << "inverse " << inverse;
  }
}

TEST_F(DirectBmpTest, RowByRowCopyLeavesThePadBytes) {
  MDirectBmp bmp;
  ASSERT_TRUE(bmp.Load(5, 2));
  memset(BitsOf(bmp), 0xAB, 32);
  std::vector<BYTE> rows(30);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = BYTE(i + 1);
  EXPECT_TRUE(bmp.CopyToBitmapBits(rows.data(), 30));
  const BYTE* bits = BitsOf(bmp);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(bits[i], i + 1) << i;
    EXPECT_EQ(bits[16 + i], i + 16) << i;
  }
  EXPECT_EQ(bits[15], 0xAB);
  EXPECT_EQ(bits[31], 0xAB);
  // A shorter source fills what it reaches and reads nothing behind it.
  memset(BitsOf(bmp), 0xAB, 32);
  EXPECT_TRUE(bmp.CopyToBitmapBits(rows.data(), 20));
  EXPECT_EQ(bits[14], 15);
  EXPECT_EQ(bits[15], 0xAB);
  EXPECT_EQ(bits[16 + 4], 20);
  EXPECT_EQ(bits[16 + 5], 0xAB);
  EXPECT_EQ(Error(), 0);
}

TEST_F(DirectBmpTest, WholeRowsAreCopiedAtOnce) {
  MDirectBmp bmp;
  ASSERT_TRUE(bmp.Load(4, 2));
  std::vector<BYTE> bytes(24);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(100 + i);
  EXPECT_TRUE(bmp.CopyToBitmapBits(bytes.data(), 24));
  EXPECT_EQ(memcmp(BitsOf(bmp), bytes.data(), 24), 0);
}

TEST_F(DirectBmpTest, TooMuchDataIsError1AndNothingCopied) {
  MDirectBmp bmp;
  ASSERT_TRUE(bmp.Load(5, 2));
  memset(BitsOf(bmp), 0xAB, 32);
  std::vector<BYTE> bytes(33, 7);
  EXPECT_FALSE(bmp.CopyToBitmapBits(bytes.data(), 33));
  EXPECT_EQ(Error(), ERR_OUT_OF_MEMORY);
  EXPECT_EQ(std::vector<BYTE>(BitsOf(bmp), BitsOf(bmp) + 32), std::vector<BYTE>(32, 0xAB));
  P->ClearErrorStatus();
  MDirectBmp empty;
  EXPECT_FALSE(empty.CopyToBitmapBits(bytes.data(), 1));
  EXPECT_EQ(Error(), ERR_OUT_OF_MEMORY);
}

TEST_F(DirectBmpTest, LoadTwiceReusesTheSameString) {
  MDirectBmp bmp;
  ASSERT_TRUE(bmp.Load(5, 3));
  Object* text = bmp.Bits().GetObject();
  ASSERT_TRUE(bmp.Load(2, 2));
  EXPECT_EQ(bmp.Bits().GetObject(), text);
  EXPECT_EQ(static_cast<VString*>(text)->GetLen(), 16);
  static_cast<VString*>(text)->GetData()[0] = 0x55;
  EXPECT_EQ(PixelOf(bmp, 0, 1), RGB(0, 0, 0x55));
  bmp.Release();
  EXPECT_EQ(static_cast<VString*>(text)->GetLen(), 0);
  EXPECT_FALSE(bmp.HasPicture());
}

// A load of the bitmap base deletes the section: the String lets go of it
// first, and the next look at the bits takes the new picture over.
TEST_F(DirectBmpTest, BaseLoadsDetachTheStringThenItFollowsTheNewPicture) {
  MDirectBmp bmp;
  ASSERT_TRUE(bmp.Load(5, 3));
  Object* text = bmp.Bits().GetObject();
  const std::vector<BYTE> file = SmallBmpFile();
  ASSERT_EQ(bmp.MBmp::Load(file.data(), file.size()), 1);
  EXPECT_EQ(static_cast<VString*>(text)->GetLen(), 0);  // never over freed memory
  EXPECT_EQ(bmp.GetSection(), HBITMAP(0));

  Variable& bits = bmp.Bits();
  EXPECT_EQ(bits.GetObject(), text);
  EXPECT_EQ(bmp.GetSection(), HBITMAP(bmp.GetHandle()));
  EXPECT_EQ(bmp.GetStride(), 8);
  ASSERT_EQ(bits.GetLen(), 8);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(bits.GetData());
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 6), (std::vector<BYTE>{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(PixelOf(bmp, 1, 0), RGB(60, 50, 40));
  ASSERT_EQ(bmp.MBmp::Load(file.data(), file.size()), 1);
  std::vector<BYTE> rows(6, 9);
  EXPECT_TRUE(bmp.CopyToBitmapBits(rows.data(), 6));
  EXPECT_EQ(PixelOf(bmp, 0, 0), RGB(9, 9, 9));
  EXPECT_EQ(Error(), 0);
}

TEST_F(DirectBmpTest, ReplacingPixelsInPlaceShowsThroughTheString) {
  MDirectBmp bmp;
  ASSERT_TRUE(bmp.Load(2, 1));
  const BYTE pixels[8] = {1, 2, 3, 4, 5, 6, 0, 0};
  ASSERT_EQ(bmp.ReplaceBmp(pixels, 2, 1), 1);
  EXPECT_EQ(std::vector<BYTE>(BitsOf(bmp), BitsOf(bmp) + 6), (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
}

}  // namespace

// The bits String lies over the section's memory: edits that change its
// length, or clear it, make it let go of those bytes (never freeing or
// resizing them), and the next look at the bits lays it over them again.
TEST_F(DirectBmpTest, LengthEditsOfTheBitsStringLeaveTheSectionAlone) {
  MDirectBmp bmp;
  ASSERT_TRUE(bmp.Load(5, 3));
  auto* text = static_cast<VString*>(bmp.Bits().GetObject());
  BYTE* section = BitsOf(bmp);
  section[0] = 0x21;

  // A removal moves the later bytes down while they are still the
  // section's, as any byte edit would; the others leave the bytes as they are.
  struct Edit {
    const char* name;
    void (*apply)(String&);
    bool movesBytes;
  } edits[] = {
      {"grow", [](String& s) { s.SetString(s.GetLen() + 4096); }, false},
      {"shrink", [](String& s) { s.SetString(int32_t(3)); }, false},
      {"append", [](String& s) { s.sConcat("more"); }, false},
      {"remove", [](String& s) { s.sRemove(0, 5); }, true},
      {"set text", [](String& s) { s.SetString("abc"); }, false},
      {"clear", [](String& s) { s.Clear(); }, false},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    section[0] = 0x21;
    edit.apply(text->GetText());
    EXPECT_NE(reinterpret_cast<BYTE*>(text->GetData()), section);
    if (!edit.movesBytes) EXPECT_EQ(PixelOf(bmp, 0, 2), RGB(0, 0, 0x21));
    // The next look lays the same String over the same section again.
    EXPECT_EQ(bmp.Bits().GetObject(), text);
    EXPECT_EQ(BitsOf(bmp), section);
    EXPECT_EQ(text->GetLen(), 16 * 3);
  }
  std::vector<BYTE> rows(15 * 3, 7);
  EXPECT_TRUE(bmp.CopyToBitmapBits(rows.data(), int32_t(rows.size())));
  EXPECT_EQ(section[0], 7);
  bmp.Release();
  EXPECT_EQ(text->GetLen(), 0);
  EXPECT_EQ(Error(), 0);
}
