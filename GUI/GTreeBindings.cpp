// The binding records of GTree: a script object joined to a tree item of
// an open window inserts, reads, changes and removes its items, which it
// names by their handles, and reads what the last notification was about.
//
// The script object's association names the tree's window object; the
// tree deletes itself with its window and then marks the association of
// its script object as gone, so a handler reports the item as undefined
// instead of reaching freed memory.
#include <string>
#include <vector>

#include "GUICORE.h"
#include "GWndBindingSupport.h"
#include "GuiBindings.h"
#include "ListBindingSupport.h"
#include "Processor.h"
#include "Token.h"
#include "TreeControl.h"
#include "VarClass.h"
#include "WND.h"
#include "ZelkError.h"
#include "platform/afxwin.h"

namespace {

Variable& ObjectVar(VarRegister* args, int count) { return args[count - 1].GetVar(); }

// The value a register holds, through references.
Variable& Target(VarRegister& reg) { return GUIDesignated(reg.GetVar()); }

// The tree of the method's object: core error 43 without one, GUI error
// 11 when its window has gone.
GTree* Self(VarRegister* args, int count) { return list_bindings::Self<GTree>(args, count, "GTree"); }

// The object travels as the last argument, after the declared parameters, which is why the count
// goes along with the arguments.
void Join(VarRegister* args, int count) { list_bindings::Join<GTree>(args, count); }

void Construct(VarRegister&, VarRegister* args, int count, void*) { Join(args, count); }

// The old association is cleared before the new one is made, so an object that was already joined
// to a tree lets go of it first. Detaching does not delete the old tree, which still belongs to
// its window.
void Reconstruct(VarRegister& result, VarRegister* args, int count, void* context) {
  GUIDetachControlHandler(result, args, count, context);
  Join(args, count);
}

// A boolean argument: anything else error 73 and false.
bool BoolArg(VarRegister& arg) {
  // There is no conversion: a number such as 1 is reported too, not taken as true.
  const Variable& value = Target(arg);
  if (value.GetType() == ZV_BOOLEAN) return value.GetLong() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, nullptr);
  return false;
}

// Scripts hold items as 32-bit numbers. This reads the number through references but does not
// check that it names an item; handlers that need a real item pass it on to CheckedItem.
int32_t HandleArg(VarRegister& arg) { return Target(arg).GetLongNumb(); }

// The reverse direction of HandleArg: the tree's own HandleOf makes the number, so that ItemOf and
// CheckedItem can find the item again.
void SetHandle(VarRegister& result, HTREEITEM item) { result = GTree::HandleOf(item); }

void SetBool(VarRegister& result, bool value) { result.GetTemp().SetBool(value ? 1 : 0); }

// Searches the class itself and then its parents, depth first, comparing name IDs instead of
// strings. The depth limit ends the recursion on a very long or circular chain: levels 0 to 32 are
// examined, and level 33 answers false.
bool DerivesFrom(VarClass* cls, uint16_t name, int depth = 0) {
  if (!cls || depth > 32) return false;
  if (cls->GetClassName() == name) return true;
  for (int i = 0; i < cls->GetNumberParents(); ++i)
    if (DerivesFrom(cls->GetParent(i), name, depth + 1)) return true;
  return false;
}

// A ColorRef, or an object of a class derived from it.
bool IsColorRef(const Variable& value) {
  if (value.GetType() != ZV_OBJECT) return false;
  Object* object = value.GetObject();
  // The object check comes first because GetClass needs an object; a value of object type may
  // still hold null.
  return object && DerivesFrom(object->GetClass(), Token::GetNameID("ColorRef"));
}

// The texts of a vector argument.
std::vector<std::string> Names(VarRegister& arg) {
  std::vector<std::string> names;
  Variable& list = Target(arg);
  // Anything but a vector gives an empty list, with no error reported here.
  if (list.GetType() != ZV_VECTOR) return names;
  for (int32_t i = 0; i < list.GetDim(); ++i) {
    // The text holder lives for one pass, so the name must be copied into the list before the pass
    // ends.
    string_t<char> text;
    const char* name = GetStrArg(text, list.GetArray()[i]);
    // A null text becomes an empty string instead of being dropped, so positions stay those of the
    // script's vector: with a null at index 1 of three, the third name is still at index 2.
    names.push_back(name ? name : "");
  }
  return names;
}

// A new object of a drawing class, filled in by its member names.
void MakeRecord(VarRegister& result, const char* cls, const char* const* members, const int32_t* values, int count) {
  // Instances of script classes are made by the processor; without one the result is left
  // untouched.
  Processor* processor = GUIProcessor();
  if (!processor) return;
  Variable& target = result.GetTemp();
  target.Clear();
  processor->MakeInstance(target, cls, nullptr, 0);
  // MakeInstance may leave something other than an object, for instance when the class is not
  // available; members can be set on an object alone.
  if (target.GetType() != ZV_OBJECT) return;
  // The arrays members and values run in parallel, and both must hold at least count entries.
  for (int i = 0; i < count; ++i) target(cls, members[i]) = values[i];
}

