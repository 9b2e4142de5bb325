// The native bitmap: BMP files and memory images in and out, the header a
// saved file has on each screen depth, palette-index pictures, the palette
// reduction, copies, captures and the clipboard, and the failures with
// their exact errors.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ColorIndexCache.h"
#include "MBmp.h"
#include "MPalette.h"
#include "PackedDib.h"
#include "ProcessorHarness.h"
#include "ZelkError.h"
#include "platform/winfileio.h"

using namespace drawlib;

namespace {

#pragma pack(push, 1)
// Packing to 1 matters because the file header has 14 bytes: with normal alignment the info header
// would start at 16, and the tests copy the first 54 bytes of a file straight into this struct.
struct FileAndInfo {
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER info;
};
#pragma pack(pop)

// The bytes of a BMP file: a header of `headerSize` bytes (12 for a core
// one), the table, `gap` bytes of 0xEE, then the rows.
std::vector<BYTE> BmpBytes(uint32_t headerSize, int32_t width, int32_t height, WORD bits,
                           const std::vector<COLORREF>& table, const std::vector<BYTE>& rows,
                           uint32_t gap = 0) {
  // A core header is followed by three-byte table entries, the longer headers by four-byte ones.
  size_t entry = headerSize == 12 ? 3 : 4;
  // The zero fill supplies the fourth byte of each entry and everything past the first 40 bytes of
  // a longer header.
  std::vector<BYTE> dib(headerSize + table.size() * entry, 0);
  if (headerSize == 12) {
    BITMAPCOREHEADER core = {12, WORD(width), WORD(height), 1, bits};
    memcpy(dib.data(), &core, sizeof core);
  } else {
    BITMAPINFOHEADER info = {};
    info.biSize = headerSize;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = bits;
    // By the format, 0 means a full table for the depth. So 256 entries at 8 bits are written as
    // 0, but 4 entries at 8 bits as 4.
    info.biClrUsed = DWORD(table.size() == ColorsForBitCount(bits) ? 0 : table.size());
    // Only 40 bytes are copied even when biSize says 108 or 124; the table still starts behind the
    // full stated size.
    memcpy(dib.data(), &info, sizeof info);
  }
  for (size_t i = 0; i < table.size(); ++i) {
    BYTE* e = dib.data() + headerSize + i * entry;
    // Table entries are stored blue first, whereas a COLORREF keeps red in its lowest byte.
    e[0] = GetBValue(table[i]);
    e[1] = GetGValue(table[i]);
    e[2] = GetRValue(table[i]);
  }
  std::vector<BYTE> file(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  file.insert(file.end(), dib.begin(), dib.end());
  file.insert(file.end(), gap, 0xEE);
  file.insert(file.end(), rows.begin(), rows.end());
  // The offset counts the gap, so it names the true start of the rows. For a 40-byte header, no
  // table and a gap of 4 it is 58, while the table ends at 54.
  uint32_t size = uint32_t(file.size()), offset = uint32_t(14 + dib.size() + gap);
  // These fields lie at offsets 2 and 10, which are not aligned for 32 bits, so they are copied
  // bytewise.
  memcpy(&file[2], &size, 4);
  memcpy(&file[10], &offset, 4);
  return file;
}

// A file that can't be opened gives an empty vector. Callers therefore check the size before they
// copy a header out of the result.
std::vector<BYTE> ReadAll(const std::string& path) {
  std::vector<BYTE> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  // An int is needed here: in a char, the byte 0xFF could not be told from EOF.
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back(BYTE(c));
  fclose(f);
  return bytes;
}

void WriteAll(const std::string& path, const std::vector<BYTE>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  // ASSERT leaves only this helper, and it requires a void function; the calling test is marked as
  // failed but goes on.
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// The colour of a pixel of the bitmap, as the drawing layer shows it.
COLORREF PixelOf(MBmp& bmp, int x, int y) {
  // A bitmap can be read by GetPixel only while it is selected into a device context. Row 0 is the
  // top row here, in contrast to the rows of a DIB, which run from the bottom.
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bmp.GetHandle());
  COLORREF c = GetPixel(dc, x, y);
  // The bitmap must be out of the context again before it can be selected elsewhere or deleted,
  // and the tests call this function many times for the same bitmap.
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

std::string SystemText(DWORD code) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the pointer,
  // which is why the address of `text` is passed in place of a buffer. The buffer must go back
  // through LocalFree.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string s = n && text ? text : "";
  if (text) LocalFree(static_cast<HLOCAL>(reinterpret_cast<uintptr_t>(text)));
  return s;
}

// 16 distinct colours, so that the nearest colour of each is itself.
const std::vector<COLORREF> kColours16 = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// No two of up to 256 colours are equal, so a colour identifies its index. From 16 on, red is i *
// 7 mod 256, which differs for each i because 7 is odd; entry 16, for instance, is RGB(112, 208,
// 56).
std::vector<COLORREF> Colours(int n) {
  std::vector<COLORREF> c;
  for (int i = 0; i < n; ++i) c.push_back(i < 16 ? kColours16[i] : RGB(i * 7 % 256, i * 13 % 256, 40 + i % 200));
  return c;
}

// A bitmap whose palette object a test may set.
struct OpenBmp : MBmp {
  using MBmp::SetPaletteObject;
};

// Each test starts on a 32-bit screen with no leftover screen mode, and names its files through
// Path so that they carry a common prefix.
class MBmpTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ZkSetScreenMode(32, 96);
    // The process number keeps test processes that run side by side from writing to the same
    // files.
    Dir = testing::TempDir() + "mbmp-" + std::to_string(GetCurrentProcessId()) + "-";
  }
  void TearDown() override {
    // The screen mode outlives the fixture object, and several tests switch to 8 bits, so it is
    // put back even when a test ended early.
    ZkSetScreenMode(32, 96);
    ProcessorFixture::TearDown();
  }
  std::string Path(const char* name) { return Dir + name; }
  // A missing text becomes an empty string, so it can be compared without a null check.
  const char* ErrorText() const { return P->GetErrorEx() ? P->GetErrorEx() : ""; }
  std::string Dir;
};

// A 3 x 2 picture of 4 colours at 8 bits: rows of 4 bytes, bottom row first.
std::vector<BYTE> EightBitFile() {
  // As COLORREF values the table is red, green, blue, white. The picture thus shows white, blue,
  // green on top and red, green, blue below. Four entries are fewer than 256, so the header states
  // biClrUsed as 4.
  return BmpBytes(40, 3, 2, 8, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF},
                  {0, 1, 2, 0, /* top row: */ 3, 2, 1, 0});
}

}  // namespace

