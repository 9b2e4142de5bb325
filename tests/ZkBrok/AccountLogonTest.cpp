// The broker's account logon through PAM, run under the PAM wrapper
// (LD_PRELOAD of libpam_wrapper.so, PAM_WRAPPER=1) with a service folder of
// the test's own: "zkbrok", "zelk" and "zkother" check the accounts of a
// password file of the test through pam_matrix, each account allowed for
// one service; "zkdenied" is a module of ours that may read no account's
// data. Without the wrapper the tests would ask the machine's own accounts,
// so they are skipped.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "AccessListFixture.h"
#include "SysServices.h"

namespace {

std::string HostName() {
  char name[256] = {0};
  gethostname(name, sizeof name - 1);
  return name;
}

class AccountLogonTest : public AccessListFixture {
 protected:
  void SetUp() override {
    const char* wrapper = getenv("PAM_WRAPPER");
    if (!wrapper || std::string(wrapper) != "1" || !getenv("PAM_WRAPPER_SERVICE_DIR"))
      GTEST_SKIP() << "needs the PAM wrapper and the test's service folder (run through CTest)";
    AccessListFixture::SetUp();
    const std::string path = Folder / "zkacclst.dat";
    // zkuser is in the list too, with a password of the list's own.
    ASSERT_TRUE(WriteList(path, {{"zkuser", "Other-List-Pw", 1}}));
    Access.ReadAccessListFile(path.c_str());
    Access.SetAccountLogon(true);
  }

  // Runs the check and answers what it granted; the reports go to Reports.
  int Check(const std::string& account, const char* password, int start) {
    Variable text(ZV_STRING, password);
    int granted = Access.CheckAccess(account.c_str(), text, start);
    Reports = TakeReports();
    return granted;
  }

  AccessList Access;
  std::string Reports;
};

TEST_F(AccountLogonTest, SystemLogonThenTheList) {
  const std::string host = HostName();
  struct Case {
    std::string account;
    const char* password;
    int start;
    int granted;
    std::string reports;
  };
  const Case cases[] = {
      {"zkuser", "Right-Pw-5", 0, 1, ""},
      {"zkuser", "Right-Pw-5", 1, 1, ""},     // the system admits, the list grants the start
      {"zkuser", "Other-List-Pw", 1, 1, ""},  // the system refuses, the list admits
      {"zkplain", "Plain-Pw-7", 0, 1, ""},
      {"zkplain", "Plain-Pw-7", 1, 0, ""},  // admitted, but no entry gives the start right
      {host + "\\zkplain", "Plain-Pw-7", 0, 1, ""},
      {"ELSEWHERE\\zkplain", "Plain-Pw-7", 0, 0, "WARNING: Error #87: 'ELSEWHERE\\zkplain'"},
      {"zkplain", "wrong-password", 0, 0, "WARNING: Error #87: 'zkplain'"},
      {"zkplain", "", 0, 0, ""},  // no password text: refused before anyone is asked
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.granted, Check(c.account, c.password, c.start)) << c.account << "/" << c.password;
    if (c.reports.empty())
      EXPECT_EQ("", Reports) << c.account << "/" << c.password;
    else
      EXPECT_NE(std::string::npos, Reports.find(c.reports)) << c.account << "\n" << Reports;
    EXPECT_EQ(std::string::npos, Reports.find("Pw-")) << "a password in the reports: " << Reports;
  }

  // Without the switch only the list decides.
  Access.SetAccountLogon(false);
  EXPECT_EQ(0, Check("zkplain", "Plain-Pw-7", 0));
  EXPECT_NE(std::string::npos, Reports.find("WARNING: Error #87: 'zkplain'")) << Reports;
}

// The setting names the service; a name that could reach outside the
// service folder is never handed on, and a service that may not read the
// accounts' data is warning 86 before the refusal.
TEST_F(AccountLogonTest, ServiceOfTheSetting) {
  struct Case {
    const char* service;
    const char* account;
    const char* password;
    int granted;
    const char* reports;
  };
  const Case cases[] = {
      {"zkother", "zkother", "Other-Pw-6", 1, ""},
      {"zkother", "zkplain", "Plain-Pw-7", 0, "WARNING: Error #87: 'zkplain'"},
      {"zkbrok", "zkother", "Other-Pw-6", 0, "WARNING: Error #87: 'zkother'"},
      {"../zkbrok", "zkplain", "Plain-Pw-7", 0, "WARNING: Error #87: 'zkplain'"},
      {"zkdenied", "zkplain", "Plain-Pw-7", 0, "WARNING: Error #86: 'zkplain'"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(Ini, std::string("[ZkBrok]\nLogonService=") + c.service + "\n"));
    testing::internal::CaptureStdout();
    Access.LoadAccessList();
    testing::internal::GetCapturedStdout();
    Access.SetAccountLogon(true);
    EXPECT_EQ(c.granted, Check(c.account, c.password, 0)) << c.service << "/" << c.account;
    if (*c.reports)
      EXPECT_NE(std::string::npos, Reports.find(c.reports)) << c.service << "\n" << Reports;
    else
      EXPECT_EQ("", Reports) << c.service;
  }
  EXPECT_NE(std::string::npos, Reports.find("WARNING: Error #87: 'zkplain'")) << "86 comes before 87\n" << Reports;
}

// The run time's own check goes through the same code, with its service
// "zelk".
TEST_F(AccountLogonTest, RunTimeCheckSharesTheLogon) {
  EXPECT_EQ(1, CheckAccountLogon("zkrun", "", "Run-Pw-8"));
  EXPECT_EQ("", TakeReports());
  EXPECT_EQ(0, CheckAccountLogon("zkrun", "", "wrong"));
  std::string reports = TakeReports();
  EXPECT_NE(std::string::npos, reports.find("'LogonUser: Error #1326'")) << reports;
  EXPECT_NE(std::string::npos, reports.find("Error #87: 'zkrun'")) << reports;
  // The broker's service is not the run time's.
  EXPECT_NE(0, AskLogonService("zelk", "zkplain", "", "Plain-Pw-7"));
  EXPECT_EQ(0, AskLogonService("zkbrok", "zkplain", "", "Plain-Pw-7"));
  EXPECT_EQ(1355, AskLogonService("zkbrok", "zkplain", "FAR", "Plain-Pw-7"));
  EXPECT_EQ(1311, AskLogonService("/etc/pam.d/zkbrok", "zkplain", "", "Plain-Pw-7"));
  EXPECT_EQ(1314, AskLogonService("zkdenied", "zkplain", "", "Plain-Pw-7"));
}

}  // namespace
