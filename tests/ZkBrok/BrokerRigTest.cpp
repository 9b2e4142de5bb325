// The broker program end to end: brokers started as programs on 127.0.0.x
// in namespaces of the test's own (BrokerRig.h), driven through the window
// protocol by the test as a local client.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <poll.h>
#include <sys/resource.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <thread>

#include "BrokerRig.h"
#include "ConnectorTestSupport.h"
#include "NetReceive.h"
#include "SocketErrorText.h"
#include "ZVConnect.h"

namespace {

std::string gRoot;
ConnectorProcessor* gProcessor = nullptr;

std::string Root() { return gRoot; }

// The log as lines' text; waits up to `ms` for `piece` to show.
bool LogShows(const std::string& path, const std::string& piece, int ms) {
  return ServeUntil([&] { return ReadText(path).find(piece) != std::string::npos; }, ms);
}

std::unique_ptr<Spawned> StartBroker(const BrokerHost& host, const std::string& address, bool waitForStart = true) {
  auto broker = std::make_unique<Spawned>(std::vector<std::string>{ZKBROK_TEST_PROGRAM, "/BATCH", address},
                                          host.Environment(), host.DataDir + "/output");
  if (waitForStart) {
    EXPECT_TRUE(LogShows(host.Log, "Zelk Broker Start at", 10000)) << broker->Output();
  }
  return broker;
}

// A plain TCP listener on the address's port 1987 that accepts and never
// says a word.
int SilentListener(const char* address) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_port = htons(1987);
  inet_pton(AF_INET, address, &at.sin_addr);
  if (s < 0 || bind(s, (sockaddr*)&at, sizeof at) != 0 || listen(s, 3) != 0) return -1;
  return s;
}

HWND MainWindowOf(pid_t pid) {
  struct Search {
    pid_t Pid;
    HWND Found;
  } search = {pid, 0};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        Search* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        if ((pid_t)owner != s->Pid || strncmp(name, "ZELKWINDOW", 10) != 0) return TRUE;
        s->Found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

Variable Request(std::vector<std::string> fields) {
  Variable request(ZV_VECTOR, (int32_t)fields.size());
  for (size_t i = 0; i < fields.size(); i++) request.GetArray()[i] = fields[i].c_str();
  return request;
}

// ---------------------------------------------------------------- the program's life

TEST(BrokerLife, SignalsAreLoggedWithTheirOwnNumbersAndAnAbortFails) {
  struct Case {
    int Signal;
    const char* Line;
    int Exit;
  } cases[] = {{SIGTERM, "Signal 15\r\n", 0}, {SIGABRT, "Signal 22\r\n", 3}};
  int n = 0;
  for (const Case& c : cases) {
    BrokerHost host = MakeBrokerHost(Root(), "signal" + std::to_string(n++));
    auto broker = StartBroker(host, "127.0.0.5");
    broker->Signal(c.Signal);
    EXPECT_EQ(c.Exit, broker->Wait(5000)) << c.Line;
    const std::string log = ReadText(host.Log);
    ASSERT_GE(log.size(), strlen(c.Line));
    EXPECT_EQ(c.Line, log.substr(log.size() - strlen(c.Line)));
  }
}

TEST(BrokerLife, ClosingTheMainWindowWritesTheShutdownLine) {
  BrokerHost host = MakeBrokerHost(Root(), "close");
  host.RunDir = getenv("ZELK_RUNTIME_DIR");  // the test's own: it reaches the window
  auto broker = StartBroker(host, "127.0.0.6");
  HWND window = 0;
  ASSERT_TRUE(ServeUntil([&] { return (window = MainWindowOf(broker->Pid())) != 0; }, 5000));
  // The listening connector tells the address it listens on (610).
  RigClient client(gProcessor);
  Variable empty;
  EXPECT_EQ((long)0x0600007F, client.SendTo(FindWindowA("ZELKCOMMWINDOW", "ZkBroker"), 610, empty));
  ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(0, broker->Wait(10000));
  const std::string log = ReadText(host.Log);
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\n------------> Zelk Broker Shutdown at \\w{3} \\w{3} [ \\d]\\d "
                                               "\\d\\d:\\d\\d:\\d\\d \\d{4}\n\r\n$")))
      << log;
}

