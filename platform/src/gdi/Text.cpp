// Text on device contexts: metrics, extents, TextOut, ExtTextOut, DrawText,
// and the text log of the test hooks.
//
// Every call works on UTF-16; the A forms widen their Windows-1252 bytes
// first, and drawing narrows each unit back to the byte whose cell the
// built-in font holds, so both forms draw and measure alike. A drawn run is
// first laid out as an ink mask in "run space" (x along the baseline from
// the first cell's left edge, y down from the cells' top); each device pixel
// the run may cover is then mapped back into that mask, which turns the run
// by the font's escapement with nearest-pixel sampling and keeps unturned
// text exact.
//
// Sizes cross the mapping mode once at each edge: a font's height and width
// are logical units, scaled to device pixels by the y and x extents before
// the metric model sizes the cell; everything measured goes back to logical
// units by the same extents. In between all layout is device pixels, so a
// font draws the same cell however its size was reached.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../LastError.h"
#include "../font/BuiltinFont.h"
#include "../font/FontMetrics.h"
#include "DeviceContext.h"
#include "MetaRecording.h"
#include "platform/testhooks.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;
using font::FontMetrics;

namespace {

// ---- The text log -----------------------------------------------------------

bool g_logEnabled = false;
std::vector<ZkTextLogEntry> g_log;

void LogRun(const char* call, const std::u16string& text, POINT reference, RECT box,
            const FontObject& fontObject, const FontMetrics& m) {
  if (!g_logEnabled || g_log.size() >= ZK_TEXT_LOG_LIMIT) return;
  ZkTextLogEntry e{};
  std::strncpy(e.call, call, sizeof e.call - 1);
  size_t n = text.size() < ZK_TEXT_LOG_TEXT - 1 ? text.size() : ZK_TEXT_LOG_TEXT - 1;
  for (size_t i = 0; i < n; ++i) e.text[i] = text[i];
  e.length = int(text.size());
  e.reference = reference;
  e.box = box;
  e.font = fontObject.logFont;
  e.cellHeight = m.height;
  e.advance = m.advance;
  g_log.push_back(e);
}

// ---- The mapping of sizes ---------------------------------------------------------

// a x |num| / |den| for a >= 0, rounded half up (0 when den is 0).
int64_t ScaleLength(int64_t a, LONG num, LONG den) {
  if (den == 0) return 0;
  int64_t n = num < 0 ? -int64_t(num) : int64_t(num);
  int64_t d = den < 0 ? -int64_t(den) : int64_t(den);
  return (2 * a * n + d) / (2 * d);
}

// A LOGFONT size through extents: the sign stays and a non-zero size never
// vanishes.
LONG ScaleFontSize(LONG v, LONG num, LONG den) {
  if (v == 0) return 0;
  int64_t q = ScaleLength(v < 0 ? -int64_t(v) : int64_t(v), num, den);
  if (q < 1) q = 1;
  if (q > INT32_MAX) q = INT32_MAX;
  return v < 0 ? LONG(-q) : LONG(q);
}

// The selected font's metrics in device pixels: lfHeight through the y
// extents, a positive lfWidth through the x extents.
FontMetrics DeviceMetrics(const DeviceContext& dc) {
  LOGFONTW lf = dc.state.font->logFont;
  const DcState& s = dc.state;
  lf.lfHeight = ScaleFontSize(lf.lfHeight, s.viewportExt.cy, s.windowExt.cy);
  lf.lfWidth = lf.lfWidth > 0 ? ScaleFontSize(lf.lfWidth, s.viewportExt.cx, s.windowExt.cx) : 0;
  return font::MetricsOf(lf);
}

int Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int(v); }

