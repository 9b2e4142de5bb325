// NTShell's shutdown, network-message, privilege and account methods, called
// through their binding records on a processor that gives the module the
// error base 600. Every shutdown is only recorded (ZELK_SHUTDOWN_RECORD),
// the Windows folder is the test's own, and what runs as another user runs
// in a child process at uid 65534.
#include <windows.h>
#include "platform/winsecurity.h"
#include "platform/winvolume.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "ProcessorHarness.h"
#include "ShellBindings.h"
#include "ShellFrame.h"
#include "ShellSidText.h"
#include "TestFiles.h"

namespace {

// Used as both uid and gid of the child, and it reappears as the last number of the SID text
// expected for that user, S-1-22-1-65534.
constexpr uid_t kNobody = 65534;

// Set before any test runs, so that no request of this program can act.
const bool kRecordOnly = [] {
  // The initializer runs before main, so this path also covers tests that don't use the fixture.
  // The process id keeps parallel runs apart; SetUp later points the variable at a file of the
  // running test.
  setenv("ZELK_SHUTDOWN_RECORD", (::testing::TempDir() + "shutdown-unused-" + std::to_string(getpid())).c_str(), 1);
  return true;
}();

// Answers 600 for whatever module asks, so an error raised by the module is expected as 600 plus
// its own constant, while a processor code such as ERR_WRONG_PARAMETERS is compared without the
// base.
class BaseProcessor : public ScriptProcessor {
 public:
  explicit BaseProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  uint16_t GetErrorOffset(HMODULE) override { return 600; }
};

// One argument of a call: a text, a number or a flag.
struct Arg {
  // The kind decides how Call fills the register; number serves both kInt and kBool. A plain bool
  // would convert to int32_t and arrive as kInt, which is why flags go through Flag.
  enum Kind { kText, kInt, kBool } kind;
  std::string text;
  int32_t number;
  Arg(const char* t) : kind(kText), text(t), number(0) {}
  Arg(const std::string& t) : kind(kText), text(t), number(0) {}
  Arg(int32_t n) : kind(kInt), number(n) {}
  static Arg Flag(bool b) {
    Arg a(static_cast<int32_t>(b));
    a.kind = kBool;
    return a;
  }
};

class ShellAccountTest : public ProcessorFixture<BaseProcessor> {
 protected:
  void SetUp() override {
    ProcessorFixture<BaseProcessor>::SetUp();
    ASSERT_TRUE(kRecordOnly);
    // Others need read and search rights on the folder, because the child at uid 65534 works with
    // files inside it.
    chmod(windows_.Path().c_str(), 0755);
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    record_ = windows_ / "shutdown-requests";
    setenv("ZELK_SHUTDOWN_RECORD", record_.c_str(), 1);
    // A child at another uid appends to it too.
    WriteFile(record_, "");
    // The mode is set explicitly since the umask may have trimmed it when the file was created,
    // and the child is not the owner.
    chmod(record_.c_str(), 0666);
  }
  // A shutdown leaves its privilege enabled in the process token, as the
  // system does: the next case starts from a token without it.
  void TearDown() override {
    HANDLE token = 0;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
      // Both names are needed: the local form enables the first, the form naming a machine the
      // second. The zeroed Attributes mean disabled, and FALSE in the adjust call limits the
      // change to the one listed privilege.
      for (const char* name : {"SeShutdownPrivilege", "SeRemoteShutdownPrivilege"}) {
        TOKEN_PRIVILEGES off = {};
        off.PrivilegeCount = 1;
        if (LookupPrivilegeValueA(nullptr, name, &off.Privileges[0].Luid))
          AdjustTokenPrivileges(token, FALSE, &off, 0, nullptr, nullptr);
      }
      CloseHandle(token);
    }
    ProcessorFixture<BaseProcessor>::TearDown();
  }

