// The list of redirection targets: the name hash, the entry layout byte for
// byte, the searches by name and by process, the full list, and a list of
// another size under the name.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <windows.h>

#include "RedirectionFixture.h"
#include "RedirectionTargetList.h"
#include "platform/winmap.h"

namespace {

using RedirectionTargetListTest = RedirectionTest;

// Checks a table of 254 twelve-byte entries that processes share through a named file mapping.
// RawList opens the same mapping as RedirectionTargetList, so a test can plant words for the list
// to read or look at the words the list wrote. Where a list follows it in a test, it also keeps
// the memory alive after that list has closed. The tests go from hash and layout through searching
// to a full table, a mapping of the wrong size and processes registering at once.
uint32_t Window(uint32_t serial) { return 0x40000000u | 1u << 18 | serial; }

// The list's raw words through a mapping of the test's own.
struct RawList {
  HANDLE Mapping = 0;
  uint32_t* Words = nullptr;
  RawList() {
    // 3048 bytes are 254 entries of 12. The call creates the mapping or opens the one already
    // under that name, so it does not matter whether the test or a list comes first.
    Mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3048,
                                 "SocketRedirectionTargetsList");
    if (Mapping) Words = static_cast<uint32_t*>(MapViewOfFile(Mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  }
  ~RawList() {
    if (Words) UnmapViewOfFile(Words);
    if (Mapping) CloseHandle(Mapping);
  }
  uint32_t* Entry(int i) const { return Words + 3 * i; }
};

TEST(RedirectionNameHash, ExactValuesWithoutRegardToCase) {
  struct Case {
    const char* Name;
    uint32_t Hash;
  } cases[] = {
      {"", 0x9e3779b9u},
      // (0x9e3779b9 + 'a') rotated left by 4.
      {"a", 0xe377a1a9u},
      {"A", 0xe377a1a9u},
      // Bytes above 0x7f count unsigned and do not fold.
      {"\xc4", 0xe377a7d9u},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Hash, RedirectionNameHash(c.Name)) << c.Name;
  EXPECT_EQ(RedirectionNameHash("worker"), RedirectionNameHash("WoRKer"));
  EXPECT_NE(RedirectionNameHash("\xc4"), RedirectionNameHash("\xe4"));
}

TEST_F(RedirectionTargetListTest, EntriesAreWindowHashAndProcessAtTwelveBytes) {
  RawList raw;
  ASSERT_NE(nullptr, raw.Words);
  EXPECT_EQ((SIZE_T)3048, ZkViewLength(raw.Words));
  raw.Entry(0)[0] = Window(9);  // taken by someone else
  {
    RedirectionTargetList list;
    ASSERT_TRUE(list.IsOpen());
    ASSERT_TRUE(list.Register(Window(1), "Worker", 4321));
    // Entry 0 is taken, so the registration lands in the next free one.
    EXPECT_EQ(1, list.GetOwnEntry());
    EXPECT_EQ(Window(1), raw.Entry(1)[0]);
    EXPECT_EQ(RedirectionNameHash("worker"), raw.Entry(1)[1]);
    EXPECT_EQ(4321u, raw.Entry(1)[2]);
    // A window listed already is not entered twice.
    RedirectionTargetList again;
    // Register reports success for the duplicate too, but this accessor owns no entry, so entry 1
    // stays with the first list.
    EXPECT_TRUE(again.Register(Window(1), "Worker", 4321));
    EXPECT_EQ(-1, again.GetOwnEntry());
    EXPECT_EQ(0u, raw.Entry(2)[0]);
  }
  // Closing the accessor releases only the window word.
  EXPECT_EQ(0u, raw.Entry(1)[0]);
  EXPECT_EQ(RedirectionNameHash("worker"), raw.Entry(1)[1]);
  EXPECT_EQ(4321u, raw.Entry(1)[2]);
  EXPECT_EQ(Window(9), raw.Entry(0)[0]);
}

TEST_F(RedirectionTargetListTest, SearchesRunInIndexOrderAndSkipTheCallersProcess) {
  RawList raw;
  ASSERT_NE(nullptr, raw.Words);
  struct Entry {
    int Index;
    uint32_t Window, Hash, Process;
  } entries[] = {
      {0, Window(1), RedirectionNameHash("worker"), 100},  // the caller
      {3, Window(2), RedirectionNameHash("worker"), 200},
      {4, 0, RedirectionNameHash("worker"), 300},  // released
      {7, Window(3), RedirectionNameHash("other"), 200},
      {253, Window(4), RedirectionNameHash("WORKER"), 400},
  };
  for (const Entry& e : entries) {
    raw.Entry(e.Index)[0] = e.Window;
    raw.Entry(e.Index)[1] = e.Hash;
    raw.Entry(e.Index)[2] = e.Process;
  }
  RedirectionTargetList list;
  std::vector<int32_t> byName;
  // Traced for caller 100: entry 0 is its own, 4 has no window and 7 has another hash, which
  // leaves 3 and 253. Each search resumes after index i, and -1 ends the loop.
  for (int32_t i = list.FindFirstByName("Worker", 100); i >= 0; i = list.FindNextByName(i, "Worker", 100))
    byName.push_back(i);
  EXPECT_EQ((std::vector<int32_t>{3, 253}), byName);
  EXPECT_EQ(0, list.FindFirstByName("worker", 0));
  std::vector<int32_t> byProcess;
  for (int32_t i = list.FindFirstByProcess(200); i >= 0; i = list.FindNextByProcess(i, 200)) byProcess.push_back(i);
  EXPECT_EQ((std::vector<int32_t>{3, 7}), byProcess);
  // Process 300 stands only in entry 4, whose window word is 0; the process word left behind does
  // not make it a match.
  EXPECT_EQ(-1, list.FindFirstByProcess(300));
  // A searcher frees a dead window's entry only while it still holds that window.
  EXPECT_FALSE(list.Forget(3, Window(5)));
  EXPECT_TRUE(list.Forget(3, Window(2)));
  EXPECT_EQ(0u, raw.Entry(3)[0]);
  EXPECT_EQ(253, list.FindFirstByName("worker", 100));
}

TEST_F(RedirectionTargetListTest, FullListIsReportedAndRegistersNothing) {
  RawList raw;
  ASSERT_NE(nullptr, raw.Words);
  // Only the window words are filled: a non-zero one marks the entry as taken, whatever its hash
  // and process hold.
  for (int i = 0; i < 254; i++) raw.Entry(i)[0] = Window(100 + i);
  RedirectionTargetList list;
  EXPECT_FALSE(list.Register(Window(1), "late", 55));
  EXPECT_EQ(-1, list.GetOwnEntry());
  EXPECT_TRUE(Reported("Register service in list--> Object SocketRedirectionTargetsList, PID #" + Pid())) << P->Err;
  EXPECT_EQ(-1, list.FindFirstByName("late", 0));
}

TEST_F(RedirectionTargetListTest, ListOfAnotherSizeIsNeverUsed) {
  // The handle stays open around the inner scope, so the name already stands for 1024 bytes when
  // the list asks for 3048 (0xbe8).
  HANDLE small = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024,
                                    "SocketRedirectionTargetsList");
  ASSERT_NE((HANDLE)0, small);
  {
    RedirectionTargetList list;
    EXPECT_FALSE(list.IsOpen());
    EXPECT_FALSE(list.Register(Window(1), "x", 1));
    EXPECT_EQ(-1, list.FindFirstByProcess(1));
  }
  EXPECT_TRUE(Reported("MapViewOfFile--> Object SocketRedirectionTargetsList (Size 0xbe8) Acces Error #13, PID #" +
                       Pid()))
      << P->Err;
  CloseHandle(small);
}

TEST_F(RedirectionTargetListTest, ProcessesRegisteringAtOnceNeverShareAnEntry) {
  // 6 x 20 = 120 registrations fit into 254 entries, so a full list cannot lower the count. Two
  // processes writing the same entry would leave fewer than 120 non-zero window words.
  const int kChildren = 6, kEach = 20;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; c++) {
    pid_t pid = fork();
    if (pid == 0) {
      std::vector<std::unique_ptr<RedirectionTargetList>> held;
      for (int k = 0; k < kEach; k++) {
        held.emplace_back(new RedirectionTargetList);
        // The windows run from 1 to 120 without repeats, since one that is already listed would
        // take no entry of its own.
        if (!held.back()->Register(Window(1 + c * kEach + k), "w", (uint32_t)getpid())) _exit(1);
      }
      // Hold the entries until the parent has counted them.
      pause();
      _exit(0);
    }
    children.push_back(pid);
  }
  RawList raw;
  ASSERT_NE(nullptr, raw.Words);
  int taken = 0;
  // Waits up to about 5 s (500 rounds of 10 ms), counting afresh each round.
  for (int attempt = 0; attempt < 500 && taken < kChildren * kEach; attempt++) {
    usleep(10000);
    taken = 0;
    for (int i = 0; i < 254; i++) taken += raw.Entry(i)[0] != 0;
  }
  EXPECT_EQ(kChildren * kEach, taken);
  for (pid_t pid : children) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

}  // namespace
