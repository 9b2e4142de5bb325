// The scanner: tokens by longest match with their actions, giving back and
// saving the reading state, the language tests, and the image written and
// read back, including damaged images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLexScanner.h"

namespace {

// A scanner that records what its hooks see.
class RecordingScanner : public CLexScanner {
 public:
  explicit RecordingScanner(const std::string& expressions, const std::string& constants = "enum { ID, WHILE }\n",
                            bool full = false) {
    // Each part must end in a newline, since a %% line is put directly behind it. With the default
    // constants ID is 0 and WHILE is 1; unless full is set, states are built as scanning reaches
    // them.
    std::string rules = constants + "%%\n" + expressions + "%%\n";
    Dfa().Build(string_t<char>(rules.c_str()), full);
  }
  void OnSkip(const string_t<char>& text) override { skipped.emplace_back(text.CStr(), text.Length()); }
  // Counts calls, so that a test can tell a new token from one given back by UngetToken.
  void OnToken(CLexToken& token) override { ++tokensSeen; (void)token; }

  std::vector<std::string> skipped;
  int tokensSeen = 0;
};

// The first rule gives a token with its text; the second has an empty action, so blanks reach
// OnSkip and make no token.
const char* kWords = "[a-z]+ {| ID<lexeme> |}\n[ ]+ {||}\n";

struct Tok {
  int32_t id;
  uint32_t flags;
  std::string text;
  bool operator==(const Tok& o) const { return id == o.id && flags == o.flags && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{" << t.id << ", 0x" << std::hex << t.flags << std::dec << ", \"" << t.text << "\"}";
}

Tok Next(CLexScanner& s) {
  CLexToken t;
  s.GetToken(t);
  return Tok{t.id, t.flags, std::string(t.text.CStr(), t.text.Length())};
}

// Every token of a text, and the message of the error that ends it.
std::vector<Tok> Tokens(CLexScanner& s, const std::string& text, std::string* ending = nullptr) {
  s.LoadBuffer(string_t<char>(text.c_str()));
  std::vector<Tok> out;
  try {
    // The loop ends only by an exception, as GetToken throws at the end of the input too; a text
    // read to its end therefore also leaves a message.
    for (;;) out.push_back(Next(s));
  } catch (const exception_base& e) {
    if (ending) *ending = e.GetMessageText();
  }
  return out;
}

TEST(Scanner, LongestMatchesWithSkippedText) {
  RecordingScanner s(kWords);
  s.LoadBuffer(string_t<char>("ab cd"));
  EXPECT_EQ(Next(s), (Tok{0, RE_LEXEME, "ab"}));
  EXPECT_EQ(Next(s), (Tok{0, RE_LEXEME, "cd"}));
  EXPECT_EQ(s.skipped, (std::vector<std::string>{" "}));
  try {
    Next(s);
    FAIL();
  } catch (const CLexScanner::class_exception& e) {
    EXPECT_EQ(e.code, CLexScanner::kEndOfInput);
    EXPECT_EQ(e.first, 1);
    EXPECT_EQ(e.second, 5);
    EXPECT_STREQ(e.GetMessageText(), "End of input : line 1, pos 5");
  }
}

TEST(Scanner, UnrecognizedInputShowsTheLine) {
  RecordingScanner s(kWords);
  std::string ending;
  EXPECT_EQ(Tokens(s, "ab?", &ending), (std::vector<Tok>{{0, RE_LEXEME, "ab"}}));
  EXPECT_EQ(ending, "Unrecognized input in line 1, pos 3 : 'ab?' ");
  RecordingScanner lines("[a-z]+ {| ID<lexeme> |}\n[ \\n]+ {||}\n");
  Tokens(lines, "ab\ncd ?x\nz", &ending);
  EXPECT_EQ(ending, "Unrecognized input in line 2, pos 4 : 'cd ?x' ");
}

TEST(Scanner, ExactKeywords) {
  // A rule that is a plain word goes into the keyword table, and exact makes the [a-z]+ rule look
  // its match up there. So while takes the keyword's id and flags; whilex is longer, is not found
  // and stays an ID.
  RecordingScanner plain("while {| WHILE |}\n[a-z]+ {| ID<lexeme, exact> |}\n");
  EXPECT_EQ(Tokens(plain, "while"), (std::vector<Tok>{{1, RE_CONSTANT | RE_EMPTY, ""}}));
  EXPECT_EQ(Tokens(plain, "whilex"), (std::vector<Tok>{{0, RE_LEXEME | RE_EXACT, "whilex"}}));

  // With asupper only the lookup is converted: while finds WHILE, but the token keeps its own
  // spelling. tolower below changes the text itself, so WHILE finds while and comes back as while.
  RecordingScanner upper("WHILE {| WHILE<lexeme> |}\n[a-z]+ {| ID<lexeme, exact, asupper> |}\n");
  EXPECT_EQ(Tokens(upper, "while"), (std::vector<Tok>{{1, RE_LEXEME, "while"}}));

  RecordingScanner converted("while {| WHILE<lexeme> |}\n[A-Za-z]+ {| ID<lexeme, exact, tolower> |}\n");
  EXPECT_EQ(Tokens(converted, "WHILE"), (std::vector<Tok>{{1, RE_LEXEME, "while"}}));
}

TEST(Scanner, CaseConversionOfTheCyrillicCodePage) {
  RecordingScanner lower("[\\xA8\\xB8\\xC0-\\xFFA-Za-z]+ {| ID<lexeme, tolower> |}\n");
  RecordingScanner upper("[\\xA8\\xB8\\xC0-\\xFFA-Za-z]+ {| ID<lexeme, toupper> |}\n");
  // The letters C0 to DF pair with E0 to FF, a distance of 0x20, while A8 pairs with B8, a
  // distance of 0x10. So C0 becomes E0 and A8 becomes B8; bytes already in the wanted case stay.
  const std::string mixed = "Ab\xC0\xDF\xE0\xFF\xA8\xB8";
  EXPECT_EQ(Tokens(lower, mixed)[0].text, "ab\xE0\xFF\xE0\xFF\xB8\xB8");
  EXPECT_EQ(Tokens(upper, mixed)[0].text, "AB\xC0\xDF\xC0\xDF\xA8\xA8");
}

TEST(Scanner, IdTokensTakeTheirSymbolTableIndex) {
  RecordingScanner s("[a-z]+ {| ID<id> |}\n[ ] {||}\n");
  CIndexedHashTable symbols;
  // With <id> the token carries the word's index in the symbol table instead of its text: b is 0,
  // a is 1, b is found again as 0, and c is 2.
  s.LoadBuffer(string_t<char>("b a b c"), &symbols);
  std::vector<int32_t> values;
  CLexToken t;
  for (int k = 0; k < 4; ++k) {
    s.GetToken(t);
    values.push_back(t.value);
    EXPECT_EQ(t.text.Length(), 0);
  }
  EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 0, 2}));
  EXPECT_EQ(symbols.ItemCount(), 3);

