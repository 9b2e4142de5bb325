/*
 * Runs a native date-time control from the fields of a script object and turns its notifications
 * into plain commands. Opening reads the boolean fields into style bits, settles a display format,
 * creates the child window from the position, size and parent fields, and then sets the format and
 * a fixed starting date. Values travel both ways as a SYSTEMTIME: a script Date is taken apart by
 * running its methods and rebuilt through its constructor. The shared part handles creation,
 * reading and notifications, while the date picker adds formats and Date conversion.
 */
#include "datepicker.h"

#include <string.h>

#include "CONTROL.h"
#include "GUICORE.h"
#include "ZelkError.h"

namespace {

const char kSource[] = "datepicker";
// Unscaled defaults; CreateFromFields multiplies them by the object's RescaleFromDef factors.
const int32_t kDefaultWidth = 83;
const int32_t kDefaultHeight = 20;

// Element i of a vector field as a number; 0 when there is none.
double VectorNumber(Variable* field, int32_t index) {
  if (!field) return 0;
  Variable& vector = GUIDesignated(*field);
  if (vector.GetDim() <= index) return 0;
  const Variable& element = GUIDesignated(vector[index]);
  return element.IsNumber() ? element.GetDoubleNumb() : 0;
}

// A missing field counts as empty, so callers need no null check of their own.
bool IsEmptyValue(Variable* field) { return !field || GUIDesignated(*field).GetType() == ZV_EMPTY; }

// The native window of the object a ParentWnd field designates; error 40
// for a value that is no object.
CWnd* ParentWindow(Variable* field) {
  ZObject* object = nullptr;
  if (field) {
    const Variable& target = GUIDesignated(*field);
    if (target.GetType() == ZV_OBJECT) object = target.GetZObject();
  }
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    return nullptr;
  }
  // An object without a live native window yields null with no error raised here, unlike a value
  // that is no object.
  CWnd* window = dynamic_cast<CWnd*>(ZkPartnerOfObject(object));
  return window && window->m_hWnd ? window : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- shared

GDateTimePicker::~GDateTimePicker() {
  // The window goes before the class layer's part: a calendar still open
  // closes with a notification, which this part passes on.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// Noon on 1 January 2001, a complete valid time. ToTime overwrites its day, month and year, so
// converted dates carry the hour 12.
SYSTEMTIME GDateTimePicker::BaseTime() {
  SYSTEMTIME time = {};
  time.wYear = 2001;
  time.wMonth = 1;
  time.wDay = 1;
  time.wHour = 12;
  return time;
}

// 0 means the notification is not translated and stays with the base class. The drop-down and
// close-up codes need m_hasCalendar; a change is reported either way.
uint16_t GDateTimePicker::CommandCode(UINT notification) const {
  if (notification == DTN_DATETIMECHANGE) return 1;
  if (!m_hasCalendar) return 0;
  if (notification == DTN_DROPDOWN) return 2;
  if (notification == DTN_CLOSEUP) return 3;
  return 0;
}

bool GDateTimePicker::GetValue(SYSTEMTIME& value) const {
  SYSTEMTIME held = {};
  // A control showing "no date" answers GDT_NONE, which also gives false; the caller's value is
  // then left untouched.
  if (!m_hWnd || GetTime(&held) != GDT_VALID) return false;
  value = held;
  return true;
}

BOOL GDateTimePicker::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  if (message != WM_NOTIFY || !header || header->hwndFrom != m_hWnd)
    return CDateTimeCtrl::OnChildNotify(message, wParam, lParam, pResult);
  const uint16_t code = CommandCode(header->code);
  if (!code) return CDateTimeCtrl::OnChildNotify(message, wParam, lParam, pResult);
  HWND parent = ::GetParent(m_hWnd);
  HWND self = m_hWnd;
  // The code goes in the high word and the control ID in the low one, as for ordinary control
  // commands: a change on a control of ID 0 sends wParam 0x00010000. The parent handles it before
  // this call returns.
  if (parent)
    ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(self)), code),
                   static_cast<LPARAM>(self));
  if (pResult) *pResult = 0;
  return TRUE;
}

