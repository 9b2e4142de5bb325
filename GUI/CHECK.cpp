/*
 * Puts check boxes and radio buttons on the standard button of the window system, reusing the fix
 * button for text, images and two-state values. Makers registered at start-up let descriptions and
 * dialog templates produce these controls. The description's flags are folded into one button
 * style before the window is created; afterwards the style read back from the live window decides
 * whether values are handled as two-state or three-state.
 */
#include "CHECK.h"

#include <string.h>

#include "GUICORE.h"
#include "Token.h"
#include "WndItems.h"
#include "ZelkError.h"

namespace {

DWORD ButtonType(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)) & 0x0F; }

GControl* MakeCheck() { return new GCheck; }
// The FrmButton maker is looked up when a control is made, not at registration, so the order in
// which the makers register does not matter. Without such a maker the answer is null.
GControl* MakePushButton() { return FindItemMaker("FrmButton") ? FindItemMaker("FrmButton")() : nullptr; }

struct CheckMakersAtLink {
  CheckMakersAtLink() {
    RegisterItemMaker("FrmCheck", MakeCheck);
    RegisterTemplateControlMaker("Button", ButtonTypes::kCheck, MakeCheck);
    RegisterTemplateControlMaker("BorCheck", ButtonTypes::kAny, MakeCheck);
    RegisterTemplateControlMaker("BorRadio", ButtonTypes::kAny, MakeCheck);
    RegisterTemplateControlMaker("BorBtn", ButtonTypes::kAny, MakePushButton);
  }
} CheckMakersRegistered;

}  // namespace

void GCheck::SetRsc(Variable& description) {
  GFixButton::SetRsc(description);
  ownerDrawn = 0;
}

DWORD GCheck::GetRscStyle(Variable& description) {
  DWORD style = GControl::GetRscStyle(description);
  Variable* threeState = GUIMember(description, "Is3State");
  // An empty Is3State is replaced by false in the description that was passed in, so the caller
  // sees the change.
  if (threeState && GUIDesignated(*threeState).GetType() == ZV_EMPTY) GUIDesignated(*threeState).SetBool(0);
  const int automatic = GUIReadBool(description, "IsAuto", 0);
  const int radio = GUIReadBool(description, "IsRadio", 0);
  const int three = GUIReadBool(description, "Is3State", 0);
  // Radio outranks three-state: with IsRadio and Is3State both true and IsAuto false, the style
  // gets BS_RADIOBUTTON.
  if (automatic)
    style |= radio ? BS_AUTORADIOBUTTON : three ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
  else
    style |= radio ? BS_RADIOBUTTON : three ? BS_3STATE : BS_CHECKBOX;
  // An unset side is the usual one, the box on the left.
  Variable* align = GUIMember(description, "CheckAlign");
  // CheckAlign names the side of the box, so "right" puts the text on the left with BS_LEFTTEXT.
  // Case matters: "Right" is reported as an error and the box stays on the left.
  if (align && GUIDesignated(*align).GetType() != ZV_EMPTY) {
    string_t<char> text;
    const char* side = IsTextArg(GUIDesignated(*align)) ? GetStrArg(text, GUIDesignated(*align)) : nullptr;
    if (side && strcmp(side, "right") == 0)
      style |= BS_LEFTTEXT;
    else if (!side || strcmp(side, "left") != 0)
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, "CheckAlign");
  }
  return style;
}

int GCheck::Is3StateNow() const {
  if (!m_hWnd) return 0;
  const DWORD type = ButtonType(m_hWnd);
  return type == BS_3STATE || type == BS_AUTO3STATE;
}

void GCheck::GetRsc(Variable& description) {
  GFixButton::GetRsc(description);
  const DWORD style = m_hWnd ? static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)) : 0;
  if (Variable* field = GUIMember(description, "CheckAlign")) {
    field->Clear();
    *field = (style & BS_LEFTTEXT) ? "right" : "left";
  }
  if (Variable* field = GUIMember(description, "Is3State")) {
    field->Clear();
    field->SetBool(Is3StateNow());
  }
}

void GCheck::GetValue(Variable& result) {
  const LRESULT state = m_hWnd ? ::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) : BST_UNCHECKED;
  result.Clear();
  if (Is3StateNow() && state == BST_INDETERMINATE) return;
  result.SetBool(state == BST_CHECKED ? 1 : 0);
}

void GCheck::SetThreeState(Variable& element) {
  WPARAM state = BST_UNCHECKED;
  if (element.GetType() == ZV_EMPTY)
    state = BST_INDETERMINATE;
  else if (element.GetType() == ZV_BOOLEAN)
    state = element.GetLongNumb() ? BST_CHECKED : BST_UNCHECKED;
  else
    ZelkError(ERR_MUST_BE_BOOLEAN, __LINE__, __FILE__, nullptr);
  if (m_hWnd) ::SendMessageA(m_hWnd, BM_SETCHECK, state, 0);
}

void GCheck::SetValue(Variable& value) {
  if (!Is3StateNow()) {
    GFixButton::SetValue(value);
    return;
  }
  Variable& items = GUIDesignated(value);
  const int count = items.GetType() == ZV_VECTOR ? items.GetDim() : 0;
  // The first element is not looked at here. As an example, {x, true} checks the box, {x, "Name"}
  // changes only the text, and {x, empty, "Name"} sets the indeterminate state and then the text.
  if (count == 2) {
    Variable& element = GUIDesignated(items.GetArray()[1]);
    if (IsTextArg(element) || element.GetType() == ZV_OBJECT)
      SetTextOrImage(element);
    else
      SetThreeState(element);
    return;
  }
  if (count == 3) {
    SetThreeState(GUIDesignated(items.GetArray()[1]));
    SetTextOrImage(GUIDesignated(items.GetArray()[2]));
    return;
  }
  ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
}

BOOL GCheck::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Answering TRUE with a result of 0 ends the handling here, so the fix button never sees this
  // click.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && IsRadioNow() && m_hWnd &&
      ::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) != BST_CHECKED) {
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return GFixButton::OnChildNotify(message, wParam, lParam, pResult);
}
