// The connector against misbehaving_peer processes: damaged records from a
// connected peer, a peer of another user that can reach the socket, and a
// peer that never serves its windows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ConnectorTestSupport.h"
#include "PeerProcess.h"

namespace {

struct Misbehaving : PeerProcess {
  explicit Misbehaving(std::vector<std::string> args) : PeerProcess(Program(MISBEHAVING_PEER, std::move(args))) {}
};

class MisbehavingPeerTest : public ConnectorFixture {
 protected:
  void SetUp() override {
    setenv("ZELK_PROCESS_WINDOWS", "1", 1);
    ConnectorFixture::SetUp();
    // A window made before the folder was chosen keeps the process to itself.
    Connector probe(P, nullptr);
    if ((((uint32_t)probe.GetLocalHandle() >> 18) & 0xFFF) == 0) GTEST_SKIP() << "windows of this process stay in it";
  }
  static std::string Handle(Connector& c) { return std::to_string((uint32_t)c.GetLocalHandle()); }

  // The peer connects and sends a value whose record it forged (HOW): the
  // send is refused, the link ends and the script is told of the loss only.
  void ExpectDamaged(const char* how) {
    RecordingConnector victim(P, nullptr);
    Misbehaving peer({"forge", how, Handle(victim)});
    ASSERT_NE(0u, peer.Window) << how;
    EXPECT_EQ("answered 0", peer.Line()) << how;
    EXPECT_TRUE(PumpUntil([&] { return victim.GetPeerWnd() == 0; })) << how;
    EXPECT_EQ(std::vector<std::string>{"lost"}, victim.Lines) << how;
    P->ClearErrorStatus();
  }
};

TEST_F(MisbehavingPeerTest, ARecordReachingPastTheMappingEndsTheLinkAndDeliversNothing) {
  for (const char* how : {"unterminated", "beyond"}) ExpectDamaged(how);
}

// A byte form cut short lies inside the mapping but is no value. The
// connector still hands the script an empty value for it and keeps the
// link, so this stays off until TakeVar treats a failed rebuild as damaged
// input.
TEST_F(MisbehavingPeerTest, AByteFormCutShortEndsTheLinkAndDeliversNothing) { ExpectDamaged("cut"); }

TEST_F(MisbehavingPeerTest, APeerOfAnotherUserIsRefusedBeforeAnyMessage) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/setpriv";
  RecordingConnector victim(P, nullptr);
  // nobody, keeping the right to pass the folder's and the socket's modes.
  PeerProcess other({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                     "--inh-caps=+dac_override", "--ambient-caps=+dac_override", MISBEHAVING_PEER, "connect",
                     Handle(victim)});
  EXPECT_EQ("connect 0", other.Line());
  EXPECT_EQ(0u, victim.GetPeerWnd());
  EXPECT_TRUE(victim.Lines.empty());
  // The same request from a process of the test's own user is taken.
  Misbehaving same({"connect", Handle(victim)});
  EXPECT_EQ("connect 1", same.Line());
  EXPECT_EQ(same.Window, victim.GetPeerWnd());
}

TEST_F(MisbehavingPeerTest, APeerThatNeverServesTimesASendOut) {
  Misbehaving silent({"silent"});
  ASSERT_NE(0u, silent.Window);
  DWORD_PTR answer = 99;
  SetLastError(0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, (int)SendMessageTimeoutA(silent.Window, WM_CONNECTOR, CMD_SERVICE, 0, SMTO_NORMAL, 300, &answer));
  EXPECT_EQ((DWORD)ERROR_TIMEOUT, GetLastError());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(99u, answer);
}

}  // namespace
