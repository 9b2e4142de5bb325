// A socket event's error and the object's pending look-ups: the event's
// wParam is the descriptor, a look-up's the task handle, and the two may
// be the same number. The error must leave the look-up's record (and so
// its answer) alone.
#include <gtest/gtest.h>

#include <windows.h>

#include "HostLookup.h"
#include "SocketLibrary.h"
#include "SocketObject.h"

namespace {

class PendingLookupEventTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SocketsStarted()); }
  void TearDown() override { StopSockets(); }
};

TEST_F(PendingLookupEventTest, SocketErrorWithTheTaskHandlesNumberKeepsTheLookUp) {
  DatagramSocket datagram;
  int error = -1;
  const HANDLE task = datagram.Lookups().StartHostByName(datagram.GetWindowHandle(), "localhost", &error);
  ASSERT_NE(HANDLE(0), task);
  ASSERT_EQ(0, error);
  ASSERT_EQ(1u, datagram.Lookups().Count());

  datagram.Dispatch(CODE_SOCKET_EVENT, (WPARAM)task, WSAMAKESELECTREPLY(FD_READ, WSAECONNRESET));
  EXPECT_EQ(WSAECONNRESET, datagram.GetLastErrorCode());
  EXPECT_EQ(1u, datagram.Lookups().Count());

  // The task is still the layer's or has answered: either way its record
  // is there for the answer, and cancelling it says which.
  const int cancelled = datagram.Lookups().Cancel(task);
  EXPECT_TRUE(cancelled == 0 || cancelled == WSAEALREADY) << cancelled;
}

}  // namespace
