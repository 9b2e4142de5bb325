// The system object `Zelk` end to end: what its registration makes (the
// module texts, the constants, every binding), its library and code-switch
// methods, its error, silent-mode, waiting and priority methods, and that a
// failing module text no longer keeps the later ones from running.
#include <gtest/gtest.h>

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <windows.h>

#include "Engine.h"
#include "LockProbe.h"
#include "Register.h"
#include "ScriptHarness.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// The binding tables of the system class.
extern const CFuncDef kSystemLibraryFunctions[];
extern const CFuncDef kZelkErrorFunctions[];
extern const CFuncDef kLocaleFunctions[];
extern const CFuncDef kPrintfFunctions[];
extern const CFuncDef* const kSystemClassTables[];

namespace {

int CountRecords(const CFuncDef* table) {
  int n = 0;
  while (table[n].Handler) ++n;
  return n;
}

class SystemObjectTest : public ScriptTest {};

// ---------------------------------------------------------------- registration

TEST(SystemObjectTables, RecordCounts) {
  EXPECT_EQ(CountRecords(kSystemLibraryFunctions), 9);
  EXPECT_EQ(CountRecords(kZelkErrorFunctions), 20);
  EXPECT_EQ(CountRecords(kLocaleFunctions), 21);
  EXPECT_EQ(CountRecords(kPrintfFunctions), 1);
  int total = 0;
  for (const CFuncDef* const* table = kSystemClassTables; *table; ++table) total += CountRecords(*table);
  EXPECT_EQ(total, 180);
}

// Start-up runs every module text and binds every record without a
// report. Reports made while the engine is being built go to the debug
// output, which is the standard error stream here.
TEST_F(SystemObjectTest, RegistrationIsClean) {
  delete E;
  ::testing::internal::CaptureStderr();
  E = new ScriptEngine(Registry);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(SystemObjectTest, ModuleTextDefinitions) {
  const OutputCase cases[] = {
      {"trace typeof(Zelk), \" \", Zelk->OnClose();", "Zelk TRUE"},
      {"trace PRIORITY_CLASS_NORMAL, \" \", PRIORITY_CLASS_IDLE, \" \", PRIORITY_CLASS_HIGH, \" \","
       " PRIORITY_CLASS_REALTIME;",
       "32 64 128 256"},
      {"trace PRIORITY_ABOVE_NORMAL, \" \", PRIORITY_BELOW_NORMAL, \" \", PRIORITY_HIGHEST, \" \", PRIORITY_IDLE,"
       " \" \", PRIORITY_LOWEST, \" \", PRIORITY_NORMAL, \" \", PRIORITY_TIME_CRITICAL;",
       "1 -1 2 -15 -2 0 15"},
      {"trace GetDim(Locale::CodeToName), \" \", Locale::CodeToName[0], \" \", Locale::CodeToName[6];",
       "7 << , Neutral >> << jpn, Japanese >>"},
      {"new m = instance MemoryUsage; m.UsedBlockNumber = 1; m.UsedSize = 2; m.FreeBlockNumber = 3;"
       " m.FreeSize = 4; trace m.UsedBlockNumber + m.UsedSize + m.FreeBlockNumber + m.FreeSize;",
       "10"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(SystemObjectTest, ErrorConstants) {
  EXPECT_EQ(Trace("trace ERR_OUT_OF_MEMORY, \" \", ERR_DECOMPRESS_ERROR, \" \", ERR_DISCARD_INPUT_DATA, \" \","
                  " ERR_WRONG_FORMAT, \" \", MSG_CLASS_WAS_RECONSTRUCTED, \" \", ERR_NON_CUSTOM_OBJECT;"),
            "1 50 51 52 83 93");
  EXPECT_EQ(Trace("trace ERR_CANT_SERIALIZE_OBJECT_OF_UNKNOWN_CLASS, \" \", ERR_FUNC_COULD_BE_REPLACED_BY_FUNC_ONLY;"),
            "45 92");
}

// A module text that fails reports its error and no longer leaves it
// recorded: the next text runs.
TEST_F(SystemObjectTest, FailingModuleTextDoesNotSkipTheNext) {
  E->ClearOutput();
  EXPECT_FALSE(RunModuleText(E, "class Broken { a; ;;; = };\r\n"));
  EXPECT_NE(E->Errors(), "");
  EXPECT_EQ(E->GetErrorStatus(), 0u);
  EXPECT_TRUE(RunModuleText(E, "global AfterBroken = 5;\r\n"));
  EXPECT_EQ(Trace("trace AfterBroken;"), "5");
}

// An error an earlier routine left recorded (and reported when it was) does
// not keep the next module text from running.
TEST_F(SystemObjectTest, ModuleTextRunsAfterAnErrorLeftRecorded) {
  E->SetErrorStatus(kErrorPending);
  EXPECT_TRUE(RunModuleText(E, "global AfterLeftError = 6;\r\n"));
  EXPECT_EQ(E->GetErrorStatus(), 0u);
  EXPECT_EQ(Trace("trace AfterLeftError;"), "6");
}

// ---------------------------------------------------------------- library and code switches

TEST_F(SystemObjectTest, LibraryAndCodeSwitchMethods) {
  const OutputCase cases[] = {
      {"trace typeof(Zelk->GetNameOfLoadingDLL());", "empty"},
      {"trace Zelk->GetDLLList(), \" \", Zelk->Free(\"absent.so\");", "<<  >> FALSE"},
      {"class Mod1 { a; }; trace Zelk->GetModuleName(\"Mod1\"); Zelk->SetModuleName(\"Mod1\", \"tools\");"
       " trace \" \", Zelk->GetModuleName(\"Mod1\");",
       "root root.tools"},
      {"Zelk->UseRealCode(FALSE); trace Zelk->IsRealCodeUsed(); Zelk->UseRealCode(TRUE);"
       " trace \" \", Zelk->IsRealCodeUsed();",
       "FALSE TRUE"},
      {"new f = <| return 4; |>; trace f(); Zelk->ClearCode(); trace f(); Zelk->SetExitCode(3);", "44"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
  EXPECT_EQ(Fails("trace Zelk->GetModuleName(\"NoSuchClass\");"), ERR_UNDEFINED_CLASS);
  EXPECT_NE(E->Errors().find("NoSuchClass"), std::string::npos);
  EXPECT_EQ(Fails("Zelk->SetModuleName(\"NoSuchClass\", \"m\");"), ERR_UNDEFINED_CLASS);
  // The run time refuses a switch that is no boolean before the handler runs.
  EXPECT_EQ(Fails("Zelk->UseRealCode(1);"), ERR_METHOD_NOT_FOUND);
  EXPECT_EQ(Trace("trace Zelk->IsRealCodeUsed();"), "TRUE");
}

// ---------------------------------------------------------------- errors

TEST_F(SystemObjectTest, SetErrorRecordsTheCode) {
  EXPECT_EQ(Fails("Zelk->SetError(52);"), ERR_WRONG_FORMAT);
  EXPECT_EQ(Fails("Zelk->SetError(65536 + 7);"), ERR_OVERFLOW_ERROR);
  const OutputCase cases[] = {
      {"onerror { trace Zelk->GetError(), \" \", Zelk->CGetErrorEx(); return; } Zelk->SetError(52, \"bad\");",
       "52 bad"},
      {"onerror { trace Zelk->GetError(), \" [\", Zelk->CGetErrorEx(), \"]\"; return; } Zelk->SetError(3);",
       "3 []"},
      {"onerror { trace Zelk->GetError(); return; } Zelk->SetError(ERR_OUT_OF_BUFFER, \"x\");", "9"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

// A detail that is no plain text travels serialized: it comes back equal,
// and the message line leaves it out.
TEST_F(SystemObjectTest, SerializedDetails) {
  const OutputCase cases[] = {
      {"new v = << 1, \"a\", << 2.5 >> >>; onerror { new d = Zelk->CGetErrorEx(); trace typeof(d), \" \", d == v;"
       " return; } Zelk->SetError(52, v);",
       "Vector TRUE"},
      {"new s = \"ab\" @ char(0) @ \"c\"; onerror { new d = Zelk->CGetErrorEx(); trace d == s, \" \", d->Len();"
       " return; } Zelk->SetError(52, s);",
       "TRUE 4"},
      {"onerror { new d = Zelk->CGetErrorEx(); trace typeof(d), d; return; } Zelk->SetError(7, 42);", "int42"},
      {"onerror { trace Zelk->CGetErrorEx(); return; } Zelk->CSetError(Zelk->GetErrorText(9), << 3 >>);", "<< 3 >>"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
  EXPECT_EQ(Fails("Zelk->SetError(52, << 1, 2 >>);"), ERR_WRONG_FORMAT);
  // The name is followed by the position at once, without ": '...'".
  std::string line = std::string("->ERROR: ") + E->GetErrorName(52) + "  ";
  EXPECT_NE(E->Errors().find(line), std::string::npos) << E->Errors();
}

// The message line names the error and its detail text.
TEST_F(SystemObjectTest, ErrorLineShowsTheDetail) {
  EXPECT_EQ(Fails("Zelk->SetError(52, \"bad\");"), ERR_WRONG_FORMAT);
  std::string expected = std::string("->ERROR: ") + E->GetErrorName(52) + ": 'bad'";
  EXPECT_NE(E->Errors().find(expected), std::string::npos) << E->Errors();
}

TEST_F(SystemObjectTest, ErrorNamesAndRegistration) {
  std::string name52 = E->GetErrorName(52);
  EXPECT_EQ(Trace("trace Zelk->GetErrorText(52);"), name52);
  EXPECT_EQ(Trace("trace Zelk->GetErrorText(60000), \"|\", Zelk->GetErrorText(-1);"), "Error #60000|Error #-1");
  EXPECT_EQ(Trace("onerror { trace Zelk->CGetError(); return; } Zelk->SetError(52);"), name52);
  // A new name is registered and its code recorded.
  EXPECT_EQ(Trace("new code = 0; onerror { code = Zelk->GetError(); trace Zelk->CGetError(); goto done; }"
                  " Zelk->CSetError(\"Custom failure one\"); done: trace \" \", code > 93,"
                  " \" \", Zelk->GetErrorText(code);"),
            "Custom failure one TRUE Custom failure one");
  EXPECT_EQ(Trace("onerror { trace Zelk->GetError(), \" \", Zelk->CGetErrorEx(); return; }"
                  " Zelk->CSetError(Zelk->GetErrorText(52), \"why\");"),
            "52 why");
  EXPECT_EQ(Trace("new a = Zelk->CRegError(\"Registered one\"); new b = Zelk->CRegError(\"Registered two\","
                  " \"ERR_REGISTERED_TWO\"); trace b - a, \" \", Zelk->GetErrorText(a), \" \","
                  " ERR_REGISTERED_TWO == b;"),
            "1 Registered one TRUE");
}

TEST_F(SystemObjectTest, ClearLastErrorCodeKeepsTheErrorRecorded) {
  EXPECT_EQ(Trace("onerror { trace Zelk->GetError(); Zelk->ClearLastErrorCode(); trace \" \", Zelk->GetError();"
                  " return; } Zelk->SetError(10);"),
            "10 0");
  // Outside a handler the error stays recorded while its code reads 0.
  E->ClearOutput();
  E->Run("Zelk->SetError(10); Zelk->ClearLastErrorCode();");
  EXPECT_NE(E->Errors(), "");
}

// While a Silent object lives errors are recorded but not written.
TEST_F(SystemObjectTest, SilentSuppressesMessageLines) {
  E->ClearOutput();
  EXPECT_EQ(E->Run("new s = instance Silent; Zelk->SetError(52, \"quiet\");"), ERR_WRONG_FORMAT);
  EXPECT_EQ(E->Errors(), "");
  EXPECT_EQ(E->IsSilent(), 0);
  EXPECT_EQ(Trace("new s = instance Silent; onerror { trace Zelk->GetError(); return; } Zelk->SetError(7);"), "7");
  EXPECT_EQ(E->Errors(), "");
  EXPECT_EQ(Fails("new s = instance Silent; s = 0; Zelk->SetError(52, \"loud\");"), ERR_WRONG_FORMAT);
  EXPECT_NE(E->Errors().find("loud"), std::string::npos);
}

// ---------------------------------------------------------------- waiting and priorities

TEST_F(SystemObjectTest, DelaySleepsWholeMilliseconds) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Trace("Zelk->Delay(0.0015); Zelk->Delay(-5); Zelk->Delay(0); trace \"ok\";"), "ok");
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(1));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
}

// A thread that wants the global lock gets it while the script waits: well
// before the wait is over, not merely between two instructions after it.
TEST_F(SystemObjectTest, DelayGivesTheLockUp) {
  EXPECT_LT(LockTakenDuring(E, "Zelk->Delay(0.6);"), std::chrono::milliseconds(400));
}

// Each wait for an event blocks without the lock.
TEST_F(SystemObjectTest, WaitEventGivesTheLockUp) {
  EXPECT_LT(LockTakenDuring(E, "new t = Clock(); while (Clock() - t < 0.6) Zelk->WaitEvent();"),
            std::chrono::milliseconds(400));
}

TEST_F(SystemObjectTest, IdleFlagAndSteps) {
  EXPECT_EQ(Trace("Zelk->Idle(); Zelk->FlushIdle(); Zelk->WaitEvent(); trace Zelk->AllowIdle(TRUE), \" \","
                  " Zelk->AllowIdle(FALSE), \" \", Zelk->AllowIdle(FALSE);"),
            "FALSE TRUE FALSE");
  EXPECT_EQ(Fails("Zelk->AllowIdle(TRUE); Zelk->AllowIdle(1);"), ERR_METHOD_NOT_FOUND);
  EXPECT_EQ(E->HasIdle(), 1);
  E->SetIdle(0);
}

TEST_F(SystemObjectTest, Priorities) {
  EXPECT_EQ(Trace("trace Zelk->GetPriority(), \" \", Zelk->SetPriority(PRIORITY_LOWEST), \" \","
                  " Zelk->GetPriority(), \" \", Zelk->SetPriority(7), \" \", Zelk->GetPriority(), \" \","
                  " Zelk->SetPriority(PRIORITY_NORMAL);"),
            "0 TRUE -2 FALSE -2 TRUE");
}

}  // namespace