  std::string ending;
  EXPECT_TRUE(Tokens(s, "a", &ending).empty());
  EXPECT_EQ(ending, "Symbol table absent.");
}

TEST(Scanner, UngetGivesTheTokenBackOnce) {
  RecordingScanner s(kWords);
  s.LoadBuffer(string_t<char>("ab cd"));
  Tok first = Next(s);
  EXPECT_EQ(s.tokensSeen, 1);
  s.UngetToken();
  // One token at most can be pending. The refused second request must leave the first in force, as
  // the next read shows.
  try {
    s.UngetToken();
    FAIL();
  } catch (const CLexScanner::class_exception& e) {
    EXPECT_STREQ(e.GetMessageText(), "Double request for unget token.");
  }
  EXPECT_EQ(Next(s), first);
  EXPECT_EQ(s.tokensSeen, 1);  // no second call of the hook
  EXPECT_EQ(Next(s).text, "cd");
}

TEST(Scanner, PopReturnsToThePushedPosition) {
  RecordingScanner s(kWords);
  s.LoadBuffer(string_t<char>("a b c d"));
  Next(s);
  s.PushState();
  EXPECT_EQ(Next(s).text, "b");
  EXPECT_EQ(Next(s).text, "c");
  s.PopState();
  EXPECT_EQ(Next(s).text, "b");
  EXPECT_EQ(s.LastToken().text.Length(), 1);
  try {
    s.PopState();
    FAIL();
  } catch (const CLexScanner::class_exception& e) {
    EXPECT_STREQ(e.GetMessageText(), "Pop state frame without push.");
  }
}

TEST(Scanner, APushedPositionBeyondANewTextIsRefused) {
  RecordingScanner s(kWords);
  s.LoadBuffer(string_t<char>("abcdef ghi"));
  Next(s);
  // The frame holds position 6, behind abcdef, but the new text has 2 characters. The second
  // attempt shows that a refused pop keeps its frame; if it were dropped, the message would be the
  // one for a pop without push.
  s.PushState();
  CIndexedHashTable symbols;
  s.LoadBuffer(string_t<char>("ab"), &symbols);  // keeps the frame
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      s.PopState();
      FAIL();
    } catch (const CLexScanner::class_exception& e) {
      EXPECT_EQ(e.code, CLexScanner::kBadPosition);
      EXPECT_STREQ(e.GetMessageText(), "Out of input buffer while set position to value 6");
    }
  }
}

