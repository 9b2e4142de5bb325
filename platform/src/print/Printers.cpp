// Printers from printers.ini, their settings blocks, the spooler's listing
// and printer handles, and the print dialog answered by the scripted
// answers.
#include "../win/CommonDialogError.h"
#include "PrinterDc.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "../HandleTable.h"
#include "../LastError.h"
#include "../memory/GlobalBlocks.h"
#include "../win/ScriptedAnswers.h"

namespace zk {
namespace print {
namespace {

// A bare name, which the profile functions look for in the Windows folder.
constexpr const char* kIniFile = "printers.ini";

struct PaperSize {
  const char* name;
  int number;   // DMPAPER_*
  int width10;  // tenths of a millimetre, portrait
  int length10;
};
// The lengths are copied into the short fields of DEVMODEA, so an added paper must stay below
// 32768 tenths of a millimetre. Lookups take the first match.
const PaperSize kPapers[] = {
    {"Letter", DMPAPER_LETTER, 2159, 2794}, {"Legal", DMPAPER_LEGAL, 2159, 3556},
    {"A3", DMPAPER_A3, 2970, 4200},         {"A4", DMPAPER_A4, 2100, 2970},
    {"A5", DMPAPER_A5, 1480, 2100},
};

// Null for a number outside the table. PrinterDevMode uses the result unchecked, so the numbers in
// Printer::papers must come from this table.
const PaperSize* PaperByNumber(int number) {
  for (const PaperSize& p : kPapers)
    if (p.number == number) return &p;
  return nullptr;
}

// Takes a name in any case or a whole decimal number: "a4" and "9" both find A4, while "9x" finds
// nothing.
const PaperSize* PaperByName(const std::string& name) {
  for (const PaperSize& p : kPapers)
    if (strcasecmp(p.name, name.c_str()) == 0) return &p;
  char* end = nullptr;
  long number = strtol(name.c_str(), &end, 10);
  // strtol also stops at the terminator for an empty text, so emptiness needs its own test.
  if (end && *end == 0 && !name.empty()) return PaperByNumber(int(number));
  return nullptr;
}

// The buffer holds 511 characters and the terminator; a longer value is cut there.
std::string Value(const std::string& section, const char* key, const char* fallback) {
  char buffer[512];
  GetPrivateProfileStringA(section.c_str(), key, fallback, buffer, sizeof buffer, kIniFile);
  return buffer;
}

std::string Trimmed(std::string s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  // A text of blanks alone finds no first character, and is answered as empty before b is used.
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Copies at most size - 1 bytes over a zeroed field, so the result is always terminated and a long
// name is cut. The size must be at least 1.
void CopyName(BYTE* to, size_t size, const std::string& name) {
  memset(to, 0, size);
  memcpy(to, name.data(), name.size() < size - 1 ? name.size() : size - 1);
}

DWORD& DialogError() { return zk::win::CommonDialogError(); }

// ---- Packing the spooler's records --------------------------------------
//
// Records first, then every string and settings block they point to, as the
// Windows spooler lays them out; the pointers are addresses in the buffer.
class Packer {
 public:
  // tail_ is the offset of the next free byte and starts just past the array of records. Given no
  // buffer, the packer merely counts.
  Packer(LPBYTE buffer, size_t size, size_t records) : buffer_(buffer), size_(size), tail_(records) {}
  size_t Needed() const { return tail_; }
  bool Fits() const { return buffer_ && tail_ <= size_; }
  LPSTR String(const std::string& s) {
    size_t at = tail_;
    // Advances even when the text does not fit, so Needed() ends up as the full size rather than
    // the point where room ran out.
    tail_ += s.size() + 1;
    if (!Fits()) return nullptr;
    memcpy(buffer_ + at, s.c_str(), s.size() + 1);
    return reinterpret_cast<LPSTR>(buffer_ + at);
  }
  LPDEVMODEA DevMode(const DEVMODEA& dm) {
    // Strings leave the tail at any offset, so the block is moved up to a multiple of 4: 45
    // becomes 48. Rounding the offset and not the address makes the sizing and the writing pass
    // agree on the total.
    tail_ = (tail_ + 3) & ~size_t(3);
    size_t at = tail_;
    tail_ += sizeof dm;
    if (!Fits()) return nullptr;
    memcpy(buffer_ + at, &dm, sizeof dm);
    return reinterpret_cast<LPDEVMODEA>(buffer_ + at);
  }

 private:
  LPBYTE buffer_;
  size_t size_;
  size_t tail_;
};

// 0 marks an unsupported level, and PackPrinters uses it as its test of the level.
size_t RecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1A);
    case 2: return sizeof(PRINTER_INFO_2A);
    case 4: return sizeof(PRINTER_INFO_4A);
    case 5: return sizeof(PRINTER_INFO_5A);
    default: return 0;
  }
}

DWORD Attributes(const Printer& p) {
  return PRINTER_ATTRIBUTE_LOCAL | (p.isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0);
}

// Writes record i of the level (when it fits) and counts its strings.
void PackRecord(const Printer& p, DWORD level, LPBYTE buffer, size_t i, Packer& pack) {
  // The record is assembled in a local and copied last, because its pointers are known only once
  // the strings are placed. In the sizing pass Fits() is false throughout, so the null record is
  // never written to. Both passes go through the same calls, which keeps the computed size and the
  // written layout in step; a new string belongs in this one place.
  bool fits = pack.Fits();
  LPBYTE record = buffer ? buffer + i * RecordSize(level) : nullptr;
  switch (level) {
    case 1: {
      PRINTER_INFO_1A r{};
      r.Flags = PRINTER_ENUM_ICON8;
      r.pDescription = pack.String(p.name + "," + p.driver + "," + p.port);
      r.pName = pack.String(p.name);
      r.pComment = pack.String("");
      if (fits && pack.Fits()) memcpy(record, &r, sizeof r);
      break;
    }
    case 2: {
      PRINTER_INFO_2A r{};
      DEVMODEA dm;
      PrinterDevMode(p, &dm);
      r.pServerName = nullptr;
      r.pPrinterName = pack.String(p.name);
      r.pShareName = pack.String("");
      r.pPortName = pack.String(p.port);
      r.pDriverName = pack.String(p.driver);
      r.pComment = pack.String("");
      r.pLocation = pack.String("");
      // The settings block sits among the strings, which is why DevMode has to align the tail
      // itself.
      r.pDevMode = pack.DevMode(dm);
      r.pSepFile = pack.String("");
      r.pPrintProcessor = pack.String("zelk");
      r.pDatatype = pack.String("RAW");
      r.pParameters = pack.String("");
      r.Attributes = Attributes(p);
      r.Priority = 1;
      if (fits && pack.Fits()) memcpy(record, &r, sizeof r);
      break;
    }
    case 4: {
      PRINTER_INFO_4A r{};
      r.pPrinterName = pack.String(p.name);
      r.Attributes = Attributes(p);
      if (fits && pack.Fits()) memcpy(record, &r, sizeof r);
      break;
    }
    case 5: {
      PRINTER_INFO_5A r{};
      r.pPrinterName = pack.String(p.name);
      r.pPortName = pack.String(p.port);
      r.Attributes = Attributes(p);
      // Both timeouts are in milliseconds: 15 and 45 seconds.
      r.DeviceNotSelectedTimeout = 15000;
      r.TransmissionRetryTimeout = 45000;
      if (fits && pack.Fits()) memcpy(record, &r, sizeof r);
      break;
    }
  }
}

// Packs the printers at the level: TRUE when they fit (the count in
// *returned), else FALSE with ERROR_INSUFFICIENT_BUFFER; *needed always.
BOOL PackPrinters(const std::vector<Printer>& printers, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                  LPDWORD returned) {
  // The level is checked before the pointers, so a bad level is reported even when needed is null.
  if (!RecordSize(level)) return Fail(ERROR_INVALID_LEVEL, FALSE);
  if (!needed) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // A first pass sizes everything; the second writes when it all fits.
  Packer sizing(nullptr, 0, printers.size() * RecordSize(level));
  for (size_t i = 0; i < printers.size(); ++i) PackRecord(printers[i], level, nullptr, i, sizing);
  *needed = DWORD(sizing.Needed());
  // Zeroed before the checks below, so a caller who ignores the FALSE does not walk over records
  // that were not written.
  if (returned) *returned = 0;
  // Nothing to list is a success with *needed 0, even without a buffer.
  if (printers.empty()) return TRUE;
  if (!buffer || size < sizing.Needed()) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  // The buffer is at least as large as the first pass asked for, so every string and record fits
  // this time.
  Packer pack(buffer, size, printers.size() * RecordSize(level));
  for (size_t i = 0; i < printers.size(); ++i) PackRecord(printers[i], level, buffer, i, pack);
  if (returned) *returned = DWORD(printers.size());
  return TRUE;
}

class PrinterHandle : public KernelObject {
 public:
  PrinterHandle() : KernelObject(HandleKind::Printer) {}
  bool ClosesWithCloseHandle() const override { return false; }  // ClosePrinter does
  std::string name;
};

std::shared_ptr<PrinterHandle> LookupPrinter(HANDLE handle) {
  auto printer = LookupHandleOf<PrinterHandle>(handle, HandleKind::Printer);
  if (!printer) SetLastError(ERROR_INVALID_HANDLE);
  return printer;
}

// ---- Global blocks of the print dialog ----------------------------------

HGLOBAL BlockOf(const void* bytes, size_t size) {
  // The caller owns the block and frees it with GlobalFree. It is left unlocked, so readers have
  // to lock it to get an address.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return 0;
  void* p = GlobalLock(block);
  memcpy(p, bytes, size);
  GlobalUnlock(block);
  return block;
}

// The strings follow the header and are addressed by their offset from the block's start. With the
// driver "zelk", the driver offset is 8, the header's size, and the device name starts at 8 + 5 =
// 13.
HGLOBAL DevNamesBlock(const Printer& p, bool isDefault) {
  std::vector<uint8_t> bytes(sizeof(DEVNAMES));
  DEVNAMES names{};
  auto add = [&](const std::string& s) {
    WORD at = WORD(bytes.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return at;
  };
  names.wDriverOffset = add(p.driver);
  names.wDeviceOffset = add(p.name);
  names.wOutputOffset = add(p.port);
  names.wDefault = isDefault ? DN_DEFAULTPRN : 0;
  // The header goes in last, when its offsets are known. data() is fetched only now because adding
  // strings may have moved the bytes.
  memcpy(bytes.data(), &names, sizeof names);
  return BlockOf(bytes.data(), bytes.size());
}

// The printer name a DEVNAMES block holds; false when the block is damaged
// (an offset past its end, a name without its end).
bool DeviceNameOf(HGLOBAL block, std::string* name) {
  size_t size = GlobalSize(block);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
  if (!p) return false;
  bool ok = false;
  if (size >= sizeof(DEVNAMES)) {
    DEVNAMES names;
    memcpy(&names, p, sizeof names);
    size_t at = names.wDeviceOffset;
    // The name has to start behind the header and inside the block.
    if (at >= sizeof(DEVNAMES) && at < size) {
      // The terminator is searched for within the block first; assign below stops at it and so
      // cannot run past the end.
      const void* end = memchr(p + at, 0, size - at);
      if (end) {
        name->assign(reinterpret_cast<const char*>(p + at));
        ok = true;
      }
    }
  }
  // Reached on every path that locked the block, damaged or not.
  GlobalUnlock(block);
  return ok;
}

// The settings a DEVMODE block holds, merged over the printer's own.
void SettingsOf(HGLOBAL block, const Printer& printer, DEVMODEA* out) {
  // The printer's own settings go in first, so no block, or one that cannot be locked, still
  // leaves a complete result.
  PrinterDevMode(printer, out);
  if (!block) return;
  size_t size = GlobalSize(block);
  const DEVMODEA* in = static_cast<const DEVMODEA*>(GlobalLock(block));
  if (!in) return;
  MergeDevMode(out, in, size);
  GlobalUnlock(block);
}

}  // namespace

std::vector<Printer> ReadPrinters() {
  std::vector<Printer> printers;
  std::vector<char> names(65536);
  // A null section asks for the names of the sections, one after another, each with its
  // terminator; an empty name ends the list.
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", names.data(), DWORD(names.size()), kIniFile);
  for (size_t at = 0; at < n && names[at];) {
    Printer p;
    p.name = names.data() + at;
    at += p.name.size() + 1;
    p.driver = Value(p.name, "driver", "zelk");
    p.port = Value(p.name, "port", "ZELK:");
    p.isDefault = GetPrivateProfileIntA(p.name.c_str(), "default", 0, kIniFile) != 0;
    int dpi = int(GetPrivateProfileIntA(p.name.c_str(), "resolution", 300, kIniFile));
    // A value out of range falls back to 300 instead of the nearest limit: 1200 gives 300, not
    // 600.
    p.dpi = dpi >= 72 && dpi <= 600 ? dpi : 300;
    p.orientation = strcasecmp(Value(p.name, "orientation", "portrait").c_str(), "landscape") == 0
                        ? DMORIENT_LANDSCAPE
                        : DMORIENT_PORTRAIT;
    std::string list = Value(p.name, "papers", "A4");
    // "A4, Letter" is cut into "A4" and " Letter", trimmed and looked up; from then becomes 11,
    // past the length of 10, and the loop ends. Unknown or empty entries are skipped, and repeated
    // ones stay.
    for (size_t from = 0; from <= list.size();) {
      size_t comma = list.find(',', from);
      if (comma == std::string::npos) comma = list.size();
      if (const PaperSize* paper = PaperByName(Trimmed(list.substr(from, comma - from))))
        p.papers.push_back(paper->number);
      from = comma + 1;
    }
    // papers is never empty after this, and PrinterDevMode relies on it when it takes the front
    // entry.
    if (p.papers.empty()) p.papers.push_back(DMPAPER_A4);
    printers.push_back(p);
  }
  // One default: the first marked, else the first printer.
  bool found = false;
  // Marks of 0, 1, 1 end as 0, 1, 0: a later mark is dropped once one has been found.
  for (Printer& p : printers) {
    if (p.isDefault && found) p.isDefault = false;
    found = found || p.isDefault;
  }
  if (!found && !printers.empty()) printers[0].isDefault = true;
  return printers;
}

// Reads the whole file again on each call. A null name finds nothing, and *out is written only on
// success.
bool FindPrinter(const char* name, Printer* out) {
  if (!name) return false;
  for (const Printer& p : ReadPrinters())
    if (strcasecmp(p.name.c_str(), name) == 0) {
      *out = p;
      return true;
    }
  return false;
}

// As ReadPrinters marks one printer whenever it finds any, false means that there are none.
bool DefaultPrinter(Printer* out) {
  for (const Printer& p : ReadPrinters())
    if (p.isDefault) {
      *out = p;
      return true;
    }
  return false;
}

// Fills a whole DEVMODEA that MergeDevMode then adjusts. The printer must come from ReadPrinters,
// which guarantees a first paper known to the table.
void PrinterDevMode(const Printer& printer, DEVMODEA* dm) {
  memset(dm, 0, sizeof *dm);
  CopyName(dm->dmDeviceName, sizeof dm->dmDeviceName, printer.name);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof *dm;
  // Names the fields given a value below; the zeroed rest stays undeclared.
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                 DM_PRINTQUALITY | DM_YRESOLUTION;
  dm->dmOrientation = short(printer.orientation);
  const PaperSize* paper = PaperByNumber(printer.papers.front());
  dm->dmPaperSize = short(paper->number);
  dm->dmPaperLength = short(paper->length10);
  dm->dmPaperWidth = short(paper->width10);
  dm->dmScale = 100;
  dm->dmCopies = 1;
  dm->dmPrintQuality = short(printer.dpi);
  dm->dmYResolution = short(printer.dpi);
}

// Takes over one field at a time, if its flag is set and its value is usable, and otherwise keeps
// what *out had. Print quality and resolution are not taken, so the printer's own stay.
void MergeDevMode(DEVMODEA* out, const DEVMODEA* in, size_t inSize) {
  if (!in) return;
  // Read no further than the caller's size, the block's own dmSize and the
  // global block holding it say.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(in);
  size_t size = GlobalBytesFrom(bytes, inSize);
  if (size > inSize) size = inSize;
  // dmSize lies before dmFields, so reaching this offset means it can be read.
  if (size < offsetof(DEVMODEA, dmFields)) return;
  WORD declared;
  memcpy(&declared, bytes + offsetof(DEVMODEA, dmSize), sizeof declared);
  // dmSize can only lower the limit. A 0 there is ignored rather than taken as an empty block.
  if (declared && declared < size) size = declared;
  DEVMODEA copy{};
  if (size > sizeof copy) size = sizeof copy;
  // Below this offset the flags or the orientation would be incomplete, so nothing is merged.
  if (size < offsetof(DEVMODEA, dmPaperSize)) return;
  memcpy(&copy, bytes, size);  // the fields past it read as 0: not set
  DWORD f = copy.dmFields;
  if ((f & DM_ORIENTATION) && (copy.dmOrientation == DMORIENT_PORTRAIT || copy.dmOrientation == DMORIENT_LANDSCAPE))
    out->dmOrientation = copy.dmOrientation;
  // A custom size needs both measures, each flagged and positive; one alone is ignored.
  bool custom = (f & DM_PAPERLENGTH) && (f & DM_PAPERWIDTH) && copy.dmPaperLength > 0 && copy.dmPaperWidth > 0;
  const PaperSize* paper = (f & DM_PAPERSIZE) ? PaperByNumber(copy.dmPaperSize) : nullptr;
  // A known paper number wins over the measures: paper 9 sent with a length of 1000 and a width of
  // 500 still gives A4, 2970 by 2100. With an unknown number or none, the custom measures apply,
  // and without those the printer's paper stays.
  if (paper && !(custom && copy.dmPaperSize == 0)) {
    out->dmPaperSize = short(paper->number);
    out->dmPaperLength = short(paper->length10);
    out->dmPaperWidth = short(paper->width10);
  } else if (custom) {
    // 0 tells a later reader that the length and width count, not a paper number.
    out->dmPaperSize = 0;
    out->dmPaperLength = copy.dmPaperLength;
    out->dmPaperWidth = copy.dmPaperWidth;
  }
  if ((f & DM_SCALE) && copy.dmScale > 0) out->dmScale = copy.dmScale;
  if ((f & DM_COPIES) && copy.dmCopies > 0) out->dmCopies = copy.dmCopies;
}

// Null settings give the printer's own page. The resolution is taken from the printer whatever the
// settings say.
Page PageOf(const Printer& printer, const DEVMODEA* settings) {
  DEVMODEA dm;
  PrinterDevMode(printer, &dm);
  if (settings) MergeDevMode(&dm, settings, sizeof *settings);
  Page page;
  page.dpi = printer.dpi;
  page.orientation = dm.dmOrientation;
  bool landscape = dm.dmOrientation == DMORIENT_LANDSCAPE;
  // Length and width in the settings are always those of the upright sheet; landscape swaps them
  // here and nowhere else.
  page.width10 = landscape ? dm.dmPaperLength : dm.dmPaperWidth;
  page.height10 = landscape ? dm.dmPaperWidth : dm.dmPaperLength;
  // An inch is 254 tenths of a millimetre, and adding 127 rounds to the nearest pixel. A4 at 300
  // dpi: (2100 * 300 + 127) / 254 = 2480 across and (2970 * 300 + 127) / 254 = 3508 down.
  page.width = int((int64_t(page.width10) * page.dpi + 127) / 254);
  page.height = int((int64_t(page.height10) * page.dpi + 127) / 254);
  return page;
}

}  // namespace print
}  // namespace zk

