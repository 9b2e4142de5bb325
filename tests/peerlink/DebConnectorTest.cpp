// The C functions of the debug and log connectors in one process: what
// they make, what they do with handle 0, the active thread they set, and
// the debug connector's own handling of a carried request's message.
#include <gtest/gtest.h>

#include <string.h>

#include "ConnectorTestSupport.h"
#include "DebConnector.h"
#include "DebugActiveThread.h"
#include "LogConnector.h"
#include "NetWnd.h"

extern "C" {
uint32_t CreateDebConnector(Processor* processor, char* topic);
uint32_t CreateLogConnector(Processor* processor, char* topic);
void DeleteDebConnector(uint32_t handle);
void DeleteLogConnector(uint32_t handle);
void BreakJointDebConnector(uint32_t handle);
int TransmitDebConnectorVar(uint32_t handle, Variable& value, int immediate);
int TransmitLogConnectorStr(uint32_t handle, char* text, long length, int immediate);
int CheckContactDebConnector(uint32_t handle);
int CheckContactLogConnector(uint32_t handle);
HWND GetConnectorWndDebConnector(uint32_t handle);
void SetCurrentThreadIDDebConnector(uint32_t handle, unsigned long threadID);
void SetCurrentThreadIDLogConnector(uint32_t handle, unsigned long threadID);
}

namespace {

class DebConnectorTest : public ConnectorFixture {
 protected:
  void TearDown() override {
    SetActiveThreadID(kActiveThreadUnset);
    ConnectorFixture::TearDown();
  }
};

TEST_F(DebConnectorTest, TheConnectorsRegisterHiddenUnderTheirServiceForOnePeer) {
  char topic[] = "Host";
  struct Case {
    uint32_t (*create)(Processor*, char*);
    void (*destroy)(uint32_t);
    const char* service;
  };
  const Case cases[] = {{CreateDebConnector, DeleteDebConnector, "??Debug??"},
                        {CreateLogConnector, DeleteLogConnector, "??Log??"}};
  for (const Case& c : cases) {
    const uint32_t handle = c.create(P, topic);
    ASSERT_NE(0u, handle) << c.service;
    Connector* connector = reinterpret_cast<Connector*>((uintptr_t)handle);
    EXPECT_STREQ(c.service, connector->GetService());
    EXPECT_STREQ("Host", connector->GetTopic());
    EXPECT_EQ(1, connector->GetNumberOfFreeConnections());
    HWND window = connector->GetLocalHandle();
    ASSERT_NE((HWND)0, window);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(NetWnd::CLASS_NAME, name);
    EXPECT_FALSE(IsWindowVisible(window));
    // Without a peer nothing is in contact and nothing can be sent.
    EXPECT_EQ(0, connector->CheckContact());
    c.destroy(handle);
  }
}

TEST_F(DebConnectorTest, HandleZeroDoesNothing) {
  Variable value;
  value = 1;
  char text[] = "x";
  SetActiveThreadID(77);
  EXPECT_EQ(0, TransmitDebConnectorVar(0, value, 1));
  EXPECT_EQ(0, TransmitLogConnectorStr(0, text, 1, 1));
  EXPECT_EQ(0, CheckContactDebConnector(0));
  EXPECT_EQ(0, CheckContactLogConnector(0));
  EXPECT_EQ((HWND)0, GetConnectorWndDebConnector(0));
  SetCurrentThreadIDDebConnector(0, 5);
  SetCurrentThreadIDLogConnector(0, 5);
  BreakJointDebConnector(0);
  DeleteDebConnector(0);
  DeleteLogConnector(0);
  EXPECT_EQ(77u, PeekActiveThreadID());
}

TEST_F(DebConnectorTest, BothSetsNameTheOneActiveThread) {
  char topic[] = "Host";
  const uint32_t debug = CreateDebConnector(P, topic);
  const uint32_t log = CreateLogConnector(P, topic);
  ASSERT_TRUE(debug && log);
  SetCurrentThreadIDDebConnector(debug, 1234);
  EXPECT_EQ(1234u, PeekActiveThreadID());
  SetCurrentThreadIDLogConnector(log, 4321);
  EXPECT_EQ(4321u, PeekActiveThreadID());
  EXPECT_EQ(reinterpret_cast<Connector*>((uintptr_t)debug)->GetLocalHandle(), GetConnectorWndDebConnector(debug));
  DeleteLogConnector(log);
  DeleteDebConnector(debug);
}

TEST_F(DebConnectorTest, ACarriedRequestMessageThisProcessDidNotHandOutRunsNothing) {
  // The plain connector window reads the message's parameters as a done
  // flag and values; the debug connector's takes only records its executor
  // handed out, so the same message writes nowhere.
  char topic[] = "Host";
  const uint32_t handle = CreateDebConnector(P, topic);
  ASSERT_NE(0u, handle);
  Variable answer, request;
  request = "run";
  Variable* values[2] = {&answer, &request};
  int done = 0;
  EXPECT_EQ(0, (int)SendMessageA(GetConnectorWndDebConnector(handle), WM_CONNECTOR_RUN, (WPARAM)&done,
                                 (LPARAM)values));
  EXPECT_EQ(0, done);
  EXPECT_EQ(ZV_EMPTY, answer.GetType());
  request.Clear();
  DeleteDebConnector(handle);
}

}  // namespace
