// Window items: the factory and subclassing tables, item creation,
// finding a child's part, and the control filters.
#include "WndItems.h"

#include <string.h>

#include <string>
#include <vector>

#include "CustomControl.h"
#include "FrmWND.h"
#include "GUICORE.h"
#include "Processor.h"
#include "Token.h"
#include "VarClass.h"
#include "ZelkError.h"
#include "platform/afxwin.h"

namespace {

// ---------------------------------------------------------------- tables

struct FactoryRow {
  // Matched exactly, letter case included. Descriptions a script derives from the library's need
  // no row, since KnownDescriptionClass maps them to the row of a base.
  const char* descriptionClass;
  // Must not be null: ItemControlClass answers this string, and KnownDescriptionClass takes a null
  // answer for an unknown class.
  const char* controlClass;
  // Null until RegisterItemMaker fills it in. It alone decides what object gets made; the control
  // class name plays no part in creation.
  ItemMaker maker;
};

// The table is a local static, built on the first call, so a control class may register its maker
// while other files' statics are still being initialised. The reference lets that registration
// write into the row.
std::vector<FactoryRow>& Factory() {
  // Two descriptions may share a control class, as FrmEdit and FrmMultiEdit share GEdit, yet each
  // row needs its own RegisterItemMaker call.
  static std::vector<FactoryRow> rows = {
      {"FrmText", "GStatic", nullptr},         {"FrmEdit", "GEdit", nullptr},
      {"FrmMultiEdit", "GEdit", nullptr},      {"FrmExpandEdit", "GExpandEdit", nullptr},
      {"FrmListBox", "GListBox", nullptr},     {"FrmComboBox", "GComboBox", nullptr},
      {"FrmButton", "GButton", nullptr},       {"FrmFixButton", "GFixButton", nullptr},
      {"FrmCheck", "GCheck", nullptr},         {"FrmRepeatButton", "GRepeatButton", nullptr},
      {"FrmBmpControl", "GBmpControl", nullptr}, {"FrmFrame", "GFrame", nullptr},
      {"FrmScrollBar", "GCtlScrollBar", nullptr}, {"FrmTable", "GTable", nullptr},
      {"FrmTree", "GTree", nullptr},
  };
  return rows;
}

// Has no row in the factory, so no maker can be registered for it. CreateItemAfter branches on
// this name and the script object makes the window instead.
const char kCustomControlClass[] = "FrmCustomControl";

struct SubclassRow {
  const char* windowClass;
  ButtonTypes types;
  const char* controlClass;
  ItemMaker maker;
};

// The first row that takes both the class name and the style wins. Of the two Button rows at most
// one fits a given style; a group box (type 7) fits neither and stays as the template made it.
std::vector<SubclassRow>& Subclassing() {
  static std::vector<SubclassRow> rows = {
      {"Static", ButtonTypes::kAny, "GStatic", nullptr},
      {"Edit", ButtonTypes::kAny, "GEdit", nullptr},
      {"ListBox", ButtonTypes::kAny, "GListBox", nullptr},
      {"ComboBox", ButtonTypes::kAny, "GComboBox", nullptr},
      {"Button", ButtonTypes::kPush, "GButton", nullptr},
      {"Button", ButtonTypes::kCheck, "GCheck", nullptr},
      {"BorBtn", ButtonTypes::kAny, "GButton", nullptr},
      {"BorCheck", ButtonTypes::kAny, "GCheck", nullptr},
      {"BorRadio", ButtonTypes::kAny, "GCheck", nullptr},
      {"ScrollBar", ButtonTypes::kAny, "GCtlScrollBar", nullptr},
  };
  return rows;
}

// The button type is the low four bits of the style: the bits above them
// in the low byte (BS_LEFTTEXT, the icon and bitmap kinds) change how a
// button looks, not what it is, so a check box with its text on the left
// is still a check box.
bool TypesTake(ButtonTypes types, DWORD style) {
  // For example an automatic check box with its text on the left has 0x23 in the low byte, and
  // 0x23 & 0x0F is 3, which kCheck takes.
  const DWORD type = style & 0x0F;
  switch (types) {
    case ButtonTypes::kAny:
      return true;
    case ButtonTypes::kPush:
      return type == 0 || type == 1;
    case ButtonTypes::kCheck:
      return type == 2 || type == 3 || type == 4 || type == 9;
  }
  return false;
}

// ---------------------------------------------------------------- values

// The name of a class ID.
std::string NameOfClass(uint16_t id) { return Token::NameText(id); }

// The description class the factory knows that the value's class is or
// derives from (the class itself first, then its bases depth first): a
// script may derive its own descriptions, with methods of their own, from
// the library's. Empty when none.
std::string KnownDescriptionClass(VarClass* cls, int depth = 0) {
  // The depth limit ends the recursion on a very deep or circular chain of bases: the class itself
  // is depth 0, and bases beyond depth 32 are not looked at.
  if (!cls || depth > 32) return std::string();
  const std::string name = NameOfClass(cls->GetClassName());
  // A row counts as known even while its maker is null. The search then ends here and MakeItemPart
  // refuses the item, rather than going on to a base that does have a maker.
  if (name == kCustomControlClass || ItemControlClass(name.c_str())) return name;
  // For example a script class whose only base is FrmButton has no row itself, so the call for
  // parent 0 answers "FrmButton".
  for (int i = 0; i < cls->GetNumberParents(); ++i) {
    std::string found = KnownDescriptionClass(cls->GetParent(i), depth + 1);
    if (!found.empty()) return found;
  }
  return std::string();
}

std::string DescriptionClassOf(Variable& description) {
  // The type is tested on the designated value, not on the argument itself. A value that is no
  // object gives the empty name, which ends as GUI error 12 in MakeItemPart.
  const Variable& target = GUIDesignated(description);
  if (target.GetType() != ZV_OBJECT) return std::string();
  Object* object = target.GetObject();
  return KnownDescriptionClass(object ? object->GetClass() : nullptr);
}

// The id an item description names, 0 when it has none.
int32_t ItemID(Variable& description) {
  Variable* id = GUIMember(description, "ID");
  if (!id || id->GetType() == ZV_EMPTY) return 0;
  return GetIDArg(*id);
}

// A reference to the heap object of the value (for arguments passed by
// reference), or a copy of a value without one.
void ReferTo(Variable& out, Variable& value) {
  // Cleared before the value is read, so the two arguments must be different variables.
  out.Clear();
  if (Object* object = value.GetObject()) {
    out.Init(ZV_REFER, object);
  } else {
    out = value;
  }
}

// Runs a script method of the object, leaving its errors pending.
int CallMethod(VarRegister& result, const char* name, VarRegister* args, int count, Variable& object) {
  // The callers here ignore the returned number, including the -1. They judge a call by their
  // ErrorMark or by what the result variable holds.
  Processor* processor = GUIProcessor();
  if (!processor) return -1;
  return processor->RunMethodAsIs(result, name, args, count, object);
}

// Deletes a part together with its control object. A control whose
// window exists goes with its window (its object deletes itself then).
void DeletePart(GControl* part) {
  if (!part) return;
  CWnd* wnd = part->GetWnd();
  // Once DestroyWindow has run the part may be gone, so nothing may touch it afterwards; the
  // return keeps the delete below from running a second time.
  if (wnd && wnd->GetSafeHwnd()) {
    wnd->DestroyWindow();
    return;
  }
  delete part;
}

// The child after which a new control goes; `found` false after GUI
// error 11 for an unknown id. Null for "first".
CWnd* Predecessor(CWnd& window, int32_t predecessorId, bool& found) {
  // A null answer is also a valid place in the z-order, so failure needs this separate flag. It is
  // set on every path, which lets callers pass it uninitialised.
  found = true;
  if (predecessorId == kFirstItem) return nullptr;
  if (predecessorId == kAfterLastItem) {
    // GW_HWNDLAST needs a sibling to start from, hence the first child. In a window without
    // children the answer is null, and first is then the same place as last.
    HWND first = ::GetWindow(window.m_hWnd, GW_CHILD);
    HWND last = first ? ::GetWindow(first, GW_HWNDLAST) : 0;
    return last ? CWnd::FromHandle(last) : nullptr;
  }
  HWND child = ::GetDlgItem(window.m_hWnd, predecessorId);
  if (!child) {
    GUIErrorUndefinedItem(__LINE__, __FILE__, predecessorId);
    found = false;
    return nullptr;
  }
  return CWnd::FromHandle(child);
}

// The font of an item: its own Font, else the window's current font.
void ApplyItemFont(CWnd& window, GControl& part, Variable& description) {
  Variable* font = GUIMember(description, "Font");
  if (font && font->GetType() != ZV_EMPTY) {
    part.SetRscFont(*font);
  } else {
    // WM_GETFONT answers null when the window uses the system font, and that null is passed on as
    // it is.
    part.SetFontHandle(static_cast<HFONT>(window.SendMessage(WM_GETFONT, 0, 0)));
  }
}

void ShowText(GControl& part, Variable& description) {
  // Storage GetRscText may put the text in, so it has to live until SetWindowTextA returns. The
  // control's window must exist by now; with no text, the empty caption from its creation stays.
  string_t<char> text;
  if (const char* got = part.GetRscText(text, description)) ::SetWindowTextA(part.GetWnd()->m_hWnd, got);
}

// Reads everything the window needs from the description first, creates the window only if that
// raised no error, then applies what needs a live window. Errors gather in the mark, so one test
// at the end covers all the later steps.
GControl* CreateStandardItem(CWnd& window, Variable& windowDescription, Variable& description, CWnd* after) {
  const ErrorMark mark;
  GControl* part = MakeItemPart(description);
  if (!part) return nullptr;
  part->SetRsc(description);
  const char* className = part->GetWndClassName();
  DWORD style = part->GetRscStyle(description);
  // The first child must start a group, because the dialog keyboard handling finds the bounds of a
  // group by this style.
  if (!::GetWindow(window.m_hWnd, GW_CHILD)) style |= WS_GROUP;
  DWORD exStyle = WS_EX_NOPARENTNOTIFY;
  // A thin border is exchanged for a sunken edge. For example style 0x50810000 becomes 0x50010000,
  // and the extended style becomes 0x204 instead of 0x004.
  if (style & WS_BORDER) {
    style &= ~static_cast<DWORD>(WS_BORDER);
    exStyle = WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY;
  }
  RECT r;
  part->GetRscRect(r, description);
  const int32_t id = ItemID(description);
  part->SetRscColors(description, windowDescription);
  CWnd* wnd = part->GetWnd();
  if (!mark.Failed()) {
    // The rectangle holds edges while CreateEx takes a size: 10, 20, 110, 44 makes a control 100
    // wide and 24 high. For a child window the menu argument carries the control id, by which
    // GetDlgItem finds it later.
    if (!wnd || !wnd->CreateEx(exStyle, className, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               window.m_hWnd, static_cast<HMENU>(static_cast<intptr_t>(id)))) {
      GUIErrorCantAddItem(__LINE__, __FILE__, id);
      DeletePart(part);
      return nullptr;
    }
    ShowText(*part, description);
    part->SetZOrderAfter(after);
    ApplyItemFont(window, *part, description);
    part->InitFromRsc(description);
    part->SetRscToolTip(description);
  }
  // Reached both when reading the description failed, with no window yet, and when a step after
  // creation failed. DeletePart tells the two apart, so no half-made control stays in the window.
  if (mark.Failed()) {
    DeletePart(part);
    return nullptr;
  }
  return part;
}

// Unlike a standard item, the window here is made by a script object: the object is constructed,
// given attributes, position and size, opened, and asked for its handle. Only then is the part
// attached to that window, restyled and entered in the window's custom-control set.
GControl* CreateCustomItem(GFrmWnd& window, Variable& description, CWnd* after) {
  const ErrorMark mark;
  Processor* processor = GUIProcessor();
  if (!processor) return nullptr;
  // Owned by this function until the set accepts it, so every earlier exit has to delete it.
  GCustomControlPart* part = new GCustomControlPart;
  part->SetRsc(description);
  const DWORD style = part->GetRscStyle(description) | WS_GROUP;
  RECT r;
  part->GetRscRect(r, description);
  const int32_t id = ItemID(description);
  part->SetRscColors(description, window.Description());
  if (mark.Failed()) {
    delete part;
    return nullptr;
  }
  // The object that implements the control, made with the window's script
  // object by reference.
  Variable object;
  {
    VarRegister ignored;
    CallMethod(ignored, "CheckClass", nullptr, 0, description);
    Variable* owner = window.ItemScriptObject();
    Variable* className = GUIMember(description, "ClassName");
    // When any of these conditions fails, no instance is made and the object stays empty, which
    // leads to the same refusal below as a failed constructor.
    if (!mark.Failed() && owner && className && IsTextArg(*className)) {
      string_t<char> name;
      const char* text = GetStrArg(name, *className);
      VarRegister argument;
      ReferTo(argument.GetVar(), *owner);
      if (text) processor->MakeInstance(object, text, &argument, 1);
    }
    if (mark.Failed() || object.GetType() == ZV_EMPTY) {
      // The constructor's own error has been shown; what the window
      // reports is the item it could not add.
      if (GetErrorStatus()) ClearErrorStatus();
      GUIErrorCantAddItem(__LINE__, __FILE__, id);
      delete part;
      return nullptr;
    }
  }
  VarRegister answer;
  {
    // Here the description runs the method and the new object is the argument; the calls that
    // follow run on the object itself.
    VarRegister argument;
    ReferTo(argument.GetVar(), object);
    CallMethod(answer, "SetAttrToObj", &argument, 1, description);
  }
  VarRegister position[2];
  position[0] = static_cast<int>(r.left);
  position[1] = static_cast<int>(r.top);
  CallMethod(answer, "SetPos", position, 2, object);
  const int width = r.right - r.left, height = r.bottom - r.top;
  // The position is always passed on, the size only when both sides are positive. A rectangle 10,
  // 20, 10, 50 has width 0, so SetSize is skipped although the height is 30.
  if (width > 0 && height > 0) {
    VarRegister size[2];
    size[0] = width;
    size[1] = height;
    CallMethod(answer, "SetSize", size, 2, object);
  }
  // Has to follow the position and size calls and precede GetID, whose answer is taken as the
  // handle of the opened window.
  CallMethod(answer, "Open", nullptr, 0, object);
  VarRegister handle;
  CallMethod(handle, "GetID", nullptr, 0, object);
  HWND hwnd = handle.GetVar().IsNumber() ? static_cast<HWND>(static_cast<intptr_t>(handle.GetVar().GetLongNumb()))
                                        : HWND(0);
  // The number comes from a script, so it must name an existing window. The permanent map is asked
  // because the part keeps the pointer, and a temporary CWnd from FromHandle would not last.
  CWnd* wnd = hwnd && ::IsWindow(hwnd) ? CWnd::FromHandlePermanent(hwnd) : nullptr;
  if (!wnd) {
    GUIErrorCantAddItem(__LINE__, __FILE__, id);
    delete part;
    return nullptr;
  }
  part->SetWnd(wnd);
  // Visibility, group and tab stop come from the description alone; other bits the window already
  // has are kept. For example description style 0x40020000 over a current 0x50010000 gives
  // 0x40020000: hidden and no tab stop.
  const DWORD current = static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE));
  ::SetWindowLongA(hwnd, GWL_STYLE,
                   static_cast<LONG>(style | (current & ~static_cast<DWORD>(WS_VISIBLE | WS_GROUP | WS_TABSTOP))));
  ::SetWindowLongA(hwnd, GWL_EXSTYLE,
                   static_cast<LONG>(static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_EXSTYLE)) | WS_EX_NOPARENTNOTIFY));
  ::SetWindowLongA(hwnd, GWL_ID, id);
  part->SetZOrderAfter(after);
  ApplyItemFont(window, *part, description);
  part->InitFromRsc(description);
  part->SetRscToolTip(description);
  if (mark.Failed()) {
    delete part;
    return nullptr;
  }
  // Done before the insertion, so that a part refused by the set takes its script object with it.
  part->TakeScriptObject(object);
  if (!window.CustomControls().Insert(part)) {
    // Another item answered the same window: the part listed first stays
    // the one the window finds, and this one goes with its object.
    GCustomControlPart* listed = window.CustomControls().Find(wnd);
    delete part;
    return listed;
  }
  return part;
}

}  // namespace

