// Windows of other processes: this test program and one or two window_peer
// processes meet in a runtime folder of the test's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FreshProcess.h"
#include "WindowPeerMessages.h"
#include "win/ProcessFrames.h"

// Tests windows reached across processes: a handle carries the slot of its owner, and frames
// travel over a Unix socket named after that slot in gFolder. SetUp must choose the folder before
// the first window is made; peers inherit it through the environment and so meet this process
// there. Peer starts a window_peer and learns its window from the line it prints, and Child kills
// and reaps the process at the end. RawLink writes hand-made bytes to a real peer, while
// FakeListener plays a slot's owner against the layer's sending side.
extern char** environ;

namespace {

using namespace zk::win;

// Bits 18 to 29 hold the slot, the 18 bits below it the serial, and the top two bits are 01 in the
// handles tested here. For example 0x7E800001 shifted right by 18 is 0x1FA0, and the mask leaves
// 0xFA0, slot 4000.
uint32_t SlotOf(HWND hwnd) { return ((uint32_t)hwnd >> 18) & 0xFFF; }

// A child process whose standard output the test reads line by line.
class Child {
 public:
  // extra: VAR=value entries placed before the inherited environment; err:
  // a file for its error output.
  explicit Child(std::vector<std::string> args, std::vector<std::string> extra = {}, const char* err = nullptr) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of this child and of children started later. The copy
    // made on descriptor 1 by the dup2 action loses the flag and survives the exec.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (err) posix_spawn_file_actions_addopen(&actions, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> env;
    // A lookup that scans from the front finds these entries first. The test of the open folder
    // relies on it to override the ZELK_RUNTIME_DIR that SetUp put into this environment.
    for (std::string& entry : extra) env.push_back(&entry[0]);
    for (char** entry = environ; *entry; ++entry) env.push_back(*entry);
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    // No PATH search takes place, so args[0] must be a path. On failure pid_ becomes 0, and the
    // destructor then sends no signal; kill with 0 would hit the whole process group of the test.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // With this copy closed the child holds the write end alone, so its death shows up as end of
    // file in Line instead of a wait for the full time.
    close(out[1]);
    fd_ = out[0];
  }
  ~Child() {
    if (pid_ > 0) {
      // SIGKILL also ends a process that StopProcess left stopped, so a test that fails halfway
      // leaves no peer behind. The waitpid makes the death complete before the destructor returns.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  // The next line, or "" when none comes within the time.
  std::string Line(int ms = 5000) {
    // One deadline covers the whole line, however many reads it takes. A read may bring more than
    // one line; the rest stays in buffer_ for the next call. End of file gives "" at once, and an
    // unfinished last line is not returned.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p = {fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, (int)left.count()) != 1) return "";
      char chunk[256];
      ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, (size_t)n);
    }
  }
  // The exit code, or -1 when it does not end within the time.
  int Wait(int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // The process is reaped here, so its number may be given to another one; clearing pid_
        // keeps the destructor from killing that.
        pid_ = 0;
        // An end by a signal answers 128, whichever signal it was, so it differs from the exit
        // codes 0 and 3 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  pid_t pid_ = 0;
  int fd_ = -1;
  std::string buffer_;
};

struct Peer {
  Child Process;
  HWND Window = 0;
  DWORD Thread = 0;
  DWORD Pid = 0;
  explicit Peer(const char* title, std::vector<std::string> extra = {}, const char* err = nullptr)
      : Process({WINDOW_PEER, "serve", title}, extra, err) {
    unsigned window = 0, thread = 0, pid = 0;
    // All three numbers must be read, otherwise Window stays 0. The tests therefore assert on
    // Window before they use a peer. Waiting for this line also means that the peer's window
    // exists when the constructor returns.
    if (sscanf(Process.Line().c_str(), "ready %u %u %u", &window, &thread, &pid) == 3) {
      Window = window;
      Thread = thread;
      Pid = pid;
    }
  }
};

// Stops a process and waits until every thread of it has stopped: the stop
// reaches the threads one after the other, and one not yet stopped could
// still answer.
void StopProcess(DWORD pid) {
  kill((pid_t)pid, SIGSTOP);
  // Gives up silently after 200 rounds of 10 ms, about two seconds. A round counts as done when no
  // thread was seen in another state; a thread that ended between the listing and the open is
  // passed over.
  for (int tries = 0; tries < 200; ++tries) {
    bool all = true;
    char folder[64];
    snprintf(folder, sizeof folder, "/proc/%u/task", (unsigned)pid);
    if (DIR* tasks = opendir(folder)) {
      while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        const std::string path = std::string(folder) + "/" + task->d_name + "/stat";
        char text[256] = {};
        FILE* file = fopen(path.c_str(), "r");
        if (!file) continue;
        fread(text, 1, sizeof text - 1, file);
        fclose(file);
        // The thread's name stands in parentheses and may itself hold blanks or a ')', so the
        // state is looked for after the last one: "123 (window_peer) T 1" gives 'T', stopped.
        const char* state = strrchr(text, ')');
        all = all && state && state[1] == ' ' && state[2] == 'T';
      }
      closedir(tasks);
    }
    if (all) return;
    usleep(10000);
  }
}

