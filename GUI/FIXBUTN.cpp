/*
 * Keeps one checked state behind BM_GETCHECK and BM_SETCHECK, however the button is drawn. For an
 * owner-drawn button WindowProc answers both from `pressed`; otherwise they go on to GButton.
 * Setup, write-back, value access and Release send these messages to the window, so without one
 * the check is not set and reads as unchecked.
 */
#include "FIXBUTN.h"

#include "GUICORE.h"
#include "Token.h"
#include "WndItems.h"
#include "ZelkError.h"

namespace {

void SetBoolField(Variable& description, const char* name, bool value) {
  if (Variable* field = GUIMember(description, name)) {
    field->Clear();
    field->SetBool(value ? 1 : 0);
  }
}

// The low four bits of a button style are one number, not flags: 0x50000009 gives 9,
// BS_AUTORADIOBUTTON.
DWORD ButtonType(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)) & 0x0F; }

GControl* MakeFixButton() { return new GFixButton; }

struct FixButtonMakerAtLink {
  FixButtonMakerAtLink() { RegisterItemMaker("FrmFixButton", MakeFixButton); }
} FixButtonMakerRegistered;

}  // namespace

void GFixButton::SetRsc(Variable& description) {
  GButton::SetRsc(description);
  isRadio = GUIReadBool(description, "IsRadio", 0);
  isAuto = GUIReadBool(description, "IsAuto", 0);
}

void GFixButton::InitFromRsc(Variable& description) {
  GButton::InitFromRsc(description);
  const int state = GUIReadBool(description, "State", 0);
  if (m_hWnd) ::SendMessageA(m_hWnd, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
}

int GFixButton::IsRadioNow() const {
  // BS_OWNERDRAW occupies the same four style bits as the radio and check box types, so an
  // owner-drawn button must keep this in a field.
  if (ownerDrawn) return isRadio;
  if (!m_hWnd) return 0;
  const DWORD type = ButtonType(m_hWnd);
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

int GFixButton::IsAutoNow() const {
  if (ownerDrawn) return isAuto;
  if (!m_hWnd) return 0;
  const DWORD type = ButtonType(m_hWnd);
  return type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON;
}

void GFixButton::GetRsc(Variable& description) {
  GButton::GetRsc(description);
  SetBoolField(description, "IsRadio", IsRadioNow() != 0);
  SetBoolField(description, "IsAuto", IsAutoNow() != 0);
  // Any nonzero state counts here, so an indeterminate one (2) is written as true, while GetValue
  // accepts BST_CHECKED alone.
  SetBoolField(description, "State", m_hWnd && ::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) != 0);
}

void GFixButton::GetValue(Variable& result) {
  result.Clear();
  result.SetBool(m_hWnd && ::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
}

void GFixButton::SetCheckFrom(Variable& element) {
  if (m_hWnd)
    ::SendMessageA(m_hWnd, BM_SETCHECK, element.GetLongNumb() ? BST_CHECKED : BST_UNCHECKED, 0);
}

void GFixButton::SetValue(Variable& value) {
  Variable& items = GUIDesignated(value);
  const int count = items.GetType() == ZV_VECTOR ? items.GetDim() : 0;
  // The element's type decides: [id, true] checks the button and keeps its text, [id, "Go"]
  // changes the text or image and keeps the check.
  if (count == 2) {
    Variable& element = GUIDesignated(items.GetArray()[1]);
    if (element.GetType() == ZV_BOOLEAN) {
      SetCheckFrom(element);
      return;
    }
    SetTextOrImage(element);
    return;
  }
  if (count == 3 && GUIDesignated(items.GetArray()[1]).GetType() == ZV_BOOLEAN) {
    SetCheckFrom(GUIDesignated(items.GetArray()[1]));
    SetTextOrImage(GUIDesignated(items.GetArray()[2]));
    return;
  }
  ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
}

// ---------------------------------------------------------------- the press cycle

void GFixButton::Press(int) {}
// Press, Track and Cancel leave `pressed` alone because Release still needs the state from before
// the press.
void GFixButton::Track(int) {}
void GFixButton::Cancel() {}

void GFixButton::Release(int inside) {
  if (!inside || !isAuto || !m_hWnd) return;
  if (!IsRadioNow()) {
    ::SendMessageA(m_hWnd, BM_SETCHECK, pressed ? BST_UNCHECKED : BST_CHECKED, 0);
    return;
  }
  if (::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED) return;
  HWND parent = ::GetParent(m_hWnd);
  // The group search wraps around, so the walk ends on coming back to this button, or on null.
  for (HWND item = ::GetNextDlgGroupItem(parent, m_hWnd, FALSE); item && item != m_hWnd;
       item = ::GetNextDlgGroupItem(parent, item, FALSE)) {
    GFixButton* other = dynamic_cast<GFixButton*>(CWnd::FromHandlePermanent(item));
    if (other && other->ownerDrawn && other->isRadio && other->pressed)
      ::SendMessageA(item, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  ::SendMessageA(m_hWnd, BM_SETCHECK, BST_CHECKED, 0);
}

// ---------------------------------------------------------------- messages

LRESULT GFixButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (ownerDrawn) {
    switch (message) {
      case BM_GETCHECK:
        return pressed;
      case BM_SETCHECK:
        // Anything but BST_CHECKED unchecks, BST_INDETERMINATE included.
        SetPressed(wParam == BST_CHECKED ? 1 : 0);
        return 0;
      case WM_GETDLGCODE:
        return isRadio ? DLGC_RADIOBUTTON : DLGC_BUTTON;
      default:
        break;
    }
  }
  return GButton::WindowProc(message, wParam, lParam);
}
