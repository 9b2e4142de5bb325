// Layer-internal: the device context record behind an HDC, for every module
// of the drawing layer that draws (blits here, lines, shapes and regions in
// their own files).
//
// A DC is a kind (memory, screen information; window and printer DCs come
// with their layers), a current state and the stack of states SaveDC pushed.
// The state holds shared references to the selected objects, so an object
// stays alive while any state holds it; DeleteObject of such an object only
// marks it (GdiObject::deletePending) and the handle goes when the last
// state lets it go (ReleaseIfUnused).
//
// How to draw through a DC (all under GdiLock()):
//   DeviceContext* dc = ...; DrawTarget t;
//   if (!dc->GetTarget(&t)) return FALSE;         // nothing to draw on
//   POINT p = dc->ToDevice({x, y});               // logical -> device
//   uint32_t v = dc->PixelOf(dc->state.textColor); // a colour as a pixel value
//   if (t.InClip(p.x, p.y)) t.view.Put(p.x, p.y, Rop2(dc->state.rop2, v, t.view.Get(...)));
// Brush pixels at a device place come from BrushValueAt (pattern aligned to
// the brush origin, monochrome patterns in text and background colours).
// The clip is a Region in device pixels (SelectClipRgn, IntersectClipRect,
// ...), already cut to the target's bounds in DrawTarget::visible; the
// rasterisers draw through ViewCanvas and that region.
#ifndef ZELK_PLATFORM_SRC_GDI_DEVICECONTEXT_H
#define ZELK_PLATFORM_SRC_GDI_DEVICECONTEXT_H

#include <windows.h>

#include <memory>
#include <vector>

#include "GdiObjects.h"
#include "Raster.h"
#include "Region.h"

namespace zk {
namespace gdi {

class MetaRecorder;

enum class DcKind {
  Memory,      // CreateCompatibleDC: draws on the selected bitmap
  ScreenInfo,  // CreateDC("DISPLAY") / CreateIC: properties only, no pixels
  Window,      // GetDC, GetWindowDC, BeginPaint: a window's part of its top-level surface
  Screen,      // GetDC(0): the screen, each pixel that of the window shown there
  Printer,     // CreateDC of a printer: draws on its page (state.bitmap), see print/
  EnhMetaRecording,  // CreateEnhMetaFile: no pixels; the calls go to `recorder`
  MetaRecording,     // CreateMetaFile: likewise
};

// What a window DC (DcKind::Window or Screen) draws through; kept apart from
// DcState because SaveDC and RestoreDC do not touch it.
struct WindowDcLink {
  HWND window = 0;             // 0 for the screen DC
  DWORD flags = 0;             // DCX_* it was got with (DCX_WINDOW: the whole window)
  bool classDc = false;        // CS_OWNDC / CS_CLASSDC: lives as long as its window or class
  bool hasPaintClip = false;   // BeginPaint's update region is in force
  Region paintClip;            // that region, DC device pixels
  POINT origin{0, 0};          // DC device (0,0) on the surface, set by GetTarget
};

// Everything SaveDC saves.
struct DcState {
  std::shared_ptr<BitmapObject> bitmap;    // memory DCs: the selected bitmap
  std::shared_ptr<PenObject> pen;          // never null
  std::shared_ptr<BrushObject> brush;      // never null
  std::shared_ptr<FontObject> font;        // never null
  std::shared_ptr<PaletteObject> palette;  // never null (DEFAULT_PALETTE at first)
  COLORREF textColor = 0x000000;           // black
  COLORREF bkColor = 0xFFFFFF;             // white
  COLORREF dcBrushColor = 0xFFFFFF;        // colour of the DC_BRUSH stock brush
  COLORREF dcPenColor = 0x000000;          // colour of the DC_PEN stock pen
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int rop2 = R2_COPYPEN;                   // 1..16
  POINT brushOrigin{0, 0};                 // device units
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  int graphicsMode = GM_COMPATIBLE;
  int arcDirection = AD_COUNTERCLOCKWISE;
  POINT currentPosition{0, 0};             // logical units
  // Mapping: device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg.
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  // Clip region in device pixels; hasClip false means the whole target.
  bool hasClip = false;
  Region clip;
};

// What drawing on a DC reaches.
struct DrawTarget {
  BitmapObject* bitmap = nullptr;  // the pixels' owner
  PixelView view;                  // its pixels
  Region visible;                  // device pixels drawing may touch (inside the view)
  Region bounds;                   // the same before the DC's own clip region
  RECT clip{0, 0, 0, 0};           // the box around `visible`
  bool InClip(int x, int y) const {
    return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom &&
           (visible.IsRectangle() || visible.Contains(x, y));
  }
};

// The rasterisers' canvas over a pixel view.
class ViewCanvas : public raster::RasterCanvas {
 public:
  explicit ViewCanvas(const PixelView& v) : view_(v) {}
  int Width() const override { return view_.width; }
  int Height() const override { return view_.height; }
  uint32_t Get(int x, int y) const override { return view_.Get(x, y); }
  void Put(int x, int y, uint32_t value) override { view_.Put(x, y, value & view_.ValueMask()); }
  uint32_t ValueMask() const override { return view_.ValueMask(); }

