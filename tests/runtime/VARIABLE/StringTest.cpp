// String: exact-size buffers, setting, appending, inserting, replacing and
// removing text, comparison, and the checks on lengths and ranges that come
// from scripts.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>

#include "String.h"
#include "ValueTest.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

using std::string;

// Adds nothing to ValueTest; the name only groups the cases. Most tests compare through Text, so
// one comparison checks the bytes, the length and the terminator together.
class StringTest : public ValueTest {};

// The text with its exact length; a buffer must end in the terminator.
string Text(const String& s) {
  if (!s.GetData()) return "<none>";
  // Reading index GetLen() relies on the buffer holding one byte more than its length. The check
  // does not stop the helper, so the text is still returned for the caller's own comparison.
  EXPECT_EQ(0, s.GetData()[s.GetLen()]) << "terminator missing";
  // The length is passed on because the text may contain zero bytes; built from the pointer alone,
  // "ab\0" would compare equal to "ab".
  return string(s.GetData(), s.GetLen());
}

// A String holding exactly these bytes (zero bytes included).
String Bytes(const string& bytes) {
  // A C string argument would end at the first zero byte, so the String is made by length and then
  // filled in place.
  String s(static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) memcpy(s.GetData(), bytes.data(), bytes.size());
  return s;
}

// ---------------------------------------------------------- construction

TEST_F(StringTest, ConstructorsGiveExactBuffers) {
  struct Case {
    const char* name;
    String made;
    string text;
  };
  const String none;
  const String xy("xy");
  // A null text given to the constructor makes an empty text with a buffer, while a default String
  // and a copy of one have no buffer. The casts choose between the length and the text
  // constructor.
  Case cases[] = {
      {"default", String(), "<none>"},
      {"length 3", String(int32_t(3)), string(3, '\0')},
      {"length 0", String(int32_t(0)), ""},
      {"null text", String(static_cast<const char*>(nullptr)), ""},
      {"text", String("abc"), "abc"},
      {"copy of none", String(none), "<none>"},
      {"copy", String(xy), "xy"},
  };
  for (Case& c : cases) EXPECT_EQ(c.text, Text(c.made)) << c.name;
  EXPECT_FALSE(ErrorPending());
}

// A refused length leaves a new String without a buffer, but leaves an existing String with its
// old text. Both report the same error code.
TEST_F(StringTest, LengthsThatNoBufferHasAreRefused) {
  struct Case {
    int32_t n;
    uint16_t error;
  };
  // INT32_MAX is not negative, yet its buffer would need one byte more for the terminator, a size
  // int32_t cannot hold; the expected answer is out of memory.
  const Case cases[] = {{-1, ERR_NEGATIVE_VALUE}, {INT32_MIN, ERR_NEGATIVE_VALUE}, {INT32_MAX, ERR_OUT_OF_MEMORY}};
  for (const Case& c : cases) {
    ClearErrors();
    String made(c.n);
    EXPECT_EQ(nullptr, made.GetData()) << c.n;
    EXPECT_EQ(0, made.GetLen()) << c.n;
    EXPECT_EQ(c.error, LastErrorCode()) << c.n;

    // The error is cleared again so that the code checked below comes from SetString and not from
    // the constructor above.
    ClearErrors();
    String held("abc");
    held.SetString(c.n);
    EXPECT_EQ("abc", Text(held)) << c.n;
    EXPECT_EQ(c.error, LastErrorCode()) << c.n;
  }
}

TEST_F(StringTest, AssignmentCopiesAndSurvivesItself) {
  String a("abc");
  String b("longer text");
  b = a;
  EXPECT_EQ("abc", Text(b));
  // Equal text at different addresses shows that assignment copied the bytes and did not share the
  // buffer.
  EXPECT_NE(a.GetData(), b.GetData());
  // Assigning through a reference reaches the self-assignment path without the compiler warning
  // that a plain a = a can raise. Releasing the old buffer before reading the source would lose
  // the text here.
  String& same = a;
  a = same;
  EXPECT_EQ("abc", Text(a));
  // Assigning a String without a buffer takes the buffer away; it does not leave an empty text.
  // Copy behaves differently, see CopyMakesAnOwnBuffer.
  b = String();
  EXPECT_EQ("<none>", Text(b));
}

// ------------------------------------------------------------ setting text