TEST(BrokerLife, WithSwitchesOnlyItListensOnEveryAddress) {
  BrokerHost host = MakeBrokerHost(Root(), "every");
  host.RunDir = getenv("ZELK_RUNTIME_DIR");
  auto broker = std::make_unique<Spawned>(std::vector<std::string>{ZKBROK_TEST_PROGRAM, "/BATCH", "/hide"},
                                          host.Environment(), host.DataDir + "/output");
  ASSERT_TRUE(LogShows(host.Log, "Zelk Broker Start at", 10000)) << broker->Output();
  EXPECT_NE(std::string::npos, ReadText("/proc/net/tcp").find(" 00000000:07C3 00000000:0000 0A "));
  RigClient client(gProcessor);
  Variable empty;
  EXPECT_EQ(0, client.SendTo(FindWindowA("ZELKCOMMWINDOW", "ZkBroker"), 610, empty));
  broker->Signal(SIGTERM);
  EXPECT_EQ(0, broker->Wait(5000));
}

TEST(BrokerLife, PortTakenByAnotherProgramShowsTheBoxAndNothingStarts) {
  const int taken = SilentListener("127.0.0.7");
  ASSERT_GE(taken, 0);
  BrokerHost host = MakeBrokerHost(Root(), "taken");
  auto broker = StartBroker(host, "127.0.0.7", false);
  EXPECT_EQ(1, broker->Wait(15000));
  const std::string output = broker->Output();
  EXPECT_NE(std::string::npos, output.find("Zelk Net Broker")) << output;
  EXPECT_NE(std::string::npos, output.find(SocketErrorText::Text(10048))) << output;
  EXPECT_EQ(std::string::npos, ReadText(host.Log).find("Zelk Broker Start")) << ReadText(host.Log);
  // The holder is no broker: the recovery left it alone.
  sockaddr_in at = {};
  socklen_t length = sizeof at;
  EXPECT_EQ(0, getsockname(taken, (sockaddr*)&at, &length));
  close(taken);
}

TEST(BrokerLife, PortTakenByAnOlderBrokerOfTheUserIsTakenOver) {
  BrokerHost older = MakeBrokerHost(Root(), "older");
  BrokerHost newer = MakeBrokerHost(Root(), "newer");
  auto first = StartBroker(older, "127.0.0.8");
  auto second = StartBroker(newer, "127.0.0.8");
  EXPECT_NE(-1, first->Wait(5000)) << "the older broker still runs";
  EXPECT_EQ(-1, second->Wait(500)) << second->Output();
  second->Signal(SIGTERM);
  EXPECT_EQ(0, second->Wait(5000));
}

TEST(BrokerLife, TheRecoveryEndsNoBrokerButTheOneHoldingThePort) {
  // The first broker of the process list listens elsewhere: the one that
  // holds the port is not the one the recovery script would end, so it
  // runs not at all, and the new broker gives up.
  BrokerHost elsewhere = MakeBrokerHost(Root(), "elsewhere");
  BrokerHost holder = MakeBrokerHost(Root(), "holder");
  BrokerHost late = MakeBrokerHost(Root(), "late");
  auto first = StartBroker(elsewhere, "127.0.0.9");
  auto second = StartBroker(holder, "127.0.0.10");
  auto third = StartBroker(late, "127.0.0.10", false);
  EXPECT_EQ(1, third->Wait(15000)) << third->Output();
  EXPECT_EQ(-1, first->Wait(0));
  EXPECT_EQ(-1, second->Wait(0));
  for (Spawned* broker : {first.get(), second.get()}) {
    broker->Signal(SIGTERM);
    EXPECT_EQ(0, broker->Wait(5000));
  }
}

// The log-in limit is a setting of [ZkBrok]: a caller that says nothing,
// and one that starts a message and never ends it, are both closed once it
// has passed.
TEST(BrokerLife, CallersWithoutALogInAreClosedAfterTheLimitOfTheSetting) {
  BrokerHost host = MakeBrokerHost(Root(), "limit");
  WriteText(host.WinDir + "/zelk.ini", "[ZelkInterp]\nZelkDat=" + host.DataDir + "\n[ZkBrok]\nLoginTimeout=2\n");
  auto broker = StartBroker(host, "127.0.0.12");
  const auto opened = std::chrono::steady_clock::now();
  const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int partial = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_port = htons(1987);
  inet_pton(AF_INET, "127.0.0.12", &at.sin_addr);
  ASSERT_EQ(0, connect(silent, (sockaddr*)&at, sizeof at));
  ASSERT_EQ(0, connect(partial, (sockaddr*)&at, sizeof at));
  // A command word and the first bytes of a block: a message begun.
  const char begun[] = {(char)0x5A, 0x02, 0, 0, 'Z', 'K', 'S'};
  ASSERT_EQ((ssize_t)sizeof begun, send(partial, begun, sizeof begun, MSG_NOSIGNAL));
  for (int s : {silent, partial}) {
    pollfd p = {s, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 6000));
    char byte;
    EXPECT_EQ(0, recv(s, &byte, 1, 0));
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    EXPECT_GE(after, 1.9);
    EXPECT_LT(after, 4.5);
    close(s);
  }
  EXPECT_EQ(-1, broker->Wait(0));
  broker->Signal(SIGTERM);
  EXPECT_EQ(0, broker->Wait(5000));
}

