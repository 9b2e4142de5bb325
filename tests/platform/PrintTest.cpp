// Printing: printers from printers.ini, the spooler's listings and
// settings, the print dialog without a user, printer DCs and their metrics,
// and documents spooled as BMP pages with one job-log line each.
#include <windows.h>

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/testhooks.h"
#include "platform/winprint.h"

namespace {

// The structure is byte packed: the 16-bit page and copy counts run from offset 24 to 34, so
// hInstance lands at 34, which natural alignment would have moved to 36. Callers put sizeof into
// lStructSize, and PrintDlgA refuses another value, so a changed layout must stop the build here.
static_assert(sizeof(PRINTDLGA) == 66, "packed as on 32-bit Windows");
static_assert(offsetof(PRINTDLGA, Flags) == 20 && offsetof(PRINTDLGA, nCopies) == 32 &&
                  offsetof(PRINTDLGA, hInstance) == 34 && offsetof(PRINTDLGA, hSetupTemplate) == 62,
              "PRINTDLGA fields");
// A settings block may end early, so its reader decides by offset which fields are present. The
// short-block test depends on these positions: a block of 46 bytes holds dmOrientation at 44 but
// stops before dmPaperSize.
static_assert(sizeof(DEVMODEA) == 156 && offsetof(DEVMODEA, dmFields) == 40 &&
                  offsetof(DEVMODEA, dmOrientation) == 44 && offsetof(DEVMODEA, dmPaperSize) == 46 &&
                  offsetof(DEVMODEA, dmPaperLength) == 48 && offsetof(DEVMODEA, dmPaperWidth) == 50 &&
                  offsetof(DEVMODEA, dmCopies) == 54 && offsetof(DEVMODEA, dmFormName) == 70 &&
                  offsetof(DEVMODEA, dmLogPixels) == 102,
              "DEVMODEA fields");
static_assert(sizeof(DOCINFOA) == 20 && offsetof(DOCINFOA, lpszOutput) == 8, "DOCINFOA fields");
static_assert(sizeof(DEVNAMES) == 8, "DEVNAMES");

// The two sections differ on purpose. Draft names no orientation, driver or port and so shows the
// fallbacks, while Office Laser sets each of them and is the default. Their order matters too,
// because the tests expect Draft at index 0 and Office Laser at index 1.
const char kPrinters[] =
    "; two printers\n"
    "[Draft]\n"
    "resolution=72\n"
    "papers=A4,Letter\n"
    "[Office Laser]\n"
    "default=1\n"
    "driver=laser\n"
    "port=LPT1:\n"
    "papers=A5\n"
    "resolution=100\n"
    "orientation=landscape\n";

class PrintTest : public ::testing::Test {
 protected:
  // Both folders are new for each test, so job numbers start at 1 and jobs.log starts out absent.
  // Queued answers and the UI log live outside the fixture and are cleared here, otherwise an
  // earlier test could answer this one's dialogs.
  void SetUp() override {
    setenv("ZELK_WINDIR", Windows.Path().c_str(), 1);
    setenv("ZELK_SPOOL", Spool.Path().c_str(), 1);
    Windows.Write("printers.ini", kPrinters);
    ZkClearAnswers();
    ZkClearUiLog();
  }
  void TearDown() override {
    unsetenv("ZELK_WINDIR");
    unsetenv("ZELK_SPOOL");
    ZkClearAnswers();
  }

