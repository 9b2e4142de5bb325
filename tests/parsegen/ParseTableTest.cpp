// The parser image: its exact bytes, reading it back, lazily built parsers,
// and images that are cut short or carry numbers the parser cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestSupport.h"

namespace {

// Pins the byte image of CShiftReduce against one hand-laid array, kSmallestImage, which the tests
// compare with, patch or cut at fixed offsets. ImageOf asks for the size and then writes; ReadInto
// hands over a cursor and an end and reports how much was consumed. A refused image has to leave
// the parser as it was, so failure tests look at the parser after the exception too. The offsets
// used here hold for this array alone, so a change of the format means changing both.
typedef std::vector<unsigned char> Bytes;

// ImageSize() comes first: it fixes the buffer and, on a lazily built parser, completes the
// automaton. WriteImage moves the cursor, so stopping anywhere but at the end shows that size and
// writing disagree.
Bytes ImageOf(CShiftReduce& parser) {
  Bytes bytes(parser.ImageSize());
  unsigned char* cursor = bytes.data();
  parser.WriteImage(cursor);
  EXPECT_EQ(cursor, bytes.data() + bytes.size());
  return bytes;
}

// Reads an image into the parser; answers where the cursor stopped.
size_t ReadInto(CShiftReduce& parser, const Bytes& bytes) {
  const unsigned char* cursor = bytes.data();
  parser.ReadImage(cursor, bytes.data() + bytes.size());
  return static_cast<size_t>(cursor - bytes.data());
}

// A scanner whose only token name is A, code 5.
struct SingleToken {
  CLexScanner scanner;
  CShiftReduce parser;
  SingleToken() {
    scanner.Dfa().Build(Text("enum { A = 5 }\n%%\n[A] {| A |}\n%%\n"), true);
    parser.Construct(Text("%%\nS : A {| |}\n%%\n"), scanner, false, true);
  }
};

// Numbers are little-endian. Byte 0 holds the state count 3; the states lie at 4, 20 and 32, each
// a goto count with (symbol, state) pairs and an action count with (symbol, action) pairs of
// 16-bit numbers. In state 0, FF FF 02 00 is the goto (-1, 2) and 05 00 01 00 shifts A into state
// 1. At 44 stand the record count 2 and records of 18 and 19 bytes; at 85 the constant count, then
// value 5, name length 1 and the letter A.
const Bytes kSmallestImage = {
    0x03, 0x00, 0x00, 0x00,                                                  //
    0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00,  //
    0x05, 0x00, 0x01, 0x00,                                                  //
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0xFE, 0xFF,  //
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80,  //
    0x02, 0x00, 0x00, 0x00,                                                  //
    0x01, 0x00, 0x00, 0x00, 0x01, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                      //
    0x08, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,                                //
    0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x41,
};

TEST(ParseTableImage, TheImageOfTheSmallestParser) {
  SingleToken t;
  EXPECT_EQ(t.parser.ImageSize(), 98u);
  EXPECT_EQ(ImageOf(t.parser), kSmallestImage);
}

TEST(ParseTableImage, ReadingBackGivesTheSameParserWithoutGrammar) {
  Bytes padded = kSmallestImage;
  padded.push_back(0xEE);  // what follows the image is not read
  CShiftReduce parser;
  EXPECT_EQ(ReadInto(parser, padded), kSmallestImage.size());
  EXPECT_EQ(parser.GetMode(), CShiftReduce::kComplete);
  EXPECT_EQ(ImageOf(parser), kSmallestImage);
  EXPECT_EQ(parser.StateStack().Length(), 1);  // reset
  // The image carries action records but no productions or nonterminal names, so -1 has an empty
  // name while 5 finds A among the constants.
  EXPECT_EQ(parser.Grammar().ProductionCount(), 0);
  EXPECT_EQ(parser.Actions().Length(), 2);
  EXPECT_STREQ(parser.SymbolName(-1), "");
  EXPECT_STREQ(parser.SymbolName(5), "A");
}

TEST(ParseTableImage, NeverConstructedParsersHaveNoImage) {
  CShiftReduce parser;
  for (int write = 0; write < 2; ++write) {
    std::string message = MessageOf([&] {
      if (write) {
        unsigned char buffer[8];
        unsigned char* cursor = buffer;
        parser.WriteImage(cursor);
      } else {
        parser.ImageSize();
      }
    });
    EXPECT_EQ(message, "Try serialize empty lexical scanner.");
  }
}

TEST(ParseTableImage, ALazyParserIsCompletedKeepingItsNumbers) {
  Terminals t;
  t.Name("NUMBER", 10).Keyword("+", 20).Keyword("*", 21).Keyword("(", 22).Keyword(")", 23);
  const char* text =
      "%%\nsum : sum '+' product | product {| ( 1 ) |}\nproduct : product '*' atom | atom {| ( 1 ) |}\n"
      "atom : NUMBER | '(' sum ')' {| ( 1 ) |}\n%%\n";
  CShiftReduce lazy;
  lazy.Construct(Text(text), t.names, &t.exact, false);
  // A parse visits part of the automaton: ( NUMBER ).
  lazy.Reset();
  CLexToken token;
  int32_t codes[] = {22, 10, 23};
  for (int32_t code : codes) {
    token.id = code;
    // A result of 0 leaves the token to be offered again: before ) is taken, NUMBER is reduced to
    // atom, product and sum.
    while (lazy.Step(token, 0) == 0) {
    }
  }
  int32_t before = lazy.StateCount();
  std::vector<std::vector<uint32_t>> items;
  // The item sets are kept by state number, so the later comparison shows that completing the
  // automaton leaves the existing states in place.
  for (int32_t s = 0; s < before; ++s) {
    item_set set(64);
    lazy.Table().GetStateItems(s, set);
    items.emplace_back(set.Data(), set.Data() + set.Length());
  }

  // Asking for the size builds the states that parsing has not reached; the mode, count and built
  // checks below depend on this call.
  uint32_t size = lazy.ImageSize();
  EXPECT_EQ(lazy.GetMode(), CShiftReduce::kComplete);
  CShiftReduce full;
  full.Construct(Text(text), t.names, &t.exact, true);
  EXPECT_EQ(lazy.StateCount(), full.StateCount());
  EXPECT_EQ(size, full.ImageSize());
  for (int32_t s = 0; s < lazy.StateCount(); ++s) EXPECT_TRUE(lazy.Table().State(s).built);
  for (int32_t s = 0; s < before; ++s) {
    item_set set(64);
    lazy.Table().GetStateItems(s, set);
    EXPECT_EQ(std::vector<uint32_t>(set.Data(), set.Data() + set.Length()), items[s]) << "state " << s;
  }
}

TEST(ParseTableImage, AParserWithoutConstants) {
  Terminals t;
  t.Keyword("x", 1);
  CShiftReduce parser;
  parser.Construct(Text("%%\nS : 'x' {| |}\n%%\n"), t.names, &t.exact, true);
  Bytes image = ImageOf(parser);
  ASSERT_GE(image.size(), 4u);
  EXPECT_EQ(Bytes(image.end() - 4, image.end()), (Bytes{0, 0, 0, 0}));
  CShiftReduce back;
  ReadInto(back, image);
  EXPECT_EQ(back.Constants().ItemCount(), 0);
  EXPECT_EQ(ImageOf(back), image);
}

// Stores the lowest byte first, as the image does: 1000 becomes E8 03 00 00. Existing bytes are
// overwritten, so at + 4 must not exceed the size.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}

TEST(ParseTableImage, ASecondGotoForANonterminalIsSkipped) {
  // State 0 with the gotos (-1, 2) and then (-1, 1).
  Bytes image(kSmallestImage.begin(), kSmallestImage.begin() + 12);
  // The first 12 bytes end just after the goto (-1, 2). With the count raised to 2 and (-1, 1) put
  // behind it, the rest stays readable; the first pair wins and one is stored.
  Put32(image, 4, 2);
  Bytes second = {0xFF, 0xFF, 0x01, 0x00};
  image.insert(image.end(), second.begin(), second.end());
  image.insert(image.end(), kSmallestImage.begin() + 12, kSmallestImage.end());
  CShiftReduce parser;
  ReadInto(parser, image);
  EXPECT_EQ(parser.Table().State(0).GetGoto(-1), 2);
  EXPECT_EQ(parser.Table().State(0).gotos.Length(), 1);
}

struct Damage {
  const char* what;
  size_t at;
  int width;  // 1, 2 or 4 bytes
  uint32_t value;
};

// References just miss their range: with states 0 to 2, target 3 is refused; -2 names an existing
// record, while 0xFFFD, which is -3, would need a third. Leaves count from 1, so for a right side
// of one symbol both 0 and 2 are out.
const Damage kDamages[] = {
    {"no state", 0, 4, 0},
    {"more states than the image holds", 0, 4, 4},
    {"a negative state count", 0, 4, 0xFFFFFFFF},
    {"a state count beyond 16 bits", 0, 4, 0x7FFFFFFF},
    {"more gotos than the image holds", 4, 4, 1000},
    {"a negative goto count", 4, 4, 0x80000000},
    {"a goto into a missing state", 10, 2, 3},
    {"a shift into a missing state", 18, 2, 3},
    {"the action 0", 18, 2, 0},
    {"a negative action count", 24, 4, 0xFFFFFFFE},
    {"a reduce by a missing production", 30, 2, 0xFFFD},
    {"no record", 44, 4, 0},
    {"more records than the image holds", 44, 4, 3},
    {"a negative record count", 44, 4, 0xFFFFFFFF},
    {"a terminal as left side", 70, 2, 1},
    {"a right side longer than any", 72, 4, 64},
    {"more leaves than the image holds", 80, 4, 1000},
    {"a leaf beyond the right side", 84, 1, 2},
    {"the leaf 0", 84, 1, 0},
    {"more constants than the image holds", 85, 4, 2},
    {"a name longer than the image", 93, 4, 2},
};

class DamagedImage : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedImage, IsRefusedAndChangesNothing) {
  const Damage& d = GetParam();
  Bytes image = kSmallestImage;
  if (d.width == 4) Put32(image, d.at, d.value);
  if (d.width == 2) Put16(image, d.at, static_cast<uint16_t>(d.value));
  if (d.width == 1) image[d.at] = static_cast<unsigned char>(d.value);

