// The exceptions with codes and strings that code built on the library
// throws, and how the extensions' handlers tell them apart.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "pwExceptionCode.h"

namespace {

// Checks the exceptions that carry a code, a source line or a name besides their text. The text
// goes to one static buffer, which Buffer copies into a string, while code, line, file and name
// are kept in the object itself. A test therefore has to read the buffer before the next exception
// is constructed. The last test sends the classes through a chain of handlers to show which one
// catches them.
std::string Buffer() { return pwExceptionWithMessage::message; }

TEST(ErrorTest, CodeIsMinusOneUnlessGiven) {
  char text[] = "from a string";
  struct Case {
    const char* name;
    // A function rather than a finished exception: building all of them in advance would leave
    // only the last text in the shared buffer.
    std::function<pwError()> make;
    int code;
    const char* text;
  } cases[] = {
      {"text", [] { return pwError("plain"); }, -1, "plain"},
      {"code and text", [] { return pwError(7, "coded"); }, 7, "coded"},
      {"string", [&] { return pwError(pwString(text)); }, -1, "from a string"},
      {"code and string", [&] { return pwError(12, pwString(text)); }, 12, "from a string"},
  };
  for (const Case& c : cases) {
    pwError e = c.make();
    EXPECT_EQ(e.Code, c.code) << c.name;
    EXPECT_EQ(Buffer(), c.text) << c.name;
  }
}

TEST(ErrorTest, LongTextIsCutAt511Characters) {
  std::string text(700, 'w');
  pwError e(3, text.c_str());
  // 511 characters and the closing zero fill the buffer.
  EXPECT_EQ(Buffer(), text.substr(0, 511));
}

TEST(ZelkErrorTest, CarriesLineAndAFileOfItsOwn) {
  char file[] = "module.zk", text[] = "bad operand";
  pwString caller(file);
  pwZelkError e(57, caller, pwString(text));
  EXPECT_EQ(e.Code, -1);
  EXPECT_EQ(e.Line, 57);
  EXPECT_EQ(Buffer(), "bad operand");
  file[0] = 'X';  // the caller's string changes; the exception's does not
  EXPECT_STREQ(e.File.GetCString(), "module.zk");
  // The name sits in a block of the exception's own, so it outlives the caller's array.
  EXPECT_NE(e.File.GetMem(), nullptr);

  // With four arguments the code comes first and the line second. The file name already begins
  // with X here, because the array was changed above.
  pwZelkError coded(40, 3, pwString(file), pwString(text));
  EXPECT_EQ(coded.Code, 40);
  EXPECT_EQ(coded.Line, 3);
  EXPECT_STREQ(coded.File.GetCString(), "Xodule.zk");
}

TEST(ZelkErrorTest, CopyOwnsItsFileAndLeavesTheBufferAlone) {
  char file[] = "a.zk", text[] = "first";
  pwZelkError original(1, pwString(file), pwString(text));
  // Overwrites the shared text on purpose. Copying an exception writes no text, so the copy below
  // reads "later" while its file is still that of the original.
  pwExceptionWithMessage later("later");
  pwZelkError copy(original);
  EXPECT_NE(copy.File.GetMem(), original.File.GetMem());
  EXPECT_STREQ(copy.File.GetCString(), "a.zk");
  EXPECT_STREQ(copy.GetMessageText(), "later");
}

TEST(NoImplementedTest, NamesTheFunction) {
  char name[] = "Solve";
  // Braces are needed: with parentheses this line would declare a function taking a pwString
  // called name.
  pwErr_NoImplemented e{pwString(name)};
  EXPECT_EQ(Buffer(), "Function Solve don't implemented");
  name[0] = 'X';
  EXPECT_STREQ(e.Name.GetCString(), "Solve");
}

TEST(HandlerOrderTest, EachClassReachesItsOwnHandler) {
  char file[] = "f.zk", text[] = "t", name[] = "F";
  // The handlers are tried from top to bottom, so the general pwExceptionWithMessage has to stand
  // last. A pwZelkError passes the pwError handler although it has a Code too.
  auto handlerOf = [](const std::function<void()>& raise) -> std::string {
    try {
      raise();
    } catch (const pwErrNoMemory&) {
      return "pwErrNoMemory";
    } catch (const pwError& e) {
      return "pwError " + std::to_string(e.Code);
    } catch (const pwZelkError& e) {
      // The length is given explicitly, so the name need not end with a zero.
      return "pwZelkError " + std::to_string(e.Line) + " " + std::string(e.File.GetPointer(), e.File.Len());
    } catch (const pwExceptionWithMessage& e) {
      return std::string("pwExceptionWithMessage ") + e.GetMessageText();
    }
    return "none";
  };
  EXPECT_EQ(handlerOf([] { throw pwErrNoMemory(8); }), "pwErrNoMemory");
  EXPECT_EQ(handlerOf([] { throw pwError(5, "x"); }), "pwError 5");
  EXPECT_EQ(handlerOf([&] { throw pwZelkError(9, pwString(file), pwString(text)); }), "pwZelkError 9 f.zk");
  // This class has no handler of its own in the chain and arrives at the general one, as
  // BadParameters does below.
  EXPECT_EQ(handlerOf([&] { throw pwErr_NoImplemented(pwString(name)); }),
            "pwExceptionWithMessage Function F don't implemented");
  EXPECT_EQ(handlerOf([] { throw BadParameters("p"); }), "pwExceptionWithMessage Invalid parameters : p");
}

}  // namespace