// A signed device length as a logical one.
int SignedLogicalX(const DeviceContext& dc, int64_t device) {
  return device < 0 ? -Saturate(ScaleLength(-device, dc.state.windowExt.cx, dc.state.viewportExt.cx))
                    : Saturate(ScaleLength(device, dc.state.windowExt.cx, dc.state.viewportExt.cx));
}
// Device lengths (>= 0) as logical lengths: how long, not which way.
int LogicalX(const DeviceContext& dc, int64_t device) {
  return Saturate(ScaleLength(device, dc.state.windowExt.cx, dc.state.viewportExt.cx));
}
int LogicalY(const DeviceContext& dc, int64_t device) {
  return Saturate(ScaleLength(device, dc.state.windowExt.cy, dc.state.viewportExt.cy));
}
// A logical length (>= 0) along x in device pixels.
int64_t DeviceX(const DeviceContext& dc, int64_t logical) {
  return ScaleLength(logical, dc.state.viewportExt.cx, dc.state.windowExt.cx);
}
// Per-character advances given in logical units as device pixels: each
// cell boundary is the scaled running sum, so rounding never accumulates.
std::vector<INT> DeviceAdvances(const DeviceContext& dc, const INT* dx, size_t n) {
  std::vector<INT> out(n);
  int64_t sum = 0, previous = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += dx[i];
    int64_t boundary = sum < 0 ? -DeviceX(dc, -sum) : DeviceX(dc, sum);
    out[i] = Saturate(boundary - previous);
    previous = boundary;
  }
  return out;
}

// +1 when logical x (y) grows to the right (downwards) on the device, else -1.
int XDirection(const DeviceContext& dc) {
  return (dc.state.viewportExt.cx < 0) != (dc.state.windowExt.cx < 0) ? -1 : 1;
}
int YDirection(const DeviceContext& dc) {
  return (dc.state.viewportExt.cy < 0) != (dc.state.windowExt.cy < 0) ? -1 : 1;
}

// ---- Strings -----------------------------------------------------------------

std::u16string Widen(LPCSTR s, size_t n) {
  std::u16string out(n, u'\0');
  for (size_t i = 0; i < n; ++i) out[i] = font::FromCp1252(static_cast<unsigned char>(s[i]));
  return out;
}

size_t LengthOf(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// ---- Drawing a run -------------------------------------------------------------

// A run of characters with the advance of each and the cells whose
// character carries the prefix underline.
struct Run {
  std::u16string text;
  std::vector<int> advances;
  std::vector<bool> underlined;  // empty: none
  int Width() const {
    int64_t w = 0;
    for (int a : advances) w += a;
    return int(w);
  }
};

Run PlainRun(const std::u16string& text, const FontMetrics& m, const INT* dx = nullptr) {
  Run r;
  r.text = text;
  r.advances.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) r.advances[i] = dx ? dx[i] : m.advance;
  return r;
}

// Where a run goes: the device pixel of the reference point and the
// reference point's place in run space.
struct Placement {
  POINT device;
  int runX;
  int runY;
};

// Placement by a DC's text alignment.
Placement AlignedPlacement(UINT align, POINT device, int width, const FontMetrics& m) {
  Placement p{device, 0, 0};
  switch (align & (TA_LEFT | TA_RIGHT | TA_CENTER)) {
    case TA_RIGHT: p.runX = width; break;
    case TA_CENTER: p.runX = width / 2; break;
    default: break;
  }
  switch (align & (TA_TOP | TA_BOTTOM | TA_BASELINE)) {
    case TA_BASELINE: p.runY = m.ascent; break;
    case TA_BOTTOM: p.runY = m.height; break;
    default: break;
  }
  return p;
}

// The most mask pixels one run may take.
constexpr int64_t kMaxMaskPixels = int64_t(1) << 26;

