// The date picker and what it shares with the time picker.
//
// A picker is the layer's date-and-time picker window joined to its script
// object by a plain association: the script object owns it (the destructor
// handler deletes it with its window), and it has no description object.
// Everything it is built from is a field of the script object, read when
// the script calls Open. Values cross to scripts as objects of the script
// classes Date and Time; on the native side they are a SYSTEMTIME, the
// date part fixed at 2001-01-01 for a time and the time of day fixed at
// 12:00:00 for a date, so that neither kind carries what it does not show.
//
// The picker turns its own notifications into WM_COMMAND for its parent
// (id 0 in the low word, a code in the high word, the picker as lParam),
// which is how scripts hear of controls.
#pragma once

#include <stdint.h>

#include <windows.h>

#include <commctrl.h>

#include "GuiString.h"
#include "Variable.h"
#include "ZelkJoin.h"
#include "platform/afxctlcommon.h"

class GDateTimePicker : public CDateTimeCtrl, public ZelkAss {
 public:
  // A picker with a calendar also passes on its dropping down and closing.
  explicit GDateTimePicker(bool hasCalendar) : m_hasCalendar(hasCalendar) {}
  ~GDateTimePicker() override;

  // The WM_COMMAND code of a picker notification, 0 for one the picker
  // does not pass on: 1 value changed, 2 calendar dropped down, 3 closed.
  uint16_t CommandCode(UINT notification) const;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  // 2001-01-01 12:00:00, the value of a new picker and the day of a time.
  static SYSTEMTIME BaseTime();

  // Sets the value, or none for null (shown unchecked when the picker has
  // a check box).
  void SetValue(const SYSTEMTIME* value) { SetTime(value); }
  // Whether the picker holds a value; the value then in `value`.
  bool GetValue(SYSTEMTIME& value) const;

 protected:
  // Creates the window from the placement fields of the object (InitPos,
  // InitSize or RescaleFromDef with the default size, ParentWnd) and
  // writes its handle to "ID" (0 when none). False without a window.
  bool CreateFromFields(Variable& object, DWORD style, int32_t defaultWidth, int32_t defaultHeight);

 private:
  // Not virtual: the window may still notify while the object goes.
  const bool m_hasCalendar;
};

// Reads a boolean field of a picker's script object: anything but a
// boolean is error 73 and counts as false.
bool PickerBool(Variable& object, const char* name);
// Writes a boolean field.
void SetPickerBool(Variable& object, const char* name, bool value);

// Runs the methods without arguments on the object and stores their
// integer results; false after an error of a method.
bool ReadIntegerMethods(Variable& object, const char* const* names, int32_t* values, int count);

// A component of a SYSTEMTIME; a value outside its 16 bits becomes one the
// picker refuses instead of wrapping onto a valid one.
WORD TimeComponent(int32_t value);

class GDatePicker : public GDateTimePicker {
 public:
  GDatePicker() : GDateTimePicker(true) {}

  // Writes the defaults of the date fields.
  static void WriteDefaults(Variable& object);
  // Builds the window from the object's fields; false after error 3 (an
  // order other than "dmy", "mdy" and "ymd") or without a window.
  bool Open(Variable& object);

  // The custom format of an order ("dmy", "mdy", "ymd"), null for another.
  static const char* FormatOfOrder(const char* order, bool twoDigitYear);

  // A Date value to that day at 12:00:00: false after error 3 for a value
  // of another class; `none` for an empty value.
  static bool ToTime(Variable& value, SYSTEMTIME& time, bool& none);
  // A new Date of the day in `result`.
  static void FromTime(const SYSTEMTIME& time, Variable& result);

 private:
  // The order the date is shown in: the field, else the locale's.
  static bool DateOrder(Variable& object, string_t<char>& order);
};