// ---------------------------------------------------------------- tables

bool RegisterItemMaker(const char* descriptionClass, ItemMaker maker) {
  if (!descriptionClass) return false;
  // A later registration replaces an earlier one for the same class.
  for (FactoryRow& row : Factory()) {
    if (strcmp(row.descriptionClass, descriptionClass) == 0) {
      row.maker = maker;
      return true;
    }
  }
  return false;
}

ItemMaker FindItemMaker(const char* descriptionClass) {
  // A null answer means either no row or a row whose maker is not filled in; MakeItemPart treats
  // both alike.
  if (!descriptionClass) return nullptr;
  for (const FactoryRow& row : Factory())
    if (strcmp(row.descriptionClass, descriptionClass) == 0) return row.maker;
  return nullptr;
}

const char* ItemControlClass(const char* descriptionClass) {
  if (!descriptionClass) return nullptr;
  // The answer is empty but not null, so callers asking whether a class is known must test for
  // null.
  if (strcmp(descriptionClass, kCustomControlClass) == 0) return "";
  for (const FactoryRow& row : Factory())
    if (strcmp(row.descriptionClass, descriptionClass) == 0) return row.controlClass;
  return nullptr;
}

bool RegisterTemplateControlMaker(const char* windowClass, ButtonTypes types, ItemMaker maker) {
  if (!windowClass) return false;
  for (SubclassRow& row : Subclassing()) {
    // The button types must equal the row's own: "Button" with kAny is refused, since that class
    // has only a kPush and a kCheck row.
    if (row.types == types && strcmp(row.windowClass, windowClass) == 0) {
      row.maker = maker;
      return true;
    }
  }
  return false;
}

