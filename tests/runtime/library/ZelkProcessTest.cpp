// The system object's process and account methods end to end: starting
// programs with and without waiting, the environment they get, the
// optional arguments, programs that cannot start, failed logons of
// another account and credential checks, ending processes, and
// enciphering passwords.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "Interpreter.h"
#include "Owner.h"
#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// Runs scripts that start real programs, try logons and read this process's environment, then
// compares the printed text and the error report. Trace covers scripts that must run without
// error; failing ones are run directly, and their onerror block prints what the script itself can
// see of the error. Variables set by the fixture reach the child programs, which report back
// through their exit code. The password test uses an interpreter and registry of its own, made and
// destroyed by hand.
extern const CFuncDef kZelkProcessFunctions[];

namespace {

int CountRecords(const CFuncDef* table) {
  int n = 0;
  while (table[n].Handler) ++n;
  return n;
}

TEST(ZelkProcessTable, RecordCount) { EXPECT_EQ(8, CountRecords(kZelkProcessFunctions)); }

class ZelkProcessTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // "old" lets a child tell an inherited value from one given by the script. The other value
    // holds equals signs itself, so it comes back whole just when the entry is split at its first
    // one.
    setenv("ZELK_PROC_PROBE", "old", 1);
    setenv("ZELK_PROC_EQUALS", "a=b=c", 1);
  }
  void TearDown() override {
    unsetenv("ZELK_PROC_PROBE");
    unsetenv("ZELK_PROC_EQUALS");
    ScriptTest::TearDown();
  }
  std::string Trace(const char* source) {
    E->ClearOutput();
    // EXPECT, not ASSERT: a function that returns a value cannot use gtest's fatal checks.
    EXPECT_EQ(0, E->Run(source)) << source << "\n" << E->Errors();
    return E->Output();
  }
  void ExpectTraces(const TraceCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(Trace(cases[i].source), cases[i].output) << cases[i].what;
  }
};

// ---------------------------------------------------------------- Exec

const TraceCase kExecCases[] = {
    {"waiting answers the exit code",
     "trace Zelk->Exec(\"/bin/true\", TRUE, FALSE), \" \", Zelk->Exec(\"/bin/sh -c \\\"exit 3\\\"\", TRUE, TRUE);",
     "0 3"},
    {"a WString command line", "trace Zelk->Exec(instance WString(\"/bin/sh -c \\\"exit 4\\\"\"), TRUE, FALSE);", "4"},
    {"the command line is no shell text: the second command is an argument of the first",
     "trace Zelk->Exec(\"/bin/sh -c \\\"exit 5\\\" ; exit 9\", TRUE, FALSE);", "5"},
    {"without waiting, the process ID", "new pid = Zelk->Exec(\"/bin/true\", FALSE, FALSE); trace pid > 0;", "TRUE"},
    {"creation flags and the ready-for-input flag",
     "trace Zelk->Exec(\"/bin/true\", TRUE, FALSE, PRIORITY_CLASS_HIGH, TRUE), \" \","
     " Zelk->Exec(\"/bin/true\", TRUE, FALSE, TRUE), \" \", Zelk->Exec(\"/bin/true\", TRUE, FALSE, << >>, 32);",
     "0 0 0"},
    {"a pair whose name differs only in case replaces the variable; the list stays as it was",
     "new env = << << \"zelk_proc_probe\", \"new\" >> >>;"
     " trace Zelk->Exec(\"/bin/sh -c \\\"test \\\\\\\"$ZELK_PROC_PROBE\\\\\\\" = new\\\"\", TRUE, FALSE, env),"
     " \" \", env;",
     "0 << << zelk_proc_probe, new >> >>"},
    {"a new name is added, a value may hold \"=\", and the rest of the environment stays",
     "new env = << << \"ZELK_PROC_ADDED\", \"x=y\" >> >>;"
     " trace Zelk->Exec(\"/bin/sh -c \\\"test \\\\\\\"$ZELK_PROC_ADDED$ZELK_PROC_PROBE\\\\\\\" = x=yold\\\"\","
     " TRUE, FALSE, env);",
     "0"},
};

// In the environment cases the shell's test command exits with 0 when the variable has the wanted
// value, so the printed 0 is the proof. The last one compares two variables written side by side:
// x=y from the list and old from SetUp make x=yold. The inner quotes pass through the C++ literal,
// the script literal and the command line, hence their seven backslashes.
TEST_F(ZelkProcessTest, Exec) { ExpectTraces(kExecCases, sizeof kExecCases / sizeof kExecCases[0]); }

