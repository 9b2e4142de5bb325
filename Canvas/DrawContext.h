// Canvas: the drawing context of the extension, bound to one window (or to
// the screen when it has none), which opens a device context of the drawing
// layer on a target, holds the tools selected into it and gives the device
// context back in the state it found it.
//
// Targets: the window (through BeginPaint while an update region waits and
// opening is not forced, else the window's ordinary device context) and a
// bitmap, opened over nothing or over an open window context (whose state
// is then saved with SaveDC and restored when the bitmap closes). The
// device context field is non-null exactly while a target is open; every
// drawing or tool operation does nothing while it is null.
//
// Tools: the current pen and brush are the context's own ones unless the
// script selected objects of its own; the selected font, the selected
// palette and the open bitmap also belong to the script. Every handle the
// context displaced in the device context is kept once (a "saved" handle
// with its flag) and put back by ResetObjects. The context does not own
// what the script selected or opened, and the script may destroy those
// objects at any time: so the context watches each of them
// (DrawObjectWatch.h), and a dying object makes it fall back to its own
// pen, brush or default font, put the saved palette back, or close the
// bitmap target, before the object's memory goes.
//
// The printer target (DrawContextPrinter.cpp): the context's MPrinter,
// made at its first use and kept as long as the context, holds the chosen
// printer and its settings; while it is open its device context is the
// context's and GetDCType answers DC_PRINTER (DC_METAFILE while a recording
// runs over it).
//
// Text (DrawContextText.cpp) is written with the current font, text colour
// and background; boxed text is split into lines, laid out with the MAT_
// flags, turned with the font's angle and clipped to its box.
//
// The metafile target (DrawContextMetaFile.cpp) records into an enhanced
// metafile DC opened over nothing or over any open context, whose state is
// saved and given back when the recording ends; GetDCType answers
// DC_METAFILE before any other kind while it records.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BGColor.h"
#include "DrawContextID.h"
#include "DrawObjectWatch.h"
#include "FGColor.h"
#include "ZelkJoin.h"

class MBmp;
class MFont;
class MMetaFile;
class MPalette;
class MPrinter;
class Region;

// The target kinds GetDCType answers (the script constants DC_...).
enum : int32_t {
  DRAW_DC_NONE = 0,
  DRAW_DC_PAINT = 1,
  DRAW_DC_BITMAP = 2,
  DRAW_DC_PRINTER = 3,
  DRAW_DC_METAFILE = 4,
};

class Canvas : public ZelkAss, public DrawContextID, public DrawObjectWatcher {
 public:
  // A closed context for the window (0: the screen): own pen black, width
  // 1, solid; own brush solid white; unit size 1.0; raster op SRCCOPY.
  explicit Canvas(HWND window = 0);
  // Copies what a closed context holds (window, unit size, bitmap raster
  // operation, own pen and brush, a font of its own like the default
  // font); the copy is closed and selects nothing of the source's, so the
  // two never give back or delete the same device context or object.
  Canvas(const Canvas& other);
  Canvas& operator=(const Canvas& other);
  ~Canvas() override;

  HDC CurrentDC() const override { return DC; }

  // ---- targets and state
  int OpenDC(int force);
  void CloseDC();
  void ResetDCA();
  int32_t GetDCType() const;
  int OpenMBmp(MBmp& bitmap);
  void CloseMBmp();
  const RECT& GetClientRect();
  const RECT* PaintRect() const { return Paint; }
  HDC GetDC() const { return DC; }
  HWND GetWND() const { return Window; }
  bool IsDC() const { return DC != 0; }
  bool IsWnd() const { return Window != 0; }
  bool IsBitmapOpen() const { return BitmapOpen; }
  void ResetTools();
  void SetLogicalUnitSize(double size);
  double GetLogicalUnitSize() const { return UnitSize; }

  // ---- clipping
  RECT GetClipRect() const;
  void ClipRect(const RECT& rect);
  void UnClip();
  void ClipRegion(Region& region);
  void ExcludeClipRect(const RECT& rect);
  void IntersectClipRect(const RECT& rect);
  bool RectVisible(const RECT& rect) const;

