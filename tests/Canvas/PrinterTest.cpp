// The printer target of the drawing context, printed on the drawing layer's
// printers of a printers.ini of the test's own: orientation kept between
// opens, documents and their names in the job log, pages read back as BMP
// files, logical units in millimetres, paper sizes, the printer list, and
// text and bitmaps on a page.
//
// Printers: "Office Laser" (the default, A5, 254 dpi, so 10 pixels are one
// millimetre), "Draft" (A5, 100 dpi, landscape by its own setting) and
// "Fine Art" (A4, 600 dpi).
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "DrawContext.h"
#include "MBmp.h"
#include "MPalette.h"
#include "MPrinter.h"
#include "TestFiles.h"
#include "platform/testhooks.h"

namespace {

const char kPrinters[] =
    "[Draft]\n"
    "papers=A5\n"
    "resolution=100\n"
    "orientation=landscape\n"
    "[Office Laser]\n"
    "default=1\n"
    "papers=A5\n"
    "resolution=254\n"
    "[Fine Art]\n"
    "papers=A4\n"
    "resolution=600\n";

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// A spooled page: a 24-bit bottom-up BMP.
struct Page {
  std::string bytes;
  int32_t width = 0, height = 0;
  explicit Page(const std::string& file) : bytes(file) {
    if (bytes.size() < 54) return;
    memcpy(&width, &bytes[18], 4);
    memcpy(&height, &bytes[22], 4);
  }
  COLORREF At(int32_t x, int32_t y) const {
    uint32_t offset;
    memcpy(&offset, &bytes[10], 4);
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    const size_t at = offset + size_t(height - 1 - y) * stride + size_t(x) * 3;
    if (x < 0 || y < 0 || x >= width || y >= height || at + 3 > bytes.size()) return CLR_INVALID;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&bytes[at]);
    return RGB(p[2], p[1], p[0]);
  }
  // The black pixels of row y.
  int32_t BlackInRow(int32_t y) const {
    int32_t n = 0;
    for (int32_t x = 0; x < width; ++x) n += At(x, y) == kBlack;
    return n;
  }
};

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELK_WINDIR", Windows.Path().c_str(), 1);
    setenv("ZELK_SPOOL", Spool.Path().c_str(), 1);
    Windows.Write("printers.ini", kPrinters);
    ZkClearAnswers();
  }
  void TearDown() override {
    unsetenv("ZELK_WINDIR");
    unsetenv("ZELK_SPOOL");
    ZkClearAnswers();
  }
  std::vector<std::string> JobLog() const {
    std::vector<std::string> lines;
    std::string log = Spool.Read("jobs.log"), line;
    for (char ch : log) {
      if (ch == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line.push_back(ch);
      }
    }
    return lines;
  }
  Page Spooled(int job, int page) const {
    return Page(Spool.Read("job" + std::to_string(job) + "-page" + std::to_string(page) + ".bmp"));
  }
  TempFolder Windows;
  TempFolder Spool;
};

TEST_F(PrinterTest, LandscapeIsKeptForTheNextOpen) {
  Canvas c;
  ASSERT_EQ(1, c.OpenPrinter(PRN_LANDSCAPE, false, 0));
  EXPECT_EQ(DRAW_DC_PRINTER, c.GetDCType());
  EXPECT_EQ(2, c.GetPageOrient());
  // A5 at 254 dpi turned: 2100 x 1480 pixels.
  EXPECT_TRUE(SameRect(RECT{0, 0, 2099, 1479}, c.GetClientRect())) << Text(c.GetClientRect());
  c.ClosePrinter();
  EXPECT_EQ(DRAW_DC_NONE, c.GetDCType());
  EXPECT_FALSE(c.IsDC());

  ASSERT_EQ(1, c.OpenPrinter(PRN_DEFAULT, false, 0));
  EXPECT_EQ(2, c.GetPageOrient());
  EXPECT_TRUE(SameRect(RECT{0, 0, 2099, 1479}, c.GetClientRect())) << Text(c.GetClientRect());
  ASSERT_EQ(1, c.OpenPrinter(PRN_PORTRAIT, false, 0));
  EXPECT_EQ(1, c.GetPageOrient());
  EXPECT_TRUE(SameRect(RECT{0, 0, 1479, 2099}, c.GetClientRect())) << Text(c.GetClientRect());
}

TEST_F(PrinterTest, OrientationWithoutAnOpenPrinterAsksTheDefault) {
  Canvas c;
  EXPECT_EQ(1, c.GetPageOrient());  // the default printer, opened and closed again
  EXPECT_FALSE(c.IsDC());
  Windows.Write("printers.ini", "");
  Canvas none;
  EXPECT_EQ(0, none.GetPageOrient());
  EXPECT_FALSE(none.SetupPage());
  EXPECT_EQ(0, none.OpenPrinter(PRN_DEFAULT, false, 0));
  EXPECT_EQ(0, none.OpenPrinter("Office Laser", PRN_DEFAULT));
  EXPECT_FALSE(none.IsDC());
}

