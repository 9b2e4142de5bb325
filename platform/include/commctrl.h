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
#define DTN_FIRST (0u - 760u)
#define DTN_LAST (0u - 799u)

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

#endif
