// commctrl.h: the common controls of Zelk's platform layer.
//
// Controls tell their parent what happened by WM_NOTIFY with a structure that
// opens with NMHDR (declared with the window types, in platform/winuser.h);
// the generic codes below are shared by every control, each control's own
// codes lie in the control's range further down. Controls that let the
// parent take part in painting send NM_CUSTOMDRAW with NMCUSTOMDRAW: the
// parent's answer (CDRF_...) says whether to draw the default look and
// whether to be asked again per item.
//
// Including this header brings the whole window layer (windows.h) along, so
// a program that makes common controls needs only this one include.
#ifndef ZELK_PLATFORM_COMMCTRL_H
#define ZELK_PLATFORM_COMMCTRL_H

#include <windows.h>

// Generic notifications (WM_NOTIFY codes, sent by any control).
#define NM_FIRST (0u - 0u)
#define NM_OUTOFMEMORY (NM_FIRST - 1u)
#define NM_CLICK (NM_FIRST - 2u)
#define NM_DBLCLK (NM_FIRST - 3u)
#define NM_RETURN (NM_FIRST - 4u)
#define NM_RCLICK (NM_FIRST - 5u)
#define NM_RDBLCLK (NM_FIRST - 6u)
#define NM_SETFOCUS (NM_FIRST - 7u)
#define NM_KILLFOCUS (NM_FIRST - 8u)
#define NM_CUSTOMDRAW (NM_FIRST - 12u)
#define NM_HOVER (NM_FIRST - 13u)
#define NM_NCHITTEST (NM_FIRST - 14u)
#define NM_KEYDOWN (NM_FIRST - 15u)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16u)
#define NM_SETCURSOR (NM_FIRST - 17u)
#define NM_CHAR (NM_FIRST - 18u)
#define NM_LAST (NM_FIRST - 99u)

// Ranges of the controls' own notification codes.
#define HDN_FIRST (0u - 300u)
#define HDN_LAST (0u - 399u)
#define TVN_FIRST (0u - 400u)
#define TVN_LAST (0u - 499u)
#define TTN_FIRST (0u - 520u)
#define TTN_LAST (0u - 549u)
#define DTN_FIRST (0u - 740u)
#define DTN_LAST (0u - 745u)
#define DTN_FIRST2 (0u - 753u)
#define DTN_LAST2 (0u - 799u)

// Custom draw: the stage being drawn (dwDrawStage) ...
#define CDDS_PREPAINT 0x00000001u
#define CDDS_POSTPAINT 0x00000002u
#define CDDS_PREERASE 0x00000003u
#define CDDS_POSTERASE 0x00000004u
#define CDDS_ITEM 0x00010000u
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000u

// ... the parent's answer ...
#define CDRF_DODEFAULT 0x00000000u
#define CDRF_NEWFONT 0x00000002u
#define CDRF_SKIPDEFAULT 0x00000004u
#define CDRF_NOTIFYPOSTPAINT 0x00000010u
#define CDRF_NOTIFYITEMDRAW 0x00000020u
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020u
#define CDRF_NOTIFYPOSTERASE 0x00000040u

// ... and the state of the item drawn (uItemState).
#define CDIS_SELECTED 0x0001u
#define CDIS_GRAYED 0x0002u
#define CDIS_DISABLED 0x0004u
#define CDIS_CHECKED 0x0008u
#define CDIS_FOCUS 0x0010u
#define CDIS_DEFAULT 0x0020u
#define CDIS_HOT 0x0040u

typedef struct tagNMCUSTOMDRAWINFO {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;  // the item: its index or handle
  UINT uItemState;       // CDIS_...
  LPARAM lItemlParam;    // the item's application value
} NMCUSTOMDRAW, *LPNMCUSTOMDRAW;

// A key pressed in a control (NM_KEYDOWN).
typedef struct tagNMKEY {
  NMHDR hdr;
  UINT nVKey;
  UINT uFlags;
} NMKEY, *LPNMKEY;

// Common control styles (the low bits of a control's style).
#define CCS_TOP 0x00000001u
#define CCS_NOMOVEY 0x00000002u
#define CCS_BOTTOM 0x00000003u
#define CCS_NORESIZE 0x00000004u
#define CCS_NOPARENTALIGN 0x00000008u
#define CCS_NODIVIDER 0x00000040u

