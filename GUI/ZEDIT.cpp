#include "ZEDIT.h"

#include <string.h>

#include <new>

#include "GUICORE.h"
#include "Processor.h"
#include "ZelkError.h"

namespace {

// The word-break procedure's offset: the is-delimiter request sets it to
// 0, a move to 1 (after using it), so that a move right after an
// is-delimiter request starts at the position itself.
int wordBreakOffset = 1;

// The edit's own text: the whole window text.
std::string TextOf(HWND hwnd) {
  const int length = ::GetWindowTextLengthA(hwnd);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::GetWindowTextA(hwnd, &text[0], length + 1);
  text.resize(strlen(text.c_str()));
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---------------------------------------------------------------- the word break

bool ZEdit::IsWordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

void ZEdit::ResetWordBreakOffset() { wordBreakOffset = 1; }

// Positions outside the text are brought inside it: the edit asks for the
// left word at position 0 and the right word at the end, and the runs are
// read from the characters there.
int CALLBACK ZEdit::WordBreak(LPSTR text, int current, int count, int code) {
  if (!text || count <= 0) return 0;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
  auto clamp = [count](int p) { return p < 0 ? 0 : p >= count ? count - 1 : p; };
  switch (code) {
    case WB_ISDELIMITER:
      wordBreakOffset = 0;
      if (current < 0 || current >= count) return TRUE;
      return IsWordChar(at[current]) ? FALSE : TRUE;
    case WB_LEFT: {
      const int from = current - wordBreakOffset;
      wordBreakOffset = 1;
      if (from < 0) return 0;
      int p = clamp(from);
      const bool word = IsWordChar(at[p]);
      while (p > 0 && IsWordChar(at[p - 1]) == word) --p;
      return p;
    }
    case WB_RIGHT: {
      wordBreakOffset = 1;
      int p = clamp(current - 1);
      const bool word = IsWordChar(at[p]);
      while (p < count && IsWordChar(at[p]) == word) ++p;
      return p;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- life

ZEdit::ZEdit()
    : lineHeight(0),
      previousFont(0),
      createdFont(0),
      backBrush(0),
      textColor(::GetSysColor(COLOR_WINDOWTEXT)),
      backColor(::GetSysColor(COLOR_WINDOW)),
      notify(1),
      window(nullptr),
      busy(0),
      deletePending(0),
      deleteWhenIdle(0),
      ownerID(0) {
  backBrush = ::CreateSolidBrush(backColor);
}

ZEdit* ZEdit::Build(int32_t id, GWnd& owner) {
  if (!owner.m_hWnd) {
    GUI_ERROR(GUI_WINDOW_MUST_BE_OPENED, nullptr);
    return nullptr;
  }
  HWND item = ::GetDlgItem(owner.m_hWnd, id);
  if (!item) {
    GUIErrorUndefinedItem(__LINE__, __FILE__, id);
    return nullptr;
  }
  // Only an edit is taken over: the messages of the editor are the edit's.
  char className[16] = {0};
  ::GetClassNameA(item, className, sizeof className);
  if (strcmp(className, "Edit") != 0) {
    GUIErrorWrongItemType(__LINE__, __FILE__, id);
    return nullptr;
  }
  // The object on it is deleted below: it must be one of the controls
  // that own themselves.
  CWnd* before = CWnd::FromHandlePermanent(item);
  if (before && !dynamic_cast<GControl*>(before)) {
    GUIErrorWrongItemType(__LINE__, __FILE__, id);
    return nullptr;
  }
  ZEdit* edit = new (std::nothrow) ZEdit;
  if (!edit) {
    ZelkError(ERR_OUT_OF_MEMORY, __LINE__, __FILE__, nullptr);
    return nullptr;
  }
  // What the edit showed is kept: the wide-string mode and the font. The
  // font put back when the editor goes is the old edit's own font, or the
  // window's when the old edit held one of the font table (released with
  // the old edit).
  int keptMode = 2;
  bool keptFont = false;
  LOGFONTA logical{};
  HFONT restore = static_cast<HFONT>(::SendMessageA(item, WM_GETFONT, 0, 0));
  if (before) {
    if (GEdit* old = dynamic_cast<GEdit*>(before)) {
      edit->TakeSettingsOf(*old);
      keptMode = old->GetWideMode();
      HFONT font = old->GetFont() ? old->GetFont() : restore;
      keptFont = font && ::GetObjectA(font, sizeof logical, &logical) == sizeof logical;
      if (old->GetFont() && !old->IsOwnFont())
        restore = static_cast<HFONT>(::SendMessageA(owner.m_hWnd, WM_GETFONT, 0, 0));
    }
    before->UnsubclassWindow();
    ZEdit* busyEditor = dynamic_cast<ZEdit*>(before);
    if (busyEditor && busyEditor->createdFont) restore = busyEditor->previousFont;
    if (busyEditor && busyEditor->busy > 0) {
      // It is inside its own processing: it goes when that ends.
      busyEditor->deletePending = 1;
      busyEditor->deleteWhenIdle = 1;
      busyEditor->ReleaseWindow();
    } else {
      delete before;
    }
  }
  if (!edit->SubclassWindow(item)) {
    delete edit;
    GUIErrorWrongItemType(__LINE__, __FILE__, id);
    return nullptr;
  }
  edit->window = &owner;
  edit->SetWordBreakProc(&ZEdit::WordBreak);
  edit->LimitText(0);
  edit->defaultLimit = static_cast<int32_t>(edit->GetLimitText());
  owner.AddCustomControl(id, edit);
  edit->SetWideMode(keptMode);
  const int each = 4 * 4;
  edit->SetTabStops(each);
  edit->previousFont = restore;
  HFONT made = keptFont ? ::CreateFontIndirectA(&logical) : 0;
  if (made) {
    edit->createdFont = made;
    edit->SendMessage(WM_SETFONT, static_cast<WPARAM>(made), TRUE);
  } else if (restore) {
    // The old control's font may have gone with it.
    edit->SendMessage(WM_SETFONT, static_cast<WPARAM>(restore), TRUE);
  } else {
    edit->MeasureLineHeight(0);
  }
  ::InvalidateRect(item, nullptr, TRUE);
  return edit;
}

ZEdit::~ZEdit() {
  if (m_hWnd) {
    HWND edit = UnsubclassWindow();
    if (createdFont && edit) ::SendMessageA(edit, WM_SETFONT, static_cast<WPARAM>(previousFont), TRUE);
  }
  ReleaseWindow();
  if (createdFont) ::DeleteObject(createdFont);
  if (backBrush) ::DeleteObject(backBrush);
}

void ZEdit::ReleaseWindow() {
  if (window) window->RemoveCustomControl(this);
  window = nullptr;
}

void ZEdit::DeleteFromScript() {
  if (busy > 0 && m_hWnd) {
    deletePending = 1;
    return;
  }
  if (busy > 0) {
    deletePending = 1;
    deleteWhenIdle = 1;
    return;
  }
  delete this;
}

void ZEdit::JoinOwner(Variable* object) {
  JoinScriptObject(object);
  ownerID = GetObjectID();
}

bool ZEdit::HeldByOwner() const {
  Processor* processor = ownerID ? GUIProcessor() : nullptr;
  Variable* owner = processor ? processor->GetObject(ownerID) : nullptr;
  ZObject* object = owner ? owner->GetZObject() : nullptr;
  return object && object->GetAssID() == AssociationOf(this);
}

void ZEdit::PostNcDestroy() {
  ReleaseWindow();
  // The script object that built it still holds the object.
  if (!deletePending && HeldByOwner()) return;
  deletePending = 1;
  if (busy > 0) {
    deleteWhenIdle = 1;
    return;
  }
  delete this;
}

// ---------------------------------------------------------------- the script

void ZEdit::Tell(int32_t message, bool withArguments) {
  if (!notify || deletePending) return;
  Variable* object = GetZelkObject();
  Processor* processor = GUIProcessor();
  if (!object || !processor) return;
  VarRegister args[2];
  args[0] = 0;
  args[1] = 0;
  VarRegister answer;
  processor->SaveRegister();
  processor->RunMessage(answer, message, withArguments ? args : nullptr, withArguments ? 2 : 0, *object);
  processor->RestoreRegister();
}

void ZEdit::PostToParent(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return;
  if (HWND parent = ::GetParent(m_hWnd)) ::PostMessageA(parent, message, wParam, lParam);
}

void ZEdit::NotifyChange() {
  if (m_hWnd) NotifyParent(EN_CHANGE);
}

// ---------------------------------------------------------------- messages

LRESULT ZEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  ++busy;
  const LRESULT answer = Handle(message, wParam, lParam);
  --busy;
  if (busy == 0 && deleteWhenIdle) {
    delete this;
  }
  return answer;
}

LRESULT ZEdit::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      const LRESULT answer = CEdit::WindowProc(message, wParam, lParam);
      Tell(kPainted);
      return answer;
    }
    case WM_SETFONT:
      if (!wParam) return 1;
      MeasureLineHeight(static_cast<HFONT>(wParam));
      break;
    case WM_GETDLGCODE:
      // Every key is the editor's: Tab indents, Enter breaks the line and
      // Escape is the script's.
      CEdit::WindowProc(message, wParam, lParam);
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      // In a dialog the edit would move the focus on Tab, press the
      // default button on Enter and close the dialog on Escape; the
      // editor takes these keys as characters.
      if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
      break;
    case WM_KEYUP:
    case WM_LBUTTONUP: {
      const LRESULT answer = CEdit::WindowProc(message, wParam, lParam);
      Tell(kCaretMayMove);
      PostToParent(message, wParam, lParam);
      return answer;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: {
      const LRESULT answer = CEdit::WindowProc(message, wParam, lParam);
      PostToParent(message, wParam, lParam);
      return answer;
    }
    case WM_CHAR: {
      LRESULT answer = 0;
      // A read-only edit takes no editing keys either: they would change
      // its text through the selection.
      const bool readOnly = (GetStyle() & ES_READONLY) != 0;
      switch (readOnly && wParam != 27 ? 0 : wParam) {
        case '\t':
          IndentBlock(::GetKeyState(VK_SHIFT) < 0);
          NotifyChange();
          break;
        case '\r':
          Enter();
          break;
        case 25:  // Ctrl+Y
          DeleteLine(-1);
          NotifyChange();
          break;
        case 27:
          Tell(kEscapeTyped);
          return 0;
        default:
          answer = CEdit::WindowProc(message, wParam, lParam);
          break;
      }
      if (m_hWnd) Tell(kCharTyped);
      return answer;
    }
    case WM_SYSKEYDOWN:
      if (wParam == VK_BACK) ::SendMessageA(m_hWnd, EM_UNDO, 0, 0);
      return 1;
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

void ZEdit::MeasureLineHeight(HFONT font) {
  if (!m_hWnd) return;
  lineHeight = 1;
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  HGDIOBJ before = font ? ::SelectObject(dc, font) : HGDIOBJ(0);
  SIZE size{};
  if (::GetTextExtentPoint32A(dc, "W", 1, &size) && size.cy > 0) lineHeight = size.cy;
  if (before) ::SelectObject(dc, before);
  ::ReleaseDC(m_hWnd, dc);
}

// ---------------------------------------------------------------- editing

std::string ZEdit::LineText(int line) const {
  const int start = const_cast<ZEdit*>(this)->LineIndex(line);
  if (start < 0) return std::string();
  const int length = const_cast<ZEdit*>(this)->LineLength(start);
  const std::string text = TextOf(m_hWnd);
  if (start >= static_cast<int>(text.size())) return std::string();
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

void ZEdit::ReplaceRange(int start, int end, const std::string& text) {
  ChangeText([&] {
    SetSel(start, end, TRUE);
    ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
    ReplaceSel(text.c_str(), TRUE);
  });
}

void ZEdit::IndentBlock(bool outdent) {
  int s = 0, e = 0;
  GetSel(s, e);
  if (s == e) {
    ChangeText([&] { ReplaceSel("\t", TRUE); });
    return;
  }
  const int first = LineFromChar(s);
  int last = LineFromChar(e);
  if (e == LineIndex(last)) --last;
  if (first >= last && e < LineIndex(last) + LineLength(LineIndex(last))) {
    ChangeText([&] { ReplaceSel("\t", TRUE); });
    return;
  }
  for (int line = first; line <= last; ++line) {
    std::string text = LineText(line);
    if (outdent) {
      if (!text.empty() && IsBlank(text[0])) text.erase(0, 1);
    } else {
      text.insert(0, 1, '\t');
    }
    const int start = LineIndex(line);
    ReplaceRange(start, start + LineLength(start), text);
  }
  // The block stays selected, line by line; a block that ends at the
  // text's last line is selected to the end of the text, so that the next
  // Tab or Shift+Tab takes the same lines.
  const int from = LineIndex(first);
  const int to = last + 1 < GetLineCount() ? LineIndex(last + 1) : ::GetWindowTextLengthA(m_hWnd);
  SetSel(from, to, FALSE);
}

void ZEdit::Enter() {
  if (!(GetStyle() & ES_MULTILINE)) {
    CEdit::WindowProc(WM_CHAR, '\r', 1);
    return;
  }
  const int before = ::GetWindowTextLengthA(m_hWnd);
  // The line break is typed (the parent is told as for any typing), also
  // where a dialog's edit would leave Enter to the dialog.
  ReplaceSel("\r\n", TRUE);
  if (!m_hWnd || ::GetWindowTextLengthA(m_hWnd) <= before || !GetModify()) return;
  const int c = LineFromChar(-1);
  if (c < 1) return;
  // The finished line loses its trailing blanks.
  std::string previous = LineText(c - 1);
  size_t kept = previous.size();
  while (kept > 0 && IsBlank(previous[kept - 1])) --kept;
  if (kept < previous.size()) {
    const int start = LineIndex(c - 1);
    ReplaceRange(start + static_cast<int>(kept), start + static_cast<int>(previous.size()), std::string());
  }
  previous.resize(kept);
  // Its indentation replaces the blanks (and characters 26) at the start
  // of the new line.
  size_t indent = 0;
  while (indent < previous.size() && IsBlank(previous[indent])) ++indent;
  const std::string current = LineText(c);
  size_t old = 0;
  while (old < current.size() && (IsBlank(current[old]) || current[old] == 26)) ++old;
  const int start = LineIndex(c);
  if (old > 0 || indent > 0) ReplaceRange(start, start + static_cast<int>(old), previous.substr(0, indent));
  SetSel(start + static_cast<int>(indent), start + static_cast<int>(indent), FALSE);
  if (notify) Tell(kCaretMayMove, false);
}

bool ZEdit::DeleteLine(int32_t line) {
  if (!m_hWnd) return false;
  if (line == -1) line = LineFromChar(-1);
  const int start = LineIndex(line);
  if (start < 0 || line < 0 || line >= GetLineCount()) return false;
  const int end = line + 1 < GetLineCount() ? LineIndex(line + 1) : start + LineLength(start);
  if (start == 0 && end == 0) {
    ChangeText([&] { ::SetWindowTextA(m_hWnd, ""); });
    return true;
  }
  DeleteSubText(start, end);
  return true;
}

void ZEdit::DeleteSubText(int32_t start, int32_t end) {
  if (!m_hWnd) return;
  ChangeText([&] {
    SetSel(start, end, FALSE);
    ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
    int s = 0, e = 0;
    GetSel(s, e);
    if (s != e) Clear();
  });
}

bool ZEdit::DeleteSelection() {
  if (!m_hWnd) return false;
  int s = 0, e = 0;
  GetSel(s, e);
  if (s == e) return false;
  ChangeText([&] { Clear(); });
  return true;
}

bool ZEdit::GetSubText(int32_t start, int32_t end, std::string& text) const {
  if (end < start || !m_hWnd) return false;
  const std::string all = TextOf(m_hWnd);
  const int32_t length = static_cast<int32_t>(all.size());
  if (start < 0) start = 0;
  if (end > length) end = length;
  text = start < end ? all.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)) : std::string();
  return true;
}

bool ZEdit::GetRectOfLine(int32_t line, RECT& rect) {
  rect = RECT{0, 0, 0, 0};
  if (lineHeight == 0) return false;
  if (!m_hWnd) return true;
  RECT format{};
  GetRect(&format);
  const int firstVisible = GetFirstVisibleLine();
  if (line < firstVisible || line >= GetLineCount()) return true;
  const int top = format.top + (line - firstVisible) * lineHeight;
  if (top >= format.bottom) return true;
  rect.left = format.left;
  rect.right = format.right;
  rect.top = top;
  rect.bottom = top + lineHeight;
  return true;
}

bool ZEdit::SetFont(const char* face, double size, int style, COLORREF color, int charSet) {
  if (!m_hWnd) return false;
  LOGFONTA logical{};
  HDC dc = ::GetDC(m_hWnd);
  const int perInch = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ::ReleaseDC(m_hWnd, dc);
  logical.lfHeight = -::MulDiv(static_cast<int>(size), perInch, 72);
  logical.lfWeight = (style & 1) ? FW_BOLD : FW_DONTCARE;
  logical.lfItalic = (style & 2) ? 1 : 0;
  logical.lfUnderline = (style & 4) ? 1 : 0;
  logical.lfStrikeOut = (style & 8) ? 1 : 0;
  logical.lfCharSet = static_cast<BYTE>(charSet);
  strncpy(logical.lfFaceName, face ? face : "", sizeof logical.lfFaceName - 1);
  HFONT made = ::CreateFontIndirectA(&logical);
  if (!made) return false;
  textColor = color;
  if (!createdFont) previousFont = static_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  HFONT replaced = createdFont;
  createdFont = made;
  if (HDC probe = ::GetDC(m_hWnd)) {
    HGDIOBJ before = ::SelectObject(probe, made);
    ::SelectObject(probe, before);
    ::ReleaseDC(m_hWnd, probe);
  }
  ::SendMessageA(m_hWnd, WM_SETFONT, static_cast<WPARAM>(made), TRUE);
  // The font made before is shown no more.
  if (replaced) ::DeleteObject(replaced);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return true;
}

void ZEdit::SetBgColor(COLORREF color) {
  backColor = color;
  HBRUSH made = ::CreateSolidBrush(color);
  if (made) {
    if (backBrush) ::DeleteObject(backBrush);
    backBrush = made;
  }
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

HBRUSH ZEdit::SetItemColours(HDC dc) {
  ::SetTextColor(dc, textColor);
  ::SetBkColor(dc, backColor);
  return backBrush;
}
