// The binding records of GComboBox: a script object joined to a combo-box
// item of an open window reads and changes its text, items and selection.
#include "CBOX.h"
#include "GuiBindings.h"
#include "ListBindingSupport.h"

namespace {

using namespace list_bindings;

// Each script method has a small handler that finds the joined GComboBox through this function and
// passes the call on to it. When no box is found the handler returns with the result untouched.
// Answers travel back either by assignment to the result register or by letting the box fill the
// register's temporary variable. The record table at the end picks the handler by script
// signature, and joining and releasing the object is left to the list_bindings templates. Handlers
// read args[0] and args[1] without looking at the count, so a record's signature must declare at
// least the arguments its handler reads.
GComboBox* Box(VarRegister* args, int count) { return Self<GComboBox>(args, count, "GComboBox"); }

void GetText(VarRegister& result, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->GetText(result.GetTemp());
}

void SetText(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->SetText(args[0].GetVar());
}

void GetTextSel(VarRegister& result, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->GetTextSel(result.GetTemp());
}

// The two numbers are passed on in script order, with no range check here; the box receives them
// as given.
void SetTextSel(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->SetTextSel(NumberArg(args[0]), NumberArg(args[1]));
}

void SetOverrideState(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->SetOverrideState(ListBoolArg(args[0].GetVar()));
}

void LimitText(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->LimitText(NumberArg(args[0]));
}

void GetCount(VarRegister& result, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) result = box->GetCount();
}

void GetStr(VarRegister& result, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->GetStr(result.GetTemp(), NumberArg(args[0]));
}

// The text comes first and the item index second, the same order Insert uses and the reverse of
// what an index-first reading would suggest.
void SetStr(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->SetStr(args[0].GetVar(), NumberArg(args[1]));
}

// Serves two records, one for a string and one for a Vector. The value is passed on whole, so
// telling the two apart is the box's task.
void Add(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->Add(args[0].GetVar());
}

void Insert(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->Insert(args[0].GetVar(), NumberArg(args[1]));
}

void Remove(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->Remove(NumberArg(args[0]));
}

void RemoveStr(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->RemoveStr(args[0].GetVar());
}

void Find(VarRegister& result, VarRegister* args, int count, void*) {
  GComboBox* box = Box(args, count);
  if (!box) return;
  const int32_t index = box->Find(args[0].GetVar());
  // A negative index means no match. The result then stays unset, so a script sees an empty answer
  // and not -1; a match on the first item still answers 0.
  if (index >= 0) result = index;
}

void Reset(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->Reset();
}

// The box writes into the result variable itself, so the form of the answer, and what it is
// without a selection, is decided there.
void GetSel(VarRegister& result, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->GetSel(result.GetTemp());
}

void SetSel(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->SetSel(NumberArg(args[0]));
}

void GetStrSel(VarRegister& result, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->GetStrSel(result.GetTemp());
}

void SetStrSel(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->SetStrSel(args[0].GetVar());
}

void DropDown(VarRegister&, VarRegister* args, int count, void*) {
  if (GComboBox* box = Box(args, count)) box->DropDown(ListBoolArg(args[0].GetVar()));
}

// Script overloads are told apart by the signature text alone. Remove leads to Remove for a number
// and to RemoveStr for a string, while both forms of Add share one handler. A new overload needs
// its own record even when it reuses a handler.
const CFuncDef kRecords[] = {
    {Construct<GComboBox>, "GComboBox::GComboBox(int, refer object GWnd)"},
    {Reconstruct<GComboBox>, "GComboBox::Constr(int, refer object GWnd)"},
    {GUICopyConstructorHandler, "GComboBox::GComboBox(copy)"},
    {Destroy<GComboBox>, "GComboBox::~GComboBox(void)"},
    {GetText, "GComboBox::GetText(void)"},
    {SetText, "GComboBox::SetText(refer object BaseString)"},
    {GetTextSel, "GComboBox::GetTextSel(void)"},
    {SetTextSel, "GComboBox::SetTextSel(number, number)"},
    {SetOverrideState, "GComboBox::SetOverrideState(boolean)"},
    {LimitText, "GComboBox::LimitText(int)"},
    {GetCount, "GComboBox::GetCount(void)"},
    {GetStr, "GComboBox::GetStr(number)"},
    {SetStr, "GComboBox::SetStr(refer object BaseString, number)"},
    {Add, "GComboBox::Add(refer object BaseString)"},
    {Add, "GComboBox::Add(refer object Vector)"},
    {Insert, "GComboBox::Insert(refer object BaseString, number)"},
    {Remove, "GComboBox::Remove(number)"},
    {RemoveStr, "GComboBox::Remove(refer object BaseString)"},
    {Find, "GComboBox::Find(refer object BaseString)"},
    {Reset, "GComboBox::Reset(void)"},
    {GetSel, "GComboBox::GetSel(void)"},
    {SetSel, "GComboBox::SetSel(number)"},
    {GetStrSel, "GComboBox::GetStrSel(void)"},
    {SetStrSel, "GComboBox::SetStrSel(refer object BaseString)"},
    {DropDown, "GComboBox::DropDown(boolean)"},
};

}  // namespace

// The record count is computed from the array, so adding a record needs no other change here. The
// array is static, so the pointer in the group stays valid after the return.
ZkBindingGroup GComboBoxBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