// ---- Header control ("SysHeader32") -----------------------------------------
// A row of column titles. Items keep a width, a text, an alignment, an
// image of the header's image list and an application value; dragging a
// divider changes a width, after a HDN_BEGINTRACK the parent may refuse.
#define WC_HEADERA "SysHeader32"

#define HDS_HORZ 0x0000u
#define HDS_BUTTONS 0x0002u
#define HDS_HOTTRACK 0x0004u
#define HDS_HIDDEN 0x0008u
#define HDS_FULLDRAG 0x0080u

#define HDI_WIDTH 0x0001u
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002u
#define HDI_FORMAT 0x0004u
#define HDI_LPARAM 0x0008u
#define HDI_BITMAP 0x0010u
#define HDI_IMAGE 0x0020u
#define HDI_ORDER 0x0080u

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

typedef struct _HD_ITEMA {
  UINT mask;        // HDI_... : which fields count
  int cxy;          // width
  LPSTR pszText;
  HBITMAP hbm;      // kept, not drawn
  int cchTextMax;   // buffer size for HDM_GETITEM
  int fmt;          // HDF_...
  LPARAM lParam;
  int iImage;
  int iOrder;
} HDITEMA, *LPHDITEMA;

typedef struct _HD_ITEMW {
  UINT mask;
  int cxy;
  LPWSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
} HDITEMW, *LPHDITEMW;

typedef HDITEMA HDITEM;
typedef LPHDITEMA LPHDITEM;

typedef struct _HD_LAYOUT {
  RECT* prc;          // in: the space to fill; out: what is left below
  WINDOWPOS* pwpos;   // out: where the header goes
} HDLAYOUT, *LPHDLAYOUT;

#define HHT_NOWHERE 0x0001u
#define HHT_ONHEADER 0x0002u
#define HHT_ONDIVIDER 0x0004u
#define HHT_ONDIVOPEN 0x0008u
#define HHT_ABOVE 0x0100u
#define HHT_BELOW 0x0200u
#define HHT_TORIGHT 0x0400u
#define HHT_TOLEFT 0x0800u

typedef struct _HD_HITTESTINFO {
  POINT pt;    // client point
  UINT flags;  // HHT_...
  int iItem;   // -1 when on no item
} HDHITTESTINFO, *LPHDHITTESTINFO;

#define HDM_FIRST 0x1200u
#define HDM_GETITEMCOUNT (HDM_FIRST + 0u)
#define HDM_INSERTITEMA (HDM_FIRST + 1u)
#define HDM_DELETEITEM (HDM_FIRST + 2u)
#define HDM_GETITEMA (HDM_FIRST + 3u)
#define HDM_SETITEMA (HDM_FIRST + 4u)
#define HDM_LAYOUT (HDM_FIRST + 5u)
#define HDM_HITTEST (HDM_FIRST + 6u)
#define HDM_GETITEMRECT (HDM_FIRST + 7u)
#define HDM_SETIMAGELIST (HDM_FIRST + 8u)
#define HDM_GETIMAGELIST (HDM_FIRST + 9u)
#define HDM_INSERTITEMW (HDM_FIRST + 10u)
#define HDM_GETITEMW (HDM_FIRST + 11u)
#define HDM_SETITEMW (HDM_FIRST + 12u)
#define HDM_INSERTITEM HDM_INSERTITEMA
#define HDM_GETITEM HDM_GETITEMA
#define HDM_SETITEM HDM_SETITEMA

// Notifications (the control sends the A forms).
#define HDN_ITEMCHANGINGA (HDN_FIRST - 0u)
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1u)
#define HDN_ITEMCLICKA (HDN_FIRST - 2u)
#define HDN_ITEMDBLCLICKA (HDN_FIRST - 3u)
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5u)
#define HDN_BEGINTRACKA (HDN_FIRST - 6u)
#define HDN_ENDTRACKA (HDN_FIRST - 7u)
#define HDN_TRACKA (HDN_FIRST - 8u)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGA
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDA
#define HDN_ITEMCLICK HDN_ITEMCLICKA
#define HDN_ITEMDBLCLICK HDN_ITEMDBLCLICKA
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKA
#define HDN_BEGINTRACK HDN_BEGINTRACKA
#define HDN_ENDTRACK HDN_ENDTRACKA
#define HDN_TRACK HDN_TRACKA