// The image sizes come from rows filled up to 4 bytes: 3 pixels take 12 bytes at 24 bits and 4
// bytes at 8 or 1 bit, times two rows. The full files have 78, 1086 and 70 bytes.
TEST_F(MBmpTest, SavedFileHasTheExactHeaderForEachDepth) {
  struct Case {
    const char* what;
    int screen;
    bool blackAndWhite;  // a 1-bit picture from palette indices
    WORD bits;
    uint32_t table;      // entries written
    uint32_t image;
  } cases[] = {
      {"8-bit file on a 32-bit screen is saved at 24 bits", 32, false, 24, 0, 24},
      {"8-bit file on an 8-bit screen keeps 8 bits", 8, false, 8, 256, 8},
      {"black and white at 1 bit", 32, true, 1, 2, 8},
  };
  for (const Case& c : cases) {
    // The mode is set before the picture is loaded, because the depth of the device bitmap, and
    // with it that of the saved file, follows the screen.
    ZkSetScreenMode(c.screen, 96);
    MBmp bmp;
    if (c.blackAndWhite) {
      const COLORREF bw[2] = {0x000000, 0xFFFFFF};
      const BYTE rows[4] = {0x80, 0, 0x40, 0};  // device rows of 16 bits
      ASSERT_EQ(bmp.Load(bw, 2, rows, 3, 2), 1) << c.what;
    } else {
      auto file = EightBitFile();
      ASSERT_EQ(bmp.Load(file.data(), file.size()), 1) << c.what;
    }
    std::string path = Path("saved.bmp");
    ASSERT_EQ(bmp.SaveFile(path.c_str()), 1) << c.what;
    auto bytes = ReadAll(path);
    // This has to hold before the copy below, which reads 54 bytes whatever the file's length.
    ASSERT_GE(bytes.size(), sizeof(FileAndInfo)) << c.what;
    FileAndInfo h;
    memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.file.bfType, 0x4D42) << c.what;
    // The size is checked twice, against the expected layout and against the bytes really on disk,
    // so a wrong header and a wrong file can be told apart.
    EXPECT_EQ(h.file.bfSize, 14 + 40 + 4 * c.table + c.image) << c.what;
    EXPECT_EQ(h.file.bfSize, bytes.size()) << c.what;
    EXPECT_EQ(h.file.bfReserved1, 0) << c.what;
    EXPECT_EQ(h.file.bfReserved2, 0) << c.what;
    EXPECT_EQ(h.file.bfOffBits, 14 + 40 + 4 * c.table) << c.what;
    EXPECT_EQ(h.info.biSize, 40u) << c.what;
    EXPECT_EQ(h.info.biWidth, 3) << c.what;
    EXPECT_EQ(h.info.biHeight, 2) << c.what;
    EXPECT_EQ(h.info.biPlanes, 1) << c.what;
    EXPECT_EQ(h.info.biBitCount, c.bits) << c.what;
    EXPECT_EQ(h.info.biCompression, BI_RGB) << c.what;
    EXPECT_EQ(h.info.biSizeImage, c.image) << c.what;
    // SaveFile writes the full table for the depth and says so with 0, even where the loaded file
    // had only 4 colours. Saving by palette states the count instead.
    EXPECT_EQ(h.info.biClrUsed, 0u) << c.what;
    EXPECT_EQ(Error(), 0) << c.what;
    // Read back, the picture has the same pixels.
    MBmp back;
    ASSERT_EQ(back.LoadFile(path.c_str()), 1) << c.what;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(back, x, y), PixelOf(bmp, x, y)) << c.what << " " << x << "," << y;
  }
}

// The colours of the file are kept beside the true-colour bitmap: the screen has 32 bits, yet the
// picture still counts 4 colours and is no RGB bitmap.
TEST_F(MBmpTest, PixelsOfAnEightBitFileOnATrueColourScreen) {
  auto file = EightBitFile();
  MBmp bmp;
  ASSERT_EQ(bmp.Load(file.data(), file.size()), 1);
  EXPECT_EQ(bmp.GetWidth(), 3);
  EXPECT_EQ(bmp.GetHeight(), 2);
  EXPECT_EQ(bmp.GetNumColors(), 4);
  EXPECT_FALSE(bmp.IsRGBBitmap());
  const COLORREF expected[2][3] = {{0xFFFFFF, 0xFF0000, 0x00FF00}, {0x0000FF, 0x00FF00, 0xFF0000}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(bmp, x, y), expected[y][x]) << x << "," << y;
  COLORREF table[8] = {};
  // The second argument is the room in the table. The answer is the number of entries the palette
  // has, here 4 of 8.
  EXPECT_EQ(bmp.GetRGBPalette(table, 8), 4);
  EXPECT_EQ(table[0], 0x0000FFu);
  EXPECT_EQ(table[3], 0xFFFFFFu);
}

TEST_F(MBmpTest, BitsAreReadRightBehindTheTableWhateverTheOffsetSays) {
  // A 1 x 1 24-bit file whose offset leaves a gap of four 0xEE bytes: the
  // pixel is taken from the gap (the stored format's rule), not from the
  // bytes the offset names.
  auto file = BmpBytes(40, 1, 1, 24, {}, {0x10, 0x20, 0x30, 0}, 4);
  MBmp bmp;
  // Reading starts at 14 + 40 = 54, although the file's offset says 58.
  ASSERT_EQ(bmp.Load(file.data(), file.size()), 1);
  EXPECT_EQ(PixelOf(bmp, 0, 0), 0xEEEEEEu);
}

TEST_F(MBmpTest, LongerHeadersAreReadByTheirLeading40Bytes) {
  // Sizes 108 and 124 are those of the version 4 and version 5 headers. The colour table must be
  // looked for behind the stated size, so a reader that assumed 40 would take header zeros for
  // colours.
  for (uint32_t size : {108u, 124u}) {
    auto file = BmpBytes(size, 3, 2, 8, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}, {0, 1, 2, 0, 3, 2, 1, 0});
    MBmp bmp;
    ASSERT_EQ(bmp.Load(file.data(), file.size()), 1) << size;
    EXPECT_EQ(bmp.GetNumColors(), 4) << size;
    EXPECT_EQ(PixelOf(bmp, 0, 0), 0xFFFFFFu) << size;
    EXPECT_EQ(PixelOf(bmp, 0, 1), 0x0000FFu) << size;
    EXPECT_EQ(PixelOf(bmp, 2, 1), 0xFF0000u) << size;
  }
  // A core header: triples, 16-bit sizes.
  auto core = BmpBytes(12, 2, 1, 4, Colours(16), {0x3C, 0, 0, 0});
  MBmp bmp;
  // In the byte 0x3C the high nibble is the left pixel, index 3, and the low nibble the right one,
  // index 12.
  ASSERT_EQ(bmp.Load(core.data(), core.size()), 1);
  EXPECT_EQ(PixelOf(bmp, 0, 0), Colours(16)[3]);
  EXPECT_EQ(PixelOf(bmp, 1, 0), Colours(16)[12]);
}

