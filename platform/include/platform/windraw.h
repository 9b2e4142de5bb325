// windraw.h: lines, figures, fills, flood fills and clipping on device
// contexts (gdi32, and the rectangle painters of user32).
//
// Coordinates are logical units, mapped by the DC's mapping mode; figures
// are drawn with the DC's pen, brush and binary raster operation through its
// clip region. The pixel rules (line stepping, dash lengths, the interior
// rule of fills) are the drawing layer's, recorded in docs/platform.md.
// Clip regions are in device units, as in Win32.
#ifndef ZELK_PLATFORM_WINDRAW_H
#define ZELK_PLATFORM_WINDRAW_H

#include "platform/wingeom.h"
#include "platform/winregion.h"

// ExtFloodFill types.
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

extern "C" {
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);

// Rectangles painted with a given brush (FillRect, FrameRect) or inverted;
// these ignore the raster operation, as in Win32.
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL InvertRect(HDC hDC, const RECT* lprc);
BOOL DrawFocusRect(HDC hDC, const RECT* lprc);

// Fills from (x, y) with the DC's brush: FLOODFILLBORDER up to pixels of
// `color`, FLOODFILLSURFACE over the pixels of `color`. FALSE when the
// start pixel is outside the clip or does not qualify.
BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type);
BOOL FloodFill(HDC hdc, int x, int y, COLORREF color);

// Regions in logical units painted on a DC.
BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
BOOL PaintRgn(HDC hdc, HRGN hrgn);
BOOL InvertRgn(HDC hdc, HRGN hrgn);

// The clip region. The answers are NULLREGION, SIMPLEREGION, COMPLEXREGION
// or ERROR. GetClipRgn answers 1 (the region copied), 0 (no clip region) or
// -1.
int SelectClipRgn(HDC hdc, HRGN hrgn);
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int x, int y);
int GetClipBox(HDC hdc, LPRECT lprect);
int GetClipRgn(HDC hdc, HRGN hrgn);
BOOL RectVisible(HDC hdc, const RECT* lprect);
BOOL PtVisible(HDC hdc, int x, int y);
}

#endif
