// Printer DCs: the page in memory, its metrics, and documents whose pages
// are written as 24-bit BMP files into the spool folder, one job-log line
// per document.
#include "PrinterDc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "../LastError.h"
#include "../gdi/DeviceContext.h"
#include "platform/windir.h"
#include "platform/winfileio.h"

namespace zk {
namespace print {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// One record per printer DC, from CreatePrinterDc to ForgetPrinterDc. StartDocA sets docOpen and
// StartPage sets pageOpen, so pageOpen implies docOpen. The sheet is shared with the DC's state,
// which is how drawing on the DC reaches the page written later.
struct PrinterDcRecord {
  std::string printer;
  Page page;
  std::shared_ptr<gdi::BitmapObject> sheet;  // the page drawn on
  bool docOpen = false;
  bool pageOpen = false;
  // 0 when no document is open. ReserveJob hands out numbers from 1 up, so 0 also serves as its
  // failure answer.
  int job = 0;
  std::string document;
  // The size also numbers the next page: with two names here, the next page is page 3.
  std::vector<std::string> files;  // pages written, names within the spool folder
};

// Not recursive, so code holding it must not call a function that takes it again. It is allocated
// once and never freed, so it still exists while static objects are destroyed at exit.
std::mutex& PrintLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
// Use only under PrintLock. Map nodes do not move, so adding another DC leaves pointers to
// existing records valid.
std::map<HDC, PrinterDcRecord>& Records() {
  static auto* records = new std::map<HDC, PrinterDcRecord>;
  return *records;
}

// The spool folder, ending in '/': ZELK_SPOOL, else the temporary folder.
std::string SpoolFolder() {
  // Worked out anew by every caller, while records keep bare file names. The variable therefore
  // has to stay the same from StartDocA to the end of the document, or the names would be looked
  // up in another folder.
  std::string folder;
  const char* spool = getenv("ZELK_SPOOL");
  if (spool && *spool) {
    folder = ZkNativePath(spool);
  } else {
    char temp[MAX_PATH];
    // GetTempPathA answers the needed size when the buffer is too small, so a result of sizeof
    // temp or more means temp holds no path.
    DWORD n = GetTempPathA(sizeof temp, temp);
    folder = n && n < sizeof temp ? temp : "/tmp/";
  }
  if (folder.empty() || folder.back() != '/') folder += '/';
  mkdir(folder.c_str(), 0700);  // a missing folder is made for the owner; an existing one stays
  return folder;
}

// Creates a new file for the owner only, never through a symbolic link and
// never over an existing file.
int CreateNew(const std::string& path) {
  // O_EXCL makes an existing name fail with EEXIST, and ReserveJob depends on that error to move
  // on to the next number.
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// write may take fewer bytes than asked or be interrupted by a signal, so the loop carries on from
// where it stopped. A result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const void* bytes, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (size) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

// Pages count from 1: job 3, page 1 is "job3-page1.bmp".
std::string PageFile(int job, size_t page) { return "job" + std::to_string(job) + "-page" + std::to_string(page) + ".bmp"; }

// A job number whose first page name is free, reserved by creating that
// file (empty until the page is written): the count of logged jobs plus one,
// or the next free one after it.
int ReserveJob(const std::string& folder) {
  // With four lines in the log the search starts at job 5; if job5-page1.bmp exists, it goes on to
  // 6. A log that cannot be opened counts as empty, so the first job is 1. EndDoc writes one line
  // per document, and Quoted keeps line breaks out of it.
  int lines = 0;
  if (FILE* log = fopen((folder + "jobs.log").c_str(), "rb")) {
    int c;
    while ((c = fgetc(log)) != EOF) lines += c == '\n';
    fclose(log);
  }
  for (int job = lines + 1; job < lines + 10000; ++job) {
    int fd = CreateNew(folder + PageFile(job, 1));
    if (fd >= 0) {
      // The empty file stays behind as the claim on the number, so another process looking for one
      // skips it.
      close(fd);
      return job;
    }
    // Another error, such as a folder that cannot be written, would meet the next numbers too, so
    // the search ends at once.
    if (errno != EEXIST) return 0;
  }
  return 0;
}

// Writes the page as a 24-bit bottom-up BMP into the (reserved or new) file.
bool WriteBmp(const std::string& path, bool reserved, gdi::BitmapObject& sheet) {
  // The reserved file must already exist, hence no O_CREAT; later pages must not exist yet.
  int fd = reserved ? open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC) : CreateNew(path);
  if (fd < 0) return false;
  const int w = sheet.width, h = sheet.height;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
  // 16.
  const size_t rowBytes = (size_t(w) * 3 + 3) & ~size_t(3);
  const uint32_t imageBytes = uint32_t(rowBytes * size_t(h));
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // A 24-bit image has no colour table, so the pixels follow the two headers directly.
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + imageBytes;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = w;
  // A positive height declares the bottom row first, which is why the loop below runs from h - 1
  // down to 0.
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = imageBytes;
  info.biXPelsPerMeter = info.biYPelsPerMeter = 0;
  bool ok = WriteAll(fd, &file, sizeof file) && WriteAll(fd, &info, sizeof info);
  gdi::PixelView view = sheet.View();
  // Starts as zeros; the pixel loop writes only the first 3 * w bytes, so the padding stays 0 in
  // every row.
  std::vector<uint8_t> row(rowBytes, 0);
  for (int y = h - 1; ok && y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      uint32_t rgb = sheet.RgbOfValue(view.Get(x, y));
      // BMP stores blue, green, red. A value of 0x112233 is written as 33 22 11.
      row[3 * x] = uint8_t(rgb);
      row[3 * x + 1] = uint8_t(rgb >> 8);
      row[3 * x + 2] = uint8_t(rgb >> 16);
    }
    ok = WriteAll(fd, row.data(), rowBytes);
  }
  // close comes first in the expression so that the descriptor is released even after a failed
  // write; an error reported by close also fails the page.
  ok = close(fd) == 0 && ok;
  return ok;
}

// Callers hold GdiLock. White is first turned into the sheet's own pixel value, since Put stores
// raw values.
void ClearSheet(gdi::BitmapObject& sheet) {
  gdi::PixelView view = sheet.View();
  uint32_t white = sheet.ValueOfRgb(0xFFFFFF);
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) view.Put(x, y, white);
}