// The images end after the file header, one byte into the info header, after two of the four table
// entries, and one byte before the end of the rows. Unlike LoadFile, loading from memory leaves
// the error status untouched.
TEST_F(MBmpTest, MemoryImagesThatAreNoBmpGiveZeroWithoutError) {
  auto good = EightBitFile();
  std::vector<BYTE> notBm = good;
  notBm[0] = 'X';
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"14 bytes", std::vector<BYTE>(good.begin(), good.begin() + 14)},
      {"not BM", notBm},
      {"15 bytes", std::vector<BYTE>(good.begin(), good.begin() + 15)},
      {"cut table", std::vector<BYTE>(good.begin(), good.begin() + 14 + 40 + 8)},
      {"cut rows", std::vector<BYTE>(good.begin(), good.end() - 1)},
  };
  for (const Case& c : cases) {
    MBmp bmp;
    // The status is cleared for each case, so the check below sees only what this load reported.
    P->ClearErrorStatus();
    EXPECT_EQ(bmp.Load(c.bytes.data(), c.bytes.size()), 0) << c.what;
    EXPECT_FALSE(bmp.HasPicture()) << c.what;
    EXPECT_EQ(Error(), 0) << c.what;
  }
}

// Much the same damage as in a memory image, but LoadFile reports it. The cut table ends at byte
// 60, inside the second entry.
TEST_F(MBmpTest, UnreadableFilesReportError54WithThePath) {
  auto good = EightBitFile();
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;  // empty: no file at all
  } cases[] = {
      {"missing.bmp", {}},
      {"short.bmp", std::vector<BYTE>(good.begin(), good.begin() + 10)},
      {"notbm.bmp", std::vector<BYTE>(40, 'X')},
      {"cut-rows.bmp", std::vector<BYTE>(good.begin(), good.end() - 1)},
      {"cut-table.bmp", std::vector<BYTE>(good.begin(), good.begin() + 60)},
  };
  for (const Case& c : cases) {
    std::string path = Path(c.name);
    // A file left by an earlier run would make the missing one exist, so it is removed before the
    // case decides whether to write it.
    DeleteFileA(path.c_str());
    if (!c.bytes.empty()) WriteAll(path, c.bytes);
    P->ClearErrorStatus();
    MBmp bmp;
    EXPECT_EQ(bmp.LoadFile(path.c_str()), 0) << c.name;
    EXPECT_FALSE(bmp.HasPicture()) << c.name;
    EXPECT_EQ(Error(), ERR_FILE_READ_ERROR) << c.name;
    // A missing file and a damaged one can't be told apart by the caller: both give the same code
    // with the path as text.
    EXPECT_STREQ(ErrorText(), path.c_str()) << c.name;
  }
}

TEST_F(MBmpTest, UnwritableFileReportsError55WithTheSystemsText) {
  auto file = EightBitFile();
  MBmp bmp;
  ASSERT_EQ(bmp.Load(file.data(), file.size()), 1);
  std::string path = Path("no-such-folder/out.bmp");
  // The folder isn't there, so the file can't be created. The picture itself is fine, which leaves
  // the path as the only cause.
  EXPECT_EQ(bmp.SaveFile(path.c_str()), 0);
  EXPECT_EQ(Error(), ERR_FILE_WRITE_ERROR);
  // The drawing layer answers a missing folder as a missing file.
  EXPECT_STREQ(ErrorText(), "The system cannot find the file specified.\r\n");
  // The literal above pins the wording, and this comparison ties it to the system's message for
  // that code, line end included.
  EXPECT_EQ(std::string(ErrorText()), SystemText(ERROR_FILE_NOT_FOUND));
}

// The widths cover odd and even rows and different amounts of padding. The indices go in as packed
// rows, become a device bitmap, and must come out of the reduction unchanged.
TEST_F(MBmpTest, PaletteIndexPicturesKeepEveryPixel) {
  struct Case {
    int colours;  // 17 or more: 8 bits; fewer: 4 bits
    int width;
  } cases[] = {{256, 1}, {256, 2}, {256, 3}, {256, 5}, {16, 1}, {16, 3}, {16, 7}, {16, 9}, {16, 10}};
  const int height = 3;
  for (const Case& c : cases) {
    auto colours = Colours(c.colours);
    int bits = c.colours < 17 ? 4 : 8;
    // The rows given to Load have no padding beyond the last whole byte: width 9 takes 5 bytes at
    // 4 bits and 9 bytes at 8 bits.
    int packed = bits == 4 ? (c.width + 1) / 2 : c.width;
    std::vector<BYTE> pixels(size_t(packed) * height, 0);
    std::vector<int> index(size_t(c.width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // Neighbours differ by 5 and rows by 3, so a picture shifted by a pixel, swapped nibbles
        // or exchanged rows would all show. At x = 8, y = 2 with 16 colours the index is (40 + 6 +
        // 1) % 16 = 15.
        int v = (x * 5 + y * 3 + 1) % (bits == 4 ? 16 : 256);
        index[y * c.width + x] = v;
        // At 4 bits two pixels share a byte, even x in the high nibble, so the value is or-ed into
        // the zeroed byte and not assigned.
        BYTE& b = pixels[y * packed + (bits == 4 ? x / 2 : x)];
        if (bits == 8) b = BYTE(v);
        else b |= BYTE(x % 2 == 0 ? v << 4 : v);
      }
    MBmp bmp;
    ASSERT_EQ(bmp.Load(colours.data(), c.colours, pixels.data(), c.width, height), 1) << c.width;
    EXPECT_EQ(bmp.GetWidth(), c.width);
    // Row 0 given is the bottom row of the picture.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(PixelOf(bmp, x, height - 1 - y), colours[index[y * c.width + x]])
            << c.colours << " colours, width " << c.width << " at " << x << "," << y;
    // Reduced to its palette again, every index is in place in 32-bit rows.
    HGLOBAL dib = bmp.BitmapToDIBWithPalette();
    ASSERT_NE(dib, HGLOBAL(0));
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
    DibShape shape;
    // The shape is read against the size of the block, which bounds the rows used below.
    ASSERT_TRUE(ReadDibShape(p, GlobalSize(dib), &shape));
    EXPECT_EQ(shape.bitCount, bits);
    EXPECT_EQ(shape.rowBytes % 4, 0u);
    const BYTE* rows = p + shape.bitsOffset;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // Both the given rows and the rows of the DIB start with the bottom one, so y needs no
        // turning here, unlike in the pixel check above.
        const BYTE* row = rows + y * shape.rowBytes;
        int got = bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
        EXPECT_EQ(got, index[y * c.width + x]) << c.colours << " colours, width " << c.width << " at " << x << "," << y;
      }
    GlobalUnlock(dib);
    // The block belongs to the caller of BitmapToDIBWithPalette, so each pass frees it.
    GlobalFree(dib);
  }
}