ItemMaker FindTemplateControlMaker(const char* windowClass, DWORD style) {
  if (!windowClass) return nullptr;
  // The search ends at the first fitting row even if its maker is null.
  for (const SubclassRow& row : Subclassing())
    if (strcmp(row.windowClass, windowClass) == 0 && TypesTake(row.types, style)) return row.maker;
  return nullptr;
}

// ---------------------------------------------------------------- making

GControl* MakeItemPart(Variable& description) {
  const std::string cls = DescriptionClassOf(description);
  // A custom control gets no maker here. CreateItemAfter never sends one this way, but
  // CreateChildItem does, so a custom control cannot be a child of another control and ends in GUI
  // error 12.
  ItemMaker maker = cls.empty() || cls == kCustomControlClass ? nullptr : FindItemMaker(cls.c_str());
  if (!maker) {
    GUIErrorWrongItemType(__LINE__, __FILE__, ItemID(description));
    return nullptr;
  }
  return maker();
}

GControl* CreateItem(GFrmWnd& window, Variable& description, int32_t predecessorId) {
  if (!window.m_hWnd) return nullptr;
  bool found;
  // Resolved before anything is made, so an unknown predecessor leaves nothing to undo.
  CWnd* after = Predecessor(window, predecessorId, found);
  if (!found) return nullptr;
  return CreateItemAfter(window, description, after);
}

