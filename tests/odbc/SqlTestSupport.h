// A processor with SqlLink loaded on the hermetic rig (OdbcRig.h): scripts
// run on it, their trace output and error lines read back, and the module's
// error base known, so that the tests compare exact texts and codes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "OdbcRig.h"
#include "ProcessorHarness.h"

namespace sqltest {

// What a script run left: its code, what it traced and its error lines.
struct RunOutcome {
  int Code;
  std::string Out;
  std::string Err;
};

class SqlFixture : public ProcessorFixture<ScriptProcessor> {
 protected:
  void SetUp() override {
    odbcrig::Rig();
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"SqlLink\");"), 0) << P->Err;
    Base = Eval("return ERR_SQL_ALLOC_CONNECT;");
    ASSERT_GT(Base, 93);
    P->ClearOutput();
  }

  // Runs the text; the outcome, with the output of this run only.
  RunOutcome Script(const std::string& text) {
    P->ClearOutput();
    P->ClearErrorStatus();
    RunOutcome outcome;
    outcome.Code = Run(text.c_str());
    outcome.Out = P->Out;
    outcome.Err = P->Err;
    P->ClearErrorStatus();
    return outcome;
  }

  // The trace output of a run that must end without an error.
  std::string Traced(const std::string& text) {
    RunOutcome outcome = Script(text);
    EXPECT_EQ(outcome.Code, 0) << text << "\n" << outcome.Err;
    return outcome.Out;
  }

  static std::string MainDsn() { return odbcrig::OdbcRig::Dsn(odbcrig::kMainDsn); }

  int32_t Base = 0;  // the module's error base: ERR_SQL_ALLOC_CONNECT
};

}  // namespace sqltest