bool GDateTimePicker::CreateFromFields(Variable& object, DWORD style, int32_t defaultWidth,
                                       int32_t defaultHeight) {
  Variable* id = GUIMember(object, "ID");
  // Zeroed before anything can fail, so ID holds a window handle only after a successful creation.
  if (id) {
    id->Clear();
    *id = 0;
  }
  Variable* position = GUIMember(object, "InitPos");
  Variable* size = GUIMember(object, "InitSize");
  Variable* scale = GUIMember(object, "RescaleFromDef");
  RECT rect;
  rect.left = static_cast<LONG>(VectorNumber(position, 0));
  rect.top = static_cast<LONG>(VectorNumber(position, 1));
  // A size of 0 is how the custom-control base writes "no size": that
  // side takes the scaled default, as for an empty size.
  int32_t width = IsEmptyValue(size) ? 0 : static_cast<int32_t>(VectorNumber(size, 0));
  int32_t height = IsEmptyValue(size) ? 0 : static_cast<int32_t>(VectorNumber(size, 1));
  // The product is truncated: with a scale of 1.5 the date picker's 83 by 20 becomes 124 by 30.
  // Width and height are defaulted independently of each other.
  if (width <= 0) width = static_cast<int32_t>(VectorNumber(scale, 0) * defaultWidth);
  if (height <= 0) height = static_cast<int32_t>(VectorNumber(scale, 1) * defaultHeight);
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  CWnd* parent = ParentWindow(GUIMember(object, "ParentWnd"));
  if (!parent) return false;
  if (!Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, rect, parent, 0)) return false;
  if (id) *id = static_cast<int>(m_hWnd);
  return true;
}

// A non-boolean field raises the error but still reads as false, so Open carries on with that
// choice instead of stopping.
bool PickerBool(Variable& object, const char* name) {
  // Empty is no boolean either: -1 marks it.
  const int value = GUIReadBool(object, name, -1);
  if (value == -1) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    return false;
  }
  return value != 0;
}

void SetPickerBool(Variable& object, const char* name, bool value) {
  if (Variable* field = GUIMember(object, name)) {
    field->Clear();
    field->SetBool(value ? 1 : 0);
  }
}

// Runs the named methods without arguments, in order, and stops at the first failure. Values read
// before it are already stored, so the array is complete only when true is returned.
bool ReadIntegerMethods(Variable& object, const char* const* names, int32_t* values, int count) {
  Processor* processor = GUIProcessor();
  if (!processor) return false;
  for (int i = 0; i < count; ++i) {
    VarRegister result;
    if (processor->RunMethod(result, names[i], nullptr, 0, object) != 0) return false;
    const Variable& answer = GUIDesignated(result.GetVar());
    if (!answer.IsNumber()) {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
      return false;
    }
    values[i] = answer.GetLongNumb();
  }
  return true;
}

// Out-of-range numbers become 0xFFFF, which is no valid day, month or year, instead of wrapping: a
// bare cast would turn 65537 into 1.
WORD TimeComponent(int32_t value) { return value < 0 || value > 0xFFFF ? 0xFFFF : static_cast<WORD>(value); }

// ---------------------------------------------------------------- the date picker

void GDatePicker::WriteDefaults(Variable& object) {
  SetPickerBool(object, "IsLongFormat", false);
  SetPickerBool(object, "Is2DigitYear", false);
  SetPickerBool(object, "IsDropDown", true);
  SetPickerBool(object, "CanBeEmpty", false);
}

