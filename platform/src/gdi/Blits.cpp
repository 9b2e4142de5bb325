// Pixels and block transfers: SetPixel, GetPixel, PatBlt, BitBlt,
// StretchBlt, StretchDIBits and SetDIBitsToDevice.
//
// Every transfer runs through Transfer(): for each destination pixel inside
// the clip it finds the source pixel by nearest sampling (the centre of the
// destination pixel mapped into the source rectangle), the brush pixel at
// that place, and combines pattern, source and destination values with the
// ternary raster operation. Source values are first turned into destination
// values: monochrome bitmaps give 0 -> text colour, 1 -> background colour
// of the destination DC; into a monochrome bitmap a source pixel equal to the
// source DC's background colour gives 1, any other 0; bitmaps that store
// colours alike copy values unchanged; otherwise the colour is matched.
#include <functional>

#include "../LastError.h"
#include "DeviceContext.h"
#include "DibFormat.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// A rectangle given as origin and signed extents: negative extents mirror.
struct Span {
  int x, y, w, h;
};

// A source of destination values; `read` answers false where there is no
// source pixel (outside the source bitmap or its supplied scan lines).
struct BlitSource {
  int width = 0;
  int height = 0;
  std::function<bool(int x, int y, uint32_t* value)> read;
};

inline uint32_t ApplyRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x55: return ~d;
    case 0x5A: return p ^ d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0xAA: return d;
    default: return Rop3(code, p, s, d);
  }
}

// The source index of destination step k of n over a source extent m
// (nearest to the centre), mirrored when asked.
inline int SourceStep(int64_t k, int64_t n, int64_t m, bool mirror) {
  int64_t j = ((2 * k + 1) * m) / (2 * n);
  return int(mirror ? m - 1 - j : j);
}

bool Transfer(DeviceContext& dst, Span d, const BlitSource* src, Span s, uint8_t code) {
  DrawTarget t;
  if (!dst.GetTarget(&t)) return Fail(ERROR_INVALID_HANDLE, false);
  if (d.w == 0 || d.h == 0) return true;
  if (src && (s.w == 0 || s.h == 0)) return true;
  int64_t left = d.w > 0 ? d.x : int64_t(d.x) + d.w, top = d.h > 0 ? d.y : int64_t(d.y) + d.h;
  int64_t n = d.w > 0 ? d.w : -int64_t(d.w), m = d.h > 0 ? d.h : -int64_t(d.h);
  int64_t x0 = left > t.clip.left ? left : t.clip.left, x1 = left + n < t.clip.right ? left + n : t.clip.right;
  int64_t y0 = top > t.clip.top ? top : t.clip.top, y1 = top + m < t.clip.bottom ? top + m : t.clip.bottom;
  if (x0 >= x1 || y0 >= y1) return true;
  bool usesPattern = RopUsesPattern(code);
  const BrushObject& brush = *dst.state.brush;
  bool solidPattern = brush.style == BS_SOLID;
  bool opaque = true;
  uint32_t solid = usesPattern && solidPattern ? dst.BrushValueAt(brush, 0, 0, &opaque) : 0;
  uint32_t mask = t.view.ValueMask();
  int64_t sw = src ? (s.w > 0 ? s.w : -int64_t(s.w)) : 0, sh = src ? (s.h > 0 ? s.h : -int64_t(s.h)) : 0;
  int64_t sl = src ? (s.w > 0 ? s.x : int64_t(s.x) + s.w) : 0, st = src ? (s.h > 0 ? s.y : int64_t(s.y) + s.h) : 0;
  bool mirrorX = (d.w < 0) != (s.w < 0), mirrorY = (d.h < 0) != (s.h < 0);
  for (int64_t y = y0; y < y1; ++y) {
    int sy = src ? int(st + SourceStep(y - top, m, sh, mirrorY)) : 0;
    for (int64_t x = x0; x < x1; ++x) {
      if (t.clipRegion && !t.clipRegion->Contains(int(x), int(y))) continue;
      uint32_t sv = 0;
      if (src) {
        int sx = int(sl + SourceStep(x - left, n, sw, mirrorX));
        if (!src->read(sx, sy, &sv)) continue;
      }
      uint32_t p = 0;
      if (usesPattern) p = solidPattern ? solid : dst.BrushValueAt(brush, int(x), int(y), &opaque);
      uint32_t dv = t.view.Get(int(x), int(y));
      t.view.Put(int(x), int(y), ApplyRop(code, p, sv, dv) & mask);
    }
  }
  return true;
}

