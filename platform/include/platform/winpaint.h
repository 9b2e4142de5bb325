// winpaint.h: painting windows — update regions, WM_PAINT, window and
// screen device contexts, scrolling and scroll bars.
//
// A top-level window's pixels are a surface of its own; its children draw
// into it (platform/zkwindowsurface.h). docs/platform.md, "Painting", says
// how the layer paints frames, captions, menu bars and scroll bars.
#ifndef ZELK_PLATFORM_WINPAINT_H
#define ZELK_PLATFORM_WINPAINT_H

#include "platform/wingeom.h"
#include "platform/wintypes.h"

// BeginPaint fills this record and EndPaint takes it back, so it has to outlive the painting
// between them. With 4-byte handles it is 4 + 4 + 16 + 4 + 4 + 32 = 64 bytes.
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still needs erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// RedrawWindow.
#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
// Takes effect only together with RDW_INVALIDATE; RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW is
// 0x0105.
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u
#define RDW_NOFRAME 0x0800u

// GetDCEx.
#define DCX_WINDOW 0x00000001u
#define DCX_CACHE 0x00000002u
#define DCX_NORESETATTRS 0x00000004u
#define DCX_CLIPCHILDREN 0x00000008u
#define DCX_CLIPSIBLINGS 0x00000010u
#define DCX_PARENTCLIP 0x00000020u
// This bit and the next say how GetDCEx applies hrgnClip: cut out of the visible region, or
// intersected with it.
#define DCX_EXCLUDERGN 0x00000040u
#define DCX_INTERSECTRGN 0x00000080u
#define DCX_EXCLUDEUPDATE 0x00000100u
#define DCX_INTERSECTUPDATE 0x00000200u
#define DCX_LOCKWINDOWUPDATE 0x00000400u
#define DCX_VALIDATE 0x00200000u

// ScrollWindowEx.
#define SW_SCROLLCHILDREN 0x0001u
#define SW_INVALIDATE 0x0002u
// Needs SW_INVALIDATE as well, since erasing applies to the newly invalidated area.
#define SW_ERASE 0x0004u

// Scroll bars.
#define SB_HORZ 0
#define SB_VERT 1
// The window handle is then the scroll bar control itself, not a window that owns a standard bar.
#define SB_CTL 2
#define SB_BOTH 3

// The low word of wParam in WM_HSCROLL and WM_VSCROLL. Horizontal and vertical names share values,
// so the message tells the direction.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
// 0x0017: SIF_DISABLENOSCROLL is left out because it is an option for setting, not a field to
// transfer.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define ESB_ENABLE_BOTH 0x0000u
#define ESB_DISABLE_LEFT 0x0001u
#define ESB_DISABLE_UP 0x0001u
#define ESB_DISABLE_RIGHT 0x0002u
#define ESB_DISABLE_DOWN 0x0002u
#define ESB_DISABLE_BOTH 0x0003u

// The caller sets cbSize (28) and fMask before either call. A page shortens the reach of nPos to
// nMax - nPage + 1: range 0 to 99 with page 10 ends at 90.
typedef struct tagSCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

extern "C" {

// A null rectangle means the whole client area.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   LPRECT prcUpdate, UINT flags);
BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT* lpRect, const RECT* lpClipRect);
int ExcludeUpdateRgn(HDC hDC, HWND hWnd);

// Belongs in WM_PAINT handling: it validates the update region, without which WM_PAINT would keep
// coming. Each call needs its EndPaint.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
HDC GetDC(HWND hWnd);
HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
HDC GetWindowDC(HWND hWnd);
// For DCs from GetDC, GetDCEx and GetWindowDC; one from BeginPaint goes back through EndPaint.
int ReleaseDC(HWND hWnd, HDC hDC);
HWND WindowFromDC(HDC hDC);

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int GetScrollPos(HWND hWnd, int nBar);
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

}  // extern "C"

#endif
