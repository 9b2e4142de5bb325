// An error caught by an onerror block may leave the operands of the
// expression it interrupted on the value stack. Catching many such errors in
// one call must never run the stack past its end.
#include <gtest/gtest.h>

#include "ScriptHarness.h"
#include "ZelkError.h"

TEST_F(ScriptTest, ManyCaughtErrorsInsideExpressionsKeepTheStackInBounds) {
  const char* source =
      "new z = 0; new i = 0;\n"
      "again: onerror { i += 1; if (i < 3000) goto again; trace i; return; }\n"
      "new x = 1 + (2 * (3 / z));\n";
  EXPECT_EQ(0, E->Run(source));
  EXPECT_EQ("3000", E->Output().substr(0, 4));
  EXPECT_EQ(E->StackBase(), E->StackTop());
}

// Folding never changes what a program does: a floating remainder reports
// the missing operator when it runs, as the same expression on variables
// does.
TEST_F(ScriptTest, FloatingRemainderOfConstantsFailsAsAtRunTime) {
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, E->Run("trace 7.0 % 2;"));
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, E->Run("new a = 7.0; new b = 2; trace a % b;"));
}