TEST_F(StringTest, SetLengthZeroesNewBytesAndTerminates) {
  struct Case {
    const char* start;  // null: no buffer
    int32_t n;
    string text;
  };
  const Case cases[] = {
      {"abc", 5, string("abc\0\0", 5)},
      {"abc", 1, "a"},
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {nullptr, 2, string(2, '\0')},
      {nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    String s;
    if (c.start) s.SetString(c.start);
    s.SetString(c.n);
    EXPECT_EQ(c.text, Text(s)) << (c.start ? c.start : "<none>") << " to " << c.n;
  }
}

TEST_F(StringTest, SetTextReplacesOrClears) {
  String s("abc");
  s.SetString("xyz");
  EXPECT_EQ("xyz", Text(s));
  s.SetString("a longer text");
  EXPECT_EQ("a longer text", Text(s));
  // Null drops the buffer, whereas "" below creates one that holds just the terminator.
  s.SetString(static_cast<const char*>(nullptr));
  EXPECT_EQ("<none>", Text(s));
  s.SetString("");
  EXPECT_EQ("", Text(s));
}

// The source lies inside the buffer being replaced, so it must be read before that buffer is
// released or overwritten. From offset 2 of "hello" the text becomes "llo".
TEST_F(StringTest, SetTextFromItsOwnBuffer) {
  String s("hello");
  s.SetString(s.GetData() + 2);
  EXPECT_EQ("llo", Text(s));
  s.SetString(s.GetData());
  EXPECT_EQ("llo", Text(s));
  // This points at the terminator, so the new text has length 0.
  s.SetString(s.GetData() + s.GetLen());
  EXPECT_EQ("", Text(s));
}

// ---------------------------------------------------------------- appending

TEST_F(StringTest, ConcatAppendsTheOthersBytes) {
  String s("ab");
  EXPECT_EQ(4, s.sConcat(String("cd")));
  EXPECT_EQ(4, s.sConcat(String()));
  // A String argument contributes its stored length, so "\0z" adds two bytes and 4 becomes 6.
  // Measuring up to the first zero byte would add none.
  EXPECT_EQ(6, s.sConcat(Bytes(string("\0z", 2))));
  EXPECT_EQ(string("abcd\0z", 6), Text(s));
  // A null C string adds nothing, reports the current length and leaves the text as it is.
  EXPECT_EQ(6, s.sConcat(static_cast<const char*>(nullptr)));
  EXPECT_EQ(8, s.sConcat("gh"));
  EXPECT_EQ(string("abcd\0zgh", 8), Text(s));
}

TEST_F(StringTest, ConcatWithItselfDoubles) {
  String s("abc");
  // Source and target are one object, so the count to append has to be the length before growth: 3
  // + 3 = 6.
  EXPECT_EQ(6, s.sConcat(s));
  EXPECT_EQ("abcabc", Text(s));
  // Its own bytes as a C string: found again after the buffer moved.
  EXPECT_EQ(10, s.sConcat(s.GetData() + 2));
  EXPECT_EQ("abcabccabc", Text(s));
}

// An int contributes its lowest byte: 0x1241 ends in 0x41, which is 'A', as is 65. A char adds one
// byte even when it is zero. Values with no text to give leave "ab" alone, report an error and
// answer the unchanged length 2.
TEST_F(StringTest, ConcatOfValuesAppendsWhatEachContributes) {
  struct Case {
    const char* name;
    Variable value;
    string text;     // after "ab"
    int32_t result;
    uint16_t error;
  };
  Case cases[] = {
      {"int 65 is one byte", Variable(int32_t(65)), "abA", 3, 0},
      {"int keeps the low byte", Variable(int32_t(0x1241)), "abA", 3, 0},
      {"char", Variable('z'), "abz", 3, 0},
      {"char 0", Variable('\0'), string("ab\0", 3), 3, 0},
      {"String", Variable(ZV_STRING, "xy"), "abxy", 4, 0},
      {"empty String", Variable(ZV_STRING, ""), "ab", 2, 0},
      {"float", Variable(1.5f), "ab", 2, ERR_MUST_BE_STRING},
      {"double", Variable(2.5), "ab", 2, ERR_MUST_BE_STRING},
      {"empty", Variable(), "ab", 2, ERR_MUST_BE_STRING},
  };
  for (Case& c : cases) {
    ClearErrors();
    String s("ab");
    EXPECT_EQ(c.result, s.sConcat(c.value)) << c.name;
    EXPECT_EQ(c.text, Text(s)) << c.name;
    EXPECT_EQ(c.error, LastErrorCode()) << c.name;
  }
}

TEST_F(StringTest, ConcatOfAnInstanceWithoutStringPartGivesNothing) {
  Variable instance = MakeInstance();
  String s("ab");
  // The answer is 0 although the text keeps its two bytes, and no error is set. This differs from
  // the refused values above, where the unchanged length comes back with an error.
  EXPECT_EQ(0, s.sConcat(instance));
  EXPECT_EQ("ab", Text(s));
  EXPECT_FALSE(ErrorPending());
}

// ---------------------------------------------------------------- inserting

TEST_F(StringTest, InsertBeforeAPosition) {
  struct Case {
    int32_t position;
    string text;
    uint16_t error;
  };
  // Valid positions run from 0 to the length, here 3, inclusive. A refused insert changes nothing
  // and still returns the current length, so the error code alone tells it from success.
  const Case cases[] = {
      {0, "XYabc", 0},
      {1, "aXYbc", 0},
      {3, "abcXY", 0},  // at the length: appends
      {4, "abc", ERR_OUT_OF_BUFFER},
      {-1, "abc", ERR_OUT_OF_BUFFER},
      {INT32_MAX, "abc", ERR_OUT_OF_BUFFER},
  };
  for (const Case& c : cases) {
    ClearErrors();
    String s("abc");
    EXPECT_EQ(static_cast<int32_t>(c.text.size()), s.sInsert(String("XY"), c.position)) << c.position;
    EXPECT_EQ(c.text, Text(s)) << c.position;
    EXPECT_EQ(c.error, LastErrorCode()) << c.position;
  }
}

TEST_F(StringTest, InsertOfNothingKeepsTheText) {
  String s("abc");
  EXPECT_EQ(3, s.sInsert(String(), 1));
  EXPECT_EQ(3, s.sInsert(String(""), 3));
  EXPECT_EQ("abc", Text(s));
}

TEST_F(StringTest, InsertIntoItself) {
  struct Case {
    int32_t position;
    string text;
  };
  // The inserted bytes are those from before the call. At position 1 that gives "a" + "abc" +
  // "bc"; moving the tail first and then reading the source would pick up shifted bytes.
  const Case cases[] = {{0, "abcabc"}, {1, "aabcbc"}, {2, "ababcc"}, {3, "abcabc"}};
  for (const Case& c : cases) {
    String s("abc");
    EXPECT_EQ(6, s.sInsert(s, c.position)) << c.position;
    EXPECT_EQ(c.text, Text(s)) << c.position;
  }
}

// ---------------------------------------------------------------- replacing

TEST_F(StringTest, ReplaceARange) {
  struct Case {
    const char* by;
    int32_t position, count;
    string text;
    uint16_t error;
  };
  // The position must lie within 0 to 6, but a count reaching past the end is cut to what is left.
  // For position 2 and count INT32_MAX that is 6 - 2 = 4 bytes; adding position and count would
  // overflow.
  const Case cases[] = {
      {"XY", 1, 2, "aXYdef", 0},
      {"X", 1, 3, "aXef", 0},           // 3 bytes by 1: shorter by 2
      {"XYZ", 1, 1, "aXYZcdef", 0},
      {"XY", 4, 10, "abcdXY", 0},       // beyond the end: up to the end
      {"XY", 2, INT32_MAX, "abXY", 0},  // a count that would overflow the end
      {"XY", 6, 0, "abcdefXY", 0},
      {"", 0, 6, "", 0},
      {"XY", 7, 0, "abcdef", ERR_OUT_OF_BUFFER},
      {"XY", -1, 1, "abcdef", ERR_OUT_OF_BUFFER},
      {"XY", 1, -1, "abcdef", ERR_OUT_OF_BUFFER},
  };
  for (const Case& c : cases) {
    ClearErrors();
    String s("abcdef");
    EXPECT_EQ(static_cast<int32_t>(c.text.size()), s.sReplace(String(c.by), c.position, c.count))
        << c.by << " at " << c.position << "," << c.count;
    EXPECT_EQ(c.text, Text(s)) << c.by << " at " << c.position << "," << c.count;
    EXPECT_EQ(c.error, LastErrorCode()) << c.by << " at " << c.position << "," << c.count;
  }
}

TEST_F(StringTest, ReplaceByItselfAndWithoutBuffer) {
  String s("abcd");
  // The whole old text replaces its own middle: "a" + "abcd" + "d", so the length is 4 - 2 + 4 =
  // 6.
  EXPECT_EQ(6, s.sReplace(s, 1, 2));
  EXPECT_EQ("aabcdd", Text(s));
  String none;
  // A String without a buffer takes no replacement, even at position 0 with count 0; it answers 0
  // and stays without one.
  EXPECT_EQ(0, none.sReplace(String("xy"), 0, 0));
  EXPECT_EQ("<none>", Text(none));
}

// ----------------------------------------------------------------- removing

TEST_F(StringTest, RemoveARange) {
  struct Case {
    int32_t position, count;
    string text;
    uint16_t error;
  };
  // Unlike sReplace, sRemove refuses a range that passes the end: 5 + 2 = 7 exceeds 6, so nothing
  // is removed. The INT32_MAX count must be refused too, though position plus count overflows.
  const Case cases[] = {
      {1, 2, "adef", 0},
      {0, 6, "", 0},
      {4, 2, "abcd", 0},
      {6, 0, "abcdef", 0},
      {5, 2, "abcdef", ERR_OUT_OF_BUFFER},
      {7, 0, "abcdef", ERR_OUT_OF_BUFFER},
      {-1, 1, "abcdef", ERR_OUT_OF_BUFFER},
      {1, -1, "abcdef", ERR_OUT_OF_BUFFER},
      {1, INT32_MAX, "abcdef", ERR_OUT_OF_BUFFER},
  };
  for (const Case& c : cases) {
    ClearErrors();
    String s("abcdef");
    EXPECT_EQ(static_cast<int32_t>(c.text.size()), s.sRemove(c.position, c.count)) << c.position << "," << c.count;
    EXPECT_EQ(c.text, Text(s)) << c.position << "," << c.count;
    EXPECT_EQ(c.error, LastErrorCode()) << c.position << "," << c.count;
  }
}

TEST_F(StringTest, RemoveAllKeepsAOneByteBuffer) {
  String s("abc");
  EXPECT_EQ(0, s.sRemove(0, 3));
  ASSERT_NE(nullptr, s.GetData());
  EXPECT_EQ(0, s.GetData()[0]);
  String none;
  // Removing nothing from nothing creates no buffer, in contrast to the emptied String above.
  EXPECT_EQ(0, none.sRemove(0, 0));
  EXPECT_EQ(nullptr, none.GetData());
}

// ------------------------------------------------------- whole-text work

TEST_F(StringTest, CompareOrdersUnsignedBytesThenLength) {
  struct Case {
    String a, b;
    int order;
  };
  // Byte 0xE9 is 233 unsigned and sorts after 'A' (65); as a signed char it would be negative and
  // sort before it. Zero bytes do not end the comparison, and a String without a buffer sorts
  // before an empty one.
  Case cases[] = {
      {String("abc"), String("abd"), -1},
      {String("abd"), String("abc"), 1},
      {String("abc"), String("ab"), 1},
      {String("ab"), String("abc"), -1},
      {String("abc"), String("abc"), 0},
      {String("\xE9"), String("A"), 1},
      {Bytes(string("a\0b", 3)), Bytes(string("a\0c", 3)), -1},
      {String(), String(), 0},
      {String(""), String(), 1},
      {String(), String("a"), -1},
  };
  for (Case& c : cases) EXPECT_EQ(c.order, c.a.Compare(c.b)) << Text(c.a) << " : " << Text(c.b);
}

TEST_F(StringTest, CopyMakesAnOwnBuffer) {
  String s("ab");
  s.Copy(String("xyz"));
  EXPECT_EQ("xyz", Text(s));
  // Copying onto itself must not release the buffer before it is read.
  s.Copy(s);
  EXPECT_EQ("xyz", Text(s));
  s.Copy(String());
  EXPECT_EQ("", Text(s));  // an empty text whose buffer holds the terminator
  String none;
  none.Copy(String());
  EXPECT_EQ("", Text(none));
}

TEST_F(StringTest, MoveTakesTheBuffer) {
  String from("abc");
  char* buffer = from.GetData();
  String to("old");
  to.Move(from);
  // The same address proves that the buffer changed hands and no bytes were copied; the source is
  // left without one.
  EXPECT_EQ(buffer, to.GetData());
  EXPECT_EQ("abc", Text(to));
  EXPECT_EQ("<none>", Text(from));
}

TEST_F(StringTest, ByteOutsideTheTextIsTheSink) {
  String s("abc");
  s.Byte(1) = 'X';
  EXPECT_EQ("aXc", Text(s));
  EXPECT_FALSE(ErrorPending());
  String none;
  struct Case {
    String* s;
    int32_t index;
  };
  // Index 3 of "abc" is the terminator, which already counts as outside, so a script cannot
  // overwrite it.
  const Case cases[] = {{&s, 3}, {&s, -1}, {&none, 0}};
  for (const Case& c : cases) {
    ClearErrors();
    // The address is compared, not the value: the result must be the shared sink itself, so that
    // writing through it never reaches a text.
    EXPECT_EQ(&String::NoBuffer, &c.s->Byte(c.index)) << c.index;
    EXPECT_EQ(ERR_OUT_OF_BUFFER, LastErrorCode()) << c.index;
  }
  s.Byte(7) = 'Q';
  EXPECT_EQ("aXc", Text(s));
}

// --------------------------------------------------------- foreign buffers

TEST_F(StringTest, UseThenUnUseGivesTheBufferBack) {
  char* buffer = static_cast<char*>(HMALLOC(4));
  memcpy(buffer, "abc", 4);
  String s("old");
  s.Use(buffer);
  // Use takes over the pointer itself and, given no size, measures the length up to the
  // terminator.
  EXPECT_EQ(buffer, s.GetData());
  EXPECT_EQ(3, s.GetLen());
  // UnUse lets go of the foreign buffer without freeing it and leaves an empty text. The test can
  // therefore still read the buffer, use it again and free it at the end.
  s.UnUse();
  EXPECT_STREQ("abc", buffer);
  EXPECT_NE(buffer, s.GetData());
  EXPECT_EQ("", Text(s));

  s.Use(buffer, 3);  // the size counts the terminating byte
  EXPECT_EQ(2, s.GetLen());
  s.UnUse();
  HFREE(buffer);
}

// -------------------------------------------------------------- the objects

TEST_F(StringTest, StringObjectsCopyTheirText) {
  Variable owner;
  VString a("abc", &owner);
  VString b(a, &owner);
  VString c(int32_t(2), &owner);
  _VString d(String("xy"), &owner);
  EXPECT_EQ("abc", Text(b.GetText()));
  // The copy has its own buffer although both objects name the same owner.
  EXPECT_NE(a.GetData(), b.GetData());
  EXPECT_EQ(string(2, '\0'), Text(c.GetText()));
  EXPECT_EQ(1, d.IsString());
  EXPECT_EQ(0, a.Compare(b));
  c.Copy(a);
  EXPECT_EQ("abc", Text(c.GetText()));
  EXPECT_EQ(&String::NoBuffer, &a.Byte(3));
}

}  // namespace

