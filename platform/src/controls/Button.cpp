// The "Button" class: push buttons, check boxes, radio buttons, three-state
// boxes and group boxes (platform/ctlbutton.h says what each does).
//
// Look: a push button is a raised 3-D edge around a face of the parent's
// WM_CTLCOLORBTN brush with its caption centred; pushed in, the edge is
// sunken (shadow outside and dark shadow inside at the top left, highlight
// and light at the bottom right) and the caption moves one pixel right and
// down; a default push button has a black one-pixel ring outside the edge;
// the focus is a dotted rectangle 3 pixels inside the edge. A check box is
// a 13 x 13 sunken box (white inside, grey while pushed in or disabled)
// with a tick when checked, a grey tick when indeterminate, and its caption
// 4 pixels to the right (to the left with BS_LEFTTEXT), vertically
// centred; a radio button is a 12 x 12 circle with a 4 x 4 dot when
// checked. BS_PUSHLIKE boxes are drawn as push buttons that stay in while
// checked. A group box is an etched frame whose top line runs through the
// middle of its caption. Owner-drawn buttons are painted by their parent
// (WM_DRAWITEM).
#include <windows.h>

#include "controls/BasicControlLook.h"
#include "controls/ControlState.h"
#include "controls/StandardControls.h"
#include "platform/ctlbutton.h"

