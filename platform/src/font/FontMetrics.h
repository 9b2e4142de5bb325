// Layer-internal: the metric model that sizes the built-in font for a
// LOGFONT (the rules are listed in platform/wingditext.h).
//
// A font is the 6 x 13 cell scaled to W x H device pixels by nearest pixel
// (destination column x reads source column x * 6 / W, row y reads
// y * 13 / H), plus the synthesised styles. Everything here is integer
// arithmetic, so every machine sizes and draws a font the same way.
#ifndef ZELK_PLATFORM_SRC_FONT_FONTMETRICS_H
#define ZELK_PLATFORM_SRC_FONT_FONTMETRICS_H

#include <windows.h>

namespace zk {
namespace font {

// The largest cell height the model makes; taller requests get this.
constexpr int kMaxCellHeight = 1024;

struct FontMetrics {
  int height = 13;          // the cell H
  int width = 6;            // the glyph width W
  int advance = 6;          // W, plus 1 when bold
  int ascent = 10;
  int descent = 3;
  int internalLeading = 2;
  int lineThickness = 1;    // underline and strike-out
  int underlineTop = 11;    // first row of the underline
  int strikeTop = 7;        // first row of the strike-out
  int weight = FW_NORMAL;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int escapement = 0;       // tenths of a degree, 0..3599

  // Whether the glyph of byte c has ink at (x, y) of its cell, y from the
  // top, x from the cell's left edge (italic may reach outside 0..advance).
  bool GlyphInk(unsigned char c, int x, int y) const;
  // The italic shift of row y (0 when upright).
  int SlantOf(int y) const;
};

FontMetrics MetricsOf(const LOGFONTW& lf);

}  // namespace font
}  // namespace zk

#endif