TEST(Scanner, PositionsOutsideTheTextAreRefused) {
  RecordingScanner s(kWords);
  s.LoadBuffer(string_t<char>("ab cd"));
  s.SetPos(3);
  EXPECT_EQ(Next(s).text, "cd");
  // The position just behind the last character, 5 here, is allowed; -1 and 6 are not, and a
  // refusal leaves the position where it was.
  s.SetPos(5);
  for (int32_t bad : {-1, 6}) {
    try {
      s.SetPos(bad);
      FAIL();
    } catch (const CLexScanner::class_exception& e) {
      EXPECT_EQ(e.code, CLexScanner::kBadPosition);
      EXPECT_EQ(e.first, bad);
    }
  }
  EXPECT_EQ(s.GetPos(), 5);
}

TEST(Scanner, LanguageTests) {
  // Check asks whether the text consists of whole tokens, CheckPrefix whether it could still grow
  // into such a text; single demands exactly one token. The empty text fails Check yet passes
  // CheckPrefix, and ab with a trailing blank is refused as the start of a single token.
  RecordingScanner s(kWords);
  struct Case {
    bool prefix;
    const char* text;
    bool single;
    bool result;
  } cases[] = {
      {false, "ab cd", false, true}, {false, "ab cd", true, false}, {false, "ab", true, true},
      {false, "", false, false},     {false, "ab?", false, false},  {false, "", true, false},
      {true, "a", true, true},       {true, "", false, true},       {true, "ab cd", false, true},
      {true, "ab?", false, false},   {true, "ab ", true, false},    {true, "?", true, false},
  };
  for (const Case& c : cases) {
    string_t<char> text(c.text);
    bool result = c.prefix ? s.CheckPrefix(text, c.single) : s.Check(text, c.single);
    EXPECT_EQ(result, c.result) << (c.prefix ? "prefix " : "check ") << c.text << " " << c.single;
    EXPECT_GE(s.GetPos(), 0);
  }
}

TEST(Scanner, ContinuePrefixAppendsForcedCharactersAndEnds) {
  struct Case {
    const char* expressions;
    const char* text;
    bool result;
    const char* extended;
  } cases[] = {
      {"[k]ey {| ID |}\n", "k", true, "key"},
      {"[k]ey {| ID |}\n", "x", false, "x"},
      {"[a]b* {| ID |}\n", "a", true, "a"},        // b leads back into the same state
      {"[x](yz)* {| ID |}\n", "x", true, "xy"},    // z would lead back to the state after x
      {"[a](bc|bd) {| ID |}\n", "a", true, "ab"},  // c or d: nothing more is forced
  };
  for (const Case& c : cases) {
    RecordingScanner s(c.expressions);
    string_t<char> text(c.text);
    // The text is extended in place as long as one character alone leads on: k gets e, then y. It
    // stops at a choice, as after ab with c or d, and before a move back to a state already seen,
    // which could otherwise repeat without end. A text that fits no rule is left as it was.
    EXPECT_EQ(s.ContinuePrefix(text), c.result) << c.expressions;
    EXPECT_STREQ(text.CStr(), c.extended) << c.expressions;
  }
}

TEST(Scanner, ConstantNamesBySize) {
  // WHILE and OTHER share the value 1, and the name defined first is given; a value without a name
  // gives a null pointer.
  RecordingScanner s(kWords, "enum { ID, WHILE }\n#define OTHER 1\n");
  EXPECT_STREQ(s.ConstName(1), "WHILE");
  EXPECT_EQ(s.ConstName(7), nullptr);
}

// A scanner of 3 states, 2 actions, the keyword if and the constants A, B.
const char* kImageSpec = "if {| A |}\n[a-z]+ {| A<lexeme, exact> |}\n[ ] {||}\n";
const char* kImageConstants = "enum { A, B }\n";

std::vector<unsigned char> ImageOf(CLexScanner& s) {
  // GetImageSize comes first, as it also builds the states a lazy scanner still lacks; the cursor
  // check shows that size and writing agree.
  std::vector<unsigned char> image(s.GetImageSize());
  unsigned char* cursor = image.data();
  s.WriteImage(cursor);
  EXPECT_EQ(cursor, image.data() + image.size());
  return image;
}