  // ---- tools
  void SelectObject(MHandle* object);
  void UnSelectObject(MHandle* object);
  void SetFgColor(COLORREF color);
  void SetFgAttr(FG_ATTR style);
  void SetLineWidth(int32_t width);
  void SetPen(COLORREF color, int32_t width, FG_ATTR style);
  void SetBgColor(COLORREF color);
  void SetBgAttr(int32_t pattern);
  void SetBrush(COLORREF color, int32_t pattern);
  COLORREF GetFgColor() const { return CurrentPen->GetColor(); }
  FG_ATTR GetFgAttr() const { return CurrentPen->GetAttr(); }
  int32_t GetLineWidth() const { return CurrentPen->GetWidth(); }
  COLORREF GetBgColor() const { return CurrentBrush->GetColor(); }
  int32_t GetBgAttr() const { return CurrentBrush->GetAttr(); }
  void SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  void SetBkMode(int32_t mode);
  void SetBkColor(COLORREF color);
  void SetMFont(const char* name, int32_t size, int32_t attr, uint8_t charSet);
  void SetMFont(const char* name, int32_t size, int32_t attr, int32_t angle, uint8_t charSet);
  void ResetMFont();
  void ScaleFont(int32_t percent);
  const char* GetFontName() const;
  int32_t GetFontSize() const;
  int32_t GetFontAttr() const;
  int32_t GetFontAngle() const;
  int32_t GetFontCharSet() const;
  void ColorRasterOp(int32_t rop);
  int32_t GetColorRasterOp() const;
  void BitmapRasterOp(uint32_t rop) { BitmapRop = rop; }
  uint32_t GetBitmapRasterOp() const { return BitmapRop; }
  // The colour with the palette-relative bit while a palette is selected.
  COLORREF PaletteAware(COLORREF color) const { return SelectedPalette ? (color | 0x02000000u) : color; }
  bool HasSelectedPalette() const { return SelectedPalette != nullptr; }
  const MFont* SelectedMFont() const { return SelectedFont; }
  const FGColor* CurrentPenObject() const { return CurrentPen; }
  const BGColor* CurrentBrushObject() const { return CurrentBrush; }

