// Script values made from the driver's texts and date records, and read back
// from script values for parameters. This side knows the run time's
// processor and the platform's code-page conversion; it never sees the
// driver manager's headers.
#include "OdbcValues.h"

#include <string.h>
#include <windows.h>

#include "Processor.h"
#include "SqlFrame.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

Processor* OdbcCallingProcessor() { return dynamic_cast<Processor*>(GetOwner()); }

namespace {

// Runs the constructor of the class with the ints as arguments; the value
// is replaced only when the instance was made.
void MakeWithInts(Variable& value, const char* className, const int32_t* numbers, int count) {
  Processor* processor = OdbcCallingProcessor();
  if (!processor) return;
  VarRegister args[7];
  for (int i = 0; i < count; ++i) args[i] = static_cast<int>(numbers[i]);
  Variable made;
  processor->MakeInstance(made, className, args, count);
  for (int i = 0; i < count; ++i) args[i].Clear();
  if (made.GetType() != ZV_EMPTY) value.Move(made);
}

// The Vector a method of the object answers, into `out`; false (error 77
// reported) when it answered none with at least `needed` elements.
bool VectorOfMethod(Variable& object, const char* method, int32_t needed, Variable& out) {
  Processor* processor = OdbcCallingProcessor();
  if (!processor) return false;
  VarRegister result;
  processor->RunMethod(result, method, nullptr, 0, object);
  Variable& answer = *result.GetVar().FollowIndirect();
  bool ok = answer.IsVector() && answer.GetDim() >= needed;
  if (ok) out = answer;
  result.Clear();
  if (!ok) ZelkError(ERR_MUST_BE_VECTOR);
  return ok;
}

int32_t Element(Variable& vector, int32_t n) { return vector.GetArray()[n].GetLongNumb(); }

}  // namespace

void SetTrimmedText(Variable& value, const char* text, int32_t length) {
  if (length == kOdbcNullData) {
    value.Clear();
    return;
  }
  int32_t kept = (text && length > 0) ? length : 0;
  while (kept > 0 && (text[kept - 1] == ' ' || text[kept - 1] == 0)) --kept;
  Variable made(ZV_STRING, kept);
  if (kept) memcpy(made.GetData(), text, kept);
  value.Move(made);
}

void SetTrimmedWideText(Variable& value, const char16_t* text, int32_t length) {
  if (length == kOdbcNullData) {
    value.Clear();
    return;
  }
  Processor* processor = OdbcCallingProcessor();
  if (!processor) return;
  Variable made;
  processor->MakeInstance(made, "WString", nullptr, 0);
  Variable* data = WStringData(made);
  if (!data) return;
  int32_t units = (text && length > 0) ? length / 2 : 0;
  // The units are copied out byte-wise: the driver's buffer may sit at any
  // address inside a rowset.
  auto unitAt = [text](int32_t i) {
    char16_t unit;
    memcpy(&unit, text + i, sizeof unit);
    return unit;
  };
  while (units > 0 && (unitAt(units - 1) == 0 || unitAt(units - 1) == u' ')) --units;
  Variable bytes(ZV_STRING, 2 * units + 1);
  if (units) memcpy(bytes.GetData(), text, 2 * units);
  bytes.GetData()[2 * units] = 0;
  data->Move(bytes);
  value.Move(made);
}

void MakeDateValue(Variable& value, const OdbcDateParts& date) {
  const int32_t args[] = {date.day, date.month, date.year};
  MakeWithInts(value, "Date", args, 3);
}

void MakeTimeValue(Variable& value, const OdbcTimeParts& time) {
  const int32_t args[] = {time.hour, time.minute, time.second, 0};
  MakeWithInts(value, "Time", args, 4);
}

void MakeTimeDateValue(Variable& value, const OdbcStampParts& stamp) {
  const int32_t args[] = {stamp.hour,
                          stamp.minute,
                          stamp.second,
                          static_cast<int32_t>(stamp.fraction / 1000000u),
                          stamp.day,
                          stamp.month,
                          stamp.year};
  MakeWithInts(value, "TimeDate", args, 7);
}

