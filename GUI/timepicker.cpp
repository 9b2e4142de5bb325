/*
 * Builds the time picker's window from the script object's fields and converts between Time
 * objects and SYSTEMTIME. Open creates the window first, since the format and the start value are
 * sent to it. ToTime and FromTime carry only hour, minute and second across; the date part comes
 * from BaseTime.
 */
#include "timepicker.h"

#include "GUICORE.h"
#include "ZelkError.h"

namespace {

const char kSource[] = "timepicker";
const int32_t kDefaultWidth = 52;
const int32_t kDefaultHeight = 20;

}  // namespace

void GTimePicker::WriteDefaults(Variable& object) {
  SetPickerBool(object, "CanBeEmpty", false);
  SetPickerBool(object, "ToEnableSec", false);
}

bool GTimePicker::Open(Variable& object) {
  DWORD style = DTS_UPDOWN;
  if (PickerBool(object, "CanBeEmpty")) style |= DTS_SHOWNONE;
  if (!CreateFromFields(object, style, kDefaultWidth, kDefaultHeight)) return false;
  SetFormat(PickerBool(object, "ToEnableSec") ? "HH:mm:ss" : "HH:mm");
  const SYSTEMTIME start = BaseTime();
  SetValue(&start);
  return true;
}

bool GTimePicker::ToTime(Variable& value, SYSTEMTIME& time, bool& none) {
  // An empty value is a success with `none` set, and `time` is then left unwritten, so callers
  // must look at `none` first.
  none = GUIDesignated(value).GetType() == ZV_EMPTY;
  if (none) return true;
  if (!GUIIsInstanceOf(value, "Time")) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, kSource, nullptr);
    return false;
  }
  static const char* const kNames[3] = {"Hour", "Min", "Sec"};
  int32_t parts[3] = {0, 0, 0};
  if (!ReadIntegerMethods(GUIDesignated(value), kNames, parts, 3)) return false;
  // BaseTime fills the date fields; its 12:00:00 is then overwritten, so 7, 5, 9 gives 2001-01-01
  // 07:05:09.
  time = BaseTime();
  time.wHour = TimeComponent(parts[0]);
  time.wMinute = TimeComponent(parts[1]);
  time.wSecond = TimeComponent(parts[2]);
  return true;
}

void GTimePicker::FromTime(const SYSTEMTIME& time, Variable& result) {
  Processor* processor = GUIProcessor();
  // Without a processor no Time can be made, and `result` stays as it was.
  if (!processor) return;
  VarRegister args[4];
  args[0] = static_cast<int>(time.wHour);
  args[1] = static_cast<int>(time.wMinute);
  args[2] = static_cast<int>(time.wSecond);
  args[3] = 0;
  processor->MakeInstance(result, "Time", args, 4);
}
