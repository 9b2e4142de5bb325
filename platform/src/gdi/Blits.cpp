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
#include <algorithm>
#include <cstring>
#include <functional>

#include "../LastError.h"
#include "DeviceContext.h"
#include "DibFormat.h"
#include "MetaRecording.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// A rectangle given as origin and signed extents: negative extents mirror.
struct BlitSpan {
  int x, y, w, h;
};

// A source of destination values. `row` fills out[i] with the value of
// source pixel (xs[i], y) for n columns that all lie inside the source; it
// answers false when row y has no pixels (outside the source, or a scan line
// the caller did not supply). `direct` is set when the values are the stored
// 32-bit pixels themselves, so rows can be copied as they are.
struct BlitSource {
  int width = 0;
  int height = 0;
  std::function<bool(int y, const int* xs, int n, uint32_t* out)> row;
  const PixelView* direct = nullptr;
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

// d[i] = op(p[i], s[i], d[i]) over one row, the operation chosen once.
template <class Op>
void CombineRow(uint32_t* d, const uint32_t* s, const uint32_t* p, int n, uint32_t mask, Op op) {
  for (int i = 0; i < n; ++i) d[i] = op(p[i], s[i], d[i]) & mask;
}

void CombineRow(uint8_t code, uint32_t* d, const uint32_t* s, const uint32_t* p, int n, uint32_t mask) {
  switch (code) {
    case 0xCC: CombineRow(d, s, p, n, mask, [](uint32_t, uint32_t sv, uint32_t) { return sv; }); break;
    case 0xF0: CombineRow(d, s, p, n, mask, [](uint32_t pv, uint32_t, uint32_t) { return pv; }); break;
    case 0x66: CombineRow(d, s, p, n, mask, [](uint32_t, uint32_t sv, uint32_t dv) { return sv ^ dv; }); break;
    case 0x88: CombineRow(d, s, p, n, mask, [](uint32_t, uint32_t sv, uint32_t dv) { return sv & dv; }); break;
    case 0xEE: CombineRow(d, s, p, n, mask, [](uint32_t, uint32_t sv, uint32_t dv) { return sv | dv; }); break;
    case 0x5A: CombineRow(d, s, p, n, mask, [](uint32_t pv, uint32_t, uint32_t dv) { return pv ^ dv; }); break;
    case 0x55: CombineRow(d, s, p, n, mask, [](uint32_t, uint32_t, uint32_t dv) { return ~dv; }); break;
    default:
      CombineRow(d, s, p, n, mask, [code](uint32_t pv, uint32_t sv, uint32_t dv) { return Rop3(code, pv, sv, dv); });
  }
}

bool Transfer(DeviceContext& dst, BlitSpan d, const BlitSource* src, BlitSpan s, uint8_t code) {
  DrawTarget t;
  if (!dst.GetTarget(&t)) return Fail(ERROR_INVALID_HANDLE, false);
  if (d.w == 0 || d.h == 0) return true;
  if (src && (s.w == 0 || s.h == 0)) return true;
  int64_t left = d.w > 0 ? d.x : int64_t(d.x) + d.w, top = d.h > 0 ? d.y : int64_t(d.y) + d.h;
  int64_t n = d.w > 0 ? d.w : -int64_t(d.w), m = d.h > 0 ? d.h : -int64_t(d.h);
  if (left + n <= t.clip.left || left >= t.clip.right || top + m <= t.clip.top || top >= t.clip.bottom)
    return true;
  bool usesPattern = RopUsesPattern(code);
  const BrushObject& brush = *dst.state.brush;
  bool solidPattern = brush.style == BS_SOLID;
  bool opaque = true;
  uint32_t solid = usesPattern && solidPattern ? dst.BrushValueAt(brush, 0, 0, &opaque) : 0;
  uint32_t mask = t.view.ValueMask();
  bool wide = t.view.bitsPerPixel == 32;
  int64_t sw = src ? (s.w > 0 ? s.w : -int64_t(s.w)) : 0, sh = src ? (s.h > 0 ? s.h : -int64_t(s.h)) : 0;
  int64_t sl = src ? (s.w > 0 ? s.x : int64_t(s.x) + s.w) : 0, st = src ? (s.h > 0 ? s.y : int64_t(s.y) + s.h) : 0;
  bool mirrorX = (d.w < 0) != (s.w < 0), mirrorY = (d.h < 0) != (s.h < 0);
  std::vector<int> xs;
  std::vector<uint32_t> sv, pv, dv;
  for (const RECT& r : t.visible.Rects()) {
    int64_t x0 = left > r.left ? left : r.left, x1 = left + n < r.right ? left + n : r.right;
    int64_t y0 = top > r.top ? top : r.top, y1 = top + m < r.bottom ? top + m : r.bottom;
    if (x0 >= x1 || y0 >= y1) continue;
    // Source columns of this band; they move one way, so the ones inside
    // the source form one run.
    int first = 0, count = int(x1 - x0);
    if (src) {
      xs.resize(size_t(count));
      for (int i = 0; i < count; ++i) xs[size_t(i)] = int(sl + SourceStep(x0 + i - left, n, sw, mirrorX));
      while (first < count && (xs[size_t(first)] < 0 || xs[size_t(first)] >= src->width)) ++first;
      while (count > first && (xs[size_t(count - 1)] < 0 || xs[size_t(count - 1)] >= src->width)) --count;
      count -= first;
      if (count <= 0) continue;
    }
    int64_t bx = x0 + first;
    sv.resize(size_t(count));
    pv.assign(size_t(count), solid);
    dv.resize(size_t(count));
    bool contiguous = src && !mirrorX && sw == n;
    for (int64_t y = y0; y < y1; ++y) {
      if (src) {
        int sy = int(st + SourceStep(y - top, m, sh, mirrorY));
        if (sy < 0 || sy >= src->height) continue;
        if (src->direct && wide && code == 0xCC && contiguous) {
          // Same store, no scaling: the row is copied as it is.
          const uint32_t* from = reinterpret_cast<const uint32_t*>(src->direct->RowAt(sy)) + xs[size_t(first)];
          uint32_t* to = reinterpret_cast<uint32_t*>(t.view.RowAt(int(y))) + bx;
          std::memmove(to, from, size_t(count) * 4);
          continue;
        }
        if (!src->row(sy, xs.data() + first, count, sv.data())) continue;
      }
      if (!src && wide && (code == 0xF0 || code == 0x00 || code == 0xFF) && (solidPattern || code != 0xF0)) {
        // A fill with one value.
        uint32_t value = (code == 0xF0 ? solid : code == 0xFF ? ~0u : 0u) & mask;
        uint32_t* row = reinterpret_cast<uint32_t*>(t.view.RowAt(int(y))) + bx;
        std::fill(row, row + count, value);
        continue;
      }
      if (usesPattern && !solidPattern)
        for (int i = 0; i < count; ++i) pv[size_t(i)] = dst.BrushValueAt(brush, int(bx + i), int(y), &opaque);
      if (wide) {
        uint32_t* row = reinterpret_cast<uint32_t*>(t.view.RowAt(int(y))) + bx;
        CombineRow(code, row, sv.data(), pv.data(), count, mask);
      } else {
        for (int i = 0; i < count; ++i) dv[size_t(i)] = t.view.Get(int(bx + i), int(y));
        CombineRow(code, dv.data(), sv.data(), pv.data(), count, mask);
        for (int i = 0; i < count; ++i) t.view.Put(int(bx + i), int(y), dv[size_t(i)]);
      }
    }
  }
  return true;
}

// The device span of a logical rectangle (x, y, w, h).
BlitSpan DeviceSpan(const DeviceContext& dc, int x, int y, int w, int h) {
  POINT a = dc.ToDevice(POINT{x, y});
  POINT b = dc.ToDevice(POINT{int(int64_t(x) + w > INT32_MAX ? INT32_MAX : int64_t(x) + w),
                              int(int64_t(y) + h > INT32_MAX ? INT32_MAX : int64_t(y) + h)});
  return BlitSpan{a.x, a.y, int(int64_t(b.x) - a.x), int(int64_t(b.y) - a.y)};
}

// The source of a DC's bitmap, in the destination's values.
bool DcSource(DeviceContext& src, DeviceContext& dst, BlitSource* out, PixelView* keep) {
  DrawTarget st, dt;
  if (!src.GetTarget(&st) || !dst.GetTarget(&dt)) return Fail(ERROR_INVALID_HANDLE, false);
  BitmapObject* sb = st.bitmap;
  BitmapObject* db = dt.bitmap;
  *keep = st.view;
  PixelView view = st.view;
  // On the 8-bpp screen a window shows the system palette's colours only.
  const bool shown = dst.ShowsSystemPalette();
  auto dstShown = [db, shown](uint32_t rgb) {
    return shown ? db->ValueOfRgb(SystemColors().rgb[NearestSystemIndex(rgb)]) : db->ValueOfRgb(rgb);
  };
  out->width = view.width;
  out->height = view.height;
  auto gather = [view](int y, const int* xs, int n, uint32_t* o) {
    if (view.bitsPerPixel == 32) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(view.RowAt(y));
      for (int i = 0; i < n; ++i) o[i] = row[xs[i]] & 0x00FFFFFFu;
    } else {
      for (int i = 0; i < n; ++i) o[i] = view.Get(xs[i], y);
    }
  };
  if (sb->IsMonochromeDdb() && !db->IsMonochromeDdb()) {
    uint32_t zero = dst.PixelOf(dst.state.textColor), one = dst.PixelOf(dst.state.bkColor);
    out->row = [=](int y, const int* xs, int n, uint32_t* o) {
      gather(y, xs, n, o);
      for (int i = 0; i < n; ++i) o[i] = o[i] ? one : zero;
      return true;
    };
  } else if (!sb->IsMonochromeDdb() && db->IsMonochromeDdb()) {
    uint32_t background = src.PixelOf(src.state.bkColor);
    out->row = [=](int y, const int* xs, int n, uint32_t* o) {
      gather(y, xs, n, o);
      for (int i = 0; i < n; ++i) o[i] = o[i] == background ? 1u : 0u;
      return true;
    };
  } else if (sb->SameColorsAs(*db) && !dst.ShowsSystemPalette()) {
    out->row = [=](int y, const int* xs, int n, uint32_t* o) {
      gather(y, xs, n, o);
      return true;
    };
    if (view.bitsPerPixel == 32) out->direct = keep;
  } else {
    auto last = std::make_shared<std::pair<uint32_t, uint32_t>>(0xFFFFFFFFu, 0);
    out->row = [=](int y, const int* xs, int n, uint32_t* o) {
      gather(y, xs, n, o);
      for (int i = 0; i < n; ++i) {
        if (o[i] != last->first) *last = {o[i], dstShown(sb->RgbOfValue(o[i]))};
        o[i] = last->second;
      }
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
      map.push_back(same ? uint32_t(i) : dst.ShownValueOfRgb(i < table.size() ? table[i] : 0));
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
          lastValue = dst.ShownValueOfRgb(v);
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
  s.row = [p](int y, const int* xs, int n, uint32_t* o) {
    if (!p->present[size_t(y)]) return false;
    const uint32_t* row = p->values.data() + size_t(y) * p->width;
    for (int i = 0; i < n; ++i) o[i] = row[xs[i]];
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
  if (meta::Recording(hdc)) return meta::Draw(hdc, EMR_SETPIXELV, {x, y, int32_t(color)}, {x, y, x, y}) ? color : CLR_INVALID;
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
  if (meta::Recording(hdc)) return meta::Blt(hdc, x, y, w, h, 0, 0, 0, w, h, rop, EMR_BITBLT);
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  uint8_t code = uint8_t(rop >> 16);
  if (RopUsesSource(code)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return Transfer(*dc, DeviceSpan(*dc, x, y, w, h), nullptr, BlitSpan{0, 0, 0, 0}, code);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, DWORD rop) {
  if (meta::Recording(hdcDest))
    return meta::Blt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, EMR_STRETCHBLT);
  Guard guard(GdiLock());
  auto dst = LookupDc(hdcDest);
  if (!dst) return FALSE;
  uint8_t code = uint8_t(rop >> 16);
  BlitSpan d = DeviceSpan(*dst, xDest, yDest, wDest, hDest);
  if (!RopUsesSource(code)) return Transfer(*dst, d, nullptr, BlitSpan{0, 0, 0, 0}, code);
  auto src = LookupDc(hdcSrc);
  if (!src) return FALSE;
  BlitSource source;
  PixelView sourceView;
  if (!DcSource(*src, *dst, &source, &sourceView)) return FALSE;
  return Transfer(*dst, d, &source, DeviceSpan(*src, xSrc, ySrc, wSrc, hSrc), code);
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  if (meta::Recording(hdc)) return meta::Blt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, EMR_BITBLT);
  return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                  int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                  UINT iUsage, DWORD rop) {
  if (meta::Recording(hdc))
    return meta::DibBlt(hdc, xDest, yDest, DestWidth, DestHeight, xSrc, ySrc, SrcWidth, SrcHeight, lpBits, lpbmi,
                        iUsage, rop);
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
  BlitSpan s{xSrc, SrcHeight < 0 ? top + srcHeight : top, SrcWidth, SrcHeight};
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
  if (!Transfer(*dc, BlitSpan{origin.x, origin.y, int(w), int(h)}, &source, BlitSpan{xSrc, top, int(w), int(h)}, 0xCC))
    return 0;
  UINT supplied = 0;
  for (uint8_t row : pixels.present) supplied += row;
  return int(supplied);
}

}  // extern "C"
