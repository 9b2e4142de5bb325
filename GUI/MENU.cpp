// GMenu and GContextMenu: menu handles, their items, popups, descriptions
// and the menus of the script-side menu list.
#include "MENU.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "CONTROL.h"
#include "FrmWND.h"
#include "GUICORE.h"
#include "Token.h"
#include "WND.h"
#include "ZelkError.h"

namespace {

// Texts of items are read through a buffer of this many characters and
// their terminator; popups built for bars and loaded menus keep fewer.
const int kItemTextLimit = 255;
const int kPopupTextLimit = 127;

// Menus nest no deeper than this when described or searched: a menu that
// (wrongly) holds itself would otherwise never end.
const int kDepthLimit = 32;

// The line comes from the caller's own __LINE__, so the report names the failing check and not
// this helper. The longest text, "pos = -2147483648", is 17 characters and fits the buffer with
// its terminator.
void ItemError(int line, bool byPosition, int32_t item) {
  char text[32];
  snprintf(text, sizeof text, byPosition ? "pos = %d" : "ID = %d", static_cast<int>(item));
  GUIError(GUI_UNDEFINED_MENU_ITEM, line, __FILE__, text);
}

UINT ByFlag(bool byPosition) { return byPosition ? MF_BYPOSITION : MF_BYCOMMAND; }

// A class derived from the named one counts too, so an instance of a script class based on
// FrmSubMenu is still inserted as a submenu.
bool IsClass(Variable& value, const char* className) {
  const uint16_t id = Token::GetNameID(className);
  return value.GetClassID() == id || value.IsInheritFrom(id);
}

// The item flags a description sets: checked, greyed, column break.
UINT DescriptionFlags(Variable& element) {
  UINT flags = 0;
  if (DescriptionFlag(element, "IsChecked")) flags |= MF_CHECKED;
  if (DescriptionFlag(element, "IsDisabled")) flags |= MF_GRAYED;
  if (DescriptionFlag(element, "IsBroken")) flags |= MF_MENUBARBREAK;
  return flags;
}

std::string TextOf(Variable& value) {
  string_t<char> text;
  const char* got = GetStrArg(text, value);
  return got ? std::string(got) : std::string();
}

// The text of a description's member; empty when it has none.
std::string MemberText(Variable& description, const char* name) {
  Variable* member = GUIMember(description, name);
  return member && member->GetType() != ZV_EMPTY ? TextOf(*member) : std::string();
}

// An empty text is shown as one blank: an empty string item would look
// like nothing at all.
const char* ItemTextOrBlank(const char* text) { return text && *text ? text : " "; }

// MIIM_ID alone in the mask leaves text, state and submenu untouched. Items inserted with MF_POPUP
// need this second step, because InsertMenuA and AppendMenuA then take the submenu handle in the
// argument that otherwise carries the id.
bool SetItemId(HMENU menu, UINT position, UINT id) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID;
  info.wID = id;
  return ::SetMenuItemInfoA(menu, position, TRUE, &info) != 0;
}

// Whether `inner` is `outer` or a submenu of it at any depth.
bool MenuContains(HMENU outer, HMENU inner, int depth = 0) {
  if (outer == inner) return true;
  // The handles are compared before the depth is checked, so a menu one level past the limit is
  // still recognised but no longer descended into.
  if (depth > kDepthLimit) return false;
  const int count = ::GetMenuItemCount(outer);
  for (int i = 0; i < count; ++i) {
    HMENU sub = ::GetSubMenu(outer, i);
    if (sub && MenuContains(sub, inner, depth + 1)) return true;
  }
  return false;
}

// Raw Windows values as ReadItem finds them: Type holds fType bits, State fState bits. SubMenu is
// null for a plain item and stays the property of the menu it was read from; copying this struct
// transfers no ownership.
struct ItemInfo {
  UINT Type = 0;
  UINT State = 0;
  UINT Id = 0;
  HMENU SubMenu = 0;
  std::string Text;
};

