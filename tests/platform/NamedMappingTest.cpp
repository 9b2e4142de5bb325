// Named memory mappings: shared between handles and processes of one user,
// owner-only whatever the caller asks, gone with their last holder, and
// never joined when someone else's object stands under the name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "NamedShares.h"
#include "platform/winmap.h"
#include "TestFiles.h"

namespace {

// Drives the Windows mapping calls and then looks at the POSIX shared memory objects behind them.
// Each test works under a runtime directory set through the environment, so SetUp() must run
// before the first mapping is made. Create() and View() shorten the Windows calls, ObjectExists()
// asks the system directly whether an object stands under a name, and InChild() supplies a second
// process. Many checks read GetLastError() right after the call, because it tells a new object
// from a joined one.
class NamedMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Folder.Path().empty());
    setenv("ZELK_RUNTIME_DIR", Folder.Path().c_str(), 1);
  }
  void TearDown() override { unsetenv("ZELK_RUNTIME_DIR"); }

  static HANDLE Create(const char* name, DWORD size) {
    // INVALID_HANDLE_VALUE asks for plain memory with no file behind it, and the size goes in the
    // low half of the 64-bit length.
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
  }
  static char* View(HANDLE mapping, DWORD access = FILE_MAP_ALL_ACCESS) {
    // A length of 0 maps the object from the offset to its end.
    return static_cast<char*>(MapViewOfFile(mapping, access, 0, 0, 0));
  }
  // Whether the object behind the name exists, whoever holds it.
  static bool ObjectExists(const char* name) {
    zk::SharedName shared;
    // Translates the name as the library does but opens the object without it, so the check takes
    // no handle that could keep the object alive. A name that cannot be translated counts as
    // absent.
    if (!zk::NameSharedObject(name, &shared)) return false;
    int fd = shm_open(shared.Object.c_str(), O_RDONLY, 0);
    if (fd >= 0) close(fd);
    return fd >= 0;
  }
  // Runs the body in a child process; its exit code.
  template <class Body>
  static int InChild(Body body) {
    pid_t pid = fork();
    // _exit skips destructors and exit handlers, so the child does not clean up the test's folder
    // or repeat the test program's closing work. A result of -1 means that the fork or wait failed
    // or the child did not exit normally.
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  TempFolder Folder;
};

TEST_F(NamedMappingTest, SecondCreateJoinsTheFirstWithItsSize) {
  HANDLE first = Create("p2345678", 10240);
  ASSERT_NE(first, (HANDLE)0);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  char* a = View(first);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ZkViewLength(a), 10240u);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[10239], 0);
  strcpy(a, "written by the first");

  // Asks for 20000 bytes but joins the existing object, so the view below still has 10240. Success
  // with ERROR_ALREADY_EXISTS is how a caller learns this.
  HANDLE second = Create("p2345678", 20000);
  ASSERT_NE(second, (HANDLE)0);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  char* b = View(second);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ZkViewLength(b), 10240u);
  EXPECT_STREQ(b, "written by the first");

  HANDLE opened = OpenFileMappingA(FILE_MAP_READ, FALSE, "p2345678");
  ASSERT_NE(opened, (HANDLE)0);
  // The handle was opened for reading, and a view cannot ask for more than its handle allows.
  EXPECT_EQ(MapViewOfFile(opened, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  char* c = View(opened, FILE_MAP_READ);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c, "written by the first");

  // The length is known for the start address of a view, not for an address inside it.
  EXPECT_EQ(ZkViewLength(a + 1), 0u);
  for (char* view : {a, b, c}) EXPECT_TRUE(UnmapViewOfFile(view));
  for (HANDLE h : {first, second, opened}) EXPECT_TRUE(CloseHandle(h));
}

TEST_F(NamedMappingTest, ThreadsCreatingAtOnceInAFreshFolderMeetInOneObject) {
  const int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<HANDLE> handles(kThreads);
  std::vector<DWORD> errors(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      // Each thread reports in and waits for the others, so that the eight calls to Create() run
      // as close together as possible.
      ready++;
      while (ready < kThreads) std::this_thread::yield();
      handles[t] = Create("together", 4096);
      // The last error belongs to the thread, so it has to be saved here and not after the join.
      errors[t] = GetLastError();
    });
  }
  for (std::thread& t : threads) t.join();
  int created = 0;
  for (int t = 0; t < kThreads; t++) {
    ASSERT_NE(handles[t], (HANDLE)0) << errors[t];
    created += errors[t] == ERROR_SUCCESS;
    EXPECT_TRUE(errors[t] == ERROR_SUCCESS || errors[t] == ERROR_ALREADY_EXISTS) << errors[t];
  }
  // One thread makes the object and the other seven join it; two creators would mean two separate
  // objects under one name.
  EXPECT_EQ(created, 1);
  char* first = View(handles[0]);
  char* last = View(handles[kThreads - 1]);
  first[7] = 'm';
  EXPECT_EQ(last[7], 'm');
  UnmapViewOfFile(first);
  UnmapViewOfFile(last);
  for (HANDLE h : handles) CloseHandle(h);
  EXPECT_FALSE(ObjectExists("together"));
}

