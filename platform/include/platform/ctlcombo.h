// ctlcombo.h: the combo box, window class "ComboBox".
//
// A combo box is a list of text items (kept in a list box, so sorting and
// the searches are the list box's) with, for the simple (CBS_SIMPLE) and
// drop-down (CBS_DROPDOWN) kinds, a child edit (control id 1001) for the
// text, and for the drop-down list kind (CBS_DROPDOWNLIST) the selected
// item shown in its place. The simple kind shows its list (id 1000) below
// the edit, always; the two drop-down kinds keep the height they were made
// with as the height of the dropped list, take the height of one line
// themselves and show the list as a popup under them on demand.
//
// The children's colour requests (WM_CTLCOLOREDIT from the edit,
// WM_CTLCOLORLISTBOX from the list) come to the combo box, which hands them
// to its parent unchanged. Its notifications go to the parent as
// WM_COMMAND: CBN_SELCHANGE after the user chose an item (the edit already
// holds its text), CBN_EDITUPDATE and CBN_EDITCHANGE when the user changed
// the edit's text, CBN_DROPDOWN and CBN_CLOSEUP around the dropped list,
// CBN_SELENDOK, CBN_SETFOCUS and CBN_KILLFOCUS.
#ifndef ZELK_PLATFORM_CTLCOMBO_H
#define ZELK_PLATFORM_CTLCOMBO_H

#include "platform/winuser.h"

// Styles; the kind is the low two bits.
#define CBS_SIMPLE 0x0001u
#define CBS_DROPDOWN 0x0002u
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_OWNERDRAWFIXED 0x0010u
#define CBS_OWNERDRAWVARIABLE 0x0020u
#define CBS_AUTOHSCROLL 0x0040u
#define CBS_OEMCONVERT 0x0080u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u
#define CBS_NOINTEGRALHEIGHT 0x0400u
#define CBS_DISABLENOSCROLL 0x0800u
#define CBS_UPPERCASE 0x2000u
#define CBS_LOWERCASE 0x4000u

// Answers.
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

// Messages.
#define CB_GETEDITSEL 0x0140u
#define CB_LIMITTEXT 0x0141u
#define CB_SETEDITSEL 0x0142u
#define CB_ADDSTRING 0x0143u
#define CB_DELETESTRING 0x0144u
#define CB_DIR 0x0145u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
#define CB_FINDSTRING 0x014Cu
#define CB_SELECTSTRING 0x014Du
#define CB_SETCURSEL 0x014Eu
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETITEMDATA 0x0150u
#define CB_SETITEMDATA 0x0151u
#define CB_GETDROPPEDCONTROLRECT 0x0152u
#define CB_SETITEMHEIGHT 0x0153u
#define CB_GETITEMHEIGHT 0x0154u
#define CB_SETEXTENDEDUI 0x0155u
#define CB_GETEXTENDEDUI 0x0156u
#define CB_GETDROPPEDSTATE 0x0157u
#define CB_FINDSTRINGEXACT 0x0158u
#define CB_SETLOCALE 0x0159u
#define CB_GETLOCALE 0x015Au
#define CB_GETTOPINDEX 0x015Bu
#define CB_SETTOPINDEX 0x015Cu
#define CB_GETHORIZONTALEXTENT 0x015Du
#define CB_SETHORIZONTALEXTENT 0x015Eu
#define CB_GETDROPPEDWIDTH 0x015Fu
#define CB_SETDROPPEDWIDTH 0x0160u
#define CB_INITSTORAGE 0x0161u

// Notifications (the high word of WM_COMMAND's wParam).
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// The ids of the children.
#define ZK_COMBO_LIST_ID 1000
#define ZK_COMBO_EDIT_ID 1001

#endif
