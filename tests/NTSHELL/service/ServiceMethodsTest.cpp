// NTShell's service methods called as the binding table has them, on a
// processor that gives servicekit an error base, over a Windows folder and
// a service run folder of the test's own: what a method leaves in the
// store, what it refuses before it opens anything, the failures it reports,
// the database lock of another process, and the waits on the test service
// program.
#include <windows.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProcessorHarness.h"
#include "ShellBindings.h"
#include "ShellFrame.h"
#include "platform/winreg.h"
#include "platform/winsvc.h"

namespace {

namespace fs = std::filesystem;

// Calls the service handlers straight from the binding table and compares the pending error code,
// the error text, the result register and the values left in the service store. Before each test
// the fixture points the Windows folder and the run folder at a new temporary directory, so store
// and run files are the test's own. Call looks a handler up by signature, runs it, keeps code and
// text, and clears the processor so that one call cannot colour the next. Tests that start a
// service enter its name in Started, and TearDown stops it before the folder is removed. NTShell's
// own codes are expected as kBase plus a constant, general ones such as ERR_WRONG_PARAMETERS
// without it.
constexpr uint16_t kBase = 600;

class BaseProcessor : public ScriptProcessor {
 public:
  explicit BaseProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  // The module handle is ignored: whichever module asks gets 600, so the expected codes do not
  // depend on what is registered or in which order.
  uint16_t GetErrorOffset(HMODULE) override { return kBase; }
};

// The record of the service group bound to the signature, or null.
const CFuncDef* Record(const char* signature) {
  // The text is compared byte for byte, spaces included, so a signature changed in the table gives
  // null here and a failed expectation in the test that uses it.
  const ZkBindingGroup group = ShellServiceBindings();
  for (int i = 0; i < group.Count; ++i)
    if (strcmp(group.Records[i].Signature, signature) == 0) return &group.Records[i];
  return nullptr;
}

// The length is passed on its own, so zero bytes inside the text survive; an empty text skips the
// copy.
Variable Text(const std::string& text) {
  Variable value(ZV_STRING, static_cast<int32_t>(text.size()));
  if (!text.empty()) memcpy(value.GetData(), text.data(), text.size());
  return value;
}

// A real boolean, which is not the same as Variable(1) to these methods: StartService, StopService
// and GetServiceList refuse an integer in its place.
Variable Flag(bool flag) {
  Variable value;
  value.SetBool(flag ? 1 : 0);
  return value;
}

// The items of an initializer list are const, so each is copied before vMoveAppend takes it. An
// empty list gives a vector of no elements.
Variable Names(std::initializer_list<Variable> items) {
  Variable list(ZV_VECTOR, 0);
  for (const Variable& item : items) {
    Variable copy(item);
    list.vMoveAppend(copy);
  }
  return list;
}

std::string Stored(const std::string& service, const char* value) {
  HKEY key = 0;
  const std::string path = "SYSTEM\\CurrentControlSet\\Services\\" + service;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no service>";
  char data[4096] = {0};
  // One byte of the zeroed buffer is held back, so strlen finds an end even for text stored
  // without its zero. A multi-string instead keeps its full size, with the zeros between and after
  // the names.
  DWORD size = sizeof data - 1, type = 0;
  std::string text = "<none>";
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size) == ERROR_SUCCESS) {
    if (type == REG_DWORD)
      text = std::to_string(*reinterpret_cast<DWORD*>(data));
    else
      text.assign(data, type == REG_MULTI_SZ ? size : strlen(data));
  }
  RegCloseKey(key);
  return text;
}

