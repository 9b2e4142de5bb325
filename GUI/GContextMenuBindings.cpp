// The binding records of GContextMenu: a script object wraps the context
// menu of an open window; the rest of its methods are GMenu's.
#include <new>

#include "GUICORE.h"
#include "GWndBindingSupport.h"
#include "GuiBindings.h"
#include "MENU.h"
#include "WND.h"

namespace {

void FromWindow(VarRegister&, VarRegister* args, int count, void*) {
  GContextMenu* made = new (std::nothrow) GContextMenu;
  if (!JoinNewMenu(args, count, made)) return;
  GWnd* window = dynamic_cast<GWnd*>(ZkPartnerOfObject(ZkHandlerObjectQuiet(args[0].GetVar())));
  made->WrapContextMenu(window);
}

const CFuncDef kRecords[] = {
    {FromWindow, "GContextMenu::GContextMenu(refer object GWnd)"},
};

}  // namespace

ZkBindingGroup GContextMenuBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