// Empty until the first SetUp that is not skipped; from then on it stays the same for the process.
// It must be defined before gFolderRemoval: objects of one file are destroyed in reverse order,
// and that destructor still reads it.
std::string gFolder;

// The folder goes, with the slots and sockets left in it, when the program ends.
struct FolderRemoval {
  ~FolderRemoval() {
    // FTW_DEPTH visits the contents before their folder, which remove needs because it takes only
    // empty folders. FTW_PHYS keeps the walk from following links out of the tree.
    if (!gFolder.empty())
      nftw(gFolder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
           FTW_DEPTH | FTW_PHYS);
  }
} gFolderRemoval;

LRESULT CALLBACK OwnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Answers the send a peer makes back to this process while this one waits: 21 gives 42, the last
  // digits of the 1042 that AWaitingSenderServesTheSendsThatReachIt expects.
  if (message == kPeerCalledBack) return lParam * 2;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class ProcessWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is chosen once per process, when its first window is made:
    // after other cases of the program made windows, it is fixed already.
    if (!zktest::RunsInFreshProcess()) GTEST_SKIP() << "ran in a fresh copy of the program";
    // mkdtemp makes the folder with mode 0700, unlike the 0755 that the test of the open folder
    // sets. The variable has to be set before the first CreateWindowExA below, and peers started
    // later inherit it.
    if (gFolder.empty()) {
      char path[] = "/tmp/zelk-windows-XXXXXX";
      ASSERT_NE(nullptr, mkdtemp(path));
      gFolder = path;
      setenv("ZELK_RUNTIME_DIR", path, 1);
      unsetenv("ZELK_PROCESS_WINDOWS");
    }
    WNDCLASSA type = {};
    type.lpfnWndProc = OwnProc;
    type.lpszClassName = "OwnWindow";
    RegisterClassA(&type);
    own_ = CreateWindowExA(0, "OwnWindow", "own", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(0u, own_);
    // Slot 0 means that the windows of this process cannot be reached from others, so the tests
    // would have nothing to meet.
    if (SlotOf(own_) == 0) GTEST_SKIP() << "windows of this process were made before the test chose its folder";
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when no window may have been made.
    if (own_) DestroyWindow(own_);
  }
  HWND own_ = 0;
};