using namespace zk;
using namespace zk::print;

extern "C" {

// PRINTER_ENUM_DEFAULT takes precedence over the other flags. Asking by name lists the printers
// only when the name is null or empty; other requests pack an empty list, which succeeds with a
// count of 0.
BOOL EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  std::vector<Printer> printers;
  // Only local printers exist: connections and the network list none.
  if (Flags & PRINTER_ENUM_DEFAULT) {
    Printer p;
    if (DefaultPrinter(&p)) printers.push_back(p);
  } else if ((Flags & PRINTER_ENUM_LOCAL) || ((Flags & PRINTER_ENUM_NAME) && (!Name || !*Name))) {
    printers = ReadPrinters();
  }
  return PackPrinters(printers, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}

BOOL OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA) {
  if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  *phPrinter = 0;
  Printer p;
  // A null name ends here too, since FindPrinter finds nothing for it.
  if (!FindPrinter(pPrinterName, &p)) return Fail(ERROR_INVALID_PRINTER_NAME, FALSE);
  auto handle = std::make_shared<PrinterHandle>();
  // The section's spelling is kept, not the caller's, which may differ in case.
  handle->name = p.name;
  *phPrinter = RegisterHandle(handle);
  return *phPrinter != 0;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  // Checks the kind of handle first, so that a handle to some other object is refused and not
  // unregistered.
  if (!LookupPrinter(hPrinter)) return FALSE;
  return UnregisterHandle(hPrinter);
}

