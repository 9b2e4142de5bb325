// The connector between this test program and connector_peer processes of
// the same user, which meet in the runtime folder of the test process:
// finding a server by service and topic, its free connections, values and
// requests across, the deferred connect, a peer that dies in the middle of
// a request and a forged buffer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConnectorTestSupport.h"
#include "PeerProcess.h"
#include "SharedBuffer.h"

// Links connectors of this process to a separate peer process and judges each exchange from both
// ends: by the return values and state here, and by the lines the peer prints. A test starts its
// peer, checks that the peer gave its window, connects by service and topic or straight to that
// window, and then sends values or requests. The peer's lines come in the order it met the events,
// so they have to be read in that order. Whatever reaches this side outside a call, such as late
// data or a lost link, shows only while the test pumps its messages.
extern char** environ;

namespace {

// A connector_peer process.
struct Peer : PeerProcess {
  explicit Peer(std::vector<std::string> args) : PeerProcess(Program(CONNECTOR_PEER, std::move(args))) {}
};

// Lets a test run only if this process makes windows that other processes can reach; otherwise
// SetUp skips it before its body starts.
class ConnectorProcessTest : public ConnectorFixture {
 protected:
  void SetUp() override {
    // Set before the base set-up and the probe, because the probe below makes a window and the
    // setting has to be there by then.
    setenv("ZELK_PROCESS_WINDOWS", "1", 1);
    ConnectorFixture::SetUp();
    // A window made before the folder was chosen keeps the process to itself.
    Connector probe(P, nullptr);
    // Bits 18 to 29 of a handle are zero for a window that stays in its process. So 0x40001 gives
    // 1 and the test runs, while 0x3FFFF gives 0 and it is skipped.
    if ((((uint32_t)probe.GetLocalHandle() >> 18) & 0xFFF) == 0) GTEST_SKIP() << "windows of this process stay in it";
  }
};

TEST_F(ConnectorProcessTest, AServerIsFoundByItsNamesAndTakesItsCountOfPeers) {
  Peer server({"server", "Calc\xC0", "Main", "3"});
  ASSERT_NE(0u, server.Window);
  struct Attempt {
    const char* service;
    const char* topic;
    int connected;
  };
  // The order of the rows matters. The three that connect use up the server's count of 3, so the
  // last row fails with the very names that worked in the first.
  const Attempt attempts[] = {
      {"Calc\xC0", "Main", 1},
      {"cALC\xC0", "MAIN", 1},  // Latin letters fold in the service list
      {"Calc\xE0", "Main", 0},  // a Cyrillic letter does not: another hash
      {"Calc\xC0", "Other", 0},
      {"CALC\xC0", "", 1},      // any topic
      {"Calc\xC0", "Main", 0},  // the fourth peer: no free connection left
  };
  // Holds every client until the end of the test, since a destroyed one would give its connection
  // back and let the last attempt succeed.
  std::vector<std::unique_ptr<Connector>> clients;
  for (const Attempt& a : attempts) {
    clients.push_back(std::make_unique<Connector>(P, nullptr));
    EXPECT_EQ(a.connected, clients.back()->ConnectTo("", "", "", a.service, a.topic, "")) << a.service << " " << a.topic;
    if (a.connected) EXPECT_TRUE(IsWindow(clients.back()->GetPeerWnd()));
  }
  // A connection given back is taken again.
  clients[0].reset();
  Connector late(P, nullptr);
  bool connected = false;
  // The server has to handle the loss in its own process first, so an early attempt may still be
  // refused. Up to 50 rounds pump 20 ms each, about a second besides the time of the connects
  // themselves.
  for (int i = 0; i < 50 && !connected; i++) {
    Pump(20);
    connected = late.ConnectTo("", "", "", "Calc\xC0", "Main", "") == 1;
  }
  EXPECT_TRUE(connected);
  P->ClearErrorStatus();
}

TEST_F(ConnectorProcessTest, AServerTooBusyForTheFirstPassIsFoundByTheSecond) {
  Peer server({"server", "Busy", "Topic", "1"});
  ASSERT_NE(0u, server.Window);
  server.Say("sleep 2");
  // Waiting for this line makes sure that the server has stopped serving messages before the
  // connect begins.
  ASSERT_EQ("sleeping", server.Line());
  Connector client(P, nullptr);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(1, client.ConnectTo("", "", "", "Busy", "Topic", ""));
  auto waited = std::chrono::steady_clock::now() - start;
  // The 1 s pass timed out; the 10 s pass waited for the server to wake.
  EXPECT_GE(waited, std::chrono::milliseconds(1500));
  // Well below the 11 s of both passes together: the second pass ends when the server answers, not
  // when its time is up.
  EXPECT_LT(waited, std::chrono::seconds(8));
}

TEST_F(ConnectorProcessTest, ValuesCrossUnchangedOrRebuilt) {
  Peer peer({"peer", "double"});
  ASSERT_NE(0u, peer.Window);
  RecordingConnector a(P, nullptr);
  ASSERT_EQ(1, a.ConnectTo((unsigned)peer.Window));
  Variable text, serialized, list, number;
  text = "hello";
  number = 7;
  number.Serialize(serialized);
  list.Init(ZV_VECTOR, 2);
  list[0] = 1;
  list[1] = "a";
  EXPECT_EQ(1, a.Transmit(text, 1));
  EXPECT_EQ(1, a.Transmit(serialized, 0));
  EXPECT_EQ(1, a.Transmit(list, 0));
  EXPECT_EQ(1, a.Transmit(number, 1));
  // A value larger than the first buffer makes the sender re-create it.
  Variable big;
  big.Init(ZV_STRING, 20000);
  memset(big.GetData(), 'b', 20000);
  EXPECT_EQ(1, a.Transmit(big, 1));
  // A small value sent after the big one shows that the link still works once the buffer has been
  // replaced.
  Variable after;
  after = "after";
  EXPECT_EQ(1, a.Transmit(after, 1));
  EXPECT_EQ("received string 5 hello", peer.Line());
  // A value that was already serialized arrives still serialized and with the same length, whereas
  // the vector is rebuilt as a vector.
  EXPECT_EQ("received serialized " + std::to_string(serialized.GetLen()), peer.Line());
  EXPECT_EQ("received vector 2", peer.Line());
  EXPECT_EQ("received int 7", peer.Line());
  // The line gives the full length but only the beginning of the text.
  EXPECT_EQ("received string 20000 bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", peer.Line());
  EXPECT_EQ("received string 5 after", peer.Line()) << "the receiver follows the re-created buffer";
}

TEST_F(ConnectorProcessTest, ARequestIsAnsweredAcross) {
  Peer peer({"peer", "double"});
  ASSERT_NE(0u, peer.Window);
  Connector a(P, nullptr);
  ASSERT_EQ(1, a.ConnectTo((unsigned)peer.Window));
  // Two requests over one link, 21 giving 42 and -4 giving -8, show that an answered request
  // leaves the link ready for the next.
  for (int n : {21, -4}) {
    Variable request;
    request = n;
    VarRegister result;
    ASSERT_EQ(1, a.SendRequest(result, request, 1));
    EXPECT_EQ(2 * n, result.GetVar().GetLongNumb());
    result.Clear();
  }
}

TEST_F(ConnectorProcessTest, ARequestThatIsNotWaitedForIsAnsweredAsData) {
  Peer peer({"peer", "double"});
  ASSERT_NE(0u, peer.Window);
  RecordingConnector a(P, nullptr);
  ASSERT_EQ(1, a.ConnectTo((unsigned)peer.Window));
  Variable request;
  request = 21;
  VarRegister result;
  // The 5 is a marker: the call returns without touching the result, and the doubled value, 42,
  // comes later as ordinary received data.
  result.GetVar() = 5;
  ASSERT_EQ(1, a.SendRequest(result, request, 0));
  EXPECT_EQ(5, result.GetVar().GetLongNumb());
  EXPECT_TRUE(PumpUntil([&] { return !a.Lines.empty(); }));
  EXPECT_EQ(std::vector<std::string>{"received int 42"}, a.Lines);
}

// The peer's handler answers 1, then 2, and finally sets its own result to 3. Only the 1 arrives,
// and the peer prints the error that the second answer raised.
TEST_F(ConnectorProcessTest, ASecondAsyncAnswerIsRefused) {
  Peer peer({"peer", "twice"});
  ASSERT_NE(0u, peer.Window);
  Connector a(P, nullptr);
  ASSERT_EQ(1, a.ConnectTo((unsigned)peer.Window));
  Variable request;
  request = 5;
  VarRegister result;
  ASSERT_EQ(1, a.SendRequest(result, request, 1));
  EXPECT_EQ(1, result.GetVar().GetLongNumb()) << "the first answer; the handler's own result is not sent";
  EXPECT_EQ("second answer error " + std::to_string(kConnectorErrorBase + NC_MUST_BE_REQUEST), peer.Line());
}

TEST_F(ConnectorProcessTest, APeerThatDiesDuringARequestEndsTheWait) {
  ASSERT_EQ(0, Run("class Watching { };"
                   "new Watching::OnDisconnect(void) = <| global lost = lost + 1; |>;"
                   "global lost = 0; global watching = instance Watching();"));
  Peer peer({"peer", "hang"});
  ASSERT_NE(0u, peer.Window);
  Connector a(P, nullptr);
  a.Join(P->GetGlobalVar("watching"), nullptr);
  ASSERT_EQ(1, a.ConnectTo((unsigned)peer.Window));
  peer.ReadOnly();
  // This thread is blocked in SendRequest, so another one has to read the peer's line. The peer
  // prints "asked" inside its handler and then sleeps for 60 s, so the kill falls in the middle of
  // the request.
  std::thread killer([&] {
    if (peer.Line() == "asked") peer.Kill();
  });
  Variable request;
  request = 1;
  VarRegister result;
  result.GetVar() = 99;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, a.SendRequest(result, request, 1));
  auto waited = std::chrono::steady_clock::now() - start;
  killer.join();
  EXPECT_LT(waited, std::chrono::seconds(2));
  EXPECT_EQ(99, result.GetVar().GetLongNumb()) << "the result is left alone";
  // The script's OnDisconnect has already run, once, by the time the failed request returns.
  EXPECT_EQ(1, P->GetGlobalVar("lost")->GetLongNumb());
  EXPECT_EQ(0u, a.GetPeerWnd());
  result.Clear();
}

