// The printer object of a drawing context on its own: which printer its
// kept names block names, the answers without a device context, paper
// sizes surviving a new orientation, and the document count.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <string>

#include "MPrinter.h"
#include "TestFiles.h"
#include "platform/testhooks.h"

namespace {

// "Draft": A5 at 100 dpi, landscape by its own setting; "Office Laser": the
// default, A5 at 100 dpi, portrait.
const char kPrinters[] =
    "[Draft]\n"
    "papers=A5\n"
    "resolution=100\n"
    "orientation=landscape\n"
    "[Office Laser]\n"
    "default=1\n"
    "driver=laser\n"
    "port=LPT1:\n"
    "papers=A5\n"
    "resolution=100\n";

class PrinterObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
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

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(PrinterObjectTest, NothingWithoutADeviceContext) {
  MPrinter p;
  EXPECT_EQ(TYPE_PRINTER, p.GetType());
  EXPECT_FALSE(p.IsOpen());
  EXPECT_FALSE(p.HasSettings());
  EXPECT_EQ("", p.PrinterName());
  EXPECT_EQ(0, p.StartPage());
  EXPECT_EQ(0, p.EndPage());
  EXPECT_EQ(0, p.RemakeDC(PRN_LANDSCAPE));
  EXPECT_EQ(0, p.MakeDC(PRN_DEFAULT));        // no settings kept
  EXPECT_EQ(0, p.SetPageSize(1000, 1000));    // no printer ever chosen
  p.SetLogicalUnitSize(0.1);
  p.Close();
  EXPECT_TRUE(SameRect(RECT{0, 0, 0, 0}, p.PageRect()));
}

TEST_F(PrinterObjectTest, KeptNamesFollowTheLastChoice) {
  MPrinter p;
  const struct {
    const char* asked;
    const char* kept;
    int32_t orientation;
  } cases[] = {
      {"Draft", "Draft", 2},
      {"DRAFT", "Draft", 2},                // the kept blocks, letter case ignored
      {"office laser", "Office Laser", 1},  // another printer: the blocks built anew
      {"Nobody", "Office Laser", 1},        // none of that name: the default printer
  };
  for (const auto& k : cases) {
    ASSERT_EQ(1, p.Open(k.asked, PRN_DEFAULT)) << k.asked;
    EXPECT_EQ(k.kept, p.PrinterName()) << k.asked;
    EXPECT_EQ(k.orientation, p.GetPageOrient()) << k.asked;
    p.Close();
    EXPECT_TRUE(p.HasSettings()) << k.asked;  // kept for the next open
  }
}

TEST_F(PrinterObjectTest, PaperSizeSurvivesANewOrientation) {
  MPrinter p;
  ASSERT_EQ(1, p.Open(PRN_PORTRAIT, false, 0));
  EXPECT_EQ(1, p.RemakeDC(PRN_DEFAULT));  // nothing to do
  EXPECT_EQ(1, p.SetPageSize(1016, 508));  // 4 x 2 inches: 400 x 200 pixels
  EXPECT_TRUE(SameRect(RECT{0, 0, 399, 199}, p.PageRect()));
  EXPECT_EQ(1, p.RemakeDC(PRN_LANDSCAPE));
  EXPECT_TRUE(SameRect(RECT{0, 0, 199, 399}, p.PageRect()));
  EXPECT_EQ(2, p.GetPageOrient());
  p.Close();
  ASSERT_EQ(1, p.Open(PRN_DEFAULT, false, 0));
  EXPECT_TRUE(SameRect(RECT{0, 0, 199, 399}, p.PageRect()));
}

TEST_F(PrinterObjectTest, DefaultPrinterWithAnOwnerAfterKeptSettings) {
  // Without a dialog but with an owner the kept settings are not reused, and
  // the default printer is asked for afresh rather than refused.
  MPrinter p;
  ASSERT_EQ(1, p.Open("Draft", PRN_DEFAULT));
  p.Close();
  ASSERT_EQ(1, p.Open(PRN_DEFAULT, false, static_cast<HWND>(12345)));
  EXPECT_EQ("Office Laser", p.PrinterName());
}

TEST_F(PrinterObjectTest, DocumentsCountFromOne) {
  MPrinter p;
  ASSERT_EQ(1, p.Open(PRN_DEFAULT, false, 0));
  EXPECT_EQ(0, p.DocumentNumber());
  EXPECT_GT(p.StartPage(), 0);
  EXPECT_TRUE(p.IsDocumentOpen());
  EXPECT_GT(p.StartPage(), 0);  // the open page ended first, same document
  EXPECT_EQ(1, p.DocumentNumber());
  EXPECT_GT(p.EndPage(), 0);
  EXPECT_EQ(0, p.EndPage());
  p.Close();
  EXPECT_FALSE(p.IsDocumentOpen());
  ASSERT_EQ(1, p.Open(PRN_DEFAULT, false, 0));
  EXPECT_GT(p.StartPage(), 0);
  EXPECT_EQ(2, p.DocumentNumber());
  p.Close();
  EXPECT_EQ("job=1 printer=\"Office Laser\" document=\"MPrinter = 1\" pages=2 files=job1-page1.bmp,job1-page2.bmp\n"
            "job=2 printer=\"Office Laser\" document=\"MPrinter = 2\" pages=1 files=job2-page1.bmp\n",
            Spool.Read("jobs.log"));
}

}  // namespace
