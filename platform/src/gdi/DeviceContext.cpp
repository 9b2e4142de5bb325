// Device contexts: creation, the state and its stack, mapping modes, colours
// as pixel values, brush pixels and the screen's capabilities.
#include "DeviceContext.h"

#include <strings.h>

#include <set>

#include "../LastError.h"
#include "../print/PrinterDc.h"
#include "MetaRecording.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// Every DeviceContext in existence, entered by the constructor and removed by the destructor, for
// AnyDcHolds to search. The set is never destroyed, so a DC that dies during program exit can
// still remove itself.
std::set<const DeviceContext*>& LiveDcs() {
  static std::set<const DeviceContext*>* dcs = new std::set<const DeviceContext*>;
  return *dcs;
}

bool StateHolds(const DcState& s, const GdiObject* o) {
  return s.bitmap.get() == o || s.pen.get() == o || s.brush.get() == o || s.font.get() == o ||
         s.palette.get() == o;
}

// Lets every object of a state go that nothing else holds.
void ReleaseState(const DcState& s) {
  ReleaseIfUnused(s.bitmap);
  ReleaseIfUnused(s.pen);
  ReleaseIfUnused(s.brush);
  ReleaseIfUnused(s.font);
  ReleaseIfUnused(s.palette);
}

// (v * num) / den rounded half away from zero, kept in int range.
int ScaleRound(int64_t v, int64_t num, int64_t den) {
  // A zero extent reaches here as the denominator; the answer is 0 rather than a division fault.
  if (den == 0) return 0;
  int64_t p = v * num;
  bool negative = (p < 0) != (den < 0);
  // Working on magnitudes makes the rounding symmetric: -5 * 1 / 2 gives a = 5, d = 2, q = (5 + 1)
  // / 2 = 3 and so -3, just as 5 gives 3.
  int64_t a = p < 0 ? -p : p, d = den < 0 ? -den : den;
  int64_t q = (a + d / 2) / d;
  int64_t r = negative ? -q : q;
  if (r > INT32_MAX) return INT32_MAX;
  if (r < INT32_MIN) return INT32_MIN;
  return int(r);
}

// Saturates at the int limits instead of wrapping, so far-off coordinates stay on their own side
// of the origin.
int Clamp(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int(v);
}

// The hatch patterns, row by row from the brush origin, leftmost pixel in
// the top bit.
const uint8_t kHatches[6][8] = {
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                              // HS_HORIZONTAL
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},         // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},         // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},         // HS_BDIAGONAL
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},         // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},         // HS_DIAGCROSS
};

// Remainder in 0..n-1 for a positive n. The % operator keeps the sign of v, so -3 with n = 8 gives
// -3 and is moved up to 5; without that, pixels left of or above the brush origin would index
// before the pattern.
int Wrap(int v, int n) {
  int r = v % n;
  return r < 0 ? r + n : r;
}

}  // namespace

// Starts with the stock objects, so the pen, brush, font and palette are never null and users such
// as ResolveRgb dereference them unchecked. Only a memory DC gets a bitmap here; for other kinds
// it stays null until something sets it. The handle is filled in by the creator after
// registration.
DeviceContext::DeviceContext(DcKind k) : KernelObject(HandleKind::DC), kind(k) {
  state.pen = std::static_pointer_cast<PenObject>(StockObject(BLACK_PEN));
  state.brush = std::static_pointer_cast<BrushObject>(StockObject(WHITE_BRUSH));
  state.font = std::static_pointer_cast<FontObject>(StockObject(SYSTEM_FONT));
  state.palette = std::static_pointer_cast<PaletteObject>(StockObject(DEFAULT_PALETTE));
  if (kind == DcKind::Memory) state.bitmap = DefaultBitmap();
  LiveDcs().insert(this);
}

// Must leave the set, or AnyDcHolds would follow a dangling pointer.
DeviceContext::~DeviceContext() { LiveDcs().erase(this); }

