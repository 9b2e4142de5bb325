// The context's metafile target: recording over nothing and over an open
// bitmap, the kind answered while recording, recording twice into one
// target, inserting a metafile into a recording, and playing metafiles onto
// a bitmap, checked by the pixels they give (screen 1024 x 768 at 96 dpi).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "DrawContext.h"
#include "MBmp.h"
#include "MMetaFile.h"
#include "MetaFileBytes.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kWhite = RGB(255, 255, 255);

class MetaFileCanvasTest : public testing::Test {
 protected:
  // The mode is set before each test so that sizes and pixels come out the same whatever ran
  // earlier, such as the 1024 x 768 an empty target takes.
  void SetUp() override { ZkSetScreenMode(32, 96); }

  // Records bars of one colour each into the target on a screen canvas.
  static void Record(MMetaFile& target, const RECT& bar, COLORREF color) {
    Canvas c;
    ASSERT_EQ(c.OpenMetaFile(target), 1);
    // Both colours are set, so the whole bar has one colour. The tests below that set the
    // background colour alone read pixels well inside their bars.
    c.SetBgColor(color);
    c.SetFgColor(color);
    c.Bar(bar);
    ASSERT_EQ(c.CloseMetaFile(), 1);
  }
  // The pixels of the metafile shown at (x, y) on a white w x h bitmap.
  struct Shown {
    // The bitmap is declared before the canvas, so the canvas is destroyed first and is never left
    // open on a bitmap already gone.
    std::unique_ptr<MBmp> bitmap;
    Canvas canvas;
    // The mask drops the top byte of the pixel, so that it compares equal to the RGB constants,
    // whose top byte is 0.
    COLORREF At(int x, int y) const { return canvas.GetPixel(x, y) & 0xFFFFFF; }
  };
  // The result comes back through a reference because the ASSERT macros need a function returning
  // void. A failed ASSERT leaves this helper but not the calling test, which goes on to its pixel
  // checks.
  static void ShowOn(Shown& s, MMetaFile& m, int w, int h, const RECT* stretch = nullptr) {
    s.bitmap.reset(new MBmp(w, h, nullptr));
    ASSERT_EQ(s.canvas.OpenMBmp(*s.bitmap), 1);
    // A white ground lets the tests read kWhite wherever the metafile drew nothing.
    s.canvas.PatBlt(RECT{0, 0, w, h}, WHITENESS);
    BOOL played = stretch ? s.canvas.Stretch(m, *stretch) : s.canvas.Show(m, 0, 0);
    EXPECT_TRUE(played);
  }
};

TEST_F(MetaFileCanvasTest, RecordingIsTheMetafileKind) {
  MMetaFile target(100, 50);
  Canvas c;
  EXPECT_EQ(c.GetDCType(), DRAW_DC_NONE);
  ASSERT_EQ(c.OpenMetaFile(target), 1);
  EXPECT_EQ(c.GetDCType(), DRAW_DC_METAFILE);
  EXPECT_TRUE(c.IsDC());
  // While recording, the client and clip areas are those of the target, 100 x 50, and not those of
  // the screen.
  RECT client = c.GetClientRect();
  EXPECT_EQ(client.right, 100);
  EXPECT_EQ(client.bottom, 50);
  RECT clip = c.GetClipRect();
  EXPECT_EQ(clip.right, 100);
  EXPECT_EQ(clip.bottom, 50);
  c.Bar(10, 10, 20, 20);
  EXPECT_EQ(c.CloseMetaFile(), 1);
  EXPECT_EQ(c.GetDCType(), DRAW_DC_NONE);
  EXPECT_FALSE(c.IsDC());
  // A second close finds no recording to end and answers 0.
  EXPECT_EQ(c.CloseMetaFile(), 0);
  EXPECT_TRUE(target.HasPicture());
  EXPECT_EQ(target.xExt(), 100);
  EXPECT_EQ(target.yExt(), 50);
}