 private:
  PixelView view_;
};

class DeviceContext : public KernelObject {
 public:
  explicit DeviceContext(DcKind k);
  ~DeviceContext() override;
  bool ClosesWithCloseHandle() const override { return false; }  // DeleteDC does

  DcKind kind;
  HDC handle = 0;
  DcState state;
  std::vector<DcState> saved;  // SaveDC levels 1..n
  WindowDcLink link;           // window and screen DCs only
  std::shared_ptr<MetaRecorder> recorder;  // recording DCs only (MetaRecording.h)

  // The pixels and clip of the DC; false when it has nothing to draw on.
  bool GetTarget(DrawTarget* out);
  // Logical -> device and back, with the current mapping. Window DCs place
  // their device pixels on the top-level surface (link.origin), so inside
  // the layer "device" means surface pixels there; LPtoDP, GetClipRgn and
  // SelectClipRgn convert at the edge.
  POINT ToDevice(POINT logical) const;
  POINT ToLogical(POINT device) const;
  // A colour (with its PALETTEINDEX / PALETTERGB flag) as a pixel value of
  // the DC's bitmap, and a pixel value as a colour.
  uint32_t PixelOf(COLORREF color);
  COLORREF ColorOfPixel(uint32_t value);
  // The rgb a colour stands for through the selected palette.
  uint32_t ResolveRgb(COLORREF color) const;
  // The brush's pixel value at device (x, y); *opaque false for the gaps of
  // a hatch in TRANSPARENT mode and for the null brush.
  uint32_t BrushValueAt(const BrushObject& brush, int x, int y, bool* opaque);
  // Whether any state of this DC holds the object.
  bool Holds(const GdiObject* object) const;
  // A window or the screen on the 8-bpp screen: its 32-bit surface shows
  // only the system palette's colours, as the display would.
  bool ShowsSystemPalette() const;
  // The value of an rgb colour on the DC's bitmap, as the display shows it.
  uint32_t ShownValueOfRgb(uint32_t rgb) const;
};

// The target of a window or screen DC (the window layer's part, in
// win/WindowDc.cpp): the top-level surface, the window's visible pixels,
// and the origin in dc.link. False when the window is gone.
bool WindowDcTarget(DeviceContext& dc, DrawTarget* out);
// Sets dc.link.origin to where its window lies on the surface now, so that
// ToDevice is right before GetTarget runs (the window layer's lock must not
// be held).
void RefreshWindowDcOrigin(DeviceContext& dc);
// Brings back to the windows what the screen DC drew on its composed image.
void FlushScreenDc();

// The DC an HDC names, or null (ERROR_INVALID_HANDLE set).
std::shared_ptr<DeviceContext> LookupDc(HDC hdc);
// Whether any DC but `except` holds the object (current or saved state).
bool AnyDcHolds(const GdiObject* object, const DeviceContext* except = nullptr);

// Binary raster operation r2 (R2_BLACK .. R2_WHITE) of pen P and
// destination D, on raw values.
inline uint32_t Rop2(int r2, uint32_t p, uint32_t d) {
  switch (r2) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(p | d);
    case R2_MASKNOTPEN: return ~p & d;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return p ^ d;
    case R2_NOTMASKPEN: return ~(p & d);
    case R2_MASKPEN: return p & d;
    case R2_NOTXORPEN: return ~(p ^ d);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return ~p | d;
    case R2_COPYPEN: return p;
    case R2_MERGEPENNOT: return p | ~d;
    case R2_MERGEPEN: return p | d;
    default: return ~0u;  // R2_WHITE
  }
}

// Ternary raster operation: the result bit for each bit of P, S, D is bit
// (P*4 + S*2 + D) of the operation's bits 16-23.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d);
inline bool RopUsesSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
inline bool RopUsesPattern(uint8_t code) { return (code >> 4) != (code & 0x0F); }

}  // namespace gdi
}  // namespace zk

#endif
