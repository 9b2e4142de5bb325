// Exceptions of the GUI's templates thrown while a window message is
// handled stop at the window procedure and are reported there.
#include <gtest/gtest.h>

#include <string>

#include "GuiString.h"
#include "ProcessorHarness.h"
#include "WndGuard.h"
#include "ZVConnect.h"

namespace {

class WndGuardTest : public ProcessorFixture<> {};

TEST_F(WndGuardTest, AnExceptionBecomesError81AndAnswerZero) {
  struct Case {
    const char* Name;
    std::function<LRESULT()> Handle;
    LRESULT Answer;
    uint16_t Error;
  } cases[] = {
      {"no exception", [] { return LRESULT(42); }, 42, 0},
      {"string range", []() -> LRESULT { throw class_exception(class_exception::OUT_OF_RANGE); }, 0, 81},
      {"set memory", []() -> LRESULT { throw set_exception(2); }, 0, 81},
      {"anything else", []() -> LRESULT { throw 7; }, 0, 81},
  };
  for (const Case& c : cases) {
    P->ClearErrorStatus();
    EXPECT_EQ(GuardWindowMessage(c.Handle), c.Answer) << c.Name;
    EXPECT_EQ(Error(), c.Error) << c.Name;
  }
}

}  // namespace