// Saved levels count as well as the current state, since RestoreDC can bring their objects back
// into use.
bool DeviceContext::Holds(const GdiObject* object) const {
  if (StateHolds(state, object)) return true;
  for (const DcState& s : saved)
    if (StateHolds(s, object)) return true;
  return false;
}

bool AnyDcHolds(const GdiObject* object, const DeviceContext* except) {
  for (const DeviceContext* dc : LiveDcs())
    if (dc != except && dc->Holds(object)) return true;
  return false;
}

// Each lookup of a window DC also refreshes link.origin, so calls that only convert points, and
// never run GetTarget, still use the window's present place.
std::shared_ptr<DeviceContext> LookupDc(HDC hdc) {
  auto dc = LookupHandleOf<DeviceContext>(hdc, HandleKind::DC);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  // A window DC's device pixels follow its window about the surface.
  else if (dc->kind == DcKind::Window) RefreshWindowDcOrigin(*dc);
  return dc;
}

// Window and screen DCs get their surface and bounds from the window layer; memory and printer DCs
// use the selected bitmap, with its full size as bounds. Both paths then cut `visible` by the DC's
// clip and put the box around it in `clip`. The information and recording kinds have no pixels and
// yield false.
bool DeviceContext::GetTarget(DrawTarget* out) {
  if (kind == DcKind::Window || kind == DcKind::Screen) {
    if (!WindowDcTarget(*this, out)) return false;
    out->visible = out->bounds;
    if (state.hasClip) {
      // The clip region is kept in the DC's own device pixels.
      Region clip = state.clip;
      // The clip moves from DC pixels to surface pixels before it is intersected. If the move
      // fails, nothing is visible, which is preferred to drawing unclipped.
      if (clip.Offset(link.origin.x, link.origin.y)) out->visible &= clip;
      else out->visible = Region();
    }
    out->clip = out->visible.Box();
    return true;
  }
  if ((kind != DcKind::Memory && kind != DcKind::Printer) || !state.bitmap) return false;
  out->bitmap = state.bitmap.get();
  out->view = state.bitmap->View();
  RECT all{0, 0, out->view.width, out->view.height};
  out->visible = Region(all);
  out->bounds = out->visible;
  // No shift is needed here, as the device pixels of these DCs are the bitmap's own.
  if (state.hasClip) out->visible &= state.clip;
  out->clip = out->visible.Box();
  return true;
}

// Takes off the window origin, scales by viewport over window extent, then adds the viewport
// origin and the surface origin. With windowOrg 100, extents 254 and 96, viewportOrg 10 and no
// link origin, x = 354 becomes 254 * 96 / 254 + 10 = 106. The subtraction and additions run in 64
// bits and are clamped at the end.
POINT DeviceContext::ToDevice(POINT p) const {
  const DcState& s = state;
  return POINT{Clamp(int64_t(ScaleRound(int64_t(p.x) - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx)) +
                     s.viewportOrg.x + link.origin.x),
               Clamp(int64_t(ScaleRound(int64_t(p.y) - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy)) +
                     s.viewportOrg.y + link.origin.y)};
}

// Undoes ToDevice in reverse order, with the two extents swapped as factor and divisor. Rounding
// means a round trip need not return the same point: with extents 254 and 96 and zero origins,
// logical 1 goes to device 0, which comes back as logical 0.
POINT DeviceContext::ToLogical(POINT p) const {
  const DcState& s = state;
  return POINT{Clamp(int64_t(ScaleRound(int64_t(p.x) - link.origin.x - s.viewportOrg.x, s.windowExt.cx,
                                         s.viewportExt.cx)) +
                     s.windowOrg.x),
               Clamp(int64_t(ScaleRound(int64_t(p.y) - link.origin.y - s.viewportOrg.y, s.windowExt.cy,
                                         s.viewportExt.cy)) +
                     s.windowOrg.y)};
}

