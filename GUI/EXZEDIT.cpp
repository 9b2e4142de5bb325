#include "EXZEDIT.h"

#include <string>
#include <vector>

#include "BUTN.h"
#include "EDIT.h"
#include "FONTTAB.h"
#include "FrmWND.h"
#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "Processor.h"
#include "WndItems.h"
#include "ZelkError.h"

const char GExpandEdit::kButtonImage[] = "EXPAND_EDIT_BUTTON";
const char GExpandEdit::kImageLibrary[] = "winkit.dll";

namespace {

// Registered when the class is linked in: FrmExpandEdit items become
// expand edits, and the window colours those without colours of their own.
struct ExpandEditRegistration {
  ExpandEditRegistration() {
    RegisterItemMaker("FrmExpandEdit", GExpandEdit::Make);
    RegisterCtlColorHook(GExpandEdit::CtlColor);
  }
} registration;

bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Alt is held for a key message when the message says so (the context bit
// of a system key) or the key state does.
bool AltHeld(LPARAM lParam) { return (lParam & (1L << 29)) != 0 || Held(VK_MENU); }

// A copy of a member, empty when the description has none.
void CopyMember(Variable& out, Variable& description, const char* name) {
  out.Clear();
  if (Variable* field = GUIMember(description, name)) out = GUIDesignated(*field);
}

void SetMemberCopy(Variable& description, const char* name, const Variable& value) {
  if (Variable* field = GUIMember(description, name)) {
    field->Clear();
    *field = value;
  }
}

// A reference to the heap object of the value, or a copy of a value
// without one (an empty description stays empty).
void ReferTo(Variable& out, Variable& value) {
  out.Clear();
  if (Object* object = value.GetObject()) {
    out.Init(ZV_REFER, object);
  } else {
    out = value;
  }
}

// The description whose colours the children inherit: the window's.
Variable& WindowDescriptionOf(CWnd* parent) {
  static Variable none;
  GFrmWnd* frame = dynamic_cast<GFrmWnd*>(parent);
  if (frame) return frame->Description();
  none.Clear();
  return none;
}

}  // namespace

GExpandEdit::GExpandEdit() : innerEdit(nullptr), button(nullptr) {}

GControl* GExpandEdit::Make() { return new GExpandEdit; }

void GExpandEdit::PostNcDestroy() { delete this; }

GEdit* GExpandEdit::InnerEditOf(CWnd* window) {
  GExpandEdit* expand = dynamic_cast<GExpandEdit*>(window);
  return expand ? expand->InnerEdit() : nullptr;
}

// The children are found by their ids, so that a child that has gone
// before this window (its object deleted with it) is never reached.
GEdit* GExpandEdit::InnerEdit() const {
  HWND child = m_hWnd ? ::GetDlgItem(m_hWnd, kEditId) : HWND(0);
  GEdit* edit = child ? dynamic_cast<GEdit*>(CWnd::FromHandlePermanent(child)) : nullptr;
  return edit && edit == innerEdit ? edit : nullptr;
}

GButton* GExpandEdit::Button() const {
  HWND child = m_hWnd ? ::GetDlgItem(m_hWnd, kButtonId) : HWND(0);
  GButton* found = child ? dynamic_cast<GButton*>(CWnd::FromHandlePermanent(child)) : nullptr;
  return found && found == button ? found : nullptr;
}

HBRUSH GExpandEdit::CtlColor(GControl& part, HDC dc) {
  GExpandEdit* expand = dynamic_cast<GExpandEdit*>(&part);
  if (!expand) return 0;
  GEdit* edit = expand->InnerEdit();
  const bool readOnly = edit && (::GetWindowLongA(edit->m_hWnd, GWL_STYLE) & ES_READONLY);
  const int colour = readOnly ? COLOR_BTNFACE : COLOR_WINDOW;
  SetBkColor(dc, GetSysColor(colour));
  return GetSysColorBrush(colour);
}

// ---------------------------------------------------------------- slots

const char* GExpandEdit::GetFrmClassName() { return "FrmExpandEdit"; }

void GExpandEdit::SetRsc(Variable& description) {
  GControl::SetRsc(description);
  CopyMember(expandWidth, description, "ExpandWidth");
  CopyMember(expandHeight, description, "ExpandHeight");
  components.Clear();
  Processor* processor = GUIProcessor();
  if (!processor) return;
  VarRegister answer;
  processor->SaveRegister();
  processor->RunMethodAsIs(answer, "CreateComponents", nullptr, 0, description);
  processor->RestoreRegister();
  components = GUIDesignated(answer.GetVar());
}

DWORD GExpandEdit::GetRscStyle(Variable& description) {
  DWORD style = GControl::GetRscStyle(description);
  if (GUIReadBool(description, "HasBorder")) style |= WS_BORDER;
  return style;
}

Variable* GExpandEdit::Component(int i) {
  if (!components.IsVector() || i >= components.GetDim()) return nullptr;
  return &components.GetArray()[i];
}

void GExpandEdit::InitFromRsc(Variable& description) {
  const ErrorMark mark;
  if (!m_hWnd) return;
  Variable& windowDescription = WindowDescriptionOf(GetParent());
  Variable none;
  // The edit first, then the button after it.
  Variable* editDescription = Component(0);
  if (!editDescription) editDescription = &none;
  if (Variable* id = GUIMember(*editDescription, "ID")) *id = static_cast<int32_t>(kEditId);
  GControl* editPart = CreateChildItem(*this, windowDescription, *editDescription, kAfterLastItem);
  innerEdit = editPart ? dynamic_cast<GEdit*>(editPart->GetWnd()) : nullptr;
  if (editPart && !innerEdit) {
    editPart->GetWnd()->DestroyWindow();
    GUIErrorWrongItemType(__LINE__, __FILE__, kEditId);
  }
  if (mark.Failed()) return;
  Variable* buttonDescription = Component(1);
  if (!buttonDescription) buttonDescription = &none;
  if (Variable* id = GUIMember(*buttonDescription, "ID")) *id = static_cast<int32_t>(kButtonId);
  GControl* buttonPart = CreateChildItem(*this, windowDescription, *buttonDescription, kAfterLastItem);
  button = buttonPart ? dynamic_cast<GButton*>(buttonPart->GetWnd()) : nullptr;
  if (buttonPart && !button) {
    buttonPart->GetWnd()->DestroyWindow();
    GUIErrorWrongItemType(__LINE__, __FILE__, kButtonId);
  }
  if (mark.Failed()) return;

  // The arrow, in the face colour the button shows. Without the image the
  // button keeps the text of its description.
  const COLORREF background = bgColor != kNoColor ? bgColor : GetSysColor(COLOR_BTNFACE);
  Variable image;
  if (GetBmpFromList(image, kButtonImage, kImageLibrary, background) && image.GetType() == ZV_OBJECT) {
    Variable value(ZV_VECTOR, 2);
    value.GetArray()[0] = static_cast<int32_t>(kButtonId);
    value.GetArray()[1].Move(image);
    if (GButton* arrow = Button()) arrow->SetValue(value);
  }
  if (mark.Failed()) return;

  // The editing window shows the font of the window unless its
  // description names one.
  // A third part that is no description with a Font is handed on as it is.
  Variable* windowForEditing = Component(2);
  const char* windowClass = windowForEditing && GUIDesignated(*windowForEditing).GetType() == ZV_OBJECT
                                ? GUIDesignated(*windowForEditing).GetClassName()
                                : nullptr;
  Processor* processor = GUIProcessor();
  if (windowClass && processor && processor->HasMember(windowClass, "Font")) {
    Variable* font = GUIMember(*windowForEditing, "Font");
    HWND parent = ::GetParent(m_hWnd);
    if (font && GUIDesignated(*font).GetType() == ZV_EMPTY && parent) {
      HFONT shown = static_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0));
      if (Variable* known = shown ? GFontTable::FindFontDesc(shown, 0) : nullptr) *font = *known;
    }
  }
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  Layout(client.right - client.left, client.bottom - client.top);
  string_t<char> text;
  if (const char* shown = GetRscText(text, description)) ::SetWindowTextA(m_hWnd, shown);
}

