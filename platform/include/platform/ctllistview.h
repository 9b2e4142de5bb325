// ctllistview.h: the list view, window class "SysListView32".
//
// A list view holds items in a vector, addressed by their index: an item is
// a text, an image index, state bits and a 32-bit value, and in report view
// one text per further column (sub-items). Indexes shift as items come and
// go, so an index is only meaningful until the next insertion, deletion or
// sort. Positions are never stored: every view lays its items out from
// their indexes (icon and small-icon views in a grid along LVS_ALIGNTOP rows
// or LVS_ALIGNLEFT columns, the list view in columns, the report view in
// rows under a "SysHeader32" child), so LVM_ARRANGE only redraws.
//
// The parent may keep texts and images itself: LPSTR_TEXTCALLBACK and
// I_IMAGECALLBACK are asked for with LVN_GETDISPINFO whenever the control
// needs them (LVIF_DI_SETITEM in the answer makes the control keep it).
// Changes the user makes are offered with LVN_ITEMCHANGING (non-zero
// refuses) and reported with LVN_ITEMCHANGED; changes made by messages are
// reported the same way. Only the A forms of the messages exist.
#ifndef ZELK_PLATFORM_CTLLISTVIEW_H
#define ZELK_PLATFORM_CTLLISTVIEW_H

#include <commctrl.h>

#define WC_LISTVIEWA "SysListView32"
#define WC_LISTVIEW WC_LISTVIEWA

// Styles: the low two bits are the view.
#define LVS_ICON 0x0000u
#define LVS_REPORT 0x0001u
#define LVS_SMALLICON 0x0002u
#define LVS_LIST 0x0003u
#define LVS_TYPEMASK 0x0003u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_SORTASCENDING 0x0010u
#define LVS_SORTDESCENDING 0x0020u
#define LVS_SHAREIMAGELISTS 0x0040u
#define LVS_NOLABELWRAP 0x0080u
#define LVS_AUTOARRANGE 0x0100u
#define LVS_EDITLABELS 0x0200u
#define LVS_OWNERDRAWFIXED 0x0400u
#define LVS_ALIGNTOP 0x0000u
#define LVS_ALIGNLEFT 0x0800u
#define LVS_ALIGNMASK 0x0C00u
#define LVS_OWNERDATA 0x1000u
#define LVS_NOSCROLL 0x2000u
#define LVS_NOCOLUMNHEADER 0x4000u
#define LVS_NOSORTHEADER 0x8000u

// Extended styles (LVM_SETEXTENDEDLISTVIEWSTYLE): kept and answered;
// LVS_EX_FULLROWSELECT widens the report view's selection to the row.
#define LVS_EX_GRIDLINES 0x00000001u
#define LVS_EX_FULLROWSELECT 0x00000020u
#define LVS_EX_INFOTIP 0x00000400u

#define ODT_LISTVIEW 102

// Item fields.
#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u
#define LVIF_INDENT 0x0010u
#define LVIF_NORECOMPUTE 0x0800u
#define LVIF_DI_SETITEM 0x1000u

#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
#define LVIS_CUT 0x0004u
#define LVIS_DROPHILITED 0x0008u
#define LVIS_OVERLAYMASK 0x0F00u
#define LVIS_STATEIMAGEMASK 0xF000u

typedef struct tagLVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;  // text, LPSTR_TEXTCALLBACK, or the buffer of a read
  int cchTextMax;
  int iImage;     // image index or I_IMAGECALLBACK
  LPARAM lParam;
  int iIndent;
} LVITEMA, *LPLVITEMA, LVITEM, *LPLVITEM;
typedef LVITEMA LV_ITEMA;
typedef LVITEMA LV_ITEM;

// Columns.
#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u
#define LVCF_IMAGE 0x0010u
#define LVCF_ORDER 0x0020u

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003

#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

typedef struct tagLVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
} LVCOLUMNA, *LPLVCOLUMNA, LVCOLUMN, *LPLVCOLUMN;
typedef LVCOLUMNA LV_COLUMNA;
typedef LVCOLUMNA LV_COLUMN;

// Finding items (LVM_FINDITEM). Strings compare without case
// (Windows-1252 letters folded); LVFI_PARTIAL matches a beginning.
#define LVFI_PARAM 0x0001u
#define LVFI_STRING 0x0002u
#define LVFI_PARTIAL 0x0008u
#define LVFI_WRAP 0x0020u
#define LVFI_NEARESTXY 0x0040u

typedef struct tagLVFINDINFOA {
  UINT flags;
  LPCSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
} LVFINDINFOA, *LPFINDINFOA, LVFINDINFO, *LPFINDINFO;
typedef LVFINDINFOA LV_FINDINFO;

// Hit tests.
#define LVHT_NOWHERE 0x0001u
#define LVHT_ONITEMICON 0x0002u
#define LVHT_ONITEMLABEL 0x0004u
#define LVHT_ONITEMSTATEICON 0x0008u
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
#define LVHT_ABOVE 0x0008u
#define LVHT_BELOW 0x0010u
#define LVHT_TORIGHT 0x0020u
#define LVHT_TOLEFT 0x0040u

typedef struct tagLVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;  // LVM_SUBITEMHITTEST only
} LVHITTESTINFO, *LPLVHITTESTINFO;
typedef LVHITTESTINFO LV_HITTESTINFO;

// Item rectangles (LVM_GETITEMRECT: rc.left on entry).
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

// LVM_GETNEXTITEM.
#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u
#define LVNI_CUT 0x0004u
#define LVNI_DROPHILITED 0x0008u
#define LVNI_ABOVE 0x0100u
#define LVNI_BELOW 0x0200u
#define LVNI_TOLEFT 0x0400u
#define LVNI_TORIGHT 0x0800u

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVA_DEFAULT 0x0000
#define LVA_ALIGNLEFT 0x0001
#define LVA_ALIGNTOP 0x0002
#define LVA_SNAPTOGRID 0x0005