// A caller whose first bytes find no room for a worker (its thread's stack
// cannot be mapped) is closed at once with a log line; once there is room
// again, the next caller gets its worker: accepting never stopped.
TEST(BrokerLife, ACallerThatFindsNoWorkerIsClosedWithALogLineAndAcceptingGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator maps memory of its own beyond any limit set here";
#endif
  BrokerHost host = MakeBrokerHost(Root(), "noworker");
  auto broker = StartBroker(host, "127.0.0.13");
  const std::string status = ReadText("/proc/" + std::to_string(broker->Pid()) + "/status");
  const size_t at = status.find("VmSize:");
  ASSERT_NE(std::string::npos, at);
  const rlim_t size = (rlim_t)strtoul(status.c_str() + at + 7, nullptr, 10) * 1024;
  const rlimit full = {RLIM_INFINITY, RLIM_INFINITY};
  const rlimit tight = {size + (64 << 10), RLIM_INFINITY};
  ASSERT_EQ(0, prlimit(broker->Pid(), RLIMIT_AS, &tight, nullptr));
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(1987);
  inet_pton(AF_INET, "127.0.0.13", &to.sin_addr);
  // A command word and the first bytes of a block: enough to want a worker.
  const char begun[] = {(char)0x5A, 0x02, 0, 0, 'Z', 'K', 'S'};
  const int refused = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(0, connect(refused, (sockaddr*)&to, sizeof to));
  ASSERT_EQ((ssize_t)sizeof begun, send(refused, begun, sizeof begun, MSG_NOSIGNAL));
  pollfd p = {refused, POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 3000));
  // Closed with its bytes unread: the end may come as a reset.
  char byte;
  const ssize_t got = recv(refused, &byte, 1, 0);
  EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << got << " " << errno;
  close(refused);
  EXPECT_TRUE(LogShows(host.Log, " by call from 127.0.0.1: no worker thread\r\n", 2000)) << ReadText(host.Log);
  ASSERT_EQ(0, prlimit(broker->Pid(), RLIMIT_AS, &full, nullptr));

  const int served = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(0, connect(served, (sockaddr*)&to, sizeof to));
  ASSERT_EQ((ssize_t)sizeof begun, send(served, begun, sizeof begun, MSG_NOSIGNAL));
  EXPECT_TRUE(LogShows(host.Log, "      Server open Connection #", 3000)) << ReadText(host.Log);
  pollfd q = {served, POLLIN, 0};
  EXPECT_EQ(0, poll(&q, 1, 500)) << "the second caller was closed at once";
  close(served);
  EXPECT_EQ(-1, broker->Wait(0));
  broker->Signal(SIGTERM);
  EXPECT_EQ(0, broker->Wait(5000));
}

// ---------------------------------------------------------------- relaying

class BrokerRelay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    near_ = new BrokerHost(MakeBrokerHost(Root(), "near"));
    near_->RunDir = getenv("ZELK_RUNTIME_DIR");
    far_ = new BrokerHost(MakeBrokerHost(Root(), "far"));
    WriteText(far_->Grants, "alice wonder 0\nbob builder 1\n");
    target_ = new Spawned({BROKER_TARGET_PROGRAM}, far_->Environment(), Root() + "/target.out");
    ASSERT_TRUE(ServeUntil([] { return ReadText(Root() + "/target.out").find("ready") != std::string::npos; }, 5000));
    nearBroker_ = StartBroker(*near_, "127.0.0.1").release();
    farBroker_ = StartBroker(*far_, "127.0.0.2").release();
  }
  static void TearDownTestSuite() {
    // The near broker, which served every client of the suite, ends as an
    // administrator ends it, and ends cleanly (also under the leak check).
    if (HWND window = MainWindowOf(nearBroker_->Pid())) {
      PostMessageA(window, WM_CLOSE, 0, 0);
      EXPECT_EQ(0, nearBroker_->Wait(10000)) << nearBroker_->Output();
    } else {
      ADD_FAILURE() << "the near broker's main window is gone";
    }
    delete nearBroker_;
    delete farBroker_;
    delete target_;
    delete near_;
    delete far_;
  }
  static std::string TargetSaid() { return ReadText(Root() + "/target.out"); }

  static BrokerHost* near_;
  static BrokerHost* far_;
  static Spawned* target_;
  static Spawned* nearBroker_;
  static Spawned* farBroker_;
};
BrokerHost* BrokerRelay::near_ = nullptr;
BrokerHost* BrokerRelay::far_ = nullptr;
Spawned* BrokerRelay::target_ = nullptr;
Spawned* BrokerRelay::nearBroker_ = nullptr;
Spawned* BrokerRelay::farBroker_ = nullptr;

