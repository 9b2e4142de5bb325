// ScriptHarness: runs Zelk source text end to end in a test.
//
// `ScriptEngine` is an engine of its own (the primary one of the process
// while it lives, so it builds the shared classes and the dispatch table)
// that keeps what scripts print: the `trace` output in Output() and every
// error or warning line in Errors(). Run() wraps a text into a script
// function value and calls it through the engine's ordinary call entry,
// exactly as a host's call would, and answers the error code the run left
// (0 when it ran cleanly), clearing the error state so that the next run
// starts fresh.
//
// `ScriptTest` is the fixture most tests want: a registry that reads no ini
// file beside the test program, and one ScriptEngine per test, with the
// helpers that run a text and look at its `trace` output. `EngineTest` is
// the same for an engine of a kind derived from ScriptEngine.
//
// `AbsentIniFile` points the registry at an ini file that does not exist
// for as long as it lives, so that the defaults hold whatever lies beside
// the test program; a fixture that builds its own registry keeps one as a
// member.
//
// The engine's protected calls that engine tests drive directly are made
// public here, so a test can push arguments, call values and look at the
// frame chain without a subclass of its own.
#pragma once

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>

#include <iterator>
#include <list>
#include <string>

#include "Engine.h"
#include "Variable.h"
#include "ZVConnect.h"

class ScriptEngine : public Engine {
 public:
  explicit ScriptEngine(ZVConnect* registry);
  ~ScriptEngine() override;

  // Runs the text as the body of a script function with no arguments; the
  // error code of the run, 0 when none.
  int Run(const char* source);
  // Runs the text of the file; its path becomes the function's file name.
  // Error code 1000 when the file cannot be read.
  int RunFile(const char* path);
  // Calls a function value (or any value) with no arguments; the error code.
  int RunValue(Variable& function);
  // The error code pending now (0 when none), after which the error, break
  // and end states are cleared.
  int TakeError();

  const std::string& Output() const { return Out; }
  const std::string& Errors() const { return Err; }
  void ClearOutput() {
    Out.clear();
    Err.clear();
  }
  VarRegister& Accumulator() { return Engine::Accumulator; }
  VarRegister* StackBase() const { return StackBottom; }
  VarRegister* StackTop() const { return Top; }
  VarRegister* Frame() const { return FrameBase; }

  void DataOutput(const char* text) override;
  void ErrorOutput(const char* text) override;

  using Engine::CheckStack;
  using Engine::GetCodeFromFrame;
  using Engine::GetFrameFromLevel;
  using Engine::GetVarFromFrame;
  using Engine::Pop;
  using Engine::PopOne;
  using Engine::PopParam;
  using Engine::PrepareArguments;
  using Engine::PrintVariable;
  using Engine::PushParam;
  using Engine::PushRegister;
  using Engine::RunZelkFunction;
  using Engine::SetAccumulator;
  using Engine::LoadReference;
  using Engine::FillFrame;
  using Engine::MainLoop;

  // Run-control words, for tests of the loop's stops and steps.
  void SetStopRequest(int32_t flag) { StopRequest = flag; }
  int32_t GetStopRequest() const { return StopRequest; }
  void SetStepMode(int32_t mode) { StepMode = mode; }
  void SetReturnStop(int32_t mode) { ReturnStop = mode; }
  int32_t GetReturnStop() const { return ReturnStop; }
  void SetStopOnError(int32_t flag) { StopOnError = flag; }
  int32_t GetExtraArgs() const { return ExtraArgs; }

 private:
  std::string Out;
  std::string Err;
  std::list<std::string> Files;  // file names that functions borrow
};

class AbsentIniFile {
 public:
  AbsentIniFile();
  ~AbsentIniFile();
  AbsentIniFile(const AbsentIniFile&) = delete;
  AbsentIniFile& operator=(const AbsentIniFile&) = delete;
};

// A script and the exact text its `trace` statements print.
struct OutputCase {
  const char* source;
  const char* output;
};

template <class EngineType = ScriptEngine>
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry = new ZVConnect;
    E = new EngineType(Registry);
  }
  void TearDown() override {
    delete E;
    E = nullptr;
    delete Registry;
    Registry = nullptr;
  }

  // The trace output of a text that must run cleanly.
  std::string Trace(const char* source) {
    E->ClearOutput();
    int error = E->Run(source);
    EXPECT_EQ(error, 0) << source << "\n" << E->Errors();
    return E->Output();
  }
  // The error code of a run that is meant to fail (0 when it did not).
  int Fails(const char* source) {
    E->ClearOutput();
    return E->Run(source);
  }
  // Each case's text must run cleanly and print exactly its output.
  void ExpectTraces(const OutputCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(Trace(cases[i].source), cases[i].output) << cases[i].source;
  }

  AbsentIniFile Ini;  // first member: in place before the registry is built
  ZVConnect* Registry = nullptr;
  EngineType* E = nullptr;
};

class ScriptTest : public EngineTest<> {};

// A script run end to end: the error code the run must answer (0: a clean
// run) and the exact text it must print on the way.
struct EndToEndCase {
  const char* what;
  const char* source;
  const char* output;
  int error;
};

// One test per case of a table of EndToEndCase.
class EndToEndTest : public ScriptTest, public ::testing::WithParamInterface<EndToEndCase> {
 protected:
  void RunCase() {
    const EndToEndCase& c = GetParam();
    EXPECT_EQ(c.error, E->Run(c.source)) << c.what << "\n" << E->Errors();
    EXPECT_EQ(c.output, E->Output()) << c.what;
  }
};
