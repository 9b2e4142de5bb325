// A logon that succeeds: the throwaway account of AccountNamespace.h, in a
// user and mount namespace of its own.
#include <windows.h>
#include "platform/winsecurity.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "AccountNamespace.h"
#include "TestFiles.h"

namespace {

// A failed check of the child, told on its error output (never the password).
int Failed(const char* step) {
  // Both error values are evaluated as arguments before fprintf runs, so printing can't overwrite
  // them. The returned 1 lets callers add a failure to their count.
  fprintf(stderr, "logon check failed: %s (error %lu, errno %d)\n", step, static_cast<unsigned long>(GetLastError()),
          errno);
  return 1;
}

// Exit codes of the child: 0 all passed, kUnavailable without namespaces,
// else the number of failed checks.
int RunInNamespace(const TempFolder& folder, const std::string& password) {
  // Entering comes first, since the logons below must see the throwaway account. At most four
  // failures can then add up: one for each domain, one for the wrong password and one for the wide
  // logon.
  if (!account_namespace::Enter(folder.Path())) return account_namespace::kUnavailable;
  int failures = 0;
  std::string host = ZkMachineDomain();
  for (const char* domain : {".", host.c_str()}) {
    HANDLE token = 0;
    if (!LogonUserA("zkthrow", domain, password.c_str(), LOGON32_LOGON_NETWORK, LOGON32_PROVIDER_DEFAULT, &token)) {
      failures += Failed(domain[0] == '.' ? "logon with domain \".\"" : "logon with the host's domain");
      continue;
    }
    // Room for the TOKEN_USER and for the SID that its pointer leads to.
    char buffer[64];
    DWORD needed = 0;
    LPSTR text = nullptr;
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &needed) ||
        !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text) ||
        std::string(text) != account_namespace::kUserSid)
      failures += Failed("the token's user");
    CloseHandle(token);
  }
  HANDLE token = 0;
  // A logon that succeeds counts as the failure here; the last error is read only after a refusal.
  if (LogonUserA("zkthrow", ".", (password + "x").c_str(), LOGON32_LOGON_NETWORK, LOGON32_PROVIDER_DEFAULT,
                 &token) != FALSE ||
      GetLastError() != ERROR_LOGON_FAILURE)
    failures += Failed("a wrong password refused with 1326");
  std::u16string wideUser = u"zkthrow";
  // Widening char by char gives correct UTF-16 for ASCII passwords only.
  std::u16string widePassword(password.begin(), password.end());
  if (!LogonUserW(wideUser.c_str(), nullptr, widePassword.c_str(), LOGON32_LOGON_NETWORK, LOGON32_PROVIDER_DEFAULT,
                  &token))
    failures += Failed("the wide logon");
  return failures;
}

TEST(LogonNamespaceTest, AThrowawayAccountLogsOn) {
  if (geteuid() != 0) GTEST_SKIP() << "binding the account files needs root";
  const std::string password = account_namespace::NewPassword(14);
  TempFolder folder;
  // The account is written before the fork, so parent and child share one password and one folder.
  ASSERT_TRUE(account_namespace::WriteThrowawayAccount(folder.Path(), password));

  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child enters the namespace alone and leaves by _exit, so its copy of folder runs no
  // destructor and no further tests run twice.
  if (child == 0) _exit(RunInNamespace(folder, password));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == account_namespace::kUnavailable) GTEST_SKIP() << "user namespaces unavailable: logon check not run";
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
