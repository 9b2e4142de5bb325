// The drawing context's targets and state: opening and closing the window
// and bitmap targets, the reset of the tools, logical units and clipping.
#include "DrawContext.h"

#include "MBmp.h"
#include "MFont.h"
#include "MPalette.h"
#include "Region.h"

namespace {

const RECT kEmptyRect = {0, 0, 0, 0};

}  // namespace

Canvas::Canvas(HWND window)
    : BitmapSavedLevel(0),
      PaintStruct(),
      Paint(nullptr),
      DeviceClient(kEmptyRect),
      Client(kEmptyRect),
      Window(window),
      DcWindow(0),
      DC(0),
      UnitSize(1.0),
      CurrentPen(&OwnPen),
      CurrentBrush(&OwnBrush),
      DefaultFont(nullptr),
      SelectedFont(nullptr),
      SelectedPalette(nullptr),
      OpenBitmap(nullptr),
      PreviousDC(0),
      SavedBitmap(0),
      SavedBrush(0),
      SavedPen(0),
      SavedFont(0),
      SavedBitmapPalette(0),
      SavedPalette(0),
      SavedTextColor(0),
      SavedBkMode(0),
      BitmapRop(SRCCOPY),
      Painting(false),
      FontSaved(false),
      LevelSaved(false),
      BrushSaved(false),
      PenSaved(false),
      TextColorSaved(false),
      BitmapOpen(false),
      BitmapPaletteSelected(false) {}

Canvas::Canvas(const Canvas& other) : Canvas(other.Window) { CopyClosedState(other); }

Canvas& Canvas::operator=(const Canvas& other) {
  if (this == &other) return *this;
  // The target closes first, because CopyClosedState deletes DefaultFont, which may still be
  // selected in DC.
  CloseDC();
  ZelkAss::operator=(other);
  Window = other.Window;
  CopyClosedState(other);
  return *this;
}

void Canvas::CopyClosedState(const Canvas& other) {
  UnitSize = other.UnitSize;
  BitmapRop = other.BitmapRop;
  OwnPen = other.OwnPen;
  OwnBrush = other.OwnBrush;
  delete DefaultFont;
  // The font is cloned, since each context deletes its own DefaultFont.
  DefaultFont = other.DefaultFont ? new MFont(*other.DefaultFont) : nullptr;
  Client = other.Client;
}

Canvas::~Canvas() {
  // CloseDC runs while the tools and DefaultFont still exist, since it takes them out of the
  // device context.
  CloseDC();
  UnwatchAllDrawObjects(this);
  delete DefaultFont;
  DefaultFont = nullptr;
}

// Gives 0 also for a window that has been destroyed; the callers then work on the screen or the
// desktop window instead.
HWND Canvas::DeviceWindow() const { return Window && IsWindow(Window) ? Window : 0; }

RECT Canvas::WindowClientArea() const {
  RECT area = kEmptyRect;
  HWND w = DeviceWindow();
  ::GetClientRect(w ? w : GetDesktopWindow(), &area);
  return area;
}

// ---- watching what the script owns

void Canvas::Rewatch(const MHandle* before, const MHandle* after) {
  if (before == after) return;
  // The own tools and DefaultFont belong to this context, so it needs no notice of their end; only
  // foreign objects are watched.
  auto own = [this](const MHandle* h) { return h == &OwnPen || h == &OwnBrush || h == DefaultFont; };
  if (before && !own(before)) UnwatchDrawObject(before, this);
  if (after && !own(after)) WatchDrawObject(after, this);
}

void Canvas::UseCurrentPen(FGColor* pen) {
  Rewatch(CurrentPen, pen);
  CurrentPen = pen;
}

void Canvas::UseCurrentBrush(BGColor* brush) {
  Rewatch(CurrentBrush, brush);
  CurrentBrush = brush;
}

void Canvas::DrawObjectGone(const MHandle* object) {
  // The object's own parts are gone: only its address is compared. Its
  // handle may still be selected; the drawing layer frees a deleted handle
  // only when no device context holds it any more, so putting the own tool
  // (or the saved handle) back here is what lets it go.
  MetaTargetGone(object);
  if (object == OpenBitmap) {
    // Cleared before closing, so that CloseMBmp does not call UnwatchDrawObject for the vanishing
    // bitmap.
    OpenBitmap = nullptr;
    CloseMBmp();
  }
  if (object == CurrentPen) {
    CurrentPen = &OwnPen;
    if (DC) SelectPen();
  }
  if (object == CurrentBrush) {
    CurrentBrush = &OwnBrush;
    if (DC) SelectBrush();
  }
  if (object == SelectedFont) {
    SelectedFont = nullptr;
    if (DC) {
      UnSelecMFont();
      if (DefaultFont) SelecMFont(DefaultFont);
    }
  }
  if (object == SelectedPalette) {
    SelectedPalette = nullptr;
    if (DC && SavedPalette) ::SelectPalette(DC, SavedPalette, FALSE);
    SavedPalette = 0;
  }
}

