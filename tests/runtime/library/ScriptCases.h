// The case records of the built-in library's script tests: a script with
// the exact `trace` output it must print, or a script that must report an
// error (and what it prints on the way, usually from an `onerror` block that
// shows the failed call changed nothing).
#pragma once

#include <stddef.h>

#include <string>

#include "ScriptHarness.h"

struct TraceCase {
  const char* what;
  const char* source;
  const char* output;
};

struct ErrorCase {
  const char* what;
  const char* source;
  int error;
  const char* output;
};

// A script that must stop with exactly this error code, and what it traced
// before it stopped.
struct StopCase {
  const char* source;
  int error;
  const char* output;
};

// Whether the error lines report exactly this error number ("Error #1" is
// not found in "Error #10").
inline bool Reports(const std::string& errors, int code) {
  std::string mark = "Error #" + std::to_string(code);
  for (size_t at = errors.find(mark); at != std::string::npos; at = errors.find(mark, at + 1)) {
    char next = at + mark.size() < errors.size() ? errors[at + mark.size()] : ' ';
    if (next < '0' || next > '9') return true;
  }
  return false;
}

// Runs tables of cases, one script each on a fresh output.
class ScriptCaseTest : public ScriptTest {
 protected:
  // Each text runs cleanly and prints exactly its output.
  void ExpectOutputs(const TraceCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      E->ClearOutput();
      EXPECT_EQ(0, E->Run(cases[i].source)) << cases[i].what << "\n" << E->Errors();
      EXPECT_EQ(cases[i].output, E->Output()) << cases[i].what;
    }
  }
  // Each text stops with its error code after printing exactly its output.
  void ExpectStops(const StopCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      E->ClearOutput();
      EXPECT_EQ(cases[i].error, E->Run(cases[i].source)) << cases[i].source << "\n" << E->Errors();
      EXPECT_EQ(cases[i].output, E->Output()) << cases[i].source;
    }
  }
};

// A run of the case's text answered `code`: it must have run cleanly and
// printed exactly `output`.
inline void ExpectTrace(const ScriptEngine& engine, const TraceCase& c, int code, const std::string& output) {
  EXPECT_EQ(0, code) << c.what << "\n" << engine.Errors();
  EXPECT_EQ(output, engine.Output()) << c.what;
}

// After a run of the case's text: it must have reported its error and
// printed exactly `output`.
inline void ExpectReport(const ScriptEngine& engine, const ErrorCase& c, const std::string& output) {
  EXPECT_TRUE(Reports(engine.Errors(), c.error)) << c.what << "\n" << engine.Errors();
  EXPECT_EQ(output, engine.Output()) << c.what;
}

// One test per case of a table, the text run on the fixture's engine.
class TraceCaseTest : public ScriptTest, public ::testing::WithParamInterface<TraceCase> {
 protected:
  void RunCase() {
    const TraceCase& c = GetParam();
    ExpectTrace(*E, c, E->Run(c.source), c.output);
  }
};

class ErrorCaseTest : public ScriptTest, public ::testing::WithParamInterface<ErrorCase> {
 protected:
  void RunCase() {
    const ErrorCase& c = GetParam();
    E->Run(c.source);
    ExpectReport(*E, c, c.output);
  }
};