// The limits are tested on both sides: 16 entries still fit 4 bits, and 17 need 8.
TEST_F(MBmpTest, SavingByPaletteChoosesTheDepthByTheEntries) {
  struct Case {
    int colours;
    WORD bits;
  } cases[] = {{2, 1}, {16, 4}, {17, 8}, {256, 8}};
  for (const Case& c : cases) {
    std::vector<COLORREF> colours = c.colours == 2 ? std::vector<COLORREF>{0x000000, 0xFFFFFF} : Colours(c.colours);
    // One buffer of 16 bytes serves all cases, since 8 x 2 pixels at a byte each is the largest
    // need; the smaller depths use only its beginning.
    std::vector<BYTE> pixels(8 * 2, 0);
    pixels[0] = 0x10;
    MBmp bmp;
    ASSERT_EQ(bmp.Load(colours.data(), c.colours, pixels.data(), 8, 2), 1) << c.colours;
    std::string path = Path("by-palette.bmp");
    ASSERT_EQ(bmp.SavePaletteImageFile(path.c_str()), 1) << c.colours;
    auto bytes = ReadAll(path);
    FileAndInfo h;
    ASSERT_GE(bytes.size(), sizeof h);
    memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.info.biBitCount, c.bits) << c.colours;
    // Here the count is written even for a full table, 16 or 256, and the table has exactly that
    // many entries. For 17 colours the rows start at 14 + 40 + 68 = 122.
    EXPECT_EQ(h.info.biClrUsed, DWORD(c.colours)) << c.colours;
    EXPECT_EQ(h.file.bfOffBits, 14u + 40 + 4 * c.colours) << c.colours;
    EXPECT_EQ(h.file.bfSize, bytes.size()) << c.colours;
  }
}

TEST_F(MBmpTest, FiveThousandColoursMapAsTheNearestColourQueryDoes) {
  // 100 x 50 true-colour pixels, each of its own colour, onto 16 colours.
  const int w = 100, h = 50;
  std::vector<BYTE> rows(size_t(w) * 3 * h);
  for (int i = 0; i < w * h; ++i) {
    // The multiplier is odd, so different numbers below 2^24 give different 24-bit results: the
    // 5000 pixels have 5000 different colours, and a cache of colours already mapped gets many
    // distinct keys.
    uint32_t c = (uint32_t(i) * 2654435761u) & 0xFFFFFF;
    rows[3 * i] = BYTE(c);
    rows[3 * i + 1] = BYTE(c >> 8);
    rows[3 * i + 2] = BYTE(c >> 16);
  }
  MPalette sixteen(kColours16.data(), 16);
  MBmp bmp;
  // A row has 300 bytes, a multiple of 4, so the rows need no padding.
  ASSERT_EQ(bmp.LoadRGBBmp(rows.data(), w, h, &sixteen), 1);
  HGLOBAL dib = bmp.BitmapToDIBWithPalette();
  ASSERT_NE(dib, HGLOBAL(0));
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  DibShape shape;
  ASSERT_TRUE(ReadDibShape(p, GlobalSize(dib), &shape));
  ASSERT_EQ(shape.bitCount, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const BYTE* px = &rows[(y * w + x) * 3];
      COLORREF colour = RGB(px[2], px[1], px[0]);
      const BYTE* row = p + shape.bitsOffset + y * shape.rowBytes;
      int got = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15;
      // The drawing layer's own query serves as the reference. The flag 0x02000000 makes the value
      // a palette-relative RGB colour; px is stored blue first, hence the order in RGB above.
      ASSERT_EQ(got, int(GetNearestPaletteIndex(HPALETTE(sixteen.GetHandle()), colour | 0x02000000)))
          << x << "," << y;
    }
  GlobalUnlock(dib);
  GlobalFree(dib);
}

// Having no picture is an ordinary state: the methods asked here answer 0 or their defaults and
// report nothing. Note that IsRGBBitmap is true without a picture, so it can't be used to find out
// whether there is one.
TEST_F(MBmpTest, AnEmptyBitmapAnswersZero) {
  MBmp bmp;
  char buffer[16];
  EXPECT_FALSE(bmp.HasPicture());
  EXPECT_EQ(bmp.SaveFile(Path("empty.bmp").c_str()), 0);
  EXPECT_EQ(bmp.GetBitmapBits(buffer, 16), 0);
  EXPECT_EQ(bmp.MBmpToClipboard(), 0);
  EXPECT_EQ(bmp.GetNumColors(), 0);
  EXPECT_TRUE(bmp.IsRGBBitmap());
  EXPECT_EQ(bmp.BitmapToDIBWithPalette(), HGLOBAL(0));
  EXPECT_EQ(bmp.GetInverse(), 1);
  EXPECT_EQ(bmp.GetType(), TYPE_BITMAP);
  EXPECT_EQ(Error(), 0);
}

// The size stays after the picture and its palette are gone. Code that wants to know whether there
// are pixels has to ask HasPicture and not the width.
TEST_F(MBmpTest, DeletePictureKeepsTheSize) {
  auto file = EightBitFile();
  MBmp bmp;
  ASSERT_EQ(bmp.Load(file.data(), file.size()), 1);
  bmp.DeletePicture();
  EXPECT_FALSE(bmp.HasPicture());
  EXPECT_EQ(bmp.Palette(), nullptr);
  EXPECT_EQ(bmp.GetWidth(), 3);
  EXPECT_EQ(bmp.GetHeight(), 2);
}

