// The port counter of the direct TCP link: the counter goes into the
// address unconverted, so the wire ports are 32521 to 57609 in steps of
// 256, and the allocation takes the first free one or fails with 0. The
// binding tests run in a network namespace of their own (a forked child
// in new user and network namespaces, its loopback up), so that no other
// program's ports decide them.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <vector>

#include "OwnNetwork.h"
#include "PortCounter.h"

namespace {

SOCKET Stream() { return (SOCKET)socket(AF_INET, SOCK_STREAM, 0); }

uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

// Takes the counters' ports from first to last (inclusive) with sockets of
// their own; the sockets stay open until the child ends.
void Occupy(uint16_t first, uint16_t last) {
  for (uint16_t counter = first; counter <= last; counter++) {
    sockaddr_in address = PortCounter::Address(counter, Loopback());
    bind(socket(AF_INET, SOCK_STREAM, 0), (sockaddr*)&address, sizeof address);
  }
}

TEST(PortCounter, WirePortIsTheCounterWithItsBytesSwapped) {
  struct Case {
    uint16_t Counter;
    uint16_t Wire;
  } cases[] = {{2431, 32521}, {2432, 32777}, {2529, 57609}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.Wire, PortCounter::WirePort(c.Counter)) << c.Counter;
    EXPECT_EQ(c.Wire, ntohs(PortCounter::Address(c.Counter, 0).sin_port)) << c.Counter;
  }
  EXPECT_EQ(99, PortCounter::LAST - PortCounter::FIRST + 1);
}

TEST(PortCounter, AllocationTakesTheFirstFreeCounter) {
  struct Case {
    const char* What;
    int TakenBefore;  // counters from 2431 taken beforehand
    int Expected;     // the counter bound (0: none)
  } cases[] = {{"all free", 0, 2431}, {"98 taken", 98, 2529}, {"all 99 taken", 99, 0}};
  for (const Case& c : cases) {
    int code = InOwnNetwork([&c] {
      if (c.TakenBefore) Occupy(PortCounter::FIRST, (uint16_t)(PortCounter::FIRST + c.TakenBefore - 1));
      SOCKET s = Stream();
      uint16_t counter = PortCounter::Bind(s, Loopback());
      if (counter != c.Expected) return 1;
      if (counter && PortCounter::BoundCounter(s) != counter) return 2;
      return 0;
    });
    if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
    EXPECT_EQ(0, code) << c.What;
  }
}

TEST(PortCounter, CounterListensOnTheSwappedWirePort) {
  int code = InOwnNetwork([] {
    SOCKET server = Stream();
    if (PortCounter::Bind(server, 0) != 2431 || listen(server, 3) != 0) return 1;
    // A client that converts the number knocks at 2431 and is refused ...
    sockaddr_in converted = {};
    converted.sin_family = AF_INET;
    converted.sin_addr.s_addr = Loopback();
    converted.sin_port = htons(2431);
    SOCKET wrong = Stream();
    if (connect(wrong, (sockaddr*)&converted, sizeof converted) == 0) return 2;
    // ... one that keeps the rule reaches the server on TCP port 32521.
    sockaddr_in kept = PortCounter::Address(2431, Loopback());
    SOCKET right = Stream();
    if (connect(right, (sockaddr*)&kept, sizeof kept) != 0) return 3;
    sockaddr_in peer = {};
    socklen_t length = sizeof peer;
    getpeername((int)right, (sockaddr*)&peer, &length);
    return ntohs(peer.sin_port) == 32521 ? 0 : 4;
  });
  if (code == kNoOwnNetwork) GTEST_SKIP() << "no network namespace of its own";
  EXPECT_EQ(0, code);
}

}  // namespace
