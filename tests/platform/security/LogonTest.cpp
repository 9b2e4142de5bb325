// LogonUserA and LogonUserW: the refusals that need no account of the test's
// own. (A logon that succeeds needs a throwaway user and is checked by the
// scripts that run in a user namespace.)
#include <windows.h>
#include "platform/winsecurity.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// The last error of a refused logon, or 0 when it succeeded.
DWORD LogonError(const char* user, const char* domain, const char* password) {
  HANDLE token = 0xABCD;
  if (LogonUserA(user, domain, password, LOGON32_LOGON_NETWORK, LOGON32_PROVIDER_DEFAULT, &token)) {
    CloseHandle(token);
    return 0;
  }
  EXPECT_EQ(0u, token) << user;
  return GetLastError();
}

TEST(LogonTest, RefusalsLookAlike) {
  std::string host = ZkMachineDomain();
  struct Case {
    const char* user;
    const char* domain;
    DWORD error;
  } cases[] = {
      {"no-such-account-zk", nullptr, ERROR_LOGON_FAILURE},
      {"nobody", "OTHERDOMAIN", ERROR_LOGON_FAILURE},
      {"OTHERDOMAIN\\nobody", nullptr, ERROR_LOGON_FAILURE},
      {"", ".", ERROR_LOGON_FAILURE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, LogonError(c.user, c.domain, "not-the-password")) << c.user;
}

TEST(LogonTest, AWrongPasswordFails) {
  if (geteuid() != 0) GTEST_SKIP() << "asking about another account needs root";
  // nobody has no password that any text matches.
  EXPECT_EQ(ERROR_LOGON_FAILURE, LogonError("nobody", ".", "not-the-password"));
  std::u16string user = u"nobody", domain = u".", password = u"not-the-password";
  HANDLE token = 0;
  EXPECT_FALSE(LogonUserW(user.c_str(), domain.c_str(), password.c_str(), LOGON32_LOGON_NETWORK,
                          LOGON32_PROVIDER_DEFAULT, &token));
  EXPECT_EQ(ERROR_LOGON_FAILURE, GetLastError());
}

TEST(LogonTest, OthersMayNotAskAboutAnotherAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to change to uid 65534";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    int failures = (LogonError("root", nullptr, "x") != ERROR_PRIVILEGE_NOT_HELD) +
                   (LogonError("no-such-account-zk", ".", "x") != ERROR_PRIVILEGE_NOT_HELD);
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
