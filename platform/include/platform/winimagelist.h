// winimagelist.h: image lists (comctl32), under their Win32 names.
//
// An image list is a handle of the layer's handle table holding a row of
// images of one size, each a colour image and, for lists made with
// ILC_MASK, a mask (1 where the background shows through). Images are kept
// at full colour whatever ILC_COLORn asked for. Drawing follows the icons'
// rule: the mask is ANDed into the target and the image XORed over it, so
// that an image made with ImageList_AddMasked (black under its mask) leaves
// the background as it was where the mask is set.
#ifndef ZELK_PLATFORM_WINIMAGELIST_H
#define ZELK_PLATFORM_WINIMAGELIST_H

#include "platform/winicon.h"

typedef HANDLE HIMAGELIST;

#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFu
#endif
#ifndef CLR_DEFAULT
#define CLR_DEFAULT 0xFF000000u
#endif

// ImageList_Create flags.
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

// Drawing styles. The blends are accepted and drawn as ILD_NORMAL.
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_BLEND25 0x00000002
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND50 0x00000004
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_ROP 0x00000040

typedef struct _IMAGELISTDRAWPARAMS {
  DWORD cbSize;      // 56 (without the last three fields) or 68
  HIMAGELIST himl;
  int i;             // the image
  HDC hdcDst;
  int x;             // where, in the DC's logical units
  int y;
  int cx;            // the part of the image drawn; 0: up to its right edge
  int cy;            // 0: up to its bottom edge
  int xBitmap;       // the part's top left within the image
  int yBitmap;
  COLORREF rgbBk;    // CLR_DEFAULT: the list's; CLR_NONE: transparent
  COLORREF rgbFg;    // blend colour, not used
  UINT fStyle;       // ILD_*
  DWORD dwRop;       // with ILD_ROP: how the image is put on the target
  DWORD fState;
  DWORD Frame;
  COLORREF crEffect;
} IMAGELISTDRAWPARAMS, *LPIMAGELISTDRAWPARAMS;

extern "C" {

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Empties the list and gives it a new image size.
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);
// A bitmap holds width / cx images side by side; the index of the first
// added, or -1. Parts of an image outside the bitmap are transparent.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// The mask is where the bitmap has the colour; those pixels turn black.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
// i = -1 appends; the icon is stretched to the list's size. The index, or -1.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
// i = -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT fStyle);
BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* pimldp);
HIMAGELIST ImageList_Duplicate(HIMAGELIST himl);

}  // extern "C"

inline int ImageList_AddIcon(HIMAGELIST himl, HICON hicon) { return ImageList_ReplaceIcon(himl, -1, hicon); }
inline BOOL ImageList_RemoveAll(HIMAGELIST himl) { return ImageList_Remove(himl, -1); }
inline HICON ImageList_ExtractIcon(HINSTANCE, HIMAGELIST himl, int i) { return ImageList_GetIcon(himl, i, 0); }

#endif
