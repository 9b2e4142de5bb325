// The module-wide state: the decoration metrics read from the system, and
// the accelerator tables the library built itself, destroyed on release
// and at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include "GUICORE.h"

namespace {

TEST(GuiModuleState, DecorationMetricsAreTheSystemsInOrder) {
  const GUIDecorMetricsData& m = GUIDecorMetrics();
  EXPECT_EQ(m.FrameWidth, GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(m.FrameHeight, GetSystemMetrics(SM_CYFRAME));
  EXPECT_EQ(m.CaptionHeight, GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(m.VScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(m.HScrollHeight, GetSystemMetrics(SM_CYHSCROLL));
}

HACCEL MakeTable(WORD key) {
  ACCEL entry = {FVIRTKEY, key, 100};
  return CreateAcceleratorTableA(&entry, 1);
}

TEST(GuiModuleState, OwnAcceleratorTablesAreDestroyedOnReleaseOrAtTheEnd) {
  HACCEL first = MakeTable('A');
  HACCEL second = MakeTable('B');
  HACCEL foreign = MakeTable('C');
  ASSERT_NE(first, HACCEL(0));
  GUIAddOwnAccel(first);
  GUIAddOwnAccel(second);
  GUIReleaseOwnAccel(first);
  EXPECT_EQ(CopyAcceleratorTableA(first, nullptr, 0), 0);  // destroyed
  EXPECT_EQ(CopyAcceleratorTableA(second, nullptr, 0), 1);
  // A table the library did not build is left alone.
  GUIReleaseOwnAccel(foreign);
  EXPECT_EQ(CopyAcceleratorTableA(foreign, nullptr, 0), 1);
  GUIDestroyOwnAccels();
  EXPECT_EQ(CopyAcceleratorTableA(second, nullptr, 0), 0);
  DestroyAcceleratorTable(foreign);
}

}  // namespace
