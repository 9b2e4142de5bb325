// Layer-internal: the two shapes every flat look here is drawn from, a
// rectangle of one colour and a one-pixel ring just inside a rectangle. The
// frame and scroll bars of the window core and the look of the controls
// share them, so that an edge is the same pixels wherever it is drawn.
//
// Both take the colour as a COLORREF and make a solid brush for the one
// fill, so they need nothing selected in the device context.
#ifndef ZELK_PLATFORM_SRC_WIN_SOLIDFILL_H
#define ZELK_PLATFORM_SRC_WIN_SOLIDFILL_H

#include <windows.h>

namespace zk::win {

// A solid rectangle of one colour; nothing for an empty one.
inline void FillSolid(HDC hdc, const RECT& r, COLORREF color) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

// The top and left lines in topLeft, the bottom and right ones in
// bottomRight (which own the corners they share). A line with no room is
// left out, so a rectangle one pixel across still gets the lines that fit;
// callers that want nothing for a thin rectangle test its size first.
inline void Ring(HDC hdc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  FillSolid(hdc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  FillSolid(hdc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  FillSolid(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  FillSolid(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

}  // namespace zk::win

#endif
