// Windows Sockets on the layer: start-up versions, error codes from errno,
// and asynchronous selection over real loopback sockets, with the events
// re-enabled as Windows Sockets does it.
#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/winsock.h"

namespace {

const UINT kSocketMessage = 0x785;

struct Event {
  SOCKET Socket;
  int Kind;
  int Error;
};

class SocketEventsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SOCKEVENTTEST";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(0x0101, &data));
    window_ = CreateWindowExA(0, "SOCKEVENTTEST", "", 0, 0, 0, 1, 1, HWND_MESSAGE, 0, 0, nullptr);
    ASSERT_NE(0u, window_);
  }
  void TearDown() override {
    for (SOCKET s : sockets_) closesocket(s);
    DestroyWindow(window_);
    WSACleanup();
  }

  SOCKET Stream() {
    SOCKET s = (SOCKET)socket(AF_INET, SOCK_STREAM, 0);
    sockets_.push_back(s);
    return s;
  }
  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
  }
  static uint16_t PortOf(SOCKET s) {
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    getsockname((int)s, (sockaddr*)&address, &length);
    return ntohs(address.sin_port);
  }
  // A connected pair made with blocking calls: *server is the accepted end.
  void Pair(SOCKET* client, SOCKET* server) {
    SOCKET listener = Stream();
    sockaddr_in address = Loopback(0);
    ASSERT_EQ(0, bind((int)listener, (sockaddr*)&address, sizeof address));
    ASSERT_EQ(0, listen(listener, 1));
    *client = Stream();
    address = Loopback(PortOf(listener));
    ASSERT_EQ(0, connect(*client, (sockaddr*)&address, sizeof address));
    *server = accept(listener, nullptr, nullptr);
    ASSERT_NE(INVALID_SOCKET, *server);
    sockets_.push_back(*server);
  }
  // The socket events that arrive within the time (after those Await set aside).
  std::vector<Event> Take(int milliseconds) {
    std::vector<Event> events;
    events.swap(aside_);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < (DWORD)milliseconds) {
      MSG msg;
      while (PeekMessageA(&msg, window_, kSocketMessage, kSocketMessage, PM_REMOVE))
        events.push_back({(SOCKET)msg.wParam, WSAGETSELECTEVENT(msg.lParam), WSAGETSELECTERROR(msg.lParam)});
      Sleep(2);
    }
    return events;
  }
  // Waits for the first event of the kind on the socket; the others that
  // came meanwhile stay for the next Take.
  bool Await(SOCKET s, int kind, int* error = nullptr, int milliseconds = 2000) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < (DWORD)milliseconds) {
      std::vector<Event> events = Take(5);
      for (size_t i = 0; i < events.size(); ++i)
        if (events[i].Socket == s && events[i].Kind == kind) {
          if (error) *error = events[i].Error;
          events.erase(events.begin() + i);
          aside_ = events;
          return true;
        }
      aside_ = events;
    }
    return false;
  }
  static int Count(const std::vector<Event>& events, SOCKET s, int kind) {
    int n = 0;
    for (const Event& e : events) n += e.Socket == s && e.Kind == kind;
    return n;
  }

  HWND window_ = 0;
  std::vector<SOCKET> sockets_;
  std::vector<Event> aside_;
};

