// The GIF codec: the exact bytes the writer puts down for each colour
// count, its LZW stream checked by a plain decoder, sub-block sizes, long
// runs that fill the table; the reader on hand-built files (extensions,
// local tables, interlacing, the next-free-code case, data that ends early,
// every refusal), and sizes taken from a file checked before allocation.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "GifImage.h"
#include "GifTestBytes.h"
#include "ProcessorHarness.h"

using namespace giftest;

namespace {

class GifImageTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    Dir = testing::TempDir() + "gifimage-" + std::to_string(GetCurrentProcessId()) + "-";
  }
  std::string Path(const std::string& name) { return Dir + name; }

  // The file the writer makes of the image.
  Bytes Written(int colours, int width, int height, const Bytes& pixels) {
    std::vector<RGBQUAD> palette(colours > 0 ? colours : 1);
    for (int i = 0; i < colours; ++i)
      palette[i] = {uint8_t(3 * i), uint8_t(2 * i), uint8_t(i), 0};
    GifImage gif(colours, palette.data(), width, height, pixels.data());
    EXPECT_TRUE(gif.IsValid());
    std::string path = Path("written.gif");
    EXPECT_TRUE(gif.Write(path.c_str()));
    return ReadFile(path);
  }

  // Reads the bytes with a fresh codec; the codec is kept for inspection.
  bool ReadBytes(const Bytes& bytes) {
    std::string path = Path("read.gif");
    WriteFile(path, bytes);
    return Reader.Read(path.c_str());
  }
  Bytes ReadPixels() const { return Bytes(Reader.Pixels(), Reader.Pixels() + Reader.PixelBytes()); }

  std::string Dir;
  GifImage Reader;
};

// 8-bit pixels of a pattern with every value below `colours`.
Bytes Pattern(int colours, size_t n, uint32_t seed = 1) {
  Bytes p(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    p[i] = uint8_t((i % 7 < 3 ? i : seed >> 16) % colours);
  }
  return p;
}

// Pixel values packed at 1 or 4 bits, most significant first, no padding.
Bytes Pack(const Bytes& values, int depth) {
  if (depth == 8) return values;
  Bytes out((values.size() * depth + 7) / 8, 0);
  for (size_t i = 0; i < values.size(); ++i)
    out[i * depth / 8] |= uint8_t(values[i] << (8 - depth - (i * depth) % 8));
  return out;
}

// A one-row-per-line 8-bit file of the given rows, for the reader tests.
GifParts EightBitParts(int width, int height, const Bytes& pixels) {
  GifParts p;
  p.screenWidth = width;
  p.screenHeight = height;
  p.screenPacked = 0xF7;
  p.globalTable = Table(256);
  p.width = width;
  p.height = height;
  p.minimumCodeSize = 8;
  // Clear before every pixel keeps every code a root at width 9.
  std::vector<std::pair<int, int>> codes;
  for (uint8_t v : pixels) {
    codes.push_back({256, 9});
    codes.push_back({v, 9});
  }
  codes.push_back({257, 9});
  p.data = SubBlocks(PackCodes(codes));
  return p;
}

}  // namespace

// ---- the writer ----------------------------------------------------------------

