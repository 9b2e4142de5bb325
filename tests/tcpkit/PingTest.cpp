// Ping: the request byte by byte, the checksum, the reading of replies,
// and real echoes over loopback in a network namespace of the test's own
// (ping_group_range open to the test's group, or closed in the
// "PingClosed" run).
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "Ping.h"
#include "platform/winsock.h"

namespace {

using tcpkit::InternetChecksum;
using tcpkit::Ping;
using tcpkit::PingOutcome;
using tcpkit::ReadEchoReply;

TEST(InternetChecksum, SumsMachineOrderWordsAndFolds) {
  const struct {
    std::vector<uint8_t> Bytes;
    uint16_t Sum;
  } cases[] = {
      // The example of RFC 1071, in little-endian words: its 0x220d swapped.
      {{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}, 0x0d22},
      {{0x01}, 0xfffe},  // an odd last byte is the low byte of its word
      {{}, 0xffff},
      {{0xff, 0xff, 0xff, 0xff}, 0x0000},  // carries folded back
  };
  for (const auto& c : cases) EXPECT_EQ(c.Sum, InternetChecksum(c.Bytes.data(), c.Bytes.size())) << c.Bytes.size();
}

TEST(EchoRequest, LayoutAndChecksumExactly) {
  uint8_t request[tcpkit::kEchoRequestSize];
  tcpkit::BuildEchoRequest(request, 0x12345678, 0xa1b2c3d4);
  std::vector<uint8_t> expected = {0x08, 0x00, 0xe3, 0x1c, 0x78, 0x56, 0x34, 0x12, 0x00, 0xd4, 0xc3, 0xb2, 0xa1};
  for (int i = 0; i < 32; ++i) expected.push_back((uint8_t)(0x20 + i));
  EXPECT_EQ(expected, std::vector<uint8_t>(request, request + sizeof request));
  // Checked with the checksum in place, the whole request sums to 0.
  EXPECT_EQ(0, InternetChecksum(request, sizeof request));
  EXPECT_EQ(0x5678, tcpkit::EchoIdentifier(0x12345678));
  EXPECT_EQ(0x1234, tcpkit::EchoSequence(0x12345678));
}

TEST(EchoReply, OnlyAnEchoReplyOfThisThreadCounts) {
  // An echo reply as the ICMP datagram socket hands it over: no IP header.
  const std::vector<uint8_t> reply = {0x00, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12, 0x00, 0xd4, 0xc3, 0xb2, 0xa1,
                                      0x20, 0x21};
  struct Case {
    const char* What;
    size_t At;  // the byte changed, or past the end for none
    uint8_t Value;
    size_t Size;
    bool Counts;
  } cases[] = {
      {"echo reply", 99, 0, reply.size(), true},
      {"the bare 13 bytes", 99, 0, 13, true},
      {"cut before the tick count ends", 99, 0, 12, false},
      {"echo request (type 8)", 0, 8, reply.size(), false},
      {"destination unreachable (type 3)", 0, 3, reply.size(), false},
      {"another identifier", 4, 0x79, reply.size(), false},
      {"another sequence number", 7, 0x13, reply.size(), false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> message = reply;
    if (c.At < message.size()) message[c.At] = c.Value;
    uint32_t tick = 0;
    EXPECT_EQ(c.Counts, ReadEchoReply(message.data(), c.Size, 0x5678, 0x1234, &tick)) << c.What;
    if (c.Counts) {
      EXPECT_EQ(0xa1b2c3d4u, tick) << c.What;
    }
  }
  EXPECT_FALSE(ReadEchoReply(nullptr, 0, 0, 0, nullptr));
}

int OpenDescriptors() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (folder && readdir(folder)) ++count;
  if (folder) closedir(folder);
  return count;
}

// The namespace's kernel ignores echo requests while this lives.
class SilentKernel {
 public:
  SilentKernel() { Write("1"); }
  ~SilentKernel() { Write("0"); }

 private:
  static void Write(const char* value) {
    FILE* file = fopen("/proc/sys/net/ipv4/icmp_echo_ignore_all", "w");
    ASSERT_NE(nullptr, file);
    fputs(value, file);
    fclose(file);
  }
};

TEST(PingOpen, LoopbackAnswersWithATime) {
  for (const char* host : {"127.0.0.1", "localhost", "far"}) {
    const PingOutcome outcome = Ping(host, 1500);
    EXPECT_TRUE(outcome.Replied) << host;
    EXPECT_LT(outcome.RoundTrip, 1500u) << host;
    EXPECT_TRUE(outcome.Reports.empty()) << host << ": " << (outcome.Reports.empty() ? "" : outcome.Reports[0].Call);
    EXPECT_EQ("", outcome.Output) << host;
  }
}

TEST(PingOpen, UnresolvableHostFailsSilentlyAndLeavesNoSocket) {
  const int before = OpenDescriptors();
  const PingOutcome outcome = Ping("nowhere", 1500);
  EXPECT_FALSE(outcome.Replied);
  EXPECT_TRUE(outcome.Reports.empty());
  EXPECT_EQ("", outcome.Output);
  EXPECT_EQ(before, OpenDescriptors());
}

TEST(PingOpen, NoReplyInTimeIsWaitingForReply) {
  SilentKernel silent;
  struct Case {
    uint32_t Timeout;
  } cases[] = {{0}, {300}};
  for (const Case& c : cases) {
    const DWORD start = GetTickCount();
    const PingOutcome outcome = Ping("127.0.0.1", c.Timeout);
    const DWORD waited = GetTickCount() - start;
    EXPECT_FALSE(outcome.Replied) << c.Timeout;
    EXPECT_EQ("fail WaitingForReply", outcome.Output) << c.Timeout;
    EXPECT_TRUE(outcome.Reports.empty()) << c.Timeout;
    EXPECT_GE(waited + 20, c.Timeout);  // the tick count is coarser than select's wait
    EXPECT_LT(waited, c.Timeout + 1000);
  }
}

TEST(PingOpen, TwoThreadsEachGetTheirOwnReply) {
  PingOutcome outcomes[2];
  std::thread first([&outcomes] { outcomes[0] = Ping("127.0.0.1", 1500); });
  std::thread second([&outcomes] { outcomes[1] = Ping("127.0.0.1", 1500); });
  first.join();
  second.join();
  for (const PingOutcome& outcome : outcomes) EXPECT_TRUE(outcome.Replied);
}

TEST(PingClosed, ExcludedGroupIsReportedNamingTheSetting) {
  const int before = OpenDescriptors();
  const PingOutcome outcome = Ping("127.0.0.1", 1500);
  EXPECT_FALSE(outcome.Replied);
  ASSERT_EQ(1u, outcome.Reports.size());
  EXPECT_EQ("socket()", outcome.Reports[0].Call);
  EXPECT_EQ(WSAEACCES, outcome.Reports[0].Code);
  EXPECT_NE(std::string::npos, outcome.Reports[0].Text.find("net.ipv4.ping_group_range")) << outcome.Reports[0].Text;
  EXPECT_EQ("", outcome.Output);
  EXPECT_EQ(before, OpenDescriptors());
}

}  // namespace