  // ---- drawing (logical units; nothing while closed)
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Rect(int32_t l, int32_t t, int32_t r, int32_t b);
  void Rect(const RECT& r) { Rect(r.left, r.top, r.right, r.bottom); }
  void Bar(int32_t l, int32_t t, int32_t r, int32_t b);
  void Bar(const RECT& r) { Bar(r.left, r.top, r.right, r.bottom); }
  void BorderedBar(int32_t l, int32_t t, int32_t r, int32_t b);
  void BorderedBar(const RECT& r) { BorderedBar(r.left, r.top, r.right, r.bottom); }
  void Ellipse(const RECT& r);
  void FillEllipse(const RECT& r);
  void Arc(const RECT& r, const POINT& start, const POINT& end);
  void FillArc(const RECT& r, const POINT& start, const POINT& end);
  void FillChord(const RECT& r, const POINT& start, const POINT& end);
  void FillPolygon(const POINT* points, int32_t n);
  void PolyLine(const POINT* points, int32_t n);
  void SetPixel(int32_t x, int32_t y, COLORREF color);
  COLORREF GetPixel(int32_t x, int32_t y) const;
  void Line5D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF c1, COLORREF c2);
  void Fill(int32_t x, int32_t y, COLORREF color, int exact);
  void FillRegion(Region& region);
  void FrameRegion(Region& region);
  void PatBlt(const RECT& r, uint32_t rop);
  void Show(MBmp& bitmap, int32_t x, int32_t y, int background, RECT* source);
  void Show(MBmp& bitmap, const RECT& destination, int background, RECT* source);
  void Stretch(MBmp& bitmap, const RECT& destination, int background, RECT* source);

  // ---- text (logical units; nothing, or (0, 0, 0, 0), while closed)
  // The size (0, 0, width, height) of the first `length` characters (0, or
  // a length out of range, for the whole text) as DrawText measures them.
  RECT GetStringRect(const char* text, int32_t length);
  RECT GetWStringRect(const WCHAR* text, int32_t length);
  // The text at (x, y) with the text alignment of the device context;
  // length -1 (or any other out of range) for the whole text.
  void OutText(int32_t x, int32_t y, const char* text, int32_t length);
  void OutWText(int32_t x, int32_t y, const WCHAR* text, int32_t length);
  // The lines of the text in the box, aligned by the MAT_ flags and clipped
  // to the box; the clipping is given back afterwards.
  void OutTextExt(int32_t l, int32_t t, int32_t r, int32_t b, const char* text, int32_t flags);
  void OutTextExt(const RECT& box, const char* text, int32_t flags) {
    OutTextExt(box.left, box.top, box.right, box.bottom, text, flags);
  }
  void OutWTextExt(int32_t l, int32_t t, int32_t r, int32_t b, const WCHAR* text, int32_t flags);

  // ---- the printer target (DrawContextPrinter.cpp)
  // The current target closed, then the printer opened through the dialog
  // or the kept or default printer (the first form), or by name; the area
  // rectangle becomes the page. 1 when the printer is open.
  int OpenPrinter(int32_t orientation, bool dialog, HWND owner);
  int OpenPrinter(const char* name, int32_t orientation);
  // The tools taken out, the printer closed, the context left closed.
  void ClosePrinter();
  int StartPage();
  int EndPage();
  bool IsRunPage() const;
  int32_t GetPageOrient();
  bool SetupPage();
  void SetPageSize(int32_t width, int32_t length);
  // The printers as (name, is-default) pairs; `defaultKnown` false when the
  // default printer's name could not be read.
  std::vector<std::pair<std::string, bool>> ListPrinters(bool& defaultKnown);
  bool IsPrinting() const { return PrinterTarget; }
  MPrinter& Printer();

  // ---- the metafile target (DrawContextMetaFile.cpp)
  int OpenMetaFile(MMetaFile& target);
  int CloseMetaFile();
  BOOL Stretch(MMetaFile& metafile, const RECT& rect);
  BOOL Show(MMetaFile& metafile, int32_t x, int32_t y);
  BOOL Play(MMetaFile& metafile);
  MMetaFile* MetaFileTarget() const { return MetaTarget; }

 private:
  template <class Ch>
  friend struct CanvasTextForm;
  // Opens the printer target on the open printer's device context.
  void UsePrinterDC(bool makeFont);
  // Logical units on the printer: the printer's page becomes the area.
  void SetPrinterUnitSize(double size);
  // Shows a bitmap on the printer as a packed device-independent bitmap.
  void DispMF(MBmp& bitmap, const RECT& destination, const RECT& source, bool stretching);
  struct PrinterDeleter {
    void operator()(MPrinter* printer) const;
  };
  template <class Ch>
  void OutBoxedText(int32_t l, int32_t t, int32_t r, int32_t b, const Ch* text, int32_t flags);
  template <class Ch>
  void PutLines(int32_t l, int32_t t, int32_t r, int32_t b, const Ch* const* lines, int32_t n, int32_t flags);
  void MetaTargetGone(const MHandle* object);
  void ApplyMetaUnits();
  void ReturnToPreviousDC();
  MMetaFile* MetaTarget = nullptr;  // the metafile being recorded (watched); null when none
  int32_t MetaSavedLevel = 0;       // SaveDC level of the context the recording was opened over
  HDC MetaPreviousDC = 0;           // that context; 0 when none was open
  RECT MetaPreviousClient = {0, 0, 0, 0};  // its client rectangle, given back with it

  void DrawObjectGone(const MHandle* object) override;
  // Changes a watched reference: unwatches the old object (unless it is
  // one of the context's own) and watches the new one.
  void Rewatch(const MHandle* before, const MHandle* after);
  void UseCurrentPen(FGColor* pen);
  void UseCurrentBrush(BGColor* brush);
  void ResetObjects();
  void SelectPen();
  void SelectBrush();
  void SelecMFont(MFont* font);
  void UnSelecMFont();
  void SelectOwnTools();
  void MakeDefaultFontIfNone();
  // The window whose device context and client area the context takes:
  // the window, or 0 (the screen) when the handle is not a window.
  HWND DeviceWindow() const;
  RECT WindowClientArea() const;
  void DispShow(MBmp& bitmap, const RECT& destination, int background, const RECT& source, bool stretching);
  void CopyClosedState(const Canvas& other);

  int32_t BitmapSavedLevel;   // SaveDC level of the window context a bitmap was opened over
  PAINTSTRUCT PaintStruct;    // filled while painting
  RECT* Paint;                // the update rectangle while painting, else DeviceClient while open; null closed
  RECT DeviceClient;          // the window's client area at OpenDC, device units; (0,0,0,0) closed
  RECT Client;                // what GetClientRect answers
  HWND Window;                // the window; 0 for the screen
  HWND DcWindow;              // the window whose DC is held (for ReleaseDC/EndPaint)
  HDC DC;                     // the open device context; 0 while closed
  double UnitSize;            // logical unit size, 1.0 by default
  FGColor* CurrentPen;        // OwnPen or a script pen (watched)
  BGColor* CurrentBrush;      // OwnBrush or a script brush (watched)
  MFont* DefaultFont;         // owned; made at the first opening or by SetMFont
  MFont* SelectedFont;        // in the DC now; DefaultFont or a script font (watched)
  MPalette* SelectedPalette;  // script palette (watched); null when none
  MBmp* OpenBitmap;           // the bitmap target (watched); null when none
  FGColor OwnPen;             // black, width 1, solid
  BGColor OwnBrush;           // solid white when made, solid black after a reset
  HDC PreviousDC;             // the window context kept while a bitmap is open
  HGDIOBJ SavedBitmap;        // the memory context's own bitmap
  HGDIOBJ SavedBrush, SavedPen, SavedFont;
  HPALETTE SavedBitmapPalette;  // the memory context's own palette
  HPALETTE SavedPalette;        // the context's own palette when a palette object was selected
  COLORREF SavedTextColor;
  int32_t SavedBkMode;        // 0 while not taken
  uint32_t BitmapRop;         // raster operation of bitmap display, SRCCOPY by default
  bool Painting;              // the context came from BeginPaint
  bool FontSaved, LevelSaved, BrushSaved, PenSaved, TextColorSaved, BitmapOpen, BitmapPaletteSelected;
  bool PrinterTarget = false;  // DC is the printer's device context
  std::unique_ptr<MPrinter, PrinterDeleter> PrinterObject;  // made at first use, kept with the context
};
