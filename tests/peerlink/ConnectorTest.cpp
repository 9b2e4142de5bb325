// The connector within one thread: the library's error texts, the name
// fold, the search passes, servers and their chains, values and requests
// through the window protocol, a damaged buffer, deletion inside a
// callback and the traffic rates on a clock of the test's own.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "ConnectorTestSupport.h"
#include "NetWnd.h"
#include "SearchPasses.h"
#include "ServiceRegistry.h"
#include "SharedBuffer.h"

namespace {

// Link uses ASSERT checks, which return from Link alone, so a test whose link failed still runs on
// to its own expectations.
class ConnectorTest : public ConnectorFixture {
 protected:
  // Two connectors linked by window handle (command 512).
  void Link(Connector& a, Connector& b) {
    // The call returns with both sides already holding each other's window. No messages need
    // pumping in between, and tests may transmit right after Link.
    ASSERT_EQ(1, a.ConnectTo((unsigned)b.GetLocalHandle()));
    ASSERT_EQ(b.GetLocalHandle(), a.GetPeerWnd());
    ASSERT_EQ(a.GetLocalHandle(), b.GetPeerWnd());
  }
};

// A code serves as both the index into ConnectorErrors and the offset above kConnectorErrorBase,
// so code 4 must sit in record 4 and be reported as the base plus 4.
TEST_F(ConnectorTest, ErrorsCarryTheirTextsAboveTheLibraryBase) {
  struct Case {
    int code;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {0, "NC_BROKER_ABSENT", "Zelk Network Broker not found"},
      {1, "NC_TCPIP_ABSENT", "WinSock.dll not found"},
      {2, "NC_CHANNEL_BUSY", "Channel is busy"},
      {3, "NC_NO_CONNECTION", "There is no connection"},
      {4, "NC_TIMEOUT", "Communication timeout"},
      {5, "NC_CONNECTION_FAILED", "Connection failed"},
      {6, "NC_ACCESS_DENYED", "Access denied"},
      {7, "NC_STARTUP_FAILED", "Remote startup failed"},
      {8, "NC_HOST_NOT_FOUND", "Host not found"},
      {9, "NC_MUST_BE_REQUEST", "This method must be called only in the OnRequest"},
      {10, "ANSWER_OUT_OF_ORDER", "Synchronous request answer out of order"},
      {11, "COMMUNITATION_FAILED", "TCP/IP communication fault"},
      {12, "SECURITY_DESCRIPTOR_FAILED", "Fail to initialize security descriptor"},
      {13, "CANT_OPEN_SOCKET_WINDOW", "Fail to open socket window"},
      {14, "CANT_REGISTER_SOCKET_WINDOW_CLASS", "Fail to register socket window class"},
  };
  // The row count is tied to the enumeration, so a new error code fails here until it has a row.
  // The check is fatal because the loop below would otherwise give a partial answer.
  ASSERT_EQ(sizeof cases / sizeof cases[0], (size_t)NC_ERROR_COUNT);
  for (const Case& c : cases) {
    const ConnectorErrorRecord& record = ConnectorErrors[c.code];
    EXPECT_EQ(c.code, record.Code);
    EXPECT_STREQ(c.name, record.Name);
    EXPECT_STREQ(c.text, record.Text);
    NCDLLError(c.code);
    EXPECT_EQ(kConnectorErrorBase + c.code, Error()) << c.name;
    // The status is cleared in each round so that the next code is read on its own.
    P->ClearErrorStatus();
  }
  // The table has one record more than there are codes. Its null Text marks the end.
  EXPECT_EQ(nullptr, ConnectorErrors[NC_ERROR_COUNT].Text);
}

// Letters of the main Cyrillic range lie 0x20 apart (0xC0 and 0xE0), but Yo lies 0x10 apart (0xA8
// and 0xB8). The pair 0x80 and 0xA0 is also 0x20 apart and must stay different, so a fold that
// just adds an offset fails here.
TEST_F(ConnectorTest, NamesFoldInCodePage1251) {
  struct Case {
    const char* received;
    const char* own;
    bool equal;
  };
  const Case cases[] = {
      {"Calc", "cALC", true},
      {"\xC0\xC1\xDF", "\xE0\xE1\xFF", true},  // Cyrillic capitals and small letters
      {"\xE0", "\xC0", true},
      {"\xA8", "\xB8", true},                  // Yo
      {"\x80", "\xA0", false},                 // no fold outside the letters
      {"\xC0", "A", false},
      {"Calc", "Calc ", false},
      {"", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.equal, NamesEqual1251(c.received, (uint32_t)strlen(c.received), c.own)) << c.received;
}

// Next takes the outcome of the pass just run and the current time, and returns the limit in
// seconds for the next pass, or 0 to end the search. The span counts from the second call, at
// 1000: 120999 is 119999 ms later and still allows a pass, 121000 is exactly 120000 ms later and
// does not.
TEST_F(ConnectorTest, SearchPassesGoFromOneSecondToTenWhileOneTimesOut) {
  struct Step {
    bool timedOut;  // in the pass just run
    DWORD now;
    unsigned limit;
  };
  const Step steps[] = {
      {false, 0, 1},          // the first pass
      {false, 1000, 10},      // the second always runs
      {true, 11000, 10},      // a time-out: another pass
      {true, 120999, 10},     // still inside the span after the first pass
      {true, 121000, 0},      // 120000 ms after it: the search ends
  };
  SearchPasses passes;
  // All rows go through one object, because each result depends on the calls before it. The rows
  // can't be reordered.
  for (const Step& s : steps) EXPECT_EQ(s.limit, passes.Next(s.timedOut, s.now)) << s.now;
  SearchPasses quiet;
  quiet.Next(false, 0);
  quiet.Next(false, 5);
  // Only 19995 ms have gone by since the call at 5, well inside the span, so the 0 comes from the
  // missing time-out alone.
  EXPECT_EQ(0u, quiet.Next(false, 20000)) << "no time-out in the second pass: no third";
}

TEST_F(ConnectorTest, ListenCountsOnlyOnNamedConnectors) {
  Connector client(P, nullptr);
  EXPECT_EQ(0, client.Listen(3));
  EXPECT_EQ(0, client.SetNumberOfFreeConnections(3));
  EXPECT_EQ(0, client.GetNumberOfFreeConnections());
  EXPECT_EQ(0, client.GetNumberOfConnections());
  EXPECT_EQ(0, client.GetConnection((unsigned)client.GetLocalHandle(), "", ""));
  Connector server("Counting", "Topic", P);
  EXPECT_EQ(0, server.GetNumberOfFreeConnections()) << "closed until Listen";
  // A negative count is accepted but not kept as given: -3 is read back as -1.
  EXPECT_EQ(1, server.Listen(-3));
  EXPECT_EQ(-1, server.GetNumberOfFreeConnections());
}

TEST_F(ConnectorTest, ServerAcceptsUpToItsFreeConnectionsAndGivesThemBack) {
  Connector server("Adder", "Sums", P);
  ASSERT_NE(0u, server.GetLocalHandle());
  server.Listen(1);
  auto first = std::make_unique<Connector>(P, nullptr);
  // The names differ in case from those the server was made with, so the connection also depends
  // on the name fold.
  ASSERT_EQ(1, first->ConnectTo("", "", "", "adder", "SUMS", ""));
  EXPECT_EQ(1, server.GetNumberOfConnections());
  EXPECT_EQ(0, server.GetNumberOfFreeConnections());
  // The server makes a child connector for the accepted client, and the client's peer is that
  // child's window, not the server's. One connection in use leaves 1 - 1 = 0 free ones.
  Connector* child = server.GetContact(0);
  ASSERT_NE(nullptr, child);
  EXPECT_EQ(first->GetPeerWnd(), child->GetLocalHandle());
  EXPECT_EQ(nullptr, server.GetContact(1));
  // The same peer asking again gets its child, without a free connection.
  EXPECT_EQ((long)(uint32_t)child->GetLocalHandle(), server.GetConnection((unsigned)first->GetLocalHandle(), "", ""));

  Connector second(P, nullptr);
  // The names match, but no connection is free, so the search ends as a failed connection.
  EXPECT_EQ(0, second.ConnectTo("", "", "", "Adder", "Sums", ""));
  EXPECT_EQ(kConnectorErrorBase + NC_CONNECTION_FAILED, Error());
  P->ClearErrorStatus();

  // The child goes when its peer does, and the server gets the connection back.
  first.reset();
  // The child learns of its peer's end through messages, so the count falls only while this thread
  // pumps.
  EXPECT_TRUE(PumpUntil([&] { return server.GetNumberOfConnections() == 0; }));
  EXPECT_EQ(1, server.GetNumberOfFreeConnections());
  // The connector that was refused above is used again: a failed ConnectTo leaves it able to
  // connect.
  EXPECT_EQ(1, second.ConnectTo("", "", "", "Adder", "", "")) << "an empty topic finds every topic";
}

// A search also tidies the registry: entries whose window is gone, or is no connector window, are
// freed by the client that comes across them.
TEST_F(ConnectorTest, ASearchFreesEntriesOfDeadWindowsAndOfOtherClasses) {
  WNDCLASSA type = {};
  type.lpfnWndProc = DefWindowProcA;
  type.lpszClassName = "PlainWindow";
  RegisterClassA(&type);
  HWND plain = CreateWindowExA(0, "PlainWindow", "plain", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(0u, plain);
  HWND dead = CreateWindowExA(0, "PlainWindow", "dead", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  DestroyWindow(dead);
  // Both entries are made directly with a window handle, without a Connector behind them, so that
  // the names match while the windows can't answer.
  ServiceRegistry ofDead((uint32_t)dead, "Ghost", "Topic");
  ServiceRegistry ofPlain((uint32_t)plain, "Ghost", "Topic");
  // An entry number below 0 would mean that nothing was registered, and the checks after the
  // search would then prove nothing.
  ASSERT_GE(ofDead.GetOwnEntry(), 0);
  ASSERT_GE(ofPlain.GetOwnEntry(), 0);
  Connector client(P, nullptr);
  EXPECT_EQ(0, client.ConnectTo("", "", "", "Ghost", "Topic", ""));
  EXPECT_EQ(kConnectorErrorBase + NC_CONNECTION_FAILED, Error());
  // A freed entry reads back as window 0.
  EXPECT_EQ(0u, ofDead.GetWindow(ofDead.GetOwnEntry()));
  EXPECT_EQ(0u, ofPlain.GetWindow(ofPlain.GetOwnEntry()));
  // The plain window lives until after the checks, so its entry was freed for its class and not
  // for a dead handle.
  DestroyWindow(plain);
}

// CMD_SERVICE asks a server window whether it goes by the name in the value: 1 is a match, -1 is
// none. The same name turns from 1 to -1 once Listen(0) leaves no free connection.
TEST_F(ConnectorTest, ANameThatIsNoStringIsNoMatch) {
  Connector server("Named", "Topic", P);
  server.Listen(1);
  Connector asker(P, nullptr);
  Variable number;
  number = 7;
  Variable name;
  name = "named";
  EXPECT_EQ(-1, asker.Send(server.GetLocalHandle(), CMD_SERVICE, number, 0));
  EXPECT_EQ(1, asker.Send(server.GetLocalHandle(), CMD_SERVICE, name, 0));
  server.Listen(0);
  EXPECT_EQ(-1, asker.Send(server.GetLocalHandle(), CMD_SERVICE, name, 0)) << "a full server is not found";
}

TEST_F(ConnectorTest, ValuesArriveAsTheyWereSent) {
  RecordingConnector a(P, nullptr), b(P, nullptr);
  Link(a, b);
  Variable text, serialized, list, number;
  text = "hello";
  number = 7;
  number.Serialize(serialized);
  list.Init(ZV_VECTOR, 2);
  list[0] = 1;
  list[1] = "a";
  number = 7;
  EXPECT_EQ(1, a.Transmit(text, 1));
  EXPECT_EQ(1, a.Transmit(serialized, 0));
  EXPECT_EQ(1, a.Transmit(list, 0));
  EXPECT_EQ(1, a.Transmit(number, 1));
  Variable empty;
  // A variable without a value is still delivered, and arrives as type 0.
  EXPECT_EQ(1, a.Transmit(empty, 1));
  // The length 9 is 3 letters, the zero and 5 more letters. It must cross unchanged although the
  // recorded text stops at the zero.
  EXPECT_EQ(1, a.Transmit("raw\0bytes", 9, 1));
  const std::vector<std::string> expected = {
      "received string 5 hello",
      "received serialized " + std::to_string(serialized.GetLen()),
      "received vector 2",
      "received int 7",
      "received type 0",
      "received string 9 raw",
  };
  // The lines are compared without pumping, because each value was handed over inside its own
  // Transmit. The order of sending is checked as well.
  EXPECT_EQ(expected, b.Lines);
}

// Counts the notices and leaves the values waiting.
class Waiting : public Connector {
 public:
  using Connector::Connector;
  using Connector::Receive;
  // Not calling Receive here is what keeps the values queued, so that tests can take them one by
  // one.
  void ReceiveNotify() override { notices++; }
  ~Waiting() override {
    if (gone) *gone = true;
  }
  int notices = 0;
  // Set by a test to a local flag that must outlive the object, since the destructor writes to it.
  // Null means that nobody is watching.
  bool* gone = nullptr;
};

TEST_F(ConnectorTest, ReceiveTakesTheOldestAndAsksAgainWhileMoreWait) {
  RecordingConnector a(P, nullptr);
  Waiting b(P, nullptr);
  Link(a, b);
  Variable value;
  value = 5;
  // An empty queue gives 0 and leaves the caller's variable as it was.
  EXPECT_EQ(0, b.Receive(value));
  EXPECT_EQ(5, value.GetLongNumb()) << "untouched";
  Variable one, two;
  one = 1;
  two = 2;
  a.Transmit(one, 1);
  a.Transmit(two, 1);
  // Each value gives its notice during the send, so both are counted before any pumping.
  EXPECT_EQ(2, b.notices);
  ASSERT_EQ(1, b.Receive(value));
  EXPECT_EQ(1, value.GetLongNumb());
  MSG message;
  // Taking the first value left one behind, so Receive posted a reminder to its own window.
  // PM_NOREMOVE leaves that message in place for the Pump below, which turns it into the third
  // notice.
  EXPECT_TRUE(PeekMessageA(&message, b.GetLocalHandle(), WM_CONNECTOR_RECEIVE, WM_CONNECTOR_RECEIVE, PM_NOREMOVE));
  Pump(50);
  EXPECT_EQ(3, b.notices);
  ASSERT_EQ(1, b.Receive(value));
  EXPECT_EQ(2, value.GetLongNumb());
  // The queue is empty after the second value, so no further reminder is posted.
  EXPECT_FALSE(PeekMessageA(&message, b.GetLocalHandle(), WM_CONNECTOR_RECEIVE, WM_CONNECTOR_RECEIVE, PM_NOREMOVE));
}

TEST_F(ConnectorTest, ARequestIsAnsweredByTheScript) {
  ASSERT_EQ(0, Run("class Answering { };"
                   "new Answering::OnRequest(any) = <| param r; return r * 2; |>;"
                   "global answering = instance Answering();"));
  Connector a(P, nullptr), b(P, nullptr);
  Link(a, b);
  // Join ties the connector to the script object whose OnRequest computes the answer, here 21 * 2
  // = 42.
  b.Join(P->GetGlobalVar("answering"), nullptr);
  Variable request;
  request = 21;
  VarRegister result;
  ASSERT_EQ(1, a.SendRequest(result, request, 1));
  EXPECT_EQ(42, result.GetVar().GetLongNumb());
  result.Clear();
  // Outside a request there is nothing to answer.
  b.AsyncAnswer(request);
  EXPECT_EQ(kConnectorErrorBase + NC_MUST_BE_REQUEST, Error());
}

TEST_F(ConnectorTest, ARequestCarriedOverByTheWindowSetsItsDoneFlag) {
  ASSERT_EQ(0, Run("class Answering { };"
                   "new Answering::OnRequest(any) = <| param r; return r @ \"!\"; |>;"
                   "global answering = instance Answering();"));
  Connector target(P, nullptr);
  target.Join(P->GetGlobalVar("answering"), nullptr);
  Variable answer, request;
  request = "run";
  // The message carries two pointers, the answer first and the request second, and its WPARAM
  // points to the done flag.
  Variable* values[2] = {&answer, &request};
  int done = 0;
  // A message sent to a window of the same thread is handled before SendMessageA returns, so
  // pointers to locals stay valid and the flag can be read at once.
  EXPECT_EQ(1, (int)SendMessageA(target.GetLocalHandle(), WM_CONNECTOR_RUN, (WPARAM)&done, (LPARAM)values));
  EXPECT_EQ(1, done);
  ASSERT_NE(nullptr, answer.GetData());
  EXPECT_STREQ("run!", answer.GetData());
}

TEST_F(ConnectorTest, ARequestFromAnotherThreadIsAnsweredFromTheReceiversOwnLoop) {
  // Only the class is defined through P. The second processor creates its instance without
  // defining the class itself, so it must find it through what the processors share.
  ASSERT_EQ(0, Run("class Answering { };"
                   "new Answering::OnRequest(any) = <| param r; return r + 100; |>;"));
  std::atomic<uint32_t> window{0};
  std::atomic<bool> stop{false}, finished{false};
  std::thread other([&] {
    // The second thread has a processor of its own, as a script thread has.
    ConnectorProcessor* mine = new ConnectorProcessor(Registry);
    mine->Run("global answeringThere = instance Answering();");
    // A window belongs to the thread that creates it, so the connector is made here and its
    // messages are handled by the loop below.
    Connector* answering = new Connector(mine, nullptr);
    answering->Join(mine->GetGlobalVar("answeringThere"), nullptr);
    // The handle is published only after Join, because a nonzero value tells the main thread that
    // requests can be answered.
    window = (uint32_t)answering->GetLocalHandle();
    while (!stop) {
      MSG message;
      while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      Sleep(2);
    }
    // The connector goes before the processor it was built with, and on the thread that owns its
    // window, since another thread can't destroy it.
    delete answering;
    mine->ClearErrorStatus();
    delete mine;
    finished = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return window != 0; }));
  Connector asker(P, nullptr);
  ASSERT_EQ(1, asker.ConnectTo((unsigned)window.load()));
  Variable request;
  request = 5;
  VarRegister result;
  // The answer 5 + 100 = 105 is computed on the other thread while this call waits for it.
  EXPECT_EQ(1, asker.SendRequest(result, request, 1));
  EXPECT_EQ(105, result.GetVar().GetLongNumb());
  result.Clear();
  // The first message only queued the request: it was answered 2 at once.
  Variable again;
  again = 1;
  EXPECT_EQ(2, asker.Send(CMD_REQUEST, again));
  // Its answer comes while nothing waits: stored all the same.
  stop = true;
  // Pumping goes on until the other thread is done. A bare join would leave the asker's window
  // unserved, and a message sent to it from that thread would wait for this one.
  EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
  other.join();
  // The answer to the second request reaches an asker that waits for nothing, which is reported as
  // an answer out of order.
  EXPECT_TRUE(Reported("Error #" + std::to_string(kConnectorErrorBase + ANSWER_OUT_OF_ORDER))) << P->Err;
}

// The peer's script deletes the asker while it answers the request, inside
// the asker's own send.
TEST_F(ConnectorTest, AnAskerDeletedWhileItsRequestIsAnsweredGoesAfterTheCall) {
  struct DeletingAnswerer : Connector {
    using Connector::Connector;
    // Overriding ProcessQuery answers without a script. Delete runs here while the asker's
    // SendRequest is still on the stack.
    void ProcessQuery(Variable& answer, Variable& request) override {
      asker->Delete();
      answer = (int)request.GetLongNumb() * 2;
    }
    Connector* asker = nullptr;
  };
  bool gone = false;
  // Allocated with new and never deleted by the test, because Delete leads to the object
  // destroying itself.
  Waiting* asker = new Waiting(P, nullptr);
  asker->gone = &gone;
  DeletingAnswerer answerer(P, nullptr);
  answerer.asker = asker;
  Link(*asker, answerer);
  Variable request;
  request = 21;
  VarRegister result;
  EXPECT_EQ(1, asker->SendRequest(result, request, 1));
  EXPECT_EQ(42, result.GetVar().GetLongNumb());
  result.Clear();
  // The asker must outlive its own call, which still has to store the answer 42. It is destroyed
  // only once messages are pumped, and then its peer loses the link.
  EXPECT_FALSE(gone);
  EXPECT_TRUE(PumpUntil([&] { return gone; }));
  EXPECT_TRUE(PumpUntil([&] { return answerer.GetPeerWnd() == 0; }));
}

// The receiver's "OnReceive" deletes the sender while it takes the value,
// inside the sender's own send.
TEST_F(ConnectorTest, ASenderDeletedWhileItsValueIsTakenGoesAfterTheCall) {
  struct DeletingReceiver : RecordingConnector {
    using RecordingConnector::RecordingConnector;
    void ReceiveNotify() override {
      RecordingConnector::ReceiveNotify();
      if (Connector* going = sender) {
        // The pointer is cleared before Delete, so a later notice can't use a sender that is
        // already going.
        sender = nullptr;
        going->Delete();
      }
    }
    Connector* sender = nullptr;
  };
  bool gone = false;
  Waiting* sender = new Waiting(P, nullptr);
  sender->gone = &gone;
  DeletingReceiver receiver(P, nullptr);
  receiver.sender = sender;
  Link(*sender, receiver);
  Variable value;
  value = 7;
  EXPECT_EQ(1, sender->Transmit(value, 1));
  // No "lost" line yet: the link still stands when Transmit returns, and falls only during the
  // pumping below.
  EXPECT_EQ(std::vector<std::string>{"received int 7"}, receiver.Lines);
  EXPECT_FALSE(gone);
  EXPECT_TRUE(PumpUntil([&] { return gone; }));
  EXPECT_TRUE(PumpUntil([&] { return receiver.GetPeerWnd() == 0; }));
}

TEST_F(ConnectorTest, NoConnectionIsReportedAndNothingSent) {
  Connector a(P, nullptr);
  Variable value;
  value = 1;
  EXPECT_EQ(0, a.Transmit(value, 1));
  EXPECT_EQ(kConnectorErrorBase + NC_NO_CONNECTION, Error());
  P->ClearErrorStatus();
  VarRegister result;
  EXPECT_EQ(0, a.SendRequest(result, value, 1));
  EXPECT_EQ(kConnectorErrorBase + NC_NO_CONNECTION, Error());
}

TEST_F(ConnectorTest, ABufferWhoseLengthReachesPastItsMappingEndsTheLink) {
  RecordingConnector a(P, nullptr), b(P, nullptr);
  Link(a, b);
  SharedBuffer forged;
  ASSERT_NE(nullptr, forged.GetData());
  // The first 4 bytes of the buffer hold the record's length and the record follows. The first
  // value reaches far past the mapping. The second fills it to the last byte, 4 + (FIRST_SIZE - 4)
  // = FIRST_SIZE, which leaves no room for a closing zero.
  const uint32_t lengths[] = {0xFFFFFF00u, (uint32_t)SharedBuffer::FIRST_SIZE - 4};
  *(uint32_t*)forged.GetData() = lengths[0];
  // The message is sent straight to the window with the forged share handle, past the sending
  // code, which would write a proper length.
  EXPECT_EQ(0, (int)SendMessageA(b.GetLocalHandle(), WM_CONNECTOR, CMD_DATA, (LPARAM)forged.GetShare()));
  EXPECT_EQ(std::vector<std::string>{"lost"}, b.Lines) << "nothing queued, the link dropped";
  EXPECT_EQ(0u, b.GetPeerWnd());
  EXPECT_TRUE(PumpUntil([&] { return a.GetPeerWnd() == 0; })) << "the peer is told by 503";
  EXPECT_EQ(std::vector<std::string>{"lost"}, a.Lines);
  // A record without its closing zero inside the mapping is refused too.
  Link(a, b);
  *(uint32_t*)forged.GetData() = lengths[1];
  // Everything after the length is filled, so no stray zero inside the mapping can pass for the
  // end of the record.
  memset(forged.GetData() + 4, 'x', (size_t)SharedBuffer::FIRST_SIZE - 4);
  EXPECT_EQ(0, (int)SendMessageA(b.GetLocalHandle(), WM_CONNECTOR, CMD_DATA, (LPARAM)forged.GetShare()));
  EXPECT_EQ(0u, b.GetPeerWnd());
}

// Exposes the own shared buffer.
class BufferShown : public Connector {
 public:
  using Connector::Connector;
  const SharedBuffer& OwnBuffer() const { return sendBuffer; }
};

TEST_F(ConnectorTest, ThePresentedPasswordIsNotLeftInTheBuffer) {
  ASSERT_EQ(0, Run("class Guard { };"
                   "new Guard::OnConnect(int) = <| param w; return FALSE; |>;"
                   "global guard = instance Guard();"));
  Connector server("Guarded", "Door", P);
  server.Listen(1);
  server.Join(P->GetGlobalVar("guard"), nullptr);
  BufferShown client(P, nullptr);
  // OnConnect says no, so the client waits for a connect back, which is
  // on its way already.
  Connector back(P, nullptr);
  // Posted before ConnectTo because this one thread is then busy waiting inside it. The wait finds
  // the message already in its queue.
  PostMessageA(client.GetLocalHandle(), WM_CONNECTOR, CMD_CONNECT_BACK, (LPARAM)back.GetLocalHandle());
  ASSERT_EQ(1, client.ConnectTo("", "account", "s3cret-word", "Guarded", "Door", ""));
  const SharedBuffer& buffer = client.OwnBuffer();
  // Without a buffer the search below would have nothing to look through and would prove nothing.
  ASSERT_NE(nullptr, buffer.GetData());
  // memmem looks through the whole buffer by length, past any zeros. The password has 11
  // characters.
  EXPECT_EQ(nullptr, memmem(buffer.GetData(), (size_t)buffer.GetLen(), "s3cret-word", 11));
}

TEST_F(ConnectorTest, DeleteInsideACallbackWaitsForTheEndOfTheMessage) {
  struct Deleting : Waiting {
    using Waiting::Waiting;
    void ReceiveNotify() override {
      // The object is still in use by the message that led here, so Delete only marks it. Members
      // can still be read on the next line.
      Delete();
      deletedInside = IsDeleted();
    }
    int deletedInside = 0;
  };
  RecordingConnector a(P, nullptr);
  bool gone = false;
  Deleting* b = new Deleting(P, nullptr);
  b->gone = &gone;
  Link(a, *b);
  Variable value;
  value = 1;
  EXPECT_EQ(1, a.Transmit(value, 1));
  // No pumping is needed, unlike for a deleted sender: the message that delivered the value ends
  // inside Transmit, and the receiver goes with it.
  EXPECT_TRUE(gone) << "destroyed after the message";
  EXPECT_TRUE(PumpUntil([&] { return a.GetPeerWnd() == 0; }));
}

TEST_F(ConnectorTest, DestroyingTheWindowDestroysTheConnectorAndTellsTheScript) {
  RecordingConnector a(P, nullptr);
  bool gone = false;
  // Held by a plain pointer because destroying the window also destroys the connector. An owner
  // that deletes would do so a second time.
  Waiting* b = new Waiting(P, nullptr);
  b->gone = &gone;
  Link(a, *b);
  ASSERT_TRUE(DestroyWindow(b->GetLocalHandle()));
  EXPECT_TRUE(gone);
  EXPECT_TRUE(PumpUntil([&] { return a.GetPeerWnd() == 0; }));
  EXPECT_EQ(std::vector<std::string>{"lost"}, a.Lines);
}

TEST_F(ConnectorTest, DestroyingAServerDestroysItsChildren) {
  auto server = std::make_unique<Connector>("Parent", "Kids", P);
  server->Listen(2);
  RecordingConnector a(P, nullptr), b(P, nullptr);
  ASSERT_EQ(1, a.ConnectTo("", "", "", "Parent", "Kids", ""));
  ASSERT_EQ(1, b.ConnectTo("", "", "", "Parent", "Kids", ""));
  ASSERT_EQ(2, server->GetNumberOfConnections());
  // The server takes both child connectors with it, and each client hears of the loss once through
  // its own child.
  server.reset();
  EXPECT_TRUE(PumpUntil([&] { return a.GetPeerWnd() == 0 && b.GetPeerWnd() == 0; }));
  EXPECT_EQ(std::vector<std::string>{"lost"}, a.Lines);
  EXPECT_EQ(std::vector<std::string>{"lost"}, b.Lines);
}

TEST_F(ConnectorTest, AQuitEndsTheWaitForAConnectBackAndStillReachesTheLoop) {
  ASSERT_EQ(0, Run("class Later { };"
                   "new Later::OnConnect(int) = <| param w; return FALSE; |>;"
                   "global later = instance Later();"));
  Connector server("Undecided", "Topic", P);
  server.Listen(1);
  server.Join(P->GetGlobalVar("later"), nullptr);
  Connector client(P, nullptr);
  // The quit is waiting before ConnectTo starts. OnConnect says no and nobody connects back, so
  // the quit is what ends the wait, with 0 as the result.
  PostQuitMessage(5);
  EXPECT_EQ(0, client.ConnectTo("", "", "", "Undecided", "Topic", ""));
  P->ClearErrorStatus();
  MSG message;
  // The wait must hand the quit on with its exit code 5, or the program's main loop would never
  // see it.
  ASSERT_TRUE(PeekMessageA(&message, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ((UINT)WM_QUIT, message.message);
  EXPECT_EQ(5u, (unsigned)message.wParam);
}

DWORD gNow = 0;
// A plain function over a global, so that the test can move time forward while the connectors read
// it.
DWORD FakeNow() { return gNow; }

TEST_F(ConnectorTest, RatesAreMeasuredAfterTenSecondsOfConnection) {
  gNow = 50000;
  // The clock is set before the connectors are linked, so the connection starts at 50000 on the
  // test's time.
  Connector::SetClock(FakeNow);
  {
    RecordingConnector a(P, nullptr), b(P, nullptr);
    Link(a, b);
    Variable text;
    text.Init(ZV_STRING, 995);
    memset(text.GetData(), 'z', 995);
    a.Transmit(text, 1);
    const long sent = a.GetOutTraffic();
    const long received = b.GetInTraffic();
    EXPECT_EQ(received + 1, sent) << "the serialized form and its zero";
    gNow += 9999;
    a.OnTimer();
    EXPECT_EQ(0, a.GetMaxOutTraffic()) << "less than 10 s";
    // 9999 + 1001 = 11000 ms since the link, so both rates are the byte counts divided by 11 in
    // whole numbers.
    gNow += 1001;  // 11000 ms: 11 whole seconds
    a.OnTimer();
    b.OnTimer();
    EXPECT_EQ(sent / 11, a.GetMaxOutTraffic());
    EXPECT_EQ(received / 11, b.GetMaxInTraffic());
    // Nothing was sent to this side, so its incoming rate stays 0 although the timer ran.
    EXPECT_EQ(0, a.GetMaxInTraffic());
  }
  // The clock is shared by the connectors, so it is given back after the block, when both of them
  // are gone, and later tests don't run on frozen time.
  Connector::SetClock(nullptr);
}

}  // namespace
