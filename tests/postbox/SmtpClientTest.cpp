// The SMTP client against the scripted peer: the exact bytes of the
// dialogue and the message, every result code, whole and multi-line replies
// in every delivery, and the texts refused before anything is sent.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "FakePeer.h"
#include "MailCoders.h"
#include "SmtpClient.h"

using namespace postbox;

namespace {

// The dialogue tests loop over these and expect the same code, event count and bytes for each, so
// how a reply's bytes are cut up on the way must not change what the client does.
const FakePeer::Delivery kDeliveries[] = {FakePeer::Delivery::kWhole, FakePeer::Delivery::kOneByte,
                                          FakePeer::Delivery::kSplit};

// The body holds a lone dot, a line that reads like a command and a line starting with a dot, and
// it ends without a line break. An empty password makes the client greet with HELO and skip
// authentication; a non-empty one makes it start with EHLO and AUTH PLAIN.
SmtpJob Job(const std::string& password = "") {
  SmtpJob job;
  job.Server = "127.0.0.1";
  job.User = "bob@here.test";
  job.Password = password;
  job.Recipient = "al@there.test";
  job.HeloName = "client.test";
  job.Subject = "Hello";
  job.Body = "first\r\n.\r\nQUIT\r\n.x";
  return job;
}

// What one exchange left behind: the result of Send, how often its callback ran, and the bytes the
// peer received, QUIT included.
struct Outcome {
  int32_t Code;
  int Events;
  std::string Captured;
};

// Runs one whole exchange against a peer that answers with the given replies in order. The first
// reply is the greeting, which comes before any command, so a list has one entry more than the
// commands it answers.
Outcome Dialogue(const SmtpJob& job, std::vector<std::string> replies,
            FakePeer::Delivery delivery = FakePeer::Delivery::kWhole) {
  FakePeer peer(std::move(replies), delivery);
  Outcome outcome{0, 0, ""};
  {
    // The client lives in its own scope, so it is destroyed before the captured bytes are read.
    SmtpClient client;
    client.SetPort(peer.Port());
    client.SetPause(0);
    outcome.Code = client.Send(job, [&] { ++outcome.Events; });
  }
  outcome.Captured = peer.Captured();
  return outcome;
}

// The last header line ends in CRLF, and the empty line after it is a bare line feed. The
// comparison is byte for byte, so evening out the line ends would fail it. With an attachment, a
// Content-Type line stands in place of that line feed.
const std::string kHeader = "X-Mailer: Zelk Mailer v0.1\r\nTo:al@there.test\r\nSUBJECT:Hello\r\n\n";
// The body with its dots stuffed: the line "." does not end the data and
// "QUIT" stays a line of the message.
const std::string kBody = "first\r\n..\r\nQUIT\r\n..x\r\n";

}  // namespace

TEST(SmtpClient, SendsWithoutAuthAndStuffsDotsInEveryDelivery) {
  for (FakePeer::Delivery delivery : kDeliveries) {
    // In order, these answer the connection, HELO, MAIL FROM, RCPT TO, DATA, the end of the data
    // and QUIT.
    Outcome o = Dialogue(Job(), {"220 ready\r\n", "250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n",
                            "221 bye\r\n"},
                    delivery);
    EXPECT_EQ(0, o.Code);
    EXPECT_EQ(1, o.Events);
    EXPECT_EQ("HELO client.test\r\nMAIL FROM:<bob@here.test>\r\nRCPT TO:<al@there.test>\r\nDATA\r\n" + kHeader + kBody +
                  "\r\n.\r\nQUIT\r\n",
              o.Captured);
  }
}

TEST(SmtpClient, AuthenticatesAfterEhloWithMultiLineReplies) {
  // Base64 of "\0bob@here.test\0s3cret".
  const std::string credentials = "AGDlTwZpKSQyNcZbf3XEulQaemF6";
  for (FakePeer::Delivery delivery : kDeliveries) {
    // Lines with a hyphen after the code continue a reply, and the one with a space ends it.
    // Taking "220-first" for a whole reply would shift each later answer by one step. The
    // credentials go out on their own line, after the 334.
    Outcome o = Dialogue(Job("s3cret"),
                    {"220-first\r\n220 ready\r\n", "250-hi\r\n250-AUTH PLAIN\r\n250 SIZE 1000\r\n", "334 \r\n",
                     "235 2.7.0 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"},
                    delivery);
    EXPECT_EQ(0, o.Code);
    EXPECT_EQ(1, o.Events);
    EXPECT_EQ("EHLO client.test\r\nAUTH PLAIN\r\n" + credentials +
                  "\r\nMAIL FROM:<bob@here.test>\r\nRCPT TO:<al@there.test>\r\nDATA\r\n" + kHeader + kBody +
                  "\r\n.\r\nQUIT\r\n",
              o.Captured);
  }
}