// The match is exact and case-sensitive: "dmy" gives "dd/MM/yyyy", while "DMY" gives null, which
// Open treats as an error. Capital MM matters, since the control reads mm as minutes.
const char* GDatePicker::FormatOfOrder(const char* order, bool twoDigitYear) {
  static const struct {
    const char* order;
    const char* fourDigits;
    const char* twoDigits;
  } kFormats[] = {
      {"dmy", "dd/MM/yyyy", "dd/MM/yy"},
      {"mdy", "MM/dd/yyyy", "MM/dd/yy"},
      {"ymd", "yyyy/MM/dd", "yy/MM/dd"},
  };
  if (!order) return nullptr;
  for (const auto& f : kFormats)
    if (strcmp(order, f.order) == 0) return twoDigitYear ? f.twoDigits : f.fourDigits;
  return nullptr;
}

bool GDatePicker::DateOrder(Variable& object, string_t<char>& order) {
  Variable* field = GUIMember(object, "DateFormat");
  if (field && !IsEmptyValue(field)) {
    // As written: only the locale's value is lower-cased. An empty text
    // counts as no field.
    Variable& text = GUIDesignated(*field);
    // A field holding something other than text fails here and does not fall back to the locale.
    if (!IsTextArg(text) || !GetStrArg(order, text)) return false;
    if (order.c_str()[0]) return true;
  }
  Processor* processor = GUIProcessor();
  if (!processor) return false;
  VarRegister result;
  processor->RunFunction(result, "return CurLocale.DateFormat->ToLower();", nullptr, 0);
  Variable& answer = GUIDesignated(result.GetVar());
  return IsTextArg(answer) && GetStrArg(order, answer);
}

bool GDatePicker::Open(Variable& object) {
  const char* format = nullptr;
  DWORD style = 0;
  if (PickerBool(object, "IsLongFormat")) {
    style |= DTS_LONGDATEFORMAT;
  } else {
    string_t<char> order;
    const bool ordered = DateOrder(object, order);
    format = ordered ? FormatOfOrder(order.c_str(), PickerBool(object, "Is2DigitYear")) : nullptr;
    // Checked before the window is created, so an unusable order leaves neither a window nor a
    // changed ID.
    if (!format) {
      ZelkError(ERR_WRONG_PARAMETERS, __LINE__, kSource, nullptr);
      return false;
    }
  }
  if (!PickerBool(object, "IsDropDown")) style |= DTS_UPDOWN;
  if (PickerBool(object, "CanBeEmpty")) style |= DTS_SHOWNONE;
  if (!CreateFromFields(object, style, kDefaultWidth, kDefaultHeight)) return false;
  // For the long format this is null, which makes the control use the format its style selects.
  SetFormat(format);
  const SYSTEMTIME start = BaseTime();
  SetValue(&start);
  return true;
}

// An empty value succeeds with none set and time unwritten, so callers must test none before using
// time.
bool GDatePicker::ToTime(Variable& value, SYSTEMTIME& time, bool& none) {
  none = GUIDesignated(value).GetType() == ZV_EMPTY;
  if (none) return true;
  if (!GUIIsInstanceOf(value, "Date")) {
    ZelkError(ERR_WRONG_PARAMETERS, __LINE__, kSource, nullptr);
    return false;
  }
  static const char* const kNames[3] = {"Day", "Month", "Year"};
  int32_t parts[3] = {0, 0, 0};
  if (!ReadIntegerMethods(GUIDesignated(value), kNames, parts, 3)) return false;
  time = BaseTime();
  time.wDay = TimeComponent(parts[0]);
  time.wMonth = TimeComponent(parts[1]);
  time.wYear = TimeComponent(parts[2]);
  return true;
}

// The arguments follow the day, month, year order and the time of day is dropped. Without a
// processor the result is left as it was.
void GDatePicker::FromTime(const SYSTEMTIME& time, Variable& result) {
  Processor* processor = GUIProcessor();
  if (!processor) return;
  VarRegister args[3];
  args[0] = static_cast<int>(time.wDay);
  args[1] = static_cast<int>(time.wMonth);
  args[2] = static_cast<int>(time.wYear);
  processor->MakeInstance(result, "Date", args, 3);
}
