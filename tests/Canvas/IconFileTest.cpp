// The ICO and CUR reader and writer: the images a file gives, the bytes a
// written file holds, and the bad files that give nothing: too short for
// its header or directory, an image past the end (also where offset + size
// wraps around 32 bits), and image parts (table, colour rows, mask) that the
// entry's size hides but the buffer does not hold. Every buffer is exactly
// as long as its bytes, so a read past it is a sanitizer failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "IconFile.h"
#include "IconTestBytes.h"
#include "MBmp.h"
#include "ProcessorHarness.h"
#include "ZelkHeap.h"

using namespace drawlib;
using namespace icontest;

namespace {

// Checks ParseIconFileBytes, WriteIconFileImages and ReadWholeFile, mostly against files that
// FileBytes builds in memory from Image descriptions. A description serves twice: its bytes go
// through Parse, and ExpectImage then asks the same pixel and clear functions what the bitmaps
// should show. The bad file cases spoil copies of one good file, so a refusal can be laid to that
// one change. The layout test goes the other way: it feeds bitmaps that were read into the writer,
// checks the bytes at fixed offsets and parses them again.
class IconFileTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ZkSetScreenMode(32, 96);
    // The process id keeps test processes that run side by side from writing over each other's
    // files. The result is a prefix and not a folder: Path("two.ico") names a file ending in
    // "-two.ico" right in the temporary directory, so no folder has to be made first.
    Dir = testing::TempDir() + "iconfile-" + std::to_string(GetCurrentProcessId()) + "-";
  }
  std::string Path(const char* name) { return Dir + name; }
  // Parses a copy of the bytes in a block of exactly their size.
  bool Parse(const std::vector<BYTE>& bytes, std::vector<IconFileImage>* images) {
    // Empty input still gets a block of one byte, so the parser sees a real pointer with length 0
    // and has to judge by the length.
    std::unique_ptr<BYTE[]> block(new BYTE[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) memcpy(block.get(), bytes.data(), bytes.size());
    return ParseIconFileBytes(block.get(), bytes.size(), images);
  }
  std::string Dir;
};

// The ASSERT below returns from this helper only, so the calling test carries on with its next
// image; name tells their failures apart.
void ExpectImage(const IconFileImage& read, const Image& image, const char* name) {
  ASSERT_TRUE(read.colour && read.mask) << name;
  EXPECT_EQ(read.colour->GetWidth(), image.w) << name;
  EXPECT_EQ(read.colour->GetHeight(), image.h) << name;
  EXPECT_EQ(read.mask->GetWidth(), image.w) << name;
  EXPECT_EQ(read.mask->GetHeight(), image.h) << name;
  // Wrong pixels are counted and reported once per picture; an expectation per pixel could print
  // 256 failures for one bad 16 x 16 image.
  int wrongColour = 0, wrongMask = 0;
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) {
      // At 24 bits pixel gives the COLORREF itself and there is no table; at lower depths it gives
      // an index. Pixel (1, 2) of a Patterned image is index 1 + 3 * 2 = 7, so 0xC0C0C0 is
      // expected.
      COLORREF expected = image.bits == 24 ? image.pixel(x, y) : image.table[image.pixel(x, y)];
      if (PixelOf(read.colour.get(), x, y) != expected) ++wrongColour;
      if (PixelOf(read.mask.get(), x, y) != (image.clear(x, y) ? 0xFFFFFFu : 0u)) ++wrongMask;
    }
  EXPECT_EQ(wrongColour, 0) << name;
  EXPECT_EQ(wrongMask, 0) << name;
}

}  // namespace