// r starts at -1 and the onerror block prints it: if it is still -1, the failed call assigned
// nothing. In the last case an answered exit code would show as 6.
const ErrorCase kExecErrorCases[] = {
    {"a program that does not exist is error 62 naming the command line",
     "new r = -1; onerror { trace r, \" \", Zelk->GetError(), \" \", Zelk->CGetErrorEx(); return; }"
     " r = Zelk->Exec(\"/nonexistent/zelk-program a b\", TRUE, FALSE);",
     ERR_CANT_LOAD_MODULE, "-1 62 /nonexistent/zelk-program a b"},
    {"an empty command line starts nothing",
     "new r = -1; onerror { trace r, \" \", Zelk->GetError(); return; } r = Zelk->Exec(\"\", TRUE, FALSE);",
     ERR_CANT_LOAD_MODULE, "-1 62"},
    {"a last optional argument that is no boolean is error 73",
     "new r = -1; onerror { trace r, \" \", Zelk->GetError(); return; }"
     " r = Zelk->Exec(\"/bin/sh -c \\\"exit 6\\\"\", TRUE, FALSE, 32, 5);",
     ERR_MUST_BE_BOOLEAN, "-1 73"},
};

TEST_F(ZelkProcessTest, ExecErrors) {
  for (const ErrorCase& c : kExecErrorCases) {
    E->ClearOutput();
    E->Run(c.source);
    EXPECT_TRUE(Reports(E->Errors(), c.error)) << c.what << "\n" << E->Errors();
    EXPECT_EQ(c.output, E->Output()) << c.what;
  }
}

// ---------------------------------------------------------------- accounts

const ErrorCase kAccountCases[] = {
    {"ExecAsUser: a domain this machine does not know fails the logon with error 87 naming the account",
     "new d = \"DOMAIN\"; new r = -1; onerror { trace r, \" \", Zelk->GetError(), \" \", Zelk->CGetErrorEx(); return; }"
     " r = Zelk->ExecAsUser(\"/bin/true\", FALSE, \"bob\", d, \"secret-word\");",
     ERR_LOGON_FAILED, "-1 87 DOMAIN\\bob"},
    {"ExecAsUser: a domain written before the user wins over the domain argument",
     "new d = \"OTHER\"; new r = -1; onerror { trace r, \" \", Zelk->CGetErrorEx(); return; }"
     " r = Zelk->ExecAsUser(\"/bin/true\", TRUE, \"HOME\\\\alice\", d, \"secret-word\");",
     ERR_LOGON_FAILED, "-1 HOME\\alice"},
    {"CheckLogin of an account that does not exist records error 87 naming the account",
     "new r = -1; onerror { trace r, \" \", Zelk->GetError(), \" \", Zelk->CGetErrorEx(); return; }"
     " r = Zelk->CheckLogin(\"zelk-no-such-account\", \"\", instance WString(\"secret-word\"));",
     ERR_LOGON_FAILED, "-1 87 zelk-no-such-account"},
};
// The warning that comes first: the failure in the Windows numbers.
const char* const kAccountWarnings[] = {
    "->WARNING: Error #81: 'LogonUser: Error #1355'",
    "->WARNING: Error #81: 'LogonUser: Error #1355'",
    "->WARNING: Error #81: 'LogonUser: Error #1326'",
};

// Entry i of kAccountWarnings belongs to entry i of kAccountCases, so both must grow together.
// 1355 is the Windows number for a domain that does not exist, 1326 for a logon refused because of
// the user name or password.
TEST_F(ZelkProcessTest, FailedLogonsNameTheAccountAndNeverThePassword) {
  for (size_t i = 0; i < sizeof kAccountCases / sizeof kAccountCases[0]; ++i) {
    const ErrorCase& c = kAccountCases[i];
    E->ClearOutput();
    E->Run(c.source);
    EXPECT_TRUE(Reports(E->Errors(), c.error)) << c.what << "\n" << E->Errors();
    EXPECT_EQ(c.output, E->Output()) << c.what;
    EXPECT_NE(E->Errors().find(kAccountWarnings[i]), std::string::npos) << E->Errors();
    // This works because the three scripts pass the same word as password; a new case must use it
    // too.
    EXPECT_EQ(E->Errors().find("secret-word"), std::string::npos) << c.what;
  }
}

