// Scroll bars as window items.
//
// GScrollBar is the control part every scroll bar item shares: five more
// operations (position, range, enabled state) on top of which it keeps
// the item value. GCtlScrollBar is the part of a scroll-bar control
// placed on a window ("ScrollBar", built from a FrmScrollBar description),
// which may keep the system's thickness whatever size it is given.
#pragma once

#include <windows.h>

#include "CONTROL.h"
#include "platform/afxctlbasic.h"
#include "platform/afxwin.h"

class GScrollBar : public GControl {
 public:
  // ---- slots 15-19
  virtual int GetPos() = 0;
  virtual void SetPos(int pos, bool redraw) = 0;
  virtual void SetRange(int min, int max, bool redraw) = 0;
  virtual bool IsEnabled() = 0;
  virtual void Enable(bool enable) = 0;

  // The position.
  void GetValue(Variable& result) override;
  // [id, pos], [id, min, max] or [id, min, max, pos] (numbers), redrawn
  // when the bar is enabled; anything else is error 3. A bar that was
  // disabled is disabled again, since a new range enables it.
  void SetValue(Variable& value) override;
};

class GCtlScrollBar : public CScrollBar, public GScrollBar {
 public:
  GCtlScrollBar();

  const char* GetWndClassName() override;
  const char* GetFrmClassName() override;
  // The common part, then IsDefSize (a boolean, else error 73 and FALSE).
  void SetRsc(Variable& description) override;
  const char* GetRscText(string_t<char>& text, Variable& description) override;
  // The common style, SBS_VERT for Type "vert", SBS_HORZ for "horz"; another
  // word is error 3 (and the bar horizontal); no Type is horizontal.
  DWORD GetRscStyle(Variable& description) override;
  // The range Min..Max without redrawing, then the position Pos.
  void InitFromRsc(Variable& description) override;
  // The common fields, Type, IsDefSize, Min, Max and Pos.
  void GetRsc(Variable& description) override;

  int GetPos() override;
  void SetPos(int pos, bool redraw) override;
  void SetRange(int min, int max, bool redraw) override;
  bool IsEnabled() override;
  void Enable(bool enable) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void PostNcDestroy() override;

 private:
  bool isDefSize;
};

// The part standing for one of a window's own scroll bars (SB_HORZ, the
// item 65537, or SB_VERT, 65538); made as a temporary whenever the bar is
// asked for as an item. It has no window object of its own.
class GWnd;
class GWndScrollBar : public GScrollBar {
 public:
  GWndScrollBar(GWnd& window, int bar);

  const char* GetFrmClassName() override;
  // The bar's rectangle beside the client area (all 0 and IsVisible FALSE
  // when the window lacks the bar's style), IsDisabled, the fixed ID,
  // Type, IsDefSize TRUE, Min, Max and Pos.
  void GetRsc(Variable& description) override;

  int GetPos() override;
  void SetPos(int pos, bool redraw) override;
  // max is raised to min + 1 when it is not above min.
  void SetRange(int min, int max, bool redraw) override;
  bool IsEnabled() override;
  void Enable(bool enable) override;

 private:
  GWnd& window;
  int bar;
};

const int32_t kHorzScrollBarItem = 65537;
const int32_t kVertScrollBarItem = 65538;

GControl* MakeGCtlScrollBar();