// Memory lent to a String (its owner keeps it) is never freed or resized by
// the String: length edits and destruction let go of it, byte edits stay in
// it. The buffer here is a plain array, which the heap would refuse to free.
TEST_F(StringTest, LentMemoryIsNeverFreedOrResized) {
  char owned[9] = "abcdefgh";
  String::Lend(owned);
  {
    String s;
    s.Use(owned, 9);
    // A byte edit keeps the length, so it writes straight into the lent array.
    s.Byte(0) = 'X';
    EXPECT_EQ(owned[0], 'X');
    // Growing needs another buffer: the String copies the lent text, including the 'X', into
    // memory of its own and appends there.
    s.sConcat("ij");
    EXPECT_NE(s.GetData(), owned);
    EXPECT_STREQ(s.GetData(), "Xbcdefghij");
    s.Use(owned, 9);
    // Shrinking also moves to an own buffer, though two bytes would have fitted in the lent one.
    s.SetString(int32_t(2));
    EXPECT_NE(s.GetData(), owned);
    EXPECT_STREQ(s.GetData(), "Xb");
    s.Use(owned, 9);
  }  // destroyed while holding the lent memory
  // Only the byte edit shows here; neither the length edits nor the destructor touched the array.
  EXPECT_STREQ(owned, "Xbcdefgh");
  String::EndLend(owned);
  String::EndLend(owned);  // a second end changes nothing
}
