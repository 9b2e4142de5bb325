// ValueTest: the fixture of the value-model tests.
//
// Each test runs with a registry and one processor (so that ZelkError records
// on this thread and nothing is printed: the processor keeps its output
// lines), with TestServices installed as the engine's side and with the
// error state cleared. TearDown checks that every heap object the test made
// has been released exactly once and that nothing was left parked; a test
// whose code keeps a process-wide copy alive on purpose (the out-of-range
// sink of vectors) sets CheckObjectBalance to false.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Owner.h"
#include "TestServices.h"
#include "Variable.h"
#include "ZVConnect.h"

// A processor that records instead of printing and can play a script error
// handler.
class TestOwner : public Owner {
 public:
  explicit TestOwner(ZVConnect* registry) : Owner(registry) {}

  void ErrorOutput(const char* text) override { Lines.push_back(text); }
  void GlobalErrorHandler(int32_t code, const char* text) override;

  std::vector<std::string> Lines;        // every finished error or warning line
  std::vector<int32_t> HandledCodes;     // every code offered to the handler
  // Runs as the script error handler; it handles the error by calling
  // ClearErrorStatus.
  std::function<void(int32_t code)> Handler;
};

class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The code of the pending error, 0 when none is pending.
  uint16_t LastErrorCode() const;
  bool ErrorPending() const;
  // The detail text of the last report.
  std::string LastErrorText() const;
  // Every code offered to the script error handler since the last
  // ClearErrors, in order (a code is offered only while no error is pending;
  // the internal errors 2 and 4 are never offered).
  const std::vector<int32_t>& ReportedCodes() const { return Processor->HandledCodes; }
  void ClearErrors();

  // Values for tests: a String, an int, an instance of a test class. Each is
  // built in place in the caller's variable.
  static Variable MakeString(const char* text) { return Variable(ZV_STRING, text); }
  Variable MakeInstance(uint16_t classID = kTestClassID);

  // Heap objects made since SetUp and not yet released.
  int32_t LiveObjects() const { return ObjectBlocksInUse() - ObjectsAtStart; }

  ZVConnect* Registry = nullptr;
  TestOwner* Processor = nullptr;
  TestServices Services;
  bool CheckObjectBalance = true;

 private:
  int32_t ObjectsAtStart = 0;
};
