// Starting programs by name: the start result texts, the command line of a
// debugging start, the topic made of a program's path, the server's start
// for a connecting peer, and a connector that a script deletes while a
// start or a connect by name waits.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ConnectorTestSupport.h"
#include "ProgramStart.h"
#include "ZelkError.h"

namespace {

TEST(ProgramStart, ResultTexts) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {0, "System was out of memory, executable file was corrupt, or relocations were invalid"},
      {2, "File was not found"},
      {3, "Path was not found"},
      {11, "Executable file was invalid. Either it was not a Windows application or there was an error in the .EXE "
           "image"},
      {21, "Application requires Microsoft Windows 32-bit extensions"},
      {31, "Connection failed."},
      {1, "Unknown error"},
      {4, "Unknown error"},
      {32, "Unknown error"},
      {33, "OK"},
      {40000, "OK"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text, StartResultText(c.code)) << c.code;
}

TEST(ProgramStart, DebugCommandLine) {
  struct Case {
    const char* program;
    const char* project;
    const char* arguments;
    const char* line;
  };
  const Case cases[] = {
      {"zkapp", "my proj", "a b", "zkapp /DEBUG a b  /P\"my proj\""},
      {"zkapp", "proj.zpr", "a", "zkapp /DEBUG a  /Pproj.zpr"},
      {"zkapp", "", "a", "zkapp /DEBUG a "},
      {"zkapp", nullptr, nullptr, "zkapp /DEBUG  "},
      // A program path with a blank stays one argument.
      {"/opt/my apps/zkapp", "p", "", "\"/opt/my apps/zkapp\" /DEBUG   /Pp"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, DebugCommandLine(c.program, c.project, c.arguments)) << c.line;
}

TEST(ProgramStart, TopicOfAProgram) {
  struct Case {
    const char* program;
    const char* topic;  // null: no topic
  };
  const Case cases[] = {
      {"/usr/local/bin/App.exe", "App"}, {"C:\\Programs\\App.exe", "App"}, {"c:App.tar.gz", "App"},
      {"App", "App"},                    {"dir/.hidden", nullptr},          {"dir/", nullptr},
      {"", nullptr},                     {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Variable* topic = GetTopicFromAppName(c.program);
    if (!c.topic) {
      EXPECT_EQ(nullptr, topic) << (c.program ? c.program : "(null)");
    } else {
      ASSERT_NE(nullptr, topic) << c.program;
      EXPECT_STREQ(c.topic, topic->GetData());
      topic->Clear();
    }
    delete topic;
  }
}

class ProgramStartTest : public ConnectorFixture {};

TEST_F(ProgramStartTest, AnUnnamedConnectorStartsNothingForAPeer) {
  Connector client(P, nullptr);
  EXPECT_EQ(32u, ProgramStarter::ExecAtConnectAccount(client, "/usr/bin/true", "", 0, 0));
  EXPECT_EQ(ERR_PRIVILEGE_NOT_HELD, Error());
  P->ClearErrorStatus();
  Variable account;
  account = "kept";
  ProgramStarter::GetConnectAccount(client, account);
  EXPECT_EQ(ERR_PRIVILEGE_NOT_HELD, Error());
  EXPECT_STREQ("kept", account.GetData());
  account.Clear();
}

TEST_F(ProgramStartTest, OutsideOnConnectAProgramStartsAsTheCallersUser) {
  TempFolder folder;
  const std::string made = folder.Path() + "/made by start";
  Connector server("Starter", "Here", P);
  Variable account;
  ProgramStarter::GetConnectAccount(server, account);
  EXPECT_EQ(0, account.GetLen());
  const uint32_t pid = ProgramStarter::ExecAtConnectAccount(server, "/usr/bin/touch", ("\"" + made + "\"").c_str(), 1, 0);
  EXPECT_GE(pid, 33u);
  struct stat info = {};
  bool exists = false;
  for (int i = 0; i < 200 && !(exists = stat(made.c_str(), &info) == 0); i++) usleep(10000);
  ASSERT_TRUE(exists);
  EXPECT_EQ(geteuid(), info.st_uid);
}

// A start that fails answers the code of its reason, whose text the script
// reads ("File was not found" for a program that is not there), not 0.
TEST_F(ProgramStartTest, AFailedStartAnswersTheCodeOfItsReason) {
  TempFolder folder;
  const std::string plain = folder.Path() + "/notaprogram";
  FILE* file = fopen(plain.c_str(), "w");
  ASSERT_NE(nullptr, file);
  fputs("no program\n", file);
  fclose(file);
  struct Case {
    std::string program;
    uint32_t code;
    const char* text;
  } cases[] = {
      {folder.Path() + "/nowhere", 2, "File was not found"},
      {plain, 5,
       "Attempt was made to dynamically link to a task, or there was a sharing or network-protection error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Connector debugger(P, nullptr);
    EXPECT_EQ(c.code, ProgramStarter::StartUp(debugger, "", "", "", c.program.c_str(), "", "", ""));
    EXPECT_STREQ(c.text, StartResultText(c.code));
    P->ClearErrorStatus();
    Connector server("Starter", "Here", P);
    EXPECT_EQ(c.code, ProgramStarter::ExecAtConnectAccount(server, c.program.c_str(), "", 1, 0));
    P->ClearErrorStatus();
  }
}

// A connector that tells when it goes, and deletes the victim when a
// message reaches its window.
class Watched : public Connector {
 public:
  Watched(Processor* processor, bool* gone) : Connector(processor, nullptr), gone_(gone) {}
  ~Watched() override { *gone_ = true; }
  void ReceiveNotify() override {
    if (Connector* going = victim) {
      victim = nullptr;
      going->Delete();
    }
  }
  Connector* victim = nullptr;

 private:
  bool* gone_;
};

// The search after a start runs a message of the connector's window and
// the processor's idle step (which handles one message of any window of
// the thread) every 50 ms: a script run from either may delete the
// connector. It is only marked, the search ends, and it goes afterwards.
TEST_F(ProgramStartTest, AConnectorDeletedWhileTheStartedProgramIsSearchedGoesAfterTheCall) {
  for (const bool fromIdle : {false, true}) {
    SCOPED_TRACE(fromIdle ? "from the idle step" : "from a message of its window");
    bool gone = false, otherGone = false;
    Watched* starter = new Watched(P, &gone);
    Watched other(P, &otherGone);
    Watched& deleter = fromIdle ? other : *starter;
    deleter.victim = starter;
    P->SetIdle(fromIdle ? 1 : 0);
    PostMessageA(deleter.GetLocalHandle(), WM_CONNECTOR_RECEIVE, 0, 0);
    const DWORD start = GetTickCount();
    // The default time-out is 20 s; the deletion ends the search at once.
    EXPECT_EQ(31u, ProgramStarter::StartUp(*starter, "", "", "", "/usr/bin/true", "", "", ""));
    EXPECT_LT(GetTickCount() - start, 2000u);
    EXPECT_EQ(kConnectorErrorBase + NC_CONNECTION_FAILED, Error());
    P->ClearErrorStatus();
    P->SetIdle(0);
    EXPECT_FALSE(gone);
    EXPECT_TRUE(PumpUntil([&] { return gone; }));
  }
}

// A server of the same thread whose "OnConnect" deletes the connector that
// is connecting by name, inside that connector's connect message.
TEST_F(ProgramStartTest, AConnectorDeletedWhileItConnectsByNameGoesAfterTheCall) {
  struct DeletingServer : Connector {
    using Connector::Connector;
    long GetConnection(unsigned peer, const char* account, const char* password) override {
      if (Connector* going = victim) {
        victim = nullptr;
        going->Delete();
      }
      return Connector::GetConnection(peer, account, password);
    }
    Connector* victim = nullptr;
  };
  struct Case {
    const char* service;
    int (*connect)(Connector&, const char*, const char*, const char*, const char*, const char*);
  };
  const Case cases[] = {{"??Debug??", ProgramStarter::Debug}, {"??Log??", ProgramStarter::ConnectLog}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    DeletingServer server(c.service, "App", P);
    server.Listen(1);
    bool gone = false;
    Watched* client = new Watched(P, &gone);
    server.victim = client;
    EXPECT_EQ(1, c.connect(*client, "", "", "", "/opt/zelk/App.exe", nullptr));
    EXPECT_FALSE(gone);
    EXPECT_TRUE(PumpUntil([&] { return gone; }));
    // The connection goes with it.
    EXPECT_TRUE(PumpUntil([&] { return server.GetNumberOfConnections() == 0; }));
  }
}

}  // namespace
