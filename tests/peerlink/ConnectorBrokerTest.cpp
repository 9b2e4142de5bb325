// The client's side of the broker path against fake_broker processes of the
// test's own (FakeBroker.cpp), which meet this test in its runtime folder:
// the broker's answer codes as the connector's reports, the requests' fields,
// the waits (a silent broker, a late answer, a quit), the broker program
// started when none answers, and the direct link after a connect, which a
// debug or log connector does not get.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ConnectorTestSupport.h"
#include "OwnNetwork.h"
#include "PeerProcess.h"
#include "ProgramStart.h"

namespace {

struct FakeBroker : PeerProcess {
  explicit FakeBroker(std::vector<std::string> args = {}) : PeerProcess(Program(FAKE_BROKER, std::move(args))) {}
};

class BrokerClient : public RecordingConnector {
 public:
  using Connector::ConnectThroughBroker;
  using Connector::StartUpThroughBroker;
  using RecordingConnector::RecordingConnector;
  // Whether the connector's own shared buffer holds the text anywhere.
  bool BufferHolds(const std::string& text) const {
    const char* bytes = (const char*)sendBuffer.GetData();
    return bytes && std::string(bytes, (size_t)sendBuffer.GetLen()).find(text) != std::string::npos;
  }
};

class ConnectorBrokerTest : public ConnectorFixture {
 protected:
  void SetUp() override {
    setenv("ZELK_PROCESS_WINDOWS", "1", 1);
    ConnectorFixture::SetUp();
    Connector probe(P, nullptr);
    if ((((uint32_t)probe.GetLocalHandle() >> 18) & 0xFFF) == 0) GTEST_SKIP() << "windows of this process stay in it";
  }
  void TearDown() override {
    Connector::SetClock(nullptr);
    ConnectorFixture::TearDown();
  }
  uint16_t Code(int local) const { return (uint16_t)(kConnectorErrorBase + local); }
  // The broker's next lines are exactly these.
  static void ExpectLines(FakeBroker& broker, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) EXPECT_EQ(line, broker.Line()) << "expected " << line;
  }
};

// How many times the text stands in the output.
int Lines(const std::string& output, const std::string& text) {
  int n = 0;
  for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) n++;
  return n;
}

struct Report {
  const char* host;  // what the fake broker answers (FakeBroker.cpp)
  int connected;
  int error;          // the local code reported, -1 for none
  const char* text;   // a text of the report line, or null
  bool disconnected;  // the broker's link heard 503 at last
};

TEST_F(ConnectorBrokerTest, EachAnswerOfAConnectBecomesItsReport) {
  FakeBroker broker;
  ASSERT_NE(0u, broker.Window);
  const Report reports[] = {
      {"code:1", 1, -1, nullptr, true},
      {"code:2", 0, NC_ACCESS_DENYED, nullptr, true},
      {"pair:2:Access denied for bob", 0, NC_ACCESS_DENYED, "Access denied for bob", true},
      {"pair:3:no such service", 0, NC_CONNECTION_FAILED, "no such service", true},
      {"pair:4:near", 0, NC_CONNECTION_FAILED, "Zelk Broker not found on remote host.", true},
      {"code:5", 0, NC_HOST_NOT_FOUND, "code:5", true},
      {"pair:5:resolver said no", 0, NC_HOST_NOT_FOUND, "pair:5:resolver said no", true},
      {"code:6", 0, NC_CONNECTION_FAILED, nullptr, true},
      {"code:0", 0, NC_CONNECTION_FAILED, nullptr, true},
      {"later:2", 0, NC_ACCESS_DENYED, nullptr, true},
      {"vanish", 0, NC_CONNECTION_FAILED, nullptr, false},
  };
  for (const Report& r : reports) {
    SCOPED_TRACE(r.host);
    P->ClearOutput();
    P->ClearErrorStatus();
    {
      BrokerClient client(P, nullptr);
      EXPECT_EQ(r.connected, client.ConnectTo(r.host, "bob", "secret", "Svc", "Top", ""));
      EXPECT_EQ(r.connected, client.IsConnection());
      EXPECT_EQ(r.error < 0 ? 0 : Code(r.error), Error()) << P->Err;
      if (r.text) {
        EXPECT_TRUE(Reported(std::string(": '") + r.text + "'")) << P->Err;
      }
      // One report for one failure.
      EXPECT_EQ(r.error < 0 ? 0 : 1, Lines(P->Err, "ERROR: Error #")) << P->Err;
      EXPECT_EQ(60, client.GetTimeOut());
      // The password went no further than the broker's mapping.
      EXPECT_FALSE(client.BufferHolds("secret"));
    }
    std::vector<std::string> lines = {"link", std::string("602 [") + r.host + "|bob|secret|Svc|Top]"};
    // The answer is followed by the question for a direct link, which this
    // broker's link answers with no address.
    if (r.connected) lines.push_back("606");
    // A failure ends the link at once, a success when the client goes.
    if (r.disconnected) lines.push_back("503");
    ExpectLines(broker, lines);
  }
}

