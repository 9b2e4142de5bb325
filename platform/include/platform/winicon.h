// winicon.h: icons and cursors (user32), under their Win32 names.
//
// An icon or cursor is a handle of the layer's handle table that owns two
// bitmaps of its own: a monochrome mask (the AND image: 1 where the
// background shows through) and a colour image (the XOR image) at the
// screen's depth. Calls that take bitmaps copy them and calls that hand
// bitmaps out give copies, so the caller's bitmaps and the icon's never
// share pixels. Drawing ANDs the mask into the target and then XORs the
// image over it.
//
// The shared images (the system icons IDI_* and cursors IDC_* of instance 0,
// and whatever LR_SHARED loads) stay for the life of the process: the same
// handle for every load, and DestroyIcon/DestroyCursor refuse them.
//
// Images from resources come from group directories (RT_GROUP_ICON,
// RT_GROUP_CURSOR) that name one RT_ICON/RT_CURSOR image per size and
// depth; docs/platform.md records the rule that picks one. Every reader of
// image bytes checks each offset and size against the bytes it was given.
#ifndef ZELK_PLATFORM_WINICON_H
#define ZELK_PLATFORM_WINICON_H

#include "platform/wingdi.h"

#ifndef ERROR_INVALID_CURSOR_HANDLE
#define ERROR_INVALID_CURSOR_HANDLE 1402u
#endif
#ifndef ERROR_INVALID_ICON_HANDLE
#define ERROR_INVALID_ICON_HANDLE 1414u
#endif
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814u
#endif

typedef struct _ICONINFO {
  BOOL fIcon;         // TRUE: an icon (hot spot in the centre); FALSE: a cursor
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;    // monochrome; twice the height when hbmColor is 0
  HBITMAP hbmColor;   // may be 0: the lower half of the mask is the image
} ICONINFO, *PICONINFO;

// DrawIconEx flags.
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define DI_NOMIRROR 0x0010

// LoadImage types and flags.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_COPYRETURNORG 0x00000004
#define LR_COPYDELETEORG 0x00000008
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

// The system images under their LoadImage (OEM) numbers.
#define OIC_SAMPLE 32512
#define OIC_HAND 32513
#define OIC_QUES 32514
#define OIC_BANG 32515
#define OIC_NOTE 32516
#define OIC_WINLOGO 32517
#define OCR_NORMAL 32512
#define OCR_IBEAM 32513
#define OCR_WAIT 32514
#define OCR_CROSS 32515
#define OCR_UP 32516

extern "C" {

HICON CreateIconIndirect(PICONINFO piconinfo);
HICON CreateIcon(HINSTANCE hInstance, int nWidth, int nHeight, BYTE cPlanes, BYTE cBitsPixel,
                 const BYTE* lpbANDbits, const BYTE* lpbXORbits);
HCURSOR CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth, int nHeight,
                     const void* pvANDPlane, const void* pvXORPlane);
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);
BOOL DestroyIcon(HICON hIcon);
BOOL DestroyCursor(HCURSOR hCursor);
HICON CopyIcon(HICON hIcon);
// IMAGE_ICON and IMAGE_CURSOR: a new image of cx x cy (0: the same size, or
// the system size with LR_DEFAULTSIZE), stretched to the nearest pixel.
HANDLE CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags);
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);

// One image of a resource: a cursor's begins with its hot spot (two WORDs),
// then, for both, a DIB whose height counts the image and the mask, the
// colour rows and the mask rows. dwVer is 0x00030000.
HICON CreateIconFromResource(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer);
HICON CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer, int cxDesired,
                               int cyDesired, UINT Flags);
// The RT_ICON/RT_CURSOR id that suits the size (0: the system size) best in
// a group directory; 0 when the directory is damaged.
int LookupIconIdFromDirectory(PBYTE presbits, BOOL fIcon);
int LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired, UINT Flags);

HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
// Instance 0 gives the shared system images (IDI_*, IDC_*); a module's are
// loaded shared from its group resources at the system size.
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);

// IMAGE_BITMAP: a .bmp file (LR_LOADFROMFILE) or an RT_BITMAP resource, as
// a device bitmap (monochrome for 1-bit pictures and LR_MONOCHROME, else the
// screen's depth) or, with LR_CREATEDIBSECTION, a DIB section of the
// picture's depth and table; cx, cy other than 0 stretch it to the nearest
// pixel. CopyImage of a bitmap: a device bitmap of the original's depth (a
// DIB section's copy is one of the screen's) or a DIB section with
// LR_CREATEDIBSECTION; LR_COPYRETURNORG answers the original when it already
// is what was asked for, LR_COPYDELETEORG deletes it.
HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);

}  // extern "C"

inline HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  return LoadImageA(hInst, name, type, cx, cy, fuLoad);
}

#endif
