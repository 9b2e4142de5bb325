// The classes `Time`, `Date` and `TimeDate`.
//
// A date is one integer day number, a time one count of milliseconds since
// midnight; `TimeDate` derives from both and has both fields. All calendar
// arithmetic goes through the two conversions between day number and day,
// month and year below, which count every fourth year as a leap year (no
// century rule) so that old stored day numbers keep their meaning. The
// module text declares the classes and their short script-bodied methods;
// the native handlers reach the fields by the name IDs kept at registration.
//
// The conversions run in 64 bits and every day number they make is checked
// against the 32-bit field, so that no year or day count, however large,
// can overflow; what does not fit is reported as a wrong format. Every day
// number of the field converts to a valid date and back.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "Engine.h"
#include "LibArgs.h"
#include "Register.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

extern const CFuncDef kDateTimeMethods[];
extern const int kDateTimeMethodCount;

namespace {

uint16_t gTimeID;
uint16_t gJulianID;

const int32_t kMsPerSecond = 1000;
const int32_t kMsPerMinute = 60000;
const int32_t kMsPerHour = 3600000;
const int32_t kMsPerDay = 86400000;
const int32_t kNoon = 43200000;
const int64_t kDayNumberBase = 1720982;

const char kDateTimeModuleText[] =
    "class Time {\r\n\ttime;\r\n};\r\n"
    "class Date {\r\n\tjulian;\r\n};\r\n"
    "class TimeDate : Time, Date {\r\n};\r\n"
    "new Time::Time(refer object Time) = <| param t; .time = t.time; |>;\r\n"
    "new Time::Time(refer object String) = <| param s; self->SetTimeHMS(s); |>;\r\n"
    "new Time::-(refer object Time) = <| param t; return .time - t.time; |>;\r\n"
    "new Time::GetTime(void) = <| return .time; |>;\r\n"
    "new Date::Date(refer object Date) = <| param d; .julian = d.julian; |>;\r\n"
    "new Date::Date(refer object String) = <| param s; self->SetDateDMY(s); |>;\r\n"
    "new Date::Date(int) = <| param n; .julian = n; |>;\r\n"
    "new Date::GetJulianDate(void) = <| return .julian; |>;\r\n"
    "new Date::SetJulianDate(int) = <| param n; .julian = n; |>;\r\n"
    "new Date::-(refer object Date) = <| param d; return .julian - d.julian; |>;\r\n"
    "new Date::-(int) = <| param n; new d = self; d.julian = .julian - n; return d; |>;\r\n"
    "new Date::+(int) = <| param n; new d = self; d.julian = .julian + n; return d; |>;\r\n"
    "new Date::-=(int) = <| param n; .julian = .julian - n; return self; |>;\r\n"
    "new Date::+=(int) = <| param n; .julian = .julian + n; return self; |>;\r\n"
    "new TimeDate::TimeDate(refer object Date) = <| param d; .julian = d.julian; .time = 43200000; |>;\r\n"
    "new TimeDate::TimeDate(object String) = {| param s; new parts = s->Tokenize(\" \");\r\n"
    "\tif (parts->Len() == 2) { self->Date(parts[0]); self->Time(parts[1]); }\r\n"
    "\telse { self->Date(parts[0]); .time = 43200000; } |};\r\n"
    "new TimeDate::TimeDate(int) = <| param n; .julian = n; .time = 43200000; |>;\r\n"
    "new TimeDate::-(refer object TimeDate) = <| param t; return .julian - t.julian; |>;\r\n"
    "new TimeDate::IntervalInHours(refer object TimeDate) = "
    "<| param t; return (.julian - t.julian) * 24 + (.time - t.time) / 3600000; |>;\r\n"
    "new TimeDate::IntervalInMins(refer object TimeDate) = "
    "<| param t; return (.julian - t.julian) * 1440 + (.time - t.time) / 60000; |>;\r\n"
    "new TimeDate::IntervalInSecs(refer object TimeDate) = "
    "<| param t; return (.julian - t.julian) * double(86400) + (.time - t.time) / double(1000); |>;\r\n";

// ---------------------------------------------------------------- calendar

// The products of the conversions are rounded toward minus infinity. For
// every date from the year 1 on this is the same as cutting the fraction
// off; for earlier years and the day numbers below them, cutting toward zero
// gave months 0 and -1 and dates that did not convert back.
int64_t Floor(double x) { return (int64_t)floor(x); }

struct Calendar {
  int32_t Day, Month, Year, DayOfWeek, DayOfYear;
};

bool IsLeapYear(int32_t year) { return year % 4 == 0; }

bool IsValidDate(int32_t day, int32_t month, int32_t year) {
  static const int32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  int32_t length = kLengths[month - 1];
  if (month == 2 && IsLeapYear(year)) length = 29;
  return day <= length;
}

// The day number of a valid date; false when it does not fit the field.
bool DayNumber(int32_t day, int32_t month, int32_t year, int32_t& julian) {
  int64_t y = year, m = month;
  if (m <= 2) {
    y -= 1;
    m += 13;
  } else {
    m += 1;
  }
  int64_t n = Floor((double)y * 365.25) + Floor((double)m * 30.6001) + day + kDayNumberBase;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  julian = (int32_t)n;
  return true;
}

Calendar FromDayNumber(int32_t julian) {
  Calendar c;
  int64_t b = (int64_t)julian - kDayNumberBase;
  int64_t y = Floor((double)b * 0.0027378507871321013);
  if (Floor((double)(b - Floor((double)y * 365.25)) * 0.03267963176590926) < 4) y -= 1;
  int64_t f = Floor((double)(b - Floor((double)y * 365.25)) * 0.03267963176590926);
  int64_t day = b - Floor((double)y * 365.25) - Floor((double)f * 30.6001);
  if (day == 0) {
    f -= 1;
    day = b - Floor((double)y * 365.25) - Floor((double)f * 30.6001);
  }
  int64_t month, year;
  if (f < 14) {
    month = f - 1;
    year = y;
  } else {
    month = f - 13;
    year = y + 1;
  }
  c.Day = (int32_t)day;
  c.Month = (int32_t)month;
  c.Year = (int32_t)year;
  // Kept in 1 (Sunday) to 7 for day numbers before the base as well.
  int64_t weekday = ((int64_t)julian - 1720977) % 7;
  if (weekday < 0) weekday += 7;
  c.DayOfWeek = (int32_t)weekday + 1;
  c.DayOfYear = (int32_t)(b - Floor((double)(year - 1) * 365.25) - 428);
  return c;
}

struct Clock {
  int32_t Hour, Minute, Second, Milli;
};

Clock SplitTime(int32_t t) {
  return {t / kMsPerHour, (t % kMsPerHour) / kMsPerMinute, (t % kMsPerMinute) / kMsPerSecond, t % kMsPerSecond};
}

// Milliseconds run 0 to 999: a millisecond of 1000 would make a time of the
// next day's midnight, outside the day's range of 0 to 86399999.
bool MakeTime(int32_t hour, int32_t minute, int32_t second, int32_t milli, int32_t& t) {
  if (hour < 0 || minute < 0 || minute > 59 || second < 0 || second > 59 || milli < 0 || milli > 999) return false;
  t = (hour % 24) * kMsPerHour + minute * kMsPerMinute + second * kMsPerSecond + milli;
  return true;
}

// ---------------------------------------------------------------- fields

Variable& Self(VarRegister* args, int count) { return *MethodObject(args, count); }
Variable& TimeField(Variable& object) { return object(gTimeID); }
Variable& JulianField(Variable& object) { return object(gJulianID); }
int32_t TimeOf(Variable& object) { return TimeField(object).GetLongNumb(); }
int32_t JulianOf(Variable& object) { return JulianField(object).GetLongNumb(); }
int32_t Int(VarRegister& arg) { return ArgValue(arg).GetLongNumb(); }

// The local date and time now: the clock's seconds, milliseconds from the
// process clock.
void Now(int32_t& julian, int32_t& t) {
  time_t seconds = time(nullptr);
  struct tm local;
  memset(&local, 0, sizeof local);
  localtime_r(&seconds, &local);
  DayNumber(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, julian);
  int32_t milli = (int32_t)(ZkProcessClock() % 1000);
  MakeTime(local.tm_hour, local.tm_min, local.tm_sec, milli, t);
}

// The broken-down form of a day number and a time, for the formatting
// services of the standard library.
struct tm BrokenDown(int32_t julian, int32_t t) {
  Calendar c = FromDayNumber(julian);
  Clock k = SplitTime(t);
  struct tm out;
  memset(&out, 0, sizeof out);
  out.tm_mday = c.Day;
  out.tm_mon = c.Month - 1;
  out.tm_year = c.Year - 1900;
  out.tm_wday = c.DayOfWeek - 1;
  out.tm_yday = c.DayOfYear - 1;
  out.tm_hour = k.Hour;
  out.tm_min = k.Minute;
  out.tm_sec = k.Second;
  out.tm_isdst = -1;
  return out;
}

void AnswerFormatted(VarRegister& result, const char* format, int32_t julian, int32_t t) {
  char text[100];
  struct tm moment = BrokenDown(julian, t);
  size_t n = strftime(text, sizeof text, format, &moment);
  text[n] = 0;
  result = text;
}

// ---------------------------------------------------------------- text parsing

// The first three tokens of a text, each of digits only. False (error 52
// with the text) for fewer tokens or any other character. A token beyond
// nine digits cannot be a valid part and is refused before it could
// overflow the number it is read into.
bool ParseThree(VarRegister& arg, int32_t parts[3]) {
  const char* text = ArgText(arg);
  char copy[80];
  strncpy(copy, text ? text : "", 79);
  copy[79] = 0;
  char* rest = nullptr;
  int found = 0;
  for (char* token = strtok_r(copy, " /.:-\t\r\n", &rest); token && found < 3;
       token = strtok_r(nullptr, " /.:-\t\r\n", &rest)) {
    size_t length = strlen(token);
    bool digits = length <= 9;
    for (size_t i = 0; digits && i < length; ++i) digits = token[i] >= '0' && token[i] <= '9';
    if (!digits) break;
    int32_t value = 0;
    for (size_t i = 0; i < length; ++i) value = value * 10 + (token[i] - '0');
    parts[found++] = value;
  }
  if (found == 3) return true;
  ZelkError(ERR_WRONG_FORMAT, text ? text : "");
  return false;
}

enum DateOrder { kDMY, kMDY, kYMD };

void SetDateText(VarRegister* args, int count, DateOrder order) {
  int32_t p[3];
  if (!ParseThree(args[0], p)) return;
  int32_t day = p[0], month = p[1], year = p[2];
  if (order == kMDY) {
    month = p[0];
    day = p[1];
  } else if (order == kYMD) {
    year = p[0];
    month = p[1];
    day = p[2];
  }
  int32_t julian;
  if (!IsValidDate(day, month, year) || !DayNumber(day, month, year, julian)) {
    const char* text = ArgText(args[0]);
    ZelkError(ERR_WRONG_FORMAT, text ? text : "");
    return;
  }
  JulianField(Self(args, count)) = julian;
}

// ---------------------------------------------------------------- Date

// Sets the date of day, month and year; error 52 and no change when invalid.
bool SetDate(Variable& object, int32_t day, int32_t month, int32_t year) {
  int32_t julian;
  if (!IsValidDate(day, month, year) || !DayNumber(day, month, year, julian)) {
    ZelkError(ERR_WRONG_FORMAT);
    return false;
  }
  JulianField(object) = julian;
  return true;
}

void DateToday(VarRegister&, VarRegister* args, int count, void*) {
  int32_t julian = 0, t = 0;
  Now(julian, t);
  JulianField(Self(args, count)) = julian;
}

void DateSetDMY(VarRegister&, VarRegister* args, int count, void*) {
  SetDate(Self(args, count), Int(args[0]), Int(args[1]), Int(args[2]));
}

void DateSetDMYText(VarRegister&, VarRegister* args, int count, void*) { SetDateText(args, count, kDMY); }
void DateSetMDYText(VarRegister&, VarRegister* args, int count, void*) { SetDateText(args, count, kMDY); }
void DateSetYMDText(VarRegister&, VarRegister* args, int count, void*) { SetDateText(args, count, kYMD); }

Calendar CalendarOf(VarRegister* args, int count) { return FromDayNumber(JulianOf(Self(args, count))); }

void DateYear(VarRegister& result, VarRegister* args, int count, void*) { result = (int)CalendarOf(args, count).Year; }
void DateMonth(VarRegister& result, VarRegister* args, int count, void*) { result = (int)CalendarOf(args, count).Month; }
void DateDay(VarRegister& result, VarRegister* args, int count, void*) { result = (int)CalendarOf(args, count).Day; }
void DateDayOfWeek(VarRegister& result, VarRegister* args, int count, void*) {
  result = (int)CalendarOf(args, count).DayOfWeek;
}
void DateDayOfYear(VarRegister& result, VarRegister* args, int count, void*) {
  result = (int)CalendarOf(args, count).DayOfYear;
}

void AnswerVector(VarRegister& result, const int32_t* values, int n) {
  Variable& list = result.GetTemp();
  list.Init(ZV_VECTOR, n);
  for (int i = 0; i < n && i < list.GetDim(); ++i) list[i] = (int)values[i];
}

void DateAsVector(VarRegister& result, VarRegister* args, int count, void*) {
  Calendar c = CalendarOf(args, count);
  int32_t values[] = {c.Day, c.Month, c.Year};
  AnswerVector(result, values, 3);
}

void AnswerPrinted(VarRegister& result, const char* format, int32_t a, int32_t b, int32_t c) {
  char text[48];
  snprintf(text, sizeof text, format, (int)a, (int)b, (int)c);
  result = text;
}

void DatePrintDMY(VarRegister& result, VarRegister* args, int count, void*) {
  Calendar c = CalendarOf(args, count);
  AnswerPrinted(result, "%02d/%02d/%04d", c.Day, c.Month, c.Year);
}
void DatePrintMDY(VarRegister& result, VarRegister* args, int count, void*) {
  Calendar c = CalendarOf(args, count);
  AnswerPrinted(result, "%02d/%02d/%04d", c.Month, c.Day, c.Year);
}
void DatePrintYMD(VarRegister& result, VarRegister* args, int count, void*) {
  Calendar c = CalendarOf(args, count);
  AnswerPrinted(result, "%04d/%02d/%02d", c.Year, c.Month, c.Day);
}
void DatePrintLocale(VarRegister& result, VarRegister* args, int count, void*) {
  AnswerFormatted(result, "%x", JulianOf(Self(args, count)), 0);
}

// -1, 0 or 1 as a is below, equal to or above b.
int Order(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int DateOrder(VarRegister* args, int count) {
  return Order(JulianOf(Self(args, count)), JulianOf(ArgTarget(args[0])));
}
void DateLess(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(DateOrder(a, n) < 0); }
void DateLessEq(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(DateOrder(a, n) <= 0); }
void DateGreater(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(DateOrder(a, n) > 0); }
void DateGreaterEq(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(DateOrder(a, n) >= 0); }
void DateCompare(VarRegister& r, VarRegister* a, int n, void*) { r = DateOrder(a, n); }

// ---------------------------------------------------------------- Time

void SetTime(Variable& object, int32_t hour, int32_t minute, int32_t second, int32_t milli) {
  int32_t t;
  if (!MakeTime(hour, minute, second, milli, t)) {
    ZelkError(ERR_WRONG_FORMAT);
    return;
  }
  TimeField(object) = t;
}

void TimeNow(VarRegister&, VarRegister* args, int count, void*) {
  int32_t julian = 0, t = 0;
  Now(julian, t);
  TimeField(Self(args, count)) = t;
}

void TimeSet4(VarRegister&, VarRegister* args, int count, void*) {
  SetTime(Self(args, count), Int(args[0]), Int(args[1]), Int(args[2]), Int(args[3]));
}

void TimeSetHMS(VarRegister&, VarRegister* args, int count, void*) {
  SetTime(Self(args, count), Int(args[0]), Int(args[1]), Int(args[2]), 0);
}

// A number of seconds. The parts are taken in floating point, so that no
// number, however large, overflows on the way; only the hour is reduced.
void TimeFromSeconds(VarRegister&, VarRegister* args, int count, void*) {
  double x = ArgValue(args[0]).GetDoubleNumb();
  if (!(x >= 0)) {
    ZelkError(ERR_WRONG_FORMAT);
    return;
  }
  double hours = trunc(x / 3600);
  double rest = x - hours * 3600;
  double minutes = trunc(rest / 60);
  double seconds = trunc(rest - minutes * 60);
  double milli = trunc((x - trunc(x)) * 1000);
  // Rounding of very large numbers must not push a part past its range.
  if (minutes > 59) minutes = 59;
  if (seconds > 59) seconds = 59;
  SetTime(Self(args, count), (int32_t)fmod(hours, 24), (int32_t)minutes, (int32_t)seconds, (int32_t)milli);
}

void TimeSetHMSText(VarRegister&, VarRegister* args, int count, void*) {
  int32_t p[3];
  if (!ParseThree(args[0], p)) return;
  int32_t t;
  if (!MakeTime(p[0], p[1], p[2], 0, t)) {
    const char* text = ArgText(args[0]);
    ZelkError(ERR_WRONG_FORMAT, text ? text : "");
    return;
  }
  TimeField(Self(args, count)) = t;
}

Clock ClockOf(VarRegister* args, int count) { return SplitTime(TimeOf(Self(args, count))); }

void TimeHour(VarRegister& result, VarRegister* args, int count, void*) { result = (int)ClockOf(args, count).Hour; }
void TimeMin(VarRegister& result, VarRegister* args, int count, void*) { result = (int)ClockOf(args, count).Minute; }
void TimeSec(VarRegister& result, VarRegister* args, int count, void*) { result = (int)ClockOf(args, count).Second; }
void TimeFract(VarRegister& result, VarRegister* args, int count, void*) { result = (int)ClockOf(args, count).Milli; }

void TimeAsVector(VarRegister& result, VarRegister* args, int count, void*) {
  Clock k = ClockOf(args, count);
  int32_t values[] = {k.Hour, k.Minute, k.Second, k.Milli};
  AnswerVector(result, values, 4);
}

void TimePrint(VarRegister& result, VarRegister* args, int count, void*) {
  Clock k = ClockOf(args, count);
  AnswerPrinted(result, "%02d:%02d:%02d", k.Hour, k.Minute, k.Second);
}

void TimePrintLocale(VarRegister& result, VarRegister* args, int count, void*) {
  AnswerFormatted(result, "%X", 0, TimeOf(Self(args, count)));
}

// Adds n units to the time of day, wrapping within the day.
void AddToTime(VarRegister* args, int count, int32_t unit) {
  Variable& object = Self(args, count);
  int64_t t = ((int64_t)TimeOf(object) + (int64_t)Int(args[0]) * unit) % kMsPerDay;
  if (t < 0) t += kMsPerDay;
  TimeField(object) = (int32_t)t;
}

void TimeAddHour(VarRegister&, VarRegister* args, int count, void*) { AddToTime(args, count, kMsPerHour); }
void TimeAddMin(VarRegister&, VarRegister* args, int count, void*) { AddToTime(args, count, kMsPerMinute); }
void TimeAddSec(VarRegister&, VarRegister* args, int count, void*) { AddToTime(args, count, kMsPerSecond); }
void TimeAddFract(VarRegister&, VarRegister* args, int count, void*) { AddToTime(args, count, 1); }

int TimeOrder(VarRegister* args, int count) { return Order(TimeOf(Self(args, count)), TimeOf(ArgTarget(args[0]))); }
void TimeLess(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(TimeOrder(a, n) < 0); }
void TimeLessEq(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(TimeOrder(a, n) <= 0); }
void TimeGreater(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(TimeOrder(a, n) > 0); }
void TimeGreaterEq(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(TimeOrder(a, n) >= 0); }
void TimeCompare(VarRegister& r, VarRegister* a, int n, void*) { r = TimeOrder(a, n); }

// ---------------------------------------------------------------- TimeDate

void TimeDateNow(VarRegister&, VarRegister* args, int count, void*) {
  int32_t julian = 0, t = 0;
  Now(julian, t);
  Variable& object = Self(args, count);
  JulianField(object) = julian;
  TimeField(object) = t;
}

// Hour, minute, second, millisecond, day, month, year: a valid date is kept
// even when the time then proves invalid.
void TimeDateSet7(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Self(args, count);
  if (!SetDate(object, Int(args[4]), Int(args[5]), Int(args[6]))) return;
  SetTime(object, Int(args[0]), Int(args[1]), Int(args[2]), Int(args[3]));
}

void TimeDateSet3(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Self(args, count);
  if (SetDate(object, Int(args[0]), Int(args[1]), Int(args[2]))) TimeField(object) = kNoon;
}

void TimeDatePrint(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = Self(args, count);
  Calendar c = FromDayNumber(JulianOf(object));
  Clock k = SplitTime(TimeOf(object));
  char text[96];
  snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", (int)c.Day, (int)c.Month, (int)c.Year, (int)k.Hour,
           (int)k.Minute, (int)k.Second);
  result = text;
}

void TimeDatePrintLocale(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = Self(args, count);
  AnswerFormatted(result, "%c", JulianOf(object), TimeOf(object));
}

// The standard library's fixed text of the moment without its line end. A
// year it cannot write gives no answer.
void TimeDatePrintSystem(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = Self(args, count);
  struct tm moment = BrokenDown(JulianOf(object), TimeOf(object));
  char text[128];
  if (!asctime_r(&moment, text)) return;
  text[strcspn(text, "\r\n")] = 0;
  result = text;
}

int TimeDateOrder(VarRegister* args, int count) {
  Variable& self = Self(args, count);
  Variable& other = ArgTarget(args[0]);
  int order = Order(JulianOf(self), JulianOf(other));
  return order ? order : Order(TimeOf(self), TimeOf(other));
}
void TimeDateLess(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(TimeDateOrder(a, n) < 0); }
void TimeDateLessEq(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(TimeDateOrder(a, n) <= 0); }
void TimeDateGreater(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(TimeDateOrder(a, n) > 0); }
void TimeDateGreaterEq(VarRegister& r, VarRegister* a, int n, void*) { r.SetBool(TimeDateOrder(a, n) >= 0); }
void TimeDateCompare(VarRegister& r, VarRegister* a, int n, void*) { r = TimeDateOrder(a, n); }

// Adds n units to the moment: whole days (rounded toward minus infinity)
// move the date, the rest is the time. A date beyond the field's range is
// error 52 and changes nothing.
void AddToMoment(VarRegister* args, int count, int32_t unit) {
  int64_t n = Int(args[0]);
  if (n == 0) return;
  Variable& object = Self(args, count);
  int64_t total = (int64_t)TimeOf(object) + n * unit;
  int64_t days = total / kMsPerDay;
  int64_t rest = total % kMsPerDay;
  if (rest < 0) {
    rest += kMsPerDay;
    days -= 1;
  }
  int64_t julian = (int64_t)JulianOf(object) + days;
  if (julian < INT32_MIN || julian > INT32_MAX) {
    ZelkError(ERR_WRONG_FORMAT);
    return;
  }
  JulianField(object) = (int32_t)julian;
  TimeField(object) = (int32_t)rest;
}

void TimeDateAddHour(VarRegister&, VarRegister* args, int count, void*) { AddToMoment(args, count, kMsPerHour); }
void TimeDateAddMin(VarRegister&, VarRegister* args, int count, void*) { AddToMoment(args, count, kMsPerMinute); }
void TimeDateAddSec(VarRegister&, VarRegister* args, int count, void*) { AddToMoment(args, count, kMsPerSecond); }
void TimeDateAddFract(VarRegister&, VarRegister* args, int count, void*) { AddToMoment(args, count, 1); }

}  // namespace