// The buffer has one character more than the limit, and cch counts the terminator: a limit of 127
// gives 128 bytes and up to 127 characters of text. On failure `item` keeps what it had, so
// callers skip that position.
bool ReadItem(HMENU menu, int position, ItemInfo& item, int textLimit) {
  std::vector<char> buffer(static_cast<size_t>(textLimit) + 1, 0);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
  info.dwTypeData = buffer.data();
  info.cch = static_cast<UINT>(buffer.size());
  if (!::GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) return false;
  item.Type = info.fType;
  item.State = info.fState;
  item.Id = info.wID;
  item.SubMenu = info.hSubMenu;
  buffer.back() = 0;
  item.Text = (item.Type & MFT_SEPARATOR) ? std::string() : std::string(buffer.data());
  return true;
}

// A new description object of the class; false when it cannot be made.
bool NewDescription(Variable& out, const char* className) {
  const ErrorMark mark;
  out.Clear();
  Processor* processor = GUIProcessor();
  if (!processor) return false;
  processor->MakeInstance(out, className, nullptr, 0);
  return out.GetType() != ZV_EMPTY && !mark.Failed();
}

void SetField(Variable& description, const char* name, int32_t value) {
  if (Variable* field = GUIMember(description, name)) *field = value;
}

void SetFlagField(Variable& description, const char* name, bool value) {
  if (Variable* field = GUIMember(description, name)) field->SetBool(value ? 1 : 0);
}

// The elements of `out` (a Vector) describe the menu's top-level items.
bool DescribeItems(HMENU menu, Variable& out, bool wide, int depth) {
  // Too deep a menu ends the description quietly: the submenu element stays without entries and
  // the rest is still described, where false would discard the whole result.
  if (depth > kDepthLimit) return true;
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    ItemInfo item;
    if (!ReadItem(menu, i, item, kItemTextLimit)) continue;
    Variable element;
    // A separator is described by an empty element, which is also what InsertElement turns back
    // into a separator.
    if (item.Type & MFT_SEPARATOR) {
      out.vMoveAppend(element);
      continue;
    }
    if (!NewDescription(element, item.SubMenu ? "FrmSubMenu" : "FrmMenuItem")) return false;
    if (Variable* text = GUIMember(element, "Text")) SetStrResult(*text, item.Text.c_str(), wide);
    SetField(element, "ID", static_cast<int32_t>(item.Id));
    SetFlagField(element, "IsChecked", (item.State & MF_CHECKED) != 0);
    SetFlagField(element, "IsDisabled", (item.State & MF_GRAYED) != 0);
    SetFlagField(element, "IsBroken", (item.Type & MF_MENUBARBREAK) != 0);
    // A submenu's own items become the elements of its description object, so the recursion fills
    // `element` before it is handed to `out`.
    if (item.SubMenu && !DescribeItems(item.SubMenu, element, wide, depth + 1)) return false;
    out.vMoveAppend(element);
  }
  return true;
}

// A menu from a menu-list description: a script GMenu on this library's
// one-item menu, emptied, filled by its Create, and its handle taken over.
HMENU MenuFromDescription(Variable& description) {
  const ErrorMark mark;
  Processor* processor = GUIProcessor();
  if (!processor) return 0;
  VarRegister names[2];
  names[0] = "EMPTY_MENU";
  names[1] = "winkit.dll";
  Variable made;
  processor->MakeInstance(made, "GMenu", names, 2);
  if (made.GetType() == ZV_EMPTY || mark.Failed()) return 0;
  VarRegister result;
  VarRegister first;
  first = 0;
  // The registers are saved around both script calls and restored below before any return, on
  // failure as well as on success. Create runs only when RemoveItem has succeeded.
  processor->SaveRegister();
  int failed = processor->RunMethod(result, "RemoveItem", &first, 1, made);
  if (!failed) {
    VarRegister byReference(&description);
    failed = processor->RunMethod(result, "Create", &byReference, 1, made);
  }
  processor->RestoreRegister();
  if (failed || mark.Failed()) return 0;
  ZObject* object = made.GetZObject();
  // TakeHandle empties the native menu first, so its destructor no longer destroys the handle that
  // is returned; from here the caller owns it.
  GMenu* native = dynamic_cast<GMenu*>(ZkPartnerOfObject(object));
  return native ? native->TakeHandle() : HMENU(0);
}