  // Calls the record of the signature with the arguments (and an unused
  // object last); the result's text form, "<none>" when nothing was set.
  std::string Call(const char* signature, const std::vector<Arg>& args) {
    const ZkBindingGroup group = ShellAccountBindings();
    // The handler is found by comparing the whole signature text, so one differing space ends in
    // "<no record>" and a failed expectation.
    ZelkHandler handler = nullptr;
    for (int i = 0; i < group.Count; ++i)
      if (strcmp(group.Records[i].Signature, signature) == 0) handler = group.Records[i].Handler;
    EXPECT_NE(handler, nullptr) << signature;
    if (!handler) return "<no record>";
    // The extra register stays unset and stands for the object; the count handed over includes it.
    // Three arguments therefore give four registers, and a call without arguments still gives one.
    std::vector<VarRegister> regs(args.size() + 1);
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i].kind == Arg::kText) regs[i] = args[i].text.c_str();
      else if (args[i].kind == Arg::kInt) regs[i] = static_cast<int>(args[i].number);
      else regs[i].SetBool(args[i].number);
    }
    VarRegister result;
    handler(result, regs.data(), static_cast<int>(regs.size()), P);
    Variable& value = result.GetVar();
    std::string shown = "<none>";
    if (value.GetType() == ZV_BOOLEAN) shown = value.GetLongNumb() ? "true" : "false";
    else if (value.GetType() == ZV_STRING) shown = std::string(value.GetData(), static_cast<size_t>(value.GetLen()));
    else if (value.GetType() & ZV_VECTOR) shown = "vector " + std::to_string(value.GetDim());
    // The text has been copied into shown by now, so the value it came from may go. Arguments are
    // cleared after the handler is done with them.
    result.Clear();
    for (VarRegister& r : regs) r.Clear();
    return shown;
  }

  // The error pending (0 when none) with the error lines, then cleared.
  uint16_t Take(std::string* lines = nullptr) {
    // Code and lines are read before the clearing calls wipe them. Without the clearing, an error
    // of one call would still be pending when the next is checked.
    const uint16_t code = Error();
    if (lines) *lines = P->Err;
    P->ClearErrorStatus();
    P->ClearOutput();
    return code;
  }

  // Runs `body` in a child at uid 65534; its exit code (77: could not
  // change user).
  int AsNobody(const std::function<int()>& body) {
    // Output still buffered here would be duplicated into the child, which could then write it a
    // second time.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      // The group goes first: once the uid is no longer root's, the process may not change its
      // group.
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(77);
      // Leaving by _exit keeps the child from returning into the test runner and going on with the
      // remaining tests. An expectation failing in the child doesn't reach the parent's results,
      // so the body must put its verdict into the exit code.
      _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 99 marks a child that did not exit normally, for instance one ended by a signal. Bodies
    // should keep clear of 77 and 99.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  }

  // Looks only at the local shutdown privilege, not the remote one, and wants it enabled rather
  // than merely held. A failed token query reads as not enabled.
  bool ShutdownPrivilegeEnabled() {
    HANDLE token = 0;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE block[1024];
    DWORD size = 0;
    LUID wanted = {};
    LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &wanted);
    bool enabled = false;
    if (GetTokenInformation(token, TokenPrivileges, block, sizeof block, &size)) {
      auto* list = reinterpret_cast<TOKEN_PRIVILEGES*>(block);
      for (DWORD i = 0; i < list->PrivilegeCount; ++i)
        if (list->Privileges[i].Luid.LowPart == wanted.LowPart &&
            (list->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED))
          enabled = true;
    }
    CloseHandle(token);
    return enabled;
  }

  // A new folder for each test, serving as the Windows folder: it holds the shutdown record, the
  // rights store zelkrights.dat and, for the message tests, the network library with its script
  // and call log.
  TempFolder windows_;
  std::string record_;
};

// These texts are lookup keys for Call and also the expected values of the record test, so they
// must match the binding records byte for byte.
const char kShutdown[] = "NTShell::InitiateShutdown( refer object String, int, boolean, boolean )";
const char kRemoteShutdown[] =
    "NTShell::InitiateRemoteShutdown( refer object String, refer object String, int, boolean, boolean )";