TEST_F(ConnectorProcessTest, AnIdleLinkNoticesItsPeerGoneWithinTwoSeconds) {
  ASSERT_EQ(0, Run("class Watching { };"
                   "new Watching::OnDisconnect(void) = <| global lost = lost + 1; |>;"
                   "global lost = 0; global watching = instance Watching();"));
  auto peer = std::make_unique<Peer>(std::vector<std::string>{"peer", "double"});
  ASSERT_NE(0u, peer->Window);
  Connector a(P, nullptr);
  a.Join(P->GetGlobalVar("watching"), nullptr);
  ASSERT_EQ(1, a.ConnectTo((unsigned)peer->Window));
  // Nothing is sent after the kill, so no failing call can reveal the loss; the link has to find
  // it while messages are pumped.
  peer->Kill();
  EXPECT_TRUE(PumpUntil([&] { return P->GetGlobalVar("lost")->GetLongNumb() == 1; }, 2000));
  EXPECT_EQ(0u, a.GetPeerWnd());
  EXPECT_EQ(0, a.CheckContact());
  EXPECT_EQ(1, P->GetGlobalVar("lost")->GetLongNumb()) << "told once";
}

// The server's script keeps the asking window and returns FALSE. Its message loop then makes a new
// connector and connects that to the window, so the asker's connect still succeeds, but with a
// peer other than the server's own window.
TEST_F(ConnectorProcessTest, AServerThatSaysNotNowConnectsBack) {
  Peer server({"defer", "Later", "Topic"});
  ASSERT_NE(0u, server.Window);
  RecordingConnector a(P, nullptr);
  ASSERT_EQ(1, a.ConnectTo("", "", "", "Later", "Topic", ""));
  EXPECT_EQ("connected back 1", server.Line());
  HWND back = a.GetPeerWnd();
  EXPECT_TRUE(IsWindow(back));
  EXPECT_NE(server.Window, back) << "a connector of the server's, on the asker's window";
  // A second connect back to a connected connector changes nothing.
  Connector other(P, nullptr);
  EXPECT_EQ(0, (int)SendMessageA(a.GetLocalHandle(), WM_CONNECTOR, CMD_CONNECT_BACK, (LPARAM)other.GetLocalHandle()));
  EXPECT_EQ(back, a.GetPeerWnd());
}

