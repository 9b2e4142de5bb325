// The grammar reader: productions, nonterminal codes, reduction records and
// lines of grammar texts, and every reading error with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GrammarTokenizer.h"
#include "LexSpecTokenizers.h"
#include "ParserTestSupport.h"
#include "SLexScanner.h"

namespace {

// NUMBER, ID and KEY are token names; the keywords are exact-match texts.
Terminals& ExampleTerminals() {
  static Terminals t;
  // The table is static and shared by the tests that call this. It is filled on the first call,
  // and the item count keeps later calls from entering the same names again.
  if (t.names.ItemCount() == 0) {
    t.Name("NUMBER", 10).Name("ID", 11).Name("KEY", 12);
    t.Keyword("+", 20).Keyword("*", 21).Keyword("(", 22).Keyword(")", 23).Keyword("while", 24);
  }
  return t;
}

const char kExample[] =
    "// node codes\n"
    "enum { ADD = 1, MUL }\n"
    "%%\n"
    "sum     : sum '+' product {| ADD ( 1, 3 ) |}\n"
    "sum     : product {| |}\n"
    "product : product '*' atom | product '*' '*' atom {| MUL |}\n"
    "product : atom {| |}\n"
    "atom    : NUMBER {| |}\n"
    "atom    : '(' sum ')' {| ( 2 ) |}\n"
    "args    : sum? {| |}\n"
    "%%\n";

TEST(GrammarReader, TheSmallExample) {
  ReadGrammar r(kExample, ExampleTerminals());
  const CGramSet& g = r.grammar;

  ASSERT_EQ(g.NonterminalCount(), 5);
  const char* names[] = {"sum", "product", "atom", "args", "sum?"};
  for (int k = 0; k < 5; ++k) EXPECT_STREQ(g.NonterminalName(-(k + 1)), names[k]);
  EXPECT_EQ(r.constants.Value("ADD"), 1);
  // MUL has no value of its own, so it continues from ADD = 1.
  EXPECT_EQ(r.constants.Value("MUL"), 2);

  // In right, terminals are their codes and nonterminals are negative codes. leaves holds
  // positions in the right side, counted from 1.
  struct Production {
    std::vector<int> right;
    uint32_t kind;
    int left;
    uint32_t code;
    std::vector<int> leaves;
    int line;
  };
  const Production expected[] = {
      {{-1}, PA_START, kAugmentedStart, 0, {}, 4},
      {{-1, 20, -2}, PA_NODE | PA_LEAVES, -1, 1, {1, 3}, 4},
      {{-2}, PA_LEAVES, -1, 0, {1}, 5},
      {{-2, 21, -3}, PA_NODE | PA_LEAVES, -2, 2, {1, 2, 3}, 6},
      {{-2, 21, 21, -3}, PA_NODE | PA_LEAVES, -2, 2, {1, 2, 3, 4}, 6},
      {{-3}, PA_LEAVES, -2, 0, {1}, 7},
      {{10}, PA_LEAVES, -3, 0, {1}, 8},
      {{22, -1, 23}, PA_LEAVES, -3, 0, {2}, 9},
      {{-5}, PA_LEAVES, -4, 0, {1}, 10},
      {{-1}, PA_LEAVES, -5, 0, {1}, CGramSet::kOptionalLine},
      {{}, PA_LEAVES, -5, 0, {}, CGramSet::kOptionalEmptyLine},
  };
  // One start production, eight written alternatives and two for sum? make 11. This is an ASSERT
  // because the loop below indexes both tables up to that count.
  ASSERT_EQ(g.ProductionCount(), 11);
  ASSERT_EQ(r.actions.Length(), 11);
  for (int p = 0; p < 11; ++p) {
    SCOPED_TRACE("production " + std::to_string(p));
    const Production& e = expected[p];
    const prod_action& a = r.actions.At(p);
    EXPECT_EQ(r.RightSide(p), e.right);
    EXPECT_EQ(a.kind, e.kind);
    EXPECT_EQ(a.left, e.left);
    EXPECT_EQ(a.length, e.right.size());
    EXPECT_EQ(a.code, e.code);
    EXPECT_EQ(r.Leaves(p), e.leaves);
    EXPECT_EQ(g.Line(p), e.line);
  }
  // The productions of each left side, in reading order.
  EXPECT_EQ(std::vector<int>(g.Link(-1).productions.Data(), g.Link(-1).productions.Data() + 2),
            (std::vector<int>{1, 2}));
  // Productions 9 and 10, the present and the empty form of sum?, are both linked to its code.
  EXPECT_EQ(g.Link(-5).productions.Length(), 2);
}

// Numbering starts at 0 in an enum and goes on from the last given value, so B = 5 makes C 6 and D
// = 7 makes E 8. The second enum is spread over many lines to show that line feeds between its
// tokens do not matter, and X shows a hexadecimal value.
TEST(GrammarReader, Constants) {
  ReadGrammar r(
      "enum { A, B = 5, C }\n"
      "#define X 0x10\n"
      "enum\n{\n  D\n  =\n  7\n  ,\n  E\n}\n"
      "%%\n%%\n",
      ExampleTerminals());
  const char* names[] = {"A", "B", "C", "X", "D", "E"};
  const int values[] = {0, 5, 6, 16, 7, 8};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.constants.Value(names[i]), values[i]) << names[i];
  // An empty rule section leaves no production.
  EXPECT_EQ(r.grammar.ProductionCount(), 0);
}

