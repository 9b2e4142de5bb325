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
// file beside the test program, and one ScriptEngine per test.
//
// The engine's protected calls that engine tests drive directly are made
// public here, so a test can push arguments, call values and look at the
// frame chain without a subclass of its own.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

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

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ZVConnect* Registry = nullptr;
  ScriptEngine* E = nullptr;
};
