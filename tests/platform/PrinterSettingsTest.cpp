// Printer settings after the DC is made: ResetDC gives the page new
// settings between pages, DeviceCapabilities lists what a printer offers,
// and the fixed mapping modes count inches of the printer's resolution.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/testhooks.h"
#include "platform/winprint.h"

namespace {

// Drives the printer side of the GDI calls against a made-up printers.ini and checks sizes, errors
// and spooled pages. The fixture writes this text to a temporary Windows folder and points the
// spool at a second one, so a DC made by printer name takes its paper, resolution and orientation
// from here. Pages printed through that DC come back as bitmap files whose headers are read for
// their size. The order of the papers matters: a DC on "Draft" starts with A4, the first name, and
// DeviceCapabilities answers in the same order.
const char kPrinters[] =
    "[Draft]\n"
    "resolution=72\n"
    "papers=A4,Letter,A5\n"
    "[Office Laser]\n"
    "default=1\n"
    "papers=A5\n"
    "resolution=100\n"
    "orientation=landscape\n";

class PrinterSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both folders are members, so they exist before SetUp runs and are still there when TearDown
    // clears the variables that name them.
    setenv("ZELK_WINDIR", Windows.Path().c_str(), 1);
    setenv("ZELK_SPOOL", Spool.Path().c_str(), 1);
    Windows.Write("printers.ini", kPrinters);
  }
  void TearDown() override {
    unsetenv("ZELK_WINDIR");
    unsetenv("ZELK_SPOOL");
  }
  // Width and height of a spooled page.
  SIZE PageFileSize(const std::string& name) {
    const std::string bmp = Spool.Read(name);
    SIZE s{0, 0};
    // A bitmap file keeps its width in bytes 18 to 21 and its height in bytes 22 to 25, so 26
    // bytes are the least that hold both. A shorter or empty file gives 0 by 0, which fails the
    // size checks of the caller.
    if (bmp.size() < 26) return s;
    memcpy(&s.cx, bmp.data() + 18, 4);
    memcpy(&s.cy, bmp.data() + 22, 4);
    return s;
  }
  TempFolder Windows;
  TempFolder Spool;
};

DEVMODEA Settings(DWORD fields, short orientation, short paper) {
  // The braces zero the whole structure; dmFields then tells which of the two values count, so
  // callers pass 0 for the one they leave out.
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = fields;
  dm.dmOrientation = orientation;
  dm.dmPaperSize = paper;
  return dm;
}