TEST(SmtpClient, EhloRefusedFallsBackToHelo) {
  // The 502 to EHLO is no failure: the client sends HELO on the same connection and still
  // authenticates, because the job has a password.
  Outcome o = Dialogue(Job("s3cret"), {"220 ready\r\n", "502 no ehlo\r\n", "250 hi\r\n", "334 \r\n", "235 ok\r\n",
                                  "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"});
  EXPECT_EQ(0, o.Code);
  EXPECT_EQ(0u, o.Captured.find("EHLO client.test\r\nHELO client.test\r\nAUTH PLAIN\r\n"));
}

TEST(SmtpClient, ResultCodesOfEveryStep) {
  struct Case {
    const char* Name;
    std::string Password;
    std::vector<std::string> Replies;
    int32_t Code;
    // Whether the bytes must end with QUIT. Failures up to the credentials end without it; from
    // MAIL FROM on, the client still takes leave.
    bool Quits;
  };
  // Each list stops at the refusal, plus a 221 where QUIT is expected. The two authentication
  // steps differ: 504 to AUTH PLAIN counts as a failed connection, while 535 to the credentials is
  // kAuthRefused.
  const Case cases[] = {
      {"greeting", "", {"554 no\r\n"}, kConnectFailed, false},
      {"helo", "", {"220 ready\r\n", "501 bad\r\n"}, kConnectFailed, false},
      {"auth", "pw", {"220 r\r\n", "250 hi\r\n", "504 5.5.4 unknown\r\n"}, kConnectFailed, false},
      {"credentials", "pw", {"220 r\r\n", "250 hi\r\n", "334 \r\n", "535 5.7.8 failed\r\n"}, kAuthRefused, false},
      {"sender", "", {"220 r\r\n", "250 hi\r\n", "553 no\r\n", "221 bye\r\n"}, kSenderRefused, true},
      {"recipient", "", {"220 r\r\n", "250 hi\r\n", "250 ok\r\n", "550 no such user\r\n", "221 bye\r\n"},
       kRecipientRefused, true},
      {"data", "", {"220 r\r\n", "250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "451 later\r\n", "221 bye\r\n"}, kDataFailed,
       true},
      {"end of data", "", {"220 r\r\n", "250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "554 rejected\r\n",
                           "221 bye\r\n"},
       kDataFailed, true},
  };
  for (const Case& c : cases) {
    Outcome o = Dialogue(Job(c.Password), c.Replies);
    EXPECT_EQ(c.Code, o.Code) << c.Name;
    // No event for a message the server did not take.
    EXPECT_EQ(0, o.Events) << c.Name;
    const std::string quit = "QUIT\r\n";
    // The size is checked first because the unsigned subtraction would wrap for a shorter capture,
    // such as that of a refused greeting. The QUIT line inside the body cannot match, since more
    // bytes follow it.
    bool quitted = o.Captured.size() >= quit.size() && o.Captured.compare(o.Captured.size() - quit.size(), quit.size(), quit) == 0;
    EXPECT_EQ(c.Quits, quitted) << c.Name << ": " << o.Captured;
  }
}

TEST(SmtpClient, LineBreaksInCommandTextsAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* Name;
    // Points to the text to spoil; the expected code is that of the step which would have sent
    // this text.
    std::string SmtpJob::*Field;
    int32_t Code;
  };
  const Case cases[] = {
      {"HELO name", &SmtpJob::HeloName, kConnectFailed},
      {"user", &SmtpJob::User, kSenderRefused},
      {"recipient", &SmtpJob::Recipient, kRecipientRefused},
      {"subject", &SmtpJob::Subject, kDataFailed},
  };
  // CRLF, a lone line feed and a lone carriage return must each be refused, wherever in the text
  // they stand.
  const char* breaks[] = {"\r\nRCPT TO:<evil@x>", "\nBcc: evil@x", "x\ry"};
  for (const Case& c : cases)
    for (const char* text : breaks) {
      FakePeer peer({"220 ready\r\n"});
      SmtpJob job = Job();
      // The member access binds first, so this reads job.*(c.Field) and appends the break to an
      // otherwise valid text.
      job.*c.Field += text;
      SmtpClient client;
      client.SetPort(peer.Port());
      client.SetPause(0);
      int events = 0;
      EXPECT_EQ(c.Code, client.Send(job, [&] { ++events; })) << c.Name;
      EXPECT_EQ(0, events);
      peer.Stop();
      EXPECT_EQ("", peer.Captured()) << c.Name;
    }
}

