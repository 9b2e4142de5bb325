// SIDs, account names, tokens and privileges over this machine's user database.
#include <windows.h>
#include "platform/winsecurity.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace {

// The SID text of an account name, or "#<error>" when the lookup fails.
std::string SidOf(const std::string& name, SID_NAME_USE* use = nullptr) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  char domain[256];
  DWORD cbSid = sizeof sid, cchDomain = sizeof domain;
  SID_NAME_USE kind = SID_NAME_USE(0);
  // The error is turned into text at once, and `use` is left as the caller set it.
  if (!LookupAccountNameA(nullptr, name.c_str(), sid, &cbSid, domain, &cchDomain, &kind))
    return "#" + std::to_string(GetLastError());
  // The domain is this machine's for each account that is found, root included, whatever domain
  // form the name had.
  EXPECT_EQ(ZkMachineDomain(), domain);
  EXPECT_EQ(GetLengthSid(sid), cbSid);
  if (use) *use = kind;
  LPSTR text = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidA(sid, &text));
  std::string result = text;
  LocalFree(reinterpret_cast<HLOCAL>(reinterpret_cast<uintptr_t>(text)));
  return result;
}

// Runs `body` in a child at uid 65534 (when this test runs as root); the
// child's exit status is the number of failed checks.
void AsNobody(const std::function<int()>& body) {
  // The skip returns from this helper, not from the test that called it, so the call should be the
  // last step of a test.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to change to uid 65534";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. 100 stands
    // apart from the small failure counts.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    // Expectations that fail in the child don't reach the parent's test result, so the body has to
    // report through its return value.
    _exit(body());
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

// Enables one privilege on this process's token; the last error after it.
DWORD EnablePrivilege(const char* name) {
  HANDLE token = 0;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return GetLastError();
  TOKEN_PRIVILEGES state = {};
  state.PrivilegeCount = 1;
  state.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueA(nullptr, name, &state.Privileges[0].Luid)) return GetLastError();
  // A marker: if AdjustTokenPrivileges succeeded without setting the last error, 12345 would come
  // back instead of ERROR_SUCCESS.
  SetLastError(12345);
  BOOL ok = AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr);
  // The call succeeds even when a privilege isn't held, and just the last error tells
  // ERROR_NOT_ALL_ASSIGNED from ERROR_SUCCESS. It is read before CloseHandle can change it;
  // 0xFFFFFFFF marks a call that failed outright.
  DWORD error = ok ? GetLastError() : 0xFFFFFFFFu;
  CloseHandle(token);
  return error;
}

TEST(AccountLookupTest, NamesGiveTheirSidsAndDomainForms) {
  std::string host = ZkMachineDomain();
  // root maps to the local system's SID, other accounts to their Unix ids under authority 22. A
  // domain may be a dot or the host name, with either slash; another domain or an empty account
  // name finds nothing.
  struct Case {
    std::string name;
    std::string sid;
    SID_NAME_USE use;
  } cases[] = {
      {"root", "S-1-5-18", SidTypeUser},
      {"nobody", "S-1-22-1-65534", SidTypeUser},
      {"nogroup", "S-1-22-2-65534", SidTypeGroup},
      {".\\nobody", "S-1-22-1-65534", SidTypeUser},
      {host + "\\nobody", "S-1-22-1-65534", SidTypeUser},
      {host + "/nobody", "S-1-22-1-65534", SidTypeUser},
      {"OTHERDOMAIN\\nobody", "#1332", SidTypeUser},
      {"no-such-account-zk", "#1332", SidTypeUser},
      {".\\", "#1332", SidTypeUser},
  };
  for (const Case& c : cases) {
    // Preset to the value the failing rows expect, since SidOf writes it on success alone.
    SID_NAME_USE use = SidTypeUser;
    EXPECT_EQ(c.sid, SidOf(c.name, &use)) << c.name;
    EXPECT_EQ(c.use, use) << c.name;
  }
}

