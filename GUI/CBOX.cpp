/*
 * Wraps the system combo box as a control that item descriptions and dialog templates can create.
 * A description supplies the window style and the override flag, then the items and the text once
 * the window exists, and GetRsc writes the state back. The kind of box, read from the live window
 * style, decides whether a text goes into the edit field or has to name an item. Typed characters
 * and selection changes pass through the message handlers at the end, which adjust the edit text
 * before the standard handling goes on.
 */
#include "CBOX.h"

#include <vector>

#include "GUICORE.h"
#include "WndItems.h"
#include "ZelkError.h"
#include "platform/ctlcombo.h"

namespace {

const ListMessages kComboBoxMessages = {CB_ADDSTRING,  CB_INSERTSTRING, CB_DELETESTRING, CB_GETCOUNT,
                                        CB_GETLBTEXT,  CB_GETLBTEXTLEN, CB_RESETCONTENT, CB_FINDSTRINGEXACT};

// The low style bits hold the kind: 1 is simple, 2 is drop-down with an edit field, 3 is a
// drop-down list without one. Kind gives 0 when there is no window.
const DWORD kKindMask = 0x000f;

// Registered when the extension is linked: combo-box descriptions and the
// combo boxes of dialog templates become GComboBox controls.
struct ComboBoxRegistration {
  ComboBoxRegistration() {
    RegisterItemMaker("FrmComboBox", GComboBox::Make);
    RegisterTemplateControlMaker("ComboBox", ButtonTypes::kAny, GComboBox::Make);
  }
} registration;

}  // namespace

GComboBox::GComboBox() : GListControl(kComboBoxMessages), override_(0), textLimit(0) { SetWnd(this); }

GComboBox::~GComboBox() { UnsubclassWnd(); }

GControl* GComboBox::Make() { return new GComboBox; }

// The number has to be the address of a live CWnd part, because the cast back starts from CWnd and
// dynamic_cast reads the object. A window of another class gives null.
GComboBox* GComboBox::FromAssociation(int32_t association) {
  if (association == 0 || association == kGoneControl) return nullptr;
  return dynamic_cast<GComboBox*>(reinterpret_cast<CWnd*>(static_cast<uintptr_t>(static_cast<uint32_t>(association))));
}

// Make allocates the object with new and it dies here with its window, so pointers to it must not
// be used after the window is destroyed.
void GComboBox::PostNcDestroy() { delete this; }

int GComboBox::Kind() const { return m_hWnd ? static_cast<int>(GetStyle() & kKindMask) : 0; }

std::string GComboBox::WindowText() const {
  if (!m_hWnd) return std::string();
  const int length = ::GetWindowTextLengthA(m_hWnd);
  // One byte more than the length, for the terminating zero; an empty text still gets a buffer of
  // one byte.
  std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
  ::GetWindowTextA(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data());
}

// ---------------------------------------------------------------- slots

const char* GComboBox::GetWndClassName() { return "ComboBox"; }

const char* GComboBox::GetFrmClassName() { return "FrmComboBox"; }

// Overriding is no window style, so the flag is kept in the object and GetRsc reads it from there.
void GComboBox::SetRsc(Variable& description) {
  GControl::SetRsc(description);
  override_ = ListReadFlag(description, "IsOverride") ? 1 : 0;
}

// The text is set by InitFromRsc: for a drop-down list it names an item.
const char* GComboBox::GetRscText(string_t<char>&, Variable&) { return nullptr; }

DWORD GComboBox::GetRscStyle(Variable& description) {
  // CBS_NOINTEGRALHEIGHT keeps the list at the height asked for instead of shrinking it to whole
  // items.
  DWORD style = GControl::GetRscStyle(description) | CBS_NOINTEGRALHEIGHT;
  // IsReadOnly counts only together with IsDropDown: a description with IsDropDown 0 and
  // IsReadOnly 1 makes a simple box, and GetRsc then reports IsReadOnly as 0.
  if (!ListReadFlag(description, "IsDropDown"))
    style |= CBS_SIMPLE;
  else if (ListReadFlag(description, "IsReadOnly"))
    style |= CBS_DROPDOWNLIST;
  else
    style |= CBS_DROPDOWN;
  if (ListReadFlag(description, "IsAutoHScroll")) style |= CBS_AUTOHSCROLL;
  if (ListReadFlag(description, "IsSorted")) style |= CBS_SORT;
  if (ListReadFlag(description, "HasVScroll")) style |= WS_VSCROLL;
  if (ListReadFlag(description, "HasHScroll")) style |= WS_HSCROLL;
  return style;
}

