// The binding records of GToolTip, the operations every tool tip shares.
#include "GuiBindings.h"
#include "TooltipArgs.h"

namespace {

using tooltip_args::NativeOf;

// The association is cleared and the native object deleted; a tool that
// was added stays in its control.
void Destroy(VarRegister&, VarRegister* args, int count, void*) {
  // An object that has no native tool tip, or whose partner is of another type, ends here quietly:
  // dynamic_cast gives null and there is nothing to delete.
  ZObject* object = ZkHandlerObject(tooltip_args::Self(args, count), "GToolTip");
  GToolTip* native = object ? dynamic_cast<GToolTip*>(ZkPartnerOfObject(object)) : nullptr;
  if (!native) return;
  // The joint is broken first, while the native object still exists, so the script object is not
  // left tied to freed memory.
  native->BreakJoint();
  delete native;
}

void IsExist(VarRegister& result, VarRegister* args, int count, void*) {
  GToolTip* native = NativeOf(args, count);
  if (!native) return;
  result.GetVar().Clear();
  result.GetVar().SetBool(native->IsExist() ? 1 : 0);
}

void Create(VarRegister&, VarRegister* args, int count, void*) {
  GToolTip* native = NativeOf(args, count);
  // Create needs a live window but no tool yet, so it asks CheckWnd, where Delete, GetText and
  // SetText ask CheckTool.
  if (native && native->CheckWnd()) native->Create(tooltip_args::Target(args[0]));
}

void Delete(VarRegister&, VarRegister* args, int count, void*) {
  GToolTip* native = NativeOf(args, count);
  if (native && native->CheckTool()) native->Delete();
}

void GetText(VarRegister& result, VarRegister* args, int count, void*) {
  GToolTip* native = NativeOf(args, count);
  // The text is written straight into the result; when a check fails the result stays as it was.
  if (native && native->CheckTool()) native->GetText(result.GetVar());
}

void SetText(VarRegister&, VarRegister* args, int count, void*) {
  GToolTip* native = NativeOf(args, count);
  if (native && native->CheckTool()) native->SetText(tooltip_args::Target(args[0]));
}

const CFuncDef kRecords[] = {
    {Destroy, "GToolTip::~GToolTip(void)"},
    {IsExist, "GToolTip::IsExist(void)"},
    {Create, "GToolTip::Create(refer object BaseString)"},
    {Delete, "GToolTip::Delete(void)"},
    {GetText, "GToolTip::GetText(void)"},
    {SetText, "GToolTip::SetText(refer object BaseString)"},
};

}  // namespace

// The count comes from the array, so a new record needs no other change here.
ZkBindingGroup GToolTipBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
