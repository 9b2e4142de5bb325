// The binding records of GTaskbarIcon: a script window's icon in the
// notification area, added when the script object is made, changed on
// request and removed when the script object dies.
#include <new>
#include <string>

#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "WND.h"
#include "tbicon.h"

namespace {

const char kClass[] = "GTaskbarIcon";

// The text of a String argument; empty for anything else.
std::string NameArg(VarRegister& reg) {
  const Variable& value = GUIDesignated(reg.GetVar());
  return value.IsString() && value.GetData() ? std::string(value.GetData()) : std::string();
}

// The icon of the name, from the library when one is named; GUI error 7
// with the name and 0 when there is none.
HICON LoadNamedIcon(const std::string& name, const std::string& library) {
  HICON icon = GetIconFromList(name, library);
  if (!icon) GUI_ERROR(GUI_CANT_LOAD_RES, name.c_str());
  return icon;
}

// The taskbar icon of the handler's object; null, and nothing reported,
// when it has none.
GTaskbarIcon* Self(VarRegister* args, int count) {
  if (count < 1) return nullptr;
  ZObject* object = ZkHandlerObject(args[count - 1], kClass);
  return object ? dynamic_cast<GTaskbarIcon*>(ZkPartnerOfObject(object)) : nullptr;
}

// Window, tip, icon name and library: the icon goes into the area and the
// new native object is joined to the handler's object.
void Build(VarRegister* args, int count, const std::string& library) {
  GWnd* window = GWndOf(args[0]);
  if (!window) return;
  ZObject* object = ZkHandlerObject(args[count - 1], kClass);
  if (!object) return;
  string_t<char> text;
  const char* tip = GetStrArg(text, args[1].GetVar());
  const std::string name = NameArg(args[2]);
  HICON icon = LoadNamedIcon(name, library);
  if (!icon) return;
  GTaskbarIcon* made = new (std::nothrow) GTaskbarIcon(window->m_hWnd);
  if (!made) {
    DestroyIcon(icon);
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  const bool added = made->Add(icon, tip);
  DestroyIcon(icon);
  if (!added) {
    delete made;
    GUI_ERROR(GUI_CANT_ADD_ITEM, nullptr);
    return;
  }
  // An icon the object had before gives way to the new one.
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    delete before;
  }
  made->Join(&args[count - 1].GetVar(), made);
}

void Construct(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 4) Build(args, count, std::string());
}

void ConstructFromLibrary(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 5) Build(args, count, NameArg(args[3]));
}

void ChangeIcon(VarRegister* args, int count, const std::string& library) {
  GTaskbarIcon* self = Self(args, count);
  if (!self) return;
  HICON icon = LoadNamedIcon(NameArg(args[0]), library);
  if (!icon) return;
  const bool changed = self->ChangeIcon(icon);
  DestroyIcon(icon);
  if (!changed) GUI_ERROR(GUI_CANT_ADD_ITEM, nullptr);
}

void SetIcon(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 2) ChangeIcon(args, count, std::string());
}

void SetIconFromLibrary(VarRegister&, VarRegister* args, int count, void*) {
  if (count >= 3) ChangeIcon(args, count, NameArg(args[1]));
}

void SetToolTip(VarRegister&, VarRegister* args, int count, void*) {
  GTaskbarIcon* self = count >= 2 ? Self(args, count) : nullptr;
  if (!self) return;
  string_t<char> text;
  if (!self->ChangeTip(GetStrArg(text, args[0].GetVar()))) GUI_ERROR(GUI_CANT_ADD_ITEM, nullptr);
}

const CFuncDef kRecords[] = {
    {Construct, "GTaskbarIcon::GTaskbarIcon(refer object GWnd, object BaseString, refer object String)"},
    {ConstructFromLibrary,
     "GTaskbarIcon::GTaskbarIcon(refer object GWnd, object BaseString, object String, refer object String)"},
    {GUIDeleteJoinedHandler, "GTaskbarIcon::~GTaskbarIcon(void)"},
    {SetIcon, "GTaskbarIcon::SetIcon(object String)"},
    {SetIconFromLibrary, "GTaskbarIcon::SetIcon(object String, object String)"},
    {SetToolTip, "GTaskbarIcon::SetToolTip(refer object BaseString)"},
};

}  // namespace

ZkBindingGroup GTaskbarIconBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