TEST_F(BrokerRelay, ConnectThenRequestsAndThePortQueryTravelThroughBothBrokers) {
  RigClient client(gProcessor);
  ASSERT_TRUE(client.FindBroker());
  Variable request = Request({"far", "alice", "wonder", "EchoService", "EchoTopic"});
  Variable code;
  ASSERT_TRUE(client.Ask(602, request, code, 20000));
  ASSERT_EQ(ZV_INT, code.GetType());
  EXPECT_EQ(1, code.GetLongNumb());
  EXPECT_EQ((long)0x0200007F, client.Query(606));
  EXPECT_NE(std::string::npos, TargetSaid().find("connect from account alice")) << TargetSaid();

  // A request the client waits for reaches the target as one answered later.
  Variable ping;
  ping = "ping";
  Variable echoed;
  ASSERT_TRUE(client.Ask(504, ping, echoed, 10000));
  ASSERT_EQ(ZV_STRING, echoed.GetType());
  EXPECT_STREQ("ping", echoed.GetData());
  EXPECT_NE(std::string::npos, TargetSaid().find("got 505")) << TargetSaid();
  EXPECT_EQ(std::string::npos, TargetSaid().find("got 504")) << TargetSaid();

  Variable none, port;
  ASSERT_TRUE(client.Ask(607, none, port, 10000));
  // [port, the one-time secret that opens the link], as the target said it.
  ASSERT_EQ(ZV_VECTOR, port.GetType());
  ASSERT_EQ(2, port.GetDim());
  ASSERT_EQ(ZV_INT, port[0].GetType());
  EXPECT_EQ(2431, port[0].GetLongNumb());  // 32521 on the wire
  ASSERT_EQ(ZV_STRING, port[1].GetType());
  EXPECT_TRUE(std::regex_match(std::string(port[1].GetData(), (size_t)port[1].GetLen()), std::regex("[0-9a-f]{64}")));

  const std::string farLog = ReadText(far_->Log);
  std::smatch opened;
  ASSERT_TRUE(std::regex_search(farLog, opened,
                                std::regex("      Server open Connection #(\\d+) at \\w{3} \\w{3} [ \\d]\\d "
                                           "\\d\\d:\\d\\d:\\d\\d \\d{4} by call from 127\\.0\\.0\\.1\r\n")))
      << farLog;
  EXPECT_TRUE(std::regex_search(ReadText(near_->Log), std::regex("      Client open Connection #\\d+ at [^\r\n]+\\d{4}\r\n")));
  client.Disconnect();
  EXPECT_TRUE(LogShows(far_->Log, "      Close Connection #" + opened[1].str() + " at ", 5000)) << ReadText(far_->Log);
}

TEST_F(BrokerRelay, DataTravelsBothWaysThroughTheBrokers) {
  RigClient client(gProcessor);
  ASSERT_TRUE(client.FindBroker());
  Variable request = Request({"127.0.0.2", "alice", "wonder", "EchoService", "EchoTopic"});
  Variable code;
  ASSERT_TRUE(client.Ask(602, request, code, 20000));
  ASSERT_EQ(1, code.GetLongNumb());
  struct Case {
    unsigned short Command;
    const char* Text;
  } cases[] = {{508, "later"}, {507, "now"}};
  for (const Case& c : cases) {
    Variable text;
    text = c.Text;
    EXPECT_EQ(1, client.SendTo(client.GetPeerWnd(), c.Command, text)) << c.Command;
    const std::string back = std::string("back ") + c.Text;
    EXPECT_TRUE(ServeUntil([&] { return !client.Received.empty() && client.Received.back() == back; }, 5000))
        << c.Command;
    EXPECT_NE(std::string::npos, TargetSaid().find(std::string("data ") + c.Text)) << TargetSaid();
  }
  client.Disconnect();
}

TEST_F(BrokerRelay, AStartWithTheStartRightRunsTheProgramAndConnectsToIt) {
  RigClient client(gProcessor);
  ASSERT_TRUE(client.FindBroker());
  Variable request = Request({"far", "bob", "builder", BROKER_TARGET_PROGRAM, "project", "arguments"});
  Variable code;
  ASSERT_TRUE(client.Ask(603, request, code, 40000));
  ASSERT_EQ(ZV_INT, code.GetType());
  EXPECT_EQ(1, code.GetLongNumb()) << farBroker_->Output();
  Variable ping;
  ping = "started";
  Variable echoed;
  ASSERT_TRUE(client.Ask(504, ping, echoed, 10000));
  ASSERT_EQ(ZV_STRING, echoed.GetType());
  EXPECT_STREQ("started", echoed.GetData());
  client.Disconnect();
}

