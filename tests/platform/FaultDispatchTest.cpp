// Access violations offered to vectored handlers: the record they see, pages
// served on first touch from any thread, faults nobody serves ending the
// process with the report line, and handlers that were there before.
//
// The served window here works as a paging client should: a page is filled
// through a second mapping of the same memory file while the window's page
// is still inaccessible, and only then opened, so no thread can see it
// before its bytes.
#include <windows.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <linux/futex.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <regex>
#include <thread>
#include <vector>

namespace {

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// The word a loaded page holds at word index i (nonzero, so a page seen
// before its bytes shows as zeros).
uint32_t Pattern(size_t page, size_t word) { return static_cast<uint32_t>(page * 0x10001u + word + 1); }

enum PageState : int { kAbsent = 0, kLoading = 1, kPresent = 2 };

// A window of pages over a memory file, served by ServeWindow.
struct ServedWindow {
  size_t pages = 0;
  char* window = nullptr;  // the pages the code touches; PROT_NONE until served
  char* alias = nullptr;   // the same memory, always writable: where pages are filled
  int file = -1;
  std::vector<int> state;  // PageState per page (futex words)
  std::vector<int> loads;  // fills per page
  std::atomic<int> faults{0};
  // The last record seen (single-threaded tests read them).
  EXCEPTION_RECORD last;
  bool lastHadContext = false;

