// The table's in-place editing: when an editor opens on the caret cell and
// which one, where it stands, the keys the editors take, how an edit ends
// and stores its text, and the notifications the table sends its parent.
//
// Every edit ends in the editor's loss of the focus: closing hides the
// editor, the focus goes back to the table, and the handler of that loss
// stores the text (or, after Esc, does not) and tells the script.
#include <algorithm>

#include "GUICORE.h"
#include "Processor.h"
#include "TABLE.h"

namespace {

// Notify sends this to the table's own window just before telling the parent, with its two numbers
// in wParam and lParam: a line and a column, or -1 where one does not apply.
constexpr UINT kNotifyPositionMessage = WM_USER + 10;

bool AltArrow(UINT message, WPARAM wParam, LPARAM lParam) {
  // Bit 29 of lParam is set while Alt is held down. WM_SYSKEYDOWN also arrives without it when no
  // window has the keyboard focus, and that must not move the edit.
  if (message != WM_SYSKEYDOWN || !(lParam & (1 << 29))) return false;
  return wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN;
}

// The characters an editor drops instead of beeping.
bool DroppedChar(UINT message, WPARAM wParam, bool tab) {
  // The key has already been dealt with as WM_KEYDOWN; this is the character that follows it. The
  // combo box and its field pass tab as false, so a tab character goes on to their default
  // handling.
  return message == WM_CHAR && (wParam == '\r' || wParam == 27 || (tab && wParam == '\t'));
}

// Hides without moving the focus: the editors hide while they lose it,
// when the focus is already on its way elsewhere.
void HideQuietly(HWND window) {
  if (window && ::IsWindowVisible(window))
    ::SetWindowPos(window, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string WindowText(HWND window) {
  const int n = window ? ::GetWindowTextLengthA(window) : 0;
  if (n <= 0) return std::string();
  // The extra byte is for the terminating zero, which the length does not count. The copy may come
  // out shorter than announced, so the result is cut to what was copied: for "abc" n is 3, the
  // buffer 4 and the text 3.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  const int copied = ::GetWindowTextA(window, &text[0], n + 1);
  text.resize(static_cast<size_t>(std::max(0, copied)));
  return text;
}

}  // namespace

// ---------------------------------------------------------------- the table's side

bool GTable::IsEditorWindow(HWND window) const {
  // An editor not created yet has a null handle, so without this test a null window would pass for
  // an editor.
  if (!window) return false;
  return window == Edit.m_hWnd || window == Combo.m_hWnd || (Combo.Field.m_hWnd && window == Combo.Field.m_hWnd);
}

// The column's flags are only the starting point: the joined script objects may override the
// read-only one, and for a combo column they supply the items. A combo column without items falls
// back to the plain edit. Script runs twice in here, so the window and the caret cell are checked
// again after each round, before the entry or the editors are touched.
void GTable::OpenEditor() {
  if (!m_hWnd || !IsCell(CaretLine, CaretColumn)) return;
  int32_t state = ColumnState(CaretColumn);
  Variable objects;
  GetScriptObjects(objects);
  Processor* processor = GUIProcessor();
  const int32_t joined = objects.GetType() == ZV_VECTOR ? objects.GetDim() : 0;
  auto ask = [&](const char* method, Variable& object, VarRegister& answer) {
    VarRegister args[2];
    args[0] = static_cast<int>(CaretLine);
    args[1] = static_cast<int>(CaretColumn);
    // A failed call counts as an empty answer, which both loops below skip, so an object without
    // the method has no say.
    if (processor->RunMethod(answer, method, args, 2, object) != 0) answer.Clear();
  };
  for (int32_t i = 0; processor && i < joined; ++i) {
    VarRegister answer;
    ask("IsItemReadOnly", objects.GetArray()[i], answer);
    Variable& value = GUIDesignated(answer.GetVar());
    // The first object with an answer decides and the rest are not asked. Its answer works both
    // ways: zero unlocks a column whose own flags say read-only.
    if (value.GetType() == ZV_EMPTY) continue;
    if (value.GetLongNumb())
      state |= kColumnReadOnly;
    else
      state &= ~kColumnReadOnly;
    break;
  }
  // The script may have changed the table meanwhile.
  if (!m_hWnd || !IsCell(CaretLine, CaretColumn)) return;
  const std::string text = GTableText(Entry(CaretLine, CaretColumn)->GetArray()[kEntryText]);
  const bool locked = (state & (kColumnReadOnly | kColumnInactive)) != 0;
  if (state & kColumnCombo) {
    Variable items;
    items.Init(ZV_VECTOR, 0);
    for (int32_t i = 0; processor && i < joined; ++i) {
      VarRegister answer;
      ask("OnComboBoxItems", objects.GetArray()[i], answer);
      Variable& value = GUIDesignated(answer.GetVar());
      if (value.GetType() == ZV_EMPTY) continue;
      // Unlike the read-only question, the items of all the objects are joined in order. A vector
      // is spread into its elements: answers of {"a", "b"} and then "c" give three items.
      if (value.GetType() == ZV_VECTOR) {
        for (int32_t k = 0; k < value.GetDim(); ++k) {
          Variable copy;
          copy = GUIDesignated(value.GetArray()[k]);
          items.vMoveAppend(copy);
        }
      } else {
        Variable copy;
        copy = value;
        items.vMoveAppend(copy);
      }
    }
    if (!m_hWnd || !IsCell(CaretLine, CaretColumn)) return;
    if (items.GetDim() == 0) {
      if (locked) return;
      PlaceEditors();
      Edit.Open(text.c_str());
    } else {
      PlaceEditors();
      // Read-only does not bar a combo that has items: it opens as a list to pick from, with no
      // free typing.
      Combo.Open((state & kColumnReadOnly) != 0, items, text.c_str());
    }
  } else {
    if (locked) return;
    PlaceEditors();
    Edit.Open(text.c_str());
  }
  Notify(kNotifyEditOpened, CaretLine, CaretColumn);
}

void GTable::PlaceEditors() {
  if (!m_hWnd) return;
  RECT r = GetTextRect(CaretLine, CaretColumn);
  ::InflateRect(&r, 1, 1);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // A caret cell out of view keeps its editor, out of sight.
  if (!(r.left < r.right && HeaderHeight() <= r.top && r.top < client.bottom)) r = {-10, -10, 0, 0};
  // The editor covers the text rectangle grown by one pixel on each side, so an image in the cell
  // stays uncovered.
  if (Edit.m_hWnd) Edit.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  // The height of a combo box includes its dropped list, hence the ten extra lines; the closed box
  // does not take that room.
  if (Combo.m_hWnd)
    Combo.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top + 10 * LineHeight, TRUE);
}

void GTable::CloseEditor() {
  // Each call does nothing when its editor is hidden, so this can be called whether or not an edit
  // is open. The text is stored before it returns if the editor had the focus.
  Edit.Hide();
  Combo.Close();
}

// Runs from the editors' loss of the focus and writes to the caret cell. The caret must therefore
// still stand on the edited cell, and whoever moves it has to close the editor first.
void GTable::OnEditDone(HWND gets, bool accepted, const std::string& text) {
  if (!accepted) {
    Notify(kNotifyEditCancelled, CaretLine, CaretColumn);
    return;
  }
  // The cell may be gone by the time the edit ends; then there is nothing to store, though the
  // notification is still sent.
  if (Variable* entry = Entry(CaretLine, CaretColumn)) {
    Variable& slot = entry->GetArray()[kEntryText];
    slot.Clear();
    slot = text.c_str();
    InvalidateCells(CaretLine, CaretColumn, CaretLine + 1, CaretColumn + 1);
  }
  Notify(kNotifyEditStored, CaretLine, CaretColumn);
  // Focus that returns to the table has not left it. Any other receiver, including none, counts as
  // leaving, and -1, -1 says that no cell is meant.
  if (gets != m_hWnd) Notify(kNotifyFocusOut, -1, -1);
}

void GTable::EditMoveKey(UINT vk) {
  switch (vk) {
    case VK_LEFT:
      // The last argument gives GoTo the sideways direction, -1 or +1, and is 0 for a move between
      // lines. At the table's edge the key does nothing and the edit stays open.
      if (CaretColumn > 0) EditMove(CaretLine, CaretColumn - 1, -1);
      break;
    case VK_UP:
      if (CaretLine > 0) EditMove(CaretLine - 1, CaretColumn, 0);
      break;
    case VK_RIGHT:
      if (CaretColumn + 1 < ColumnCount()) EditMove(CaretLine, CaretColumn + 1, +1);
      break;
    case VK_DOWN:
      if (CaretLine + 1 < LineCount()) EditMove(CaretLine + 1, CaretColumn, 0);
      break;
    default:
      break;
  }
}

void GTable::EditMove(int32_t line, int32_t column, int d) {
  if (line == CaretLine && column == CaretColumn && LineCount() > 1 && ColumnCount() > 1) return;
  // Closing comes first because it stores the text at the caret, which GoTo is about to move. Both
  // can run handlers that destroy the window, so it is tested before the editor opens again, on
  // whichever cell the caret reached.
  CloseEditor();
  GoTo(line, column, IsExSelect || !IsMultiSelect ? kMoveSelect : kMoveKeep, d);
  if (!m_hWnd) return;
  EnsureVisible(CaretLine, CaretColumn);
  OpenEditor();
}

void GTable::Notify(int32_t code, int32_t first, int32_t second) {
  if (!m_hWnd) return;
  // The position goes ahead of the code, so that it is already known when the parent handles the
  // notification.
  SendMessage(kNotifyPositionMessage, static_cast<WPARAM>(first), static_cast<LPARAM>(second));
  NotifyParent(code);
}

bool GTable::GetEditText(std::string& text) const {
  HWND focus = ::GetFocus();
  if (!focus) return false;
  if (focus == Edit.m_hWnd) {
    text = WindowText(Edit.m_hWnd);
    return true;
  }
  if (focus == Combo.m_hWnd || (Combo.Field.m_hWnd && focus == Combo.Field.m_hWnd)) {
    text = Combo.CurrentText();
    return true;
  }
  return false;
}

// The commands of the editors and the position message; false for others.
bool GTable::OnEditorCommand(WPARAM wParam, LPARAM lParam) {
  const HWND from = static_cast<HWND>(lParam);
  const UINT code = HIWORD(wParam);
  if (from && from == Edit.m_hWnd) {
    // Open fills the field with SettingText set, so that loading the cell's text is not reported
    // as a change by the user.
    if (Edit.SettingText) return true;
    if (code == EN_CHANGE) Notify(kNotifyEditChanged, CaretLine, CaretColumn);
    if (code == EN_UPDATE) Notify(kNotifyEditUpdated, CaretLine, CaretColumn);
    return true;
  }
  if (!from || from != Combo.m_hWnd) return false;
  switch (code) {
    case CBN_SETFOCUS:
      // Each edit starts out as accepted; only Esc clears the flag before the box closes.
      Combo.Accept = 1;
      if (IsWindowVisible() && !Combo.IsWindowVisible()) SetFocus();
      break;
    case CBN_KILLFOCUS: {
      // CBN_KILLFOCUS does not say where the focus went. The window procedures of the box and of
      // its field note that in FocusTarget before the default handling sends this command.
      const HWND now = Combo.FocusTarget;
      // The focus still inside the box (its list or its field) ends nothing.
      if (IsEditorWindow(now)) break;
      HideQuietly(Combo.m_hWnd);
      OnEditDone(now, Combo.Accept != 0, Combo.CurrentText());
      break;
    }
    case CBN_SELCHANGE:
      // Picking from a pure list finishes the edit: the focus moves to the table, and the
      // resulting CBN_KILLFOCUS stores the choice.
      if (Combo.IsDropDownList()) SetFocus();
      break;
    case CBN_EDITCHANGE:
      Notify(kNotifyEditChanged, CaretLine, CaretColumn);
      break;
    case CBN_EDITUPDATE:
      Notify(kNotifyEditUpdated, CaretLine, CaretColumn);
      break;
    default:
      break;
  }
  return true;
}

// ---------------------------------------------------------------- the edit

void GTableEdit::Open(const char* text) {
  SettingText = 1;
  SetWindowText(text);
  SettingText = 0;
  SetSel(0, -1);
  if (Owner && Owner->Combo.m_hWnd) Owner->Combo.ShowWindow(SW_HIDE);
  // The edit must be visible before it takes the focus, since its WM_SETFOCUS handler passes the
  // focus back to the table when it finds the edit hidden.
  ShowWindow(SW_SHOW);
  SetFocus();
}

void GTableEdit::Hide() {
  if (!m_hWnd || !IsWindowVisible()) return;
  // The loss of the focus ends the edit.
  if (::GetFocus() == m_hWnd && Owner && Owner->m_hWnd) Owner->SetFocus();
  HideQuietly(m_hWnd);
}

bool GTableEdit::HookKeepsKey(UINT vk) const {
  if (vk == VK_RETURN) return true;
  const GuiKeyModifiers modifiers = {(::GetKeyState(VK_CONTROL) & 0x8000) != 0, (::GetKeyState(VK_SHIFT) & 0x8000) != 0};
  // Only a plain Tab is claimed outright; with Ctrl or Shift the code is 0 and the shared edit
  // rules decide by key and style.
  const UINT code = vk == VK_TAB && !modifiers.control && !modifiers.shift ? DLGC_WANTALLKEYS : 0;
  return KeepsKeyByEditRules(vk, modifiers, GetStyle(), code);
}

LRESULT GTableEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  GTable* table = Owner;
  if (!table) return CEdit::WindowProc(message, wParam, lParam);
  GTableHold hold(table);
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_HASSETSEL;
    case WM_KEYDOWN:
      if (wParam == VK_TAB) {
        if (table->IsInputTab) table->OnKeyDown(VK_TAB);
        return 0;
      }
      if (wParam == VK_RETURN) {
        Hide();
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        // Must be cleared before Hide, because the focus moves inside that call and WM_KILLFOCUS
        // reads the flag at once.
        Accept = 0;
        Hide();
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      if (AltArrow(message, wParam, lParam)) {
        table->EditMoveKey(static_cast<UINT>(wParam));
        return 0;
      }
      break;
    case WM_CHAR:
      if (DroppedChar(message, wParam, true)) return 0;
      break;
    case WM_SETFOCUS: {
      const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
      Accept = 1;
      if (table->IsWindowVisible() && !IsWindowVisible()) table->SetFocus();
      return result;
    }
    case WM_KILLFOCUS: {
      // The control finishes its own handling first, then hides, and only then is the text handed
      // over, so handlers of the notification find the editor already closed. wParam is the window
      // that receives the focus.
      const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
      HideQuietly(m_hWnd);
      table->OnEditDone(static_cast<HWND>(wParam), Accept != 0, WindowText(m_hWnd));
      return result;
    }
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the combo box

BOOL GTableCombo::CreateKind(DWORD style, CWnd* parent) {
  if (!Create(style, RECT{0, 0, 0, 0}, parent, 3)) return FALSE;
  // The low two bits of the style hold the kind of box. Only CBS_DROPDOWN has a child edit field
  // here, and it is subclassed so that its keys and focus changes reach GTableComboEdit.
  if ((style & 3) == CBS_DROPDOWN)
    if (HWND field = ::GetWindow(m_hWnd, GW_CHILD)) Field.SubclassWindow(field);
  return TRUE;
}

void GTableCombo::Open(bool readOnly, Variable& items, const char* text) {
  if (!m_hWnd || !Owner) return;
  // Windows does not let an existing combo box change its kind, so the box is destroyed and made
  // anew. The new one starts empty-sized and without a font, which is why the font is carried over
  // and PlaceEditors runs again. WS_VISIBLE is left out to keep it hidden until it is filled.
  if (IsDropDownList() != readOnly) {
    const DWORD style = (GetStyle() & ~static_cast<DWORD>(3) & ~static_cast<DWORD>(WS_VISIBLE)) |
                        (readOnly ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
    const HFONT font = static_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    DestroyWindow();
    CreateKind(style, Owner);
    if (!m_hWnd) return;
    if (font) SendMessage(WM_SETFONT, static_cast<WPARAM>(font), 0);
    Owner->PlaceEditors();
  }
  ResetContent();
  for (int32_t i = 0; i < items.GetDim(); ++i) {
    string_t<char> buffer;
    AddString(GetStrArg(buffer, items.GetArray()[i]));
  }
  if (!readOnly) {
    SetWindowText(text);
  } else if (text && *text) {
    // Starting at -1 searches the whole list. A text that is not among the items leaves nothing
    // selected.
    const int at = FindStringExact(-1, text);
    if (at != CB_ERR) SetCurSel(at);
  }
  SetEditSel(0, -1);
  if (Owner->Edit.m_hWnd) Owner->Edit.ShowWindow(SW_HIDE);
  ShowWindow(SW_SHOW);
  SetFocus();
  if (readOnly) ShowDropDown(TRUE);
}

void GTableCombo::Close() {
  if (!m_hWnd || !IsWindowVisible()) return;
  // The focus may be in the box, its field or its list, so it is moved without asking who has it.
  // That triggers CBN_KILLFOCUS, which stores the text and hides the box.
  if (Owner && Owner->m_hWnd) Owner->SetFocus();
  HideQuietly(m_hWnd);
}

std::string GTableCombo::CurrentText() const {
  if (!m_hWnd) return std::string();
  if (IsDropDownList()) {
    const int at = GetCurSel();
    return at == CB_ERR ? std::string() : GetLBText(at);
  }
  return WindowText(Field.m_hWnd ? Field.m_hWnd : m_hWnd);
}

LRESULT GTableCombo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  GTable* table = Owner;
  if (!table) return CComboBox::WindowProc(message, wParam, lParam);
  GTableHold hold(table);
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_KILLFOCUS:
      FocusTarget = static_cast<HWND>(wParam);
      break;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        // While the list is down, Enter and Esc only close it; a second press ends the edit.
        if (GetDroppedState()) {
          ShowDropDown(FALSE);
        } else {
          if (wParam == VK_ESCAPE) Accept = 0;
          Close();
        }
        return 0;
      }
      if ((wParam == VK_UP || wParam == VK_DOWN) && !GetDroppedState()) {
        ShowDropDown(TRUE);
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      if (AltArrow(message, wParam, lParam)) {
        table->EditMoveKey(static_cast<UINT>(wParam));
        return 0;
      }
      break;
    case WM_CHAR:
      if (DroppedChar(message, wParam, false)) return 0;
      break;
    default:
      break;
  }
  return CComboBox::WindowProc(message, wParam, lParam);
}

LRESULT GTableComboEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  GTable* table = Owner;
  if (!table || !table->Combo.m_hWnd) return CEdit::WindowProc(message, wParam, lParam);
  GTableHold hold(table);
  GTableCombo& box = table->Combo;
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_KILLFOCUS:
      box.FocusTarget = static_cast<HWND>(wParam);
      break;
    case WM_KEYDOWN:
      // With the list down the arrows stay with the field's default handling, which walks the
      // list. Otherwise these keys go to the box, so that opening the list and ending the edit are
      // decided in one place.
      if ((wParam == VK_UP || wParam == VK_DOWN) && box.GetDroppedState()) break;
      if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_RETURN || wParam == VK_ESCAPE)
        return box.SendMessage(message, wParam, lParam);
      break;
    case WM_SYSKEYDOWN:
      if (AltArrow(message, wParam, lParam)) {
        table->EditMoveKey(static_cast<UINT>(wParam));
        return 0;
      }
      break;
    case WM_CHAR:
      if (DroppedChar(message, wParam, false)) return 0;
      break;
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}