TEST_F(NamedMappingTest, NameGoesWithItsLastHandle) {
  HANDLE first = Create("ServiceListShare", 0x18000);
  HANDLE second = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "ServiceListShare");
  ASSERT_NE(first, (HANDLE)0);
  ASSERT_NE(second, (HANDLE)0);
  EXPECT_TRUE(CloseHandle(first));
  // The second handle still holds the object, so closing the creator's handle must not remove the
  // name.
  EXPECT_TRUE(ObjectExists("ServiceListShare"));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_FALSE(ObjectExists("ServiceListShare"));
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "ServiceListShare"), (HANDLE)0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(NamedMappingTest, ObjectIsTheOwnersAloneWhateverTheAttributesSay) {
  // With no umask in force, the 0600 found below must come from the mode the library sets.
  mode_t old = umask(0);
  SECURITY_ATTRIBUTES open = {sizeof open, nullptr, TRUE};
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &open, PAGE_READWRITE, 0, 4096, "wide");
  umask(old);
  ASSERT_NE(mapping, (HANDLE)0);
  zk::SharedName shared;
  ASSERT_TRUE(zk::NameSharedObject("wide", &shared));
  int fd = shm_open(shared.Object.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  struct stat info;
  ASSERT_EQ(fstat(fd, &info), 0);
  close(fd);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, geteuid());
  CloseHandle(mapping);
}

TEST_F(NamedMappingTest, ForeignObjectUnderTheNameIsRefusedAndKept) {
  struct Case {
    bool otherOwner;
    mode_t mode;
  };
  // The first case has proper permissions but another owner. The rest have the right owner but let
  // the group or others in: 0644 for reading, 0660 and 0606 for reading and writing.
  const Case cases[] = {{true, 0600}, {false, 0644}, {false, 0660}, {false, 0606}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "other owner " << c.otherOwner << ", mode " << std::oct << c.mode);
    if (c.otherOwner && geteuid() != 0) continue;  // only root can give an object away
    zk::SharedName shared;
    ASSERT_TRUE(zk::NameSharedObject("planted", &shared));
    int fd = shm_open(shared.Object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    // The mode given to shm_open is cut down by the umask, so the wanted one is set afterwards.
    ASSERT_EQ(fchmod(fd, c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    }
    close(fd);

    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "planted"), (HANDLE)0);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Create("planted", 4096), (HANDLE)0);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(ObjectExists("planted"));
    // The next case creates the same name with O_EXCL and would fail if this object remained.
    shm_unlink(shared.Object.c_str());
  }
}

TEST_F(NamedMappingTest, BadNamesAndSizesAreRefused) {
  struct Case {
    const char* name;
    DWORD size;
    DWORD error;
  };
  // Must live as long as the table, which keeps a pointer to its characters.
  const std::string tooLong(300, 'n');
  const Case cases[] = {
      {"", 4096, ERROR_INVALID_NAME},
      {"a/b", 4096, ERROR_INVALID_NAME},
      {"Local\\b", 4096, ERROR_INVALID_NAME},
      {tooLong.c_str(), 4096, ERROR_INVALID_NAME},
      {nullptr, 4096, ERROR_NOT_SUPPORTED},
      {"sized", 0, ERROR_INVALID_PARAMETER},
      {"sized", 0x80000000u, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(Create(c.name, c.size), (HANDLE)0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Without a name there is nothing to open, so the error differs from the one for creating.
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, nullptr), (HANDLE)0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(NamedMappingTest, AnotherProcessSharesTheBytes) {
  HANDLE mapping = Create("p0000001", 10240);
  ASSERT_NE(mapping, (HANDLE)0);
  char* view = View(mapping);
  ASSERT_NE(view, nullptr);
  strcpy(view, "from the parent");
  // The exit code names the step that failed: 1 for opening or mapping, 2 for wrong contents.
  int code = InChild([] {
    HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "p0000001");
    char* bytes = opened ? View(opened) : nullptr;
    if (!bytes) return 1;
    if (strcmp(bytes, "from the parent") != 0) return 2;
    // Offset 100 lies behind the parent's text, so both strings can be checked on their own.
    strcpy(bytes + 100, "from the child");
    CloseHandle(opened);
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(view + 100, "from the child");
  // The child's close was not the last: the name still finds the bytes.
  EXPECT_TRUE(ObjectExists("p0000001"));
  UnmapViewOfFile(view);
  CloseHandle(mapping);
}

TEST_F(NamedMappingTest, DeadHoldersObjectsAreRemoved) {
  // A child creates two objects and dies holding both.
  ASSERT_EQ(InChild([] {
              HANDLE named = Create("named later", 4096);
              HANDLE never = Create("never named again", 4096);
              if (!named || !never) return 1;
              View(named)[0] = 'x';
              // Ends the process without closing the handles. A POSIX shared memory object
              // outlives its process until it is unlinked, so both names stay behind.
              _exit(0);
            }),
            0);
  EXPECT_TRUE(ObjectExists("named later"));
  EXPECT_TRUE(ObjectExists("never named again"));
  // Asked for by name, the stale one is not found, and it is gone.
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "named later"), (HANDLE)0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(ObjectExists("named later"));
  // This process's first creation in the folder sweeps the other.
  HANDLE fresh = Create("named later", 4096);
  ASSERT_NE(fresh, (HANDLE)0);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // A zero where the child wrote 'x' shows that this is a new object and not the old bytes.
  EXPECT_EQ(View(fresh)[0], 0);
  EXPECT_FALSE(ObjectExists("never named again"));
  CloseHandle(fresh);
}

TEST_F(NamedMappingTest, UnsafeFolderKeepsNamesInsideTheProcess) {
  // Mode 0755 lets other users read and enter the folder. Mappings still work, but their names are
  // then known to this process alone.
  ASSERT_EQ(chmod(Folder.Path().c_str(), 0755), 0);
  HANDLE mapping = Create("private", 4096);
  ASSERT_NE(mapping, (HANDLE)0);
  HANDLE again = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "private");
  EXPECT_NE(again, (HANDLE)0);
  // The child begins as a copy of the parent's memory, yet it must not find the name, because a
  // private mapping is not shared with another process.
  int code = InChild([] {
    HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "private");
    return opened == 0 && GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  CloseHandle(again);
  CloseHandle(mapping);
  EXPECT_FALSE(ObjectExists("private"));
}

}  // namespace