// Without a node code or a list, the leaf is worked out for each alternative separately, even when
// several share one action block. A single symbol is the leaf itself, an empty right side has
// none, and a longer one takes its one nonterminal. In KEY value that is position 2. Index 0 is
// skipped here because it is the start production.
TEST(GrammarReader, DefaultLeavesOfActionBlocksWithoutList) {
  ReadGrammar r(
      "%%\n"
      "pair : KEY value {| |}\n"
      "list : list ID | {| |}\n"
      "value : NUMBER {| |}\n"
      "%%\n",
      ExampleTerminals());
  EXPECT_EQ(r.Leaves(1), (std::vector<int>{2}));  // the one nonterminal of KEY value
  EXPECT_EQ(r.Leaves(2), (std::vector<int>{1}));  // list ID
  EXPECT_EQ(r.Leaves(3), (std::vector<int>{}));   // the empty alternative
  EXPECT_EQ(r.Leaves(4), (std::vector<int>{1}));  // NUMBER alone
}

// The second b? adds nothing, so there are 1 + 2 + 2 * 2 = 7 productions. A use of b? gives a code
// to "b?" but not to "b": a is -1, b? is -2, NUMBER? is -3, and b gets -4 when its own rule is
// read on the next line.
TEST(GrammarReader, OptionalNamesExpandOnceAfterAllRulesInOrderOfFirstUse) {
  ReadGrammar r(
      "%%\n"
      "a : b? NUMBER? b? {| ( 1 ) |}\n"
      "b : ID {| |}\n"
      "%%\n",
      ExampleTerminals());
  // 0, a, b, then b? -> b, b? -> empty, NUMBER? -> NUMBER, NUMBER? -> empty.
  ASSERT_EQ(r.grammar.ProductionCount(), 7);
  EXPECT_STREQ(r.grammar.NonterminalName(-2), "b?");
  EXPECT_STREQ(r.grammar.NonterminalName(-3), "NUMBER?");
  EXPECT_STREQ(r.grammar.NonterminalName(-4), "b");
  // Production 3 is b? -> b, so it holds the later code -4.
  EXPECT_EQ(r.RightSide(3), (std::vector<int>{-4}));
  EXPECT_EQ(r.RightSide(4), (std::vector<int>{}));
  EXPECT_EQ(r.RightSide(5), (std::vector<int>{10}));
  EXPECT_EQ(r.actions.At(5).left, -3);
}

