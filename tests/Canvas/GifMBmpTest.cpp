// Bitmaps and GIF files: what SaveGIF writes for a picture (depth, table,
// the width padded to the row length), what LoadGIF makes of a file
// (palette, pixels, sizes), and their failures with their exact errors.
#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

#include <string>
#include <vector>

#include "DrawObjectFixture.h"
#include "GifImage.h"
#include "GifTestBytes.h"
#include "MBmp.h"
#include "MPalette.h"
#include "Variable.h"
#include "ZelkError.h"

using namespace giftest;

namespace {

// Saves bitmaps as GIF files and loads GIF files into bitmaps, then checks the results from both
// sides. Files from SaveGIF are taken apart by the helpers in giftest, so the codec is not judged
// by itself alone; files for LoadGIF are built by hand from GifParts. Loaded pictures are compared
// through PixelAt, which selects the bitmap into a temporary memory device context and must put
// the old object back before deleting that context. Failures are checked by return value, error
// code and error text.
COLORREF PixelAt(MBmp& bmp, int x, int y) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bmp.GetHandle());
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

class GifMBmpTest : public drawtest::DrawObjectFixture {
 protected:
  // Dir is a file name prefix, not a folder; the process ID in it keeps test processes running at
  // the same time off each other's files.
  void SetUp() override {
    DrawObjectFixture::SetUp();
    Dir = testing::TempDir() + "gifmbmp-" + std::to_string(GetCurrentProcessId()) + "-";
  }
  std::string Path(const std::string& name) { return Dir + name; }
  // LoadGIF and SaveGIF take the name as a script Variable, so the path is wrapped first; the 1 or
  // 0 they answer is passed on.
  int Load(MBmp& bmp, const std::string& path) {
    Variable name;
    name = path.c_str();
    return bmp.LoadGIF(name);
  }
  int Save(MBmp& bmp, const std::string& path) {
    Variable name;
    name = path.c_str();
    return bmp.SaveGIF(name);
  }
  // A null text is turned into an empty string, so the two cannot be told apart here.
  std::string ErrorText() const { return P->GetErrorEx() ? P->GetErrorEx() : ""; }
  std::string Dir;
};

// Distinct colours, 0x00bbggrr.
std::vector<COLORREF> Colours(int n) {
  // Red alone keeps the colours apart for up to 240 entries, because 11 and 240 share no factor.
  // Every channel stays between 10 and 249, so no colour equals the black of unused table entries.
  std::vector<COLORREF> c;
  for (int i = 0; i < n; ++i) c.push_back(RGB(10 + i * 11 % 240, 200 - i * 7 % 190, 30 + i * 5 % 220));
  return c;
}

}  // namespace

