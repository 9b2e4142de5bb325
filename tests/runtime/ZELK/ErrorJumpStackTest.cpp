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
