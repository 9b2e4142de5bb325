// winuser.h: windows, window classes, placement, metrics and input.
//
// A window is a record of the layer, named by an HWND from a range of its
// own (never reused within a process): class, procedure, text (UTF-16
// inside, read and written in Windows-1252 by the A calls), styles, the
// window rectangle in its parent's client coordinates and the client
// rectangle inside it, extra bytes, properties, and its place in the
// parent/child, owner and z-order trees. Top-level windows share one
// screen of fixed size; there is one monitor and no taskbar, so the work
// area is the whole screen.
//
// The non-client metrics are fixed, whatever the host: screen 1024 x 768 at
// 96 dpi; a sizing frame of 4, a fixed (dialog) frame of 3, a thin border
// of 1, a client edge of 2; caption 19 (small caption 15), menu bar 19,
// scroll bars 16; caption buttons 18 wide.
//
// Input comes from one input queue of the process, fed by the presenter or
// by the test hooks (platform/testhooks.h): keys go to the focus window
// (or, with none, to the active window as system keys) and carry the Win32
// lParam bits; the mouse goes to the capture window, else to the window
// under it, hit-tested with WM_NCHITTEST when its thread takes it.
#ifndef ZELK_PLATFORM_WINUSER_H
#define ZELK_PLATFORM_WINUSER_H

#include "platform/messages.h"
#include "platform/winresource.h"

// CreateWindowEx later looks this record up by lpszClassName, which may hold a registration atom
// made into a pointer with MAKEINTATOM instead of text. Fields left unset are read as they stand,
// so zero the record before filling it.
typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;  // bytes of class extra data, read with GetClassLongPtr
  int cbWndExtra;  // bytes of extra data in every window, from offset 0
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, *LPWNDCLASSA;

typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW, *LPWNDCLASSW;