TEST_F(PrinterSettingsTest, ResetDcGivesThePageNewSettingsBetweenPages) {
  HDC dc = CreateDCA(nullptr, "Draft", nullptr, nullptr);
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 595);  // A4 at 72 dpi
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 842);
  SetTextColor(dc, RGB(1, 2, 3));
  // Pixels are tenths of a millimetre times 72 / 254, rounded: A4 is 2100 by 2970, so 595 by 842,
  // and the short side of A5 is 1480, so 419.5 becomes 420. The cases share one DC, and the second
  // expects portrait although the first set landscape: a reset starts from the printer's settings,
  // not from the previous reset.
  struct Case {
    DEVMODEA dm;
    int horz, vert;
  } cases[] = {
      {Settings(DM_ORIENTATION, DMORIENT_LANDSCAPE, 0), 842, 595},
      // Fields not named come from the printer's own settings: portrait.
      {Settings(DM_PAPERSIZE, 0, DMPAPER_LETTER), 612, 792},
      {Settings(DM_PAPERSIZE | DM_ORIENTATION, DMORIENT_LANDSCAPE, DMPAPER_A5), 595, 420},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResetDCA(dc, &c.dm), dc);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horz);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vert);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.horz);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3)) << "the DC's state stays";
  }
  // Between pages only; each page has the size it was started with.
  DOCINFOA doc{sizeof doc, "two sizes", nullptr, nullptr, 0};
  // The DC still has the last case's settings here, A5 landscape, so the first page is 595 by 420.
  const int job = StartDocA(dc, &doc);
  ASSERT_GT(job, 0);
  EXPECT_GT(StartPage(dc), 0);
  const DEVMODEA portrait = Settings(DM_ORIENTATION, DMORIENT_PORTRAIT, 0);
  SetLastError(0);
  EXPECT_EQ(ResetDCA(dc, &portrait), HDC(0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 595);
  EXPECT_GT(EndPage(dc), 0);
  // The same call that failed inside the page works once EndPage has run. It names no paper, so
  // the sheet goes back from A5 to the printer's A4.
  EXPECT_EQ(ResetDCA(dc, &portrait), dc);
  EXPECT_GT(StartPage(dc), 0);
  // The last pixel of an A4 portrait page; on the 420 rows of the first page it would not exist.
  EXPECT_EQ(GetPixel(dc, 594, 841), RGB(255, 255, 255));
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  const std::string prefix = "job" + std::to_string(job) + "-page";
  // The long side of A5 equals the short side of A4, so both pages are 595 wide and the heights,
  // 420 and 842, tell them apart.
  SIZE first = PageFileSize(prefix + "1.bmp"), second = PageFileSize(prefix + "2.bmp");
  EXPECT_EQ(first.cx, 595);
  EXPECT_EQ(first.cy, 420);
  EXPECT_EQ(second.cx, 595);
  EXPECT_EQ(second.cy, 842);
  EXPECT_TRUE(DeleteDC(dc));

  // Not a printer DC.
  HDC memory = CreateCompatibleDC(0);
  SetLastError(0);
  EXPECT_EQ(ResetDCA(memory, &portrait), HDC(0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  DeleteDC(memory);
}

TEST_F(PrinterSettingsTest, FixedMappingModesCountThePrintersInches) {
  // One inch is 254 units in MM_LOMETRIC, 1000 in MM_HIENGLISH and 1440 in MM_TWIPS. The y axis
  // points up in these modes, so a negative logical y lands at a positive device y: -2880 twips
  // are two inches, 200 pixels at 100 dpi.
  struct Case {
    const char* printer;
    int mode;
    POINT logical;
    POINT device;
  } cases[] = {
      {"Draft", MM_LOMETRIC, {254, -254}, {72, 72}},
      {"Draft", MM_HIENGLISH, {1000, -500}, {72, 36}},
      {"Office Laser", MM_TWIPS, {1440, -2880}, {100, 200}},
      {"Office Laser", MM_LOMETRIC, {254, -508}, {100, 200}},
  };
  for (const Case& c : cases) {
    HDC dc = CreateDCA(nullptr, c.printer, nullptr, nullptr);
    ASSERT_NE(dc, 0u);
    SetMapMode(dc, c.mode);
    POINT p = c.logical;
    EXPECT_TRUE(LPtoDP(dc, &p, 1));
    EXPECT_EQ(p.x, c.device.x) << c.printer << " " << c.mode;
    EXPECT_EQ(p.y, c.device.y) << c.printer << " " << c.mode;
    DeleteDC(dc);
  }
}

TEST_F(PrinterSettingsTest, DeviceCapabilitiesListWhatThePrinterOffers) {
  // Without an output buffer the answer is just the count, which a caller needs to size the array.
  // The name is matched without case.
  EXPECT_EQ(DeviceCapabilitiesA("draft", nullptr, DC_PAPERS, nullptr, nullptr), 3);
  WORD papers[3] = {};
  EXPECT_EQ(DeviceCapabilitiesA("Draft", nullptr, DC_PAPERS, reinterpret_cast<LPSTR>(papers), nullptr), 3);
  EXPECT_EQ(papers[0], DMPAPER_A4);
  EXPECT_EQ(papers[1], DMPAPER_LETTER);
  EXPECT_EQ(papers[2], DMPAPER_A5);
  POINT sizes[3] = {};
  EXPECT_EQ(DeviceCapabilitiesA("Draft", nullptr, DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes), nullptr), 3);
  const POINT expected[3] = {{2100, 2970}, {2159, 2794}, {1480, 2100}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sizes[i].x, expected[i].x) << i;
    EXPECT_EQ(sizes[i].y, expected[i].y) << i;
  }
  char names[3][64];
  // Names take 64 bytes apiece. The filler shows that the rest of a slot is zeroed too: byte 63 of
  // "Letter" must no longer be 'x'.
  memset(names, 'x', sizeof names);
  EXPECT_EQ(DeviceCapabilitiesA("Draft", nullptr, DC_PAPERNAMES, names[0], nullptr), 3);
  EXPECT_STREQ(names[0], "A4");
  EXPECT_STREQ(names[1], "Letter");
  EXPECT_STREQ(names[2], "A5");
  EXPECT_EQ(names[1][63], 0);
  LONG resolution[2] = {};
  EXPECT_EQ(DeviceCapabilitiesA("Office Laser", nullptr, DC_ENUMRESOLUTIONS, reinterpret_cast<LPSTR>(resolution),
                                nullptr),
            1);
  EXPECT_EQ(resolution[0], 100);
  EXPECT_EQ(resolution[1], 100);
  // The extents pack the width in the low word and the height in the high word. Each dimension is
  // taken by itself, so the largest, 2159 by 2970, joins Letter's width to A4's height and is no
  // real sheet. An unknown printer and an unknown capability both answer -1.
  struct Case {
    const char* printer;
    WORD capability;
    int answer;
  } cases[] = {
      {"Draft", DC_FIELDS,
       int(DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
           DM_PRINTQUALITY | DM_YRESOLUTION)},
      {"Draft", DC_SIZE, 156},
      {"Draft", DC_EXTRA, 0},
      {"Draft", DC_VERSION, DM_SPECVERSION},
      {"Draft", DC_ORIENTATION, 90},
      {"Draft", DC_BINS, 0},
      {"Draft", DC_DUPLEX, 0},
      {"Draft", DC_COPIES, 1},
      {"Draft", DC_MINEXTENT, int(1480 | (2100 << 16))},
      {"Draft", DC_MAXEXTENT, int(2159 | (2970 << 16))},
      {"Office Laser", DC_PAPERS, 1},
      {"Nobody", DC_PAPERS, -1},
      {"Draft", 99, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeviceCapabilitiesA(c.printer, nullptr, c.capability, nullptr, nullptr), c.answer)
        << c.printer << " " << c.capability;
  SetLastError(0);
  EXPECT_EQ(DeviceCapabilitiesA("Nobody", nullptr, DC_PAPERS, nullptr, nullptr), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

}  // namespace
