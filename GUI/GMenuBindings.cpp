// The binding records of GMenu: a script object owns one native menu
// object, which wraps a window's menu bar, a submenu, a loaded menu or an
// empty popup, and edits its items by command id or by position.
//
// The native object is joined even when its constructor fails (the
// failure is reported), so that later calls find it and fail the validity
// check instead of finding nothing.
#include <new>
#include <string>

#include "GUICORE.h"
#include "GWndBindingSupport.h"
#include "GuiBindings.h"
#include "MENU.h"
#include "WND.h"
#include "ZelkError.h"

namespace {

// Turns script calls on a menu object into calls on its native GMenu. A handler finds the script
// arguments from args[0] upwards and the object itself in args[count - 1], and writes to result
// when it has something to return. The constructor handlers first let JoinNewMenu replace the
// native menu joined so far, then have the new one wrap, load or create its handle. The other
// handlers, apart from GetID, start with Self, which reports and yields null when there is no
// valid menu, so they then do nothing. kRecords ties the handlers to script signatures, whose
// argument order their indices rely on.
const char kClass[] = "GMenu";

// The characters are copied into a std::string because the pointer from GetStrArg may refer to the
// local `text`, which ends with this function. A null pointer becomes an empty string, so callers
// can take c_str() without a check.
std::string TextArg(VarRegister& reg) {
  string_t<char> text;
  const char* got = GetStrArg(text, reg.GetVar());
  return got ? std::string(got) : std::string();
}

// A boolean argument: anything else error 73 and false.
bool BoolArg(VarRegister& arg) {
  // The type is tested before the value is read. After a wrong type the caller gets the same false
  // as from a real one and cannot tell the two apart.
  const Variable& value = arg.GetVar();
  if (value.GetType() == ZV_BOOLEAN) return value.GetLong() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, nullptr);
  return false;
}

// No type check is made here, unlike BoolArg: the value is whatever GetLongNumb makes of the
// argument. Popup's coordinates, declared as number in kRecords, take the same conversion as the
// int arguments.
int32_t IntArg(VarRegister& arg) { return arg.GetVar().GetLongNumb(); }

// The menu of another script object argument, null when it has none.
GMenu* MenuOfArg(VarRegister& reg) {
  // Null covers both an argument without an object and a partner of another native type, since
  // dynamic_cast yields null for the latter. The caller decides what that means: InsertedMenu
  // reports it, FromSubMenu hands the null on to WrapSubMenu.
  ZObject* object = ZkHandlerObjectQuiet(reg.GetVar());
  return dynamic_cast<GMenu*>(object ? ZkPartnerOfObject(object) : nullptr);
}

}  // namespace

// A new native menu joined to the handler's object (the one it had goes
// first); null after error 1, 40 or 43.
GMenu* JoinNewMenu(VarRegister* args, int count, GMenu* made) {
  // Callers allocate with new (std::nothrow), so a null `made` means that memory ran out.
  // Ownership passes in with the call: the menu is deleted below when there is no object to join
  // it to, so a caller must go on with the returned pointer only.
  if (!made) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return nullptr;
  }
  ZObject* object = count > 0 ? ZkHandlerObject(args[count - 1], kClass) : nullptr;
  if (!object) {
    delete made;
    return nullptr;
  }
  // The object may already have a partner when a constructor runs on it again. Breaking the joint
  // before the delete, and doing both before Join, keeps the object from being tied to two natives
  // or to a deleted one.
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    delete before;
  }
  made->Join(&args[count - 1].GetVar(), made);
  return made;
}

// The valid menu of the handler's object: error 43 without a native
// object, GUI error 24 when its handle is no menu.
GMenu* MenuSelf(VarRegister* args, int count, const char* className) {
  ZObject* object = count > 0 ? ZkHandlerObject(args[count - 1], className) : nullptr;
  if (!object) return nullptr;
  // A partner that is not a GMenu counts as none: the cast gives null, and CheckGUIObject(nullptr)
  // does the reporting.
  GMenu* menu = dynamic_cast<GMenu*>(ZkPartnerOfObject(object));
  if (!menu) {
    CheckGUIObject(nullptr);
    return nullptr;
  }
  return menu->CheckValid() ? menu : nullptr;
}

