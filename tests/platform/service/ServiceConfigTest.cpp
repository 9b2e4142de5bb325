// The manager calls that configure, list and lock: the machine names that
// are this one, the access of other users, configurations read in two
// steps, unique display names, the listing in batches with a resume
// position, the database lock across processes, and accounts whose
// password is checked and never kept.
#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/winlibrary.h"
#include "platform/winreg.h"
#include "platform/winsvc.h"

namespace {

namespace fs = std::filesystem;

// Every test works in a temporary folder of its own, with the Windows and run folders below it
// chosen through the environment. Services created by one test are therefore not seen by the next.
class ServiceConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zksvccfg-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    fs::create_directories(Folder / "win");
    setenv("ZELK_WINDIR", (Folder / "win").c_str(), 1);
    setenv("ZELK_SVC_RUNDIR", (Folder / "run").c_str(), 1);
    // Both variables are set before this first call, so that the manager works on the test's
    // folders.
    Manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(Manager, 0u);
  }
  void TearDown() override {
    CloseServiceHandle(Manager);
    unsetenv("ZELK_SVC_RUNDIR");
    // The error code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  SC_HANDLE Create(const char* name, const char* shown, DWORD type = SERVICE_WIN32_OWN_PROCESS,
                   const char* dependencies = nullptr, const char* account = nullptr, const char* password = nullptr) {
    // Returns 0 on refusal, with the reason in GetLastError. The caller closes the handle. Demand
    // start means that creating a service does not run it, so the tests can rely on
    // SERVICE_STOPPED.
    return CreateServiceA(Manager, name, shown, SERVICE_ALL_ACCESS, type, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                          "/bin/true", nullptr, nullptr, dependencies, account, password);
  }
  // Runs the check in a child process as uid 65534; its exit code, 0 when
  // every step held.
  int AsNobody(int (*check)()) {
    const pid_t child = fork();
    if (child == 0) {
      // The group is changed first, because after setuid the process no longer has the right to do
      // it. _exit ends the child without running the test program's exit handlers. Code 100 means
      // that the switch failed and 200, below, that the child did not exit normally; the checks
      // use small step numbers.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
      _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
  }

  fs::path Folder;
  SC_HANDLE Manager = 0;
};