TEST_F(MBmpTest, TrueColourFileGetsTheScreenPaletteMarkedDefault) {
  // Two pixels take 6 bytes, and two zeros fill the row to 8. The bytes 0x10, 0x20, 0x30 are blue,
  // green, red, which read as the COLORREF 0x102030.
  auto file = BmpBytes(40, 2, 1, 24, {}, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0});
  MBmp bmp;
  ASSERT_EQ(bmp.Load(file.data(), file.size()), 1);
  ASSERT_NE(bmp.Palette(), nullptr);
  // The file brings no colours of its own, so the palette is marked as default, and in spite of
  // having a palette object the picture counts as RGB.
  EXPECT_EQ(bmp.Palette()->IsDef(), 1);
  EXPECT_TRUE(bmp.IsRGBBitmap());
  EXPECT_EQ(PixelOf(bmp, 0, 0), 0x102030u);
  EXPECT_EQ(PixelOf(bmp, 1, 0), 0x405060u);
}

TEST_F(MBmpTest, InverseZeroTurnsTheFileOverAndSavesItAsShown) {
  auto file = EightBitFile();
  MBmp bmp;
  // The field is set before loading because it acts while the picture is made.
  bmp.SetInverse(0);
  ASSERT_EQ(bmp.Load(file.data(), file.size()), 1);
  // The stored bottom row (blue, green, red) is now the top row.
  EXPECT_EQ(PixelOf(bmp, 0, 0), 0x0000FFu);
  EXPECT_EQ(PixelOf(bmp, 0, 1), 0xFFFFFFu);
  std::string path = Path("turned.bmp");
  ASSERT_EQ(bmp.SaveFile(path.c_str()), 1);
  MBmp back;
  // The second bitmap has the default inverse of 1 and still shows the same picture. So the file
  // holds the rows in normal order, and the turning isn't applied a second time.
  ASSERT_EQ(back.LoadFile(path.c_str()), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(back, x, y), PixelOf(bmp, x, y)) << x << "," << y;
  // The caller's bytes are left as they were.
  EXPECT_EQ(file, EightBitFile());
}

// The second load has the same size and no palette, so its pixels go into the existing bitmap. The
// unchanged handle proves the reuse, and the new colour proves that the pixels were replaced.
TEST_F(MBmpTest, LoadRGBBmpOfTheSameSizeReusesTheBitmap) {
  std::vector<BYTE> a(3 * 3 * 2, 0x11), b(3 * 3 * 2, 0x77);
  MBmp bmp;
  ASSERT_EQ(bmp.LoadRGBBmp(a.data(), 3, 2, nullptr), 1);
  HANDLE first = bmp.GetHandle();
  EXPECT_EQ(PixelOf(bmp, 2, 1), 0x111111u);
  ASSERT_EQ(bmp.LoadRGBBmp(b.data(), 3, 2, nullptr), 1);
  EXPECT_EQ(bmp.GetHandle(), first);
  EXPECT_EQ(PixelOf(bmp, 2, 1), 0x777777u);
}

TEST_F(MBmpTest, CopiesAreDeepAndKeepPixels) {
  for (bool palette : {false, true}) {
    MBmp bmp;
    if (palette) {
      auto file = EightBitFile();
      ASSERT_EQ(bmp.Load(file.data(), file.size()), 1);
    } else {
      // Three pixels take 9 bytes; LoadRawRGBBmp expects the row already filled up to 12.
      std::vector<BYTE> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
      ASSERT_EQ(bmp.LoadRawRGBBmp(rows.data(), 3, 1, nullptr), 1);
    }
    MBmp copy(bmp);
    ASSERT_TRUE(copy.HasPicture()) << palette;
    EXPECT_NE(copy.GetHandle(), bmp.GetHandle());
    // The palette must be a copy as well, or one bitmap's end would take the other's palette with
    // it.
    EXPECT_NE(copy.GetPalette(), bmp.GetPalette());
    EXPECT_EQ(copy.IsRGBBitmap(), bmp.IsRGBBitmap()) << palette;
    EXPECT_EQ(copy.GetNumColors(), bmp.GetNumColors()) << palette;
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(copy, x, 0), PixelOf(bmp, x, 0)) << palette << " " << x;
    // Deleting the source first shows that the copy doesn't live on shared handles.
    bmp.DeletePicture();
    EXPECT_TRUE(copy.HasPicture());
  }
}

TEST_F(MBmpTest, ClipboardRoundTrip) {
  auto file = EightBitFile();
  MBmp bmp;
  ASSERT_EQ(bmp.Load(file.data(), file.size()), 1);
  ASSERT_EQ(bmp.MBmpToClipboard(), 1);
  MBmp back;
  ASSERT_EQ(back.ClipboardToMBmp(), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(back, x, y), PixelOf(bmp, x, y)) << x << "," << y;
  // A device bitmap put there as CF_BITMAP is read through a DIB of it.
  ASSERT_TRUE(OpenClipboard(0));
  // Emptying removes what the first half of the test put there, so the reader finds the device
  // bitmap and nothing else to choose.
  EmptyClipboard();
  HDC screen = GetDC(0);
  HBITMAP device = CreateCompatibleBitmap(screen, 2, 2);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, device);
  SetPixel(memory, 1, 0, RGB(1, 2, 3));
  // The bitmap has to leave the memory context before it is handed over, since a selected bitmap
  // can't be used freely by others.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(0, screen);
  // When this call succeeds, the system owns the bitmap. The test therefore has no DeleteObject
  // for it.
  ASSERT_EQ(SetClipboardData(CF_BITMAP, device), device);
  CloseClipboard();
  MBmp fromBitmap;
  ASSERT_EQ(fromBitmap.ClipboardToMBmp(), 1);
  EXPECT_EQ(PixelOf(fromBitmap, 1, 0), RGB(1, 2, 3));
  // With nothing on the clipboard the call answers 0. It also keeps this test's data from reaching
  // a later one.
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  CloseClipboard();
  MBmp none;
  EXPECT_EQ(none.ClipboardToMBmp(), 0);
}

TEST_F(MBmpTest, WindowCaptureOfTheScreen) {
  MBmp bmp;
  RECT rect = {2, 3, 12, 8};
  // Window 0 stands for the whole screen. The size is 12 - 2 = 10 by 8 - 3 = 5.
  ASSERT_EQ(bmp.CopyWinRect(0, rect), 1);
  EXPECT_EQ(bmp.GetWidth(), 10);
  EXPECT_EQ(bmp.GetHeight(), 5);
  EXPECT_TRUE(bmp.IsRGBBitmap());
  RECT empty = {5, 5, 5, 9};
  // A rectangle without width fails, and the picture captured before is gone afterwards: a failed
  // capture doesn't keep the old one.
  EXPECT_EQ(bmp.CopyWinRect(0, empty), 0);
  EXPECT_FALSE(bmp.HasPicture());
}

