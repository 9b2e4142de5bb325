// The connector's direct TCP link, each test in a network namespace of its
// own (OwnNetwork.h), where the counter's ports are surely free: a server
// connector listening on counter 2431 with a plain socket as its peer that
// writes the bytes of the messages as it likes, and two processes that
// bring the whole link up as the broker path does (tcp_peer).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "NetMessage.h"
#include "OwnNetwork.h"
#include "TcpTestConnector.h"

namespace {

class ConnectorTcpTest : public ConnectorFixture {
 public:
  using ConnectorFixture::Pump;
  using ConnectorFixture::PumpUntil;
};

// What a body inside the namespace found wrong, on standard error.
int Fail(const std::string& what) {
  fprintf(stderr, "%s\n", what.c_str());
  return 1;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "[" + line + "]";
  return text;
}

// The bytes of one NetMessage as a peer's NetSend makes them.
std::string Message(uint32_t command, Variable& value) {
  sDataList* queue = nullptr;
  if (!NetMessage::Queue(&queue, command, value)) return "";
  std::string bytes(queue->value.GetData(), (size_t)queue->value.GetLen());
  NetMessage::DropAll(&queue);
  return bytes;
}

std::string Word(uint32_t command) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; i++) bytes[i] = (char)(command >> (8 * i));
  return bytes;
}

// A plain socket connected to the wire port from the address (host order).
int Dial(uint16_t wirePort, uint32_t from = INADDR_LOOPBACK) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(from);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(wirePort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, (sockaddr*)&local, sizeof local) != 0 || connect(s, (sockaddr*)&to, sizeof to) != 0) {
    close(s);
    return -1;
  }
  int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return s;
}

// A plain socket that opens the server's link with its secret, as a client
// connector does; the server takes it.
int ConnectRaw(TcpTestConnector& server, uint16_t wirePort) {
  const std::string secret = server.LinkSecret();
  int s = Dial(wirePort);
  if (s < 0 || secret.size() != 64 || write(s, secret.data(), secret.size()) != 64) return -1;
  if (!ConnectorTcpTest::PumpUntil([&] { return server.IsDirectSocket() != 0; })) return -1;
  return s;
}

// Whether the other end closed the socket within the time, the server's
// window served meanwhile.
bool ClosedByPeer(int s, int ms = 3000) {
  return ConnectorTcpTest::PumpUntil(
      [&] {
        pollfd p = {s, POLLIN, 0};
        if (poll(&p, 1, 0) != 1) return false;
        char byte;
        return recv(s, &byte, 1, MSG_DONTWAIT) <= 0;
      },
      ms);
}

struct Delivery {
  const char* name;
  std::string bytes;
  bool byteByByte;
  std::vector<std::string> lines;  // what the server connector met
  const char* output;              // a text its processor's data output holds, or null
  bool closed;
};

TEST_F(ConnectorTcpTest, MessagesReassembleAndBrokenBlocksCloseTheLink) {
  Variable hello, seven;
  hello = "hello";
  seven = 7;
  const std::string first = Message(507, hello);
  const std::string second = Message(508, seven);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  const Delivery deliveries[] = {
      {"one byte at a time", first, true, {"received string 5 hello"}, nullptr, false},
      {"two in one segment", first + second, false, {"received string 5 hello", "received int 7"}, nullptr, false},
      {"a block of no known kind", Word(507) + "ABCDEFGHIJ", false, {"lost"},
       " the block of data is not zelk serialized variable.\r\n", true},
      {"a block announcing 4 GiB", Word(507) + "ZKS20" + std::string(4, '\xFF'), false, {"lost"},
       "the most a connector takes.\r\n", true},
  };
  for (const Delivery& d : deliveries) {
    SCOPED_TRACE(d.name);
    P->ClearOutput();
    const int code = InOwnNetwork([&] {
      TcpTestConnector server(P, nullptr);
      const int32_t counter = server.AllocatePort();
      if (counter != 2431) return Fail("allocated " + std::to_string(counter));
      const int s = ConnectRaw(server, 32521);
      if (s < 0) return Fail("no link on port 32521");
      if (d.byteByByte) {
        for (size_t i = 0; i < d.bytes.size(); i++) {
          // Until its last byte the message waits in the queue.
          if (i + 1 == d.bytes.size() && (server.GetInQueue() != 1 || !server.Lines.empty()))
            return Fail("complete too early");
          if (write(s, &d.bytes[i], 1) != 1) return Fail("write");
          Pump(3);
        }
      } else if (write(s, d.bytes.data(), d.bytes.size()) != (ssize_t)d.bytes.size()) {
        return Fail("write");
      }
      PumpUntil([&] { return server.Lines.size() >= d.lines.size(); });
      Pump(50);
      if (server.Lines != d.lines) return Fail("lines " + Joined(server.Lines));
      if (d.output) {
        if (P->Out.compare(0, 24, "ERROR: Connection #0 at ") != 0 || P->Out.find(d.output) == std::string::npos)
          return Fail("output " + P->Out);
      } else if (!P->Out.empty()) {
        return Fail("output " + P->Out);
      }
      if (d.closed != ClosedByPeer(s, d.closed ? 3000 : 200)) return Fail(d.closed ? "left open" : "closed");
      if (d.closed == (server.IsDirectSocket() != 0)) return Fail("the link's state");
      if (server.GetInQueue() != 0) return Fail("a message left in the queue");
      close(s);
      return 0;
    });
    if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
    EXPECT_EQ(0, code);
  }
}