  bool Create(size_t count) {
    pages = count;
    file = static_cast<int>(syscall(SYS_memfd_create, "fault-test", 0));
    if (file < 0 || ftruncate(file, static_cast<off_t>(count * kPage)) != 0) return false;
    void* w = mmap(nullptr, count * kPage, PROT_NONE, MAP_SHARED, file, 0);
    void* a = mmap(nullptr, count * kPage, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (w == MAP_FAILED || a == MAP_FAILED) return false;
    window = static_cast<char*>(w);
    alias = static_cast<char*>(a);
    state.assign(count, kAbsent);
    loads.assign(count, 0);
    return true;
  }
  void Destroy() {
    if (window) munmap(window, pages * kPage);
    if (alias) munmap(alias, pages * kPage);
    if (file >= 0) close(file);
    window = alias = nullptr;
    file = -1;
  }
};

ServedWindow* gServed = nullptr;

void Wake(int* word) { syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0); }
void WaitWhile(int* word, int value) {
  while (__atomic_load_n(word, __ATOMIC_ACQUIRE) == value)
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

LONG ServeWindow(EXCEPTION_POINTERS* pointers) {
  ServedWindow* served = gServed;
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (!served || record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  uintptr_t address = record->ExceptionInformation[1];
  uintptr_t start = reinterpret_cast<uintptr_t>(served->window);
  if (address < start || address >= start + served->pages * kPage) return EXCEPTION_CONTINUE_SEARCH;
  served->last = *record;
  served->lastHadContext = pointers->ContextRecord != nullptr;
  served->faults.fetch_add(1);
  size_t page = (address - start) / kPage;
  bool write = record->ExceptionInformation[0] != 0;
  char* target = served->window + page * kPage;
  int* state = &served->state[page];
  int expected = kAbsent;
  if (__atomic_compare_exchange_n(state, &expected, kLoading, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    uint32_t* words = reinterpret_cast<uint32_t*>(served->alias + page * kPage);
    for (size_t i = 0; i < kPage / 4; ++i) words[i] = Pattern(page, i);
    __atomic_fetch_add(&served->loads[page], 1, __ATOMIC_RELAXED);
    if (mprotect(target, kPage, write ? PROT_READ | PROT_WRITE : PROT_READ) != 0) return EXCEPTION_CONTINUE_SEARCH;
    __atomic_store_n(state, kPresent, __ATOMIC_RELEASE);
    Wake(state);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  WaitWhile(state, kLoading);
  // Present already: a write to a page loaded for reading opens it for writing.
  if (write && mprotect(target, kPage, PROT_READ | PROT_WRITE) != 0) return EXCEPTION_CONTINUE_SEARCH;
  return EXCEPTION_CONTINUE_EXECUTION;
}

LONG Decline(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

std::atomic<int> gDeclineCalls{0};
LONG CountAndDecline(EXCEPTION_POINTERS*) {
  gDeclineCalls.fetch_add(1);
  return EXCEPTION_CONTINUE_SEARCH;
}

// A read the optimiser keeps, of any address (null included) without the
// sanitizers' own checks getting there first.
__attribute__((no_sanitize("undefined"), noinline)) uint32_t ReadWord(uintptr_t address) {
  return *reinterpret_cast<volatile uint32_t*>(address);
}
__attribute__((no_sanitize("undefined"), noinline)) void WriteWord(uintptr_t address, uint32_t value) {
  *reinterpret_cast<volatile uint32_t*>(address) = value;
}

class FaultDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(served_.Create(16));
    gServed = &served_;
    handle_ = AddVectoredExceptionHandler(0, ServeWindow);
    ASSERT_NE(nullptr, handle_);
  }
  void TearDown() override {
    EXPECT_EQ(1u, RemoveVectoredExceptionHandler(handle_));
    gServed = nullptr;
    served_.Destroy();
  }
  uintptr_t At(size_t page, size_t offset) const {
    return reinterpret_cast<uintptr_t>(served_.window) + page * kPage + offset;
  }

  ServedWindow served_;
  PVOID handle_ = nullptr;
};

TEST_F(FaultDispatchTest, FirstReadsAndWritesOfEachPageAreServed) {
  EXPECT_EQ(Pattern(0, 2), ReadWord(At(0, 8)));
  EXPECT_EQ(1, served_.faults.load());
  EXPECT_EQ(EXCEPTION_ACCESS_VIOLATION, served_.last.ExceptionCode);
  EXPECT_EQ(0u, served_.last.ExceptionFlags);
  EXPECT_EQ(nullptr, served_.last.ExceptionRecord);
  EXPECT_NE(nullptr, served_.last.ExceptionAddress);
  EXPECT_EQ(2u, served_.last.NumberParameters);
  EXPECT_EQ(0u, served_.last.ExceptionInformation[0]);
  EXPECT_EQ(At(0, 8), served_.last.ExceptionInformation[1]);
  EXPECT_TRUE(served_.lastHadContext);

  WriteWord(At(1, 100), 77);
  EXPECT_EQ(2, served_.faults.load());
  EXPECT_EQ(1u, served_.last.ExceptionInformation[0]);
  EXPECT_EQ(At(1, 100), served_.last.ExceptionInformation[1]);
  EXPECT_EQ(77u, ReadWord(At(1, 100)));
  EXPECT_EQ(Pattern(1, 24), ReadWord(At(1, 96)));  // the rest of the page was loaded

  // Read first, write later: two faults, one load.
  EXPECT_EQ(Pattern(2, 0), ReadWord(At(2, 0)));
  WriteWord(At(2, 4), 5);
  EXPECT_EQ(4, served_.faults.load());
  EXPECT_EQ(1u, served_.last.ExceptionInformation[0]);
  EXPECT_EQ(1, served_.loads[2]);
  // Present pages fault no more.
  ReadWord(At(0, 0));
  WriteWord(At(2, 8), 1);
  ReadWord(At(1, 0));
  EXPECT_EQ(4, served_.faults.load());
}

TEST_F(FaultDispatchTest, HandlersAreAskedInOrderUntilOneResumes) {
  gDeclineCalls = 0;
  PVOID front = AddVectoredExceptionHandler(1, CountAndDecline);
  PVOID back = AddVectoredExceptionHandler(0, CountAndDecline);
  ASSERT_NE(nullptr, front);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(Pattern(3, 0), ReadWord(At(3, 0)));
  // The one in front declined; the window's handler resumed before the one at the back.
  EXPECT_EQ(1, gDeclineCalls.load());
  EXPECT_EQ(1u, RemoveVectoredExceptionHandler(front));
  EXPECT_EQ(0u, RemoveVectoredExceptionHandler(front));
  EXPECT_EQ(1u, RemoveVectoredExceptionHandler(back));
  EXPECT_EQ(Pattern(4, 0), ReadWord(At(4, 0)));
  EXPECT_EQ(1, gDeclineCalls.load());
  EXPECT_EQ(nullptr, AddVectoredExceptionHandler(0, nullptr));
  EXPECT_EQ(0u, RemoveVectoredExceptionHandler(nullptr));
}

// The report line of a fault nobody serves.
const char kReportPattern[] = "Access violation (reading|writing) address 0x[0-9a-f]{8} in thread [0-9]+: not handled";

// The process ends with the signal, after the line. Under AddressSanitizer its
// own handler, which ours hands the fault on to, reports it and aborts: there
// only the line is checked.
#if defined(__SANITIZE_ADDRESS__)
#define EXPECT_FAULT_DEATH(statement, pattern) EXPECT_DEATH(statement, pattern)
#else
#define EXPECT_FAULT_DEATH(statement, pattern) EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGSEGV), pattern)
#endif

TEST_F(FaultDispatchTest, FaultsNobodyServesEndTheProcessWithTheReportLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Outside every window (the window's handler declines), as a write. The
  // death test runs in a fresh process, so the address is one that is the
  // same there: the first page of the address space is never mapped.
  EXPECT_FAULT_DEATH(WriteWord(0x24, 1), "Access violation writing address 0x00000024 in thread [0-9]+: not handled\n");
  // A null pointer.
  EXPECT_FAULT_DEATH(ReadWord(0), "Access violation reading address 0x00000000 in thread [0-9]+: not handled");
  // A window whose only handler declines.
  EXPECT_FAULT_DEATH(
      {
        RemoveVectoredExceptionHandler(handle_);
        AddVectoredExceptionHandler(1, Decline);
        ReadWord(At(5, 0));
      },
      kReportPattern);
  // A window used after it was released.
  EXPECT_FAULT_DEATH(
      {
        uintptr_t address = At(6, 0);
        served_.Destroy();
        ReadWord(address);
      },
      kReportPattern);
}

// A handler installed before ours: it serves a page of its own.
char* gOwnPage = nullptr;
std::atomic<int> gOwnCalls{0};
void OwnHandler(int, siginfo_t* info, void*) {
  gOwnCalls.fetch_add(1);
  char* address = static_cast<char*>(info->si_addr);
  if (address >= gOwnPage && address < gOwnPage + kPage) {
    mprotect(gOwnPage, kPage, PROT_READ | PROT_WRITE);
    return;
  }
  signal(SIGSEGV, SIG_DFL);
}

TEST(FaultDispatchChain, AHandlerInstalledBeforeOursStillGetsItsOwnSignals) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process: nothing of the layer is installed when the own handler is.
  EXPECT_EXIT(
      {
        gOwnPage = static_cast<char*>(mmap(nullptr, kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        struct sigaction own;
        memset(&own, 0, sizeof own);
        own.sa_sigaction = OwnHandler;
        own.sa_flags = SA_SIGINFO;
        sigemptyset(&own.sa_mask);
        sigaction(SIGSEGV, &own, nullptr);
        ServedWindow served;
        if (!served.Create(4)) _exit(10);
        gServed = &served;
        if (!AddVectoredExceptionHandler(0, ServeWindow)) _exit(11);
        uintptr_t window = reinterpret_cast<uintptr_t>(served.window);
        if (ReadWord(window) != Pattern(0, 0)) _exit(12);
        if (gOwnCalls != 0) _exit(13);
        WriteWord(reinterpret_cast<uintptr_t>(gOwnPage), 9);  // its own page: handed to it
        if (gOwnCalls != 1 || ReadWord(reinterpret_cast<uintptr_t>(gOwnPage)) != 9) _exit(14);
        // Ours is still in place after handing a fault on.
        WriteWord(window + kPage, 3);
        if (ReadWord(window + kPage) != 3 || gOwnCalls != 1 || served.faults != 2) _exit(15);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FaultDispatchTest, EightThreadsLoadEachOfTenThousandPagesOnceAndNeverSeeThemEmpty) {
  constexpr size_t kPages = 10000;
  constexpr int kThreads = 8;
  TearDown();
  ASSERT_TRUE(served_.Create(kPages));
  gServed = &served_;
  handle_ = AddVectoredExceptionHandler(0, ServeWindow);

  std::atomic<int> badReads{0};
  std::atomic<uint32_t> writes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<size_t> order(kPages);
      for (size_t i = 0; i < kPages; ++i) order[i] = i;
      std::mt19937 random(1000 + t);
      std::shuffle(order.begin(), order.end(), random);
      for (size_t page : order) {
        size_t word = 1 + random() % (kPage / 4 - 2);
        if (random() & 1) {
          if (ReadWord(At(page, word * 4)) != Pattern(page, word)) badReads.fetch_add(1);
        } else {
          // The last word of a page takes the writes; the others keep the pattern.
          __atomic_fetch_add(reinterpret_cast<uint32_t*>(At(page, kPage - 4)), 1, __ATOMIC_RELAXED);
          writes.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(0, badReads.load());
  uint64_t counted = 0;
  int loadedOnce = 0;
  for (size_t page = 0; page < kPages; ++page) {
    if (served_.loads[page] == 1) ++loadedOnce;
    counted += ReadWord(At(page, kPage - 4)) - Pattern(page, kPage / 4 - 1);
  }
  EXPECT_EQ(static_cast<int>(kPages), loadedOnce);
  EXPECT_EQ(writes.load(), counted);
}

TEST_F(FaultDispatchTest, SystemCallsUseWindowPagesOnlyOnceTheyAreTouched) {
  int pipeEnds[2];
  ASSERT_EQ(0, pipe(pipeEnds));
  char* source = reinterpret_cast<char*>(At(7, 0));
  char* target = reinterpret_cast<char*>(At(8, 16));
  // The kernel does not fault into the process: it refuses the buffer.
  errno = 0;
  EXPECT_EQ(-1, write(pipeEnds[1], source, 64));
  EXPECT_EQ(EFAULT, errno);

  ASSERT_TRUE(ZkRegisterFaultWindow(served_.window, served_.pages * kPage));
  EXPECT_FALSE(ZkRegisterFaultWindow(served_.window + kPage, kPage));  // overlaps
  EXPECT_FALSE(ZkRegisterFaultWindow(served_.window, 0));
  ZkTouchFaultWindows(source, 64, FALSE);
  EXPECT_EQ(64, write(pipeEnds[1], source, 64));
  // Filling a buffer: touched as a write, the page's other bytes stay.
  ZkTouchFaultWindows(target, 64, TRUE);
  EXPECT_EQ(1, served_.loads[8]);
  EXPECT_EQ(64, read(pipeEnds[0], target, 64));
  EXPECT_EQ(0, memcmp(target, served_.alias + 7 * kPage, 64));
  EXPECT_EQ(Pattern(8, 0), ReadWord(At(8, 0)));
  EXPECT_EQ(Pattern(8, 20), ReadWord(At(8, 80)));
  // A buffer outside every window is left alone.
  int faults = served_.faults.load();
  ZkTouchFaultWindows(served_.alias, kPage, TRUE);
  EXPECT_EQ(faults, served_.faults.load());
  EXPECT_TRUE(ZkUnregisterFaultWindow(served_.window));
  EXPECT_FALSE(ZkUnregisterFaultWindow(served_.window));
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