TEST_F(GifImageTest, HeaderTableAndFirstCodeWidthFollowTheColourCount) {
  const struct {
    int colours;
    uint8_t screenPacked;
    int entries;
    int depth;
    int minimum;
  } cases[] = {
      {1, 0x80, 2, 1, 2},   {2, 0x80, 2, 1, 2},    {5, 0xA2, 8, 4, 4},    {16, 0xB3, 16, 4, 4},
      {17, 0xC4, 32, 8, 8}, {200, 0xF7, 256, 8, 8}, {256, 0xF7, 256, 8, 8},
  };
  for (const auto& c : cases) {
    const int w = 8, h = 3;
    Bytes values = Pattern(c.colours, w * h);
    Bytes file = Written(c.colours, w, h, Pack(values, c.depth));
    WrittenGif g = ParseWritten(file);
    ASSERT_TRUE(g.ok) << c.colours;
    EXPECT_EQ(g.signature, "GIF87a") << c.colours;
    EXPECT_EQ(g.screenWidth, w);
    EXPECT_EQ(g.screenHeight, h);
    EXPECT_EQ(g.screenPacked, c.screenPacked) << c.colours;
    EXPECT_EQ(file[11], 0) << "background";
    EXPECT_EQ(file[12], 0) << "aspect";
    ASSERT_EQ(g.table.size(), size_t(3 * c.entries)) << c.colours;
    for (int i = 0; i < c.entries; ++i) {
      Bytes expected = i < c.colours ? Bytes{uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)} : Bytes{0, 0, 0};
      EXPECT_EQ(Bytes(g.table.begin() + 3 * i, g.table.begin() + 3 * i + 3), expected) << c.colours << " " << i;
    }
    EXPECT_EQ(g.imagePacked, c.screenPacked & 7) << c.colours;
    EXPECT_EQ(g.minimumCodeSize, c.minimum) << c.colours;
    EXPECT_TRUE(g.trailer);
    PlainDecode d = DecodePlain(g.data, g.minimumCodeSize);
    ASSERT_TRUE(d.ok) << c.colours;
    ASSERT_GE(d.codes.size(), 2u);
    EXPECT_EQ(d.codes[0], std::make_pair(1 << c.minimum, c.minimum + 1)) << c.colours;
    EXPECT_EQ(d.pixels, values) << c.colours;

    // And the codec reads it back as it was.
    ASSERT_TRUE(ReadBytes(file)) << c.colours;
    EXPECT_EQ(Reader.BitsPerPixel(), c.depth);
    EXPECT_EQ(Reader.ColorCount(), c.entries);
    EXPECT_EQ(ReadPixels(), Pack(values, c.depth)) << c.colours;
    EXPECT_FALSE(Reader.LooksCorrupted());
  }
}

TEST_F(GifImageTest, SizesThatTheFileCannotHoldAreRefused) {
  Bytes pixels(16, 0);
  RGBQUAD palette[2] = {};
  const int sizes[][2] = {{0, 4}, {4, 0}, {-1, 4}, {65536, 1}, {1, 65536}};
  for (const auto& s : sizes) {
    GifImage gif(2, palette, s[0], s[1], pixels.data());
    EXPECT_FALSE(gif.IsValid()) << s[0] << "x" << s[1];
  }
  GifImage widest(2, palette, 65535, 1, Bytes(65535 / 8 + 1, 0).data());
  EXPECT_TRUE(widest.IsValid());
}

