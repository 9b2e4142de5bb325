// Messages to events and back, scroll positions and the wheel.
#include <gtest/gtest.h>

#include <windows.h>

#include "WndEventKinds.h"

namespace zk::gui {
namespace {

// Runs tables of plain numbers through the functions that sort messages into event kinds, unpack
// wParam and lParam into integer arguments, pack script arguments back, choose a route for an
// event code and work out scroll and wheel movement. No window is involved. Results come back
// partly as return values and partly through arguments the caller supplies, so the tests also
// check what a refused call leaves in those. The failure text carries the kind, message or delta,
// which leads back to the table row.
TEST(WndEventKinds, KindsOfTheTable) {
  struct Case {
    uint32_t Message;
    int Kind;
  } cases[] = {
      {3, 4},   {5, 6},   {6, 7},   {7, 2},   {8, 2},   {15, 2},  {256, 3},  {257, 3},   {273, 9},
      {275, 3}, {276, 1}, {277, 1}, {512, 4}, {513, 4}, {518, 4}, {522, 8},  {532, 2},   {1036, 10},
      {0, 0},   {2, 0},   {4, 0},   {258, 0}, {519, 0}, {520, 0}, {1035, 0}, {1124, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(EventKindOf(c.Message), c.Kind) << c.Message;
}

// Kinds differ in how they read a half of the parameter. Kind 4 takes signed words, so the low
// word 0xFFFD of 0x0007FFFD becomes -3, while kinds 5 and 6 keep 0xFFFF as 65535. Kind 8 reads the
// high word of 0xFF880000 as -120.
TEST(WndEventKinds, MessagesBecomeIntegerArguments) {
  struct Case {
    int Kind;
    uint32_t WParam, LParam;
    EventStatus Status;
    int Count;
    int32_t A0, A1, A2;
  } cases[] = {
      {2, 9, 9, EventStatus::Ok, 0, 0, 0, 0},
      {3, 0xFFFFFFFFu, 9, EventStatus::Ok, 1, -1, 0, 0},
      {4, 0, 0x00070005u, EventStatus::Ok, 2, 5, 7, 0},
      {4, 0, 0x0007FFFDu, EventStatus::Ok, 2, -3, 7, 0},
      {5, 4, 0xFFFF0001u, EventStatus::Ok, 2, 4, 0xFFFF, 0},
      {6, 0, 0x00C80064u, EventStatus::Ok, 3, 0, 100, 200},
      {6, 2, 0xFFFFFFFFu, EventStatus::Ok, 3, 2, 0xFFFF, 0xFFFF},
      {7, 0x00010002u, 0, EventStatus::Ok, 1, 2, 0, 0},
      {8, 0xFF880000u, 0, EventStatus::Ok, 1, -120, 0, 0},
      {9, 0x0003FFFEu, 0, EventStatus::Ok, 2, 0xFFFE, 3, 0},
      {10, 1, 0x80000000u, EventStatus::Ok, 1, INT32_MIN, 0, 0},
      {0, 1, 2, EventStatus::UnknownEvent, 0, 0, 0, 0},
      {11, 1, 2, EventStatus::InnerError, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EventArgs args;
    EXPECT_EQ(TranslateByKind(c.Kind, c.WParam, c.LParam, args), c.Status) << c.Kind;
    // Stops the test on a wrong count, since the loop below trusts the count when it reads the
    // values.
    ASSERT_EQ(args.Count, c.Count) << c.Kind;
    const int32_t want[3] = {c.A0, c.A1, c.A2};
    for (int i = 0; i < c.Count; ++i) EXPECT_EQ(args.Values[i], want[i]) << c.Kind << " arg " << i;
  }
}

// Arguments wider than their half are cut: for kind 9, 0x1FFFE loses its upper bits and becomes
// 0xFFFE, and 3 goes into the high word, giving 0x0003FFFE.
TEST(WndEventKinds, ScriptArgumentsArePackedByKind) {
  struct Case {
    int Kind;
    std::vector<int32_t> Args;
    EventStatus Status;
    uint32_t WParam, LParam;
  } cases[] = {
      {1, {5, 0x12345}, EventStatus::Ok, 5, 0x2345},
      {2, {}, EventStatus::Ok, 0, 0},
      {3, {-1}, EventStatus::Ok, 0xFFFFFFFFu, 0},
      {4, {-3, 7}, EventStatus::Ok, 0, 0x0007FFFDu},
      {5, {4, 2}, EventStatus::Ok, 4, 0x00020000u},
      {6, {0, 100, 200}, EventStatus::Ok, 0, 0x00C80064u},
      {7, {0x10002}, EventStatus::Ok, 2, 0},
      {8, {-120}, EventStatus::Ok, 0xFF880000u, 0},
      {9, {0x1FFFE, 3}, EventStatus::Ok, 0x0003FFFEu, 0},
      {10, {42}, EventStatus::Ok, 0, 42},
      {6, {100, 200}, EventStatus::WrongArgCount, 77, 88},
      {2, {1}, EventStatus::WrongArgCount, 77, 88},
      {0, {}, EventStatus::UnknownEvent, 77, 88},
      {12, {}, EventStatus::InnerError, 77, 88},
  };
  for (const Case& c : cases) {
    // Marker values: a refused call must leave both as they were, which is why the failing rows
    // expect 77 and 88.
    uint32_t w = 77, l = 88;
    EXPECT_EQ(PackByKind(c.Kind, c.Args.data(), static_cast<int>(c.Args.size()), w, l), c.Status) << c.Kind;
    EXPECT_EQ(w, c.WParam) << c.Kind;
    EXPECT_EQ(l, c.LParam) << c.Kind;
  }
}

// Checks both sides of the two borders: 0x10000 is refused but 0xFFFF is queued, and 1124 is
// queued but 1123 is packed.
TEST(WndEventKinds, EventCodesAreRefusedQueuedOrPacked) {
  EXPECT_EQ(RouteOfEventCode(0x10000), EventRoute::Refused);
  EXPECT_EQ(RouteOfEventCode(0xFFFF), EventRoute::Queued);
  EXPECT_EQ(RouteOfEventCode(1124), EventRoute::Queued);
  EXPECT_EQ(RouteOfEventCode(1123), EventRoute::Packed);
  EXPECT_EQ(RouteOfEventCode(5), EventRoute::Packed);
}

TEST(WndEventKinds, ScrollCodesMoveThePosition) {
  struct Case {
    uint32_t WParam;
    int Position, Min, Max, Page;
    bool Moved;
    int NewPosition;
    bool Redraw;
  } cases[] = {
      {SB_LINEUP, 10, 0, 100, 0, true, 9, true},
      {SB_LINEDOWN, 10, 0, 100, 0, true, 11, true},
      {SB_LINEUP, 0, 0, 100, 0, true, 0, true},
      {SB_LINEDOWN, 100, 0, 100, 0, true, 100, true},
      {SB_PAGEUP, 50, 0, 100, 0, true, 40, true},       // a tenth of the range
      {SB_PAGEDOWN, 95, 0, 100, 0, true, 100, true},    // clamped
      {SB_PAGEDOWN, 3, 0, 9, 0, true, 9, true},         // no tenth: to the end
      {SB_PAGEUP, 3, 0, 9, 0, true, 0, true},
      {SB_PAGEDOWN, 10, 0, 100, 25, true, 35, true},
      {SB_ENDSCROLL, 120, 0, 100, 0, true, 100, true},  // unchanged, clamped
      {MAKELONG(SB_THUMBTRACK, 150), 10, 0, 100, 0, true, 150, false},
      {MAKELONG(SB_THUMBPOSITION, 30), 10, 0, 100, 0, false, 10, true},
      {SB_TOP, 10, 0, 100, 0, false, 10, true},
      {SB_BOTTOM, 10, 0, 100, 0, false, 10, true},
  };
  for (const Case& c : cases) {
    // Position is both input and result. With no page size a page is a tenth of the range, 50 -
    // 100 / 10 = 40; a range of 9 gives a tenth of 0, so the move runs to the end.
    ScrollMove move;
    move.Position = c.Position;
    EXPECT_EQ(CalcScrollMove(c.WParam, c.Min, c.Max, 1, c.Page, move), c.Moved) << c.WParam;
    EXPECT_EQ(move.Position, c.NewPosition) << c.WParam;
    EXPECT_EQ(move.Redraw, c.Redraw) << c.WParam;
  }
}

TEST(WndEventKinds, WheelKeepsWhatIsLeftOfAStep) {
  // Three lines: a step is 40 units of the delta.
  int remainder = 0, steps = -1;
  struct Step {
    int Delta, Steps, Remainder;
  } sequence[] = {{120, 3, 0}, {20, 0, 20}, {20, 1, 0}, {-50, -1, -10}, {-30, -1, 0}};
  // The rows share one remainder, so their order matters: 20 and 20 make one step of 40, then -50
  // gives -1 and leaves -10, which -30 completes to -40.
  for (const Step& s : sequence) {
    ASSERT_TRUE(WheelSteps(3, s.Delta, remainder, steps));
    EXPECT_EQ(steps, s.Steps) << s.Delta;
    EXPECT_EQ(remainder, s.Remainder) << s.Delta;
  }
  // Refused line counts must not touch the remainder. The 7 is then used up by the last call: at
  // 120 lines a step is one unit, so 7 + 1 gives 8 steps.
  remainder = 7;
  EXPECT_FALSE(WheelSteps(0, 120, remainder, steps));
  EXPECT_FALSE(WheelSteps(121, 120, remainder, steps));
  EXPECT_EQ(remainder, 7);
  ASSERT_TRUE(WheelSteps(120, 1, remainder, steps));
  EXPECT_EQ(steps, 8);
  EXPECT_EQ(remainder, 0);
}

}  // namespace
}  // namespace zk::gui
