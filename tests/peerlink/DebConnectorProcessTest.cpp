// The debug and log connectors of a host (debuggee_peer) and a debugger's
// plain connector in this test process, meeting in the test's runtime
// folder: the search by "??Debug??" and the host's topic, requests run in
// the debuggee, one debugger at a time, the run time's reports and the
// notifications that halt and resume it, the log requests, and the port
// query that keeps direct links away.
#include <gtest/gtest.h>

#include <stdint.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "ConnectorTestSupport.h"
#include "PeerProcess.h"
#include "ProgramStart.h"
#include "VarRegister.h"
#include "ZelkError.h"

namespace {

// A debugger's end: keeps the reports it receives, rebuilt from their
// serialized form, as "TAG text" or "STOP".
class Debugger : public Connector {
 public:
  using Connector::Connector;
  using Connector::Receive;

  void ReceiveNotify() override {
    Variable block;
    while (Receive(block)) {
      Variable report;
      if (block.IsSerialized() && report.UnSerialize(block) && report.GetType() == ZV_VECTOR &&
          report.GetDim() >= 2 && report[0].GetType() == ZV_STRING) {
        std::string line = report[0].GetData();
        if (report[1].GetType() == ZV_STRING) line += std::string(" ") + report[1].GetData();
        Reports.push_back(line);
      }
      report.Clear();
      block.Clear();
    }
  }
  bool Got(const std::string& start) const {
    for (const std::string& line : Reports)
      if (line.compare(0, start.size(), start) == 0) return true;
    return false;
  }
  // Asks the peer for the port of a direct link; -1 when no answer came.
  int AskPort() {
    Variable none;
    none = 0;
    waiting = 1;
    answerArrived = 0;
    answer->Clear();
    long sent = Send(CMD_PORT, none);
    while (sent == 2 && !answerArrived && IsConnection() && PumpMessage()) {
    }
    int port = answerArrived && answer->GetType() == ZV_INT ? (int)answer->GetLongNumb() : -1;
    waiting = answerArrived = 0;
    return port;
  }
  Variable Ask(int32_t code, const char* text) {
    Variable request(ZV_VECTOR, 2);
    request.GetArray()[0] = code;
    request.GetArray()[1] = text;
    VarRegister result;
    Variable value;
    if (SendRequest(result, request, 1)) value = result.GetVar();
    result.Clear();
    request.Clear();
    return value;
  }
  int Notify(int32_t code, int32_t argument) {
    Variable notification(ZV_VECTOR, 2);
    notification.GetArray()[0] = code;
    notification.GetArray()[1] = argument;
    int sent = Transmit(notification, 1);
    notification.Clear();
    return sent;
  }