TEST_F(ServiceConfig, ThisMachineByAnyOfItsNames) {
  char host[256] = {0};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string upper = host;
  // toupper is undefined for negative values, hence the detour through unsigned char.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string machine;
    DWORD error;
  } cases[] = {
      {"", 0}, {host, 0}, {std::string("\\\\") + host, 0}, {upper, 0},
      {"nosuchhost", RPC_S_SERVER_UNAVAILABLE}, {"\\\\nosuchhost", RPC_S_SERVER_UNAVAILABLE},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so that an error left by the row before cannot pass for this one's.
    SetLastError(0);
    SC_HANDLE manager = OpenSCManagerA(c.machine.c_str(), nullptr, SC_MANAGER_CONNECT);
    EXPECT_EQ(manager != 0, c.error == 0) << c.machine;
    if (manager) CloseServiceHandle(manager);
    else EXPECT_EQ(GetLastError(), c.error) << c.machine;
  }
  // The second argument names the database, not the machine, and an unknown one has an error of
  // its own.
  EXPECT_EQ(OpenSCManagerA(nullptr, "Elsewhere", SC_MANAGER_CONNECT), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

// Someone who neither is root nor owns the Windows folder connects,
// enumerates and queries, and is refused anything more.
TEST_F(ServiceConfig, OtherUsersOnlyRead) {
  if (geteuid() != 0) GTEST_SKIP() << "only root starts a child as another user";
  SC_HANDLE service = Create("zk readable", "zk readable");
  ASSERT_NE(service, 0u);
  CloseServiceHandle(service);
  // mkdtemp creates the folder with mode 0700, so without this the child could not even reach the
  // files below it.
  chmod(Folder.c_str(), 0755);
  chmod((Folder / "win").c_str(), 0755);
  // The child's run folder is its own, as every user's is.
  fs::create_directories(Folder / "nobody");
  ASSERT_EQ(chown((Folder / "nobody").c_str(), 65534, 65534), 0);
  // Set in the parent before the fork, so the child inherits it.
  setenv("ZELK_SVC_RUNDIR", (Folder / "nobody" / "run").c_str(), 1);
  // The lambda captures nothing and so converts to the plain function pointer AsNobody takes. A
  // failed expectation inside the child would not reach the parent's results, so each step returns
  // its own number instead.
  EXPECT_EQ(AsNobody([]() -> int {
              if (OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE) || GetLastError() != ERROR_ACCESS_DENIED)
                return 1;
              if (OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) return 2;
              // These three rights are what another user may have together; the handle then serves
              // for the refusals and the queries that follow.
              SC_HANDLE manager = OpenSCManagerA(
                  nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS);
              if (!manager) return 3;
              if (LockServiceDatabase(manager) || GetLastError() != ERROR_ACCESS_DENIED) return 4;
              // Starting is refused when the handle is opened, before any start is tried, while
              // the same service opens for queries just below.
              if (OpenServiceA(manager, "zk readable", SERVICE_START) || GetLastError() != ERROR_ACCESS_DENIED) return 5;
              SC_HANDLE service = OpenServiceA(manager, "zk readable", SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
              if (!service) return 6;
              SERVICE_STATUS status;
              if (!QueryServiceStatus(service, &status) || status.dwCurrentState != SERVICE_STOPPED) return 7;
              // The handle is valid but was opened for queries only, so deletion is refused for
              // lack of that right.
              if (DeleteService(service) || GetLastError() != ERROR_ACCESS_DENIED) return 8;
              return 0;
            }),
            0);
  // The owner of a Windows folder has all of its services.
  fs::create_directories(Folder / "own");
  // This child asks for the same full access that was step 2's refusal above; the difference is
  // that it now owns the Windows folder.
  ASSERT_EQ(chown((Folder / "own").c_str(), 65534, 65534), 0);
  setenv("ZELK_WINDIR", (Folder / "own").c_str(), 1);
  EXPECT_EQ(AsNobody([]() -> int {
              SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
              return manager ? 0 : 1;
            }),
            0);
}

TEST_F(ServiceConfig, ConfigurationInTwoStepsAndChangesOfWhatIsNamed) {
  SC_HANDLE other = Create("zk other", "zk other shown");
  ASSERT_NE(other, 0u);
  // "zk third" is never created, so a dependency need not exist when it is named. The literal's
  // own terminator supplies the second zero byte that ends the list.
  SC_HANDLE service = Create("zk config", "zk config shown", SERVICE_WIN32_OWN_PROCESS, "zk other\0zk third\0");
  ASSERT_NE(service, 0u);
  DWORD needed = 0;
  // The first step passes no buffer and learns the size from the failure.
  EXPECT_FALSE(QueryServiceConfigA(service, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The strings lie behind the structure: 10 bytes for the path, 1 for the empty load order group,
  // 18 + 1 for the two dependencies and the zero that closes their list, 12 for the account and 16
  // for the display name, 58 in all.
  ASSERT_EQ(needed, sizeof(QUERY_SERVICE_CONFIGA) + sizeof "/bin/true" + 1 + sizeof "zk other\0zk third" + 1 +
                        sizeof "LocalSystem" + sizeof "zk config shown");
  std::vector<char> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  // One byte too few must be refused as a whole, not answered with a cut-off string.
  EXPECT_FALSE(QueryServiceConfigA(service, config, needed - 1, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(QueryServiceConfigA(service, config, needed, &needed));
  EXPECT_EQ(config->dwServiceType, SERVICE_WIN32_OWN_PROCESS);
  EXPECT_EQ(config->dwStartType, SERVICE_DEMAND_START);
  EXPECT_EQ(config->dwErrorControl, SERVICE_ERROR_NORMAL);
  EXPECT_STREQ(config->lpBinaryPathName, "/bin/true");
  EXPECT_STREQ(config->lpLoadOrderGroup, "");
  // Compared by length, since a string comparison would stop at the zero after the first name. 8 +
  // 1 + 8 + 2 = 19 bytes include both closing zeros.
  EXPECT_EQ(std::string(config->lpDependencies, 19), std::string("zk other\0zk third\0\0", 19));
  EXPECT_STREQ(config->lpServiceStartName, "LocalSystem");
  EXPECT_STREQ(config->lpDisplayName, "zk config shown");

  // Display names are as unique as names, and no driver is a service here.
  const struct {
    const char* what;
    DWORD type;
    const char* shown;
    DWORD error;
  } refused[] = {
      {"another's display name", SERVICE_NO_CHANGE, "zk other shown", ERROR_DUPLICATE_SERVICE_NAME},
      {"another's name", SERVICE_NO_CHANGE, "ZK OTHER", ERROR_DUPLICATE_SERVICE_NAME},
      {"a kernel driver", SERVICE_KERNEL_DRIVER, nullptr, ERROR_INVALID_PARAMETER},
      {"a file system driver", SERVICE_FILE_SYSTEM_DRIVER, nullptr, ERROR_INVALID_PARAMETER},
  };
  // "ZK OTHER" differs from the service's name only in case, so the comparison ignores case and
  // sets display names against service names too. The driver rows pass no display name, which
  // leaves the type as the only reason to refuse.
  for (const auto& r : refused) {
    EXPECT_FALSE(ChangeServiceConfigA(service, r.type, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, r.shown))
        << r.what;
    EXPECT_EQ(GetLastError(), r.error) << r.what;
  }
  EXPECT_EQ(Create("zk driver", "zk driver", SERVICE_ADAPTER), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Create("zk twin", "zk config shown"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DUPLICATE_SERVICE_NAME);

  // Its own display name is no conflict; an empty list clears the
  // dependencies; what is not named stays.
  ASSERT_TRUE(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr, nullptr,
                                   nullptr, "\0", nullptr, nullptr, "zk config shown"));
  // The buffer sized earlier is still large enough, because the only string that changed is the
  // dependency list, and it became shorter.
  ASSERT_TRUE(QueryServiceConfigA(service, config, DWORD(buffer.size()), &needed));
  EXPECT_EQ(config->dwStartType, SERVICE_DISABLED);
  EXPECT_EQ(config->lpDependencies[0], '\0');
  EXPECT_STREQ(config->lpBinaryPathName, "/bin/true");
  EXPECT_EQ(config->dwServiceType, SERVICE_WIN32_OWN_PROCESS);

  // The extended call is found by name where the system's are.
  HMODULE advapi = LoadLibraryA("advapi32.dll");
  ASSERT_NE(advapi, HMODULE(0));
  // GetProcAddress returns an untyped function, so the cast must repeat the exact signature and
  // calling convention.
  auto change2 = reinterpret_cast<BOOL(WINAPI*)(SC_HANDLE, DWORD, LPVOID)>(GetProcAddress(advapi, "ChangeServiceConfig2A"));
  ASSERT_NE(change2, nullptr);
  SERVICE_DESCRIPTIONA description = {const_cast<char*>("what it does")};
  EXPECT_TRUE(change2(service, SERVICE_CONFIG_DESCRIPTION, &description));
  EXPECT_FALSE(change2(service, 2, &description));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  // Freed only after the last call through change2, whose code belongs to the library.
  FreeLibrary(advapi);
  CloseServiceHandle(service);
  CloseServiceHandle(other);
}

TEST_F(ServiceConfig, ListingInBatchesWithAResumePosition) {
  // Created out of order and in mixed case: the listing must sort without regard to case, since
  // plain byte order would put "zk B" first.
  const char* names[] = {"zk e", "zk B", "zk a", "zk d", "zk c"};
  for (const char* name : names) {
    SC_HANDLE service = Create(name, name);
    ASSERT_NE(service, 0u);
    CloseServiceHandle(service);
  }
  // Each entry takes its record and its two names: 36 + 5 + 5 bytes.
  std::vector<char> buffer(100);
  // Two entries take 92 of the 100 bytes and a third would need 138, so five services arrive as 2,
  // 2 and 1.
  auto* entries = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
  std::vector<std::string> listed;
  std::vector<DWORD> batches;
  // The position starts at 0 and is handed back untouched on each call; the call itself moves it
  // on and returns it to 0 at the end.
  DWORD resume = 0, needed = 0, count = 0;
  // The bound ends the test even if the position never advances.
  for (int calls = 0; calls < 10; ++calls) {
    const BOOL done = EnumServicesStatusA(Manager, SERVICE_WIN32, SERVICE_STATE_ALL, entries, DWORD(buffer.size()),
                                          &needed, &count, &resume);
    for (DWORD i = 0; i < count; ++i) {
      // Copied into a string, because the entry's names are overwritten when the next batch fills
      // the same buffer.
      listed.push_back(entries[i].lpServiceName);
      EXPECT_STREQ(entries[i].lpDisplayName, entries[i].lpServiceName);
      EXPECT_EQ(entries[i].ServiceStatus.dwCurrentState, SERVICE_STOPPED);
    }
    batches.push_back(count);
    if (done) break;
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    // The size counts only what is still to come: 3 * 46 = 138 after the first batch, 46 after the
    // second.
    EXPECT_EQ(needed, (5 - listed.size()) * 46);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"zk a", "zk B", "zk c", "zk d", "zk e"}));
  EXPECT_EQ(batches, (std::vector<DWORD>{2, 2, 1}));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(resume, 0u);
  // No matches is a success with a count of 0, not an error.
  EXPECT_TRUE(EnumServicesStatusA(Manager, SERVICE_DRIVER, SERVICE_STATE_ALL, entries, DWORD(buffer.size()), &needed,
                                  &count, &resume));
  EXPECT_EQ(count, 0u);
}

TEST_F(ServiceConfig, DatabaseLockAndItsStatus) {
  // The block is larger than the structure because the owner's name is stored behind it.
  std::vector<char> block(268);
  auto* status = reinterpret_cast<QUERY_SERVICE_LOCK_STATUSA*>(block.data());
  DWORD needed = 0;
  ASSERT_TRUE(QueryServiceLockStatusA(Manager, status, DWORD(block.size()), &needed));
  EXPECT_FALSE(status->fIsLocked);
  EXPECT_STREQ(status->lpLockOwner, "");

  SC_LOCK lock = LockServiceDatabase(Manager);
  ASSERT_NE(lock, 0u);
  // The lock is not recursive: even the manager handle that holds it is refused a second one.
  EXPECT_EQ(LockServiceDatabase(Manager), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DATABASE_LOCKED);
  ASSERT_TRUE(QueryServiceLockStatusA(Manager, status, DWORD(block.size()), &needed));
  EXPECT_TRUE(status->fIsLocked);
  EXPECT_STREQ(status->lpLockOwner, getpwuid(geteuid())->pw_name);
  EXPECT_LE(status->dwLockDuration, 1u);
  // Room for the bare structure is too little once there is an owner; the size wanted adds the
  // name and its terminator.
  EXPECT_FALSE(QueryServiceLockStatusA(Manager, status, sizeof(QUERY_SERVICE_LOCK_STATUSA), &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, sizeof(QUERY_SERVICE_LOCK_STATUSA) + strlen(getpwuid(geteuid())->pw_name) + 1);
  ASSERT_TRUE(UnlockServiceDatabase(lock));
  // The first unlock used up the handle, so a second one fails.
  EXPECT_FALSE(UnlockServiceDatabase(lock));

  // A holder that ends without unlocking frees it all the same.
  const pid_t child = fork();
  // The parent has just unlocked, so the child can take the lock; it then exits while still
  // holding it.
  if (child == 0) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_LOCK);
    _exit(manager && LockServiceDatabase(manager) ? 0 : 1);
  }
  int code = 0;
  ASSERT_EQ(waitpid(child, &code, 0), child);
  ASSERT_TRUE(WIFEXITED(code));
  // Without proof that the child really held the lock, locking again below would show nothing.
  // Waiting first makes sure that the holder is gone.
  ASSERT_EQ(WEXITSTATUS(code), 0);
  lock = LockServiceDatabase(Manager);
  EXPECT_NE(lock, 0u);
  UnlockServiceDatabase(lock);
}

// An account's password is checked once and is nowhere in the store.
TEST_F(ServiceConfig, AccountsAndTheirPasswords) {
  const char password[] = "pw-ZelkSecret-4711";
  // The refusal must come at creation, not at a later start, so no handle is returned.
  EXPECT_EQ(Create("zk account", "zk account", SERVICE_WIN32_OWN_PROCESS, nullptr, "zk-no-such-user", password), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_LOGON_FAILED);
  SC_HANDLE service =
      Create("zk system", "zk system", SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, nullptr,
             ".\\LocalSystem", password);
  ASSERT_NE(service, 0u);
  // A refused account must leave the old one in place, which the query below confirms. That query
  // also shows the stored name without the ".\" prefix it was given.
  EXPECT_FALSE(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr,
                                    nullptr, nullptr, "zk-no-such-user", password, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_LOGON_FAILED);
  std::vector<char> buffer(512);
  DWORD needed = 0;
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  ASSERT_TRUE(QueryServiceConfigA(service, config, DWORD(buffer.size()), &needed));
  EXPECT_STREQ(config->lpServiceStartName, "LocalSystem");
  CloseServiceHandle(service);
  // The search comes last, after the password has passed through a refused creation, an accepted
  // one and a refused change.
  for (const auto& file : fs::directory_iterator(Folder / "win")) {
    std::ifstream in(file.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(password), std::string::npos) << file.path();
  }
}

}  // namespace