GControl* CreateChildItem(CWnd& parent, Variable& windowDescription, Variable& description, int32_t predecessorId) {
  if (!parent.m_hWnd) return nullptr;
  bool found;
  CWnd* after = Predecessor(parent, predecessorId, found);
  if (!found) return nullptr;
  return CreateStandardItem(parent, windowDescription, description, after);
}

GControl* CreateItemAfter(GFrmWnd& window, Variable& description, CWnd* after) {
  if (!window.m_hWnd) return nullptr;
  // A description of no known class also goes the standard way, where MakeItemPart reports it.
  if (DescriptionClassOf(description) == kCustomControlClass) return CreateCustomItem(window, description, after);
  return CreateStandardItem(window, window.Description(), description, after);
}

std::string ItemDescriptionClass(Variable& description) { return DescriptionClassOf(description); }

GControl* SubclassTemplateControl(GFrmWnd& window, HWND child) {
  (void)window;
  if (!child) return nullptr;
  // Longer class names are cut to 40 characters, which is more than any name in the table has.
  char className[41] = {};
  ::GetClassNameA(child, className, sizeof className);
  ItemMaker maker = FindTemplateControlMaker(className, static_cast<DWORD>(::GetWindowLongA(child, GWL_STYLE)));
  if (!maker) return nullptr;
  GControl* part = maker();
  if (!part) return nullptr;
  CWnd* wnd = part->GetWnd();
  // On failure only the new object is deleted, without DeletePart: the child belongs to the dialog
  // template and has to stay.
  if (!wnd || !wnd->SubclassWindow(child)) {
    delete part;
    return nullptr;
  }
  return part;
}

