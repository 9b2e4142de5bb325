// The broker's pieces in one process: the readers of requests and answers,
// the log's path and lines, the command line, the box texts, the recovery
// script, the host look-up and the port holder.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "BrokerApp.h"
#include "BrokerConnector.h"
#include "BrokerLog.h"
#include "BrokerRequests.h"
#include "PortHolder.h"
#include "Variable.h"
#include "platform/winsock.h"

using namespace zkbrok;

namespace {

// Calls the broker's helper functions directly, with no broker program started. Texts builds the
// request vectors that the reader tests hand to ReadRequest; single elements are then overwritten
// to make malformed requests. The log, command line and failure text tests run tables of cases and
// compare whole strings, so line ends count too. The port holder test opens a real listening
// socket and looks for this process as its owner.
Variable Texts(std::vector<const char*> fields) {
  Variable v(ZV_VECTOR, (int32_t)fields.size());
  for (size_t i = 0; i < fields.size(); i++) v.GetArray()[i] = fields[i];
  return v;
}

TEST(BrokerRequests, ReadsConnectAndStartRequestsOfTheirExactLength) {
  BrokerRequest r;
  Variable connect = Texts({"far", "dom\\user", "pw", "Svc", "Top"});
  ASSERT_TRUE(ReadRequest(connect, true, r));
  EXPECT_EQ("far", r.Host);
  EXPECT_EQ("dom\\user", r.Account);
  EXPECT_EQ("pw", r.Password);
  EXPECT_EQ("Svc", r.Service);
  EXPECT_EQ("Top", r.Topic);
  EXPECT_TRUE(HasServeFields(r));
  EXPECT_FALSE(ReadRequest(connect, false, r));  // five fields are no start

  Variable start = Texts({"far", "u", "p", "prog", "proj", "args"});
  ASSERT_TRUE(ReadRequest(start, false, r));
  // Positions 3 and 4, which hold service and topic in a connect, are read through Program() and
  // Project() in a start; the sixth field holds the arguments.
  EXPECT_EQ("prog", r.Program());
  EXPECT_EQ("proj", r.Project());
  EXPECT_EQ("args", r.Arguments);
  EXPECT_TRUE(HasServeFields(r));
  EXPECT_FALSE(ReadRequest(start, true, r));

  // A value that is no vector is refused as a request, even when its number is the connect
  // command's own.
  Variable number;
  number = 602;
  EXPECT_FALSE(ReadRequest(number, true, r));
}

TEST(BrokerRequests, FieldsThatAreNoPlainTextCountAsAbsent) {
  Variable request = Texts({"far", "u", "p", "Svc", "Top"});
  request.GetArray()[3] = 42;
  Variable inner;
  // Init with a length and memcpy put a zero byte inside the text; assigning a C string would have
  // stopped after "a". The reader must drop such a field as a whole, not shorten it to "a".
  inner.Init(ZV_STRING, 3);
  memcpy(inner.GetData(), "a\0b", 3);
  request.GetArray()[4] = inner;
  BrokerRequest r;
  // The vector still has five elements, so the read succeeds. The bad fields come out empty, and
  // HasServeFields is the check that turns the request down.
  ASSERT_TRUE(ReadRequest(request, true, r));
  EXPECT_EQ("", r.Service);
  EXPECT_EQ("", r.Topic);
  EXPECT_FALSE(HasServeFields(r));
  // A start needs its program; project and arguments may be empty texts,
  // but not values of another kind.
  Variable noArguments = Texts({"far", "u", "p", "prog", "", ""});
  ASSERT_TRUE(ReadRequest(noArguments, false, r));
  EXPECT_TRUE(HasServeFields(r));
  Variable noProgram = Texts({"far", "u", "p", "", "proj", "args"});
  ASSERT_TRUE(ReadRequest(noProgram, false, r));
  EXPECT_FALSE(HasServeFields(r));
  Variable numberArguments = Texts({"far", "u", "p", "prog", "proj", "args"});
  // Six elements remain, so ReadRequest accepts this too. Empty arguments passed HasServeFields
  // above and the number 7 must not, so the two have to stay distinguishable after the read.
  numberArguments.GetArray()[5] = 7;
  ASSERT_TRUE(ReadRequest(numberArguments, false, r));
  EXPECT_FALSE(HasServeFields(r));
}

TEST(BrokerRequests, DebugAndLogServicesInAnyCase) {
  EXPECT_TRUE(IsDebugService("??Debug??"));
  EXPECT_TRUE(IsDebugService("??LOG??"));
  // The whole name has to match: without its closing question marks it is an ordinary service.
  EXPECT_FALSE(IsDebugService("??Debug"));
  EXPECT_FALSE(IsDebugService("EchoService"));
}

TEST(BrokerRequests, AnswerCodesAreIntsFromOneToSix) {
  struct Case {
    int Given;
    int Read;
  } cases[] = {{1, 1}, {2, 2}, {6, 6}, {0, 0}, {7, 0}, {-1, 0}};
  // Codes outside 1 to 6 read as 0, which therefore means "no valid code": 6 stays 6, while 7 and
  // -1 become 0. The text "1" below is not converted either.
  for (const Case& c : cases) {
    Variable v;
    v = c.Given;
    EXPECT_EQ(c.Read, ReadAnswerCode(v)) << c.Given;
  }
  Variable text;
  text = "1";
  EXPECT_EQ(0, ReadAnswerCode(text));
}

TEST(BrokerLog, PathFromTheDataFolderElseBesideTheProgram) {
  struct Case {
    const char* Folder;
    const char* Program;
    const char* Path;
  } cases[] = {
      {"/data", "/opt/bin/zkbrok", "/data/zkbrok.log"},
      {"/data/", "/opt/bin/zkbrok", "/data/zkbrok.log"},
      {"C:\\dat\\", "/opt/bin/zkbrok", "C:\\dat\\zkbrok.log"},
      {"", "/opt/bin/zkbrok", "/opt/bin/zkbrok.log"},
      {"", "/opt/bin/zkbrok.exe", "/opt/bin/zkbrok.log"},
      {"", "/opt/b.in/zkbrok", "/opt/b.in/zkbrok.log"},
  };
  // A folder gets a slash only if it lacks a final separator, so "C:\dat\" keeps its backslash.
  // With no folder the program's path is used and its extension replaced: "zkbrok.exe" gives
  // "zkbrok.log". The dot in "/opt/b.in/zkbrok" belongs to a folder and must not be taken for an
  // extension.
  for (const Case& c : cases) EXPECT_EQ(c.Path, LogPath(c.Folder, c.Program)) << c.Folder << " " << c.Program;
  // A folder name of 300 characters is passed over, and the path falls back to the program's as if
  // no folder were given.
  EXPECT_EQ("/opt/bin/zkbrok.log", LogPath(std::string(300, 'd'), "/opt/bin/zkbrok"));
}

TEST(BrokerLog, LinesAsTheLogHasThem) {
  // The lines show local time, so the zone is fixed to make time 0 print as midnight of 1 January
  // 1970 on every machine. The setting stays for the rest of the process.
  setenv("TZ", "UTC", 1);
  tzset();
  const time_t epoch = 0;
  EXPECT_EQ("\r\n------------> Zelk Broker Start at Thu Jan  1 00:00:00 1970\n\r\n", StartLine(epoch));
  EXPECT_EQ("\r\n------------> Zelk Broker Shutdown at Thu Jan  1 00:00:00 1970\n\r\n", ShutdownLine(epoch));
  EXPECT_EQ("Signal 15\r\n", SignalLine(15));
  // Addresses are handed over in network byte order, hence htonl: 0x7F000002 prints as 127.0.0.2.
  EXPECT_EQ("      Server open Connection #7 at Thu Jan  1 00:00:00 1970 by call from 127.0.0.2\r\n",
            ServerOpenLine(7, epoch, htonl(0x7F000002)));
  EXPECT_EQ("      Client open Connection #8 at Thu Jan  1 00:00:00 1970\r\n", ClientOpenLine(8, epoch));
  EXPECT_EQ("      Close Connection #8 at Thu Jan  1 00:00:00 1970\r\n", CloseLine(8, epoch));
  EXPECT_EQ("      Refused Connection at Thu Jan  1 00:00:00 1970 by call from 127.0.0.3: no worker thread\r\n",
            RefusedLine(epoch, htonl(0x7F000003), "no worker thread"));
  EXPECT_EQ("      Closed 2000 Connections without a log-in at Thu Jan  1 00:00:00 1970\r\n",
            SilentClosedLine(2000, epoch));
}

TEST(BrokerProgram, CommandLineSwitchesInAnyCaseAndTheFirstWordListens) {
  struct Case {
    std::vector<std::string> Tokens;
    bool System;
    const char* Host;
  } cases[] = {
      {{"/BATCH", "/hide"}, false, ""},
      {{"/system", "127.0.0.2", "other"}, true, "127.0.0.2"},
      {{"far", "/SYSTEM"}, true, "far"},
      {{}, false, ""},
      // The Linux forms: '-' before a switch, and "--" ending them.
      {{"-system", "-BATCH", "-Hide", "127.0.0.2"}, true, "127.0.0.2"},
      {{"-BATCH", "--", "-SYSTEM"}, false, "-SYSTEM"},
      {{"--", "--", "/SYSTEM"}, false, "--"},
  };
  // The first token that is no switch becomes the listen address and later ones are ignored, as
  // "other" is. After the first "--" nothing is a switch any more: in "--", "--", "/SYSTEM" the
  // second "--" is the address and the system logon stays off.
  for (const Case& c : cases) {
    const BrokerCommandLine line = ReadCommandLine(c.Tokens);
    EXPECT_EQ(c.System, line.SystemLogon);
    EXPECT_EQ(c.Host, line.ListenHost);
  }
}

TEST(BrokerProgram, SocketStartFailureTexts) {
  struct Case {
    int Code;
    const char* Text;
  } cases[] = {
      {1, "The version of Windows Sockets support requested is not provided by\r\nthis particular Windows Sockets "
          "implementation."},
      {10036, "A blocking Windows Sockets 1.1 operation is in progress."},
      {10067, "Limit on the number of tasks supported by the\nWindows Sockets implementation has been reached."},
      {10091, "Underlying network subsystem is not ready for network communication."},
      {10092, "The version of Windows Sockets support requested is not provided by this\nparticular Windows Sockets "
              "implementation."},
      {10093, "Connection to WinSock.dll failed."},
  };
  // Codes 1 and 10092 have the same wording but break the line at different places and with
  // different line ends, so they cannot share one text.
  for (const Case& c : cases) EXPECT_STREQ(c.Text, StartupFailureText(c.Code)) << c.Code;
}

TEST(BrokerProgram, RecoveryScriptIsFiveLinesTheLastIndented) {
  const std::string script = kRecoveryScript;
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = script.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(script.substr(from, at - from));
  // The loop stores only what stands before a line end. The script's last line has none and is
  // added here; a script ending in a line end would yield a sixth, empty line and fail the count.
  lines.push_back(script.substr(from));
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("Zelk->Load(\"syskit.dll\");", lines[0]);
  EXPECT_EQ("new list = Zelk->GetProcessList();", lines[1]);
  EXPECT_EQ("new index = list->Find(\"zkbrok\", 0, <|param key, elem; return key->ToUpper() == "
            "elem.Name->ToUpper();|>)",
            lines[2]);
  // The semicolon that ends the third line's statement stands at the start of this one, so the
  // lines only work when joined in this order.
  EXPECT_EQ(";if (index >= 0)", lines[3]);
  EXPECT_EQ("\tZelk->KillProcess(list[index].PID);Zelk->Delay(1);", lines[4]);
}

TEST(BrokerPortHolder, FindsTheListenerAndRefusesToEndAnythingButABroker) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the system picks a free one, and getsockname below tells which. A
  // fixed number could collide with another program.
  ASSERT_EQ(0, bind(s, (sockaddr*)&at, sizeof at));
  ASSERT_EQ(0, listen(s, 1));
  socklen_t length = sizeof at;
  ASSERT_EQ(0, getsockname(s, (sockaddr*)&at, &length));
  const int port = ntohs(at.sin_port);
  // It keeps the port from its own address and from every address, not
  // from another one.
  EXPECT_EQ(getpid(), ListeningProcess(port, htonl(INADDR_LOOPBACK)));
  EXPECT_EQ(getpid(), ListeningProcess(port, 0));
  EXPECT_EQ(0, ListeningProcess(port, htonl(0x7F000002)));
  // The holder is the test process itself, which is no broker, so holding the port is not enough
  // to let the recovery end it.
  EXPECT_FALSE(RecoveryMayEnd(port, htonl(INADDR_LOOPBACK)));
  close(s);
  // With the socket closed nobody listens on the port, and 0 stands for no process.
  EXPECT_EQ(0, ListeningProcess(port, 0));
}

}  // namespace