const char kAddPrivilege[] = "NTShell::AddPrivilege( object String, object String, object String )";
const char kGetUserSid[] = "NTShell::GetUserSID( void )";

TEST(ShellAccountRecords, TenRecordsInTheirOrder) {
  const char* expected[] = {
      kShutdown,
      kRemoteShutdown,
      "NTShell::NetMessageNameAdd( object String, object String )",
      "NTShell::NetMessageNameDel( object String, object String )",
      "NTShell::NetMessageSend( object String, object String )",
      "NTShell::NetMessageSend( object String, object String, object String, object String )",
      kAddPrivilege,
      "NTShell::CheckUser( object BaseString, object BaseString, ... )",
      kGetUserSid,
      "NTShell::GetVolumeNameList( void )",
  };
  // The order matters beyond this test: the volume test reaches its handler by index 9.
  const ZkBindingGroup group = ShellAccountBindings();
  ASSERT_EQ(group.Count, 10);
  for (int i = 0; i < group.Count; ++i) EXPECT_STREQ(group.Records[i].Signature, expected[i]);
}

TEST(ShellSidText, TextsAndTheBufferTheyNeed) {
  const struct {
    BYTE authority[6];
    std::vector<DWORD> subs;
    const char* text;
  } cases[] = {
      {{0, 0, 0, 0, 0, 5}, {18}, "S-1-5-18"},
      {{0, 0, 0, 0, 0, 22}, {1, 65534}, "S-1-22-1-65534"},
      {{0, 0, 0, 0, 0, 0}, {}, "S-1-0"},
      {{0, 0, 0x12, 0x34, 0x56, 0x78}, {4294967295u}, "S-1-305419896-4294967295"},
      {{0, 1, 0, 0, 0, 0xab}, {7}, "S-1-0x0001000000ab-7"},
  };
  for (const auto& c : cases) {
    // The binary layout is a revision byte, a count byte, six authority bytes with the highest
    // first, then four bytes for each sub-authority from offset 8. Two sub-authorities make 16
    // bytes. Authority bytes 12 34 56 78 read as 305419896; a value using the top two bytes is
    // shown in hex.
    std::vector<BYTE> sid(8 + 4 * c.subs.size());
    sid[0] = 1;
    sid[1] = static_cast<BYTE>(c.subs.size());
    memcpy(&sid[2], c.authority, 6);
    if (!c.subs.empty()) memcpy(&sid[8], c.subs.data(), 4 * c.subs.size());
    // The size asked for is a bound from the count, not the length of the text: "S-1-5-18" needs 9
    // bytes with its terminator, yet 12 * 1 + 28 = 40 are required.
    const DWORD needed = static_cast<DWORD>(12 * c.subs.size() + 28);
    DWORD size = 0;
    // Without a buffer the call succeeds and only reports the size.
    ASSERT_TRUE(ShellSidToText(sid.data(), nullptr, &size)) << c.text;
    EXPECT_EQ(size, needed) << c.text;
    std::vector<char> text(needed, 'X');
    // One byte below the bound must fail even where the text itself would fit. The failing call
    // writes the needed size back, and the last call relies on that value.
    size = needed - 1;
    EXPECT_FALSE(ShellSidToText(sid.data(), text.data(), &size)) << c.text;
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);
    ASSERT_TRUE(ShellSidToText(sid.data(), text.data(), &size)) << c.text;
    EXPECT_STREQ(text.data(), c.text);
  }
}

TEST_F(ShellAccountTest, UserSidOfRootAndOfNobody) {
  if (geteuid() != 0) GTEST_SKIP() << "the system account and a change of user are root's";
  EXPECT_EQ(Call(kGetUserSid, {}), "S-1-5-18");
  EXPECT_EQ(Take(), 0);
  // Text and error state are both judged inside the child, as its processor is a copy the parent
  // can't see.
  EXPECT_EQ(AsNobody([&] { return Call(kGetUserSid, {}) == "S-1-22-1-65534" && Take() == 0 ? 0 : 1; }), 0);
}