// ---------------------------------------------------------------- finding

GControl* GetControlPart(GFrmWnd& window, CWnd* child) {
  if (!child) return nullptr;
  // Asked first because the extension's own controls carry their part in the window object; the
  // set holds the custom controls only.
  if (GControl* part = GControl::FromWnd(child)) return part;
  return window.CustomControls().Find(child);
}

GControl* GetControlPartChecked(GFrmWnd& window, CWnd* child) {
  GControl* part = GetControlPart(window, child);
  if (part) return part;
  if (child && child->GetSafeHwnd()) {
    GUIErrorWrongItemType(__LINE__, __FILE__, ::GetDlgCtrlID(child->GetSafeHwnd()));
  } else {
    GUIError(GUI_WRONG_TYPE_OF_ITEM, __LINE__, __FILE__, nullptr);
  }
  return nullptr;
}

bool GetItemDescription(GFrmWnd& window, Variable& out, CWnd* child) {
  const ErrorMark mark;
  Processor* processor = GUIProcessor();
  if (!processor || !child) return false;
  // Left untouched by the early return above; from here on its old value is gone, even when the
  // answer is false.
  out.Clear();
  if (GControl* part = GetControlPart(window, child)) {
    const char* cls = part->GetFrmClassName();
    if (!cls || !*cls) {
      ZelkError(ERR_INNER_ERROR, nullptr);
      return false;
    }
    processor->MakeInstance(out, cls, nullptr, 0);
    if (out.GetType() == ZV_EMPTY) return false;
    // An error in this step leaves a new description in the output that may be only partly filled,
    // so the result must be checked before it is used.
    part->GetRsc(out);
    return !mark.Failed();
  }
  // A window the extension did not make: read as a custom control through
  // a part that is lent to it for the read.
  GCustomControlPart lent;
  lent.SetWnd(child);
  processor->MakeInstance(out, kCustomControlClass, nullptr, 0);
  if (out.GetType() != ZV_EMPTY) lent.GetRsc(out);
  // Taken back before the local part is destroyed, so that it ends without a window and the child
  // is left alone.
  lent.SetWnd(nullptr);
  return out.GetType() != ZV_EMPTY && !mark.Failed();
}

