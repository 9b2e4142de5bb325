// The combo box's window procedure: a child "Edit" and a "ListBox" (a child
// for the simple kind, a popup for the drop-down kinds) joined behind the
// CB_ messages, with the drop-down button and the drop-down list kind's
// face painted here.
//
// State lives in a ComboState whose address sits in the window's first
// extra bytes (made at WM_NCCREATE, freed at WM_NCDESTROY, which also
// destroys the popup list, not being a child).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "controls/ListBoxPrivate.h"
#include "controls/ControlState.h"
#include "controls/TextFont.h"
#include "controls/StandardControls.h"
#include "platform/ctlcombo.h"
#include "platform/ctllistbox.h"

namespace zk::controls {
namespace {

// Combines an edit, a list and a painted face into one control that reports to its parent through
// CBN_ notifications. Messages enter at ComboWindowMessage: the CB_ range goes on to ComboMessage,
// which mostly passes it to the list, and the children's WM_COMMANDs go to ChildCommand. Keys
// typed in the edit are caught earlier, in ComboEditProc, and share StepSelection and ShowDropDown
// with the combo box's own key handling. The list is the one place where the selection is kept, so
// the edit text and the face are refreshed from it after a change. Create has to succeed before
// the list and edit handles mean anything.
constexpr int kButtonWidth = 16;

// One per combo box, shared by the combo box's procedure and ComboEditProc. Setting and Resizing
// are raised just around a call that sends messages back here before it returns, so the nested
// handler can tell the control's own change from an outside one.
struct ComboState : HeldState {
  HWND Edit = 0;
  HWND List = 0;
  // The low two bits of the style: 1 is the simple kind with its list always showing, 2 drops down
  // and has an edit, 3 drops down and has a painted face in place of the edit. Create turns 0 into
  // 1.
  int Kind = 1;
  int EditHeight = 19;      // the line the combo box keeps for itself
  int DroppedHeight = 100;  // the whole height with the list dropped
  bool Dropped = false;
  bool Setting = false;     // the combo box itself changes the edit's text
  bool Resizing = false;
  // Means focus in the combo box or its edit, so the parent hears one CBN_SETFOCUS and one
  // CBN_KILLFOCUS per visit, even when focus moves between the two.
  bool Focused = false;
  bool OwnerDrawn = false;  // CBS_OWNERDRAWFIXED: the parent draws the items and the face
  int DroppedWidth = 0;     // CB_SETDROPPEDWIDTH's least width of the dropped list
  // Borrowed from whoever sent WM_SETFONT; it is handed on to the children and not deleted here.
  HFONT Font = 0;
};

// Gives null once WM_NCDESTROY has cleared the slot, so a caller outside the combo box's own
// procedure has to check the result.
ComboState* StateOf(HWND hwnd) { return (ComboState*)GetWindowLongPtrA(hwnd, 0); }

// The edit class's own procedure, under the combo box's keys.
std::atomic<WNDPROC> gEditProc{nullptr};

// The send is synchronous: the parent's handler has finished, and may have sent messages back to
// this combo box, by the time this returns. State the handler ought to see must therefore be set
// before the call.
void Notify(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), (LPARAM)hwnd);
}

// Measured afresh on each call, so a new font counts as soon as s.Font is stored.
int LineHeight(ComboState& s, HWND hwnd) { return MeasureFont(hwnd, s.Font).Height; }

