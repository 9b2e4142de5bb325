// NTShell::CheckUser against the throwaway account of AccountNamespace.h, in
// a user and mount namespace of the test's own; nothing the run prints holds
// the password.
#include <windows.h>
#include "platform/winsecurity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "AccountNamespace.h"
#include "ProcessorHarness.h"
#include "ShellBindings.h"
#include "TestFiles.h"

namespace {

const char kCheckUser[] = "NTShell::CheckUser( object BaseString, object BaseString, ... )";

class WarningProcessor : public ScriptProcessor {
 public:
  explicit WarningProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  uint16_t GetErrorOffset(HMODULE) override { return 600; }
};

class ShellCheckUserTest : public ProcessorFixture<WarningProcessor> {
 protected:
  // CheckUser's answer for the user and password (and the logon type when
  // not 0): 1 true, 0 false, -1 no boolean.
  int Check(const std::string& user, const std::string& password, int type = 0, bool wide = false) {
    const ZkBindingGroup group = ShellAccountBindings();
    ZelkHandler handler = nullptr;
    for (int i = 0; i < group.Count; ++i)
      if (strcmp(group.Records[i].Signature, kCheckUser) == 0) handler = group.Records[i].Handler;
    if (!handler) return -1;
    std::vector<VarRegister> regs(type ? 4 : 3);
    regs[0] = user.c_str();
    regs[1] = password.c_str();
    if (wide) {
      // WString instances made of the texts, as a script passes them.
      for (int i = 0; i < 2; ++i) {
        Variable made;
        P->MakeInstance(made, "WString", &regs[i], 1);
        regs[i].Clear();
        regs[i].GetVar().Move(made);
      }
    }
    if (type) regs[2] = type;
    VarRegister result;
    handler(result, regs.data(), static_cast<int>(regs.size()), P);
    const Variable& value = result.GetVar();
    const int answer = value.GetType() == ZV_BOOLEAN ? (value.GetLongNumb() ? 1 : 0) : -1;
    result.Clear();
    for (VarRegister& r : regs) r.Clear();
    return answer;
  }
  // Whether the run reported nothing, then cleared.
  bool Silent() {
    const bool silent = !P->GetErrorStatus() && P->Err.empty();
    P->ClearErrorStatus();
    P->ClearOutput();
    return silent;
  }
};

TEST_F(ShellCheckUserTest, AThrowawayAccountInANamespaceOfItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "binding the account files needs root";
  const std::string password = account_namespace::NewPassword(16);
  TempFolder folder;
  ASSERT_TRUE(account_namespace::WriteThrowawayAccount(folder.Path(), password));
  const std::string host = ZkMachineDomain();
  const struct {
    std::string user;
    bool right;  // the right password
    int answer;
  } cases[] = {
      {"zkthrow", true, 1},
      {".\\zkthrow", true, 1},
      {host + "/zkthrow", true, 1},
      {"zkthrow", false, 0},
      {"zk-nobody-here", true, 0},
      {".\\zk-nobody-here", true, 0},
  };
  const std::string log = folder / "stderr";

  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, 2) < 0) _exit(98);
    if (!account_namespace::Enter(folder.Path())) _exit(account_namespace::kUnavailable);
    int failed = 0;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
      const int answer = Check(cases[i].user, cases[i].right ? password : password + "x");
      const std::string output = P->Out + P->Err;
      if (answer != cases[i].answer || !Silent() || output.find(password) != std::string::npos) failed |= 1 << i;
    }
    // A logon type of its own (network) goes through as well, and so do
    // WString texts.
    if (Check("zkthrow", password, LOGON32_LOGON_NETWORK) != 1 || !Silent()) failed |= 1 << 6;
    if (Check(".\\zkthrow", password, 0, true) != 1 || !Silent()) failed |= 1 << 7;
    if (Check("zkthrow", password + "x", 0, true) != 0 || !Silent()) failed |= 1 << 8;
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == account_namespace::kUnavailable) GTEST_SKIP() << "user namespaces unavailable: logon check not run";
  EXPECT_EQ(0, WEXITSTATUS(status)) << "failed cases (bits): " << WEXITSTATUS(status);
  EXPECT_EQ(ReadFile(log).find(password), std::string::npos);
}

// Asking about another account than one's own needs a privilege that only
// root has here: a warning naming the user, and false.
TEST_F(ShellCheckUserTest, AnotherAccountAsNobodyWarns) {
  if (geteuid() != 0) GTEST_SKIP() << "changing user is root's";
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    if (Check("root", "secret-word") != 0) _exit(1);
    // A warning: the script goes on, with no error pending.
    const bool warned = P->Err.find("WARNING: Error #86: 'root'") != std::string::npos && !P->GetErrorStatus() &&
                        P->Err.find("secret-word") == std::string::npos;
    _exit(warned ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(ShellCheckUserTest, UnknownUserIsFalseAndSilent) {
  EXPECT_EQ(Check("zk-no-such-user", "whatever"), 0);
  EXPECT_TRUE(Silent());
}

}  // namespace
