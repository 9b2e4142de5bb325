// The binding records of GListBox: a script object joined to a list-box
// item of an open window reads and changes its items and selection.
#include "GuiBindings.h"
#include "LBOX.h"
#include "ListBindingSupport.h"

namespace {

using namespace list_bindings;

// Handlers fetch the joined GListBox through this function and return at once, leaving the result
// untouched, when there is none. Otherwise they convert the script arguments and let the box do
// the work and the checking of indexes. The answer is either assigned to the result register or
// written by the box into its temporary variable. Construction, renewed construction and
// destruction come from the list_bindings templates. The records at the end choose the handler
// from the script signature, which also fixes how many arguments a handler may read.
GListBox* Box(VarRegister* args, int count) { return Self<GListBox>(args, count, "GListBox"); }

void GetCount(VarRegister& result, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) result = box->GetCount();
}

void GetStr(VarRegister& result, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->GetStr(result.GetTemp(), NumberArg(args[0]));
}

// Text first, then index, as in Insert; both values go to the box without a range check here.
void SetStr(VarRegister&, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->SetStr(args[0].GetVar(), NumberArg(args[1]));
}

void Add(VarRegister&, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->Add(args[0].GetVar());
}

void Insert(VarRegister&, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->Insert(args[0].GetVar(), NumberArg(args[1]));
}

void Remove(VarRegister&, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->Remove(NumberArg(args[0]));
}

void RemoveStr(VarRegister&, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->RemoveStr(args[0].GetVar());
}

void Find(VarRegister& result, VarRegister* args, int count, void*) {
  GListBox* box = Box(args, count);
  if (!box) return;
  const int32_t index = box->Find(args[0].GetVar());
  // Only a real index is answered. A search without a match leaves the result empty, so scripts
  // must test for an empty value and not for -1.
  if (index >= 0) result = index;
}

void Reset(VarRegister&, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->Reset();
}

// The variable is filled by the box and not assigned here, so the box chooses the form of the
// answer.
void GetSel(VarRegister& result, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->GetSel(result.GetTemp());
}

void SetSel(VarRegister&, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->SetSel(NumberArg(args[0]));
}

void SetSelState(VarRegister&, VarRegister* args, int count, void*) {
  GListBox* box = Box(args, count);
  if (!box) return;
  // The state is read into a local first because C++ does not fix the order in which call
  // arguments are evaluated. This way the boolean is always read before the index.
  const bool state = ListBoolArg(args[1].GetVar());
  box->SetSelState(NumberArg(args[0]), state);
}

void GetStrSel(VarRegister& result, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->GetStrSel(result.GetTemp());
}

void SetStrSel(VarRegister&, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->SetStrSel(args[0].GetVar());
}

void SetStrSelState(VarRegister&, VarRegister* args, int count, void*) {
  GListBox* box = Box(args, count);
  if (!box) return;
  // As in SetSelState, the boolean is read before the call; here the item is named by its text
  // instead of its index.
  const bool state = ListBoolArg(args[1].GetVar());
  box->SetStrSelState(args[0].GetVar(), state);
}

void GetCaretPos(VarRegister& result, VarRegister* args, int count, void*) {
  // The caret position is assigned as the box gives it, with no test for a negative value, unlike
  // in Find.
  if (GListBox* box = Box(args, count)) result = box->GetCaretPos();
}

void SetCaretPos(VarRegister&, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) box->SetCaretPos(NumberArg(args[0]));
}

void GetVisIndex(VarRegister& result, VarRegister* args, int count, void*) {
  if (GListBox* box = Box(args, count)) result = box->GetVisIndex();
}

// SetSel and SetStrSel each have a one-argument and a two-argument form with separate handlers,
// and Remove is split by argument type. The handler name may therefore differ from the script
// name: Remove with a string runs RemoveStr.
const CFuncDef kRecords[] = {
    {Construct<GListBox>, "GListBox::GListBox(int, refer object GWnd)"},
    {Reconstruct<GListBox>, "GListBox::Constr(int, refer object GWnd)"},
    {GUICopyConstructorHandler, "GListBox::GListBox(copy)"},
    {Destroy<GListBox>, "GListBox::~GListBox(void)"},
    {GetCount, "GListBox::GetCount(void)"},
    {GetStr, "GListBox::GetStr(number)"},
    {SetStr, "GListBox::SetStr(refer object BaseString, number)"},
    {Add, "GListBox::Add(refer object BaseString)"},
    {Add, "GListBox::Add(refer object Vector)"},
    {Insert, "GListBox::Insert(refer object BaseString, number)"},
    {Remove, "GListBox::Remove(number)"},
    {RemoveStr, "GListBox::Remove(refer object BaseString)"},
    {Find, "GListBox::Find(refer object BaseString)"},
    {Reset, "GListBox::Reset(void)"},
    {GetSel, "GListBox::GetSel(void)"},
    {SetSel, "GListBox::SetSel(number)"},
    {SetSelState, "GListBox::SetSel(number, boolean)"},
    {GetStrSel, "GListBox::GetStrSel(void)"},
    {SetStrSel, "GListBox::SetStrSel(refer object BaseString)"},
    {SetStrSelState, "GListBox::SetStrSel(refer object BaseString, boolean)"},
    {GetCaretPos, "GListBox::GetCaretPos(void)"},
    {SetCaretPos, "GListBox::SetCaretPos(number)"},
    {GetVisIndex, "GListBox::GetVisIndex(void)"},
};

}  // namespace

// The count is derived from the array, so a record added above is picked up without another edit.
ZkBindingGroup GListBoxBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