TEST_F(MBmpTest, PaletteWithoutEntriesGivesATableAsLongAsTheHeaderSays) {
  // A palette of no entries beside a true-colour picture: the reduction
  // takes the pixels' own palette, so the header never counts colours the
  // table does not hold.
  for (int32_t def : {0, 1}) {
  // Four pixels take 12 bytes, so the two raw rows need no padding.
  std::vector<BYTE> rows(4 * 3 * 2, 0x40);
  OpenBmp bmp;
  ASSERT_EQ(bmp.LoadRawRGBBmp(rows.data(), 4, 2, nullptr), 1);
  auto* none = new MPalette(PAL_EMPTY);
  none->SetDef(def);
  bmp.SetPaletteObject(none);
  EXPECT_EQ(bmp.GetNumColors(), 0);
  HGLOBAL dib = bmp.BitmapToDIBWithPalette();
  ASSERT_NE(dib, HGLOBAL(0));
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  DibShape shape;
  ASSERT_TRUE(ReadDibShape(p, GlobalSize(dib), &shape));
  auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(p);
  EXPECT_EQ(header->biBitCount, 8);
  EXPECT_EQ(header->biClrUsed, 256u);
  // The header takes 40 bytes, the 256 entries 1024, and the two rows of four 8-bit pixels 8,
  // which makes 1072. A header that counted more colours than the table holds would make a reader
  // look for the rows in the wrong place.
  EXPECT_EQ(GlobalSize(dib), 40u + 1024 + 8);
  GlobalUnlock(dib);
  GlobalFree(dib);
  }
}

// Running out of memory is told apart from a bad file: LoadFile gives 0 here too, but without
// error 54.
TEST_F(MBmpTest, AMemoryBlockThatCannotBeHadEndsTheLoadQuietly) {
  auto file = EightBitFile();
  MBmp bmp;
  ZkFailNthGlobalAlloc(1);
  EXPECT_EQ(bmp.Load(file.data(), file.size()), 0);
  // The failure is switched off right after the call, so that the harness and the next load get
  // their blocks.
  ZkFailNthGlobalAlloc(0);
  EXPECT_EQ(Error(), 0);
  std::string path = Path("ok.bmp");
  WriteAll(path, file);
  ZkFailNthGlobalAlloc(1);
  EXPECT_EQ(bmp.LoadFile(path.c_str()), 0);
  ZkFailNthGlobalAlloc(0);
  EXPECT_EQ(Error(), 0);
  // The same file loads once blocks can be had again, so the failure above was due to the block
  // and left the bitmap usable.
  EXPECT_EQ(bmp.LoadFile(path.c_str()), 1);
}

TEST_F(MBmpTest, GetBitmapBitsCopiesAtMostTheImage) {
  std::vector<BYTE> rows = {1, 2, 3, 4, 5, 6, 0, 0};
  MBmp bmp;
  ASSERT_EQ(bmp.LoadRawRGBBmp(rows.data(), 2, 1, nullptr), 1);
  std::vector<BYTE> out(16, 0xAA);
  // The answer is 1 for success and not a count of bytes. The image has 8 bytes, two pixels and
  // two pad bytes, so the other half of the buffer keeps its 0xAA.
  EXPECT_EQ(bmp.GetBitmapBits(out.data(), 16), 1);
  EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 8), rows);
  EXPECT_EQ(out[8], 0xAA);
  std::vector<BYTE> two(4, 0xAA);
  // With room for 2 bytes only the beginning is copied, and the call still succeeds.
  EXPECT_EQ(bmp.GetBitmapBits(two.data(), 2), 1);
  EXPECT_EQ(two[1], 2);
  EXPECT_EQ(two[2], 0xAA);
}

TEST_F(MBmpTest, SetRGBPaletteInAnotherOrderKeepsThePictureAndChangesItsIndices) {
  auto file = EightBitFile();  // 4 colours: blue, green, red, white... as COLORREF
  MBmp bmp;
  ASSERT_EQ(bmp.Load(file.data(), file.size()), 1);
  // The colours are noted before the change, since the same bitmap object is altered in place.
  COLORREF before[2][3];
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) before[y][x] = PixelOf(bmp, x, y);
  const COLORREF reversed[4] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
  // What must stay is the colour seen at each pixel. The indices have to be found anew: 0x0000FF
  // moves from entry 0 to entry 3.
  ASSERT_EQ(bmp.SetRGBPalette(reversed, 4), 1);
  COLORREF table[4] = {};
  ASSERT_EQ(bmp.GetRGBPalette(table, 4), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table[i], reversed[i]) << i;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(bmp, x, y), before[y][x]) << x << "," << y;
  // By palette, the bottom-left pixel (first colour of the file, 0x0000FF)
  // is now index 3.
  HGLOBAL dib = bmp.BitmapToDIBWithPalette();
  ASSERT_NE(dib, HGLOBAL(0));
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  DibShape shape;
  ASSERT_TRUE(ReadDibShape(p, GlobalSize(dib), &shape));
  // Four colours are stored at 4 bits, so the high nibble of the first byte is the bottom-left
  // pixel.
  EXPECT_EQ(p[shape.bitsOffset] >> 4, 3);
  GlobalUnlock(dib);
  GlobalFree(dib);
  // Nothing to rebuild without a picture, or without colours.
  MBmp empty;
  EXPECT_EQ(empty.SetRGBPalette(reversed, 4), 0);
  // A count of zero is refused before anything is given up, and the picture stays.
  EXPECT_EQ(bmp.SetRGBPalette(reversed, 0), 0);
  EXPECT_TRUE(bmp.HasPicture());
}