// Several rows end off a 32 bit boundary: 33 pixels at 8 bits take 33 bytes padded to 36, their
// mask 33 bits padded to 8 bytes, and 5 pixels at 24 bits take 15 bytes padded to 16. A reader
// that missed the padding would shear the picture from the second stored row on.
TEST_F(IconFileTest, ImagesOfEveryDepthAreReadInDirectoryOrder) {
  Image one = Patterned(3, 2);
  one.bits = 1;
  one.table = {0x000000, 0xFFFFFF};
  one.pixel = [](int x, int y) { return uint32_t((x + y) % 2); };
  Image four = Patterned(16, 16);
  Image eight = Patterned(33, 5);
  // The table keeps its 16 colours where 8 bits allow 256, so ImageData stores the count 16 in the
  // header. The rows then start at 40 + 16 * 4 = 104, which a reader assuming a full table would
  // miss.
  eight.bits = 8;
  Image rgb = Patterned(5, 3);
  rgb.bits = 24;
  rgb.table.clear();
  rgb.pixel = [](int x, int y) { return uint32_t(RGB(40 * x, 80 * y, 7)); };
  rgb.word4 = 1;
  rgb.word6 = 24;
  std::vector<Image> images = {one, four, eight, rgb};
  std::vector<IconFileImage> read;
  ASSERT_TRUE(Parse(FileBytes(1, images), &read));
  ASSERT_EQ(read.size(), 4u);
  const char* names[] = {"1 bit", "4 bits", "8 bits", "24 bits"};
  for (size_t i = 0; i < images.size(); ++i) ExpectImage(read[i], images[i], names[i]);
  EXPECT_EQ(read[3].word4, 1);
  EXPECT_EQ(read[3].word6, 24);
}

TEST_F(IconFileTest, NoImagesIsAFileWithoutIcons) {
  std::vector<IconFileImage> read;
  // Type 1 and a count of 0. An empty list alone does not mean failure; the return value tells the
  // two apart.
  EXPECT_TRUE(Parse({0, 0, 1, 0, 0, 0}, &read));
  EXPECT_TRUE(read.empty());
}

TEST_F(IconFileTest, TheEntrysSizeWinsOverTheStoredHeaderSize) {
  // The header says 7 x 9 (doubled: 18); the entry's 16 x 16 decides.
  Image image = Patterned(16, 16);
  std::vector<BYTE> file = FileBytes(1, {image});
  // The one image's data starts at 22, after 6 bytes of header and a 16 byte entry. The width at +
  // 4 is written as the 16 it already was; the height at + 8 goes from 32 to 99, and 16 rows must
  // still come back.
  Put32(file, 22 + 4, 16);
  Put32(file, 22 + 8, 99);
  std::vector<IconFileImage> read;
  ASSERT_TRUE(Parse(file, &read));
  ASSERT_EQ(read.size(), 1u);
  ExpectImage(read[0], image, "16 x 16");
}

TEST_F(IconFileTest, AWidthOrHeightByteOfZeroIs256) {
  // FileBytes stores the width as BYTE(256), which is 0, while the height byte stays 1.
  Image image = Patterned(256, 1);
  std::vector<IconFileImage> read;
  ASSERT_TRUE(Parse(FileBytes(1, {image}), &read));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].colour->GetWidth(), 256);
  EXPECT_EQ(read[0].mask->GetWidth(), 256);
  EXPECT_EQ(read[0].colour->GetHeight(), 1);
}

