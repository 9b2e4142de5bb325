// "ToolbarWindow32": a row of image buttons from the bar's left edge.
//
// Buttons are kept in order as TBBUTTON records; their rectangles are the
// running sum of their widths (a button is the bitmap size plus 7 each way,
// a separator 8 pixels or its own iBitmap, a drop-down button with
// TBSTYLE_EX_DRAWDDARROWS an arrow part of kArrowWidth more). Images come
// from TB_ADDBITMAP into the bar's own image list, light grey (the colour
// tool-bar bitmaps are drawn on) made transparent, or from TB_SETIMAGELIST.
//
// A press captures the pointer; the release over the same enabled button
// toggles a check button (a check-group button checks itself and clears
// its group) and sends WM_COMMAND(id) to the parent. A drop-down button asks
// the parent with TBN_DROPDOWN at the press instead (on its arrow part only
// when the arrows are drawn). Unless CCS_NORESIZE is set, the bar sizes
// itself: to its buttons with CCS_NOPARENTALIGN, else across the top of its
// parent. With TBSTYLE_TOOLTIPS the bar makes a tool tip, adds one tool per
// button (uId = command id, text by callback), relays the mouse to it and
// hands its TTN_GETDISPINFO on to the parent.
#include "platform/ctltoolbar.h"

#include <vector>

#include "controls/CommonControlLook.h"
#include "controls/ControlState.h"
#include "controls/StandardControls.h"

namespace {

using zk::controls::FillSolid;

const int kButtonPad = 7;        // button size = bitmap size + this, both ways
const int kSeparatorWidth = 8;
const int kArrowWidth = 14;      // the drop-down part beside the button
const COLORREF kBitmapBackground = RGB(192, 192, 192);

// One record per window, allocated at WM_NCCREATE and reached through the window's extra bytes.
// Button rectangles are not stored here: they are computed from the widths when needed, so a
// change of width needs no update of positions, only AutoSize.
struct ToolBarState {
  std::vector<TBBUTTON> buttons;
  HIMAGELIST images = 0;
  bool ownImages = false;  // made by TB_ADDBITMAP, destroyed with the bar
  int bitmapCx = 16, bitmapCy = 15;
  int buttonCx = 0, buttonCy = 0;  // 0: from the bitmap size
  DWORD extended = 0;
  HWND tips = 0;
  bool ownTips = false;
  // -1 while no button is held; the index is only good while the order of the buttons stays the
  // same.
  int pressed = -1;       // index of the button held down by the pointer
  bool pressedInside = false;
};

ToolBarState* StateOf(HWND hwnd) { return (ToolBarState*)GetWindowLongPtrA(hwnd, 0); }

// The casts to short keep the sign: with the pointer captured, a position left of or above the bar
// is negative, and 0xFFFF must read as -1, not 65535.
POINT PointOf(LPARAM lParam) { return POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)}; }

// With nothing set, the 16 by 15 bitmap gives a button of 23 by 22 pixels. Each direction falls
// back on its own.
int ButtonCx(const ToolBarState& s) { return s.buttonCx ? s.buttonCx : s.bitmapCx + kButtonPad; }
int ButtonCy(const ToolBarState& s) { return s.buttonCy ? s.buttonCy : s.bitmapCy + kButtonPad; }

bool HasArrow(const ToolBarState& s, const TBBUTTON& b) {
  return (b.fsStyle & BTNS_DROPDOWN) && (s.extended & TBSTYLE_EX_DRAWDDARROWS);
}

// The hidden test comes first, so a hidden separator takes no room either. A plain default button
// is 23 pixels wide, one with a drawn arrow 23 + 14 = 37.
int WidthOf(const ToolBarState& s, const TBBUTTON& b) {
  if (b.fsState & TBSTATE_HIDDEN) return 0;
  if (b.fsStyle & BTNS_SEP) return b.iBitmap > 0 ? b.iBitmap : kSeparatorWidth;
  return ButtonCx(s) + (HasArrow(s, b) ? kArrowWidth : 0);
}

// The index must be valid; it is not checked here. For a button, a separator and a button at
// default sizes the widths are 23, 8 and 23, so the third rectangle runs from x = 31 to 54.
RECT ButtonRect(const ToolBarState& s, int index) {
  int x = 0;
  for (int i = 0; i < index; ++i) x += WidthOf(s, s.buttons[(size_t)i]);
  return RECT{x, 0, x + WidthOf(s, s.buttons[(size_t)index]), ButtonCy(s)};
}

