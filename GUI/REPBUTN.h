// GRepeatButton: an owner-drawn push button that repeats its press.
//
// While it is held down it sends the press notification (2) again and
// again: timer 1 waits `delay` seconds after the press, then timer 2 fires
// `rate` times a second until the press ends by a release or a loss of
// the focus. Both values are kept within their limits as they are set.
#pragma once

#include "BUTN.h"

class GRepeatButton : public GButton {
 public:
  GRepeatButton() : delay(0.0f), rate(0.0f) {}

  const char* GetFrmClassName() override { return "FrmRepeatButton"; }
  void SetRsc(Variable& description) override;
  void GetRsc(Variable& description) override;
  void SetValue(Variable& value) override;

  void Press(int inside) override;
  void Release(int inside) override;
  void Cancel() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  float GetDelay() const { return delay; }
  float GetRate() const { return rate; }

  // The limits: delay within 0 to 60 (not a number gives 0); rate 0, or
  // within 0.02 to 500.
  static float LimitDelay(float value);
  static float LimitRate(float value);

 protected:
  void StopTimers();

  float delay;  // seconds before the first repetition
  float rate;   // repetitions per second, 0 for none
};