TEST_F(ConnectorBrokerTest, EachAnswerOfAStartBecomesItsReport) {
  FakeBroker broker;
  ASSERT_NE(0u, broker.Window);
  const Report reports[] = {
      {"code:1", 1, -1, nullptr, true},
      {"code:2", 0, NC_ACCESS_DENYED, nullptr, true},
      {"pair:3:File was not found", 0, NC_STARTUP_FAILED, "File was not found", true},
      {"pair:4:near", 0, NC_CONNECTION_FAILED, "Zelk Broker not found on remote host.", true},
      {"code:5", 0, NC_HOST_NOT_FOUND, "code:5", true},
      {"code:6", 0, NC_CONNECTION_FAILED, nullptr, true},
  };
  for (const Report& r : reports) {
    SCOPED_TRACE(r.host);
    P->ClearOutput();
    P->ClearErrorStatus();
    {
      BrokerClient client(P, nullptr);
      EXPECT_EQ((unsigned)r.connected,
                client.StartUpThroughBroker(r.host, "bob", "secret", "/opt/zelk/App.exe", "my proj", "-x 1", "here"));
      EXPECT_EQ(r.error < 0 ? 0 : Code(r.error), Error()) << P->Err;
      if (r.text) {
        EXPECT_TRUE(Reported(std::string(": '") + r.text + "'")) << P->Err;
      }
      // One report for one failure.
      EXPECT_EQ(r.error < 0 ? 0 : 1, Lines(P->Err, "ERROR: Error #")) << P->Err;
      EXPECT_FALSE(client.BufferHolds("secret"));
    }
    // A started program is reached through its debug connector: no direct
    // link is asked for.
    std::vector<std::string> lines = {"link",
                                      std::string("603 [") + r.host + "|bob|secret|/opt/zelk/App.exe|my proj|-x 1]"};
    if (r.disconnected) lines.push_back("503");
    ExpectLines(broker, lines);
  }
}

TEST_F(ConnectorBrokerTest, TheProgramStarterAndTheDebuggerReachOtherHostsThroughTheBroker) {
  FakeBroker broker;
  ASSERT_NE(0u, broker.Window);
  {
    BrokerClient client(P, nullptr);
    // A remote start that connected answers a success code: the script
    // classes say "OK" for it.
    EXPECT_EQ(33u, ProgramStarter::StartUp(client, "code:1", "bob", "pw", "/x/App.exe", "", "", ""));
    EXPECT_STREQ("OK", StartResultText(33));
    ExpectLines(broker, {"link", "603 [code:1|bob|pw|/x/App.exe||]"});
    EXPECT_EQ(0u, ProgramStarter::StartUp(client, "code:2", "bob", "pw", "/x/App.exe", "", "", ""));
    EXPECT_EQ(Code(NC_ACCESS_DENYED), Error());
    P->ClearErrorStatus();
    ExpectLines(broker, {"503", "link", "603 [code:2|bob|pw|/x/App.exe||]", "503"});
  }
  EXPECT_EQ("", broker.Line(300));
  struct Attach {
    int (*attach)(Connector&, const char*, const char*, const char*, const char*, const char*);
    const char* line;
  };
  const Attach attaches[] = {
      {ProgramStarter::Debug, "602 [code:1|bob|pw|??Debug??|Prog]"},
      {ProgramStarter::ConnectLog, "602 [code:1|bob|pw|??Log??|Prog]"},
  };
  for (const Attach& a : attaches) {
    BrokerClient client(P, nullptr);
    EXPECT_EQ(1, a.attach(client, "code:1", "bob", "pw", "/x/Prog.zk", "here"));
    // The host connectors keep to the relayed path: no "606" follows.
    ExpectLines(broker, {"link", a.line});
    EXPECT_EQ("", broker.Line(300));
    client.Disconnect();
    ExpectLines(broker, {"503"});
  }
  EXPECT_EQ(0, Error()) << P->Err;
}

// A clock ten times as fast as the real one, for the broker path's 60 s.
DWORD FastClock() { return GetTickCount() * 10u; }

