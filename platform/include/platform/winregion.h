// winregion.h: regions (gdi32), sets of pixels named by HRGN handles.
//
// A region is kept as a banded list of rectangles: bands of equal top and
// bottom, ordered downwards, each a row of disjoint rectangles ordered to the
// right, adjacent equal bands merged. The list is canonical, so EqualRgn
// compares lists and GetRegionData hands out exactly that list. Shapes follow
// the drawing layer's interior rule: a pixel is in when its centre is inside,
// a centre on a left or top edge is in, on a right or bottom edge out.
// Ellipse, round-rectangle and polygon coordinates must lie within +-2^27;
// rectangles may use any 32-bit value.
#ifndef ZELK_PLATFORM_WINREGION_H
#define ZELK_PLATFORM_WINREGION_H

#include "platform/wingeom.h"

// What the region calls answer about a region's shape (ERROR: failure).
#ifndef ERROR
#define ERROR 0
#endif
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

// CombineRgn modes.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define RGN_MIN RGN_AND
#define RGN_MAX RGN_COPY

// Polygon fill modes.
#define ALTERNATE 1
#define WINDING 2

// The header of region data: dwSize 32, iType RDH_RECTANGLES, then nCount
// rectangles (nRgnSize bytes) after it.
#define RDH_RECTANGLES 1

typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;

typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

// An affine transformation: x' = x * eM11 + y * eM21 + eDx,
// y' = x * eM12 + y * eM22 + eDy.
typedef struct tagXFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
} XFORM, *PXFORM, *LPXFORM;

extern "C" {
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRectRgnIndirect(const RECT* lprect);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN CreateEllipticRgnIndirect(const RECT* lprect);
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode);
// Sets hrgnDst to the combination; answers the result's shape or ERROR.
// hrgnDst may be one of the sources. RGN_COPY ignores hrgnSrc2.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
// ERROR (the region unchanged) when a coordinate would leave 32 bits.
int OffsetRgn(HRGN hrgn, int x, int y);
BOOL PtInRegion(HRGN hrgn, int x, int y);
BOOL RectInRegion(HRGN hrgn, const RECT* lprect);
int GetRgnBox(HRGN hrgn, LPRECT lprc);
BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
// With lpRgnData null: the bytes needed. Otherwise nCount when that is
// enough (the data written), else 0.
DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData);
// A region from region data; null (ERROR_INVALID_PARAMETER) when the data
// is short, its header or a rectangle damaged, or lpx not a scaling and
// translation.
HRGN ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData);

// Deletes a drawing object (region, pen, brush, ...); FALSE for a handle
// that names none.
BOOL DeleteObject(HGDIOBJ ho);
}

#endif
