// GUIControl: the window base of the controls the extension paints itself
// (bitmap control, frame, expand edit, table). It is the window object and
// the control part in one, and keeps the font last given with WM_SETFONT,
// which its painting uses; in a dialog it counts as a static item (it takes
// no keys of the dialog's own).
#pragma once

#include "CONTROL.h"
#include "platform/afxwin.h"

class GUIControl : public CWnd, public GControl {
 public:
  GUIControl() : fontHandle(0) { SetWnd(this); }
  HFONT GetFontHandle() const { return fontHandle; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  HFONT fontHandle;  // the handle of the last WM_SETFONT, 0 at first
};
