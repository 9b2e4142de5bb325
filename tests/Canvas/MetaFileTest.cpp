// The native metafile MMetaFile on the drawing layer's 1024 x 768 screen of
// 271 x 203 mm at 96 dpi (inch 2540): placeable files read and written,
// enhanced metafiles converted, appending, patching, the clipboard.
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <windows.h>

#include <string>
#include <vector>

#include "MMetaFile.h"
#include "MetaFileBytes.h"

namespace {

// The Windows metafile of a red 20 x 10 bar at (5, 5) drawn with a brush
// and a pen of its own.
HMETAFILE RedBar() {
  // A null name keeps the metafile in memory, so no file has to be removed.
  HDC dc = CreateMetaFileA(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, 5, 5, 25, 15);
  // The old objects go back before the deletes, since an object should not be deleted while
  // selected. These selections are recorded too and add to the object count that the appending
  // test expects.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  // Closing ends the recording context and gives a handle that the caller must free with
  // DeleteMetaFile.
  return CloseMetaFile(dc);
}

// An enhanced metafile with the frame (0.01 mm) and one rectangle.
HENHMETAFILE Enhanced(const RECT& frame) {
  // A reference context of 0 means the screen, so the device size and millimetres stored in the
  // header are the screen's.
  HDC dc = CreateEnhMetaFileA(0, nullptr, &frame, nullptr);
  Rectangle(dc, 0, 0, 10, 10);
  return CloseEnhMetaFile(dc);
}

std::vector<uint8_t> EnhancedBytes(const RECT& frame) {
  HENHMETAFILE e = Enhanced(frame);
  // The first call, with no buffer, answers the size in bytes, and the second fills the vector.
  std::vector<uint8_t> bytes(GetEnhMetaFileBits(e, 0, nullptr));
  GetEnhMetaFileBits(e, UINT(bytes.size()), bytes.data());
  DeleteEnhMetaFile(e);
  return bytes;
}

// A placeable file of the metafile with the box and the inch.
std::vector<uint8_t> Placeable(HMETAFILE metafile, int16_t w, int16_t h, uint16_t inch) {
  // The 22 bytes of the placeable header come first and the metafile's own bytes follow directly.
  // The box is in units of which inch make one inch: 254 at 254 is 96 pixels.
  std::vector<uint8_t> file(22);
  drawlib::BuildPlaceableHeader(w, h, inch, file.data());
  std::vector<uint8_t> meta = MMetaFile::BytesOf(metafile);
  file.insert(file.end(), meta.begin(), meta.end());
  return file;
}

class MetaFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ZkSetScreenMode(32, 96);
    // A writable array, because mkdtemp puts the name it chose over the X letters. The folder is
    // new for each test.
    char pattern[] = "/tmp/metafiletestXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The files go first because rmdir takes only an empty folder. Names listed twice or never
    // written make unlink fail, which does no harm here.
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string Path(const char* name) {
    // Each name handed out is noted for TearDown, so a test should get its paths here, or the
    // folder cannot be removed afterwards.
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector may have a null data pointer, so nothing is written and the file is left
    // with 0 bytes.
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = fopen(path.c_str(), "rb");
    // A missing file reads as an empty vector, which the caller's size check then catches.
    if (!f) return out;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = fgetc(f)) != EOF) out.push_back(uint8_t(c));
    fclose(f);
    return out;
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(MetaFileTest, NewMetafilesAndDelete) {
  EXPECT_EQ(MMetaFile::GetDispayInch(), 2540);
  MMetaFile sized(120, 80);
  EXPECT_EQ(sized.GetType(), TYPE_METAFILE);
  EXPECT_FALSE(sized.HasPicture());
  EXPECT_EQ(sized.xExt(), 120);
  EXPECT_EQ(sized.yExt(), 80);
  EXPECT_EQ(sized.MM(), MM_ANISOTROPIC);
  EXPECT_EQ(sized.GetInch(), 2540);

  HMETAFILE bar = RedBar();
  MMetaFile held(bar, 30, 20);
  EXPECT_TRUE(held.HasPicture());
  EXPECT_NE(held.GetMetaFile(), bar);  // a copy: the caller's stays its own
  MMetaFile copy(held);
  EXPECT_NE(copy.GetMetaFile(), held.GetMetaFile());
  EXPECT_EQ(MMetaFile::BytesOf(copy.GetMetaFile()), MMetaFile::BytesOf(bar));
  EXPECT_EQ(copy.xExt(), 30);
  // Delete drops the picture and sets the extents to 0, while mode and inch are those of a new
  // metafile. The copy made before keeps its picture, so the two share no handle.
  held.Delete();
  EXPECT_FALSE(held.HasPicture());
  EXPECT_EQ(held.xExt(), 0);
  EXPECT_EQ(held.yExt(), 0);
  EXPECT_EQ(held.MM(), MM_ANISOTROPIC);
  EXPECT_EQ(held.GetInch(), 2540);
  EXPECT_TRUE(copy.HasPicture());
  MMetaFile assigned(1, 1);
  assigned = copy;
  EXPECT_NE(assigned.GetMetaFile(), copy.GetMetaFile());
  EXPECT_EQ(assigned.xExt(), 30);
  DeleteMetaFile(bar);
}