// The buffer's first word claims FIRST_SIZE bytes. Counted after the 4 bytes of the word itself,
// they would end 4 bytes beyond a mapping of FIRST_SIZE. The peer answers 0 and drops the link,
// and both ends note "lost" once.
TEST_F(ConnectorProcessTest, AForgedLengthWordEndsTheLinkWithoutAReadPastTheMapping) {
  Peer peer({"peer", "double"});
  ASSERT_NE(0u, peer.Window);
  RecordingConnector a(P, nullptr);
  ASSERT_EQ(1, a.ConnectTo((unsigned)peer.Window));
  SharedBuffer forged;
  ASSERT_NE(nullptr, forged.GetData());
  *(uint32_t*)forged.GetData() = (uint32_t)SharedBuffer::FIRST_SIZE;
  EXPECT_EQ(0, (int)SendMessageA(peer.Window, WM_CONNECTOR, CMD_DATA_NOW, (LPARAM)forged.GetShare()));
  EXPECT_EQ("lost", peer.Line());
  EXPECT_TRUE(PumpUntil([&] { return a.GetPeerWnd() == 0; }));
  EXPECT_EQ(std::vector<std::string>{"lost"}, a.Lines);
}

TEST_F(ConnectorProcessTest, ACarriedOverRequestNeverComesFromAnotherProcess) {
  Peer peer({"peer", "double"});
  ASSERT_NE(0u, peer.Window);
  Connector own(P, nullptr);  // this process keeps the message to itself too
  int done = 0;
  // Cleared so that the code read below can only come from the send that follows.
  SetLastError(0);
  // The message carries the address of a variable, which means something only in the process that
  // sent it. Sending and posting it to the peer's window both fail, and the peer goes on to take a
  // connect and a value.
  EXPECT_EQ(0, (int)SendMessageA(peer.Window, WM_CONNECTOR_RUN, (WPARAM)&done, 0x1000));
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_FALSE(PostMessageA(peer.Window, WM_CONNECTOR_RUN, (WPARAM)&done, 0x1000));
  Variable value;
  value = 3;
  RecordingConnector a(P, nullptr);
  ASSERT_EQ(1, a.ConnectTo((unsigned)peer.Window)) << "the peer lives on";
  EXPECT_EQ(1, a.Transmit(value, 1));
  EXPECT_EQ("received int 3", peer.Line());
}

}  // namespace
