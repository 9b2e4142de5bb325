// Resource templates: the byte layouts of dialog templates, menu templates and
// accelerator tables as modules carry them, the flags they use, and the
// calls that need no window: string tables (LoadStringA/W) and accelerator
// tables as handles.
//
// Templates are little-endian byte streams whose texts are zero-terminated
// UTF-16; the fixed headers are declared here with 2-byte packing, so that
// sizeof gives their size in a template (18 bytes for DLGTEMPLATE and
// DLGITEMTEMPLATE). The variable parts behind them (menu, class and title,
// the font, each item's class, title and creation data) are described where
// the layer reads them. An ACCEL in memory is 6 bytes; in a resource each
// entry is 8 bytes {WORD flags, WORD key, WORD command, WORD padding} and the
// last one carries 0x80 in its flags.
//
// Accelerator tables are handles of the layer's handle table like every
// other handle: 32-bit ids, never pointers.
#ifndef ZELK_PLATFORM_WINRES_TEMPLATES_H
#define ZELK_PLATFORM_WINRES_TEMPLATES_H

#include "platform/winresource.h"
#include "platform/wintypes.h"

#ifndef RT_ACCELERATOR
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#endif
#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<uint16_t>(i))))
#endif

// Dialog styles (the low word of a dialog's style).
#ifndef DS_ABSALIGN
#define DS_ABSALIGN 0x01u
#endif
#ifndef DS_SYSMODAL
#define DS_SYSMODAL 0x02u
#endif
#ifndef DS_3DLOOK
#define DS_3DLOOK 0x04u
#endif
#ifndef DS_FIXEDSYS
#define DS_FIXEDSYS 0x08u
#endif
#ifndef DS_NOFAILCREATE
#define DS_NOFAILCREATE 0x10u
#endif
#ifndef DS_LOCALEDIT
#define DS_LOCALEDIT 0x20u
#endif
#ifndef DS_SETFONT
#define DS_SETFONT 0x40u
#endif
#ifndef DS_MODALFRAME
#define DS_MODALFRAME 0x80u
#endif
#ifndef DS_NOIDLEMSG
#define DS_NOIDLEMSG 0x100u
#endif
#ifndef DS_SETFOREGROUND
#define DS_SETFOREGROUND 0x200u
#endif
#ifndef DS_CONTROL
#define DS_CONTROL 0x400u
#endif
#ifndef DS_CENTER
#define DS_CENTER 0x800u
#endif
#ifndef DS_CENTERMOUSE
#define DS_CENTERMOUSE 0x1000u
#endif
#ifndef DS_CONTEXTHELP
#define DS_CONTEXTHELP 0x2000u
#endif
#ifndef DS_SHELLFONT
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#endif

// Menu item flags as a classic menu template stores them, and the types and
// states of the extended form.
#ifndef MF_STRING
#define MF_STRING 0x0000u
#endif
#ifndef MF_GRAYED
#define MF_GRAYED 0x0001u
#endif
#ifndef MF_DISABLED
#define MF_DISABLED 0x0002u
#endif
#ifndef MF_BITMAP
#define MF_BITMAP 0x0004u
#endif
#ifndef MF_CHECKED
#define MF_CHECKED 0x0008u
#endif
#ifndef MF_POPUP
#define MF_POPUP 0x0010u
#endif
#ifndef MF_MENUBARBREAK
#define MF_MENUBARBREAK 0x0020u
#endif
#ifndef MF_MENUBREAK
#define MF_MENUBREAK 0x0040u
#endif
#ifndef MF_END
#define MF_END 0x0080u
#endif
#ifndef MF_OWNERDRAW
#define MF_OWNERDRAW 0x0100u
#endif
#ifndef MF_SEPARATOR
#define MF_SEPARATOR 0x0800u
#endif
#ifndef MF_HELP
#define MF_HELP 0x4000u
#endif
#ifndef MFT_STRING
#define MFT_STRING 0x0000u
#endif
#ifndef MFT_BITMAP
#define MFT_BITMAP 0x0004u
#endif
#ifndef MFT_MENUBARBREAK
#define MFT_MENUBARBREAK 0x0020u
#endif
#ifndef MFT_MENUBREAK
#define MFT_MENUBREAK 0x0040u
#endif
#ifndef MFT_OWNERDRAW
#define MFT_OWNERDRAW 0x0100u
#endif
#ifndef MFT_RADIOCHECK
#define MFT_RADIOCHECK 0x0200u
#endif
#ifndef MFT_SEPARATOR
#define MFT_SEPARATOR 0x0800u
#endif
#ifndef MFT_RIGHTORDER
#define MFT_RIGHTORDER 0x2000u
#endif
#ifndef MFT_RIGHTJUSTIFY
#define MFT_RIGHTJUSTIFY 0x4000u
#endif
#ifndef MFS_ENABLED
#define MFS_ENABLED 0x0000u
#endif
#ifndef MFS_UNCHECKED
#define MFS_UNCHECKED 0x0000u
#endif
#ifndef MFS_GRAYED
#define MFS_GRAYED 0x0003u
#endif
#ifndef MFS_DISABLED
#define MFS_DISABLED 0x0003u
#endif
#ifndef MFS_CHECKED
#define MFS_CHECKED 0x0008u
#endif
#ifndef MFS_HILITE
#define MFS_HILITE 0x0080u
#endif
#ifndef MFS_DEFAULT
#define MFS_DEFAULT 0x1000u
#endif

