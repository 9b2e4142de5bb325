// The send queue over a real socket whose buffer fills: messages leave it
// whole and in order, a full socket waits for the next FD_WRITE, and a
// vanished peer fails the send with its code instead of a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "NetReceive.h"
#include "NetSend.h"
#include "PeerlinkTestSupport.h"
#include "platform/winsock.h"

namespace {

using NetSendTest = PeerlinkTest;

TEST_F(NetSendTest, MessagesLeaveWholeWhenTheSocketFillsHalfway) {
  int pair[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  int small = 4096;
  setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  for (int fd : pair) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

  sDataList* out = nullptr;
  Variable big, small_value;
  big = std::string(300000, 'b').c_str();
  small_value = 42;
  Variable bigCopy, smallCopy;
  bigCopy = big;
  smallCopy = small_value;
  ASSERT_TRUE(NetMessage::Queue(&out, 507, big));
  ASSERT_TRUE(NetMessage::Queue(&out, 508, small_value));

  NetSocketSink sink((uint32_t)pair[0]);
  NetSocketSource source((uint32_t)pair[1]);
  sDataList* in = nullptr;
  std::vector<uint32_t> commands;
  std::vector<Variable*> expected = {&bigCopy, &smallCopy};
  int waits = 0;
  NetWrite wrote = NetWrite::Waiting;
  for (int round = 0; round < 100000 && commands.size() < 2; ++round) {
    int error = 0;
    if (wrote != NetWrite::Sent) {
      wrote = DrainNetQueue(&out, sink, &error);
      ASSERT_NE(NetWrite::Failed, wrote) << error;
      waits += wrote == NetWrite::Waiting;
    }
    sDataList* message = nullptr;
    NetRead read = AdvanceNetRead(&in, source, NetMessage::DEFAULT_BLOCK_LIMIT, &message, &error);
    ASSERT_TRUE(read == NetRead::Complete || read == NetRead::Incomplete) << (int)read;
    if (read == NetRead::Complete) {
      uint32_t command = message->command;
      Variable value;
      ASSERT_EQ(1, NetMessage::Rebuild(&command, message->value, value));
      EXPECT_TRUE(value.Equal(*expected[commands.size()]));
      commands.push_back(command);
      NetMessage::DropHead(&in);
    }
  }
  EXPECT_EQ((std::vector<uint32_t>{507, 508}), commands);
  EXPECT_GT(waits, 0);  // the socket did fill
  EXPECT_EQ(nullptr, out);
  NetMessage::DropAll(&in);
  close(pair[0]);
  close(pair[1]);
  EXPECT_EQ(P->Err, "");
}

TEST_F(NetSendTest, VanishedPeerFailsTheSendWithItsCode) {
  int pair[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  close(pair[1]);
  sDataList* out = nullptr;
  Variable value;
  value = "lost";
  ASSERT_TRUE(NetMessage::Queue(&out, 507, value));
  NetSocketSink sink((uint32_t)pair[0]);
  int error = 0;
  EXPECT_EQ(NetWrite::Failed, DrainNetQueue(&out, sink, &error));
  EXPECT_EQ(WSAECONNRESET, error);
  // The message stays queued for the connector to drop with the link.
  EXPECT_NE(nullptr, out);
  NetMessage::DropAll(&out);
  close(pair[0]);
}

}  // namespace
