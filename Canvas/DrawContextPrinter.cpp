// The printer target of the drawing context: opening the context on its
// printer, pages, paper size and units, closing, and bitmaps shown on the
// printer as device-independent pixels.
//
// While the printer is open the context's device context is the printer's
// and its area rectangle is the printer's page rectangle. The printer object
// is made at the first use and lives as long as the context, so the printer
// and settings chosen stay for the context's next print jobs.
#include <string.h>

#include "DrawContext.h"
#include "MBmp.h"
#include "MPalette.h"
#include "MPrinter.h"

namespace {

const RECT kEmptyRect = {0, 0, 0, 0};

}  // namespace

void Canvas::PrinterDeleter::operator()(MPrinter* printer) const { delete printer; }

MPrinter& Canvas::Printer() {
  if (!PrinterObject) PrinterObject.reset(new MPrinter());
  return *PrinterObject;
}

void Canvas::UsePrinterDC(bool makeFont) {
  MPrinter& printer = Printer();
  DC = printer.GetDC();
  PrinterTarget = true;
  DcWindow = 0;
  Painting = false;
  DeviceClient = printer.PageRect();
  Client = DeviceClient;
  Paint = &DeviceClient;
  if (makeFont) MakeDefaultFontIfNone();
  SelectOwnTools();
}

int Canvas::OpenPrinter(int32_t orientation, bool dialog, HWND owner) {
  CloseDC();
  if (!Printer().Open(orientation, dialog, owner)) return 0;
  UsePrinterDC(false);
  return 1;
}

int Canvas::OpenPrinter(const char* name, int32_t orientation) {
  CloseDC();
  if (!Printer().Open(name, orientation)) return 0;
  UsePrinterDC(true);
  return 1;
}

void Canvas::ClosePrinter() {
  if (!PrinterTarget) return;
  if (BitmapOpen) CloseMBmp();
  ResetObjects();
  Printer().Close();
  DC = 0;
  PrinterTarget = false;
  DeviceClient = kEmptyRect;
  Client = kEmptyRect;
  Paint = nullptr;
  BitmapRop = SRCCOPY;
}

int Canvas::StartPage() {
  if (!PrinterObject || !PrinterObject->IsOpen() || !DC) return 0;
  return PrinterObject->StartPage();
}

int Canvas::EndPage() {
  if (!PrinterObject || !PrinterObject->IsOpen() || !DC) return 0;
  return PrinterObject->EndPage();
}

bool Canvas::IsRunPage() const { return PrinterObject && PrinterObject->IsOpen() && PrinterObject->IsPageOpen(); }

int32_t Canvas::GetPageOrient() { return Printer().GetPageOrient(); }

bool Canvas::SetupPage() { return Printer().SetupPage(); }

std::vector<std::pair<std::string, bool>> Canvas::ListPrinters(bool& defaultKnown) {
  return Printer().ListPrinters(defaultKnown);
}

void Canvas::SetPageSize(int32_t width, int32_t length) {
  MPrinter& printer = Printer();
  if (!PrinterTarget) {
    printer.SetPageSize(width, length);
    return;
  }
  // The printer makes a new device context: the tools come out of the old
  // one first and go into the new one.
  if (BitmapOpen) CloseMBmp();
  ResetObjects();
  printer.SetPageSize(width, length);
  if (printer.IsOpen()) {
    UsePrinterDC(false);
    return;
  }
  DC = 0;
  PrinterTarget = false;
  DeviceClient = kEmptyRect;
  Client = kEmptyRect;
  Paint = nullptr;
}

void Canvas::SetPrinterUnitSize(double size) {
  MPrinter& printer = Printer();
  printer.SetLogicalUnitSize(size);
  DeviceClient = printer.PageRect();
  Client = DeviceClient;
}

void Canvas::DispMF(MBmp& bitmap, const RECT& to, const RECT& from, bool stretching) {
  const MPalette* object = bitmap.Palette();
  HPALETTE palette = bitmap.GetPalette();
  HGLOBAL dib = MBmp::BitmapToDIB(static_cast<HBITMAP>(bitmap.GetHandle()), palette, object && object->IsDef());
  if (!dib) return;
  const SIZE_T size = GlobalSize(dib);
  BYTE* block = static_cast<BYTE*>(GlobalLock(dib));
  if (!block || size < sizeof(BITMAPINFOHEADER)) {
    if (block) GlobalUnlock(dib);
    GlobalFree(dib);
    return;
  }
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(block);
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // The pixels follow the header's own colour table, whose size the header
  // gives (the palette object may hold fewer colours than the table).
  SIZE_T offset = header.biSize;
  if (header.biBitCount != 24) {
    SIZE_T colours = header.biClrUsed;
    if (!colours && header.biBitCount <= 8) colours = SIZE_T(1) << header.biBitCount;
    if (header.biCompression == BI_BITFIELDS) colours += 3;
    offset += 4 * colours;
    if (palette) {
      ::SelectPalette(DC, palette, FALSE);
      RealizePalette(DC);
    }
  }
  const int32_t rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  const SIZE_T stride = ((SIZE_T(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  if (offset <= size && stride * rows <= size - offset) {
    const int mode = SetStretchBltMode(DC, COLORONCOLOR);
    const int32_t w = from.right - from.left, h = from.bottom - from.top;
    const int32_t firstRow = rows - from.bottom;
    if (stretching)
      StretchDIBits(DC, to.left, to.top, to.right - to.left, to.bottom - to.top, from.left, firstRow, w, h,
                    block + offset, info, DIB_RGB_COLORS, BitmapRop);
    else
      StretchDIBits(DC, to.left, to.top, w, h, from.left, firstRow, w, h, block + offset, info, DIB_RGB_COLORS,
                    BitmapRop);
    SetStretchBltMode(DC, mode);
  }
  GlobalUnlock(dib);
  GlobalFree(dib);
}
