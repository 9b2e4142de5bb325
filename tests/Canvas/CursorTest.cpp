// The native cursor: the default picture in two colours, the hot spot that
// survives emptying and is stored in CUR files at entry offsets 4 and 6,
// deep copies, masks of several sizes through a file, and error 54 for a
// file that cannot be read.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "IconFile.h"
#include "IconTestBytes.h"
#include "MBmp.h"
#include "MCursor.h"
#include "MPalette.h"
#include "ProcessorHarness.h"
#include "ZelkError.h"

using namespace drawlib;
using namespace icontest;

namespace {

class MCursorTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    // Each test starts from the same screen mode, whatever an earlier one has set.
    ZkSetScreenMode(32, 96);
    // Dir is a prefix for file names and not a folder of its own. The process number in it keeps
    // two runs at the same time from writing over each other's files.
    Dir = testing::TempDir() + "cursor-" + std::to_string(GetCurrentProcessId()) + "-";
  }
  std::string Path(const char* name) { return Dir + name; }
  std::string Dir;
};

// The caller owns the cursors. A failed parse is recorded but does not stop the test, so the list
// may come back empty.
std::vector<std::unique_ptr<MCursor>> CursorsOf(const std::vector<BYTE>& bytes) {
  std::vector<std::unique_ptr<MCursor>> cursors;
  EXPECT_TRUE(ParseCursorBuffer(bytes.data(), bytes.size(), &cursors));
  return cursors;
}

// The hot spot the drawing layer holds for the handle.
POINT HandleHotSpot(const MCursor& cursor) {
  ICONINFO info = {};
  // This is the answer when the handle cannot be queried; no test expects -1, so the comparison
  // then fails.
  POINT p = {-1, -1};
  if (!GetIconInfo(static_cast<HICON>(cursor.GetHandle()), &info)) return p;
  EXPECT_FALSE(info.fIcon);
  p = {LONG(info.xHotspot), LONG(info.yHotspot)};
  // GetIconInfo hands out new bitmaps that the caller must delete. A two-colour cursor may have no
  // colour bitmap, hence the test on the next one.
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return p;
}

}  // namespace

TEST_F(MCursorTest, TheDefaultCursorIsTransparentInTwoColours) {
  MCursor cursor;
  ASSERT_TRUE(cursor.IsHandle());
  EXPECT_EQ(cursor.GetType(), TYPE_CURSOR);
  EXPECT_EQ(cursor.Width(), 32);
  EXPECT_EQ(cursor.Height(), 32);
  EXPECT_EQ(cursor.GetXHot(), 0);
  EXPECT_EQ(cursor.GetYHot(), 0);
  POINT hot = HandleHotSpot(cursor);
  EXPECT_EQ(hot.x, 0);
  EXPECT_EQ(hot.y, 0);
  for (MBmp* image : {cursor.ANDImage(), cursor.XORImage()}) {
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetNumColors(), 2);
    EXPECT_EQ(image->Palette()->GetRGB(0), 0x000000u);
    EXPECT_EQ(image->Palette()->GetRGB(1), 0xFFFFFFu);
  }
  // White in the AND image keeps the screen's pixel and black in the XOR image does not change it,
  // so the two together are transparent. ASSERT stops at the first wrong pixel instead of
  // reporting up to 1024 of them.
  for (COLORREF c : Pixels(cursor.ANDImage())) ASSERT_EQ(c, 0xFFFFFFu);
  for (COLORREF c : Pixels(cursor.XORImage())) ASSERT_EQ(c, 0x000000u);
}

// The steps build on one another: the hot spot (5, 7) set at the start is carried through the
// failed load, the refused move and the new picture.
TEST_F(MCursorTest, TheHotSpotMovesOnlyWithAHandleAndSurvivesEmptying) {
  MCursor cursor;
  cursor.SetXYHot(5, 7);
  EXPECT_EQ(cursor.GetXHot(), 5);
  EXPECT_EQ(cursor.GetYHot(), 7);
  POINT hot = HandleHotSpot(cursor);
  EXPECT_EQ(hot.x, 5);
  EXPECT_EQ(hot.y, 7);
  // A failed load empties the cursor and keeps the hot spot.
  EXPECT_EQ(cursor.Load(Path("missing.cur").c_str()), 0);
  P->ClearErrorStatus();
  EXPECT_FALSE(cursor.IsHandle());
  EXPECT_EQ(cursor.GetXHot(), 5);
  // Without a handle SetXYHot changes nothing.
  cursor.SetXYHot(9, 9);
  EXPECT_EQ(cursor.GetXHot(), 5);
  EXPECT_EQ(cursor.GetYHot(), 7);
  // SetImage uses the hot spot it had.
  MPalette two(kMaskColours, 2);
  // The size differs from the default 32, so the width shows that the picture really was replaced.
  MBmp mask(16, 16, &two), colour(16, 16, &two);
  cursor.SetImage(mask, colour);
  ASSERT_TRUE(cursor.IsHandle());
  EXPECT_EQ(cursor.Width(), 16);
  // The new handle must have been made with the kept (5, 7), not with the (9, 9) that was refused
  // while there was no handle.
  hot = HandleHotSpot(cursor);
  EXPECT_EQ(hot.x, 5);
  EXPECT_EQ(hot.y, 7);
}