  // Uses the usual two calls: the first has no buffer and only reports the size, the second fills
  // a buffer of that size. The first result goes unchecked because a list without printers may
  // need no bytes at all. Names are copied into strings before the buffer holding the records is
  // released.
  std::vector<std::string> Enumerated(DWORD flags, DWORD level) {
    DWORD needed = 0, count = 99;
    EnumPrintersA(flags, nullptr, level, nullptr, 0, &needed, &count);
    // With nothing to list, needed can be 0. One byte is still allocated so that data() gives a
    // real pointer for the second call.
    std::vector<BYTE> buffer(needed ? needed : 1);
    EXPECT_TRUE(EnumPrintersA(flags, nullptr, level, buffer.data(), needed, &needed, &count)) << level;
    std::vector<std::string> names;
    for (DWORD i = 0; i < count; ++i) {
      // The record size differs by level, so the cast has to match the level before indexing; a
      // wrong type would step to the wrong place from the second record on.
      switch (level) {
        case 1: names.push_back(reinterpret_cast<PRINTER_INFO_1A*>(buffer.data())[i].pName); break;
        case 2: names.push_back(reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())[i].pPrinterName); break;
        case 4: names.push_back(reinterpret_cast<PRINTER_INFO_4A*>(buffer.data())[i].pPrinterName); break;
        case 5: names.push_back(reinterpret_cast<PRINTER_INFO_5A*>(buffer.data())[i].pPrinterName); break;
      }
    }
    return names;
  }

  TempFolder Windows;
  TempFolder Spool;
};

const std::vector<std::string> kBoth = {"Draft", "Office Laser"};

TEST_F(PrintTest, EnumPrintersListsThePrintersAtEveryLevel) {
  // Both printers are local, so asking for connections must succeed with an empty list instead of
  // failing.
  for (DWORD level : {1u, 2u, 4u, 5u}) {
    EXPECT_EQ(kBoth, Enumerated(PRINTER_ENUM_LOCAL, level)) << level;
    EXPECT_EQ(std::vector<std::string>{"Office Laser"}, Enumerated(PRINTER_ENUM_DEFAULT, level)) << level;
    EXPECT_TRUE(Enumerated(PRINTER_ENUM_CONNECTIONS, level).empty()) << level;
  }
  DWORD needed = 0, count = 0;
  std::vector<BYTE> buffer(4096);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed, &count));
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  // Index 1 is Office Laser, the second section of the ini file. Its port, driver, paper and
  // orientation come from there, and its default=1 shows up as the extra attribute bit that Draft
  // lacks.
  EXPECT_STREQ("LPT1:", info[1].pPortName);
  EXPECT_STREQ("laser", info[1].pDriverName);
  EXPECT_EQ(DWORD(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT), info[1].Attributes);
  EXPECT_EQ(DWORD(PRINTER_ATTRIBUTE_LOCAL), info[0].Attributes);
  ASSERT_NE(nullptr, info[1].pDevMode);
  EXPECT_EQ(DMORIENT_LANDSCAPE, info[1].pDevMode->dmOrientation);
  EXPECT_EQ(DMPAPER_A5, info[1].pDevMode->dmPaperSize);
  // One byte short of what is needed: nothing is written.
  SetLastError(0);
  // The preceding successful call stored the exact size in needed although the buffer was larger,
  // so needed - 1 is the largest size that must still fail. The count has to drop from 2 to 0, so
  // that a caller ignoring the result walks no records.
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed - 1, &needed, &count));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(0u, count);
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 3, buffer.data(), DWORD(buffer.size()), &needed, &count));
  EXPECT_EQ(ERROR_INVALID_LEVEL, GetLastError());
}

TEST_F(PrintTest, WithoutPrintersTheListsAreEmptyAndThereIsNoDefault) {
  // Removing the file that SetUp wrote leaves a machine without printers. The later calls must
  // notice this, including CreateDCA for Draft, which works in the other tests.
  unlink((Windows / "printers.ini").c_str());
  for (DWORD level : {1u, 2u, 4u, 5u}) EXPECT_TRUE(Enumerated(PRINTER_ENUM_LOCAL, level).empty());
  char name[64];
  DWORD size = sizeof name;
  EXPECT_FALSE(GetDefaultPrinterA(name, &size));
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(DWORD(PDERR_NODEFAULTPRN), CommDlgExtendedError());
  EXPECT_EQ(0u, CreateDCA("zelk", "Draft", nullptr, nullptr));
}

