// The metafile target over the printer target: the kind a recording canvas
// answers while the printer is open, the printer's context given back when
// the recording ends, and a metafile shown on a printed page. Printer:
// "Office Laser" (A5, 254 dpi) of a printers.ini of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "DrawContext.h"
#include "MMetaFile.h"
#include "TestFiles.h"

namespace {

const char kPrinters[] =
    "[Office Laser]\n"
    "default=1\n"
    "papers=A5\n"
    "resolution=254\n";

// The pixel (x, y) of a spooled page, a 24-bit bottom-up BMP.
COLORREF PagePixel(const std::string& bmp, int32_t x, int32_t y) {
  if (bmp.size() < 54) return CLR_INVALID;
  int32_t width, height;
  uint32_t offset;
  memcpy(&width, &bmp[18], 4);
  memcpy(&height, &bmp[22], 4);
  memcpy(&offset, &bmp[10], 4);
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  const size_t at = offset + size_t(height - 1 - y) * stride + size_t(x) * 3;
  if (at + 3 > bmp.size()) return CLR_INVALID;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&bmp[at]);
  return RGB(p[2], p[1], p[0]);
}

class MetaFilePrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkSetScreenMode(32, 96);
    setenv("ZELK_WINDIR", Windows.Path().c_str(), 1);
    setenv("ZELK_SPOOL", Spool.Path().c_str(), 1);
    Windows.Write("printers.ini", kPrinters);
  }
  void TearDown() override {
    unsetenv("ZELK_WINDIR");
    unsetenv("ZELK_SPOOL");
  }
  TempFolder Windows;
  TempFolder Spool;
};

TEST_F(MetaFilePrinterTest, RecordingWhileThePrinterIsOpen) {
  MMetaFile target(100, 50);
  Canvas c;
  ASSERT_EQ(c.OpenPrinter("Office Laser", 0), 1);
  ASSERT_EQ(c.StartPage(), 1);
  EXPECT_EQ(c.GetDCType(), DRAW_DC_PRINTER);
  const HDC printer = c.GetDC();
  ASSERT_EQ(c.OpenMetaFile(target), 1);
  EXPECT_EQ(c.GetDCType(), DRAW_DC_METAFILE);
  EXPECT_NE(c.GetDC(), printer);
  c.SetBgColor(RGB(255, 0, 0));
  c.SetFgColor(RGB(255, 0, 0));
  c.Bar(10, 10, 20, 20);
  ASSERT_EQ(c.CloseMetaFile(), 1);
  EXPECT_EQ(c.GetDCType(), DRAW_DC_PRINTER);
  EXPECT_EQ(c.GetDC(), printer);
  EXPECT_TRUE(c.Show(target, 100, 200));
  ASSERT_EQ(c.EndPage(), 1);
  c.ClosePrinter();
  const std::string page = Spool.Read("job1-page1.bmp");
  ASSERT_GE(page.size(), 54u);
  EXPECT_EQ(PagePixel(page, 115, 215), RGB(255, 0, 0));
  EXPECT_EQ(PagePixel(page, 105, 205), RGB(255, 255, 255));
  EXPECT_EQ(PagePixel(page, 125, 215), RGB(255, 255, 255));
}

}  // namespace
