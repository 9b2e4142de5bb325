// Menus made from templates (LoadMenuIndirect, LoadMenu) and the window
// menu that each window with WS_SYSMENU may have (GetSystemMenu).
//
// A template is read whole by the template reader first (which refuses
// damaged bytes and nesting deeper than it allows); only then are the
// handles made, so a bad template leaves no half-built menu behind. The
// top level becomes a menu bar, each popup a popup menu.
//
// The window menu is made on the first GetSystemMenu(hwnd, FALSE) and kept
// on the window record until the window goes or GetSystemMenu(hwnd, TRUE)
// drops it. Its items are the SC_* commands; which are greyed follows the
// window's state each time the menu opens (SystemMenuBeforeOpening).
#include <windows.h>

#include <string>

#include "../res/ResourceTemplates.h"
#include "MenuTracking.h"
#include "WindowSystem.h"
#include "platform/winmenu.h"
#include "platform/winres_templates.h"

namespace zk {
namespace win {

namespace {

// Templates in memory carry no size: they are read up to their own end,
// never past this bound.
const size_t kMemoryTemplateBound = 1u << 20;

bool AppendItems(HMENU menu, const std::vector<zk::MenuItem>& items) {
  for (const zk::MenuItem& item : items) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    info.fType = item.Type & ~(UINT)(MF_POPUP | MF_END);
    info.fState = item.State;
    info.wID = item.ID;
    if (!(info.fType & MFT_SEPARATOR)) {
      info.fMask |= MIIM_STRING;
      info.dwTypeData = (LPWSTR)item.Text.c_str();
    }
    HMENU sub = 0;
    if (item.IsPopup) {
      sub = CreatePopupMenu();
      if (!sub) return false;
      if (!AppendItems(sub, item.Items)) {
        DestroyMenu(sub);
        return false;
      }
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = sub;
    }
    if (!InsertMenuItemW(menu, (UINT)GetMenuItemCount(menu), TRUE, &info)) {
      if (sub) DestroyMenu(sub);
      return false;
    }
  }
  return true;
}

HMENU MenuFromBytes(const uint8_t* bytes, size_t size) {
  MenuTemplate tpl;
  if (!bytes || !ParseMenuTemplate(bytes, size, tpl)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HMENU menu = CreateMenu();
  if (!menu) return 0;
  if (!AppendItems(menu, tpl.Items)) {
    DestroyMenu(menu);
    return 0;
  }
  return menu;
}

HMENU MenuFromResource(HINSTANCE instance, LPCSTR name) {
  const uint8_t* bytes;
  size_t size;
  if (!FindResourceBytes((HMODULE)instance, name, RT_MENU, bytes, size)) return 0;
  return MenuFromBytes(bytes, size);
}

struct SystemItem {
  UINT Command;  // 0: a separator
  const char* Text;
};

// The full window menu, and the short one of windows that can neither be
// sized nor minimised nor maximised (dialog frames).
const SystemItem kFullSystemMenu[] = {
    {SC_RESTORE, "&Restore"}, {SC_MOVE, "&Move"},         {SC_SIZE, "&Size"}, {SC_MINIMIZE, "Mi&nimize"},
    {SC_MAXIMIZE, "Ma&ximize"}, {0, nullptr},             {SC_CLOSE, "&Close\tAlt+F4"},
};
const SystemItem kShortSystemMenu[] = {
    {SC_MOVE, "&Move"},
    {0, nullptr},
    {SC_CLOSE, "&Close\tAlt+F4"},
};

HMENU MakeSystemMenu(DWORD style) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  bool full = (style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
  const SystemItem* items = full ? kFullSystemMenu : kShortSystemMenu;
  size_t count = full ? sizeof kFullSystemMenu / sizeof *kFullSystemMenu
                      : sizeof kShortSystemMenu / sizeof *kShortSystemMenu;
  for (size_t i = 0; i < count; ++i) {
    if (items[i].Command)
      AppendMenuA(menu, MF_STRING, items[i].Command, items[i].Text);
    else
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
  return menu;
}

}  // namespace

void SystemMenuBeforeOpening(HWND hwnd, HMENU menu) {
  DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
  bool iconic = (style & WS_MINIMIZE) != 0, zoomed = (style & WS_MAXIMIZE) != 0;
  bool noClose = (GetClassLongA(hwnd, GCL_STYLE) & CS_NOCLOSE) != 0;
  struct Rule {
    UINT Command;
    bool Enabled;
  } rules[] = {
      {SC_RESTORE, iconic || zoomed},
      {SC_MOVE, !zoomed},
      {SC_SIZE, (style & WS_THICKFRAME) && !iconic && !zoomed},
      {SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !iconic},
      {SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !zoomed},
      {SC_CLOSE, !noClose},
  };
  for (const Rule& rule : rules)
    EnableMenuItem(menu, rule.Command, MF_BYCOMMAND | (rule.Enabled ? MF_ENABLED : MF_GRAYED));
}

void DestroySystemMenuOf(HWND hwnd) {
  HMENU menu = 0;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return;
    menu = window->SystemMenu;
    window->SystemMenu = 0;
  }
  if (menu) DestroyMenu(menu);
}

}  // namespace win
}  // namespace zk

using namespace zk;
using namespace zk::win;

extern "C" {

HMENU LoadMenuIndirectA(const void* tpl) { return MenuFromBytes((const uint8_t*)tpl, kMemoryTemplateBound); }
HMENU LoadMenuIndirectW(const void* tpl) { return MenuFromBytes((const uint8_t*)tpl, kMemoryTemplateBound); }

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) { return MenuFromResource(instance, name); }

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return MenuFromResource(instance, (LPCSTR)name);
  std::string narrow = Narrow(std::u16string((const char16_t*)name));
  return MenuFromResource(instance, narrow.c_str());
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  DWORD style;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (!revert && window->SystemMenu) return window->SystemMenu;
    style = window->Style;
  }
  if (revert) {
    DestroySystemMenuOf(hwnd);
    return 0;
  }
  if (!(style & WS_SYSMENU)) return 0;
  HMENU menu = MakeSystemMenu(style);
  if (!menu) return 0;
  HMENU existing = 0;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (window && !window->SystemMenu) {
      window->SystemMenu = menu;
      return menu;
    }
    existing = window ? window->SystemMenu : 0;  // another thread made one meanwhile
  }
  DestroyMenu(menu);
  return existing;
}

}  // extern "C"