namespace zk::controls {
namespace {

// What a button keeps beside its window (in its extra bytes, by pointer).
struct ButtonState {
  UINT check = BST_UNCHECKED;  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
  bool pushed = false;         // drawn pushed in
  bool focus = false;          // has the keyboard focus
  bool mouseHeld = false;      // a left press is in progress (capture held)
  bool keyHeld = false;        // Space is held since it was pressed on the button
  HFONT font = 0;              // WM_SETFONT's font, 0 for the layer's own
  HANDLE image = 0;            // BM_SETIMAGE's bitmap or icon
  UINT imageType = IMAGE_BITMAP;
  UINT drawAction = ODA_DRAWENTIRE;  // what the next owner-drawn paint is for
};

ButtonState* StateOf(HWND hwnd) { return (ButtonState*)(uintptr_t)GetWindowLongPtrA(hwnd, 0); }

UINT TypeOf(HWND hwnd) { return (UINT)GetWindowLongA(hwnd, GWL_STYLE) & BS_TYPEMASK; }

bool IsCheckType(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsThreeState(UINT type) { return type == BS_3STATE || type == BS_AUTO3STATE; }
bool KeepsCheck(UINT type) { return IsCheckType(type) || IsRadioType(type); }

// The highest check a kind of button can hold.
UINT MaxCheck(UINT type) {
  if (IsThreeState(type)) return BST_INDETERMINATE;
  return KeepsCheck(type) ? BST_CHECKED : BST_UNCHECKED;
}

void Repaint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void SetPushed(HWND hwnd, ButtonState& state, bool pushed) {
  if (state.pushed == pushed) return;
  state.pushed = pushed;
  state.drawAction = ODA_SELECT;
  Repaint(hwnd);
}

// Sets the check of a kind that keeps one; radio buttons are tab stops
// while checked, as the dialog manager expects of a radio group.
void SetCheck(HWND hwnd, ButtonState& state, WPARAM value) {
  UINT type = TypeOf(hwnd);
  UINT check = value > MaxCheck(type) ? MaxCheck(type) : (UINT)value;
  if (IsRadioType(type)) {
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    LONG wanted = check ? (style | (LONG)WS_TABSTOP) : (style & ~(LONG)WS_TABSTOP);
    if (wanted != style) SetWindowLongA(hwnd, GWL_STYLE, wanted);
  }
  if (check == state.check) return;
  state.check = check;
  Repaint(hwnd);
}

// The radio buttons of the button's group among its siblings: from the
// nearest sibling at or before it with WS_GROUP up to, not including, the
// next one with WS_GROUP.
void UncheckGroupRadios(HWND button) {
  HWND start = button;
  while (!(GetWindowLongA(start, GWL_STYLE) & WS_GROUP)) {
    HWND previous = GetWindow(start, GW_HWNDPREV);
    if (!previous) break;
    start = previous;
  }
  for (HWND sibling = start; sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (sibling != start && (GetWindowLongA(sibling, GWL_STYLE) & WS_GROUP)) break;
    if (sibling == button) continue;
    if (!(SendMessageA(sibling, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (SendMessageA(sibling, BM_GETCHECK, 0, 0) != BST_UNCHECKED)
      SendMessageA(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A completed click: the automatic kinds change their check, then the
// parent hears BN_CLICKED.
void Click(HWND hwnd, ButtonState& state) {
  switch (TypeOf(hwnd)) {
    case BS_AUTOCHECKBOX: SetCheck(hwnd, state, state.check ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTO3STATE: SetCheck(hwnd, state, (state.check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
      if (state.check != BST_CHECKED) {
        UncheckGroupRadios(hwnd);
        SetCheck(hwnd, state, BST_CHECKED);
      }
      break;
    default: break;
  }
  NotifyParent(hwnd, BN_CLICKED);
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT client;
  GetClientRect(hwnd, &client);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// Ends a press without a click (focus or capture lost).
void CancelPress(HWND hwnd, ButtonState& state) {
  bool held = state.mouseHeld || state.keyHeld;
  state.mouseHeld = state.keyHeld = false;
  if (held) SetPushed(hwnd, state, false);
}

// ---- painting

void DrawCaption(HDC hdc, HWND hwnd, RECT r, UINT format, bool enabled) {
  ControlText caption(hwnd);
  if (!caption.length) return;
  if (!enabled) {
    COLORREF old = SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shadow{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    DrawTextW(hdc, caption.text, caption.length, &shadow, format);
    SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(hdc, caption.text, caption.length, &r, format);
    SetTextColor(hdc, old);
    return;
  }
  DrawTextW(hdc, caption.text, caption.length, &r, format);
}

// The caption's format from the alignment bits; centred by default for
// push buttons, left for the boxes.
UINT CaptionFormat(DWORD style, bool pushLike) {
  UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  DWORD horizontal = style & BS_CENTER, vertical = style & BS_VCENTER;
  if (horizontal == BS_LEFT) format |= DT_LEFT;
  else if (horizontal == BS_RIGHT) format |= DT_RIGHT;
  else if (horizontal == BS_CENTER || pushLike) format |= DT_CENTER;
  if (vertical == BS_TOP) format |= DT_TOP;
  else if (vertical == BS_BOTTOM) format |= DT_BOTTOM;
  else format |= DT_VCENTER;
  return format;
}

void DrawImage(HDC hdc, const ButtonState& state, const RECT& r) {
  if (!state.image) return;
  if (state.imageType == IMAGE_ICON) {
    ICONINFO info = {};
    int w = 32, h = 32;
    if (GetIconInfo((HICON)state.image, &info)) {
      BITMAP bm = {};
      if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bm, &bm)) w = bm.bmWidth, h = bm.bmHeight;
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    DrawIconEx(hdc, (r.left + r.right - w) / 2, (r.top + r.bottom - h) / 2, (HICON)state.image, w, h, 0, 0,
               DI_NORMAL);
    return;
  }
  BITMAP bm = {};
  if (!GetObjectA(state.image, sizeof bm, &bm)) return;
  HDC memory = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(memory, state.image);
  BitBlt(hdc, (r.left + r.right - bm.bmWidth) / 2, (r.top + r.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
         memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void PaintPushLike(HWND hwnd, HDC hdc, const ButtonState& state, DWORD style) {
  RECT client;
  GetClientRect(hwnd, &client);
  BackgroundBrush face(hwnd, hdc, WM_CTLCOLORBTN, COLOR_BTNTEXT, COLOR_BTNFACE);
  FillRect(hdc, &client, face.Get());
  bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  bool in = state.pushed || ((style & BS_PUSHLIKE) && state.check != BST_UNCHECKED);
  RECT edge = client;
  if (isDefault) {
    Ring(hdc, client, RGB(0, 0, 0), RGB(0, 0, 0));
    edge = Inset(client, 1);
  }
  Edge3D(hdc, edge, in);
  RECT content = Inset(edge, 2);
  if (in) OffsetRect(&content, 1, 1);
  bool enabled = !(style & WS_DISABLED);
  if (style & (BS_ICON | BS_BITMAP)) DrawImage(hdc, state, content);
  else DrawCaption(hdc, hwnd, content, CaptionFormat(style, true), enabled);
  if (state.focus) {
    RECT focus = Inset(edge, 3);
    DrawFocusRect(hdc, &focus);
  }
}

// The tick of a check box, 7 x 7 pixels from (x, y); "#" marks an inked pixel.
void DrawTick(HDC hdc, int x, int y, COLORREF ink) {
  static const char* const kTick[7] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
  for (int row = 0; row < 7; ++row)
    for (int column = 0; column < 7; ++column)
      if (kTick[row][column] == '#') SetPixelV(hdc, x + column, y + row, ink);
}

void PaintBox(HWND hwnd, HDC hdc, const ButtonState& state, DWORD style) {
  RECT client;
  GetClientRect(hwnd, &client);
  BackgroundBrush back(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNTEXT, COLOR_BTNFACE);
  FillRect(hdc, &client, back.Get());
  bool enabled = !(style & WS_DISABLED);
  bool radio = IsRadioType(style & BS_TYPEMASK);
  bool leftText = (style & BS_LEFTTEXT) != 0;
  int size = radio ? 12 : 13;
  int top = (client.top + client.bottom - size) / 2;
  int left = leftText ? client.right - size : client.left;
  RECT box{left, top, left + size, top + size};
  COLORREF inside = GetSysColor((state.pushed || !enabled) ? COLOR_BTNFACE : COLOR_WINDOW);
  if (radio) {
    HBRUSH fill = CreateSolidBrush(inside);
    HPEN outline = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldBrush = SelectObject(hdc, fill), oldPen = SelectObject(hdc, outline);
    Ellipse(hdc, box.left, box.top, box.right, box.bottom);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(fill);
    DeleteObject(outline);
    if (state.check)
      FillSolid(hdc, RECT{box.left + 4, box.top + 4, box.left + 8, box.top + 8},
                GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  } else {
    Edge3D(hdc, box, true);
    RECT well = Inset(box, 2);
    if (state.check == BST_INDETERMINATE) inside = GetSysColor(COLOR_BTNFACE);
    FillSolid(hdc, well, inside);
    if (state.check != BST_UNCHECKED) {
      bool grey = state.check == BST_INDETERMINATE || !enabled;
      DrawTick(hdc, well.left + 1, well.top + 1, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    }
  }
  RECT text = leftText ? RECT{client.left, client.top, box.left - 4, client.bottom}
                       : RECT{box.right + 4, client.top, client.right, client.bottom};
  UINT format = CaptionFormat(style, false);
  if (leftText && !(style & BS_CENTER)) format = (format & ~(UINT)DT_CENTER) | DT_RIGHT;
  if (style & (BS_ICON | BS_BITMAP)) DrawImage(hdc, state, text);
  else DrawCaption(hdc, hwnd, text, format, enabled);
  if (state.focus) {
    ControlText caption(hwnd);
    SIZE extent = {0, 0};
    GetTextExtentPoint32W(hdc, caption.text, caption.length, &extent);
    int x = leftText ? text.right - extent.cx : text.left;
    int y = (client.top + client.bottom - extent.cy) / 2;
    RECT focus{x - 1, y - 1, x + extent.cx + 1, y + extent.cy + 1};
    IntersectRect(&focus, &focus, &client);
    DrawFocusRect(hdc, &focus);
  }
}

void PaintGroupBox(HWND hwnd, HDC hdc, DWORD style) {
  RECT client;
  GetClientRect(hwnd, &client);
  BackgroundBrush back(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNTEXT, COLOR_BTNFACE);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(hdc, &metrics);
  int line = client.top + metrics.tmHeight / 2;
  RECT frame{client.left, line, client.right, client.bottom};
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  Ring(hdc, RECT{frame.left, frame.top, frame.right - 1, frame.bottom - 1}, shadow, shadow);
  Ring(hdc, RECT{frame.left + 1, frame.top + 1, frame.right, frame.bottom}, light, light);
  ControlText caption(hwnd);
  if (!caption.length) return;
  SIZE extent = {0, 0};
  GetTextExtentPoint32W(hdc, caption.text, caption.length, &extent);
  RECT text{client.left + 8, client.top, client.left + 8 + extent.cx + 4, client.top + extent.cy};
  if (text.right > client.right) text.right = client.right;
  FillRect(hdc, &text, back.Get());
  RECT inner{text.left + 2, text.top, text.right - 2, text.bottom};
  DrawCaption(hdc, hwnd, inner, DT_LEFT | DT_SINGLELINE | DT_NOCLIP, !(style & WS_DISABLED));
}

// An owner-drawn button's parent draws it, told what changed since the
// last paint.
void PaintOwnerDrawn(HWND hwnd, HDC hdc, const ButtonState& state, DWORD style) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  DRAWITEMSTRUCT item = {};
  item.CtlType = ODT_BUTTON;
  item.CtlID = (UINT)GetDlgCtrlID(hwnd);
  item.itemAction = state.drawAction;
  item.itemState = (state.pushed ? ODS_SELECTED : 0) | (state.focus ? ODS_FOCUS : 0) |
                   ((style & WS_DISABLED) ? ODS_DISABLED : 0);
  item.hwndItem = hwnd;
  item.hDC = hdc;
  GetClientRect(hwnd, &item.rcItem);
  SendMessageA(parent, WM_DRAWITEM, item.CtlID, (LPARAM)&item);
}

void Paint(HWND hwnd, HDC hdc, ButtonState& state) {
  DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
  UINT type = style & BS_TYPEMASK;
  if (type == BS_OWNERDRAW) {
    PaintOwnerDrawn(hwnd, hdc, state, style);
    state.drawAction = ODA_DRAWENTIRE;
    return;
  }
  HGDIOBJ oldFont = SelectControlFont(hdc, state.font);
  if (type == BS_GROUPBOX) PaintGroupBox(hwnd, hdc, style);
  else if (KeepsCheck(type) && !(style & BS_PUSHLIKE)) PaintBox(hwnd, hdc, state, style);
  else PaintPushLike(hwnd, hdc, state, style);
  if (oldFont) SelectObject(hdc, oldFont);
}

UINT DialogCode(UINT type) {
  if (type == BS_GROUPBOX) return DLGC_STATIC;
  if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (type == BS_PUSHBUTTON || type == BS_PUSHBOX || type == BS_USERBUTTON || type == BS_OWNERDRAW)
    return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  return DLGC_BUTTON;
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)(uintptr_t) new ButtonState);
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  ButtonState* state = StateOf(hwnd);
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  UINT type = TypeOf(hwnd);
  switch (message) {
    case WM_NCDESTROY:
      return FreeState(hwnd, state, message, wParam, lParam);
    case WM_GETDLGCODE: return DialogCode(type);
    case WM_NCHITTEST:
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      PaintControl(hwnd, [&](HDC hdc) { Paint(hwnd, hdc, *state); });
      return 0;
    case WM_LBUTTONDBLCLK:
      if ((GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY) || IsRadioType(type) || type == BS_OWNERDRAW) {
        NotifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      state->mouseHeld = true;
      SetCapture(hwnd);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (state->mouseHeld) SetPushed(hwnd, *state, true);
      return 0;
    case WM_MOUSEMOVE:
      if (state->mouseHeld && GetCapture() == hwnd) SetPushed(hwnd, *state, Inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!state->mouseHeld) return 0;
      bool inside = Inside(hwnd, lParam);
      state->mouseHeld = false;
      SetPushed(hwnd, *state, false);
      if (GetCapture() == hwnd) ReleaseCapture();
      if (inside) Click(hwnd, *state);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (state->mouseHeld && (HWND)lParam != hwnd) CancelPress(hwnd, *state);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX && !state->keyHeld && !state->mouseHeld) {
        state->keyHeld = true;
        SetPushed(hwnd, *state, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && state->keyHeld) {
        state->keyHeld = false;
        SetPushed(hwnd, *state, false);
        Click(hwnd, *state);
      }
      return 0;
    case WM_SETFOCUS:
      state->focus = true;
      state->drawAction = ODA_FOCUS;
      Repaint(hwnd);
      if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      state->focus = false;
      CancelPress(hwnd, *state);
      if (GetCapture() == hwnd) ReleaseCapture();
      state->drawAction = ODA_FOCUS;
      Repaint(hwnd);
      if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (!wParam) CancelPress(hwnd, *state);
      Repaint(hwnd);
      return 0;
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
      Repaint(hwnd);
      return result;
    }
    case WM_SETFONT:
      state->font = (HFONT)wParam;
      if (LOWORD(lParam)) Repaint(hwnd);
      return 0;
    case WM_GETFONT: return (LRESULT)state->font;
    case BM_GETCHECK: return KeepsCheck(type) ? state->check : BST_UNCHECKED;
    case BM_SETCHECK:
      if (KeepsCheck(type)) SetCheck(hwnd, *state, wParam);
      return 0;
    case BM_GETSTATE:
      return (KeepsCheck(type) ? state->check : 0) | (state->pushed ? BST_PUSHED : 0) | (state->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPushed(hwnd, *state, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      LONG style = GetWindowLongA(hwnd, GWL_STYLE);
      SetWindowLongA(hwnd, GWL_STYLE, (style & ~(LONG)BS_TYPEMASK) | (LONG)(wParam & BS_TYPEMASK));
      if (lParam) Repaint(hwnd);
      return 0;
    }
    case BM_CLICK:
      if (type != BS_GROUPBOX && IsWindowEnabled(hwnd)) Click(hwnd, *state);
      return 0;
    case BM_GETIMAGE: return (wParam == state->imageType) ? (LRESULT)state->image : 0;
    case BM_SETIMAGE: {
      if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON) return 0;
      HANDLE old = state->imageType == wParam ? state->image : (HANDLE)0;
      state->image = (HANDLE)lParam;
      state->imageType = (UINT)wParam;
      Repaint(hwnd);
      return (LRESULT)old;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

const bool kRegistered = AddStandardClass(
    {"Button", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace
}  // namespace zk::controls