class ServiceMethods : public ProcessorFixture<BaseProcessor> {
 protected:
  // The environment has to be in place before a test's first service call; otherwise that call
  // would not use this test's folder.
  void SetUp() override {
    ProcessorFixture<BaseProcessor>::SetUp();
    // A writable array, because mkdtemp puts the name it chose in place of the X's.
    char pattern[] = "/tmp/zkntsvc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    fs::create_directories(Folder / "win");
    setenv("ZELK_WINDIR", (Folder / "win").c_str(), 1);
    setenv("ZELK_SVC_RUNDIR", (Folder / "run").c_str(), 1);
  }
  void TearDown() override {
    // A service a test started and left running is stopped here.
    if (SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {
      // Up to 50 rounds of 100 ms, about five seconds a service. The stop is sent again in each
      // round, since one sent while the program is still starting may be refused. A service
      // already removed does not open, and both the loop and the close are skipped for it.
      for (const std::string& name : Started) {
        SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_ALL_ACCESS);
        SERVICE_STATUS status;
        for (int i = 0; service && i < 50 && QueryServiceStatus(service, &status) &&
                        status.dwCurrentState != SERVICE_STOPPED;
             ++i) {
          ControlService(service, SERVICE_CONTROL_STOP, &status);
          usleep(100 * 1000);
        }
        if (service) CloseServiceHandle(service);
      }
      CloseServiceHandle(manager);
    }
    // Cleared only after the services have stopped, since reaching them depends on the run folder.
    unsetenv("ZELK_SVC_RUNDIR");
    std::error_code ignored;
    // With the error code argument a failed removal is ignored instead of thrown, so the base
    // class is still torn down.
    fs::remove_all(Folder, ignored);
    ProcessorFixture<BaseProcessor>::TearDown();
  }

  // Calls the handler bound to the signature with the arguments and an
  // object last; the code it left pending (0 for none), the error lines
  // in Lines.
  uint16_t Call(const char* signature, std::initializer_list<Variable> args, VarRegister* result = nullptr) {
    // EXPECT, not ASSERT, because ASSERT returns without a value and cannot be used in a function
    // that has one. 0xFFFF then stands for a missing record, so the caller's comparison fails as
    // well.
    const CFuncDef* record = Record(signature);
    EXPECT_NE(record, nullptr) << signature;
    if (!record) return 0xFFFF;
    std::vector<VarRegister> registers;
    registers.reserve(args.size() + 1);
    for (const Variable& arg : args) registers.emplace_back(arg);
    // The empty register takes the object's place and is counted with the arguments, so two
    // arguments arrive as a count of three.
    registers.emplace_back(Variable());
    VarRegister own;
    // A caller that does not care about the result gets a throwaway register, since the handler
    // needs one to write to.
    record->Handler(result ? *result : own, registers.data(), static_cast<int>(registers.size()), P);
    // Code and text are taken before the clearing below, which would lose them. Lines is
    // overwritten by each call and so belongs to the latest one only.
    const uint16_t code = Error();
    Lines = P->Err;
    P->ClearErrorStatus();
    P->ClearOutput();
    return code;
  }
  // The program comes first, the name second. No test starts a service made this way, so a program
  // that merely exists will do.
  uint16_t Add(const std::string& name, const char* program = "/bin/true") {
    return Call("NTShell::AddService( refer object String, refer object String )", {Text(program), Text(name)});
  }

  fs::path Folder;
  std::string Lines;
  std::vector<std::string> Started;
};

// The two-argument form uses the name for both the key and the display name and fills in the rest:
// start type 2 (automatic), error control 1 (normal) and no account. The edit then passes a start
// type alone, and every other value checked must stay as it was.
TEST_F(ServiceMethods, PathAndNameAloneThenOnlyTheStartType) {
  ASSERT_EQ(Add("zk alone"), 0) << Lines;
  EXPECT_EQ(Stored("zk alone", "DisplayName"), "zk alone");
  EXPECT_EQ(Stored("zk alone", "ImagePath"), "/bin/true");
  EXPECT_EQ(Stored("zk alone", "Start"), "2");
  EXPECT_EQ(Stored("zk alone", "Type"), "272");  // 0x110
  EXPECT_EQ(Stored("zk alone", "ErrorControl"), "1");
  EXPECT_EQ(Stored("zk alone", "ObjectName"), "<none>");

  ASSERT_EQ(Call("NTShell::EditService( refer object String, int )", {Text("zk alone"), Variable(3)}), 0) << Lines;
  EXPECT_EQ(Stored("zk alone", "Start"), "3");
  EXPECT_EQ(Stored("zk alone", "Type"), "272");
  EXPECT_EQ(Stored("zk alone", "DisplayName"), "zk alone");
  EXPECT_EQ(Stored("zk alone", "ImagePath"), "/bin/true");

  // An empty service name is the display name; the system account with a
  // password passes neither.
  ASSERT_EQ(Call("NTShell::AddService( refer object String, refer object String, refer object String, int )",
                 {Text("/bin/true"), Text("zk shown"), Text(""), Variable(4)}),
            0)
      << Lines;
  // Found under "zk shown", which was given only as the display name: it became the key as well.
  EXPECT_EQ(Stored("zk shown", "Start"), "4");
  ASSERT_EQ(Call("NTShell::AddService( refer object String, refer object String, refer object String, int, refer "
                 "object String, refer object String, ... )",
                 {Text("/bin/true"), Text("zk system shown"), Text("zk system"), Variable(3), Text("LocalSystem"),
                  Text("not-a-password")}),
            0)
      << Lines;
  // Here the two names differ, so the key is "zk system" and the display name is a value below it.
  EXPECT_EQ(Stored("zk system", "DisplayName"), "zk system shown");
  EXPECT_EQ(Stored("zk system", "Type"), "272");
  // LocalSystem is not written out: the absent value already means the system account.
  EXPECT_EQ(Stored("zk system", "ObjectName"), "<none>");
}

