/*
 * Supplies the background brush, 3-D edges, parent notification, font selection and caption text
 * that controls use while painting and reporting events. A BackgroundBrush must outlive the
 * drawing done with its brush, since its destructor may delete it.
 */
#include "controls/BasicControlLook.h"

namespace zk::controls {

BackgroundBrush::BackgroundBrush(HWND control, HDC hdc, UINT request, int textColor, int backColor) {
  SetTextColor(hdc, GetSysColor(textColor));
  SetBkColor(hdc, GetSysColor(backColor));
  SetBkMode(hdc, TRANSPARENT);
  // GetParent answers the owner for a popup window, so only a real child asks for a brush.
  HWND parent = (GetWindowLongA(control, GWL_STYLE) & WS_CHILD) ? GetParent(control) : (HWND)0;
  if (parent) brush_ = (HBRUSH)(uintptr_t)SendMessageA(parent, request, (WPARAM)hdc, (LPARAM)control);
  if (!brush_) {
    brush_ = CreateSolidBrush(GetSysColor(backColor));
    // Only a brush made here is deleted later; the parent's answer is left alone.
    owned_ = true;
  }
}

BackgroundBrush::~BackgroundBrush() {
  if (owned_) DeleteObject(brush_);
}

RECT Inset(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

void Edge3D(HDC hdc, const RECT& r, bool sunken) {
  if (sunken) {
    Ring(hdc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The inner ring sits one pixel further in, so an edge takes two pixels per side.
    Ring(hdc, Inset(r, 1), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
  } else {
    Ring(hdc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    Ring(hdc, Inset(r, 1), GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }
}

void NotifyParent(HWND control, int code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control) & 0xFFFF, code & 0xFFFF), (LPARAM)control);
}

HGDIOBJ SelectControlFont(HDC hdc, HFONT font) { return font ? SelectObject(hdc, font) : (HGDIOBJ)0; }

ControlText::ControlText(HWND hwnd) {
  length = GetWindowTextW(hwnd, text, 1024);
  if (length < 0) length = 0;
  text[length] = 0;
}

}  // namespace zk::controls
