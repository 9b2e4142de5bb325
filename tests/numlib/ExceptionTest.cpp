// The library's own exceptions and the one message buffer they share.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "pwException.h"

namespace {

// Checks the library's basic exceptions, whose texts all live in one static buffer of 512
// characters. Constructing an exception or calling Set replaces that text, and GetMessageText
// reads it back, so an object shows whatever was written last and not necessarily its own message.
// The size in pwErrNoMemory is the exception to this: it is stored in the object and copied with
// it. Buffer takes a snapshot of the text for the comparisons.
std::string Buffer() { return pwExceptionWithMessage::message; }

TEST(ExceptionTest, EachConstructorWritesItsText) {
  struct Case {
    const char* name;
    // The exception is gone again by the time the buffer is read, which works because the text
    // does not belong to the object. The largest size in the table, 4294967295, would print as -1
    // if it were treated as a signed 32-bit number.
    std::function<void()> construct;
    const char* text;
  } cases[] = {
      {"BadParameters with a text", [] { BadParameters e("Out of range"); }, "Invalid parameters : Out of range"},
      {"BadParameters alone", [] { BadParameters e; }, "Invalid parameters."},
      {"pwErrNoMemory with a size", [] { pwErrNoMemory e(1000); }, "be not sufficient 1000 byte"},
      {"pwErrNoMemory alone", [] { pwErrNoMemory e; }, "be not sufficient 0 byte"},
      {"pwErrNoMemory, size unsigned", [] { pwErrNoMemory e(4294967295u); }, "be not sufficient 4294967295 byte"},
      {"pwExceptionWithMessage with a text", [] { pwExceptionWithMessage e("disk full"); }, "disk full"},
  };
  for (const Case& c : cases) {
    c.construct();
    EXPECT_EQ(Buffer(), c.text) << c.name;
  }
}

TEST(ExceptionTest, SizeTravelsWithTheObject) {
  EXPECT_EQ(pwErrNoMemory(1000).GetSize(), 1000u);
  EXPECT_EQ(pwErrNoMemory().GetSize(), 0u);
  try {
    throw pwErrNoMemory(77);
  } catch (const pwErrNoMemory& e) {
    pwErrNoMemory copy(e);  // as a catch by value makes it
    // Read from the copy, since the size has to survive a handler that catches by value.
    EXPECT_EQ(copy.GetSize(), 77u);
  }
}

TEST(ExceptionTest, LongTextsAreCutAt511Characters) {
  std::string text(600, 'x');
  // Changing letters make a cut in the wrong place or a shifted copy visible, which a run of one
  // letter would hide.
  for (int i = 0; i < 600; ++i) text[i] = static_cast<char>('a' + i % 26);

  pwExceptionWithMessage plain(text.c_str());
  EXPECT_EQ(Buffer(), text.substr(0, 511));

  BadParameters bad(text.c_str());
  // The prefix takes 21 characters of the 511, so 490 are left for the text.
  EXPECT_EQ(Buffer(), "Invalid parameters : " + text.substr(0, 490));
  EXPECT_EQ(Buffer().size(), 511u);
  // The last place of the buffer is kept for the closing zero even when the text is cut.
  EXPECT_EQ(pwExceptionWithMessage::message[511], 0);
}

TEST(ExceptionTest, SetZeroFillsTheRestOfTheBuffer) {
  // Fills the buffer with letters first, so that leftovers after the short text would be noticed.
  // A closing zero after "xyz" is not enough: places 3 to 511 must be zero too.
  pwExceptionWithMessage fill(std::string(511, 'q').c_str());
  pwExceptionWithMessage e;
  e.Set("xyz");
  EXPECT_EQ(Buffer(), "xyz");
  for (int i = 3; i < 512; ++i) ASSERT_EQ(pwExceptionWithMessage::message[i], 0) << "character " << i;
}

TEST(ExceptionTest, EmptyBufferReadsTheDefaultTextAndKeepsIt) {
  pwExceptionWithMessage empty;
  EXPECT_EQ(pwExceptionWithMessage::message[0], 0);
  // Reading an empty text writes the default one into the buffer, so this call changes the shared
  // state, as the next line shows.
  EXPECT_STREQ(empty.GetMessageText(), "There is not message.");
  EXPECT_EQ(Buffer(), "There is not message.");
}

TEST(ExceptionTest, TextBelongsToTheLastConstructedException) {
  BadParameters first("first");
  pwErrNoMemory second(12);
  // The older object reports the size message because the second constructor has replaced the
  // text.
  EXPECT_STREQ(first.GetMessageText(), "be not sufficient 12 byte");
  BadParameters copy(first);  // copying writes nothing
  copy = first;
  EXPECT_STREQ(copy.GetMessageText(), "be not sufficient 12 byte");
}

TEST(ExceptionTest, TextTakenFromTheBufferItselfSurvives) {
  // A handler passes on the text it caught.
  pwExceptionWithMessage caught("disk full");
  // Source and destination are the same buffer here. Writing the prefix straight into it would
  // destroy "disk full" before it was read, so the text has to be put together elsewhere first.
  BadParameters wrapped(caught.GetMessageText());
  EXPECT_EQ(Buffer(), "Invalid parameters : disk full");
  // Source and destination start at the same address; clearing the buffer before copying would
  // leave an empty text.
  pwExceptionWithMessage again(pwExceptionWithMessage::message);
  EXPECT_EQ(Buffer(), "Invalid parameters : disk full");
}

TEST(ExceptionTest, HandlersSeeTheClassThatWasThrown) {
  // The order in which the extensions' handlers catch.
  auto handlerOf = [](const std::function<void()>& raise) -> std::string {
    try {
      raise();
    } catch (const pwErrNoMemory&) {
      return "pwErrNoMemory";
    } catch (const pwExceptionWithMessage& e) {
      return std::string("pwExceptionWithMessage: ") + e.GetMessageText();
    }
    return "none";
  };
  EXPECT_EQ(handlerOf([] { throw pwErrNoMemory(3); }), "pwErrNoMemory");
  // BadParameters has no handler of its own in this chain and is caught as pwExceptionWithMessage,
  // with its prefix still in the text.
  EXPECT_EQ(handlerOf([] { throw BadParameters("x"); }), "pwExceptionWithMessage: Invalid parameters : x");
  EXPECT_EQ(handlerOf([] { throw pwExceptionWithMessage("y"); }), "pwExceptionWithMessage: y");
}

}  // namespace
