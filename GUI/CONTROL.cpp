/*
 * Translates between a script description object and a live control window: description members
 * become style, rectangle, font, colours and tool tip, and GetRsc writes the window's current
 * state back into the same members. Access to members goes through GUIMember, and an empty member
 * generally means "not set". The window pointer must be set before the steps that need a window;
 * without a window they do nothing or answer zero or null. The script object and the window find
 * each other through the association ID, which holds the window object's address.
 */
#include "CONTROL.h"

#include <string.h>

#include <vector>

#include "FONTTAB.h"
#include "GUICORE.h"
#include "Token.h"
#include "platform/afxwin.h"

namespace {

// Both pointers are null from the start, without any code having to run, so hooks set during
// start-up are not overwritten later. Each pointer is tested before it is called.
GControlToolTipHooks ToolTipHooks = {nullptr, nullptr};

void SetBoolMember(Variable& object, const char* name, bool value) {
  if (Variable* field = GUIMember(object, name)) {
    field->Clear();
    field->SetBool(value ? 1 : 0);
  }
}

// A new ColorRef made with the colour, or empty for "not set".
void SetColorMember(Variable& object, const char* name, COLORREF color) {
  Variable* field = GUIMember(object, name);
  if (!field) return;
  // Cleared first, so the field is left empty both for "not set" and when there is no processor to
  // make the ColorRef.
  field->Clear();
  if (color == kNoColor) return;
  Processor* processor = GUIProcessor();
  if (!processor) return;
  VarRegister argument;
  argument = static_cast<int>(color);
  Variable made;
  processor->MakeInstance(made, "ColorRef", &argument, 1);
  field->Move(made);
}

}  // namespace

void SetControlToolTipHooks(const GControlToolTipHooks& hooks) { ToolTipHooks = hooks; }
const GControlToolTipHooks& ControlToolTipHooks() { return ToolTipHooks; }

// ---------------------------------------------------------------- members

Variable* GUIMember(Variable& object, const char* name) {
  // The pointer returned refers to the member itself, so writing through it changes the
  // description.
  const Variable& target = GUIDesignated(object);
  if (target.GetType() != ZV_OBJECT) return nullptr;
  ZObject* zobject = target.GetZObject();
  return zobject ? (*zobject)(name) : nullptr;
}

int GUIReadBool(Variable& object, const char* name, int absent) {
  Variable* field = GUIMember(object, name);
  // A missing member counts as an empty one and is not an error; only a value of another type is
  // reported, and that gives 0 even when `absent` is 1.
  if (!field) return absent;
  const Variable& value = GUIDesignated(*field);
  if (value.GetType() == ZV_EMPTY) return absent;
  if (value.GetType() == ZV_BOOLEAN) return value.GetLong() ? 1 : 0;
  ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, name);
  return 0;
}

bool GUIReadColor(Variable& object, const char* name, COLORREF& color) {
  Variable* field = GUIMember(object, name);
  if (!field || GUIDesignated(*field).GetType() == ZV_EMPTY) return false;
  Variable* clrf = GUIMember(*field, "clrf");
  // A value without a clrf member still counts as a colour and gives 0, black. When the answer is
  // false, `color` is left untouched.
  color = clrf ? static_cast<COLORREF>(clrf->GetLongNumb()) : 0;
  return true;
}

// ---------------------------------------------------------------- life

GControl::GControl()
    : wnd(nullptr), wideMode(2), font(0), ownFont(1), fgColor(kNoColor), bgColor(kNoColor), bgBrush(0) {
  SetGType(GZA_CONTROL);
}

GControl::~GControl() {
  // Only a font held from the table is released; the window's font is merely borrowed and must
  // outlive this object by other means.
  if (!ownFont && font) GFontTable::ReleaseFont(font);
  if (bgBrush) DeleteObject(bgBrush);
  bgBrush = 0;
  rsc.Clear();
}

// The window object and this part are separate bases of one object at different addresses, so only
// a dynamic cast gets from one to the other; a plain pointer cast would give a wrong address.
GControl* GControl::FromWnd(CWnd* window) { return dynamic_cast<GControl*>(window); }

// ---------------------------------------------------------------- slots