TEST(AccountLookupTest, SmallBuffersAnswerTheSizesNeeded) {
  DWORD cbSid = 0, cchDomain = 0;
  // Null buffers of size zero ask for the sizes; both are answered by the one failing call.
  EXPECT_FALSE(LookupAccountNameA(nullptr, "nobody", nullptr, &cbSid, nullptr, &cchDomain, nullptr));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(16u, cbSid);  // S-1-22-1-65534: 8 bytes and two sub-authorities
  // The size needed counts the terminating zero.
  EXPECT_EQ(ZkMachineDomain().size() + 1, cchDomain);

  BYTE sid[SECURITY_MAX_SID_SIZE];
  cbSid = sizeof sid;
  // The SID has room now but the domain has no buffer, so the call still fails. It leaves in
  // cchDomain the size that the string below is made with.
  ASSERT_TRUE(LookupAccountNameA(nullptr, "nobody", sid, &cbSid, nullptr, &cchDomain, nullptr) == FALSE);
  std::string domain(cchDomain, '\0');
  ASSERT_TRUE(LookupAccountNameA(nullptr, "nobody", sid, &cbSid, &domain[0], &cchDomain, nullptr));
  char name[2];
  DWORD cchName = sizeof name;
  cchDomain = 1;
  EXPECT_FALSE(LookupAccountSidA(nullptr, sid, name, &cchName, nullptr, &cchDomain, nullptr));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  // Six letters of "nobody" and the terminating zero. On success the count leaves the zero out, as
  // SidsGiveBackTheirNames checks with strlen.
  EXPECT_EQ(7u, cchName);
}

TEST(AccountLookupTest, SidsGiveBackTheirNames) {
  for (const char* account : {"root", "nobody", "nogroup"}) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    char domain[256], name[256];
    DWORD cbSid = sizeof sid, cchDomain = sizeof domain, cchName = sizeof name;
    ASSERT_TRUE(LookupAccountNameA(nullptr, account, sid, &cbSid, domain, &cchDomain, nullptr)) << account;
    // The first lookup replaced the capacity with the length it wrote, so it is set anew before
    // the second.
    cchDomain = sizeof domain;
    SID_NAME_USE use;
    ASSERT_TRUE(LookupAccountSidA(nullptr, sid, name, &cchName, domain, &cchDomain, &use)) << account;
    EXPECT_STREQ(account, name);
    EXPECT_EQ(strlen(account), cchName);
    EXPECT_EQ(ZkMachineDomain(), domain);
  }
  // A user id nobody has, and another machine, map to nothing.
  BYTE unknown[20] = {1, 3, 0, 0, 0, 0, 0, 5, 22, 0, 0, 0, 1, 0, 0, 0, 0xF0, 0xDE, 0xBC, 0x7A};
  char name[64], domain[64];
  DWORD cchName = sizeof name, cchDomain = sizeof domain;
  EXPECT_FALSE(LookupAccountSidA(nullptr, unknown, name, &cchName, domain, &cchDomain, nullptr));
  EXPECT_EQ(ERROR_NONE_MAPPED, GetLastError());
  EXPECT_FALSE(LookupAccountNameA("\\\\elsewhere", "root", unknown, &cchName, domain, &cchDomain, nullptr));
  EXPECT_EQ(ERROR_NONE_MAPPED, GetLastError());
}

TEST(TokenTest, TokenUserIsTheEffectiveUser) {
  HANDLE token = 0;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD needed = 0;
  // Asks for the size first, because the SID that follows the struct varies in length.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  std::string buffer(needed, '\0');
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, &buffer[0], needed, &needed));
  LPSTR text = nullptr;
  // The SID pointer leads into buffer, so the text is made while buffer is unchanged.
  ASSERT_TRUE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, &text));
  // Root is the local system here, as in the account lookups; others carry their effective uid.
  std::string expected = geteuid() == 0 ? "S-1-5-18" : "S-1-22-1-" + std::to_string(geteuid());
  EXPECT_EQ(expected, text);
  LocalFree(reinterpret_cast<HLOCAL>(reinterpret_cast<uintptr_t>(text)));
  // Without TOKEN_ADJUST_PRIVILEGES nothing is adjusted.
  TOKEN_PRIVILEGES state = {1, {{{19, 0}, SE_PRIVILEGE_ENABLED}}};
  // Access goes by the handle: this one was opened with TOKEN_QUERY alone, so even root is
  // refused.
  EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_TRUE(CloseHandle(token));
  // The buffer is large enough, so the closed handle is the one reason left to fail.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, &buffer[0], needed, &needed));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST(PrivilegeTest, NamesGiveTheirValues) {
  // Names match in any letter case. SeServiceLogonRight is an account right and not a privilege,
  // so it has no value, though the policy calls below accept it.
  struct Case {
    const char* name;
    BOOL found;
    DWORD value;
  } cases[] = {
      {"SeShutdownPrivilege", TRUE, 19},
      {"SeChangeNotifyPrivilege", TRUE, 23},
      {"seshutdownprivilege", TRUE, 19},
      {"SeServiceLogonRight", FALSE, 0},
      {"", FALSE, 0},
  };
  for (const Case& c : cases) {
    // Neither half starts at an expected value, so a lookup that wrote just one of them would
    // fail.
    LUID luid = {0xFFFF, -1};
    EXPECT_EQ(c.found, LookupPrivilegeValueA(nullptr, c.name, &luid)) << c.name;
    if (c.found) {
      EXPECT_EQ(c.value, luid.LowPart) << c.name;
      EXPECT_EQ(0, luid.HighPart) << c.name;
    } else {
      EXPECT_EQ(ERROR_NO_SUCH_PRIVILEGE, GetLastError()) << c.name;
    }
  }
}

