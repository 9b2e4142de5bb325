// The connector wrapper of the hosts: every operation forwards to the bound
// function of the connector library with the connector's handle, and
// without the library (or without a handle) answers 0 and does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostInterpreter.h"
#include "Variable.h"

using zkhost::ConnectorFunctions;
using zkhost::HostCommunicator;

namespace {

// What the stand-in connector functions were called with.
std::vector<std::string> g_Calls;

uint32_t Create(Processor*, const char* name) {
  g_Calls.push_back(std::string("create ") + name);
  return 42;
}
void Delete(uint32_t h) { g_Calls.push_back("delete " + std::to_string(h)); }
void BreakJoint(uint32_t h) { g_Calls.push_back("break " + std::to_string(h)); }
int TransmitVar(uint32_t h, Variable&, int flag) {
  g_Calls.push_back("var " + std::to_string(h) + " " + std::to_string(flag));
  return 1;
}
// The text is recorded by its length, not up to a terminator, so a wrong length shows in the
// record.
int TransmitStr(uint32_t h, char* text, int32_t length, int flag) {
  g_Calls.push_back("str " + std::to_string(h) + " " + std::string(text, (size_t)length) + " " +
                    std::to_string(flag));
  return 1;
}
// Leaves no record: the answer 5 itself proves that handle 42 arrived, as any other handle gives
// 0.
int CheckContact(uint32_t h) { return h == 42 ? 5 : 0; }
HANDLE ConnectorWnd(uint32_t) { return 77; }
void SetThread(uint32_t h, uint32_t id) { g_Calls.push_back("thread " + std::to_string(h) + " " + std::to_string(id)); }

// The function table is global, so each test installs its own and the previous one is put back
// afterwards.
class Connector : public ::testing::Test {
 protected:
  void SetUp() override {
    Saved = zkhost::g_Connector;
    g_Calls.clear();
  }
  void TearDown() override { zkhost::g_Connector = Saved; }
  ConnectorFunctions Saved;
};

TEST_F(Connector, WithoutTheLibraryEveryOperationAnswersZero) {
  // Empty braces make every function pointer null, as when no library is bound.
  zkhost::g_Connector = ConnectorFunctions{};
  HostCommunicator com(nullptr, "app");
  Variable value(5);
  char text[] = "x";
  EXPECT_EQ(com.GetHandle(), 0u);
  EXPECT_EQ(com.CheckContact(), 0);
  EXPECT_EQ(com.Transmit(value, 1), 0);
  EXPECT_EQ(com.Transmit(text, 1, 1), 0);
  EXPECT_EQ(com.GetConnectorWnd(), 0u);
  // These two return nothing; the test only shows that they get past the null pointers.
  com.BreakJoint();
  com.SetCurrentThreadID(3);
}

TEST_F(Connector, TheDebuggerSetForwardsWithTheHandle) {
  zkhost::g_Connector = ConnectorFunctions{Create, Delete, BreakJoint, TransmitVar,
                                           TransmitStr, CheckContact, ConnectorWnd, SetThread};
  {
    // The inner block destroys the wrapper before the records are compared, so that "delete 42" is
    // among them.
    HostCommunicator com(nullptr, "app@12");
    Variable value(5);
    char text[] = "hello";
    EXPECT_EQ(com.CheckContact(), 5);
    EXPECT_EQ(com.Transmit(value, 0), 1);
    EXPECT_EQ(com.Transmit(text, 5, 1), 1);
    EXPECT_EQ(com.GetConnectorWnd(), 77u);
    com.SetCurrentThreadID(9);
    com.BreakJoint();
  }
  std::vector<std::string> expected = {"create app@12", "var 42 0", "str 42 hello 1", "thread 42 9",
                                       "break 42", "delete 42"};
  EXPECT_EQ(g_Calls, expected);
}

TEST_F(Connector, TheLoggerSetHasNoWindowAndNoThread) {
  // The two null entries are the window and thread functions; the rest stay bound, so the handle
  // is still 42.
  zkhost::g_Connector = ConnectorFunctions{Create, Delete, BreakJoint, TransmitVar,
                                           TransmitStr, CheckContact, nullptr, nullptr};
  HostCommunicator com(nullptr, "app");
  EXPECT_EQ(com.GetConnectorWnd(), 0u);
  com.SetCurrentThreadID(9);
  // The wrapper is still alive here, so no "delete 42" yet, and the thread call left no record.
  EXPECT_EQ(g_Calls, std::vector<std::string>{"create app"});
}

}  // namespace
