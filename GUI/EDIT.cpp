/*
 * Turns an edit description into a live edit control and writes the control's state back into a
 * description. GetRscStyle translates members into window style bits, SetRsc keeps the settings
 * that have no style bit, and InitFromRsc sets text and limit once the window exists; GetRsc
 * reverses all three. Text changes made by the extension run inside ChangeText, whose settingText
 * flag makes OnChildNotify swallow the notifications they cause. WindowProc adds the overwrite
 * mode and the Tab rule on top of the standard edit.
 */
#include "EDIT.h"

#include <string.h>

#include <vector>

#include "GUICORE.h"
#include "Token.h"
#include "VarClass.h"
#include "WndItems.h"
#include "ZelkError.h"

namespace {

bool DerivesFrom(VarClass* cls, const char* name, int depth = 0) {
  // Searches the class itself and then its parents, depth first. The depth bound ends the search
  // even if the parent chain loops.
  if (!cls || depth > 32) return false;
  if (strcmp(Token::NameText(cls->GetClassName()), name) == 0) return true;
  for (int i = 0; i < cls->GetNumberParents(); ++i)
    if (DerivesFrom(cls->GetParent(i), name, depth + 1)) return true;
  return false;
}

// A member the description does not have counts as empty too, so after a false answer callers may
// dereference GUIMember for that name without a null check.
bool IsEmptyMember(Variable& description, const char* name) {
  Variable* field = GUIMember(description, name);
  return !field || GUIDesignated(*field).GetType() == ZV_EMPTY;
}

// An empty boolean member is written FALSE, so that the description
// says what the control does.
void DefaultToFalse(Variable& description, const char* name) {
  Variable* field = GUIMember(description, name);
  if (field && GUIDesignated(*field).GetType() == ZV_EMPTY) field->SetBool(0);
}

void SetBool(Variable& description, const char* name, bool value) {
  if (Variable* field = GUIMember(description, name)) {
    field->Clear();
    field->SetBool(value ? 1 : 0);
  }
}

// A null value leaves the member empty; GetRsc uses this when neither case style is set.
void SetText(Variable& description, const char* name, const char* value) {
  if (Variable* field = GUIMember(description, name)) {
    field->Clear();
    if (value) *field = value;
  }
}

// Registered when the extension is linked: the edit descriptions and the
// template edits become GEdit controls.
struct EditRegistration {
  // Both description names share one maker. Whether the edit becomes multi-line is decided later,
  // by the description's class in GetRscStyle.
  EditRegistration() {
    RegisterItemMaker("FrmEdit", GEdit::Make);
    RegisterItemMaker("FrmMultiEdit", GEdit::Make);
    RegisterTemplateControlMaker("Edit", ButtonTypes::kAny, GEdit::Make);
  }
} registration;

}  // namespace

bool IsMultiEditDescription(Variable& description) {
  const Variable& target = GUIDesignated(description);
  if (target.GetType() != ZV_OBJECT) return false;
  Object* object = target.GetObject();
  return object && DerivesFrom(object->GetClass(), "FrmMultiEdit");
}

GEdit::GEdit() : defaultLimit(0), settingText(0), isOverride(0), isInputTab(0), rscStyle(0) { SetWnd(this); }

// The joined script object keeps its association, now naming an item that
// has gone, so that its methods report that instead of reaching freed
// memory.
GEdit::~GEdit() {
  Variable* joined = GetZelkObject();
  ZObject* object = joined ? joined->GetZObject() : nullptr;
  // The association is compared first, so that an object which by now names another edit keeps its
  // link.
  if (object && object->GetAssID() == AssociationOf(this)) object->SetAssID(kGoneEdit);
}

int32_t GEdit::AssociationOf(const GEdit* edit) {
  // The address is that of the CWnd base, and FromAssociation casts back to the same base. With
  // two base classes, the address of another part of the object could differ and would not survive
  // the round trip.
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(static_cast<const CWnd*>(edit)));
}

GEdit* GEdit::FromAssociation(int32_t association) {
  if (association == 0 || association == kGoneEdit) return nullptr;
  // Going through uint32_t keeps an address with its top bit set, a negative association, from
  // being sign-extended. The dynamic_cast then gives null for a window object that is not a GEdit.
  return dynamic_cast<GEdit*>(reinterpret_cast<CWnd*>(static_cast<uintptr_t>(static_cast<uint32_t>(association))));
}

GControl* GEdit::Make() { return new GEdit; }

// The object deletes itself once its window is gone, so it must come from new, as in Make, and
// must not be touched after its window is destroyed.
void GEdit::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------- slots

const char* GEdit::GetWndClassName() { return "Edit"; }

// The live style decides, not the description, so a multi-line edit from a dialog template is
// named correctly too. Before the window exists the answer is FrmEdit.
const char* GEdit::GetFrmClassName() {
  if (m_hWnd && (GetStyle() & ES_MULTILINE)) return "FrmMultiEdit";
  return "FrmEdit";
}