// The system account keeps the type; another account's password is
// checked and, refused, changes nothing and shows in no report or file.
TEST_F(ServiceMethods, AccountsOfAnEdit) {
  ASSERT_EQ(Add("zk account"), 0) << Lines;
  const char* edit = "NTShell::EditService( refer object String, int, refer object String, refer object String )";
  ASSERT_EQ(Call(edit, {Text("zk account"), Variable(3), Text("LocalSystem"), Text("")}), 0) << Lines;
  EXPECT_EQ(Stored("zk account", "Type"), "272");
  EXPECT_EQ(Stored("zk account", "Start"), "3");
  EXPECT_EQ(Stored("zk account", "ObjectName"), "<none>");

  const char password[] = "pw-NtShellSecret-42";
  // The call also asks for start type 2. That the store still says 3 afterwards shows the edit is
  // refused as a whole, not applied in part.
  EXPECT_EQ(Call(edit, {Text("zk account"), Variable(2), Text("zk-no-such-user"), Text(password)}),
            kBase + WINAPI_NTSHELL_ERROR);
  EXPECT_NE(Lines.find("The service did not start due to a logon failure."), std::string::npos) << Lines;
  EXPECT_EQ(Lines.find(password), std::string::npos);
  EXPECT_EQ(Stored("zk account", "Start"), "3");
  EXPECT_EQ(Stored("zk account", "ObjectName"), "<none>");
  // Goes through every regular file below the test's folder, the store and the run folder alike.
  // Each file is gathered whole before the search, so a password lying across two 4096-byte chunks
  // would still be found.
  for (const auto& file : fs::recursive_directory_iterator(Folder)) {
    if (!file.is_regular_file()) continue;
    FILE* in = fopen(file.path().c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string bytes;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, n);
    fclose(in);
    EXPECT_EQ(bytes.find(password), std::string::npos) << file.path();
  }
}

TEST_F(ServiceMethods, DependenciesAndDescription) {
  ASSERT_EQ(Add("zk needs"), 0) << Lines;
  const char* depend = "NTShell::EditServiceDependencies( refer object String, refer object Vector )";
  VarRegister result;
  ASSERT_EQ(Call(depend, {Text("zk needs"), Names({Text("first"), Text("second")})}, &result), 0) << Lines;
  // Both sides are built with explicit lengths, since a comparison by C string would stop after
  // "first". The 14 bytes are 5 + 1 for the first name, 6 + 1 for the second, and one more zero
  // that ends the list.
  EXPECT_EQ(std::string(result.GetVar().GetData(), result.GetVar().GetLen()), std::string("first\0second\0\0", 14));
  EXPECT_EQ(Stored("zk needs", "DependOnService"), std::string("first\0second\0\0", 14));

  // The empty vector clears them and answers one zero byte.
  ASSERT_EQ(Call(depend, {Text("zk needs"), Names({})}, &result), 0) << Lines;
  ASSERT_TRUE(result.GetVar().IsString());
  EXPECT_EQ(std::string(result.GetVar().GetData(), result.GetVar().GetLen()), std::string("\0", 1));
  // An empty list removes the value from the store; it does not leave an empty one behind.
  EXPECT_EQ(Stored("zk needs", "DependOnService"), "<none>");

  const std::string longText(1500, 'd');
  ASSERT_EQ(Call("NTShell::EditServiceDescription( refer object String, refer object String )",
                 {Text("zk needs"), Text(longText)}),
            0)
      << Lines;
  // Of the 1500 characters 1023 are kept, and the call still succeeds: a long description is cut,
  // not refused.
  EXPECT_EQ(Stored("zk needs", "Description"), std::string(1023, 'd'));
}

