// Script windows: the icon, cursor and accelerator table a script names,
// the caption it sets and the colours and repainting that follow.
#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "WND.h"
#include "WaitCursor.h"
#include "WndResources.h"

namespace {

// The icon every window without one of its own shows; the same handle
// WndResourcesByName.cpp hands out, so it is never destroyed here either.
HICON ApplicationIcon() { return LoadIconA(0, IDI_APPLICATION); }

}  // namespace

bool GWnd::SetIconByName(const std::string& name, const std::string& libName) {
  HICON icon = GetIconFromList(name, libName);
  if (!icon) {
    GUI_ERROR(GUI_CANT_LOAD_RES, name.c_str());
    return false;
  }
  const HICON previous = m_icon;
  m_icon = icon;
  m_iconName = name;
  m_iconLibName = libName;
  // The icon belongs to the class: every window of the class shows it. The
  // class lets go of the previous one before it is destroyed.
  if (m_hWnd) {
    SetClassIcon(m_icon);
    RedrawIconicFrame();
  }
  if (previous && previous != icon && previous != ApplicationIcon()) DestroyIcon(previous);
  return true;
}

void GWnd::LetGoOfClassIcon() {
  for (GWnd* other : LiveWindows()) {
    if (other == this || !other->m_hWnd || other->ClassName() != ClassName()) continue;
    if (static_cast<HICON>(GetClassLongPtrA(other->m_hWnd, GCLP_HICON)) == m_icon)
      SetClassLongPtrA(other->m_hWnd, GCLP_HICON, static_cast<LONG_PTR>(ApplicationIcon()));
    return;
  }
}

bool GWnd::SetCursorByName(const std::string& name, const std::string& libName) {
  HCURSOR cursor = 0;
  bool shared = false;
  if (LPCSTR system = zk::gui::SystemCursorForName(name)) {
    cursor = LoadCursorA(0, system);
    shared = true;
  } else {
    cursor = GetCursorFromList(name, libName);
  }
  if (!cursor) {
    GUI_ERROR(GUI_CANT_LOAD_RES, name.c_str());
    return false;
  }
  if (m_cursor && !m_cursorShared && m_cursor != cursor) DestroyCursor(m_cursor);
  m_cursor = cursor;
  m_cursorShared = shared;
  m_cursorName = name;
  m_cursorLibName = libName;
  // Shown at once when the pointer is over the client area, as the next
  // mouse move would show it.
  POINT at;
  if (m_hWnd && !zk::gui::IsWaitCursorActive() && ::GetCursorPos(&at) && ::WindowFromPoint(at) == m_hWnd) {
    POINT client = at;
    ::ScreenToClient(m_hWnd, &client);
    RECT area;
    ::GetClientRect(m_hWnd, &area);
    if (::PtInRect(&area, client)) ::SetCursor(m_cursor);
  }
  return true;
}

bool GWnd::SetAccelByName(const std::string& name, const std::string& libName) {
  HACCEL table = GetAccelFromList(name, libName);
  if (!table) {
    GUI_ERROR(GUI_CANT_LOAD_RES, name.c_str());
    return false;
  }
  if (m_accel && m_accel != table) ReleaseAccel(m_accel);
  m_accel = table;
  m_accelName = name;
  m_accelLibName = libName;
  return true;
}

bool GWnd::HasCaption() const { return m_hWnd && (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CAPTION) != 0; }

void GWnd::SetCaptionFromScript(const char* text) {
  if (!HasCaption()) return;
  // The caption may change the frame: the placement is taken before and
  // given back after, without showing the window.
  const bool placed = m_placementLoaded;
  if (placed) SavePlacement(false);
  ::SetWindowTextA(m_hWnd, text ? text : "");
  if (placed && m_hWnd) LoadPlacement(false);
}

void GWnd::SetBgColorFromScript(COLORREF colour) {
  m_bgColorResource.clear();
  SetWndBgColor(colour);
  RepaintNow();
}

void GWnd::RepaintNow() {
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  ::UpdateWindow(m_hWnd);
}
