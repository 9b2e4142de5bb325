// The binding records of GWnd that serve menus, icons, cursors, accelerators,
// fonts, colours, the caption and painting.
#include <string>

#include "GUICORE.h"
#include "GuiBindings.h"
#include "WND.h"

namespace {

std::string TextArg(VarRegister& reg) {
  string_t<char> text;
  const char* got = GetStrArg(text, reg.GetVar());
  return got ? std::string(got) : std::string();
}

// The library name of the optional second argument; empty when absent.
std::string LibArg(VarRegister* args, int count) { return count > 2 ? TextArg(args[1]) : std::string(); }

void WndHasMenu(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) result.SetBool(::GetMenu(wnd->m_hWnd) != 0);
}

void WndSetMenu(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (CheckGUIObject(wnd)) wnd->SetMenuByName(TextArg(args[0]), LibArg(args, count));
}

void WndHasContextMenu(VarRegister& result, VarRegister* args, int count, void*) {
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) result.SetBool(wnd->HasContextMenu() ? 1 : 0);
}

void WndSetContextMenu(VarRegister&, VarRegister* args, int count, void*) {
  GWnd* wnd = GWndOf(args[count - 1]);
  if (CheckGUIObject(wnd)) wnd->SetContextMenuByName(TextArg(args[0]), LibArg(args, count));
}

const CFuncDef kRecords[] = {
    {WndHasMenu, "GWnd::HasMenu(void)"},
    {WndSetMenu, "GWnd::SetMenu(object String)"},
    {WndSetMenu, "GWnd::SetMenu(object String, object String)"},
    {WndHasContextMenu, "GWnd::HasContextMenu(void)"},
    {WndSetContextMenu, "GWnd::SetContextMenu(object String)"},
    {WndSetContextMenu, "GWnd::SetContextMenu(object String, object String)"},
};

}  // namespace

ZkBindingGroup GWndLookBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
