// The binding records of GRadioGroup: a group of radio buttons of an open
// script window, built on the group's first item; its count, ids and
// checked member.
#include <new>

#include "GUICORE.h"
#include "GuiBindings.h"
#include "RGROUP.h"
#include "WND.h"

namespace {

const char kClass[] = "GRadioGroup";

// The window of the constructor's second argument: null after error 43
// when the object has no native window.
GWnd* WindowArgument(VarRegister& reg) {
  return ZkPartnerOf<GWnd>(reg, "GWnd");
}

// A new group joined to the handler's object; built and joined whatever
// the window and the item say (errors reported), error 1 when it cannot be
// made.
void Build(VarRegister* args, int count) {
  if (count < 3) return;
  const int32_t id = args[0].GetVar().GetLongNumb();
  GWnd* window = WindowArgument(args[1]);
  GRadioGroup* group = new (std::nothrow) GRadioGroup(window, id);
  if (!group) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  ZObject* object = ZkHandlerObject(args[count - 1], kClass);
  if (!object) {
    delete group;
    return;
  }
  group->JoinScriptObject(&args[count - 1].GetVar());
}

void Construct(VarRegister&, VarRegister* args, int count, void*) { Build(args, count); }

// Constr: the group the object had goes first.
void Reconstruct(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 3) return;
  ZObject* object = ZkHandlerObject(args[count - 1], kClass);
  if (!object) return;
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    delete before;
  }
  Build(args, count);
}

// The group of the handler's object and its members; null after error 43
// (no group) or GUI error 11 (its first item is gone).
GRadioGroup* Members(VarRegister* args, int count, std::vector<HWND>& members) {
  if (count < 1) return nullptr;
  GRadioGroup* group = ZkPartnerOf<GRadioGroup>(args[count - 1], kClass);
  if (!group || !group->Members(members)) return nullptr;
  return group;
}

void GetCount(VarRegister& result, VarRegister* args, int count, void*) {
  std::vector<HWND> members;
  if (!Members(args, count, members)) return;
  result = static_cast<int>(members.size());
}

void GetIDs(VarRegister& result, VarRegister* args, int count, void*) {
  std::vector<HWND> members;
  if (!Members(args, count, members)) return;
  Variable& ids = result.GetTemp();
  ids.Clear();
  ids.Init(ZV_VECTOR, static_cast<int32_t>(members.size()));
  if (ids.GetDim() != static_cast<int32_t>(members.size())) return;
  for (size_t i = 0; i < members.size(); ++i)
    ids.GetArray()[i] = static_cast<int32_t>(static_cast<int16_t>(::GetDlgCtrlID(members[i])));
}

void GetSel(VarRegister& result, VarRegister* args, int count, void*) {
  std::vector<HWND> members;
  GRadioGroup* group = Members(args, count, members);
  if (!group) return;
  const int32_t first = group->FirstChecked(members);
  if (first >= 0) result = static_cast<int>(first);
}

void SetSel(VarRegister&, VarRegister* args, int count, void*) {
  std::vector<HWND> members;
  GRadioGroup* group = count >= 2 ? Members(args, count, members) : nullptr;
  if (!group) return;
  group->Select(members, args[0].GetVar().GetLongNumb());
}

const CFuncDef kRecords[] = {
    {Construct, "GRadioGroup::GRadioGroup(int, refer object GWnd)"},
    {Reconstruct, "GRadioGroup::Constr(int, refer object GWnd)"},
    {GUICopyConstructorHandler, "GRadioGroup::GRadioGroup(copy)"},
    {GUIDeleteJoinedHandler, "GRadioGroup::~GRadioGroup(void)"},
    {GetCount, "GRadioGroup::GetCount(void)"},
    {GetIDs, "GRadioGroup::GetIDs(void)"},
    {GetSel, "GRadioGroup::GetSel(void)"},
    {SetSel, "GRadioGroup::SetSel(number)"},
};

}  // namespace

ZkBindingGroup GRadioGroupBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