TEST_F(MetaFileTest, LoadingFiles) {
  HMETAFILE bar = RedBar();
  const std::vector<uint8_t> sound = Placeable(bar, 254, 127, 254);  // 1 x 0.5 inch
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int answer;
    int32_t w, h, inch;
  } cases[] = {
      {"placeable", sound, 1, 96, 48, 254},
      {"wrong checksum", [&] { auto b = sound; b[20] ^= 0x10; return b; }(), 0, 0, 0, 254},
      {"word at 18 set", [&] { auto b = sound; b[18] = 0x77; b[19] = 0x01; return b; }(), 1, 96, 48, 254},
      {"box not at the origin",
       [&] {
         std::vector<uint8_t> b(22);
         drawlib::BuildPlaceableHeader(254, 127, 254, b.data());
         b[6] = 0x9C, b[7] = 0xFF;  // left -100
         // The checksum is the XOR of the header's words and left was 0 before, so XORing the new
         // word into it makes the sum right again. The box is then 254 + 100 = 354 units wide, and
         // 354 x 96 / 254 gives 134 pixels.
         b[20] ^= 0x9C, b[21] ^= 0xFF;
         auto meta = MMetaFile::BytesOf(bar);
         b.insert(b.end(), meta.begin(), meta.end());
         return b;
       }(),
       1, 134, 48, 254},
      {"plain Windows metafile", MMetaFile::BytesOf(bar), 0, 0, 0, 2540},
      {"size claimed past the end",
       [&] { auto b = sound; b[28] = 0xFF, b[29] = 0xFF, b[30] = 0xFF, b[31] = 0x3F; return b; }(), 0, 0, 0, 254},
      {"cut short", [&] { auto b = sound; b.resize(b.size() - 2); return b; }(), 0, 0, 0, 254},
      {"inch 0", Placeable(bar, 254, 127, 0), 0, 0, 0, 2540},
      {"enhanced", EnhancedBytes(RECT{0, 0, 2600, 1300}), 1, 100, 50, 2496},
      {"empty", {}, 0, 0, 0, 2540},
  };
  for (const Case& c : cases) {
    const std::string path = Path("load.wmf");
    Write(path, c.bytes);
    // Starting from 1 x 1 shows that a failed load also clears the old extents, since those cases
    // expect 0.
    MMetaFile m(1, 1);
    EXPECT_EQ(m.LoadFile(path.c_str()), c.answer) << c.name;
    EXPECT_EQ(m.HasPicture(), c.answer == 1) << c.name;
    EXPECT_EQ(m.xExt(), c.w) << c.name;
    EXPECT_EQ(m.yExt(), c.h) << c.name;
    // The inch can change even when the answer is 0: the case with a wrong checksum expects the
    // header's 254, while files without a placeable key expect 2540.
    EXPECT_EQ(m.GetInch(), c.inch) << c.name;
    // The same object loads the same bytes again from memory, so the answer must not depend on
    // what the first load left in it.
    EXPECT_EQ(m.LoadBytes(c.bytes.data(), c.bytes.size()), c.answer) << c.name;
  }
  MMetaFile missing(1, 1);
  EXPECT_EQ(missing.LoadFile(Path("missing.wmf").c_str()), 0);
  DeleteMetaFile(bar);
}