  CShiftReduce fresh;
  EXPECT_EQ(MessageOf([&] { ReadInto(fresh, image); }), "Wrong data for unserialize.");
  EXPECT_EQ(fresh.GetMode(), CShiftReduce::kNotConstructed);
  EXPECT_EQ(fresh.StateCount(), 0);

  // A parser already in use must still write its old image after the failure, so ReadImage may
  // replace nothing before the whole input has been checked.
  SingleToken built;
  EXPECT_THROW(ReadInto(built.parser, image), exception_base);
  EXPECT_EQ(ImageOf(built.parser), kSmallestImage);
}

// The row index names the test, as GoogleTest allows only letters, digits and underscores there
// and the texts in what contain spaces.
INSTANTIATE_TEST_SUITE_P(Table, DamagedImage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return "at" + std::to_string(info.index); });

TEST(ParseTableImage, EveryShortenedImageIsRefused) {
  for (size_t n = 0; n < kSmallestImage.size(); ++n) {
    Bytes cut(kSmallestImage.begin(), kSmallestImage.begin() + n);
    CShiftReduce parser;
    const unsigned char* cursor = cut.data();
    EXPECT_THROW(parser.ReadImage(cursor, cut.data() + n), exception_base) << n << " bytes";
    EXPECT_EQ(parser.GetMode(), CShiftReduce::kNotConstructed);
  }
}