// More services than the first buffer holds come in several batches, in
// name order, each as its name and display name.
TEST_F(ServiceMethods, ListOverSeveralBatches) {
  std::vector<std::pair<std::string, std::string>> made;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "zk listed " + std::to_string(i);
    const std::string shown = "a display name long enough that few fit in one batch, number " + std::to_string(i);
    ASSERT_EQ(Call("NTShell::AddService( refer object String, refer object String, refer object String, int )",
                   {Text("/bin/true"), Text(shown), Text(name), Variable(3)}),
              0)
        << Lines;
    // Single digits sort the same as text and as numbers, so the order of creation is also the
    // name order that the list is compared with.
    made.emplace_back(name, shown);
  }
  VarRegister result;
  ASSERT_EQ(Call("NTShell::GetServiceList( ... )", {Flag(false)}, &result), 0) << Lines;
  Variable& list = result.GetVar();
  ASSERT_TRUE(list.IsVector());
  // Exactly eight, with no allowance for others, because the store belongs to this test alone.
  ASSERT_EQ(list.GetDim(), 8);
  for (int i = 0; i < 8; ++i) {
    Variable& pair = list.GetArray()[i];
    ASSERT_TRUE(pair.IsVector());
    ASSERT_EQ(pair.GetDim(), 2);
    EXPECT_EQ(std::string(pair.GetArray()[0].GetData()), made[i].first);
    EXPECT_EQ(std::string(pair.GetArray()[1].GetData()), made[i].second);
  }
  ASSERT_EQ(Call("NTShell::GetServiceList( ... )", {Flag(true)}, &result), 0) << Lines;
  // None of the eight was started, so true, which asks for running services only, leaves an empty
  // vector, not an error.
  EXPECT_EQ(result.GetVar().GetDim(), 0);
}

// Each is refused before the manager is opened: the machine that would
// fail to open is never asked.
TEST_F(ServiceMethods, ObligatoryArgumentsBeforeAnythingIsOpened) {
  // Each case has one thing wrong: an empty display or service name, a start type of -1, a number
  // among the dependency names, or an integer where a boolean is required. Where a machine is
  // named it is one that cannot be reached, so opening it first would give the RPC failure and not
  // ERR_WRONG_PARAMETERS.
  const struct {
    const char* signature;
    std::vector<Variable> args;
  } cases[] = {
      {"NTShell::AddService( refer object String, refer object String, refer object String, int, refer object "
       "String, refer object String, ... )",
       {Text("/bin/true"), Text(""), Text("zk x"), Variable(2), Text(""), Text(""), Variable(16), Text("nosuchhost")}},
      {"NTShell::AddService( refer object String, refer object String, refer object String, int )",
       {Text("/bin/true"), Text("zk x"), Text("zk x"), Variable(-1)}},
      {"NTShell::EditService( refer object String, int, refer object String, refer object String, refer object "
       "String, refer object String, refer object String )",
       {Text(""), Variable(3), Text(""), Text(""), Text(""), Text(""), Text("nosuchhost")}},
      {"NTShell::EditServiceDependencies( refer object String, refer object Vector, refer object String )",
       {Text("zk x"), Names({Text("a"), Variable(1)}), Text("nosuchhost")}},
      {"NTShell::RemoveService( refer object String, refer object String )", {Text(""), Text("nosuchhost")}},
      {"NTShell::StartService( refer object String, ... )", {Text("zk x"), Variable(1), Text("nosuchhost")}},
      {"NTShell::StartService( refer object String, ... )", {Text(""), Flag(true), Text("nosuchhost")}},
      {"NTShell::StopService( refer object String, ... )", {Text("zk x"), Variable(0), Text("nosuchhost")}},
      {"NTShell::GetServiceState( refer object String, refer object String )", {Text(""), Text("nosuchhost")}},
      {"NTShell::GetServiceList( ... )", {Variable(1), Text("nosuchhost")}},
  };
  for (const auto& c : cases) {
    // Repeats the steps of Call, which takes an initializer list and cannot be given the vector
    // stored in a case.
    const CFuncDef* record = Record(c.signature);
    ASSERT_NE(record, nullptr) << c.signature;
    std::vector<VarRegister> registers;
    registers.reserve(c.args.size() + 1);
    for (const Variable& arg : c.args) registers.emplace_back(arg);
    registers.emplace_back(Variable());
    VarRegister result;
    // A value no method here would answer; finding 77 afterwards shows that the refusal left the
    // result register alone.
    result.GetVar() = 77;
    record->Handler(result, registers.data(), static_cast<int>(registers.size()), P);
    EXPECT_EQ(Error(), ERR_WRONG_PARAMETERS) << c.signature;
    EXPECT_NE(P->Err.find("NTShell"), std::string::npos) << c.signature << ": " << P->Err;
    EXPECT_EQ(result.GetVar().GetLongNumb(), 77) << c.signature;
    // Without this the next case would start with the previous error pending and could pass on it.
    P->ClearErrorStatus();
    P->ClearOutput();
  }
}