TEST_F(ConnectorTcpTest, AQuietLinkCarriesAKeepAliveAfterTimeOutAndOneSeconds) {
  const int code = InOwnNetwork([&] {
    TcpTestConnector server(P, nullptr);
    server.SetTimeOut(2);
    if (server.AllocatePort() != 2431) return Fail("no port");
    const int s = ConnectRaw(server, 32521);
    if (s < 0) return Fail("no link");
    Variable host;
    server.GetRemoteHostName(host);
    if (host.GetType() != ZV_STRING || strcmp(host.GetData(), "127.0.0.1") != 0) return Fail("remote host");
    const DWORD start = GetTickCount();
    std::string got;
    PumpUntil(
        [&] {
          char chunk[64];
          ssize_t n = recv(s, chunk, sizeof chunk, MSG_DONTWAIT);
          if (n > 0) got.append(chunk, (size_t)n);
          return got.size() >= 4;
        },
        6000);
    const DWORD waited = GetTickCount() - start;
    if (got.size() < 4) return Fail("no keep-alive");
    uint32_t word = 0;
    for (int i = 0; i < 4; i++) word |= (uint32_t)(uint8_t)got[i] << (8 * i);
    if ((word & NetMessage::COMMAND_MASK) != 605) return Fail("command " + std::to_string(word));
    // The timer counts whole seconds: the third tick after the last traffic
    // finds the link quiet for more than timeOut.
    if (waited < 1900 || waited > 4500) return Fail("after " + std::to_string(waited) + " ms");
    if (!server.Lines.empty()) return Fail("lines " + Joined(server.Lines));
    close(s);
    return 0;
  });
  if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
  EXPECT_EQ(0, code);
}

TEST_F(ConnectorTcpTest, ASerializedValueGoesOutAsItIsAndLeavesTheCallerEmpty) {
  const int code = InOwnNetwork([&] {
    TcpTestConnector server(P, nullptr);
    if (server.AllocatePort() != 2431) return Fail("no port");
    const int s = ConnectRaw(server, 32521);
    if (s < 0) return Fail("no link");
    Variable number, serialized;
    number = 42;
    number.Serialize(serialized);
    const std::string block(serialized.GetData(), (size_t)serialized.GetLen());
    if (server.Transmit(serialized, 1) != 2) return Fail("not sent over the link");
    if (serialized.GetType() != ZV_EMPTY) return Fail("the caller's value was kept");
    const std::string expected = Word(507) + block;
    std::string got;
    PumpUntil([&] {
      char chunk[64];
      ssize_t n = recv(s, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) got.append(chunk, (size_t)n);
      return got.size() >= expected.size();
    });
    if (got != expected) return Fail("other bytes on the wire");
    close(s);
    return 0;
  });
  if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
  EXPECT_EQ(0, code);
}

// A server that names a port where nobody listens.
class WrongPortConnector : public TcpTestConnector {
 public:
  using TcpTestConnector::TcpTestConnector;
  long MessageProc(unsigned command, unsigned long parameter) override {
    if ((command & CMD_CODE_MASK) != CMD_PORT) return TcpTestConnector::MessageProc(command, parameter);
    Variable port(ZV_VECTOR, 2);
    port[0] = 2431;
    port[1] = std::string(64, 'a').c_str();
    Send(CMD_ANSWER, port);
    return 2;
  }
};

TEST_F(ConnectorTcpTest, ARefusedConnectEndsTheAttemptWithItsText) {
  const int code = InOwnNetwork([&] {
    WrongPortConnector server(P, nullptr);
    TcpTestConnector client(P, nullptr);
    if (client.ConnectTo((unsigned)server.GetLocalHandle()) != 1) return Fail("no window link");
    if (client.DirectTCP(nullptr) != 0) return Fail("linked");
    if (client.IsDirectSocket()) return Fail("the socket stays");
    if (P->Err.find("[OnConnectError] Connection #0 at ") == std::string::npos ||
        P->Err.find(", The attempt to connect was forcefully rejected.") == std::string::npos)
      return Fail("reported " + P->Err);
    return 0;
  });
  if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
  EXPECT_EQ(0, code);
}

// What a connection shows the server before the secret, and how it ends.
struct Opening {
  const char* name;
  uint32_t from;      // the peer's address, host order
  std::string bytes;  // sent first
  bool endsWriting;   // the peer shuts its sending side after them
  int closedWithinMs;
};