TEST_F(MBmpTest, NewBitmapsOfASize) {
  // Without a palette the new bitmap is true-colour, and its pixels start as 0, which is black.
  MBmp plain(5, 3, nullptr);
  ASSERT_TRUE(plain.HasPicture());
  EXPECT_EQ(plain.GetWidth(), 5);
  EXPECT_EQ(plain.GetHeight(), 3);
  EXPECT_TRUE(plain.IsRGBBitmap());
  EXPECT_EQ(PixelOf(plain, 4, 2), 0x000000u);
  // The palette starts at entry 8, a grey, so that index 0 isn't black. A bitmap cleared to black
  // instead of to index 0 would fail the pixel check below.
  MPalette four(kColours16.data() + 8, 4);
  MBmp indexed(5, 3, &four);
  ASSERT_TRUE(indexed.HasPicture());
  EXPECT_FALSE(indexed.IsRGBBitmap());
  EXPECT_EQ(indexed.GetNumColors(), 4);
  // The bitmap keeps a palette of its own, so the local one may end independently.
  EXPECT_NE(indexed.GetPalette(), HPALETTE(four.GetHandle()));
  EXPECT_EQ(PixelOf(indexed, 4, 2), kColours16[8]);  // index 0
  // One pixel wide with two colours: the monochrome rows need more bytes
  // than a byte a pixel.
  MPalette two(kColours16.data(), 2);
  // A monochrome row is a whole 16-bit word, so two rows of one pixel take 4 bytes, where a byte a
  // pixel would give only 2.
  MBmp narrow(1, 2, &two);
  EXPECT_TRUE(narrow.HasPicture());
  // A size with no width can't make a bitmap, and it is reported as out of memory.
  MBmp none(0, 3, nullptr);
  EXPECT_FALSE(none.HasPicture());
  EXPECT_EQ(Error(), ERR_OUT_OF_MEMORY);
}

// The constructor copies the device bitmap and the palette it is given. Both handles stay with the
// test, which deletes the bitmap itself.
TEST_F(MBmpTest, FromADeviceBitmapAndItsPalette) {
  HDC screen = GetDC(0);
  HBITMAP device = CreateCompatibleBitmap(screen, 3, 2);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, device);
  SetPixel(memory, 2, 1, RGB(9, 8, 7));
  // The bitmap is released from the context first, since the constructor has to select or read it
  // on its own.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(0, screen);
  MBmp trueColour(device, 0);
  ASSERT_TRUE(trueColour.HasPicture());
  EXPECT_NE(trueColour.GetHandle(), device);
  EXPECT_EQ(PixelOf(trueColour, 2, 1), RGB(9, 8, 7));
  EXPECT_TRUE(trueColour.IsRGBBitmap());
  MPalette four(kColours16.data(), 4);
  // The same pixels count as a palette picture as soon as a palette comes with them.
  MBmp withPalette(device, HPALETTE(four.GetHandle()));
  ASSERT_TRUE(withPalette.HasPicture());
  EXPECT_EQ(withPalette.GetNumColors(), 4);
  EXPECT_NE(withPalette.GetPalette(), HPALETTE(four.GetHandle()));
  EXPECT_FALSE(withPalette.IsRGBBitmap());
  DeleteObject(device);
  // A null bitmap handle gives an object without a picture and no crash.
  MBmp nothing(HBITMAP(0), 0);
  EXPECT_FALSE(nothing.HasPicture());
}

TEST_F(MBmpTest, TrueColourFilesOnAPaletteScreenGetThePaletteOfTheirPixels) {
  // On an 8-bit screen a true-colour file needs a palette made from its pixels, where the 32-bit
  // screen gave it the default one.
  ZkSetScreenMode(8, 96);
  // Two colours, half the pixels each, at 24 and at 32 bits (the latter
  // turned into 24-bit rows first): the median cut keeps exactly those two.
  const COLORREF dark = 0x102030, light = 0xA0B0C0;
  auto px24 = [](COLORREF c) { return std::vector<BYTE>{GetBValue(c), GetGValue(c), GetRValue(c)}; };
  std::vector<BYTE> rows24, rows32;
  // The 32-bit rows get a fourth byte after each pixel and so need no padding, while the 24-bit
  // row is filled up below.
  for (COLORREF c : {dark, light}) {
    auto p = px24(c);
    rows24.insert(rows24.end(), p.begin(), p.end());
    rows32.insert(rows32.end(), p.begin(), p.end());
    rows32.push_back(0);
  }
  rows24.insert(rows24.end(), 2, 0);  // pad to 8 bytes
  for (auto file : {BmpBytes(40, 2, 1, 24, {}, rows24), BmpBytes(40, 2, 1, 32, {}, rows32)}) {
    MBmp bmp;
    ASSERT_EQ(bmp.Load(file.data(), file.size()), 1);
    ASSERT_NE(bmp.Palette(), nullptr);
    EXPECT_EQ(bmp.Palette()->IsDef(), 0);
    EXPECT_EQ(bmp.GetNumColors(), 256);
    EXPECT_FALSE(bmp.IsRGBBitmap());
    std::vector<COLORREF> table(256);
    ASSERT_EQ(bmp.GetRGBPalette(table.data(), 256), 256);
    // Only the first 236 of the 256 entries are compared with the two colours. The darker one
    // comes first and the lighter one last in that range; the 20 entries behind it are not
    // checked.
    for (int i = 0; i < 236; ++i) EXPECT_TRUE(table[i] == dark || table[i] == light) << i << " " << std::hex << table[i];
    EXPECT_EQ(table[0], dark);
    EXPECT_EQ(table[235], light);
    EXPECT_EQ(PixelOf(bmp, 0, 0), dark);
    EXPECT_EQ(PixelOf(bmp, 1, 0), light);
  }
}

TEST_F(MBmpTest, ClipboardBitmapWithItsPalette) {
  // On the 8-bit screen, an 8-bit device bitmap and a palette put there as
  // CF_BITMAP and CF_PALETTE come back in the palette's colours.
  ZkSetScreenMode(8, 96);
  auto file = EightBitFile();
  MBmp source;
  ASSERT_EQ(source.Load(file.data(), file.size()), 1);
  // The clipboard will take over a bitmap, so a copy is given away and the source stays for the
  // comparison at the end.
  MBmp copy(source);
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  MPalette own(*source.Palette());
  HPALETTE clipPalette = HPALETTE(own.GetHandle());
  // Setting the handle to 0 keeps the destructor of the local palette from deleting what the
  // clipboard now owns. The bitmap's handle is cleared below for the same reason.
  own.Handle() = 0;  // the clipboard owns it from here on
  ASSERT_NE(SetClipboardData(CF_BITMAP, copy.GetHandle()), HANDLE(0));
  copy.Handle() = 0;
  ASSERT_NE(SetClipboardData(CF_PALETTE, clipPalette), HANDLE(0));
  CloseClipboard();
  MBmp back;
  ASSERT_EQ(back.ClipboardToMBmp(), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(back, x, y), PixelOf(source, x, y)) << x << "," << y;
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  CloseClipboard();
}