typedef struct tagWNDCLASSEXA {
  // The caller stores sizeof(WNDCLASSEXA) here before the call, because the size is how Win32
  // tells record versions apart. With twelve four-byte fields in this 32-bit build that is 48.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA, *LPWNDCLASSEXA;

typedef struct tagWNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW, *LPWNDCLASSEXW;

// The fields run in exactly the reverse order of the CreateWindowEx parameters, so cy comes before
// cx and y before x. Fill or read them by name, since a positional initialiser in the usual order
// would swap the axes. A window procedure gets a pointer to this record as lParam of WM_NCCREATE
// and WM_CREATE.
typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  // For a WS_CHILD window this carries the control id, not a menu.
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  // Signed here, while the WS_ constants are unsigned: a WS_POPUP window has bit 31 set and so a
  // negative style. Test bits with &, not by comparing with zero.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

// Carries the SetWindowPos arguments to the window procedure. During WM_WINDOWPOSCHANGING the
// procedure may edit them to alter the move; in WM_WINDOWPOSCHANGED they report what happened.
// Check flags first, because x and y mean nothing under SWP_NOMOVE, nor cx and cy under
// SWP_NOSIZE.
typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

// WM_NCCALCSIZE passes this record only when wParam is TRUE; with FALSE, lParam points to a single
// RECT. As rgrc[0] is the first member, the same address serves for both forms, but rgrc[1],
// rgrc[2] and lppos may be read only in the TRUE case.
typedef struct tagNCCALCSIZE_PARAMS {
  RECT rgrc[3];  // new window rectangle in, client rectangle out
  PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

// The track sizes are those of the whole window, frame included. To keep a client area of at least
// 320 x 240 in a captioned window with a sizing frame of 4 and a caption of 19, ptMinTrackSize
// must be 320 + 2*4 = 328 by 240 + 2*4 + 19 = 267.
typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

typedef struct tagWINDOWPLACEMENT {
  // Set to sizeof(WINDOWPLACEMENT) before reading a placement as well as before setting one.
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;  // workspace coordinates, here the screen's
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

typedef struct tagMONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

// Starts with the same fields as MONITORINFO, so its address can be cast to LPMONITORINFO for
// GetMonitorInfoA. Only cbSize tells the callee that the 32 bytes of szDevice follow: 40 for the
// short record, 72 for this one.
typedef struct tagMONITORINFOEXA {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
  CHAR szDevice[32];
} MONITORINFOEXA, *LPMONITORINFOEXA;

// Goes with WM_STYLECHANGING, where the procedure may still change styleNew, and with
// WM_STYLECHANGED. Their wParam, GWL_STYLE or GWL_EXSTYLE, says which set of bits the two values
// belong to.
typedef struct tagSTYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

// The header of every WM_NOTIFY.
typedef struct tagNMHDR {
  HWND hwndFrom;    // the control that notifies
  UINT_PTR idFrom;  // its id
  UINT code;        // the notification
} NMHDR, *LPNMHDR;

// Returning FALSE ends the enumeration early and any other value continues it; lParam is the
// caller's own value, handed through.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND hwnd, LPARAM lParam);
typedef BOOL(CALLBACK* MONITORENUMPROC)(HMONITOR hMonitor, HDC hdc, LPRECT rect, LPARAM lParam);
typedef BOOL(CALLBACK* PROPENUMPROCEXA)(HWND hwnd, LPSTR name, HANDLE data, ULONG_PTR param);

// Packs a 16-bit number into a pointer whose high half is zero, which is how a callee tells it
// from the address of a string. The cast to WORD drops higher bits, so 0x1C001 becomes 0xC001. The
// result must never be dereferenced.
#define MAKEINTATOM(i) ((LPCSTR)(uintptr_t)((WORD)(i)))
#define MAKEINTRESOURCEW(i) ((LPWSTR)(uintptr_t)((WORD)(i)))

// Class styles.
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
// Without this bit the second press of a double click arrives as another ordinary button-down
// message.
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_CLASSDC 0x0040u
#define CS_PARENTDC 0x0080u
#define CS_NOCLOSE 0x0200u
#define CS_SAVEBITS 0x0800u
#define CS_GLOBALCLASS 0x4000u

// Window styles.
#define WS_OVERLAPPED 0x00000000u
// WS_OVERLAPPED is 0 and cannot be tested with &; an overlapped window is recognised by having
// neither this bit nor WS_CHILD.
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
// Two bits, WS_BORDER | WS_DLGFRAME. Compare (style & WS_CAPTION) == WS_CAPTION, because a plain
// nonzero test also succeeds for a window that has only a border.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
// WS_GROUP and WS_TABSTOP share their values with WS_MINIMIZEBOX and WS_MAXIMIZEBOX. The bits
// concern dialog navigation on a control and caption buttons on a window with a caption, so the
// kind of window must be known before they are read.
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_CHILDWINDOW WS_CHILD
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
// Has no caption bits, so the system menu it asks for has no place to appear until WS_CAPTION is
// added.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
// Change this through SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST; writing the bit with
// SetWindowLong does not restack the window.
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_ACCEPTFILES 0x00000010u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_MDICHILD 0x00000040u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTEXTHELP 0x00000400u
#define WS_EX_RIGHT 0x00001000u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u
#define WS_EX_APPWINDOW 0x00040000u
#define WS_EX_NOACTIVATE 0x08000000u
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)

// The smallest int, which no real coordinate or width would use. Win32 looks for it in X and in
// nWidth, and then does not take Y or nHeight as the position or height.
#define CW_USEDEFAULT ((int)0x80000000)

// Special windows.
#define HWND_DESKTOP ((HWND)0)
// The same value as HWND_DESKTOP and as "no window"; only the parameter it is passed in gives it
// its meaning. In SetWindowPos a forgotten handle therefore means the top of the z-order.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)0xFFFFFFFFu)
#define HWND_NOTOPMOST ((HWND)0xFFFFFFFEu)
// The parent that makes a message-only window.
#define HWND_MESSAGE ((HWND)0xFFFFFFFDu)
#define HWND_BROADCAST ((HWND)0xFFFFu)

// ShowWindow.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
// Shows the window at its restored size without activating it, whereas SW_SHOWNA leaves its
// present size and state alone.
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11
// wParam/lParam of WM_SHOWWINDOW for an owner's windows.
#define SW_PARENTCLOSING 1
// These reasons overlap the ShowWindow commands in value (SW_OTHERZOOM equals SW_SHOWMINIMIZED),
// so keep the two sets apart. A lParam of 0 in WM_SHOWWINDOW means a direct ShowWindow call.
#define SW_OTHERZOOM 2
#define SW_PARENTOPENING 3
#define SW_OTHERUNZOOM 4

// WM_SIZE.
#define SIZE_RESTORED 0
// The client size that comes with this is normally 0 x 0, so a handler that divides by width or
// height must check for it first.
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// SetWindowPos.
#define SWP_NOSIZE 0x0001u
// The SWP_NO bits switch parts off, so flags of 0 move, size, restack and activate at once. To
// refresh only the frame, pass SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED, which is
// 0x0027.
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
// Forces WM_NCCALCSIZE even when the size stays the same. It is needed after SetWindowLong changes
// frame styles, or the old client rectangle stays in use.
#define SWP_FRAMECHANGED 0x0020u
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOCOPYBITS 0x0100u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_NOSENDCHANGING 0x0400u
#define SWP_NOCLIENTSIZE 0x0800u  // set by the layer in WM_WINDOWPOSCHANGED
#define SWP_NOCLIENTMOVE 0x1000u
#define SWP_DEFERERASE 0x2000u
#define SWP_ASYNCWINDOWPOS 0x4000u

#define WPF_SETMINPOSITION 0x0001u
#define WPF_RESTORETOMAXIMIZED 0x0002u

// GetWindow.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
// Next means lower in the z-order and previous means higher, among windows with the same parent.
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

// GetAncestor.
#define GA_PARENT 1
#define GA_ROOT 2
// Climbs through owners as well as parents, while GA_ROOT follows parents only and so stops at an
// owned dialog.
#define GA_ROOTOWNER 3

// ChildWindowFromPointEx.
#define CWP_ALL 0x0000u
#define CWP_SKIPINVISIBLE 0x0001u
#define CWP_SKIPDISABLED 0x0002u
#define CWP_SKIPTRANSPARENT 0x0004u

// Window longs.
#define GWLP_WNDPROC (-4)
// The predefined indexes are negative so that they cannot collide with byte offsets into the
// cbWndExtra area, which start at 0.
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_HINSTANCE GWLP_HINSTANCE
#define GWL_HWNDPARENT GWLP_HWNDPARENT
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA

// Class longs.
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
// Class and window indexes overlap: -12 is the cursor for GetClassLongPtr but the control id
// (GWLP_ID) for GetWindowLongPtr.
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)

// WM_ACTIVATE.
#define WA_INACTIVE 0
// Compare with LOWORD(wParam), not the whole wParam. The high word is nonzero for a minimised
// window, so its deactivation can arrive as 0x00010000, which is not 0 although the low word is
// WA_INACTIVE.
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_MOUSEACTIVATE answers.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_NCHITTEST answers.
#define HTERROR (-2)
// Passes the hit on to a window beneath that belongs to the same thread. It is negative, so keep
// hit-test results in a signed type.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
// The sizing codes 10 to 17 are in the same order as the WMSZ_ edges, so subtracting 9 converts
// them: HTBOTTOMRIGHT 17 becomes WMSZ_BOTTOMRIGHT 8.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTREDUCE HTMINBUTTON
#define HTZOOM HTMAXBUTTON
#define HTCLOSE 20
#define HTHELP 21

// WM_SYSCOMMAND (the low four bits carry the sizing edge or HTCAPTION).
#define SC_SIZE 0xF000u
// Mask wParam with 0xFFF0 before comparing. A drag by the caption arrives as SC_MOVE + HTCAPTION =
// 0xF012, which matches no command until the low four bits are cleared.
#define SC_MOVE 0xF010u
#define SC_MINIMIZE 0xF020u
#define SC_MAXIMIZE 0xF030u
#define SC_NEXTWINDOW 0xF040u
#define SC_PREVWINDOW 0xF050u
#define SC_CLOSE 0xF060u
#define SC_VSCROLL 0xF070u
#define SC_HSCROLL 0xF080u
#define SC_MOUSEMENU 0xF090u
#define SC_KEYMENU 0xF100u
#define SC_RESTORE 0xF120u
#define SC_TASKLIST 0xF130u
#define SC_ICON SC_MINIMIZE
#define SC_ZOOM SC_MAXIMIZE

// WM_SIZING edges.
#define WMSZ_LEFT 1
// Corner values are sums of their edges: WMSZ_TOPRIGHT 5 is top 3 + right 2. They are numbers, not
// flags, so & does not pick out an edge.
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// WM_NCCALCSIZE answers.
#define WVR_ALIGNTOP 0x0010u
#define WVR_REDRAW 0x0300u
// Tells the system that rgrc[1] and rgrc[2] of NCCALCSIZE_PARAMS hold the destination and source
// rectangles of the pixels to keep.
#define WVR_VALIDRECTS 0x0400u

// WM_SETICON / WM_GETICON.
#define ICON_SMALL 0
#define ICON_BIG 1

// Mouse key flags in wParam.
#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u
#define WHEEL_DELTA 120
// The cast to short restores the sign that HIWORD drops. For wParam 0xFF880008 the high word
// 0xFF88 gives -120, one notch towards the user, instead of 65416; the low word 8 is MK_CONTROL.
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
#define GET_KEYSTATE_WPARAM(w) (LOWORD(w))

// Virtual keys.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The ten digits are consecutive, so the key code minus VK_NUMPAD0 gives the digit: 0x67 - 0x60 =
// 7.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// WM_KEYDOWN reports the plain VK_SHIFT, VK_CONTROL or VK_MENU; the sided codes are for asking
// GetKeyState or GetAsyncKeyState which key is down.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// MapVirtualKey.
#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2

// System metrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_MOUSEWHEELPRESENT 75
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81

// SystemParametersInfo.
#define SPI_GETWORKAREA 0x0030u
#define SPI_GETWHEELSCROLLLINES 0x0068u
// The new line count goes in uiParam, whereas the GET action writes its answer through pvParam.
#define SPI_SETWHEELSCROLLLINES 0x0069u

// System colours (GetSysColor), the classic grey scheme.
#define COLOR_SCROLLBAR 0
// Where a class takes a colour number as hbrBackground, 1 is added, since COLOR_SCROLLBAR is 0 and
// would look like no brush. COLOR_WINDOW is thus passed as 5 + 1 = 6.
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

// Monitors.
#define MONITOR_DEFAULTTONULL 0x00000000u
// The MONITOR_DEFAULTTO values matter only when the window, point or rectangle touches no monitor;
// with MONITOR_DEFAULTTONULL the caller must then expect 0.
#define MONITOR_DEFAULTTOPRIMARY 0x00000001u
#define MONITOR_DEFAULTTONEAREST 0x00000002u
#define MONITORINFOF_PRIMARY 0x00000001u

// Shared system cursors and icons.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZE MAKEINTRESOURCEA(32640)
#define IDC_ICON MAKEINTRESOURCEA(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)
// Icons and cursors reuse the same numbers: 32512 is both IDI_APPLICATION and IDC_ARROW. The
// choice of LoadIcon or LoadCursor decides which is found, so mixing them up gives a different
// picture and not an error.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK


extern "C" {

// Classes. Names compare without case; a class of instance 0 is found for
// every instance.
ATOM RegisterClassA(const WNDCLASSA* lpWndClass);
ATOM RegisterClassW(const WNDCLASSW* lpWndClass);
ATOM RegisterClassExA(const WNDCLASSEXA* lpWndClass);
ATOM RegisterClassExW(const WNDCLASSEXW* lpWndClass);
BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass);
BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass);
BOOL GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSEXA lpWndClass);
// nMaxCount includes the terminating zero. "Button" read into 5 characters gives "Butt" and a
// result of 4, so a full buffer may mean a cut name.
int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
ULONG_PTR GetClassLongPtrA(HWND hWnd, int nIndex);
ULONG_PTR SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
DWORD GetClassLongA(HWND hWnd, int nIndex);
DWORD SetClassLongA(HWND hWnd, int nIndex, LONG dwNewLong);
WORD GetClassWord(HWND hWnd, int nIndex);