TEST_F(PrinterTest, PrinterByName) {
  const struct {
    const char* name;
    int32_t orientation;
    int32_t answer;  // orientation afterwards
    RECT page;
  } cases[] = {
      {"draft", PRN_DEFAULT, 2, {0, 0, 826, 582}},     // A5 at 100 dpi in its own landscape
      {"Draft", PRN_PORTRAIT, 1, {0, 0, 582, 826}},
      {"Fine Art", PRN_DEFAULT, 1, {0, 0, 4960, 7015}},  // A4 at 600 dpi
      {"No Such Printer", PRN_LANDSCAPE, 1, {0, 0, 1479, 2099}},  // the default in its own orientation
  };
  for (const auto& k : cases) {
    Canvas c;
    ASSERT_EQ(1, c.OpenPrinter(k.name, k.orientation)) << k.name;
    EXPECT_EQ(DRAW_DC_PRINTER, c.GetDCType()) << k.name;
    EXPECT_EQ(k.answer, c.GetPageOrient()) << k.name;
    EXPECT_TRUE(SameRect(k.page, c.GetClientRect())) << k.name << " " << Text(c.GetClientRect());
    EXPECT_NE(nullptr, c.GetFontName()) << k.name;  // the form by name gives the context a font
  }
}

TEST_F(PrinterTest, DocumentsAreNumberedPerContext) {
  Canvas c;
  ASSERT_EQ(1, c.OpenPrinter(PRN_DEFAULT, false, 0));
  EXPECT_FALSE(c.IsRunPage());
  EXPECT_EQ(0, c.EndPage());  // no page yet
  EXPECT_GT(c.StartPage(), 0);
  EXPECT_TRUE(c.IsRunPage());
  EXPECT_GT(c.EndPage(), 0);
  EXPECT_FALSE(c.IsRunPage());
  EXPECT_EQ(0, c.EndPage());
  EXPECT_GT(c.StartPage(), 0);
  EXPECT_GT(c.EndPage(), 0);
  c.ClosePrinter();
  EXPECT_FALSE(c.IsRunPage());
  ASSERT_EQ(1, c.OpenPrinter(PRN_DEFAULT, false, 0));
  EXPECT_GT(c.StartPage(), 0);
  c.CloseDC();  // closing the context ends the job too
  EXPECT_EQ(0, c.StartPage());
  EXPECT_EQ(0, c.EndPage());
  const std::vector<std::string> expected = {
      "job=1 printer=\"Office Laser\" document=\"MPrinter = 1\" pages=2 files=job1-page1.bmp,job1-page2.bmp",
      "job=2 printer=\"Office Laser\" document=\"MPrinter = 2\" pages=1 files=job2-page1.bmp",
  };
  EXPECT_EQ(expected, JobLog());
}

TEST_F(PrinterTest, TenthsOfAMillimetreOnEveryPage) {
  Canvas c;
  ASSERT_EQ(1, c.OpenPrinter("Office Laser", PRN_PORTRAIT));
  c.SetLogicalUnitSize(0.1);
  // 1480 x 2100 pixels, 148 x 210 mm: the page is 1480 x 2100 units.
  EXPECT_TRUE(SameRect(RECT{0, 0, 1480, 2100}, c.GetClientRect())) << Text(c.GetClientRect());
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(c.StartPage(), 0);
    c.Line(100, 100 + page * 100, 200, 100 + page * 100);  // 10 mm
    ASSERT_GT(c.EndPage(), 0);
  }
  c.ClosePrinter();
  for (int page = 1; page <= 2; ++page) {
    Page p = Spooled(1, page);
    ASSERT_EQ(1480, p.width);
    const int32_t row = 100 * page;
    EXPECT_EQ(100, p.BlackInRow(row)) << "page " << page;  // 100 pixels: 10 mm at 254 dpi
    EXPECT_EQ(kBlack, p.At(100, row)) << "page " << page;
    EXPECT_EQ(kBlack, p.At(199, row)) << "page " << page;
    EXPECT_EQ(kWhite, p.At(200, row)) << "page " << page;
  }
}