void GComboBox::InitFromRsc(Variable& description) {
  InitHorzExtent();
  // The items go in before the text is handled, since for kind 3 the text is looked up among them.
  Variable* items = GUIMember(description, "Items");
  if (items && GUIDesignated(*items).GetType() == ZV_VECTOR) Add(*items);
  Variable* text = GUIMember(description, "Text");
  if (!text || GUIDesignated(*text).GetType() == ZV_EMPTY) return;
  if (Kind() == 3) {
    // A text that names no item leaves the box without a selection and raises no error here,
    // unlike SetText.
    const int32_t index = Find(*text);
    if (index >= 0) SetSel(index);
    return;
  }
  string_t<char> buffer;
  const char* got = GetStrArg(buffer, *text);
  ::SetWindowTextA(m_hWnd, got ? got : "");
}

void GComboBox::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  if (!m_hWnd) return;
  const int kind = Kind();
  if (kind == 2 || kind == 3) {
    // The description keeps the height of the open list.
    RECT dropped = {0, 0, 0, 0};
    Send(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // The rectangle comes in screen coordinates, so its lower corner is converted to the client
    // area of the parent before it is stored.
    POINT corner = {dropped.left, dropped.bottom};
    ::ScreenToClient(::GetParent(m_hWnd), &corner);
    if (Variable* field = GUIMember(description, "bottom")) *field = static_cast<int32_t>(corner.y);
  }
  GetWndText(description);
  if (kind < 1 || kind > 3) {
    ZelkError(ERR_INNER_ERROR, __LINE__, __FILE__, nullptr);
  } else {
    ListWriteFlag(description, "IsDropDown", kind != 1);
    ListWriteFlag(description, "IsReadOnly", kind == 3);
  }
  ListWriteFlag(description, "IsOverride", override_ != 0);
  const DWORD style = GetStyle();
  ListWriteFlag(description, "IsAutoHScroll", (style & CBS_AUTOHSCROLL) != 0);
  if (Variable* field = GUIMember(description, "Items")) {
    const int32_t count = GetCount();
    Variable items;
    if (ListMakeVector(items, count))
      for (int32_t i = 0; i < count; ++i) StoreText(items.GetArray()[i], ItemText(i).c_str());
    field->Clear();
    field->Move(items);
  }
  ListWriteFlag(description, "IsSorted", (style & CBS_SORT) != 0);
  ListWriteFlag(description, "HasVScroll", (style & WS_VSCROLL) != 0);
  ListWriteFlag(description, "HasHScroll", (style & WS_HSCROLL) != 0);
}

void GComboBox::GetValue(Variable& result) { GetSel(result); }

// Takes a vector of two or three elements: items, a selection, or items followed by a selection.
// The first element is not examined. With {x, {"a", "b"}, 1} the list is replaced and the item at
// index 1 is selected; a text in the last place goes to SetText instead. The shape is settled
// before Reset, so a value that does not fit reports the error and leaves the list intact.
void GComboBox::SetValue(Variable& value) {
  Variable& target = GUIDesignated(value);
  const int32_t n = target.GetType() == ZV_VECTOR ? target.GetDim() : 0;
  Variable* element = n ? target.GetArray() : nullptr;
  const bool vectorFirst = n >= 2 && GUIDesignated(element[1]).GetType() == ZV_VECTOR;
  Variable* last = n >= 2 ? &element[n - 1] : nullptr;
  const bool lastNumber = last && GUIDesignated(*last).IsNumber();
  const bool lastText = last && !lastNumber && IsTextArg(GUIDesignated(*last));
  if (n == 2 && vectorFirst) {
    Reset();
    Add(element[1]);
  } else if (n == 2 && (lastNumber || lastText)) {
    if (lastNumber)
      SetSel(GUIDesignated(*last).GetLongNumb());
    else
      SetText(*last);
  } else if (n == 3 && vectorFirst && (lastNumber || lastText)) {
    Reset();
    Add(element[1]);
    if (lastNumber)
      SetSel(GUIDesignated(*last).GetLongNumb());
    else
      SetText(*last);
  } else {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
  }
}