// Creation and destruction.
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                     int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, LPVOID lpParam);
// The window procedure already runs inside this call, for WM_NCCREATE and WM_CREATE among others,
// before the caller has the returned handle. Code there must use its own hWnd argument, and
// lpParam is the way to hand it the caller's data.
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                     int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, LPVOID lpParam);
// Only the creating thread may destroy a window.
BOOL DestroyWindow(HWND hWnd);
// As an HWND is never reused within the process, a handle kept after destruction cannot come to
// name a different window.
BOOL IsWindow(HWND hWnd);
BOOL IsWindowUnicode(HWND hWnd);
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

// Procedures.
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// For subclassing: pass the procedure that SetWindowLongPtr returned when it was replaced. Call it
// through here and not directly, since Win32 may return a value that is not a plain function
// address.
LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Text.
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
// Does not count the terminating zero, so the buffer for GetWindowTextA needs one character more.
int GetWindowTextLengthA(HWND hWnd);
int GetWindowTextLengthW(HWND hWnd);

// Longs, extra bytes and properties.
LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
// Returns the previous value, which may itself be 0. To tell that from failure, clear the last
// error before the call and check it afterwards.
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex);
LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
LONG GetWindowLongA(HWND hWnd, int nIndex);
LONG GetWindowLongW(HWND hWnd, int nIndex);
WORD SetWindowWord(HWND hWnd, int nIndex, WORD wNewWord);
WORD GetWindowWord(HWND hWnd, int nIndex);
BOOL SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData);
BOOL SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData);
HANDLE GetPropA(HWND hWnd, LPCSTR lpString);
HANDLE GetPropW(HWND hWnd, LPCWSTR lpString);
// Hands back the stored value, which the property list does not own; whatever it refers to is for
// the caller to release.
HANDLE RemovePropA(HWND hWnd, LPCSTR lpString);
HANDLE RemovePropW(HWND hWnd, LPCWSTR lpString);
int EnumPropsExA(HWND hWnd, PROPENUMPROCEXA lpEnumFunc, LPARAM lParam);
ATOM GlobalAddAtomA(LPCSTR lpString);
ATOM GlobalFindAtomA(LPCSTR lpString);
UINT GlobalGetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize);

