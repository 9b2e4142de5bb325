// The binding records of GModalWnd: the constructors of the GWnd forms
// without a parent handle, Open (the modal loop's result) and Close with
// and without an end code.
#include "GUICORE.h"
#include "GWndBindingSupport.h"
#include "GuiBindings.h"
#include "WND.h"

namespace {

// Binds the modal window class to the shared window code. The constructor handlers differ only in
// the form string they give MakeScriptWindow, whose letters follow the script arguments: "TPL"
// goes with a template name, a parent window and a library name, in that order. Open needs just a
// native window, while both Close forms need one that OpenGWndOf accepts and otherwise do nothing.
void ModalFromTemplate(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, true, "T", c); }
void ModalFromTemplateLib(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, true, "TL", c); }
void ModalFromTemplateParent(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, true, "TP", c); }
void ModalFromTemplateParentLib(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, true, "TPL", c); }
void ModalDefault(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, true, "", c); }
void ModalFromParent(VarRegister&, VarRegister* a, int n, void* c) { MakeScriptWindow(a, n, true, "P", c); }

void ModalOpen(VarRegister& result, VarRegister* args, int count, void*) {
  // GWndOf is used instead of OpenGWndOf because the window is not open yet at this point;
  // CheckGUIObject deals with a missing native object.
  GWnd* wnd = GWndOf(args[count - 1]);
  if (!CheckGUIObject(wnd)) return;
  result = wnd->Open();
}

void ModalClose(VarRegister&, VarRegister* args, int count, void*) {
  // Close without a code ends with IDCANCEL, the same code as a cancelled dialog.
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) wnd->CloseRequest(IDCANCEL);
}

void ModalCloseWith(VarRegister&, VarRegister* args, int count, void*) {
  // args[0] is the end code and the object comes last, so Close(5) requests closing with 5.
  if (GWnd* wnd = OpenGWndOf(args[count - 1])) wnd->CloseRequest(args[0].GetVar().GetLongNumb());
}

const CFuncDef kRecords[] = {
    {ModalFromTemplate, "GModalWnd::GModalWnd(object String)"},
    {ModalFromTemplateLib, "GModalWnd::GModalWnd(object String, object String)"},
    {ModalFromTemplateParent, "GModalWnd::GModalWnd(object String, refer object GWnd)"},
    {ModalFromTemplateParentLib, "GModalWnd::GModalWnd(object String, refer object GWnd, object String)"},
    {ModalDefault, "GModalWnd::GModalWnd(void)"},
    {ModalFromParent, "GModalWnd::GModalWnd(refer object GWnd)"},
    {ModalOpen, "GModalWnd::Open(void)"},
    {ModalClose, "GModalWnd::Close(void)"},
    {ModalCloseWith, "GModalWnd::Close(int)"},
};

}  // namespace

ZkBindingGroup GModalWndBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
