// Menus built by calls (templates: MenuTemplates.cpp): items, states, searches by command,
// the menu bar of a window and popup tracking answered from the scripted
// queue.
//
// Each menu has a handle of the handle table (kind Menu) and a record in a
// map of this file, both kept under the window system's lock. A search by
// command walks the items in order and goes through a submenu before the
// items after it, so the first match in that order wins.
#include <string.h>

#include <algorithm>
#include <functional>

#include "../HandleTable.h"
#include "MenuTracking.h"
#include "ScriptedAnswers.h"
#include "Painting.h"
#include "WindowSystem.h"
#include "platform/winmenu.h"

namespace zk {
namespace win {

namespace {

// One entry of a menu. A non-zero SubMenu is what makes it a popup item; Type carries no popup bit
// for it. The three bitmap handles are just stored: removing an item or destroying its menu here
// doesn't delete them, so they stay with whoever made them.
struct MenuItem {
  UINT Type = MFT_STRING;
  UINT State = 0;
  // For an item added with MF_POPUP this is the submenu's handle cut to a UINT, so a search by
  // command can match the popup item itself by that number.
  UINT ID = 0;
  HMENU SubMenu = 0;
  std::u16string Text;
  ULONG_PTR Data = 0;
  HBITMAP Checked = 0;
  HBITMAP Unchecked = 0;
  HBITMAP Bitmap = 0;
};

struct MenuRecord {
  bool Popup = false;
  std::vector<MenuItem> Items;
};

// The object behind a menu's handle holds no items; those are in the Menus() map under the same
// handle. The two are made together in MakeMenu and dropped together in DestroyMenuTree.
struct MenuHandle : KernelObject {
  MenuHandle() : KernelObject(HandleKind::Menu) {}
  bool ClosesWithCloseHandle() const override { return false; }
};

// The map is allocated once and never freed, so it still exists while static objects are being
// destroyed at exit. Callers hold S().Lock around each use.
std::map<HMENU, MenuRecord>& Menus() {
  static auto* menus = new std::map<HMENU, MenuRecord>;
  return *menus;
}

// Answers null for a handle that isn't a live menu, 0 included. The pointer outlasts insertions of
// other menus, since std::map doesn't move its nodes, but it dies when this menu is erased, so use
// it under the lock that was held for the lookup.
MenuRecord* FindMenu(HMENU menu) {
  auto it = Menus().find(menu);
  return it == Menus().end() ? nullptr : &it->second;
}

// Where a search ended: the menu that directly holds the item, which may be a submenu of the one
// searched, and the item's index there. Menu is null when nothing matched. Inserting into or
// erasing from that menu's Items makes Index stale.
struct Found {
  MenuRecord* Menu = nullptr;
  size_t Index = 0;
  HMENU Handle = 0;
};

// Recursive search. The depth limit ends the walk when a menu has been made its own descendant:
// depths 0 to 32 are searched and anything deeper counts as not found.
Found FindByCommand(HMENU handle, UINT id, int depth = 0) {
  MenuRecord* menu = FindMenu(handle);
  if (!menu || depth > 32) return Found();
  for (size_t i = 0; i < menu->Items.size(); ++i) {
    MenuItem& item = menu->Items[i];
    if (!item.SubMenu && item.ID == id) return Found{menu, i, handle};
    if (item.SubMenu) {
      Found inner = FindByCommand(item.SubMenu, id, depth + 1);
      if (inner.Menu) return inner;
      // A popup item's own ID is tried after its contents. If popup item 5 contains a command 5,
      // the command inside is the one found.
      if (item.ID == id) return Found{menu, i, handle};
    }
  }
  return Found();
}

// By position just the menu itself is looked at and an index past the end finds nothing; by
// command the submenus are searched too.
Found FindItem(HMENU handle, UINT item, bool byPosition) {
  if (!byPosition) return FindByCommand(handle, item);
  MenuRecord* menu = FindMenu(handle);
  if (!menu || item >= menu->Items.size()) return Found();
  return Found{menu, item, handle};
}

// Frees a menu with the submenus below it. An unknown handle is ignored, so a submenu attached in
// two places is freed once and the second visit does nothing. The caller holds the lock.
void DestroyMenuTree(HMENU handle, int depth = 0) {
  MenuRecord* menu = FindMenu(handle);
  if (!menu || depth > 32) return;
  // The submenu handles are copied first because erasing the record destroys the items that name
  // them. Erasing before the recursion also ends a cycle: a menu that contains itself is no longer
  // found on the second visit.
  std::vector<HMENU> subs;
  for (const MenuItem& item : menu->Items)
    if (item.SubMenu) subs.push_back(item.SubMenu);
  Menus().erase(handle);
  UnregisterHandle(handle);
  for (HMENU sub : subs) DestroyMenuTree(sub, depth + 1);
}

// The record is created by the map's operator[] under the handle just registered. If registration
// fails, 0 is returned and no record is left behind.
HMENU MakeMenu(bool popup) {
  HMENU handle = RegisterHandle(std::make_shared<MenuHandle>());
  if (!handle) return 0;
  Hold hold(S().Lock);
  Menus()[handle].Popup = popup;
  return handle;
}

std::u16string TextOf(const void* text, bool wide) {
  if (!text) return std::u16string();
  return wide ? std::u16string((const WCHAR*)text) : Widen((const char*)text);
}

// The item the classic flags describe.
bool ItemFromFlags(UINT flags, UINT_PTR id, const void* text, bool wide, MenuItem* item) {
  // Type and State are cut out of one flags word. MF_POPUP is in neither mask, so a submenu shows
  // just in the SubMenu field.
  item->Type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
  item->State = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  // With MF_POPUP the id argument is a menu handle, not a command. A handle that isn't a live menu
  // is the one case that fails; the item is then partly filled and the callers drop it.
  if (flags & MF_POPUP) {
    item->SubMenu = (HMENU)id;
    item->ID = (UINT)id;
    if (!FindMenu(item->SubMenu)) return false;
  } else {
    item->ID = (UINT)id;
  }
  // What the text argument means depends on the type: a bitmap handle with MF_BITMAP, the owner's
  // own value with MF_OWNERDRAW, ignored for a separator, and otherwise a string that is copied.
  // MF_BITMAP is tested first and wins if both are set.
  if (flags & MF_BITMAP)
    item->Bitmap = (HBITMAP)(uintptr_t)text;
  else if (flags & MF_OWNERDRAW)
    item->Data = (ULONG_PTR)text;
  else if (!(flags & MF_SEPARATOR))
    item->Text = TextOf(text, wide);
  return true;
}

// Shared by AppendMenu and InsertMenu. With append set, position isn't read. The new item is built
// completely before the menu is touched, so a bad submenu handle leaves the menu as it was.
BOOL Insert(HMENU handle, UINT position, UINT flags, UINT_PTR id, const void* text, bool wide, bool append) {
  Hold hold(S().Lock);
  MenuRecord* menu = FindMenu(handle);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  MenuItem item;
  if (!ItemFromFlags(flags, id, text, wide, &item)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (append) {
    menu->Items.push_back(item);
    return TRUE;
  }
  if (flags & MF_BYPOSITION) {
    // A position past the end means the end: position 9 in a menu of 3 items inserts at 3.
    size_t at = position >= menu->Items.size() ? menu->Items.size() : position;
    menu->Items.insert(menu->Items.begin() + (long)at, item);
    return TRUE;
  }
  Found found = FindByCommand(handle, position);
  if (!found.Menu) {
    // No such command: the item goes to the end.
    menu->Items.push_back(item);
    return TRUE;
  }
  // The new item goes in front of the named command, in the menu that holds it. Naming a command
  // of the File popup through the bar's handle therefore inserts into that popup, not into the
  // bar.
  found.Menu->Items.insert(found.Menu->Items.begin() + (long)found.Index, item);
  return TRUE;
}

// Replaces an item in place with one built from the flags. A submenu the old item had is detached,
// not destroyed.
BOOL Modify(HMENU handle, UINT position, UINT flags, UINT_PTR id, const void* text, bool wide) {
  Hold hold(S().Lock);
  Found found = FindItem(handle, position, (flags & MF_BYPOSITION) != 0);
  if (!found.Menu) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  MenuItem item;
  if (!ItemFromFlags(flags, id, text, wide, &item)) return FALSE;
  MenuItem& old = found.Menu->Items[found.Index];
  // Without MF_OWNERDRAW the call has no way to pass item data, so the value set earlier is
  // carried over instead of being reset to 0.
  item.Data = (flags & MF_OWNERDRAW) ? item.Data : old.Data;
  old = item;
  return TRUE;
}

BOOL Remove(HMENU handle, UINT position, UINT flags, bool destroy) {
  Hold hold(S().Lock);
  Found found = FindItem(handle, position, (flags & MF_BYPOSITION) != 0);
  if (!found.Menu) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // The submenu handle is read before the erase, which destroys the item. DeleteMenu then frees
  // the submenu's tree, while RemoveMenu leaves it alive for the caller to use again or destroy.
  HMENU sub = found.Menu->Items[found.Index].SubMenu;
  found.Menu->Items.erase(found.Menu->Items.begin() + (long)found.Index);
  if (destroy && sub) DestroyMenuTree(sub);
  return TRUE;
}

// Writes the fields named in fMask and leaves the others alone. With fresh set it fills that item,
// which is not yet in a menu, and ignores handle and position; otherwise it changes the item
// found. It takes no lock itself: the caller must hold it.
template <class Info>
BOOL SetInfo(HMENU handle, UINT position, BOOL byPosition, const Info* info, bool wide, MenuItem* fresh) {
  if (!info || info->cbSize != sizeof(Info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem scratch;
  MenuItem* item = fresh;
  if (!item) {
    Found found = FindItem(handle, position, byPosition != 0);
    if (!found.Menu) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    item = &found.Menu->Items[found.Index];
  }
  UINT mask = info->fMask;
  // MF_POPUP is stripped because SubMenu alone tells whether an item opens a popup.
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) item->Type = info->fType & ~(UINT)MF_POPUP;
  if (mask & MIIM_STATE) item->State = info->fState;
  if (mask & MIIM_ID) item->ID = info->wID;
  // An hSubMenu of 0 detaches the current submenu without destroying it; any other value must be a
  // live menu.
  if (mask & MIIM_SUBMENU) {
    if (info->hSubMenu && !FindMenu(info->hSubMenu)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    item->SubMenu = info->hSubMenu;
  }
  if (mask & MIIM_CHECKMARKS) {
    item->Checked = info->hbmpChecked;
    item->Unchecked = info->hbmpUnchecked;
  }
  if (mask & MIIM_DATA) item->Data = info->dwItemData;
  if (mask & MIIM_BITMAP) item->Bitmap = info->hbmpItem;
  // MIIM_TYPE sets type and content together, so fType decides whether dwTypeData is a string or,
  // on the line for MFT_BITMAP, a bitmap handle. MIIM_STRING sets the text whatever the type; a
  // null dwTypeData then leaves it empty.
  bool typedText = (mask & MIIM_TYPE) && !(info->fType & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW));
  if ((mask & MIIM_STRING) || typedText) item->Text = TextOf(info->dwTypeData, wide);
  if ((mask & MIIM_TYPE) && (info->fType & MFT_BITMAP)) item->Bitmap = (HBITMAP)(uintptr_t)info->dwTypeData;
  return TRUE;
}

// Fills in the fields that fMask asks for. The lock is held to the end because item refers
// straight into the menu's record.
template <class Info, class Char>
BOOL GetInfo(HMENU handle, UINT position, BOOL byPosition, Info* info, bool wide) {
  if (!info || info->cbSize != sizeof(Info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Hold hold(S().Lock);
  Found found = FindItem(handle, position, byPosition != 0);
  if (!found.Menu) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  const MenuItem& item = found.Menu->Items[found.Index];
  UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = item.Type;
  if (mask & MIIM_STATE) info->fState = item.State;
  if (mask & MIIM_ID) info->wID = item.ID;
  if (mask & MIIM_SUBMENU) info->hSubMenu = item.SubMenu;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = item.Checked;
    info->hbmpUnchecked = item.Unchecked;
  }
  if (mask & MIIM_DATA) info->dwItemData = item.Data;
  if (mask & MIIM_BITMAP) info->hbmpItem = item.Bitmap;
  // Separators, bitmaps and owner-drawn items have no string to give, so cch and the buffer stay
  // as the caller set them.
  if ((mask & (MIIM_STRING | MIIM_TYPE)) && !(item.Type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW))) {
    Char* out = (Char*)info->dwTypeData;
    size_t length = item.Text.size();
    if (out && info->cch > 0) {
      // cch counts the closing zero on the way in but not on the way out. For "Open" with cch 3,
      // "Op" and a zero are written and cch becomes 2; with no buffer cch becomes 4, so a caller
      // can ask for the length first and then pass 5.
      size_t n = std::min<size_t>(length, info->cch - 1);
      if (wide) {
        memcpy(out, item.Text.data(), n * sizeof(WCHAR));
      } else {
        std::string text = Narrow(item.Text.substr(0, n));
        memcpy(out, text.data(), n);
      }
      out[n] = 0;
      info->cch = (UINT)n;
    } else {
      info->cch = (UINT)length;
    }
  }
  return TRUE;
}

// Answers the characters copied without the closing zero, or the full length when there is no
// buffer or size is 0. "Exit" with size 3 gives "Ex" and 2. A missing item gives 0, the same as an
// empty text.
template <class Char>
int GetString(HMENU handle, UINT id, Char* out, int size, UINT flags, bool wide) {
  Hold hold(S().Lock);
  Found found = FindItem(handle, id, (flags & MF_BYPOSITION) != 0);
  if (!found.Menu) return 0;
  const std::u16string& text = found.Menu->Items[found.Index].Text;
  if (!out || size <= 0) return (int)text.size();
  size_t n = std::min<size_t>(text.size(), (size_t)size - 1);
  if (wide) {
    memcpy(out, text.data(), n * sizeof(WCHAR));
  } else {
    std::string narrow = Narrow(text.substr(0, n));
    memcpy(out, narrow.data(), n);
  }
  out[n] = 0;
  return (int)n;
}

// Changes neither place, size, order nor activation; SWP_FRAMECHANGED has the frame worked out
// anew, which a bar that appears or goes away needs.
void RefreshFrame(HWND hwnd) {
  SetWindowPosImpl(hwnd, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// A window's menu bar goes with the window.
void DestroyWindowMenu(HMENU menu) {
  // A window without a menu passes 0, which DestroyMenuTree ignores.
  Hold hold(S().Lock);
  DestroyMenuTree(menu);
}

// Whether the command is an enabled item of the menu, for accelerators and
// the scripted choice.
bool MenuCommandEnabled(HMENU menu, UINT id, bool* found) {
  Hold hold(S().Lock);
  Found item = FindByCommand(menu, id);
  *found = item.Menu != nullptr;
  // In the Win32 headers MFS_GRAYED is 3, MF_GRAYED and MF_DISABLED together, so an item that is
  // merely disabled also counts as not enabled.
  return item.Menu && !(item.Menu->Items[item.Index].State & MFS_GRAYED);
}

}  // namespace win
}  // namespace zk

using namespace zk;
using namespace zk::win;

extern "C" {

HMENU CreateMenu(void) { return MakeMenu(false); }
HMENU CreatePopupMenu(void) { return MakeMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  Hold hold(S().Lock);
  if (!FindMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // Submenus go too. A popup that is to be kept must be taken out with RemoveMenu first.
  DestroyMenuTree(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  Hold hold(S().Lock);
  return FindMenu(menu) != nullptr;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) { return Insert(menu, 0, flags, id, text, false, true); }
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) { return Insert(menu, 0, flags, id, text, true, true); }

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  // Position -1 together with MF_BYPOSITION asks for the end. Without MF_BYPOSITION, -1 is looked
  // up as a command like any other number.
  return Insert(menu, position, flags, id, text, false, position == (UINT)-1 && (flags & MF_BYPOSITION));
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  return Insert(menu, position, flags, id, text, true, position == (UINT)-1 && (flags & MF_BYPOSITION));
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return Modify(menu, position, flags, id, text, false);
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  return Modify(menu, position, flags, id, text, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

BOOL InsertMenuItemA(HMENU handle, UINT position, BOOL byPosition, LPCMENUITEMINFOA info) {
  Hold hold(S().Lock);
  MenuRecord* menu = FindMenu(handle);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  MenuItem item;
  // Position 0 and TRUE are placeholders, since SetInfo doesn't search when it is given an item to
  // fill. On failure the local item is dropped and the menu is unchanged.
  if (!SetInfo(handle, 0, TRUE, info, false, &item)) return FALSE;
  if (byPosition) {
    menu->Items.insert(menu->Items.begin() + (long)std::min<size_t>(position, menu->Items.size()), item);
    return TRUE;
  }
  // As in Insert, the command may be found in a submenu and the item then goes there; an unknown
  // command puts it at the end of the menu named by handle.
  Found found = FindByCommand(handle, position);
  if (!found.Menu) {
    menu->Items.push_back(item);
    return TRUE;
  }
  found.Menu->Items.insert(found.Menu->Items.begin() + (long)found.Index, item);
  return TRUE;
}

BOOL InsertMenuItemW(HMENU handle, UINT position, BOOL byPosition, LPCMENUITEMINFOW info) {
  Hold hold(S().Lock);
  MenuRecord* menu = FindMenu(handle);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  MenuItem item;
  // Same steps as InsertMenuItemA, with wide set so that the text is taken as UTF-16.
  if (!SetInfo(handle, 0, TRUE, info, true, &item)) return FALSE;
  if (byPosition) {
    menu->Items.insert(menu->Items.begin() + (long)std::min<size_t>(position, menu->Items.size()), item);
    return TRUE;
  }
  Found found = FindByCommand(handle, position);
  if (!found.Menu) {
    menu->Items.push_back(item);
    return TRUE;
  }
  found.Menu->Items.insert(found.Menu->Items.begin() + (long)found.Index, item);
  return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
  return GetInfo<MENUITEMINFOA, char>(menu, item, byPosition, info, false);
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  // The tracker's ItemsOf reads each item through this by position, so what it shows is a snapshot
  // taken when the popup opens.
  return GetInfo<MENUITEMINFOW, WCHAR>(menu, item, byPosition, info, true);
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
  Hold hold(S().Lock);
  return SetInfo(menu, item, byPosition, info, false, nullptr);
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  Hold hold(S().Lock);
  return SetInfo(menu, item, byPosition, info, true, nullptr);
}

int GetMenuItemCount(HMENU handle) {
  Hold hold(S().Lock);
  MenuRecord* menu = FindMenu(handle);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    // -1 tells a bad handle from an empty menu. TrackMenuBar treats both as no bar, and the
    // tracker's ItemsOf loop runs zero times for either.
    return -1;
  }
  return (int)menu->Items.size();
}

UINT GetMenuItemID(HMENU handle, int position) {
  Hold hold(S().Lock);
  MenuRecord* menu = FindMenu(handle);
  if (!menu || position < 0 || (size_t)position >= menu->Items.size()) return (UINT)-1;
  const MenuItem& item = menu->Items[(size_t)position];
  // An item with a submenu answers -1, as a bad position does; GetSubMenu tells the two apart.
  return item.SubMenu ? (UINT)-1 : item.ID;
}

HMENU GetSubMenu(HMENU handle, int position) {
  Hold hold(S().Lock);
  MenuRecord* menu = FindMenu(handle);
  if (!menu || position < 0 || (size_t)position >= menu->Items.size()) return 0;
  return menu->Items[(size_t)position].SubMenu;
}

UINT GetMenuState(HMENU handle, UINT id, UINT flags) {
  Hold hold(S().Lock);
  Found found = FindItem(handle, id, (flags & MF_BYPOSITION) != 0);
  if (!found.Menu) return (UINT)-1;
  const MenuItem& item = found.Menu->Items[found.Index];
  UINT state = item.State | item.Type;
  if (item.SubMenu) {
    MenuRecord* sub = FindMenu(item.SubMenu);
    // For a popup item bits 8 and up hold the number of its items, so the flags are cut to the low
    // byte to make room. A greyed popup item with 3 items gives 0x01 | 0x10 | 0x300 = 0x311.
    state = (state & 0xFF) | MF_POPUP | ((sub ? (UINT)sub->Items.size() : 0) << 8);
  }
  return state;
}

int GetMenuStringA(HMENU menu, UINT id, LPSTR out, int size, UINT flags) {
  return GetString<char>(menu, id, out, size, flags, false);
}

int GetMenuStringW(HMENU menu, UINT id, LPWSTR out, int size, UINT flags) {
  return GetString<WCHAR>(menu, id, out, size, flags, true);
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
  Hold hold(S().Lock);
  Found found = FindItem(menu, id, (enable & MF_BYPOSITION) != 0);
  // 0 is a valid answer, meaning the item was enabled before, so a missing item is reported as -1.
  if (!found.Menu) return -1;
  MenuItem& item = found.Menu->Items[found.Index];
  UINT old = item.State & (MF_GRAYED | MF_DISABLED);
  // Both bits are cleared before the new ones are set. MF_ENABLED is 0, so passing it just clears
  // them.
  item.State = (item.State & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return (BOOL)old;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
  Hold hold(S().Lock);
  Found found = FindItem(menu, id, (check & MF_BYPOSITION) != 0);
  // The previous state may be 0 (unchecked), which is why -1 stands for a missing item.
  if (!found.Menu) return (DWORD)-1;
  MenuItem& item = found.Menu->Items[found.Index];
  DWORD old = item.State & MF_CHECKED;
  item.State = (item.State & ~(UINT)MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL CheckMenuRadioItem(HMENU handle, UINT first, UINT last, UINT check, UINT flags) {
  Hold hold(S().Lock);
  bool byPosition = (flags & MF_BYPOSITION) != 0;
  Found at = FindItem(handle, first, byPosition);
  if (!at.Menu) return FALSE;
  // Searching for first picks the menu to work on, possibly a submenu; the loop then covers that
  // menu's direct items and doesn't go deeper.
  MenuRecord* menu = at.Menu;
  bool done = false;
  for (size_t i = 0; i < menu->Items.size(); ++i) {
    MenuItem& item = menu->Items[i];
    UINT key = byPosition ? (UINT)i : item.ID;
    // With first 10, last 12 and check 11, items 10 and 12 lose their mark and 11 gets it, drawn
    // as a radio mark. With check 20 all three are unchecked and the answer is FALSE.
    if (key < first || key > last) continue;
    if (key == check) {
      item.State |= MF_CHECKED;
      item.Type |= MFT_RADIOCHECK;
      done = true;
    } else {
      item.State &= ~(UINT)MF_CHECKED;
    }
  }
  return done;
}

BOOL HiliteMenuItem(HWND, HMENU menu, UINT id, UINT hilite) {
  Hold hold(S().Lock);
  Found found = FindItem(menu, id, (hilite & MF_BYPOSITION) != 0);
  if (!found.Menu) return FALSE;
  MenuItem& item = found.Menu->Items[found.Index];
  // Just the state bit changes and nothing is drawn. The tracker's HiliteBar calls DrawMenuBar
  // afterwards to make it visible.
  item.State = (item.State & ~(UINT)MF_HILITE) | (hilite & MF_HILITE);
  return TRUE;
}

BOOL SetMenuDefaultItem(HMENU handle, UINT id, UINT byPosition) {
  Hold hold(S().Lock);
  MenuRecord* menu = FindMenu(handle);
  if (!menu) return FALSE;
  // An id of -1 means no default item: the loop clears the old one and the call still succeeds.
  bool found = id == (UINT)-1;
  for (size_t i = 0; i < menu->Items.size(); ++i) {
    MenuItem& item = menu->Items[i];
    // Direct items alone are compared, so a command inside a submenu isn't found from the outer
    // menu. Items that don't match lose the flag in the same pass, which moves the default in one
    // call.
    bool match = byPosition ? i == id : item.ID == id;
    if (match) found = true;
    item.State = match ? (item.State | MF_DEFAULT) : (item.State & ~(UINT)MF_DEFAULT);
  }
  return found;
}

UINT GetMenuDefaultItem(HMENU handle, UINT byPosition, UINT) {
  Hold hold(S().Lock);
  MenuRecord* menu = FindMenu(handle);
  if (!menu) return (UINT)-1;
  for (size_t i = 0; i < menu->Items.size(); ++i)
    if (menu->Items[i].State & MF_DEFAULT) return byPosition ? (UINT)i : menu->Items[i].ID;
  return (UINT)-1;
}

HMENU GetMenu(HWND hwnd) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  // A child window answers 0 whatever its Menu field holds.
  return window && !(window->Style & WS_CHILD) ? window->Menu : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  {
    // The inner scope ends this hold before RefreshFrame runs, so the frame is redone without the
    // lock taken here.
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window || (window->Style & WS_CHILD)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (menu && !FindMenu(menu)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    // 0 takes the bar away. The previous menu isn't destroyed and is the caller's again, whereas
    // the menu set at the end goes with the window.
    window->Menu = menu;
  }
  RefreshFrame(hwnd);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  PaintNonClient(hwnd);
  return TRUE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS) {
  if (!IsMenu(menu) || !IsWindow(hwnd)) {
    // If both handles are bad, the menu is the one reported.
    SetLastError(IsMenu(menu) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  UINT chosen = 0;
  ScriptedAnswer answer;
  if (TakeScriptedAnswer(ScriptedKind::Menu, &answer)) {
    // A scripted choice answers without tracking.
    bool notify = !(flags & TPM_NONOTIFY);
    // The messages come in the order a tracked popup gives them, so an owner that prepares or
    // cleans up its menu there behaves alike under a script.
    if (notify) {
      SendMessageA(hwnd, WM_ENTERMENULOOP, TRUE, 0);
      SendMessageA(hwnd, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(0, FALSE));
    }
    bool found = false;
    // Looked up after WM_INITMENUPOPUP, because the owner may grey, enable or add items while
    // handling it. The lookup takes the lock itself, and none is held here while messages are
    // sent.
    bool enabled = MenuCommandEnabled(menu, (UINT)answer.Value, &found);
    // A greyed or missing item is not chosen: the menu is cancelled.
    if (found && enabled) chosen = (UINT)answer.Value;
    if (notify) {
      SendMessageA(hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
      SendMessageA(hwnd, WM_UNINITMENUPOPUP, (WPARAM)menu, 0);
      SendMessageA(hwnd, WM_EXITMENULOOP, TRUE, 0);
    }
  } else {
    // Tracked with the user's input (or, without a user, the input queued).
    chosen = TrackPopup(hwnd, menu, flags, x, y, false, false);
  }
  LogUi("menu", u"", u"", flags, (int)chosen);
  // The caller gets the command itself, 0 when cancelled, and nothing is posted. Without this flag
  // the answer is TRUE even for a cancelled menu.
  if (flags & TPM_RETURNCMD) return (BOOL)chosen;
  // The window is tested again because its handlers may have destroyed it during tracking. The
  // command is posted, so it is handled after this call has returned.
  if (chosen && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

BOOL EndMenu(void) {
  // This just marks the thread's innermost tracker as done. Its popups close once its loop sees
  // the mark, usually after EndMenu has returned; with no tracker running nothing happens.
  EndTracking();
  return TRUE;
}

}  // extern "C"