TEST_F(ConnectorTcpTest, AConnectionWithoutTheSecretIsClosedAndThePortListensOnForTheRealPeer) {
  Variable hello;
  hello = "hello";
  const std::string message = Message(507, hello);
  const Opening openings[] = {
      {"a message instead of the secret", INADDR_LOOPBACK, message, false, 3000},
      {"a wrong secret", INADDR_LOOPBACK, std::string(64, '0'), false, 3000},
      {"half the secret, then the end", INADDR_LOOPBACK, "", true, 3000},
      {"nothing, then the end", INADDR_LOOPBACK, "", true, 3000},
      {"the right secret from an address not vouched for", INADDR_LOOPBACK + 1, "", false, 3000},
      {"nothing at all", INADDR_LOOPBACK, "", false, 8000},
  };
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.name);
    const int code = InOwnNetwork([&] {
      // The window peer answers which address the link's peer calls from.
      TcpTestConnector server(P, nullptr), peer(P, nullptr);
      if (peer.ConnectTo((unsigned)server.GetLocalHandle()) != 1) return Fail("no window link");
      if (server.AllocatePort() != 2431) return Fail("no port");
      const std::string secret = server.LinkSecret();
      std::string bytes = o.bytes;
      if (std::string(o.name).find("half") == 0) bytes = secret.substr(0, 32);
      if (o.from != INADDR_LOOPBACK) bytes = secret;
      const int s = Dial(32521, o.from);
      if (s < 0) return Fail("no connection");
      if (!bytes.empty() && write(s, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) return Fail("write");
      if (o.endsWriting) shutdown(s, SHUT_WR);
      if (!ClosedByPeer(s, o.closedWithinMs)) return Fail("left open");
      if (server.IsDirectSocket()) return Fail("took the link");
      if (!server.Lines.empty()) return Fail("lines " + Joined(server.Lines));
      close(s);
      // The port still listens: the real peer takes the link.
      const int real = ConnectRaw(server, 32521);
      if (real < 0) return Fail("the real peer got no link");
      if (write(real, message.data(), message.size()) != (ssize_t)message.size()) return Fail("write");
      PumpUntil([&] { return !server.Lines.empty(); });
      if (server.Lines != std::vector<std::string>{"received string 5 hello"}) return Fail("lines " + Joined(server.Lines));
      if (server.GetOpeningCandidates() != 0) return Fail("candidates left");
      close(real);
      return 0;
    });
    if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
    EXPECT_EQ(0, code);
  }
}

// Connects to the link's port over and over, as fast as it can, and sends
// a message of its own on each connection it gets; ends with its parent.
[[noreturn]] void SpinOnThePort(uint16_t wirePort, const std::string& message) {
  const pid_t parent = getppid();
  while (getppid() == parent) {
    int s = Dial(wirePort);
    if (s < 0) continue;
    if (write(s, message.data(), message.size()) < 0) {
    }
    close(s);
  }
  _exit(0);
}

TEST_F(ConnectorTcpTest, AProcessSpinningOnThePortIsRefusedAndTheRealClientTakesTheLink) {
  Variable intruder;
  intruder = "intruder";
  const std::string message = Message(507, intruder);
  const int code = InOwnNetwork([&] {
    TcpTestConnector server(P, nullptr);
    TcpTestConnector client(P, nullptr);
    if (client.ConnectTo((unsigned)server.GetLocalHandle()) != 1) return Fail("no window link");
    const pid_t spinner = fork();
    if (spinner < 0) return Fail("fork");
    if (spinner == 0) SpinOnThePort(32521, message);
    usleep(100000);
    const int linked = client.DirectTCP(nullptr);
    Variable hello;
    hello = "hello";
    const int sent = linked ? client.Transmit(hello, 1) : 0;
    PumpUntil([&] { return !server.Lines.empty(); });
    Pump(200);
    // The port is closed once the real client holds the link: a late peer
    // is refused.
    const int late = Dial(32521);
    kill(spinner, SIGKILL);
    waitpid(spinner, nullptr, 0);
    if (linked != 1 || sent != 2) return Fail("the real client got no link");
    if (server.Lines != std::vector<std::string>{"received string 5 hello"})
      return Fail("lines " + Joined(server.Lines) + " client " + Joined(client.Lines) + " reported " + P->Err);
    if (late >= 0) return Fail("a late peer was let in");
    if (server.LinkSecret().size() != 0) return Fail("the secret is kept");
    return 0;
  });
  if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
  EXPECT_EQ(0, code);
}

TEST_F(ConnectorTcpTest, TwoProcessesBringTheDirectLinkUpAndTalkOverIt) {
  const std::string folder = getenv("ZELK_RUNTIME_DIR");
  std::string text;
  const int code = InOwnNetworkCaught(
      [&] {
        setenv("ZELK_PROCESS_WINDOWS", "1", 1);
        execl(TCP_PEER, TCP_PEER, "client", (char*)nullptr);
        return 127;
      },
      text);
  if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
  EXPECT_EQ(0, code);
  EXPECT_EQ(
      "window link 1\n"
      "direct link 1\n"
      "sent 2\n"
      "server: received string 5 hello\n"
      "request 1 string 14 answer to ping\n"
      "server: asked string 4 ping\n"
      "remote host ''\n"
      "still direct 1\n"
      "server: lost\n"
      "server: remote host '127.0.0.1'\n",
      text);
}

}  // namespace
