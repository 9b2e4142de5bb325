// The frame's message pump: a quit message is posted again instead of
// being dispatched, other messages pass the processor's message hook, and
// a message served while a driver call waits sees the connection's gate up.
#include <windows.h>

#include <vector>

#include "ProcessorHarness.h"
#include "SqlFrame.h"

namespace asyncprobe {
bool GateBusy();
int RunStillExecuting(int rounds);
}  // namespace asyncprobe

namespace {

constexpr UINT kProbe = WM_APP + 17;

// A processor whose message hook takes the probe messages and notes what
// the gate of the waiting call was at that moment.
class HookProcessor : public ScriptProcessor {
 public:
  explicit HookProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  int PreTranslateMessage(MSG* message) override {
    if (message->message != kProbe) return 0;
    Seen.push_back(static_cast<int>(message->wParam));
    GateUp.push_back(asyncprobe::GateBusy());
    return 1;
  }
  std::vector<int> Seen;
  std::vector<bool> GateUp;
};

class PumpFixture : public ProcessorFixture<HookProcessor> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    MSG drained;
    while (PeekMessageA(&drained, 0, 0, 0, PM_REMOVE)) {
    }
  }
};

TEST_F(PumpFixture, QuitIsPostedAgainNotDispatched) {
  PostQuitMessage(7);
  EXPECT_TRUE(PumpMessage());
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_FALSE(PumpMessage());  // nothing left
}

TEST_F(PumpFixture, OtherMessagesPassTheProcessorsHook) {
  PostThreadMessageA(GetCurrentThreadId(), kProbe, 1, 0);
  PostThreadMessageA(GetCurrentThreadId(), kProbe, 2, 0);
  EXPECT_TRUE(PumpMessage());
  EXPECT_EQ(P->Seen, std::vector<int>({1}));
  EXPECT_TRUE(PumpMessage());
  EXPECT_EQ(P->Seen, std::vector<int>({1, 2}));
}

// One message per round while the call still executes; each one sees the
// gate up, so a script it runs cannot start a second call.
TEST_F(PumpFixture, MessagesServedWhileACallWaitsSeeTheGateUp) {
  for (int i = 1; i <= 3; ++i) PostThreadMessageA(GetCurrentThreadId(), kProbe, i, 0);
  EXPECT_EQ(asyncprobe::RunStillExecuting(3), 4);
  EXPECT_EQ(P->Seen, std::vector<int>({1, 2, 3}));
  EXPECT_EQ(P->GateUp, std::vector<bool>({true, true, true}));
  EXPECT_FALSE(asyncprobe::GateBusy());
}

TEST_F(PumpFixture, PauseGoesOnWhileTheRunTimeRuns) { EXPECT_TRUE(PauseWhileExecuting()); }

}  // namespace