TEST_F(MetaFileCanvasTest, AnEmptyTargetTakesTheScreensSize) {
  MMetaFile target(0, 0);
  Canvas c;
  ASSERT_EQ(c.OpenMetaFile(target), 1);
  // The size is already in the target while the recording is still open, so opening sets it and
  // not closing.
  EXPECT_EQ(target.xExt(), 1024);
  EXPECT_EQ(target.yExt(), 768);
  c.CloseDC();  // closing the target ends the recording first
  EXPECT_EQ(c.GetDCType(), DRAW_DC_NONE);
  EXPECT_TRUE(target.HasPicture());
}

TEST_F(MetaFileCanvasTest, RecordingOverABitmapGivesTheBitmapBack) {
  MBmp bitmap(40, 30, nullptr);
  MMetaFile target(40, 30);
  Canvas c;
  ASSERT_EQ(c.OpenMBmp(bitmap), 1);
  c.PatBlt(RECT{0, 0, 40, 30}, WHITENESS);
  // The bitmap stays open beneath the recording. The kind changes to metafile here and returns to
  // bitmap at the close, without a second OpenMBmp.
  ASSERT_EQ(c.OpenMetaFile(target), 1);
  EXPECT_EQ(c.GetDCType(), DRAW_DC_METAFILE);
  c.SetBgColor(kRed);
  c.Bar(0, 0, 10, 10);
  ASSERT_EQ(c.CloseMetaFile(), 1);
  EXPECT_EQ(c.GetDCType(), DRAW_DC_BITMAP);
  RECT client = c.GetClientRect();
  EXPECT_EQ(client.right, 40);
  // the recording did not draw on the bitmap; drawing now does
  EXPECT_EQ(c.GetPixel(5, 5) & 0xFFFFFF, kWhite);
  c.SetBgColor(kBlue);
  c.Bar(20, 20, 30, 30);
  EXPECT_EQ(c.GetPixel(25, 25) & 0xFFFFFF, kBlue);
}

TEST_F(MetaFileCanvasTest, PlayedPictureAtItsSizeAndStretched) {
  MMetaFile target(100, 50);
  Record(target, RECT{10, 10, 20, 20}, kRed);
  Shown s;
  ShowOn(s, target, 100, 50);
  EXPECT_EQ(s.At(15, 15), kRed);
  EXPECT_EQ(s.At(25, 15), kWhite);
  EXPECT_EQ(s.At(5, 5), kWhite);
  Shown twice;
  // Twice the 100 x 50 of the target: the bar from 10 to 20 lands on 20 to 40, so 30 and 38 are
  // red while 15 and 45 stay white.
  RECT r = {0, 0, 200, 100};
  ShowOn(twice, target, 200, 100, &r);
  EXPECT_EQ(twice.At(30, 30), kRed);
  EXPECT_EQ(twice.At(38, 38), kRed);
  EXPECT_EQ(twice.At(15, 15), kWhite);
  EXPECT_EQ(twice.At(45, 30), kWhite);
}

TEST_F(MetaFileCanvasTest, ASecondRecordingAppendsAndRenumbers) {
  MMetaFile target(100, 50);
  Record(target, RECT{10, 10, 20, 20}, kRed);
  std::vector<uint8_t> once = MMetaFile::BytesOf(target.GetMetaFile());
  drawlib::MetaHeader h1;
  ASSERT_TRUE(drawlib::ReadMetaHeader(once.data(), once.size(), &h1));
  Record(target, RECT{30, 10, 40, 20}, kBlue);
  std::vector<uint8_t> both = MMetaFile::BytesOf(target.GetMetaFile());
  drawlib::MetaHeader h2;
  ASSERT_TRUE(drawlib::ReadMetaHeader(both.data(), both.size(), &h2));
  // Both header counts must grow, since the second recording adds its own records and objects to
  // those of the first. The pixels below then show that neither bar was lost.
  EXPECT_GT(h2.objects, h1.objects);
  EXPECT_GT(h2.size, h1.size);
  EXPECT_EQ(target.xExt(), 100);
  EXPECT_EQ(target.yExt(), 50);
  Shown s;
  ShowOn(s, target, 100, 50);
  EXPECT_EQ(s.At(15, 15), kRed);
  EXPECT_EQ(s.At(35, 15), kBlue);
  EXPECT_EQ(s.At(25, 15), kWhite);
}