TEST_F(BrokerRelay, ASecondConnectFromOneWindowGetsTheSameConnection) {
  RigClient client(gProcessor);
  ASSERT_TRUE(client.FindBroker());
  const HWND first = client.GetPeerWnd();
  HWND listener = FindWindowA("ZELKCOMMWINDOW", "ZkBroker");
  ASSERT_TRUE(listener);
  Variable again = Request({"", "", ""});
  again.GetArray()[0] = (int)(uint32_t)client.GetLocalHandle();
  EXPECT_EQ((long)(uint32_t)first, client.SendTo(listener, 502, again));
  client.Disconnect();
}

TEST_F(BrokerRelay, RefusalsAndFailuresAnswerTheirCodes) {
  struct Case {
    const char* Name;
    unsigned short Command;
    std::vector<std::string> Fields;
    int Code;
    const char* Text = nullptr;  // a failed start's reason, answered as [code, text]
  } cases[] = {
      {"wrong password", 602, {"127.0.0.2", "alice", "wrong", "EchoService", "EchoTopic"}, 2},
      {"no password", 602, {"127.0.0.2", "alice", "", "EchoService", "EchoTopic"}, 2},
      {"no account", 602, {"127.0.0.2", "", "", "EchoService", "EchoTopic"}, 2},
      {"debug connector without the start right", 602, {"127.0.0.2", "alice", "wonder", "??Debug??", "app"}, 2},
      {"debug connector with the start right, none there", 602, {"127.0.0.2", "bob", "builder", "??Debug??", "app"}, 6},
      {"no such service", 602, {"127.0.0.2", "alice", "wonder", "NoService", "NoTopic"}, 6},
      {"start without the start right", 603, {"127.0.0.2", "alice", "wonder", "/bin/false", "p", "a"}, 2},
      {"start of a missing program", 603, {"127.0.0.2", "bob", "builder", "/nonexistent/program", "p", "a"}, 3,
       "File was not found"},
      {"start without a program", 603, {"127.0.0.2", "bob", "builder", "", "p", "a"}, 3},
      {"unknown host", 602, {"nowhere", "alice", "wonder", "EchoService", "EchoTopic"}, 5},
      {"no host", 602, {"", "alice", "wonder", "EchoService", "EchoTopic"}, 5},
      {"not a request", 602, {"127.0.0.2", "alice"}, 5},
  };
  for (const Case& c : cases) {
    RigClient client(gProcessor);
    ASSERT_TRUE(client.FindBroker()) << c.Name;
    Variable request = Request(c.Fields);
    Variable code;
    ASSERT_TRUE(client.Ask(c.Command, request, code, 20000)) << c.Name;
    if (c.Text) {
      ASSERT_EQ(ZV_VECTOR, code.GetType()) << c.Name;
      ASSERT_EQ(2, code.GetDim()) << c.Name;
      EXPECT_EQ(c.Code, code[0].GetLongNumb()) << c.Name;
      ASSERT_EQ(ZV_STRING, code[1].GetType()) << c.Name;
      EXPECT_STREQ(c.Text, code[1].GetData()) << c.Name;
    } else {
      ASSERT_EQ(ZV_INT, code.GetType()) << c.Name;
      EXPECT_EQ(c.Code, code.GetLongNumb()) << c.Name;
    }
    client.Disconnect();
  }
  // Failures travel back as codes; the far broker's log has none of them.
  EXPECT_EQ(std::string::npos, ReadText(far_->Log).find("ERROR")) << ReadText(far_->Log);
}

TEST_F(BrokerRelay, AHostWithoutABrokerIsAnsweredFourWithAName) {
  RigClient client(gProcessor);
  ASSERT_TRUE(client.FindBroker());
  Variable request = Request({"127.0.0.3", "alice", "wonder", "EchoService", "EchoTopic"});
  Variable answer;
  ASSERT_TRUE(client.Ask(602, request, answer, 20000));
  ASSERT_EQ(ZV_VECTOR, answer.GetType());
  ASSERT_EQ(2, answer.GetDim());
  EXPECT_EQ(4, answer.GetArray()[0].GetLongNumb());
  EXPECT_EQ(ZV_STRING, answer.GetArray()[1].GetType());
}