// ---- the window target

int Canvas::OpenDC(int force) {
  if (DC) CloseDC();
  HWND w = DeviceWindow();
  // BeginPaint is used only when the window has an update region and force is 0; Paint is then the
  // rectangle to repaint, otherwise the whole client area.
  if (!force && w && GetUpdateRect(w, nullptr, TRUE)) {
    Painting = true;
    DcWindow = w;
    DC = BeginPaint(w, &PaintStruct);
    Paint = &PaintStruct.rcPaint;
  } else {
    Painting = false;
    DcWindow = w;
    DC = ::GetDC(w);
    DeviceClient = WindowClientArea();
    Paint = &DeviceClient;
  }
  if (!DC) {
    Painting = false;
    Paint = nullptr;
    DeviceClient = kEmptyRect;
    return 0;
  }
  MakeDefaultFontIfNone();
  SelectOwnTools();
  return 1;
}

void Canvas::MakeDefaultFontIfNone() {
  // Wraps the font found in DC, so this must run before SelectOwnTools selects another.
  if (!DefaultFont && DC) DefaultFont = new MFont(static_cast<HFONT>(GetCurrentObject(DC, OBJ_FONT)));
}

void Canvas::SelectOwnTools() {
  if (DefaultFont) SelecMFont(DefaultFont);
  SelectObject(&OwnPen);
  SelectObject(&OwnBrush);
}

// Unwinds from the top: a recording, then a bitmap, then the printer or window target beneath. DC
// is tested again after the first two because closing a layer can leave no device context.
void Canvas::CloseDC() {
  if (!DC) return;
  if (MetaTarget) CloseMetaFile();
  if (!DC) return;  // the recording was opened over nothing
  if (BitmapOpen) CloseMBmp();
  if (!DC) return;  // the bitmap was opened over nothing
  if (PrinterTarget) {
    ClosePrinter();
    return;
  }
  ResetObjects();
  // BeginPaint has to be paired with EndPaint, and GetDC with ReleaseDC; Painting remembers which
  // one opened DC.
  if (Painting)
    EndPaint(DcWindow, &PaintStruct);
  else
    ReleaseDC(DcWindow, DC);
  DeviceClient = kEmptyRect;
  DC = 0;
  DcWindow = 0;
  Paint = nullptr;
  Painting = false;
  BitmapRop = SRCCOPY;
}

// Swaps the paint context for an ordinary one of the same window, so that drawing is no longer
// limited to the update region; any other target is left alone.
void Canvas::ResetDCA() {
  if (!DC || !Painting || BitmapOpen) return;
  // A saved level belongs to its own device context, so the state of the
  // paint context is carried over by selecting the same tools and settings
  // into the ordinary one.
  HGDIOBJ pen = GetCurrentObject(DC, OBJ_PEN);
  HGDIOBJ brush = GetCurrentObject(DC, OBJ_BRUSH);
  HGDIOBJ font = GetCurrentObject(DC, OBJ_FONT);
  COLORREF text = ::GetTextColor(DC);
  COLORREF back = GetBkColor(DC);
  int mode = GetBkMode(DC);
  int rop2 = GetROP2(DC);
  int graphics = GetGraphicsMode(DC);
  HDC paintDC = DC;
  // Give the paint context its original tools before it goes.
  if (PenSaved) ::SelectObject(paintDC, SavedPen);
  if (BrushSaved) ::SelectObject(paintDC, SavedBrush);
  if (FontSaved) ::SelectObject(paintDC, SavedFont);
  EndPaint(DcWindow, &PaintStruct);
  Painting = false;
  DC = ::GetDC(DcWindow);
  if (!DC) {
    Paint = nullptr;
    DeviceClient = kEmptyRect;
    return;
  }
  DeviceClient = WindowClientArea();
  Paint = &DeviceClient;
  HGDIOBJ oldPen = ::SelectObject(DC, pen);
  HGDIOBJ oldBrush = ::SelectObject(DC, brush);
  HGDIOBJ oldFont = ::SelectObject(DC, font);
  // The saved handles must now be the new context's originals, because ResetObjects will later
  // select them into it.
  if (PenSaved) SavedPen = oldPen;
  if (BrushSaved) SavedBrush = oldBrush;
  if (FontSaved) SavedFont = oldFont;
  ::SetTextColor(DC, text);
  ::SetBkColor(DC, back);
  ::SetBkMode(DC, mode);
  SetROP2(DC, rop2);
  SetGraphicsMode(DC, graphics);
}

