// The string operations of values: which kinds of value carry a text, how
// pointers and references are followed, cuts and trims, and the construction
// of values of the built-in class String.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>

#include "String.h"
#include "ValueTest.h"
#include "VarRegister.h"
#include "ZelkError.h"

namespace {

using std::string;

// The tests mostly edit a String through a pointer or reference and then inspect the original,
// which proves that the edit reached the shared text and not a copy. The helpers build the inputs
// that are awkward otherwise: texts with zero bytes, a String without a buffer, and references.
// Results are compared as text, returned length and last error together, since a refused edit may
// still return a length.
class VarStringTest : public ValueTest {
 protected:
  // A String value holding exactly these bytes (zero bytes included).
  static Variable Bytes(const string& bytes) {
    // The length constructor provides the room first and the bytes are then written over it. An
    // empty input skips the copy.
    Variable v(ZV_STRING, static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) memcpy(v.GetString()->GetData(), bytes.data(), bytes.size());
    return v;
  }
  // A String value whose text has no buffer.
  static Variable Bufferless() {
    Variable v = MakeString("");
    // This clears the String inside the value, not the value itself, so v remains a String value.
    v.GetString()->Clear();
    return v;
  }
  static Variable ReferenceTo(Variable& target) {
    Variable r;
    // The reference is given the target's own object, so an edit through it shows up in the
    // target. The target must therefore be a value that holds an object.
    r.Init(ZV_REFER, target.GetObject());
    return r;
  }
};

// The text of a value with its exact length.
string Text(const Variable& v) {
  // GetString follows pointers and references, so this also reads the text behind them. The two
  // markers keep a value without a text and a String without a buffer apart from an empty text.
  String* s = v.GetString();
  if (!s) return "<no text>";
  if (!s->GetData()) return "<none>";
  // Passing the length keeps embedded zero bytes, which a plain C string conversion would cut off.
  return string(s->GetData(), s->GetLen());
}

// ------------------------------------------------------------------ the text

TEST_F(VarStringTest, TextIsFoundThroughPointersAndReferences) {
  Variable s = MakeString("abc");
  Variable pointer(&s);
  Variable reference = ReferenceTo(s);
  // A pointer to a pointer checks that the search continues past the first hop.
  Variable toPointer(&pointer);
  EXPECT_EQ(s.GetString(), pointer.GetString());
  EXPECT_EQ(s.GetString(), reference.GetString());
  EXPECT_EQ(s.GetString(), toPointer.GetString());
  EXPECT_EQ("abc", Text(s));

  Variable number(int32_t(7));
  Variable instance = MakeInstance();
  Variable vector(ZV_VECTOR, int32_t(2));
  // Asking for a text is a harmless question: values without one give null and raise no error,
  // even when they hold an object, as the instance and the Vector do.
  EXPECT_EQ(nullptr, number.GetString());
  EXPECT_EQ(nullptr, instance.GetString());
  EXPECT_EQ(nullptr, vector.GetString());
  EXPECT_FALSE(ErrorPending());
}

// ---------------------------------------------------------------- appending

TEST_F(VarStringTest, ConcatFollowsThisValueButOnlyReferencesOfTheOther) {
  Variable xy = MakeString("xy");
  struct Case {
    const char* name;
    Variable other;
    string text;
    int32_t result;
    uint16_t error;
  };
  // A number is appended as a single character, so 65 adds "A" and the length becomes 3. A pointer
  // as the other operand is not followed: the text stays "ab", its length 2 is returned and an
  // error is raised.
  Case cases[] = {
      {"int 65", Variable(int32_t(65)), "abA", 3, 0},
      {"reference to a String", ReferenceTo(xy), "abxy", 4, 0},
      {"pointer to a String", Variable(&xy), "ab", 2, ERR_MUST_BE_STRING},
  };
  for (Case& c : cases) {
    ClearErrors();
    // Each case needs a fresh "ab", because a successful append changes it. The call goes through
    // a pointer to show that the receiving side does follow pointers.
    Variable s = MakeString("ab");
    Variable pointer(&s);
    EXPECT_EQ(c.result, pointer.sConcat(c.other)) << c.name;
    EXPECT_EQ(c.text, Text(s)) << c.name;
    EXPECT_EQ(c.error, LastErrorCode()) << c.name;
  }
}

TEST_F(VarStringTest, ConcatOntoAValueWithoutTextIsQuiet) {
  Variable number(int32_t(3));
  Variable instance = MakeInstance();
  Variable a = MakeString("a");
  // With a value as the argument, a target without text returns 0 and raises nothing, so the
  // caller cannot detect the failure from the error state. The C string overload in the next test
  // does raise an error.
  EXPECT_EQ(0, number.sConcat(a));
  EXPECT_EQ(0, instance.sConcat(a));
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(ZV_INT, number.GetType());
}

TEST_F(VarStringTest, ConcatOfACString) {
  Variable s = MakeString("ab");
  Variable reference = ReferenceTo(s);
  EXPECT_EQ(4, reference.sConcat("cd"));
  EXPECT_EQ("abcd", Text(s));
  Variable number(int32_t(3));
  EXPECT_EQ(0, number.sConcat("cd"));
  EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
}

// ---------------------------------------------------------- edits by kind

TEST_F(VarStringTest, InsertNeedsTwoTexts) {
  struct Case {
    const char* name;
    Variable target, other;
    int32_t position;
    string text;  // of the target afterwards
    int32_t result;
    uint16_t error;
  };
  // Unsuitable operands return 0, but a position past the end returns the unchanged length:
  // inserting at 3 in "ac" gives 2 with ERR_OUT_OF_BUFFER. An int is refused here, although
  // sConcat accepts it as a character.
  Case cases[] = {
      {"two Strings", MakeString("ac"), MakeString("b"), 1, "abc", 3, 0},
      {"into itself", MakeString("ac"), Variable(), 1, "aacc", 4, 0},
      {"int target", Variable(int32_t(1)), MakeString("b"), 1, "<no text>", 0, ERR_MUST_BE_STRING},
      {"instance target", MakeInstance(), MakeString("b"), 1, "<no text>", 0, ERR_MUST_BE_STRING},
      {"int other", MakeString("ac"), Variable(int32_t(66)), 1, "ac", 0, ERR_MUST_BE_STRING},
      {"other without buffer", MakeString("ac"), Bufferless(), 1, "ac", 0, ERR_MUST_BE_STRING},
      {"beyond the end", MakeString("ac"), MakeString("b"), 3, "ac", 2, ERR_OUT_OF_BUFFER},
  };
  // The pointer must name the target stored in the array, so it is set once the array exists.
  // Inserting "ac" into itself at 1 gives "a" + "ac" + "c"; an insert that read its source while
  // shifting it would spoil this. It also shows that sInsert follows a pointer operand.
  cases[1].other = Variable(&cases[1].target);
  for (Case& c : cases) {
    ClearErrors();
    EXPECT_EQ(c.result, c.target.sInsert(c.other, c.position)) << c.name;
    EXPECT_EQ(c.text, Text(c.target)) << c.name;
    EXPECT_EQ(c.error, LastErrorCode()) << c.name;
  }
}

TEST_F(VarStringTest, ReplaceServesTextBodiedValuesOnly) {
  Variable s = MakeString("abcd");
  Variable pointer(&s);
  Variable by = MakeString("X");
  // The arguments are position and count: two bytes from position 1, "bc", give way to "X", and
  // the new length 3 is returned.
  EXPECT_EQ(3, pointer.sReplace(by, 1, 2));
  EXPECT_EQ("aXd", Text(s));
  EXPECT_FALSE(ErrorPending());

  Variable instance = MakeInstance();
  Variable none = Bufferless();
  EXPECT_EQ(0, instance.sReplace(by, 0, 0));
  EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
  ClearErrors();
  // A replacement without a buffer is an error, not an empty text, so the byte at position 0 is
  // not deleted.
  EXPECT_EQ(0, s.sReplace(none, 0, 1));
  EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
  EXPECT_EQ("aXd", Text(s));
}

TEST_F(VarStringTest, RemoveThroughAReference) {
  Variable s = MakeString("abcd");
  Variable reference = ReferenceTo(s);
  EXPECT_EQ(2, reference.sRemove(1, 2));
  EXPECT_EQ("ad", Text(s));
  // Five bytes from position 1 exceed the two that are left. The request is refused, not
  // shortened, and the current length 2 is returned.
  EXPECT_EQ(2, reference.sRemove(1, 5));
  EXPECT_EQ(ERR_OUT_OF_BUFFER, LastErrorCode());
  ClearErrors();
  Variable number(int32_t(3));
  EXPECT_EQ(0, number.sRemove(0, 1));
  EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
}

TEST_F(VarStringTest, SetLenResizesTheText) {
  struct Case {
    int32_t n;
    int result;
    string text;
    uint16_t error;
  };
  // The result is a success flag, not a length. Growing from 3 to 5 fills the added bytes with
  // zeros, shrinking cuts the end, and both refused lengths leave "abc" as it was.
  const Case cases[] = {
      {5, 1, string("abc\0\0", 5), 0},
      {1, 1, "a", 0},
      {-1, 0, "abc", ERR_NEGATIVE_VALUE},
      {INT32_MAX, 0, "abc", ERR_OUT_OF_MEMORY},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Variable s = MakeString("abc");
    Variable pointer(&s);
    EXPECT_EQ(c.result, pointer.SetLen(c.n)) << c.n;
    EXPECT_EQ(c.text, Text(s)) << c.n;
    EXPECT_EQ(c.error, LastErrorCode()) << c.n;
  }
  ClearErrors();
  Variable number(int32_t(3));
  EXPECT_EQ(0, number.SetLen(2));
  EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
}

// ------------------------------------------------------ cuts and trimming

TEST_F(VarStringTest, ToCStringCutsAtTheFirstZero) {
  struct Case {
    string bytes;
    int32_t length;
  };
  // Strings with zero bytes are given an explicit length, because construction from a bare literal
  // would stop at the first zero. "ab\0de" is five bytes long and must come back as 2.
  const Case cases[] = {
      {string("ab\0de", 5), 2},
      {"abc", 3},
      {string("\0a", 2), 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    Variable s = Bytes(c.bytes);
    Variable reference = ReferenceTo(s);
    EXPECT_EQ(c.length, reference.ToCString()) << c.bytes.size();
    EXPECT_EQ(c.length, s.GetString()->GetLen()) << c.bytes.size();
  }
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VarStringTest, TextlessValuesCannotBeCutOrTrimmed) {
  Variable number(int32_t(3));
  Variable none = Bufferless();
  // One value is of the wrong kind, the other a String without a buffer; both must raise the same
  // error. An empty text differs: cutting it in the previous test gives 0 without an error.
  Variable* values[] = {&number, &none};
  for (Variable* v : values) {
    ClearErrors();
    EXPECT_EQ(0, v->ToCString());
    EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
    ClearErrors();
    EXPECT_EQ(0, v->TrimTrail());
    EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
    ClearErrors();
    EXPECT_EQ(0, v->TrimLead(" "));
    EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
  }
}

// Picks the end to trim and whether the default bytes or the explicit set "xy" are used.
enum TrimKind { kTrail, kTrailSet, kLead, kLeadSet };

TEST_F(VarStringTest, TrimsDropTheirBytesOnly) {
  struct Case {
    TrimKind kind;
    string bytes;
    string text;
  };
  // The ends differ on zero bytes: trailing trims drop them even when the set is "xy", leading
  // trims stop at them. The byte 0xA0 is kept at both ends, and so is anything behind it. Literals
  // such as "\x1a" "ab" are split because a hex escape would otherwise swallow the letters a and b
  // as digits.
  const Case cases[] = {
      {kTrail, string("ab \t\r\n\x1a\0\v\f", 10), "ab"},
      {kTrail, "ab\xA0", "ab\xA0"},
      {kTrail, "ab\xA0 ", "ab\xA0"},
      {kTrail, " \t ", ""},
      {kTrail, "a b", "a b"},
      {kTrailSet, string("abxy\0x", 6), "ab"},
      {kTrailSet, "ab ", "ab "},
      {kLead, " \t\r\n\x1a" "ab ", "ab "},
      {kLead, string("\0 ab", 4), string("\0 ab", 4)},
      {kLead, "\xA0" "ab", "\xA0" "ab"},
      {kLead, "   ", ""},
      {kLeadSet, "yxab", "ab"},
      {kLeadSet, string("\0xab", 4), string("\0xab", 4)},
      {kLeadSet, " ab", " ab"},
  };
  for (const Case& c : cases) {
    Variable s = Bytes(c.bytes);
    Variable pointer(&s);
    int32_t result = 0;
    switch (c.kind) {
      case kTrail: result = pointer.TrimTrail(); break;
      case kTrailSet: result = pointer.TrimTrail("xy"); break;
      case kLead: result = pointer.TrimLead(); break;
      case kLeadSet: result = pointer.TrimLead("xy"); break;
    }
    EXPECT_EQ(c.text, Text(s)) << "kind " << c.kind << " case of " << c.bytes.size() << " bytes";
    EXPECT_EQ(static_cast<int32_t>(c.text.size()), result) << "kind " << c.kind;
    // Trimming must leave a zero byte directly after the text, so that its data can still be read
    // as a C string.
    EXPECT_EQ(0, s.GetString()->GetData()[s.GetString()->GetLen()]);
  }
  EXPECT_FALSE(ErrorPending());
}

// ------------------------------------------------------------- release

TEST_F(VarStringTest, AClearedStringThatPointersReachBecomesADump) {
  Variable s = MakeString("abc");
  Object* object = s.GetObject();
  Variable pointer(&s);
  // The pointer still needs the object, so clearing s cannot free it. The object is rebuilt as a
  // dump and parked: the pointer keeps its address but no longer finds a text there.
  s.Clear();
  EXPECT_EQ(ZV_EMPTY, s.GetType());
  EXPECT_EQ(1, Services.Calls.RebuildAsDump);
  EXPECT_EQ(object, pointer.GetObject());
  EXPECT_EQ(nullptr, pointer.GetString());
  EXPECT_TRUE(Services.IsParked(object));
  // Once the last pointer lets go, the object must leave the parked state.
  pointer.Clear();
  EXPECT_FALSE(Services.IsParked(object));
}

// ------------------------------------------------------------ construction

class StringClassTest : public VarStringTest {
 protected:
  // The class comes from the test's Services object, whose call counters and Constructor hook the
  // tests below rely on.
  VarClass& StringClass() { return *Services.Class(CID_STRING); }
};

TEST_F(StringClassTest, OneArgumentGivesTheText) {
  Variable text = MakeString("abc");
  struct Case {
    const char* name;
    Variable argument;
    string text;
    int constructorRuns;
  };
  // A number is taken as a length of zero bytes with its fraction dropped, so 2.75 gives two. A
  // char or a text supplies the contents directly. For the remaining kinds the constructor runs on
  // a String that starts as one zero byte, which stays because nothing changes it here.
  Case cases[] = {
      {"int 5: five zero bytes", Variable(int32_t(5)), string(5, '\0'), 0},
      {"int 0", Variable(int32_t(0)), "", 0},
      {"float", Variable(2.75f), string(2, '\0'), 0},
      {"double", Variable(3.0), string(3, '\0'), 0},
      {"char", Variable('q'), "q", 0},
      {"String: a copy", MakeString("xy"), "xy", 0},
      {"pointer to a String", Variable(&text), "abc", 0},
      {"boolean: the constructor decides", Variable(), string(1, '\0'), 1},
      {"empty", Variable(), string(1, '\0'), 1},
      {"Vector", Variable(ZV_VECTOR, int32_t(1)), string(1, '\0'), 1},
  };
  // Index 7 is the boolean row; inserting a row before it means changing this number as well.
  cases[7].argument.SetTrue();
  for (Case& c : cases) {
    ClearErrors();
    // The counter adds up over calls, so it is reset to make each row's expected 0 or 1 hold.
    Services.Calls.RunConstructor = 0;
    VarRegister args[] = {VarRegister(c.argument)};
    Variable made(StringClass(), args, 1);
    EXPECT_EQ(ZV_STRING, made.GetType()) << c.name;
    EXPECT_EQ(CID_STRING, made.GetClassID()) << c.name;
    EXPECT_EQ(c.text, Text(made)) << c.name;
    EXPECT_EQ(c.constructorRuns, Services.Calls.RunConstructor) << c.name;
    EXPECT_FALSE(ErrorPending()) << c.name;
  }
}

TEST_F(StringClassTest, TheConstructorRunsOnTheNewString) {
  int32_t seenLength = -1;
  int seenCount = 0;
  // The lambda captures locals by reference, so it must not run after this test body has ended. A
  // seenLength of -1 means that the constructor did not run or found no text.
  Services.Constructor = [&](VarClass*, Variable& value, VarRegister*, int count) {
    seenLength = value.GetString() ? value.GetString()->GetLen() : -1;
    seenCount = count;
  };
  VarRegister args[] = {VarRegister(Variable(int32_t(1))), VarRegister(Variable(int32_t(2)))};
  Variable made(StringClass(), args, 2);
  EXPECT_EQ(1, Services.Calls.RunConstructor);
  // The String already has its one byte when the constructor is entered, so a constructor can rely
  // on finding a text.
  EXPECT_EQ(1, seenLength);
  EXPECT_EQ(2, seenCount);
  EXPECT_EQ(ZV_STRING, made.GetType());
}

TEST_F(StringClassTest, RefusedLengthsAndCountsLeaveNoString) {
  struct Case {
    const char* name;
    int count;
    int32_t n;
    uint16_t error;
    int absent;  // ConstructorAbsent calls
  };
  // Two kinds of refusal meet here: a single argument with an unusable length, and a count no
  // constructor accepts. Just the second kind calls ConstructorAbsent; in both the value stays
  // empty and no constructor runs.
  const Case cases[] = {
      {"negative length", 1, -1, ERR_NEGATIVE_VALUE, 0},
      {"length without a buffer size", 1, INT32_MAX, ERR_OUT_OF_MEMORY, 0},
      {"no argument", 0, 0, ERR_CONSTRUCTOR_ABSENT, 1},
      {"three arguments", 3, 0, ERR_CONSTRUCTOR_ABSENT, 1},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Services.Calls.ConstructorAbsent = 0;
    Services.Calls.RunConstructor = 0;
    // Three registers are filled regardless of the row, and count tells how many of them are
    // passed. This also avoids an array of size zero for the row without arguments.
    VarRegister args[] = {VarRegister(Variable(c.n)), VarRegister(Variable(c.n)), VarRegister(Variable(c.n))};
    Variable made(StringClass(), args, c.count);
    EXPECT_EQ(ZV_EMPTY, made.GetType()) << c.name;
    EXPECT_EQ(c.error, LastErrorCode()) << c.name;
    EXPECT_EQ(c.absent, Services.Calls.ConstructorAbsent) << c.name;
    EXPECT_EQ(0, Services.Calls.RunConstructor) << c.name;
  }
}

}  // namespace