void GComboBox::SetHorzExtent(int32_t pixels) { Send(CB_SETHORIZONTALEXTENT, static_cast<WPARAM>(pixels)); }

// ---------------------------------------------------------------- text

void GComboBox::GetText(Variable& result) { StoreText(result, WindowText().c_str()); }

void GComboBox::SetText(Variable& text) {
  // A drop-down list can only show one of its items. An empty text therefore clears the selection,
  // and an unknown one is an error that keeps the current selection.
  if (Kind() == 3) {
    string_t<char> buffer;
    const char* got = GetStrArg(buffer, text);
    if (!got || !*got) {
      SetSel(-1);
      return;
    }
    const int32_t index = Find(text);
    if (index < 0) {
      GUI_ERROR(GUI_UNDEFINED_LBOX_ITEM, nullptr);
      return;
    }
    SetSel(index);
    return;
  }
  string_t<char> buffer;
  const char* got = GetStrArg(buffer, text);
  ::SetWindowTextA(m_hWnd, got ? got : "");
}

void GComboBox::GetTextSel(Variable& result) {
  result.Clear();
  // The answer packs the start into the low word and the end into the high word.
  const LRESULT selection = Send(CB_GETEDITSEL);
  if (selection == static_cast<LRESULT>(CB_ERR) || !ListMakeVector(result, 2)) {
    result.Clear();
    return;
  }
  result.GetArray()[0] = static_cast<int32_t>(LOWORD(selection));
  result.GetArray()[1] = static_cast<int32_t>(HIWORD(selection));
}

void GComboBox::SetTextSel(int32_t start, int32_t end) { Send(CB_SETEDITSEL, 0, MAKELPARAM(start, end)); }

void GComboBox::LimitText(int32_t limit) {
  // The limit is remembered only when the control accepts it; OverwriteBeforeChar uses it to tell
  // when the field is full, and 0 there means no limit to observe.
  if (Send(CB_LIMITTEXT, static_cast<WPARAM>(limit)) == TRUE) textLimit = limit;
}

// ---------------------------------------------------------------- items

void GComboBox::SetStr(Variable& text, int32_t index) {
  if (index < 0 || index >= GetCount()) {
    GUI_ERROR(GUI_OUT_OF_LBOX, nullptr);
    return;
  }
  string_t<char> buffer;
  const char* got = GetStrArg(buffer, text);
  Variable replacement;
  replacement = got ? got : "";
  // Combo boxes have no message that changes an item's text, so the item is removed and inserted
  // again. Whether it was selected has to be asked first, because deleting the current item drops
  // the selection.
  const bool selected = Send(CB_GETCURSEL) == static_cast<LRESULT>(index);
  if (!Remove(index)) return;
  // The count is taken after the removal: with three items and index 2, two are left, so -1 is
  // passed instead of an index past the last item.
  if (Insert(replacement, index < GetCount() ? index : -1) < 0 || !selected) return;
  Send(CB_SETCURSEL, static_cast<WPARAM>(index));
}

void GComboBox::RemoveStr(Variable& text) {
  const int32_t index = Find(text);
  if (index < 0) {
    GUI_ERROR(GUI_UNDEFINED_LBOX_ITEM, nullptr);
    return;
  }
  Remove(index);
}

int32_t GComboBox::Find(Variable& text) {
  string_t<char> buffer;
  const char* got = GetStrArg(buffer, text);
  // An empty text is matched by length and gives the first item of length 0. If there is none,
  // FindExact decides.
  if (!got || !*got) {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i)
      if (Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(i)) == 0) return i;
  }
  return FindExact(text);
}

