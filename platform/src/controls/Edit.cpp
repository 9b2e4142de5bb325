// The edit control's window procedure: messages, keys, the mouse, the
// clipboard and painting over the text model of EditText.
//
// Each window keeps its state in an EditState whose address sits in the
// window's first extra bytes; it is made at WM_NCCREATE and freed at
// WM_NCDESTROY. Painting asks the parent for colours (WM_CTLCOLOREDIT, or
// WM_CTLCOLORSTATIC for a read-only or disabled edit); without an answer the
// system colours are used.
#include <windows.h>

#include <algorithm>
#include <string>

#include "controls/EditText.h"
#include "controls/ControlState.h"
#include "controls/TextFont.h"
#include "controls/StandardControls.h"
#include "platform/ctledit.h"

namespace zk::controls {
namespace {

// The model holds text, selection and line layout; the other fields are the view over it.
// CharWidth and LineHeight are cached from Font, so a font change has to go through Measure and
// then Relayout before anything is drawn or hit-tested.
struct EditState : HeldState {
  EditText Model;
  HFONT Font = 0;
  int CharWidth = 6;
  int LineHeight = 13;
  // Counted in bytes of text, with a CR LF pair as two. InsertText and EM_REPLACESEL enforce it;
  // WM_CREATE and WM_SETTEXT do not, so the text may already be longer than the limit.
  int Limit = ZK_EDIT_DEFAULT_LIMIT;
  bool Modified = false;
  char PasswordChar = '*';
  int FirstLine = 0;        // multi-line: the first line shown
  int XOffset = 0;          // pixels scrolled to the left
  bool FormatSet = false;   // EM_SETRECT gave the formatting rectangle
  RECT Format = {0, 0, 0, 0};
  // Both margins are ignored while FormatSet is true.
  int LeftMargin = 1;
  int RightMargin = 1;
  std::vector<int> TabStops;  // dialog units as given by EM_SETTABSTOPS
  // Null selects the built-in word rules of SelectWordAt and the model.
  EDITWORDBREAKPROCA WordBreak = nullptr;
  bool Focused = false;
  bool Selecting = false;   // the left button is down in the edit
  // A dialog manager asked for the dialog code with a message: Tab, Enter
  // and Escape that reach a multi-line edit act on the dialog.
  bool DialogMode = false;
};

DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }
bool Multiline(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }
// A multi-line edit wraps unless it can scroll sideways. Relayout, ScrollCaret and Scroll all
// depend on this, and a wrapping edit keeps XOffset at 0.
bool Wraps(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  return (style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
}
bool ReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }
// ES_PASSWORD has no effect on a multi-line edit.
bool Password(HWND hwnd) { return !Multiline(hwnd) && (StyleOf(hwnd) & ES_PASSWORD); }

// The message is sent, not posted, so the parent's handler runs before this returns and may change
// the text or the selection. Callers finish updating their state first.
void Notify(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), (LPARAM)hwnd);
}

// A rectangle from EM_SETRECT is returned exactly as given. Otherwise it is the client area less
// the margins, and the right edge is held at the left one so the width cannot go negative.
RECT FormatRect(HWND hwnd, const EditState& s) {
  if (s.FormatSet) return s.Format;
  RECT r;
  GetClientRect(hwnd, &r);
  r.left += s.LeftMargin;
  r.right -= s.RightMargin;
  if (r.right < r.left) r.right = r.left;
  return r;
}

// Counts whole lines, so a partly visible last line is left out: 100 pixels at 13 per line give 7.
// The minimum of 1 keeps page scrolling moving in a very low window.
int VisibleLines(HWND hwnd, const EditState& s) {
  RECT r = FormatRect(hwnd, s);
  int n = (r.bottom - r.top) / std::max(1, s.LineHeight);
  return std::max(1, n);
}

void Measure(HWND hwnd, EditState& s) {
  FontCell cell = MeasureFont(hwnd, s.Font);
  s.CharWidth = cell.CharWidth;
  s.LineHeight = cell.Height;
}

// Rebuilds the line table from the text, the font cell and the formatting rectangle. It has to run
// after a change to any of these or to the tab stops, before a position is turned into a line or a
// point.
void Relayout(HWND hwnd, EditState& s) {
  EditMetrics m;
  m.CharWidth = s.CharWidth;
  m.Multiline = Multiline(hwnd);
  RECT r = FormatRect(hwnd, s);
  // Zero is the value for an edit that does not wrap, so a wrapping edit with no width passes 1
  // instead.
  m.WrapWidth = Wraps(hwnd) ? std::max(1, (int)(r.right - r.left)) : 0;
  // Tab stops are dialog units: four to the average character.
  m.DefaultTab = 32 * s.CharWidth / 4;
  // With a character width of 6, a stop at 16 units lies at 16 * 6 / 4 = 24 pixels; the default of
  // 32 units gives 48.
  for (int du : s.TabStops) m.TabStops.push_back(du * s.CharWidth / 4);
  s.Model.Layout(m);
  // The new layout may have fewer lines than before, and FirstLine must stay a valid index for
  // Paint.
  s.FirstLine = std::min(s.FirstLine, std::max(0, s.Model.LineCount() - 1));
}