// Accelerator flags (ACCEL.fVirt).
#ifndef FVIRTKEY
#define FVIRTKEY 0x01
#endif
#ifndef FNOINVERT
#define FNOINVERT 0x02
#endif
#ifndef FSHIFT
#define FSHIFT 0x04
#endif
#ifndef FCONTROL
#define FCONTROL 0x08
#endif
#ifndef FALT
#define FALT 0x10
#endif

#pragma pack(push, 2)
// The fixed head of a classic dialog template; menu, class, title and (with
// DS_SETFONT) the font follow, then the items, each on a 4-byte boundary.
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;  // number of items
  SHORT x;    // dialog units
  SHORT y;
  SHORT cx;
  SHORT cy;
} DLGTEMPLATE;
// The fixed head of one item of a classic template; class, title and the
// creation data follow.
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  SHORT x;
  SHORT y;
  SHORT cx;
  SHORT cy;
  WORD id;
} DLGITEMTEMPLATE;
// The head of a classic menu template: version 0, and the offset of the
// first item from the end of this head.
typedef struct {
  WORD versionNumber;
  WORD offset;
} MENUITEMTEMPLATEHEADER;
#pragma pack(pop)

typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
typedef DLGTEMPLATE* LPDLGTEMPLATEA;
typedef DLGTEMPLATE* LPDLGTEMPLATEW;
typedef const void* LPCMENUTEMPLATEA;
typedef const void* LPCMENUTEMPLATEW;

// One accelerator as a program hands it over (6 bytes).
typedef struct tagACCEL {
  BYTE fVirt;  // FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT
  WORD key;    // a virtual-key code with FVIRTKEY, else a character
  WORD cmd;    // the command id WM_COMMAND carries
} ACCEL, *LPACCEL;

typedef HANDLE HACCEL;

extern "C" {

// An accelerator table of the cAccel entries (0 and ERROR_INVALID_PARAMETER
// when there are none). The A form takes character keys in the ANSI code
// page, the W form in UTF-16; the table keeps them in UTF-16.
HACCEL CreateAcceleratorTableA(LPACCEL paccel, int cAccel);
HACCEL CreateAcceleratorTableW(LPACCEL paccel, int cAccel);

// Copies up to cAccelEntries entries out (the number copied), or, with no
// buffer, answers the table's number of entries.
int CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
int CopyAcceleratorTableW(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);

BOOL DestroyAcceleratorTable(HACCEL hAccel);

// The accelerator table resource of that name as a handle; loading the same
// resource again answers the same handle while it is not destroyed.
HACCEL LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
HACCEL LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName);

// The string uID of the module's string tables, copied into the buffer
// (truncated to cchBufferMax - 1 characters and terminated); its length, 0
// when there is no such string. LoadStringW with cchBufferMax 0 stores a
// read-only pointer to the string itself (not terminated) in *lpBuffer.
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

}  // extern "C"

#endif
