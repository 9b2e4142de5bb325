// The metric model of the built-in font.
#include "FontMetrics.h"

#include <cstdint>

#include "BuiltinFont.h"

namespace zk {
namespace font {

namespace {

// round(a / b) for a >= 0, b > 0.
int64_t RoundDiv(int64_t a, int64_t b) { return (2 * a + b) / (2 * b); }

// Rounds down where C++ division rounds toward zero: FloorDiv(-3, 4) is -((3 + 3) / 4) = -1, so
// italic rows below the baseline lean left.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int Clamp(int64_t v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : int(v); }

}  // namespace

FontMetrics MetricsOf(const LOGFONTW& lf) {
  FontMetrics m;
  int64_t h = lf.lfHeight;
  // A positive height is the whole cell; a negative one leaves out the 2 leading rows, so -11
  // gives 11 * 13 / 11 = 13 and -16 gives 19. Zero takes the built-in 13.
  int64_t cell = h > 0 ? h : h < 0 ? RoundDiv(-h * kCellHeight, kCellHeight - 2) : kCellHeight;
  m.height = Clamp(cell, 1, kMaxCellHeight);
  int64_t w = lf.lfWidth > 0 ? int64_t(lf.lfWidth) : RoundDiv(int64_t(kCellWidth) * m.height, kCellHeight);
  m.width = Clamp(w, 1, kMaxCellHeight);
  m.weight = lf.lfWeight > 0 ? int(lf.lfWeight) : FW_NORMAL;
  m.bold = m.weight >= FW_SEMIBOLD;
  m.advance = m.width + (m.bold ? 1 : 0);
  m.ascent = int(RoundDiv(int64_t(kAscent) * m.height, kCellHeight));
  m.descent = m.height - m.ascent;
  m.internalLeading = m.height - int(RoundDiv(int64_t(kCellHeight - 2) * m.height, kCellHeight));
  m.lineThickness = m.height / kCellHeight > 1 ? m.height / kCellHeight : 1;
  m.underlineTop = m.ascent + m.height / kCellHeight;
  // Small cells have no room below the baseline: at height 1 the ascent is 1, so the underline
  // moves from row 1 up to row 0.
  if (m.underlineTop + m.lineThickness > m.height) m.underlineTop = m.height - m.lineThickness;
  m.strikeTop = m.ascent - 3 * m.height / kCellHeight;
  if (m.strikeTop < 0) m.strikeTop = 0;
  m.italic = lf.lfItalic != 0;
  m.underline = lf.lfUnderline != 0;
  m.strikeOut = lf.lfStrikeOut != 0;
  int e = int(lf.lfEscapement % 3600);
  m.escapement = e < 0 ? e + 3600 : e;
  return m;
}

int FontMetrics::SlantOf(int y) const { return italic ? FloorDiv(ascent - 1 - y, 4) : 0; }

// Undoes the slant, then scales back to the source cell. Bold also tests the column to the left,
// which widens strokes by one pixel and is why advance grows by 1.
bool FontMetrics::GlyphInk(unsigned char c, int x, int y) const {
  if (y < 0 || y >= height) return false;
  int sy = int(int64_t(y) * kCellHeight / height);
  auto column = [&](int gx) {
    if (gx < 0 || gx >= width) return false;
    return GlyphBit(c, int(int64_t(gx) * kCellWidth / width), sy);
  };
  int gx = x - SlantOf(y);
  return column(gx) || (bold && column(gx - 1));
}

}  // namespace font
}  // namespace zk