const CFuncDef kDateTimeMethods[] = {
    {DateToday, "Date::Date(void)"},
    {DateToday, "Date::Update(void)"},
    {DateSetDMY, "Date::Date(int, int, int)"},
    {DateSetDMY, "Date::SetDateDMY(int, int, int)"},
    {DateSetDMYText, "Date::SetDateDMY(refer object String)"},
    {DateSetMDYText, "Date::SetDateMDY(refer object String)"},
    {DateSetYMDText, "Date::SetDateYMD(refer object String)"},
    {DateYear, "Date::Year(void)"},
    {DateMonth, "Date::Month(void)"},
    {DateDay, "Date::Day(void)"},
    {DateDayOfWeek, "Date::DayOfWeek(void)"},
    {DateDayOfYear, "Date::DayOfYear(void)"},
    {DateAsVector, "Date::GetDateAsVector(void)"},
    {DatePrintDMY, "Date::Print(void)"},
    {DatePrintDMY, "Date::PrintDMY(void)"},
    {DatePrintMDY, "Date::PrintMDY(void)"},
    {DatePrintYMD, "Date::PrintYMD(void)"},
    {DatePrintLocale, "Date::PrintLocale(void)"},
    {DateLess, "Date::<(refer object Date)"},
    {DateLessEq, "Date::<=(refer object Date)"},
    {DateGreater, "Date::>(refer object Date)"},
    {DateGreaterEq, "Date::>=(refer object Date)"},
    {DateCompare, "Date::<>(refer object Date)"},
    {TimeNow, "Time::Time(void)"},
    {TimeNow, "Time::Update(void)"},
    {TimeSet4, "Time::Time(int, int, int, int)"},
    {TimeSetHMS, "Time::SetTimeHMS(int, int, int)"},
    {TimeFromSeconds, "Time::Time(number)"},
    {TimeSetHMSText, "Time::SetTimeHMS(refer object String)"},
    {TimeHour, "Time::Hour(void)"},
    {TimeMin, "Time::Min(void)"},
    {TimeSec, "Time::Sec(void)"},
    {TimeFract, "Time::Fract(void)"},
    {TimeAsVector, "Time::GetTimeAsVector(void)"},
    {TimePrint, "Time::Print(void)"},
    {TimePrintLocale, "Time::PrintLocale(void)"},
    {TimeAddHour, "Time::AddHour(int)"},
    {TimeAddMin, "Time::AddMin(int)"},
    {TimeAddSec, "Time::AddSec(int)"},
    {TimeAddFract, "Time::AddFract(int)"},
    {TimeLess, "Time::<(refer object Time)"},
    {TimeLessEq, "Time::<=(refer object Time)"},
    {TimeGreater, "Time::>(refer object Time)"},
    {TimeGreaterEq, "Time::>=(refer object Time)"},
    {TimeCompare, "Time::<>(refer object Time)"},
    {TimeDateNow, "TimeDate::TimeDate(void)"},
    {TimeDateNow, "TimeDate::Update(void)"},
    {TimeDateSet7, "TimeDate::TimeDate(int, int, int, int, int, int, int)"},
    {TimeDateSet3, "TimeDate::TimeDate(int, int, int)"},
    {TimeDatePrint, "TimeDate::Print(void)"},
    {TimeDatePrintLocale, "TimeDate::PrintLocale(void)"},
    {TimeDatePrintSystem, "TimeDate::PrintSystem(void)"},
    {TimeDateLess, "TimeDate::<(refer object TimeDate)"},
    {TimeDateLessEq, "TimeDate::<=(refer object TimeDate)"},
    {TimeDateGreater, "TimeDate::>(refer object TimeDate)"},
    {TimeDateGreaterEq, "TimeDate::>=(refer object TimeDate)"},
    {TimeDateCompare, "TimeDate::<>(refer object TimeDate)"},
    {TimeDateAddHour, "TimeDate::AddHour(int)"},
    {TimeDateAddMin, "TimeDate::AddMin(int)"},
    {TimeDateAddSec, "TimeDate::AddSec(int)"},
    {TimeDateAddFract, "TimeDate::AddFract(int)"},
    {nullptr, nullptr},
};
const int kDateTimeMethodCount = (int)(sizeof kDateTimeMethods / sizeof kDateTimeMethods[0]) - 1;

void RegisterDateTimeClasses(Engine* engine) {
  gTimeID = Token::GetNameID("time");
  gJulianID = Token::GetNameID("julian");
  RunModuleText(engine, kDateTimeModuleText);
  for (const CFuncDef* record = kDateTimeMethods; record->Handler; ++record)
    engine->SetCFunction(record->Handler, record->Signature);
}