TEST_F(ShellAccountTest, NegativeTimeOutIsAWrongParameterAndLeavesTheToken) {
  std::string lines;
  EXPECT_EQ(Call(kShutdown, {"bye", -1, Arg::Flag(false), Arg::Flag(false)}), "<none>");
  EXPECT_EQ(Take(&lines), ERR_WRONG_PARAMETERS);
  EXPECT_NE(lines.find("NTShell"), std::string::npos) << lines;
  EXPECT_EQ(Call(kRemoteShutdown, {"", "bye", -1, Arg::Flag(false), Arg::Flag(false)}), "<none>");
  EXPECT_EQ(Take(), ERR_WRONG_PARAMETERS);
  // Shows that the time-out is checked before any privilege is enabled; a later check would leave
  // the token changed.
  EXPECT_FALSE(ShutdownPrivilegeEnabled());
  EXPECT_EQ(ReadFile(record_), "");
}

TEST_F(ShellAccountTest, ShutdownReachesTheRecord) {
  if (geteuid() != 0) GTEST_SKIP() << "the shutdown privilege is root's here";
  const std::string host = ZkMachineDomain();
  // This machine by name: the remote privilege is the one enabled.
  EXPECT_EQ(Call(kRemoteShutdown, {host, "again", 0, Arg::Flag(false), Arg::Flag(true)}), "true");
  EXPECT_EQ(Call(kShutdown, {"going down", 90, Arg::Flag(true), Arg::Flag(false)}), "true");
  // An empty machine text is the local form.
  EXPECT_EQ(Call(kRemoteShutdown, {"", "", 61, Arg::Flag(false), Arg::Flag(false)}), "true");
  EXPECT_EQ(Take(), 0);
  // Lines stand in call order. The first flag is force and the second reboot, so true, false gives
  // reboot=0 force=1. The local form is recorded as machine ".", while this machine given by name
  // keeps its name.
  EXPECT_EQ(ReadFile(record_),
            "shutdown reboot=1 force=0 timeout=0 machine=" + host + " message=again\n"
            "shutdown reboot=0 force=1 timeout=90 machine=. message=going down\n"
            "shutdown reboot=0 force=0 timeout=61 machine=. message=\n");
}

TEST_F(ShellAccountTest, ShutdownOfAnotherMachineIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "the shutdown privilege is root's here";
  // The privilege step passes; the request is not accepted, which the
  // answer alone tells.
  EXPECT_EQ(Call(kRemoteShutdown, {"nosuchhost", "bye", 0, Arg::Flag(false), Arg::Flag(false)}), "false");
  EXPECT_EQ(Take(), 0);
  EXPECT_EQ(ReadFile(record_), "");
}

TEST_F(ShellAccountTest, ShutdownPrivilegeGrantedToNobody) {
  if (geteuid() != 0) GTEST_SKIP() << "granting rights and changing user are root's";
  // The exit code tells three outcomes apart: 10 for the missing privilege reported with no
  // result, 0 for an accepted request, 1 for anything else.
  auto shutdownAsNobody = [&] {
    const std::string result = Call(kShutdown, {"from nobody", 5, Arg::Flag(false), Arg::Flag(true)});
    const uint16_t code = Take();
    if (result == "<none>" && code == 600 + NO_SHUTDOWN_PRIVILEGES) return 10;
    if (result == "true" && code == 0) return 0;
    return 1;
  };
  // Run before the grant, to prove that the later success comes from the grant and not from rights
  // the user already had.
  EXPECT_EQ(AsNobody(shutdownAsNobody), 10);
  EXPECT_EQ(ReadFile(record_), "");

  EXPECT_EQ(Call(kAddPrivilege, {"", "nobody", "SeShutdownPrivilege"}), "true");
  EXPECT_EQ(Take(), 0);
  // The new child inherits the environment, so it sees the same Windows folder and the right just
  // stored there.
  EXPECT_EQ(AsNobody(shutdownAsNobody), 0);
  EXPECT_EQ(ReadFile(record_), "shutdown reboot=1 force=0 timeout=5 machine=. message=from nobody\n");
}

