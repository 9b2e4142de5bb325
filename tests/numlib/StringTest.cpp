// pwString: wrapping, zero-terminated access, comparisons, search,
// substrings, tokenizing, the scanner and the byte image.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "NumTestSupport.h"
#include "pwString.h"

namespace {

// Checks a counted string that may own its block, view a block held by another string, or wrap
// caller memory. Text copies the characters by length, so no terminating zero is needed and a null
// pointer reads as empty; Owned makes strings with a block of their own. Many tests change the
// caller's buffer or compare pointers to tell a view from a copy. The scanner tests pass a
// position from call to call, which GetToken advances past the token it returns.
std::string Text(const pwString& s) { return std::string(s.GetPointer() ? s.GetPointer() : "", s.Len()); }

// An owning copy of a literal.
pwString Owned(const char* text) {
  // The vector includes the terminating zero, because the wrap finds its length by it. The vector
  // dies on return, so the wrap itself must not leave the function; its copy has its own block.
  std::vector<char> chars(text, text + strlen(text) + 1);
  pwString wrap(chars.data());
  return pwString(wrap);
}

TEST(StringTest, ConstructionFromCounts) {
  // A literal 0 selects the count constructor; the null pointer further down needs its cast to
  // reach the one for text.
  pwString none(0);
  EXPECT_EQ(none.Len(), 0);
  EXPECT_EQ(none.GetMem(), nullptr);
  pwString three(3);
  EXPECT_EQ(three.Len(), 3);
  EXPECT_EQ(three.GetNumOfRef(), 0);
  EXPECT_EQ(BadParametersText([] { pwString s(-1); }), Invalid("pwNewWithRef : n <= 0 "));
  char buffer[] = "abc";
  EXPECT_EQ(BadParametersText([&] { pwString s(buffer, -1); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(pwString(static_cast<char*>(nullptr)).Len(), 0);
  char empty[] = "";
  // Empty text is not wrapped: the string drops the pointer and is the same as a default one.
  EXPECT_EQ(pwString(empty).GetPointer(), nullptr);
}

TEST(StringTest, CharPointerIsWrappedUntilGetCStringCopiesIt) {
  char buffer[] = "abc";
  pwString s(buffer);
  EXPECT_EQ(s.GetPointer(), buffer);
  EXPECT_EQ(s.GetMem(), nullptr);
  buffer[0] = 'x';
  EXPECT_EQ(Text(s), "xbc");

  // The 0 after "xbc" is the caller's, not the string's: it gets a copy.
  char* text = s.GetCString();
  EXPECT_NE(text, buffer);
  EXPECT_STREQ(text, "xbc");
  EXPECT_EQ(s.Len(), 3);
  // Three characters and the added zero make four bytes, while the length stays 3.
  EXPECT_EQ(pwMemLength(s.GetMem()), 4);
  buffer[1] = 'y';
  EXPECT_EQ(Text(s), "xbc");
  EXPECT_EQ(s.GetCString(), text);  // now in place
}

TEST(StringTest, GetCStringOfTheEmptyStringIsAOneCharacterBlock) {
  pwString s;
  char* text = s.GetCString();
  EXPECT_STREQ(text, "");
  EXPECT_EQ(s.Len(), 0);
  // The single byte is the terminating zero, which the length does not count.
  EXPECT_EQ(pwMemLength(s.GetMem()), 1);
  EXPECT_EQ(static_cast<char*>(s), text);
}

TEST(StringTest, GetCStringOfAViewUsesTheBlockOnlyWhenA0Follows) {
  pwString whole = Owned("ab");
  whole.GetCString();  // the block now reads "ab\0"
  pwString view;
  int p = 0;
  whole.GetToken(p, view);  // "ab", holding that block
  // The character behind the view is the block's own zero, so the text can be used without a copy.
  EXPECT_EQ(view.GetCString(), whole.GetPointer());

  pwString source = Owned("a b");
  pwString first;
  p = 0;
  source.GetToken(p, first);  // "a", followed by a blank
  char* copied = first.GetCString();
  // A zero written in place would replace the blank inside the source, so the token has to move to
  // a block of its own.
  EXPECT_NE(copied, source.GetPointer());
  EXPECT_STREQ(copied, "a");
  EXPECT_EQ(Text(source), "a b");
}

TEST(StringTest, ComparisonsAreLexicographicOnSignedCharacters) {
  struct Case {
    const char *a, *b;
    int order;  // -1: a < b, 0: equal, 1: a > b
  } cases[] = {
      {"abc", "abd", -1}, {"ab", "abc", -1}, {"\xE9", "a", -1},  // 0xE9 is negative
      {"abc", "abc", 0},  {"", "", 0},       {"b", "abc", 1},   {"abc", "", 1},
  };
  // One sign per pair determines the results of all six operators, which are compared as the
  // integers 1 and 0.
  for (const Case& c : cases) {
    pwString a = Owned(c.a), b = Owned(c.b);
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(a < b, c.order < 0 ? 1 : 0);
    EXPECT_EQ(a > b, c.order > 0 ? 1 : 0);
    EXPECT_EQ(a <= b, c.order <= 0 ? 1 : 0);
    EXPECT_EQ(a >= b, c.order >= 0 ? 1 : 0);
    EXPECT_EQ(a == b, c.order == 0 ? 1 : 0);
    EXPECT_EQ(a != b, c.order != 0 ? 1 : 0);
  }
}

TEST(StringTest, EqualityWithAZeroTerminatedText) {
  // The string has three characters with a zero among them. It differs from "a" because its whole
  // length counts, not just the part before the zero.
  char withZero[] = {'a', 0, 'b'};
  struct Case {
    pwString s;
    const char* text;
    int equal;
  } cases[] = {
      {Owned("abc"), "abc", 1}, {Owned("abc"), "ab", 0},         {Owned("abc"), "abcd", 0},
      {pwString(), "", 1},      {pwString(withZero, 3), "a", 0}, {pwString(), nullptr, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.s == c.text, c.equal) << Text(c.s);
    EXPECT_EQ(c.s != c.text, 1 - c.equal) << Text(c.s);
  }
}

TEST(StringTest, JoiningGivesAStringOfItsOwn) {
  char ab[] = "ab", cd[] = "cd";
  pwString joined = pwString(ab) + pwString(cd);
  EXPECT_EQ(Text(joined), "abcd");
  EXPECT_EQ(joined.GetNumOfRef(), 0);
  EXPECT_EQ((pwString() + pwString()).GetMem(), nullptr);

  pwString s(ab);
  s += pwString();  // nothing to join: still the caller's memory
  EXPECT_EQ(s.GetPointer(), ab);
  // Both operands are the same wrapped memory, so the joined text must go to a new block before
  // the old storage is let go; the buffer keeps "ab".
  s += s;
  EXPECT_EQ(Text(s), "abab");
  EXPECT_NE(s.GetMem(), nullptr);
  EXPECT_EQ(Text(pwString(ab)), "ab");
}

TEST(StringTest, Find) {
  // The letter c stands at 2 and 5. The second argument is where the search starts, and the start
  // 6, equal to the length, finds no character but does find an empty string.
  pwString s = Owned("abcabc");
  char bc[] = "bc";
  struct Case {
    int found, expected;
  } cases[] = {
      {s.Find('c', 3), 5},        {s.Find('c', 6), -1},         {s.Find('c'), 2},
      {s.Find('z'), -1},          {s.Find(pwString(bc), 0), 1}, {s.Find(pwString(bc), 2), 4},
      {s.Find(pwString(), 6), 6}, {s.Find(pwString(), 7), -1},  {s.Find(Owned("abcabcd")), -1},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) EXPECT_EQ(cases[i].found, cases[i].expected) << i;
  EXPECT_EQ(BadParametersText([&] { s.Find('a', -1); }), Invalid("pwString::Find:char: k < 0 "));
  EXPECT_EQ(BadParametersText([&] { s.Find(pwString(bc), -1); }), Invalid("pwString::Find:str: k < 0 "));
}

TEST(StringTest, SubstringsAreCopies) {
  char abcd[] = "abcd";
  pwString s(abcd);
  pwString mid = s.Mid(1, 2), left = s.Left(4), right = s.Right(1);
  EXPECT_EQ(Text(mid), "bc");
  EXPECT_EQ(Text(left), "abcd");
  EXPECT_EQ(Text(right), "d");
  // The copies must not see this change, while s still wraps the buffer and reads "aXcX"
  // afterwards.
  abcd[1] = abcd[3] = 'X';
  EXPECT_EQ(Text(mid), "bc");
  EXPECT_EQ(Text(left), "abcd");
  EXPECT_EQ(Text(right), "d");
  EXPECT_EQ(Text(s.Mid(0, 4)), "aXcX");
}

TEST(StringTest, SubstringsOutOfRangeAreRefused) {
  pwString s = Owned("abcd");
  const std::string left = Invalid("pwSimpleArray<T>::Left: Out of Range");
  const std::string right = Invalid("pwSimpleArray<T>::Right: Out of Range");
  const std::string mid = Invalid("pwSimpleArray<T>::Mid: Out of Range");
  EXPECT_EQ(BadParametersText([&] { s.Left(0); }), left);
  EXPECT_EQ(BadParametersText([&] { s.Left(5); }), left);
  EXPECT_EQ(BadParametersText([&] { s.Right(0); }), right);
  EXPECT_EQ(BadParametersText([&] { s.Right(5); }), right);
  EXPECT_EQ(BadParametersText([&] { s.Mid(0, 0); }), mid);
  // A start equal to the length is refused, since even one character would lie beyond the end.
  EXPECT_EQ(BadParametersText([&] { s.Mid(4, 1); }), mid);
  EXPECT_EQ(BadParametersText([&] { s.Mid(-1, 1); }), mid);
  EXPECT_EQ(BadParametersText([&] { s.Mid(1, INT_MAX); }), mid);  // 1 + INT_MAX must not wrap
}

TEST(StringTest, TokenizeSplitsIntoViewsOfTheText) {
  char text[] = "  a,b;;c ", delimiters[] = " ,;";
  pwString s(text);
  pwSimpleArray<pwString> tokens;
  s.Tokenize(tokens, pwString(delimiters));
  // Delimiters in a row, as well as those at either end, produce no empty tokens.
  ASSERT_EQ(tokens.Len(), 3);
  EXPECT_EQ(Text(tokens[0]), "a");
  EXPECT_EQ(Text(tokens[1]), "b");
  EXPECT_EQ(Text(tokens[2]), "c");
  // The b is at index 4 of the buffer. The token points straight at it and has no block, so the
  // buffer must outlive the tokens.
  EXPECT_EQ(tokens[1].GetPointer(), text + 4);
  EXPECT_EQ(tokens[1].GetMem(), nullptr);

  // The same count reuses the elements in place.
  void* elements = tokens.GetMem();
  char other[] = "x y z";
  // The temporary string ends with this statement, but the tokens point into the array other,
  // which lives on.
  pwString(other).Tokenize(tokens, pwString(delimiters));
  EXPECT_EQ(tokens.GetMem(), elements);
  EXPECT_EQ(Text(tokens[2]), "z");

  char blanks[] = " ;, ";
  pwString(blanks).Tokenize(tokens, pwString(delimiters));
  EXPECT_EQ(tokens.Len(), 0);
  EXPECT_EQ(tokens.GetMem(), nullptr);
}

TEST(StringTest, AssigningATokenBackToItsSource) {
  pwString s = Owned("first second");
  pwSimpleArray<pwString> tokens;
  char blank[] = " ";
  s.Tokenize(tokens, pwString(blank));
  s = tokens[1];  // the token views s's own block, which the assignment replaces
  EXPECT_EQ(Text(s), "second");
}

// A scanned token as plain values. In the tests below kind 0 is an identifier, 1 a whole number, 2
// a number with a fraction or exponent, 3 quoted text and 4 another single character.
struct Token {
  std::string text;
  int kind;
};

// Collects tokens until the end of the text is reported. The position starts at 0 and is carried
// along by GetToken; its final value goes to end if the caller asks for it.
std::vector<Token> Scan(const char* text, int* end = nullptr) {
  pwString s = Owned(text);
  std::vector<Token> tokens;
  pwString t;
  int p = 0;
  for (;;) {
    int kind = s.GetToken(p, t);
    if (kind == pwString::EndOfText) break;
    tokens.push_back({Text(t), kind});
  }
  if (end) *end = p;
  return tokens;
}

std::vector<Token> First(const char* text, int* p) {
  pwString s = Owned(text);
  pwString t;
  *p = 0;
  // The call has its own statement because the braced list is evaluated from left to right and
  // would otherwise read t before it is filled.
  int kind = s.GetToken(*p, t);
  return {{Text(t), kind}};
}

// The vector comparison and the test library find these two by the type of their argument, so they
// have to stay in the namespace of Token.
bool operator==(const Token& a, const Token& b) { return a.text == b.text && a.kind == b.kind; }
void PrintTo(const Token& t, std::ostream* os) { *os << "'" << t.text << "' (" << t.kind << ")"; }

TEST(StringTest, GetTokenScansAnExpression) {
  int end;
  // A number must begin with a digit, so ".7" gives a point and then a whole number. The final
  // position 18 is the length of the text.
  EXPECT_EQ(Scan("x1 = 12.5e-3 + .7;", &end),
            (std::vector<Token>{{"x1", 0}, {"=", 4}, {"12.5e-3", 2}, {"+", 4}, {".", 4}, {"7", 1}, {";", 4}}));
  EXPECT_EQ(end, 18);
  EXPECT_EQ(Scan("_a9 b"), (std::vector<Token>{{"_a9", 0}, {"b", 0}}));
  // The quotes stay part of the token, and the blank between them does not end it.
  EXPECT_EQ(Scan("\"ab c\" d"), (std::vector<Token>{{"\"ab c\"", 3}, {"d", 0}}));
  EXPECT_EQ(Scan("\xE9z"), (std::vector<Token>{{"\xE9", 4}, {"z", 0}}));  // above 127: other
}

TEST(StringTest, GetTokenEndsNumbersBeforeAnIncompletePart) {
  struct Case {
    const char* text;
    Token token;
    int end;
  } cases[] = {
      {"12.e", {"12", 1}, 2},   {"12e", {"12", 1}, 2},  {"3.5ex", {"3.5", 2}, 3},
      {"1e-x", {"1", 1}, 1},    {"7e5", {"7e5", 2}, 3}, {"4e-2.5", {"4e-2", 2}, 4},
      {"0.25", {"0.25", 2}, 4}, {"12E3", {"12", 1}, 2},  // upper-case E is no exponent
  };
  for (const Case& c : cases) {
    int p;
    // A point or an exponent counts only if a digit completes it: "12.e" ends after 12 and leaves
    // the position at the point, ready for the next call.
    EXPECT_EQ(First(c.text, &p), std::vector<Token>{c.token}) << c.text;
    EXPECT_EQ(p, c.end) << c.text;
  }
}

TEST(StringTest, GetTokenAtTheEnd) {
  pwString s = Owned("ab   ");
  pwString t = Owned("keep");
  int p = 2;
  // Starting within the text and finding only blanks moves the position to 5 but leaves t alone; a
  // call that starts at 5 empties it.
  EXPECT_EQ(s.GetToken(p, t), pwString::EndOfText);  // only blanks: t stays
  EXPECT_EQ(p, 5);
  EXPECT_EQ(Text(t), "keep");
  EXPECT_EQ(s.GetToken(p, t), pwString::EndOfText);  // past the end: t emptied
  EXPECT_EQ(t.Len(), 0);
  EXPECT_EQ(t.GetMem(), nullptr);
  p = -1;
  EXPECT_EQ(BadParametersText([&] { s.GetToken(p, t); }), Invalid("pwString::GetToken: pos < 0"));
}

TEST(StringTest, UnclosedQuoteIsRefusedAtTheQuote) {
  pwString s = Owned("  \"ab");
  pwString t;
  int p = 0;
  EXPECT_EQ(BadParametersText([&] { s.GetToken(p, t); }), Invalid("syntax error : expected '\"'"));
  // The two blanks are skipped before the failure, so the position points at the opening quote.
  EXPECT_EQ(p, 2);
  EXPECT_EQ(t.Len(), 0);
}

TEST(StringTest, TokenHoldsTheSourceBlock) {
  pwString t;
  {
    pwString s = Owned("alpha beta");
    int p = 5;
    EXPECT_EQ(s.GetToken(p, t), pwString::Identifier);
    EXPECT_EQ(t.GetMem(), s.GetMem());
    // The string and the token both hold the block, which lets the token survive the end of this
    // scope.
    EXPECT_EQ(pwGetMemRef(s.GetMem()), 2);
  }
  EXPECT_EQ(Text(t), "beta");
  EXPECT_EQ(pwGetMemRef(t.GetMem()), 1);
}

TEST(StringTest, TokenMayBeTheSourceItself) {
  pwString s = Owned("  x1 + 2");
  int p = 0;
  // The source is also the destination, so its text and block must stay available until the token
  // has been set. The count of 1 shows that no extra hold is left.
  EXPECT_EQ(s.GetToken(p, s), pwString::Identifier);
  EXPECT_EQ(Text(s), "x1");
  EXPECT_EQ(pwGetMemRef(s.GetMem()), 1);
}

TEST(StringTest, CountsLineFeeds) {
  // The count is of line feeds, so a last line without one is not included.
  EXPECT_EQ(Owned("a\nb\n").GetNumberOfString(), 2);
  EXPECT_EQ(Owned("ab").GetNumberOfString(), 0);
  EXPECT_EQ(pwString().GetNumberOfString(), 0);
}

TEST(StringTest, CopyAndAssignment) {
  char buffer[] = "abc";
  pwString wrap(buffer);
  pwString copy(wrap);
  EXPECT_NE(copy.GetPointer(), buffer);
  EXPECT_EQ(copy.GetNumOfRef(), 0);

  pwString same = Owned("xyz");
  wrap = same;  // equal lengths: written into the caller's memory
  EXPECT_STREQ(buffer, "xyz");
  // Another length cannot be written into the wrapped memory, so the string takes a block of its
  // own and the buffer keeps "xyz".
  wrap = Owned("longer");
  EXPECT_STREQ(buffer, "xyz");
  EXPECT_EQ(Text(wrap), "longer");
  wrap = pwString();
  EXPECT_EQ(wrap.GetMem(), nullptr);
  EXPECT_EQ(wrap.Len(), 0);
}

TEST(StringTest, ByteImage) {
  char hi[] = "hi";
  unsigned char image[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  // The image is a four-byte count, lowest byte first, followed by the characters without a zero:
  // 4 + 2 = 6. The two 0xAA bytes at the end show that nothing is written past it.
  EXPECT_EQ(pwMemSize(pwString(hi)), 6);
  EXPECT_EQ(pwToMem(image, pwString(hi)), 6);
  const unsigned char expected[] = {0x02, 0x00, 0x00, 0x00, 0x68, 0x69, 0xAA, 0xAA};
  EXPECT_EQ(memcmp(image, expected, 8), 0);

  pwString longer = Owned("longer");
  EXPECT_EQ(pwFromMem(image, longer), 6);
  EXPECT_EQ(Text(longer), "hi");
  EXPECT_EQ(longer.GetNumOfRef(), 0);

  char viewed[] = "xyz";
  pwString window(viewed, 2);
  EXPECT_EQ(pwFromMem(image, window), 6);  // equal length: in place
  // The window covers two of the three characters, so the z behind it must survive.
  EXPECT_STREQ(viewed, "hiz");

  unsigned char empty[4];
  EXPECT_EQ(pwMemSize(pwString()), 4);
  EXPECT_EQ(pwToMem(empty, pwString()), 4);
  EXPECT_EQ(memcmp(empty, "\0\0\0\0", 4), 0);
  EXPECT_EQ(pwFromMem(empty, longer), 4);
  EXPECT_EQ(longer.GetMem(), nullptr);
}

TEST(StringTest, ImageWithANegativeCountIsRefusedBeforeTheStringChanges) {
  // The count reads as -1. It is checked before the old text is given up, so the string still
  // holds "abc" after the refusal.
  const unsigned char image[] = {0xFF, 0xFF, 0xFF, 0xFF, 'x'};
  pwString s = Owned("abc");
  EXPECT_EQ(BadParametersText([&] { pwFromMem(const_cast<unsigned char*>(image), s); }),
            Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_TRUE(s == "abc");
}

}  // namespace