TEST_F(ProcessWindowsTest, HandlesCarryTheSlotOfTheirProcess) {
  // Held by pointer so that this peer can be ended in the middle of the test while b lives on.
  auto a = std::make_unique<Peer>("peer a");
  Peer b("peer b");
  ASSERT_NE(0u, a->Window);
  ASSERT_NE(0u, b.Window);
  for (HWND hwnd : {own_, a->Window, b.Window}) {
    EXPECT_EQ(0x40000000u, hwnd & 0xC0000000u) << std::hex << hwnd;
    EXPECT_NE(0u, SlotOf(hwnd));
  }
  EXPECT_NE(SlotOf(own_), SlotOf(a->Window));
  EXPECT_NE(SlotOf(a->Window), SlotOf(b.Window));
  // A dead owner's slot frees itself; the next owner goes on with the
  // serials, so the dead window's handle names nothing.
  const HWND dead = a->Window;
  // Returns after the process has been killed and reaped, so the slot is without an owner when
  // peer c starts and looks for one.
  a.reset();
  Peer c("peer c");
  EXPECT_EQ(SlotOf(dead), SlotOf(c.Window));
  EXPECT_NE(dead, c.Window);
  EXPECT_FALSE(IsWindow(dead));
  EXPECT_TRUE(IsWindow(c.Window));
}

TEST_F(ProcessWindowsTest, WithoutASafeFolderWindowsStayInTheirProcess) {
  char path[] = "/tmp/zelk-open-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(path));
  // Opens the folder to other users for reading; mkdtemp had made it 0700.
  chmod(path, 0755);
  // The error file lies beside the folder, not in it, so that the folder can be empty for the
  // rmdir at the end.
  const std::string err = std::string(path) + ".err";
  {
    Peer peer("peer open", {std::string("ZELK_RUNTIME_DIR=") + path}, err.c_str());
    ASSERT_NE(0u, peer.Window);
    // The mask takes the two top bits and the slot together: a handle such as 0x40000001 leaves
    // 0x40000000, which means slot 0.
    EXPECT_EQ(0x40000000u, peer.Window & 0xFFFC0000u) << "slot 0";
    EXPECT_FALSE(IsWindow(peer.Window));
  }
  FILE* file = fopen(err.c_str(), "r");
  ASSERT_NE(nullptr, file);
  char text[512] = {};
  fread(text, 1, sizeof text - 1, file);
  fclose(file);
  EXPECT_STREQ("zelk: the windows of this process are not reached from other processes: the runtime folder is not safe\n",
               text);
  unlink(err.c_str());
  rmdir(path);
}

TEST_F(ProcessWindowsTest, QueriesAnswerForTheOtherProcess) {
  Peer peer("peer a");
  ASSERT_NE(0u, peer.Window);
  EXPECT_TRUE(IsWindow(peer.Window));
  char name[256] = {};
  // The answer counts characters without the closing zero: 10 for "PeerWindow". The buffer of 5
  // below therefore holds 4 of them and the zero.
  EXPECT_EQ(10, GetClassNameA(peer.Window, name, sizeof name));
  EXPECT_STREQ("PeerWindow", name);
  char cut[5] = {};
  EXPECT_EQ(4, GetClassNameA(peer.Window, cut, sizeof cut));
  EXPECT_STREQ("Peer", cut);
  DWORD pid = 0;
  EXPECT_EQ(peer.Thread, GetWindowThreadProcessId(peer.Window, &pid));
  EXPECT_EQ(peer.Pid, pid);

  EXPECT_EQ(peer.Window, FindWindowA("PeerWindow", "peer a"));
  EXPECT_EQ(peer.Window, FindWindowA(nullptr, "peer a"));
  EXPECT_EQ(own_, FindWindowA(nullptr, "own")) << "the own process first";
  EXPECT_EQ(0u, FindWindowA("PeerWindow", "peer b"));

  std::vector<HWND> seen;
  // A lambda without captures converts to the plain callback, so the list travels through the
  // LPARAM.
  EnumWindows([](HWND hwnd, LPARAM list) -> BOOL {
    ((std::vector<HWND>*)list)->push_back(hwnd);
    return TRUE;
  }, (LPARAM)&seen);
  // Counts just the two known windows, as the enumeration may name others too. The comparison of
  // positions after it checks that the own process is listed before the peer.
  ASSERT_EQ(2u, std::count_if(seen.begin(), seen.end(), [&](HWND h) { return h == own_ || h == peer.Window; }));
  EXPECT_LT(std::find(seen.begin(), seen.end(), own_), std::find(seen.begin(), seen.end(), peer.Window));

  // A handle of the slot that names no window, and one of a slot nobody holds.
  EXPECT_FALSE(IsWindow(peer.Window + 1));
  // The handle is built by hand from the 01 mark, slot 4000 and serial 1.
  EXPECT_FALSE(IsWindow(0x40000000u | 4000u << 18 | 1u));
  EXPECT_EQ(0, GetClassNameA(peer.Window + 1, name, sizeof name));
  EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, GetLastError());
}