BOOL GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return FALSE;
  Printer p;
  if (!FindPrinter(handle->name.c_str(), &p)) return Fail(ERROR_INVALID_PRINTER_NAME, FALSE);
  // A list of one goes through the same packing as EnumPrintersA, so the sizes and layout match.
  // The count is not wanted, hence the null.
  return PackPrinters({p}, Level, pPrinter, cbBuf, pcbNeeded, nullptr);
}

BOOL GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer) {
  if (!pcchBuffer) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Printer p;
  if (!DefaultPrinter(&p)) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
  // Counts the terminator: a name of 4 characters needs 5. *pcchBuffer receives this number both
  // when the buffer is too small and on success.
  DWORD needed = DWORD(p.name.size() + 1);
  if (!pszBuffer || *pcchBuffer < needed) {
    *pcchBuffer = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  memcpy(pszBuffer, p.name.c_str(), needed);
  *pcchBuffer = needed;
  return TRUE;
}

LONG DocumentPropertiesA(HWND, HANDLE hPrinter, LPSTR, PDEVMODEA pDevModeOutput, PDEVMODEA pDevModeInput,
                         DWORD fMode) {
  auto handle = LookupPrinter(hPrinter);
  if (!handle) return -1;
  Printer p;
  if (!FindPrinter(handle->name.c_str(), &p)) return Fail(ERROR_INVALID_PRINTER_NAME, LONG(-1));
  // Mode 0 asks how large a buffer to allocate; no settings are read or written.
  if (fMode == 0) return LONG(sizeof(DEVMODEA));
  DEVMODEA dm;
  PrinterDevMode(p, &dm);
  // The input is merged before the prompt and the output, so a call with both buffers returns the
  // printer's settings with the caller's changes in them.
  if ((fMode & DM_IN_BUFFER) && pDevModeInput) MergeDevMode(&dm, pDevModeInput, sizeof dm);
  LONG answer = IDOK;
  if (fMode & DM_IN_PROMPT) {
    // The printer's settings dialog, answered by the script (OK without one).
    win::ScriptedAnswer scripted;
    // Without a scripted answer the IDOK from above stands; an answer other than IDOK counts as
    // cancel.
    if (win::TakeScriptedAnswer(win::ScriptedKind::Box, &scripted)) answer = scripted.Value == IDOK ? IDOK : IDCANCEL;
    std::u16string text(p.name.begin(), p.name.end());
    win::LogUi("setup", u"Document Properties", text, fMode, int(answer));
  }
  // After a cancel the caller's output block is left as it was.
  if (answer == IDOK && (fMode & DM_OUT_BUFFER)) {
    if (!pDevModeOutput) return Fail(ERROR_INVALID_PARAMETER, LONG(-1));
    memcpy(pDevModeOutput, &dm, sizeof dm);
  }
  return answer;
}

// The caller's structure is changed only at the very end. Until then a failure frees what was made
// here and leaves the old blocks with the caller.
BOOL PrintDlgA(LPPRINTDLGA pd) {
  // Cleared first, because FALSE with an error of 0 is how the caller recognises a cancel.
  DialogError() = 0;
  if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
    DialogError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  Printer printer;
  bool returnDefault = (pd->Flags & PD_RETURNDEFAULT) != 0;
  if (returnDefault && (pd->hDevMode || pd->hDevNames)) {
    DialogError() = CDERR_INITIALIZATION;  // the blocks are the dialog's to make
    return FALSE;
  }
  std::string chosen;
  // A device block passed in decides the printer; without one the default printer is used.
  if (!returnDefault && pd->hDevNames) {
    if (!DeviceNameOf(pd->hDevNames, &chosen)) {
      DialogError() = CDERR_INITIALIZATION;
      return FALSE;
    }
    if (!FindPrinter(chosen.c_str(), &printer)) {
      DialogError() = PDERR_PRINTERNOTFOUND;
      return FALSE;
    }
  } else if (!DefaultPrinter(&printer)) {
    DialogError() = PDERR_NODEFAULTPRN;
    return FALSE;
  }
  if (!returnDefault) {
    // Starts as cancel, so with no scripted answer the dialog is cancelled, unlike the prompt of
    // DocumentPropertiesA.
    win::ScriptedAnswer scripted{win::ScriptedKind::Box, IDCANCEL};
    bool answered = win::TakeScriptedAnswer(win::ScriptedKind::Box, &scripted);
    int answer = answered && scripted.Value == IDOK ? IDOK : IDCANCEL;
    std::u16string text(printer.name.begin(), printer.name.end());
    win::LogUi("print", (pd->Flags & PD_PRINTSETUP) ? u"Print Setup" : u"Print", text, pd->Flags, answer);
    if (answer != IDOK) return FALSE;  // cancelled: CommDlgExtendedError answers 0
  }
  DEVMODEA dm;
  // Reads the caller's settings block, so it has to come before that block is freed below.
  SettingsOf(pd->hDevMode, printer, &dm);
  Printer fallback;
  bool isDefault = DefaultPrinter(&fallback) && fallback.name == printer.name;
  HGLOBAL devMode = BlockOf(&dm, sizeof dm);
  HGLOBAL devNames = DevNamesBlock(printer, isDefault);
  if (!devMode || !devNames) {
    // Either one may have succeeded alone, so they are released separately.
    if (devMode) GlobalFree(devMode);
    if (devNames) GlobalFree(devNames);
    DialogError() = CDERR_MEMALLOCFAILURE;
    return FALSE;
  }
  HDC dc = 0;
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    // The DC gets the merged settings, so its page agrees with the block handed back. PD_RETURNIC
    // is answered with the same kind of DC.
    dc = CreateDCA(printer.driver.c_str(), printer.name.c_str(), printer.port.c_str(), &dm);
    if (!dc) {
      GlobalFree(devMode);
      GlobalFree(devNames);
      DialogError() = PDERR_CREATEICFAILURE;
      return FALSE;
    }
  }
  // The old blocks are no longer needed and are replaced, so a handle the caller copied from the
  // structure earlier is no longer valid after success.
  if (pd->hDevMode) GlobalFree(pd->hDevMode);
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  pd->hDevMode = devMode;
  pd->hDevNames = devNames;
  pd->hDC = dc;
  if (pd->nCopies == 0) pd->nCopies = 1;
  return TRUE;
}


}  // extern "C"