bool IsInstanceOfExactly(const Variable& value, const char* className) {
  const Variable* target = value.FollowIndirect();
  return target->GetType() == ZV_OBJECT && target->GetClassID() == Token::GetNameID(className);
}

bool IsWStringInstance(const Variable& value) {
  const Variable* target = value.FollowIndirect();
  if (target->GetType() != ZV_OBJECT) return false;
  uint16_t id = Token::GetNameID("WString");
  return target->GetClassID() == id || target->IsInheritFrom(id);
}

Variable* WStringData(Variable& value) {
  Variable* target = value.FollowIndirect();
  if (!IsWStringInstance(*target)) return nullptr;
  return &(*target)("Data");
}

bool ReadDateParts(Variable& object, OdbcDateParts& date) {
  Variable parts;
  if (!VectorOfMethod(object, "GetDateAsVector", 3, parts)) return false;
  date.year = static_cast<int16_t>(Element(parts, 2));
  date.month = static_cast<uint16_t>(Element(parts, 1));
  date.day = static_cast<uint16_t>(Element(parts, 0));
  return true;
}

bool ReadTimeParts(Variable& object, OdbcTimeParts& time) {
  Variable parts;
  if (!VectorOfMethod(object, "GetTimeAsVector", 3, parts)) return false;
  time.hour = static_cast<uint16_t>(Element(parts, 0));
  time.minute = static_cast<uint16_t>(Element(parts, 1));
  time.second = static_cast<uint16_t>(Element(parts, 2));
  return true;
}

bool ReadStampParts(Variable& object, OdbcStampParts& stamp) {
  OdbcDateParts date;
  Variable parts;
  if (!ReadDateParts(object, date) || !VectorOfMethod(object, "GetTimeAsVector", 4, parts)) return false;
  stamp.year = date.year;
  stamp.month = date.month;
  stamp.day = date.day;
  stamp.hour = static_cast<uint16_t>(Element(parts, 0));
  stamp.minute = static_cast<uint16_t>(Element(parts, 1));
  stamp.second = static_cast<uint16_t>(Element(parts, 2));
  stamp.fraction = static_cast<uint32_t>(Element(parts, 3)) * 1000000u;
  return true;
}

int32_t WideToAnsi(const char16_t* text, int32_t units, char* out, int32_t room) {
  if (!text || units <= 0 || !out || room <= 0) return 0;
  BOOL usedDefault = FALSE;
  int written = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_DEFAULTCHAR | WC_SEPCHARS,
                                    reinterpret_cast<LPCWCH>(text), units, out, room, "?", &usedDefault);
  return written > 0 ? written : 0;
}

void OdbcModuleError(int32_t code, const char* text) { ReportModuleError(code, text); }

std::u16string AnsiToWide(const char* text, int32_t length) {
  std::u16string units;
  if (!text || length <= 0) return units;
  units.resize(static_cast<size_t>(length));
  int written = MultiByteToWideChar(CP_ACP, 0, text, length, reinterpret_cast<LPWSTR>(&units[0]), length);
  units.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return units;
}

bool MakeObjectOfClass(Processor* processor, Variable& out, const char* className, int32_t argument, int argCount) {
  Processor* maker = processor ? processor : OdbcCallingProcessor();
  if (!maker) return false;
  VarRegister arg;
  arg = static_cast<int>(argument);
  Variable made;
  maker->MakeInstance(made, className, argCount ? &arg : nullptr, argCount);
  arg.Clear();
  if (made.GetType() != ZV_OBJECT) return false;
  out.Move(made);
  return true;
}

void RunPlainMethod(Processor* processor, Variable& object, const char* method) {
  Processor* runner = processor ? processor : OdbcCallingProcessor();
  if (!runner) return;
  VarRegister answer;
  runner->RunMethod(answer, method, nullptr, 0, object);
  answer.Clear();
}
