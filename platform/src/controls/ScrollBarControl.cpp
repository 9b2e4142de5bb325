// The "ScrollBar" class (platform/ctlscroll.h): a bar over the whole
// client area with the window bars' look and tracking (win/ScrollBars.cpp
// keeps both), reporting to its parent.
//
// A new control has the empty range 0 to 0, as a program expects of a
// scroll-bar control (a window's own bars start at 0 to 100). Size boxes
// (SBS_SIZEBOX, SBS_SIZEGRIP) are drawn as a plain face.
#include <windows.h>

#include "controls/BasicControlLook.h"
#include "controls/StandardControls.h"
#include "platform/ctlscroll.h"
#include "win/Painting.h"

namespace zk::controls {
namespace {

bool IsVertical(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & SBS_VERT) != 0; }
bool IsSizeBox(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }

// The scroll code a key stands for; -1 for other keys.
int CodeOfKey(WPARAM key) {
  switch (key) {
    case VK_UP:
    case VK_LEFT: return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
  }
  return -1;
}

void Report(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  UINT message = IsVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL;
  SendMessageA(parent, message, (WPARAM)code, (LPARAM)hwnd);
  if (IsWindow(hwnd)) SendMessageA(parent, message, SB_ENDSCROLL, (LPARAM)hwnd);
}

void Paint(HWND hwnd, HDC hdc) {
  if (IsSizeBox(hwnd)) {
    RECT client;
    GetClientRect(hwnd, &client);
    FillSolid(hdc, client, GetSysColor(COLOR_3DFACE));
    return;
  }
  BackgroundBrush track(hwnd, hdc, WM_CTLCOLORSCROLLBAR, COLOR_BTNTEXT, COLOR_SCROLLBAR);
  zk::win::PaintControlBar(hwnd, hdc, track.Get());
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: SetScrollRange(hwnd, SB_CTL, 0, 0, FALSE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      PaintControl(hwnd, [&](HDC hdc) { Paint(hwnd, hdc); });
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (IsSizeBox(hwnd)) return 0;
      if ((GetWindowLongA(hwnd, GWL_STYLE) & WS_TABSTOP) && GetFocus() != hwnd) SetFocus(hwnd);
      zk::win::ControlBarPress(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_KEYDOWN: {
      int code = CodeOfKey(wParam);
      if (code >= 0 && !IsSizeBox(hwnd)) Report(hwnd, code);
      return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case SBM_SETPOS: return SetScrollPos(hwnd, SB_CTL, (int)wParam, (BOOL)lParam);
    case SBM_GETPOS: return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = GetScrollPos(hwnd, SB_CTL);
      SetScrollRange(hwnd, SB_CTL, (int)wParam, (int)lParam, message == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE: {
      int low = 0, high = 0;
      GetScrollRange(hwnd, SB_CTL, &low, &high);
      if (wParam) *(int*)(uintptr_t)wParam = low;
      if (lParam) *(int*)(uintptr_t)lParam = high;
      return 0;
    }
    case SBM_ENABLE_ARROWS: return EnableScrollBar(hwnd, SB_CTL, (UINT)wParam);
    case SBM_SETSCROLLINFO: return SetScrollInfo(hwnd, SB_CTL, (LPCSCROLLINFO)(uintptr_t)lParam, (BOOL)wParam);
    case SBM_GETSCROLLINFO: return GetScrollInfo(hwnd, SB_CTL, (LPSCROLLINFO)(uintptr_t)lParam);
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

const bool kRegistered =
    AddStandardClass({"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, IDC_ARROW, 0});

}  // namespace
}  // namespace zk::controls