extern "C" {

// Answers from the printer's own settings; the port and the DEVMODEA passed in are ignored. With a
// null output the list queries just return their count, so a caller can ask twice: once for the
// size, once for the data.
int DeviceCapabilitiesA(LPCSTR pDevice, LPCSTR, WORD fwCapability, LPSTR pOutput, const DEVMODEA*) {
  Printer printer;
  if (!pDevice || !FindPrinter(pDevice, &printer)) return Fail(ERROR_INVALID_PRINTER_NAME, -1);
  DEVMODEA dm;
  PrinterDevMode(printer, &dm);
  std::vector<const PaperSize*> papers;
  for (int number : printer.papers)
    if (const PaperSize* paper = PaperByNumber(number)) papers.push_back(paper);
  // At least 1, since ReadPrinters gives every printer a paper from the table; the extents below
  // rely on it.
  const int count = int(papers.size());
  BYTE* out = reinterpret_cast<BYTE*>(pOutput);
  switch (fwCapability) {
    case DC_FIELDS: return int(dm.dmFields);
    case DC_PAPERS:
      for (int i = 0; out && i < count; ++i) {
        // Entries are 2-byte WORDs, copied with memcpy because the output is a plain byte pointer
        // with no promised alignment.
        const WORD number = WORD(papers[size_t(i)]->number);
        memcpy(out + 2 * i, &number, 2);
      }
      return count;
    case DC_PAPERSIZE:
      for (int i = 0; out && i < count; ++i) {
        // Portrait measures in tenths of a millimetre, width in x and length in y.
        const POINT size{papers[size_t(i)]->width10, papers[size_t(i)]->length10};
        memcpy(out + sizeof(POINT) * size_t(i), &size, sizeof size);
      }
      return count;
    case DC_PAPERNAMES:
      // Names sit in fixed slots of 64 bytes, so the caller must provide 64 * count bytes.
      for (int i = 0; out && i < count; ++i) CopyName(out + 64 * i, 64, papers[size_t(i)]->name);
      return count;
    case DC_ENUMRESOLUTIONS:
      if (out) {
        // One resolution is a pair of LONGs, across and down.
        const LONG resolution[2] = {printer.dpi, printer.dpi};
        memcpy(out, resolution, sizeof resolution);
      }
      return 1;
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
      const bool least = fwCapability == DC_MINEXTENT;
      // Width and length are compared separately, so the result need not be a real paper: for
      // Letter and A4 the least is 2100 by 2794.
      int w = papers.front()->width10, l = papers.front()->length10;
      for (const PaperSize* p : papers) {
        w = least ? std::min(w, p->width10) : std::max(w, p->width10);
        l = least ? std::min(l, p->length10) : std::max(l, p->length10);
      }
      // The width goes in the low word and the length in the high one: A4 alone gives 0x0B9A0834,
      // from 2970 and 2100.
      return int(uint32_t(uint16_t(w)) | (uint32_t(uint16_t(l)) << 16));
    }
    case DC_BINS:
    case DC_BINNAMES: return 0;
    case DC_SIZE: return dm.dmSize;
    case DC_EXTRA: return dm.dmDriverExtra;
    case DC_VERSION: return dm.dmSpecVersion;
    case DC_DRIVER: return dm.dmDriverVersion;
    // Degrees by which landscape is turned from portrait.
    case DC_ORIENTATION: return 90;
    case DC_DUPLEX: return 0;
    case DC_COPIES: return 1;
    default: return Fail(ERROR_NOT_SUPPORTED, -1);
  }
}

}  // extern "C"