// Places the children for the combo box's size.
void Layout(HWND hwnd, ComboState& s) {
  RECT r;
  GetClientRect(hwnd, &r);
  int width = r.right - r.left;
  // The simple kind stacks the edit over the list: with a client height of 100 and an EditHeight
  // of 19, the list gets the lower 81 pixels. The max keeps the height from going negative in a
  // window shorter than its line.
  if (s.Kind == 1) {
    if (s.Edit) SetWindowPos(s.Edit, 0, 0, 0, width, s.EditHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (s.List)
      SetWindowPos(s.List, 0, 0, s.EditHeight, width, std::max(0, (int)r.bottom - s.EditHeight),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (s.Edit) {
    // Leaves the button strip free on the right, so a client width of 120 gives an edit 104 wide.
    // The popup list is not placed here but each time it drops, as its position is in screen
    // coordinates.
    SetWindowPos(s.Edit, 0, 0, 0, std::max(0, width - kButtonWidth), s.EditHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void PlaceDroppedList(HWND hwnd, ComboState& s) {
  RECT w;
  GetWindowRect(hwnd, &w);
  // The list hangs from the combo box's bottom edge. DroppedHeight counts the line as well, so 100
  // with a line of 19 leaves 81 for the list; the max keeps it at least one line high when the two
  // are equal. SWP_NOACTIVATE leaves the focus where it is.
  SetWindowPos(s.List, HWND_TOPMOST, w.left, w.bottom, std::max<int>(w.right - w.left, s.DroppedWidth),
               std::max(s.EditHeight, s.DroppedHeight - s.EditHeight), SWP_NOACTIVATE);
}

void ShowDropDown(HWND hwnd, ComboState& s, bool show) {
  // The simple kind has nothing to drop, and asking for the present state sends no second
  // notification, so callers may close the list without checking first.
  if (s.Kind == 1 || show == s.Dropped) return;
  if (show) {
    // Sent before the list is placed, so a parent that fills the list or sets the dropped width in
    // its handler sees the effect in this very drop.
    Notify(hwnd, CBN_DROPDOWN);
    PlaceDroppedList(hwnd, s);
    // Shown without activation because losing the focus closes the list again, through
    // EN_KILLFOCUS or WM_KILLFOCUS.
    ShowWindow(s.List, SW_SHOWNOACTIVATE);
    s.Dropped = true;
  } else {
    ShowWindow(s.List, SW_HIDE);
    // Cleared before CBN_CLOSEUP goes out, so a parent that asks for the dropped state, or closes
    // the list again, finds it already closed.
    s.Dropped = false;
    Notify(hwnd, CBN_CLOSEUP);
  }
}

std::string ItemText(ComboState& s, int index) {
  int length = (int)SendMessageA(s.List, LB_GETTEXTLEN, index, 0);
  // The list answers a bad index with a negative length; treating that as empty text avoids a huge
  // allocation from the cast to size_t.
  if (length < 0) return std::string();
  // One byte more than the length, as LB_GETTEXT also writes a terminator: "abc" needs 4 bytes and
  // is cut back to 3 afterwards.
  std::string text((size_t)length + 1, '\0');
  SendMessageA(s.List, LB_GETTEXT, index, (LPARAM)&text[0]);
  text.resize((size_t)length);
  return text;
}

void SetEditText(ComboState& s, const std::string& text) {
  if (!s.Edit) return;
  // The edit sends EN_UPDATE and EN_CHANGE from within SetWindowTextA. The flag keeps ChildCommand
  // from passing them on as typing by the user.
  s.Setting = true;
  SetWindowTextA(s.Edit, text.c_str());
  s.Setting = false;
}

// The selection moved to `index`: the edit (or the face) shows its text.
void ShowSelection(HWND hwnd, ComboState& s, int index) {
  if (s.Edit) {
    // A negative index means no selection and empties the edit.
    SetEditText(s, index >= 0 ? ItemText(s, index) : std::string());
    // The text is selected whole just when the edit has the focus, so the next key typed replaces
    // it.
    if (GetFocus() == s.Edit) SendMessageA(s.Edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// A user choice in the list (a click, a key, type-ahead on the face).
void UserChose(HWND hwnd, ComboState& s, bool closeList) {
  // Read before any notification goes out, so what the parent does in its CBN_SELENDOK or
  // CBN_CLOSEUP handler does not change which item is shown.
  int index = (int)SendMessageA(s.List, LB_GETCURSEL, 0, 0);
  if (closeList && s.Dropped) {
    Notify(hwnd, CBN_SELENDOK);
    ShowDropDown(hwnd, s, false);
  }
  // The order seen by the parent is CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE, the first two just
  // when an open list closes. The edit gets its text before CBN_SELCHANGE, so a handler that reads
  // it finds the new choice.
  ShowSelection(hwnd, s, index);
  Notify(hwnd, CBN_SELCHANGE);
}

void Edge(HDC dc, RECT r, bool sunken) {
  // A sunken edge swaps the two colours, so here "light" is the shadow colour when sunken is true.
  // The bottom and right strips are filled last and own the corners they share with the other two.
  HBRUSH light = CreateSolidBrush(GetSysColor(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
  HBRUSH dark = CreateSolidBrush(GetSysColor(sunken ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
  RECT top = {r.left, r.top, r.right, r.top + 1}, left = {r.left, r.top, r.left + 1, r.bottom};
  RECT bottom = {r.left, r.bottom - 1, r.right, r.bottom}, right = {r.right - 1, r.top, r.right, r.bottom};
  FillRect(dc, &top, light);
  FillRect(dc, &left, light);
  FillRect(dc, &bottom, dark);
  FillRect(dc, &right, dark);
  DeleteObject(light);
  DeleteObject(dark);
}

void Paint(HWND hwnd, ComboState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // The simple kind is covered by its children and draws nothing, but still needs BeginPaint and
  // EndPaint: they validate the window, without which WM_PAINT would keep coming.
  if (s.Kind != 1) {
    HGDIOBJ oldFont = SelectTextFont(dc, s.Font);
    if (s.Kind == 3) {
      // The face: the selected item's text, highlighted while focused.
      RECT face = {client.left, client.top, client.right - kButtonWidth, client.top + s.EditHeight};
      SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      HWND parent = GetParent(hwnd);
      // The default colours are set before the parent is asked, so the parent can replace them in
      // the device context. The fallback brush is made from the background colour as it stands
      // after that, and just that brush is deleted, since the parent's remains its own.
      HBRUSH brush = parent ? (HBRUSH)SendMessageA(parent, WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)hwnd) : 0;
      HBRUSH own = brush ? 0 : CreateSolidBrush(GetBkColor(dc));
      FillRect(dc, &face, brush ? brush : own);
      if (own) DeleteObject(own);
      int index = (int)SendMessageA(s.List, LB_GETCURSEL, 0, 0);
      std::string text = index >= 0 ? ItemText(s, index) : std::string();
      RECT textBox = {face.left + 2, face.top + 2, face.right - 2, face.bottom - 2};
      if (s.OwnerDrawn) {
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = (UINT)GetDlgCtrlID(hwnd);
        // With nothing selected the index of -1 becomes the largest UINT, the usual mark for no
        // item, and itemData is 0. The parent still gets the message, so it can draw an empty
        // face.
        item.itemID = (UINT)index;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = ODS_COMBOBOXEDIT | (s.Focused ? ODS_SELECTED | ODS_FOCUS : 0u) |
                         (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED);
        item.hwndItem = hwnd;
        item.hDC = dc;
        item.rcItem = textBox;
        item.itemData = index >= 0 ? (ULONG_PTR)SendMessageA(s.List, LB_GETITEMDATA, index, 0) : 0;
        if (parent) SendMessageA(parent, WM_DRAWITEM, item.CtlID, (LPARAM)&item);
      } else if (s.Focused) {
        HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(dc, &textBox, highlight);
        DeleteObject(highlight);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      }
      if (!s.OwnerDrawn) {
        SetBkMode(dc, TRANSPARENT);
        // Centres the text in the box, which is inset by 2 on each side. A font 13 high gives a
        // line of 19 and a box 15 high, so the text starts (15 - 13) / 2 = 1 below the box's top,
        // at y = 3.
        TextOutA(dc, textBox.left + 1, textBox.top + (textBox.bottom - textBox.top - LineHeight(s, hwnd)) / 2,
                 text.data(), (int)text.size());
        if (s.Focused) DrawFocusRect(dc, &textBox);
      }
    }
    // The button: a raised face with a small black triangle pointing down.
    RECT button = {client.right - kButtonWidth, client.top, client.right, client.top + s.EditHeight};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &button, face);
    DeleteObject(face);
    Edge(dc, button, s.Dropped);
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    HBRUSH black = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
    for (int row = 0; row < 4; ++row) {
      // Each row loses a pixel on both sides: row 0 runs from cx - 3 up to but not including cx +
      // 4, 7 pixels, and row 3 is the single pixel at cx.
      RECT line = {cx - 3 + row, cy + row - 1, cx + 4 - row, cy + row};
      FillRect(dc, &line, black);
    }
    DeleteObject(black);
    // The old font goes back before EndPaint releases the device context, so s.Font does not stay
    // selected in it.
    SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
}

// Moves the selection one item up or down as a user choice.
void StepSelection(HWND hwnd, ComboState& s, int step) {
  int count = (int)SendMessageA(s.List, LB_GETCOUNT, 0, 0);
  if (count == 0) return;
  int index = (int)SendMessageA(s.List, LB_GETCURSEL, 0, 0);
  // With no selection either direction picks item 0; otherwise the step is clamped. In a list of
  // 5, Down on item 4 stays at 4, and the next line then returns without telling the parent of a
  // change.
  int target = index < 0 ? 0 : std::max(0, std::min(index + step, count - 1));
  if (target == index) return;
  SendMessageA(s.List, LB_SETCURSEL, target, 0);
  UserChose(hwnd, s, false);
}

// The combo box's keys reach it from its edit: Up and Down choose, F4 and
// Alt+Up/Down drop the list down or close it, Enter and Escape close it.
LRESULT CALLBACK ComboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC base = gEditProc.load();
  HWND combo = GetParent(edit);
  ComboState* s = combo ? StateOf(combo) : nullptr;
  // The combo box's state is used just for the edit it made itself; other messages fall through to
  // the edit class's procedure.
  if (s && s->Edit == edit && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
    // The parent may destroy the combo box while handling a notification. The hold keeps the state
    // alive for the rest of this block, since this procedure runs on the edit's message and not
    // the combo box's.
    StateHold<ComboState> hold(s);
    // Bit 29 of a key message's lParam is set while Alt is down. F4 is taken from WM_KEYDOWN
    // alone, so Alt+F4 still reaches the system.
    bool alt = (lParam & (1 << 29)) != 0;
    if ((message == WM_KEYDOWN && wParam == VK_F4) || (alt && (wParam == VK_UP || wParam == VK_DOWN))) {
      ShowDropDown(combo, *s, !s->Dropped);
      InvalidateRect(combo, nullptr, TRUE);
      return 0;
    }
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) {
      StepSelection(combo, *s, wParam == VK_UP ? -1 : 1);
      return 0;
    }
    // With the list closed, Enter and Escape are left to the edit. Neither moves the selection:
    // they differ in the notification sent before CBN_CLOSEUP.
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE) && s->Dropped) {
      Notify(combo, wParam == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
      ShowDropDown(combo, *s, false);
      return 0;
    }
  }
  return base ? CallWindowProcA(base, edit, message, wParam, lParam) : DefWindowProcA(edit, message, wParam, lParam);
}

// Runs inside WM_CREATE, where an answer of -1 makes the window's creation fail. The line height
// has to be settled first, because the sizes of the edit, the list and the window all derive from
// it.
int Create(HWND hwnd, ComboState& s, const CREATESTRUCTA* cs) {
  DWORD style = cs->style;
  s.Kind = (int)(style & 3);
  if (s.Kind == 0) s.Kind = 1;
  s.EditHeight = LineHeight(s, hwnd) + 6;
  int itemHeight = 0;
  if (style & CBS_OWNERDRAWFIXED) {
    // The parent sizes the face (item -1) and the list's rows (item 0).
    s.OwnerDrawn = true;
    HWND parent = GetParent(hwnd);
    for (int which = -1; which <= 0 && parent; ++which) {
      MEASUREITEMSTRUCT measure = {};
      measure.CtlType = ODT_COMBOBOX;
      measure.CtlID = (UINT)(UINT_PTR)cs->hMenu;
      measure.itemID = (UINT)which;
      // Filled in beforehand with the font's height, so a parent that does not answer leaves a
      // usable value. An answer of 20 for item -1 gives an EditHeight of 26; answers are clamped
      // to 1 through 255, so an itemHeight of 0 later means no parent was asked.
      measure.itemHeight = (UINT)LineHeight(s, hwnd);
      SendMessageA(parent, WM_MEASUREITEM, measure.CtlID, (LPARAM)&measure);
      int height = std::max(1, std::min(255, (int)measure.itemHeight));
      if (which < 0) s.EditHeight = height + 6;
      else itemHeight = height;
    }
  }
  // The height asked for at creation is the height with the list dropped; it is saved here before
  // the window is shrunk to its line below.
  s.DroppedHeight = std::max(cs->cy, s.EditHeight);
  HINSTANCE instance = cs->hInstance;
  if (s.Kind != 3) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_LEFT;
    if (style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
    s.Edit = CreateWindowExA(0, "Edit", "", editStyle, 0, 0, cs->cx, s.EditHeight, hwnd,
                             (HMENU)(INT_PTR)ZK_COMBO_EDIT_ID, instance, nullptr);
    if (!s.Edit) return -1;
    WNDPROC previous = (WNDPROC)SetWindowLongPtrA(s.Edit, GWLP_WNDPROC, (LONG_PTR)ComboEditProc);
    // The edit class's procedure is the same for each combo box, so one shared variable will do.
    // Storing ComboEditProc itself would make it call itself without end.
    if (previous != ComboEditProc) gEditProc.store(previous);
  }
  // LBS_NOTIFY is what makes the list report clicks to ChildCommand. LBS_HASSTRINGS keeps text in
  // owner-drawn lists too, which ItemText reads. LBS_NOINTEGRALHEIGHT holds the list to the exact
  // height it is given.
  DWORD listStyle = WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  if (s.OwnerDrawn) listStyle |= LBS_OWNERDRAWFIXED;
  if (style & WS_VSCROLL) listStyle |= WS_VSCROLL;
  if (style & WS_HSCROLL) listStyle |= WS_HSCROLL;
  if (s.Kind == 1) {
    s.List = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | listStyle, 0, s.EditHeight, cs->cx,
                             std::max(0, cs->cy - s.EditHeight), hwnd, (HMENU)(INT_PTR)ZK_COMBO_LIST_ID, instance,
                             nullptr);
  } else {
    // The popup belongs to the top-level window and is created hidden. It is not a child of the
    // combo box, which is why the combo box's handle is passed to it below: ChildCommand and the
    // WM_DRAWITEM case expect its messages here.
    HWND top = GetAncestor(hwnd, GA_ROOT);
    s.List = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ListBox", "", WS_POPUP | listStyle, 0, 0, cs->cx,
                             s.DroppedHeight, top, 0, instance, nullptr);  // a popup's id would be a menu
  }
  if (!s.List) return -1;
  SendMessageA(s.List, LB_ZK_SETNOTIFY, (WPARAM)hwnd, 0);
  if (itemHeight) SendMessageA(s.List, LB_SETITEMHEIGHT, 0, MAKELPARAM(itemHeight, 0));
  if (s.Kind != 1) {
    // Without the flag, the WM_SIZE from this shrink would be taken for a new dropped height and
    // overwrite the one just saved.
    s.Resizing = true;
    SetWindowPos(hwnd, 0, 0, 0, cs->cx, s.EditHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s.Resizing = false;
  }
  Layout(hwnd, s);
  return 0;
}

LRESULT ChildCommand(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam) {
  HWND from = (HWND)lParam;
  int code = (int)(short)HIWORD(wParam);
  // The sender is tested first because edit and list codes are separate sets of numbers. The test
  // on s.Edit matters for the drop-down list kind, where a null sender would otherwise match the
  // null edit handle.
  if (from == s.Edit && s.Edit) {
    switch (code) {
      case EN_UPDATE:
        if (!s.Setting) Notify(hwnd, CBN_EDITUPDATE);
        break;
      case EN_CHANGE:
        if (!s.Setting) Notify(hwnd, CBN_EDITCHANGE);
        break;
      case EN_SETFOCUS:
        if (!s.Focused) {
          s.Focused = true;
          Notify(hwnd, CBN_SETFOCUS);
        }
        break;
      case EN_KILLFOCUS:
        // Focus going to the combo box itself is not a loss, as WM_SETFOCUS hands it straight back
        // to the edit. On a real loss the list closes first, so CBN_CLOSEUP comes before
        // CBN_KILLFOCUS.
        if (s.Focused && GetFocus() != hwnd) {
          s.Focused = false;
          ShowDropDown(hwnd, s, false);
          Notify(hwnd, CBN_KILLFOCUS);
        }
        break;
      default:
        break;
    }
  } else if (from == s.List && s.List) {
    if (code == LBN_SELCHANGE) UserChose(hwnd, s, true);
    else if (code == LBN_DBLCLK) Notify(hwnd, CBN_DBLCLK);
  }
  return 0;
}

// CB_ messages that are the list's own under another number.
UINT ListMessageFor(UINT message) {
  switch (message) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_GETTOPINDEX: return LB_GETTOPINDEX;
    case CB_SETTOPINDEX: return LB_SETTOPINDEX;
    case CB_GETHORIZONTALEXTENT: return LB_GETHORIZONTALEXTENT;
    case CB_SETHORIZONTALEXTENT: return LB_SETHORIZONTALEXTENT;
    case CB_INITSTORAGE: return LB_INITSTORAGE;
    default: return 0;
  }
}

LRESULT ComboMessage(HWND hwnd, ComboState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (UINT listMessage = ListMessageFor(message)) return SendMessageA(s.List, listMessage, wParam, lParam);
  switch (message) {
    case CB_RESETCONTENT:  // the items and the edit's text
      SendMessageA(s.List, LB_RESETCONTENT, 0, 0);
      SetEditText(s, std::string());
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_SETCURSEL: {
      // Clearing with -1 is answered by LB_ERR, also -1, so ShowSelection empties the edit. No
      // CBN_SELCHANGE is sent: the program made this change, not the user.
      LRESULT answer = SendMessageA(s.List, LB_SETCURSEL, wParam, 0);
      ShowSelection(hwnd, s, (int)answer);
      return answer;
    }
    case CB_SELECTSTRING: {
      LRESULT answer = SendMessageA(s.List, LB_SELECTSTRING, wParam, lParam);
      // When nothing matches, the edit keeps the text it had.
      if (answer != LB_ERR) ShowSelection(hwnd, s, (int)answer);
      return answer;
    }
    case CB_GETEDITSEL: {
      if (!s.Edit) return CB_ERR;
      DWORD start = 0, end = 0;
      SendMessageA(s.Edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
      if (wParam) *(DWORD*)wParam = start;
      if (lParam) *(DWORD*)lParam = end;
      // The pointers receive the full positions, while the packed answer has 16 bits for each. A
      // start of 70000 is capped at 65535 rather than wrapping round to 4464.
      return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case CB_SETEDITSEL:
      if (!s.Edit) return CB_ERR;
      // The halves are sign-extended so that 0xFFFF arrives as -1, which EM_SETSEL treats
      // specially: 0 and -1 select the whole text.
      SendMessageA(s.Edit, EM_SETSEL, (WPARAM)(int)(short)LOWORD(lParam), (LPARAM)(int)(short)HIWORD(lParam));
      return TRUE;
    case CB_LIMITTEXT:
      if (!s.Edit) return CB_ERR;
      SendMessageA(s.Edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SHOWDROPDOWN:
      ShowDropDown(hwnd, s, wParam != 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s.Dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT* r = (RECT*)lParam;
      if (!r) return CB_ERR;
      GetWindowRect(hwnd, r);
      if (s.Kind != 1) r->bottom = r->top + s.DroppedHeight;
      return TRUE;
    }
    case CB_GETITEMHEIGHT:
      // Item -1 is the face. Its answer takes off the 6 pixels of padding that were added to make
      // the line, so an EditHeight of 19 answers 13.
      return (int)wParam == -1 ? s.EditHeight - 6 : SendMessageA(s.List, LB_GETITEMHEIGHT, 0, 0);
    case CB_SETITEMHEIGHT:
      return SendMessageA(s.List, LB_SETITEMHEIGHT, 0, lParam);
    case CB_GETDROPPEDWIDTH: {
      RECT r;
      GetWindowRect(hwnd, &r);
      return std::max<int>(r.right - r.left, s.DroppedWidth);
    }
    case CB_SETDROPPEDWIDTH: {
      // Zero is accepted and lifts the minimum, after which the list is as wide as the combo box.
      // An open list is moved at once; a closed one picks the width up at its next drop.
      if ((int)wParam < 0) return CB_ERR;
      s.DroppedWidth = (int)wParam;
      if (s.Dropped) PlaceDroppedList(hwnd, s);
      RECT r;
      GetWindowRect(hwnd, &r);
      return std::max<int>(r.right - r.left, s.DroppedWidth);
    }
    case CB_SETEXTENDEDUI:
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return FALSE;
    default:  // CB_DIR and the locale have no use here
      return CB_ERR;
  }
}

LRESULT ComboWindowMessage(HWND hwnd, ComboState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= CB_GETEDITSEL && message <= CB_INITSTORAGE) {
    // Messages can arrive before WM_CREATE has made the list; they are answered with an error
    // instead of being sent to a null window.
    if (!s.List) return CB_ERR;
    return ComboMessage(hwnd, s, message, wParam, lParam);
  }
  switch (message) {
    case WM_CREATE:
      return Create(hwnd, s, (const CREATESTRUCTA*)lParam);
    case WM_NCCALCSIZE: {
      // The scroll-bar styles are the list's (Create passes them on): the
      // combo box keeps them in its style but reserves no bar of its own.
      if (!lParam) return DefWindowProcA(hwnd, message, wParam, lParam);
      RECT* client = wParam ? &((NCCALCSIZE_PARAMS*)lParam)->rgrc[0] : (RECT*)lParam;
      // Copied first because DefWindowProcA overwrites this rectangle with the client area. The
      // window's edges then cap the width handed back, so the client never grows past the window.
      const RECT window = *client;
      LRESULT answer = DefWindowProcA(hwnd, message, wParam, lParam);
      DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
      if (style & WS_VSCROLL) client->right = std::min(client->right + GetSystemMetrics(SM_CXVSCROLL), window.right);
      if (style & WS_HSCROLL)
        client->bottom = std::min(client->bottom + GetSystemMetrics(SM_CYHSCROLL), window.bottom);
      return answer;
    }
    case WM_NCDESTROY:
      if (s.List && s.Kind != 1) DestroyWindow(s.List);
      // Clearing the slot makes StateOf answer null from here on. The state itself stays valid
      // until this call has finished with it.
      SetWindowLongPtrA(hwnd, 0, 0);
      s.Dead = true;  // freed when the outermost message of this control ends
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SIZE: {
      // Setting a height of 200 with a line of 19 stores 200, then shrinks the window back to 19,
      // and the list later drops 181 high. The shrink sends a nested WM_SIZE, which the Resizing
      // flag sends straight to Layout.
      if (s.Kind != 1 && !s.Resizing && HIWORD(lParam) != s.EditHeight) {
        // A new height is the dropped height; the combo box keeps its line.
        // (The window's width: the client's lacks any frame.)
        s.DroppedHeight = HIWORD(lParam);
        RECT window;
        GetWindowRect(hwnd, &window);
        s.Resizing = true;
        SetWindowPos(hwnd, 0, 0, 0, window.right - window.left, s.EditHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        s.Resizing = false;
      }
      Layout(hwnd, s);
      return 0;
    }
    case WM_COMMAND:
      return ChildCommand(hwnd, s, wParam, lParam);
    case WM_DRAWITEM: {
      // The dropped list's rows, drawn by the combo box's parent.
      auto* item = (DRAWITEMSTRUCT*)lParam;
      HWND parent = GetParent(hwnd);
      if (!item || item->hwndItem != s.List || !parent) return FALSE;
      // A copy is changed so that the list's own structure stays as it was. The parent sees the
      // combo box as the sender, but still draws in the list's device context and rectangle.
      DRAWITEMSTRUCT forwarded = *item;
      forwarded.CtlType = ODT_COMBOBOX;
      forwarded.CtlID = (UINT)GetDlgCtrlID(hwnd);
      forwarded.hwndItem = hwnd;
      return SendMessageA(parent, WM_DRAWITEM, forwarded.CtlID, (LPARAM)&forwarded);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      HWND parent = GetParent(hwnd);
      // The parent of the combo box chooses the colours, as it would for a control directly its
      // own; lParam still names the child being drawn.
      return parent ? SendMessageA(parent, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_SETTEXT: {
      std::string text = lParam ? (const char*)lParam : "";
      if (s.Kind == 3) {
        // The drop-down list kind has no free text, so setting its text means selecting the item
        // that matches it exactly. Starting from -1 searches the whole list, and without a match
        // the selection stays.
        int found = (int)SendMessageA(s.List, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text.c_str());
        if (found < 0) return CB_ERR;
        SendMessageA(s.List, LB_SETCURSEL, found, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      SetEditText(s, text);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (s.Edit) return SendMessageA(s.Edit, message, wParam, lParam);
      int index = (int)SendMessageA(s.List, LB_GETCURSEL, 0, 0);
      std::string text = index >= 0 ? ItemText(s, index) : std::string();
      if (message == WM_GETTEXTLENGTH) return (LRESULT)text.size();
      if (!lParam || wParam == 0) return 0;
      // wParam counts the terminator. With room for 4 and the text "Hello", n is 3, so "Hel" and a
      // zero are written and 3 is returned. A wParam of 0 has already left above, as subtracting 1
      // would wrap round.
      size_t n = std::min<size_t>(wParam - 1, text.size());
      std::copy(text.begin(), text.begin() + n, (char*)lParam);
      ((char*)lParam)[n] = 0;
      return (LRESULT)n;
    }
    case WM_SETFONT:
      // Stored before anything is measured, because LineHeight reads s.Font.
      s.Font = (HFONT)wParam;
      if (s.Edit) SendMessageA(s.Edit, WM_SETFONT, wParam, lParam);
      if (s.List) SendMessageA(s.List, WM_SETFONT, wParam, lParam);
      s.EditHeight = LineHeight(s, hwnd) + 6;
      if (s.Kind != 1) {
        RECT r;
        GetClientRect(hwnd, &r);
        s.Resizing = true;
        SetWindowPos(hwnd, 0, 0, 0, r.right, s.EditHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        s.Resizing = false;
      }
      Layout(hwnd, s);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return (LRESULT)s.Font;
    case WM_ENABLE:
      if (s.Edit) EnableWindow(s.Edit, (BOOL)wParam);
      if (s.List) EnableWindow(s.List, (BOOL)wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move between controls, so they reach the key
      // handling here.
      return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      return s.Edit ? SendMessageA(s.Edit, message, wParam, lParam) : CB_ERR;
    case WM_SETFOCUS:
      if (s.Edit) {
        // CBN_SETFOCUS is not sent in this branch; it follows from the edit's EN_SETFOCUS in
        // ChildCommand. The other branch serves the kind with no edit, which keeps the focus
        // itself.
        SetFocus(s.Edit);
        SendMessageA(s.Edit, EM_SETSEL, 0, -1);
      } else if (!s.Focused) {
        s.Focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!s.Edit && s.Focused) {
        s.Focused = false;
        ShowDropDown(hwnd, s, false);
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      bool alt = (lParam & (1 << 29)) != 0;
      if (wParam == VK_F4 || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
        ShowDropDown(hwnd, s, !s.Dropped);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      // Other Alt combinations go to the system, which needs them for menus and window commands.
      if (message == WM_SYSKEYDOWN) return DefWindowProcA(hwnd, message, wParam, lParam);
      if (s.Kind == 3 && (wParam == VK_UP || wParam == VK_DOWN)) {
        StepSelection(hwnd, s, wParam == VK_UP ? -1 : 1);
        return 0;
      }
      if (s.Kind == 3 && (wParam == VK_HOME || wParam == VK_END)) {
        int count = (int)SendMessageA(s.List, LB_GETCOUNT, 0, 0);
        if (count == 0) return 0;
        int index = (int)SendMessageA(s.List, LB_GETCURSEL, 0, 0);
        int target = wParam == VK_HOME ? 0 : count - 1;
        if (target != index) {
          SendMessageA(s.List, LB_SETCURSEL, target, 0);
          UserChose(hwnd, s, false);
        }
        return 0;
      }
      if (wParam == VK_RETURN && s.Dropped) {
        Notify(hwnd, CBN_SELENDOK);
        ShowDropDown(hwnd, s, false);
        return 0;
      }
      if (wParam == VK_ESCAPE && s.Dropped) {
        Notify(hwnd, CBN_SELENDCANCEL);
        ShowDropDown(hwnd, s, false);
        return 0;
      }
      return 0;
    }
    case WM_CHAR: {
      if (s.Edit) return SendMessageA(s.Edit, WM_CHAR, wParam, lParam);
      unsigned char c = (unsigned char)wParam;
      if (c < 0x20) return 0;
      int index = (int)SendMessageA(s.List, LB_GETCURSEL, 0, 0);
      std::string prefix(1, (char)c);
      // The search begins after the selected item and wraps round, so repeating a letter cycles
      // through its matches. With "Apple", "Avocado" and "Beet" and item 0 selected, "a" goes to 1
      // and the next "a" back to 0. A sole match finds itself and changes nothing.
      int found = (int)SendMessageA(s.List, LB_FINDSTRING, (WPARAM)index, (LPARAM)prefix.c_str());
      if (found >= 0 && found != index) {
        SendMessageA(s.List, LB_SETCURSEL, found, 0);
        UserChose(hwnd, s, false);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (s.Kind == 1) return 0;
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(hwnd, &client);
      if (s.Kind == 3) {
        // The focus is taken before the list drops, because it is the later loss of that focus
        // that closes the list.
        if (GetFocus() != hwnd) SetFocus(hwnd);
      } else if (p.x < client.right - kButtonWidth) {
        return 0;
      } else if (GetFocus() != s.Edit) {
        SetFocus(s.Edit);
      }
      ShowDropDown(hwnd, s, !s.Dropped);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased, which avoids a flash before Paint fills the face and the
      // button.
      return 1;
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Registers the class during static initialisation, before any window of it can be made. The extra
// bytes asked for are the size of one pointer, the slot that StateOf reads.
const bool kRegistered =
    AddStandardClass({"ComboBox", HeldStateProc<ComboState, ComboWindowMessage>, CS_DBLCLKS | CS_PARENTDC,
                      (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace
}  // namespace zk::controls