TEST(ScannerImage, SizeAndLayout) {
  RecordingScanner s(kImageSpec, kImageConstants, true);
  ASSERT_EQ(s.Size(), 3);
  // A state takes 520 bytes: a 4-byte transition count, 256 transitions of 2 bytes and a 4-byte
  // rule. So the states end at 4 + 3 * 520 = 1564; then come 4 + 2 * 8 bytes for the actions, 4 +
  // 14 for the keyword if (length, text and 8 more bytes) and 4 + 2 * 9 for the constants, 1624 in
  // all.
  EXPECT_EQ(s.GetImageSize(), 1624);
  std::vector<unsigned char> image = ImageOf(s);
  ASSERT_EQ(image.size(), 1624u);
  const unsigned char* p = image.data();
  EXPECT_EQ(p[0], 3);                       // states
  EXPECT_EQ(p[4], 0);                       // 256 transitions, little-endian
  EXPECT_EQ(p[5], 1);
  EXPECT_EQ(p[1564], 2);                    // actions
  EXPECT_EQ(p[1584], 1);                    // one keyword
  EXPECT_EQ(std::string(p + 1592, p + 1594), "if");
  EXPECT_EQ(p[1602], 2);                    // constants
  EXPECT_EQ(std::string(p + 1614, p + 1615), "A");
  EXPECT_EQ(std::string(p + 1623, p + 1624), "B");
}

TEST(ScannerImage, AReadImageScansLikeTheOriginal) {
  RecordingScanner original(kImageSpec, kImageConstants, false);  // lazily built
  std::vector<unsigned char> image = ImageOf(original);
  CLexScanner copy;
  const unsigned char* cursor = image.data();
  copy.ReadImage(cursor, image.data() + image.size());
  EXPECT_EQ(cursor, image.data() + image.size());
  EXPECT_EQ(copy.Dfa().Status(), CDFA::kComplete);
  EXPECT_EQ(copy.Size(), original.Size());
  EXPECT_STREQ(copy.ConstName(1), "B");
  for (const char* text : {"if x iff", "a  b?", "", "if"}) {
    std::string endOriginal, endCopy;
    std::vector<Tok> a = Tokens(original, text, &endOriginal);
    std::vector<Tok> b = Tokens(copy, text, &endCopy);
    EXPECT_EQ(a, b) << text;
    EXPECT_EQ(endOriginal, endCopy) << text;
  }
  EXPECT_EQ(Tokens(copy, "if x")[0], (Tok{0, RE_CONSTANT | RE_EMPTY, ""}));
  EXPECT_EQ(ImageOf(copy), image);
}

TEST(ScannerImage, ALazyScannerWritesEveryReachableState) {
  RecordingScanner lazy("[a]bcd {| A |}\n", kImageConstants, false);
  int32_t before = lazy.Size();
  std::vector<unsigned char> image = ImageOf(lazy);
  EXPECT_GT(lazy.Size(), before);
  // The start and one state for each of a, b, c and d make 5. The bytes equal those of a full
  // build, so states built late get the same numbers.
  EXPECT_EQ(image[0], 5);
  RecordingScanner full("[a]bcd {| A |}\n", kImageConstants, true);
  EXPECT_EQ(ImageOf(full), image);
}

TEST(ScannerImage, LongNamesTravelWhole) {
  std::string name(600, 'N');
  RecordingScanner s(kWords, "#define " + name + " 0\n#define ID 1\n", true);
  std::vector<unsigned char> image = ImageOf(s);
  CLexScanner copy;
  const unsigned char* cursor = image.data();
  copy.ReadImage(cursor, image.data() + image.size());
  EXPECT_EQ(copy.ConstName(0), name);
}

TEST(ScannerImage, AnEmptyScannerHasNoImage) {
  CLexScanner empty;
  try {
    empty.GetImageSize();
    FAIL();
  } catch (const CLexScanner::class_exception& e) {
    EXPECT_STREQ(e.GetMessageText(), "Try serialize empty lexical scanner.");
  }
  unsigned char byte = 0;
  unsigned char* cursor = &byte;
  EXPECT_THROW(empty.WriteImage(cursor), CLexScanner::class_exception);
}