// True means that a menu was shown, not that something was chosen: with a window given,
// PopupAtScreen answers 0 and the choice reaches the window as a command.
bool ShowWindowContextMenu(GWnd& window, POINT screen) {
  GMenu* menu = window.ContextMenuObject();
  if (!menu || !::IsMenu(menu->m_hMenu)) return false;
  menu->PopupAtScreen(screen.x, screen.y, window.m_hWnd);
  return true;
}

// The window shows its context menu through the menu classes.
const bool kContextMenuShowerSet = (GWnd::SetContextMenuShower(ShowWindowContextMenu), true);

}  // namespace

// Works by position, since the ids are what is being changed. The recursion has no depth limit, so
// it must be given a menu that does not contain itself, such as one just loaded from a resource.
void MarkSubMenuItems(HMENU menu) {
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    HMENU sub = ::GetSubMenu(menu, i);
    if (!sub) continue;
    SetItemId(menu, static_cast<UINT>(i), static_cast<UINT>(-1));
    MarkSubMenuItems(sub);
  }
}

HMENU GetMenuFromList(const std::string& name, const std::string& libName, bool* wide) {
  if (wide) *wide = false;
  if (name.empty()) return 0;
  Variable description;
  // A description that is found decides the result: if building its menu fails, null is returned
  // and the resource of the same name is not tried.
  if (FindDescription(description, "MenuList", name, libName)) {
    const bool isWide = DescriptionFlag(description, "IsWString", true);
    if (wide) *wide = isWide;
    return MenuFromDescription(description);
  }
  HMODULE module = GetModuleFromName(libName);
  HMENU menu = module ? ::LoadMenuA(module, name.c_str()) : HMENU(0);
  if (menu) MarkSubMenuItems(menu);
  return menu;
}

std::vector<GMenu*> LiveMenus() {
  std::vector<GMenu*> menus;
  Variable list;
  GZelkAss::GetObjectList(list, GZA_MENU);
  for (int32_t i = 0; i < list.GetDim(); ++i) {
    ZObject* object = list[i].GetZObject();
    // Entries without an object, or whose native partner is not a GMenu, are skipped, so callers
    // can use the pointers without a null test.
    if (GMenu* menu = dynamic_cast<GMenu*>(object ? ZkPartnerOfObject(object) : nullptr)) menus.push_back(menu);
  }
  return menus;
}

// ---------------------------------------------------------------- GMenu

GMenu::GMenu() { SetGType(GZA_MENU); }

GMenu::~GMenu() {
  BreakJoint();
  ReleaseHandle();
}

// The old handle is judged by the m_notOwned that belongs to it, so callers must run this before
// they set the flags for a new handle. With no handle held it does nothing harmful and may be
// repeated.
void GMenu::ReleaseHandle() {
  // CMenu destroys what it still holds: a handle this object does not own
  // is let go first.
  if (m_notOwned) Detach();
  else if (m_hMenu) ::DestroyMenu(m_hMenu);
  m_hMenu = 0;
}

bool GMenu::WrapMenuBar(GWnd* window) {
  if (!CheckGUIWindow(window)) return false;
  HMENU bar = ::GetMenu(window->m_hWnd);
  if (!bar) {
    GUI_ERROR(GUI_UNDEFINED_MENU, nullptr);
    return false;
  }
  // The old menu is let go only once the new bar is known, so a failed wrap leaves the object as
  // it was.
  ReleaseHandle();
  m_hMenu = bar;
  m_isPopup = false;
  m_notOwned = true;
  m_ownerWnd = window->m_hWnd;
  m_wideMode = window->MenuWide();
  return true;
}

