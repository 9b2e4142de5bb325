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

  // Handlers that trace each module error as "sql CODE: TEXT" (the local
  // code) and the core errors the handlers raise as "core CODE: TEXT", and
  // let the script go on; a script starts with it to see its errors in
  // order among its other output.
  static std::string Catching() {
    static const char* const kModule[] = {
        "SQL_ALLOC_CONNECT", "SQL_FREE_CONNECT", "SQL_CONNECT",        "SQL_DISCONNECT",  "SQL_TRN",
        "SQL_OPTION",        "SQL_GET_INFO",     "SQL_CLOSE_STMT",     "SQL_OPEN_STMT",   "SQL_CANCEL_STMT",
        "SQL_GETTABLE",      "SQL_PARAMETERS",   "SQL_EXECUTE",        "SQL_NUM_RES_COLUMNS", "SQL_ROW_COUNT",
        "SQL_DESCRIBE_COL",  "SQL_INNER_ERROR",  "SQL_BIND_COL",       "SQL_GET_DATA",    "SQL_CONNECTION_BUSY",
        "SQL_GET_TYPEINFO",  "SQL_SINTAX",       "SQL_SETPOS",         "SQL_CURSORNAME",  "SQL_FEE_STMT",
        "SQL_PREPARE",       "SQL_SETPARAM",     "SQL_LONGPARAM"};
    static const char* const kCore[] = {"CASTING_ERROR", "NON_MEMBER", "NON_OBJECT", "ABSENT_ASSOCIATED_OBJECT",
                                        "MUST_BE_BOOLEAN", "UNDEFINED_CLASS"};
    std::string text =
        "global sqlError = <| param code, text; trace \"sql \", code - ERR_SQL_ALLOC_CONNECT, \": \", text, \"\\n\"; |>;\n"
        "global coreError = <| param code, text; trace \"core \", code, \": \", text, \"\\n\"; |>;\n";
    for (const char* name : kModule) text += std::string("handler ERR_") + name + ", sqlError;\n";
    for (const char* name : kCore) text += std::string("handler ERR_") + name + ", coreError;\n";
    return text;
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

  // The trace output of a run of Catching() and the text (its code tells
  // only whether an error was caught; the output shows which).
  std::string Traced(const std::string& text) { return Script(Catching() + text).Out; }

  static std::string MainDsn() { return odbcrig::OdbcRig::Dsn(odbcrig::kMainDsn); }

  int32_t Base = 0;  // the module's error base: ERR_SQL_ALLOC_CONNECT
};

}  // namespace sqltest