namespace {

GMenu* Self(VarRegister* args, int count) { return MenuSelf(args, count, kClass); }

void FromWindow(VarRegister&, VarRegister* args, int count, void*) {
  GMenu* menu = JoinNewMenu(args, count, new (std::nothrow) GMenu);
  if (!menu) return;
  // The window is looked up only after the join has succeeded. A partner that is not a GWnd gives
  // null, which WrapMenuBar receives as it is.
  GWnd* window = dynamic_cast<GWnd*>(ZkPartnerOfObject(ZkHandlerObjectQuiet(args[0].GetVar())));
  menu->WrapMenuBar(window);
}

void FromSubMenu(VarRegister&, VarRegister* args, int count, void*) {
  GMenu* menu = JoinNewMenu(args, count, new (std::nothrow) GMenu);
  if (menu) menu->WrapSubMenu(IntArg(args[0]), MenuOfArg(args[1]));
}

void FromName(VarRegister&, VarRegister* args, int count, void*) {
  GMenu* menu = JoinNewMenu(args, count, new (std::nothrow) GMenu);
  if (menu) menu->Load(TextArg(args[0]), std::string());
}

void FromNameLib(VarRegister&, VarRegister* args, int count, void*) {
  GMenu* menu = JoinNewMenu(args, count, new (std::nothrow) GMenu);
  if (menu) menu->Load(TextArg(args[0]), TextArg(args[1]));
}

void Empty(VarRegister&, VarRegister* args, int count, void*) {
  GMenu* menu = JoinNewMenu(args, count, new (std::nothrow) GMenu);
  if (menu) menu->CreateEmpty();
}

void GetID(VarRegister& result, VarRegister* args, int count, void*) {
  // The lookup is done here instead of through Self, which leaves out CheckValid: the handle value
  // can be read even when the handle is no menu, without GUI error 24.
  ZObject* object = count > 0 ? ZkHandlerObject(args[count - 1], kClass) : nullptr;
  if (!object) return;
  GMenu* menu = dynamic_cast<GMenu*>(ZkPartnerOfObject(object));
  if (CheckGUIObject(menu)) result = static_cast<int>(menu->m_hMenu);
}

void GetRsc(VarRegister& result, VarRegister* args, int count, void*) {
  GMenu* menu = Self(args, count);
  if (!menu) return;
  // Filled locally and moved into the result only on success, so a failed GetRsc leaves the result
  // as it was.
  Variable description;
  if (menu->GetRsc(description)) result.GetVar().Move(description);
}

void EnableWString(VarRegister&, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) menu->SetWideMode(BoolArg(args[0]));
}

void IsItem(VarRegister& result, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) result.SetBool(menu->IsItem(IntArg(args[0])) ? 1 : 0);
}

void GetItemCount(VarRegister& result, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) result = static_cast<int>(menu->ItemCount());
}

void CheckItem(VarRegister&, VarRegister* args, int count, void*) {
  // The middle flag says how the number is read: false for a command id, true for a position as in
  // CheckItemByPos. EnableItem and BreakItem come in the same pairs.
  if (GMenu* menu = Self(args, count)) menu->CheckItem(IntArg(args[0]), false, BoolArg(args[1]));
}

void CheckItemByPos(VarRegister&, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) menu->CheckItem(IntArg(args[0]), true, BoolArg(args[1]));
}

void EnableItem(VarRegister&, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) menu->EnableItem(IntArg(args[0]), false, BoolArg(args[1]));
}

void EnableItemByPos(VarRegister&, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) menu->EnableItem(IntArg(args[0]), true, BoolArg(args[1]));
}

void BreakItem(VarRegister&, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) menu->BreakItem(IntArg(args[0]), false, BoolArg(args[1]));
}

void BreakItemByPos(VarRegister&, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) menu->BreakItem(IntArg(args[0]), true, BoolArg(args[1]));
}

void InsertString(VarRegister&, VarRegister* args, int count, void*) {
  // The temporary string lives until the end of this statement, so the pointer from c_str() holds
  // during InsertString but not after it.
  if (GMenu* menu = Self(args, count)) menu->InsertString(IntArg(args[0]), IntArg(args[1]), TextArg(args[2]).c_str());
}

// The other menu of an insertion: error 43 when its object has none.
GMenu* InsertedMenu(VarRegister& reg) {
  GMenu* other = MenuOfArg(reg);
  if (!other) CheckGUIObject(nullptr);
  return other;
}

void InsertMenu(VarRegister&, VarRegister* args, int count, void*) {
  GMenu* menu = Self(args, count);
  // The argument is examined only when the method's own menu is valid, so one call does not report
  // both menus.
  GMenu* other = menu ? InsertedMenu(args[1]) : nullptr;
  if (other) menu->InsertSubMenu(IntArg(args[0]), *other, TextArg(args[2]).c_str(), -1);
}

void InsertMenuWithId(VarRegister&, VarRegister* args, int count, void*) {
  GMenu* menu = Self(args, count);
  GMenu* other = menu ? InsertedMenu(args[2]) : nullptr;
  // The script's order differs from that of InsertSubMenu: InsertItem(3, 100, sub, "More") arrives
  // as args[0] to args[3] in that order and becomes InsertSubMenu(3, sub, "More", 100). The form
  // without an id passes -1 in the last place.
  if (other) menu->InsertSubMenu(IntArg(args[0]), *other, TextArg(args[3]).c_str(), IntArg(args[1]));
}

void InsertSeparator(VarRegister&, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) menu->InsertSeparator(IntArg(args[0]));
}