TEST(GrammarReader, ExactKeywordsComeFirstAndNeedTheTable) {
  ReadGrammar r("%%\nloop : while '(' NUMBER ')' {| |}\n%%\n", ExampleTerminals());
  // The bare word while is found among the exact keywords and becomes terminal 24, not a new
  // nonterminal. Quoted literals are looked up in the same way.
  EXPECT_EQ(r.RightSide(1), (std::vector<int>{24, 22, 10, 23}));

  // With false as the last argument the quoted '+' cannot be resolved, and the reader reports a
  // rule syntax error that carries the text of the whole rule line.
  CGramSet::class_exception e = CaughtAs<CGramSet::class_exception>(
      [] { ReadGrammar("%%\nloop : NUMBER '+' NUMBER {| |}\n%%\n", ExampleTerminals(), false); });
  EXPECT_EQ(e.code, CGramSet::kRuleSyntax);
  EXPECT_EQ(e.line, 2);
  EXPECT_STREQ(e.text, "loop : NUMBER '+' NUMBER {| |}");
}

TEST(GrammarReader, RightSidesUpTo63Symbols) {
  std::string right;
  for (int i = 0; i < 63; ++i) right += " NUMBER";
  ReadGrammar ok("%%\na :" + right + " {| |}\n%%\n", ExampleTerminals());
  EXPECT_EQ(ok.grammar.Production(1).Length(), 63);

  CGramSet::class_exception e = CaughtAs<CGramSet::class_exception>(
      [&] { ReadGrammar("%%\na :" + right + "\n NUMBER {| |}\n%%\n", ExampleTerminals()); });
  EXPECT_EQ(e.code, CGramSet::kTooLong);
  EXPECT_EQ(e.line, 3);
  // Messages are compared character by character, so a change to the reader's wording has to be
  // made here as well.
  EXPECT_STREQ(e.GetMessageText(), "Grammar expression greter then 63 symbols in line 3 : ''.");
}

// The added start production counts towards the limit: 1022 alternatives give 1023 productions,
// and one more alternative goes over it.
TEST(GrammarReader, AtMost1023Productions) {
  auto grammar = [](int alternatives) {
    std::string text = "%%\na : NUMBER";
    // Counting starts at 1 because the text already holds the first alternative.
    for (int i = 1; i < alternatives; ++i) text += " | NUMBER";
    return text + " {| |}\n%%\n";
  };
  ReadGrammar ok(grammar(1022), ExampleTerminals());
  EXPECT_EQ(ok.grammar.ProductionCount(), 1023);

  CGramSet::class_exception e =
      CaughtAs<CGramSet::class_exception>([&] { ReadGrammar(grammar(1023), ExampleTerminals()); });
  EXPECT_EQ(e.code, CGramSet::kTooManyProductions);
  EXPECT_STREQ(e.GetMessageText(), "Number grammar expressions greter then 1023.");
}

TEST(GrammarReader, AtMost32766Nonterminals) {
  // Names used on right sides only: 32766 of them are codes, the next one
  // is not.
  std::string text = "%%\n";
  int made = 0;
  // Names are spread over rules of at most 63 symbols so that the limit on right sides is not hit
  // first. 32767 names need 520 full rules and one of 7, which also stays well below 1023
  // productions. Each action names its leaf, since a right side with several nonterminals has no
  // default.
  while (made < 32767) {
    text += "r" + std::to_string(made) + " :";
    for (int i = 0; i < 63 && made < 32767; ++i) text += " n" + std::to_string(made++);
    text += " {| ( 1 ) |}\n";
  }
  text += "%%\n";
  CGramSet::class_exception e = CaughtAs<CGramSet::class_exception>([&] { ReadGrammar(text, ExampleTerminals()); });
  EXPECT_EQ(e.code, CGramSet::kTooManyNonterminals);
  // The text has 523 lines, so the number in this field is not a line of the text.
  EXPECT_EQ(e.line, 32767);
  EXPECT_STREQ(e.GetMessageText(), "To much nonterminals: line 32767 : ''.");
}