// Points ZELK_WINDIR at an empty folder for each test, so that the rights store, zelkrights.dat,
// starts out missing and the machine's own is left alone. Forked children inherit the variable.
class RightsTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZELK_WINDIR", Windows.Path().c_str(), 1); }
  void TearDown() override { unsetenv("ZELK_WINDIR"); }
  TempFolder Windows;
};

TEST_F(RightsTest, RootHoldsEveryPrivilege) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as root only";
  // No store has been written at this point, so these privileges come from being root and not from
  // a grant.
  EXPECT_EQ(ERROR_SUCCESS, EnablePrivilege("SeShutdownPrivilege"));
  EXPECT_EQ(ERROR_SUCCESS, EnablePrivilege("SeDebugPrivilege"));
}

TEST_F(RightsTest, TheTokenListsWhatIsHeldAndWhatIsOn) {
  // Reads the privileges of a fresh handle: value -> attributes.
  auto listed = [] {
    std::map<DWORD, DWORD> result;
    HANDLE token = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return result;
    DWORD needed = 0;
    // This call is expected to fail; it is made for the size it leaves in needed.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (GetTokenInformation(token, TokenPrivileges, buffer.data(), needed, &needed)) {
      auto* state = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
      for (DWORD i = 0; i < state->PrivilegeCount; ++i)
        result[state->Privileges[i].Luid.LowPart] = state->Privileges[i].Attributes;
    }
    CloseHandle(token);
    return result;
  };
  // Root's list is read in this process, while the uid 65534 part runs in a child, so enabling
  // there leaves this process's token as it was.
  if (geteuid() == 0) {
    std::map<DWORD, DWORD> all = listed();
    EXPECT_EQ(29u, all.size());  // SeCreateTokenPrivilege (2) .. SeCreateGlobalPrivilege (30)
    EXPECT_EQ(SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT, all[23]);
  }
  Windows.Write("zelkrights.dat", "S-1-22-1-65534 SeShutdownPrivilege\n");
  // The child has to pass through this folder as uid 65534 to reach the store.
  chmod(Windows.Path().c_str(), 0755);
  AsNobody([&listed] {
    std::map<DWORD, DWORD> before = listed();
    // The result is not checked here: the list read afterwards shows whether the privilege went
    // on.
    EnablePrivilege("SeShutdownPrivilege");
    // Another handle of the same process sees what the first one enabled.
    std::map<DWORD, DWORD> after = listed();
    // A held privilege that is off is listed with attributes 0, so 19 goes from 0 to
    // SE_PRIVILEGE_ENABLED while 23 is on from the start.
    return (before != std::map<DWORD, DWORD>{{19, 0}, {23, SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT}}) +
           (after != std::map<DWORD, DWORD>{{19, SE_PRIVILEGE_ENABLED},
                                            {23, SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT}});
  });
}

