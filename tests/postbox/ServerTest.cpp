// The Postbox class against real servers on loopback: a POP3 server
// (dovecot) and an SMTP sink (aiosmtpd), each started by the test inside
// the program's own network namespace. No test may find the password or
// its Base64 credentials in the script's output, its errors, the box log or
// the server's log.
#include <dirent.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "FakePeer.h"
#include "MailServers.h"
#include "ProcessorHarness.h"
#include "platform/testhooks.h"

using mailrig::Folder;
using mailrig::Server;

namespace {

// Each test runs a Zelk script that uses the Postbox class, compares what it traces, and then
// looks at the other end: the maildir, the sink folder or the bytes a scripted peer captured.
// MailServerTest prepares the processor; the POP3 and SMTP fixtures add a folder and one server,
// while FakePeerScriptTest puts a FakePeer on the same fixed ports. Messages must be delivered and
// the server started before the script connects. Main enters the network namespace first, and
// without it the tests skip.
const char kUser[] = "bob";
// The scripts spell the user and password out as literals and the maildir path contains the user,
// so these constants, the Base64 text below and those literals must change together.
const char kPassword[] = "s3cret";
// Base64 of "\0bob\0s3cret": what AUTH PLAIN would carry.
const char kCredentials[] = "AGJgJvQlQ1YxODQ=";

std::string UiLog() {
  std::vector<char> buffer(1 << 16);
  int n = ZkGetUiLog(buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A text of CR LF lines, `size` bytes or a little more.
std::string Lines(const std::string& head, size_t size) {
  std::string text = head;
  // The numbered lines make a lost, repeated or swapped piece visible in a comparison. The result
  // passes size by less than one line, and a head that is already long enough comes back
  // unchanged.
  for (int n = 0; text.size() < size; ++n) text += "line " + std::to_string(n) + " of the long message\r\n";
  return text;
}

// Sorted because readdir promises no order. A folder that cannot be opened gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class MailServerTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    // Checked before the processor is set up, so a skipped test has none; the derived TearDown
    // methods therefore test P.
    std::string problem = mailrig::NamespaceProblem();
    if (!problem.empty()) GTEST_SKIP() << problem;
    ProcessorFixture::SetUp();
    ASSERT_EQ(0, Run("Zelk->Load(\"postbox\");")) << P->Err;
    ZkClearUiLog();
  }

  // The password and its credentials appear nowhere the test can see.
  void ExpectNoLoginInTheClear(const std::string& serverLog) {
    // Looks for the password both as typed and in the Base64 form of AUTH PLAIN, since a log of
    // the dialogue could hold either.
    for (const std::string& secret : {std::string(kPassword), std::string(kCredentials)}) {
      EXPECT_FALSE(Holds(P->Out, secret)) << P->Out;
      EXPECT_FALSE(Holds(P->Err, secret)) << P->Err;
      EXPECT_FALSE(Holds(UiLog(), secret));
      EXPECT_FALSE(Holds(serverLog, secret)) << serverLog;
    }
  }

  // The String a script returns, whole (trace shortens long texts).
  std::string Returned(const std::string& source) {
    // Takes the value from the result register instead of the trace.
    VarRegister result;
    EXPECT_EQ(0, P->RunFunction(result, source.c_str(), nullptr, 0)) << P->Err;
    Variable& value = result.GetVar();
    std::string text;
    // Copied by length, so zero bytes survive, and before Clear releases the value. A result that
    // is not a String gives "".
    if (value.GetType() == ZV_STRING && value.GetData()) text.assign(value.GetData(), static_cast<size_t>(value.GetLen()));
    result.Clear();
    return text;
  }

  // Clears the output first, so the answer holds only what this script traced. A failing script is
  // recorded but does not end the test.
  std::string Script(const std::string& body) {
    P->ClearOutput();
    EXPECT_EQ(0, Run(body.c_str())) << P->Err;
    return P->Out;
  }
};

class Pop3ServerTest : public MailServerTest {
 protected:
  void SetUp() override {
    MailServerTest::SetUp();
    // GTEST_SKIP in the base class only returns from the base SetUp, so the skip has to be noticed
    // here again.
    if (IsSkipped()) return;
    if (mailrig::Which("dovecot").empty()) GTEST_SKIP() << "dovecot (dovecot-core, dovecot-pop3d) is not installed";
    // Also creates the maildir, which Deliver needs.
    mailrig::WriteDovecotConfig(Dir, kUser, kPassword);
  }

