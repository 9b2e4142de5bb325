// ProcessorHarness: a processor of a test's own, for what needs more than
// the engine (the host's call interface, the loader, reflection, the
// debugger's questions).
//
// `ScriptProcessor` keeps what scripts print: the `trace` output in Out and
// every error or warning line in Err. Its own module is the one a test puts
// in Instance; while that is 0 it answers the registry's, as any processor
// does. Run() hands a text to the host's call entry and answers the code
// that entry gives (the error code, 0 when the run was clean), leaving the
// output of earlier runs in place.
//
// `ProcessorFixture` builds a registry that reads no ini file and one
// processor of the given kind per test. ListTexts() and HasText() read the
// lists that the processor's questions answer.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Processor.h"
#include "ScriptHarness.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"

class ScriptProcessor : public Processor {
 public:
  explicit ScriptProcessor(ZVConnect* registry) : Processor(registry) {}

  void ErrorOutput(const char* text) override {
    if (text) Err += text;
  }
  void DataOutput(const char* text) override {
    if (text) Out += text;
  }
  HINSTANCE GetInstance() override { return Instance ? Instance : Processor::GetInstance(); }

  // Runs the text as a script function with no arguments; the code of the
  // call entry.
  int Run(const char* source) {
    VarRegister result;
    int code = RunFunction(result, source, nullptr, 0);
    result.Clear();
    return code;
  }
  void ClearOutput() {
    Out.clear();
    Err.clear();
  }

  std::string Out;
  std::string Err;
  HINSTANCE Instance = 0;  // the processor's own module; 0: the registry's
};

template <class ProcessorType = ScriptProcessor>
class ProcessorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry = new ZVConnect;
    P = new ProcessorType(Registry);
    ASSERT_TRUE(P->HasStack());
  }
  void TearDown() override {
    if (P) P->ClearErrorStatus();
    delete P;
    P = nullptr;
    delete Registry;
    Registry = nullptr;
  }

  // The code of a run of the text (see ScriptProcessor::Run).
  int Run(const char* source) { return P->Run(source); }
  // The error code pending now, 0 when none.
  uint16_t Error() const { return P->GetErrorStatus() ? P->GetLastError() : 0; }
  // The integer result of the text run as a script function, or the
  // negated error code; the error state is cleared after it.
  int32_t Eval(const char* source) {
    VarRegister result;
    int code = P->RunFunction(result, source, nullptr, 0);
    int32_t value = code ? -code : result.GetVar().GetLongNumb();
    result.Clear();
    P->ClearErrorStatus();
    return value;
  }
  int32_t Eval(const std::string& source) { return Eval(source.c_str()); }

  AbsentIniFile Ini;  // first member: in place before the registry is built
  ZVConnect* Registry = nullptr;
  ProcessorType* P = nullptr;
};

// The texts of a list the processor answers (names, signatures, call
// stack lines), "<none>" for an item without text; none when the value is
// no vector.
inline std::vector<std::string> ListTexts(const Variable& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; (list.GetType() & ZV_VECTOR) && i < list.GetDim(); i++) {
    const char* text = list.GetArray()[i].GetData();
    texts.push_back(text ? text : "<none>");
  }
  return texts;
}

inline bool HasText(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}