// A far end of the test's own on 127.0.0.11:1987: it takes the first
// message, answers it with 604 and code 1 and then only listens, keeping
// what arrives with the time since its answer.
class ScriptedFarEnd {
 public:
  ScriptedFarEnd() {
    listener_ = SilentListener("127.0.0.11");
    Variable one;
    one = 1;
    sDataList* queue = nullptr;
    if (NetMessage::Queue(&queue, 604, one)) answer_.assign(queue->value.GetData(), (size_t)queue->value.GetLen());
    NetMessage::DropAll(&queue);
    if (listener_ >= 0) thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedFarEnd() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  struct Arrival {
    uint32_t Command;
    std::string Block;
    double SecondsAfterAnswer;
  };
  std::vector<Arrival> Arrivals() {
    std::lock_guard<std::mutex> hold(lock_);
    return arrivals_;
  }
  bool Listening() const { return listener_ >= 0; }

 private:
  class Source : public NetByteSource {
   public:
    explicit Source(int fd) : fd_(fd) {}
    int32_t Receive(uint8_t* into, int32_t n, int* error) override {
      const ssize_t got = ::recv(fd_, into, (size_t)n, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
      if (got < 0) *error = errno;
      return (int32_t)got;
    }

   private:
    int fd_;
  };
  void Serve() {
    pollfd p = {listener_, POLLIN, 0};
    while (!stop_ && poll(&p, 1, 100) != 1) {
    }
    if (stop_) return;
    const int link = accept(listener_, nullptr, nullptr);
    if (link < 0) return;
    Source source(link);
    sDataList* queue = nullptr;
    auto answered = std::chrono::steady_clock::now();
    bool answeredYet = false;
    while (!stop_) {
      pollfd in = {link, POLLIN, 0};
      if (poll(&in, 1, 100) != 1) continue;
      sDataList* message = nullptr;
      int error = 0;
      const NetRead read = AdvanceNetRead(&queue, source, 1 << 20, &message, &error);
      if (read == NetRead::Complete) {
        const double after =
            answeredYet ? std::chrono::duration<double>(std::chrono::steady_clock::now() - answered).count() : 0;
        {
          std::lock_guard<std::mutex> hold(lock_);
          arrivals_.push_back({message->command, std::string(message->value.GetData(), (size_t)message->value.GetLen()),
                               after});
        }
        NetMessage::DropHead(&queue);
        if (!answeredYet) {
          answeredYet = ::send(link, answer_.data(), answer_.size(), MSG_NOSIGNAL) == (ssize_t)answer_.size();
          answered = std::chrono::steady_clock::now();
        }
      } else if (read != NetRead::Incomplete || in.revents & (POLLHUP | POLLERR)) {
        break;
      } else {
        char peek;
        if (::recv(link, &peek, 1, MSG_PEEK | MSG_DONTWAIT) == 0) break;  // closed
      }
    }
    NetMessage::DropAll(&queue);
    close(link);
  }

  int listener_ = -1;
  std::string answer_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<Arrival> arrivals_;
};

// Both far ends of this test wait: a silent one, which the near broker
// gives up 30 seconds after its request, and one that answered, whose quiet
// link carries a keep-alive once it has been quiet for more than twice the
// broker's time-out.
TEST_F(BrokerRelay, ASilentFarEndIsGivenUpAtThirtySecondsAndAQuietLinkIsKeptAlive) {
  ScriptedFarEnd answering;
  ASSERT_TRUE(answering.Listening());
  RigClient kept(gProcessor);
  ASSERT_TRUE(kept.FindBroker());
  Variable request = Request({"127.0.0.11", "carol", "secret", "EchoService", "EchoTopic"});
  Variable code;
  ASSERT_TRUE(kept.Ask(602, request, code, 20000));
  EXPECT_EQ(1, code.GetLongNumb());
  const auto arrived = answering.Arrivals();
  ASSERT_EQ(1u, arrived.size());
  // The request travels packed by the link, the password in plain text.
  EXPECT_EQ(602u | NetMessage::SERIALIZED_BY_NET, arrived[0].Command);
  Variable block(ZV_STRING, (int32_t)arrived[0].Block.size());
  memcpy(block.GetData(), arrived[0].Block.data(), arrived[0].Block.size());
  EXPECT_TRUE(block.IsCompressed());
  uint32_t command = arrived[0].Command;
  Variable sent;
  ASSERT_TRUE(NetMessage::Rebuild(&command, block, sent));
  ASSERT_EQ(ZV_VECTOR, sent.GetType());
  ASSERT_EQ(5, sent.GetDim());
  EXPECT_STREQ("secret", sent.GetArray()[2].GetData());

  const int silent = SilentListener("127.0.0.4");
  ASSERT_GE(silent, 0);
  RigClient client(gProcessor);
  ASSERT_TRUE(client.FindBroker());
  const HWND connection = client.GetPeerWnd();
  Variable toSilent = Request({"127.0.0.4", "alice", "wonder", "EchoService", "EchoTopic"});
  Variable answer;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Ask(602, toSilent, answer, 45000));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(0u, (uint32_t)client.GetPeerWnd());  // the broker disconnected
  EXPECT_TRUE(ServeUntil([&] { return !IsWindow(connection); }, 3000));
  EXPECT_GE(seconds, 29.0);
  EXPECT_LT(seconds, 40.0);
  close(silent);

  ASSERT_TRUE(ServeUntil([&] { return answering.Arrivals().size() >= 2; }, 45000));
  const auto later = answering.Arrivals();
  EXPECT_EQ(605u, later[1].Command & NetMessage::COMMAND_MASK);
  EXPECT_GT(later[1].SecondsAfterAnswer, 60.0);
  EXPECT_LT(later[1].SecondsAfterAnswer, 66.0);
  kept.Disconnect();
}

// ---------------------------------------------------------------- callers that never log in

// Plain TCP connections to an address's port 1987 that never say a word,
// made without blocking so that a broker that stops accepting cannot hold
// the test up.
class SilentCallers {
 public:
  SilentCallers(const char* address, int count) {
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(1987);
    inet_pton(AF_INET, address, &at.sin_addr);
    for (int i = 0; i < count; i++) {
      const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (s < 0) break;
      if (connect(s, (sockaddr*)&at, sizeof at) != 0 && errno != EINPROGRESS) {
        close(s);
        break;
      }
      sockets_.push_back(s);
    }
  }
  ~SilentCallers() { CloseAll(); }
  void CloseAll() {
    for (int s : sockets_) close(s);
    sockets_.clear();
  }
  int Made() const { return (int)sockets_.size(); }
  // How many are connected (the broker took them in) within `ms`.
  int Connected(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::vector<bool> done(sockets_.size(), false);
    int count = 0;
    while (count < (int)sockets_.size() && std::chrono::steady_clock::now() < until) {
      for (size_t i = 0; i < sockets_.size(); i++) {
        if (done[i]) continue;
        pollfd p = {sockets_[i], POLLOUT, 0};
        if (poll(&p, 1, 0) != 1) continue;
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(sockets_[i], SOL_SOCKET, SO_ERROR, &error, &length);
        done[i] = true;
        if (!error) count++;
      }
      usleep(10000);
    }
    return count;
  }
  // How many the broker has closed by now (their end arrived).
  int ClosedByBroker() {
    int count = 0;
    for (int s : sockets_) {
      char byte;
      const ssize_t got = recv(s, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) count++;
    }
    return count;
  }