TEST_F(ZelkProcessTest, ExecAsUserWithoutAUserStartsAsTheCurrentOne) {
  // Not waiting makes the answer a process ID, hence the test for more than 0.
  EXPECT_EQ(Trace("new d = \"\"; trace Zelk->ExecAsUser(\"/bin/true\", FALSE, \"\", d, \"\") > 0;"), "TRUE");
  EXPECT_EQ(E->Errors(), "");
}

// ---------------------------------------------------------------- the process

TEST_F(ZelkProcessTest, GetEnvironment) {
  EXPECT_EQ(Trace("new found = \"\"; new e = Zelk->GetEnvironment();"
                  " new i = 0; while (i < GetDim(e)) { if (e[i][0] == \"ZELK_PROC_EQUALS\") found = e[i][1]; i = i + 1; }"
                  " trace GetDim(e[0]), \" \", found;"),
            "2 a=b=c");
}

TEST_F(ZelkProcessTest, ProcessIDAndUserName) {
  struct passwd* account = getpwuid(geteuid());
  // Copied at once, because getpwuid returns storage that a later call may overwrite. A user
  // without an account entry is expected as "everyone".
  std::string name = account && account->pw_name ? account->pw_name : "everyone";
  EXPECT_EQ(Trace("trace Zelk->GetProcessID(), \" \", Zelk->GetUserName();"),
            std::to_string(getpid()) + " " + name);
}

TEST_F(ZelkProcessTest, KillProcess) {
  std::string pid = Trace("trace Zelk->Exec(\"/bin/sh -c \\\"sleep 20\\\"\", FALSE, FALSE);");
  // Fatal, because waitpid below would take 0 or a negative number as a process group rather than
  // this child.
  ASSERT_GT(atoi(pid.c_str()), 0);
  EXPECT_EQ(Trace(("Zelk->KillProcess(" + pid + ");").c_str()), "");
  int status = 0;
  // The child was started without waiting, so it is still this process's to reap; the status then
  // tells a kill by SIGKILL from a normal end of the sleep.
  ASSERT_EQ(atoi(pid.c_str()), waitpid(atoi(pid.c_str()), &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Process groups and processes that do not exist cannot be ended.
  for (const char* id : {"0", "-1", "2147483647"}) {
    // To the POSIX kill call 0 means the caller's own process group, this program included, and -1
    // every process it may signal, so the handler has to refuse both instead of passing them on.
    // 2147483647 is the largest signed 32-bit ID.
    E->ClearOutput();
    EXPECT_EQ(ERR_PRIVILEGE_NOT_HELD, E->Run((std::string("Zelk->KillProcess(") + id + ");").c_str())) << id;
  }
}

// ---------------------------------------------------------------- passwords

// A processor that keeps its output, for the one method that needs the
// processor's password services.
class QuietInterpreter : public Interpreter {
 public:
  explicit QuietInterpreter(ZVConnect* registry) : Interpreter(registry) {}
  void DataOutput(const char*) override {}
  void ErrorOutput(const char* text) override {
    if (text) Errors += text;
  }
  std::string Errors;
};

TEST(ZelkCodePassword, EnciphersForTheProcessorsDecipheringAndPauses) {
  Owner::SetIniFileName((::testing::TempDir() + "zelkproc_absent.ini").c_str());
  ZVConnect* registry = new ZVConnect;
  QuietInterpreter* p = new QuietInterpreter(registry);
  VarRegister result;
  // The time covers the whole run, not CodePassword alone, so it proves a lower bound of 100 ms
  // and no more.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(0, p->RunFunction(result, "new pw = \"pass word\"; global coded = Zelk->CodePassword(pw);", nullptr, 0)) << p->Errors;
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
  // Held from the lookup of coded until plain and result are cleared, since GetGlobalVar gives a
  // pointer to the global itself.
  p->EnterCriticalSection();
  Variable* coded = p->GetGlobalVar("coded");
  ASSERT_NE(nullptr, coded);
  EXPECT_NE(ZV_EMPTY, coded->GetType());
  Variable plain;
  p->RP(plain, *coded);
  ASSERT_NE(nullptr, plain.GetData());
  EXPECT_STREQ("pass word", plain.GetData());
  plain.Clear();
  result.Clear();
  p->LeaveCriticalSection();
  // The interpreter was built with this registry, so the registry is emptied first, then the
  // interpreter goes, and the registry object last.
  registry->Clear();
  delete p;
  delete registry;
  // The name is shared by the whole program, so it is reset for the tests that follow.
  Owner::SetIniFileName(nullptr);
}

}  // namespace
