// Handing connections between processes: the redirection window's answers
// in one process, and hand-overs between this test and target processes
// (redirection_peer) that meet it in a runtime folder of the test's own
// (ZELK_PROCESS_WINDOWS=1; each test runs in a process of its own).
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <windows.h>

#include "HandoverBlock.h"
#include "LockProbe.h"
#include "Redirection.h"
#include "RedirectionFixture.h"
#include "RedirectionPeer.h"
#include "RedirectionTargetList.h"

extern char** environ;

namespace {

struct Connection {
  int Client = -1, Served = -1;
  Connection() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener, (sockaddr*)&address, sizeof address) != 0 || ::listen(listener, 1) != 0 ||
        getsockname(listener, (sockaddr*)&address, &size) != 0)
      return;
    Client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(Client, (sockaddr*)&address, sizeof address) != 0) return;
    Served = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
  }
  ~Connection() {
    if (Client >= 0) close(Client);
  }
};

// Writes `out` and reads the answer, which must come within 10 s: a
// hand-over that went wrong leaves nobody to answer.
bool Exchange(int fd, const char* out, const char* expected) {
  const size_t n = strlen(expected);
  if (write(fd, out, strlen(out)) != (ssize_t)strlen(out)) return false;
  std::string got(n, 0);
  size_t have = 0;
  while (have < n) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) return false;
    const ssize_t r = read(fd, &got[have], n - have);
    if (r <= 0) return false;
    have += (size_t)r;
  }
  return got == expected;
}

class RedirectionProcessTest : public RedirectionTest {
 protected:
  void SetUp() override {
    setenv("ZELK_PROCESS_WINDOWS", "1", 1);
    RedirectionTest::SetUp();
    // The source reaches other processes' windows once it has joined the
    // folder with a window of its own, as every host has.
    source_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    ASSERT_NE(0u, source_);
    // A window made earlier in this process, before the folder was chosen,
    // kept its windows to itself: no other process can reach them.
    if ((((uint32_t)source_ >> 18) & 0xFFF) == 0) GTEST_SKIP() << "windows of this process stay in it";
  }
  void TearDown() override {
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    DestroyWindow(source_);
    RedirectionTest::TearDown();
    unsetenv("ZELK_PROCESS_WINDOWS");
  }
  // A target process: the peer program in a mode; its pid once it said "ready".
  pid_t Start(std::vector<std::string> args) {
    args.insert(args.begin(), REDIRECTION_PEER);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      return -1;
    }
    children_.push_back(pid);
    char line[6] = {};
    size_t have = 0;
    while (have < 6) {
      const ssize_t r = read(out[0], line + have, 6 - have);
      if (r <= 0) break;
      have += (size_t)r;
    }
    close(out[0]);
    return have == 6 && memcmp(line, "ready\n", 6) == 0 ? pid : -1;
  }
  int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }

  std::vector<pid_t> children_;
  HWND source_ = 0;
};

TEST(RedirectionWindowName, CutTo32AndLowered) {
  struct Case {
    const char* Given;
    const char* Kept;
  } cases[] = {
      {nullptr, ""},
      {"WORKER", "worker"},
      {"Mixed-Case_9\xc4", "mixed-case_9\xc4"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "abcdefghijklmnopqrstuvwxyz012345"},
  };
  for (const Case& c : cases) {
    char kept[REDIRECTION_NAME_LENGTH + 1];
    RedirectionWindowName(c.Given, kept);
    EXPECT_STREQ(c.Kept, kept);
  }
}

TEST_F(RedirectionTest, WindowAnswersNameProbeAndOfferAsItsStreamDecides) {
  FakeStream target;
  handover::Allow(target, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  RedirectionWindow* window = target.GetRedirectionWindow();
  ASSERT_NE(nullptr, window);
  char className[64] = {}, title[64] = {};
  GetClassNameA(window->GetHandle(), className, sizeof className);
  GetWindowTextA(window->GetHandle(), title, sizeof title);
  EXPECT_STREQ("ZELKSOCKREDIRWINDOW", className);
  EXPECT_STREQ("TCPIPWND", title);
  EXPECT_FALSE(IsWindowVisible(window->GetHandle()));
  ASSERT_NE(nullptr, window->GetRegistration());
  EXPECT_GE(window->GetRegistration()->GetOwnEntry(), 0);

  struct Case {
    const char* Asked;
    LRESULT Answer;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxyz012345", (LRESULT)GetCurrentProcessId()},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", (LRESULT)GetCurrentProcessId()},
      // The long name hashes apart and does not match either.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0},
      {"abcdefghijklmnopqrstuvwxyz01234", 0},
  };
  for (const Case& c : cases) {
    HandoverBlock block;
    ASSERT_TRUE(block.Create());
    ASSERT_TRUE(block.WriteName(c.Asked));
    EXPECT_EQ(c.Answer, SendMessageA(window->GetHandle(), 0x46F, 0, (LPARAM)block.GetIdentifier())) << c.Asked;
    EXPECT_EQ(nullptr, window->GetCurrentBlock());
  }
  EXPECT_EQ(1, SendMessageA(window->GetHandle(), 0x470, 0, 0));
  // A name message naming no block answers 0 and reports the block.
  EXPECT_EQ(0, SendMessageA(window->GetHandle(), 0x46F, 0, 0x0badf00d));
  EXPECT_TRUE(Reported("Object sbadf00d Acces Error #2, PID #" + Pid())) << P->Err;

  // An offer the stream lets pass is declined; the event ran with the block open.
  HandoverBlock offer;
  ASSERT_TRUE(offer.Create());
  bool blockSeen = false;
  target.Offered = [&](FakeStream& s) { blockSeen = s.GetRedirectionWindow()->GetCurrentBlock() != nullptr; };
  EXPECT_EQ(0, SendMessageA(window->GetHandle(), 0x471, 0, (LPARAM)offer.GetIdentifier()));
  EXPECT_TRUE(blockSeen);
  EXPECT_EQ(1, target.Offers);
  EXPECT_EQ(1, target.Refreshed);
  EXPECT_EQ(nullptr, window->GetCurrentBlock());
  // Outside the event there is nothing to take.
  EXPECT_EQ(INVALID_SOCKET, handover::TakeOffered(target));
  FakeStream plain;
  EXPECT_EQ(INVALID_SOCKET, handover::TakeOffered(plain));

  const int32_t entry = window->GetRegistration()->GetOwnEntry();
  handover::Disable(target);
  EXPECT_EQ(nullptr, target.GetRedirectionWindow());
  RedirectionTargetList list;
  EXPECT_EQ(0u, list.GetWindow(entry));
}