 private:
  std::vector<int> sockets_;
};

// The connections the socket listening on the address's port 1987 has
// taken in (established on its side, /proc/net/tcp), and the accept queue
// of that socket (those of them not accepted yet).
struct ListenerSide {
  long Established = 0, Waiting = -1;
};
ListenerSide ListenerSideOf(const char* address) {
  in_addr at;
  inet_pton(AF_INET, address, &at);
  char local[32];
  snprintf(local, sizeof local, "%08X:07C3 ", (unsigned)at.s_addr);
  const std::string table = ReadText("/proc/net/tcp");
  ListenerSide side;
  for (size_t line = table.find(local); line != std::string::npos; line = table.find(local, line + 1)) {
    const std::string rest = table.substr(line + strlen(local), 40);
    unsigned state = 0;
    long sent = 0, waiting = 0;
    if (sscanf(rest.c_str(), "%*x:%*x %x %lx:%lx", &state, &sent, &waiting) != 3) continue;
    if (state == 0x01) side.Established++;
    if (state == 0x0A) side.Waiting = waiting;
  }
  return side;
}

// A connect through the near broker to the far one's echo service, and one
// request there and back; the answer code, or -1 when none came.
int ConnectAndEcho(const char* text) {
  RigClient client(gProcessor);
  if (!client.FindBroker()) return -1;
  Variable request = Request({"127.0.0.2", "alice", "wonder", "EchoService", "EchoTopic"});
  Variable code;
  if (!client.Ask(602, request, code, 20000) || code.GetType() != ZV_INT) return -1;
  if (code.GetLongNumb() != 1) return (int)code.GetLongNumb();
  Variable ping;
  ping = text;
  Variable echoed;
  const bool back = client.Ask(504, ping, echoed, 10000) && echoed.GetType() == ZV_STRING &&
                    strcmp(echoed.GetData(), text) == 0;
  client.Disconnect();
  return back ? 1 : -2;
}

// Two thousand callers that never log in: the broker takes them all in at
// once, keeps serving a real caller beside them, closes them after its
// log-in limit (10 s unless set) and serves again after them.
TEST_F(BrokerRelay, TwoThousandSilentCallersNeitherWedgeTheBrokerNorOutliveTheLogInLimit) {
  const auto opened = std::chrono::steady_clock::now();
  SilentCallers silent("127.0.0.2", 2000);
  ASSERT_EQ(2000, silent.Made());
  EXPECT_EQ(2000, silent.Connected(5000));
  // The backlog takes them all in (a short one leaves handshakes half
  // done), and the broker accepts them at once.
  EXPECT_TRUE(ServeUntil(
      [] {
        const ListenerSide side = ListenerSideOf("127.0.0.2");
        return side.Established >= 2000 && side.Waiting == 0;
      },
      3000))
      << ListenerSideOf("127.0.0.2").Established << " established, " << ListenerSideOf("127.0.0.2").Waiting
      << " not accepted";
  EXPECT_EQ(1, ConnectAndEcho("beside the silent ones"));
  EXPECT_EQ(0, silent.ClosedByBroker());
  const double held = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
  EXPECT_LT(held, 9.0);
  const int untilLimitPassed = 14000 - (int)(held * 1000);
  ASSERT_TRUE(ServeUntil([&] { return silent.ClosedByBroker() == 2000; }, untilLimitPassed))
      << silent.ClosedByBroker() << " closed";
  const double limit = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
  EXPECT_GE(limit, 9.0);
  silent.CloseAll();
  EXPECT_EQ(1, ConnectAndEcho("after the silent ones"));
}

// Every command of the connector protocol sent to the listening window
// finds nothing to act on there: the window stays and port 1987 listens on.
TEST_F(BrokerRelay, TheListeningWindowTakesNoneOfALinksCommands) {
  const HWND listener = FindWindowA("ZELKCOMMWINDOW", "ZkBroker");
  ASSERT_TRUE(listener);
  const unsigned short codes[] = {CMD_WAKE,         CMD_DISCONNECT,   CMD_REQUEST,       CMD_REQUEST_LATER,
                                  CMD_DATA_NOW,     CMD_DATA,         CMD_ANSWER,        CMD_CONNECT_BACK,
                                  CMD_ANSWER_LATER, CMD_FINISH_REQUEST, CMD_FINISH_REQUEST_LATER,
                                  CMD_FINISH_DATA,  Connector::CMD_BROKER_CONNECT, Connector::CMD_BROKER_START,
                                  604,              605,              CMD_REMOTE_ADDRESS, CMD_PORT,
                                  CMD_DROP_LINK,    CMD_FINISH_PORT,  CMD_SOCKET_EVENT,  CMD_LOOKUP_REPLY};
  RigClient client(gProcessor);
  for (unsigned short code : codes) {
    Variable value;
    value = "forged";
    EXPECT_EQ(0, client.SendTo(listener, code, value)) << code;
    ASSERT_TRUE(IsWindow(listener)) << code;
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(1987);
    inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
    EXPECT_EQ(0, connect(probe, (sockaddr*)&at, sizeof at)) << "port 1987 after " << code;
    close(probe);
  }
  // A forged socket event of each kind (read, write, out-of-band, accept,
  // connect, close) is no event of the listening socket.
  for (unsigned event : {0x01u, 0x02u, 0x04u, 0x08u, 0x10u, 0x20u}) {
    EXPECT_EQ(0, SendMessageA(listener, WM_CONNECTOR, CMD_SOCKET_EVENT, (LPARAM)event)) << event;
  }
  // What it answers still works.
  Variable empty;
  EXPECT_EQ((long)0x0100007F, client.SendTo(listener, CMD_BIND_ADDRESS, empty));
  EXPECT_EQ(1, ConnectAndEcho("after the forged commands"));
}

int RunTests(int argc, char** argv) {
  gRoot = getenv("ZKBROK_RIG_ROOT");
  const std::string own = gRoot + "/client";
  mkdir(own.c_str(), 0700);
  setenv("ZELK_RUNTIME_DIR", own.c_str(), 1);
  setenv("ZELK_PROCESS_WINDOWS", "1", 1);
  setenv("ZELK_DISPLAY", "headless", 1);
  ::testing::InitGoogleTest(&argc, argv);
  // Thousands of callers at once need as many descriptors, here and in the
  // brokers the test starts.
  rlimit files = {};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  AbsentIniFile ini;
  ZVConnect* registry = new ZVConnect;
  gProcessor = new ConnectorProcessor(registry);
  // The test's own window gives it its place among the user's processes.
  RigClient* first = new RigClient(gProcessor);
  const int code = RUN_ALL_TESTS();
  delete first;
  delete gProcessor;
  delete registry;
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const int code = RunInRig(RunTests, argc, argv);
  if (code == 77) printf("the broker rig needs namespaces of its own: skipped\n");
  fflush(stdout);
  fflush(stderr);
  // The rig ends at once: the sanitizer's leak check at a normal exit
  // cannot stop the threads of a process in a user namespace of its own,
  // and would spin for ever.
  _exit(code);
}
