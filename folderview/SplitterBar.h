// SplitterBar.h: the bar between the folder tree and the file list. It is a
// child dialog (template 212) that owns the mouse while its left button is
// held; a move past its own edges asks the control for one drag step, which
// places the panes and the bar.
#pragma once

#include <functional>

#include "platform/afxwin.h"

namespace folderscout {

class CSplitterBar : public CDialog {
 public:
  CSplitterBar();
  // Made hidden as a child of parent with the cursor resource of module.
  BOOL Make(CWnd* parent, HINSTANCE module, std::function<void()> dragStep);

  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
  void OnLButtonDown(UINT nFlags, POINT point) override;
  void OnLButtonUp(UINT nFlags, POINT point) override;
  void OnMouseMove(UINT nFlags, POINT point) override;
  void OnSize(UINT nType, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC) override { return TRUE; }
  // The bar's face over r: a dark border, grey inside, a white line along
  // the left and top edges.
  static void Paint(HDC dc, const RECT& r);

  static constexpr COLORREF kBorder = RGB(85, 85, 85);
  static constexpr COLORREF kFace = RGB(192, 192, 192);

 private:
  HCURSOR cursor_ = 0;
  UINT cursorId_;
  std::function<void()> dragStep_;
};

}  // namespace folderscout