TEST(ParseTableImage, AChangedConstantValueIsStillAnImage) {
  Bytes image = kSmallestImage;
  // Offset 89 is the value of A. The action in state 0 still names symbol 5, and the reader
  // accepts the difference.
  Put32(image, 89, 6);
  CShiftReduce parser;
  ReadInto(parser, image);
  EXPECT_EQ(parser.Constants().Value("A"), 6);
}

TEST(ParseTableImage, ANameTwiceIsARedefinition) {
  Bytes image = kSmallestImage;
  // A second constant with value 7 and the name A follows the first. The layout is sound, so the
  // redefinition is reported instead of wrong data.
  Put32(image, 85, 2);
  Bytes again = {0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x41};
  image.insert(image.end(), again.begin(), again.end());
  CShiftReduce parser;
  EXPECT_EQ(MessageOf([&] { ReadInto(parser, image); }), "Symbol redefinition : A");
  EXPECT_EQ(parser.GetMode(), CShiftReduce::kNotConstructed);
}

// The real grammar: its image reads back into a parser that writes the same
// image, and every shortened image of it is refused.
TEST(ParseTableImage, TheRealGrammarSurvivesItsImage) {
  CLexScanner scanner;
  scanner.Dfa().Build(Text(ReadFile(DataPath("clike.lex"))), true);
  CShiftReduce parser;
  parser.Construct(Text(ReadFile(DataPath("clike.grammar"))), scanner, true, true);
  Bytes image = ImageOf(parser);

  CShiftReduce back;
  EXPECT_EQ(ReadInto(back, image), image.size());
  EXPECT_EQ(back.StateCount(), parser.StateCount());
  EXPECT_EQ(ImageOf(back), image);

  // The step keeps the number of tried lengths at 300 or below: an image of 30000 bytes is cut
  // every 101 bytes. Only the end pointer moves; the full bytes stay behind it.
  for (size_t n = 0; n < image.size(); n += 1 + image.size() / 300) {
    CShiftReduce cut;
    const unsigned char* cursor = image.data();
    EXPECT_THROW(cut.ReadImage(cursor, image.data() + n), exception_base) << n << " bytes";
  }
}

}  // namespace