// x of a line's first character in client coordinates.
int LineOrigin(HWND hwnd, const EditState& s, int line) {
  // Alignment applies only to a line narrower than the rectangle. With a width of 100 and 40 used,
  // centring shifts by 30 and right alignment by 60; a wider line starts at the left edge so that
  // scrolling can reach its beginning.
  RECT r = FormatRect(hwnd, s);
  int width = r.right - r.left, used = s.Model.LineWidth(line);
  int shift = 0;
  DWORD style = StyleOf(hwnd);
  if (used < width) {
    if (style & ES_CENTER) shift = (width - used) / 2;
    else if (style & ES_RIGHT) shift = width - used;
  }
  return r.left + shift - s.XOffset;
}

// Gives the top left corner of the character in client coordinates. Lines above FirstLine get a y
// above the rectangle, so the result may lie outside the window.
POINT PointOf(HWND hwnd, const EditState& s, int position) {
  int line = s.Model.LineOf(position);
  RECT r = FormatRect(hwnd, s);
  return POINT{LineOrigin(hwnd, s, line) + s.Model.XOf(line, position),
               (LONG)(r.top + (line - s.FirstLine) * s.LineHeight)};
}

int PositionAt(HWND hwnd, const EditState& s, POINT pt) {
  RECT r = FormatRect(hwnd, s);
  // Division truncates towards zero, so a point 5 pixels above the rectangle would still land on
  // FirstLine. The explicit -1 picks the line before it, which lets a drag above the edit scroll
  // upwards.
  int line = s.FirstLine + (pt.y < r.top ? -1 : (int)(pt.y - r.top) / s.LineHeight);
  line = std::max(0, std::min(line, s.Model.LineCount() - 1));
  return s.Model.PositionAt(line, pt.x - LineOrigin(hwnd, s, line));
}

void UpdateScrollBars(HWND hwnd, EditState& s) {
  DWORD style = StyleOf(hwnd);
  if (style & WS_VSCROLL) {
    // The vertical bar counts lines and its maximum is inclusive: 10 lines give the range 0 to 9.
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, s.Model.LineCount() - 1,
                     (UINT)VisibleLines(hwnd, s), s.FirstLine, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    int widest = 0;
    for (int i = 0; i < s.Model.LineCount(); ++i) widest = std::max(widest, s.Model.LineWidth(i));
    RECT r = FormatRect(hwnd, s);
    // The horizontal bar counts pixels, unlike the vertical one, so a thumb position can be stored
    // in XOffset directly.
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, widest,
                     (UINT)std::max(0, (int)(r.right - r.left)), s.XOffset, 0};
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
}

// The caret is shared by the windows of a thread, so it may be moved only while this edit has the
// focus.
void PlaceCaret(HWND hwnd, EditState& s) {
  if (!s.Focused) return;
  POINT p = PointOf(hwnd, s, s.Model.Caret());
  SetCaretPos(p.x, p.y);
}

// Moves the view just far enough vertically to show the caret's line. It reads the line table, so
// the layout must be current.
void ScrollCaret(HWND hwnd, EditState& s) {
  int line = s.Model.LineOf(s.Model.Caret());
  if (Multiline(hwnd)) {
    int visible = VisibleLines(hwnd, s);
    if (line < s.FirstLine) s.FirstLine = line;
    else if (line >= s.FirstLine + visible) s.FirstLine = line - visible + 1;
  }
  DWORD style = StyleOf(hwnd);
  bool scrolls = Multiline(hwnd) ? !Wraps(hwnd) : (style & ES_AUTOHSCROLL) != 0;
  // Sideways the view jumps a quarter of the width further than needed, so that typing does not
  // scroll at every character. With a width of 100 and offset 0, a caret at x 100 gives offset 26;
  // with offset 50, a caret at x 40 gives offset 15.
  if (scrolls) {
    RECT r = FormatRect(hwnd, s);
    int width = std::max(1, (int)(r.right - r.left));
    int x = s.Model.XOf(line, s.Model.Caret());
    if (x < s.XOffset) s.XOffset = std::max(0, x - width / 4);
    else if (x >= s.XOffset + width) s.XOffset = x - width + width / 4 + 1;
  } else {
    s.XOffset = 0;
  }
}