const char* GControl::GetWndClassName() { return GUIControlClassName(); }

const char* GControl::GetFrmClassName() { return "FrmControl"; }

void GControl::SetRsc(Variable& description) {
  rsc.Clear();
  rsc = GUIDesignated(description);
  Variable* field = GUIMember(description, "IsWString");
  const Variable* value = field ? &GUIDesignated(*field) : nullptr;
  // Mode 2 is not resolved here, since the window and its parent may not exist yet; IsWide asks
  // the owner each time.
  if (!value || value->GetType() == ZV_EMPTY) {
    wideMode = 2;
  } else if (value->GetType() == ZV_BOOLEAN) {
    wideMode = value->GetLong() ? 1 : 0;
  } else {
    ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, "IsWString");
    wideMode = 0;
  }
}

const char* GControl::GetRscText(string_t<char>& text, Variable& description) {
  Variable* field = GUIMember(description, "Text");
  if (!field || GUIDesignated(*field).GetType() == ZV_EMPTY) return nullptr;
  return GetStrArg(text, *field);
}

DWORD GControl::GetRscStyle(Variable& description) {
  // Absent flags leave their bits out, so a description without IsVisible gives a hidden control.
  // IsVisible and IsTabStop alone give WS_CHILD | WS_VISIBLE | WS_TABSTOP. Derived controls add
  // their own bits to this value.
  DWORD style = WS_CHILD;
  if (GUIReadBool(description, "IsVisible")) style |= WS_VISIBLE;
  if (GUIReadBool(description, "IsDisabled")) style |= WS_DISABLED;
  if (GUIReadBool(description, "IsTabStop")) style |= WS_TABSTOP;
  if (GUIReadBool(description, "IsGroupStart")) style |= WS_GROUP;
  return style;
}

