// GFixButton: an owner-drawn push button that latches.
//
// Its drawn state (`pressed` of GButton) is its checked state: a press
// does not push it in, a release inside toggles it when it is automatic,
// and a radio fix button unchecks the other radio fix buttons of its
// dialog group instead of toggling. A fix button that wraps a standard
// button (the check box derives from it) leaves the state to that button.
#pragma once

#include "BUTN.h"

class GFixButton : public GButton {
 public:
  GFixButton() : isRadio(0), isAuto(0) {}

  const char* GetFrmClassName() override { return "FrmFixButton"; }
  void SetRsc(Variable& description) override;
  void InitFromRsc(Variable& description) override;
  void GetRsc(Variable& description) override;
  void GetValue(Variable& result) override;
  void SetValue(Variable& value) override;

  void Press(int inside) override;
  void Track(int inside) override;
  void Release(int inside) override;
  void Cancel() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // IsRadio and IsAuto as they are in effect: the fields of an owner-drawn
  // button, else what the standard button's style says.
  int IsRadioNow() const;
  int IsAutoNow() const;

 protected:
  // Sets the checked state from a boolean value element.
  void SetCheckFrom(Variable& element);

  int isRadio;
  int isAuto;
};