struct ReadingError {
  const char* text;
  int code;
  int line;
};

// Each row of kReadingErrors becomes a test of its own, so one failing text does not hide the
// others.
class GrammarReadingError : public ::testing::TestWithParam<ReadingError> {};

TEST_P(GrammarReadingError, CodeAndLine) {
  const ReadingError& c = GetParam();
  CGramSet::class_exception e = CaughtAs<CGramSet::class_exception>([&] { ReadGrammar(c.text, ExampleTerminals()); });
  EXPECT_EQ(e.code, c.code);
  EXPECT_EQ(e.line, c.line);
}

const ReadingError kReadingErrors[] = {
    // Constants section.
    {"a : NUMBER {| |}\n%%\n", CGramSet::kConstantsSyntax, 1},
    {"enum { A, }\n%%\n%%\n", CGramSet::kEnumDefinition, 1},
    {"enum { A = B }\n%%\n%%\n", CGramSet::kEnumDefinition, 1},
    {"enum { A B }\n%%\n%%\n", CGramSet::kEnumDefinition, 1},
    {"enum A\n%%\n%%\n", CGramSet::kEnumDefinition, 1},
    {"#define X\n%%\n%%\n", CGramSet::kConstantDefinition, 2},
    {"#define X Y\n%%\n%%\n", CGramSet::kConstantDefinition, 1},
    {"#define X 1 2\n%%\n%%\n", CGramSet::kConstantDefinition, 1},
    {"\n\n#include X\n%%\n%%\n", CGramSet::kConstantsSyntax, 3},
    // Rule heads and alternatives.
    {"%%\n: a {| |}\n%%\n", CGramSet::kNotNonterminal, 2},
    {"%%\na NUMBER {| |}\n%%\n", CGramSet::kRuleSyntax, 2},
    {"%%\na : NUMBER\n%%\n", CGramSet::kRuleSyntax, 3},
    {"%%\na : NUMBER 12 {| |}\n%%\n", CGramSet::kRuleSyntax, 2},
    {"%%\na : NUMBER 0x12 {| |}\n%%\n", CGramSet::kRuleSyntax, 2},
    {"%%\na : expr+term {| |}\n%%\n", CGramSet::kRuleSyntax, 2},
    {"%%\na : NUMBER\nb : NUMBER {| |}\n%%\n", CGramSet::kActionLost, 3},
    // Action blocks.
    {"%%\na : NUMBER {| ( 1 2 ) |}\n%%\n", CGramSet::kActionSyntax, 2},
    {"%%\na : NUMBER {| ( 0x1 ) |}\n%%\n", CGramSet::kActionSyntax, 2},
    {"%%\na : NUMBER {| ( 1 ) NUMBER |}\n%%\n", CGramSet::kActionSyntax, 2},
    {"enum { N }\n%%\na : NUMBER {| N N |}\n%%\n", CGramSet::kActionSyntax, 3},
    {"%%\na : NUMBER {| ( |}\n%%\n", CGramSet::kActionSyntax, 2},
    {"%%\na : NUMBER {| , |}\n%%\n", CGramSet::kActionSyntax, 2},
    // Checks after reading.
    {"%%\na : NUMBER {| ( 0 ) |}\n%%\n", CGramSet::kLeafRange, 2},
    {"%%\na : NUMBER {| ( 2 ) |}\n%%\n", CGramSet::kLeafRange, 2},
    {"%%\natom : NUMBER |\n '(' atom ')' {| ( 2 ) |}\n%%\n", CGramSet::kLeafRange, 2},
    {"%%\na : NUMBER {| ( 200 ) |}\n%%\n", CGramSet::kLeafRange, 2},
    {"%%\npair : left right {| |}\nleft : ID {| |}\nright : ID {| |}\n%%\n", CGramSet::kAmbiguousLeaf, 2},
    {"%%\na : NUMBER {| |}\n\nb : c ID {| |}\n%%\n", CGramSet::kUndefinedNonterminal, 4},
    {"%%\na : c? {| |}\n%%\n", CGramSet::kUndefinedNonterminal, CGramSet::kOptionalLine},
    // Terminals whose codes are not terminal codes.
    {"#define BIG 32767\n%%\na : BIG {| |}\n%%\n", CGramSet::kValueRange, 0},
    {"#define BIG 40000\n%%\na : BIG {| |}\n%%\n", CGramSet::kValueRange, 0},
    {"#define NEG 0xFFFFFFFF\n%%\na : NEG {| |}\n%%\n", CGramSet::kValueRange, 0},
};

