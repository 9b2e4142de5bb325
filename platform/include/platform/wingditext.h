// Fonts and text of the drawing layer: metrics, extents, TextOut,
// ExtTextOut and DrawText on device contexts, in A and W forms.
//
// Every font is the built-in 6 x 13 bitmap font (Windows-1252 cells),
// scaled by nearest pixel; nothing is read from the system. The metric
// model, fixed and monospaced:
//   - cell height H: lfHeight > 0 is H itself; lfHeight < 0 is a character
//     height, H = round(-lfHeight * 13 / 11) (so 8 pt at 96 dpi, lfHeight
//     -11, gives H 13); lfHeight 0 gives 13.
//   - cell width W: lfWidth when positive, else round(6 * H / 13), at least 1.
//   - tmAscent round(10 * H / 13), tmDescent H - tmAscent, tmInternalLeading
//     H - round(11 * H / 13), tmExternalLeading 0; every character advances
//     by W, plus one pixel when bold (lfWeight >= FW_SEMIBOLD): bold is the
//     glyph drawn again one pixel to the right.
//   - italic shears the glyph: the row y above the baseline moves right by
//     (ascent - 1 - y) / 4 pixels (rows below move left); the advance stays.
//   - underline: rows from ascent + H / 13, strike-out: rows from
//     ascent - 3 * H / 13, each max(1, H / 13) thick, across the advance.
//   - lfEscapement (tenths of a degree, anticlockwise) turns the drawn text
//     about its reference point, nearest pixel; extents are those of the
//     unturned text. lfOrientation is kept but not used.
//   - the face name is kept as given (GetTextFace answers it); sizes are
//     device pixels whatever the mapping mode.
// The stock fonts are this font at lfHeight -11 (H 13, W 6), normal weight.
#ifndef ZELK_PLATFORM_WINGDITEXT_H
#define ZELK_PLATFORM_WINGDITEXT_H

#include "platform/wingdi.h"

typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *LPTEXTMETRICA, *PTEXTMETRICA;

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW, *PTEXTMETRICW;

typedef TEXTMETRICA TEXTMETRIC;

// tmPitchAndFamily bits
#define TMPF_FIXED_PITCH 0x01  // set for variable-pitch fonts, so clear for ours
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

// ExtTextOut options
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000

// DrawText formats
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

extern "C" {

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
BOOL GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent,
                           LPINT lpnFit, LPINT lpnDx, LPSIZE lpSize);
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent,
                           LPINT lpnFit, LPINT lpnDx, LPSIZE lpSize);
BOOL GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
int GetTextFaceA(HDC hdc, int c, LPSTR lpName);
int GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString,
                 UINT c, const INT* lpDx);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                 UINT c, const INT* lpDx);
int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);

}  // extern "C"

inline BOOL GetTextMetrics(HDC hdc, LPTEXTMETRICA lptm) { return GetTextMetricsA(hdc, lptm); }
inline BOOL GetTextExtentPoint32(HDC hdc, LPCSTR s, int c, LPSIZE sz) {
  return GetTextExtentPoint32A(hdc, s, c, sz);
}
inline BOOL TextOut(HDC hdc, int x, int y, LPCSTR s, int c) { return TextOutA(hdc, x, y, s, c); }
inline BOOL ExtTextOut(HDC hdc, int x, int y, UINT o, const RECT* r, LPCSTR s, UINT c,
                       const INT* dx) {
  return ExtTextOutA(hdc, x, y, o, r, s, c, dx);
}
inline int DrawText(HDC hdc, LPCSTR s, int c, LPRECT r, UINT f) { return DrawTextA(hdc, s, c, r, f); }
inline int GetTextFace(HDC hdc, int c, LPSTR name) { return GetTextFaceA(hdc, c, name); }

#endif