TEST_F(ProcessWindowsTest, SendsAndPostsCarryTwoNumbers) {
  Peer peer("peer a");
  ASSERT_NE(0u, peer.Window);
  // The peer adds the two numbers: 1 and -3 show that the sign survives the crossing, and
  // 0xFFFFFFFF plus 1 gives 0 because the sum wraps at 32 bits.
  struct Case {
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Answer;
  } cases[] = {
      {kPeerAdd, 2, 3, 5},
      {kPeerAdd, 1, -3, -2},
      {kPeerAdd, 0xFFFFFFFFu, 1, 0},
      {kPeerReplyEarly, 0, 0, 77},  // ReplyMessage's answer, not the procedure's
      {kPeerInSend, 0, 0, 1},
      {WM_NULL, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared first, so that the check below shows that a successful send leaves no error behind.
    SetLastError(0);
    EXPECT_EQ(c.Answer, SendMessageA(peer.Window, c.Message, c.WParam, c.LParam)) << c.Message;
    EXPECT_EQ(0u, GetLastError()) << c.Message;
  }
  EXPECT_TRUE(PostMessageA(peer.Window, kPeerPostedLine, 7, -8));
  // 1033 is the number of kPeerPostedLine. A post has no answer, so the line printed by the peer
  // is the proof that it arrived with both numbers.
  EXPECT_EQ("posted 1033 7 -8", peer.Process.Line());
}

TEST_F(ProcessWindowsTest, SystemMessagesStayInTheirProcess) {
  Peer peer("peer a");
  ASSERT_NE(0u, peer.Window);
  // WM_USER - 1, or 1023, is the last number below the range for private messages, which tests the
  // edge of the refusal.
  for (UINT message : {WM_SETTEXT, WM_GETTEXT, WM_DESTROY, WM_QUIT, WM_TIMER, WM_KEYDOWN, WM_USER - 1}) {
    SetLastError(0);
    EXPECT_EQ(0, SendMessageA(peer.Window, message, 0, 0)) << message;
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError()) << message;
    EXPECT_FALSE(PostMessageA(peer.Window, message, 0, 0)) << message;
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError()) << message;
  }
  EXPECT_TRUE(IsWindow(peer.Window));
  // WM_CLOSE does cross: the window destroys itself and its loop ends.
  EXPECT_TRUE(PostMessageA(peer.Window, WM_CLOSE, 0, 0));
  EXPECT_EQ("closed", peer.Process.Line());
  // The exit code shows that the peer left its loop by itself; the checks after it need the
  // process gone.
  EXPECT_EQ(0, peer.Process.Wait(5000));
  EXPECT_FALSE(IsWindow(peer.Window));
  EXPECT_FALSE(PostMessageA(peer.Window, kPeerPostedLine, 0, 0));
  EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, GetLastError());
}