// GoogleTest numbers the generated tests from 0 in table order, so the number in a failing test's
// name is the row index.
INSTANTIATE_TEST_SUITE_P(Table, GrammarReadingError, ::testing::ValuesIn(kReadingErrors));

TEST(GrammarReader, MessagesOfReadingErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Some messages quote the offending rule line and others leave the quotes empty; both forms are
  // fixed here. The marker kOptionalLine is printed as 65535, as the row for c? shows.
  const Case cases[] = {
      {"%%\na : NUMBER\nb : NUMBER {| |}\n%%\n", "Action lost: line 3 : 'b : NUMBER {| |}'."},
      {"%%\n: a {| |}\n%%\n", "First must be nonterminal: line 2 : ': a {| |}'."},
      {"%%\na : c? {| |}\n%%\n", "No production for nonterminal: 'c' line 65535."},
      {"%%\npair : left right {| |}\nleft : ID {| |}\nright : ID {| |}\n%%\n",
       "In production leaf list must be one nonterminal by default : production for 'pair' line 2 ."},
      {"%%\na : NUMBER {| ( 2 ) |}\n%%\n", "Action definition not consistent with gramar: line 2 : ''."},
      {"enum { A, }\n%%\n%%\n", "Error in enumerate definition: line 1 : ''."},
      {"#define X\n%%\n%%\n", "Error in constant definition: line 2 : ''."},
      {"%%\na : expr+term {| |}\n%%\n", "Syntax error in grammar expression: line 2 : 'a : expr+term {| |}'."},
      {"#define BIG 32767\n%%\na : BIG {| |}\n%%\n", "Out of value range in constant: '' "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] { ReadGrammar(c.text, ExampleTerminals()); }), c.message) << c.text;
  }
}

TEST(GrammarReader, LiteralsWhoseCodesAreNoTerminals) {
  // A local table is used so that these out-of-range codes do not get into the table the other
  // tests share.
  Terminals t;
  t.Name("NUMBER", 10).Keyword("@", 32767).Keyword("#", -3);
  for (const char* literal : {"'@'", "'#'"}) {
    CGramSet::class_exception e = CaughtAs<CGramSet::class_exception>(
        [&] { ReadGrammar(std::string("%%\na : NUMBER ") + literal + " {| |}\n%%\n", t); });
    EXPECT_EQ(e.code, CGramSet::kValueRange);
    // Unlike a named constant out of range, a literal is reported with the text of its rule line.
    EXPECT_EQ(std::string(e.text), std::string("a : NUMBER ") + literal + " {| |}");
  }
}

