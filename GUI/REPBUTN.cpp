/*
 * Turns a held button into a run of press notifications, using two window timers one after the
 * other. A press starts the delay timer, its tick starts the repeat timer, and each tick of that
 * one notifies the parent; release and cancel kill both. The delay and the rate come from the
 * description or from a three-element value, and both paths pass the limit functions before the
 * fields change.
 */
#include "REPBUTN.h"

#include <math.h>

#include "GUICORE.h"
#include "Token.h"
#include "WndItems.h"
#include "ZelkError.h"

namespace {

const UINT_PTR kDelayTimer = 1;
const UINT_PTR kRepeatTimer = 2;

bool IsNumber(const Variable& value) {
  const uint16_t type = value.GetType();
  return type == ZV_CHAR || type == ZV_INT || type == ZV_FLOAT || type == ZV_DOUBLE;
}

float NumberOf(Variable& value) { return static_cast<float>(value.GetDoubleNumb()); }

// A description member as a float; 0 when it is missing or no number.
float MemberFloat(Variable& description, const char* name) {
  Variable* field = GUIMember(description, name);
  if (!field) return 0.0f;
  Variable& value = GUIDesignated(*field);
  return IsNumber(value) ? NumberOf(value) : 0.0f;
}

GControl* MakeRepeatButton() { return new GRepeatButton; }

struct RepeatButtonMakerAtLink {
  RepeatButtonMakerAtLink() { RegisterItemMaker("FrmRepeatButton", MakeRepeatButton); }
} RepeatButtonMakerRegistered;

}  // namespace

float GRepeatButton::LimitDelay(float value) {
  if (!(value >= 0.0f)) return 0.0f;  // below 0, or not a number
  return value > 60.0f ? 60.0f : value;
}

float GRepeatButton::LimitRate(float value) {
  if (value == 0.0f) return 0.0f;
  // The negated test also catches negative rates and not-a-number: 0.01 and -5 both become 0.02.
  // Within the limits the repeat interval runs from 1000 / 500 = 2 ms to 1000 / 0.02 = 50000 ms.
  if (!(value >= 0.02f)) return 0.02f;
  return value > 500.0f ? 500.0f : value;
}

void GRepeatButton::SetRsc(Variable& description) {
  GButton::SetRsc(description);
  delay = LimitDelay(MemberFloat(description, "Delay"));
  rate = LimitRate(MemberFloat(description, "Rate"));
}

void GRepeatButton::GetRsc(Variable& description) {
  GButton::GetRsc(description);
  if (Variable* field = GUIMember(description, "Delay")) {
    field->Clear();
    *field = delay;
  }
  if (Variable* field = GUIMember(description, "Rate")) {
    field->Clear();
    *field = rate;
  }
}

void GRepeatButton::SetValue(Variable& value) {
  Variable& items = GUIDesignated(value);
  if (items.GetType() == ZV_VECTOR && items.GetDim() == 3) {
    Variable& d = GUIDesignated(items.GetArray()[1]);
    Variable& r = GUIDesignated(items.GetArray()[2]);
    // Both elements must be numbers before either field changes; a value of another form goes to
    // the plain button.
    if (IsNumber(d) && IsNumber(r)) {
      delay = LimitDelay(NumberOf(d));
      rate = LimitRate(NumberOf(r));
      return;
    }
  }
  GButton::SetValue(value);
}

void GRepeatButton::StopTimers() {
  if (!m_hWnd) return;
  ::KillTimer(m_hWnd, kDelayTimer);
  ::KillTimer(m_hWnd, kRepeatTimer);
}

void GRepeatButton::Press(int inside) {
  GButton::Press(inside);
  // A delay of 0.5 gives 500 ms. Setting a timer under an id already running replaces it, so a new
  // press starts the wait afresh.
  if (rate > 0.0f && m_hWnd) ::SetTimer(m_hWnd, kDelayTimer, static_cast<UINT>(delay * 1000.0f), nullptr);
}

void GRepeatButton::Release(int inside) {
  StopTimers();
  GButton::Release(inside);
}

void GRepeatButton::Cancel() {
  StopTimers();
  GButton::Cancel();
}

LRESULT GRepeatButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (ownerDrawn && message == WM_TIMER) {
    // Window timers fire until they are killed, so the delay timer is removed at its first tick. A
    // rate of 4 then repeats every 1000 / 4 = 250 ms.
    if (wParam == kDelayTimer) {
      ::KillTimer(m_hWnd, kDelayTimer);
      ::SetTimer(m_hWnd, kRepeatTimer, static_cast<UINT>(1000.0f / rate), nullptr);
      return 0;
    }
    if (wParam == kRepeatTimer) {
      NotifyParent(kButtonPressed);
      return 0;
    }
  }
  return GButton::WindowProc(message, wParam, lParam);
}