TEST_F(PrinterTest, LargeUnitsHalveTheExtentsToFit) {
  // 1 mm units on A4 at 600 dpi (4961 x 7016 pixels) ask a viewport of
  // 117150 x 165690 pixels: halved three times the window is 620 x 876
  // units and the viewport 14644 x 20711 pixels, which the isotropic mode
  // evens to 14644 x 20691; the page is 210 x 297 mm.
  Canvas c;
  ASSERT_EQ(1, c.OpenPrinter("Fine Art", PRN_PORTRAIT));
  c.SetLogicalUnitSize(1.0);
  SIZE window = {}, viewport = {};
  GetWindowExtEx(c.GetDC(), &window);
  GetViewportExtEx(c.GetDC(), &viewport);
  EXPECT_EQ(MM_ISOTROPIC, GetMapMode(c.GetDC()));
  EXPECT_EQ(620, window.cx);
  EXPECT_EQ(876, window.cy);
  EXPECT_EQ(14644, viewport.cx);
  EXPECT_EQ(20691, viewport.cy);
  EXPECT_TRUE(SameRect(RECT{0, 0, 210, 297}, c.GetClientRect())) << Text(c.GetClientRect());
}

TEST_F(PrinterTest, PageSizeNeedsAPrinterAndEndsTheDocument) {
  Canvas c;
  c.SetPageSize(1000, 2000);  // no printer was ever chosen: nothing changes
  ASSERT_EQ(1, c.OpenPrinter(PRN_DEFAULT, false, 0));
  EXPECT_TRUE(SameRect(RECT{0, 0, 1479, 2099}, c.GetClientRect())) << Text(c.GetClientRect());
  ASSERT_GT(c.StartPage(), 0);
  c.SetPageSize(1000, 2000);  // 100 x 200 mm
  EXPECT_FALSE(c.IsRunPage());
  EXPECT_EQ(DRAW_DC_PRINTER, c.GetDCType());
  EXPECT_TRUE(SameRect(RECT{0, 0, 999, 1999}, c.GetClientRect())) << Text(c.GetClientRect());
  ASSERT_GT(c.StartPage(), 0);
  c.Line(0, 5, 50, 5);
  ASSERT_GT(c.EndPage(), 0);
  c.ClosePrinter();
  const std::vector<std::string> expected = {
      "job=1 printer=\"Office Laser\" document=\"MPrinter = 1\" pages=1 files=job1-page1.bmp",
      "job=2 printer=\"Office Laser\" document=\"MPrinter = 2\" pages=1 files=job2-page1.bmp",
  };
  EXPECT_EQ(expected, JobLog());
  Page second = Spooled(2, 1);
  EXPECT_EQ(1000, second.width);
  EXPECT_EQ(2000, second.height);
  EXPECT_EQ(50, second.BlackInRow(5));
  // The paper stays for the next open on this context.
  ASSERT_EQ(1, c.OpenPrinter(PRN_DEFAULT, false, 0));
  EXPECT_TRUE(SameRect(RECT{0, 0, 999, 1999}, c.GetClientRect())) << Text(c.GetClientRect());
}

TEST_F(PrinterTest, PrinterListMarksTheDefault) {
  Canvas c;
  bool known = false;
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Draft", false}, {"Office Laser", true}, {"Fine Art", false}};
  EXPECT_EQ(expected, c.ListPrinters(known));
  EXPECT_TRUE(known);
  Windows.Write("printers.ini", "");
  EXPECT_TRUE(c.ListPrinters(known).empty());
  EXPECT_TRUE(known);
}

TEST_F(PrinterTest, PrintDialogChoosesOrCancels) {
  Canvas c;
  ZkQueueBoxAnswer(IDCANCEL);
  EXPECT_EQ(0, c.OpenPrinter(PRN_LANDSCAPE, true, 0));
  EXPECT_FALSE(c.IsDC());
  ZkQueueBoxAnswer(IDOK);
  ASSERT_EQ(1, c.OpenPrinter(PRN_LANDSCAPE, true, 0));
  EXPECT_EQ(1, c.GetPageOrient());  // the user's choice stands: the orientation is not applied
  EXPECT_EQ(DRAW_DC_PRINTER, c.GetDCType());
  ZkQueueBoxAnswer(IDOK);
  EXPECT_TRUE(c.SetupPage());
  ZkQueueBoxAnswer(IDCANCEL);
  EXPECT_FALSE(c.SetupPage());
}

TEST_F(PrinterTest, BoxedTextOnAPrinterIsClippedTwoPixelsWider) {
  Canvas c;
  ASSERT_EQ(1, c.OpenPrinter(PRN_DEFAULT, false, 0));
  c.SetMFont("Sans", 30, 0, 0);
  ASSERT_GT(c.StartPage(), 0);
  c.OutTextExt(100, 100, 200, 110, "WWWWWWWWWWWWWWWWWWWW", 0);
  ASSERT_GT(c.EndPage(), 0);
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(0, GetClipRgn(c.GetDC(), probe));  // no clipping before, none after
  DeleteObject(probe);
  c.ClosePrinter();
  Page p = Spooled(1, 1);
  int32_t inkedInMargin = 0;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) {
      const bool inMargin = (y >= 110 && y < 112) || (x >= 200 && x < 202);
      const bool outside = y < 98 || y >= 112 || x < 98 || x >= 202;
      if (p.At(x, y) == kBlack) {
        ASSERT_FALSE(outside) << x << "," << y;
        if (inMargin) ++inkedInMargin;
      }
    }
  EXPECT_GT(inkedInMargin, 0);
}