TEST_F(PrintTest, OpenPrinterGetPrinterAndDocumentProperties) {
  HANDLE printer = 0;
  EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Nobody"), &printer, nullptr));
  // The lookup ignores case, but the record read back below carries the spelling of the ini
  // section, "Draft".
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("draft"), &printer, nullptr));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterA(printer, 2, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed));
  EXPECT_STREQ("Draft", reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->pPrinterName);
  // With mode 0 and no buffers the call returns the size of the settings block, not IDOK. Callers
  // use it to allocate.
  EXPECT_EQ(LONG(sizeof(DEVMODEA)), DocumentPropertiesA(0, printer, nullptr, nullptr, nullptr, 0));
  DEVMODEA dm{};
  ASSERT_EQ(IDOK, DocumentPropertiesA(0, printer, nullptr, &dm, nullptr, DM_OUT_BUFFER));
  EXPECT_STREQ("Draft", reinterpret_cast<const char*>(dm.dmDeviceName));
  EXPECT_EQ(156, dm.dmSize);
  EXPECT_EQ(DMORIENT_PORTRAIT, dm.dmOrientation);
  EXPECT_EQ(DMPAPER_A4, dm.dmPaperSize);
  // Lengths are in tenths of a millimetre, so A4 is 2970 by 2100.
  EXPECT_EQ(2970, dm.dmPaperLength);
  EXPECT_EQ(2100, dm.dmPaperWidth);
  EXPECT_EQ(72, dm.dmPrintQuality);
  EXPECT_TRUE(dm.dmFields & DM_ORIENTATION);
  EXPECT_TRUE(dm.dmFields & DM_PAPERSIZE);
  // Only the fields named by dmFields change anything.
  struct Case {
    // Each row starts from Draft's own settings, A4 portrait. Explicit lengths win over a paper
    // number and turn dmPaperSize into 0, as the third and fourth rows show. Landscape leaves
    // length and width as they are: the first row still expects 2970 by 2100, since turning the
    // page is left to the DC.
    DWORD fields;
    short orientation, paper, length, width;
    short wantOrientation, wantPaper, wantLength, wantWidth;
  } cases[] = {
      {DM_ORIENTATION, DMORIENT_LANDSCAPE, DMPAPER_LETTER, 0, 0, DMORIENT_LANDSCAPE, DMPAPER_A4, 2970, 2100},
      {DM_PAPERSIZE, DMORIENT_LANDSCAPE, DMPAPER_LETTER, 0, 0, DMORIENT_PORTRAIT, DMPAPER_LETTER, 2794, 2159},
      {DM_PAPERLENGTH | DM_PAPERWIDTH, 0, 0, 1000, 500, DMORIENT_PORTRAIT, 0, 1000, 500},
      {DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 0, 0, 1000, 500, DMORIENT_PORTRAIT, 0, 1000, 500},
      {DM_PAPERSIZE, 0, 77, 0, 0, DMORIENT_PORTRAIT, DMPAPER_A4, 2970, 2100},  // an unknown paper
      {0, DMORIENT_LANDSCAPE, DMPAPER_LETTER, 1000, 500, DMORIENT_PORTRAIT, DMPAPER_A4, 2970, 2100},
  };
  for (const Case& c : cases) {
    // Copying dm keeps a valid dmSize and the printer's remaining settings, so a row differs from
    // them only in the fields set below.
    DEVMODEA in = dm;
    in.dmFields = c.fields;
    in.dmOrientation = c.orientation;
    in.dmPaperSize = c.paper;
    in.dmPaperLength = c.length;
    in.dmPaperWidth = c.width;
    DEVMODEA out{};
    ASSERT_EQ(IDOK, DocumentPropertiesA(0, printer, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER));
    EXPECT_EQ(c.wantOrientation, out.dmOrientation) << c.fields;
    EXPECT_EQ(c.wantPaper, out.dmPaperSize) << c.fields;
    EXPECT_EQ(c.wantLength, out.dmPaperLength) << c.fields;
    EXPECT_EQ(c.wantWidth, out.dmPaperWidth) << c.fields;
  }
  // The settings dialog takes the scripted answer; OK without one.
  ZkQueueBoxAnswer(IDCANCEL);
  // One answer is queued and this call uses it up. The next call finds the queue empty and gets
  // IDOK, whereas PrintDlgA with an empty queue cancels.
  EXPECT_EQ(IDCANCEL, DocumentPropertiesA(0, printer, nullptr, &dm, &dm, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_EQ(IDOK, DocumentPropertiesA(0, printer, nullptr, &dm, &dm, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_TRUE(ClosePrinter(printer));
  // Closing ends the handle's life, so a second close has to fail instead of reporting success.
  EXPECT_FALSE(ClosePrinter(printer));
}

TEST_F(PrintTest, PrintDlgReturnsTheDefaultOrTheScriptedChoice) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  ASSERT_TRUE(PrintDlgA(&pd));
  // The names, the settings and the DC all belong to the caller now. The test releases each of
  // them, the DC through DeleteDC and the blocks through GlobalFree.
  ASSERT_NE(0u, pd.hDevNames);
  ASSERT_NE(0u, pd.hDevMode);
  ASSERT_NE(0u, pd.hDC);
  auto* names = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
  const char* base = reinterpret_cast<const char*>(names);
  // The offsets count from the start of the DEVNAMES block, in characters, which for the ANSI form
  // are bytes.
  EXPECT_STREQ("laser", base + names->wDriverOffset);
  EXPECT_STREQ("Office Laser", base + names->wDeviceOffset);
  EXPECT_STREQ("LPT1:", base + names->wOutputOffset);
  EXPECT_EQ(DN_DEFAULTPRN, names->wDefault);
  GlobalUnlock(pd.hDevNames);
  // A5 landscape at 100 dpi: 210 x 148 mm.
  EXPECT_EQ(827, GetDeviceCaps(pd.hDC, HORZRES));
  EXPECT_EQ(583, GetDeviceCaps(pd.hDC, VERTRES));
  DeleteDC(pd.hDC);
  // The blocks are the dialog's to make.
  pd.Flags = PD_RETURNDEFAULT;
  // Both handles are still set from the first call. PD_RETURNDEFAULT requires them to be zero, so
  // this fails with an initialization error and not as a cancel.
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(DWORD(CDERR_INITIALIZATION), CommDlgExtendedError());
  // Without PD_RETURNDEFAULT the script answers: OK keeps the printer of
  // hDevNames, with its settings; no answer cancels.
  GlobalFree(pd.hDevNames);
  GlobalFree(pd.hDevMode);
  PRINTDLGA draft{};
  draft.lStructSize = sizeof draft;
  HANDLE printer = 0;
  // This only proves that Draft exists. The dialog learns about the printer from the names block
  // built below, not from this handle.
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Draft"), &printer, nullptr));
  ClosePrinter(printer);
  {
    std::vector<char> block(8 + 5 + 6 + 5, 0);
    // The header takes 8 bytes, so the driver starts at 8. "zelk" with its terminator takes 5,
    // putting the device at 13; "Draft" takes 6, putting the output at 19; "ZELK" takes 5 and ends
    // the block at 24, the size allocated above.
    DEVNAMES dn{8, 13, 19, 0};
    memcpy(block.data(), &dn, 8);
    memcpy(block.data() + 8, "zelk", 5);
    memcpy(block.data() + 13, "Draft", 6);
    memcpy(block.data() + 19, "ZELK", 5);
    // A movable block has no fixed address, so it must be locked to be written and unlocked
    // afterwards.
    draft.hDevNames = GlobalAlloc(GMEM_MOVEABLE, block.size());
    memcpy(GlobalLock(draft.hDevNames), block.data(), block.size());
    GlobalUnlock(draft.hDevNames);
  }
  draft.Flags = PD_RETURNDC;
  EXPECT_FALSE(PrintDlgA(&draft)) << "no answer: cancelled";
  // PrintDlgA returns FALSE both for a cancel and for an error; an extended error of 0 is what
  // tells the caller it was a cancel. The names block has to survive the cancel, since the next
  // call passes it again.
  EXPECT_EQ(0u, CommDlgExtendedError());
  ZkQueueBoxAnswer(IDOK);
  ASSERT_TRUE(PrintDlgA(&draft));
  // The default printer would give 827 here, so 595 shows that the names block was followed: 210
  // mm / 25.4 * 72 = 595.3.
  EXPECT_EQ(595, GetDeviceCaps(draft.hDC, HORZRES));  // A4 portrait at 72 dpi
  EXPECT_EQ(842, GetDeviceCaps(draft.hDC, VERTRES));
  DeleteDC(draft.hDC);
  GlobalFree(draft.hDevNames);
  GlobalFree(draft.hDevMode);
  char log[512] = {};
  ZkGetUiLog(log, sizeof log);
  // The style is the Flags value, PD_RETURNDC, and the answers are IDCANCEL (2) and IDOK (1). The
  // earlier PD_RETURNDEFAULT calls left no line, because they ask no one.
  EXPECT_STREQ("print style=0x00000100 answer=2\nprint style=0x00000100 answer=1\n", log);
  PRINTDLGA wrong{};
  wrong.lStructSize = 64;
  EXPECT_FALSE(PrintDlgA(&wrong));
  EXPECT_EQ(DWORD(CDERR_STRUCTSIZE), CommDlgExtendedError());
}

TEST_F(PrintTest, PageMetricsFollowPaperResolutionAndOrientation) {
  struct Case {
    const char* printer;
    // Pixels are millimetres / 25.4 * dpi, rounded: Letter is 215.9 mm wide, which gives 612
    // pixels at 72 dpi, and HORZSIZE rounds it to 216. Landscape swaps both the pixel and the
    // millimetre pairs. A fields value of 0 keeps the printer's own setup, which for Office Laser
    // is already landscape.
    DWORD fields;
    short orientation, paper;
    int horz, vert, horzMm, vertMm, dpi;
  } cases[] = {
      {"Draft", 0, 0, 0, 595, 842, 210, 297, 72},
      {"Draft", DM_ORIENTATION, DMORIENT_LANDSCAPE, 0, 842, 595, 297, 210, 72},
      {"Draft", DM_PAPERSIZE, 0, DMPAPER_LETTER, 612, 792, 216, 279, 72},
      {"Office Laser", 0, 0, 0, 827, 583, 210, 148, 100},
      {"Office Laser", DM_ORIENTATION, DMORIENT_PORTRAIT, 0, 583, 827, 148, 210, 100},
  };
  for (const Case& c : cases) {
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = c.fields;
    dm.dmOrientation = c.orientation;
    dm.dmPaperSize = c.paper;
    HDC dc = CreateDCA(nullptr, c.printer, nullptr, &dm);
    ASSERT_NE(0u, dc) << c.printer;
    EXPECT_EQ(c.horz, GetDeviceCaps(dc, HORZRES)) << c.printer << c.fields;
    EXPECT_EQ(c.vert, GetDeviceCaps(dc, VERTRES)) << c.printer << c.fields;
    // The physical page equals the printable area and the offsets are 0, so drawing at (0,0)
    // reaches the paper's corner.
    EXPECT_EQ(c.horz, GetDeviceCaps(dc, PHYSICALWIDTH));
    EXPECT_EQ(c.vert, GetDeviceCaps(dc, PHYSICALHEIGHT));
    EXPECT_EQ(0, GetDeviceCaps(dc, PHYSICALOFFSETX));
    EXPECT_EQ(0, GetDeviceCaps(dc, PHYSICALOFFSETY));
    EXPECT_EQ(c.dpi, GetDeviceCaps(dc, LOGPIXELSX));
    EXPECT_EQ(c.dpi, GetDeviceCaps(dc, LOGPIXELSY));
    EXPECT_EQ(c.horzMm, GetDeviceCaps(dc, HORZSIZE));
    EXPECT_EQ(c.vertMm, GetDeviceCaps(dc, VERTSIZE));
    EXPECT_EQ(DT_RASPRINTER, GetDeviceCaps(dc, TECHNOLOGY));
    EXPECT_EQ(DWORD(OBJ_DC), GetObjectType(dc));
    EXPECT_TRUE(DeleteDC(dc));
  }
  EXPECT_EQ(0u, CreateDCA("zelk", "Nobody", nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_PRINTER_NAME, GetLastError());
}

TEST_F(PrintTest, ShortSettingsBlocksAreReadNoFurtherThanTheyReach) {
  // A block that ends after the orientation: nothing past it is read (the
  // global block's end bounds the reader), and what it holds applies.
  const size_t size = offsetof(DEVMODEA, dmPaperSize);
  // The size is 46 bytes, the offset just after dmOrientation. The block is allocated at exactly
  // that size so that its end is known to the global heap.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(block));
  memset(dm, 0, size);
  dm->dmSize = WORD(size);
  // The flags claim paper fields that the block does not contain. Those must be ignored while the
  // orientation still applies, so the page stays A4 but is turned to 842 by 595.
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  HDC dc = CreateDCA(nullptr, "Draft", nullptr, dm);
  ASSERT_NE(0u, dc);
  EXPECT_EQ(842, GetDeviceCaps(dc, HORZRES));
  EXPECT_EQ(595, GetDeviceCaps(dc, VERTRES));
  // A bitmap cannot take the page's place.
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  // The page bitmap is what EndPage spools, so swapping it is refused. The bitmap was never
  // selected, and the test still has to delete it.
  EXPECT_EQ(0u, SelectObject(dc, bitmap));
  DeleteObject(bitmap);
  DeleteDC(dc);
  // A block shorter than its fields: the printer's own settings hold.
  dm->dmSize = 20;
  // dmFields sits at offset 40, beyond the declared 20 bytes. The landscape value is still in
  // memory, but dmSize rules it out, and the page is portrait again.
  dc = CreateDCA(nullptr, "Draft", nullptr, dm);
  EXPECT_EQ(595, GetDeviceCaps(dc, HORZRES));
  DeleteDC(dc);
  GlobalUnlock(block);
  GlobalFree(block);
}

// Several tests compare the result with an empty string to show that a file does not exist, so
// they rely on a missing file reading as empty.
std::string ReadText(const std::string& path) { return ReadFile(path); }

// Reads a little-endian value, as BMP headers store them: 842 is kept as 4A 03 00 00 and comes
// back as 0x4A + 3 * 256. The cast to uint8_t stops a byte of 0x80 or more from being
// sign-extended over the higher bits. The caller must make sure that four bytes exist at the
// offset.
uint32_t U32At(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

TEST_F(PrintTest, TwoPagesGiveOneJobLineAndTwoBmpsOfThePageSize) {
  HDC dc = CreateDCA("zelk", "Draft", nullptr, nullptr);
  ASSERT_NE(0u, dc);
  // The quotes in the name must come out escaped in the job log, where they would otherwise end
  // the document field early.
  DOCINFOA doc{sizeof doc, "Quarterly \"report\"", nullptr, nullptr, 0};
  int job = StartDocA(dc, &doc);
  ASSERT_EQ(1, job);
  EXPECT_EQ(SP_ERROR, EndPage(dc)) << "no page open";
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    // A red square at (10,10)-(20,20) on the first page only.
    if (page == 0) {
      // A COLORREF keeps red in its lowest byte, so 0x0000FF is red. The BMP stores blue first,
      // which is why the same pixel is expected as 00 00 FF further down.
      HBRUSH red = CreateSolidBrush(0x0000FF);
      RECT box{10, 10, 20, 20};
      FillRect(dc, &box, red);
      DeleteObject(red);
      EXPECT_EQ(0x0000FFu, GetPixel(dc, 10, 10));
    } else {
      EXPECT_EQ(0xFFFFFFu, GetPixel(dc, 10, 10)) << "each page starts white";
    }
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(SP_ERROR, EndDoc(dc));
  DeleteDC(dc);
  // The whole log is compared, so this also proves that two pages make one line and that nothing
  // is logged per page.
  EXPECT_EQ("job=1 printer=\"Draft\" document=\"Quarterly \\\"report\\\"\" pages=2 "
            "files=job1-page1.bmp,job1-page2.bmp\n",
            ReadText(Spool / "jobs.log"));
  for (const char* name : {"job1-page1.bmp", "job1-page2.bmp"}) {
    std::string bmp = ReadText(Spool / name);
    // BMP rows are padded to a multiple of four bytes: 595 * 3 = 1785 becomes 1788. With 842 rows
    // and 54 header bytes the file has 1505550 bytes.
    const size_t rowBytes = (595 * 3 + 3) & ~3u;
    ASSERT_EQ(54 + rowBytes * 842, bmp.size()) << name;
    EXPECT_EQ("BM", bmp.substr(0, 2));
    EXPECT_EQ(54u, U32At(bmp, 10));
    EXPECT_EQ(40u, U32At(bmp, 14));
    EXPECT_EQ(595u, U32At(bmp, 18));
    // A positive height means that rows are stored from the bottom up, which the row calculation
    // below depends on.
    EXPECT_EQ(842u, U32At(bmp, 22));
    EXPECT_EQ(24, bmp[28]);
    // Pixel (10,10) lies in stored row 842 - 1 - 10: blue, green, red bytes.
    size_t at = 54 + rowBytes * (842 - 1 - 10) + 3 * 10;
    bool first = std::string(name) == "job1-page1.bmp";
    // The length 3 is needed for the first string, because it begins with zero bytes and would
    // otherwise be built empty.
    EXPECT_EQ(first ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\xFF\xFF"), bmp.substr(at, 3)) << name;
  }
  // The next document is job 2, in the same log.
  dc = CreateDCA("zelk", "Office Laser", nullptr, nullptr);
  DOCINFOA second{sizeof second, "Empty", nullptr, nullptr, 0};
  // The number continues from the spool folder's first job although this is another DC on another
  // printer.
  EXPECT_EQ(2, StartDocA(dc, &second));
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::string log = ReadText(Spool / "jobs.log");
  EXPECT_NE(std::string::npos, log.find("job=2 printer=\"Office Laser\" document=\"Empty\" pages=0 files=\n"));
  EXPECT_EQ("", ReadText(Spool / "job2-page1.bmp")) << "an empty document leaves no page";
}

TEST_F(PrintTest, AbortedDocumentsLeaveNothingAndOutputFilesAreRefused) {
  HDC dc = CreateDCA("zelk", "Draft", nullptr, nullptr);
  DOCINFOA doc{sizeof doc, "Gone", nullptr, nullptr, 0};
  int job = StartDocA(dc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  // A page reaches the disk at EndPage, before the document ends, so AbortDoc has files to remove.
  // The log line is written only for a finished document, hence the empty log below.
  EXPECT_NE("", ReadText(Spool / "job1-page1.bmp"));
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_EQ("", ReadText(Spool / "job1-page1.bmp"));
  EXPECT_EQ("", ReadText(Spool / "jobs.log"));
  // A document open when its DC goes is aborted too.
  ASSERT_GT(StartDocA(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  DeleteDC(dc);
  EXPECT_EQ("", ReadText(Spool / "job1-page1.bmp"));
  dc = CreateDCA("zelk", "Draft", nullptr, nullptr);
  DOCINFOA toFile{sizeof toFile, "File", (Spool / "out.prn").c_str(), nullptr, 0};
  EXPECT_EQ(SP_ERROR, StartDocA(dc, &toFile));
  EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
  // A refused StartDocA leaves the DC without an open document, so a page cannot be started
  // either.
  EXPECT_EQ(SP_ERROR, StartPage(dc)) << "no document";
  HDC memory = CreateCompatibleDC(0);
  EXPECT_EQ(SP_ERROR, StartDocA(memory, &doc)) << "not a printer";
  DeleteDC(memory);
  DeleteDC(dc);
}

}  // namespace
