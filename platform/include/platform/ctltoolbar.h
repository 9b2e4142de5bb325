// ctltoolbar.h: the tool bar ("ToolbarWindow32") and the animation control
// ("SysAnimate32") of the common controls.
//
// A tool bar is a row of buttons, each a TBBUTTON record: an image index of
// the bar's image list, the command id it sends to the parent as WM_COMMAND,
// its state bits (enabled, checked, pressed, hidden) and its kind (push,
// check, check group, drop-down, separator). The bar owns its tool tips when
// made with TBSTYLE_TOOLTIPS and hands their text requests to its parent.
//
// An animation control plays the frames of an uncompressed AVI clip, read
// from an "AVI" resource of a module or from a file, on the window layer's
// timers (so the virtual clock drives it). It reports start and stop to its
// parent as WM_COMMAND with ACN_START and ACN_STOP.
//
// Include this header after (or instead of) commctrl.h.
#ifndef ZELK_PLATFORM_CTLTOOLBAR_H
#define ZELK_PLATFORM_CTLTOOLBAR_H

#include <commctrl.h>

// ---- Tool bar ("ToolbarWindow32") --------------------------------------------
#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEA

// Window styles.
#define TBSTYLE_TOOLTIPS 0x0100u
#define TBSTYLE_WRAPABLE 0x0200u
#define TBSTYLE_ALTDRAG 0x0400u
#define TBSTYLE_FLAT 0x0800u
#define TBSTYLE_LIST 0x1000u

// Extended styles (TB_SETEXTENDEDSTYLE).
#define TBSTYLE_EX_DRAWDDARROWS 0x00000001u

// Button kinds (fsStyle).
#define TBSTYLE_BUTTON 0x00u
#define TBSTYLE_SEP 0x01u
#define TBSTYLE_CHECK 0x02u
#define TBSTYLE_GROUP 0x04u
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_DROPDOWN 0x08u
#define BTNS_BUTTON TBSTYLE_BUTTON
#define BTNS_SEP TBSTYLE_SEP
#define BTNS_CHECK TBSTYLE_CHECK
#define BTNS_GROUP TBSTYLE_GROUP
#define BTNS_CHECKGROUP TBSTYLE_CHECKGROUP
#define BTNS_DROPDOWN TBSTYLE_DROPDOWN

// Button states (fsState).
#define TBSTATE_CHECKED 0x01u
#define TBSTATE_PRESSED 0x02u
#define TBSTATE_ENABLED 0x04u
#define TBSTATE_HIDDEN 0x08u
#define TBSTATE_INDETERMINATE 0x10u
#define TBSTATE_WRAP 0x20u

typedef struct _TBBUTTON {
  int iBitmap;     // image index, or a separator's width (0: the default)
  int idCommand;   // sent as WM_COMMAND's wParam; 0 for a separator
  BYTE fsState;    // TBSTATE_...
  BYTE fsStyle;    // TBSTYLE_... / BTNS_...
  BYTE bReserved[2];
  DWORD_PTR dwData;
  INT_PTR iString;
} TBBUTTON, *PTBBUTTON, *LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;
static_assert(sizeof(TBBUTTON) == 20, "TBBUTTON keeps its 32-bit layout");

// TB_ADDBITMAP: hInst 0 passes a bitmap handle in nID, else nID names a
// bitmap resource of that module.
// A TOOLBAR resource: WORD version (1), button width and height, count,
// then one WORD command id per entry (0 for a separator).
#define RT_TOOLBAR MAKEINTRESOURCEA(241)

typedef struct tagTBADDBITMAP {
  HINSTANCE hInst;
  UINT_PTR nID;
} TBADDBITMAP, *LPTBADDBITMAP;

#define TB_ENABLEBUTTON (WM_USER + 1u)
#define TB_CHECKBUTTON (WM_USER + 2u)
#define TB_PRESSBUTTON (WM_USER + 3u)
#define TB_HIDEBUTTON (WM_USER + 4u)
#define TB_ISBUTTONENABLED (WM_USER + 9u)
#define TB_ISBUTTONCHECKED (WM_USER + 10u)
#define TB_ISBUTTONPRESSED (WM_USER + 11u)
#define TB_ISBUTTONHIDDEN (WM_USER + 12u)
#define TB_SETSTATE (WM_USER + 17u)
#define TB_GETSTATE (WM_USER + 18u)
#define TB_ADDBITMAP (WM_USER + 19u)
#define TB_ADDBUTTONSA (WM_USER + 20u)
#define TB_INSERTBUTTONA (WM_USER + 21u)
#define TB_DELETEBUTTON (WM_USER + 22u)
#define TB_GETBUTTON (WM_USER + 23u)
#define TB_BUTTONCOUNT (WM_USER + 24u)
#define TB_COMMANDTOINDEX (WM_USER + 25u)
#define TB_GETITEMRECT (WM_USER + 29u)
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30u)
#define TB_SETBUTTONSIZE (WM_USER + 31u)
#define TB_SETBITMAPSIZE (WM_USER + 32u)
#define TB_AUTOSIZE (WM_USER + 33u)
#define TB_GETTOOLTIPS (WM_USER + 35u)
#define TB_SETTOOLTIPS (WM_USER + 36u)
#define TB_SETIMAGELIST (WM_USER + 48u)
#define TB_GETIMAGELIST (WM_USER + 49u)
#define TB_GETRECT (WM_USER + 51u)
#define TB_GETBUTTONSIZE (WM_USER + 58u)
#define TB_HITTEST (WM_USER + 69u)
#define TB_SETEXTENDEDSTYLE (WM_USER + 84u)
#define TB_GETEXTENDEDSTYLE (WM_USER + 85u)
#define TB_ADDBUTTONS TB_ADDBUTTONSA
#define TB_INSERTBUTTON TB_INSERTBUTTONA

#define TBN_FIRST (0u - 700u)
#define TBN_LAST (0u - 720u)
#define TBN_DROPDOWN (TBN_FIRST - 10u)

// Answers to TBN_DROPDOWN.
#define TBDDRET_DEFAULT 0
#define TBDDRET_NODEFAULT 1
#define TBDDRET_TREATPRESSED 2

typedef struct tagNMTOOLBARA {
  NMHDR hdr;
  int iItem;          // the button's command id
  TBBUTTON tbButton;
  int cchText;
  LPSTR pszText;
  RECT rcButton;      // the button, in the bar's client coordinates
} NMTOOLBARA, *LPNMTOOLBARA;
typedef NMTOOLBARA NMTOOLBAR;
typedef LPNMTOOLBARA LPNMTOOLBAR;

// ---- Animation ("SysAnimate32") ----------------------------------------------
#define ANIMATE_CLASSA "SysAnimate32"
#define ANIMATE_CLASS ANIMATE_CLASSA

#define ACS_CENTER 0x0001u
#define ACS_TRANSPARENT 0x0002u
#define ACS_AUTOPLAY 0x0004u
#define ACS_TIMER 0x0008u

// ACM_OPEN: wParam the module of a resource (0: the control's own), lParam
// a resource id (MAKEINTRESOURCE), a resource or file name, or 0 to close.
#define ACM_OPENA (WM_USER + 100u)
// ACM_PLAY: wParam the repetitions (-1: forever), lParam MAKELONG(from, to)
// with to -1 for the last frame.
#define ACM_PLAY (WM_USER + 101u)
#define ACM_STOP (WM_USER + 102u)
#define ACM_ISPLAYING (WM_USER + 104u)
#define ACM_OPEN ACM_OPENA

#define ACN_START 1
#define ACN_STOP 2

#endif
