// The notification area: the icons Shell_NotifyIcon keeps, without a
// taskbar to show them in.
//
// An icon is keyed by its window and id, as the shell keys it. The area
// owns a copy of each icon's image (the caller destroys its own right after
// handing it over) and keeps the tip cut to what the record holds. A click
// the tests make is posted to the icon's window as its callback message,
// one message per mouse message, as the shell reports them.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/testhooks.h"

namespace {

struct NotifyIcon {
  HWND Window = 0;
  UINT ID = 0;
  UINT CallbackMessage = 0;
  HICON Image = 0;
  std::string Tip;
};

const size_t kTipLimit = sizeof(NOTIFYICONDATAA{}.szTip) - 1;  // 63

std::mutex& AreaLock() {
  static std::mutex lock;
  return lock;
}

std::vector<NotifyIcon>& Area() {
  static std::vector<NotifyIcon> icons;
  return icons;
}

NotifyIcon* Find(HWND hwnd, UINT id) {
  for (NotifyIcon& icon : Area())
    if (icon.Window == hwnd && icon.ID == id) return &icon;
  return nullptr;
}

// The tip of a record, read no further than its buffer even when the
// caller left out the terminator.
std::string TipOf(const NOTIFYICONDATAA& data) {
  size_t length = 0;
  while (length < kTipLimit && data.szTip[length]) ++length;
  return std::string(data.szTip, length);
}

// Takes the fields the flags name; the old image goes when a new one comes.
void Take(NotifyIcon& icon, const NOTIFYICONDATAA& data) {
  if (data.uFlags & NIF_MESSAGE) icon.CallbackMessage = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) {
    HICON copy = data.hIcon ? CopyIcon(data.hIcon) : HICON(0);
    if (icon.Image) DestroyIcon(icon.Image);
    icon.Image = copy;
  }
  if (data.uFlags & NIF_TIP) icon.Tip = TipOf(data);
}

}  // namespace

extern "C" {

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
  if (!data || data->cbSize < sizeof(NOTIFYICONDATAA)) return FALSE;
  std::lock_guard<std::mutex> hold(AreaLock());
  NotifyIcon* icon = Find(data->hWnd, data->uID);
  switch (message) {
    case NIM_ADD: {
      if (icon || !IsWindow(data->hWnd)) return FALSE;
      NotifyIcon added;
      added.Window = data->hWnd;
      added.ID = data->uID;
      Take(added, *data);
      Area().push_back(added);
      return TRUE;
    }
    case NIM_MODIFY:
      if (!icon) return FALSE;
      Take(*icon, *data);
      return TRUE;
    case NIM_DELETE:
      if (!icon) return FALSE;
      if (icon->Image) DestroyIcon(icon->Image);
      Area().erase(Area().begin() + (icon - Area().data()));
      return TRUE;
    default:
      return FALSE;
  }
}

int ZkNotifyIconCount(void) {
  std::lock_guard<std::mutex> hold(AreaLock());
  return static_cast<int>(Area().size());
}

BOOL ZkNotifyIconTip(HWND hwnd, UINT id, char* buffer, int size) {
  std::lock_guard<std::mutex> hold(AreaLock());
  const NotifyIcon* icon = Find(hwnd, id);
  if (!icon) return FALSE;
  if (buffer && size > 0) {
    const size_t n = std::min(icon->Tip.size(), static_cast<size_t>(size - 1));
    icon->Tip.copy(buffer, n);
    buffer[n] = 0;
  }
  return TRUE;
}

HICON ZkNotifyIconImage(HWND hwnd, UINT id) {
  std::lock_guard<std::mutex> hold(AreaLock());
  const NotifyIcon* icon = Find(hwnd, id);
  return icon ? icon->Image : HICON(0);
}

BOOL ZkClickNotifyIcon(HWND hwnd, UINT id, UINT button, BOOL twice) {
  UINT down;
  switch (button) {
    case VK_LBUTTON: down = WM_LBUTTONDOWN; break;
    case VK_RBUTTON: down = WM_RBUTTONDOWN; break;
    case VK_MBUTTON: down = WM_MBUTTONDOWN; break;
    default: return FALSE;
  }
  UINT callback;
  {
    std::lock_guard<std::mutex> hold(AreaLock());
    const NotifyIcon* icon = Find(hwnd, id);
    if (!icon || !icon->CallbackMessage) return FALSE;
    callback = icon->CallbackMessage;
  }
  // Each button's up and double-click messages follow its down message.
  const UINT up = down + 1, doubleClick = down + 2;
  std::vector<UINT> sequence = {down, up};
  if (twice) sequence.insert(sequence.end(), {doubleClick, up});
  for (UINT mouse : sequence)
    if (!PostMessageA(hwnd, callback, id, static_cast<LPARAM>(mouse))) return FALSE;
  return TRUE;
}

}  // extern "C"