TEST_F(ShellAccountTest, AddPrivilegeFailures) {
  if (geteuid() != 0) GTEST_SKIP() << "the rights store is root's";
  const std::string host = ZkMachineDomain();
  std::string lines;
  // An unknown right: false, nothing reported.
  EXPECT_EQ(Call(kAddPrivilege, {"", "nobody", "SeNoSuchPrivilege"}), "false");
  EXPECT_EQ(Take(), 0);
  // The domain before a backslash is passed over; the host names this machine.
  EXPECT_EQ(Call(kAddPrivilege, {host, "ANYWHERE\\nobody", "SeServiceLogonRight"}), "true");
  EXPECT_EQ(Take(), 0);
  // The store keeps the account as SID text followed by the right, so the name "nobody" itself is
  // not looked for.
  EXPECT_NE(ReadFile(windows_ / "zelkrights.dat").find("S-1-22-1-65534 SeServiceLogonRight"), std::string::npos);
  // An account nobody has, another machine: reported and false.
  EXPECT_EQ(Call(kAddPrivilege, {"", "zk-no-such-account", "SeShutdownPrivilege"}), "false");
  EXPECT_EQ(Take(&lines), 600 + WINAPI_NTSHELL_ERROR);
  // 1332 is the system's code for an account name that can't be mapped to a SID; the first 20
  // characters of its text are enough for a match.
  EXPECT_NE(lines.find(ShellSystemText(1332).substr(0, 20)), std::string::npos) << lines;
  EXPECT_EQ(Call(kAddPrivilege, {"nosuchhost", "nobody", "SeShutdownPrivilege"}), "false");
  EXPECT_EQ(Take(), 600 + WINAPI_NTSHELL_ERROR);
}

TEST_F(ShellAccountTest, VolumesAsTheSystemListsThem) {
  std::vector<std::string> expected;
  char name[MAX_PATH + 1];
  HANDLE find = FindFirstVolumeA(name, MAX_PATH);
  if (find != INVALID_HANDLE_VALUE) {
    // The find call has already delivered the first name, so it is stored before the next one is
    // asked for. With no volume at all, expected stays empty and the handler must still answer a
    // vector, of dimension 0.
    do expected.push_back(name);
    while (FindNextVolumeA(find, name, MAX_PATH));
    FindVolumeClose(find);
  }
  const ZkBindingGroup group = ShellAccountBindings();
  VarRegister result;
  VarRegister self;
  // Called directly because Call reduces a vector to its dimension, and here the elements are
  // compared. The only register is the object.
  group.Records[9].Handler(result, &self, 1, P);
  Variable& list = result.GetVar();
  ASSERT_TRUE(list.GetType() & ZV_VECTOR);
  ASSERT_EQ(list.GetDim(), static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const Variable& item = list.GetArray()[i];
    EXPECT_EQ(std::string(item.GetData(), static_cast<size_t>(item.GetLen())), expected[i]);
  }
  result.Clear();
}

// ---- network messages

class ShellNetMessageTest : public ShellAccountTest {
 protected:
  // The network library, once loaded, stays for the process: each case
  // needs a process that has not loaded one from another case's folder.
  void SetUp() override {
    if (!zktest::RunsInFreshProcess()) GTEST_SKIP() << "ran in a fresh copy of the program";
    ShellAccountTest::SetUp();
  }
  // Puts the stand-in library into the Windows folder with its statuses.
  void Install(const std::string& script) {
    // Must happen before the call that is to find the library. The script holds one function name
    // and status on each line, used up in order for each function; a call with no line left gets
    // status 0.
    ASSERT_TRUE(WriteFile(windows_ / "netapi32.so", ReadFile(NETAPI32_STANDIN)));
    windows_.Write("netapi32.script", script);
  }
  // The log has one line for each call, with the arguments separated by "|" and a null pointer
  // shown as "(null)".
  std::string Calls() { return windows_.Read("netapi32.calls"); }
};