typedef struct tagNMHEADERA {
  NMHDR hdr;
  int iItem;
  int iButton;      // 0 left, 1 right, 2 middle
  HDITEMA* pitem;   // HDI_WIDTH with the tracked width for the track codes
} NMHEADERA, *LPNMHEADERA;
typedef NMHEADERA NMHEADER;
typedef LPNMHEADERA LPNMHEADER;

// ---- Tool tips ("tooltips_class32") -----------------------------------------
// A pop-up that shows a tool's text after the pointer rests over the tool.
// A tool is a whole window (TTF_IDISHWND: uId is the window's handle, hwnd
// the window that gets the notifications) or a rectangle of a window's
// client area (hwnd with a numeric uId). The owner passes its mouse
// messages in with TTM_RELAYEVENT; the delays run on the window layer's
// timers. Tracking tools (TTF_TRACK) are shown and moved only by
// TTM_TRACKACTIVATE and TTM_TRACKPOSITION.
#define TOOLTIPS_CLASSA "tooltips_class32"

#define TTS_ALWAYSTIP 0x01u
#define TTS_NOPREFIX 0x02u
#define TTS_NOANIMATE 0x10u
#define TTS_NOFADE 0x20u

#define TTF_IDISHWND 0x0001u
#define TTF_CENTERTIP 0x0002u
#define TTF_SUBCLASS 0x0010u
#define TTF_TRACK 0x0020u
#define TTF_ABSOLUTE 0x0080u
#define TTF_TRANSPARENT 0x0100u
#define TTF_DI_SETITEM 0x8000u

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define LPSTR_TEXTCALLBACKA ((LPSTR)(intptr_t)-1)
#define LPSTR_TEXTCALLBACKW ((LPWSTR)(intptr_t)-1)
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA

typedef struct tagTOOLINFOA {
  UINT cbSize;
  UINT uFlags;        // TTF_...
  HWND hwnd;          // the window that holds the tool and hears about it
  UINT_PTR uId;       // the tool's id, or its window with TTF_IDISHWND
  RECT rect;          // client rectangle of a rectangle tool
  HINSTANCE hinst;    // module of a string-resource text
  LPSTR lpszText;     // text, LPSTR_TEXTCALLBACK or a string id
  LPARAM lParam;
  void* lpReserved;
} TTTOOLINFOA, TOOLINFOA, *LPTOOLINFOA;

typedef struct tagTOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
} TTTOOLINFOW, TOOLINFOW, *LPTOOLINFOW;

typedef TOOLINFOA TOOLINFO;
typedef LPTOOLINFOA LPTOOLINFO;

// The size without lParam and lpReserved, still accepted.
#define TTTOOLINFOA_V1_SIZE 40u

typedef struct _TT_HITTESTINFOA {
  HWND hwnd;
  POINT pt;
  TOOLINFOA ti;
} TTHITTESTINFOA, *LPTTHITTESTINFOA;

