// The small conversions between what the driver hands back and script
// values, shared by the data-source lists, the catalog records, the column
// buffers and the reading of result values, so that a text, a NULL or a
// date reads the same wherever it comes from.
//
// This header stays free of both the driver manager's headers and the
// platform's windows.h: the date and time records below have the layout of
// the driver manager's DATE_STRUCT, TIME_STRUCT and TIMESTAMP_STRUCT (the
// buffer code checks that at compile time), so the code that binds columns
// can hand them over without either side seeing the other's Windows types.
// Everything that runs script code (making instances, running methods) or
// converts code pages is done behind these functions.
#pragma once

#include <stdint.h>

class Processor;
class Variable;

#pragma pack(push, 2)
struct OdbcDateParts {
  int16_t year;
  uint16_t month;
  uint16_t day;
};
struct OdbcTimeParts {
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
};
struct OdbcStampParts {
  int16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint32_t fraction;  // billionths of a second
};
#pragma pack(pop)

// The driver's answer for a NULL value (SQL_NULL_DATA).
constexpr int32_t kOdbcNullData = -1;

// The processor of the calling thread: the registry's main one, or the one
// of this thread when several are registered; null without a registry.
Processor* OdbcCallingProcessor();

// The value becomes a String of the first `length` bytes of the text less
// its closing blanks and zero bytes; SQL_NULL_DATA empties it, 0 (or a
// null text) gives a String of length 0.
void SetTrimmedText(Variable& value, const char* text, int32_t length);

// The same for UTF-16 text of `length` bytes, giving a new WString whose
// Data holds the remaining n units and one zero byte (2n + 1 bytes, the
// class's own layout). Without a processor the value is left as it is.
void SetTrimmedWideText(Variable& value, const char16_t* text, int32_t length);

// The value becomes Date(day, month, year), Time(hour, minute, second, 0)
// or TimeDate(hour, minute, second, milliseconds, day, month, year).
void MakeDateValue(Variable& value, const OdbcDateParts& date);
void MakeTimeValue(Variable& value, const OdbcTimeParts& time);
void MakeTimeDateValue(Variable& value, const OdbcStampParts& stamp);

// ---- the other direction, for parameters

// Whether the value (followed through pointers) is an instance whose class
// is exactly the named one.
bool IsInstanceOfExactly(const Variable& value, const char* className);
// Whether it is a WString instance or one of a class derived from WString.
bool IsWStringInstance(const Variable& value);
// The Data field of a WString instance, or null.
Variable* WStringData(Variable& value);

// The date, time or timestamp an instance of Date, Time or TimeDate stands
// for, read through its GetDateAsVector and GetTimeAsVector methods
// (milliseconds become the fraction). False when a method gave no Vector of
// the needed elements (error 77 of the run time is reported then).
bool ReadDateParts(Variable& object, OdbcDateParts& date);
bool ReadTimeParts(Variable& object, OdbcTimeParts& time);
bool ReadStampParts(Variable& object, OdbcStampParts& stamp);

// Converts `units` UTF-16 units to the ANSI code page into `out` (room
// bytes), characters without an ANSI form becoming "?"; the bytes written.
int32_t WideToAnsi(const char16_t* text, int32_t units, char* out, int32_t room);

// Reports the module's own error of the local code with the text (may be
// null) through the module's error base.
void OdbcModuleError(int32_t code, const char* text = nullptr);

#include <string>
// The ANSI bytes as UTF-16 units.
std::u16string AnsiToWide(const char* text, int32_t length);

// The value becomes a new instance of the class made on the processor
// (the calling thread's when null) with one int argument, or none when
// argCount is 0; false when no instance was made.
bool MakeObjectOfClass(Processor* processor, Variable& out, const char* className, int32_t argument, int argCount);
// Runs the object's method without arguments; its answer is dropped.
void RunPlainMethod(Processor* processor, Variable& object, const char* method);