void InsertDescription(VarRegister&, VarRegister* args, int count, void*) {
  // The description is handed on unconverted because four records lead here, for three object
  // classes and for empty; telling them apart is left to the menu.
  if (GMenu* menu = Self(args, count)) menu->InsertDescription(IntArg(args[0]), args[1].GetVar());
}

void RemoveItem(VarRegister&, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) menu->RemoveItem(IntArg(args[0]));
}

void GetItemStr(VarRegister& result, VarRegister* args, int count, void*) {
  GMenu* menu = Self(args, count);
  std::string text;
  // The wide mode switched by EnableWString is read at this moment, so it affects the strings
  // returned from then on.
  if (menu && menu->ItemText(IntArg(args[0]), text)) SetStrResult(result.GetTemp(), text.c_str(), menu->WideMode());
}

void FindItemByText(VarRegister& result, VarRegister* args, int count, void*) {
  GMenu* menu = Self(args, count);
  if (!menu) return;
  // The std::string argument selects the text overload of FindItem, the int32_t in FindItemById
  // the other one. Index 0 is a valid hit; a negative index leaves the result unset.
  const int32_t at = menu->FindItem(TextArg(args[0]));
  if (at >= 0) result = static_cast<int>(at);
}

void FindItemById(VarRegister& result, VarRegister* args, int count, void*) {
  GMenu* menu = Self(args, count);
  if (!menu) return;
  const int32_t at = menu->FindItem(IntArg(args[0]));
  if (at >= 0) result = static_cast<int>(at);
}

void Popup(VarRegister& result, VarRegister* args, int count, void*) {
  if (GMenu* menu = Self(args, count)) result = static_cast<int>(menu->Popup(IntArg(args[0]), IntArg(args[1]), 0));
}

void PopupForWindow(VarRegister&, VarRegister* args, int count, void*) {
  GMenu* menu = Self(args, count);
  if (!menu) return;
  // The window is looked up after the menu has passed its check, and without one no popup is
  // shown. Unlike the two-argument form, which passes 0 for the window and returns the value of
  // Popup, this one returns nothing to the script.
  GWnd* window = OpenGWndOf(args[2]);
  if (window) menu->Popup(IntArg(args[0]), IntArg(args[1]), window->m_hWnd);
}

// Overloads of one script name are separate records, so a handler may read exactly the indices its
// signature provides. Changing a signature means changing the indices in its handler too.
const CFuncDef kRecords[] = {
    {FromWindow, "GMenu::GMenu(refer object GWnd)"},
    {FromSubMenu, "GMenu::GMenu(int, refer object GMenu)"},
    {FromName, "GMenu::GMenu(object String)"},
    {FromNameLib, "GMenu::GMenu(object String, object String)"},
    {Empty, "GMenu::GMenu(void)"},
    {GUICopyConstructorHandler, "GMenu::GMenu(copy)"},
    {GUIDeleteJoinedHandler, "GMenu::~GMenu(void)"},
    {GetID, "GMenu::GetID(void)"},
    {GetRsc, "GMenu::GetRsc(void)"},
    {EnableWString, "GMenu::EnableWString(boolean)"},
    {IsItem, "GMenu::IsItem(int)"},
    {GetItemCount, "GMenu::GetItemCount(void)"},
    {CheckItem, "GMenu::CheckItem(int, boolean)"},
    {CheckItemByPos, "GMenu::CheckItemByPos(int, boolean)"},
    {EnableItem, "GMenu::EnableItem(int, boolean)"},
    {EnableItemByPos, "GMenu::EnableItemByPos(int, boolean)"},
    {BreakItem, "GMenu::BreakItem(int, boolean)"},
    {BreakItemByPos, "GMenu::BreakItemByPos(int, boolean)"},
    {InsertString, "GMenu::InsertItem(int, int, refer object BaseString)"},
    {InsertMenu, "GMenu::InsertItem(int, refer object GMenu, refer object BaseString)"},
    {InsertMenuWithId, "GMenu::InsertItem(int, int, refer object GMenu, refer object BaseString)"},
    {InsertSeparator, "GMenu::InsertSeparator(int)"},
    {InsertDescription, "GMenu::InsertItem(int, refer object FrmMenuItem)"},
    {InsertDescription, "GMenu::InsertItem(int, refer object FrmSubMenu)"},
    {InsertDescription, "GMenu::InsertItem(int, refer object FrmInlineMenu)"},
    {InsertDescription, "GMenu::InsertItem(int, empty)"},
    {RemoveItem, "GMenu::RemoveItem(int)"},
    {GetItemStr, "GMenu::GetItemStr(int)"},
    {FindItemByText, "GMenu::FindItem(refer object BaseString)"},
    {FindItemById, "GMenu::FindItem(int)"},
    {Popup, "GMenu::Popup(number, number)"},
    {PopupForWindow, "GMenu::Popup(number, number, refer object GWnd)"},
};

}  // namespace

// The table has static storage, so the returned pointer stays valid, and the count follows from
// its size when records are added.
ZkBindingGroup GMenuBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
