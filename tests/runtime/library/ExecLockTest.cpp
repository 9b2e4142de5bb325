// Starting a program and waiting for it never keeps the other script
// threads out: the global lock is given up while the program runs, and the
// waiting script holds it again once the exit code is in.
#include <gtest/gtest.h>

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <windows.h>

#include "LockProbe.h"
#include "ScriptHarness.h"

namespace {

class ExecLockTest : public ScriptTest {};

TEST_F(ExecLockTest, WaitingForAProgramGivesTheLockUp) {
  std::chrono::milliseconds taken =
      LockTakenDuring(E, "trace Zelk->Exec(\"/bin/sh -c \\\"sleep 0.8; exit 3\\\"\", TRUE, TRUE);");
  EXPECT_GE(taken.count(), 0);
  EXPECT_LT(taken, std::chrono::milliseconds(500));
  EXPECT_EQ(E->Output(), "3");
}

}  // namespace