TEST_F(MCursorTest, TheHotSpotIsWrittenAtEntryOffsets4And6AndReadBack) {
  MCursor cursor;
  cursor.SetXYHot(5, 7);
  std::string path = Path("hot.cur");
  ASSERT_EQ(cursor.Save(path.c_str()), 1);
  std::vector<BYTE> file = ReadAll(path);
  // The checks below read up to byte 21: a 6-byte file header and one 16-byte entry. The image
  // therefore begins at 22, which the entry's last field must say.
  ASSERT_GE(file.size(), 22u);
  EXPECT_EQ(Get16(file, 0), 0u);
  EXPECT_EQ(Get16(file, 2), 2u);
  EXPECT_EQ(Get16(file, 4), 1u);
  // Offsets are the 6 bytes of the header plus the place within the entry.
  EXPECT_EQ(Get16(file, 6 + 4), 5u);
  EXPECT_EQ(Get16(file, 6 + 6), 7u);
  EXPECT_EQ(Get32(file, 6 + 12), 22u);
  // 32 x 32 in two colours: a 1-bit DIB of 40 + 8 + 4 * 32, then the mask.
  EXPECT_EQ(Get32(file, 6 + 8), 40u + 8 + 128 + 128);
  MCursor back;
  ASSERT_EQ(back.Load(path.c_str()), 1);
  EXPECT_EQ(back.GetXHot(), 5);
  EXPECT_EQ(back.GetYHot(), 7);
  POINT hot = HandleHotSpot(back);
  EXPECT_EQ(hot.x, 5);
  EXPECT_EQ(hot.y, 7);
}

// The sizes differ in how much padding a mask row has, as rows are filled up to 4 bytes: 16 pixels
// take 2 bytes of 4, 48 take 6 of 8, and 5 take 1 of 4.
TEST_F(MCursorTest, MasksOfEverySizeComeBackAsWritten) {
  for (int size : {16, 48, 5}) {
    Image image = Patterned(size, size);
    // The hot spot follows the size, 5 / 2 giving 2, so that values left from another round would
    // be noticed.
    image.word4 = uint16_t(size / 2);
    image.word6 = 1;
    auto cursors = CursorsOf(FileBytes(2, {image}));
    ASSERT_EQ(cursors.size(), 1u) << size;
    const std::vector<COLORREF> mask = Pixels(cursors[0]->ANDImage());
    const std::vector<COLORREF> colours = Pixels(cursors[0]->XORImage());
    // Wrong pixels are counted, so a bad mask gives one failure for each size and not one for each
    // pixel.
    int wrong = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) wrong += mask[y * size + x] != (image.clear(x, y) ? 0xFFFFFFu : 0u);
    EXPECT_EQ(wrong, 0) << size;
    std::string path = Path("size.cur");
    // These are borrowed pointers; the list cursors still owns the object while the file is
    // written.
    std::vector<MCursor*> all = {cursors[0].get()};
    ASSERT_EQ(WriteCursorFile(path.c_str(), all), 1) << size;
    std::vector<std::unique_ptr<MCursor>> back;
    ASSERT_TRUE(ReadCursorFile(path.c_str(), &back)) << size;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->Width(), size);
    EXPECT_EQ(Pixels(back[0]->ANDImage()), mask) << size;
    EXPECT_EQ(Pixels(back[0]->XORImage()), colours) << size;
    EXPECT_EQ(back[0]->GetXHot(), size / 2);
    EXPECT_EQ(back[0]->GetYHot(), 1);
  }
}