// The device span of a logical rectangle (x, y, w, h).
Span DeviceSpan(const DeviceContext& dc, int x, int y, int w, int h) {
  POINT a = dc.ToDevice(POINT{x, y});
  POINT b = dc.ToDevice(POINT{int(int64_t(x) + w > INT32_MAX ? INT32_MAX : int64_t(x) + w),
                              int(int64_t(y) + h > INT32_MAX ? INT32_MAX : int64_t(y) + h)});
  return Span{a.x, a.y, int(int64_t(b.x) - a.x), int(int64_t(b.y) - a.y)};
}

// The source of a DC's bitmap, in the destination's values.
bool DcSource(DeviceContext& src, DeviceContext& dst, BlitSource* out) {
  DrawTarget st, dt;
  if (!src.GetTarget(&st) || !dst.GetTarget(&dt)) return Fail(ERROR_INVALID_HANDLE, false);
  BitmapObject* sb = st.bitmap;
  BitmapObject* db = dt.bitmap;
  PixelView view = st.view;
  out->width = view.width;
  out->height = view.height;
  auto inside = [view](int x, int y) { return view.Contains(x, y); };
  if (sb->IsMonochromeDdb() && !db->IsMonochromeDdb()) {
    uint32_t zero = dst.PixelOf(dst.state.textColor), one = dst.PixelOf(dst.state.bkColor);
    out->read = [=](int x, int y, uint32_t* v) {
      if (!inside(x, y)) return false;
      *v = view.Get(x, y) ? one : zero;
      return true;
    };
  } else if (!sb->IsMonochromeDdb() && db->IsMonochromeDdb()) {
    uint32_t background = src.PixelOf(src.state.bkColor);
    out->read = [=](int x, int y, uint32_t* v) {
      if (!inside(x, y)) return false;
      *v = view.Get(x, y) == background ? 1u : 0u;
      return true;
    };
  } else if (sb->SameColorsAs(*db)) {
    out->read = [=](int x, int y, uint32_t* v) {
      if (!inside(x, y)) return false;
      *v = view.Get(x, y);
      return true;
    };
  } else {
    auto last = std::make_shared<std::pair<uint32_t, uint32_t>>(0xFFFFFFFFu, 0);
    out->read = [=](int x, int y, uint32_t* v) {
      if (!inside(x, y)) return false;
      uint32_t value = view.Get(x, y);
      if (value != last->first) *last = {value, db->ValueOfRgb(sb->RgbOfValue(value))};
      *v = last->second;
      return true;
    };
  }
  return true;
}

// A DIB as a source: its scan lines [start, start + lines) decoded into
// destination values, rows top-down.
struct DibPixels {
  int width = 0, height = 0;
  std::vector<uint32_t> values;  // width * height destination values
  std::vector<uint8_t> present;  // per row: supplied by the caller
};

bool DibSource(DeviceContext& dst, const void* bits, const BITMAPINFO* bmi, UINT usage, UINT start,
               UINT lines, bool wholeDib, DibPixels* out, DibInfo* info) {
  DrawTarget t;
  if (!dst.GetTarget(&t)) return Fail(ERROR_INVALID_HANDLE, false);
  DibInfo& dib = *info;
  if (!ReadDibInfo(bmi, usage, &dib)) return false;
  bool compressed = dib.compression == BI_RLE8 || dib.compression == BI_RLE4;
  if (wholeDib || compressed) {
    start = 0;
    lines = UINT(dib.height);
  }
  if (start >= UINT(dib.height)) lines = 0;
  else if (lines > UINT(dib.height) - start) lines = UINT(dib.height) - start;
  std::vector<uint32_t> decoded;
  if (lines && !DecodeDibBits(dib, bits, lines, &decoded)) return false;
  std::vector<uint32_t> map;
  if (dib.Indexed()) {
    std::vector<uint32_t> table = DibTableRgb(dib, &dst);
    bool same = t.bitmap->dibSection && t.bitmap->bitsPerPixel == dib.bitsPerPixel && t.bitmap->colors == table;
    for (size_t i = 0; i < (size_t(1) << dib.bitsPerPixel); ++i)
      map.push_back(same ? uint32_t(i) : t.bitmap->ValueOfRgb(i < table.size() ? table[i] : 0));
  }
  out->width = dib.width;
  out->height = dib.height;
  out->values.assign(size_t(dib.width) * dib.height, 0);
  out->present.assign(size_t(dib.height), 0);
  uint32_t lastRgb = 0xFFFFFFFFu, lastValue = 0;
  for (UINT r = 0; r < lines; ++r) {
    int y = dib.topDown ? int(start + r) : int(int64_t(dib.height) - start - lines + r);
    out->present[size_t(y)] = 1;
    const uint32_t* row = decoded.data() + size_t(r) * dib.width;
    uint32_t* to = out->values.data() + size_t(y) * dib.width;
    for (int x = 0; x < dib.width; ++x) {
      uint32_t v = row[x];
      if (dib.Indexed()) {
        to[x] = v < map.size() ? map[v] : 0;
      } else {
        if (v != lastRgb) {
          lastRgb = v;
          lastValue = t.bitmap->ValueOfRgb(v);
        }
        to[x] = lastValue;
      }
    }
  }
  return true;
}

