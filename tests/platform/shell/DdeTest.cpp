// Conversations between a client and a server instance of this process.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/windde.h"

namespace {

// Runs both ends of DDE conversations in one process. A server and a client callback log the calls
// they get, and the tests drive the calls and compare the logs. The callbacks are plain functions,
// so their logs and the switches that steer the server's answers are globals, which the fixture
// resets before each test. The fixture registers one service name, and Connect opens a
// conversation using that name as both service and topic. An execute travels from the client's
// transaction into the server callback, whose returned flag becomes the client's answer.
struct Heard {
  UINT type;
  HCONV conv;
  ULONG_PTR data1;
};

std::vector<Heard> ServerHeard;
std::vector<Heard> ClientHeard;
std::vector<std::string> Commands;
DWORD ServerInstance = 0;
HSZ AcceptedTopic = 0;
UINT ExecuteAnswer = DDE_FACK;
bool DisconnectInExecute = false;

HDDEDATA CALLBACK Server(UINT type, UINT, HCONV conv, HSZ hsz1, HSZ, HDDEDATA data, ULONG_PTR d1, ULONG_PTR) {
  ServerHeard.push_back({type, conv, d1});
  // For a connect request hsz1 is the topic. Comparing handles is enough because equal texts share
  // one handle, and an AcceptedTopic of 0 turns every real topic away.
  if (type == XTYP_CONNECT) return hsz1 == AcceptedTopic ? 1 : 0;
  if (type == XTYP_EXECUTE) {
    DWORD size = 0;
    LPBYTE bytes = DdeAccessData(data, &size);
    Commands.push_back(std::string(reinterpret_cast<char*>(bytes), size));
    // Without a buffer DdeGetData only reports the size, which must agree with the one from
    // DdeAccessData.
    EXPECT_EQ(DdeGetData(data, nullptr, 0, 0), size);
    // Ends the conversation while the client is still waiting inside its transaction.
    if (DisconnectInExecute) DdeDisconnect(conv);
    return ExecuteAnswer;
  }
  return 0;
}

HDDEDATA CALLBACK Client(UINT type, UINT, HCONV conv, HSZ, HSZ, HDDEDATA, ULONG_PTR d1, ULONG_PTR) {
  ClientHeard.push_back({type, conv, d1});
  return 0;
}

class DdeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerHeard.clear();
    ClientHeard.clear();
    Commands.clear();
    ExecuteAnswer = DDE_FACK;
    DisconnectInExecute = false;
    // An id of 0 asks for a new instance. This global outlives a test, so the last test's id has
    // to be cleared, while ClientInstance starts at 0 with each new fixture object.
    ServerInstance = 0;
    ASSERT_EQ(DdeInitializeA(&ServerInstance, Server, 0, 0), DMLERR_NO_ERROR);
    ASSERT_EQ(DdeInitializeA(&ClientInstance, Client, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    Service = DdeCreateStringHandleA(ServerInstance, "PROGMAN", CP_WINANSI);
    AcceptedTopic = Service;
    ASSERT_NE(DdeNameService(ServerInstance, Service, 0, DNS_REGISTER), 0u);
  }
  void TearDown() override {
    DdeFreeStringHandle(ServerInstance, Service);
    DdeUninitialize(ClientInstance);
    DdeUninitialize(ServerInstance);
  }
  HCONV Connect() {
    const HSZ name = DdeCreateStringHandleA(ClientInstance, "progman", CP_WINANSI);
    EXPECT_EQ(name, Service);  // one handle per text, whatever its case
    const HCONV conv = DdeConnect(ClientInstance, name, name, nullptr);
    DdeFreeStringHandle(ClientInstance, name);
    return conv;
  }
  DWORD ClientInstance = 0;
  HSZ Service = 0;
};

TEST_F(DdeTest, ExecuteCarriesTheBytesAndTheAnswer) {
  const HCONV conv = Connect();
  ASSERT_NE(conv, 0u);
  ASSERT_EQ(ServerHeard.size(), 2u);
  EXPECT_EQ(ServerHeard[0].type, XTYP_CONNECT);
  EXPECT_EQ(ServerHeard[1].type, XTYP_CONNECT_CONFIRM);
  // Each side has its own handle for the same conversation; the server's is learned from the
  // confirm callback.
  const HCONV serverSide = ServerHeard[1].conv;
  EXPECT_NE(serverSide, conv);
  char command[] = "[CreateGroup(Tools)]";
  DWORD answer = 0;
  EXPECT_EQ(DdeClientTransaction(reinterpret_cast<LPBYTE>(command), sizeof command, conv, 0, CF_TEXT, XTYP_EXECUTE,
                                 10000, &answer),
            1u);
  EXPECT_EQ(answer, DDE_FACK);
  ASSERT_EQ(Commands.size(), 1u);
  // The text has 20 characters and sizeof counts its ending NUL, so the server must receive 21
  // bytes.
  EXPECT_EQ(Commands[0], std::string("[CreateGroup(Tools)]\0", 21));
  // A refusal and a busy server fail with their errors.
  ExecuteAnswer = DDE_FNOTPROCESSED;
  EXPECT_EQ(DdeClientTransaction(reinterpret_cast<LPBYTE>(command), sizeof command, conv, 0, CF_TEXT, XTYP_EXECUTE,
                                 10000, &answer),
            0u);
  EXPECT_EQ(DdeGetLastError(ClientInstance), DMLERR_NOTPROCESSED);
  ExecuteAnswer = DDE_FBUSY;
  EXPECT_EQ(DdeClientTransaction(reinterpret_cast<LPBYTE>(command), sizeof command, conv, 0, CF_TEXT, XTYP_EXECUTE,
                                 10000, &answer),
            0u);
  EXPECT_EQ(DdeGetLastError(ClientInstance), DMLERR_BUSY);
  // The client's disconnect reaches the server with the server's handle.
  EXPECT_TRUE(DdeDisconnect(conv));
  EXPECT_EQ(ServerHeard.back().type, XTYP_DISCONNECT);
  EXPECT_EQ(ServerHeard.back().conv, serverSide);
  EXPECT_FALSE(DdeDisconnect(conv));
  // The side that disconnects gets no callback about it, so the client's log stays empty.
  EXPECT_TRUE(ClientHeard.empty());
}

TEST_F(DdeTest, NoServerNoConversation) {
  AcceptedTopic = 0;
  EXPECT_EQ(Connect(), 0u);
  EXPECT_EQ(DdeGetLastError(ClientInstance), DMLERR_NO_CONV_ESTABLISHED);
  // A client-only instance cannot serve.
  EXPECT_EQ(DdeNameService(ClientInstance, Service, 0, DNS_REGISTER), 0u);
  EXPECT_EQ(DdeGetLastError(ClientInstance), DMLERR_DLL_USAGE);
  // Withdrawn, the service is gone.
  AcceptedTopic = Service;
  // A name of 0 withdraws every name of the instance. The topic is accepted again by now, so the
  // failed connect can only come from the missing service.
  DdeNameService(ServerInstance, 0, 0, DNS_UNREGISTER);
  EXPECT_EQ(Connect(), 0u);
}

TEST_F(DdeTest, TheServerEndsOrWarnsTheClient) {
  HCONV conv = Connect();
  ASSERT_NE(conv, 0u);
  const HCONV serverSide = ServerHeard.back().conv;
  // The error is sent on the server's handle, yet the client must hear it under its own.
  EXPECT_TRUE(ZkDdeSendError(serverSide, DMLERR_LOW_MEMORY));
  ASSERT_EQ(ClientHeard.size(), 1u);
  EXPECT_EQ(ClientHeard[0].type, XTYP_ERROR);
  EXPECT_EQ(ClientHeard[0].conv, conv);
  EXPECT_EQ(ClientHeard[0].data1, DMLERR_LOW_MEMORY);
  // Disconnected inside its execute: the client hears of it and the
  // transaction fails.
  DisconnectInExecute = true;
  char command[] = "[x]";
  EXPECT_EQ(DdeClientTransaction(reinterpret_cast<LPBYTE>(command), sizeof command, conv, 0, CF_TEXT, XTYP_EXECUTE,
                                 10000, nullptr),
            0u);
  EXPECT_EQ(DdeGetLastError(ClientInstance), DMLERR_NO_CONV_ESTABLISHED);
  ASSERT_EQ(ClientHeard.size(), 2u);
  EXPECT_EQ(ClientHeard[1].type, XTYP_DISCONNECT);
  EXPECT_EQ(ClientHeard[1].conv, conv);
  // The end of the server's instance ends its conversations too.
  DisconnectInExecute = false;
  conv = Connect();
  ASSERT_NE(conv, 0u);
  // No disconnect is called here: ending the instance must tell the client, and its handle must be
  // dead afterwards.
  EXPECT_TRUE(DdeUninitialize(ServerInstance));
  EXPECT_EQ(ClientHeard.back().type, XTYP_DISCONNECT);
  EXPECT_EQ(ClientHeard.back().conv, conv);
  EXPECT_FALSE(DdeDisconnect(conv));
}

}  // namespace
