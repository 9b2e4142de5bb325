// A module error raised on a processor that never registered the drawing
// library's error table: the run time answers base 0 for an unknown module,
// which is no base at all, so the error is the debugger line and the script
// sees nothing (base 0 + local code 1 would otherwise read as the core's
// out-of-memory error).
#include <gtest/gtest.h>

#include "DrawFrame.h"
#include "ProcessorHarness.h"

namespace {

class DrawErrorBaseTest : public ProcessorFixture<> {};

TEST_F(DrawErrorBaseTest, AnUnregisteredModuleWritesTheDebuggerLineOnly) {
  ::testing::internal::CaptureStderr();
  DrawError(DRAW_TOO_MANY_COLORS, "ignored");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Canvas ERROR: 1, \r\n");
  EXPECT_EQ(Error(), 0);
}

}  // namespace