// These errors come from the name table and not from the grammar reader, so they have another
// exception type and give the name instead of a line. The enum row shows that constants and
// terminals share one set of names: NUMBER is already taken by the terminal. The last row shows
// that a node code must be defined before an action uses it.
TEST(GrammarReader, NameTableErrors) {
  struct Case {
    const char* text;
    int code;
    const char* name;
  };
  const Case cases[] = {
      {"#define X 1\n#define X 2\n%%\n%%\n", symbol_exception::kRedefinition, "X"},
      {"enum { NUMBER }\n%%\n%%\n", symbol_exception::kRedefinition, "NUMBER"},
      {"%%\na : NUMBER {| NODE ( 1 ) |}\n%%\n", symbol_exception::kUndefined, "NODE"},
  };
  for (const Case& c : cases) {
    ConstSymTable::class_exception e =
        CaughtAs<ConstSymTable::class_exception>([&] { ReadGrammar(c.text, ExampleTerminals()); });
    EXPECT_EQ(e.code, c.code) << c.text;
    EXPECT_STREQ(e.name, c.name);
  }
}

TEST(GrammarReader, SectionEndsNeedTheirLine) {
  // A %% at the very end of the text, without its line feed, does not close
  // the constants section; the tokenizer stops there.
  CaughtAs<SLexScanner::class_exception>([] { ReadGrammar("enum { A }\n%%", ExampleTerminals()); });
  // Without the closing %% the rules run into the end of the input.
  SLexScanner::class_exception e =
      CaughtAs<SLexScanner::class_exception>([] { ReadGrammar("%%\na : NUMBER {| |}\n", ExampleTerminals()); });
  EXPECT_EQ(e.code, SLexScanner::kUnexpectedEnd);
  // Nothing after the closing %% is read.
  ReadGrammar r("%%\na : NUMBER {| |}\n%% anything ' at all", ExampleTerminals());
  // The start production and the rule for a are the two. The text after the closing %%, with its
  // unpaired quote, neither adds a production nor raises an error.
  EXPECT_EQ(r.grammar.ProductionCount(), 2);
}

// The rule-section tokenizer: what the separators make of runs of text.
TEST(GrammarTokenizer, TokensOfTheRuleSection) {
  // A change to the token rules that alters the size of the automaton shows up here, even if the
  // cases below still pass.
  EXPECT_EQ(RulesTokenizer().NUMBER_OF_STATES, 26);
  struct Case {
    const char* text;
    std::vector<int> codes;
  };
  // Colons, bars, parentheses and commas split text without blanks, but - + and ? do not. So a-b
  // is a single name, while a- and expr+term each come out as one word token, which the grammar
  // reader refuses. A ? is accepted at the end of a name and not inside it. Comments yield no
  // token.
  const Case cases[] = {
      {"a-b", {kGrName}},
      {"a-", {kGrWord}},
      {"a?b", {kGrWord}},
      {"sum?", {kGrOptionalName}},
      {"12a", {kGrWord}},
      {"%%x", {kGrWord}},
      {"expr+term", {kGrWord}},
      {"{", {kGrWord}},
      {"{| |}", {kGrActionOpen, kGrActionClose}},
      {"x:y|z", {kGrName, kGrColon, kGrName, kGrBar, kGrName}},
      {"'+'(,)", {kGrQuoted, kGrOpen, kGrComma, kGrClose}},
      {"12 0x1F %% // note\n", {kGrDecimal, kGrHex, kGrSectionEnd}},
      {"\xC0\xFF_9", {kGrName}},
  };
  for (const Case& c : cases) {
    text_input input(Text(c.text));
    SLexScanner tokenizer(RulesTokenizer(), nullptr, &input);
    std::vector<int> codes;
    CLexToken token;
    try {
      // The loop has no other exit: NextToken reports the end of the input by throwing, so
      // kUnexpectedEnd is the normal finish. Codes collected up to then are still compared below.
      for (;;) {
        tokenizer.NextToken(token);
        codes.push_back(token.id);
      }
    } catch (const SLexScanner::class_exception& e) {
      EXPECT_EQ(e.code, SLexScanner::kUnexpectedEnd) << c.text;
    }
    EXPECT_EQ(codes, c.codes) << c.text;
  }
}

}  // namespace
