// The binding records of GFileDialog: what the open and save dialogs
// share, from the caption to running the dialog.
#include "CONTROL.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "STDDLG.h"

namespace {

// These handlers work on a GFileDialog part already joined to the script object and do not create
// one. Settings are passed to the part before Open runs it. The filter index lives in two places,
// the part and the script object's Filter field, and SelectFilter and Open keep the field in step
// with the part. Two lookups exist, Quiet and Checked, which differ in whether a missing part is
// reported.
const char kClass[] = "GFileDialog";

// The part of the handler's object, or null and nothing reported.
GFileDialog* Quiet(VarRegister* args, int count) {
  if (count < 1) return nullptr;
  ZObject* object = ZkHandlerObject(args[count - 1], kClass);
  return object ? dynamic_cast<GFileDialog*>(ZkPartnerOfObject(object)) : nullptr;
}

// The part of the handler's object; error 43 when it has none.
GFileDialog* Checked(VarRegister* args, int count) {
  return count > 0 ? ZkPartnerOf<GFileDialog>(args[count - 1], kClass) : nullptr;
}

void SetFilterField(VarRegister& object, int32_t index) {
  // An object without a Filter member is passed over in silence. The value is written through
  // GUIDesignated, so it goes to the variable the field designates.
  if (Variable* field = GUIMember(object.GetVar(), "Filter")) GUIDesignated(*field) = index;
}

void SetCaption(VarRegister&, VarRegister* args, int count, void*) {
  if (GFileDialog* part = count >= 2 ? Quiet(args, count) : nullptr) part->SetCaption(DialogTextArgument(args[0]).c_str());
}

void AllowMultiSelect(VarRegister&, VarRegister* args, int count, void*) {
  if (GFileDialog* part = Quiet(args, count)) part->AllowMultiSelect();
}

void SelectFilter(VarRegister&, VarRegister* args, int count, void*) {
  GFileDialog* part = count >= 2 ? Checked(args, count) : nullptr;
  if (!part) return;
  const int32_t index = args[0].GetVar().GetLongNumb();
  part->SelectFilter(index);
  // The script's own field is updated too, so that it shows the new index before the dialog is
  // opened.
  SetFilterField(args[count - 1], index);
}

void EnableWString(VarRegister&, VarRegister* args, int count, void*) {
  GFileDialog* part = count >= 2 ? Quiet(args, count) : nullptr;
  if (!part) return;
  const Variable& value = GUIDesignated(args[0].GetVar());
  if (value.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, nullptr);
    // A value of the wrong type does not keep the earlier setting: after the error the option is
    // turned off.
    part->EnableWString(false);
    return;
  }
  part->EnableWString(value.GetLong() != 0);
}

void Open(VarRegister& result, VarRegister* args, int count, void*) {
  GFileDialog* part = Checked(args, count);
  if (!part) return;
  Variable chosen;
  // If the dialog yields nothing, both the result and the Filter field keep their values.
  if (!part->Open(chosen)) return;
  result.GetTemp().Move(chosen);
  // The user may have switched filters in the dialog, so the part's index after the run is written
  // back to the object.
  SetFilterField(args[count - 1], static_cast<int32_t>(part->FilterIndex()));
}

const CFuncDef kRecords[] = {
    {GUICopyConstructorHandler, "GFileDialog::GFileDialog(copy)"},
    {GUIDeleteJoinedHandler, "GFileDialog::~GFileDialog(void)"},
    {SetCaption, "GFileDialog::SetCaption(refer object BaseString)"},
    {AllowMultiSelect, "GFileDialog::AllowMultiSelect(void)"},
    {SelectFilter, "GFileDialog::SelectFilter(int)"},
    {EnableWString, "GFileDialog::EnableWString(boolean)"},
    {Open, "GFileDialog::Open(void)"},
};

}  // namespace

ZkBindingGroup GFileDialogBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