// Scrolling comes first because the scroll bars and the caret are placed from FirstLine and
// XOffset. Pass false for scroll when the view was moved on purpose and must not jump back to the
// caret.
void Refresh(HWND hwnd, EditState& s, bool scroll) {
  if (scroll) ScrollCaret(hwnd, s);
  UpdateScrollBars(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  PlaceCaret(hwnd, s);
}

// Common end of each text change. The layout is rebuilt before Refresh, which needs the new lines
// to find the caret, and the parent is told last, when the edit is consistent again.
void TextChanged(HWND hwnd, EditState& s) {
  Relayout(hwnd, s);
  Refresh(hwnd, s, true);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
}

char ConvertCase(char c, DWORD style) {
  unsigned char u = (unsigned char)c;
  if (style & ES_UPPERCASE) {
    // Covers ASCII and the accented letters of the Western code page, where the two cases lie 0x20
    // apart: 0xE9 becomes 0xC9. 0xF7 and 0xD7 are the division and multiplication signs and stay
    // as they are. With both styles set, upper case wins.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return (char)(u - 0x20);
  } else if (style & ES_LOWERCASE) {
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return (char)(u + 0x20);
  }
  return c;
}

// Inserts text the user gave (typed or pasted) at the selection; false when
// nothing could be inserted.
bool InsertText(HWND hwnd, EditState& s, std::string text, bool typing, bool user) {
  // The user flag turns on the read-only check, the case conversion and the fit test below. The
  // typing flag is handed on to the model.
  if (user && ReadOnly(hwnd)) {
    MessageBeep(0);
    return false;
  }
  DWORD style = StyleOf(hwnd);
  // A single-line edit takes the text up to the first line break: "ab\r\ncd" inserts "ab".
  if (!Multiline(hwnd)) {
    size_t cut = text.find_first_of("\r\n");
    if (cut != std::string::npos) text.resize(cut);
  }
  if (user)
    for (char& c : text) c = ConvertCase(c, style);
  // The selection is about to be replaced, so its length counts as free. With a limit of 10, a
  // length of 8 and 3 selected, 10 - (8 - 3) = 5 characters fit. The result is negative when the
  // text already exceeds the limit.
  int room = s.Limit - (s.Model.Length() - (s.Model.End() - s.Model.Start()));
  bool full = false;
  if ((int)text.size() > std::max(0, room)) {
    text.resize((size_t)std::max(0, room));
    // The cut may fall between CR and LF; a lone CR must not remain at the end.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    full = true;
  }
  if (user && !Multiline(hwnd) && !(style & ES_AUTOHSCROLL) && !text.empty()) {
    // A field that does not scroll takes only what it can show.
    EditText trial = s.Model;
    // Trying the insertion on a copy leaves the real text and selection untouched if it does not
    // fit. Text that is too wide is refused whole, not shortened.
    trial.ReplaceSelection(text, false);
    RECT r = FormatRect(hwnd, s);
    if (trial.LineWidth(0) > r.right - r.left) {
      text.clear();
      full = true;
    }
  }
  if (full) Notify(hwnd, EN_MAXTEXT);
  // Empty text still deletes a selection, as when pasted text begins with a line break in a
  // single-line edit. If the text became empty for lack of room, the next test keeps the
  // selection.
  if (text.empty() && !s.Model.HasSelection()) return false;
  if (text.empty() && full) return false;
  s.Model.ReplaceSelection(text, true, typing);
  s.Modified = true;
  TextChanged(hwnd, s);
  return true;
}

// Shared by Cut, Clear, Delete and Backspace. Without a selection it returns early, so Modified
// stays as it was and the parent gets no notification.
void DeleteSelection(HWND hwnd, EditState& s) {
  if (ReadOnly(hwnd)) {
    MessageBeep(0);
    return;
  }
  if (!s.Model.HasSelection()) return;
  s.Model.ReplaceSelection("", true);
  s.Modified = true;
  TextChanged(hwnd, s);
}

// Treats CR LF as one step so that the caret cannot stop inside a line break: in "a\r\nb" a step
// left from 3 gives 1. StepRight mirrors this, from 1 to 3.
int StepLeft(const EditText& t, int p) {
  if (p <= 0) return 0;
  if (p >= 2 && t.Text()[p - 1] == '\n' && t.Text()[p - 2] == '\r') return p - 2;
  return p - 1;
}

int StepRight(const EditText& t, int p) {
  if (p >= t.Length()) return t.Length();
  if (p + 1 < t.Length() && t.Text()[p] == '\r' && t.Text()[p + 1] == '\n') return p + 2;
  return p + 1;
}

void Copy(HWND hwnd, EditState& s) {
  // Leaves the clipboard as it was when there is nothing to copy, and keeps password text out of
  // it.
  if (Password(hwnd) || !s.Model.HasSelection()) return;
  std::string text = s.Model.Text().substr(s.Model.Start(), s.Model.End() - s.Model.Start());
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  // CF_TEXT is zero-terminated, hence the extra byte, and the clipboard requires movable memory.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (block) {
    char* bytes = (char*)GlobalLock(block);
    std::copy(text.begin(), text.end(), bytes);
    bytes[text.size()] = 0;
    GlobalUnlock(block);
    // After a successful call the system owns the block, so it must not be freed here.
    SetClipboardData(CF_TEXT, block);
  }
  CloseClipboard();
}

// The block belongs to the clipboard, so the text is copied out before closing. The clipboard is
// closed before InsertText because that notifies the parent, whose handler may want to open it.
void Paste(HWND hwnd, EditState& s) {
  if (!OpenClipboard(hwnd)) return;
  std::string text;
  HANDLE block = GetClipboardData(CF_TEXT);
  if (block) {
    const char* bytes = (const char*)GlobalLock(block);
    size_t size = GlobalSize(block);
    // The block may be larger than its text, so the copy stops at the first zero byte, or at the
    // block's size if there is none.
    if (bytes) text.assign(bytes, std::find(bytes, bytes + size, '\0'));
    GlobalUnlock(block);
  }
  CloseClipboard();
  if (!text.empty()) InsertText(hwnd, s, text, false, true);
}

// An undo counts as a change: Modified is set even if the text is back to what it was. The result
// is the answer to EM_UNDO and WM_UNDO.
bool Undo(HWND hwnd, EditState& s) {
  if (!s.Model.Undo()) return false;
  s.Modified = true;
  TextChanged(hwnd, s);
  return true;
}