// Draws the run; `clip` (device, may be null) narrows the DC's clip;
// `opaqueCells` paints the cells' background in the background colour.
bool DrawRun(DeviceContext& dc, DrawTarget& t, const FontMetrics& m, const Run& run,
             const Placement& place, const RECT* clip, bool opaqueCells) {
  const int width = run.Width();
  const int margin = m.italic ? m.height / 4 + 2 : 1;
  const int64_t maskWidth = int64_t(width) + 2 * margin;
  if (width < 0 || maskWidth * m.height > kMaxMaskPixels)
    return Fail(ERROR_NOT_ENOUGH_MEMORY, false);
  const int mw = int(maskWidth), mh = m.height;
  // Ink mask: 1 glyph or decoration.
  std::vector<uint8_t> mask(size_t(mw) * size_t(mh), 0);
  auto setInk = [&](int x, int y) {
    if (x >= 0 && x < mw && y >= 0 && y < mh) mask[size_t(y) * mw + x] = 1;
  };
  auto lineAcross = [&](int top, int x0, int x1) {
    for (int y = top; y < top + m.lineThickness; ++y)
      for (int x = x0; x < x1; ++x) setInk(margin + x, y);
  };
  int origin = 0;
  for (size_t i = 0; i < run.text.size(); ++i) {
    unsigned char c = font::ToCp1252(run.text[i]);
    for (int y = 0; y < mh; ++y) {
      int slant = m.SlantOf(y);
      int x0 = slant < 0 ? slant : 0, x1 = m.width + 1 + (slant > 0 ? slant : 0);
      for (int x = x0; x < x1; ++x)
        if (m.GlyphInk(c, x, y)) setInk(margin + origin + x, y);
    }
    if (!run.underlined.empty() && run.underlined[i])
      lineAcross(m.underlineTop, origin, origin + run.advances[i]);
    origin += run.advances[i];
  }
  if (m.underline) lineAcross(m.underlineTop, 0, width);
  if (m.strikeOut) lineAcross(m.strikeTop, 0, width);

  // Run space -> device: turn by the escapement about the reference point.
  const double angle = m.escapement * (3.14159265358979323846 / 1800.0);
  double cosA = 1.0, sinA = 0.0;
  if (m.escapement == 900) cosA = 0.0, sinA = 1.0;
  else if (m.escapement == 1800) cosA = -1.0, sinA = 0.0;
  else if (m.escapement == 2700) cosA = 0.0, sinA = -1.0;
  else if (m.escapement != 0) cosA = std::cos(angle), sinA = std::sin(angle);
  // Device box of the mask's corners.
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  for (int corner = 0; corner < 4; ++corner) {
    double vx = (corner & 1 ? mw : 0) - margin - place.runX;
    double vy = (corner & 2 ? mh : 0) - place.runY;
    double dx = vx * cosA + vy * sinA, dy = -vx * sinA + vy * cosA;
    minX = std::min(minX, dx), maxX = std::max(maxX, dx);
    minY = std::min(minY, dy), maxY = std::max(maxY, dy);
  }
  RECT box{int(std::floor(minX)) + place.device.x - 1, int(std::floor(minY)) + place.device.y - 1,
           int(std::ceil(maxX)) + place.device.x + 1, int(std::ceil(maxY)) + place.device.y + 1};
  RECT area = t.clip;
  if (clip) {
    area.left = std::max(area.left, clip->left), area.top = std::max(area.top, clip->top);
    area.right = std::min(area.right, clip->right), area.bottom = std::min(area.bottom, clip->bottom);
  }
  box.left = std::max(box.left, area.left), box.top = std::max(box.top, area.top);
  box.right = std::min(box.right, area.right), box.bottom = std::min(box.bottom, area.bottom);

  const uint32_t textValue = dc.PixelOf(dc.state.textColor) & t.view.ValueMask();
  const uint32_t backValue = dc.PixelOf(dc.state.bkColor) & t.view.ValueMask();
  for (int py = box.top; py < box.bottom; ++py) {
    for (int px = box.left; px < box.right; ++px) {
      if (!t.InClip(px, py)) continue;
      double ux = px + 0.5 - place.device.x, uy = py + 0.5 - place.device.y;
      int rx = int(std::floor(ux * cosA - uy * sinA)) + place.runX;
      int ry = int(std::floor(ux * sinA + uy * cosA)) + place.runY;
      int mx = rx + margin;
      if (mx >= 0 && mx < mw && ry >= 0 && ry < mh && mask[size_t(ry) * mw + mx])
        t.view.Put(px, py, textValue);
      else if (opaqueCells && rx >= 0 && rx < width && ry >= 0 && ry < mh)
        t.view.Put(px, py, backValue);
    }
  }
  return true;
}