TEST_F(GifMBmpTest, SavedFilesHaveTheDepthTableAndPaddedWidthOfTheReducedPicture) {
  // The file is as wide as the padded bitmap row, not the picture: 9 pixels at 4 bits need 5
  // bytes, padded to 8, which hold 16 pixels.
  const struct {
    int colours;
    int width;
    int height;
    uint8_t screenPacked;
    int gifWidth;
    int minimum;
  } cases[] = {
      // 5 colours: 4 bits, size field 2 (8 entries), rows of 4 bytes.
      {5, 4, 3, 0xA2, 8, 4},
      {16, 9, 2, 0xB3, 16, 4},
      // 20 colours: 8 bits; 10 pixels make a 12-byte row.
      {20, 10, 3, 0xC4, 12, 8},
      {200, 5, 5, 0xF7, 8, 8},
  };
  for (const auto& c : cases) {
    std::vector<COLORREF> colours = Colours(c.colours);
    std::vector<BYTE> values(size_t(c.width) * c.height);
    // With 200 colours there are only 25 pixels, so the table check below also covers colours that
    // no pixel uses.
    for (size_t i = 0; i < values.size(); ++i) values[i] = BYTE((i * 7 + i / 3) % c.colours);
    // The palette-index form: 8 bits a pixel above 16 colours, else two
    // pixels a byte, rows unpadded, bottom row first.
    std::vector<BYTE> pixels;
    if (c.colours > 16) {
      pixels = values;
    } else {
      // An odd width rounds up, 9 pixels to 5 bytes; the even x goes into the high half of its
      // byte.
      int rowBytes = (c.width + 1) / 2;
      pixels.assign(size_t(rowBytes) * c.height, 0);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          pixels[y * rowBytes + x / 2] |= BYTE(values[y * c.width + x] << (x % 2 ? 0 : 4));
    }
    MBmp bmp(colours.data(), c.colours, pixels.data(), c.width, c.height);
    ASSERT_TRUE(bmp.HasPicture()) << c.colours;
    std::string path = Path("saved.gif");
    ASSERT_EQ(Save(bmp, path), 1) << c.colours;
    EXPECT_EQ(Error(), 0);
    WrittenGif g = ParseWritten(ReadFile(path));
    ASSERT_TRUE(g.ok) << c.colours;
    EXPECT_EQ(g.signature, "GIF87a");
    EXPECT_EQ(g.screenPacked, c.screenPacked) << c.colours;
    EXPECT_EQ(g.width, c.gifWidth) << c.colours;
    EXPECT_EQ(g.screenWidth, c.gifWidth) << c.colours;
    EXPECT_EQ(g.height, c.height) << c.colours;
    EXPECT_EQ(g.minimumCodeSize, c.minimum) << c.colours;
    // The low three bits give the table size: 0xC4 has 4 there, so 2 << 4 = 32 entries, of which
    // 20 colours fill the first 20 and the rest must be black.
    size_t entries = size_t(2) << (c.screenPacked & 7);
    ASSERT_EQ(g.table.size(), 3 * entries);
    for (size_t i = 0; i < entries; ++i) {
      COLORREF expected = i < colours.size() ? colours[i] : 0;
      EXPECT_EQ(RGB(g.table[3 * i], g.table[3 * i + 1], g.table[3 * i + 2]), expected) << c.colours << " " << i;
    }
    // The rows top first: the bitmap's top row is the last given.
    PlainDecode d = DecodePlain(g.data, g.minimumCodeSize);
    ASSERT_TRUE(d.ok);
    // Only the picture's own columns are compared; what the padding columns hold is left open.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(d.pixels[size_t(y) * c.gifWidth + x], values[size_t(c.height - 1 - y) * c.width + x])
            << c.colours << " " << x << "," << y;

    // Read back: as wide as the file, the same colours where the bitmap was.
    MBmp back;
    ASSERT_EQ(Load(back, path), 1) << c.colours;
    EXPECT_EQ(back.GetWidth(), c.gifWidth);
    EXPECT_EQ(back.GetHeight(), c.height);
    // The count is that of the file's table, so a picture saved with 20 colours comes back with
    // 32.
    EXPECT_EQ(back.GetNumColors(), int(entries));
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(PixelAt(back, x, y), PixelAt(bmp, x, y)) << c.colours << " " << x << "," << y;
  }
}