void GEdit::SetRsc(Variable& description) {
  GControl::SetRsc(description);
  isOverride = GUIReadBool(description, "IsOverride");
  if (IsMultiEditDescription(description)) {
    DefaultToFalse(description, "IsInputTab");
    isInputTab = GUIReadBool(description, "IsInputTab");
  }
}

// The text is set by InitFromRsc, normalised, not as the window's title.
const char* GEdit::GetRscText(string_t<char>&, Variable&) { return nullptr; }

DWORD GEdit::GetRscStyle(Variable& description) {
  DWORD style = GControl::GetRscStyle(description);
  if (GUIReadBool(description, "HasBorder")) style |= WS_BORDER;
  // "left" adds no bit because left alignment is the edit's default. Any other unknown value
  // raises an error, but the style is still built to the end without an alignment bit.
  if (!IsEmptyMember(description, "TextAlign")) {
    string_t<char> text;
    const char* align = GetStrArg(text, *GUIMember(description, "TextAlign"));
    if (align && strcmp(align, "center") == 0)
      style |= ES_CENTER;
    else if (align && strcmp(align, "right") == 0)
      style |= ES_RIGHT;
    else if (!align || strcmp(align, "left") != 0)
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, "TextAlign");
  }
  if (GUIReadBool(description, "IsReadOnly")) style |= ES_READONLY;
  if (!IsEmptyMember(description, "ConvertToCase")) {
    string_t<char> text;
    const char* mode = GetStrArg(text, *GUIMember(description, "ConvertToCase"));
    if (mode && strcmp(mode, "lower") == 0)
      style |= ES_LOWERCASE;
    else if (mode && strcmp(mode, "upper") == 0)
      style |= ES_UPPERCASE;
    else
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, "ConvertToCase");
  }
  if (GUIReadBool(description, "IsAutoHScroll")) style |= ES_AUTOHSCROLL;
  if (GUIReadBool(description, "IsPassword")) style |= ES_PASSWORD;
  DefaultToFalse(description, "ToKeepSel");
  if (GUIReadBool(description, "ToKeepSel")) style |= ES_NOHIDESEL;
  if (IsMultiEditDescription(description)) {
    style |= ES_MULTILINE;
    if (GUIReadBool(description, "IsInputReturn")) style |= ES_WANTRETURN;
    if (GUIReadBool(description, "HasVScroll")) style |= WS_VSCROLL;
    if (GUIReadBool(description, "HasHScroll")) style |= WS_HSCROLL;
    if (GUIReadBool(description, "IsAutoVScroll")) style |= ES_AUTOVSCROLL;
  }
  // Kept for GetRsc, which needs the scroll bars asked for even when the live style no longer
  // shows them.
  rscStyle = style;
  return style;
}

void GEdit::InitFromRsc(Variable& description) {
  if (Variable* text = GUIMember(description, "Text"))
    if (GUIDesignated(*text).GetType() != ZV_EMPTY) SetScriptText(*text);
  // Zero removes the limit, and what the edit then reports becomes defaultLimit. This has to come
  // before the description's own limit is set, or GetRsc would have nothing to compare with.
  LimitText(0);
  defaultLimit = static_cast<int32_t>(GetLimitText());
  if (!IsEmptyMember(description, "TextLimit")) {
    int32_t limit = GetNumberArg(*GUIMember(description, "TextLimit"));
    // A limit below 1 becomes 1, because passing 0 would mean no limit at all.
    LimitText(limit < 1 ? 1 : limit);
  }
}

void GEdit::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  if (!m_hWnd) return;
  const DWORD style = GetStyle();
  SetBool(description, "HasBorder", IsClientEdge() != 0);
  GetWndText(description);
  SetText(description, "TextAlign", (style & ES_CENTER) ? "center" : (style & ES_RIGHT) ? "right" : "left");
  if (Variable* field = GUIMember(description, "TextLimit")) {
    field->Clear();
    const int32_t limit = static_cast<int32_t>(GetLimitText());
    // Only a limit below the default was asked for: with TextLimit 20 the edit reports 20 and 20
    // is written, while an unlimited edit reports defaultLimit and the member stays empty.
    if (limit < defaultLimit) *field = limit;
  }
  SetBool(description, "IsReadOnly", (style & ES_READONLY) != 0);
  SetBool(description, "IsOverride", isOverride != 0);
  SetText(description, "ConvertToCase",
          (style & ES_LOWERCASE) ? "lower" : (style & ES_UPPERCASE) ? "upper" : nullptr);
  SetBool(description, "IsAutoHScroll", (style & ES_AUTOHSCROLL) != 0);
  SetBool(description, "IsPassword", (style & ES_PASSWORD) != 0);
  SetBool(description, "ToKeepSel", (style & ES_NOHIDESEL) != 0);
  if (style & ES_MULTILINE) {
    SetBool(description, "IsInputReturn", (style & ES_WANTRETURN) != 0);
    SetBool(description, "IsInputTab", isInputTab != 0);
    // The edit hides a scroll bar its text does not need, and with it the
    // style; the bar asked for is written back all the same.
    SetBool(description, "HasVScroll", ((style | rscStyle) & WS_VSCROLL) != 0);
    SetBool(description, "HasHScroll", ((style | rscStyle) & WS_HSCROLL) != 0);
    SetBool(description, "IsAutoVScroll", (style & ES_AUTOVSCROLL) != 0);
  }
}

