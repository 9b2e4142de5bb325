// ctlbutton.h: the standard "Button" class.
//
// One window class serves push buttons, check boxes, radio buttons,
// three-state boxes and group boxes; the low four bits of the window style
// (the button type) choose which, the other BS_ bits adjust it. A button's
// state is three things: the check (BST_UNCHECKED, BST_CHECKED or, for the
// three-state kinds, BST_INDETERMINATE), whether it is drawn pushed in
// (BST_PUSHED, while a press lasts or after BM_SETSTATE) and whether it has
// the focus (BST_FOCUS); BM_GETSTATE answers all three ORed.
//
// A click (left button let go inside after a press, Space let go after it
// was pressed, BM_CLICK) first changes the check of the automatic kinds,
// then tells the parent BN_CLICKED by WM_COMMAND. An automatic radio button
// unchecks every other radio button of its dialog group (up to the next
// WS_GROUP item) before it checks itself. Before painting, the button asks
// its parent for colours: WM_CTLCOLORBTN for push buttons, WM_CTLCOLORSTATIC
// for the other kinds; the brush answered paints the background and the
// text colour left in the device context draws the caption. An owner-drawn
// button (BS_OWNERDRAW) behaves as a push button but is drawn by its parent
// through WM_DRAWITEM (ODT_BUTTON).
#ifndef ZELK_PLATFORM_CTLBUTTON_H
#define ZELK_PLATFORM_CTLBUTTON_H

#include "platform/windlg.h"
#include "platform/winownerdraw.h"

// Button types (the low four bits of the style). BS_PUSHBUTTON and
// BS_DEFPUSHBUTTON come with the dialog manager's header.
#define BS_CHECKBOX 0x00000002u
#define BS_AUTOCHECKBOX 0x00000003u
#define BS_RADIOBUTTON 0x00000004u
#define BS_3STATE 0x00000005u
#define BS_AUTO3STATE 0x00000006u
#define BS_GROUPBOX 0x00000007u
#define BS_USERBUTTON 0x00000008u
#define BS_AUTORADIOBUTTON 0x00000009u
#define BS_PUSHBOX 0x0000000Au
#define BS_OWNERDRAW 0x0000000Bu
#define BS_TYPEMASK 0x0000000Fu
// Further style bits.
#define BS_LEFTTEXT 0x00000020u
#define BS_RIGHTBUTTON BS_LEFTTEXT
#define BS_TEXT 0x00000000u
#define BS_ICON 0x00000040u
#define BS_BITMAP 0x00000080u
#define BS_LEFT 0x00000100u
#define BS_RIGHT 0x00000200u
#define BS_CENTER 0x00000300u
#define BS_TOP 0x00000400u
#define BS_BOTTOM 0x00000800u
#define BS_VCENTER 0x00000C00u
#define BS_PUSHLIKE 0x00001000u
#define BS_MULTILINE 0x00002000u
#define BS_NOTIFY 0x00004000u
#define BS_FLAT 0x00008000u

// BM_GETSTATE bits beside the check.
#define BST_PUSHED 0x0004u
#define BST_FOCUS 0x0008u

// The image of a BS_ICON or BS_BITMAP button (wParam IMAGE_ICON or
// IMAGE_BITMAP); BM_SETIMAGE answers the previous one.
#define BM_GETIMAGE 0x00F6u
#define BM_SETIMAGE 0x00F7u

// Notifications (WM_COMMAND, code in the high word of wParam). BN_CLICKED
// comes with the dialog manager's header. BN_SETFOCUS, BN_KILLFOCUS and
// BN_DOUBLECLICKED are sent by BS_NOTIFY buttons (double clicks also by
// radio buttons).
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_PUSHED BN_HILITE
#define BN_UNHILITE 3
#define BN_UNPUSHED BN_UNHILITE
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

#endif
