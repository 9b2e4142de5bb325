// Credential checks and programs started as another account, against a
// throwaway account with a known password that the fixture creates (with
// the system's own account tools, so only as root) and removes again; a
// stale one of an earlier run of the same process ID is removed first.
// Where the machine cannot make one, the tests are skipped and say why.
// Also the refusal when the process may not change its user, which the
// test makes by dropping the two capabilities from its own thread.
#include <gtest/gtest.h>

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptHarness.h"
#include "SysServices.h"
#include "ZelkError.h"

namespace {

const char kPassword[] = "Throwaway-Pw-7311";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The numbers after a "Name:" line of /proc/PID/status.
std::vector<long> StatusNumbers(int32_t pid, const std::string& name) {
  std::istringstream lines(ReadAll("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  std::vector<long> numbers;
  while (std::getline(lines, line)) {
    if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
    std::istringstream values(line.substr(name.size() + 1));
    long n;
    while (values >> n) numbers.push_back(n);
  }
  return numbers;
}

std::vector<std::string> EnvironmentOf(int32_t pid) {
  std::string block = ReadAll("/proc/" + std::to_string(pid) + "/environ");
  std::vector<std::string> entries;
  for (size_t at = 0; at < block.size(); at = block.find('\0', at) + 1) entries.push_back(block.c_str() + at);
  return entries;
}

bool Has(const std::vector<std::string>& entries, const std::string& entry) {
  return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

std::string HostName() {
  char name[256] = {0};
  gethostname(name, sizeof name - 1);
  return name;
}

bool Tool(const std::string& command) { return system((command + " >/dev/null 2>&1").c_str()) == 0; }

class AccountLogonTest : public ScriptTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "creating the throwaway account for the logon tests needs root; run them as root";
    for (const char* tool : {"/usr/sbin/useradd", "/usr/sbin/userdel", "/usr/sbin/groupadd", "/usr/sbin/groupdel",
                             "/usr/sbin/chpasswd", "/usr/bin/chage"})
      if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing: no throwaway account can be made";
    ScriptTest::SetUp();
    Started = true;
    Name = "zkt" + std::to_string(getpid());
    GroupName = Name + "g";
    RemoveAccount();
    ASSERT_TRUE(Tool("/usr/sbin/groupadd " + GroupName)) << "groupadd " << GroupName;
    ASSERT_TRUE(Tool("/usr/sbin/useradd -M -N -g users -G " + GroupName + " -s /usr/sbin/nologin " + Name))
        << "useradd " << Name;
    FILE* passwords = popen("/usr/sbin/chpasswd", "w");
    ASSERT_NE(nullptr, passwords);
    fprintf(passwords, "%s:%s\n", Name.c_str(), kPassword);
    ASSERT_EQ(0, pclose(passwords));
    struct passwd* account = getpwnam(Name.c_str());
    ASSERT_NE(nullptr, account);
    User = account->pw_uid;
    Group = account->pw_gid;
    struct group* extra = getgrnam(GroupName.c_str());
    ASSERT_NE(nullptr, extra);
    ExtraGroup = extra->gr_gid;
    char pattern[] = "/tmp/zelk_account_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    Folder = pattern;
  }
  void TearDown() override {
    if (!Folder.empty()) {
      EXPECT_TRUE(Tool("rm -rf '" + Folder + "'"));
    }
    if (Started) RemoveAccount();
    if (Started) ScriptTest::TearDown();
  }
  void RemoveAccount() {
    if (getpwnam(Name.c_str())) Tool("/usr/sbin/userdel " + Name);
    if (getgrnam(GroupName.c_str())) Tool("/usr/sbin/groupdel " + GroupName);
  }
  int TakeError() { return E->TakeError(); }

  std::string Name, GroupName, Folder;
  uid_t User = 0;
  gid_t Group = 0, ExtraGroup = 0;
  bool Started = false;
};

TEST_F(AccountLogonTest, CheckAccountLogon) {
  struct Case {
    const char* what;
    std::string user;
    std::string domain;
    const char* password;
    int accepted;
    const char* warning;  // the warning that a refusal gives first
    std::string account;  // as error 87 names it
  };
  const std::string host = HostName();
  const Case cases[] = {
      {"the right password", Name, "", kPassword, 1, nullptr, ""},
      {"the machine's own domain", Name, ".", kPassword, 1, nullptr, ""},
      {"the host name as the domain", Name, host, kPassword, 1, nullptr, ""},
      {"a wrong password", Name, "", "not-the-password", 0, "LogonUser: Error #1326", Name},
      {"no password", Name, "", "", 0, "LogonUser: Error #1326", Name},
      {"another domain", Name, "ELSEWHERE", kPassword, 0, "LogonUser: Error #1355", "ELSEWHERE\\" + Name},
      {"no user name", "", "", kPassword, 0, "LogonUser: Error #1326", ""},
  };
  for (const Case& c : cases) {
    E->ClearOutput();
    EXPECT_EQ(c.accepted, CheckAccountLogon(c.user.c_str(), c.domain.c_str(), c.password)) << c.what;
    if (c.accepted) {
      EXPECT_EQ(0, TakeError()) << c.what << "\n" << E->Errors();
      EXPECT_EQ("", E->Errors()) << c.what;
      continue;
    }
    EXPECT_EQ(ERR_LOGON_FAILED, TakeError()) << c.what;
    EXPECT_NE(E->Errors().find(std::string("Error #81: '") + c.warning + "'"), std::string::npos)
        << c.what << "\n" << E->Errors();
    const std::string named = c.account.empty() ? "Error #87" : "Error #87: '" + c.account + "'";
    EXPECT_NE(E->Errors().find(named), std::string::npos) << c.what << "\n" << E->Errors();
    EXPECT_EQ(E->Errors().find(kPassword), std::string::npos) << c.what;
  }
}

// The account's own state: a password that must be changed first is
// refused with its own number; an expired account is refused by the
// password check already, as a wrong password is.
TEST_F(AccountLogonTest, ExpiredAccountsAndPasswords) {
  struct Case {
    const char* change;
    const char* warning;
  };
  const Case cases[] = {
      {"-d 0", "LogonUser: Error #1330"},
      {"-d -1 -E 0", "LogonUser: Error #1326"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Tool(std::string("/usr/bin/chage ") + c.change + " " + Name)) << c.change;
    E->ClearOutput();
    EXPECT_EQ(0, CheckAccountLogon(Name.c_str(), "", kPassword)) << c.change;
    EXPECT_EQ(ERR_LOGON_FAILED, TakeError()) << c.change;
    EXPECT_NE(E->Errors().find(std::string("Error #81: '") + c.warning + "'"), std::string::npos)
        << c.change << "\n" << E->Errors();
  }
}

// The program runs as the account: its user, its group, its groups and
// none of the run time's, with USERNAME and USERDOMAIN added.
TEST_F(AccountLogonTest, ExecProcessAsUserRunsAsTheAccount) {
  const char* saved[] = {"USERNAME", "USERDOMAIN"};
  for (const char* name : saved) unsetenv(name);
  int32_t pid = ExecProcessAsUser("sleep 20", 1, Name.c_str(), "", kPassword, nullptr, 0, 0x40, 1);
  ASSERT_GT(pid, 0) << E->Errors();
  EXPECT_EQ(0, TakeError()) << E->Errors();
  const long uid = (long)User, gid = (long)Group;
  EXPECT_EQ((std::vector<long>{uid, uid, uid, uid}), StatusNumbers(pid, "Uid"));
  EXPECT_EQ((std::vector<long>{gid, gid, gid, gid}), StatusNumbers(pid, "Gid"));
  std::vector<long> groups = StatusNumbers(pid, "Groups");
  EXPECT_EQ((std::set<long>{gid, (long)ExtraGroup}), std::set<long>(groups.begin(), groups.end()));
  std::vector<std::string> environment = EnvironmentOf(pid);
  EXPECT_TRUE(Has(environment, "USERNAME=" + Name));
  EXPECT_TRUE(Has(environment, "USERDOMAIN=" + HostName()));
  // The idle class and the ready-for-input wait of a start as oneself.
  EXPECT_EQ(19, getpriority(PRIO_PROCESS, (id_t)pid));
  EXPECT_EQ(1, TerminateProcessByID(pid));

  // A block of the script's own is handed on as it is.
  const char block[] = "ZELK_ONLY=yes\0";
  pid = ExecProcessAsUser("sleep 20", 1, ("." + std::string("\\") + Name).c_str(), "WORK", kPassword, block, 0,
                          0x20, 1);
  ASSERT_GT(pid, 0) << E->Errors();
  EXPECT_EQ(std::vector<std::string>{"ZELK_ONLY=yes"}, EnvironmentOf(pid));
  EXPECT_EQ(1, TerminateProcessByID(pid));
}

TEST_F(AccountLogonTest, ExecProcessAsUserRefusals) {
  // A program that the account may not reach: the folder is the run time's
  // alone.
  const std::string hidden = Folder + "/program";
  {
    std::ofstream script(hidden);
    script << "#!/bin/sh\nexit 0\n";
  }
  ASSERT_EQ(0, chmod(hidden.c_str(), 0755));
  ASSERT_EQ(0, chmod(Folder.c_str(), 0700));
  struct Case {
    const char* what;
    std::string line;
    const char* password;
    int32_t answer;
    int error;
    std::string warning;
    std::string named;  // what the error names
  };
  const Case cases[] = {
      {"a wrong password", "/bin/true", "wrong", 5, ERR_LOGON_FAILED, "LogonUser: Error #1326", Name},
      {"a program that does not exist", "/nonexistent/zelk-program a", kPassword, 0, ERR_CANT_LOAD_MODULE,
       "CreateProcessAsUser: Error #2", "/nonexistent/zelk-program a"},
      {"a program the account may not run", hidden, kPassword, 0, ERR_CANT_LOAD_MODULE,
       "CreateProcessAsUser: Error #5", hidden},
  };
  for (const Case& c : cases) {
    E->ClearOutput();
    EXPECT_EQ(c.answer, ExecProcessAsUser(c.line.c_str(), 1, Name.c_str(), "", c.password, nullptr, 0, 0x20, 0))
        << c.what;
    EXPECT_EQ(c.error, TakeError()) << c.what;
    EXPECT_NE(E->Errors().find("Error #81: '" + c.warning + "'"), std::string::npos) << c.what << "\n" << E->Errors();
    EXPECT_NE(E->Errors().find("'" + c.named + "'"), std::string::npos) << c.what << "\n" << E->Errors();
    EXPECT_EQ(E->Errors().find(kPassword), std::string::npos) << c.what;
  }
}

// ---------------------------------------------------------------- without the privilege

// The calling thread's capability sets.
struct Capabilities {
  __user_cap_data_struct Data[_LINUX_CAPABILITY_U32S_3] = {};
  bool Read() {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, Data) == 0;
  }
  bool Write() {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, Data) == 0;
  }
  void DropEffective(int capability) {
    Data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
  }
};

class WithoutPrivilegeTest : public ScriptTest {};

TEST_F(WithoutPrivilegeTest, ExecProcessAsUserNeedsTheRightToChangeUsers) {
  Capabilities own;
  ASSERT_TRUE(own.Read());
  Capabilities reduced = own;
  reduced.DropEffective(CAP_SETUID);
  reduced.DropEffective(CAP_SETGID);
  ASSERT_TRUE(reduced.Write());
  int32_t answer = ExecProcessAsUser("/bin/true", 0, "zelk-any-account", "", "pw-text", nullptr, 0, 0x20, 0);
  // The capabilities were only out of the effective set: they come back.
  EXPECT_TRUE(own.Write());
  EXPECT_EQ(5, answer);
  EXPECT_EQ(ERR_PRIVILEGE_NOT_HELD, E->TakeError());
  EXPECT_NE(E->Errors().find("Error #81: 'LogonUser: Error #1314'"), std::string::npos) << E->Errors();
  EXPECT_NE(E->Errors().find("'starting a program as zelk-any-account needs root or the capabilities CAP_SETUID "
                             "and CAP_SETGID'"),
            std::string::npos)
      << E->Errors();
  EXPECT_EQ(E->Errors().find("pw-text"), std::string::npos);
}

}  // namespace