// Finds the first button with this command id, or -1. Separators are passed over, so an id left in
// a separator's record cannot hide a real button.
int IndexOfCommand(const ToolBarState& s, WPARAM id) {
  for (size_t i = 0; i < s.buttons.size(); ++i)
    if (!(s.buttons[i].fsStyle & BTNS_SEP) && s.buttons[i].idCommand == (int)id) return (int)i;
  return -1;
}

// Hidden buttons have no width and are never hit. A separator can be the answer, so a caller that
// wants a button must test for it, as ButtonDown does.
int ButtonAt(const ToolBarState& s, POINT p) {
  for (size_t i = 0; i < s.buttons.size(); ++i) {
    RECT r = ButtonRect(s, (int)i);
    if (r.right > r.left && PtInRect(&r, p)) return (int)i;
  }
  return -1;
}

// Hands the tips the current rectangles. A tool is known by the bar's window and the command id,
// so these two fields must be filled just as AddTip fills them. It has to run after each change of
// layout, which AutoSize takes care of.
void UpdateTipRects(HWND hwnd, const ToolBarState& s) {
  if (!s.tips) return;
  for (size_t i = 0; i < s.buttons.size(); ++i) {
    const TBBUTTON& b = s.buttons[i];
    if (b.fsStyle & BTNS_SEP) continue;
    TOOLINFOA ti = {};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd;
    ti.uId = (UINT_PTR)b.idCommand;
    ti.rect = ButtonRect(s, (int)i);
    SendMessageA(s.tips, TTM_NEWTOOLRECTA, 0, (LPARAM)&ti);
  }
}