#define TTM_ACTIVATE (WM_USER + 1u)
#define TTM_SETDELAYTIME (WM_USER + 3u)
#define TTM_ADDTOOLA (WM_USER + 4u)
#define TTM_DELTOOLA (WM_USER + 5u)
#define TTM_NEWTOOLRECTA (WM_USER + 6u)
#define TTM_RELAYEVENT (WM_USER + 7u)
#define TTM_GETTOOLINFOA (WM_USER + 8u)
#define TTM_SETTOOLINFOA (WM_USER + 9u)
#define TTM_HITTESTA (WM_USER + 10u)
#define TTM_GETTEXTA (WM_USER + 11u)
#define TTM_UPDATETIPTEXTA (WM_USER + 12u)
#define TTM_GETTOOLCOUNT (WM_USER + 13u)
#define TTM_ENUMTOOLSA (WM_USER + 14u)
#define TTM_GETCURRENTTOOLA (WM_USER + 15u)
#define TTM_WINDOWFROMPOINT (WM_USER + 16u)
#define TTM_TRACKACTIVATE (WM_USER + 17u)
#define TTM_TRACKPOSITION (WM_USER + 18u)
#define TTM_SETTIPBKCOLOR (WM_USER + 19u)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20u)
#define TTM_GETDELAYTIME (WM_USER + 21u)
#define TTM_GETTIPBKCOLOR (WM_USER + 22u)
#define TTM_GETTIPTEXTCOLOR (WM_USER + 23u)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24u)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25u)
#define TTM_SETMARGIN (WM_USER + 26u)
#define TTM_GETMARGIN (WM_USER + 27u)
#define TTM_POP (WM_USER + 28u)
#define TTM_UPDATE (WM_USER + 29u)
#define TTM_ADDTOOLW (WM_USER + 50u)
#define TTM_DELTOOLW (WM_USER + 51u)
#define TTM_NEWTOOLRECTW (WM_USER + 52u)
#define TTM_GETTOOLINFOW (WM_USER + 53u)
#define TTM_SETTOOLINFOW (WM_USER + 54u)
#define TTM_HITTESTW (WM_USER + 55u)
#define TTM_GETTEXTW (WM_USER + 56u)
#define TTM_UPDATETIPTEXTW (WM_USER + 57u)
#define TTM_ENUMTOOLSW (WM_USER + 58u)
#define TTM_GETCURRENTTOOLW (WM_USER + 59u)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTA
#define TTM_GETTOOLINFO TTM_GETTOOLINFOA
#define TTM_SETTOOLINFO TTM_SETTOOLINFOA
#define TTM_HITTEST TTM_HITTESTA
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA
#define TTM_ENUMTOOLS TTM_ENUMTOOLSA
#define TTM_GETCURRENTTOOL TTM_GETCURRENTTOOLA

#define TTN_GETDISPINFOA (TTN_FIRST - 0u)
#define TTN_SHOW (TTN_FIRST - 1u)
#define TTN_POP (TTN_FIRST - 2u)
#define TTN_GETDISPINFOW (TTN_FIRST - 10u)
#define TTN_GETDISPINFO TTN_GETDISPINFOA
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define TTN_NEEDTEXT TTN_NEEDTEXTA

// TTN_GETDISPINFO: the receiver points lpszText at the text (or copies it
// into szText, or gives a string id with hinst).
typedef struct tagNMTTDISPINFOA {
  NMHDR hdr;         // idFrom: the tool's uId
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;       // the tool's TTF_ flags; set TTF_DI_SETITEM to keep the text
  LPARAM lParam;
} NMTTDISPINFOA, *LPNMTTDISPINFOA, TOOLTIPTEXTA, *LPTOOLTIPTEXTA;
typedef NMTTDISPINFOA NMTTDISPINFO;
typedef LPNMTTDISPINFOA LPNMTTDISPINFO;
typedef TOOLTIPTEXTA TOOLTIPTEXT;

// ---- Tree view ("SysTreeView32") --------------------------------------------
// Items in a hierarchy under an invisible root, each with a text, images,
// state bits (selected, bold, expanded, a state image such as a check box)
// and an application value. Handles are opaque and never reused, so a
// stale one is refused instead of reaching another item. An item whose
// children count is I_CHILDRENCALLBACK asks its parent (TVN_GETDISPINFO)
// whether to show an expand button.
#define WC_TREEVIEWA "SysTreeView32"

#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_EDITLABELS 0x0008u
#define TVS_DISABLEDRAGDROP 0x0010u
#define TVS_SHOWSELALWAYS 0x0020u
#define TVS_CHECKBOXES 0x0100u
#define TVS_TRACKSELECT 0x0200u
#define TVS_FULLROWSELECT 0x1000u

typedef struct _TREEITEM* HTREEITEM;

#define TVI_ROOT ((HTREEITEM)(intptr_t)-0x10000)
#define TVI_FIRST ((HTREEITEM)(intptr_t)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(intptr_t)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(intptr_t)-0x0FFFD)

#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u

#define TVIS_SELECTED 0x0002u
#define TVIS_CUT 0x0004u
#define TVIS_DROPHILITED 0x0008u
#define TVIS_BOLD 0x0010u
#define TVIS_EXPANDED 0x0020u
#define TVIS_EXPANDEDONCE 0x0040u
#define TVIS_OVERLAYMASK 0x0F00u
#define TVIS_STATEIMAGEMASK 0xF000u
#define TVIS_USERMASK 0xF000u
#define INDEXTOSTATEIMAGEMASK(i) ((UINT)(i) << 12)

#define I_CHILDRENCALLBACK (-1)
#define I_IMAGECALLBACK (-1)

typedef struct tagTVITEMA {
  UINT mask;           // TVIF_...
  HTREEITEM hItem;
  UINT state;          // TVIS_...
  UINT stateMask;      // which state bits count
  LPSTR pszText;       // text, LPSTR_TEXTCALLBACK, or a buffer for TVM_GETITEM
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;       // 0, 1 or I_CHILDRENCALLBACK
  LPARAM lParam;
} TVITEMA, *LPTVITEMA;

typedef struct tagTVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
} TVITEMW, *LPTVITEMW;

typedef TVITEMA TVITEM;
typedef LPTVITEMA LPTVITEM;

typedef struct tagTVINSERTSTRUCTA {
  HTREEITEM hParent;       // TVI_ROOT or 0 for the top level
  HTREEITEM hInsertAfter;  // an item, TVI_FIRST, TVI_LAST or TVI_SORT
  TVITEMA item;
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA;

typedef struct tagTVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEMW item;
} TVINSERTSTRUCTW, *LPTVINSERTSTRUCTW;

typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
typedef LPTVINSERTSTRUCTA LPTVINSERTSTRUCT;

#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
#define TVE_TOGGLE 0x0003u
#define TVE_COLLAPSERESET 0x8000u

#define TVGN_ROOT 0x0000u
#define TVGN_NEXT 0x0001u
#define TVGN_PREVIOUS 0x0002u
#define TVGN_PARENT 0x0003u
#define TVGN_CHILD 0x0004u
#define TVGN_FIRSTVISIBLE 0x0005u
#define TVGN_NEXTVISIBLE 0x0006u
#define TVGN_PREVIOUSVISIBLE 0x0007u
#define TVGN_DROPHILITE 0x0008u
#define TVGN_CARET 0x0009u
#define TVGN_LASTVISIBLE 0x000Au

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVHT_NOWHERE 0x0001u
#define TVHT_ONITEMICON 0x0002u
#define TVHT_ONITEMLABEL 0x0004u
#define TVHT_ONITEMINDENT 0x0008u
#define TVHT_ONITEMBUTTON 0x0010u
#define TVHT_ONITEMRIGHT 0x0020u
#define TVHT_ONITEMSTATEICON 0x0040u
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100u
#define TVHT_BELOW 0x0200u
#define TVHT_TORIGHT 0x0400u
#define TVHT_TOLEFT 0x0800u

typedef struct tagTVHITTESTINFO {
  POINT pt;       // client point
  UINT flags;     // TVHT_...
  HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;

#define TV_FIRST 0x1100u
#define TVM_INSERTITEMA (TV_FIRST + 0u)
#define TVM_DELETEITEM (TV_FIRST + 1u)
#define TVM_EXPAND (TV_FIRST + 2u)
#define TVM_GETITEMRECT (TV_FIRST + 4u)
#define TVM_GETCOUNT (TV_FIRST + 5u)
#define TVM_GETINDENT (TV_FIRST + 6u)
#define TVM_SETINDENT (TV_FIRST + 7u)
#define TVM_GETIMAGELIST (TV_FIRST + 8u)
#define TVM_SETIMAGELIST (TV_FIRST + 9u)
#define TVM_GETNEXTITEM (TV_FIRST + 10u)
#define TVM_SELECTITEM (TV_FIRST + 11u)
#define TVM_GETITEMA (TV_FIRST + 12u)
#define TVM_SETITEMA (TV_FIRST + 13u)
#define TVM_EDITLABELA (TV_FIRST + 14u)
#define TVM_GETEDITCONTROL (TV_FIRST + 15u)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16u)
#define TVM_HITTEST (TV_FIRST + 17u)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20u)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22u)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27u)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28u)
#define TVM_SETBKCOLOR (TV_FIRST + 29u)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30u)
#define TVM_GETBKCOLOR (TV_FIRST + 31u)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32u)
#define TVM_INSERTITEMW (TV_FIRST + 50u)
#define TVM_GETITEMW (TV_FIRST + 62u)
#define TVM_SETITEMW (TV_FIRST + 63u)
#define TVM_EDITLABELW (TV_FIRST + 65u)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA
#define TVM_EDITLABEL TVM_EDITLABELA

// How a selection or expansion came about (NMTREEVIEW's action).
#define TVC_UNKNOWN 0x0000u
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

#define TVN_SELCHANGINGA (TVN_FIRST - 1u)
#define TVN_SELCHANGEDA (TVN_FIRST - 2u)
#define TVN_GETDISPINFOA (TVN_FIRST - 3u)
#define TVN_SETDISPINFOA (TVN_FIRST - 4u)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5u)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6u)
// A press on an item's icon or label moved past SM_CXDRAG/SM_CYDRAG with
// the left button held (not with TVS_DISABLEDRAGDROP): itemNew the item,
// ptDrag the press point.
#define TVN_BEGINDRAGA (TVN_FIRST - 7u)
#define TVN_DELETEITEMA (TVN_FIRST - 9u)
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10u)
#define TVN_ENDLABELEDITA (TVN_FIRST - 11u)
#define TVN_KEYDOWN (TVN_FIRST - 12u)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_GETDISPINFO TVN_GETDISPINFOA
#define TVN_SETDISPINFO TVN_SETDISPINFOA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_BEGINDRAG TVN_BEGINDRAGA
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITA

