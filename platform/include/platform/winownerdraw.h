// winownerdraw.h: the records of owner-drawn controls.
//
// An owner-drawn control leaves its painting to its parent: it sends
// WM_DRAWITEM (wParam the control id, lParam a DRAWITEMSTRUCT that lives
// for the call) with the device context, the rectangle and what changed.
// Lists that ask their parent for item sizes send WM_MEASUREITEM with a
// MEASUREITEMSTRUCT the parent fills.
#ifndef ZELK_PLATFORM_WINOWNERDRAW_H
#define ZELK_PLATFORM_WINOWNERDRAW_H

#include "platform/winuser.h"

// CtlType: which kind of control asks.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5

// itemAction: what is to be drawn.
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u

// itemState: the state to draw.
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u
#define ODS_HOTLIGHT 0x0040u
#define ODS_INACTIVE 0x0080u
#define ODS_NOACCEL 0x0100u
#define ODS_NOFOCUSRECT 0x0200u
#define ODS_COMBOBOXEDIT 0x1000u

typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;       // ODT_...
  UINT CtlID;         // the control's id
  UINT itemID;        // the item (lists); 0 for buttons and static controls
  UINT itemAction;    // ODA_...
  UINT itemState;     // ODS_...
  HWND hwndItem;      // the control
  HDC hDC;            // draws on the control's client area
  RECT rcItem;        // the part to draw, control client coordinates
  ULONG_PTR itemData; // the item's value (lists)
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;     // filled by the parent
  UINT itemHeight;    // filled by the parent
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *PMEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

#endif