TEST_F(MetaFileTest, SaveAndLoadKeepTheExtents) {
  HMETAFILE bar = RedBar();
  struct Case {
    int32_t w, h;
    // The box is cut to whole units when saving: 30 pixels are 30 x 2540 / 96 = 793.75, stored as
    // 793. Loading has to round, as 793 x 96 / 2540 is 29.97 and must give 30 again.
    int16_t boxW, boxH;  // in 0.01 mm at 2540 a inch
  } cases[] = {{30, 20, 793, 529}, {1, 1, 26, 26}, {1000, 700, 26458, 18520}};
  for (const Case& c : cases) {
    MMetaFile m(bar, c.w, c.h);
    const std::string path = Path("saved.wmf");
    ASSERT_EQ(m.SaveFile(path.c_str()), 1);
    std::vector<uint8_t> file = Read(path);
    // 22 bytes of placeable header and 18 of metafile header, so the type word read below is
    // inside the file.
    ASSERT_GE(file.size(), 40u);
    drawlib::PlaceableHeader header;
    size_t length = 0;
    ASSERT_EQ(drawlib::CheckPlaceable(file.data(), file.size(), &header, &length), drawlib::PlaceableResult::kAccepted);
    EXPECT_EQ(header.left, 0);
    EXPECT_EQ(header.top, 0);
    EXPECT_EQ(header.right, c.boxW) << c.w;
    EXPECT_EQ(header.bottom, c.boxH) << c.h;
    EXPECT_EQ(header.inch, 2540);
    EXPECT_EQ(file[22] | (file[23] << 8), 1);  // the metafile's type word
    // The metafile reaches exactly to the end of the file, with nothing after it.
    EXPECT_EQ(length + 22, file.size());
    MMetaFile back(1, 1);
    ASSERT_EQ(back.LoadFile(path.c_str()), 1);
    EXPECT_EQ(back.xExt(), c.w);
    EXPECT_EQ(back.yExt(), c.h);
    EXPECT_EQ(back.GetInch(), 2540);
  }
  MMetaFile empty(10, 10);
  // A size alone is not enough to save: without a picture the answer is 0.
  EXPECT_EQ(empty.SaveFile(Path("empty.wmf").c_str()), 0);
  MMetaFile m(bar, 5, 5);
  EXPECT_EQ(m.SaveFile((dir_ + "/no/such/folder.wmf").c_str()), 0);
  DeleteMetaFile(bar);
}

TEST_F(MetaFileTest, ConvertedEnhancedMetafiles) {
  struct Case {
    const char* name;
    RECT frame;
    int32_t w, h, inch;
  } cases[] = {
      // (27100 / 1024) x 96 = 2496 a inch; 2600 units are 100 pixels
      {"small", {0, 0, 2600, 1300}, 100, 50, 2496},
      {"moved frame", {1000, 500, 3600, 1800}, 100, 50, 2496},
      // 100000 pixels are 1041.7 inches: 2496 halved 7 times is 19
      {"large", {0, 0, 2600000, 1300}, 100000, 50, 19},
  };
  // The inch comes from whole numbers: 27100 / 1024 is cut to 26, and 26 x 96 = 2496. The moved
  // frame gives the same extents because they come from its width and height, not from its corner.
  for (const Case& c : cases) {
    HENHMETAFILE e = Enhanced(c.frame);
    MMetaFile m(e);
    EXPECT_TRUE(m.HasPicture()) << c.name;
    EXPECT_EQ(m.xExt(), c.w) << c.name;
    EXPECT_EQ(m.yExt(), c.h) << c.name;
    EXPECT_EQ(m.GetInch(), c.inch) << c.name;
    EXPECT_EQ(m.MM(), MM_ANISOTROPIC);
    // The width in metafile units must fit a signed 16-bit number. For the large frame an inch of
    // 39 would give 40625, too much, and the next halving to 19 gives 19791.
    EXPECT_LE(int64_t(m.GetInch()) * c.w / 96, 32767) << c.name;
    DeleteEnhMetaFile(e);  // still the caller's
  }
  MMetaFile none(HENHMETAFILE(0));
  EXPECT_FALSE(none.HasPicture());
}

TEST_F(MetaFileTest, EnhancedFileOfNoDeviceSizeTakesTheScreensInch) {
  // A reference device of 0 pixels gave a division by zero; the screen's
  // measure stands in.
  std::vector<uint8_t> bytes = EnhancedBytes(RECT{0, 0, 2540, 2540});
  // Only the device size in pixels is cleared. The frame stays 2540 units of 0.01 mm, one inch,
  // which is why both extents come out as 96.
  memset(bytes.data() + offsetof(ENHMETAHEADER, szlDevice), 0, sizeof(SIZEL));
  MMetaFile m(1, 1);
  ASSERT_EQ(m.LoadBytes(bytes.data(), bytes.size()), 1);
  EXPECT_EQ(m.GetInch(), 2540);
  EXPECT_EQ(m.xExt(), 96);
  EXPECT_EQ(m.yExt(), 96);
}