const char kNameAdd[] = "NTShell::NetMessageNameAdd( object String, object String )";
const char kNameDel[] = "NTShell::NetMessageNameDel( object String, object String )";
const char kSendTo[] = "NTShell::NetMessageSend( object String, object String )";
const char kSendFrom[] = "NTShell::NetMessageSend( object String, object String, object String, object String )";

TEST_F(ShellNetMessageTest, WithoutTheLibraryNothingHappens) {
  EXPECT_EQ(Call(kNameAdd, {"", "alias"}), "<none>");
  EXPECT_EQ(Call(kSendTo, {"peer", "hello"}), "<none>");
  EXPECT_EQ(Take(), 0);
  // Looked for again at the next call.
  Install("");
  EXPECT_EQ(Call(kNameDel, {"", "alias"}), "<none>");
  EXPECT_EQ(Take(), 0);
  // Only the call after the installation is logged, so the earlier failed lookups were not
  // remembered. An empty server text arrives as a null pointer.
  EXPECT_EQ(Calls(), "NetMessageNameDel (null)|alias\n");
}

TEST_F(ShellNetMessageTest, StatusesAndTheirReports) {
  // Statuses pair with the cases by order within each function: the two NetMessageBufferSend lines
  // go to the first two sends, and the third send finds none and succeeds. Status 2276 is no error
  // for NetMessageNameAdd but is reported for a send.
  Install(
      "NetMessageNameAdd 2276\n"
      "NetMessageNameDel 2285\n"
      "NetMessageBufferSend 2276\n"
      "NetMessageBufferSend 53\n"
      "NetMessageNameAdd 2283\n");
  const struct {
    const char* signature;
    std::vector<Arg> args;
    uint16_t code;
    std::string text;
  } cases[] = {
      {kNameAdd, {"", "alias"}, 0, ""},
      {kNameDel, {"SERVER", "alias"}, 600 + NETLIB_ERROR, "The message alias is not on the local computer."},
      {kSendTo, {"peer", "hi"}, 600 + NETLIB_ERROR, "Undefined error."},
      {kSendFrom, {"", "peer", "", "hello"}, 600 + WINAPI_NTSHELL_ERROR, ShellSystemText(53)},
      {kNameAdd, {"", "alias"}, 600 + NETLIB_ERROR, "The message alias is currently in use. Try again later."},
      {kSendFrom, {"srv", "peer", "me", ""}, 0, ""},
  };
  // The cases can't be reordered without the script, since each call takes the next status of its
  // function.
  for (const auto& c : cases) {
    std::string lines;
    // The methods set no result even when they fail; a status shows only through the pending
    // error.
    EXPECT_EQ(Call(c.signature, c.args), "<none>") << c.signature;
    EXPECT_EQ(Take(&lines), c.code) << c.signature;
    if (!c.text.empty()) {
      EXPECT_NE(lines.find(c.text), std::string::npos) << lines;
    }
  }
  // The number before the message is its length in bytes at two per character, 4 for "hi" and 10
  // for "hello". The two-argument send passes its first argument as both server and recipient, and
  // an empty sender becomes a null pointer.
  EXPECT_EQ(Calls(),
            "NetMessageNameAdd (null)|alias\n"
            "NetMessageNameDel SERVER|alias\n"
            "NetMessageBufferSend peer|peer|(null)|4|hi\n"
            "NetMessageBufferSend (null)|peer|(null)|10|hello\n"
            "NetMessageNameAdd (null)|alias\n"
            "NetMessageBufferSend srv|peer|me|0|\n");
}

}  // namespace