uint32_t DeviceContext::ResolveRgb(COLORREF color) const {
  uint32_t rgb = RgbOfColorRef(color);
  const PaletteObject& pal = *state.palette;
  // The top byte tells how the colour is given: 0x01 is a palette index in the low 16 bits, 0x02
  // an rgb to match against the palette, and other values a plain rgb.
  switch (color >> 24) {
    case 0x01: {
      size_t i = color & 0xFFFF;
      // An index past the end falls back to entry 0; an empty palette gives 0.
      return pal.entries.empty() ? 0 : pal.RgbAt(i < pal.entries.size() ? i : 0);
    }
    case 0x02:
      // Matching matters only on a palette screen; elsewhere the rgb is used exactly as given.
      if (!ScreenHasPalette() || pal.entries.empty()) return rgb;
      return pal.RgbAt(size_t(pal.Nearest(rgb)));
    default:
      return rgb;
  }
}

bool DeviceContext::ShowsSystemPalette() const {
  return (kind == DcKind::Window || kind == DcKind::Screen) && ScreenHasPalette();
}

uint32_t DeviceContext::ShownValueOfRgb(uint32_t rgb) const {
  BitmapObject* bm = state.bitmap.get();
  if (!bm) return 0;
  // The rgb is first replaced by the nearest system palette colour and then encoded in the
  // bitmap's own format.
  if (ShowsSystemPalette()) return bm->ValueOfRgb(SystemColors().rgb[NearestSystemIndex(rgb)]);
  return bm->ValueOfRgb(rgb);
}

uint32_t DeviceContext::PixelOf(COLORREF color) {
  BitmapObject* bm = state.bitmap.get();
  if (!bm) return 0;
  // An 8-bpp bitmap that is not a DIB section holds system palette indices as its pixels, whatever
  // the kind of DC it is selected into.
  const bool indexedDdb = !bm->dibSection && bm->bitsPerPixel == 8;
  if (indexedDdb || ShowsSystemPalette()) {
    // The system palette's index: a plain colour the nearest static one,
    // palette colours through the selected palette's realised entries.
    const PaletteObject& pal = *state.palette;
    uint32_t rgb = RgbOfColorRef(color);
    // -1 stands for a plain colour, which may use only the static system colours. The two palette
    // forms replace it with an entry of the selected palette.
    int entry = -1;
    if ((color >> 24) == 0x01) entry = int(color & 0xFFFF) < int(pal.entries.size()) ? int(color & 0xFFFF) : 0;
    if ((color >> 24) == 0x02 && !pal.entries.empty()) entry = pal.Nearest(rgb);
    int index;
    if (entry < 0 || pal.entries.empty()) index = NearestStaticIndex(rgb);
    else if (size_t(entry) < pal.systemIndex.size()) index = pal.systemIndex[size_t(entry)];
    else index = NearestSystemIndex(pal.RgbAt(size_t(entry)));
    // The indexed bitmap stores the index itself, while a window or screen surface stores the
    // colour found at that index.
    return indexedDdb ? uint32_t(index) : bm->ValueOfRgb(SystemColors().rgb[index]);
  }
  return bm->ValueOfRgb(ResolveRgb(color));
}

COLORREF DeviceContext::ColorOfPixel(uint32_t value) {
  BitmapObject* bm = state.bitmap.get();
  return bm ? ColorRefOfRgb(bm->RgbOfValue(value)) : CLR_INVALID;
}