// A text of the job log in quotes, with \" \\ \n \r escaped.
std::string Quoted(const std::string& s) {
  // Escaping the line breaks matters beyond readability: a raw newline in a document name would
  // make ReserveJob count one document twice.
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out + "\"";
}

// Must run before the record's files and job are cleared. Once page 1 is written its name is in
// files; before that, only the job number leads to the reserved file.
void RemoveFiles(const PrinterDcRecord& r) {
  std::string folder = SpoolFolder();
  for (const std::string& f : r.files) unlink((folder + f).c_str());
  if (r.files.empty() && r.job) unlink((folder + PageFile(r.job, 1)).c_str());  // the reservation
}

// The caller holds PrintLock, and the pointer is good only while it does, since ForgetPrinterDc
// may erase the record afterwards.
PrinterDcRecord* RecordOf(HDC hdc) {
  auto found = Records().find(hdc);
  if (found == Records().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &found->second;
}

}  // namespace

HDC CreatePrinterDc(LPCSTR driver, LPCSTR device, const void* devMode) {
  Printer printer;
  if (!FindPrinter(device ? device : driver, &printer)) return Fail(ERROR_INVALID_PRINTER_NAME, HDC(0));
  Page page = PageOf(printer, static_cast<const DEVMODEA*>(devMode));
  // Both sides are known to be positive when the product is formed, and 64 bits hold the product
  // of two ints without overflow.
  if (page.width <= 0 || page.height <= 0 || uint64_t(page.width) * uint64_t(page.height) > gdi::kMaxPixels)
    return Fail(ERROR_NOT_ENOUGH_MEMORY, HDC(0));
  Guard guard(gdi::GdiLock());
  auto sheet = gdi::MakeDeviceBitmap(page.width, page.height, 32);
  if (!sheet) return 0;
  ClearSheet(*sheet);
  auto dc = std::make_shared<gdi::DeviceContext>(gdi::DcKind::Printer);
  // The DC and the record share this one bitmap; ResetDCA has to replace it in both.
  dc->state.bitmap = sheet;
  dc->handle = RegisterHandle(dc);
  if (!dc->handle) return 0;
  // The record is added last, once there is a handle to key it by, so the earlier failures leave
  // nothing to undo.
  std::lock_guard<std::mutex> lock(PrintLock());
  PrinterDcRecord& r = Records()[dc->handle];
  r.printer = printer.name;
  r.page = page;
  r.sheet = sheet;
  return dc->handle;
}

// False also covers a DC without a record, with the last error set, and then *answer is left
// untouched.
bool PrinterDeviceCaps(HDC hdc, int index, int* answer) {
  std::lock_guard<std::mutex> lock(PrintLock());
  PrinterDcRecord* r = RecordOf(hdc);
  if (!r) return false;
  const Page& p = r->page;
  switch (index) {
    case TECHNOLOGY: *answer = DT_RASPRINTER; return true;
    // Rounds tenths to whole millimetres: Letter's 2159 gives 216.
    case HORZSIZE: *answer = (p.width10 + 5) / 10; return true;
    case VERTSIZE: *answer = (p.height10 + 5) / 10; return true;
    case HORZRES:
    case PHYSICALWIDTH: *answer = p.width; return true;
    case VERTRES:
    case PHYSICALHEIGHT: *answer = p.height; return true;
    case PHYSICALOFFSETX:
    // No unprintable margin, so the printable and the physical sizes above are the same numbers.
    case PHYSICALOFFSETY: *answer = 0; return true;
    case LOGPIXELSX:
    case LOGPIXELSY: *answer = p.dpi; return true;
    case BITSPIXEL: *answer = 32; return true;
    case PLANES: *answer = 1; return true;
    case NUMCOLORS: *answer = -1; return true;
    case SIZEPALETTE:
    case NUMRESERVED: *answer = 0; return true;
    case RASTERCAPS:
      *answer = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
      return true;
    default: return false;
  }
}

// Looks the handle up directly rather than through RecordOf, so a DC without a record is passed
// over without setting the last error.
void ForgetPrinterDc(HDC hdc) {
  std::lock_guard<std::mutex> lock(PrintLock());
  auto found = Records().find(hdc);
  if (found == Records().end()) return;
  if (found->second.docOpen) RemoveFiles(found->second);  // deleting the DC aborts its document
  Records().erase(found);
}

}  // namespace print
}  // namespace zk

using namespace zk;
using namespace zk::print;