// Trees and z-order.
HWND GetDesktopWindow(void);
// Gives the owner for an owned popup, not only a parent; GetAncestor with GA_PARENT gives the true
// parent alone.
HWND GetParent(HWND hWnd);
// Does not touch WS_CHILD or WS_POPUP; the caller changes those styles itself when a window turns
// from top-level into child or back.
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
HWND GetAncestor(HWND hwnd, UINT gaFlags);
HWND GetWindow(HWND hWnd, UINT uCmd);
HWND GetTopWindow(HWND hWnd);
HWND GetNextWindow(HWND hWnd, UINT wCmd);
HWND GetLastActivePopup(HWND hWnd);
BOOL IsChild(HWND hWndParent, HWND hWnd);
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
HWND FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
BOOL BringWindowToTop(HWND hWnd);

// Placement and showing.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL ShowOwnedPopups(HWND hWnd, BOOL fShow);
// Also looks at the WS_VISIBLE bit of the parents, so a child with the bit set is reported hidden
// inside a hidden parent. Being covered by other windows does not count.
BOOL IsWindowVisible(HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
// The result is nonzero when the window was disabled before the call, not when the call succeeded.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// A handle of 0 stands for the screen. A RECT can be converted as two points by passing its
// address with cPoints 2.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
HWND WindowFromPoint(POINT Point);
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
// Turns a wanted client rectangle into a window rectangle. With WS_OVERLAPPEDWINDOW, no menu and
// the fixed metrics, {0, 0, 640, 480} grows by 4 on each side and 19 more on top to {-4, -23, 644,
// 484}, a window of 648 x 507. Use the differences as the size, not right and bottom.
BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
BOOL OpenIcon(HWND hWnd);
// Minimises the window; it is DestroyWindow that ends it.
BOOL CloseWindow(HWND hWnd);

// Metrics, colours, monitors.
int GetSystemMetrics(int nIndex);
DWORD GetSysColor(int nIndex);
// A solid brush of the system colour, shared and never deleted.
HBRUSH GetSysColorBrush(int nIndex);
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
BOOL GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi);
BOOL GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi);
BOOL EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);