TEST_F(GifImageTest, APixelCountThatDoesNotFillTheLastByteKeepsItsLastPixels) {
  // 3 x 3 at 1 bit: 9 pixels in 2 bytes (not 9 / 8 = 1, which would lose
  // the ninth pixel).
  Bytes two = {0xFF, 0x80};
  RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  GifImage gif(2, palette, 3, 3, two.data());
  ASSERT_TRUE(gif.IsValid());
  ASSERT_EQ(gif.PixelBytes(), 2u);
  std::string path = Path("nine.gif");
  ASSERT_TRUE(gif.Write(path.c_str()));
  WrittenGif g = ParseWritten(ReadFile(path));
  PlainDecode d = DecodePlain(g.data, g.minimumCodeSize);
  EXPECT_EQ(d.pixels, (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(GifImageTest, LongRunsReachTwelveBitCodesAndAClearCodeAndReadBack) {
  const struct {
    const char* what;
    int width, height;
    Bytes pixels;
  } cases[] = {
      // One colour: strings grow by one pixel a code, so the last codes
      // before the first clear stand for strings of 3839 pixels.
      {"one colour", 4000, 2000, Bytes(4000 * 2000, 7)},
      // Noise fills the table many times over.
      {"noise", 300, 200, Pattern(256, 300 * 200, 99)},
  };
  for (const auto& c : cases) {
    Bytes file = Written(256, c.width, c.height, c.pixels);
    WrittenGif g = ParseWritten(file);
    ASSERT_TRUE(g.ok) << c.what;
    PlainDecode d = DecodePlain(g.data, 8);
    ASSERT_TRUE(d.ok) << c.what;
    EXPECT_EQ(d.widest, 12) << c.what;
    EXPECT_GE(d.clears, 1) << c.what;
    EXPECT_TRUE(d.pixels == c.pixels) << c.what;
    // Every sub-block but the last holds 247 to 249 bytes.
    ASSERT_GE(g.blockSizes.size(), 2u) << c.what;
    for (size_t i = 0; i + 1 < g.blockSizes.size(); ++i) {
      EXPECT_GE(g.blockSizes[i], 247) << c.what << " block " << i;
      EXPECT_LE(g.blockSizes[i], 249) << c.what << " block " << i;
    }
    ASSERT_TRUE(ReadBytes(file)) << c.what;
    EXPECT_TRUE(ReadPixels() == c.pixels) << c.what;
    EXPECT_FALSE(Reader.LooksCorrupted()) << c.what;
  }
}

TEST_F(GifImageTest, TheLastSubBlockCarriesThePartialByte) {
  // 1 pixel at 1 bit: clear, pixel, end at 3 bits = 9 bits, two bytes,
  // and the written count is byte index + 1.
  RGBQUAD palette[2] = {};
  Bytes one = {0x80};
  GifImage gif(2, palette, 1, 1, one.data());
  std::string path = Path("tiny.gif");
  ASSERT_TRUE(gif.Write(path.c_str()));
  WrittenGif g = ParseWritten(ReadFile(path));
  ASSERT_TRUE(g.ok);
  // clear 4 (100), pixel 1 (001), end 5 (101): bits 100 001 101 from the low end.
  EXPECT_EQ(g.blockSizes, std::vector<int>{2});
  EXPECT_EQ(g.data, (Bytes{0x4C, 0x01}));
}

// ---- the reader ----------------------------------------------------------------

TEST_F(GifImageTest, ExtensionsAndStrayBytesBeforeTheImageArePassedOver) {
  const Bytes pixels = {1, 2, 3, 4, 5, 6};
  const Bytes graphicControl = {0x21, 0xF9, 4, 0x05, 0x0A, 0x00, 0x03, 0};
  const Bytes comment = {0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 3, 'a', 'b', 'c', 0};
  Bytes application = {0x21, 0xFF, 11};
  for (char ch : std::string("NETSCAPE2.0")) application.push_back(uint8_t(ch));
  application.insert(application.end(), {3, 1, 0, 0, 0});
  const struct {
    const char* what;
    Bytes before;
  } cases[] = {
      {"none", {}},
      {"graphic control", graphicControl},
      {"comment", comment},
      {"application", application},
      {"all three and stray bytes", [&] {
         Bytes b = application;
         b.insert(b.end(), {0x00, 0x3B, 0x99});
         b.insert(b.end(), comment.begin(), comment.end());
         b.insert(b.end(), graphicControl.begin(), graphicControl.end());
         return b;
       }()},
  };
  for (const auto& c : cases) {
    GifParts p = EightBitParts(3, 2, pixels);
    p.beforeImage = c.before;
    ASSERT_TRUE(ReadBytes(BuildGif(p))) << c.what;
    EXPECT_EQ(ReadPixels(), pixels) << c.what;
    EXPECT_EQ(Reader.Width(), 3);
    EXPECT_EQ(Reader.Height(), 2);
    EXPECT_EQ(Reader.ColorCount(), 256);
  }
}

TEST_F(GifImageTest, ALocalTableWinsOverTheGlobalOne) {
  GifParts p = EightBitParts(2, 1, {1, 3});
  p.screenPacked = 0xF7;  // 256 global entries
  p.imagePacked = 0x81;   // 4 local entries
  p.localTable = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
  ASSERT_TRUE(ReadBytes(BuildGif(p)));
  ASSERT_EQ(Reader.ColorCount(), 4);
  EXPECT_EQ(Reader.ColorTable()[3].red, 40);
  EXPECT_EQ(Reader.ColorTable()[3].blue, 42);
  // Two colour bits: held at 4 bits a pixel.
  EXPECT_EQ(Reader.BitsPerPixel(), 4);
  EXPECT_EQ(ReadPixels(), (Bytes{0x13}));
}

TEST_F(GifImageTest, FourBitRowsOfOddWidthStartOnANewByte) {
  // 3 x 2, 4 colours: each row 2 bytes, the last nibble 0.
  GifParts p = EightBitParts(3, 2, {1, 2, 3, 3, 2, 1});
  p.screenPacked = 0x81;
  p.globalTable = Table(4);
  p.minimumCodeSize = 2;
  std::vector<std::pair<int, int>> codes = {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 4}, {2, 4}, {1, 4}, {5, 4}};
  p.data = SubBlocks(PackCodes(codes));
  ASSERT_TRUE(ReadBytes(BuildGif(p)));
  EXPECT_EQ(Reader.BitsPerPixel(), 4);
  EXPECT_EQ(Reader.RowBytes(), 2u);
  EXPECT_EQ(ReadPixels(), (Bytes{0x12, 0x30, 0x32, 0x10}));
}

TEST_F(GifImageTest, OneBitRowsSetABitForEveryNonZeroPixel) {
  // 10 x 2 at 1 colour bit, pixels given as roots of a code size of 2.
  GifParts p;
  p.screenWidth = p.width = 10;
  p.screenHeight = p.height = 2;
  p.screenPacked = 0x80;
  p.globalTable = Table(2);
  p.minimumCodeSize = 2;
  const Bytes values = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
  std::vector<std::pair<int, int>> codes;
  for (uint8_t v : values) codes.push_back({4, 3}), codes.push_back({v, 3});
  codes.push_back({5, 3});
  p.data = SubBlocks(PackCodes(codes));
  ASSERT_TRUE(ReadBytes(BuildGif(p)));
  EXPECT_EQ(Reader.BitsPerPixel(), 1);
  EXPECT_EQ(ReadPixels(), (Bytes{0xB0, 0xC0, 0x40, 0x40}));
}

TEST_F(GifImageTest, InterlacedRowsComeOutInOrder) {
  for (int height : {1, 2, 5, 9, 17}) {
    const int width = 3;
    Bytes rows(width * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) rows[y * width + x] = uint8_t(10 * y + x);
    // Rows in the file's order: 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
    Bytes stored;
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < height; y += step)
        stored.insert(stored.end(), rows.begin() + y * width, rows.begin() + (y + 1) * width);
    GifParts p = EightBitParts(width, height, stored);
    p.imagePacked = 0x40;
    ASSERT_TRUE(ReadBytes(BuildGif(p))) << height;
    EXPECT_EQ(ReadPixels(), rows) << height;
  }
}

TEST_F(GifImageTest, TheNextFreeCodeRepeatsThePreviousStringAndItsFirstPixel) {
  // Pixels 1 1 1 1 1 1: codes 1, 6 (= 1 1, the next free code), 7 (= 1 1 1).
  GifParts p = EightBitParts(6, 1, {});
  p.screenPacked = 0x81;
  p.globalTable = Table(4);
  p.minimumCodeSize = 2;
  p.data = SubBlocks(PackCodes({{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}}));
  ASSERT_TRUE(ReadBytes(BuildGif(p)));
  EXPECT_EQ(ReadPixels(), (Bytes{0x11, 0x11, 0x11}));
}

TEST_F(GifImageTest, CodesSplitAcrossSubBlocksOfAnySize) {
  Bytes pixels = Pattern(256, 40 * 30, 5);
  Bytes file = Written(256, 40, 30, pixels);
  WrittenGif g = ParseWritten(file);
  for (size_t size : {1, 2, 3, 7, 255}) {
    GifParts p = EightBitParts(40, 30, {});
    p.signature = "GIF87a";
    p.screenPacked = g.screenPacked;
    p.globalTable = g.table;
    p.data = SubBlocks(g.data, size);
    ASSERT_TRUE(ReadBytes(BuildGif(p))) << size;
    EXPECT_TRUE(ReadPixels() == pixels) << size;
  }
}

TEST_F(GifImageTest, DataThatEndsEarlyOrRunsOnIsJudgedByThePixelsItGives) {
  // 1-bit images of 4 to 6 pixels; the four pixel codes 1 0 1 1 take 16
  // bits, so that no padding bits of the last byte read as a code.
  const std::vector<std::pair<int, int>> four = {{4, 3}, {1, 3}, {0, 3}, {1, 3}, {1, 4}};
  auto then = [&](std::vector<std::pair<int, int>> more) {
    auto codes = four;
    codes.insert(codes.end(), more.begin(), more.end());
    return codes;
  };
  const struct {
    const char* what;
    int width;
    std::vector<std::pair<int, int>> codes;
    bool terminate;
    bool ok;
    Bytes pixels;
    bool corrupted;
  } cases[] = {
      {"complete", 4, then({{5, 4}}), true, true, {0xB0}, false},
      {"no end code", 4, four, true, true, {0xB0}, true},
      {"clear codes before the end", 4, then({{4, 4}, {4, 3}, {5, 3}}), true, true, {0xB0}, false},
      {"more codes than pixels", 4, then({{1, 4}, {5, 4}}), true, true, {0xB0}, true},
      {"one pixel short", 5, four, true, true, {0xB0}, false},
      {"one short, no terminator", 5, four, false, true, {0xB0}, false},
      {"two short", 6, four, true, false, {}, false},
      {"end code early", 4, {{4, 3}, {1, 3}, {5, 3}}, true, true, {0x80}, false},
      {"only clear and end", 4, {{4, 3}, {4, 3}, {5, 3}}, true, true, {0x00}, false},
      {"only clear codes", 4, {{4, 3}, {4, 3}}, true, false, {}, false},
      {"a code above the next free one", 4, {{4, 3}, {1, 3}, {7, 3}}, true, false, {}, false},
      {"a first code that is no pixel", 4, {{4, 3}, {6, 3}}, true, false, {}, false},
  };
  for (const auto& c : cases) {
    GifParts p;
    p.screenWidth = p.width = c.width;
    p.screenHeight = p.height = 1;
    p.screenPacked = 0x80;
    p.globalTable = Table(2);
    p.data = SubBlocks(PackCodes(c.codes), 255, c.terminate);
    p.trailer = c.terminate;
    ::testing::internal::CaptureStderr();
    bool ok = ReadBytes(BuildGif(p));
    std::string debug = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(Reader.IsValid(), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(ReadPixels(), c.pixels) << c.what;
    }
    EXPECT_EQ(Reader.LooksCorrupted(), c.corrupted) << c.what;
    EXPECT_EQ(debug, c.corrupted ? "GIF file look like corrupted\r\n" : "") << c.what;
  }
}

TEST_F(GifImageTest, MalformedFilesAreRefused) {
  GifParts good = EightBitParts(2, 2, {1, 2, 3, 4});
  Bytes goodFile = BuildGif(good);
  ASSERT_TRUE(ReadBytes(goodFile));
  auto with = [&](auto change) {
    GifParts p = good;
    change(p);
    return BuildGif(p);
  };
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"signature GIF88a", with([](GifParts& p) { p.signature = "GIF88a"; })},
      {"signature gif89a", with([](GifParts& p) { p.signature = "gif89a"; })},
      {"cut in the screen descriptor", Bytes(goodFile.begin(), goodFile.begin() + 10)},
      {"cut in the global table", Bytes(goodFile.begin(), goodFile.begin() + 13 + 300)},
      {"no image descriptor", Bytes(goodFile.begin(), goodFile.begin() + 13 + 768)},
      {"only an extension", [&] {
         Bytes b(goodFile.begin(), goodFile.begin() + 13 + 768);
         b.insert(b.end(), {0x21, 0xFE, 2, 'h', 'i', 0, 0x3B});
         return b;
       }()},
      {"cut in an extension", [&] {
         Bytes b(goodFile.begin(), goodFile.begin() + 13 + 768);
         b.insert(b.end(), {0x21, 0xFE, 9, 'h', 'i'});
         return b;
       }()},
      {"cut in the image descriptor", Bytes(goodFile.begin(), goodFile.begin() + 13 + 768 + 6)},
      {"cut in the local table", with([](GifParts& p) {
         p.imagePacked = 0x87;
         p.localTable = Table(10);
         p.minimumCodeSize = 8;
         p.data.clear();
         p.trailer = false;
       })},
      {"minimum code size 1", with([](GifParts& p) { p.minimumCodeSize = 1; })},
      {"minimum code size 9", with([](GifParts& p) { p.minimumCodeSize = 9; })},
      {"first sub-block empty", with([](GifParts& p) { p.data = {0}; })},
      {"no image data", with([](GifParts& p) {
         p.data.clear();
         p.trailer = false;
       })},
      {"width 0", with([](GifParts& p) { p.width = 0; })},
      {"height 0", with([](GifParts& p) { p.height = 0; })},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ReadBytes(c.bytes)) << c.what;
    EXPECT_FALSE(Reader.IsValid()) << c.what;
    EXPECT_EQ(Reader.Pixels(), nullptr) << c.what;
  }
  EXPECT_FALSE(Reader.Read(Path("no-such-file.gif").c_str()));
}

