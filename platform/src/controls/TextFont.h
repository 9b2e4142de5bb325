// The font the edit, list and combo controls draw their text in: the one
// given with WM_SETFONT, else the system font. Its cell is the width of
// "W" and the font's line height, each at least one pixel, so that the
// layouts that divide by them never divide by zero.
#ifndef ZELK_PLATFORM_CONTROLS_TEXTFONT_H
#define ZELK_PLATFORM_CONTROLS_TEXTFONT_H

#include <windows.h>

#include <algorithm>

namespace zk::controls {

struct FontCell {
  int CharWidth;  // pixels of "W", at least 1
  int Height;     // tmHeight, at least 1
};

// Selects the control's font; answers the object to select back.
inline HGDIOBJ SelectTextFont(HDC dc, HFONT font) {
  return SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
}

// Measured on the window's own device context.
inline FontCell MeasureFont(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectTextFont(dc, font);
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  SIZE w = {};
  GetTextExtentPoint32A(dc, "W", 1, &w);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return {std::max(1, (int)w.cx), std::max(1, (int)tm.tmHeight)};
}

}  // namespace zk::controls

#endif
