// winshell.h: the notification area of the taskbar (Shell_NotifyIcon).
//
// Linux has no taskbar this layer could put icons into, so the layer keeps
// the area itself: a table of icons keyed by the window their messages go
// to and the icon id the caller chose, each with its callback message, a
// copy of its icon and its tip. Nothing is shown; tests (and the probe)
// read the table and click icons through platform/testhooks.h, and a click
// arrives at the window as the shell's callback message would.
#ifndef ZELK_PLATFORM_WINSHELL_H
#define ZELK_PLATFORM_WINSHELL_H

#include "platform/wintypes.h"

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

// The record of the first shell versions: 88 bytes on the 32-bit build.
typedef struct _NOTIFYICONDATAA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[64];
} NOTIFYICONDATAA, *PNOTIFYICONDATAA;
typedef NOTIFYICONDATAA NOTIFYICONDATA;
typedef PNOTIFYICONDATAA PNOTIFYICONDATA;

extern "C" {
// NIM_ADD enters a new icon (refused when the window is no window or
// already has an icon of that id), NIM_MODIFY changes the fields the flags
// name of an icon there, NIM_DELETE removes one. A record whose cbSize is
// below 88 is refused. The tip keeps at most 63 characters; the icon is
// copied, so the caller may destroy its own.
BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData);
}
#define Shell_NotifyIcon Shell_NotifyIconA

#endif