TEST_F(PrinterTest, WideTextIsMeasuredOnTheScreen) {
  // At 0.1 mm units on 600 dpi a 10-point font is 31 pixels of em, a
  // 37-pixel cell, 16 units high on the printer; on the screen it is 15.
  Canvas c;
  ASSERT_EQ(1, c.OpenPrinter("Fine Art", PRN_PORTRAIT));
  c.SetLogicalUnitSize(0.1);
  c.SetMFont("Sans", 10, 0, 0);
  EXPECT_TRUE(SameRect(RECT{0, 0, 35, 15}, c.GetWStringRect(u"abcde", 0))) << Text(c.GetWStringRect(u"abcde", 0));
  EXPECT_EQ(16, c.GetStringRect("abcde", 0).bottom);
  c.ClosePrinter();
}

TEST_F(PrinterTest, BitmapsAreShownOnThePage) {
  // A 3 x 2 bitmap: red top-left, blue bottom-right, white elsewhere.
  MBmp bitmap(3, 2, nullptr);
  {
    Canvas paint;
    ASSERT_EQ(1, paint.OpenMBmp(bitmap));
    paint.PatBlt(RECT{0, 0, 3, 2}, WHITENESS);
    paint.SetPixel(0, 0, RGB(255, 0, 0));
    paint.SetPixel(2, 1, RGB(0, 0, 255));
  }
  Canvas c;
  ASSERT_EQ(1, c.OpenPrinter(PRN_DEFAULT, false, 0));
  ASSERT_GT(c.StartPage(), 0);
  c.Show(bitmap, 10, 10, 0, nullptr);
  RECT source = {2, 1, 3, 2};
  c.Show(bitmap, 20, 10, 0, &source);
  c.Stretch(bitmap, RECT{30, 10, 36, 14}, 0, nullptr);
  ASSERT_GT(c.EndPage(), 0);
  c.ClosePrinter();
  Page p = Spooled(1, 1);
  EXPECT_EQ(RGB(255, 0, 0), p.At(10, 10));
  EXPECT_EQ(kWhite, p.At(11, 10));
  EXPECT_EQ(RGB(0, 0, 255), p.At(12, 11));
  EXPECT_EQ(kWhite, p.At(13, 11));  // nothing past the bitmap
  EXPECT_EQ(RGB(0, 0, 255), p.At(20, 10));  // the source's one pixel
  EXPECT_EQ(kWhite, p.At(21, 10));
  EXPECT_EQ(RGB(255, 0, 0), p.At(30, 10));
  EXPECT_EQ(RGB(255, 0, 0), p.At(31, 11));
  EXPECT_EQ(RGB(0, 0, 255), p.At(35, 13));
  EXPECT_EQ(kWhite, p.At(36, 13));
}

TEST_F(PrinterTest, PalettedBitmapsAreReadAfterTheirWholeColourTable) {
  // 20 colours in an 8-bit bitmap: its colour table has 256 entries, and
  // the pixels follow all of them, not 20.
  struct PaletteDisplay {  // bitmaps of 8 bits a pixel while it lasts
    PaletteDisplay() { ZkSetScreenMode(8, 96); }
    ~PaletteDisplay() { ZkSetScreenMode(32, 96); }
  } display;
  std::vector<COLORREF> colours(20, RGB(0, 0, 0));
  colours[5] = RGB(255, 0, 0);
  colours[9] = RGB(0, 255, 0);
  MPalette palette(colours.data(), 20);
  MBmp bitmap(4, 2, &palette);
  ASSERT_TRUE(bitmap.IsHandle());
  {
    Canvas paint;
    ASSERT_EQ(1, paint.OpenMBmp(bitmap));
    paint.SetPixel(0, 0, RGB(255, 0, 0));
    paint.SetPixel(3, 1, RGB(0, 255, 0));
  }
  Canvas c;
  ASSERT_EQ(1, c.OpenPrinter(PRN_DEFAULT, false, 0));
  ASSERT_GT(c.StartPage(), 0);
  c.Show(bitmap, 10, 10, 0, nullptr);
  ASSERT_GT(c.EndPage(), 0);
  c.ClosePrinter();
  Page p = Spooled(1, 1);
  EXPECT_EQ(RGB(255, 0, 0), p.At(10, 10));
  EXPECT_EQ(kBlack, p.At(11, 10));
  EXPECT_EQ(RGB(0, 255, 0), p.At(13, 11));
  EXPECT_EQ(kWhite, p.At(14, 11));
}

}  // namespace