void GExpandEdit::WriteInnerEditBack(Variable& description) {
  Processor* processor = GUIProcessor();
  const char* target = GUIDesignated(description).GetClassName();
  GEdit* inner = InnerEdit();
  if (!processor || !target || !inner) return;
  // The edit writes into a description of its own class; the fields the
  // control's description has too are taken from there, so that the
  // control's description is not asked for fields it does not have.
  Variable scratch;
  processor->MakeInstance(scratch, inner->GetFrmClassName(), nullptr, 0);
  if (scratch.GetType() != ZV_OBJECT) return;
  inner->GetRsc(scratch);
  static const char* const kEditFields[] = {
      "Text",       "HasBorder", "TextAlign",     "TextLimit",     "IsReadOnly",    "IsOverride",
      "ConvertToCase", "IsAutoHScroll", "IsPassword", "ToKeepSel", "IsInputReturn", "IsInputTab",
      "HasVScroll", "HasHScroll", "IsAutoVScroll",
  };
  for (const char* name : kEditFields) {
    if (!processor->HasMember(target, name) || !processor->HasMember(inner->GetFrmClassName(), name)) continue;
    Variable* from = GUIMember(scratch, name);
    Variable* to = GUIMember(description, name);
    if (!from || !to) continue;
    to->Clear();
    *to = *from;
  }
}

