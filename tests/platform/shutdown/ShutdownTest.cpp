// The shutdown backend: the command it would run, the line it records, and
// which requests it refuses before anything acts. Every request here goes
// to a record file of the test's own, or finds no command to run.
#include <windows.h>
#include "platform/winsecurity.h"
#include "platform/winshutdown.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "TestFiles.h"

namespace {

// Enables or disables SeShutdownPrivilege in the process token.
void SetShutdownPrivilege(bool enable) {
  HANDLE token = 0;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES state = {};
  state.PrivilegeCount = 1;
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &state.Privileges[0].Luid));
  // Attributes of 0 disable the privilege but leave it in the token, so it can be enabled again
  // later.
  state.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr));
  CloseHandle(token);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, since setenv may invalidate what getenv returned.
    // had_ tells a variable that was empty from one that was not set.
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Runs also when a failed assertion leaves the test early, so later tests see the former
  // environment.
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// A started minute counts in full: 60 seconds give +1, 61 give +2. After "--" a message such as
// "-c" is not taken for an option, and "; reboot" stays one argument.
TEST(ShutdownCommand, MinutesRoundedUpAndTheMessageAfterTheOptions) {
  const struct {
    DWORD seconds;
    bool reboot;
    const char* message;
    std::vector<std::string> command;
  } cases[] = {
      {0, false, "", {"shutdown", "-h", "--", "+0"}},
      {1, false, "bye", {"shutdown", "-h", "--", "+1", "bye"}},
      {60, true, "", {"shutdown", "-r", "--", "+1"}},
      {61, true, "-c", {"shutdown", "-r", "--", "+2", "-c"}},
      {3600, false, "; reboot", {"shutdown", "-h", "--", "+60", "; reboot"}},
  };
  for (const auto& c : cases) {
    ZkShutdownRequest request;
    request.TimeoutSeconds = c.seconds;
    request.Reboot = c.reboot;
    request.Message = c.message;
    EXPECT_EQ(ZkShutdownCommand(request), c.command) << c.seconds << " " << c.message;
  }
}

// Line breaks and backslashes are escaped so that a message cannot spread over several lines; with
// no machine set the line shows a dot.
TEST(ShutdownRecord, OneLinePerRequestWithTheMessageEscaped) {
  ZkShutdownRequest request;
  request.Message = "line one\r\nback\\slash";
  request.TimeoutSeconds = 30;
  request.Force = true;
  EXPECT_EQ(ZkShutdownRecordLine(request),
            "shutdown reboot=0 force=1 timeout=30 machine=. message=line one\\r\\nback\\\\slash");
}

class ShutdownBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves out the test body, but TearDown still runs and so repeats the user
    // check.
    if (geteuid() != 0) GTEST_SKIP() << "the shutdown privilege is root's here";
  }
  void TearDown() override {
    if (geteuid() == 0) SetShutdownPrivilege(false);
  }
  TempFolder folder_;
};

TEST_F(ShutdownBackend, RecordsOnlyAcceptedLocalRequests) {
  const std::string record = folder_ / "requests";
  // Must be set before the first request, so that accepted requests are written to the file.
  ScopedEnv env("ZELK_SHUTDOWN_RECORD", record.c_str());
  char message[] = "going down";
  // Held but not enabled: refused.
  SetShutdownPrivilege(false);
  EXPECT_FALSE(InitiateSystemShutdownA(nullptr, message, 90, FALSE, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_PRIVILEGE_NOT_HELD);
  EXPECT_EQ(ReadFile(record), "");

  SetShutdownPrivilege(true);
  const std::string host = "\\\\" + ZkMachineDomain();
  // The call takes a writable string, so it gets a copy while host stays for the expected text.
  std::string local = host;
  char other[] = "nosuchhost";
  // The last two arguments are force and reboot, in that order.
  EXPECT_TRUE(InitiateSystemShutdownA(nullptr, message, 90, FALSE, TRUE));
  EXPECT_TRUE(InitiateSystemShutdownA(&local[0], nullptr, 0, TRUE, FALSE));
  EXPECT_FALSE(InitiateSystemShutdownA(other, message, 0, FALSE, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_BAD_NETPATH);
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
  EXPECT_FALSE(ExitWindowsEx(EWX_LOGOFF, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // Comparing the whole file also shows that the refused requests left no line. The machine name
  // is recorded as given, and a null message as empty.
  EXPECT_EQ(ReadFile(record),
            "shutdown reboot=1 force=0 timeout=90 machine=. message=going down\n"
            "shutdown reboot=0 force=1 timeout=0 machine=" + host + " message=\n"
            "shutdown reboot=1 force=1 timeout=0 machine=. message=\n");
}

TEST_F(ShutdownBackend, WithoutTheCommandNothingRuns) {
  ScopedEnv record("ZELK_SHUTDOWN_RECORD", nullptr);
  // The search path holds only the test's empty folder, so no shutdown command can be found there.
  ScopedEnv path("PATH", folder_.Path().c_str());
  // With the privilege enabled, the refusal below comes from the absent command and not from the
  // privilege check.
  SetShutdownPrivilege(true);
  char message[] = "never shown";
  EXPECT_FALSE(InitiateSystemShutdownA(nullptr, message, 600, FALSE, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

}  // namespace