// The parent's handle is tested before it is asked for the submenu. A position that holds a plain
// item, or none, gives a null submenu and the same error. No owner window is kept, as changes
// inside a submenu do not alter the visible bar.
bool GMenu::WrapSubMenu(int32_t position, GMenu* parent) {
  HMENU sub = parent && ::IsMenu(parent->m_hMenu) ? ::GetSubMenu(parent->m_hMenu, position) : HMENU(0);
  if (!sub) {
    GUI_ERROR(GUI_UNDEFINED_MENU, nullptr);
    return false;
  }
  ReleaseHandle();
  m_hMenu = sub;
  m_isPopup = true;
  m_notOwned = true;
  m_ownerWnd = 0;
  m_wideMode = parent->m_wideMode;
  return true;
}

bool GMenu::Load(const std::string& name, const std::string& libName) {
  bool wide = false;
  HMENU menu = GetMenuFromList(name, libName, &wide);
  if (!menu) {
    GUI_ERROR(GUI_UNDEFINED_MENU, nullptr);
    return false;
  }
  // Adopted as no popup, which makes PopupAtScreen show it through a temporary popup instead of
  // tracking the handle itself.
  Adopt(menu, false);
  m_wideMode = wide;
  return true;
}

bool GMenu::CreateEmpty() {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) {
    GUI_ERROR(GUI_UNDEFINED_MENU, nullptr);
    return false;
  }
  Adopt(menu, true);
  return true;
}

void GMenu::WrapForeign(HMENU menu, bool popup) {
  ReleaseHandle();
  m_hMenu = menu;
  m_isPopup = popup;
  m_notOwned = true;
  m_ownerWnd = 0;
}

void GMenu::Adopt(HMENU menu, bool popup) {
  ReleaseHandle();
  m_hMenu = menu;
  m_isPopup = popup;
  m_notOwned = false;
  m_ownerWnd = 0;
}

// Afterwards ReleaseHandle and the destructor find nothing to destroy. Whoever receives the handle
// must destroy it or put it into another menu.
HMENU GMenu::TakeHandle() {
  HMENU menu = m_hMenu;
  m_hMenu = 0;
  m_notOwned = false;
  return menu;
}

bool GMenu::CheckValid() const {
  if (!CheckGUIObject(this)) return false;
  if (!m_hMenu || !::IsMenu(m_hMenu)) {
    GUI_ERROR(GUI_UNDEFINED_MENU, nullptr);
    return false;
  }
  return true;
}

// The window may have closed or received another bar since the wrap, so both are checked before
// drawing. Menus without an owner window pass through without effect.
void GMenu::RedrawBar() const {
  if (m_ownerWnd && ::IsWindow(m_ownerWnd) && ::GetMenu(m_ownerWnd) == m_hMenu) ::DrawMenuBar(m_ownerWnd);
}

// Changes by command id also reach items inside submenus, which the bar does not show. Only the
// top level is searched, so a change deeper down costs no redraw.
void GMenu::RedrawBarForId(int32_t id) const {
  if (!m_ownerWnd) return;
  const int count = ::GetMenuItemCount(m_hMenu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID;
    if (::GetMenuItemInfoA(m_hMenu, static_cast<UINT>(i), TRUE, &info) && info.wID == static_cast<UINT>(id)) {
      RedrawBar();
      return;
    }
  }
}

// The by-command lookup includes submenus, unlike FindItem, which looks at the top level alone. A
// state of 0 is an ordinary enabled, unchecked item; -1 alone means that none was found.
bool GMenu::IsItem(int32_t id) const {
  return ::GetMenuState(m_hMenu, static_cast<UINT>(id), MF_BYCOMMAND) != static_cast<UINT>(-1);
}

int32_t GMenu::ItemCount() const { return ::GetMenuItemCount(m_hMenu); }