BlitSource SourceOf(const DibPixels& pixels) {
  BlitSource s;
  s.width = pixels.width;
  s.height = pixels.height;
  const DibPixels* p = &pixels;
  s.read = [p](int x, int y, uint32_t* v) {
    if (x < 0 || y < 0 || x >= p->width || y >= p->height || !p->present[size_t(y)]) return false;
    *v = p->values[size_t(y) * p->width + x];
    return true;
  };
  return s;
}

// Source rows of a bottom-up DIB count from its bottom row.
int DibTopOf(const DibInfo& dib, int ySrc, int height) {
  return dib.topDown ? ySrc : int(int64_t(dib.height) - ySrc - height);
}

}  // namespace

}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  DrawTarget t;
  if (!dc->GetTarget(&t)) return CLR_INVALID;
  POINT p = dc->ToDevice(POINT{x, y});
  if (!t.InClip(p.x, p.y)) return CLR_INVALID;
  uint32_t value = Rop2(dc->state.rop2, dc->PixelOf(color), t.view.Get(p.x, p.y)) & t.view.ValueMask();
  t.view.Put(p.x, p.y, value);
  return dc->ColorOfPixel(value);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  DrawTarget t;
  if (!dc->GetTarget(&t)) return CLR_INVALID;
  POINT p = dc->ToDevice(POINT{x, y});
  if (!t.InClip(p.x, p.y)) return CLR_INVALID;
  return dc->ColorOfPixel(t.view.Get(p.x, p.y));
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  uint8_t code = uint8_t(rop >> 16);
  if (RopUsesSource(code)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return Transfer(*dc, DeviceSpan(*dc, x, y, w, h), nullptr, Span{0, 0, 0, 0}, code);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, DWORD rop) {
  Guard guard(GdiLock());
  auto dst = LookupDc(hdcDest);
  if (!dst) return FALSE;
  uint8_t code = uint8_t(rop >> 16);
  Span d = DeviceSpan(*dst, xDest, yDest, wDest, hDest);
  if (!RopUsesSource(code)) return Transfer(*dst, d, nullptr, Span{0, 0, 0, 0}, code);
  auto src = LookupDc(hdcSrc);
  if (!src) return FALSE;
  BlitSource source;
  if (!DcSource(*src, *dst, &source)) return FALSE;
  return Transfer(*dst, d, &source, DeviceSpan(*src, xSrc, ySrc, wSrc, hSrc), code);
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                  int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                  UINT iUsage, DWORD rop) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  uint8_t code = uint8_t(rop >> 16);
  DibPixels pixels;
  DibInfo dib;
  if (!DibSource(*dc, lpBits, lpbmi, iUsage, 0, 0, true, &pixels, &dib)) return 0;
  BlitSource source = SourceOf(pixels);
  int srcHeight = SrcHeight < 0 ? -SrcHeight : SrcHeight;
  int top = DibTopOf(dib, SrcHeight < 0 ? ySrc + SrcHeight : ySrc, srcHeight);
  Span s{xSrc, SrcHeight < 0 ? top + srcHeight : top, SrcWidth, SrcHeight};
  if (!Transfer(*dc, DeviceSpan(*dc, xDest, yDest, DestWidth, DestHeight), &source, s, code)) return 0;
  return srcHeight;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                      UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                      UINT ColorUse) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return Fail(ERROR_INVALID_PARAMETER, 0);
  DibPixels pixels;
  DibInfo dib;
  if (!DibSource(*dc, lpvBits, lpbmi, ColorUse, StartScan, cLines, false, &pixels, &dib)) return 0;
  BlitSource source = SourceOf(pixels);
  int top = DibTopOf(dib, ySrc, int(h));
  // Device units, one to one: only the origin goes through the mapping.
  POINT origin = dc->ToDevice(POINT{xDest, yDest});
  if (!Transfer(*dc, Span{origin.x, origin.y, int(w), int(h)}, &source, Span{xSrc, top, int(w), int(h)}, 0xCC))
    return 0;
  UINT supplied = 0;
  for (uint8_t row : pixels.present) supplied += row;
  return int(supplied);
}

}  // extern "C"