// Takes x and y as ToDevice yields them, so on a window DC they are surface pixels. *opaque starts
// true and is cleared only for the null brush and transparent hatch gaps; callers must test it,
// because a value is returned even for a pixel to be left alone.
uint32_t DeviceContext::BrushValueAt(const BrushObject& brush, int x, int y, bool* opaque) {
  *opaque = true;
  switch (brush.style) {
    case BS_NULL:
      *opaque = false;
      return 0;
    case BS_SOLID:
      // The DC_BRUSH stock object has no fixed colour of its own; it takes the one in this DC's
      // state.
      return PixelOf(brush.isDcBrush ? state.dcBrushColor : brush.color);
    case BS_HATCHED: {
      // Removing link.origin ties the pattern to the window rather than to the surface, so it
      // moves along with the window. With x = 3, brush origin 5 and no link origin, px is Wrap(-2,
      // 8) = 6.
      int px = Wrap(x - link.origin.x - state.brushOrigin.x, 8), py = Wrap(y - link.origin.y - state.brushOrigin.y, 8);
      // The leftmost pixel is the top bit, hence 7 - px: row 2 of HS_FDIAGONAL is 0x20, and px = 2
      // shifts it by 5 to give a set bit.
      if ((kHatches[brush.hatch][py] >> (7 - px)) & 1) return PixelOf(brush.color);
      if (state.bkMode != OPAQUE) *opaque = false;
      return PixelOf(state.bkColor);
    }
    default: {
      if (brush.patternWidth <= 0 || brush.patternHeight <= 0) return 0;
      int px = Wrap(x - link.origin.x - state.brushOrigin.x, brush.patternWidth);
      int py = Wrap(y - link.origin.y - state.brushOrigin.y, brush.patternHeight);
      uint32_t v = brush.pattern[size_t(py) * brush.patternWidth + px];
      // A monochrome pattern has no colours of its own: nonzero cells take the background colour
      // and zero cells the text colour, as they are at the time of drawing.
      if (brush.patternMono) return PixelOf(v ? state.bkColor : state.textColor);
      // The cells are palette indices, resolved through whichever palette the DC has selected now.
      if (brush.patternPalIndex) return PixelOf(PALETTEINDEX(v));
      return PixelOf(ColorRefOfRgb(v));
    }
  }
}

// Builds the result as a sum of products: each set bit k of the code adds the pixels where P, S
// and D match the three bits of k. Code 0xCC has bits 2, 3, 6 and 7 set, all with the S bit on and
// every P and D combination present, so the terms join to plain s. All 32 bits are computed, so
// bits above the pixel's depth may be set.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t result = 0;
  for (int k = 0; k < 8; ++k) {
    if (!((code >> k) & 1)) continue;
    uint32_t term = ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    result |= term;
  }
  return result;
}

// ---- Mapping modes -----------------------------------------------------------

namespace {

// Units per inch of the fixed mapping modes.
int UnitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

// In MM_ISOTROPIC one logical unit is as long on both axes: the viewport
// extent of the axis with the larger scale shrinks to match the other.
void FixIsotropic(DcState& s) {
  if (s.mapMode != MM_ISOTROPIC || !s.windowExt.cx || !s.windowExt.cy) return;
  // Magnitudes are compared in 64 bits, where the products of two int extents cannot overflow. The
  // signs, which hold the axis directions, are put back when an extent is stored.
  int64_t vx = s.viewportExt.cx < 0 ? -int64_t(s.viewportExt.cx) : s.viewportExt.cx;
  int64_t vy = s.viewportExt.cy < 0 ? -int64_t(s.viewportExt.cy) : s.viewportExt.cy;
  int64_t wx = s.windowExt.cx < 0 ? -int64_t(s.windowExt.cx) : s.windowExt.cx;
  int64_t wy = s.windowExt.cy < 0 ? -int64_t(s.windowExt.cy) : s.windowExt.cy;
  // Compare vx/wx with vy/wy without division.
  if (vx * wy < vy * wx) {
    int ny = ScaleRound(vx, wy, wx);
    s.viewportExt.cy = s.viewportExt.cy < 0 ? -ny : ny;
  } else if (vx * wy > vy * wx) {
    // Window 100 by 100 with viewport 200 by 100 compares 20000 with 10000, so x has the larger
    // scale and its extent becomes 100 * 100 / 100 = 100.
    int nx = ScaleRound(vy, wx, wy);
    s.viewportExt.cx = s.viewportExt.cx < 0 ? -nx : nx;
  }
}

bool ExtentsFixed(int mode) { return mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC; }

}  // namespace

}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