TEST_F(RedirectionProcessTest, WorkerTakesALiveConnectionAndTheSourceIsLeftFresh) {
  const pid_t worker = Start({"worker"});
  ASSERT_GT(worker, 0);
  // One process once, whatever the case of the name asked.
  EXPECT_EQ(std::vector<uint32_t>{(uint32_t)worker}, handover::ServingProcesses("Worker"));
  EXPECT_EQ(std::vector<uint32_t>{}, handover::ServingProcesses("nobody"));

  Connection link;
  ASSERT_GE(link.Served, 0);
  FakeStream source(link.Served);
  EXPECT_EQ(0u, handover::ToProcess(source, GetCurrentProcessId()));
  EXPECT_FALSE(source.GaveUp);
  EXPECT_EQ((uint32_t)worker, handover::ToName(source, "Worker"));
  EXPECT_TRUE(source.GaveUp);
  sockaddr_in peer;
  socklen_t size = sizeof peer;
  EXPECT_NE(0, getpeername((int)source.GetHandoverSocket(), (sockaddr*)&peer, &size));
  EXPECT_EQ(ENOTCONN, errno);
  EXPECT_TRUE(Exchange(link.Client, "hello", "world"));
  EXPECT_EQ(0, Wait(worker));
}

TEST_F(RedirectionProcessTest, DecliningTargetLeavesTheConnectionAndByProcessItStaysAliveAfterTheOffer) {
  const pid_t worker = Start({"picky"});
  ASSERT_GT(worker, 0);
  Connection link;
  ASSERT_GE(link.Served, 0);
  FakeStream source(link.Served);
  EXPECT_EQ(0u, handover::ToName(source, "PICKY"));
  EXPECT_FALSE(source.GaveUp);
  // Still this process's: the declined duplicate is closed, nothing else changed.
  ASSERT_EQ(5, write(link.Client, "first", 5));
  char got[5];
  ASSERT_EQ(5, read((int)source.GetHandoverSocket(), got, 5));
  EXPECT_EQ(0, memcmp(got, "first", 5));
  // By process ID the connection is handed over without being shut down.
  EXPECT_EQ((uint32_t)worker, handover::ToProcess(source, (uint32_t)worker));
  EXPECT_TRUE(source.GaveUp);
  EXPECT_TRUE(Exchange(link.Client, "second", "taken"));
  EXPECT_EQ(0, Wait(worker));
}

TEST_F(RedirectionProcessTest, DeadTargetIsReleasedAndAStreamThatAcceptsHandsNothingOver) {
  const pid_t gone = Start({"idle", "gone"});
  ASSERT_GT(gone, 0);
  RedirectionTargetList list;
  const int32_t entry = list.FindFirstByName("gone", 0);
  ASSERT_GE(entry, 0);
  // A stream that allows redirection itself skips the live target.
  Connection link;
  FakeStream source(link.Served);
  handover::Allow(source, "source");
  EXPECT_EQ(0u, handover::ToName(source, "gone"));
  EXPECT_NE(0u, list.GetWindow(entry));
  handover::Disable(source);
  kill(gone, SIGKILL);
  Wait(gone);
  EXPECT_EQ(std::vector<uint32_t>{}, handover::ServingProcesses("gone"));
  EXPECT_NE(0u, list.GetWindow(entry));  // skipped, not released
  EXPECT_EQ(0u, handover::ToName(source, "gone"));
  EXPECT_EQ(0u, list.GetWindow(entry));
  EXPECT_FALSE(source.GaveUp);
}

TEST_F(RedirectionProcessTest, SourceGivesTheGlobalLockUpWhileTheTargetDecides) {
  const pid_t worker = Start({"slow"});
  ASSERT_GT(worker, 0);
  Owner* owner = GetOwner();
  ASSERT_NE(nullptr, owner);
  Connection link;
  ASSERT_GE(link.Served, 0);
  FakeStream source(link.Served);
  const auto start = std::chrono::steady_clock::now();
  std::atomic<int64_t> taken(-1);
  owner->EnterCriticalSection();
  std::thread other([&] {
    ::Sleep(100);
    ::EnterCriticalSection(&GlobalLock::Get());
    taken = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ::LeaveCriticalSection(&GlobalLock::Get());
  });
  const uint32_t to = handover::ToName(source, "slow");
  const int64_t returned =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  owner->LeaveCriticalSection();
  other.join();
  EXPECT_EQ((uint32_t)worker, to);
  // The other thread had the lock while the target still paused.
  EXPECT_GE(returned, 1000);
  EXPECT_GE(taken.load(), 0);
  EXPECT_LT(taken.load(), 700);
  EXPECT_TRUE(Exchange(link.Client, "slow", "late"));
  EXPECT_EQ(0, Wait(worker));
}

}  // namespace
