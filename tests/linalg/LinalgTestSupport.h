// A processor with the matrix classes loaded, and a text form of values
// that tells every element's type, so that a table of cases can say exactly
// what a handler answered:
//
//   int -2            "-2"          float 24   "f24"      double 24  "24.0"
//   empty             "empty"       boolean    "TRUE" / "FALSE"
//   Vector            "<1 2>"       Matrix     "M[1 2|3 4]" (rows split by |)
//   MVector           "col[1 2]" or "row[1 2]"
//
// Doubles are written with 17 significant digits, floats with 9, so equal
// texts mean equal bits.
#pragma once

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../common/ExtensionLoader.h"
#include "ProcessorHarness.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"

namespace linalgtest {

inline constexpr char kModuleName[] = "linalg";
using Module = exttest::Extension<kModuleName>;

// The extension's look-ups under the names its tests use.
inline HMODULE Library() { return Module::Library(); }
template <class T>
T Ordinal(int n) {
  return Module::Ordinal<T>(n);
}
inline const CFuncDef* Table() { return Module::Table(); }

// The handler of the signature (exact text); a failure and null when there is none.
inline ZelkHandler Handler(const char* signature) { return Module::Binding(signature).Handler; }

inline std::string Number(const char* format, double d) {
  char text[64];
  snprintf(text, sizeof text, format, d);
  return text;
}

inline std::string Describe(const Variable& value);

inline std::string Elements(const Variable& v, const char* separator) {
  std::string text;
  Variable* at = v.GetArray();
  int32_t n = at ? v.GetDim() : 0;
  for (int32_t i = 0; i < n; ++i) {
    if (i) text += separator;
    text += Describe(at[i]);
  }
  return text;
}

inline std::string Describe(const Variable& value) {
  const Variable* v = &value;
  for (int i = 0; i < 4 && IsIndirectType(v->GetType()); ++i) v = const_cast<Variable*>(v)->GetPointer();
  switch (v->GetType()) {
    case ZV_EMPTY: return "empty";
    case ZV_BOOLEAN: return v->GetLong() ? "TRUE" : "FALSE";
    case ZV_CHAR: return "c" + std::to_string(v->GetChar());
    case ZV_INT: return std::to_string(v->GetLong());
    case ZV_FLOAT: return "f" + Number("%.9g", v->GetFloat());
    case ZV_DOUBLE: {
      std::string text = Number("%.17g", v->GetDouble());
      if (text.find_first_of(".ein") == std::string::npos) text += ".0";
      return text;
    }
    case ZV_STRING: return std::string("'") + v->GetData() + "'";
    case ZV_VECTOR: return "<" + Elements(*v, " ") + ">";
    case ZV_OBJECT: break;
    default: return "type" + std::to_string(v->GetType());
  }
  std::string name = v->GetClassName() ? v->GetClassName() : "?";
  if (name == "Matrix") {
    std::string text = "M[";
    Variable* rows = v->GetArray();
    int32_t n = rows ? v->GetDim() : 0;
    for (int32_t i = 0; i < n; ++i) {
      if (i) text += "|";
      text += rows[i].IsVector() ? Elements(rows[i], " ") : Describe(rows[i]);
    }
    return text + "]";
  }
  if (name == "MVector") {
    Variable& column = const_cast<Variable*>(v)->operator()("IsColumn");
    std::string orientation = column.GetType() == ZV_INT && column.GetLong() == 1   ? "col"
                              : column.GetType() == ZV_INT && column.GetLong() == 0 ? "row"
                                                                                  : "?" + Describe(column);
    return orientation + "[" + Elements(*v, " ") + "]";
  }
  return name;
}


// The numbers of a value in reading order (a Matrix row after row, a
// Vector or MVector element after element), and their type letters (i, f,
// d, c; o for anything else, counted as NaN).
inline void Flatten(const Variable& value, std::vector<double>& numbers, std::string& types) {
  const Variable* v = &value;
  for (int i = 0; i < 4 && IsIndirectType(v->GetType()); ++i) v = const_cast<Variable*>(v)->GetPointer();
  switch (v->GetType()) {
    case ZV_CHAR: numbers.push_back(v->GetChar()); types += 'c'; return;
    case ZV_INT: numbers.push_back(v->GetLong()); types += 'i'; return;
    case ZV_FLOAT: numbers.push_back(v->GetFloat()); types += 'f'; return;
    case ZV_DOUBLE: numbers.push_back(v->GetDouble()); types += 'd'; return;
    default: break;
  }
  if (v->IsVector()) {
    Variable* at = v->GetArray();
    int32_t n = at ? v->GetDim() : 0;
    for (int32_t i = 0; i < n; ++i) Flatten(at[i], numbers, types);
    return;
  }
  numbers.push_back(NAN);
  types += 'o';
}

// What a run gave: the error code (0 for none) and the result's text.
struct Outcome {
  int Error;
  std::string Value;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{error " << o.Error << ", " << o.Value << "}";
}

class LinalgFixture : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"matrices\");"), 0) << P->Err;
    Base = Eval("return ERR_MATRIX_CORRUPTED;");
    ASSERT_GT(Base, 93);
    // Every error the cases provoke is handled, so that a case's script goes
    // on and its answer shows what the failing call left behind; the run
    // still answers the error's code.
    ASSERT_EQ(Run("global caught = << >>;"
                  "global keep = <| param code, text; caught ,= code; |>;"
                  "handler 1, keep; handler 5, keep; handler 8, keep; handler 10, keep; handler 77, keep;"
                  "handler ERR_MATRIX_CORRUPTED, keep; handler ERR_NON_SQUARE_MATRIX, keep;"
                  "handler ERR_WRONG_MATRIX_DIMENSION, keep; handler ERR_WRONG_MVECTOR_DIMENSION, keep;"
                  "handler ERR_WRONG_MVECTOR_OP, keep;"),
              0)
        << P->Err;
  }

  // Runs the text as a function; the code of the first error it raised
  // (0 for none) and the text of the result.
  Outcome Do(const std::string& source) {
    P->ClearErrorStatus();
    Run("caught = << >>;");
    VarRegister result;
    int code = P->RunFunction(result, source.c_str(), nullptr, 0);
    Outcome o{code, Describe(result.GetVar())};
    result.Clear();
    P->ClearErrorStatus();
    int first = FirstCaught();
    if (first) o.Error = first;
    return o;
  }

  // The first error code the handlers took since `caught` was emptied.
  int FirstCaught() { return Eval("if (caught->Len() > 0) return caught[0]; return 0;"); }

  // The numbers of the result of a run (see Flatten); the error code in
  // `error`.
  std::vector<double> Numbers(const std::string& source, std::string& types, int& error) {
    P->ClearErrorStatus();
    VarRegister result;
    error = P->RunFunction(result, source.c_str(), nullptr, 0);
    std::vector<double> numbers;
    types.clear();
    Flatten(result.GetVar(), numbers, types);
    result.Clear();
    P->ClearErrorStatus();
    return numbers;
  }

  // The library's error codes as scripts see them.
  int Corrupted() const { return Base; }
  int NonSquare() const { return Base + 1; }
  int WrongMatrix() const { return Base + 2; }
  int WrongVector() const { return Base + 3; }
  int WrongOrientation() const { return Base + 4; }

  int Base = 0;
};

}  // namespace linalgtest