// Runs `body` on the DC under the drawing lock; `failed` when hdc is not a DC.
#define WITH_DC(hdc, failed)            \
  Guard guard(GdiLock());               \
  std::shared_ptr<DeviceContext> dc = LookupDc(hdc); \
  if (!dc) return failed;

extern "C" {

// The given DC is only checked for validity and nothing is taken from it; null is accepted. The
// new DC starts with the default bitmap selected.
HDC CreateCompatibleDC(HDC hdc) {
  Guard guard(GdiLock());
  if (hdc && !LookupDc(hdc)) return 0;
  auto dc = std::make_shared<DeviceContext>(DcKind::Memory);
  dc->handle = RegisterHandle(dc);
  return dc->handle;
}

HDC CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR, const void* pdm) {
  // The driver name decides, and the device name counts only when the driver is null. Any name but
  // DISPLAY, compared without case, goes to the printer layer before the drawing lock is taken
  // here.
  const char* name = pwszDriver ? pwszDriver : pwszDevice;
  if (name && strcasecmp(name, "DISPLAY") != 0) return zk::print::CreatePrinterDc(pwszDriver, pwszDevice, pdm);
  if (!name) return Fail(ERROR_INVALID_PARAMETER, HDC(0));
  Guard guard(GdiLock());
  auto dc = std::make_shared<DeviceContext>(DcKind::ScreenInfo);
  dc->handle = RegisterHandle(dc);
  return dc->handle;
}

// An information context is made in just the same way as a DC.
HDC CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const void* pdm) {
  return CreateDCA(pszDriver, pszDevice, pszPort, pdm);
}

BOOL DeleteDC(HDC hdc) {
  WITH_DC(hdc, FALSE);
  if (dc->kind == DcKind::Printer) zk::print::ForgetPrinterDc(hdc);
  // The states are moved out first, so that this DC, which is still in the live set through the
  // local `dc`, no longer counts as a holder when ReleaseState runs below. Left in place, they
  // would keep objects pending deletion from being let go.
  std::vector<DcState> states = std::move(dc->saved);
  states.push_back(std::move(dc->state));
  dc->saved.clear();
  dc->state = DcState{};
  UnregisterHandle(hdc);
  for (const DcState& s : states) ReleaseState(s);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  WITH_DC(hdc, 0);
  int printerCap;
  // A printer answers first; an index it does not handle falls through to the screen's values.
  if (dc->kind == DcKind::Printer && zk::print::PrinterDeviceCaps(hdc, index, &printerCap)) return printerCap;
  const ScreenMode& screen = Screen();
  bool palette = screen.bitsPerPixel == 8;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres are pixels * 25.4 / dpi, with both factors multiplied by 10 to stay whole: 1024
    // pixels at 96 dpi give 260096 / 960, rounded to 271.
    case HORZSIZE: return ScaleRound(screen.width, 254, int64_t(screen.dpi) * 10);
    case VERTSIZE: return ScaleRound(screen.height, 254, int64_t(screen.dpi) * 10);
    case HORZRES:
    case DESKTOPHORZRES: return screen.width;
    case VERTRES:
    case DESKTOPVERTRES: return screen.height;
    case BITSPIXEL: return screen.bitsPerPixel;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMMARKERS:
    case NUMFONTS: return 0;
    case NUMCOLORS: return palette ? 20 : -1;
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0xFF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0;
    case CLIPCAPS: return CLIP_RECTANGLE;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             RC_FLOODFILL | (palette ? RC_PALETTE : 0);
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the 36 by 36 aspect: the square root of 2592 is about 50.9.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return screen.dpi;
    case SIZEPALETTE: return palette ? 256 : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    default: return 0;
  }
}