void GExpandEdit::GetRsc(Variable& description) {
  WriteInnerEditBack(description);
  SetMemberCopy(description, "ExpandWidth", expandWidth);
  SetMemberCopy(description, "ExpandHeight", expandHeight);
  GControl::GetRsc(description);
  // The border is the control's own: the inner edit's write-back above
  // gave the edit's, which the control's description does not make.
  if (m_hWnd)
    if (Variable* field = GUIMember(description, "HasBorder")) {
      field->Clear();
      field->SetBool(IsClientEdge());
    }
}

void GExpandEdit::GetValue(Variable& result) {
  GEdit* edit = InnerEdit();
  const std::string text = edit ? edit->WindowText() : std::string();
  StoreText(result, text.c_str());
}

void GExpandEdit::SetValue(Variable& value) {
  const Variable& items = GUIDesignated(value);
  if (items.GetType() != ZV_VECTOR || items.GetDim() != 2 || !items.GetArray()) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  if (GEdit* edit = InnerEdit()) edit->SetScriptText(const_cast<Variable&>(items).GetArray()[1]);
}

// ---------------------------------------------------------------- the editing window

void GExpandEdit::OpenExpandWindow() {
  const ErrorMark mark;
  GEdit* inner = InnerEdit();
  if (!inner) return;
  GFrmWnd* frame = dynamic_cast<GFrmWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
  Variable* owner = frame ? frame->ItemScriptObject() : nullptr;
  Processor* processor = GUIProcessor();
  if (!owner || !processor) return;
  HWND self = m_hWnd;

  // The text the editing window edits: a value of our own that the window
  // holds by reference, so that what it leaves there can be taken back.
  Variable text;
  StoreText(text, inner->WindowText().c_str());
  Variable none;
  Variable* windowDescription = Component(2);
  if (!windowDescription) windowDescription = &none;
  VarRegister args[5];
  {
    Variable pointer(owner);
    args[0].GetVar().Move(pointer);
  }
  ReferTo(args[1].GetVar(), *windowDescription);
  ReferTo(args[2].GetVar(), text);
  args[3].GetVar() = expandWidth;
  args[4].GetVar() = expandHeight;

  Variable window;
  VarRegister answer;
  processor->SaveRegister();
  processor->MakeInstance(window, "FrmExpandWnd", args, 5);
  if (window.GetType() == ZV_OBJECT && !mark.Failed()) processor->RunMethod(answer, "Open", nullptr, 0, window);
  processor->RestoreRegister();
  // The window's script object goes before the text it refers to.
  window.Clear();
  for (VarRegister& arg : args) arg.Clear();

  // The editing window may have closed this window too.
  if (!::IsWindow(self)) return;
  inner = InnerEdit();
  if (!inner) return;
  inner->SetFocus();
  const Variable& result = GUIDesignated(answer.GetVar());
  if (!result.IsNumber() || result.GetLongNumb() != 1) return;
  inner->SetScriptText(text);
  NotifyParent(EN_CHANGE);
}

// ---------------------------------------------------------------- messages

