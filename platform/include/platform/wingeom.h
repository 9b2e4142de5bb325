// wingeom.h: the geometry and colour types that windows and drawing share.
//
// Points, sizes and rectangles are the Win32 records with 32-bit fields; a
// rectangle is half-open: `right` and `bottom` lie just outside it, so its
// width is right - left and an empty rectangle has right <= left or
// bottom <= top. A COLORREF is 0x00BBGGRR (red in the low byte), with the
// palette flags in the high byte (PALETTEINDEX 0x01, PALETTERGB 0x02).
//
// The handle types of the drawing objects are declared here too, so that the
// window layer and the drawing layer name them alike; like every handle they
// are 32-bit ids.
#ifndef ZELK_PLATFORM_WINGEOM_H
#define ZELK_PLATFORM_WINGEOM_H

#include "platform/wintypes.h"

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;

// A point packed into 16-bit fields, as mouse messages carry it.
typedef struct tagPOINTS {
  SHORT x;
  SHORT y;
} POINTS, *PPOINTS, *LPPOINTS;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef DWORD COLORREF;
typedef DWORD* LPCOLORREF;

#define RGB(r, g, b) \
  ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTERGB(r, g, b) (0x02000000u | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000u | (DWORD)(WORD)(i)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
#define CLR_INVALID 0xFFFFFFFFu

#define MAKEPOINTS(l) (*((POINTS*)&(l)))
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))

typedef HANDLE HGDIOBJ;
typedef HANDLE HDC;
typedef HANDLE HBITMAP;
typedef HANDLE HPEN;
typedef HANDLE HBRUSH;
typedef HANDLE HFONT;
typedef HANDLE HPALETTE;
typedef HANDLE HRGN;
typedef HANDLE HMETAFILE;
typedef HANDLE HENHMETAFILE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;

extern "C" {
// Rectangle arithmetic (user32). Each answers FALSE for a null pointer; the
// set operations answer FALSE, with an emptied result, when the result is
// empty.
BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
BOOL SetRectEmpty(LPRECT lprc);
BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
BOOL IsRectEmpty(const RECT* lprc);
BOOL EqualRect(const RECT* lprc1, const RECT* lprc2);
BOOL PtInRect(const RECT* lprc, POINT pt);
BOOL OffsetRect(LPRECT lprc, int dx, int dy);
BOOL InflateRect(LPRECT lprc, int dx, int dy);
BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit in an int.
int MulDiv(int nNumber, int nNumerator, int nDenominator);
}

#endif
