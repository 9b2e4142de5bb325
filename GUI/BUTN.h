// GButton: the push button of the extension.
//
// One object is the class layer's button window object and the control
// part. A button built from a FrmButton description is owner-drawn
// (`ownerDrawn` 1): its window is of the extension's own control class and
// the object handles the mouse, the keys, the focus and the painting
// itself, showing either the window text or an MBmp image. A push button
// taken from a dialog template is wrapped by the same class with
// `ownerDrawn` 0 and every message keeps the standard button handling.
//
// The press cycle goes through four virtual operations (Press, Track,
// Release, Cancel), so that the fix and repeat buttons change what a press
// does without touching the message handling. The painting state lives in
// the object only for the duration of one paint.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "CONTROL.h"
#include "Variable.h"
#include "platform/afxctlbasic.h"

// Notification codes a button sends to its parent (WM_COMMAND, the code
// in the high word).
enum ButtonNotification : int32_t {
  kButtonClicked = 0,
  kButtonPressed = 2,
  kButtonRightClicked = 3,
  kButtonGotFocus = 4,
  kButtonLostFocus = 5,
};

class GButton : public CButton, public GControl {
 public:
  GButton();
  ~GButton() override;

  // ---- control part
  const char* GetFrmClassName() override { return "FrmButton"; }
  void SetRsc(Variable& description) override;
  const char* GetRscText(string_t<char>& text, Variable& description) override;
  void InitFromRsc(Variable& description) override;
  void GetRsc(Variable& description) override;
  void SetValue(Variable& value) override;

  // ---- the press cycle
  virtual void Press(int inside);
  virtual void Track(int inside);
  virtual void Release(int inside);
  virtual void Cancel();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  // Paints the whole button on the device context.
  void Paint(HDC dc);

  int IsOwnerDrawn() const { return ownerDrawn; }
  int IsPressed() const { return pressed; }
  int IsTracking() const { return tracking; }
  int IsDefaultButton() const { return isDefault; }
  int IsExNotify() const { return isExNotify; }
  int IsToStretch() const { return toStretch; }
  Variable& GetImage() { return image; }

 protected:
  // A new drawn state: repaints at once through a device context of the
  // button's own window when it changes.
  void SetPressed(int value);
  // Paints at once through a device context of the window.
  void RepaintNow();
  // Sets the MBmp object as the image (error 3 for another class).
  void SetImageObject(Variable& object);
  // A template button given an image: the item is built again from its
  // description as a drawn button, which then takes the image (error 3
  // outside a script window, or for a button without a text, which stays).
  // The object is deleted with its window on the way.
  void RebuildWithImage(Variable& object);
  // Sets the text or the image of a value element (error 3 for anything
  // else).
  void SetTextOrImage(Variable& element);
  // Whether the point of a mouse message lies in the client area.
  int IsInside(LPARAM lParam) const;

  int ownerDrawn;
  int tracking;
  int pressed;
  Variable image;
  int isDefault;
  int isExNotify;
  int toStretch;
  HFONT buttonFont;

  // The painting state, valid during one paint.
  HDC paintDC;
  COLORREF textColor;
  COLORREF faceColor;
  HPEN facePen;
  RECT clientRect;
  RECT frameRect;
  RECT focusRect;
  RECT contentRect;

 private:
  void PaintFrame();
  void PaintFace();
  void PaintText(const RECT& rect, COLORREF color);
  void PaintImage();
  void PaintFocus();
};


// Makes the push buttons the item factory and subclassing table build
// (done when the module is linked; tests call it again after clearing the
// tables).
void RegisterButtonMakers();