TEST_F(ServiceMethods, SystemFailuresLeaveTheResult) {
  char host[256] = {0};
  // The last byte of the zeroed array is left out of the size, so the name ends in a zero even
  // when it is cut.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  ASSERT_EQ(Add("zk there"), 0) << Lines;
  const char* state = "NTShell::GetServiceState( refer object String, refer object String )";
  // The local machine is given once with leading backslashes and, after the loop, once by its bare
  // name. Both must reach the local store: the first finds no such service, the second finds one.
  const struct {
    const char* what;
    std::string service;
    std::string machine;
    uint16_t code;
    const char* text;
  } cases[] = {
      {"no such service", "zk none", "", kBase + WINAPI_NTSHELL_ERROR,
       "The specified service does not exist as an installed service."},
      {"another machine", "zk there", "nosuchhost", kBase + WINAPI_NTSHELL_ERROR, "The RPC server is unavailable."},
      {"this machine by name", "zk none", std::string("\\\\") + host, kBase + WINAPI_NTSHELL_ERROR,
       "The specified service does not exist as an installed service."},
  };
  for (const auto& c : cases) {
    VarRegister result;
    result.GetVar() = 77;
    EXPECT_EQ(Call(state, {Text(c.service), Text(c.machine)}, &result), c.code) << c.what;
    EXPECT_NE(Lines.find(c.text), std::string::npos) << c.what << ": " << Lines;
    EXPECT_EQ(result.GetVar().GetLongNumb(), 77) << c.what;
  }
  VarRegister result;
  EXPECT_EQ(Call(state, {Text("zk there"), Text(host)}, &result), 0) << Lines;
  // State 1 is SERVICE_STOPPED: the service was added but never started.
  EXPECT_EQ(result.GetVar().GetLongNumb(), 1);

  // An empty program path is the system's to refuse.
  EXPECT_EQ(Add("zk no path", ""), ERR_WRONG_PARAMETERS);
  EXPECT_NE(Lines.find("The parameter is incorrect."), std::string::npos) << Lines;
  EXPECT_EQ(Add("zk there"), kBase + WINAPI_NTSHELL_ERROR);
  EXPECT_NE(Lines.find("The specified service already exists."), std::string::npos) << Lines;
  EXPECT_EQ(Call("NTShell::RemoveService( refer object String )", {Text("zk there")}), 0) << Lines;
  // The service was not running, so the first removal took the entry away at once and the second
  // finds nothing. A running service behaves differently, as the test of the stalled one shows.
  EXPECT_EQ(Call("NTShell::RemoveService( refer object String )", {Text("zk there")}), kBase + WINAPI_NTSHELL_ERROR);
}