TEST_F(RightsTest, OthersHoldChangeNotifyAndWhatTheStoreGrants) {
  // Mixes line ends and a comment line, and grants SeDebugPrivilege to a different uid, which must
  // not reach the child.
  Windows.Write("zelkrights.dat", "# granted by hand\r\nS-1-22-1-65534 SeShutdownPrivilege\r\nS-1-22-1-1 SeDebugPrivilege\n");
  // The child reads the store as uid 65534.
  chmod(Windows.Path().c_str(), 0755);
  chmod((Windows / "zelkrights.dat").c_str(), 0644);
  AsNobody([] {
    int failures = 0;
    // A request naming an unheld and a held privilege enables the held one
    // and reports the change of that one alone.
    HANDLE token = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return 50;
    // TOKEN_PRIVILEGES is declared with a single entry, so this struct repeats its layout with
    // two.
    struct {
      DWORD count;
      LUID_AND_ATTRIBUTES entries[2];
    } state = {2, {{{20, 0}, SE_PRIVILEGE_ENABLED}, {{19, 0}, SE_PRIVILEGE_ENABLED}}};
    TOKEN_PRIVILEGES previous[4];
    DWORD length = 0;
    // The call returns TRUE although one of the two privileges is not held; the shortfall shows in
    // the last error, which is read right after.
    failures += !AdjustTokenPrivileges(token, FALSE, reinterpret_cast<PTOKEN_PRIVILEGES>(&state), sizeof previous,
                                       previous, &length);
    failures += GetLastError() != ERROR_NOT_ALL_ASSIGNED;
    // The previous state is what would undo the change: privilege 19 with attributes 0, as it was
    // off before. The unheld 20 is not in it.
    failures += previous[0].PrivilegeCount != 1 || previous[0].Privileges[0].Luid.LowPart != 19 ||
                previous[0].Privileges[0].Attributes != 0;
    // The length covers the count and one entry, 4 + 12 = 16 bytes, not the larger buffer that was
    // offered.
    failures += length != sizeof(DWORD) + sizeof(LUID_AND_ATTRIBUTES);
    CloseHandle(token);
    // No line of the store names this privilege; it is held without a grant.
    failures += EnablePrivilege("SeChangeNotifyPrivilege") != ERROR_SUCCESS;
    failures += EnablePrivilege("SeShutdownPrivilege") != ERROR_SUCCESS;
    failures += EnablePrivilege("SeDebugPrivilege") != ERROR_NOT_ALL_ASSIGNED;
    return failures;
  });
}

TEST_F(RightsTest, WithoutAStoreOthersHoldOnlyChangeNotify) {
  AsNobody([] {
    // A missing store is not an error: it grants nothing, and the request is answered as for any
    // privilege not held.
    return (EnablePrivilege("SeShutdownPrivilege") != ERROR_NOT_ALL_ASSIGNED) +
           (EnablePrivilege("SeChangeNotifyPrivilege") != ERROR_SUCCESS);
  });
}

// An LSA string over a UTF-16 copy of `text` (ASCII).
struct LsaText {
  // The lengths count bytes, not characters, and no terminator: "root" gives 8. Empty text gives a
  // null buffer of length 0. The value borrows the memory of units, so this object has to outlive
  // the calls that use it.
  explicit LsaText(const std::string& text) : units(text.begin(), text.end()) {
    value.Length = value.MaximumLength = static_cast<USHORT>(2 * units.size());
    value.Buffer = units.empty() ? nullptr : &units[0];
  }
  std::u16string units;
  LSA_UNICODE_STRING value;
};

// Grants the rights to nobody through a fresh policy handle; the Win32 error.
ULONG GrantToNobody(std::vector<std::string> names, ACCESS_MASK access = POLICY_ALL_ACCESS) {
  LSA_OBJECT_ATTRIBUTES attributes = {};
  LSA_HANDLE policy = 0;
  NTSTATUS status = LsaOpenPolicy(nullptr, &attributes, access, &policy);
  // Failures of opening, lookup and granting all come back as Win32 errors, so the tests compare a
  // single kind of code.
  if (status != STATUS_SUCCESS) return LsaNtStatusToWinError(status);
  BYTE sid[SECURITY_MAX_SID_SIZE];
  char domain[256];
  DWORD cbSid = sizeof sid, cchDomain = sizeof domain;
  if (!LookupAccountNameA(nullptr, "nobody", sid, &cbSid, domain, &cchDomain, nullptr)) return GetLastError();
  std::vector<LsaText> texts;
  for (const std::string& name : names) texts.emplace_back(name);
  std::vector<LSA_UNICODE_STRING> rights;
  // The call takes a plain array of LSA strings. These copies still point into texts, which
  // therefore stays alive until the call returns.
  for (const LsaText& text : texts) rights.push_back(text.value);
  status = LsaAddAccountRights(policy, sid, rights.data(), static_cast<ULONG>(rights.size()));
  EXPECT_EQ(STATUS_SUCCESS, LsaClose(policy));
  return LsaNtStatusToWinError(status);
}