TEST_F(MCursorTest, CopiesAreDeepAndKeepTheHotSpot) {
  Image image = Patterned(16, 16);
  image.word4 = 3;
  image.word6 = 4;
  auto cursors = CursorsOf(FileBytes(2, {image}));
  auto source = std::move(cursors[0]);
  MCursor copy(*source);
  EXPECT_NE(copy.GetHandle(), source->GetHandle());
  EXPECT_NE(copy.ANDImage(), source->ANDImage());
  const std::vector<COLORREF> colours = Pixels(source->XORImage());
  // The source goes before the copy is read. Had the two shared a handle or an image, the checks
  // below would meet something already deleted.
  source.reset();
  EXPECT_EQ(copy.GetXHot(), 3);
  EXPECT_EQ(copy.GetYHot(), 4);
  POINT hot = HandleHotSpot(copy);
  EXPECT_EQ(hot.x, 3);
  EXPECT_EQ(hot.y, 4);
  EXPECT_EQ(Pixels(copy.XORImage()), colours);
}

// Type 1 marks an icon file, where the words at entry offsets 4 and 6 are planes and bit count.
// The cursor reader accepts it and takes the same words as the hot spot, here (1, 4).
TEST_F(MCursorTest, AnIconFileReadAsCursorsTakesPlanesAndBitCountAsTheHotSpot) {
  Image image = Patterned(16, 16);
  image.word4 = 1;
  image.word6 = 4;
  auto cursors = CursorsOf(FileBytes(1, {image}));
  ASSERT_EQ(cursors.size(), 1u);
  EXPECT_EQ(cursors[0]->GetXHot(), 1);
  EXPECT_EQ(cursors[0]->GetYHot(), 4);
}

TEST_F(MCursorTest, BadBytesGiveNoCursors) {
  const std::vector<BYTE> good = FileBytes(2, {Patterned(4, 4)});
  // Lengths 0, 3 and 5 end inside the 6-byte header, 21 is one byte short of a full entry, and the
  // last one lacks only the final byte of the image.
  for (size_t length : {size_t(0), size_t(3), size_t(5), size_t(21), good.size() - 1}) {
    // The cut bytes get a block of their own, one byte longer than the length, so the rest of the
    // good file does not lie behind them where a read past the end would find it.
    std::unique_ptr<BYTE[]> block(new BYTE[length + 1]);
    memcpy(block.get(), good.data(), length);
    std::vector<std::unique_ptr<MCursor>> cursors;
    EXPECT_FALSE(ParseCursorBuffer(block.get(), length, &cursors)) << length;
    EXPECT_TRUE(cursors.empty()) << length;
  }
}

TEST_F(MCursorTest, AFileThatCannotBeReadReportsError54WithTheSystemsText) {
  std::string missing = Path("missing.cur");
  // A file left over from an earlier run would make the load succeed.
  DeleteFileA(missing.c_str());
  P->ClearErrorStatus();
  std::vector<std::unique_ptr<MCursor>> cursors;
  EXPECT_FALSE(ReadCursorFile(missing.c_str(), &cursors));
  EXPECT_EQ(Error(), ERR_FILE_READ_ERROR);
  ASSERT_NE(P->GetErrorEx(), nullptr);
  EXPECT_NE(std::string(P->GetErrorEx()), "");
  // The system's error code is back to zero by now; its text has to be taken from GetErrorEx.
  EXPECT_EQ(GetLastError(), 0u);
  // An empty file names the end of the file, not a success.
  std::string empty = Path("empty.cur");
  WriteAll(empty, {});
  P->ClearErrorStatus();
  EXPECT_FALSE(ReadCursorFile(empty.c_str(), &cursors));
  EXPECT_EQ(Error(), ERR_FILE_READ_ERROR);
  ASSERT_NE(P->GetErrorEx(), nullptr);
  // Only the first 28 characters are compared, the length of that sentence, since more may follow
  // it.
  EXPECT_EQ(std::string(P->GetErrorEx()).substr(0, 28), "Reached the end of the file.");
  // A file of bad bytes is refused without a report.
  std::string bad = Path("bad.cur");
  // The header promises one cursor but no entry follows. Reading the file succeeds and only the
  // parsing fails, so no error 54 is set.
  WriteAll(bad, {0, 0, 2, 0, 1, 0});
  P->ClearErrorStatus();
  EXPECT_FALSE(ReadCursorFile(bad.c_str(), &cursors));
  EXPECT_EQ(Error(), 0);
}