TEST_F(MetaFileTest, AppendingRenumbersAndKeepsTheSize) {
  HMETAFILE bar = RedBar();
  std::vector<uint8_t> one = MMetaFile::BytesOf(bar);
  drawlib::MetaHeader h1;
  ASSERT_TRUE(drawlib::ReadMetaHeader(one.data(), one.size(), &h1));
  // brush and pen, then the stock brush and pen selected back
  ASSERT_EQ(h1.objects, 4);
  MMetaFile m(bar, 40, 30);
  // The bar is appended to a copy of itself, so the second half names the same object numbers as
  // the first and has to be renumbered by 4.
  m.CmpMet(bar);
  std::vector<uint8_t> two = MMetaFile::BytesOf(m.GetMetaFile());
  drawlib::MetaHeader h2;
  ASSERT_TRUE(drawlib::ReadMetaHeader(two.data(), two.size(), &h2));
  EXPECT_EQ(h2.objects, 2 * h1.objects);
  // the second's records after the first's, with a null pen in each of
  // the two slots the bar freed (its brush and pen are deleted)
  EXPECT_EQ(h2.size, 2 * h1.size - 9 - 3 + 2 * 8);
  // The header counts in 16-bit words, so the byte length is twice its size.
  EXPECT_EQ(two.size(), size_t(h2.size) * 2);
  EXPECT_EQ(m.xExt(), 40);
  EXPECT_EQ(m.yExt(), 30);
  // The class must give the same bytes as the plain byte function.
  EXPECT_EQ(drawlib::AppendMetaRecords(one, one), two);
  // Appending a null handle leaves the picture as it was.
  m.CmpMet(0);
  EXPECT_EQ(MMetaFile::BytesOf(m.GetMetaFile()), two);
  MMetaFile empty(10, 10);
  // With no picture to append to, the result is the bar's own bytes, without renumbering or null
  // pens.
  empty.CmpMet(bar);
  EXPECT_EQ(MMetaFile::BytesOf(empty.GetMetaFile()), one);
  MMetaFile stillEmpty(10, 10);
  stillEmpty.CmpMet(0);
  EXPECT_FALSE(stillEmpty.HasPicture());
  DeleteMetaFile(bar);
}

TEST_F(MetaFileTest, PatchMakesANewMetafile) {
  HDC dc = CreateMetaFileA(nullptr);
  SetWindowOrgEx(dc, 3, 4, nullptr);
  SetWindowExtEx(dc, 30, 40, nullptr);
  HMETAFILE source = CloseMetaFile(dc);
  // The values are given as x, y, but the record holds y first. The patch writes them last first,
  // so 9 goes into the first parameter and -7 into the second.
  const int32_t origin[2] = {-7, 9};
  HMETAFILE patched = MMetaFile::PatchMetaRecord(source, 0x020B, origin, 2);
  ASSERT_NE(patched, 0u);
  EXPECT_NE(patched, source);
  std::vector<uint8_t> before = MMetaFile::BytesOf(source), after = MMetaFile::BytesOf(patched);
  ASSERT_EQ(before.size(), after.size());
  // the first record: SetWindowOrg(y, x) after the 18-byte header
  EXPECT_EQ(after[18 + 4] | (after[18 + 5] << 8), 0x020B);
  // The parameters start at byte 24: 18 of header, 4 of record size and 2 of function. The cast
  // brings back the sign, as -7 is stored as 0xFFF9.
  EXPECT_EQ(int16_t(after[24] | (after[25] << 8)), 9);
  EXPECT_EQ(int16_t(after[26] | (after[27] << 8)), -7);
  // The source still has its y of 4, so the patch worked on a copy and both handles have to be
  // deleted.
  EXPECT_EQ(int16_t(before[24] | (before[25] << 8)), 4);
  EXPECT_EQ(MMetaFile::PatchMetaRecord(0, 0x020B, origin, 2), 0u);
  DeleteMetaFile(patched);
  DeleteMetaFile(source);
}

TEST_F(MetaFileTest, ClipboardKeepsSizeAndMode) {
  HMETAFILE bar = RedBar();
  MMetaFile m(bar, 96, 48);
  ASSERT_TRUE(m.MetaFileToClipboard());
  ASSERT_TRUE(OpenClipboard(0));
  // The handle belongs to the clipboard, so the test locks and unlocks it but does not free it.
  HANDLE data = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(data, 0u);
  const METAFILEPICT* picture = static_cast<const METAFILEPICT*>(GlobalLock(HGLOBAL(data)));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
  // The clipboard takes extents in 0.01 mm: 96 pixels at 96 dpi are one inch, 2540, and 48 are
  // half of it, 1270. Reading back turns them into 96 and 48 again.
  EXPECT_EQ(picture->xExt, 2540);
  EXPECT_EQ(picture->yExt, 1270);
  EXPECT_EQ(MMetaFile::BytesOf(picture->hMF), MMetaFile::BytesOf(bar));
  GlobalUnlock(HGLOBAL(data));
  // Closed before the next call, which has to open the clipboard for itself.
  CloseClipboard();
  MMetaFile back(1, 1);
  ASSERT_TRUE(back.ClipboardToMetaFile());
  EXPECT_EQ(back.xExt(), 96);
  EXPECT_EQ(back.yExt(), 48);
  EXPECT_EQ(back.MM(), MM_ANISOTROPIC);
  EXPECT_EQ(MMetaFile::BytesOf(back.GetMetaFile()), MMetaFile::BytesOf(bar));
  ASSERT_TRUE(OpenClipboard(0));
  // With the clipboard emptied there is no metafile to take, so the call below answers false.
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(back.ClipboardToMetaFile());
  DeleteMetaFile(bar);
}

}  // namespace