// The tool is added with an empty rectangle, so UpdateTipRects must follow before it can show over
// its button.
void AddTip(HWND hwnd, const ToolBarState& s, const TBBUTTON& b) {
  if (!s.tips || (b.fsStyle & BTNS_SEP)) return;
  TOOLINFOA ti = {};
  ti.cbSize = sizeof ti;
  ti.hwnd = hwnd;
  ti.uId = (UINT_PTR)b.idCommand;
  ti.lpszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(s.tips, TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

// Needs the button's record for its command id, so call it before the record is erased.
void DeleteTip(HWND hwnd, const ToolBarState& s, const TBBUTTON& b) {
  if (!s.tips || (b.fsStyle & BTNS_SEP)) return;
  TOOLINFOA ti = {};
  ti.cbSize = sizeof ti;
  ti.hwnd = hwnd;
  ti.uId = (UINT_PTR)b.idCommand;
  SendMessageA(s.tips, TTM_DELTOOLA, 0, (LPARAM)&ti);
}

// Call this after anything that changes a width, the height or the set of buttons. CCS_NORESIZE
// skips only the sizing; the tip rectangles and the repaint are still needed, because the buttons
// may have moved inside the bar.
void AutoSize(HWND hwnd, ToolBarState& s) {
  DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
  if (!(style & CCS_NORESIZE)) {
    int width = 0;
    for (const TBBUTTON& b : s.buttons) width += WidthOf(s, b);
    HWND parent = GetParent(hwnd);
    RECT window;
    GetWindowRect(hwnd, &window);
    if (style & CCS_NOPARENTALIGN) {
      SetWindowPos(hwnd, 0, 0, 0, width, ButtonCy(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (parent) {
      RECT client;
      GetClientRect(parent, &client);
      // Without SWP_NOMOVE the zeros count: the bar goes to the parent's top left corner and takes
      // the full client width.
      SetWindowPos(hwnd, 0, 0, 0, client.right, ButtonCy(s), SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  UpdateTipRects(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// A disabled image is its shape in the shadow colour: the mask drawn into a
// scratch bitmap says which pixels the image covers.
void DrawDisabledImage(HDC hdc, const ToolBarState& s, int image, int x, int y) {
  int cx = 0, cy = 0;
  ImageList_GetIconSize(s.images, &cx, &cy);
  HDC scratch = CreateCompatibleDC(hdc);
  // Made compatible with the target and not with the scratch context, whose initial bitmap is
  // monochrome.
  HBITMAP bitmap = CreateCompatibleBitmap(hdc, cx, cy);
  HGDIOBJ old = SelectObject(scratch, bitmap);
  RECT all{0, 0, cx, cy};
  // The white ground leaves the pixels outside the image white, so that only black ones are taken
  // as covered below.
  FillSolid(scratch, all, RGB(255, 255, 255));
  ImageList_Draw(s.images, image, scratch, 0, 0, ILD_MASK);
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i)
      if (GetPixel(scratch, i, j) == RGB(0, 0, 0)) SetPixel(hdc, x + i, y + j, shadow);
  // The bitmap must be out of the context before it can be deleted.
  SelectObject(scratch, old);
  DeleteObject(bitmap);
  DeleteDC(scratch);
}

// Draws three rows, 5, 3 and 1 pixels wide, which make a triangle pointing down: with cx = 30 they
// cover x = 28 to 32, 29 to 31 and 30. When `down` is set the whole arrow moves one pixel right
// and down.
void DrawArrow(HDC hdc, const RECT& part, bool down) {
  int cx = (part.left + part.right) / 2 + (down ? 1 : 0);
  int cy = (part.top + part.bottom) / 2 - 1 + (down ? 1 : 0);
  for (int row = 0; row < 3; ++row) {
    RECT line{cx - 2 + row, cy + row, cx + 3 - row, cy + row + 1};
    FillSolid(hdc, line, RGB(0, 0, 0));
  }
}

void Paint(HWND hwnd, ToolBarState& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // The whole client area is filled here because WM_ERASEBKGND leaves the old pixels standing.
  FillSolid(hdc, client, GetSysColor(COLOR_BTNFACE));
  bool flat = (GetWindowLongA(hwnd, GWL_STYLE) & TBSTYLE_FLAT) != 0;
  for (size_t i = 0; i < s.buttons.size(); ++i) {
    const TBBUTTON& b = s.buttons[i];
    RECT r = ButtonRect(s, (int)i);
    if (r.right <= r.left) continue;
    if (b.fsStyle & BTNS_SEP) {
      if (flat) {
        // A flat bar shows a separator as an etched line in the middle: for one from x = 23 to 31,
        // x is 27, the shadow is column 26 and the highlight column 27. Other bars leave just the
        // gap.
        int x = (r.left + r.right) / 2;
        RECT line{x - 1, r.top + 2, x, r.bottom - 2};
        FillSolid(hdc, line, GetSysColor(COLOR_BTNSHADOW));
        line = RECT{x, r.top + 2, x + 1, r.bottom - 2};
        FillSolid(hdc, line, GetSysColor(COLOR_BTNHIGHLIGHT));
      }
      continue;
    }
    // A checked button looks the same as a pressed one.
    bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
    // The face is the button without its arrow part; the image is centred in the face alone.
    RECT face = r;
    if (HasArrow(s, b)) face.right -= kArrowWidth;
    if (down)
      zk::controls::SunkenEdge(hdc, face);
    else if (!flat)
      zk::controls::RaisedEdge(hdc, face);
    // An iBitmap outside the list is legal and gives a button with an edge but no image.
    if (s.images && b.iBitmap >= 0 && b.iBitmap < ImageList_GetImageCount(s.images)) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s.images, &cx, &cy);
      // A 16 pixel image in a 23 pixel face starts (23 - 16) / 2 = 3 pixels in, or 4 when the
      // button is down, so the image moves with the press.
      int x = face.left + (face.right - face.left - cx) / 2 + (down ? 1 : 0);
      int y = face.top + (face.bottom - face.top - cy) / 2 + (down ? 1 : 0);
      if (b.fsState & TBSTATE_ENABLED)
        ImageList_Draw(s.images, b.iBitmap, hdc, x, y, ILD_TRANSPARENT);
      else
        DrawDisabledImage(hdc, s, b.iBitmap, x, y);
    }
    if (HasArrow(s, b)) {
      RECT part{face.right, r.top, r.right, r.bottom};
      if (!flat) zk::controls::RaisedEdge(hdc, part);
      DrawArrow(hdc, part, false);
    }
  }
  EndPaint(hwnd, &ps);
}

// The parent's answer to TBN_DROPDOWN for button `index`.
LRESULT NotifyDropDown(HWND hwnd, ToolBarState& s, int index) {
  // The record carries a copy of the button and its full rectangle, arrow part included, in the
  // bar's client coordinates.
  NMTOOLBARA nm = {};
  nm.iItem = s.buttons[(size_t)index].idCommand;
  nm.tbButton = s.buttons[(size_t)index];
  nm.rcButton = ButtonRect(s, index);
  return zk::controls::NotifyParent(hwnd, TBN_DROPDOWN, &nm.hdr);
}

// Repaints only on a real change, so moving the pointer about inside a held button causes no
// painting. The caller must have checked the index.
void SetPressed(HWND hwnd, ToolBarState& s, int index, bool on) {
  BYTE& state = s.buttons[(size_t)index].fsState;
  BYTE was = state;
  state = (BYTE)(on ? state | TBSTATE_PRESSED : state & ~TBSTATE_PRESSED);
  if (state != was) InvalidateRect(hwnd, nullptr, FALSE);
}

// Starts a press. A drop-down button may end here with the parent's answer; otherwise the button
// is remembered and the pointer captured, and MouseMove and ButtonUp carry on from there.
void ButtonDown(HWND hwnd, ToolBarState& s, POINT p) {
  int index = ButtonAt(s, p);
  if (index < 0) return;
  TBBUTTON& b = s.buttons[(size_t)index];
  if ((b.fsStyle & BTNS_SEP) || !(b.fsState & TBSTATE_ENABLED)) return;
  if (b.fsStyle & BTNS_DROPDOWN) {
    RECT r = ButtonRect(s, index);
    // Without a drawn arrow the whole button opens the drop-down. With one, a 37 pixel button at x
    // = 0 does so only from x = 23 on; further left it is an ordinary press.
    bool onArrow = !HasArrow(s, b) || p.x >= r.right - kArrowWidth;
    if (onArrow) {
      // The id is copied because `b` refers into the vector and may dangle once the parent has
      // added or deleted buttons.
      int command = b.idCommand;
      SetPressed(hwnd, s, index, true);
      // Paints the pressed look now, since the parent may stay in its handler for a long time, for
      // instance while it shows a menu.
      UpdateWindow(hwnd);
      LRESULT answer = NotifyDropDown(hwnd, s, index);
      // The parent may have changed the buttons while it answered.
      index = IndexOfCommand(s, (WPARAM)command);
      if (index < 0) return;
      // With TBDDRET_TREATPRESSED the code goes on as for an ordinary button, so the release will
      // send WM_COMMAND.
      if (answer != TBDDRET_TREATPRESSED) {
        SetPressed(hwnd, s, index, false);
        return;
      }
    }
  }
  s.pressed = index;
  s.pressedInside = true;
  SetPressed(hwnd, s, index, true);
  SetCapture(hwnd);
}

// While a button is held, it rises when the pointer leaves it and goes down again when the pointer
// returns; other buttons do not react.
void MouseMove(HWND hwnd, ToolBarState& s, POINT p) {
  if (s.pressed < 0 || s.pressed >= (int)s.buttons.size()) return;
  RECT r = ButtonRect(s, s.pressed);
  s.pressedInside = PtInRect(&r, p) != 0;
  SetPressed(hwnd, s, s.pressed, s.pressedInside);
}

void CheckButton(ToolBarState& s, int index, bool on);

void ButtonUp(HWND hwnd, ToolBarState& s, POINT p) {
  if (s.pressed < 0) return;
  int index = s.pressed;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then finds
  // no press to cancel.
  s.pressed = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (index >= (int)s.buttons.size()) return;
  SetPressed(hwnd, s, index, false);
  RECT r = ButtonRect(s, index);
  // Letting go outside the button cancels the press: no check changes and no command is sent.
  if (!PtInRect(&r, p)) return;
  TBBUTTON& b = s.buttons[(size_t)index];
  if (b.fsStyle & BTNS_CHECK) {
    bool group = (b.fsStyle & BTNS_GROUP) != 0;
    // A group button that is already checked stays checked when clicked; a single check button
    // flips.
    CheckButton(s, index, group ? true : !(b.fsState & TBSTATE_CHECKED));
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  // The command goes last, so a parent that asks for the check state sees the new one, and nothing
  // here touches the bar after the parent has run.
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(b.idCommand, 0), (LPARAM)hwnd);
}

// Checking a check-group button clears the other checked buttons of the
// run of check-group buttons it belongs to.
void CheckButton(ToolBarState& s, int index, bool on) {
  // BTNS_CHECKGROUP is two bits, check and group, so the test compares both. The walk stops at the
  // first button that lacks them: with group, group, separator, group, checking index 1 clears
  // index 0 but not index 3. Unchecking touches only the button itself, so a group can end up with
  // none checked. The caller repaints.
  TBBUTTON& b = s.buttons[(size_t)index];
  if (on && (b.fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) {
    auto inGroup = [&](int i) { return (s.buttons[(size_t)i].fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; };
    for (int i = index - 1; i >= 0 && inGroup(i); --i) s.buttons[(size_t)i].fsState &= (BYTE)~TBSTATE_CHECKED;
    for (int i = index + 1; i < (int)s.buttons.size() && inGroup(i); ++i)
      s.buttons[(size_t)i].fsState &= (BYTE)~TBSTATE_CHECKED;
  }
  b.fsState = (BYTE)(on ? b.fsState | TBSTATE_CHECKED : b.fsState & ~TBSTATE_CHECKED);
}

// With hInst 0, nID is a bitmap handle that stays the caller's; otherwise it names a resource,
// loaded here and deleted once the list has its copy. The answer is the index of the first new
// image, which the program adds to its iBitmap values, or -1 on failure.
LRESULT AddBitmap(HWND hwnd, ToolBarState& s, int count, const TBADDBITMAP* add) {
  if (!add || count <= 0) return -1;
  HBITMAP bitmap = 0;
  bool loaded = false;
  if (add->hInst == 0) {
    bitmap = (HBITMAP)add->nID;
  } else {
    bitmap = LoadBitmapA(add->hInst, (LPCSTR)add->nID);
    loaded = true;
  }
  if (!bitmap) return -1;
  if (!s.images) {
    s.images = ImageList_Create(s.bitmapCx, s.bitmapCy, ILC_COLOR24 | ILC_MASK, count, 4);
    s.ownImages = true;
  }
  // Read before adding: a list that holds 5 images answers 5 for the next bitmap.
  int first = ImageList_GetImageCount(s.images);
  int added = ImageList_AddMasked(s.images, bitmap, kBitmapBackground);
  if (loaded) DeleteObject(bitmap);
  if (added < 0) return -1;
  InvalidateRect(hwnd, nullptr, TRUE);
  return first;
}

LRESULT InsertButtons(HWND hwnd, ToolBarState& s, int at, int count, const TBBUTTON* in) {
  if (!in || count <= 0) return FALSE;
  // Any position outside the row means the end; TB_ADDBUTTONSA passes -1 for this.
  if (at < 0 || at > (int)s.buttons.size()) at = (int)s.buttons.size();
  for (int i = 0; i < count; ++i) {
    // The `+ i` keeps the new buttons in the order given. AutoSize runs once after the loop and
    // also gives the new tools their rectangles.
    s.buttons.insert(s.buttons.begin() + at + i, in[i]);
    AddTip(hwnd, s, in[i]);
  }
  AutoSize(hwnd, s);
  return TRUE;
}

// Sets or clears `bit` of the button with command `id`.
LRESULT ChangeState(HWND hwnd, ToolBarState& s, WPARAM id, BYTE bit, bool on) {
  // An unknown id changes nothing and answers FALSE. A check goes through CheckButton, so that the
  // rest of the group is cleared as with a click.
  int index = IndexOfCommand(s, id);
  if (index < 0) return FALSE;
  if (bit == TBSTATE_CHECKED) {
    CheckButton(s, index, on);
  } else {
    BYTE& state = s.buttons[(size_t)index].fsState;
    state = (BYTE)(on ? state | bit : state & ~bit);
  }
  // Only hiding changes a width, and so the layout; the other bits need just a repaint.
  if (bit == TBSTATE_HIDDEN)
    AutoSize(hwnd, s);
  else
    InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

// An unknown id answers -1, which is not FALSE: a caller that tests for non-zero takes it as set.
LRESULT TestState(const ToolBarState& s, WPARAM id, BYTE bit) {
  int index = IndexOfCommand(s, id);
  if (index < 0) return -1;
  return (s.buttons[(size_t)index].fsState & bit) ? TRUE : FALSE;
}

// If the tip window cannot be made, tips stays 0 and the tip functions do nothing. The tools come
// later, from InsertButtons.
void Create(HWND hwnd, ToolBarState& s) {
  if (GetWindowLongA(hwnd, GWL_STYLE) & TBSTYLE_TOOLTIPS) {
    s.tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, hwnd, 0, 0, nullptr);
    s.ownTips = s.tips != 0;
  }
}

// Runs at WM_DESTROY and again at WM_NCDESTROY; the cleared handles make the second run do
// nothing. Tips and images that the program supplied are left to it.
void Destroy(ToolBarState& s) {
  if (s.ownTips && s.tips) DestroyWindow(s.tips);
  s.tips = 0;
  if (s.ownImages && s.images) ImageList_Destroy(s.images);
  s.images = 0;
}

// Called ahead of the bar's own handling, so the tip sees a press before ButtonDown can be held up
// in the parent's drop-down handler.
void Relay(ToolBarState& s, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!s.tips) return;
  MSG msg = {};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendMessageA(s.tips, TTM_RELAYEVENT, 0, (LPARAM)&msg);
}

LRESULT CALLBACK ToolBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ToolBarState* s = StateOf(hwnd);
  if (!s) {
    // Messages that arrive before WM_NCCREATE have no state to work on and get the default
    // handling. WM_NCCREATE itself goes on to the default case below, whose result lets creation
    // continue.
    if (message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    s = new ToolBarState;
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)s);
  }
  switch (message) {
    case WM_CREATE:
      Create(hwnd, *s);
      return 0;
    case WM_DESTROY:
      Destroy(*s);
      return 0;
    case WM_NCDESTROY:
      Destroy(*s);
      return zk::controls::FreeState(hwnd, s, message, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; it must count as
    // a press, or fast clicking would lose every other one.
    case WM_LBUTTONDBLCLK:
      Relay(*s, hwnd, message, wParam, lParam);
      ButtonDown(hwnd, *s, PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      Relay(*s, hwnd, message, wParam, lParam);
      MouseMove(hwnd, *s, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      Relay(*s, hwnd, message, wParam, lParam);
      ButtonUp(hwnd, *s, PointOf(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the pointer: the button rises and no command is sent. The bar's own
      // window in lParam means it took the capture again itself, which cancels nothing.
      if ((HWND)lParam != hwnd && s->pressed >= 0) {
        if (s->pressed < (int)s->buttons.size()) SetPressed(hwnd, *s, s->pressed, false);
        s->pressed = -1;
      }
      return 0;
    case WM_NOTIFY: {
      // The tips ask their tool's window; the parent knows the texts.
      auto* hdr = (NMHDR*)lParam;
      if (hdr && s->tips && hdr->hwndFrom == s->tips) {
        HWND parent = GetParent(hwnd);
        return parent ? SendMessageA(parent, WM_NOTIFY, wParam, lParam) : 0;
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return 0;
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case TB_ADDBITMAP:
      return AddBitmap(hwnd, *s, (int)wParam, (const TBADDBITMAP*)lParam);
    case TB_ADDBUTTONSA:
      return InsertButtons(hwnd, *s, -1, (int)wParam, (const TBBUTTON*)lParam);
    case TB_INSERTBUTTONA:
      return InsertButtons(hwnd, *s, (int)wParam, 1, (const TBBUTTON*)lParam);
    case TB_DELETEBUTTON: {
      if (wParam >= s->buttons.size()) return FALSE;
      // The tool must go while the record still holds the command id.
      DeleteTip(hwnd, *s, s->buttons[wParam]);
      s->buttons.erase(s->buttons.begin() + (int)wParam);
      // Erasing shifts the indices, so a press in progress is dropped. The index is cleared before
      // the release, or WM_CAPTURECHANGED would act on whichever button now has it.
      if (s->pressed >= 0) {
        s->pressed = -1;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      AutoSize(hwnd, *s);
      return TRUE;
    }
    case TB_GETBUTTON:
      if (wParam >= s->buttons.size() || !lParam) return FALSE;
      *(TBBUTTON*)lParam = s->buttons[wParam];
      return TRUE;
    case TB_BUTTONCOUNT:
      return (LRESULT)s->buttons.size();
    case TB_COMMANDTOINDEX:
      return IndexOfCommand(*s, wParam);
    case TB_ENABLEBUTTON:
      return ChangeState(hwnd, *s, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
      return ChangeState(hwnd, *s, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON:
      return ChangeState(hwnd, *s, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON:
      return ChangeState(hwnd, *s, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
      return TestState(*s, wParam, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED:
      return TestState(*s, wParam, TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED:
      return TestState(*s, wParam, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN:
      return TestState(*s, wParam, TBSTATE_HIDDEN);
    case TB_GETSTATE: {
      int index = IndexOfCommand(*s, wParam);
      return index < 0 ? -1 : s->buttons[(size_t)index].fsState;
    }
    case TB_SETSTATE: {
      int index = IndexOfCommand(*s, wParam);
      if (index < 0) return FALSE;
      // The exclusive or keeps only bits that differ: from 4 (enabled) to 12 (enabled and hidden)
      // gives 8, the hidden bit, so the layout is redone. The state byte is replaced whole,
      // without CheckButton, so other buttons of a group keep their checks.
      bool hiddenChanged = ((s->buttons[(size_t)index].fsState ^ LOWORD(lParam)) & TBSTATE_HIDDEN) != 0;
      s->buttons[(size_t)index].fsState = (BYTE)LOWORD(lParam);
      if (hiddenChanged)
        AutoSize(hwnd, *s);
      else
        InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case TB_GETITEMRECT:
      if (wParam >= s->buttons.size() || !lParam) return FALSE;
      *(RECT*)lParam = ButtonRect(*s, (int)wParam);
      return TRUE;
    case TB_GETRECT: {
      int index = IndexOfCommand(*s, wParam);
      if (index < 0 || !lParam) return FALSE;
      *(RECT*)lParam = ButtonRect(*s, index);
      return TRUE;
    }
    case TB_HITTEST: {
      if (!lParam) return -1;
      POINT p = *(const POINT*)lParam;
      int index = ButtonAt(*s, p);
      // A miss among 3 buttons answers -1 - 3 = -4. The cast matters: an unsigned size would turn
      // the sum into a huge positive number.
      return index >= 0 ? index : -1 - (LRESULT)s->buttons.size();
    }
    case TB_SETBITMAPSIZE:
      // Images already in the list have the old size, so the size can only change while the list
      // is empty.
      if (s->images && ImageList_GetImageCount(s->images) > 0) return FALSE;
      s->bitmapCx = LOWORD(lParam) ? LOWORD(lParam) : 16;
      s->bitmapCy = HIWORD(lParam) ? HIWORD(lParam) : 15;
      if (s->images && s->ownImages) ImageList_SetIconSize(s->images, s->bitmapCx, s->bitmapCy);
      AutoSize(hwnd, *s);
      return TRUE;
    case TB_SETBUTTONSIZE:
      // A zero goes back to the size derived from the bitmap, for that direction alone.
      s->buttonCx = LOWORD(lParam);
      s->buttonCy = HIWORD(lParam);
      AutoSize(hwnd, *s);
      return TRUE;
    case TB_GETBUTTONSIZE:
      return MAKELONG(ButtonCx(*s), ButtonCy(*s));
    case TB_AUTOSIZE:
      AutoSize(hwnd, *s);
      return 0;
    case TB_SETIMAGELIST: {
      HIMAGELIST old = s->images;
      // The bar's own list is destroyed, so 0 is answered and not a dead handle. A list that came
      // from the program is handed back for it to destroy.
      if (s->ownImages && old) {
        ImageList_Destroy(old);
        old = 0;
      }
      s->images = (HIMAGELIST)lParam;
      s->ownImages = false;
      // The bitmap size follows the new list, so derived button sizes fit its images.
      if (s->images) ImageList_GetIconSize(s->images, &s->bitmapCx, &s->bitmapCy);
      AutoSize(hwnd, *s);
      return (LRESULT)old;
    }
    case TB_GETIMAGELIST:
      return (LRESULT)s->images;
    case TB_SETEXTENDEDSTYLE: {
      DWORD old = s->extended;
      s->extended = (DWORD)lParam;
      // The drawn-arrows style changes the width of drop-down buttons, so the layout is redone.
      AutoSize(hwnd, *s);
      return (LRESULT)old;
    }
    case TB_GETEXTENDEDSTYLE:
      return (LRESULT)s->extended;
    case TB_GETTOOLTIPS:
      return (LRESULT)s->tips;
    case TB_SETTOOLTIPS:
      if (s->ownTips && s->tips) DestroyWindow(s->tips);
      s->tips = (HWND)wParam;
      s->ownTips = false;
      // Tools are otherwise added only when a button is inserted, so a new tip window must be told
      // of the buttons already there. With no tip window both calls do nothing.
      for (const TBBUTTON& b : s->buttons) AddTip(hwnd, *s, b);
      UpdateTipRects(hwnd, *s);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// The extra bytes hold the one pointer that StateOf reads at offset 0.
const bool kToolBarAdded = zk::controls::AddStandardClass(
    {TOOLBARCLASSNAMEA, ToolBarProc, CS_DBLCLKS | CS_GLOBALCLASS, (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace
