// Layer-internal: printers and printer DCs, for the drawing layer's DC calls
// (CreateDCA, GetDeviceCaps, DeleteDC) and the spooler calls.
//
// A printer is a section of printers.ini in the Windows folder, read anew
// by every call that needs it, so a test changes the printers by writing
// the file. A printer DC is a DeviceContext of kind Printer whose state
// bitmap is its page; the job it prints (document, pages written so far)
// is kept here, by HDC, under the printing lock. Lock order: the drawing
// lock (GdiLock) before the printing lock.
#ifndef ZELK_PLATFORM_SRC_PRINT_PRINTERDC_H
#define ZELK_PLATFORM_SRC_PRINT_PRINTERDC_H

#include <windows.h>

#include <string>
#include <vector>

#include "platform/winprint.h"

namespace zk {
namespace print {

struct Printer {
  std::string name;        // the section's name
  std::string driver;      // "driver=", else "zelk"
  std::string port;        // "port=", else "ZELK:"
  std::vector<int> papers; // DMPAPER_* numbers offered; the first is the default paper
  int dpi = 300;           // "resolution=", 72 to 600
  int orientation = DMORIENT_PORTRAIT;
  bool isDefault = false;  // "default=1", else the first printer
};

// Every printer, in the file's order; exactly one is the default when there
// are any.
std::vector<Printer> ReadPrinters();
// The printer of that name (without case); false when there is none.
bool FindPrinter(const char* name, Printer* out);
bool DefaultPrinter(Printer* out);

// The printer's own settings.
void PrinterDevMode(const Printer& printer, DEVMODEA* out);
// Copies the set fields of `in` (orientation, paper size, length, width,
// copies, scale) into `out`. `inSize` bounds what may be read of `in`.
void MergeDevMode(DEVMODEA* out, const DEVMODEA* in, size_t inSize);

// The page a printer DC draws on: paper in tenths of a millimetre and
// pixels at the printer's resolution, after the orientation.
struct Page {
  int dpi = 300;
  int orientation = DMORIENT_PORTRAIT;
  int width10 = 0;   // across, tenths of a millimetre
  int height10 = 0;  // down
  int width = 0;     // pixels
  int height = 0;
};
Page PageOf(const Printer& printer, const DEVMODEA* settings);

// The DC calls: CreateDCA of a printer's name (the device, else the
// driver), GetDeviceCaps (false: the screen's answer holds), DeleteDC
// (aborts an open document).
HDC CreatePrinterDc(LPCSTR driver, LPCSTR device, const void* devMode);
bool PrinterDeviceCaps(HDC hdc, int index, int* answer);
void ForgetPrinterDc(HDC hdc);

}  // namespace print
}  // namespace zk

#endif
