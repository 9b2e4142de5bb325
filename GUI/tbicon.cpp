// The taskbar icon's requests to the shell.
#include "tbicon.h"

#include <string.h>

GTaskbarIcon::GTaskbarIcon(HWND window) : Wnd(window) { SetGType(GZA_TASKBAR_ICON); }

GTaskbarIcon::~GTaskbarIcon() { Remove(); }

NOTIFYICONDATAA GTaskbarIcon::Record(UINT flags, HICON icon, const char* tip) const {
  NOTIFYICONDATAA data;
  // The zero fill also ends the tip: strncpy writes no terminator when the text has kTipLength or
  // more characters, so the byte after them must already be 0.
  memset(&data, 0, sizeof data);
  data.cbSize = sizeof data;
  data.hWnd = Wnd;
  data.uID = 0;
  data.uFlags = flags;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon;
  if (tip) strncpy(data.szTip, tip, kTipLength);
  return data;
}

bool GTaskbarIcon::Add(HICON icon, const char* tip) {
  NOTIFYICONDATAA data = Record(NIF_MESSAGE | NIF_ICON | NIF_TIP, icon, tip);
  Added = Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
  return Added;
}

bool GTaskbarIcon::ChangeIcon(HICON icon) {
  NOTIFYICONDATAA data = Record(NIF_ICON, icon, nullptr);
  // Added is tested first, so without a successful Add the shell is not asked at all.
  return Added && Shell_NotifyIconA(NIM_MODIFY, &data);
}

bool GTaskbarIcon::ChangeTip(const char* tip) {
  NOTIFYICONDATAA data = Record(NIF_TIP, 0, tip);
  return Added && Shell_NotifyIconA(NIM_MODIFY, &data);
}

void GTaskbarIcon::Remove() {
  if (!Added) return;
  // Cleared before the request, so a second call, such as the destructor's after
  // ClearTaskbarScriptValue, sends nothing.
  Added = false;
  NOTIFYICONDATAA data = Record(0, 0, nullptr);
  Shell_NotifyIconA(NIM_DELETE, &data);
}