bool GMenu::CheckItem(int32_t item, bool byPosition, bool check) {
  // Windows answers the previous state, so 0 is a success (the item was unchecked) and only -1
  // reports a missing item.
  const DWORD before = ::CheckMenuItem(m_hMenu, static_cast<UINT>(item),
                                       ByFlag(byPosition) | (check ? MF_CHECKED : MF_UNCHECKED));
  if (before == static_cast<DWORD>(-1)) {
    ItemError(__LINE__, byPosition, item);
    return false;
  }
  byPosition ? RedrawBar() : RedrawBarForId(item);
  return true;
}

bool GMenu::EnableItem(int32_t item, bool byPosition, bool enable) {
  const BOOL before = ::EnableMenuItem(m_hMenu, static_cast<UINT>(item),
                                       ByFlag(byPosition) | (enable ? MF_ENABLED : MF_GRAYED));
  if (before == static_cast<BOOL>(-1)) {
    ItemError(__LINE__, byPosition, item);
    return false;
  }
  byPosition ? RedrawBar() : RedrawBarForId(item);
  return true;
}

bool GMenu::BreakItem(int32_t item, bool byPosition, bool brk) {
  // The type is read first and written back with one bit changed, so that the item's other type
  // bits survive.
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  if (!::GetMenuItemInfoA(m_hMenu, static_cast<UINT>(item), byPosition, &info)) {
    ItemError(__LINE__, byPosition, item);
    return false;
  }
  // A separator is left as it is and counts as success.
  if (info.fType & MFT_SEPARATOR) return true;
  info.fType = brk ? (info.fType | MFT_MENUBARBREAK) : (info.fType & ~MFT_MENUBARBREAK);
  ::SetMenuItemInfoA(m_hMenu, static_cast<UINT>(item), byPosition, &info);
  byPosition ? RedrawBar() : RedrawBarForId(item);
  return true;
}

// The cast turns position -1 into the largest UINT, which InsertMenuA takes as the end of the
// menu.
bool GMenu::InsertString(int32_t position, int32_t id, const char* text) {
  if (!::InsertMenuA(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, static_cast<UINT>(id),
                     ItemTextOrBlank(text))) {
    GUI_ERROR(GUI_UNDEFINED_MENU_ITEM, nullptr);
    return false;
  }
  RedrawBar();
  return true;
}

bool GMenu::InsertSeparator(int32_t position) {
  if (!::InsertMenuA(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr)) {
    GUI_ERROR(GUI_UNDEFINED_MENU_ITEM, nullptr);
    return false;
  }
  RedrawBar();
  return true;
}

// On success the parent menu destroys the handle with itself, while `other` still refers to it and
// can go on changing its items. The checks come before any change, so a refused insertion leaves
// both menus and their ownership as they were.
bool GMenu::InsertSubMenu(int32_t position, GMenu& other, const char* text, int32_t id) {
  if (other.m_notOwned) {
    GUI_ERROR(GUI_MENU_MAY_BE_INSERTED_ONCE, nullptr);
    return false;
  }
  if (!other.m_hMenu || !::IsMenu(other.m_hMenu)) {
    GUI_ERROR(GUI_UNDEFINED_MENU, nullptr);
    return false;
  }
  // A menu inside itself would be destroyed with itself and never end
  // when shown or searched.
  if (MenuContains(other.m_hMenu, m_hMenu) ||
      !::InsertMenuA(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP,
                     reinterpret_cast<UINT_PTR>(other.m_hMenu), ItemTextOrBlank(text))) {
    GUI_ERROR(GUI_UNDEFINED_MENU_ITEM, nullptr);
    return false;
  }
  // Set only after Windows has accepted the item: had the flag changed on a failed insertion, no
  // one would destroy the handle. m_gaveAway lets RemoveItem find this object again as the
  // preferred owner.
  other.m_notOwned = true;
  other.m_gaveAway = true;
  RedrawBar();
  const int32_t count = ItemCount();
  // The count already includes the new item. With three items before and position -1 or 7, the
  // count is 4 and the item is found at 3; position 1 stays 1.
  const int32_t at = position < 0 || position >= count ? count - 1 : position;
  SetItemId(m_hMenu, static_cast<UINT>(at), static_cast<UINT>(id));
  return true;
}

