// Script windows across a change of the resource module: what a window
// took from the old module is given up before the module goes and taken
// again, by the remembered names, from the new one.
#include <algorithm>
#include <mutex>
#include <new>

#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "MENU.h"
#include "WND.h"
#include "WndResources.h"

namespace {

HICON ApplicationIcon() { return LoadIconA(0, IDI_APPLICATION); }
HCURSOR ArrowCursor() { return LoadCursorA(0, IDC_ARROW); }

// The window objects alive, which a change of the resource module walks;
// script threads make and delete windows concurrently.
std::mutex gLiveLock;
std::vector<GWnd*>& Live() {
  static std::vector<GWnd*> windows;
  return windows;
}

}  // namespace

void GWnd::EnterLiveWindows(GWnd* window) {
  std::lock_guard<std::mutex> hold(gLiveLock);
  Live().push_back(window);
}

void GWnd::LeaveLiveWindows(GWnd* window) {
  std::lock_guard<std::mutex> hold(gLiveLock);
  std::vector<GWnd*>& windows = Live();
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

bool GWnd::IsLiveWindow(const GWnd* window) {
  std::lock_guard<std::mutex> hold(gLiveLock);
  const std::vector<GWnd*>& windows = Live();
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

std::vector<GWnd*> GWnd::LiveWindows() {
  std::lock_guard<std::mutex> hold(gLiveLock);
  return Live();
}

void GWnd::DropModuleResources() {
  if (!m_menuName.empty() && m_hWnd) {
    if (HMENU bar = ::GetMenu(m_hWnd)) {
      // The bar goes without the client area growing into its place, as
      // it came without taking from it (AttachMenuBar).
      RECT before;
      ::GetWindowRect(m_hWnd, &before);
      POINT originBefore = {0, 0};
      ::ClientToScreen(m_hWnd, &originBefore);
      ::SetMenu(m_hWnd, 0);
      DestroyMenu(bar);
      POINT originAfter = {0, 0};
      ::ClientToScreen(m_hWnd, &originAfter);
      const LONG moved = originAfter.y - originBefore.y;
      if (moved != 0)
        ::SetWindowPos(m_hWnd, 0, 0, 0, before.right - before.left, before.bottom - before.top + moved,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  ReplaceContextMenu(nullptr);
  if (m_hWnd) SetClassIcon(ApplicationIcon());
  if (m_icon && m_icon != ApplicationIcon()) DestroyIcon(m_icon);
  m_icon = ApplicationIcon();
  if (m_cursor && !m_cursorShared) DestroyCursor(m_cursor);
  m_cursor = ArrowCursor();
  m_cursorShared = true;
  ReleaseAccel(m_accel);
  m_accel = 0;
}

void GWnd::ReloadResources() {
  if (!m_menuName.empty()) {
    // A closed window takes its bar by the name when it opens.
    if (m_hWnd) {
      if (HMENU menu = GetMenuFromList(m_menuName, m_menuLibName, &m_menuWide)) AttachMenuBar(menu);
    }
  }

  GMenu* context = nullptr;
  if (!m_contextMenuName.empty()) {
    bool wide = false;
    if (HMENU menu = GetMenuFromList(m_contextMenuName, m_contextMenuLibName, &wide)) {
      context = new (std::nothrow) GMenu;
      if (context) {
        context->Adopt(menu, false);
        context->SetWideMode(wide);
      } else {
        DestroyMenu(menu);
      }
    }
  }
  ReplaceContextMenu(context);

  HICON icon = GetIconFromList(m_iconName, m_iconLibName);
  if (!icon) icon = ApplicationIcon();
  if (m_hWnd) SetClassIcon(icon);
  if (m_icon && m_icon != icon && m_icon != ApplicationIcon()) DestroyIcon(m_icon);
  m_icon = icon;
  RedrawIconicFrame();

  HCURSOR cursor = 0;
  bool shared = true;
  if (LPCSTR system = zk::gui::SystemCursorForName(m_cursorName)) {
    cursor = LoadCursorA(0, system);
  } else if ((cursor = GetCursorFromList(m_cursorName, m_cursorLibName)) != 0) {
    shared = false;
  }
  if (!cursor) cursor = ArrowCursor();
  if (m_cursor && !m_cursorShared && m_cursor != cursor) DestroyCursor(m_cursor);
  m_cursor = cursor;
  m_cursorShared = shared;

  // A colour a script set stays: the resource name was cleared then.
  COLORREF colour;
  HMODULE module = GetModuleFromName(m_libraryName);
  if (!m_bgColorResource.empty() && module && zk::gui::LoadBgColor(module, m_bgColorResource, colour))
    SetWndBgColor(colour);
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);

  HACCEL table = GetAccelFromList(m_accelName, m_accelLibName);
  if (m_accel && m_accel != table) ReleaseAccel(m_accel);
  m_accel = table;
}