TEST_F(ConnectorBrokerTest, ABrokerThatNeverAnswersEndsTheWaitAfterTheTimeOut) {
  FakeBroker broker;
  ASSERT_NE(0u, broker.Window);
  Connector::SetClock(FastClock);
  BrokerClient client(P, nullptr);
  const DWORD start = GetTickCount();
  EXPECT_EQ(0, client.ConnectTo("silent", "", "", "Svc", "Top", ""));
  const DWORD waited = GetTickCount() - start;
  EXPECT_EQ(Code(NC_TIMEOUT), Error()) << P->Err;
  EXPECT_GE(waited, 5900u);
  EXPECT_LE(waited, 8500u);
  EXPECT_EQ(0, client.IsConnection());
  ExpectLines(broker, {"link", "602 [silent|||Svc|Top]", "503"});
}

TEST_F(ConnectorBrokerTest, AnAnswerAfterTheWaitIsOutOfOrder) {
  FakeBroker broker;
  ASSERT_NE(0u, broker.Window);
  BrokerClient client(P, nullptr);
  EXPECT_EQ(1, client.ConnectTo("twice:1", "", "", "Svc", "Top", ""));
  EXPECT_EQ(0, Error());
  EXPECT_TRUE(PumpUntil([&] { return Reported("Error #" + std::to_string(Code(ANSWER_OUT_OF_ORDER))); })) << P->Err;
  EXPECT_EQ(1, client.IsConnection());
}

TEST_F(ConnectorBrokerTest, AQuitMetWhileWaitingEndsTheWaitAndStaysPosted) {
  FakeBroker broker;
  ASSERT_NE(0u, broker.Window);
  for (int start = 0; start < 2; start++) {
    SCOPED_TRACE(start ? "start" : "connect");
    BrokerClient client(P, nullptr);
    PostQuitMessage(3);
    const DWORD begin = GetTickCount();
    const int done = start ? (int)client.StartUpThroughBroker("silent", "", "", "App", "", "", "")
                           : client.ConnectThroughBroker("silent", "", "", "Svc", "Top", "");
    EXPECT_EQ(0, done);
    EXPECT_LT(GetTickCount() - begin, 3000u);
    EXPECT_EQ(0, Error()) << P->Err;
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, message.wParam);
    ExpectLines(broker, {"link", start ? "603 [silent|||App||]" : "602 [silent|||Svc|Top]", "503"});
  }
}

