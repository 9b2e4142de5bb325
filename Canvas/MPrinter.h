// MPrinter: the printer of one drawing context, with the settings chosen for
// it, its device context, and the document and page being printed.
//
// The printer is remembered in one print-dialog record (the 66-byte packed
// PRINTDLGA) in a movable block of its own, zeroed when the object is made.
// The record keeps the chosen printer's settings (a movable DEVMODEA block)
// and its names (a movable DEVNAMES block: driver, printer and port) after
// the device context is closed, so that the next Open without a dialog
// takes the same printer with the same orientation and paper. The object's
// handle (kind TYPE_PRINTER) is the printer device context, null while no
// printer is open; the record's hDC is the same context.
//
// Logical units: once SetLogicalUnitSize(u) ran on an open context, one
// logical unit is u millimetres on paper through the isotropic mapping
// mode, with extents halved until both viewport extents fit 32767, and the
// page rectangle is the printable area in logical units. Documents are
// named "MPrinter = N", N counting the documents of this object from 1; a
// document begins with the first StartPage after Open and ends at Close or
// at SetPageSize.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "MHandle.h"

// The orientations of the script constants PR_...: 0 keeps the printer's.
enum : int32_t {
  PRN_DEFAULT = 0,
  PRN_PORTRAIT = 1,
  PRN_LANDSCAPE = 2,
};

class MPrinter : public MHandle {
 public:
  MPrinter();
  ~MPrinter() override;
  MPrinter(const MPrinter&) = delete;
  MPrinter& operator=(const MPrinter&) = delete;

  // Through the print dialog (shown with `dialog`, owned by `owner`) or the
  // printer kept on this object, else the default printer; an orientation
  // other than 0 is applied when no dialog is shown. 1 when a DC is open.
  int Open(int32_t orientation, bool dialog, HWND owner);
  // The printer of that name (letter case ignored) with the orientation;
  // the default printer in its own orientation when none has the name.
  int Open(const char* name, int32_t orientation);
  // A DC from the kept names and settings; 1 when made.
  int MakeDC(int32_t orientation);
  // The open DC replaced by a new one with the orientation.
  int RemakeDC(int32_t orientation);
  // Paper of `width` by `length` tenths of a millimetre from now on; an open
  // document is ended and the DC made anew. 0 when no printer was ever
  // chosen on this object.
  int SetPageSize(int32_t width, int32_t length);
  void SetLogicalUnitSize(double millimetres);
  int StartPage();
  int EndPage();
  void Close();
  // 1 portrait, 2 landscape; 0 when no printer can be found.
  int32_t GetPageOrient();
  // The printer's own settings dialog on the kept settings; true when confirmed.
  bool SetupPage();
  // The printers installed: local ones, then network connections, each with
  // whether it is the default printer. `defaultKnown` is false when the
  // default printer's name could not be read (nothing is then marked).
  std::vector<std::pair<std::string, bool>> ListPrinters(bool& defaultKnown);

  HDC GetDC() const { return static_cast<HDC>(Hnd); }
  bool IsOpen() const { return Hnd != 0; }
  bool IsPageOpen() const { return PageOpen; }
  bool IsDocumentOpen() const { return DocOpen; }
  int32_t DocumentNumber() const { return DocNumber; }
  const RECT& PageRect() const { return Page; }
  // The printer named in the kept names block; "" when none is kept.
  std::string PrinterName() const;
  // Whether settings and names are kept for the next Open.
  bool HasSettings() const;

 private:
  // Builds the settings and names blocks of a named printer; 1 when built.
  int BuildPrinterSettings(const char* name, int32_t orientation, HGLOBAL& settings, HGLOBAL& names);
  void ForgetSettings();
  void SetOpenDC(HDC dc);
  void ClearJobFlags();

  double UnitSize;             // millimetres per logical unit; 0 until set
  RECT Page;                   // printable area, device or (units set) logical units; empty when closed
  int PrevMapMode;             // the DC's mapping mode before units were set
  SIZE PrevViewportExt;        // the DC's viewport extent before units were set
  SIZE PrevWindowExt;          // the DC's window extent before units were set
  bool PageOpen;               // a page was started and not ended
  int32_t DocNumber;           // documents started on this object
  bool DocOpen;                // a document was started and not ended
  bool UnitsSet;               // logical units are set on the open DC
  HGLOBAL DialogData;          // movable block holding one PRINTDLGA
  bool PageSizeSet;            // SetPageSize was used: paper by width and length
};
