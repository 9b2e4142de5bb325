// The wide printing calls: the same printers, settings, dialog, documents
// and capabilities as the ANSI calls, with UTF-16 names, DEVMODEW blocks
// and wide records.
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

// Office Laser names no driver or port here, unlike in the ANSI tests, so the wide calls must
// report the fallbacks "zelk" and "ZELK:".
const char kPrinters[] =
    "[Draft]\n"
    "resolution=72\n"
    "papers=A4,Letter\n"
    "[Office Laser]\n"
    "default=1\n"
    "papers=A5\n"
    "resolution=100\n"
    "orientation=landscape\n";

class PrintWideTest : public ::testing::Test {
 protected:
  // The folders are fresh for each test, and leftover dialog answers are dropped so that only
  // answers queued by the test itself count.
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
  TempFolder Windows;
  TempFolder Spool;
};

// Building a string from a null pointer is undefined behaviour. The marker text turns a missing
// name into a readable mismatch instead of a crash.
std::u16string W(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

TEST_F(PrintWideTest, EnumAndGetPrinterGiveWideRecords) {
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  SetLastError(0);
  // One byte too few must fail as a whole: the count is reset to 0 and no partial list is
  // reported.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed - 1, &needed, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(W(info[0].pPrinterName), u"Draft");
  EXPECT_EQ(W(info[1].pPrinterName), u"Office Laser");
  EXPECT_EQ(W(info[1].pPortName), u"ZELK:");
  EXPECT_EQ(W(info[1].pDriverName), u"zelk");
  EXPECT_EQ(info[1].Attributes, DWORD(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT));
  ASSERT_NE(info[1].pDevMode, nullptr);
  // DEVMODEW is 64 bytes larger than the 156 of DEVMODEA, because its two 32-character name arrays
  // take two bytes per character.
  EXPECT_EQ(info[1].pDevMode->dmSize, 220);
  EXPECT_EQ(W(info[1].pDevMode->dmDeviceName), u"Office Laser");
  EXPECT_EQ(info[1].pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(info[1].pDevMode->dmPaperSize, DMPAPER_A5);
  // Every string and settings block lies inside the buffer.
  for (DWORD i = 0; i < count; ++i) {
    // The records hold pointers into the same buffer, so a caller may keep or free everything as
    // one block. For the settings the end is checked as well as the start.
    const BYTE* p = reinterpret_cast<const BYTE*>(info[i].pPrinterName);
    EXPECT_TRUE(p >= buffer.data() && p < buffer.data() + needed);
    const BYTE* d = reinterpret_cast<const BYTE*>(info[i].pDevMode);
    EXPECT_TRUE(d >= buffer.data() && d + sizeof(DEVMODEW) <= buffer.data() + needed);
  }
  for (DWORD level : {1u, 4u, 5u}) {
    // This call is expected to fail and only sets needed, which differs between levels because
    // their records do.
    EnumPrintersW(PRINTER_ENUM_DEFAULT, nullptr, level, nullptr, 0, &needed, &count);
    std::vector<BYTE> b(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_DEFAULT, nullptr, level, b.data(), needed, &needed, &count)) << level;
    ASSERT_EQ(count, 1u);
    // The name sits in a different record type at each level, so the cast must follow the level
    // that was asked for.
    LPCWSTR name = level == 1 ? reinterpret_cast<PRINTER_INFO_1W*>(b.data())->pName
                   : level == 4 ? reinterpret_cast<PRINTER_INFO_4W*>(b.data())->pPrinterName
                                : reinterpret_cast<PRINTER_INFO_5W*>(b.data())->pPrinterName;
    EXPECT_EQ(W(name), u"Office Laser") << level;
  }
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, buffer.data(), DWORD(buffer.size()), &needed, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));

  HANDLE printer = 0;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Nobody"), &printer, nullptr));
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"draft"), &printer, nullptr));
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> one(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, one.data(), needed, &needed));
  EXPECT_EQ(W(reinterpret_cast<PRINTER_INFO_2W*>(one.data())->pPrinterName), u"Draft");

  // Settings: 220 bytes; a landscape block in, landscape out.
  EXPECT_EQ(DocumentPropertiesW(0, printer, nullptr, nullptr, nullptr, 0), LONG(sizeof(DEVMODEW)));
  DEVMODEW dm{};
  ASSERT_EQ(DocumentPropertiesW(0, printer, nullptr, &dm, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(W(dm.dmDeviceName), u"Draft");
  EXPECT_EQ(dm.dmSize, 220);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
  DEVMODEW in{};
  // dmSize tells the reader how much of the block is filled in. Left at 0, the fields below would
  // count as lying outside it.
  in.dmSize = sizeof in;
  in.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  in.dmOrientation = DMORIENT_LANDSCAPE;
  in.dmPaperSize = DMPAPER_LETTER;
  DEVMODEW out{};
  ASSERT_EQ(DocumentPropertiesW(0, printer, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_LETTER);
  // The input gave no width, so 2159 was derived from the Letter paper number. It stays the
  // portrait width although the orientation is landscape.
  EXPECT_EQ(out.dmPaperWidth, 2159);
  ClosePrinter(printer);

  WCHAR name[64];
  // Sizes count characters including the terminator: "Office Laser" has 12, so 13 are needed. The
  // failing call reports that number, and the successful one returns it too.
  DWORD size = 3;
  EXPECT_FALSE(GetDefaultPrinterW(name, &size));
  EXPECT_EQ(size, 13u);
  size = 64;
  EXPECT_TRUE(GetDefaultPrinterW(name, &size));
  EXPECT_EQ(W(name), u"Office Laser");
  EXPECT_EQ(size, 13u);
}

TEST_F(PrintWideTest, DialogDocumentsAndCapabilities) {
  PRINTDLGW pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  ASSERT_TRUE(PrintDlgW(&pd));
  ASSERT_NE(pd.hDevNames, HGLOBAL(0));
  // The wide offsets count characters, not bytes, so they are added to a WCHAR pointer. Added to a
  // byte pointer they would reach only half as far.
  const WCHAR* names = static_cast<const WCHAR*>(GlobalLock(pd.hDevNames));
  const DEVNAMES* header = reinterpret_cast<const DEVNAMES*>(names);
  EXPECT_EQ(W(names + header->wDeviceOffset), u"Office Laser");
  EXPECT_EQ(W(names + header->wDriverOffset), u"zelk");
  EXPECT_EQ(W(names + header->wOutputOffset), u"ZELK:");
  EXPECT_EQ(header->wDefault, DN_DEFAULTPRN);
  GlobalUnlock(pd.hDevNames);
  const DEVMODEW* dm = static_cast<const DEVMODEW*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(dm->dmSize, 220);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(pd.hDevMode);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 827);  // A5 landscape at 100 dpi
  DeleteDC(pd.hDC);

  // The blocks go back in: the scripted OK keeps the printer they name.
  ZkQueueBoxAnswer(IDOK);
  // PD_RETURNDEFAULT has to go before the second call, since it does not allow blocks to be passed
  // in. The DC from the first call is already deleted, as hDC is about to be overwritten.
  pd.Flags = PD_RETURNDC;
  ASSERT_TRUE(PrintDlgW(&pd));
  EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 827);
  DeleteDC(pd.hDC);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  PRINTDLGW bad{};
  bad.lStructSize = 60;
  EXPECT_FALSE(PrintDlgW(&bad));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));

  // A DC from wide names and settings, a document with a wide name.
  DEVMODEW landscape{};
  landscape.dmSize = sizeof landscape;
  landscape.dmFields = DM_ORIENTATION;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  HDC dc = CreateDCW(nullptr, u"Draft", nullptr, &landscape);
  ASSERT_NE(dc, HDC(0));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 842);
  DEVMODEW portrait = landscape;
  portrait.dmOrientation = DMORIENT_PORTRAIT;
  // ResetDCW returns the same handle but gives it a new page: A4 at 72 dpi goes from 842 pixels
  // wide to 595. This happens before StartDocW, with no document open.
  EXPECT_EQ(ResetDCW(dc, &portrait), dc);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 595);
  // The name holds a character outside ASCII to test the conversion. The log stores U+00E9 as the
  // single byte E9, not as the two bytes of UTF-8.
  DOCINFOW doc{sizeof doc, u"wide \u00E9", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &doc);
  ASSERT_GT(job, 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  const std::string log = Spool.Read("jobs.log");
  EXPECT_NE(log.find("printer=\"Draft\" document=\"wide \xE9\" pages=1"), std::string::npos) << log;
  DOCINFOW toFile{sizeof toFile, u"x", u"/tmp/out.prn", nullptr, 0};
  EXPECT_EQ(StartDocW(dc, &toFile), SP_ERROR);

  WCHAR papers[2][64];
  // Each paper name fills a fixed slot of 64 characters, so the array needs one row per paper. The
  // return value is the number of papers, in the order of the ini file.
  EXPECT_EQ(DeviceCapabilitiesW(u"Draft", nullptr, DC_PAPERNAMES, papers[0], nullptr), 2);
  EXPECT_EQ(W(papers[0]), u"A4");
  EXPECT_EQ(W(papers[1]), u"Letter");
  WORD numbers[2] = {};
  // The output parameter is typed as a string for each capability, but DC_PAPERS writes 16-bit
  // numbers, hence the cast. The lower-case name shows that this lookup ignores case as well.
  EXPECT_EQ(DeviceCapabilitiesW(u"draft", nullptr, DC_PAPERS, reinterpret_cast<LPWSTR>(numbers), nullptr), 2);
  EXPECT_EQ(numbers[1], DMPAPER_LETTER);
  // An unknown printer gives -1, which keeps it apart from a count of 0.
  EXPECT_EQ(DeviceCapabilitiesW(u"Nobody", nullptr, DC_PAPERS, nullptr, nullptr), -1);
}

}  // namespace