RECT RunBox(const Placement& p, int width, const FontMetrics& m) {
  return RECT{p.device.x - p.runX, p.device.y - p.runY, p.device.x - p.runX + width,
              p.device.y - p.runY + m.height};
}

// The device rectangle of a logical one, ordered.
RECT DeviceRect(const DeviceContext& dc, const RECT& r) {
  POINT a = dc.ToDevice({r.left, r.top}), b = dc.ToDevice({r.right, r.bottom});
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// TextOut and ExtTextOut.
BOOL TextCall(const char* call, HDC hdc, int x, int y, UINT options, const RECT* rect,
              const std::u16string& text, const INT* dx) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (dc->recorder) meta::Text(hdc, x, y, options, rect, text, dx);
  FontMetrics m = DeviceMetrics(*dc);
  std::vector<INT> deviceDx;
  if (dx) deviceDx = DeviceAdvances(*dc, dx, text.size());
  Run run = PlainRun(text, m, dx ? deviceDx.data() : nullptr);
  int width = run.Width();
  UINT align = dc->state.textAlign;
  bool updateCp = (align & TA_UPDATECP) != 0;
  POINT logical = updateCp ? dc->state.currentPosition : POINT{x, y};
  Placement place = AlignedPlacement(align, dc->ToDevice(logical), width, m);
  if (updateCp) {
    int h = align & (TA_LEFT | TA_RIGHT | TA_CENTER);
    int moved = SignedLogicalX(*dc, width) * XDirection(*dc);
    if (h == TA_LEFT) dc->state.currentPosition.x += moved;
    else if (h == TA_RIGHT) dc->state.currentPosition.x -= moved;
  }
  LogRun(call, text, place.device, RunBox(place, width, m), *dc->state.font, m);
  DrawTarget t;
  if (!dc->GetTarget(&t)) return TRUE;  // nothing to draw on: only measured
  RECT deviceRect{0, 0, 0, 0};
  if (rect) deviceRect = DeviceRect(*dc, *rect);
  if (rect && (options & ETO_OPAQUE)) {
    const uint32_t back = dc->PixelOf(dc->state.bkColor) & t.view.ValueMask();
    for (int py = std::max(deviceRect.top, t.clip.top); py < std::min(deviceRect.bottom, t.clip.bottom); ++py)
      for (int px = std::max(deviceRect.left, t.clip.left); px < std::min(deviceRect.right, t.clip.right); ++px)
        if (t.InClip(px, py)) t.view.Put(px, py, back);
  }
  if (text.empty()) return TRUE;
  bool clipped = rect && (options & ETO_CLIPPED);
  return DrawRun(*dc, t, m, run, place, clipped ? &deviceRect : nullptr,
                 dc->state.bkMode == OPAQUE)
             ? TRUE
             : FALSE;
}

// ---- DrawText ------------------------------------------------------------------

struct Line {
  std::u16string text;
  std::vector<bool> underlined;
};

// Takes the & prefixes out: "&x" underlines x, "&&" is one '&'.
Line StripPrefixes(const std::u16string& s) {
  Line out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&') {
      if (i + 1 >= s.size()) break;  // a lone '&' at the end shows nothing
      ++i;
      out.text += s[i];
      out.underlined.push_back(s[i] != u'&');
    } else {
      out.text += s[i];
      out.underlined.push_back(false);
    }
  }
  return out;
}