void GComboBox::GetSel(Variable& result) {
  result.Clear();
  const LRESULT current = Send(CB_GETCURSEL);
  // With nothing selected the answer is negative and the result stays empty.
  if (current >= 0) result = static_cast<int32_t>(current);
}

// An index that is no item is refused before anything changes: the
// control itself would drop the selection it has.
void GComboBox::SetSel(int32_t index) {
  // Index -1 is allowed and clears the selection.
  if (index != -1 && (index < 0 || index >= GetCount())) {
    GUI_ERROR(GUI_OUT_OF_LBOX, nullptr);
    return;
  }
  Send(CB_SETCURSEL, static_cast<WPARAM>(index));
}

void GComboBox::GetStrSel(Variable& result) {
  result.Clear();
  const LRESULT current = Send(CB_GETCURSEL);
  if (current >= 0) StoreText(result, ItemText(static_cast<int32_t>(current)).c_str());
}

void GComboBox::SetStrSel(Variable& text) {
  const int32_t index = Find(text);
  if (index < 0) {
    GUI_ERROR(GUI_UNDEFINED_LBOX_ITEM, nullptr);
    return;
  }
  SetSel(index);
}

void GComboBox::DropDown(bool show) { Send(CB_SHOWDROPDOWN, show ? TRUE : FALSE); }

// ---------------------------------------------------------------- messages

void GComboBox::OverwriteBeforeChar(UINT character) {
  // Makes room for the character the edit field is about to insert by erasing the one it replaces.
  // With "abcd" and the caret at 1 the text becomes "acd", and typing x then gives "axcd".
  // Backspace inserts nothing, and kind 3 has no edit field.
  if (!override_ || character == VK_BACK || Kind() == 3) return;
  const LRESULT selection = Send(CB_GETEDITSEL);
  if (selection == static_cast<LRESULT>(CB_ERR)) return;
  const int caret = LOWORD(selection);
  // A selected range is replaced by the edit field itself, so nothing is erased beforehand.
  if (caret != HIWORD(selection)) return;
  std::string text = WindowText();
  // With a limit of 4, the text "abcd" and the caret at 4, the d is erased, so that a typed x is
  // accepted and gives "abcx".
  if (textLimit != 0 && caret >= textLimit) {
    // The text is full: the last character is the one replaced.
    if (caret < 1 || caret > static_cast<int>(text.size())) return;
    text.erase(static_cast<size_t>(caret - 1), 1);
  } else if (caret < static_cast<int>(text.size())) {
    text.erase(static_cast<size_t>(caret), 1);
  } else {
    return;
  }
  ::SetWindowTextA(m_hWnd, text.c_str());
  // Setting the window text moves the caret to the start, so it is put back where the character
  // belongs.
  Send(CB_SETEDITSEL, 0, MAKELPARAM(caret, caret));
}

LRESULT GComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      // The message hook sends the characters typed into the edit field
      // here before the edit field gets them; the edit field inserts them.
      if (Kind() == 3) break;
      return GUIGuardMessage(
          [&]() -> LRESULT {
            OverwriteBeforeChar(static_cast<UINT>(wParam));
            return 0;
          },
          0);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      // Asked as the combo box itself, so that the parent answers with the
      // colours of the combo box's description.
      HWND parent = ::GetParent(m_hWnd);
      if (!parent) break;
      // Static parts are asked about as list boxes, so the parent sees only two of the three
      // messages. The device context in wParam is still that of the part being painted.
      const UINT asked = message == WM_CTLCOLOREDIT ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX;
      return ::SendMessageA(parent, asked, wParam, static_cast<LPARAM>(m_hWnd));
    }
    default:
      break;
  }
  return CComboBox::WindowProc(message, wParam, lParam);
}

BOOL GComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
    const int kind = Kind();
    // The system sends CBN_SELCHANGE before it updates the edit field. The chosen text is written
    // first, so that code handling the notification further on already reads the new text. Kind 3
    // has no edit field to update.
    if (kind == 1 || kind == 2) {
      Variable chosen;
      GetStrSel(chosen);
      if (chosen.GetType() != ZV_EMPTY) SetText(chosen);
    }
  }
  return CComboBox::OnChildNotify(message, wParam, lParam, result);
}