TEST_F(MetaFileCanvasTest, ShowIntoARecordingInsertsAtItsSizeMoved) {
  MMetaFile square(20, 20);
  Record(square, RECT{0, 0, 10, 10}, kBlue);
  MMetaFile target(100, 50);
  Canvas c;
  ASSERT_EQ(c.OpenMetaFile(target), 1);
  c.SetBgColor(kRed);
  c.Bar(0, 0, 5, 5);
  // The square's bar covers 0 to 10, so moved by (50, 20) it fills x 50 to 60 and y 20 to 30. The
  // white pixel at x 62 shows it was not stretched.
  EXPECT_TRUE(c.Show(square, 50, 20));
  EXPECT_EQ(c.GetDCType(), DRAW_DC_METAFILE);  // recording again
  // The colour is set anew after the insertion, so the test does not depend on it outlasting Show.
  c.SetBgColor(kRed);
  c.Bar(90, 40, 95, 45);
  ASSERT_EQ(c.CloseMetaFile(), 1);
  Shown s;
  ShowOn(s, target, 100, 50);
  EXPECT_EQ(s.At(2, 2), kRed);
  EXPECT_EQ(s.At(55, 25), kBlue);
  EXPECT_EQ(s.At(45, 25), kWhite);
  EXPECT_EQ(s.At(62, 25), kWhite);
  EXPECT_EQ(s.At(92, 42), kRed);
}

TEST_F(MetaFileCanvasTest, PlayUsesTheContextAsItIs) {
  MMetaFile target(100, 50);
  Record(target, RECT{10, 10, 20, 20}, kRed);
  MBmp bitmap(100, 50, nullptr);
  Canvas c;
  EXPECT_FALSE(c.Play(target));  // closed
  ASSERT_EQ(c.OpenMBmp(bitmap), 1);
  EXPECT_TRUE(c.Play(target));
  EXPECT_EQ(c.GetPixel(15, 15) & 0xFFFFFF, kRed);
  // This target has a size but no picture, so both calls answer false although the canvas is open.
  MMetaFile empty(10, 10);
  EXPECT_FALSE(c.Play(empty));
  EXPECT_FALSE(c.Show(empty, 0, 0));
}

TEST_F(MetaFileCanvasTest, LogicalUnitsWhileRecording) {
  MMetaFile target(100, 50);
  Canvas c;
  ASSERT_EQ(c.OpenMetaFile(target), 1);
  // Two logical units make one pixel, so the 100 x 50 target answers a client area of 200 x 100.
  c.SetLogicalUnitSize(2.0);
  RECT client = c.GetClientRect();
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);
  c.SetBgColor(kRed);
  c.Bar(20, 20, 40, 40);  // 10..20 in pixels
  c.CloseMetaFile();
  Shown s;
  ShowOn(s, target, 100, 50);
  EXPECT_EQ(s.At(15, 15), kRed);
  // Had the bar been recorded without dividing by 2, it would cover 20 to 40 and this pixel would
  // be red.
  EXPECT_EQ(s.At(25, 25), kWhite);
}

TEST_F(MetaFileCanvasTest, ATargetDestroyedWhileRecordingEndsTheRecording) {
  MBmp bitmap(20, 20, nullptr);
  Canvas c;
  ASSERT_EQ(c.OpenMBmp(bitmap), 1);
  // Made on the heap so that the test can destroy it while the canvas is still recording into it.
  MMetaFile* target = new MMetaFile(20, 20);
  ASSERT_EQ(c.OpenMetaFile(*target), 1);
  delete target;
  EXPECT_EQ(c.GetDCType(), DRAW_DC_BITMAP);
  // The canvas must have let go of the deleted target, or a later close would reach through a
  // dangling pointer.
  EXPECT_EQ(c.MetaFileTarget(), nullptr);
  EXPECT_EQ(c.CloseMetaFile(), 0);
  c.SetBgColor(kRed);
  c.Bar(0, 0, 5, 5);
  EXPECT_EQ(c.GetPixel(2, 2) & 0xFFFFFF, kRed);
}

}  // namespace