// A send that fails reports the failure Windows Sockets names, though Linux
// answers EPIPE to the first three.
TEST_F(SocketEventsTest, AFailedSendTellsNeverConnectedShutAndResetApart) {
  SOCKET fresh = Stream();
  SOCKET refused = Stream();
  SOCKET closedPort = Stream();
  sockaddr_in address = Loopback(0);
  ASSERT_EQ(0, bind((int)closedPort, (sockaddr*)&address, sizeof address));
  address = Loopback(PortOf(closedPort));
  closesocket(closedPort);
  sockets_.pop_back();
  EXPECT_NE(0, connect(refused, (sockaddr*)&address, sizeof address));
  SOCKET shutClient, shutServer;
  Pair(&shutClient, &shutServer);
  ASSERT_EQ(0, shutdown((int)shutClient, SHUT_WR));
  SOCKET resetClient, resetServer;
  Pair(&resetClient, &resetServer);
  linger abort = {1, 0};
  setsockopt((int)resetServer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  closesocket(resetServer);
  sockets_.erase(std::find(sockets_.begin(), sockets_.end(), resetServer));
  Sleep(20);
  SOCKET datagram = (SOCKET)socket(AF_INET, SOCK_DGRAM, 0);
  sockets_.push_back(datagram);
  struct Case {
    const char* What;
    SOCKET Socket;
    int Code;
  } cases[] = {
      {"never connected", fresh, WSAENOTCONN},
      {"its connect refused", refused, WSAENOTCONN},
      {"its sending side shut here", shutClient, WSAESHUTDOWN},
      {"reset by the peer", resetClient, WSAECONNRESET},
      {"a datagram socket without an address", datagram, WSAENOTCONN},
  };
  for (const Case& c : cases) {
    WSASetLastError(0);
    EXPECT_EQ(SOCKET_ERROR, send(c.Socket, "x", 1, 0)) << c.What;
    EXPECT_EQ(c.Code, WSAGetLastError()) << c.What;
  }
  // The address a datagram is sent to is its own matter.
  WSASetLastError(0);
  EXPECT_EQ(SOCKET_ERROR, sendto(datagram, "x", 1, 0, nullptr, 0));
  EXPECT_EQ(WSAEDESTADDRREQ, WSAGetLastError());
}

TEST(WinSockStartup, GrantsTheVersionAskedForUpTo22) {
  struct Case {
    WORD Asked;
    int Answer;
    WORD Granted;
  } cases[] = {
      {0x0101, 0, 0x0101}, {0x0202, 0, 0x0202}, {0x0303, 0, 0x0202}, {0x0001, WSAVERNOTSUPPORTED, 0},
      {0x0000, WSAVERNOTSUPPORTED, 0},
  };
  for (const Case& c : cases) {
    WSADATA data = {};
    EXPECT_EQ(c.Answer, WSAStartup(c.Asked, &data)) << std::hex << c.Asked;
    if (c.Answer == 0) {
      EXPECT_EQ(c.Granted, data.wVersion) << std::hex << c.Asked;
      EXPECT_EQ(0x0202, data.wHighVersion);
      EXPECT_EQ(0, WSACleanup());
    }
  }
  // Every start has its cleanup, and no more.
  EXPECT_EQ(SOCKET_ERROR, WSACleanup());
  EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
}

TEST(WinSockErrors, CodesComeFromErrno) {
  struct Case {
    int Errno;
    int Code;
  } cases[] = {
      {EAGAIN, 10035}, {EINPROGRESS, 10035}, {EADDRINUSE, 10048}, {ECONNRESET, 10054},
      {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {ENOTSOCK, 10038}, {0, 0},
  };
  for (const Case& c : cases) {
    errno = c.Errno;
    EXPECT_EQ(c.Code, WSAGetLastError()) << strerror(c.Errno);
  }
  // A code set by hand reads back as it was, even one without an errno.
  for (int code : {WSANOTINITIALISED, WSAECONNREFUSED, 0}) {
    WSASetLastError(code);
    EXPECT_EQ(code, WSAGetLastError());
  }
  // A real failure: the port is taken.
  int first = socket(AF_INET, SOCK_STREAM, 0), second = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(first, (sockaddr*)&address, sizeof address));
  ASSERT_EQ(0, listen(first, 1));
  socklen_t length = sizeof address;
  getsockname(first, (sockaddr*)&address, &length);
  EXPECT_EQ(-1, bind(second, (sockaddr*)&address, sizeof address));
  EXPECT_EQ(WSAEADDRINUSE, WSAGetLastError());
  close(first);
  close(second);
}

TEST_F(SocketEventsTest, ReadIsPostedAgainAfterEachReceiveWhileDataRemains) {
  SOCKET client, server;
  Pair(&client, &server);
  ASSERT_EQ(0, WSAAsyncSelect(server, window_, kSocketMessage, FD_READ | FD_CLOSE));
  ASSERT_EQ(10, send(client, "0123456789", 10, 0));
  ASSERT_TRUE(Await(server, FD_READ));
  // Not received yet: no second FD_READ, however long the data waits.
  EXPECT_EQ(0, Count(Take(100), server, FD_READ));
  char buffer[16];
  ASSERT_EQ(4, recv(server, buffer, 4, 0));
  ASSERT_TRUE(Await(server, FD_READ));  // six bytes remain
  ASSERT_EQ(6, recv(server, buffer, sizeof buffer, 0));
  EXPECT_EQ(0, memcmp(buffer, "456789", 6));
  EXPECT_EQ(0, Count(Take(100), server, FD_READ));
  // The peer's end comes once, without an error.
  closesocket(client);
  sockets_.erase(sockets_.begin() + 1);
  int error = -1;
  ASSERT_TRUE(Await(server, FD_CLOSE, &error));
  EXPECT_EQ(0, error);
  EXPECT_EQ(0, Count(Take(100), server, FD_CLOSE));
}

TEST_F(SocketEventsTest, CloseWaitsForTheDataBeforeIt) {
  SOCKET client, server;
  Pair(&client, &server);
  ASSERT_EQ(3, send(client, "abc", 3, 0));
  shutdown((int)client, SD_SEND);
  ASSERT_EQ(0, WSAAsyncSelect(server, window_, kSocketMessage, FD_READ | FD_CLOSE));
  std::vector<Event> first = Take(150);
  EXPECT_EQ(1, Count(first, server, FD_READ));
  EXPECT_EQ(0, Count(first, server, FD_CLOSE));
  char buffer[8];
  ASSERT_EQ(3, recv(server, buffer, sizeof buffer, 0));
  EXPECT_TRUE(Await(server, FD_CLOSE));
}

// The event thread reads an event of a socket before it takes the table's
// lock; a socket closed meanwhile, whose number a new socket took at once,
// must not have its event land on the new one.
TEST_F(SocketEventsTest, AClosedSocketsLateEventNeverReachesTheSocketThatTakesItsNumber) {
  const UINT kNewMessage = kSocketMessage + 1;
  SOCKET listener = Stream();
  sockaddr_in address = Loopback(0);
  ASSERT_EQ(0, bind((int)listener, (sockaddr*)&address, sizeof address));
  ASSERT_EQ(0, listen(listener, 4));
  address = Loopback(PortOf(listener));
  int wrong = 0;
  for (int round = 0; round < 2000 && !wrong; ++round) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(0, connect(client, (sockaddr*)&address, sizeof address));
    const int old = accept((int)listener, nullptr, nullptr);
    ASSERT_GE(old, 0);
    ASSERT_EQ(0, WSAAsyncSelect(old, window_, kSocketMessage, FD_READ | FD_CLOSE));
    // The peer's end wakes the event thread for the old socket ...
    shutdown(client, SHUT_WR);
    // ... which goes before the thread comes to it; its number is taken
    // again at once by a socket whose peer stays.
    ASSERT_EQ(0, WSAAsyncSelect(old, 0, 0, 0));
    closesocket(old);
    const int taken = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(old, taken);
    ASSERT_EQ(0, connect(taken, (sockaddr*)&address, sizeof address));
    const int peer = accept((int)listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(0, WSAAsyncSelect(taken, window_, kNewMessage, FD_READ | FD_CLOSE));
    Sleep(1);
    MSG msg;
    while (PeekMessageA(&msg, window_, kNewMessage, kNewMessage, PM_REMOVE))
      if (WSAGETSELECTEVENT(msg.lParam) == FD_CLOSE) wrong = round + 1;
    while (PeekMessageA(&msg, window_, kSocketMessage, kSocketMessage, PM_REMOVE)) {
    }
    WSAAsyncSelect(taken, 0, 0, 0);
    closesocket(taken);
    close(peer);
    close(client);
  }
  EXPECT_EQ(0, wrong) << "a close of the old socket reached the new one in round " << wrong;
}

TEST_F(SocketEventsTest, WriteComesBackAfterASendWouldBlock) {
  SOCKET client, server;
  Pair(&client, &server);
  ASSERT_EQ(0, WSAAsyncSelect(client, window_, kSocketMessage, FD_WRITE));
  // A new selection of a connected socket may send at once.
  ASSERT_TRUE(Await(client, FD_WRITE));
  std::string block(65536, 'x');
  int sent = 0, answer;
  while ((answer = send(client, block.data(), block.size(), 0)) > 0) sent += answer;
  ASSERT_EQ(SOCKET_ERROR, answer);
  ASSERT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
  EXPECT_EQ(0, Count(Take(100), client, FD_WRITE));
  // The peer takes everything; then there is room again.
  char sink[65536];
  int drained = 0;
  while (drained < sent) {
    int n = (int)::recv((int)server, sink, sizeof sink, 0);
    ASSERT_GT(n, 0);
    drained += n;
  }
  EXPECT_TRUE(Await(client, FD_WRITE));
}

TEST_F(SocketEventsTest, AcceptAndConnectOfSocketsSelectedFirst) {
  SOCKET listener = Stream();
  sockaddr_in address = Loopback(0);
  ASSERT_EQ(0, bind((int)listener, (sockaddr*)&address, sizeof address));
  ASSERT_EQ(0, WSAAsyncSelect(listener, window_, kSocketMessage, 0x2B));
  ASSERT_EQ(0, listen(listener, 3));
  SOCKET client = Stream();
  ASSERT_EQ(0, WSAAsyncSelect(client, window_, kSocketMessage, 0x33));
  address = Loopback(PortOf(listener));
  int answer = connect(client, (sockaddr*)&address, sizeof address);
  if (answer == SOCKET_ERROR) {
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
  }
  int error = -1;
  ASSERT_TRUE(Await(client, FD_CONNECT, &error));
  EXPECT_EQ(0, error);
  ASSERT_TRUE(Await(listener, FD_ACCEPT));
  SOCKET accepted = accept(listener, nullptr, nullptr);
  ASSERT_NE(INVALID_SOCKET, accepted);
  sockets_.push_back(accepted);
  // The accepted socket has the listener's selection: it hears the client.
  ASSERT_EQ(2, send(client, "hi", 2, 0));
  EXPECT_TRUE(Await(accepted, FD_READ));
}

// FD_ACCEPT comes once and again only after an accept, a failed one too
// (no descriptor left): a listener whose owner stops accepting hears no
// more, one that accepts on hears each caller that waits.
TEST_F(SocketEventsTest, AcceptIsPostedAgainOnlyAfterAnAcceptEvenOneThatFailed) {
  SOCKET listener = Stream();
  sockaddr_in address = Loopback(0);
  ASSERT_EQ(0, bind((int)listener, (sockaddr*)&address, sizeof address));
  ASSERT_EQ(0, WSAAsyncSelect(listener, window_, kSocketMessage, FD_ACCEPT));
  ASSERT_EQ(0, listen(listener, SOMAXCONN));
  address = Loopback(PortOf(listener));
  for (int i = 0; i < 3; i++) {
    SOCKET client = Stream();
    ASSERT_EQ(0, connect(client, (sockaddr*)&address, sizeof address));
  }
  EXPECT_EQ(1, Count(Take(300), listener, FD_ACCEPT));

  // An accept that finds no descriptor fails, and re-arms all the same.
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit files = {};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &files));
  const rlimit few = {(rlim_t)lowestFree, files.rlim_max};
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &few));
  const SOCKET refused = accept(listener, nullptr, nullptr);
  const int code = WSAGetLastError();
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &files));
  EXPECT_EQ(INVALID_SOCKET, refused);
  EXPECT_EQ(WSAEMFILE, code);
  EXPECT_EQ(1, Count(Take(300), listener, FD_ACCEPT));

  for (int accepted = 0; accepted < 3; accepted++) {
    SOCKET s = accept(listener, nullptr, nullptr);
    ASSERT_NE(INVALID_SOCKET, s) << accepted;
    sockets_.push_back(s);
    // Another caller waits: the accept brings its event; the last one none.
    EXPECT_EQ(accepted < 2 ? 1 : 0, Count(Take(300), listener, FD_ACCEPT)) << accepted;
  }
}