// The word around a position: with a word-break procedure its runs, else
// the blanks-separated word and the blanks after it.
void SelectWordAt(HWND hwnd, EditState& s, int p) {
  std::string text = s.Model.Text();
  int n = (int)text.size();
  int start = p, end = p;
  if (s.WordBreak) {
    // Passing p + 1 places the position just after the clicked character, so a click on a word's
    // first letter searches left from inside that word. It is capped at n for a click past the
    // end.
    start = s.WordBreak(text.data(), std::min(p + 1, n), n, WB_LEFT);
    end = s.WordBreak(text.data(), std::min(p + 1, n), n, WB_RIGHT);
  } else {
    auto blank = [&](int i) { return text[i] == ' ' || text[i] == '\t'; };
    auto breakChar = [&](int i) { return text[i] == '\r' || text[i] == '\n'; };
    // At the end of the text or on a line break, start and end both stay at p, which clears the
    // selection.
    if (p < n && !breakChar(p)) {
      start = p;
      // In "one two  x" a click at 5 selects 4 to 9, the word with its blanks; a click on the
      // blank at 7 selects 7 to 9.
      if (blank(p)) {
        while (start > 0 && blank(start - 1)) --start;
        while (end < n && blank(end)) ++end;
      } else {
        while (start > 0 && !blank(start - 1) && !breakChar(start - 1)) --start;
        while (end < n && !blank(end) && !breakChar(end)) ++end;
        while (end < n && blank(end)) ++end;
      }
    }
  }
  s.Model.Select(start, end);
  Refresh(hwnd, s, true);
}

// The second argument of Select is the caret end. Extending keeps the anchor where it is;
// otherwise both ends meet at the new position and the selection is gone.
void MoveCaret(HWND hwnd, EditState& s, int position, bool extend) {
  s.Model.Select(extend ? s.Model.Anchor() : position, position);
  Refresh(hwnd, s, true);
}

void KeyDown(HWND hwnd, EditState& s, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // This reference follows changes to the model, while caret and line are taken once, before the
  // key acts.
  const EditText& t = s.Model;
  int caret = t.Caret(), line = t.LineOf(caret);
  bool multi = Multiline(hwnd);
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      // In a single-line edit Up acts as Left, and below Down acts as Right.
      if (vk == VK_UP && multi) {
        // On the first line the caret stays, but the call still drops the selection when Shift is
        // up and brings the caret into view.
        if (line == 0) return MoveCaret(hwnd, s, caret, shift);
        // The target is found by pixel rather than by character index, so the caret keeps its
        // visual column when the lines contain tabs.
        int x = t.XOf(line, caret);
        return MoveCaret(hwnd, s, t.PositionAt(line - 1, x), shift);
      }
      // A plain arrow key first collapses the selection to the side it points to: with 2 to 5
      // selected, Left goes to 2 and Right to 5.
      if (!shift && t.HasSelection() && !ctrl) return MoveCaret(hwnd, s, t.Start(), false);
      if (ctrl)
        return MoveCaret(hwnd, s, s.WordBreak ? s.WordBreak((LPSTR)t.Text().data(), caret, t.Length(), WB_LEFT)
                                             : t.WordLeft(caret), shift);
      return MoveCaret(hwnd, s, StepLeft(t, caret), shift);
    case VK_RIGHT:
    case VK_DOWN:
      if (vk == VK_DOWN && multi) {
        if (line + 1 >= t.LineCount()) return MoveCaret(hwnd, s, caret, shift);
        int x = t.XOf(line, caret);
        return MoveCaret(hwnd, s, t.PositionAt(line + 1, x), shift);
      }
      if (!shift && t.HasSelection() && !ctrl) return MoveCaret(hwnd, s, t.End(), false);
      // The procedure gets caret + 1, capped at the length, so that its search to the right starts
      // beyond the current character.
      if (ctrl)
        return MoveCaret(hwnd, s,
                         s.WordBreak ? s.WordBreak((LPSTR)t.Text().data(), std::min(caret + 1, t.Length()),
                                                   t.Length(), WB_RIGHT)
                                     : t.WordRight(caret),
                         shift);
      return MoveCaret(hwnd, s, StepRight(t, caret), shift);
    case VK_HOME:
      // Lines are those of the layout, so in a wrapping edit Home and End go to the ends of the
      // displayed row.
      return MoveCaret(hwnd, s, ctrl ? 0 : t.Line(line).Start, shift);
    case VK_END:
      return MoveCaret(hwnd, s, ctrl ? t.Length() : t.Line(line).Start + t.Line(line).Length, shift);
    case VK_PRIOR:
    case VK_NEXT: {
      if (!multi) return;
      int page = VisibleLines(hwnd, s) * (vk == VK_PRIOR ? -1 : 1);
      int target = std::max(0, std::min(line + page, t.LineCount() - 1));
      s.FirstLine = std::max(0, std::min(s.FirstLine + page, t.LineCount() - 1));
      return MoveCaret(hwnd, s, t.PositionAt(target, t.XOf(line, caret)), shift);
    }
    case VK_DELETE:
      if (shift) {
        // Sent as a message instead of calling the function, so that a window procedure placed
        // over this one sees the command too.
        SendMessageA(hwnd, WM_CUT, 0, 0);
        return;
      }
      // Checked before the selection is made below; otherwise the key would leave a character
      // selected in a read-only edit.
      if (ReadOnly(hwnd)) return (void)MessageBeep(0);
      if (!t.HasSelection()) {
        if (caret >= t.Length()) return;
        s.Model.Select(caret, StepRight(t, caret));
      }
      return DeleteSelection(hwnd, s);
    case VK_INSERT:
      if (ctrl) SendMessageA(hwnd, WM_COPY, 0, 0);
      else if (shift) SendMessageA(hwnd, WM_PASTE, 0, 0);
      return;
    case VK_TAB:
      // With lParam 0, wParam is a direction: nonzero, here Shift, moves to the previous control.
      if (multi && s.DialogMode && GetParent(hwnd)) SendMessageA(GetParent(hwnd), WM_NEXTDLGCTL, shift, 0);
      return;
    case VK_RETURN:
      if (multi && s.DialogMode && !(StyleOf(hwnd) & ES_WANTRETURN)) {
        // Enter presses the dialog's default button.
        HWND dialog = GetParent(hwnd);
        LRESULT id = dialog ? SendMessageA(dialog, DM_GETDEFID, 0, 0) : 0;
        // The high word confirms that the low word holds a button's id. Without a dialog id is 0
        // and nothing is pressed.
        if (HIWORD(id) == DC_HASDEFID) {
          HWND button = GetDlgItem(dialog, LOWORD(id));
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(LOWORD(id), BN_CLICKED), (LPARAM)button);
        }
      }
      return;
    case VK_ESCAPE:
      // Posted, so the key is fully handled before the dialog begins to close.
      if (multi && s.DialogMode && GetParent(hwnd)) PostMessageA(GetParent(hwnd), WM_CLOSE, 0, 0);
      return;
    default:
      return;
  }
}