TEST_F(ProcessWindowsTest, AWaitingSenderServesTheSendsThatReachIt) {
  Peer peer("peer a");
  ASSERT_NE(0u, peer.Window);
  // Both threads send at once here: the peer answers after its own send to own_ has returned, so
  // this thread must run OwnProc while it waits or neither would go on.
  EXPECT_EQ(1042, SendMessageA(peer.Window, kPeerCallBack, own_, 21));
  // With SMTO_BLOCK the waiting thread serves nothing: the peer's send back
  // waits until this one has given up.
  struct Case {
    UINT Flags;
    LRESULT Result;
    DWORD_PTR Answer;
    DWORD Error;
  } cases[] = {{SMTO_NORMAL, 1, 1042, 0}, {SMTO_BLOCK, 0, 0, ERROR_TIMEOUT}};
  for (const Case& c : cases) {
    DWORD_PTR answer = 0;
    SetLastError(0);
    EXPECT_EQ(c.Result, SendMessageTimeoutA(peer.Window, kPeerCallBack, own_, 21, c.Flags, 500, &answer)) << c.Flags;
    EXPECT_EQ(c.Answer, answer) << c.Flags;
    EXPECT_EQ(c.Error, GetLastError()) << c.Flags;
  }
  // The timed-out one is still answered (late) once this thread serves again.
  MSG msg;
  // Looking at the queue also delivers waiting sends from outside. This one frees the peer from
  // its send back to own_, so that it can take the kPeerAdd that follows.
  PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(5, SendMessageA(peer.Window, kPeerAdd, 2, 3));
}

TEST_F(ProcessWindowsTest, ASilentPeerTimesASendOut) {
  Peer peer("peer a");
  ASSERT_NE(0u, peer.Window);
  DWORD_PTR answer = 99;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, SendMessageTimeoutA(peer.Window, kPeerSleep, 0, 2000, SMTO_BLOCK, 200, &answer));
  EXPECT_EQ((DWORD)ERROR_TIMEOUT, GetLastError());
  // The bound leaves a slow machine room above the 200 ms timeout, yet stays below the 2000 handed
  // to the peer. The 99 checked next shows that a timeout leaves the answer variable alone.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(99u, answer);
}

TEST_F(ProcessWindowsTest, AStoppedProcessTimesSendsOutWhetherReachedOrNot) {
  Peer reached("peer a"), fresh("peer b");
  ASSERT_NE(0u, reached.Window);
  ASSERT_NE(0u, fresh.Window);
  // This send sets up the connection to the first peer before it is stopped. The second one has
  // not been sent anything, so the loop below covers both a known connection and one still to be
  // made.
  ASSERT_EQ(5, SendMessageA(reached.Window, kPeerAdd, 2, 3));
  StopProcess(reached.Pid);
  StopProcess(fresh.Pid);
  for (HWND window : {reached.Window, fresh.Window}) {
    DWORD_PTR answer = 99;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, SendMessageTimeoutA(window, kPeerAdd, 2, 3, SMTO_NORMAL, 300, &answer));
    EXPECT_EQ((DWORD)ERROR_TIMEOUT, GetLastError());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  }
  kill((pid_t)reached.Pid, SIGCONT);
  kill((pid_t)fresh.Pid, SIGCONT);
  // The peer that timed out before its first send must be usable again once it runs.
  EXPECT_EQ(5, SendMessageA(fresh.Window, kPeerAdd, 2, 3));
}