// A listening socket that was shut down reports a hang-up for as long as
// it lives; nothing can happen to it any more, and the event thread must
// not wake for it without end.
TEST_F(SocketEventsTest, AListenerShutDownLeavesTheEventThreadAtRest) {
  SOCKET listener = Stream();
  sockaddr_in address = Loopback(0);
  ASSERT_EQ(0, bind((int)listener, (sockaddr*)&address, sizeof address));
  ASSERT_EQ(0, WSAAsyncSelect(listener, window_, kSocketMessage, FD_ACCEPT | FD_CLOSE));
  ASSERT_EQ(0, listen(listener, SOMAXCONN));
  ASSERT_EQ(0, shutdown((int)listener, SHUT_RDWR));
  Take(100);
  rusage before = {}, after = {};
  getrusage(RUSAGE_SELF, &before);
  Sleep(500);
  getrusage(RUSAGE_SELF, &after);
  const double busy = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                      1e-6 * ((after.ru_utime.tv_usec - before.ru_utime.tv_usec) +
                              (after.ru_stime.tv_usec - before.ru_stime.tv_usec));
  EXPECT_LT(busy, 0.1) << "seconds of processor time in half a second";
}

TEST_F(SocketEventsTest, RefusedConnectReportsItsErrorInTheHighWord) {
  // A port that was just free and is listened on by nobody.
  SOCKET probe = Stream();
  sockaddr_in address = Loopback(0);
  ASSERT_EQ(0, bind((int)probe, (sockaddr*)&address, sizeof address));
  const uint16_t port = PortOf(probe);
  closesocket(probe);
  sockets_.clear();
  SOCKET client = Stream();
  ASSERT_EQ(0, WSAAsyncSelect(client, window_, kSocketMessage, 0x33));
  address = Loopback(port);
  EXPECT_EQ(SOCKET_ERROR, connect(client, (sockaddr*)&address, sizeof address));
  EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
  int error = 0;
  ASSERT_TRUE(Await(client, FD_CONNECT, &error));
  EXPECT_EQ(WSAECONNREFUSED, error);
  EXPECT_EQ(0, Count(Take(100), client, FD_CLOSE));
}