TEST_F(MBmpTest, ReductionOfGivenDibsReadsOnlyTheirOwnRows) {
  // A bitmap with a 16-colour palette reduces packed DIBs of other depths
  // and sizes than its own: 32-bit and 16-bit rows are read as what they
  // are (through the drawing layer), and an 8-bit index past the source's
  // table counts as black.
  std::vector<BYTE> pixels(4, 0);
  MBmp bmp;
  ASSERT_EQ(bmp.Load(kColours16.data(), 16, pixels.data(), 2, 2), 1);
  // At 32 bits the bytes are blue, green, red and a spare one, so 0, 0, 0xFF is red, entry 9. At
  // 16 bits each channel has 5 bits: 0x7C00 is red, entry 9, and 0x03E0 is green, entry 10. In the
  // last case index 1 is green and index 0 white, giving 10 and 15, and index 7 lies behind a
  // table of two.
  struct Case {
    const char* what;
    WORD bits;
    std::vector<COLORREF> table;
    std::vector<BYTE> rows;  // 3 pixels, one row
    int expected[3];         // palette indices
  } cases[] = {
      {"32 bits", 32, {}, {0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0x80, 0x80, 0x80, 0}, {9, 15, 8}},
      {"16 bits", 16, {}, {0x00, 0x7C, 0xE0, 0x03, 0x00, 0x00, 0, 0}, {9, 10, 0}},
      {"8 bits past the table", 8, {0xFFFFFF, 0x00FF00}, {1, 0, 7, 0}, {10, 15, 0}},
  };
  for (const Case& c : cases) {
    auto file = BmpBytes(40, 3, 1, c.bits, c.table, c.rows);
    // A packed DIB is a BMP file without its file header, so the first 14 bytes are left out.
    HGLOBAL source = GlobalAlloc(GMEM_MOVEABLE, file.size() - 14);
    memcpy(GlobalLock(source), file.data() + 14, file.size() - 14);
    GlobalUnlock(source);
    HGLOBAL dib = bmp.BitmapToDIBWithPalette(source);
    ASSERT_NE(dib, HGLOBAL(0)) << c.what;
    // The answer must be a new block, since the test frees both and the same one would be freed
    // twice.
    ASSERT_NE(dib, source) << c.what;
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
    DibShape shape;
    ASSERT_TRUE(ReadDibShape(p, GlobalSize(dib), &shape)) << c.what;
    EXPECT_EQ(shape.width, 3) << c.what;
    EXPECT_EQ(shape.height, 1) << c.what;
    EXPECT_EQ(shape.bitCount, 4) << c.what;
    const BYTE* row = p + shape.bitsOffset;
    EXPECT_EQ(row[0] >> 4, c.expected[0]) << c.what;
    EXPECT_EQ(row[0] & 15, c.expected[1]) << c.what;
    EXPECT_EQ(row[1] >> 4, c.expected[2]) << c.what;
    // Three pixels fill one byte and a half, and the unused nibble has to be zero.
    EXPECT_EQ(row[1] & 15, 0) << c.what;
    GlobalUnlock(dib);
    GlobalFree(dib);
    // The caller's block stays the caller's.
    EXPECT_EQ(GlobalSize(source), file.size() - 14) << c.what;
    GlobalFree(source);
  }
}

// With two colours the given rows run from the top, each a 16-bit word, but the saved rows run
// from the bottom, each 4 bytes. The second pair is red and blue, so a table that was simply black
// and white would fail.
TEST_F(MBmpTest, TwoColourPicturesAreSavedByPaletteInTheirOwnColours) {
  struct Case {
    COLORREF colours[2];
  } cases[] = {{{0x000000, 0xFFFFFF}}, {{0x0000FF, 0xFF0000}}};
  for (const Case& c : cases) {
    const BYTE rows[4] = {0x40, 0, 0x80, 0};  // top row: pixel 1 set; bottom row: pixel 0
    MBmp bmp;
    ASSERT_EQ(bmp.Load(c.colours, 2, rows, 2, 2), 1);
    std::string path = Path("two.bmp");
    ASSERT_EQ(bmp.SavePaletteImageFile(path.c_str()), 1);
    auto bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 14u + 40 + 8 + 8);
    FileAndInfo h;
    memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.info.biBitCount, 1);
    EXPECT_EQ(h.info.biClrUsed, 2u);
    for (int i = 0; i < 2; ++i) {
      // The table starts behind the two headers, at 14 + 40 = 54, with four bytes an entry, blue
      // first.
      const BYTE* q = &bytes[54 + 4 * i];
      EXPECT_EQ(RGB(q[2], q[1], q[0]), c.colours[i]) << i;
    }
    // Bottom row first: pixel 0 set, then the top row with pixel 1 set.
    EXPECT_EQ(bytes[62], 0x80);
    EXPECT_EQ(bytes[66], 0x40);
  }
}

TEST_F(MBmpTest, FileNamesFromScriptValues) {
  auto file = EightBitFile();
  std::string path = Path("named.bmp");
  WriteAll(path, file);
  Variable name;
  name = path.c_str();
  MBmp bmp(name);
  ASSERT_TRUE(bmp.HasPicture());
  EXPECT_EQ(PixelOf(bmp, 0, 1), 0x0000FFu);
  std::string copyPath = Path("named-copy.bmp");
  Variable copyName;
  copyName = copyPath.c_str();
  ASSERT_EQ(bmp.Save(copyName), 1);
  // Saved from a 32-bit screen, the picture has 24 bits: two rows of 12 bytes and no table.
  EXPECT_EQ(ReadAll(copyPath).size(), 14u + 40 + 24);
  std::string byPalette = Path("named-palette.bmp");
  Variable paletteName;
  paletteName = byPalette.c_str();
  ASSERT_EQ(bmp.SavePaletteImage(paletteName), 1);
  // By palette the same picture takes 16 bytes for four table entries and 8 for two 4-bit rows of
  // 4 bytes each.
  EXPECT_EQ(ReadAll(byPalette).size(), 14u + 40 + 16 + 8);
  // A name longer than a path may be is refused as unreadable, with the
  // name as given.
  std::string longName(300, 'x');
  Variable tooLong;
  tooLong = longName.c_str();
  P->ClearErrorStatus();
  // The bitmap held a picture until here, and the failed load removes it, as the last check shows.
  EXPECT_EQ(bmp.Load(tooLong), 0);
  EXPECT_EQ(Error(), ERR_FILE_READ_ERROR);
  // The error text keeps the first 260 of the 300 characters.
  EXPECT_EQ(std::string(ErrorText()), longName.substr(0, 260));
  EXPECT_FALSE(bmp.HasPicture());
}