bool GetItemID(GFrmWnd& window, Variable& out, int32_t id) {
  out.Clear();
  HWND child = window.m_hWnd ? ::GetDlgItem(window.m_hWnd, id) : HWND(0);
  if (!child) return false;
  GControl* part = GetControlPart(window, CWnd::FromHandle(child));
  if (!part) return false;
  // Copied as the description holds it, not turned into a number as ItemID does. If there is no
  // such member the answer is still true, with the output empty.
  Variable* member = GUIMember(part->GetRscValue(), "ID");
  if (member) out = *member;
  return true;
}

// ---------------------------------------------------------------- filters

void CreateControlFilters(GFrmWnd& window, Variable* scriptObject) {
  const ErrorMark mark;
  if (!scriptObject || !window.HasDescription()) return;
  Variable& d = window.Description();
  Variable& items = const_cast<Variable&>(GUIDesignated(d));
  if (!items.IsVector()) return;
  for (int32_t i = 0; i < items.GetDim(); ++i) {
    // An error ends the loop before the next item; filters appended so far stay.
    if (mark.Failed()) break;
    // The second argument is left empty on purpose: CreateFilter is called with two.
    VarRegister args[2];
    ReferTo(args[0].GetVar(), *scriptObject);
    VarRegister answer;
    CallMethod(answer, "CreateFilter", args, 2, items[i]);
    Variable& filter = answer.GetVar();
    if (filter.GetType() == ZV_EMPTY) continue;
    // Looked up after each script call rather than once before the loop, since the script may have
    // changed the object meanwhile.
    Variable* filters = GUIMember(*scriptObject, "ControlFilters");
    if (!filters) continue;
    // Anything but a vector is replaced by an empty one; an existing vector keeps its elements and
    // grows.
    if (!filters->IsVector()) filters->Init(ZV_VECTOR, static_cast<int32_t>(0));
    filters->vMoveAppend(filter);
  }
}

// ---------------------------------------------------------------- colours

namespace {
std::vector<CtlColorHook>& CtlColorHooks() {
  static std::vector<CtlColorHook> hooks;
  return hooks;
}
}  // namespace

void RegisterCtlColorHook(CtlColorHook hook) {
  if (!hook) return;
  // Registering a hook twice keeps one entry, at its first place. That order matters, because
  // CtlColorFallback stops at the first hook that answers a brush.
  for (CtlColorHook known : CtlColorHooks())
    if (known == hook) return;
  CtlColorHooks().push_back(hook);
}

HBRUSH CtlColorFallback(GControl& part, HDC dc) {
  for (CtlColorHook hook : CtlColorHooks())
    if (HBRUSH brush = hook(part, dc)) return brush;
  return 0;
}
