// The service list: its hash, the entry layout byte for byte, searching by
// service and topic, the full list, and entries taken by compare-and-swap
// by several processes at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "NamedShares.h"
#include "PeerlinkTestSupport.h"
#include "ServiceRegistry.h"
#include "ZelkError.h"
#include "platform/winmap.h"

namespace {

// A window handle as the message layer makes them: slot and serial.
uint32_t Window(uint32_t slot, uint32_t serial) { return 0x40000000u | slot << 18 | serial; }

// The inner RawList gives the tests the list's words without going through ServiceRegistry, so
// they can both check what a registry wrote and plant entries that no registry of theirs made.
class ServiceRegistryTest : public PeerlinkTest {
 protected:
  // The list's raw words, seen through a mapping of the test's own.
  class RawList {
   public:
    RawList() {
      // Creates the named mapping or opens the one already there, so it works before or after the
      // first registry. 0x18000 bytes are 8192 entries of 12 bytes.
      mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x18000, "ServiceListShare");
      if (mapping_) words_ = static_cast<uint32_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    }
    ~RawList() {
      if (words_) UnmapViewOfFile(words_);
      if (mapping_) CloseHandle(mapping_);
    }
    // An entry is three words, so entry 2 starts at word 6. The index is not checked: callers must
    // keep it within 0 to 8191 and test Valid() first.
    uint32_t* Entry(int32_t index) const { return words_ + 3 * index; }
    bool Valid() const { return words_ != nullptr; }

   private:
    HANDLE mapping_ = 0;
    uint32_t* words_ = nullptr;
  };
};

TEST_F(ServiceRegistryTest, HashOfNames) {
  struct Case {
    const char* text;
    uint32_t hash;
  };
  // Null and the empty string share one hash, and ASCII letters hash alike in either case. Bytes
  // above ASCII are hashed as they are, so 0xC0 and 0xE0 differ although they are one letter in
  // two cases.
  const Case cases[] = {
      {"", 0x9E3779B9u},
      {"abc", 0x77A21213u},
      {"ABC", 0x77A21213u},
      {"aBc", 0x77A21213u},
      {"\xC0", 0xE377A799u},  // Cyrillic capital A (code page 1251)
      {"\xE0", 0xE377A999u},  // its small letter: no fold
  };
  for (const Case& c : cases) EXPECT_EQ(ServiceHash(c.text), c.hash) << c.text;
  EXPECT_EQ(ServiceHash(nullptr), 0x9E3779B9u);
}

TEST_F(ServiceRegistryTest, EntryIsWindowThenBothHashes) {
  RawList raw;
  ASSERT_TRUE(raw.Valid());
  // The lowest free entry is taken: 0 and 1 are held by others.
  raw.Entry(0)[0] = Window(1, 1);
  // A nonzero window word alone makes an entry taken; the two hash words of these planted entries
  // stay zero.
  raw.Entry(1)[0] = Window(1, 2);
  {
    // The inner scope matters: its end runs the destructor, which must free entry 2 before the
    // checks further down.
    ServiceRegistry entered(Window(2, 7), "Calc", "Main");
    ASSERT_EQ(entered.GetOwnEntry(), 2);
    EXPECT_EQ(raw.Entry(2)[0], Window(2, 7));
    EXPECT_EQ(raw.Entry(2)[1], ServiceHash("calc"));
    EXPECT_EQ(raw.Entry(2)[2], ServiceHash("main"));
    EXPECT_EQ(entered.GetWindow(2), Window(2, 7));
  }
  // Leaving clears all 12 bytes, hashes included, not just the window word.
  const uint32_t freed[3] = {0, 0, 0};
  EXPECT_EQ(memcmp(raw.Entry(2), freed, 12), 0);
  EXPECT_EQ(raw.Entry(0)[0], Window(1, 1));
  EXPECT_EQ(P->Err, "");
}

