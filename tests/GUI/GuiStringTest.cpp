// The GUI's narrow growable text: capacities, growth, truncation, element
// access, and the messages of the string and set exceptions.
#include <gtest/gtest.h>

#include <string>

#include "GuiString.h"

namespace {

// Checks how the text's length, capacity and buffer move together. The capacity counts characters
// without the terminator, so a buffer of capacity 8 has nine readable places, the last one zero.
// Most tests fix an exact capacity, because growth, assignment and reserving each follow their own
// rule.
TEST(GuiString, ANewStringOfLengthZeroHasCapacityEightAndAZeroedBuffer) {
  string_t<char> s(0, 8);
  EXPECT_EQ(s.get_capacity(), 8);
  EXPECT_EQ(s.size(), 0);
  EXPECT_EQ(s.get_block(), 8);
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(s.buffer()[i], 0) << i;
}

TEST(GuiString, CapacitiesFollowLengthAndBlock) {
  const struct {
    int32_t length, block;
    int32_t capacity, size;
  } cases[] = {{0, 8, 8, 0}, {5, 8, 8, 5}, {20, 8, 20, 20}, {-4, 8, 8, 0}};
  // The capacity is the larger of length and block, and a negative length counts as zero.
  for (const auto& c : cases) {
    string_t<char> s(c.length, c.block);
    EXPECT_EQ(s.get_capacity(), c.capacity) << c.length;
    EXPECT_EQ(s.size(), c.size) << c.length;
  }
}

TEST(GuiString, AssigningTexts) {
  const struct {
    const char* text;
    int32_t capacity, size;
  } cases[] = {{"", 8, 0}, {"abc", 8, 3}, {"exactly8", 8, 8}, {"twelve chars", 12, 12}};
  for (const auto& c : cases) {
    string_t<char> s;
    s.assign("something before");
    // The longer text before it shows that assigning also shrinks: "abc" brings the capacity back
    // to 8 instead of keeping room for 16 characters.
    s.assign(c.text);
    EXPECT_EQ(s.get_capacity(), c.capacity) << c.text;
    EXPECT_EQ(s.size(), c.size) << c.text;
    EXPECT_STREQ(s.c_str(), c.text);
  }
}

TEST(GuiString, AppendingTenToAnEmptyStringGrowsTheCapacityToEighteen) {
  string_t<char> s(0, 8);
  // Ten characters do not fit in 8, so the capacity grows by the amount appended, 8 + 10 = 18, and
  // the unused rest is zeroed.
  EXPECT_EQ(s.append('a', 10), 10);
  EXPECT_EQ(s.get_capacity(), 18);
  EXPECT_EQ(std::string(s.c_str()), std::string(10, 'a'));
  for (int i = 10; i <= 18; ++i) EXPECT_EQ(s.buffer()[i], 0) << i;
}

TEST(GuiString, ResizeAndReserveTruncateAndGrow) {
  string_t<char> s;
  s.assign("abcdef");
  s.resize(3);
  EXPECT_STREQ(s.c_str(), "abc");
  EXPECT_EQ(s.buffer()[3], 0);
  EXPECT_EQ(s.buffer()[5], 0);
  // Here that is 8 + 8 = 16, although the eight characters would just fit.
  s.resize(8);  // reaching the capacity grows it to block + n
  EXPECT_EQ(s.get_capacity(), 16);
  EXPECT_EQ(s.size(), 8);

  string_t<char> t;
  t.assign("abcdef");
  t.reserve(3);
  EXPECT_STREQ(t.c_str(), "abc");
  EXPECT_EQ(t.size(), 3);
  t.reserve(40);  // above the length: exactly n + 1 bytes, length kept
  EXPECT_EQ(t.get_capacity(), 40);
  EXPECT_EQ(t.size(), 3);
  EXPECT_STREQ(t.c_str(), "abc");
}

TEST(GuiString, ACopyOfARange) {
  string_t<char> source;
  source.assign("hello world");
  const struct {
    int32_t start, count;
    const char* text;
  } cases[] = {{0, 5, "hello"}, {6, -1, "world"}, {-3, 2, "he"}, {6, 99, "world"}};
  // A negative start is moved to 0, so -3 with count 2 gives "he". A count of -1 takes the rest,
  // and one that is too large ends with the text. The part takes over the source's capacity,
  // however short it is.
  for (const auto& c : cases) {
    string_t<char> part(source, c.start, c.count);
    EXPECT_STREQ(part.c_str(), c.text) << c.start << "," << c.count;
    EXPECT_EQ(part.get_capacity(), source.get_capacity());
  }
}

TEST(GuiString, AtOutsideTheTextThrowsCodeOne) {
  string_t<char> s;
  s.assign("abc");
  EXPECT_EQ(*s.at(2), 'c');
  for (int32_t i : {3, -1, 100}) {
    try {
      s.at(i);
      ADD_FAILURE() << i;
    } catch (const class_exception& e) {
      EXPECT_EQ(e.code, 1) << i;
      EXPECT_STREQ(e.message(), "out of string range");
    }
  }
  // Freeing leaves no buffer at all, yet c_str still gives an empty text, so callers need no null
  // check there.
  s.free();
  EXPECT_EQ(s.buffer(), nullptr);
  EXPECT_EQ(s.get_capacity(), 0);
  EXPECT_STREQ(s.c_str(), "");
}

TEST(GuiString, ExceptionMessages) {
  const struct {
    int32_t code;
    const char* string_text;
    const char* set_text;
  } cases[] = {
      {1, "out of string range", "Out of set range"},
      {2, "out of memory", "Out of memory"},
      {3, "Undefined exception code 3.", "Iterator out of set range"},
      {7, "Undefined exception code 7.", "Undefined exception code 7."},
  };
  // The two exception types share codes 1 and 2 with different wording, but only the set knows
  // code 3; a code unknown to a type is put into the general message.
  for (const auto& c : cases) {
    EXPECT_STREQ(class_exception(c.code).message(), c.string_text) << c.code;
    EXPECT_STREQ(set_exception(c.code).message(), c.set_text) << c.code;
  }
  exception_base base;
  EXPECT_STREQ(base.message(), "Undefined exception code.");
}

}  // namespace