TEST_F(ProcessWindowsTest, SearchesPassAStoppedProcessByAfterItKeptThemWaiting) {
  Peer stopped("peer a"), other("peer b");
  ASSERT_NE(0u, stopped.Window);
  ASSERT_NE(0u, other.Window);
  StopProcess(stopped.Pid);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(other.Window, FindWindowA("PeerWindow", "peer b"));
  auto first = std::chrono::steady_clock::now() - start;
  // The second search may take at most a second, so the layer must remember that the process was
  // silent and not wait for it again. While it is passed by, its own window is not found either.
  EXPECT_GE(first, std::chrono::milliseconds(4500)) << "the first search waits for its hello";
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(other.Window, FindWindowA("PeerWindow", "peer b"));
  EXPECT_EQ(0u, FindWindowA("PeerWindow", "peer a"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  kill((pid_t)stopped.Pid, SIGCONT);
  EXPECT_TRUE(IsWindow(stopped.Window)) << "asked by handle, it is asked again";
}

TEST_F(ProcessWindowsTest, ADyingWindowOrProcessReleasesItsSenders) {
  Peer peer("peer a");
  ASSERT_NE(0u, peer.Window);
  // The window goes while the send waits in its queue.
  ASSERT_TRUE(PostMessageA(peer.Window, kPeerDestroySoon, 0, 300));
  // Without this wait the next send could reach the peer before it took the post, and would be
  // answered with 5 instead of being caught by the window's end.
  ASSERT_EQ("posted 1035 0 300", peer.Process.Line()) << "the peer is taking it";
  EXPECT_EQ(0, SendMessageA(peer.Window, kPeerAdd, 2, 3));
  EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, GetLastError());

  Peer second("peer b");
  ASSERT_NE(0u, second.Window);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, SendMessageA(second.Window, kPeerExit, 0, 0));
  EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, GetLastError());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  // 3 is the peer's own exit code for kPeerExit; a crash by a signal would give 128.
  EXPECT_EQ(3, second.Process.Wait(2000));
  EXPECT_FALSE(IsWindow(second.Window));
}

// Raw frames against the peer's socket, as a process of the same user that
// does not use the layer would write them.
class RawLink {
 public:
  explicit RawLink(HWND peer) {
    char path[64];
    // The number has four digits with leading zeros: slot 7 gives /s0007.sock, slot 4000 gives
    // /s4000.sock.
    snprintf(path, sizeof path, "/s%04u.sock", SlotOf(peer));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s%s", gFolder.c_str(), path);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd_, (sockaddr*)&address, sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawLink() {
    if (fd_ >= 0) close(fd_);
  }
  // MSG_NOSIGNAL turns a write to a closed connection into a false result; otherwise SIGPIPE could
  // end the test program.
  bool Write(const std::string& bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t)bytes.size(); }
  // The next frame; Type 0 when the other side closed or said nothing in time.
  Frame Read() {
    Frame frame;
    frame.Type = (FrameType)0;
    for (;;) {
      size_t used = 0;
      // Bytes after the frame stay in in_ for the next call, since one recv may bring several
      // frames. The 3000 ms below hold for each wait, not for the frame as a whole.
      if (DecodeFrame((const uint8_t*)in_.data(), in_.size(), &frame, &used) == Decoded::Frame) {
        in_.erase(0, used);
        return frame;
      }
      pollfd p = {fd_, POLLIN, 0};
      char chunk[256];
      ssize_t n = poll(&p, 1, 3000) == 1 ? recv(fd_, chunk, sizeof chunk, 0) : -1;
      if (n <= 0) {
        // Set again because frame has been through DecodeFrame since it was first cleared.
        frame.Type = (FrameType)0;
        return frame;
      }
      in_.append(chunk, (size_t)n);
    }
  }
  bool Open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string in_;
};

std::string Bytes(std::initializer_list<uint32_t> words) {
  std::string out;
  for (uint32_t word : words)
    for (int shift = 0; shift < 32; shift += 8) out.push_back((char)(uint8_t)(word >> shift));
  return out;
}

// 16 counts the type and three words: process, slot and version. With the count itself the frame
// is 20 bytes long.
std::string Hello(uint32_t pid) { return Bytes({16, 1, pid, 0, kFrameVersion}); }