TEST_F(ServiceRegistryTest, SearchByServiceAndTopic) {
  // Each registry takes the lowest free entry, so the order of these four declarations fixes the
  // list order that the expected windows below rely on.
  ServiceRegistry a(Window(3, 1), "Calc", "Main");
  ServiceRegistry b(Window(3, 2), "Calc", "Other");
  ServiceRegistry c(Window(3, 3), "Paint", "Main");
  ServiceRegistry d(Window(3, 4), "calc", "main");
  // Built without a window, this one only searches. It never takes an entry, which the last check
  // of the test confirms.
  ServiceRegistry list;
  struct Case {
    const char* service;
    const char* topic;
    std::vector<uint32_t> windows;  // in list order
  };
  // An empty or null topic matches any topic, while a given topic must match along with the
  // service. Window(3, 4) registered in small letters and is still found, because names are
  // compared by their folded hashes.
  const Case cases[] = {
      {"Calc", "Main", {Window(3, 1), Window(3, 4)}},
      {"CALC", "MAIN", {Window(3, 1), Window(3, 4)}},
      {"Calc", "", {Window(3, 1), Window(3, 2), Window(3, 4)}},
      {"Calc", nullptr, {Window(3, 1), Window(3, 2), Window(3, 4)}},
      {"Paint", "Other", {}},
      {"Draw", "", {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::string(t.service) + "/" + (t.topic ? t.topic : "(null)"));
    std::vector<uint32_t> found;
    // FindNext goes on after the index it is given, and a negative index ends the walk, so entry 0
    // is a valid hit.
    for (int32_t i = list.FindFirst(t.service, t.topic); i >= 0; i = list.FindNext(i, t.service, t.topic))
      found.push_back(list.GetWindow(i));
    EXPECT_EQ(found, t.windows);
  }
  EXPECT_EQ(list.GetOwnEntry(), -1);
}

TEST_F(ServiceRegistryTest, CyrillicCaseIsAnotherService) {
  ServiceRegistry server(Window(4, 1), "\xC0\xC1", "t");
  ServiceRegistry list;
  EXPECT_GE(list.FindFirst("\xC0\xC1", "t"), 0);
  // These are the small letters of the same two Cyrillic letters. The hash does not fold them, so
  // the search finds nothing.
  EXPECT_EQ(list.FindFirst("\xE0\xE1", "t"), -1);
}

TEST_F(ServiceRegistryTest, ListedWindowKeepsItsOldEntry) {
  RawList raw;
  ASSERT_TRUE(raw.Valid());
  // Left behind by a dead window of the same handle value.
  raw.Entry(5)[0] = Window(6, 9);
  raw.Entry(5)[1] = ServiceHash("old");
  {
    // The window already stands in entry 5, so the registry takes no entry and owns none. Its
    // destructor therefore has nothing to free, and entry 5 must outlive it unchanged.
    ServiceRegistry again(Window(6, 9), "new", "topic");
    EXPECT_EQ(again.GetOwnEntry(), -1);
  }
  EXPECT_EQ(raw.Entry(5)[0], Window(6, 9));
  EXPECT_EQ(raw.Entry(5)[1], ServiceHash("old"));
  // Entry 0 was free and comes before entry 5, so this shows that the new registry did not settle
  // there and list the window twice.
  EXPECT_EQ(raw.Entry(0)[0], 0u);
}

TEST_F(ServiceRegistryTest, SearcherFreesOnlyTheWindowItSawDead) {
  ServiceRegistry server(Window(7, 1), "svc", "t");
  ServiceRegistry list;
  int32_t entry = list.FindFirst("svc", "t");
  ASSERT_EQ(entry, server.GetOwnEntry());
  // Forget clears an entry only while it still holds the window the caller names. With a different
  // serial it must refuse, or a searcher could free an entry that a new server has since taken.
  EXPECT_FALSE(list.Forget(entry, Window(7, 2)));
  EXPECT_EQ(list.GetWindow(entry), Window(7, 1));
  // The server object is still alive here, so its destructor later meets an entry that is already
  // empty.
  EXPECT_TRUE(list.Forget(entry, Window(7, 1)));
  EXPECT_EQ(list.GetWindow(entry), 0u);
  EXPECT_EQ(list.FindFirst("svc", "t"), -1);
}

TEST_F(ServiceRegistryTest, The8193rdServerGetsNoEntry) {
  RawList raw;
  ASSERT_TRUE(raw.Valid());
  // 8191 servers of other processes, then one of this one.
  for (int32_t i = 0; i < 8191; i++) raw.Entry(i)[0] = Window(8, i + 1);
  // Entries 0 to 8190 are filled, so this server gets the last one, 8191, without an error.
  ServiceRegistry last(Window(9, 1), "last", "t");
  EXPECT_EQ(last.GetOwnEntry(), 8191);
  EXPECT_EQ(P->Err, "");

  // All 8192 entries are now held. The registry reports the failure and is left without an entry,
  // so its service cannot be found.
  ServiceRegistry beyond(Window(9, 2), "beyond", "t");
  EXPECT_EQ(beyond.GetOwnEntry(), -1);
  EXPECT_EQ(Error(), ERR_OUT_OF_MEMORY);
  EXPECT_TRUE(Reported("Register service in list--> Object ServiceListShare, PID #" + Pid())) << P->Err;
  ServiceRegistry list;
  EXPECT_EQ(list.FindFirst("beyond", "t"), -1);
  // The search has to reach the very last entry; the planted ones before it have zero hashes and
  // do not match.
  EXPECT_EQ(list.FindFirst("last", "t"), 8191);
}

TEST_F(ServiceRegistryTest, ListThatIsNotOursIsNeverUsed) {
  struct Case {
    const char* what;
    bool foreign;  // another user's object under the name (root only)
    const char* text;
  };
  const Case cases[] = {
      {"another user's", true, "CreateFileMapping--> Object ServiceListShare Access Error #5, PID #"},
      {"of another size", false, "MapViewOfFile--> Object ServiceListShare Access Error #13, PID #"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Giving the object to another user needs root, so without it this case is passed over and the
    // other still runs.
    if (c.foreign && geteuid() != 0) continue;
    P->ClearOutput();
    zk::SharedName shared;
    ASSERT_TRUE(zk::NameSharedObject("ServiceListShare", &shared));
    HANDLE small = 0;
    if (c.foreign) {
      // The object has the full size, so only its owner can be the ground for refusal. O_EXCL
      // makes the test stop if the name is already in use.
      int fd = shm_open(shared.Object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(ftruncate(fd, 0x18000), 0);
      ASSERT_EQ(fchown(fd, 65534, 65534), 0);
      close(fd);
    } else {
      // The name opens but holds only 100 bytes, so the failure comes at the mapping of the view.
      // The handle stays open until the registry has been tried, which keeps the name in being.
      small = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, "ServiceListShare");
      ASSERT_NE(small, (HANDLE)0);
    }
    {
      ServiceRegistry server(Window(11, 1), "svc", "t");
      EXPECT_FALSE(server.IsOpen());
      EXPECT_EQ(server.GetOwnEntry(), -1);
      EXPECT_EQ(server.FindFirst("svc", "t"), -1);
      EXPECT_EQ(Error(), ERR_OUT_OF_MEMORY);
      EXPECT_TRUE(Reported(c.text + Pid())) << P->Err;
    }
    P->ClearErrorStatus();
    if (small) CloseHandle(small);
    // Without this the next case would meet the foreign object under the same name instead of its
    // own small one.
    if (c.foreign) shm_unlink(shared.Object.c_str());
  }
}

TEST_F(ServiceRegistryTest, ProcessesEnteringTogetherTakeDistinctEntries) {
  const int kProcesses = 4;
  const int kEach = 200;
  // The children wait for one byte each, so they all scan from entry 0 at
  // the same moment, and hold their entries until the parent has looked.
  int start[2], entered[2], finish[2];
  ASSERT_EQ(pipe(start), 0);
  ASSERT_EQ(pipe(entered), 0);
  ASSERT_EQ(pipe(finish), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kProcesses; c++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      char go;
      if (read(start[0], &go, 1) != 1) _exit(1);
      // Holding the registries keeps their destructors from freeing the entries before the parent
      // has read the list.
      std::vector<std::unique_ptr<ServiceRegistry>> held;
      int owned = 0;
      for (int k = 0; k < kEach; k++) {
        std::string service = "svc" + std::to_string(c);
        // The slot carries the child's number and the serial its turn, so every window is distinct
        // and can be traced back to its child.
        held.push_back(std::make_unique<ServiceRegistry>(Window(10 + c, k + 1), service.c_str(), "t"));
        owned += held.back()->GetOwnEntry() >= 0;
      }
      char done = owned == kEach ? 'y' : 'n';
      if (write(entered[1], &done, 1) != 1 || read(finish[0], &go, 1) != 1) _exit(1);
      // _exit runs no destructors and none of the test program's exit work, which belongs to the
      // parent.
      _exit(0);
    }
    children.push_back(pid);
  }
  // One letter per child: this literal and the "ffff" below must have at least kProcesses letters
  // if that number is raised.
  ASSERT_EQ(write(start[1], "gggg", kProcesses), kProcesses);
  std::string answers;
  for (int c = 0; c < kProcesses; c++) {
    char done = 0;
    ASSERT_EQ(read(entered[0], &done, 1), 1);
    answers += done;
  }
  EXPECT_EQ(answers, std::string(kProcesses, 'y'));

  // Every window holds exactly one entry, with its own service's hash.
  RawList raw;
  ASSERT_TRUE(raw.Valid());
  std::set<uint32_t> windows;
  int used = 0;
  for (int32_t i = 0; i < ServiceRegistry::ENTRY_COUNT; i++) {
    uint32_t window = raw.Entry(i)[0];
    if (!window) continue;
    used++;
    windows.insert(window);
    // Undoes Window(): slot 12 gives process 2, and the mask drops the 0x40000000 bit. A slot
    // below 10 wraps to a huge number, which the next line catches.
    uint32_t process = ((window >> 18) & 0xFFF) - 10;
    ASSERT_LT(process, (uint32_t)kProcesses);
    EXPECT_EQ(raw.Entry(i)[1], ServiceHash(("svc" + std::to_string(process)).c_str()));
    EXPECT_EQ(raw.Entry(i)[2], ServiceHash("t"));
  }
  EXPECT_EQ(used, kProcesses * kEach);
  // Both counts must be 800. Fewer used entries would mean a lost one, and fewer distinct windows
  // a window listed twice.
  EXPECT_EQ(windows.size(), (size_t)(kProcesses * kEach));

  ASSERT_EQ(write(finish[1], "ffff", kProcesses), kProcesses);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int fd : {start[0], start[1], entered[0], entered[1], finish[0], finish[1]}) close(fd);
}

}  // namespace