TEST_F(SocketEventsTest, SendToAVanishedPeerFailsWithoutASignal) {
  SOCKET client, server;
  Pair(&client, &server);
  closesocket(server);
  sockets_.pop_back();
  Sleep(20);
  int answer = 0;
  for (int i = 0; i < 10 && answer != SOCKET_ERROR; ++i) {
    answer = send(client, "data", 4, 0);
    Sleep(10);
  }
  ASSERT_EQ(SOCKET_ERROR, answer);
  EXPECT_EQ(WSAECONNRESET, WSAGetLastError());
}

TEST_F(SocketEventsTest, EveryDatagramIsARead) {
  SOCKET receiver = (SOCKET)socket(AF_INET, SOCK_DGRAM, 0), sender = (SOCKET)socket(AF_INET, SOCK_DGRAM, 0);
  sockets_.push_back(receiver);
  sockets_.push_back(sender);
  sockaddr_in address = Loopback(0);
  ASSERT_EQ(0, bind((int)receiver, (sockaddr*)&address, sizeof address));
  address = Loopback(PortOf(receiver));
  ASSERT_EQ(0, WSAAsyncSelect(receiver, window_, kSocketMessage, FD_READ));
  // An empty datagram is one to receive as well.
  ASSERT_EQ(0, sendto(sender, "", 0, 0, (sockaddr*)&address, sizeof address));
  ASSERT_EQ(3, sendto(sender, "abc", 3, 0, (sockaddr*)&address, sizeof address));
  char buffer[8];
  ASSERT_TRUE(Await(receiver, FD_READ));
  EXPECT_EQ(0, recvfrom(receiver, buffer, sizeof buffer, 0, nullptr, nullptr));
  ASSERT_TRUE(Await(receiver, FD_READ));
  EXPECT_EQ(3, recvfrom(receiver, buffer, sizeof buffer, 0, nullptr, nullptr));
  EXPECT_EQ(0, Count(Take(100), receiver, FD_READ));
}

TEST_F(SocketEventsTest, SelectingNeedsAStartAndAWindow) {
  SOCKET s = Stream();
  EXPECT_EQ(SOCKET_ERROR, WSAAsyncSelect(s, 0x7FFFFFF0u, kSocketMessage, FD_READ));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
  WSACleanup();
  EXPECT_EQ(SOCKET_ERROR, WSAAsyncSelect(s, window_, kSocketMessage, FD_READ));
  EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
  WSADATA data;
  WSAStartup(0x0101, &data);
}

}  // namespace