// ---------------------------------------------------------------- handlers

void GetCount(VarRegister& result, VarRegister* args, int count, void*) {
  if (GTree* tree = Self(args, count)) result = static_cast<int32_t>(tree->GetCount());
}

void SetImageList(VarRegister&, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  std::string libName;
  // With the object as last argument, the form with two vectors has a count of 3 and the form with
  // a library has 4. Without this test, args[2] in the short form would be the tree object itself,
  // taken for a library name.
  if (count > 3) {
    string_t<char> text;
    if (const char* name = GetStrArg(text, args[2].GetVar())) libName = name;
  }
  tree->SetImages(Names(args[0]), Names(args[1]), libName);
}

void Insert(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  // The first argument is passed on as it came, since this handler serves both the single item and
  // the vector form; InsertItems tells them apart.
  SetHandle(result, tree->InsertItems(args[0].GetVar(), HandleArg(args[1]), HandleArg(args[2])));
}

void Remove(VarRegister&, VarRegister* args, int count, void*) {
  // The number goes to the tree unchecked, so a handle that names no item is dealt with in
  // RemoveItem.
  if (GTree* tree = Self(args, count)) tree->RemoveItem(HandleArg(args[0]));
}

void IsItem(VarRegister& result, VarRegister* args, int count, void*) {
  // CheckedItem is bypassed on purpose of the question: a handle that names no item is a valid
  // input here and should be answered with a boolean.
  if (GTree* tree = Self(args, count)) SetBool(result, tree->IsItem(GTree::ItemOf(HandleArg(args[0]))));
}

void GetState(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  // The state is written into the result's temporary once the item is known; with a null item the
  // result is left alone.
  if (HTREEITEM item = tree->CheckedItem(HandleArg(args[0]))) tree->StateOfItem(item, result.GetTemp());
}

void SetState(VarRegister&, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  if (HTREEITEM item = tree->CheckedItem(HandleArg(args[0]))) tree->ChangeItemState(item, args[1].GetVar());
}

void SetFgColor(VarRegister&, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  Variable& value = Target(args[1]);
  // An empty value keeps kNoColor, which takes the item's own colour away. A ColorRef gives its
  // clrf member, or 0 if it has no such member, and any other value is an error.
  COLORREF color = kNoColor;
  if (IsColorRef(value)) {
    Variable* clrf = GUIMember(value, "clrf");
    color = clrf ? static_cast<COLORREF>(clrf->GetLongNumb()) : 0;
  } else if (value.GetType() != ZV_EMPTY) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  // The colour is settled before the handle is looked up, so a wrong colour argument returns early
  // and leaves the item unchanged.
  if (HTREEITEM item = tree->CheckedItem(HandleArg(args[0]))) tree->SetItemColor(item, color);
}

void GetParent(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  if (HTREEITEM item = tree->CheckedItem(HandleArg(args[0]))) SetHandle(result, tree->GetParentItem(item));
}

void GetFirstChild(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  const int32_t handle = HandleArg(args[0]);
  // Handle 0 stands for the level above the root items, so a script can start a walk with
  // GetFirstChild(0) and continue with GetNextSibling. It must be caught before CheckedItem,
  // because it names no item.
  if (handle == 0) {
    SetHandle(result, tree->GetRootItem());
  } else if (HTREEITEM item = tree->CheckedItem(handle)) {
    SetHandle(result, tree->GetChildItem(item));
  }
}

void GetNextSibling(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  if (HTREEITEM item = tree->CheckedItem(HandleArg(args[0]))) SetHandle(result, tree->GetNextSiblingItem(item));
}

void GetPrevSibling(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  if (HTREEITEM item = tree->CheckedItem(HandleArg(args[0]))) SetHandle(result, tree->GetPrevSiblingItem(item));
}

void HasChildren(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  const int32_t handle = HandleArg(args[0]);
  // As in GetFirstChild, 0 means the tree as a whole: the question becomes whether it has any
  // items at all.
  if (handle == 0) {
    SetBool(result, tree->HasAnyChildren(nullptr));
  } else if (HTREEITEM item = tree->CheckedItem(handle)) {
    SetBool(result, tree->HasAnyChildren(item));
  }
}

void SimulateChildren(VarRegister&, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  const bool on = BoolArg(args[1]);
  if (HTREEITEM item = tree->CheckedItem(HandleArg(args[0]))) tree->SimulateChildren(item, on);
}

void GetSel(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  // Without a selection the result is not set, so the script can tell this from a handle.
  if (HTREEITEM selected = tree->GetSelectedItem()) SetHandle(result, selected);
}

void SetSel(VarRegister&, VarRegister* args, int count, void*) {
  if (GTree* tree = Self(args, count)) tree->SetSelection(HandleArg(args[0]));
}