  std::vector<std::string> Reports;
};

class DebConnectorProcessTest : public ConnectorFixture {
 protected:
  void SetUp() override {
    setenv("ZELK_PROCESS_WINDOWS", "1", 1);
    ConnectorFixture::SetUp();
    Connector probe(P, nullptr);
    if ((((uint32_t)(uintptr_t)probe.GetLocalHandle() >> 18) & 0xFFF) == 0)
      GTEST_SKIP() << "windows of this process stay in it";
  }
  static PeerProcess* Host(const char* kind, const char* topic) {
    return new PeerProcess({DEBUGGEE_PEER, kind, topic});
  }
  int Find(Connector& debugger, const char* service, const char* topic) {
    return debugger.ConnectTo("", "", "", service, topic, "");
  }
};

TEST_F(DebConnectorProcessTest, ADebuggerRunsCodeInTheHostFoundByItsTopic) {
  std::unique_ptr<PeerProcess> host(Host("debug", "App"));
  ASSERT_NE((HWND)0, host->Window);
  Debugger debugger(P, nullptr);
  EXPECT_EQ(0, Find(debugger, "??Debug??", "Other"));
  EXPECT_EQ(0, Find(debugger, "??Log??", "App"));
  ASSERT_EQ(1, Find(debugger, "??Debug??", "App"));
  Variable three = debugger.Ask(1, "return 1+2;");
  ASSERT_EQ(ZV_INT, three.GetType());
  EXPECT_EQ(3, three.GetLongNumb());
  // No direct link is ever offered, so every request comes over the
  // checked window link.
  EXPECT_EQ(0, debugger.AskPort());
}

TEST_F(DebConnectorProcessTest, OneDebuggerAtATime) {
  std::unique_ptr<PeerProcess> host(Host("debug", "App"));
  ASSERT_NE((HWND)0, host->Window);
  Debugger first(P, nullptr), second(P, nullptr);
  ASSERT_EQ(1, Find(first, "??Debug??", "App"));
  EXPECT_EQ(0, Find(second, "??Debug??", "App"));
  EXPECT_FALSE(second.IsConnection());
  first.Disconnect();
  ASSERT_EQ(1, Find(second, "??Debug??", "App"));
  EXPECT_EQ(7, second.Ask(1, "return 3+4;").GetLongNumb());
}

TEST_F(DebConnectorProcessTest, ReportsReachTheDebuggerAndNotificationsHaltAndResume) {
  std::unique_ptr<PeerProcess> host(Host("debug", "App"));
  ASSERT_NE((HWND)0, host->Window);
  Debugger debugger(P, nullptr);
  ASSERT_EQ(1, Find(debugger, "??Debug??", "App"));
  host->Say("trace \"hello\";");
  EXPECT_EQ("ran", host->Line());
  host->Say("nosuchfunction();");
  EXPECT_EQ("ran", host->Line());
  EXPECT_TRUE(PumpUntil([&] { return debugger.Got("TRACE hello") && debugger.Got("ERROR"); }))
      << debugger.Reports.size();
  // [108, 0] halts the running loop, which says so; a request runs on the
  // halted thread and leaves it halted; [109, 0] lets it run to its end.
  host->Say("global spin = 1, n = 0; while (spin == 1) n += 1;");
  // A halt asked for before the loop runs would be forgotten when its run
  // begins: the loop has to be seen counting first.
  ASSERT_TRUE(PumpUntil([&] { return debugger.Ask(1, "return n;").GetLongNumb() > 0; }));
  ASSERT_EQ(1, debugger.Notify(108, 0));
  EXPECT_TRUE(PumpUntil([&] { return debugger.Got("STOP"); }));
  EXPECT_EQ(5, debugger.Ask(1, "spin = 0; return 2+3;").GetLongNumb());
  EXPECT_EQ("", host->Line(300));
  ASSERT_EQ(1, debugger.Notify(109, 0));
  EXPECT_EQ("ran", host->Line());
}

TEST_F(DebConnectorProcessTest, ALoggerAsksTheHostsClockAndProcess) {
  std::unique_ptr<PeerProcess> host(Host("log", "Logged"));
  ASSERT_NE((HWND)0, host->Window);
  Debugger logger(P, nullptr);
  EXPECT_EQ(0, Find(logger, "??Debug??", "Logged"));
  ASSERT_EQ(1, Find(logger, "??Log??", "Logged"));
  Variable clock = logger.Ask(12, "");
  ASSERT_EQ(ZV_DOUBLE, clock.GetType());
  EXPECT_GE(clock.GetDouble(), 0.0);
  EXPECT_EQ(host->Pid(), logger.Ask(9, "").GetLongNumb());
  // Script text is no request of a logger's: nothing runs, nothing answers.
  EXPECT_EQ(ZV_EMPTY, logger.Ask(1, "return 1+2;").GetType());
  EXPECT_EQ(0, logger.AskPort());
}

TEST_F(DebConnectorProcessTest, StartUpStartsAProgramAndAttachesToItsDebugConnector) {
  Debugger debugger(P, nullptr);
  const uint32_t pid =
      ProgramStarter::StartUp(debugger, "", "", "", DEBUGGEE_PEER, "my proj", "a b", "");
  ASSERT_GE(pid, 33u);
  ASSERT_TRUE(debugger.IsConnection());
  // The program gets the words of the command line by the run time's
  // rules: a quote inside a word is a character, so the project arrives as
  // /P"my and proj", which the host's own parser joins again up to the
  // closing quote.
  Variable args = debugger.Ask(1, "return startArgs;");
  ASSERT_EQ(ZV_STRING, args.GetType());
  EXPECT_STREQ("/DEBUG|a|b|/P'my|proj'", args.GetData());
  args.Clear();
  debugger.Disconnect();
}

TEST_F(DebConnectorProcessTest, StartUpFailures) {
  Debugger debugger(P, nullptr);
  debugger.SetTimeOut(1);
  // A program that runs but makes no debug connector: the search gives up.
  const DWORD start = GetTickCount();
  EXPECT_EQ(31u, ProgramStarter::StartUp(debugger, "", "", "", "/usr/bin/true", "", "", ""));
  EXPECT_LT(GetTickCount() - start, 5000u);
  EXPECT_EQ(kConnectorErrorBase + NC_CONNECTION_FAILED, Error());
  P->ClearErrorStatus();
  // A program that cannot start: the run time's own error comes first, and
  // the answer is the code of the reason ("File was not found").
  EXPECT_EQ(2u, ProgramStarter::StartUp(debugger, "", "", "", "/nonexistent/zelk-program", "", "", ""));
  EXPECT_EQ(ERR_CANT_LOAD_MODULE, Error());
  P->ClearErrorStatus();
  EXPECT_FALSE(debugger.IsConnection());
}

}  // namespace