TEST_F(IconFileTest, BadFilesGiveNoImageAtAll) {
  // At 4 bits the 4 x 4 image takes 40 + 64 + 16 + 16 = 136 bytes and the 8 x 8 one 40 + 64 + 32 +
  // 32 = 168. After 38 bytes of header and directory the second image starts at 174, and the file
  // is 342 bytes long.
  const std::vector<BYTE> good = FileBytes(1, {Patterned(4, 4), Patterned(8, 8)});
  const size_t second = 6 + 16;  // the second entry
  struct Case {
    const char* name;
    std::function<void(std::vector<BYTE>&)> change;
  } cases[] = {
      {"empty", [](std::vector<BYTE>& f) { f.clear(); }},
      {"one byte", [](std::vector<BYTE>& f) { f.resize(1); }},
      {"count cut off", [](std::vector<BYTE>& f) { f.resize(5); }},
      {"directory one byte short", [](std::vector<BYTE>& f) { f.resize(6 + 32 - 1); }},
      {"count above the directory", [](std::vector<BYTE>& f) { Put16(f, 4, 0xFFFF); }},
      {"second image one byte past the end", [](std::vector<BYTE>& f) { f.pop_back(); }},
      {"offset + size wraps around",
       [&](std::vector<BYTE>& f) {
         // Added in 32 bits these give 0x10, which lies inside the file, so the sum has to be
         // taken wider or the two checked apart.
         Put32(f, second + 12, 0xFFFFFFF0u);
         Put32(f, second + 8, 0x20);
       }},
      {"offset past the end with size 0", [&](std::vector<BYTE>& f) {
         Put32(f, second + 12, uint32_t(f.size()) + 1);
         Put32(f, second + 8, 0);
       }},
      {"header past the end behind a small size",
       [&](std::vector<BYTE>& f) {
         // The claimed 8 bytes end exactly at the end of the file, so the range passes; the 40
         // byte header does not fit in them.
         Put32(f, second + 12, uint32_t(f.size()) - 8);
         Put32(f, second + 8, 8);
       }},
      {"table longer than the file",
       [&](std::vector<BYTE>& f) { Put32(f, Get32(f, second + 12) + 32, 0xFFFFFFFFu); }},
      {"mask past the end behind a small size",
       [&](std::vector<BYTE>& f) {
         // The last image starts 64 + 64 bytes before the end; claim only
         // its header, and cut the last mask row.
         Put32(f, second + 8, 40);
         // This drops one mask row. The entry claims bytes 174 to 214, well inside the 338 left,
         // so only a check of the mask's own end at 342 can refuse the file.
         f.resize(f.size() - 4);
       }},
      {"colour rows taller than the file",
       [&](std::vector<BYTE>& f) { f[second + 1] = 200; }},
      {"stored width that makes huge rows",
       [&](std::vector<BYTE>& f) { Put32(f, Get32(f, second + 12) + 4, 0x7FFFFFFF); }},
      {"compressed image", [&](std::vector<BYTE>& f) { Put32(f, Get32(f, second + 12) + 16, BI_RLE4); }},
      {"no information header", [&](std::vector<BYTE>& f) { Put32(f, Get32(f, second + 12), 12); }},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> file = good;
    c.change(file);
    std::vector<IconFileImage> read;
    EXPECT_FALSE(Parse(file, &read)) << c.name;
    // The first image is intact in many of these cases, yet it must not be handed out alone.
    EXPECT_TRUE(read.empty()) << c.name;
  }
  // The unchanged file has to parse, or the refusals above would prove nothing.
  std::vector<IconFileImage> read;
  EXPECT_TRUE(Parse(good, &read));
  EXPECT_EQ(read.size(), 2u);
}