void GEdit::GetValue(Variable& result) { StoreText(result, WindowText().c_str()); }

// Expects a vector of two and takes the text from the second element; the first is not looked at.
// Any other shape raises an error and leaves the text alone.
void GEdit::SetValue(Variable& value) {
  const Variable& target = GUIDesignated(value);
  if (target.GetType() != ZV_VECTOR || target.GetDim() != 2) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
    return;
  }
  SetScriptText(const_cast<Variable&>(target).GetArray()[1]);
}

// ---------------------------------------------------------------- texts

std::string GEdit::NormaliseLineBreaks(const char* text) {
  std::string out;
  if (!text) return out;
  for (const char* at = text; *at; ++at) {
    // Looks back in the input, not in the output, and the start test keeps it from reading before
    // the text. "a\nb\r\nc" becomes "a\r\nb\r\nc", and "\n\n" becomes two full breaks.
    if (*at == '\n' && (at == text || at[-1] != '\r')) out += '\r';
    out += *at;
  }
  return out;
}

void GEdit::SetScriptText(Variable& value) {
  string_t<char> text;
  const char* got = GetStrArg(text, value);
  if (!m_hWnd) return;
  // A value that yields no text empties the edit.
  const std::string normalised = NormaliseLineBreaks(got ? got : "");
  ChangeText([&] { ::SetWindowTextA(m_hWnd, normalised.c_str()); });
}

void GEdit::InsertScriptText(Variable& value) {
  string_t<char> text;
  const char* got = GetStrArg(text, value);
  if (!m_hWnd) return;
  const std::string normalised = NormaliseLineBreaks(got ? got : "");
  // TRUE lets the user undo the insertion. With an empty text this just deletes the selection.
  ChangeText([&] { ReplaceSel(normalised.c_str(), TRUE); });
}

std::string GEdit::WindowText() const {
  if (!m_hWnd) return std::string();
  const int length = ::GetWindowTextLengthA(m_hWnd);
  // One extra byte for the terminator; the zero fill keeps the buffer terminated even if nothing
  // is copied.
  std::vector<char> buffer(static_cast<size_t>(length) + 1, 0);
  ::GetWindowTextA(m_hWnd, buffer.data(), length + 1);
  return std::string(buffer.data());
}

// ---------------------------------------------------------------- messages

void GEdit::OverwriteBeforeChar(UINT character) {
  // Backspace does its own deleting, and a read-only edit must not lose a character to a key it
  // will refuse.
  if (character == VK_BACK || (GetStyle() & ES_READONLY)) return;
  int start = 0, end = 0;
  GetSel(start, end);
  // A selection is replaced by the typed character anyway; deleting more would lose an extra one.
  if (start != end) return;
  const std::string text = WindowText();
  const int length = static_cast<int>(text.size());
  const int limit = static_cast<int>(GetLimitText());
  // In "abcde" with the caret at 2, the range 2 to 3 removes "c". With the caret at 5 and a limit
  // of 5 the range moves back to 4 to 5, so "e" makes room; otherwise the full edit would refuse
  // the character.
  int from = start, to = start + 1;
  if (start >= limit && start > 0) {
    from = start - 1;
    to = start;
  }
  if (to > length) return;  // at the end: the character is appended
  // A line break is not overwritten: typing at the end of a line goes on
  // that line instead of joining it with the next.
  if (text[from] == '\r' || text[from] == '\n') return;
  // Only the deletion is silent. The character itself is inserted afterwards by the base class
  // with settingText back down, so the parent still hears of the typing.
  ChangeText([&] {
    SetSel(from, to, TRUE);
    ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
    Clear();
  });
}

LRESULT GEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = CEdit::WindowProc(message, wParam, lParam);
      // Without ES_WANTRETURN the edit must not claim all keys, or Enter would not reach the
      // dialog's default button.
      if (!(GetStyle() & ES_WANTRETURN)) code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
      if (isInputTab) code |= DLGC_WANTTAB;
      return code;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      // The key messages are swallowed so that the base class does not act on Tab; the character
      // is inserted when its WM_CHAR arrives.
      if (isInputTab && wParam == VK_TAB) return 0;
      break;
    case WM_CHAR:
      if (isInputTab && wParam == '\t') {
        ChangeText([&] { ReplaceSel("\t", TRUE); });
        return 0;
      }
      // Must run before the base class inserts the character, since it works on the caret position
      // and text as they were before the key.
      if (isOverride) OverwriteBeforeChar(static_cast<UINT>(wParam));
      break;
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

BOOL GEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // TRUE marks the notification as handled, so it goes no further. This works because the edit
  // sends its notifications while the change is still running, before ChangeText restores the
  // flag.
  if (message == WM_COMMAND && settingText) {
    if (result) *result = 0;
    return TRUE;
  }
  return CEdit::OnChildNotify(message, wParam, lParam, result);
}