void GMenu::InsertDescription(int32_t position, Variable& element) {
  std::vector<std::string> expanding;
  // The end is resolved to a real position here because InsertInline adds to it: starting from -1,
  // its second item would go to -1 + 1 = 0, the front of the menu.
  InsertElement(position < 0 ? ItemCount() : position, element, expanding);
  RedrawBar();
}

// Answers how many items were added at this level: 0 on failure, 1 for a separator, a submenu or a
// plain item, and possibly more for an inline menu. Callers advance by that number to keep the
// order.
int32_t GMenu::InsertElement(int32_t position, Variable& described, std::vector<std::string>& expanding) {
  Variable& element = GUIDesignated(described);
  if (element.GetType() == ZV_EMPTY) {
    return ::InsertMenuA(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr) ? 1 : 0;
  }
  if (IsClass(element, "FrmSubMenu")) {
    // The submenu is filled before it is attached. If attaching fails, the destructor of this
    // local object destroys the popup together with the submenus already in it.
    GMenu popup;
    if (!popup.CreateEmpty()) return 0;
    int32_t at = 0;
    // An inline element can add several items: if the first element adds 1 and the second 3, the
    // third goes to position 4. An element that fails adds 0 and leaves no gap.
    for (int32_t i = 0; i < element.GetDim(); ++i) at += popup.InsertElement(at, element[i], expanding);
    const UINT flags = MF_BYPOSITION | MF_POPUP | DescriptionFlags(element);
    const std::string text = MemberText(element, "Text");
    if (!::InsertMenuA(m_hMenu, static_cast<UINT>(position), flags, reinterpret_cast<UINT_PTR>(popup.m_hMenu),
                       ItemTextOrBlank(text.c_str())))
      return 0;
    // The parent menu owns the popup now; without this the local object would destroy it on
    // leaving the block.
    popup.TakeHandle();
    Variable* id = GUIMember(element, "ID");
    const int32_t count = ItemCount();
    const int32_t itemAt = position >= count ? count - 1 : position;
    // A submenu without an ID gets -1, the same id MarkSubMenuItems gives to those of a loaded
    // resource, while a plain item without the member gets 0.
    SetItemId(m_hMenu, static_cast<UINT>(itemAt),
              static_cast<UINT>(!id || id->GetType() == ZV_EMPTY ? -1 : GetIDArg(*id)));
    return 1;
  }
  if (IsClass(element, "FrmInlineMenu")) return InsertInline(position, element, expanding);
  const UINT flags = MF_BYPOSITION | MF_STRING | DescriptionFlags(element);
  const std::string text = MemberText(element, "Text");
  Variable* idMember = GUIMember(element, "ID");
  const int32_t id = idMember ? GetIDArg(*idMember) : 0;
  return ::InsertMenuA(m_hMenu, static_cast<UINT>(position), flags, static_cast<UINT>(id),
                       ItemTextOrBlank(text.c_str()))
             ? 1
             : 0;
}

// Puts the items of another menu-list entry directly into this menu, without a submenu around
// them. A name that is not found gives a warning and adds nothing, so the surrounding menu is
// still built.
int32_t GMenu::InsertInline(int32_t position, Variable& element, std::vector<std::string>& expanding) {
  const std::string name = MemberText(element, "RscName");
  Variable found;
  if (!FindDescription(found, "MenuList", name, std::string())) {
    GUIWarning(GUI_CANT_LOAD_RES, name.c_str());
    return 0;
  }
  // A menu that includes itself, directly or further down, is inserted
  // once: the inner reference adds nothing.
  if (std::find(expanding.begin(), expanding.end(), name) != expanding.end()) return 0;
  // `expanding` holds the names now being inserted, from the outermost inward, and is passed on
  // into submenus too. The name is taken off again afterwards, so one menu may be included twice
  // side by side but not within itself.
  expanding.push_back(name);
  int32_t inserted = 0;
  for (int32_t i = 0; i < found.GetDim(); ++i)
    inserted += InsertElement(position + inserted, found[i], expanding);
  expanding.pop_back();
  return inserted;
}