std::vector<Line> SplitLines(const Line& all, bool singleLine) {
  std::vector<Line> lines(1);
  for (size_t i = 0; i < all.text.size(); ++i) {
    char16_t c = all.text[i];
    if (!singleLine && (c == u'\r' || c == u'\n')) {
      if (c == u'\r' && i + 1 < all.text.size() && all.text[i + 1] == u'\n') ++i;
      lines.emplace_back();
      continue;
    }
    lines.back().text += c;
    lines.back().underlined.push_back(all.underlined[i]);
  }
  return lines;
}

// Tabs to the next multiple of eight characters.
Line ExpandTabs(const Line& line) {
  Line out;
  for (size_t i = 0; i < line.text.size(); ++i) {
    if (line.text[i] == u'\t') {
      do {
        out.text += u' ';
        out.underlined.push_back(false);
      } while (out.text.size() % 8 != 0);
    } else {
      out.text += line.text[i];
      out.underlined.push_back(line.underlined[i]);
    }
  }
  return out;
}

Line Slice(const Line& l, size_t from, size_t to) {
  Line out;
  out.text = l.text.substr(from, to - from);
  out.underlined.assign(l.underlined.begin() + long(from), l.underlined.begin() + long(to));
  return out;
}

// Breaks a line between words so that each piece fits `limit` pixels; a word
// wider than the limit keeps a piece of its own. Spaces at a break go.
std::vector<Line> WrapLine(const Line& l, int advance, int limit) {
  std::vector<Line> out;
  const size_t n = l.text.size();
  size_t start = 0;
  while (true) {
    size_t end = start;      // end of the piece so far (after its last word)
    size_t i = start;
    while (i < n) {
      size_t wordEnd = i;
      while (wordEnd < n && l.text[wordEnd] == u' ') ++wordEnd;
      while (wordEnd < n && l.text[wordEnd] != u' ') ++wordEnd;
      if (end > start && int64_t(wordEnd - start) * advance > limit) break;
      end = wordEnd;
      i = wordEnd;
    }
    if (i >= n) end = n;
    out.push_back(Slice(l, start, end));
    if (end >= n) break;
    start = end;
    while (start < n && l.text[start] == u' ') ++start;
    if (start >= n) break;
  }
  return out;
}

// Lays the lines out in device pixels inside the rectangle's device box and
// answers in logical units.
int DrawTextCore(HDC hdc, const std::u16string& text, LPRECT rc, UINT format) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  if (!rc) return Fail(ERROR_INVALID_PARAMETER, 0);
  FontMetrics m = DeviceMetrics(*dc);
  const bool singleLine = (format & DT_SINGLELINE) != 0;
  const RECT box = DeviceRect(*dc, *rc);
  Line all;
  if (format & DT_NOPREFIX) {
    all.text = text;
    all.underlined.assign(text.size(), false);
  } else {
    all = StripPrefixes(text);
  }
  std::vector<Line> lines;
  if (!text.empty()) {
    for (Line& l : SplitLines(all, singleLine)) {
      Line expanded = format & DT_EXPANDTABS ? ExpandTabs(l) : l;
      if ((format & DT_WORDBREAK) && !singleLine) {
        for (Line& piece : WrapLine(expanded, m.advance, box.right - box.left))
          lines.push_back(std::move(piece));
      } else {
        lines.push_back(std::move(expanded));
      }
    }
  }
  int64_t maxWidth = 0;
  for (const Line& l : lines) maxWidth = std::max(maxWidth, int64_t(l.text.size()) * m.advance);
  const int64_t height = int64_t(lines.size()) * m.height;
  if (format & DT_CALCRECT) {
    rc->right = Saturate(int64_t(rc->left) + int64_t(XDirection(*dc)) * LogicalX(*dc, maxWidth));
    rc->bottom = Saturate(int64_t(rc->top) + int64_t(YDirection(*dc)) * LogicalY(*dc, height));
    return LogicalY(*dc, height);
  }
  int64_t top = box.top;
  if (singleLine && (format & DT_VCENTER)) top = box.top + (box.bottom - box.top - height) / 2;
  else if (singleLine && (format & DT_BOTTOM)) top = box.bottom - height;
  DrawTarget t;
  bool canDraw = dc->GetTarget(&t);
  for (size_t i = 0; i < lines.size(); ++i) {
    Run run = PlainRun(lines[i].text, m);
    run.underlined = lines[i].underlined;
    int width = run.Width();
    int left = box.left;
    if (format & DT_CENTER) left = box.left + (box.right - box.left - width) / 2;
    else if (format & DT_RIGHT) left = box.right - width;
    Placement place{POINT{left, Saturate(top + int64_t(i) * m.height)}, 0, 0};
    LogRun("DrawText", lines[i].text, place.device, RunBox(place, width, m), *dc->state.font, m);
    if (dc->recorder && !lines[i].text.empty()) {
      POINT at = dc->ToLogical(place.device);
      meta::TextLine(hdc, at.x, at.y, format & DT_NOCLIP ? nullptr : rc, lines[i].text);
    }
    if (canDraw && !lines[i].text.empty())
      DrawRun(*dc, t, m, run, place, format & DT_NOCLIP ? nullptr : &box,
              dc->state.bkMode == OPAQUE);
  }
  int64_t answered = singleLine && (format & (DT_VCENTER | DT_BOTTOM)) ? top - box.top + height : height;
  return answered < 0 ? -LogicalY(*dc, -answered) : LogicalY(*dc, answered);
}

