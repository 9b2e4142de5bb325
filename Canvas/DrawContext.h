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
// The metafile target (DrawContextMetaFile.cpp) records into an enhanced
// metafile DC opened over nothing or over any open context, whose state is
// saved and given back when the recording ends; GetDCType answers
// DC_METAFILE before any other kind while it records.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "BGColor.h"
#include "DrawContextID.h"
#include "DrawObjectWatch.h"
#include "FGColor.h"
#include "ZelkJoin.h"

class MBmp;
class MFont;
class MMetaFile;
class MPalette;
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

  // ---- the metafile target (DrawContextMetaFile.cpp)
  int OpenMetaFile(MMetaFile& target);
  int CloseMetaFile();
  BOOL Stretch(MMetaFile& metafile, const RECT& rect);
  BOOL Show(MMetaFile& metafile, int32_t x, int32_t y);
  BOOL Play(MMetaFile& metafile);
  MMetaFile* MetaFileTarget() const { return MetaTarget; }

 private:
  void MetaTargetGone(const MHandle* object);
  void ApplyMetaUnits();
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
};