TEST(BrokerProgram, IsLookedForBesideTheProgramThenOnThePath) {
  TempFolder root;
  for (const char* folder : {"beside", "dir", "path", "empty", "quo\"te"}) mkdir((root / folder).c_str(), 0755);
  root.Write("beside/zkbrok", "");
  root.Write("path/zkbrok", "");
  root.Write("quo\"te/zkbrok", "");
  mkdir((root / "dir/zkbrok").c_str(), 0755);
  const std::string beside = root / "beside", dir = root / "dir", path = root / "path", empty = root / "empty";
  struct Case {
    std::string folder;
    std::string list;
    std::string found;
  };
  const Case cases[] = {
      {beside, path, beside + "/zkbrok"},
      {empty, dir + ":" + path, path + "/zkbrok"},  // a folder named zkbrok is no program
      {empty, "::" + path + "/", path + "/zkbrok"},
      {"", path, path + "/zkbrok"},
      {root / "quo\"te", path, path + "/zkbrok"},  // cannot stand in a command line
      {empty, empty + ":" + dir, ""},
      {empty, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, FindBrokerProgram(c.folder, c.list.c_str())) << c.list;
  EXPECT_EQ("", FindBrokerProgram(empty, nullptr));
}

// A folder put first on PATH with a program "zkbrok" that writes its
// process ID to a file and then runs the command.
class BrokerOnPath {
 public:
  explicit BrokerOnPath(const std::string& command) {
    const char* old = getenv("PATH");
    saved_ = old ? old : "";
    folder_.Write("zkbrok", "#!/bin/sh\necho $$ > '" + folder_.Path() + "/pid'\nexec " + command + "\n");
    chmod((folder_ / "zkbrok").c_str(), 0755);
    setenv("PATH", (folder_.Path() + (command.empty() ? "" : ":" + saved_)).c_str(), 1);
    if (command.empty()) unlink((folder_ / "zkbrok").c_str());
  }
  ~BrokerOnPath() {
    setenv("PATH", saved_.c_str(), 1);
    if (pid_t pid = Pid()) kill(pid, SIGKILL);
  }
  // The started program's process ID, 0 before it ran.
  pid_t Pid() const { return (pid_t)atoi(folder_.Read("pid").c_str()); }

 private:
  TempFolder folder_;
  std::string saved_;
};

TEST_F(ConnectorBrokerTest, WithoutABrokerTheBrokerProgramIsStartedHiddenAndWaitedFor) {
  BrokerOnPath late(std::string(FAKE_BROKER) + " late 1000");
  BrokerClient client(P, nullptr);
  const DWORD start = GetTickCount();
  EXPECT_EQ(1, client.ConnectTo("code:1", "", "", "Svc", "Top", ""));
  const DWORD waited = GetTickCount() - start;
  EXPECT_EQ(0, Error()) << P->Err;
  EXPECT_GE(waited, 1000u);
  EXPECT_LT(waited, 10000u);
  ASSERT_NE(0, late.Pid());
  // Hidden: nothing of it is seen, its output goes nowhere.
  char out[PATH_MAX] = {};
  EXPECT_GT(readlink(("/proc/" + std::to_string(late.Pid()) + "/fd/1").c_str(), out, sizeof out - 1), 0);
  EXPECT_STREQ("/dev/null", out);
}

TEST_F(ConnectorBrokerTest, ABrokerProgramThatShowsNoWindowIsGivenUpAfterTenSeconds) {
  BrokerOnPath mute("sleep 30");
  BrokerClient client(P, nullptr);
  const DWORD start = GetTickCount();
  EXPECT_EQ(0, client.ConnectTo("code:1", "", "", "Svc", "Top", ""));
  const DWORD waited = GetTickCount() - start;
  EXPECT_EQ(Code(NC_BROKER_ABSENT), Error()) << P->Err;
  EXPECT_NE(0, mute.Pid());
  EXPECT_GE(waited, 10000u);
  EXPECT_LT(waited, 12500u);
}

// A client whose script deletes it from a message handled while the broker
// program is awaited.
class SelfDeleting : public BrokerClient {
 public:
  SelfDeleting(Processor* processor, bool* gone) : BrokerClient(processor, nullptr), gone_(gone) {}
  ~SelfDeleting() override { *gone_ = true; }
  void ReceiveNotify() override { Delete(); }

 private:
  bool* gone_;
};

TEST_F(ConnectorBrokerTest, AClientDeletedWhileTheBrokerIsAwaitedGoesOnlyAfterTheCall) {
  BrokerOnPath mute("sleep 30");
  bool gone = false;
  SelfDeleting* client = new SelfDeleting(P, &gone);
  PostMessageA(client->GetLocalHandle(), WM_CONNECTOR_RECEIVE, 0, 0);
  const DWORD start = GetTickCount();
  EXPECT_EQ(0, client->ConnectTo("code:1", "", "", "Svc", "Top", ""));
  // The deletion ends the wait for the broker.
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_FALSE(gone);
  EXPECT_EQ(Code(NC_BROKER_ABSENT), Error()) << P->Err;
  EXPECT_TRUE(PumpUntil([&] { return gone; }));
}

TEST_F(ConnectorBrokerTest, WithNoBrokerProgramAnywhereTheBrokerIsAbsentAtOnce) {
  BrokerOnPath none("");
  BrokerClient client(P, nullptr);
  const DWORD start = GetTickCount();
  EXPECT_EQ(0u, client.StartUpThroughBroker("code:1", "", "", "App", "", "", ""));
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(Code(NC_BROKER_ABSENT), Error()) << P->Err;
  // Only the broker's absence is reported, not a failed start.
  EXPECT_EQ(std::string::npos, P->Err.find("Error #62")) << P->Err;
}

// Both processes run inside a network namespace of their own, where the
// link's port is surely free (fake_broker client).
TEST_F(ConnectorBrokerTest, AConnectThroughTheBrokerGoesOnToADirectLinkExceptToAHostConnector) {
  std::string text;
  const int code = InOwnNetworkCaught(
      [&] {
        execl(FAKE_BROKER, FAKE_BROKER, "client", (char*)nullptr);
        return 127;
      },
      text);
  if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
  EXPECT_EQ(0, code);
  EXPECT_EQ(
      "service 1 direct 1\n"
      "broker: link\n"
      "broker: 602 [code:1|||Svc|Top]\n"
      "broker: 606\n"
      "broker: 607\n"
      "debug 1 direct 0\n"
      "broker: link\n"
      "broker: 602 [code:1|||??debug??|App]\n",
      text);
}

}  // namespace
