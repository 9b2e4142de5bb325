// The POP3 client against the scripted peer: the same dialogue delivered
// whole, one byte per segment and split in two gives the same results; the
// reply scans, the error texts, the box of a reply too long for its buffer,
// the retrieved text, and the exact bytes the client sends.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "FakePeer.h"
#include "MailReplies.h"
#include "Pop3Client.h"
#include "platform/testhooks.h"

using postbox::Pop3Client;

namespace {

// Each test gives a FakePeer its replies in order, drives a Pop3Client against it and checks the
// return values, the error text and, in one test, the bytes sent. A reply answers one command, so
// the reply list must follow the order of the calls. LoggedIn puts the three login replies in
// front and Connect uses them up, which leaves the test's own list to begin at the first command
// after PASS. The scan test needs no peer.
const FakePeer::Delivery kDeliveries[] = {FakePeer::Delivery::kWhole, FakePeer::Delivery::kOneByte,
                                          FakePeer::Delivery::kSplit};

std::vector<std::string> LoggedIn(std::vector<std::string> more) {
  std::vector<std::string> replies = {"+OK ready\r\n", "+OK user\r\n", "+OK pass\r\n"};
  replies.insert(replies.end(), more.begin(), more.end());
  return replies;
}

// Returns void because ASSERT_TRUE leaves a function with a plain return. The port is set before
// connecting, since the peer listens on a port of its own.
void Connect(Pop3Client& client, FakePeer& peer, const char* password = "s3cret") {
  client.SetPort(peer.Port());
  client.SetRetrievePause(0);
  ASSERT_TRUE(client.Connect("127.0.0.1", "bob", password)) << client.ErrorText();
}

std::string UiLog() {
  std::vector<char> buffer(65536);
  int n = ZkGetUiLog(buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

TEST(Pop3Scans, ListSizeAndStatistics) {
  struct ListCase {
    const char* Reply;
    int32_t Size;
  };
  // With three numbers the last one is the size. A missing size is 0, a reply without +OK is -1,
  // and 99999999999 stops at 2147483647, the largest int32_t.
  const ListCase lists[] = {
      {"+OK 1 1234\r\n", 1234}, {"+ok\t1\t77\r\n", 77},  {"+OK 1\r\n", 0},        {"+OK\r\n", 0},
      {"+OK 1 2 3\r\n", 3},     {"+OK 1 \r\n", 0},       {"-ERR no such\r\n", -1}, {"OK 1 5\r\n", -1},
      {"+OK 1 99999999999\r\n", 2147483647},
  };
  for (const ListCase& c : lists) EXPECT_EQ(c.Size, postbox::ScanListSize(c.Reply)) << c.Reply;

  struct StatCase {
    const char* Reply;
    int32_t Count, Size;
  };
  // Here the second number is the size and later ones are ignored: "+OK 5 9 7" gives 9, where the
  // LIST scan would take the last.
  const StatCase stats[] = {
      {"+OK 2 320\r\n", 2, 320}, {"+OK 0 0\r\n", 0, 0}, {"+OK\t5\t9 7\r\n", 5, 9}, {"+OK 3\r\n", 3, 0},
  };
  for (const StatCase& c : stats) {
    // No case expects -1, so an output the scan leaves unset fails the comparison.
    int32_t count = -1, size = -1;
    postbox::ScanStatistics(c.Reply, count, size);
    EXPECT_EQ(c.Count, count) << c.Reply;
    EXPECT_EQ(c.Size, size) << c.Reply;
  }
  const char* negative[] = {"-ERR\r\n", "-err x\r\n", "-ErR\r\n"};
  for (const char* reply : negative) EXPECT_TRUE(postbox::IsNegativeReply(reply)) << reply;
  EXPECT_FALSE(postbox::IsNegativeReply("-ER\r\n"));
  EXPECT_FALSE(postbox::IsNegativeReply("+OK -ERR\r\n"));
}

TEST(Pop3Client, EveryDeliveryGivesTheSameResults) {
  for (FakePeer::Delivery delivery : kDeliveries) {
    FakePeer peer(LoggedIn({"+OK 2 320\r\n", "+OK 1 1234\r\n", "+OK fine\r\n", "+OK bye\r\n"}), delivery);
    {
      // The inner block destroys the client before the peer's capture is compared.
      Pop3Client client;
      Connect(client, peer);
      ASSERT_TRUE(client.Statistics());
      EXPECT_EQ(2, client.MessageCount());
      EXPECT_EQ(320, client.TotalSize());
      EXPECT_EQ(1234, client.MessageSize(1));
      EXPECT_TRUE(client.Noop());
      EXPECT_TRUE(client.Quit());
      EXPECT_EQ("", client.ErrorText());
    }
    EXPECT_EQ("USER bob\r\nPASS s3cret\r\nSTAT\r\nLIST 1\r\nNOOP\r\nQUIT\r\n", peer.Captured());
  }
}

TEST(Pop3Client, ErrorTexts) {
  struct Case {
    std::vector<std::string> Replies;
    const char* Text;
  };
  // The length of the reply list picks the login step that fails: greeting, USER or PASS. Only the
  // greeting's text carries the server's reply, CR LF included.
  const Case cases[] = {
      {{"-ERR go away\r\n"}, "Bad Connection: -ERR go away\r\n"},
      {{"+OK\r\n", "-ERR who\r\n"}, "Bad User Name"},
      {{"+OK\r\n", "+OK\r\n", "-ERR [AUTH] no\r\n"}, "Bad Password Name"},
  };
  for (const Case& c : cases) {
    FakePeer peer(c.Replies, FakePeer::Delivery::kOneByte);
    Pop3Client client;
    client.SetPort(peer.Port());
    EXPECT_FALSE(client.Connect("127.0.0.1", "bob", "s3cret"));
    EXPECT_EQ(c.Text, client.ErrorText());
  }
  // Relies on nothing listening on port 1 of loopback.
  Pop3Client unconnected;
  unconnected.SetPort(1);
  EXPECT_FALSE(unconnected.Connect("127.0.0.1", "bob", "s3cret"));
  EXPECT_EQ("Server cannot be connected", unconnected.ErrorText());
}

TEST(Pop3Client, OperationErrorsAndQuitClosingAfterErr) {
  FakePeer peer(LoggedIn({"-ERR a\r\n", "-ERR b\r\n", "-ERR c\r\n", "-ERR d\r\n", "-ERR e\r\n", "-ERR bye\r\n"}));
  Pop3Client client;
  Connect(client, peer);
  EXPECT_FALSE(client.Noop());
  EXPECT_EQ("Error occured during NOOP", client.ErrorText());
  EXPECT_FALSE(client.Statistics());
  EXPECT_EQ("Error occured during STAT", client.ErrorText());
  EXPECT_FALSE(client.Delete(4));
  EXPECT_EQ("Error occured during DELE", client.ErrorText());
  // A negative LIST fails the size and keeps the previous text.
  EXPECT_EQ(-1, client.MessageSize(9));
  EXPECT_EQ("Error occured during DELE", client.ErrorText());
  // Retrieve asks for the size with LIST first. That LIST takes "-ERR e" and no RETR follows,
  // which leaves "-ERR bye" for QUIT.
  EXPECT_FALSE(client.Retrieve(9));
  EXPECT_FALSE(client.Quit());
  EXPECT_EQ("Error occured during QUIT: -ERR bye\r\n", client.ErrorText());
  // The connection was closed even so.
  EXPECT_FALSE(client.Noop());
}

TEST(Pop3Client, RetrieveErrorText) {
  // The first reply answers the LIST inside Retrieve, the second refuses the RETR itself.
  FakePeer peer(LoggedIn({"+OK 1 10\r\n", "-ERR gone\r\n"}));
  Pop3Client client;
  Connect(client, peer);
  EXPECT_FALSE(client.Retrieve(1));
  EXPECT_EQ("Error occured during RETR", client.ErrorText());
}

// Stuffed dots are removed and a line "." inside the body does not end the
// message, wherever it stands (the last fifth included); every delivery.
TEST(Pop3Client, RetrieveKeepsEveryLineUpToTheTerminator) {
  // On the wire each line that begins with a dot has one dot more, so ".x" travels as "..x". The
  // final "." line is no part of the text.
  const std::string text = "Subject: dots\r\n\r\n.\r\n.x\r\n..y\r\nmiddle\r\n.\r\n..\r\nend\r\n";
  const std::string wire = "+OK message follows\r\nSubject: dots\r\n\r\n..\r\n..x\r\n...y\r\nmiddle\r\n..\r\n...\r\nend\r\n.\r\n";
  for (FakePeer::Delivery delivery : kDeliveries) {
    // The announced size counts the text without the added dots: 49 bytes, while the five dotted
    // lines make it 54 on the wire.
    FakePeer peer(LoggedIn({"+OK 1 " + std::to_string(text.size()) + "\r\n", wire, "+OK 1 9\r\n", "+OK\r\n"}),
                  delivery);
    Pop3Client client;
    Connect(client, peer);
    ASSERT_TRUE(client.Retrieve(1));
    EXPECT_EQ(text, client.MessageText());
    // The reply after the message is read on its own.
    EXPECT_EQ(9, client.MessageSize(1));
  }
}

TEST(Pop3Client, ReplyTooLongForItsBufferShowsTheBox) {
  // Cleared first, so that a box left by an earlier test cannot satisfy the search below.
  ZkClearUiLog();
  // 4 + 123 + 2 is 129 bytes, one more than fits; the next reply, with 122 letters, is exactly
  // 128.
  const std::string reply129 = "+OK " + std::string(123, 'x') + "\r\n";
  const std::string reply128 = "+OK " + std::string(122, 'y') + "\r\n";
  ASSERT_EQ(129u, reply129.size());
  FakePeer peer(LoggedIn({reply129, reply128, "+OK bye\r\n"}), FakePeer::Delivery::kSplit);
  Pop3Client client;
  Connect(client, peer);
  EXPECT_FALSE(client.Noop());
  EXPECT_NE(std::string::npos, UiLog().find("box caption=\"\" text=\"error, buffer is too small\" style=0x00000000"))
      << UiLog();
  // 128 bytes with the CR LF still fit, and the dropped reply left nothing
  // behind.
  EXPECT_TRUE(client.Noop());
  EXPECT_TRUE(client.Quit());
}