void GControl::GetRscRect(RECT& rect, Variable& description) {
  // The two arrays run in parallel and must keep the same order. A missing side becomes 0; right
  // and bottom are edges, not a width and height.
  const char* names[] = {"left", "top", "right", "bottom"};
  LONG* sides[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
  for (int i = 0; i < 4; ++i) {
    Variable* field = GUIMember(description, names[i]);
    *sides[i] = field ? GUIDesignated(*field).GetLongNumb() : 0;
  }
}

void GControl::SetRscFont(Variable& value) {
  // The new font is taken before the old one is released, so choosing the same font again cannot
  // drop its last reference in between.
  const HFONT made = GFontTable::AddRefFont(value);
  if (!made) return;
  if (!ownFont && font) GFontTable::ReleaseFont(font);
  font = made;
  ownFont = 0;
  if (wnd && wnd->GetSafeHwnd()) wnd->SendMessage(WM_SETFONT, static_cast<WPARAM>(font), 0);
}

void GControl::SetRscColors(Variable& description, Variable& wndDescription) {
  COLORREF color;
  if (GUIReadColor(description, "FgColor", color))
    fgColor = color;
  else if (GUIDesignated(wndDescription).GetType() != ZV_EMPTY && GUIReadColor(wndDescription, "FgColor", color))
    fgColor = color;
  // Setting the colour this way keeps the brush in step with it.
  if (GUIReadColor(description, "BgColor", color)) SetBgColorRef(color);
}

void GControl::SetRscToolTip(Variable& description) {
  Variable* field = GUIMember(description, "ToolTip");
  if (!field || GUIDesignated(*field).GetType() == ZV_EMPTY) return;
  // The tool is registered on the parent window, so the control's window must already exist.
  // GetRsc later looks the text up by the window's control ID, which has to match the ID used
  // here.
  if (!ToolTipHooks.Add || !wnd || !wnd->GetSafeHwnd()) return;
  Variable* id = GUIMember(description, "ID");
  string_t<char> text;
  const char* tip = GetStrArg(text, *field);
  if (!tip) return;
  ToolTipHooks.Add(::GetParent(wnd->GetSafeHwnd()), id ? GetIDArg(*id) : 0, tip);
}

void GControl::InitFromRsc(Variable&) {}

void GControl::GetRsc(Variable& description) {
  HWND hwnd = wnd ? wnd->GetSafeHwnd() : 0;
  if (!hwnd) return;
  WINDOWPLACEMENT placement;
  memset(&placement, 0, sizeof placement);
  // The length must be filled in before the call. The normal position is the restored rectangle,
  // in the parent's client coordinates for a child window, which is also what creating the control
  // expects.
  placement.length = sizeof placement;
  GetWindowPlacement(hwnd, &placement);
  const char* names[] = {"left", "top", "right", "bottom"};
  const LONG sides[] = {placement.rcNormalPosition.left, placement.rcNormalPosition.top,
                        placement.rcNormalPosition.right, placement.rcNormalPosition.bottom};
  for (int i = 0; i < 4; ++i)
    if (Variable* field = GUIMember(description, names[i])) *field = static_cast<int32_t>(sides[i]);

  const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  // The style bit is the control's own, so a visible control inside a hidden parent is still
  // written as visible.
  SetBoolMember(description, "IsVisible", (style & WS_VISIBLE) != 0);
  SetBoolMember(description, "IsDisabled", (style & WS_DISABLED) != 0);

  // Font: the table value of a font the control holds from its own
  // description, so that building the control again gives the same font;
  // empty for the window's font, which a rebuilt control takes anyway.
  if (Variable* field = GUIMember(description, "Font")) {
    field->Clear();
    if (!ownFont && font)
      if (Variable* value = GFontTable::FindFontDesc(font, 0)) *field = *value;
  }
  SetColorMember(description, "FgColor", fgColor);
  SetColorMember(description, "BgColor", bgColor);
  // The ID is narrowed to 16 bits with its sign, so a control ID of 65535 is written as -1.
  if (Variable* field = GUIMember(description, "ID"))
    *field = static_cast<int32_t>(static_cast<int16_t>(GetDlgCtrlID(hwnd)));
  if (Variable* field = GUIMember(description, "IsWString")) {
    field->Clear();
    // An inherited mode stays empty in the description, so a rebuilt control again follows its
    // owner.
    if (wideMode != 2) field->SetBool(wideMode);
  }
  SetBoolMember(description, "IsTabStop", (style & WS_TABSTOP) != 0);
  SetBoolMember(description, "IsGroupStart", (style & WS_GROUP) != 0);
  if (Variable* field = GUIMember(description, "ToolTip")) {
    field->Clear();
    string_t<char> tip;
    if (ToolTipHooks.Text && ToolTipHooks.Text(::GetParent(hwnd), GetDlgCtrlID(hwnd), tip)) *field = tip.c_str();
  }
}

void GControl::GetValue(Variable&) { ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr); }

void GControl::SetValue(Variable&) { ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr); }

// ---------------------------------------------------------------- the rest

void GControl::UnsubclassWnd() {
  if (wnd && wnd->GetSafeHwnd()) wnd->UnsubclassWindow();
}

void GControl::SetFontHandle(HFONT handle) {
  // This test has to come before ownFont becomes 1, or the table font would never be released. The
  // new handle is only borrowed.
  if (!ownFont && font) GFontTable::ReleaseFont(font);
  font = handle;
  ownFont = 1;
  if (wnd && wnd->GetSafeHwnd()) wnd->SendMessage(WM_SETFONT, static_cast<WPARAM>(font), 0);
}

void GControl::SetBgColorRef(COLORREF color) {
  bgColor = color;
  if (bgBrush) DeleteObject(bgBrush);
  bgBrush = CreateSolidBrush(color);
}