TEST(SmtpClient, UnreadableAttachmentFailsTheDataStepWithNothingSent) {
  FakePeer peer({"220 ready\r\n"});
  SmtpJob job = Job();
  // The file is tried before the dialogue starts: the result is that of the DATA step, yet not
  // even HELO goes out.
  job.Attachment = "/nonexistent/folder/file.bin";
  SmtpClient client;
  client.SetPort(peer.Port());
  client.SetPause(0);
  EXPECT_EQ(kDataFailed, client.Send(job, nullptr));
  peer.Stop();
  EXPECT_EQ("", peer.Captured());
}

TEST(MessageComposition, AttachmentPiecesInOrder) {
  std::string bytes(57, '\0');
  // The cast keeps the low byte, so the values wrap: i = 37 gives 259, stored as 3.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);  // zeros included
  SmtpJob job = Job();
  job.Body = "text";
  // The path mixes both separators, and only the part after the last one may show up in the
  // headers.
  job.Attachment = std::string("C:\\folder\\sub/") + "data.bin";
  std::string head;
  // Joined, the pieces must give the exact text. A delimiter line is the declared boundary with
  // two more hyphens in front, hence 12 hyphens against 10.
  for (const std::string& piece : MessageHead(job)) head += piece;
  EXPECT_EQ(
      "X-Mailer: Zelk Mailer v0.1\r\nTo:al@there.test\r\nSUBJECT:Hello\r\n"
      "Content-Type: multipart/mixed; boundary=\"----------Postboxer\"\n\n"
      "------------Postboxer\n"
      "Content-Type: text/plain;\n\n"
      "text\r\n"
      "\n\n------------Postboxer\n"
      "Content-Type: application/octet-stream; name=\"data.bin\"\n"
      "Content-Transfer-Encoding: base64 \n"
      "Content-Disposition: attachment; filename=\"data.bin\"\n"
      "\n",
      head);
  std::string tail = MessageTail(bytes);
  // 57 bytes are one line of 76 characters and its line feed; the closing
  // piece adds an empty line before the closing delimiter.
  ASSERT_EQ(76u + 1u + 1u + 21u + 2u, tail.size());
  EXPECT_EQ('\n', tail[76]);
  EXPECT_EQ("\n\n------------Postboxer--", tail.substr(76));
  // The file's bytes, zeros included (as base64 of coreutils codes them).
  EXPECT_EQ("AAcOFRwjKjE4P0ZNVFtiaXB3foWMk5qhqK+2vcTL0tng5+71/AMKERgfJi00O0JJUFdeZWxzeoGI\n", tail.substr(0, 77));
  // Without bytes there is no base64 line, only the empty line and the closing delimiter.
  EXPECT_EQ("\n------------Postboxer--", MessageTail(""));
  // 58 bytes: a second line without a line feed of its own.
  EXPECT_EQ(76u + 1u + 4u, AttachmentBase64(bytes + "x").size());
}

TEST(MessageComposition, AttachmentNamesAndDotStuffing) {
  struct NameCase {
    const char* Path;
    const char* Name;
  };
  // The name starts after the last separator of either kind; without one it is the whole path, and
  // after a trailing one it is empty.
  const NameCase names[] = {{"C:\\dir\\file.txt", "file.txt"}, {"/a/b/c.bin", "c.bin"}, {"mixed\\a/b", "b"},
                            {"plain", "plain"}, {"dir/", ""}};
  for (const NameCase& c : names) EXPECT_EQ(c.Name, AttachmentName(c.Path)) << c.Path;
  struct StuffCase {
    const char* Body;
    const char* Stuffed;
  };
  // A dot is doubled only at the start of the text or right after a line feed, so the one in "a.b"
  // stays single and ".." gains just one.
  const StuffCase stuffs[] = {{".", ".."}, {"a\n.b", "a\n..b"}, {"a.b\r\n.\r\n", "a.b\r\n..\r\n"}, {"..", "..."},
                              {"", ""}};
  for (const StuffCase& c : stuffs) EXPECT_EQ(c.Stuffed, DotStuff(c.Body)) << c.Body;
}