void GetCheck(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  HTREEITEM item = tree->CheckedItem(HandleArg(args[0]));
  if (!item) return;
  const int state = tree->GetCheckState(item);
  // State 2 is checked and gives true, state 1 is unchecked and gives false. Any other state, such
  // as 0 for an item without a check box, leaves the result unset.
  if (state == 2 || state == 1) SetBool(result, state == 2);
}

void SetCheck(VarRegister&, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  const Variable& value = Target(args[1]);
  int state = 1;
  // The mirror of GetCheck: an empty value gives state 0, which removes the check box, true gives
  // 2 and false gives 1. Empty has to be tested first, since BoolArg would report it as an error.
  if (value.GetType() == ZV_EMPTY)
    state = 0;
  else
    state = BoolArg(args[1]) ? 2 : 1;
  if (HTREEITEM item = tree->CheckedItem(HandleArg(args[0]))) tree->SetCheckState(item, state);
}

void BeginEdit(VarRegister&, VarRegister* args, int count, void*) {
  if (GTree* tree = Self(args, count)) tree->BeginLabelEdit();
}

void EndEdit(VarRegister&, VarRegister* args, int count, void*) {
  if (GTree* tree = Self(args, count)) tree->EndLabelEdit();
}

void GetNotifyPos(VarRegister& result, VarRegister* args, int count, void*) {
  if (GTree* tree = Self(args, count)) result = tree->NotifyItem();
}

void GetClickPt(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  static const char* const kMembers[] = {"x", "y"};
  // The order must match kMembers, because MakeRecord pairs them by index.
  const int32_t values[] = {tree->ClickX(), tree->ClickY()};
  MakeRecord(result, "POINT", kMembers, values, 2);
}

void GetTextRect(VarRegister& result, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  HTREEITEM item = tree->CheckedItem(HandleArg(args[0]));
  if (!item) return;
  RECT rect = {0, 0, 0, 0};
  // TRUE asks for the rectangle of the item's text alone; FALSE would give the whole line across
  // the control.
  tree->GetItemRect(item, &rect, TRUE);
  static const char* const kMembers[] = {"left", "top", "right", "bottom"};
  const int32_t values[] = {rect.left, rect.top, rect.right, rect.bottom};
  MakeRecord(result, "RECT", kMembers, values, 4);
}

void SetReadOnlyState(VarRegister&, VarRegister* args, int count, void*) {
  GTree* tree = Self(args, count);
  if (!tree) return;
  // ModifyStyle takes the styles to remove first and those to add second. Read-only therefore
  // removes TVS_EDITLABELS, and turning it off adds the style back.
  if (BoolArg(args[0]))
    tree->ModifyStyle(TVS_EDITLABELS, 0);
  else
    tree->ModifyStyle(0, TVS_EDITLABELS);
}

// Each signature names the declared parameters, without the object that follows them in args. Two
// handlers appear twice: SetImageList tells its forms apart by the count, while Insert leaves that
// to the tree.
const CFuncDef kRecords[] = {
    {Construct, "GTree::GTree(int, refer object GWnd)"},
    {Reconstruct, "GTree::Constr(int, refer object GWnd)"},
    {GUICopyConstructorHandler, "GTree::GTree(copy)"},
    {GUIDetachControlHandler, "GTree::~GTree(void)"},
    {GetCount, "GTree::GetCount(void)"},
    {SetImageList, "GTree::SetImageList(object Vector, object Vector)"},
    {SetImageList, "GTree::SetImageList(object Vector, object Vector, object String)"},
    {Insert, "GTree::Insert(refer object GTreeItem, int, int)"},
    {Insert, "GTree::Insert(refer object Vector, int, int)"},
    {Remove, "GTree::Remove(int)"},
    {IsItem, "GTree::IsItem(int)"},
    {GetState, "GTree::GetState(int)"},
    {SetState, "GTree::SetState(int, refer object GTreeItem)"},
    {SetFgColor, "GTree::SetFgColor(int, any)"},
    {GetParent, "GTree::GetParent(int)"},
    {GetFirstChild, "GTree::GetFirstChild(int)"},
    {GetNextSibling, "GTree::GetNextSibling(int)"},
    {GetPrevSibling, "GTree::GetPrevSibling(int)"},
    {HasChildren, "GTree::HasChildren(int)"},
    {SimulateChildren, "GTree::SimulateChildren(int, boolean)"},
    {GetSel, "GTree::GetSel(void)"},
    {SetSel, "GTree::SetSel(int)"},
    {GetCheck, "GTree::GetCheck(int)"},
    {SetCheck, "GTree::SetCheck(int, any)"},
    {BeginEdit, "GTree::BeginEdit(void)"},
    {EndEdit, "GTree::EndEdit(void)"},
    {GetNotifyPos, "GTree::GetNotifyPos(void)"},
    {GetClickPt, "GTree::GetClickPt(void)"},
    {GetTextRect, "GTree::GetTextRect(int)"},
    {SetReadOnlyState, "GTree::SetReadOnlyState(boolean)"},
};

}  // namespace

// The group points at the static table, which lives as long as the module, so nothing has to be
// freed.
ZkBindingGroup GTreeBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