// ---- Measuring -----------------------------------------------------------------

// The metrics in logical units: each length scaled on its own, the descent
// what the height leaves under the ascent.
template <typename TM>
void FillMetrics(const DeviceContext& dc, TM* tm, bool wide) {
  const FontObject& f = *dc.state.font;
  FontMetrics m = DeviceMetrics(dc);
  std::memset(tm, 0, sizeof *tm);
  tm->tmHeight = LogicalY(dc, m.height);
  tm->tmAscent = LogicalY(dc, m.ascent);
  tm->tmDescent = tm->tmHeight - tm->tmAscent;
  tm->tmInternalLeading = LogicalY(dc, m.internalLeading);
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = LogicalX(dc, m.advance);
  tm->tmMaxCharWidth = LogicalX(dc, m.advance);
  tm->tmWeight = m.weight;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = font::kFirstChar;
  // Only the wide metrics reach past 0xFF; the narrow field is a byte.
  tm->tmLastChar = static_cast<decltype(tm->tmLastChar)>(wide ? 0xFFFF : font::kLastChar);
  tm->tmDefaultChar = font::kBoxChar;
  tm->tmBreakChar = ' ';
  tm->tmItalic = m.italic ? 1 : 0;
  tm->tmUnderlined = m.underline ? 1 : 0;
  tm->tmStruckOut = m.strikeOut ? 1 : 0;
  tm->tmPitchAndFamily = BYTE(f.logFont.lfPitchAndFamily & 0xF0);  // fixed pitch: bit 0 clear
  tm->tmCharSet = f.logFont.lfCharSet;
}

BOOL ExtentCore(HDC hdc, size_t n, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  FontMetrics m = DeviceMetrics(*dc);
  int fitted = 0;
  for (size_t i = 0; i < n; ++i) {
    int extent = LogicalX(*dc, int64_t(i + 1) * m.advance);
    if (dx) dx[i] = extent;
    if (extent <= maxExtent) fitted = int(i + 1);
  }
  if (fit) *fit = fitted;
  if (size) *size = SIZE{LONG(LogicalX(*dc, int64_t(n) * m.advance)), LONG(LogicalY(*dc, m.height))};
  return TRUE;
}

BOOL CharWidthCore(HDC hdc, UINT first, UINT last, LPINT buffer) {
  if (first > last || !buffer) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  const int advance = LogicalX(*dc, DeviceMetrics(*dc).advance);
  for (UINT c = first;; ++c) {
    buffer[c - first] = advance;
    if (c == last) break;
  }
  return TRUE;
}

