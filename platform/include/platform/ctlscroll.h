// ctlscroll.h: the standard "ScrollBar" class.
//
// A scroll-bar control is a window whose whole client area is one bar,
// vertical with SBS_VERT, else horizontal. Its range, page, position and
// disabled arrows are the SB_CTL state of its window: SetScrollInfo and the
// other scroll calls with SB_CTL on the control's handle and the SBM_
// messages below read and change the same state. A press on an arrow or the
// track, a drag of the thumb and the arrow keys, PgUp, PgDn, Home and End
// are reported to the parent as WM_VSCROLL or WM_HSCROLL with the control's
// handle in lParam, exactly as a window's own bars report to the window;
// the control never moves its own position (the parent does, as it would
// for its own bars). Before painting the control asks its parent for a
// brush with WM_CTLCOLORSCROLLBAR; the brush answered paints the track.
#ifndef ZELK_PLATFORM_CTLSCROLL_H
#define ZELK_PLATFORM_CTLSCROLL_H

#include "platform/winpaint.h"

// Styles.
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
#define SBS_TOPALIGN 0x0002u
#define SBS_LEFTALIGN 0x0002u
#define SBS_BOTTOMALIGN 0x0004u
#define SBS_RIGHTALIGN 0x0004u
#define SBS_SIZEBOXTOPLEFTALIGN 0x0002u
#define SBS_SIZEBOXBOTTOMRIGHTALIGN 0x0004u
#define SBS_SIZEBOX 0x0008u
#define SBS_SIZEGRIP 0x0010u

// Messages. SBM_SETPOS (wParam position, lParam redraw) and SBM_SETRANGE
// (wParam min, lParam max) answer the previous position; SBM_GETRANGE
// fills the two ints its parameters point at; SBM_ENABLE_ARROWS takes the
// ESB_ flags; SBM_SETSCROLLINFO (wParam redraw, lParam SCROLLINFO*)
// answers the new position.
#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_ENABLE_ARROWS 0x00E4u
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu

#endif