// Activation, focus and capture.
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow(void);
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow(void);
HWND SetFocus(HWND hWnd);
HWND GetFocus(void);
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture(void);
HWND GetCapture(void);

// Keyboard.
SHORT GetKeyState(int nVirtKey);
// Reads the key as it is now, whereas GetKeyState gives its state as of the last message the
// thread took. Use GetKeyState inside message handlers so that modifiers match the event.
SHORT GetAsyncKeyState(int vKey);
// Fills 256 bytes, one for each virtual key; the buffer must be that large as no size is passed.
BOOL GetKeyboardState(PBYTE lpKeyState);
UINT MapVirtualKeyA(UINT uCode, UINT uMapType);
int ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, LPWORD lpChar, UINT uFlags);
// The low byte is the key and the high byte the shift state: 'A' gives 0x0141, Shift with key
// 0x41. A result of -1 means that no key produces the character.
SHORT VkKeyScanA(CHAR ch);
UINT GetDoubleClickTime(void);
BOOL SetDoubleClickTime(UINT);

// Mouse and cursors. A cursor handle of instance 0 is one of the shared
// system cursors (IDC_*), the same handle for every load.
BOOL GetCursorPos(LPPOINT lpPoint);
BOOL SetCursorPos(int X, int Y);
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor(void);
// Changes a counter rather than a flag, and the cursor shows while the counter is 0 or more. Two
// hides need two shows, so keep the calls paired.
int ShowCursor(BOOL bShow);
BOOL ClipCursor(const RECT* lpRect);
BOOL GetClipCursor(LPRECT lpRect);
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);

// The caret (one per process): its blink phase follows the clock.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL DestroyCaret(void);
BOOL ShowCaret(HWND hWnd);
// Hides add up, so each one needs its own ShowCaret before the caret appears again.
BOOL HideCaret(HWND hWnd);
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(LPPOINT lpPoint);
UINT GetCaretBlinkTime(void);
BOOL SetCaretBlinkTime(UINT uMSeconds);

BOOL MessageBeep(UINT uType);

}  // extern "C"

#endif