TEST_F(GifMBmpTest, LoadedPicturesTakeTheFilesTableAndAreSavedAsGif87a) {
  // A 3 x 2 image of 4 colours in a GIF89a file with a graphic control
  // extension.
  GifParts p;
  p.screenWidth = p.width = 3;
  p.screenHeight = p.height = 2;
  p.screenPacked = 0x81;
  p.globalTable = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  p.beforeImage = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};
  // 4 clears and 5 ends. The second and third pixel codes add strings 6 and 7, which uses up the
  // 3-bit codes, so everything from the fourth pixel on is written with 4 bits.
  p.data = SubBlocks(PackCodes({{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {2, 4}, {1, 4}, {5, 4}}));
  std::string path = Path("in89a.gif");
  WriteFile(path, BuildGif(p));
  MBmp bmp;
  ASSERT_EQ(Load(bmp, path), 1);
  EXPECT_EQ(bmp.GetWidth(), 3);
  EXPECT_EQ(bmp.GetHeight(), 2);
  EXPECT_EQ(bmp.GetNumColors(), 4);
  // The picture keeps a palette instead of being turned into direct colours.
  EXPECT_FALSE(bmp.IsRGBBitmap());
  const COLORREF expected[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                   {RGB(255, 255, 255), RGB(0, 0, 255), RGB(0, 255, 0)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(bmp, x, y), expected[y][x]) << x << "," << y;
  std::string out = Path("out87a.gif");
  ASSERT_EQ(Save(bmp, out), 1);
  Bytes written = ReadFile(out);
  ASSERT_GE(written.size(), 6u);
  EXPECT_EQ(std::string(written.begin(), written.begin() + 6), "GIF87a");
}

TEST_F(GifMBmpTest, AnImageWithoutAColourTableTakesTheScreenPalette) {
  GifParts p;
  p.screenWidth = p.width = 2;
  p.screenHeight = p.height = 1;
  // The top bit is the one that announces a global table; the size bits are set without it.
  p.screenPacked = 0x07;  // 8 colour bits, no table
  p.minimumCodeSize = 8;
  // With a minimum code size of 8 the clear and end codes are 256 and 257, so codes start at 9
  // bits.
  p.data = SubBlocks(PackCodes({{256, 9}, {0, 9}, {7, 9}, {257, 9}}));
  std::string path = Path("notable.gif");
  WriteFile(path, BuildGif(p));
  MBmp bmp;
  ASSERT_EQ(Load(bmp, path), 1);
  MPalette screen(PAL_SCREEN);
  EXPECT_EQ(PixelAt(bmp, 0, 0), screen.GetRGB(0));
  EXPECT_EQ(PixelAt(bmp, 1, 0), screen.GetRGB(7));
}

TEST_F(GifMBmpTest, FilesThatCannotBeReadReport54WithoutText) {
  GifParts noImage;
  noImage.screenPacked = 0x80;
  noImage.globalTable = Table(2);
  Bytes withoutImage = BuildGif(noImage);
  // The signature and screen descriptor take 13 bytes and the two table entries 6, so the file
  // stops right after its table.
  withoutImage.resize(13 + 6);  // no image descriptor at all
  const struct {
    const char* name;
    Bytes bytes;  // empty: no file
  } cases[] = {
      {"missing.gif", {}},
      {"no-image.gif", withoutImage},
      {"not-a-gif.gif", Bytes(40, 'X')},
  };
  for (const auto& c : cases) {
    std::string path = Path(c.name);
    // A file left by an earlier run would otherwise make the missing one exist.
    remove(path.c_str());
    if (!c.bytes.empty()) WriteFile(path, c.bytes);
    // A picture there was is released.
    std::vector<COLORREF> colours = Colours(2);
    BYTE pixels[2] = {0, 0};
    MBmp bmp(colours.data(), 2, pixels, 2, 1);
    ASSERT_TRUE(bmp.HasPicture());
    // Cleared after the bitmap is made, so the code checked below comes from the load.
    P->ClearErrorStatus();
    EXPECT_EQ(Load(bmp, path), 0) << c.name;
    EXPECT_EQ(Error(), ERR_FILE_READ_ERROR) << c.name;
    EXPECT_EQ(ErrorText(), "") << c.name;
    EXPECT_FALSE(bmp.HasPicture()) << c.name;
  }
}

TEST_F(GifMBmpTest, SavingFailuresAnswerZero) {
  MBmp empty;
  EXPECT_EQ(Save(empty, Path("empty.gif")), 0);
  // Saving without a picture answers 0 but raises no error, unlike the path that cannot be opened
  // below.
  EXPECT_EQ(Error(), 0);

  std::vector<COLORREF> colours = Colours(2);
  BYTE pixels[2] = {0x40, 0};
  MBmp bmp(colours.data(), 2, pixels, 2, 1);
  P->ClearErrorStatus();
  EXPECT_EQ(Save(bmp, Path("no-such-folder/out.gif")), 0);
  EXPECT_EQ(Error(), ERR_FILE_WRITE_ERROR);
  EXPECT_EQ(ErrorText(), "");
}

TEST_F(GifMBmpTest, MoreThan256ColoursReportTheModuleError) {
  // The number is fetched through a script, the way users of the module see it. It must be above
  // 0, or the comparison below would also pass with no error raised.
  const int32_t expected = Eval("return ERR_TOO_MANY_COLORS;");
  ASSERT_GT(expected, 0);
  P->ClearErrorStatus();
  std::vector<RGBQUAD> palette(257);
  BYTE pixels[4] = {};
  GifImage gif(257, palette.data(), 2, 2, pixels);
  EXPECT_FALSE(gif.IsValid());
  EXPECT_EQ(Error(), expected);
  // An image that was refused at construction must also refuse to be written.
  EXPECT_FALSE(gif.Write(Path("too-many.gif").c_str()));
}