  // Called by the test and not by SetUp, so that messages can be placed in the mailbox first. With
  // -F dovecot stays in the foreground, which keeps the process that Server started the one that
  // Stop ends.
  void Start() {
    Dovecot.reset(new Server({mailrig::Which("dovecot"), "-F", "-c", Dir / "dovecot.conf"}, Dir / "server.out"));
    ASSERT_TRUE(Dovecot->WaitForGreeting(110, "+OK", "QUIT\r\n")) << mailrig::ReadFile(Dir / "server.out")
                                                                   << mailrig::ReadFile(Dir / "dovecot.log");
  }
  void Deliver(const std::string& name, const std::string& bytes) { Dir.Write("mail/bob/new/" + name, bytes); }
  std::string ServerLog() { return mailrig::ReadFile(Dir / "dovecot.log") + mailrig::ReadFile(Dir / "server.out"); }
  void TearDown() override {
    // The server is stopped before the processor goes, and also after a failed assertion in the
    // test.
    if (Dovecot) Dovecot->Stop();
    if (P) ProcessorFixture::TearDown();
  }

  // Declared before the server so that it is destroyed after it: the folder must outlive the
  // process that works in it.
  Folder Dir;
  std::unique_ptr<Server> Dovecot;
};

TEST_F(Pop3ServerTest, ReadsListsRetrievesAndDeletes) {
  // At least 102400 bytes, so the message arrives in many pieces.
  const std::string big = Lines("Subject: big\r\n\r\n", 100 * 1024);
  // Lines of dots at the start, in the middle and in the last fifth.
  std::string dots = "Subject: dots\r\n\r\n.\r\n.x\r\n..y\r\n";
  dots = Lines(dots, 2000) + ".\r\n.x\r\n..y\r\nlast line\r\n";
  const std::string small = "Subject: small\r\n\r\nhello\r\n";
  Deliver("1700000001.M1P1.zelk", big);
  Deliver("1700000002.M1P1.zelk", dots);
  Deliver("1700000003.M1P1.zelk", small);
  Start();
  // Compared as sets, so the test does not depend on the order in which the server numbers the
  // messages. The three sizes differ, so no entry of a set hides another.
  const std::set<std::string> texts = {big, dots, small};
  const std::set<size_t> sizes = {big.size(), dots.size(), small.size()};

  // p is global because the later scripts go on in this same POP3 session.
  std::string out = Script(
      "global p = instance Postbox(); p->SetSessionParams(\"bob\", \"s3cret\", \"127.0.0.1\");"
      "trace p->POPConnect(), \"\\n\", p->POPNoop(), \"\\n\";"
      "new s = p->GetStatistics(); trace s[0], \" \", s[1], \"\\n\";"
      "trace p->GetMessageSize(1), \"\\n\", p->GetMessageSize(2), \"\\n\", p->GetMessageSize(3), \"\\n\";"
      "trace p->GetMessageSize(9), \"|\", p->GetMessage(9), \"|\\n\";");
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(out.substr(at, end - at));
  ASSERT_EQ(7u, lines.size()) << out;
  // 2050 is what connecting and NOOP both give on success.
  EXPECT_EQ("2050", lines[0]);
  EXPECT_EQ("2050", lines[1]);
  EXPECT_EQ("3 " + std::to_string(big.size() + dots.size() + small.size()), lines[2]);
  std::set<size_t> listed;
  for (int i = 3; i < 6; ++i) listed.insert(static_cast<size_t>(std::stoul(lines[i])));
  EXPECT_EQ(sizes, listed);
  // There is no message 9: the size call gives an error code and the message call traces as
  // nothing.
  EXPECT_EQ("134217736||", lines[6]);

  // Every message equals the file written, byte for byte.
  std::set<std::string> got;
  for (int i = 1; i <= 3; ++i) got.insert(Returned("return p->GetMessage(" + std::to_string(i) + ");"));
  // Compared inside EXPECT_TRUE, so a mismatch does not print the 100 KB text.
  EXPECT_TRUE(got == texts);

  // The first message deleted: once the session has quit, its file is gone.
  std::string first = Returned("return p->GetMessage(1);");
  // POP3 removes a deleted message only when the session ends with QUIT, so the disconnect must
  // come before the folders are read.
  EXPECT_EQ("0 0\n", Script("trace p->DeleteMessage(1), \" \", p->POPDisconnect(), \"\\n\";"));
  // A server may move a message from new to cur once it has seen it, so both folders are counted:
  // three delivered less one deleted leaves two.
  std::vector<std::string> left = FilesIn(Dir / "mail/bob/new");
  for (const std::string& name : FilesIn(Dir / "mail/bob/cur")) left.push_back(name);
  ASSERT_EQ(2u, left.size());
  for (const std::string& name : FilesIn(Dir / "mail/bob/cur"))
    EXPECT_NE(first, mailrig::ReadFile(Dir / ("mail/bob/cur/" + name)));
  ExpectNoLoginInTheClear(ServerLog());
}

TEST_F(Pop3ServerTest, WrongPasswordIsRefused) {
  Start();
  std::string out = Script(
      "new p = instance Postbox(); p->SetSessionParams(\"bob\", \"wrong\", \"127.0.0.1\");"
      "trace p->POPConnect(), \" \", p->GetErrorDescr(), \"\\n\";");
  EXPECT_EQ("134217729 Bad Password Name\n", out);
  // The refused password is checked on its own, because the common check knows only the right one.
  EXPECT_FALSE(Holds(ServerLog(), "wrong"));
  ExpectNoLoginInTheClear(ServerLog());
}

class SmtpServerTest : public MailServerTest {
 protected:
  void SetUp() override {
    MailServerTest::SetUp();
    if (IsSkipped()) return;
    if (!mailrig::Executable("/usr/bin/python3") ||
        system("/usr/bin/python3 -c 'import aiosmtpd' >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "aiosmtpd (python3-aiosmtpd) is not installed";
    Dir.MakeFolder("sink");
    // Makes events visible as trace output; without this the default callback would swallow them.
    ASSERT_EQ(0, Run("Postbox::OnMailEvent(int, int) = <| param s, o; trace \"event \", s, \" \", o, \"\\n\"; |>;"))
        << P->Err;
  }
  void Start(bool withAuth) {
    // Without a login the aiosmtpd module runs with the Sink class as its handler; with one,
    // mailsink.py runs as a program and is told the user and password. Both start in the test
    // folder, where Python finds mailsink. The -n stops aiosmtpd from changing user itself, as
    // Server has already switched to nobody.
    std::vector<std::string> command = {"/usr/bin/python3", "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:25", "-c",
                                        "mailsink.Sink", Dir / "sink"};
    if (withAuth) command = {"/usr/bin/python3", "mailsink.py", "--auth", kUser, kPassword, Dir / "sink"};
    Sink.reset(new Server(command, Dir / "server.out", POSTBOX_TEST_DIR));
    // The probe only reads the greeting and quits, so it leaves no message in the sink.
    ASSERT_TRUE(Sink->WaitForGreeting(25, "220", "QUIT\r\n")) << mailrig::ReadFile(Dir / "server.out");
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> names;
    // The sink also writes an .env file with the envelope for each message, which must not be
    // counted.
    for (const std::string& name : FilesIn(Dir / "sink"))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".eml") == 0) names.push_back(name);
    return names;
  }
  void TearDown() override {
    if (Sink) Sink->Stop();
    if (P) ProcessorFixture::TearDown();
  }
  Folder Dir;
  std::unique_ptr<Server> Sink;
};

TEST_F(SmtpServerTest, SendsAMessageWithAnAttachmentAndTellsTheScript) {
  Start(false);
  // 57 bytes are 19 groups of three and so 76 Base64 characters, exactly one full line in the
  // expected message.
  std::string file(57, 'a');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('A' + i % 26);
  Dir.Write("report.txt", file);
  std::string out = Script(
      "global p = instance Postbox(); p->SetSessionParams(\"bob@here.test\", \"\", \"127.0.0.1\");"
      "trace p->SendMessage(\"al@there.test\", \"client.test\", \"Figures\", \"first\\r\\n.\\r\\nQUIT\\r\\nlast\", \"" +
      (Dir / "report.txt") + "\"), \"\\n\";");
  // The event comes once the script thread takes its messages.
  EXPECT_EQ("0\n", out);
  // The event was only queued while SendMessage ran; idling delivers it.
  EXPECT_EQ("event 0 0\n", Script("Zelk->Idle();"));
  ASSERT_EQ(1u, Messages().size());
  // The envelope holds the sender on the first line and the recipient on the second.
  EXPECT_EQ("bob@here.test\nal@there.test\n", mailrig::ReadFile(Dir / "sink/1.env"));
  const std::string message = mailrig::ReadFile(Dir / "sink/1.eml");
  // The mixture of CR LF and bare LF is part of the expected bytes. The lone "." and the QUIT line
  // arrive as body text, so neither ended the message early.
  EXPECT_EQ(
      "X-Mailer: Zelk Mailer v0.1\r\nTo:al@there.test\r\nSUBJECT:Figures\r\n"
      "Content-Type: multipart/mixed; boundary=\"----------Postboxer\"\n\n"
      "------------Postboxer\n"
      "Content-Type: text/plain;\n\n"
      "first\r\n.\r\nQUIT\r\nlast\r\n"
      "\n\n------------Postboxer\n"
      "Content-Type: application/octet-stream; name=\"report.txt\"\n"
      "Content-Transfer-Encoding: base64 \n"
      "Content-Disposition: attachment; filename=\"report.txt\"\n"
      "\n"
      "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWkFCQ0RF\n"
      // the line end before the end of data belongs to the message
      "\n------------Postboxer--\r\n",
      message);
  ExpectNoLoginInTheClear(mailrig::ReadFile(Dir / "server.out"));
}

TEST_F(SmtpServerTest, RefusalsAndFailuresSendNoMessage) {
  Start(false);
  struct Case {
    const char* Name;
    std::string Call;
    int32_t Code;
  };
  // The code tells the stage: 134217732 for the recipient, 134217733 for the message itself. A
  // line break in the recipient or subject is refused under the same code as another failure of
  // that stage, so it adds no command or header.
  const Case cases[] = {
      {"refused recipient", "p->SendMessage(\"refused@there.test\", \"c\", \"s\", \"b\", \"\")", 134217732},
      {"unreadable attachment", "p->SendMessage(\"al@there.test\", \"c\", \"s\", \"b\", \"" + (Dir / "none.bin") + "\")",
       134217733},
      {"subject with CR LF", "p->SendMessage(\"al@there.test\", \"c\", \"s\\r\\nBcc: x@y\", \"b\", \"\")", 134217733},
      {"recipient with CR LF", "p->SendMessage(\"al@there.test>\\r\\nRCPT TO:<x@y\", \"c\", \"s\", \"b\", \"\")",
       134217732},
  };
  for (const Case& c : cases) {
    // The script idles after sending, so an event would appear after the code and break the
    // comparison.
    std::string out = Script("global p = instance Postbox(); p->SetSessionParams(\"bob@here.test\", \"\", \"127.0.0.1\");"
                             "trace " + c.Call + ", \"\\n\"; Zelk->Idle();");
    EXPECT_EQ(std::to_string(c.Code) + "\n", out) << c.Name;
  }
  EXPECT_EQ(0u, Messages().size());
}

TEST_F(SmtpServerTest, AuthenticatesWithAuthPlain) {
  Start(true);
  std::string out = Script(
      "global p = instance Postbox(); p->SetSessionParams(\"bob\", \"s3cret\", \"127.0.0.1\");"
      "trace p->SendMessage(\"al@there.test\", \"client.test\", \"Hi\", \"hello\", \"\"), \"\\n\"; Zelk->Idle();"
      "p->SetSessionParams(\"bob\", \"wrong\", \"127.0.0.1\");"
      "trace p->SendMessage(\"al@there.test\", \"client.test\", \"Hi\", \"hello\", \"\"), \"\\n\"; Zelk->Idle();");
  // The first login is accepted and brings an event. The second, with the wrong password, gives
  // 134217730 and no event, so the sink still holds one message.
  EXPECT_EQ("0\nevent 0 0\n134217730\n", out);
  ASSERT_EQ(1u, Messages().size());
  EXPECT_EQ("X-Mailer: Zelk Mailer v0.1\r\nTo:al@there.test\r\nSUBJECT:Hi\r\n\nhello\r\n\r\n",
            mailrig::ReadFile(Dir / "sink/1.eml"));
  ExpectNoLoginInTheClear(mailrig::ReadFile(Dir / "server.out"));
}

// The class against the scripted peer on the fixed ports: the results
// scripts get for the replies real servers do not give.
class FakePeerScriptTest : public MailServerTest {
 protected:
  // Plays one POP3 dialogue on port 110, one byte per segment. The body finds its session in p,
  // and p is released before the peer's capture is read. The replies must include the greeting and
  // the answers to USER and PASS.
  std::string Session(const std::vector<std::string>& replies, const std::string& body) {
    FakePeer peer(replies, FakePeer::Delivery::kOneByte, 110);
    std::string out = Script("new p = instance Postbox(); p->SetSessionParams(\"bob\", \"s3cret\", \"127.0.0.1\");" + body +
                             "p = 0;");
    Captured = peer.Captured();
    return out;
  }
  std::string Captured;
};

TEST_F(FakePeerScriptTest, ScansAndErrorsAsScriptsSeeThem) {
  // The six replies answer the connection, USER, PASS, STAT, LIST 1 and LIST 2; the refused LIST 2
  // gives the error code.
  EXPECT_EQ("2050 2 320 1234 134217736\n",
            Session({"+OK hi\r\n", "+OK\r\n", "+OK\r\n", "+OK 2 320\r\n", "+OK 1 1234\r\n", "-ERR no\r\n"},
                    "new c = p->POPConnect(); new s = p->GetStatistics();"
                    "trace c, \" \", s[0], \" \", s[1], \" \", p->GetMessageSize(1), \" \","
                    "p->GetMessageSize(2), \"\\n\";"));
  // There is no QUIT at the end: releasing the object without POPDisconnect sends none.
  EXPECT_EQ("USER bob\r\nPASS s3cret\r\nSTAT\r\nLIST 1\r\nLIST 2\r\n", Captured);
  // The error text includes the reply's CR LF, so the closing bar lands on a new line.
  EXPECT_EQ("134217729|Bad Connection: -ERR not today\r\n|\n",
            Session({"-ERR not today\r\n"}, "trace p->POPConnect(), \"|\", p->GetErrorDescr(), \"|\\n\";"));
  EXPECT_EQ("134217735 134217734\n", Session({"+OK hi\r\n", "+OK\r\n", "+OK\r\n", "-ERR\r\n", "-ERR bye\r\n"},
                                             "p->POPConnect(); trace p->GetStatistics(), \" \", p->POPDisconnect(), \"\\n\";"));
}

TEST_F(FakePeerScriptTest, ReplyTooLongForItsBufferShowsTheBoxInTheUiLog) {
  Folder logs;
  const std::string log = logs / "ui.log";
  // Sends the box log to a file for this dialogue only; it is unset again below so that later
  // tests do not write there.
  setenv("ZELK_UI_LOG", log.c_str(), 1);
  // 129 bytes with the CR LF, one more than the reply buffer takes.
  const std::string reply129 = "+OK " + std::string(123, 'x') + "\r\n";
  std::string out = Session({"+OK hi\r\n", "+OK\r\n", "+OK\r\n", reply129, "+OK\r\n"},
                            "trace p->POPConnect(), \" \", p->POPNoop(), \" \", p->POPNoop(), \"\\n\";");
  unsetenv("ZELK_UI_LOG");
  // Only the NOOP with the long reply fails; the next one succeeds on the same connection.
  EXPECT_EQ("2050 2049 2050\n", out);
  EXPECT_EQ("box caption=\"\" text=\"error, buffer is too small\" style=0x00000000 answer=1\n", mailrig::ReadFile(log));
  ExpectNoLoginInTheClear(mailrig::ReadFile(log));
}

// SendMessage against the scripted peer on the fixed SMTP port: the exact
// bytes a script's message goes out as, and no event for a message the
// server did not take.
TEST_F(FakePeerScriptTest, SendMessageBytesAndEvents) {
  // This fixture does not share the SMTP fixture's SetUp, so the tracing callback is defined here.
  ASSERT_EQ(0, Run("Postbox::OnMailEvent(int, int) = <| param s, o; trace \"event \", s, \" \", o, \"\\n\"; |>;"))
      << P->Err;
  const std::string call =
      "p->SetSessionParams(\"bob@here.test\", \"\", \"127.0.0.1\");"
      "trace p->SendMessage(\"al@there.test\", \"client.test\", \"Hi\", \"a\\r\\n.\\r\\nQUIT\\r\\n.b\", \"\"), \"\\n\";"
      "Zelk->Idle();";
  // In order these answer the connection, HELO, MAIL, RCPT, DATA, the end of the data and QUIT.
  const std::vector<std::string> accepted = {"220 r\r\n", "250 hi\r\n", "250 ok\r\n", "250 ok\r\n",
                                             "354 go\r\n", "250 queued\r\n", "221 bye\r\n"};
  std::vector<std::string> refused = accepted;
  // Index 5 answers the end of the data, so the server turns the message down only after receiving
  // all of it.
  refused[5] = "554 5.6.0 rejected\r\n";
  struct Case {
    const std::vector<std::string>* Replies;
    const char* Out;
  };
  const Case cases[] = {{&accepted, "0\nevent 0 0\n"}, {&refused, "134217733\n"}};
  // Both cases expect the same bytes: QUIT goes out after a rejection too, and only the code and
  // the missing event tell them apart.
  for (const Case& c : cases) {
    FakePeer peer(*c.Replies, FakePeer::Delivery::kSplit, 25);
    EXPECT_EQ(c.Out, Script("new p = instance Postbox();" + call + "p = 0;"));
    // The header ends with a bare LF, the body's dots are doubled, and no
    // AUTH goes out without a password.
    EXPECT_EQ(
        "HELO client.test\r\nMAIL FROM:<bob@here.test>\r\nRCPT TO:<al@there.test>\r\nDATA\r\n"
        "X-Mailer: Zelk Mailer v0.1\r\nTo:al@there.test\r\nSUBJECT:Hi\r\n\na\r\n..\r\nQUIT\r\n..b\r\n"
        "\r\n.\r\nQUIT\r\n",
        peer.Captured());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before InitGoogleTest, which removes the flags it knows from argv. The program is
  // run again with these arguments, so a filter given on the command line would otherwise be lost
  // in the second run.
  mailrig::EnterMailNamespace(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