int SaveDC(HDC hdc) {
  if (meta::Recording(hdc)) meta::State(hdc, EMR_SAVEDC, {});
  WITH_DC(hdc, 0);
  // The pushed copy shares the selected objects and so keeps them alive. The depth returned is the
  // level number RestoreDC accepts for this state.
  dc->saved.push_back(dc->state);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
  WITH_DC(hdc, FALSE);
  int levels = int(dc->saved.size());
  // A negative number counts back from the newest level: with 3 levels, -1 means level 3 and -3
  // means level 1. A positive one names the level itself.
  int level = nSavedDC < 0 ? levels + 1 + nSavedDC : nSavedDC;
  if (nSavedDC == 0 || level < 1 || level > levels) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Recorded relative to the top, since the depth may differ when the picture is played: level 2
  // of 3 becomes -2. It comes after the checks, so a refused call leaves no record.
  if (dc->recorder) meta::State(hdc, EMR_RESTOREDC, {level - levels - 1});
  // Levels count from 1, so saved[level - 1] is restored and everything after it is dropped with
  // the current state. Restoring level 2 of 3 drops saved[2], makes saved[1] current and leaves
  // one level.
  std::vector<DcState> dropped(dc->saved.begin() + level, dc->saved.end());
  dropped.push_back(std::move(dc->state));
  dc->state = std::move(dc->saved[size_t(level - 1)]);
  dc->saved.resize(size_t(level - 1));
  // Done only once the restored state is in place, so objects it shares with the dropped states
  // are still seen as held.
  for (const DcState& s : dropped) ReleaseState(s);
  return TRUE;
}

// Generates a Set and Get pair for one DcState field. Set returns the previous value, or `bad`
// when the handle is not a DC or `check` refuses the value; nothing is recorded or changed then. A
// `record` of 0 means the setting is not written to a recording, as with GraphicsMode.
#define STATE_SET(Name, Type, field, bad, check, record)  \
  Type Set##Name(HDC hdc, Type value) {           \
    WITH_DC(hdc, bad);                            \
    if (!(check)) return Fail(ERROR_INVALID_PARAMETER, bad); \
    if (record && dc->recorder) meta::State(hdc, record, {int32_t(value)}); \
    Type old = dc->state.field;                   \
    dc->state.field = value;                      \
    return old;                                   \
  }                                               \
  Type Get##Name(HDC hdc) {                       \
    WITH_DC(hdc, bad);                            \
    return dc->state.field;                       \
  }

// Colours and text alignment are stored unchecked. The other settings are held to their ranges;
// for ROP2 this matters because Rop2 treats any unlisted value as R2_WHITE.
STATE_SET(TextColor, COLORREF, textColor, CLR_INVALID, true, EMR_SETTEXTCOLOR)
STATE_SET(BkColor, COLORREF, bkColor, CLR_INVALID, true, EMR_SETBKCOLOR)
STATE_SET(BkMode, int, bkMode, 0, value == OPAQUE || value == TRANSPARENT, EMR_SETBKMODE)
STATE_SET(TextAlign, UINT, textAlign, GDI_ERROR, true, EMR_SETTEXTALIGN)
STATE_SET(ROP2, int, rop2, 0, value >= R2_BLACK && value <= R2_WHITE, EMR_SETROP2)
STATE_SET(StretchBltMode, int, stretchMode, 0, value >= BLACKONWHITE && value <= HALFTONE, EMR_SETSTRETCHBLTMODE)
STATE_SET(PolyFillMode, int, polyFillMode, 0, value == ALTERNATE || value == WINDING, EMR_SETPOLYFILLMODE)
STATE_SET(GraphicsMode, int, graphicsMode, 0, value == GM_COMPATIBLE || value == GM_ADVANCED, 0)
STATE_SET(ArcDirection, int, arcDirection, 0, value == AD_COUNTERCLOCKWISE || value == AD_CLOCKWISE, EMR_SETARCDIRECTION)

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  if (meta::Recording(hdc)) meta::State(hdc, EMR_SETBRUSHORGEX, {x, y});
  WITH_DC(hdc, FALSE);
  // The old origin is optional here, while GetBrushOrgEx treats a null pointer as an error.
  if (lppt) *lppt = dc->state.brushOrigin;
  dc->state.brushOrigin = POINT{x, y};
  return TRUE;
}

