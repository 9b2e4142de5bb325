// Script windows: the menu bar and the context menu set by name, and the
// bar attached so that the client area keeps its size.
#include <new>

#include "GUICORE.h"
#include "MENU.h"
#include "WND.h"
#include "ZelkError.h"

void GWnd::AttachMenuBar(HMENU menu) {
  if (!m_hWnd) {
    DestroyMenu(menu);
    return;
  }
  // The menu bar takes its height from the window, not from the client
  // area: the window grows by as much as the client area moved down.
  RECT before;
  ::GetWindowRect(m_hWnd, &before);
  POINT originBefore = {0, 0};
  ::ClientToScreen(m_hWnd, &originBefore);
  HMENU previous = ::GetMenu(m_hWnd);
  ::SetMenu(m_hWnd, menu);
  if (previous && previous != menu) DestroyMenu(previous);
  POINT originAfter = {0, 0};
  ::ClientToScreen(m_hWnd, &originAfter);
  const LONG moved = originAfter.y - originBefore.y;
  if (moved != 0)
    ::SetWindowPos(m_hWnd, 0, 0, 0, before.right - before.left, before.bottom - before.top + moved,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GWnd::ReplaceContextMenu(GMenu* menu) {
  if (m_contextMenu == menu) return;
  delete m_contextMenu;
  m_contextMenu = menu;
}

bool GWnd::SetMenuByName(const std::string& name, const std::string& libName) {
  bool wide = false;
  HMENU menu = GetMenuFromList(name, libName, &wide);
  if (!menu) {
    GUI_ERROR(GUI_UNDEFINED_MENU, nullptr);
    return false;
  }
  m_menuName = name;
  m_menuLibName = libName;
  m_menuWide = wide;
  // A closed window takes its bar by these names when it opens.
  AttachMenuBar(menu);
  return true;
}

bool GWnd::SetContextMenuByName(const std::string& name, const std::string& libName) {
  bool wide = false;
  HMENU menu = GetMenuFromList(name, libName, &wide);
  if (!menu) {
    GUI_ERROR(GUI_UNDEFINED_MENU, nullptr);
    return false;
  }
  GMenu* context = new (std::nothrow) GMenu;
  if (!context) {
    DestroyMenu(menu);
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return false;
  }
  context->Adopt(menu, false);
  context->SetWideMode(wide);
  ReplaceContextMenu(context);
  m_contextMenuName = name;
  m_contextMenuLibName = libName;
  return true;
}