int32_t Canvas::GetDCType() const {
  if (MetaTarget) return DRAW_DC_METAFILE;
  if (DC) return BitmapOpen ? DRAW_DC_BITMAP : PrinterTarget ? DRAW_DC_PRINTER : DRAW_DC_PAINT;
  return DRAW_DC_NONE;
}

// ---- the bitmap target

int Canvas::OpenMBmp(MBmp& bitmap) {
  if (!bitmap.IsHandle()) return 0;
  if (BitmapOpen) CloseMBmp();
  HDC base;
  if (DC) {
    // The tools go back before SaveDC, so the saved level, and with it the context after
    // CloseMBmp, holds the original tools.
    ResetObjects();
    BitmapSavedLevel = SaveDC(DC);
    LevelSaved = true;
    base = DC;
  } else {
    // With nothing open, a context is borrowed as the base of the memory one; LevelSaved stays
    // false, which tells CloseMBmp to release it.
    DcWindow = DeviceWindow();
    base = ::GetDC(DcWindow);
    if (!base) return 0;
  }
  HDC memory = CreateCompatibleDC(base);
  if (!memory) {
    if (LevelSaved) {
      RestoreDC(base, BitmapSavedLevel);
      LevelSaved = false;
    } else {
      ReleaseDC(DcWindow, base);
      DcWindow = 0;
    }
    return 0;
  }
  PreviousDC = base;
  DC = memory;
  BitmapPaletteSelected = false;
  if (HPALETTE palette = bitmap.GetPalette()) {
    BitmapPaletteSelected = true;
    // A 16-colour palette is not selected itself; the stock default palette takes its place.
    const MPalette* object = bitmap.Palette();
    HPALETTE chosen =
        object && object->GetNumColors() == 16 ? static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)) : palette;
    SavedBitmapPalette = ::SelectPalette(DC, chosen, FALSE);
    RealizePalette(DC);
  }
  SavedBitmap = ::SelectObject(DC, bitmap.GetHandle());
  BitmapOpen = true;
  OpenBitmap = &bitmap;
  WatchDrawObject(&bitmap, this);
  Client = RECT{0, 0, bitmap.GetWidth(), bitmap.GetHeight()};
  if (!Paint) Paint = &DeviceClient;
  MakeDefaultFontIfNone();
  SelectOwnTools();
  return 1;
}

void Canvas::CloseMBmp() {
  if (!BitmapOpen) return;
  // A bitmap can be selected into only one device context at a time, so the original one goes back
  // before the memory context is deleted.
  ResetObjects();
  ::SelectObject(DC, SavedBitmap);
  SavedBitmap = 0;
  if (BitmapPaletteSelected) ::SelectPalette(DC, SavedBitmapPalette, FALSE);
  SavedBitmapPalette = 0;
  BitmapPaletteSelected = false;
  if (OpenBitmap) UnwatchDrawObject(OpenBitmap, this);
  OpenBitmap = nullptr;
  DeleteDC(DC);
  DC = PreviousDC;
  PreviousDC = 0;
  BitmapOpen = false;
  // Without a saved level the base context was borrowed by OpenMBmp and is released; otherwise the
  // earlier target becomes current again with its saved state.
  if (!LevelSaved) {
    ReleaseDC(DcWindow, DC);
    DC = 0;
    DcWindow = 0;
    Paint = nullptr;
    DeviceClient = kEmptyRect;
  } else {
    RestoreDC(DC, BitmapSavedLevel);
    LevelSaved = false;
  }
}

const RECT& Canvas::GetClientRect() {
  // Only the window's area is measured afresh, in logical units when DC is open; the other targets
  // keep the Client they already have.
  if (!BitmapOpen && !PrinterTarget && !MetaTarget) {
    Client = WindowClientArea();
    if (DC) DPtoLP(DC, reinterpret_cast<POINT*>(&Client), 2);
  }
  return Client;
}