TEST_F(ProcessWindowsTest, BadFramesCloseTheirConnectionOnly) {
  Peer peer("peer a");
  ASSERT_NE(0u, peer.Window);
  const uint32_t me = (uint32_t)getpid();
  struct Case {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"a message before the hello", Bytes({24, 2, 1, peer.Window, kPeerPostedLine, 0, 0})},
      {"a hello naming another process", Hello(me + 1)},
      {"a second hello", Hello(me) + Hello(me)},
      {"an unknown type", Hello(me) + Bytes({4, 77})},
      {"a post cut short", Hello(me) + Bytes({20, 2, 1, peer.Window, kPeerPostedLine, 0})},
      {"a post too long", Hello(me) + Bytes({28, 2, 1, peer.Window, kPeerPostedLine, 0, 0, 0})},
      {"a query beyond its tail limit", Hello(me) + Bytes({20 + 4096, 5, 1, 1, peer.Window, 0})},
      {"a count of 4 GiB", Hello(me) + Bytes({0xFFFFFFFFu, 6, 1, 1, 0, 0})},
  };
  for (const Case& c : cases) {
    RawLink link(peer.Window);
    ASSERT_TRUE(link.Open()) << c.Name;
    // The peer greets as soon as it is connected, before it has read anything, so its hello can be
    // checked ahead of the bad bytes.
    Frame hello = link.Read();
    ASSERT_EQ(FrameType::Hello, hello.Type) << c.Name;
    EXPECT_EQ(peer.Pid, hello.Words[0]) << c.Name;
    EXPECT_EQ(SlotOf(peer.Window), hello.Words[1]) << c.Name;
    ASSERT_TRUE(link.Write(c.Bytes)) << c.Name;
    EXPECT_EQ((FrameType)0, link.Read().Type) << c.Name << ": the connection stays open";
  }
  // The cases with a post carry kPeerPostedLine, which would make the peer print a line if one of
  // them were delivered.
  EXPECT_EQ("", peer.Process.Line(200)) << "nothing was posted";
  EXPECT_EQ(5, SendMessageA(peer.Window, kPeerAdd, 2, 3)) << "the peer serves others still";
}

TEST_F(ProcessWindowsTest, AReceiverChecksWhatCrossesItself) {
  Peer peer("peer a");
  ASSERT_NE(0u, peer.Window);
  RawLink link(peer.Window);
  ASSERT_EQ(FrameType::Hello, link.Read().Type);
  ASSERT_TRUE(link.Write(Hello((uint32_t)getpid())));
  struct Case {
    uint32_t Window;
    uint32_t Message;
    uint32_t Result;
    ReplyStatus Status;
  } cases[] = {
      {peer.Window, kPeerAdd, 9, ReplyStatus::Done},
      {peer.Window, WM_SETTEXT, 0, ReplyStatus::Refused},
      {peer.Window + 1, kPeerAdd, 0, ReplyStatus::Gone},
      {own_, kPeerAdd, 0, ReplyStatus::Gone},  // not the peer's to answer for
  };
  // A new id for each send shows that the reply belongs to it. All sends use one connection, so a
  // refused message or a missing window must not close it.
  uint32_t id = 1;
  for (const Case& c : cases) {
    // The two numbers are 4 and 5, hence the result 9 for the window that takes them.
    ASSERT_TRUE(link.Write(Bytes({24, 3, id, c.Window, c.Message, 4, 5})));
    Frame reply = link.Read();
    ASSERT_EQ(FrameType::Reply, reply.Type) << c.Message;
    EXPECT_EQ(id, reply.Words[0]);
    EXPECT_EQ(c.Result, reply.Words[1]) << c.Message;
    EXPECT_EQ((uint32_t)c.Status, reply.Words[2]) << c.Message;
    ++id;
  }
}

TEST_F(ProcessWindowsTest, APeerOfAnotherUserIsRefusedBeforeAnyMessage) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  Peer peer("peer a");
  ASSERT_NE(0u, peer.Window);
  char path[256];
  snprintf(path, sizeof path, "%s/s%04u.sock", gFolder.c_str(), SlotOf(peer.Window));
  // nobody, keeping the right to pass the folder's and the socket's modes.
  Child other({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=+dac_override",
               "--ambient-caps=+dac_override", WINDOW_PEER, "poke", path});
  // The same program and path answer "hello" for the own user below, so the refusal comes from the
  // user and not from a wrong path.
  EXPECT_EQ("closed", other.Line());
  Child same({WINDOW_PEER, "poke", path});
  EXPECT_EQ("hello", same.Line());
}