TEST_F(GifImageTest, ImagesBeyondThePixelLimitAreRefusedBeforeAllocation) {
  // 65535 x 65535 pixels need more than 32 bits of bytes; 8193 x 8193 is
  // just above the library's picture limit; both are refused without any
  // attempt to allocate (which would report error 1).
  for (int side : {65535, 8193}) {
    GifParts p = EightBitParts(2, 2, {1, 2, 3, 4});
    p.width = p.height = side;
    P->ClearErrorStatus();
    EXPECT_FALSE(ReadBytes(BuildGif(p))) << side;
    EXPECT_EQ(Error(), 0) << side;
  }
  // At the limit the image is read; its end code comes after 4 pixels.
  GifParts p = EightBitParts(2, 2, {1, 2, 3, 4});
  p.width = p.height = 8192;
  ASSERT_TRUE(ReadBytes(BuildGif(p)));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Reader.PixelBytes(), 8192u * 8192u);
  EXPECT_EQ(Bytes(Reader.Pixels(), Reader.Pixels() + 5), (Bytes{1, 2, 3, 4, 0}));
}

TEST_F(GifImageTest, AReadReplacesTheImageAndClearEmptiesIt) {
  ASSERT_TRUE(ReadBytes(BuildGif(EightBitParts(3, 1, {1, 2, 3}))));
  ASSERT_TRUE(ReadBytes(BuildGif(EightBitParts(1, 2, {9, 8}))));
  EXPECT_EQ(Reader.Width(), 1);
  EXPECT_EQ(ReadPixels(), (Bytes{9, 8}));
  Reader.Clear();
  EXPECT_FALSE(Reader.IsValid());
  EXPECT_EQ(Reader.Pixels(), nullptr);
  EXPECT_EQ(Reader.ColorCount(), 0);
}

TEST_F(GifImageTest, FourBitPixelsKeepToTheirNibble) {
  // 4 colours (held at 4 bits) but a minimum code size of 8: the values
  // 0x1F and 0xF2 must not spill into the neighbouring pixel.
  GifParts p = EightBitParts(3, 1, {0x1F, 0xF2, 0x03});
  p.screenPacked = 0x81;
  p.globalTable = Table(4);
  ASSERT_TRUE(ReadBytes(BuildGif(p)));
  EXPECT_EQ(Reader.BitsPerPixel(), 4);
  EXPECT_EQ(ReadPixels(), (Bytes{0xF2, 0x30}));
}