void Char(HWND hwnd, EditState& s, unsigned char c) {
  bool multi = Multiline(hwnd);
  switch (c) {
    case 1:  // Ctrl+A
      s.Model.Select(0, s.Model.Length());
      return Refresh(hwnd, s, true);
    // Ctrl with a letter arrives as that letter's number in the alphabet: 3 is C, 22 is V, 24 is X
    // and 26 is Z.
    case 3:
      SendMessageA(hwnd, WM_COPY, 0, 0);
      return;
    case 22:
      SendMessageA(hwnd, WM_PASTE, 0, 0);
      return;
    case 24:
      SendMessageA(hwnd, WM_CUT, 0, 0);
      return;
    case 26:
      SendMessageA(hwnd, WM_UNDO, 0, 0);
      return;
    // Backspace selects the step before the caret and deletes it as a selection, so a CR LF pair
    // goes in one press. As with Delete, read-only is tested before selecting.
    case 8:
      if (ReadOnly(hwnd)) return (void)MessageBeep(0);
      if (!s.Model.HasSelection()) {
        int caret = s.Model.Caret();
        if (caret == 0) return;
        s.Model.Select(caret, StepLeft(s.Model, caret));
      }
      return DeleteSelection(hwnd, s);
    case '\r':
    case '\n':
      // A line break is stored as CR LF. In dialog mode without ES_WANTRETURN nothing is inserted,
      // because KeyDown has already used the key for the default button.
      if (multi && (!s.DialogMode || (StyleOf(hwnd) & ES_WANTRETURN))) InsertText(hwnd, s, "\r\n", false, true);
      return;
    case '\t':
      if (multi && !s.DialogMode) InsertText(hwnd, s, "\t", true, true);
      return;
    default:
      break;
  }
  // Drops the remaining control codes, such as Escape and the 0x7F that Ctrl+Backspace produces.
  if (c < 0x20 || c == 0x7F) return;
  // The digit test applies to typed characters; pasted text does not pass through here.
  if ((StyleOf(hwnd) & ES_NUMBER) && !(c >= '0' && c <= '9')) return (void)MessageBeep(0);
  InsertText(hwnd, s, std::string(1, (char)c), true, true);
}

void Paint(HWND hwnd, EditState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HGDIOBJ oldFont = SelectTextFont(dc, s.Font);
  bool disabled = !IsWindowEnabled(hwnd);
  bool asStatic = disabled || ReadOnly(hwnd);
  // The system colours go into the DC before the parent is asked, so they stand if it sets none.
  // The colours are read back after the call, since the parent may have changed them.
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(asStatic ? COLOR_BTNFACE : COLOR_WINDOW));
  HWND parent = GetParent(hwnd);
  HBRUSH brush = parent ? (HBRUSH)SendMessageA(parent, asStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                (WPARAM)dc, (LPARAM)hwnd)
                        : (HBRUSH)0;
  // Holds a brush made here, to be deleted at the end. A brush returned by the parent remains the
  // parent's.
  HBRUSH own = 0;
  if (!brush) brush = own = CreateSolidBrush(GetBkColor(dc));
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, brush);
  COLORREF textColor = GetTextColor(dc), backColor = GetBkColor(dc);
  RECT format = FormatRect(hwnd, s);
  // Set after the fill, so that the margins get the background but text scrolled sideways cannot
  // run into them.
  IntersectClipRect(dc, format.left, format.top, format.right, format.bottom);
  bool showSelection = s.Focused || (StyleOf(hwnd) & ES_NOHIDESEL);
  // An empty range from 0 to 0 matches no character, which hides the selection without the focus.
  int selStart = showSelection ? s.Model.Start() : 0, selEnd = showSelection ? s.Model.End() : 0;
  bool password = Password(hwnd) && s.PasswordChar;
  const std::string& text = s.Model.Text();
  HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  for (int line = s.FirstLine; line < s.Model.LineCount(); ++line) {
    int y = format.top + (line - s.FirstLine) * s.LineHeight;
    if (y >= format.bottom) break;
    const EditLine& l = s.Model.Line(line);
    int origin = LineOrigin(hwnd, s, line);
    int i = l.Start, end = l.Start + l.Length;
    // Splits the line into runs of equal selection state and stops at tabs. For "ab\tcd" with 1 to
    // 4 selected it draws "a", "b" highlighted, a highlighted tab cell, "c" highlighted and "d".
    while (i < end) {
      bool selected = i >= selStart && i < selEnd;
      int x = origin + s.Model.XOf(line, i);
      // TextOutA does not expand tabs, so a tab is a gap between two model positions, filled only
      // when selected.
      if (text[i] == '\t') {
        int right = origin + s.Model.XOf(line, i + 1);
        if (selected) {
          RECT cell = {x, y, right, y + s.LineHeight};
          FillRect(dc, &cell, highlight);
        }
        ++i;
        continue;
      }
      int j = i;
      while (j < end && text[j] != '\t' && (j >= selStart && j < selEnd) == selected) ++j;
      std::string run = password ? std::string((size_t)(j - i), s.PasswordChar) : text.substr(i, j - i);
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
      SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : backColor);
      // Unselected text is drawn transparently so that a patterned brush from the parent shows
      // through.
      SetBkMode(dc, selected ? OPAQUE : TRANSPARENT);
      TextOutA(dc, x, y, run.data(), (int)run.size());
      i = j;
    }
  }
  DeleteObject(highlight);
  if (own) DeleteObject(own);
  // The old font goes back before EndPaint releases the DC, so that s.Font is not left selected in
  // it.
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// Amounts are signed and relative. A single-line edit ignores lines and a wrapping one ignores
// chars. The view does not follow the caret, which may end up outside it.
void Scroll(HWND hwnd, EditState& s, int lines, int chars) {
  if (Multiline(hwnd)) s.FirstLine = std::max(0, std::min(s.FirstLine + lines, s.Model.LineCount() - 1));
  if (!Wraps(hwnd)) s.XOffset = std::max(0, s.XOffset + chars * s.CharWidth);
  Refresh(hwnd, s, false);
}