// The message of reading an image into a fresh scanner, which must stay
// empty when the image is refused.
std::string ReadFailure(const std::vector<unsigned char>& image, size_t length) {
  CLexScanner s;
  // A copy of exactly the given length, so that a read past it is caught.
  std::vector<unsigned char> bytes(image.begin(), image.begin() + length);
  const unsigned char* cursor = bytes.data();
  try {
    s.ReadImage(cursor, bytes.data() + bytes.size());
  } catch (const exception_base& e) {
    // Checked inside the handler, so it covers refused images: nothing of a half-read image may
    // stay in the scanner.
    EXPECT_EQ(s.Dfa().Status(), CDFA::kEmpty);
    EXPECT_EQ(s.Size(), 0);
    return e.GetMessageText();
  }
  return "(accepted)";
}

void Put32(std::vector<unsigned char>& image, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) image[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

TEST(ScannerImage, EveryShortenedImageIsRefused) {
  RecordingScanner s(kImageSpec, kImageConstants, true);
  std::vector<unsigned char> image = ImageOf(s);
  for (size_t length = 0; length < image.size(); ++length) {
    EXPECT_EQ(ReadFailure(image, length), "Wrong data for unserialize.") << length;
  }
  EXPECT_EQ(ReadFailure(image, image.size()), "(accepted)");
}

// With 3 states, target 3 is the first missing one; with 2 actions, rule 2 is, while -1 stays
// allowed for a state that accepts nothing. The entry for a in state 0 lies at 8 + 2 * 97 = 202.
TEST(ScannerImage, DamagedFieldsAreRefused) {
  RecordingScanner s(kImageSpec, kImageConstants, true);
  const std::vector<unsigned char> good = ImageOf(s);
  // Offsets in the image of kImageSpec (see SizeAndLayout).
  struct Case {
    const char* damage;
    size_t at;
    // Huge counts probe the size arithmetic: 0x20000000 actions of 8 bytes make 2^32, which wraps
    // to 0 in 32 bits, so a check done in that width would let the count pass.
    uint32_t value;
    bool word;  // a 32-bit field, else a 16-bit one
    const char* message;
  } cases[] = {
      {"no states", 0, 0, true, "Wrong data for unserialize."},
      {"more states than bytes", 0, 4, true, "Wrong data for unserialize."},
      {"a huge state count", 0, 0xFFFFFFFF, true, "Wrong data for unserialize."},
      {"a short transition row", 4, 255, true, "Wrong data for unserialize."},
      {"a long transition row", 4, 257, true, "Wrong data for unserialize."},
      {"a transition to state 3", 8 + 2 * 'a', 3, false, "Wrong data for unserialize."},
      {"a transition to state 0xFFFE", 8 + 2 * 'a', 0xFFFE, false, "Wrong data for unserialize."},
      {"a rule without action", 520, 2, true, "Wrong data for unserialize."},
      {"a rule below -1", 520, 0xFFFFFFFE, true, "Wrong data for unserialize."},
      {"a huge action count", 1564, 0x20000000, true, "Wrong data for unserialize."},
      {"a huge keyword count", 1584, 0x10000000, true, "Wrong data for unserialize."},
      {"a key past the end", 1588, 0xFFFFFFF0, true, "Wrong data for unserialize."},
      {"a constant count too high", 1602, 3, true, "Wrong data for unserialize."},
      {"a name past the end", 1610, 600, true, "Wrong data for unserialize."},
      {"a repeated constant", 1623, 'A', false, "Symbol redefinition : A"},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> image = good;
    if (c.word) {
      Put32(image, c.at, c.value);
    } else if (c.at == 1623) {
      // 1623 is the last byte of the image, so just one byte may be written; turning B into A
      // gives the same name twice.
      image[c.at] = static_cast<unsigned char>(c.value);
    } else {
      image[c.at] = static_cast<unsigned char>(c.value);
      image[c.at + 1] = static_cast<unsigned char>(c.value >> 8);
    }
    EXPECT_EQ(ReadFailure(image, image.size()), c.message) << c.damage;
  }
}

TEST(ScannerImage, ARepeatedKeywordIsRefused) {
  RecordingScanner s("if {| A |}\nof {| B |}\n[a-z]+ {| A<lexeme, exact> |}\n", kImageConstants, true);
  std::vector<unsigned char> image = ImageOf(s);
  // Skips the state count and states, the action count and one 8-byte action, the keyword count,
  // the 14 bytes of if and the length of the second key. Keywords keep their actions in their own
  // entries, so three rules leave one entry in the action table.
  size_t second = 4 + 520 * s.Size() + 4 + 8 + 4 + 14 + 4;
  ASSERT_EQ(image[second], 'o');
  image[second] = 'i';
  image[second + 1] = 'f';
  EXPECT_EQ(ReadFailure(image, image.size()), "Symbol redefinition : if");
}

}  // namespace