// A listener in a slot of its own that answers one connection with the
// bytes it is given, reads the first frame that comes after the hello, and
// then answers that with the second bytes.
class FakeListener {
 public:
  FakeListener(uint32_t slot, std::string first, std::string second) {
    char path[64];
    snprintf(path, sizeof path, "/s%04u.sock", slot);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s%s", gFolder.c_str(), path);
    listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind fails on a path that already exists, and the cases use the same slot one after the
    // other.
    unlink(address.sun_path);
    path_ = address.sun_path;
    if (bind(listen_, (sockaddr*)&address, sizeof address) != 0 || listen(listen_, 4) != 0) return;
    // The strings are captured by value because the constructor's parameters are gone while the
    // thread still runs. The socket listens before the thread starts, so an asker can connect as
    // soon as the constructor returns.
    thread_ = std::thread([this, first, second] {
      int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      send(fd, first.data(), first.size(), MSG_NOSIGNAL);
      char buffer[256];
      pollfd p = {fd, POLLIN, 0};
      size_t got = 0;
      // The asker's hello (20 bytes) and its first frame.
      while (got < 20 + 8 && poll(&p, 1, 2000) == 1) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got += (size_t)n;
      }
      send(fd, second.data(), second.size(), MSG_NOSIGNAL);
      // The 2000 ms outlast the asker's timeout of 1500 ms, so the case without a hello ends in
      // ERROR_TIMEOUT and not in a closed connection.
      poll(&p, 1, 2000);  // until the asker hangs up
      close(fd);
    });
  }
  ~FakeListener() {
    // Wakes the thread if it still waits in accept, as when no asker came; join would hang
    // otherwise. The close follows the join so that the thread does not use a closed descriptor.
    shutdown(listen_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listen_);
    unlink(path_.c_str());
  }

 private:
  int listen_ = -1;
  std::string path_;
  std::thread thread_;
};

TEST_F(ProcessWindowsTest, AnAskerChecksTheListenerItReaches) {
  // The listener runs in this process, so a correct hello names this pid and slot 4000; the first
  // two cases are each wrong in one of these.
  const uint32_t slot = 4000, me = (uint32_t)getpid();
  const HWND window = 0x40000000u | slot << 18 | 1u;
  struct Case {
    const char* Name;
    std::string First;
    std::string Second;
    DWORD Error;
  } cases[] = {
      {"a hello naming another process", Bytes({16, 1, me + 1, slot, kFrameVersion}), "", ERROR_INVALID_WINDOW_HANDLE},
      {"a hello naming another slot", Bytes({16, 1, me, slot + 1, kFrameVersion}), "", ERROR_INVALID_WINDOW_HANDLE},
      {"an unknown frame first", Bytes({4, 77}), "", ERROR_INVALID_WINDOW_HANDLE},
      {"no hello at all", "", "", ERROR_TIMEOUT},
      {"a reply announcing 4 GiB", Bytes({16, 1, me, slot, kFrameVersion}), Bytes({0xFFFFFFFFu, 4, 1, 5, 0}),
       ERROR_INVALID_WINDOW_HANDLE},
      {"a reply cut short", Bytes({16, 1, me, slot, kFrameVersion}), Bytes({8, 4, 1}), ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : cases) {
    FakeListener fake(slot, c.First, c.Second);
    // The reply announcing 4 GiB carries 5, the right sum of 2 and 3. The 99 must still be there
    // afterwards, so nothing of a malformed reply may reach the caller.
    DWORD_PTR answer = 99;
    SetLastError(0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, SendMessageTimeoutA(window, kPeerAdd, 2, 3, SMTO_NORMAL, 1500, &answer)) << c.Name;
    EXPECT_EQ(c.Error, GetLastError()) << c.Name;
    EXPECT_EQ(99u, answer) << c.Name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500)) << c.Name;
  }
}

}  // namespace