BOOL GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
  WITH_DC(hdc, FALSE);
  if (!lppt) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  *lppt = dc->state.brushOrigin;
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  if (meta::Recording(hdc)) meta::State(hdc, EMR_MOVETOEX, {x, y});
  WITH_DC(hdc, FALSE);
  if (lppt) *lppt = dc->state.currentPosition;
  // Kept in logical units, so a later change of mapping also changes where this position lies on
  // the device.
  dc->state.currentPosition = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  WITH_DC(hdc, FALSE);
  if (!lppt) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  *lppt = dc->state.currentPosition;
  return TRUE;
}

int SetMapMode(HDC hdc, int iMode) {
  if (meta::Recording(hdc)) meta::State(hdc, EMR_SETMAPMODE, {iMode});
  WITH_DC(hdc, 0);
  if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) return Fail(ERROR_INVALID_PARAMETER, 0);
  DcState& s = dc->state;
  int old = s.mapMode;
  s.mapMode = iMode;
  // MM_TEXT goes back to one unit per pixel, and MM_ANISOTROPIC takes neither branch and keeps the
  // extents in force. The origins are left alone in every mode.
  if (iMode == MM_TEXT) {
    s.windowExt = SIZE{1, 1};
    s.viewportExt = SIZE{1, 1};
  } else if (iMode != MM_ANISOTROPIC) {
    // The fixed modes, and MM_ISOTROPIC to start with, have y growing up.
    // An inch is the device's own: a printer's at its resolution.
    int units = UnitsPerInch(iMode == MM_ISOTROPIC ? MM_LOMETRIC : iMode);
    // The screen's resolution is the starting value, which a printer DC passes on to be replaced
    // by its own for each axis.
    int dpiX = Screen().dpi, dpiY = Screen().dpi;
    if (dc->kind == DcKind::Printer) {
      zk::print::PrinterDeviceCaps(hdc, LOGPIXELSX, &dpiX);
      zk::print::PrinterDeviceCaps(hdc, LOGPIXELSY, &dpiY);
    }
    s.windowExt = SIZE{units, units};
    // At 96 dpi MM_LOMETRIC has extents 254 and 96, so 254 units, one inch, span 96 pixels; the
    // negative y extent sends y = 254 to -96, up the page.
    s.viewportExt = SIZE{dpiX, -dpiY};
  }
  return old;
}

int GetMapMode(HDC hdc) {
  WITH_DC(hdc, 0);
  return dc->state.mapMode;
}

// Serves the set and offset calls of both origins; the member pointer selects which one. With
// `offset` the values are added, saturating at the int limits, otherwise they replace the origin.
static BOOL SetOrigin(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT lppt, bool offset) {
  WITH_DC(hdc, FALSE);
  POINT& p = dc->state.*field;
  if (lppt) *lppt = p;
  if (offset) {
    p.x = Clamp(int64_t(p.x) + x);
    p.y = Clamp(int64_t(p.y) + y);
  } else {
    p = POINT{x, y};
  }
  // The resulting origin is recorded after the change, so an offset call appears as an absolute
  // set: origin 10 moved by 5 is recorded as 15.
  if (dc->recorder)
    meta::State(hdc, field == &DcState::windowOrg ? EMR_SETWINDOWORGEX : EMR_SETVIEWPORTORGEX, {p.x, p.y});
  return TRUE;
}