#define LVSICF_NOINVALIDATEALL 0x00000001u
#define LVSICF_NOSCROLL 0x00000002u

// The comparator of LVM_SORTITEMS: the two items' values and the caller's
// value; negative when the first goes first.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// Messages.
#define LVM_FIRST 0x1000u
#define LVM_GETBKCOLOR (LVM_FIRST + 0u)
#define LVM_SETBKCOLOR (LVM_FIRST + 1u)
#define LVM_GETIMAGELIST (LVM_FIRST + 2u)
#define LVM_SETIMAGELIST (LVM_FIRST + 3u)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4u)
#define LVM_GETITEMA (LVM_FIRST + 5u)
#define LVM_SETITEMA (LVM_FIRST + 6u)
#define LVM_INSERTITEMA (LVM_FIRST + 7u)
#define LVM_DELETEITEM (LVM_FIRST + 8u)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9u)
#define LVM_GETCALLBACKMASK (LVM_FIRST + 10u)
#define LVM_SETCALLBACKMASK (LVM_FIRST + 11u)
#define LVM_GETNEXTITEM (LVM_FIRST + 12u)
#define LVM_FINDITEMA (LVM_FIRST + 13u)
#define LVM_GETITEMRECT (LVM_FIRST + 14u)
#define LVM_SETITEMPOSITION (LVM_FIRST + 15u)
#define LVM_GETITEMPOSITION (LVM_FIRST + 16u)
#define LVM_GETSTRINGWIDTHA (LVM_FIRST + 17u)
#define LVM_HITTEST (LVM_FIRST + 18u)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19u)
#define LVM_SCROLL (LVM_FIRST + 20u)
#define LVM_REDRAWITEMS (LVM_FIRST + 21u)
#define LVM_ARRANGE (LVM_FIRST + 22u)
#define LVM_EDITLABELA (LVM_FIRST + 23u)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24u)
#define LVM_GETCOLUMNA (LVM_FIRST + 25u)
#define LVM_SETCOLUMNA (LVM_FIRST + 26u)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27u)
#define LVM_DELETECOLUMN (LVM_FIRST + 28u)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29u)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30u)
#define LVM_GETHEADER (LVM_FIRST + 31u)
#define LVM_GETVIEWRECT (LVM_FIRST + 34u)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35u)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36u)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37u)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38u)
#define LVM_GETTOPINDEX (LVM_FIRST + 39u)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40u)
#define LVM_GETORIGIN (LVM_FIRST + 41u)
#define LVM_UPDATE (LVM_FIRST + 42u)
#define LVM_SETITEMSTATE (LVM_FIRST + 43u)
#define LVM_GETITEMSTATE (LVM_FIRST + 44u)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45u)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46u)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47u)
#define LVM_SORTITEMS (LVM_FIRST + 48u)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50u)
#define LVM_GETITEMSPACING (LVM_FIRST + 51u)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54u)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55u)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56u)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57u)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66u)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67u)
#define LVM_CANCELEDITLABEL (LVM_FIRST + 179u)
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_FINDITEM LVM_FINDITEMA
#define LVM_GETSTRINGWIDTH LVM_GETSTRINGWIDTHA
#define LVM_EDITLABEL LVM_EDITLABELA
#define LVM_GETCOLUMN LVM_GETCOLUMNA
#define LVM_SETCOLUMN LVM_SETCOLUMNA
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA

// Notifications (WM_NOTIFY codes).
#define LVN_FIRST (0u - 100u)
#define LVN_LAST (0u - 199u)
#define LVN_ITEMCHANGING (LVN_FIRST - 0u)
#define LVN_ITEMCHANGED (LVN_FIRST - 1u)
#define LVN_INSERTITEM (LVN_FIRST - 2u)
#define LVN_DELETEITEM (LVN_FIRST - 3u)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4u)
#define LVN_BEGINLABELEDITA (LVN_FIRST - 5u)
#define LVN_ENDLABELEDITA (LVN_FIRST - 6u)
#define LVN_COLUMNCLICK (LVN_FIRST - 8u)
#define LVN_BEGINDRAG (LVN_FIRST - 9u)
#define LVN_BEGINRDRAG (LVN_FIRST - 11u)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14u)
#define LVN_GETDISPINFOA (LVN_FIRST - 50u)
#define LVN_SETDISPINFOA (LVN_FIRST - 51u)
#define LVN_KEYDOWN (LVN_FIRST - 55u)
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITA
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITA
#define LVN_GETDISPINFO LVN_GETDISPINFOA
#define LVN_SETDISPINFO LVN_SETDISPINFOA

// LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_INSERTITEM, LVN_DELETEITEM,
// LVN_DELETEALLITEMS, LVN_COLUMNCLICK (iSubItem the column), LVN_BEGINDRAG.
typedef struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;  // LVIF_ bits
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW, NM_LISTVIEW;

// NM_CLICK, NM_DBLCLK, NM_RCLICK and LVN_ITEMACTIVATE from a list view.
typedef struct tagNMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

// LVN_GETDISPINFO, LVN_SETDISPINFO, LVN_BEGINLABELEDIT, LVN_ENDLABELEDIT.
typedef struct tagLVDISPINFOA {
  NMHDR hdr;
  LVITEMA item;
} NMLVDISPINFOA, *LPNMLVDISPINFOA, LV_DISPINFOA, NMLVDISPINFO, LV_DISPINFO;

typedef struct tagLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN, LV_KEYDOWN;

#endif
