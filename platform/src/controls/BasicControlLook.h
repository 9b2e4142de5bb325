// The fixed look and the parent conventions that the basic controls
// (buttons, static controls, scroll bars) share.
//
// Everything is drawn with the drawing layer in the system colours: 3-D
// edges are two one-pixel rings (outer and inner), a raised edge light at
// the top and left and dark at the bottom and right, a sunken one the
// other way round. Text is drawn in the device context's font, which is
// the font last given with WM_SETFONT or the layer's fixed font.
//
// Colours come from the parent: a control sends its WM_CTLCOLOR* request
// with the device context already holding the default text and background
// colours, so a parent that only answers a brush keeps the default text;
// a parent that answers 0 (the default processing) gets the default brush.
#ifndef ZELK_PLATFORM_CONTROLS_BASICCONTROLLOOK_H
#define ZELK_PLATFORM_CONTROLS_BASICCONTROLLOOK_H

#include <windows.h>

#include "win/SolidFill.h"

namespace zk::controls {

// The brush that paints a control's background for one paint: the
// parent's answer, or a solid brush of the default colour made for the
// paint and deleted with the object.
class BackgroundBrush {
 public:
  // Sends `request` (WM_CTLCOLORBTN, WM_CTLCOLORSTATIC, ...) for the
  // control to its parent with hdc set to textColor / backColor (COLOR_
  // indices) and transparent background mode.
  BackgroundBrush(HWND control, HDC hdc, UINT request, int textColor, int backColor);
  ~BackgroundBrush();
  BackgroundBrush(const BackgroundBrush&) = delete;
  BackgroundBrush& operator=(const BackgroundBrush&) = delete;
  HBRUSH Get() const { return brush_; }

 private:
  HBRUSH brush_ = 0;
  bool owned_ = false;
};

// A solid rectangle of one colour, and a one-pixel ring just inside r: top
// and left in topLeft, bottom and right in bottomRight.
using zk::win::FillSolid;
using zk::win::Ring;
// Two rings: raised (light outside top-left) or sunken.
void Edge3D(HDC hdc, const RECT& r, bool sunken);
RECT Inset(const RECT& r, int by);

// WM_PAINT of a control: paint(hdc) between BeginPaint and EndPaint, left
// out when there is no device context to paint on.
template <class Painter>
void PaintControl(HWND hwnd, Painter paint) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc) paint(hdc);
  EndPaint(hwnd, &ps);
}

// Tells the parent a notification code by WM_COMMAND (the control's id in
// the low word, the code in the high word, the control in lParam).
void NotifyParent(HWND control, int code);

// The font a control keeps for WM_GETFONT, selected for a paint; 0 keeps
// the device context's own. Answers the font to select back.
HGDIOBJ SelectControlFont(HDC hdc, HFONT font);

// The control's window text, up to 1023 characters.
struct ControlText {
  WCHAR text[1024];
  int length;
  explicit ControlText(HWND hwnd);
};

}  // namespace zk::controls

#endif