void GExpandEdit::Layout(int cx, int cy) {
  const int buttonWidth = GetSystemMetrics(SM_CXHSCROLL) + 1;
  const int editWidth = cx - buttonWidth;
  if (GEdit* edit = InnerEdit()) ::MoveWindow(edit->m_hWnd, 0, 0, editWidth, cy, TRUE);
  if (GButton* arrow = Button()) ::MoveWindow(arrow->m_hWnd, editWidth, 0, buttonWidth, cy, TRUE);
}

bool GExpandEdit::IsOpeningKey(WPARAM key, LPARAM lParam) {
  const bool alt = AltHeld(lParam);
  return (key == VK_F4 && !alt) || (key == VK_UP && alt);
}

LRESULT GExpandEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const auto handled = [&](LRESULT& result) -> bool {
    GEdit* inner = InnerEdit();
    GButton* arrow = Button();
    HWND edit = inner ? inner->m_hWnd : HWND(0);
    HWND self = m_hWnd;
    switch (message) {
      case WM_SIZE:
        Layout(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return false;
      case WM_ENABLE:
        if (edit) ::EnableWindow(edit, wParam ? TRUE : FALSE);
        if (arrow) ::EnableWindow(arrow->m_hWnd, wParam ? TRUE : FALSE);
        return false;
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORSTATIC:
        // The parent colours the edit as it colours this control.
        result = ::SendMessageA(::GetParent(m_hWnd), WM_CTLCOLOREDIT, wParam, static_cast<LPARAM>(m_hWnd));
        return true;
      case WM_GETTEXT:
        if (edit) {
          result = ::SendMessageA(edit, WM_GETTEXT, wParam, lParam);
        } else {
          if (wParam > 0 && lParam) *reinterpret_cast<char*>(lParam) = 0;
          result = 0;
        }
        return true;
      case WM_GETTEXTLENGTH:
        result = edit ? ::SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0) : 0;
        return true;
      case WM_SETTEXT:
        if (inner && edit) {
          Variable text;
          text = lParam ? reinterpret_cast<const char*>(lParam) : "";
          inner->SetScriptText(text);
        }
        result = 1;
        return true;
      case WM_SETFOCUS:
        if (edit) {
          ::SetFocus(edit);
          ::SendMessageA(edit, EM_SETSEL, 0, -1);
        }
        result = 0;
        return true;
      case WM_GETDLGCODE:
        result = DLGC_WANTCHARS | DLGC_WANTARROWS;
        if (edit && (::GetWindowLongA(edit, GWL_STYLE) & ES_WANTRETURN)) result |= DLGC_WANTALLKEYS;
        return true;
      case WM_KEYDOWN:
        if (IsOpeningKey(wParam, lParam)) {
          OpenExpandWindow();
          // The editing window may have taken this window away.
          if (!::IsWindow(self)) return true;
        } else if (wParam == VK_TAB) {
          // From this control: the focus is on the inner edit, which the
          // dialog does not know as one of its controls.
          HWND dialog = ::GetParent(m_hWnd);
          HWND next = ::GetNextDlgTabItem(dialog, m_hWnd, Held(VK_SHIFT) ? TRUE : FALSE);
          if (next && next != m_hWnd) ::SendMessageA(dialog, WM_NEXTDLGCTL, static_cast<WPARAM>(next), TRUE);
        }
        return false;
      case WM_SYSKEYDOWN:
        if (IsOpeningKey(wParam, lParam)) OpenExpandWindow();
        return !::IsWindow(self);
      case WM_COMMAND: {
        // A notification the child answers itself (an edit's own change
        // while the extension sets its text) goes no further.
        CWnd* child = lParam ? CWnd::FromHandlePermanent(static_cast<HWND>(lParam)) : nullptr;
        LRESULT ignored = 0;
        result = 0;
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return true;
        if (LOWORD(wParam) == kButtonId && arrow && lParam == static_cast<LPARAM>(arrow->m_hWnd)) {
          OpenExpandWindow();
          return true;
        }
        if (LOWORD(wParam) == kEditId && edit && lParam == static_cast<LPARAM>(edit)) {
          NotifyParent(static_cast<int32_t>(HIWORD(wParam)));
          return true;
        }
        return false;
      }
      default:
        return false;
    }
  };
  LRESULT result = 0;
  bool done = false;
  GUIGuardMessage(
      [&]() -> LRESULT {
        done = handled(result);
        return 0;
      },
      0);
  if (done) return result;
  return GUIControl::WindowProc(message, wParam, lParam);
}