int GControl::IsClientEdge() const {
  if (!wnd || !wnd->GetSafeHwnd()) return 0;
  return (GetWindowLongA(wnd->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 1 : 0;
}

bool GControl::IsWide() const {
  if (wideMode != 2) return wideMode == 1;
  GControlOwner* owner = GetParentFrmWnd();
  // Without an owning window, mode 2 means narrow.
  return owner && owner->IsWideStringWindow();
}

void GControl::StoreText(Variable& target, const char* text) { SetStrResult(target, text, IsWide()); }

void GControl::StoreVarText(Variable& target, Variable& text) { SetVarStrResult(target, text, IsWide()); }

GControlOwner* GControl::GetParentFrmWnd() const {
  HWND at = wnd ? ::GetParent(wnd->GetSafeHwnd()) : 0;
  // The walk starts at the parent, so the control itself is never the answer. Windows without a
  // permanent object give null and are passed over, and the guard ends the walk after 256 steps.
  for (int guard = 0; at && guard < 256; ++guard) {
    if (GControlOwner* owner = dynamic_cast<GControlOwner*>(CWnd::FromHandlePermanent(at))) return owner;
    at = ::GetParent(at);
  }
  return nullptr;
}

LRESULT GControl::NotifyParent(int32_t code) {
  HWND hwnd = wnd ? wnd->GetSafeHwnd() : 0;
  HWND parent = hwnd ? ::GetParent(hwnd) : 0;
  if (!parent) return 0;
  // Code 5 from control 100 gives 0x00050064. The message is sent, not posted, so the parent's
  // handler has finished when this returns; the control is not touched afterwards, as the handler
  // may have destroyed it.
  const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), static_cast<WORD>(code));
  return ::SendMessageA(parent, WM_COMMAND, wParam, static_cast<LPARAM>(hwnd));
}

void GControl::SetZOrderAfter(CWnd* after) {
  HWND hwnd = wnd ? wnd->GetSafeHwnd() : 0;
  if (!hwnd) return;
  ::SetWindowPos(hwnd, after ? after->GetSafeHwnd() : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void GControl::GetWndText(Variable& description) {
  HWND hwnd = wnd ? wnd->GetSafeHwnd() : 0;
  Variable* field = GUIMember(description, "Text");
  if (!hwnd || !field) return;
  const int length = GetWindowTextLengthA(hwnd);
  // The buffer has room for at least 8 characters and the terminating zero: a length of 3 gives 9
  // bytes, a length of 20 gives 21.
  std::vector<char> buffer(static_cast<size_t>((length > 8 ? length : 8) + 1), 0);
  GetWindowTextA(hwnd, buffer.data(), static_cast<int>(buffer.size()));
  StoreText(*field, buffer.data());
}

void GControl::GetScriptObjects(Variable& result) {
  result.Clear();
  result.Init(ZV_VECTOR, 0);
  Variable all;
  GetObjectList(all, GZA_CONTROL);
  int32_t n = 0;
  for (int32_t i = 0; i < all.GetDim(); ++i) {
    ZObject* object = all.GetArray()[i].GetZObject();
    if (!object || !wnd) continue;
    // Both sides are compared as unsigned 32-bit values, matching how JoinScriptObject stores the
    // address, so the sign of the ID cannot make them differ.
    if (static_cast<uint32_t>(object->GetAssID()) != static_cast<uint32_t>(reinterpret_cast<uintptr_t>(wnd))) continue;
    result.SetDim(n + 1);
    // If the vector could not grow, the loop stops with the objects found so far instead of
    // writing past the end.
    if (result.GetDim() != n + 1) break;
    result.GetArray()[n] = all.GetArray()[i];
    ++n;
  }
  all.Clear();
}

void GControl::JoinScriptObject(Variable* object) {
  Join(object, this);
  // An object ID of 0 means there is no joined script object to point. The window pointer must be
  // set before this call, or the association is not directed at the window.
  if (!GetObjectID() || !wnd) return;
  Variable* owner = GetZelkObject();
  ZObject* script = owner ? owner->GetZObject() : nullptr;
  if (script) script->SetAssID(static_cast<int32_t>(reinterpret_cast<uintptr_t>(wnd)));
}

GControl* GControl::FromScriptObject(ZObject* object) {
  const int32_t id = object ? object->GetAssID() : 0;
  // These values must be sorted out before the cast, because FromWnd reads type information at the
  // address. For the same reason, any other ID must name a window object that still exists.
  if (!id || id == kGoneControl) return nullptr;
  return FromWnd(reinterpret_cast<CWnd*>(static_cast<uintptr_t>(static_cast<uint32_t>(id))));
}

void GControl::TakeRsc(Variable& value) {
  // Unlike SetRsc, this moves the value in instead of copying it and leaves the wide mode as it
  // was.
  rsc.Clear();
  rsc.Move(value);
}