bool GMenu::RemoveItem(int32_t position) {
  // The submenu is fetched before the removal, since afterwards the position no longer leads to
  // it. RemoveMenu then detaches it alive, where DeleteMenu would destroy it under the objects
  // that wrap it.
  HMENU sub = ::GetSubMenu(m_hMenu, position);
  BOOL done;
  if (sub) {
    done = ::RemoveMenu(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION);
    if (done) {
      // The submenu is nobody's now: one object that wraps it owns it
      // again, the one that inserted it when it lives, so that it is
      // destroyed once.
      std::vector<GMenu*> wrappers;
      for (GMenu* menu : LiveMenus())
        if (menu->m_hMenu == sub) wrappers.push_back(menu);
      // If A inserted its menu and B wrapped it later with WrapSubMenu, A is chosen by its flag
      // wherever it stands in the list. With A gone, B takes over as the first wrapper found.
      auto owner = std::find_if(wrappers.begin(), wrappers.end(), [](GMenu* m) { return m->m_gaveAway; });
      if (owner == wrappers.end() && !wrappers.empty()) owner = wrappers.begin();
      if (owner != wrappers.end()) {
        (*owner)->m_notOwned = false;
        (*owner)->m_gaveAway = false;
      }
    }
  } else {
    // A plain item or separator has nothing to hand back, so it is simply deleted.
    done = ::DeleteMenu(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION);
  }
  if (!done) {
    GUI_ERROR(GUI_UNDEFINED_MENU_ITEM, nullptr);
    return false;
  }
  RedrawBar();
  return true;
}

bool GMenu::ItemText(int32_t position, std::string& text) const {
  // Checked beforehand because GetMenuStringA answers 0 for an empty text as well as for a missing
  // item. A separator inside the menu therefore gives an empty text and true.
  if (position < 0 || position >= ItemCount()) {
    GUI_ERROR(GUI_UNDEFINED_MENU_ITEM, nullptr);
    return false;
  }
  char buffer[kItemTextLimit + 1] = {};
  ::GetMenuStringA(m_hMenu, static_cast<UINT>(position), buffer, sizeof buffer, MF_BYPOSITION);
  text = buffer;
  return true;
}

// The item's text is cut at 255 characters before the comparison, so a longer search text finds
// nothing. An item inserted with an empty text is stored as one blank and is found by " ".
int32_t GMenu::FindItem(const std::string& text) const {
  const int32_t count = ItemCount();
  for (int32_t i = 0; i < count; ++i) {
    char buffer[kItemTextLimit + 1] = {};
    ::GetMenuStringA(m_hMenu, static_cast<UINT>(i), buffer, sizeof buffer, MF_BYPOSITION);
    if (text == buffer) return i;
  }
  return -1;
}

int32_t GMenu::FindItem(int32_t id) const {
  const int32_t count = ItemCount();
  for (int32_t i = 0; i < count; ++i) {
    ItemInfo item;
    // A limit of 0 leaves room for the terminator alone, as the text is not needed for this
    // search.
    if (!ReadItem(m_hMenu, i, item, 0)) continue;
    // Separators are inserted with id 0 and would otherwise answer a search for 0 ahead of the
    // real item.
    if (!(item.Type & MFT_SEPARATOR) && item.Id == static_cast<UINT>(id)) return i;
  }
  return -1;
}

int32_t GMenu::Popup(int32_t x, int32_t y, HWND window) {
  if (!window) return PopupAtScreen(x, y, 0);
  POINT at = {x, y};
  ::ClientToScreen(window, &at);
  return PopupAtScreen(at.x, at.y, window);
}