LRESULT ScrollBarMessage(HWND hwnd, EditState& s, UINT message, WPARAM wParam) {
  int code = LOWORD(wParam), pos = (short)HIWORD(wParam);
  if (message == WM_VSCROLL) {
    int page = VisibleLines(hwnd, s);
    switch (code) {
      case SB_LINEUP: Scroll(hwnd, s, -1, 0); Notify(hwnd, EN_VSCROLL); break;
      case SB_LINEDOWN: Scroll(hwnd, s, 1, 0); Notify(hwnd, EN_VSCROLL); break;
      case SB_PAGEUP: Scroll(hwnd, s, -page, 0); Notify(hwnd, EN_VSCROLL); break;
      case SB_PAGEDOWN: Scroll(hwnd, s, page, 0); Notify(hwnd, EN_VSCROLL); break;
      case SB_THUMBTRACK:
      // The thumb position is absolute and Scroll takes a difference: position 12 with FirstLine 5
      // scrolls by 7.
      case SB_THUMBPOSITION: Scroll(hwnd, s, pos - s.FirstLine, 0); Notify(hwnd, EN_VSCROLL); break;
      default: break;
    }
  } else {
    switch (code) {
      case SB_LINELEFT: Scroll(hwnd, s, 0, -1); Notify(hwnd, EN_HSCROLL); break;
      case SB_LINERIGHT: Scroll(hwnd, s, 0, 1); Notify(hwnd, EN_HSCROLL); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        s.XOffset = std::max(0, pos);
        Refresh(hwnd, s, false);
        Notify(hwnd, EN_HSCROLL);
        break;
      default: break;
    }
  }
  return 0;
}

// A wParam of -1 stands for the caret's line. Other values are returned unchecked, so the caller
// must test the range.
int LineOfArgument(const EditState& s, WPARAM wParam) {
  int line = (int)wParam;
  return line == -1 ? s.Model.LineOf(s.Model.Caret()) : line;
}