// ---- tools back to the device context

void Canvas::ResetObjects() {
  if (!DC) return;
  if (BrushSaved) ::SelectObject(DC, SavedBrush);
  if (PenSaved) ::SelectObject(DC, SavedPen);
  if (TextColorSaved) ::SetTextColor(DC, SavedTextColor);
  if (FontSaved) ::SelectObject(DC, SavedFont);
  // Background modes are 1 and 2, so 0 can mean nothing saved; a text colour of 0 is black and
  // needs the flag TextColorSaved.
  if (SavedBkMode != 0) ::SetBkMode(DC, SavedBkMode);
  if (SelectedPalette && SavedPalette) ::SelectPalette(DC, SavedPalette, FALSE);
  Rewatch(SelectedPalette, nullptr);
  SelectedPalette = nullptr;
  Rewatch(SelectedFont, nullptr);
  SelectedFont = nullptr;
  SavedBrush = SavedPen = SavedFont = 0;
  SavedPalette = 0;
  SavedTextColor = 0;
  SavedBkMode = 0;
  BrushSaved = PenSaved = FontSaved = TextColorSaved = false;
  BitmapRop = SRCCOPY;
  UseCurrentPen(&OwnPen);
  UseCurrentBrush(&OwnBrush);
  OwnPen.Reset();
  OwnBrush.Reset();
}

void Canvas::ResetTools() {
  if (!DC) return;
  ResetObjects();
  SelectOwnTools();
}

// ---- logical units

void Canvas::SetLogicalUnitSize(double size) {
  // The size is kept even with no device context open. A recording, or a printer without a bitmap
  // over it, is scaled by its own method.
  UnitSize = size;
  if (!DC) return;
  if (MetaTarget) {
    ApplyMetaUnits();
    return;
  }
  if (PrinterTarget && !BitmapOpen) {
    SetPrinterUnitSize(size);
    return;
  }
  if (size == 1.0) {
    SetMapMode(DC, MM_TEXT);
    return;
  }
  RECT area = WindowClientArea();
  int32_t w = area.right - area.left;
  int32_t h = area.bottom - area.top;
  // The extents take effect only in a scalable mode, so this is set first. For size 2 and a client
  // area of 400 x 300, the window extent is 800 x 600 over a viewport of 400 x 300, making one
  // unit half a pixel.
  SetMapMode(DC, MM_ANISOTROPIC);
  if (SetWindowExtEx(DC, int32_t(w * size), int32_t(h * size), nullptr) && SetViewportExtEx(DC, w, h, nullptr)) {
    DPtoLP(DC, reinterpret_cast<POINT*>(&Client), 2);
    if (Paint) DPtoLP(DC, reinterpret_cast<POINT*>(Paint), 2);
  }
}

// ---- clipping

RECT Canvas::GetClipRect() const {
  RECT box = kEmptyRect;
  if (DC) GetClipBox(DC, &box);
  return box;
}

void Canvas::ClipRect(const RECT& rect) {
  if (!DC) return;
  // SelectClipRgn expects device units, so the logical corners are converted first.
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  LPtoDP(DC, corners, 2);
  HRGN region = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  if (!region) return;
  SelectClipRgn(DC, region);
  // SelectClipRgn works with a copy, so the region is deleted here.
  DeleteObject(region);
}

void Canvas::UnClip() {
  if (DC) SelectClipRgn(DC, 0);
}

void Canvas::ClipRegion(Region& region) {
  // The region is taken in device units, without the conversion ClipRect makes, and remains the
  // caller's.
  if (DC && region.HasRegion()) SelectClipRgn(DC, region.GetRegion());
}

void Canvas::ExcludeClipRect(const RECT& r) {
  // Takes logical units and narrows the clipping already in force, where ClipRect replaces it.
  if (DC) ::ExcludeClipRect(DC, r.left, r.top, r.right, r.bottom);
}

void Canvas::IntersectClipRect(const RECT& r) {
  if (DC) ::IntersectClipRect(DC, r.left, r.top, r.right, r.bottom);
}

bool Canvas::RectVisible(const RECT& r) const {
  // A coordinate of 32767 or more counts as not visible without asking GDI, so a rectangle of 0,
  // 0, 40000, 10 gives false.
  if (r.left >= 32767 || r.top >= 32767 || r.right >= 32767 || r.bottom >= 32767) return false;
  if (!DC) return false;
  return ::RectVisible(DC, &r) != 0;
}
