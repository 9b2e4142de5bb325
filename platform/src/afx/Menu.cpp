// CMenu: a menu handle with its calls; temporary objects for handles
// without one of their own.
#include <map>
#include <memory>

#include "platform/afxwin.h"

namespace {

thread_local std::map<HMENU, std::unique_ptr<CMenu>>* tTemporary = nullptr;

std::map<HMENU, std::unique_ptr<CMenu>>& TemporaryMap() {
  if (!tTemporary) tTemporary = new std::map<HMENU, std::unique_ptr<CMenu>>;
  return *tTemporary;
}

}  // namespace

CMenu::CMenu() : m_hMenu(0) {}

CMenu::~CMenu() {
  // The object owns the menu it holds; call Detach first if the menu has to outlive it.
  if (m_hMenu) ::DestroyMenu(m_hMenu);
}

// Repeated calls for a handle give the same temporary object until DeleteTempMap runs, so the
// pointer must not be kept beyond that. Only the temporary map is searched.
CMenu* CMenu::FromHandle(HMENU menu) {
  if (!menu) return nullptr;
  auto& temporary = TemporaryMap();
  auto it = temporary.find(menu);
  if (it != temporary.end()) return it->second.get();
  CMenu* object = new CMenu;
  object->m_hMenu = menu;
  temporary[menu].reset(object);
  return object;
}

void CMenu::DeleteTempMap() {
  auto& temporary = TemporaryMap();
  // A temporary object never destroys its menu.
  for (auto& entry : temporary) entry.second->m_hMenu = 0;
  temporary.clear();
}

BOOL CMenu::Attach(HMENU menu) {
  // Taking a second menu would lose the first one, so a full object refuses.
  if (m_hMenu || !::IsMenu(menu)) return FALSE;
  m_hMenu = menu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  m_hMenu = 0;
  return menu;
}

// The test comes first so that no menu is made which Attach would then refuse. A failed creation
// gives 0, which IsMenu rejects.
BOOL CMenu::CreateMenu() { return !m_hMenu && Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return !m_hMenu && Attach(::CreatePopupMenu()); }
BOOL CMenu::DestroyMenu() {
  // Detached first, so the destructor does not destroy the same menu again.
  HMENU menu = Detach();
  return menu && ::DestroyMenu(menu);
}
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCSTR text) { return ::AppendMenuA(m_hMenu, flags, id, text); }
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return ::InsertMenuA(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return ::ModifyMenuA(m_hMenu, position, flags, id, text);
}
// A submenu taken out this way stays alive and can be reused, while DeleteMenu destroys it with
// its item.
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
// The reply is the item's former state, or 0xFFFFFFFF if there is no such item.
UINT CMenu::EnableMenuItem(UINT id, UINT enable) { return (UINT)::EnableMenuItem(m_hMenu, id, enable); }
UINT CMenu::CheckMenuItem(UINT id, UINT check) { return (UINT)::CheckMenuItem(m_hMenu, id, check); }
UINT CMenu::GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
UINT CMenu::GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
int CMenu::GetMenuString(UINT id, LPSTR out, int size, UINT flags) const {
  return ::GetMenuStringA(m_hMenu, id, out, size, flags);
}
// The result belongs to the temporary map, not to the caller; it is null where the item opens no
// submenu.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rect) {
  // With TPM_RETURNCMD among the flags, the value is the chosen command id, not a plain success
  // flag.
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, wnd ? wnd->m_hWnd : 0, rect);
}
