// ctlstatic.h: the standard "Static" class.
//
// A static control shows one thing chosen by the low five bits of its
// style (SS_TYPEMASK): its window text (left, centred, right, simple or
// without word wrap), an icon or a bitmap (SS_ICON, SS_BITMAP: the window
// text given at creation names a resource of the creating module, or the
// image comes later with STM_SETICON / STM_SETIMAGE), a filled rectangle or
// a frame in one of three system colours, or an etched line or frame.
// SS_SUNKEN gives the control a static edge. A static control is invisible
// to the mouse (WM_NCHITTEST answers HTTRANSPARENT) unless it has
// SS_NOTIFY, which makes it send STN_CLICKED, STN_DBLCLK, STN_ENABLE and
// STN_DISABLE to its parent. Text kinds ask the parent for colours with
// WM_CTLCOLORSTATIC: the brush answered fills the background, the text
// colour left in the device context draws the text. SS_OWNERDRAW controls
// are drawn by their parent through WM_DRAWITEM (ODT_STATIC).
#ifndef ZELK_PLATFORM_CTLSTATIC_H
#define ZELK_PLATFORM_CTLSTATIC_H

#include "platform/winownerdraw.h"

// Kinds (SS_TYPEMASK).
#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
#define SS_ICON 0x00000003u
#define SS_BLACKRECT 0x00000004u
#define SS_GRAYRECT 0x00000005u
#define SS_WHITERECT 0x00000006u
#define SS_BLACKFRAME 0x00000007u
#define SS_GRAYFRAME 0x00000008u
#define SS_WHITEFRAME 0x00000009u
#define SS_USERITEM 0x0000000Au
#define SS_SIMPLE 0x0000000Bu
#define SS_LEFTNOWORDWRAP 0x0000000Cu
#define SS_OWNERDRAW 0x0000000Du
#define SS_BITMAP 0x0000000Eu
#define SS_ENHMETAFILE 0x0000000Fu
#define SS_ETCHEDHORZ 0x00000010u
#define SS_ETCHEDVERT 0x00000011u
#define SS_ETCHEDFRAME 0x00000012u
#define SS_TYPEMASK 0x0000001Fu
// Further style bits.
#define SS_NOPREFIX 0x00000080u
#define SS_NOTIFY 0x00000100u
#define SS_CENTERIMAGE 0x00000200u
#define SS_RIGHTJUST 0x00000400u
#define SS_REALSIZEIMAGE 0x00000800u
#define SS_SUNKEN 0x00001000u
#define SS_ENDELLIPSIS 0x00004000u
#define SS_PATHELLIPSIS 0x00008000u
#define SS_WORDELLIPSIS 0x0000C000u
#define SS_ELLIPSISMASK 0x0000C000u

// Messages: the icon (SS_ICON) and the image (wParam IMAGE_BITMAP or
// IMAGE_ICON); the setters answer the previous handle.
#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#define STM_SETIMAGE 0x0172u
#define STM_GETIMAGE 0x0173u

// Notifications of SS_NOTIFY controls (WM_COMMAND).
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

#endif
