// GCheck: the check box and radio button of the extension.
//
// It is a standard "Button" of the window system (never owner-drawn), so
// every press handler of the fix button passes its messages on and the
// standard button keeps the state. The description picks the button
// style: automatic or not, radio, three-state, and the side of the text.
// A three-state box answers an empty value for its indeterminate state.
#pragma once

#include "FIXBUTN.h"

class GCheck : public GFixButton {
 public:
  GCheck() {}

  const char* GetWndClassName() override { return "Button"; }
  const char* GetFrmClassName() override { return "FrmCheck"; }
  void SetRsc(Variable& description) override;
  DWORD GetRscStyle(Variable& description) override;
  void GetRsc(Variable& description) override;
  void GetValue(Variable& result) override;
  void SetValue(Variable& value) override;

  // Withholds the click of a radio button that is not checked.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  int Is3StateNow() const;

 private:
  // A state element of a three-state box: boolean, or empty for the
  // indeterminate state; anything else is error 73 and unchecked.
  void SetThreeState(Variable& element);
};
