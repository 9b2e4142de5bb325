// The "Static" class (platform/ctlstatic.h says what each kind shows).
//
// Look: text kinds fill the client area with the parent's
// WM_CTLCOLORSTATIC brush and draw the window text from the top (centred
// vertically with SS_CENTERIMAGE), wrapped at words except for SS_SIMPLE
// and SS_LEFTNOWORDWRAP, grey when disabled. The rectangle and frame kinds
// use COLOR_3DDKSHADOW (black), COLOR_BTNSHADOW (grey) and
// COLOR_BTNHIGHLIGHT (white); frames are one pixel wide. Etched lines are
// a shadow line with a highlight line below it (right of it for vertical
// ones). Icons and bitmaps are drawn at the top left, or centred with
// SS_CENTERIMAGE, over the brush; the control keeps its size. Owner-drawn
// ones are painted by the parent (WM_DRAWITEM).
#include <windows.h>

#include "controls/BasicControlLook.h"
#include "controls/ControlState.h"
#include "controls/StandardControls.h"
#include "platform/ctlstatic.h"

namespace zk::controls {
namespace {

struct StaticState {
  HFONT font = 0;       // WM_SETFONT's font, 0 for the layer's own
  HICON icon = 0;       // SS_ICON
  HBITMAP bitmap = 0;   // SS_BITMAP
  bool ownsImage = false;  // the image was loaded from the window text
};

StaticState* StateOf(HWND hwnd) { return (StaticState*)(uintptr_t)GetWindowLongPtrA(hwnd, 0); }

DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }

void Repaint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

void DropOwnedImage(StaticState& state) {
  if (!state.ownsImage) return;
  if (state.icon) DestroyIcon(state.icon);
  if (state.bitmap) DeleteObject(state.bitmap);
  state.icon = 0;
  state.bitmap = 0;
  state.ownsImage = false;
}

// SS_ICON and SS_BITMAP controls name their image by the window text: a
// resource of the module the control was made for ("#12" or a name).
void LoadNamedImage(HWND hwnd, StaticState& state, HINSTANCE module, const char* name) {
  if (!name || !*name) return;
  UINT kind = StyleOf(hwnd) & SS_TYPEMASK;
  LPCSTR id = name;  // "#12" stands for resource 12
  if (kind == SS_ICON) {
    HICON icon = LoadIconA(module, id);
    if (!icon) return;
    DropOwnedImage(state);
    state.icon = icon;
    state.ownsImage = false;  // LoadIcon's icons are shared
  } else if (kind == SS_BITMAP) {
    HBITMAP bitmap = LoadBitmapA(module, id);
    if (!bitmap) return;
    DropOwnedImage(state);
    state.bitmap = bitmap;
    state.ownsImage = true;
  }
}

UINT TextFormat(DWORD style) {
  UINT format = DT_EXPANDTABS;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_CENTERIMAGE) format = (format & ~(UINT)DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  return format;
}

void PaintImage(HWND hwnd, HDC hdc, const StaticState& state, const RECT& client, DWORD style) {
  BackgroundBrush back(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_WINDOWTEXT, COLOR_BTNFACE);
  FillRect(hdc, &client, back.Get());
  bool centre = (style & SS_CENTERIMAGE) != 0;
  if ((style & SS_TYPEMASK) == SS_ICON && state.icon) {
    int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
    int x = centre ? (client.left + client.right - w) / 2 : client.left;
    int y = centre ? (client.top + client.bottom - h) / 2 : client.top;
    DrawIconEx(hdc, x, y, state.icon, 0, 0, 0, 0, DI_NORMAL);
    return;
  }
  if ((style & SS_TYPEMASK) != SS_BITMAP || !state.bitmap) return;
  BITMAP bm = {};
  if (!GetObjectA(state.bitmap, sizeof bm, &bm)) return;
  int x = centre ? (client.left + client.right - bm.bmWidth) / 2 : client.left;
  int y = centre ? (client.top + client.bottom - bm.bmHeight) / 2 : client.top;
  HDC memory = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(memory, state.bitmap);
  BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void Paint(HWND hwnd, HDC hdc, const StaticState& state) {
  DWORD style = StyleOf(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  COLORREF black = GetSysColor(COLOR_3DDKSHADOW), grey = GetSysColor(COLOR_BTNSHADOW),
           white = GetSysColor(COLOR_BTNHIGHLIGHT);
  switch (style & SS_TYPEMASK) {
    case SS_BLACKRECT: FillSolid(hdc, client, black); return;
    case SS_GRAYRECT: FillSolid(hdc, client, grey); return;
    case SS_WHITERECT: FillSolid(hdc, client, white); return;
    case SS_BLACKFRAME: Ring(hdc, client, black, black); return;
    case SS_GRAYFRAME: Ring(hdc, client, grey, grey); return;
    case SS_WHITEFRAME: Ring(hdc, client, white, white); return;
    case SS_ETCHEDHORZ:
      FillSolid(hdc, RECT{client.left, client.top, client.right, client.top + 1}, grey);
      FillSolid(hdc, RECT{client.left, client.top + 1, client.right, client.top + 2}, white);
      return;
    case SS_ETCHEDVERT:
      FillSolid(hdc, RECT{client.left, client.top, client.left + 1, client.bottom}, grey);
      FillSolid(hdc, RECT{client.left + 1, client.top, client.left + 2, client.bottom}, white);
      return;
    case SS_ETCHEDFRAME:
      Ring(hdc, RECT{client.left, client.top, client.right - 1, client.bottom - 1}, grey, grey);
      Ring(hdc, RECT{client.left + 1, client.top + 1, client.right, client.bottom}, white, white);
      return;
    case SS_ICON:
    case SS_BITMAP: PaintImage(hwnd, hdc, state, client, style); return;
    case SS_OWNERDRAW: {
      HWND parent = GetParent(hwnd);
      if (!parent) return;
      DRAWITEMSTRUCT item = {};
      item.CtlType = ODT_STATIC;
      item.CtlID = (UINT)GetDlgCtrlID(hwnd);
      item.itemAction = ODA_DRAWENTIRE;
      item.itemState = (style & WS_DISABLED) ? ODS_DISABLED : 0;
      item.hwndItem = hwnd;
      item.hDC = hdc;
      item.rcItem = client;
      SendMessageA(parent, WM_DRAWITEM, item.CtlID, (LPARAM)&item);
      return;
    }
    case SS_USERITEM:
    case SS_ENHMETAFILE: return;
  }
  BackgroundBrush back(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_WINDOWTEXT, COLOR_BTNFACE);
  FillRect(hdc, &client, back.Get());
  ControlText text(hwnd);
  if (!text.length) return;
  HGDIOBJ oldFont = SelectControlFont(hdc, state.font);
  if (style & WS_DISABLED) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  RECT r = client;
  DrawTextW(hdc, text.text, text.length, &r, TextFormat(style));
  if (oldFont) SelectObject(hdc, oldFont);
}

bool Notifies(HWND hwnd) { return (StyleOf(hwnd) & SS_NOTIFY) != 0; }

LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)(uintptr_t) new StaticState);
    // A sunken static control has a static edge.
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    if (style & SS_SUNKEN) SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_STATICEDGE);
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  StaticState* state = StateOf(hwnd);
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      const CREATESTRUCTA* create = (const CREATESTRUCTA*)lParam;
      char name[256] = {};
      GetWindowTextA(hwnd, name, (int)sizeof name);
      LoadNamedImage(hwnd, *state, create ? create->hInstance : (HINSTANCE)0, name);
      return 0;
    }
    case WM_NCDESTROY:
      DropOwnedImage(*state);
      return FreeState(hwnd, state, message, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST:
      if (!Notifies(hwnd)) return HTTRANSPARENT;
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      PaintControl(hwnd, [&](HDC hdc) { Paint(hwnd, hdc, *state); });
      return 0;
    case WM_LBUTTONDOWN:
      if (Notifies(hwnd)) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Notifies(hwnd)) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (Notifies(hwnd)) NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      Repaint(hwnd);
      return 0;
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
      UINT kind = StyleOf(hwnd) & SS_TYPEMASK;
      if (kind == SS_ICON || kind == SS_BITMAP)
        LoadNamedImage(hwnd, *state, (HINSTANCE)(uintptr_t)GetWindowLongPtrA(hwnd, GWLP_HINSTANCE),
                       (const char*)lParam);
      Repaint(hwnd);
      return result;
    }
    case WM_SETFONT:
      state->font = (HFONT)wParam;
      if (LOWORD(lParam)) Repaint(hwnd);
      return 0;
    case WM_GETFONT: return (LRESULT)state->font;
    case STM_GETICON: return (LRESULT)state->icon;
    case STM_SETICON: {
      HICON old = state->icon;
      if (state->ownsImage) DropOwnedImage(*state), old = 0;
      state->icon = (HICON)wParam;
      Repaint(hwnd);
      return (LRESULT)old;
    }
    case STM_GETIMAGE:
      if (wParam == IMAGE_ICON) return (LRESULT)state->icon;
      if (wParam == IMAGE_BITMAP) return (LRESULT)state->bitmap;
      return 0;
    case STM_SETIMAGE: {
      if (wParam != IMAGE_ICON && wParam != IMAGE_BITMAP) return 0;
      HANDLE old = wParam == IMAGE_ICON ? (HANDLE)state->icon : (HANDLE)state->bitmap;
      // An image the control loaded itself goes when the program gives one.
      if (state->ownsImage) DropOwnedImage(*state), old = 0;
      if (wParam == IMAGE_ICON) state->icon = (HICON)lParam;
      else state->bitmap = (HBITMAP)lParam;
      Repaint(hwnd);
      return (LRESULT)old;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

const bool kRegistered = AddStandardClass({"Static", StaticProc, CS_DBLCLKS, (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace
}  // namespace zk::controls
