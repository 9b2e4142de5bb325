// The time picker: a picker with spin buttons that shows the time of day
// of 2001-01-01, with or without seconds. Hiding the seconds only hides
// them: the value keeps the seconds it was given.
#pragma once

#include "datepicker.h"

class GTimePicker : public GDateTimePicker {
 public:
  GTimePicker() : GDateTimePicker(false) {}

  // Writes the defaults of the time fields.
  static void WriteDefaults(Variable& object);
  // Builds the window from the object's fields; false without a window.
  bool Open(Variable& object);

  // A Time value to that time on 2001-01-01: false after error 3 for a
  // value of another class; `none` for an empty value.
  static bool ToTime(Variable& value, SYSTEMTIME& time, bool& none);
  // A new Time of the time of day in `result`.
  static void FromTime(const SYSTEMTIME& time, Variable& result);
};