template <typename Ch>
int CopyFace(const Ch* face, int c, Ch* out) {
  int n = 0;
  while (n < LF_FACESIZE && face[n]) ++n;
  if (!out || c <= 0) return n + 1;
  int copied = n < c - 1 ? n : c - 1;
  for (int i = 0; i < copied; ++i) out[i] = face[i];
  out[copied] = 0;
  return copied + 1;
}

}  // namespace

}  // namespace gdi
}  // namespace zk

using namespace zk::gdi;

extern "C" {

void ZkTextLogReset(BOOL enabled) {
  Guard guard(GdiLock());
  g_log.clear();
  g_logEnabled = enabled != FALSE;
}

UINT ZkTextLogCount(void) {
  Guard guard(GdiLock());
  return UINT(g_log.size());
}

BOOL ZkTextLogGet(UINT index, ZkTextLogEntry* entry) {
  Guard guard(GdiLock());
  if (!entry || index >= g_log.size()) return FALSE;
  *entry = g_log[index];
  return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (!lptm) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  FillMetrics(*dc, lptm, false);
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (!lptm) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  FillMetrics(*dc, lptm, true);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  if (c < 0 || (c > 0 && !lpString) || !psizl) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return ExtentCore(hdc, size_t(c), 0, nullptr, nullptr, psizl);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  if (c < 0 || (c > 0 && !lpString) || !psizl) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return ExtentCore(hdc, size_t(c), 0, nullptr, nullptr, psizl);
}

BOOL GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent,
                           LPINT lpnFit, LPINT lpnDx, LPSIZE lpSize) {
  if (cchString < 0 || (cchString > 0 && !lpszString) || !lpSize)
    return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return ExtentCore(hdc, size_t(cchString), nMaxExtent, lpnFit, lpnDx, lpSize);
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent,
                           LPINT lpnFit, LPINT lpnDx, LPSIZE lpSize) {
  if (cchString < 0 || (cchString > 0 && !lpszString) || !lpSize)
    return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return ExtentCore(hdc, size_t(cchString), nMaxExtent, lpnFit, lpnDx, lpSize);
}

BOOL GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return CharWidthCore(hdc, iFirst, iLast, lpBuffer);
}

BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return CharWidthCore(hdc, iFirst, iLast, lpBuffer);
}

int GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  return CopyFace(dc->state.font->faceA, c, lpName);
}

int GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  return CopyFace(dc->state.font->logFont.lfFaceName, c, lpName);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  if (c < 0 || (c > 0 && !lpString)) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return TextCall("TextOut", hdc, x, y, 0, nullptr, Widen(lpString, size_t(c)), nullptr);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  if (c < 0 || (c > 0 && !lpString)) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return TextCall("TextOut", hdc, x, y, 0, nullptr, std::u16string(lpString, size_t(c)), nullptr);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString,
                 UINT c, const INT* lpDx) {
  if (c > 0 && !lpString) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (c > 0x7FFFFFFFu) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return TextCall("ExtTextOut", hdc, x, y, options, lprect, Widen(lpString, c), lpDx);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                 UINT c, const INT* lpDx) {
  if (c > 0 && !lpString) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (c > 0x7FFFFFFFu) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return TextCall("ExtTextOut", hdc, x, y, options, lprect,
                  c ? std::u16string(lpString, c) : std::u16string(), lpDx);
}

int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (!lpchText && cchText != 0) return zk::Fail(ERROR_INVALID_PARAMETER, 0);
  size_t n = cchText < 0 ? std::strlen(lpchText) : size_t(cchText);
  return DrawTextCore(hdc, Widen(lpchText, n), lprc, format);
}

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (!lpchText && cchText != 0) return zk::Fail(ERROR_INVALID_PARAMETER, 0);
  size_t n = cchText < 0 ? LengthOf(lpchText) : size_t(cchText);
  return DrawTextCore(hdc, n ? std::u16string(lpchText, n) : std::u16string(), lprc, format);
}

}  // extern "C"