extern "C" {

int StartDocA(HDC hdc, const DOCINFOA* lpdi) {
  if (!lpdi || lpdi->cbSize < int(sizeof(DOCINFOA))) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
  if (lpdi->lpszOutput) return Fail(ERROR_NOT_SUPPORTED, SP_ERROR);
  std::lock_guard<std::mutex> lock(PrintLock());
  PrinterDcRecord* r = RecordOf(hdc);
  if (!r) return SP_ERROR;
  if (r->docOpen) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
  // The number is reserved before the record changes, so a failure leaves the DC with no document
  // open.
  int job = ReserveJob(SpoolFolder());
  if (!job) return Fail(ERROR_ACCESS_DENIED, SP_ERROR);
  r->docOpen = true;
  r->pageOpen = false;
  r->job = job;
  r->document = lpdi->lpszDocName ? lpdi->lpszDocName : "";
  r->files.clear();
  return job;
}

int StartPage(HDC hdc) {
  Guard guard(zk::gdi::GdiLock());
  std::lock_guard<std::mutex> lock(PrintLock());
  PrinterDcRecord* r = RecordOf(hdc);
  if (!r) return SP_ERROR;
  if (!r->docOpen || r->pageOpen) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
  // Wipes the previous page, and also whatever was drawn before StartPage.
  ClearSheet(*r->sheet);
  r->pageOpen = true;
  return 1;
}

int EndPage(HDC hdc) {
  Guard guard(zk::gdi::GdiLock());
  std::lock_guard<std::mutex> lock(PrintLock());
  PrinterDcRecord* r = RecordOf(hdc);
  if (!r) return SP_ERROR;
  if (!r->pageOpen) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
  std::string name = PageFile(r->job, r->files.size() + 1);
  // The first page fills the reserved file and later ones create their own. If writing fails, the
  // name is not recorded and the page stays open.
  if (!WriteBmp(SpoolFolder() + name, r->files.empty(), *r->sheet)) return Fail(ERROR_WRITE_FAULT, SP_ERROR);
  r->files.push_back(name);
  r->pageOpen = false;
  return 1;
}

int EndDoc(HDC hdc) {
  Guard guard(zk::gdi::GdiLock());
  std::lock_guard<std::mutex> lock(PrintLock());
  PrinterDcRecord* r = RecordOf(hdc);
  if (!r) return SP_ERROR;
  if (!r->docOpen) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
  std::string folder = SpoolFolder();
  bool ok = true;
  if (r->pageOpen) {
    // A page still open is ended with the document.
    std::string name = PageFile(r->job, r->files.size() + 1);
    ok = WriteBmp(folder + name, r->files.empty(), *r->sheet);
    if (ok) r->files.push_back(name);
    r->pageOpen = false;
  }
  // A document without pages leaves no file but is still logged, with pages=0 and an empty files
  // list.
  if (r->files.empty()) unlink((folder + PageFile(r->job, 1)).c_str());  // the unused reservation
  std::string files;
  for (const std::string& f : r->files) files += (files.empty() ? "" : ",") + f;
  std::string line = "job=" + std::to_string(r->job) + " printer=" + Quoted(r->printer) +
                     " document=" + Quoted(r->document) + " pages=" + std::to_string(r->files.size()) +
                     " files=" + files + "\n";
  int fd = open((folder + "jobs.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  // ok stands last so that the log line is written even when the last page failed; the call then
  // still reports the failure.
  ok = fd >= 0 && WriteAll(fd, line.data(), line.size()) && ok;
  if (fd >= 0) ok = close(fd) == 0 && ok;
  // Closed whatever the outcome, so the DC can start another document after an error.
  r->docOpen = false;
  r->files.clear();
  r->job = 0;
  return ok ? 1 : Fail(ERROR_WRITE_FAULT, SP_ERROR);
}

// Changes the page but keeps the handle. A document may be open between pages; its following pages
// then take the new size. The new sheet is complete before the DC is touched, so a failure leaves
// the old page in place.
HDC ResetDCA(HDC hdc, const DEVMODEA* lpdm) {
  Guard guard(zk::gdi::GdiLock());
  auto dc = zk::gdi::LookupDc(hdc);
  if (!dc) return 0;
  // Only a printer's page takes new settings, and never in the middle of a page.
  if (dc->kind != zk::gdi::DcKind::Printer) return Fail(ERROR_INVALID_HANDLE, HDC(0));
  std::lock_guard<std::mutex> lock(PrintLock());
  PrinterDcRecord* r = RecordOf(hdc);
  if (!r) return 0;
  if (r->pageOpen) return Fail(ERROR_INVALID_PARAMETER, HDC(0));
  Printer printer;
  if (!FindPrinter(r->printer.c_str(), &printer)) return Fail(ERROR_INVALID_PRINTER_NAME, HDC(0));
  Page page = PageOf(printer, lpdm);
  if (page.width <= 0 || page.height <= 0 || uint64_t(page.width) * uint64_t(page.height) > gdi::kMaxPixels)
    return Fail(ERROR_NOT_ENOUGH_MEMORY, HDC(0));
  auto sheet = gdi::MakeDeviceBitmap(page.width, page.height, 32);
  if (!sheet) return 0;
  ClearSheet(*sheet);
  // Every state the DC keeps draws on the new page.
  if (dc->state.bitmap == r->sheet) dc->state.bitmap = sheet;
  // Without this, RestoreDC would bring back the old sheet, and later drawing would miss the page.
  // A state holding some other bitmap keeps it.
  for (gdi::DcState& saved : dc->saved)
    if (saved.bitmap == r->sheet) saved.bitmap = sheet;
  r->sheet = sheet;
  r->page = page;
  return hdc;
}

// Unlike EndDoc, writes no log line, and the DC stays usable for another StartDocA.
int AbortDoc(HDC hdc) {
  std::lock_guard<std::mutex> lock(PrintLock());
  PrinterDcRecord* r = RecordOf(hdc);
  if (!r) return SP_ERROR;
  if (!r->docOpen) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
  RemoveFiles(*r);
  r->docOpen = false;
  r->pageOpen = false;
  r->files.clear();
  r->job = 0;
  return 1;
}

}  // extern "C"