LRESULT EditMessage(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  EditText& t = s.Model;
  switch (message) {
    case EM_GETSEL:
      if (wParam) *(DWORD*)wParam = (DWORD)t.Start();
      if (lParam) *(DWORD*)lParam = (DWORD)t.End();
      // The result packs two 16-bit values, so larger positions are capped at 65535; the pointers
      // receive the full ones.
      return MAKELRESULT(std::min(t.Start(), 0xFFFF), std::min(t.End(), 0xFFFF));
    case EM_SETSEL: {
      // A negative start drops the selection at the caret, and a negative end means the end of the
      // text, so 0 and -1 select everything. The view does not move; EM_SCROLLCARET does that.
      int start = (int)wParam, end = (int)lParam;
      if (start < 0) {
        t.Select(t.Caret(), t.Caret());
      } else {
        t.Select(start, end < 0 ? t.Length() : end);
      }
      Refresh(hwnd, s, false);
      return 0;
    }
    case EM_GETRECT:
      if (lParam) *(RECT*)lParam = FormatRect(hwnd, s);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      // A null rectangle returns to the client area less the margins.
      if (lParam) {
        s.Format = *(const RECT*)lParam;
        s.FormatSet = true;
      } else {
        s.FormatSet = false;
      }
      Relayout(hwnd, s);
      if (message == EM_SETRECT) Refresh(hwnd, s, false);
      return 0;
    case EM_SCROLL: {
      if (!Multiline(hwnd)) return FALSE;
      int before = s.FirstLine, page = VisibleLines(hwnd, s);
      int delta = wParam == SB_LINEUP ? -1 : wParam == SB_LINEDOWN ? 1 : wParam == SB_PAGEUP ? -page
                  : wParam == SB_PAGEDOWN ? page : 0;
      Scroll(hwnd, s, delta, 0);
      return MAKELRESULT((WORD)(SHORT)(s.FirstLine - before), TRUE);
    }
    case EM_LINESCROLL:
      if (!Multiline(hwnd)) return FALSE;
      // Here lParam holds the lines and wParam the characters, so they swap places in the call.
      Scroll(hwnd, s, (int)lParam, (int)wParam);
      return TRUE;
    case EM_SCROLLCARET:
      Refresh(hwnd, s, true);
      return TRUE;
    case EM_GETMODIFY:
      return s.Modified;
    case EM_SETMODIFY:
      s.Modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      return t.LineCount();
    case EM_LINEINDEX: {
      int line = LineOfArgument(s, wParam);
      return line < 0 || line >= t.LineCount() ? -1 : t.Line(line).Start;
    }
    case EM_LINELENGTH: {
      int position = (int)wParam;
      if (position == -1) {
        if (!t.HasSelection()) return t.Line(t.LineOf(t.Caret())).Length;
        const EditLine& first = t.Line(t.LineOf(t.Start()));
        const EditLine& last = t.Line(t.LineOf(t.End()));
        // For -1 the answer is the number of unselected characters on the selection's lines:
        // "hello world" with 2 to 5 selected gives 2 + (11 - 5) = 8.
        return (t.Start() - first.Start) + (last.Start + last.Length - t.End());
      }
      if (position < 0 || position > t.Length()) return 0;
      return t.Line(t.LineOf(position)).Length;
    }
    case EM_REPLACESEL: {
      std::string text = lParam ? (const char*)lParam : "";
      // Same calculation as in InsertText, whose read-only, case and width checks do not apply to
      // text set by the program.
      int room = s.Limit - (t.Length() - (t.End() - t.Start()));
      if ((int)text.size() > std::max(0, room)) {
        text.resize((size_t)std::max(0, room));
        if (!text.empty() && text.back() == '\r') text.pop_back();  // never half a line break
        Notify(hwnd, EN_MAXTEXT);
      }
      t.ReplaceSelection(text, wParam != 0);
      // Earlier undo steps describe the text before this replacement, so they are dropped when it
      // is not recorded itself.
      if (!wParam) t.EmptyUndo();
      s.Modified = true;
      TextChanged(hwnd, s);
      return 0;
    }
    case EM_GETLINE: {
      int line = Multiline(hwnd) ? (int)wParam : 0;
      if (!lParam || line < 0 || line >= t.LineCount()) return 0;
      // The caller stores the buffer's size in its first two bytes, so it must be read before the
      // copy overwrites it. No terminating zero is written; the returned count marks the end.
      int size = *(const WORD*)lParam;
      const EditLine& l = t.Line(line);
      int n = std::min(size, l.Length);
      std::copy(t.Text().begin() + l.Start, t.Text().begin() + l.Start + n, (char*)lParam);
      return n;
    }
    case EM_LIMITTEXT:
      // The minimum is taken as WPARAM, before narrowing, so that a huge value does not turn into
      // a negative int.
      s.Limit = wParam == 0 ? ZK_EDIT_NO_LIMIT : (int)std::min<WPARAM>(wParam, ZK_EDIT_NO_LIMIT);
      return 0;
    case EM_GETLIMITTEXT:
      return s.Limit;
    case EM_CANUNDO:
      return t.CanUndo();
    case EM_UNDO:
    case WM_UNDO:
      return Undo(hwnd, s);
    case EM_EMPTYUNDOBUFFER:
      t.EmptyUndo();
      return 0;
    case EM_FMTLINES:
      return FALSE;
    case EM_LINEFROMCHAR: {
      int position = (int)wParam;
      if (position == -1) position = t.HasSelection() ? t.Start() : t.Caret();
      return t.LineOf(position);
    }
    case EM_SETTABSTOPS: {
      s.TabStops.clear();
      const int* stops = (const int*)lParam;
      for (int i = 0; stops && i < (int)wParam; ++i) s.TabStops.push_back(stops[i]);
      // A single stop of zero or less restores the default spacing, as does an empty list.
      if (s.TabStops.size() == 1 && s.TabStops[0] <= 0) s.TabStops.clear();
      Relayout(hwnd, s);
      PlaceCaret(hwnd, s);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      s.PasswordChar = (char)wParam;
      DWORD style = StyleOf(hwnd);
      // Password reads the style, so the bit must change along with the character for Copy, Cut
      // and Paint to agree.
      SetWindowLongA(hwnd, GWL_STYLE, (LONG)(wParam ? style | ES_PASSWORD : style & ~ES_PASSWORD));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return (unsigned char)s.PasswordChar;
    case EM_GETFIRSTVISIBLELINE:
      // In a single-line edit the answer is the index of the first visible character instead of a
      // line.
      return Multiline(hwnd) ? s.FirstLine : t.PositionAt(0, s.XOffset);
    case EM_SETREADONLY: {
      DWORD style = StyleOf(hwnd);
      SetWindowLongA(hwnd, GWL_STYLE, (LONG)(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETWORDBREAKPROC:
      s.WordBreak = (EDITWORDBREAKPROCA)lParam;
      return 0;
    case EM_GETWORDBREAKPROC:
      return (LRESULT)s.WordBreak;
    case EM_SETMARGINS:
      if (wParam & EC_LEFTMARGIN) s.LeftMargin = LOWORD(lParam);
      if (wParam & EC_RIGHTMARGIN) s.RightMargin = HIWORD(lParam);
      Relayout(hwnd, s);
      Refresh(hwnd, s, false);
      return 0;
    case EM_GETMARGINS:
      return MAKELRESULT(s.LeftMargin, s.RightMargin);
    case EM_POSFROMCHAR: {
      int position = (int)wParam;
      // A position equal to the length is valid and gives the point after the last character.
      if (position < 0 || position > t.Length()) return -1;
      POINT p = PointOf(hwnd, s, position);
      return MAKELRESULT((WORD)(SHORT)p.x, (WORD)(SHORT)p.y);
    }
    case EM_CHARFROMPOS: {
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int position = PositionAt(hwnd, s, p);
      return MAKELRESULT(std::min(position, 0xFFFF), t.LineOf(position));
    }
    default:
      return 0;
  }
}

LRESULT EditWindowMessage(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= EM_GETSEL && message <= EM_CHARFROMPOS) return EditMessage(hwnd, s, message, wParam, lParam);
  switch (message) {
    // The font is measured before the layout, which needs the character width. The parent gets no
    // change notification for the initial text.
    case WM_CREATE: {
      const CREATESTRUCTA* cs = (const CREATESTRUCTA*)lParam;
      Measure(hwnd, s);
      s.Model.SetText(cs && cs->lpszName ? cs->lpszName : "");
      Relayout(hwnd, s);
      return 0;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrA(hwnd, 0, 0);
      s.Dead = true;  // freed when the outermost message of this control ends
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
      s.Model.SetText(lParam ? (const char*)lParam : "");
      // Cleared before TextChanged, so a parent that asks EM_GETMODIFY while handling EN_CHANGE
      // gets false. The view is reset as well, since its offsets belonged to the old text.
      s.Modified = false;
      s.FirstLine = 0;
      s.XOffset = 0;
      DefWindowProcA(hwnd, message, wParam, lParam);
      TextChanged(hwnd, s);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      // wParam counts the terminating zero: a buffer of 5 receives 4 characters and the zero, and
      // 4 is returned.
      int n = std::min((int)wParam - 1, s.Model.Length());
      std::copy(s.Model.Text().begin(), s.Model.Text().begin() + n, (char*)lParam);
      ((char*)lParam)[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH:
      return s.Model.Length();
    case WM_SETFONT:
      s.Font = (HFONT)wParam;
      Measure(hwnd, s);
      Relayout(hwnd, s);
      // A caret's height is fixed when it is created, so a new line height needs a new caret.
      if (s.Focused) {
        DestroyCaret();
        CreateCaret(hwnd, 0, 1, s.LineHeight);
        ShowCaret(hwnd);
      }
      if (lParam) Refresh(hwnd, s, false);
      else PlaceCaret(hwnd, s);
      return 0;
    case WM_GETFONT:
      return (LRESULT)s.Font;
    case WM_SIZE:
      Relayout(hwnd, s);
      Refresh(hwnd, s, true);
      return 0;
    case WM_GETDLGCODE: {
      // Set by the first query that carries a message and not cleared afterwards.
      if (lParam) s.DialogMode = true;
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // This is why Tab, Enter and Escape reach KeyDown in a multi-line edit, which then has to
      // pass them to the dialog itself.
      if (Multiline(hwnd)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      // Must come first, because PlaceCaret does nothing without the focus. The repaint brings out
      // the selection.
      s.Focused = true;
      CreateCaret(hwnd, 0, 1, s.LineHeight);
      PlaceCaret(hwnd, s);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.Focused = false;
      s.Model.BreakTyping();
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, s, (UINT)wParam);
      return 0;
    case WM_CHAR:
      Char(hwnd, s, (unsigned char)wParam);
      return 0;
    case WM_LBUTTONDOWN: {
      // SetFocus runs WM_SETFOCUS before it returns, so the caret exists when MoveCaret places it.
      // The capture taken below keeps the drag going outside the window.
      if (!s.Focused) SetFocus(hwnd);
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int position = PositionAt(hwnd, s, p);
      MoveCaret(hwnd, s, position, (wParam & MK_SHIFT) != 0);
      SetCapture(hwnd);
      s.Selecting = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.Selecting) {
        POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        MoveCaret(hwnd, s, PositionAt(hwnd, s, p), true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.Selecting) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window.
        s.Selecting = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Ends the drag when another window takes the capture and no button-up will arrive here.
      s.Selecting = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      SelectWordAt(hwnd, s, PositionAt(hwnd, s, p));
      return 0;
    }
    case WM_COPY:
      Copy(hwnd, s);
      return 0;
    case WM_CUT:
      // Copy would refuse the password, but DeleteSelection would still remove it, so Cut stops
      // here.
      if (Password(hwnd)) return 0;
      Copy(hwnd, s);
      DeleteSelection(hwnd, s);
      return 0;
    case WM_CLEAR:
      DeleteSelection(hwnd, s);
      return 0;
    case WM_PASTE:
      Paste(hwnd, s);
      return 0;
    case WM_UNDO:
      return Undo(hwnd, s);
    case WM_HSCROLL:
    case WM_VSCROLL:
      return ScrollBarMessage(hwnd, s, message, wParam);
    case WM_ERASEBKGND:
      return 1;  // the background is filled with the text in WM_PAINT
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_ENABLE:
      // The enabled state decides the colours and which colour message the parent gets.
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Initialising this constant registers the class. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to
// arrive, and the extra bytes hold the pointer to the EditState.
const bool kRegistered =
    AddStandardClass({"Edit", HeldStateProc<EditState, EditWindowMessage>, CS_DBLCLKS | CS_PARENTDC,
                      (int)sizeof(void*), IDC_IBEAM, 0});

}  // namespace

}  // namespace zk::controls