static BOOL GetOrigin(HDC hdc, POINT DcState::*field, LPPOINT lppt) {
  WITH_DC(hdc, FALSE);
  if (!lppt) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  *lppt = dc->state.*field;
  return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &DcState::windowOrg, x, y, lppt, false);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt) { return GetOrigin(hdc, &DcState::windowOrg, lppt); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &DcState::viewportOrg, x, y, lppt, false);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt) { return GetOrigin(hdc, &DcState::viewportOrg, lppt); }
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &DcState::windowOrg, x, y, lppt, true);
}
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &DcState::viewportOrg, x, y, lppt, true);
}

// Serves both extents, and hands out the old one even when the call then changes nothing. In a
// fixed mode it succeeds without effect, before zero values are looked at; in the two scalable
// modes a zero is refused, as the extents are used as divisors.
static BOOL SetExtent(HDC hdc, SIZE DcState::*field, int x, int y, LPSIZE lpsz) {
  WITH_DC(hdc, FALSE);
  DcState& s = dc->state;
  if (lpsz) *lpsz = s.*field;
  // A recording keeps the call whatever the mode: the picture may be played
  // in another.
  if (dc->recorder && x != 0 && y != 0)
    meta::State(hdc, field == &DcState::windowExt ? EMR_SETWINDOWEXTEX : EMR_SETVIEWPORTEXTEX, {x, y});
  if (ExtentsFixed(s.mapMode)) return TRUE;  // ignored in the other modes
  if (x == 0 || y == 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  s.*field = SIZE{x, y};
  // Runs for a window extent too, so setting that can alter the viewport extent. The correction
  // only ever shrinks the viewport, so in MM_ISOTROPIC the order of the two calls affects the
  // result.
  FixIsotropic(s);
  return TRUE;
}

static BOOL GetExtent(HDC hdc, SIZE DcState::*field, LPSIZE lpsz) {
  WITH_DC(hdc, FALSE);
  if (!lpsz) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  *lpsz = dc->state.*field;
  return TRUE;
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return SetExtent(hdc, &DcState::windowExt, x, y, lpsz);
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE lpsz) { return GetExtent(hdc, &DcState::windowExt, lpsz); }
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return SetExtent(hdc, &DcState::viewportExt, x, y, lpsz);
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsz) { return GetExtent(hdc, &DcState::viewportExt, lpsz); }

// Reads the extent, multiplies each axis by its fraction and stores it through SetExtent, which
// applies the mode rules and fills lpsz with the old value. An extent of 300 scaled by 1/2 becomes
// 150; 1 scaled by 1/3 rounds to 0, which the scalable modes refuse.
static BOOL ScaleExtent(HDC hdc, SIZE DcState::*field, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
  if (xd == 0 || yd == 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  SIZE now;
  if (!GetExtent(hdc, field, &now)) return FALSE;
  return SetExtent(hdc, field, ScaleRound(now.cx, xn, xd), ScaleRound(now.cy, yn, yd), lpsz);
}

BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
  return ScaleExtent(hdc, &DcState::windowExt, xn, xd, yn, yd, lpsz);
}
BOOL ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
  return ScaleExtent(hdc, &DcState::viewportExt, xn, xd, yn, yd, lpsz);
}

BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  WITH_DC(hdc, FALSE);
  if (c < 0 || (c > 0 && !lppt)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  for (int i = 0; i < c; ++i) {
    // ToDevice includes the window's place on the surface; taking it off again gives the caller
    // coordinates within the DC. The points are converted in place, and a count of 0 succeeds even
    // with a null array.
    lppt[i] = dc->ToDevice(lppt[i]);
    lppt[i].x -= dc->link.origin.x;
    lppt[i].y -= dc->link.origin.y;
  }
  return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  WITH_DC(hdc, FALSE);
  if (c < 0 || (c > 0 && !lppt)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The origin is added first because ToLogical expects surface pixels and takes it off itself.
  for (int i = 0; i < c; ++i)
    lppt[i] = dc->ToLogical(POINT{lppt[i].x + dc->link.origin.x, lppt[i].y + dc->link.origin.y});
  return TRUE;
}

}  // extern "C"
