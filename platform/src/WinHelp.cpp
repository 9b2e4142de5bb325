// WinHelpA without a help viewer: every request goes to the installed hook,
// else fails. The hook is taken under a lock so that installing it from a
// library's start-up races no request.
#include <mutex>

#include "LastError.h"
#include "platform/winerror.h"
#include "platform/winhelp.h"

namespace {

std::mutex HookLock;
ZkWinHelpHook Hook = nullptr;

}  // namespace

extern "C" ZkWinHelpHook ZkSetWinHelpHook(ZkWinHelpHook hook) {
  std::lock_guard<std::mutex> hold(HookLock);
  ZkWinHelpHook previous = Hook;
  Hook = hook;
  return previous;
}

extern "C" BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  ZkWinHelpHook hook;
  {
    std::lock_guard<std::mutex> hold(HookLock);
    hook = Hook;
  }
  if (hook) return hook(hWndMain, lpszHelp, uCommand, dwData);
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
