// The binding records of GControl: the control's id, its parent window's
// script object, and the script's own command map entry for the control.
#include "CONTROL.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "WND.h"
#include "platform/afxwin.h"

namespace {

// The control of the method's object: error 43 when it has none.
GControl* Self(VarRegister* args, int count) {
  ZObject* object = count > 0 ? ZkHandlerObject(args[count - 1], "GControl") : nullptr;
  if (!object) return nullptr;
  GControl* control = GControl::FromScriptObject(object);
  return CheckGUIObject(control) ? control : nullptr;
}

void GetIDHandler(VarRegister& result, VarRegister* args, int count, void*) {
  GControl* control = Self(args, count);
  if (!control || !CheckGUIWindow(control->GetWnd())) return;
  result = static_cast<int>(static_cast<int16_t>(::GetDlgCtrlID(control->GetWnd()->GetSafeHwnd())));
}

// A pointer to the parent's script object when the parent is a script
// window joined to one; otherwise the result stays empty.
void GetParentHandler(VarRegister& result, VarRegister* args, int count, void*) {
  GControl* control = Self(args, count);
  if (!control || !CheckGUIWindow(control->GetWnd())) return;
  // Script windows are joined to their objects by ZelkAss itself, not
  // through the GUI's object lists.
  GWnd* parent = dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(::GetParent(control->GetWnd()->GetSafeHwnd())));
  if (!parent) return;
  if (Variable* object = parent->GetZelkObject()) result.GetTemp() = object;
}

// The script object's own handler of message (id + 0x10000) with the three
// arguments; -1 when there is none or it failed.
void OnCommandHandler(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  GControl* control = Self(args, count);
  Processor* processor = GUIProcessor();
  if (!control || !processor || count < 4) return;
  const int32_t message = args[1].GetVar().GetLongNumb() + 0x10000;
  VarRegister answer;
  const int outcome = processor->RunMessage(answer, message, args, 3, args[count - 1].GetVar());
  if (outcome == kMessageHandled && !mark.Failed()) {
    result.GetTemp() = answer.GetVar();
  } else {
    result = -1;
  }
  answer.Clear();
}

const CFuncDef kRecords[] = {
    {GetIDHandler, "GControl::GetID(void)"},
    {GetParentHandler, "GControl::GetParent(void)"},
    {OnCommandHandler, "GControl::OnCommand(refer object GWnd, int, int)"},
};

}  // namespace

ZkBindingGroup GControlBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