TEST_F(ServiceMethods, DatabaseLockedByAnotherProcess) {
  ASSERT_EQ(Add("zk locked"), 0) << Lines;
  // Two pipes keep the processes in step: ready tells the parent that the lock is held, hold keeps
  // the child alive until the parent has finished with it.
  int ready[2], hold[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(hold), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child must close its copy of hold's write end; with that copy open its own read below
    // would never see the end of the pipe.
    close(ready[0]);
    close(hold[1]);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_LOCK);
    // The outcome goes over as one letter, because a failed assertion in the child would not reach
    // the parent's test result.
    const char took = manager && LockServiceDatabase(manager) ? 'L' : 'F';
    if (write(ready[1], &took, 1) != 1) _exit(2);
    char end;
    if (read(hold[0], &end, 1) < 0) {}
    // _exit leaves without running the destructors or the test framework's exit work copied from
    // the parent.
    _exit(0);  // the lock goes with the process
  }
  // With the parent's copy closed, the read below returns 0 if the child dies before writing,
  // where it would otherwise hang.
  close(ready[1]);
  close(hold[0]);
  char took = 0;
  ASSERT_EQ(read(ready[0], &took, 1), 1);
  ASSERT_EQ(took, 'L');

  // The child runs under the same effective user, so that is the name expected as the owner. The
  // duration is 0 because the edit follows the lock directly.
  struct passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  const std::string expected = std::string("Locked by: ") + user->pw_name + ", duration: 0 seconds";
  EXPECT_EQ(Call("NTShell::EditService( refer object String, int )", {Text("zk locked"), Variable(3)}),
            kBase + SERVICE_CONTROL_ERROR);
  EXPECT_NE(Lines.find(expected), std::string::npos) << Lines;
  // The refused edit asked for 3; the store still holds the 2 that Add gave it.
  EXPECT_EQ(Stored("zk locked", "Start"), "2");

  // Closing the last write end makes the child's read return 0, and it exits. Waiting for it
  // before the next edit ensures that the lock has gone.
  close(hold[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(ready[0]);
  EXPECT_EQ(Call("NTShell::EditService( refer object String, int )", {Text("zk locked"), Variable(3)}), 0) << Lines;
  EXPECT_EQ(Stored("zk locked", "Start"), "3");
}

TEST_F(ServiceMethods, AnotherUserIsDeniedTheChange) {
  if (geteuid() != 0) GTEST_SKIP() << "only root starts a child as another user";
  // Giving up root cannot be undone within a process, so the change of user is left to a child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group has to change first: once the user is no longer root, setgid would be refused.
    // Exit code 3 keeps this failure apart from a wrong answer, which gives 1.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const uint16_t code = Add("zk denied");
    _exit(code == kBase + NTSHELL_ACCESS_DENIED_ERROR && Lines.find("Access is denied.") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code to compare, so a normal exit is established first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Looked up by the parent, which as root could read the entry if one had been made.
  EXPECT_EQ(Stored("zk denied", "Start"), "<no service>");
}

// Until the program reports, a start shows as pending at checkpoint 0
// with two seconds to go.
TEST_F(ServiceMethods, StatusBeforeTheProgramReports) {
  ASSERT_EQ(Call("NTShell::AddService( refer object String, refer object String, refer object String, int )",
                 {Text(TEST_SERVICE), Text("zk late"), Text("zk late"), Variable(3)}),
            0)
      << Lines;
  // Entered before the start, so TearDown stops the service even if an assertion below ends the
  // test early.
  Started.push_back("zk late");
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(manager, 0u);
  // Opened with just the rights to start and to query. The system calls are used directly because
  // the first status has to be read at once, before the program has had time to report.
  SC_HANDLE service = OpenServiceA(manager, "zk late", SERVICE_START | SERVICE_QUERY_STATUS);
  ASSERT_NE(service, 0u);
  ASSERT_TRUE(StartServiceA(service, 0, nullptr));
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_START_PENDING);
  EXPECT_EQ(status.dwCheckPoint, 0u);
  EXPECT_EQ(status.dwWaitHint, 2000u);
  // A second start while it is pending is the system's failure.
  EXPECT_EQ(Call("NTShell::StartService( refer object String, ... )", {Text("zk late")}), kBase + WINAPI_NTSHELL_ERROR);
  EXPECT_NE(Lines.find("An instance of the service is already running."), std::string::npos) << Lines;
  // At most 40 rounds of 100 ms, about four seconds. The loop ends on any state other than
  // pending, so the state itself is checked afterwards.
  for (int i = 0; i < 40 && QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_START_PENDING; ++i)
    usleep(100 * 1000);
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

TEST_F(ServiceMethods, StartWithoutWaitingThenMarkedForDeletion) {
  const char* start = "NTShell::StartService( refer object String, ... )";
  ASSERT_EQ(Call("NTShell::AddService( refer object String, refer object String, refer object String, int )",
                 {Text(TEST_SERVICE), Text("zk stalled"), Text("zk stalled"), Variable(3)}),
            0)
      << Lines;
  Started.push_back("zk stalled");
  VarRegister result;
  // False asks the method not to wait for the service to come up.
  ASSERT_EQ(Call(start, {Text("zk stalled"), Flag(false)}, &result), 0) << Lines;
  ASSERT_EQ(result.GetVar().GetType(), ZV_FLOAT);
  // A float in seconds, which agrees with the wait hint of 2000 ms that a service shows before its
  // program reports.
  EXPECT_FLOAT_EQ(result.GetVar().GetFloat(), 2.0f);

  // Removed while it runs: only marked, and a second removal is no
  // failure; the entry goes once the service has stopped.
  const char* remove = "NTShell::RemoveService( refer object String )";
  EXPECT_EQ(Call(remove, {Text("zk stalled")}), 0) << Lines;
  EXPECT_EQ(Stored("zk stalled", "DeleteFlag"), "1");
  EXPECT_EQ(Call(remove, {Text("zk stalled")}), 0) << Lines;
  // No flag is given, so the method waits for the end; 0.0 means that no time remains. The stop
  // also completes the pending removal, which is why the next query finds no service.
  ASSERT_EQ(Call("NTShell::StopService( refer object String, ... )", {Text("zk stalled")}, &result), 0) << Lines;
  EXPECT_FLOAT_EQ(result.GetVar().GetFloat(), 0.0f);
  EXPECT_EQ(Call("NTShell::GetServiceState( refer object String )", {Text("zk stalled")}),
            kBase + WINAPI_NTSHELL_ERROR);
  EXPECT_EQ(Stored("zk stalled", "Start"), "<no service>");
}

// An entry that names another account (its password was checked when it
// was configured) runs as that user when root starts it; root still
// reaches it to query and stop it.
TEST_F(ServiceMethods, AnotherAccountRunsAsItsUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root starts a program as another user";
  ASSERT_EQ(Call("NTShell::AddService( refer object String, refer object String, refer object String, int )",
                 {Text(TEST_SERVICE), Text("zk as nobody"), Text("zk as nobody"), Variable(3)}),
            0)
      << Lines;
  HKEY key = 0;
  // The account is written straight into the store, because going through AddService or
  // EditService would have the password checked.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\zk as nobody", 0, KEY_ALL_ACCESS,
                          &key),
            ERROR_SUCCESS);
  // The size counts the closing zero: eight characters of the account name and one more make 9.
  ASSERT_EQ(RegSetValueExA(key, "ObjectName", 0, REG_SZ, reinterpret_cast<const BYTE*>(".\\nobody"), 9),
            ERROR_SUCCESS);
  RegCloseKey(key);
  Started.push_back("zk as nobody");
  VarRegister result;
  ASSERT_EQ(Call("NTShell::StartService( refer object String, ... )", {Text("zk as nobody")}, &result), 0) << Lines;
  EXPECT_EQ(Call("NTShell::GetServiceState( refer object String )", {Text("zk as nobody")}, &result), 0) << Lines;
  // State 4 is SERVICE_RUNNING; the start above waited for it, as no flag told it otherwise.
  EXPECT_EQ(result.GetVar().GetLongNumb(), 4);
  std::string output;
  // The program's output lies in the run folder under the service name, with each space written as
  // %20. If the file is missing, output stays empty and the comparison below fails.
  if (FILE* file = fopen((Folder / "run" / "zk%20as%20nobody.out").c_str(), "r")) {
    char line[64] = {0};
    if (fgets(line, sizeof line, file)) output = line;
    fclose(file);
  }
  // The program prints the user id it runs under; 65534 shows that it really left root before it
  // started.
  EXPECT_EQ(output, "uid 65534\n");
  ASSERT_EQ(Call("NTShell::StopService( refer object String, ... )", {Text("zk as nobody")}, &result), 0) << Lines;
  EXPECT_EQ(Call("NTShell::GetServiceState( refer object String )", {Text("zk as nobody")}, &result), 0) << Lines;
  // State 1 is SERVICE_STOPPED. The entry remains after the stop, since this service was never
  // marked for removal.
  EXPECT_EQ(result.GetVar().GetLongNumb(), 1);
}

}  // namespace