TEST_F(IconFileTest, TheWriterLaysOutDirectoryAndImagesInTwoPasses) {
  std::vector<IconFileImage> read;
  ASSERT_TRUE(Parse(FileBytes(1, {Patterned(16, 16), Patterned(5, 3)}), &read));
  std::vector<IconFileSource> sources(2);
  for (int i = 0; i < 2; ++i) {
    // The sources hold bare pointers into read, which must stay alive until the writer returns.
    sources[i].mask = read[i].mask.get();
    sources[i].colour = read[i].colour.get();
  }
  sources[1].word4 = 5;
  sources[1].word6 = 7;
  std::string path = Path("two.ico");
  ASSERT_EQ(WriteIconFileImages(path.c_str(), kCursorFileType, sources), 1);
  std::vector<BYTE> file = ReadAll(path);
  ASSERT_GE(file.size(), 38u);
  EXPECT_EQ(Get16(file, 0), 0u);
  EXPECT_EQ(Get16(file, 2), 2u);
  EXPECT_EQ(Get16(file, 4), 2u);
  // 16 x 16 at 4 bits: 40 + 64 + 8 * 16 + 4 * 16; 5 x 3: 40 + 64 + 4 * 3 + 4 * 3.
  const uint32_t lengths[] = {40 + 64 + 128 + 64, 40 + 64 + 12 + 12};
  // The first image follows 6 + 2 * 16 = 38 bytes; the second starts at 38 + 296 = 334, and the
  // file ends at 334 + 128 = 462.
  const uint32_t offsets[] = {38, 38 + lengths[0]};
  const int sizes[][2] = {{16, 16}, {5, 3}};
  for (int i = 0; i < 2; ++i) {
    size_t e = 6 + 16 * i;
    EXPECT_EQ(file[e], sizes[i][0]) << i;
    EXPECT_EQ(file[e + 1], sizes[i][1]) << i;
    EXPECT_EQ(file[e + 2], 16) << i;
    EXPECT_EQ(file[e + 3], 0) << i;
    EXPECT_EQ(Get32(file, e + 8), lengths[i]) << i;
    EXPECT_EQ(Get32(file, e + 12), offsets[i]) << i;
    // The header of the image data: its height doubled, depth 4.
    EXPECT_EQ(Get32(file, offsets[i]), 40u) << i;
    EXPECT_EQ(Get32(file, offsets[i] + 4), uint32_t(sizes[i][0])) << i;
    EXPECT_EQ(Get32(file, offsets[i] + 8), uint32_t(2 * sizes[i][1])) << i;
    EXPECT_EQ(Get16(file, offsets[i] + 14), 4u) << i;
  }
  EXPECT_EQ(Get32(file, 6 + 4), 0u);   // planes and bit count written 0
  EXPECT_EQ(Get16(file, 22 + 4), 5u);  // the words given
  EXPECT_EQ(Get16(file, 22 + 6), 7u);
  EXPECT_EQ(file.size(), size_t(offsets[1] + lengths[1]));

  // And it reads back as written.
  std::vector<IconFileImage> again;
  ASSERT_TRUE(Parse(file, &again));
  ASSERT_EQ(again.size(), 2u);
  ExpectImage(again[0], Patterned(16, 16), "first");
  ExpectImage(again[1], Patterned(5, 3), "second");
}

TEST_F(IconFileTest, NoImagesWriteTheHeaderAlone) {
  std::string path = Path("none.ico");
  ASSERT_EQ(WriteIconFileImages(path.c_str(), kIconFileType, {}), 1);
  EXPECT_EQ(ReadAll(path), (std::vector<BYTE>{0, 0, 1, 0, 0, 0}));
}

TEST_F(IconFileTest, AnImageWithoutPicturesOrAFolderThatIsNotThereWritesNothing) {
  // A writer that emptied the target before finding the pictures missing would lose the three
  // bytes checked below.
  MBmp empty;
  std::vector<IconFileSource> sources(1);
  sources[0].mask = &empty;
  sources[0].colour = &empty;
  // The file that was there stays as it was.
  std::string path = Path("kept.ico");
  WriteAll(path, {1, 2, 3});
  EXPECT_EQ(WriteIconFileImages(path.c_str(), kIconFileType, sources), 0);
  EXPECT_EQ(ReadAll(path), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(WriteIconFileImages((Dir + "no-such-folder/x.ico").c_str(), kIconFileType, {}), 0);
}

TEST_F(IconFileTest, WholeFileReads) {
  std::string path = Path("whole.bin");
  WriteAll(path, {1, 2, 3});
  BYTE* block = nullptr;
  size_t length = 0;
  ASSERT_EQ(ReadWholeFile(path.c_str(), &block, &length), WholeFileRead::kRead);
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(block[2], 3);
  HFREE(block);
  WriteAll(path, {});
  // Clearing the last error first shows that the end of file code comes from this call. An empty
  // file counts as one that cannot be opened.
  SetLastError(0);
  EXPECT_EQ(ReadWholeFile(path.c_str(), &block, &length), WholeFileRead::kCannotOpen);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_HANDLE_EOF));
  EXPECT_EQ(ReadWholeFile(Path("missing.bin").c_str(), &block, &length), WholeFileRead::kCannotOpen);
  // A failed read leaves the caller no block to free.
  EXPECT_EQ(block, nullptr);
}