typedef struct tagNMTREEVIEWA {
  NMHDR hdr;
  UINT action;      // TVC_ for selections, TVE_ for expansions
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA;
typedef NMTREEVIEWA NMTREEVIEW;
typedef LPNMTREEVIEWA LPNMTREEVIEW;

typedef struct tagTVDISPINFOA {
  NMHDR hdr;
  TVITEMA item;
} NMTVDISPINFOA, *LPNMTVDISPINFOA;
typedef NMTVDISPINFOA NMTVDISPINFO;
typedef LPNMTVDISPINFOA LPNMTVDISPINFO;

typedef struct tagTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN;

// Custom draw of one tree item: the parent may change both colours.
typedef struct tagNMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iLevel;
} NMTVCUSTOMDRAW, *LPNMTVCUSTOMDRAW;

// ---- Date and time picker ("SysDateTimePick32") -----------------------------
// One line of date or time fields laid out by a format ("dd/MM/yyyy",
// "HH:mm", ...). The user picks a field and changes it with the arrows,
// digits or the spin buttons; every change the user makes is reported
// with DTN_DATETIMECHANGE, changes by message are not. With DTS_SHOWNONE a
// check box in front says whether the control holds a value at all.
#define DATETIMEPICK_CLASSA "SysDateTimePick32"

#ifndef ZELK_SYSTEMTIME_DEFINED
#define ZELK_SYSTEMTIME_DEFINED
// A calendar date and time of day; wDayOfWeek 0 is Sunday.
typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;
#endif

#define DTS_SHORTDATEFORMAT 0x0000u
#define DTS_UPDOWN 0x0001u
#define DTS_SHOWNONE 0x0002u
#define DTS_LONGDATEFORMAT 0x0004u
#define DTS_TIMEFORMAT 0x0009u
#define DTS_SHORTDATECENTURYFORMAT 0x000Cu
#define DTS_APPCANPARSE 0x0010u
#define DTS_RIGHTALIGN 0x0020u

#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1

#define GDTR_MIN 0x0001u
#define GDTR_MAX 0x0002u

#define DTM_FIRST 0x1000u
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1u)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2u)
#define DTM_GETRANGE (DTM_FIRST + 3u)
#define DTM_SETRANGE (DTM_FIRST + 4u)
#define DTM_SETFORMATA (DTM_FIRST + 5u)
#define DTM_SETFORMATW (DTM_FIRST + 50u)
#define DTM_SETFORMAT DTM_SETFORMATA

#define DTN_CLOSEUP (DTN_FIRST2 - 0u)
#define DTN_DROPDOWN (DTN_FIRST2 - 1u)
#define DTN_DATETIMECHANGE (DTN_FIRST2 - 6u)

typedef struct tagNMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;   // GDT_VALID or GDT_NONE
  SYSTEMTIME st;   // the new value when GDT_VALID
} NMDATETIMECHANGE, *LPNMDATETIMECHANGE;

#endif
