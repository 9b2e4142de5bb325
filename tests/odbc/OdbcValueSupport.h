// What the value tests of sqlconn share: a processor of the test's own (the
// core's Date, Time, TimeDate and WString classes are there), and readers
// of the values the buffers make.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "ProcessorHarness.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"

namespace odbctest {

using ValueFixture = ProcessorFixture<ScriptProcessor>;

// The bytes of a String value.
inline std::string Bytes(const Variable& value) {
  const Variable* v = value.FollowIndirect();
  if (!v->IsString() || !v->GetData()) return std::string();
  return std::string(v->GetData(), v->GetLen());
}

inline std::string ClassOf(const Variable& value) {
  const char* name = value.FollowIndirect()->GetClassName();
  return name ? name : "";
}

// The raw bytes of a WString's Data.
inline std::string WideData(Variable& value) { return Bytes((*value.FollowIndirect())("Data")); }

// The ints a method of the object answers as a Vector (GetDateAsVector,
// GetTimeAsVector), joined by commas.
inline std::string VectorOf(Processor* p, Variable& object, const char* method) {
  VarRegister result;
  p->RunMethod(result, method, nullptr, 0, object);
  Variable& v = *result.GetVar().FollowIndirect();
  std::string text;
  for (int32_t i = 0; v.IsVector() && i < v.GetDim(); ++i) {
    if (i) text += ",";
    text += std::to_string(v.GetArray()[i].GetLongNumb());
  }
  result.Clear();
  return text;
}

// UTF-16 units as the bytes the driver writes (low byte first).
inline std::string Utf16(const std::u16string& units) {
  return std::string(reinterpret_cast<const char*>(units.data()), 2 * units.size());
}

}  // namespace odbctest