TEST_F(RightsTest, GrantedRightsReachTheToken) {
  if (geteuid() != 0) GTEST_SKIP() << "granting needs root";
  // One unknown name refuses the whole call, even though the right before it is good.
  EXPECT_EQ(ERROR_NO_SUCH_PRIVILEGE, GrantToNobody({"SeShutdownPrivilege", "SeFlyingPrivilege"}));
  EXPECT_NE(0, access((Windows / "zelkrights.dat").c_str(), F_OK));  // nothing of a refused call is kept
  // The policy opens for root with this access, but adding rights needs more than looking up
  // names, so the grant is what gets refused.
  EXPECT_EQ(ERROR_ACCESS_DENIED, GrantToNobody({"SeShutdownPrivilege"}, POLICY_LOOKUP_NAMES));
  // The name is stored in its proper spelling whatever case it was given in, as the contents below
  // show.
  EXPECT_EQ(ERROR_SUCCESS, GrantToNobody({"seshutdownprivilege", "SeServiceLogonRight"}));
  // Granting a right that is already held succeeds and adds no second line.
  EXPECT_EQ(ERROR_SUCCESS, GrantToNobody({"SeShutdownPrivilege"}));
  EXPECT_EQ("S-1-22-1-65534 SeShutdownPrivilege\nS-1-22-1-65534 SeServiceLogonRight\n",
            ReadFile(Windows / "zelkrights.dat"));
  chmod(Windows.Path().c_str(), 0755);
  AsNobody([] {
    // The enabling shows that the grant left the store readable to uid 65534. The child's own
    // grant must fail even though it asks for the same policy access as root did.
    return (EnablePrivilege("SeShutdownPrivilege") != ERROR_SUCCESS) +
           // Only root writes the store.
           (GrantToNobody({"SeDebugPrivilege"}) != ERROR_ACCESS_DENIED);
  });
}

TEST(PolicyTest, OnlyThisMachinesPolicyOpens) {
  std::string host = ZkMachineDomain();
  // Empty text, a dot and the host name with or without leading backslashes all mean this machine.
  struct Case {
    std::string name;
    ULONG error;
  } cases[] = {{"", 0}, {host, 0}, {"\\\\" + host, 0}, {".", 0}, {"nosuchhost", 1722}, {"\\\\nosuchhost", 1722}};
  for (const Case& c : cases) {
    LsaText name(c.name);
    LSA_OBJECT_ATTRIBUTES attributes = {};
    LSA_HANDLE policy = 0;
    EXPECT_EQ(c.error, LsaNtStatusToWinError(LsaOpenPolicy(&name.value, &attributes, POLICY_LOOKUP_NAMES, &policy)))
        << c.name;
    // A refused open gives no handle to close.
    if (c.error == 0) {
      EXPECT_EQ(STATUS_SUCCESS, LsaClose(policy));
    }
  }
  EXPECT_EQ(STATUS_INVALID_HANDLE, LsaClose(0));
}

TEST(RightsStoreTest, ReadsPairsAndPassesOverTheRest) {
  // A line counts when it is a SID and one right. Skipped are the blank and comment lines, a SID
  // without a right, a third word, a stray character in the SID and an account name in its place.
  // A carriage return is dropped, and the last line needs no line end.
  auto rights = ZkParseRightsStore(
      "S-1-22-1-1000 SeShutdownPrivilege\n"
      "S-1-22-1-1000 SeServiceLogonRight\r\n"
      "\n# S-1-22-1-7 SeDebugPrivilege\n"
      "S-1-22-1-1001\n"
      "S-1-22-1-1002 SeDebugPrivilege extra\n"
      "S-1-22-1-10;03 SeDebugPrivilege\n"
      "root SeDebugPrivilege\n"
      "S-1-5-18 SeTcbPrivilege");
  // The size is asserted before the lookups below, because operator[] would add a missing key and
  // hide that it was absent.
  ASSERT_EQ(2u, rights.size());
  EXPECT_EQ((std::set<std::string>{"SeServiceLogonRight", "SeShutdownPrivilege"}), rights["S-1-22-1-1000"]);
  EXPECT_EQ((std::set<std::string>{"SeTcbPrivilege"}), rights["S-1-5-18"]);
}

}  // namespace