int32_t GMenu::PopupAtScreen(int32_t x, int32_t y, HWND window) {
  UINT flags = TPM_RIGHTBUTTON;
  HWND owner = window;
  // Without a window the choice is returned instead of being sent as a command, and the thread's
  // main window serves as owner because TrackPopupMenu needs one. If there is none either, Track
  // answers 0 and nothing is shown.
  if (!owner) {
    flags |= TPM_RETURNCMD | TPM_NONOTIFY;
    CWnd* main = GuiThreadMainWindow();
    owner = main ? main->m_hWnd : HWND(0);
  }
  if (m_isPopup) return Track(m_hMenu, flags, x, y, owner);

  // A bar or a loaded menu is shown through a popup of its own items,
  // which are taken out again without being destroyed.
  HMENU popup = ::CreatePopupMenu();
  if (!popup) return 0;
  const int count = ItemCount();
  for (int i = 0; i < count; ++i) {
    ItemInfo item;
    if (!ReadItem(m_hMenu, i, item, kPopupTextLimit)) continue;
    if (item.Type & MFT_SEPARATOR) {
      ::AppendMenuA(popup, MF_SEPARATOR | (item.Type & MF_MENUBARBREAK), 0, nullptr);
      continue;
    }
    // Only these bits are carried over. Highlighting, for example, belongs to the original menu
    // and is not copied.
    const UINT state = item.State & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    const UINT type = item.Type & (MF_MENUBARBREAK | MF_MENUBREAK);
    // The submenu is not copied: the same handle hangs in both menus while the popup is shown, so
    // its items appear just as they are. Its id is set afterwards on the last item, the one just
    // appended.
    if (item.SubMenu) {
      if (::AppendMenuA(popup, MF_POPUP | state | type, reinterpret_cast<UINT_PTR>(item.SubMenu),
                        item.Text.c_str()))
        SetItemId(popup, static_cast<UINT>(::GetMenuItemCount(popup) - 1), item.Id);
    } else {
      ::AppendMenuA(popup, MF_STRING | state | type, item.Id, item.Text.c_str());
    }
  }
  const int32_t chosen = Track(popup, flags, x, y, owner);
  // DestroyMenu would also destroy the submenus shared with the real menu, so they must be taken
  // out first. Going from the end keeps the remaining positions valid.
  for (int i = ::GetMenuItemCount(popup) - 1; i >= 0; --i) ::RemoveMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
  ::DestroyMenu(popup);
  return chosen;
}

int32_t GMenu::Track(HMENU menu, UINT flags, int32_t x, int32_t y, HWND owner) {
  if (!owner) return 0;
  const BOOL answer = ::TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
  // Without TPM_RETURNCMD the answer only tells whether tracking worked; it is turned into 0 so
  // that it cannot be taken for a chosen id.
  return (flags & TPM_RETURNCMD) ? static_cast<int32_t>(answer) : 0;
}

bool GMenu::GetRsc(Variable& out) const {
  const ErrorMark mark;
  if (!NewDescription(out, "FrmMenu")) return false;
  return DescribeItems(m_hMenu, out, m_wideMode, 0) && !mark.Failed();
}

// ---------------------------------------------------------------- GContextMenu

bool GContextMenu::WrapContextMenu(GWnd* window) {
  if (!CheckGUIWindow(window)) return false;
  // Stored before the menu is looked up, so Wnd() names the window even when it has no context
  // menu.
  m_wnd = window->m_hWnd;
  GMenu* context = window->ContextMenuObject();
  if (!context || !::IsMenu(context->m_hMenu)) {
    GUI_ERROR(GUI_UNDEFINED_MENU, nullptr);
    HMENU own = ::CreatePopupMenu();
    // The object still gets a valid menu of its own after the error, so later calls pass
    // CheckValid. The popup is not attached to the window, and false is answered all the same.
    if (own) Adopt(own, true);
    return false;
  }
  WrapForeign(context->m_hMenu, context->IsPopup());
  SetWideMode(context->WideMode());
  return true;
}
