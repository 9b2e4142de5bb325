// The LR parse loop: its moves and notifications, the stacks, acceptance,
// the located errors, closing unfinished parses, and the real grammar
// parsing a corpus end to end through its scanner.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ParserTestSupport.h"

namespace {

// A parser that records its notifications and builds, from the production
// records, the tree each reduction describes: NAME(children) for records
// with a node code (NAME being the constant of that code), the single leaf
// passed up otherwise, the empty text for no leaf.
class Recorder : public CShiftReduce {
 public:
  std::vector<std::string> events;
  std::vector<std::string> values;

  void Reset() override {
    CShiftReduce::Reset();
    values.clear();
  }
  void OnShift(const CLexToken& token) override {
    events.push_back("shift " + std::to_string(token.id));
    values.push_back(token.text.Length() ? token.text.CStr() : SymbolName(token.id));
  }
  void OnDrop(int32_t count) override {
    events.push_back("drop " + std::to_string(count));
    values.resize(values.size() > static_cast<size_t>(count) ? values.size() - count : 0);
  }
  void OnReduce(int32_t p) override {
    events.push_back("reduce " + std::to_string(p));
    const prod_action& record = Actions().At(p);
    size_t length = record.length <= values.size() ? record.length : values.size();
    std::vector<std::string> right(values.end() - length, values.end());
    values.resize(values.size() - length);
    std::string value;
    if (record.kind & PA_NODE) {
      value = std::string(SymbolName(static_cast<int32_t>(record.code))) + "(";
      for (int32_t i = 0; i < record.leaves.Length(); ++i) {
        value += (i ? " " : "") + right.at(record.leaves.Data()[i] - 1);
      }
      value += ")";
    } else if (record.leaves.Length() == 1) {
      value = right.at(record.leaves.Data()[0] - 1);
    }
    values.push_back(value);
  }
  std::string Tree() const { return values.empty() ? "" : values.back(); }
};

std::vector<std::string> Events(std::initializer_list<const char*> list) {
  return std::vector<std::string>(list.begin(), list.end());
}

std::vector<int> Stack(const parsegen::vector<unsigned short>& v) {
  return std::vector<int>(v.Data(), v.Data() + v.Length());
}
std::vector<int> Stack(const parsegen::vector<int32_t>& v) {
  return std::vector<int>(v.Data(), v.Data() + v.Length());
}

// A scanner built completely from lexical rules.
struct Scanner {
  CLexScanner scanner;
  explicit Scanner(const std::string& rules) { scanner.Dfa().Build(Text(rules), true); }
  CLexScanner& Over(const std::string& text) {
    scanner.LoadBuffer(Text(text));
    return scanner;
  }
};

// Steps through the tokens of a text without the moves at its end.
void Feed(CShiftReduce& parser, CLexScanner& scanner, const std::string& text) {
  scanner.LoadBuffer(Text(text));
  parser.Reset();
  CLexToken token;
  for (;;) {
    try {
      scanner.GetToken(token);
    } catch (const CLexScanner::class_exception& e) {
      if (e.code == CLexScanner::kEndOfInput) return;
      throw;
    }
    while (parser.Step(token, scanner.GetPos()) == 0) {
    }
  }
}

const char kSmallRules[] = "enum { a = 5, b }\n%%\n[a] {| a |}\n[b] {| b |}\n[ \\n]+ {| |}\n%%\n";

TEST(ParseLoop, TheMovesOfTheSmallestGrammar) {
  Scanner s(kSmallRules);
  Recorder parser;
  parser.Construct(Text("%%\nS : a {| |}\n%%\n"), s.scanner, false, true);
  parser.Reset();
  CLexToken a;
  a.id = 5;
  EXPECT_EQ(parser.Step(a, 1), 1);
  EXPECT_EQ(Stack(parser.StateStack()), (std::vector<int>{0, 1}));
  EXPECT_EQ(parser.EndStep(true), 0);
  EXPECT_EQ(Stack(parser.StateStack()), (std::vector<int>{0, 2}));
  EXPECT_EQ(parser.EndStep(true), 1);
  EXPECT_EQ(parser.events, Events({"shift 5", "reduce 1"}));

  parser.events.clear();
  parser.Parse(s.Over("  a "));
  EXPECT_EQ(parser.events, Events({"shift 5", "reduce 1"}));
  EXPECT_EQ(Stack(parser.PositionStack()), (std::vector<int>{0, 3}));  // 3: right after the a
}

TEST(ParseLoop, CodesOutsideTheTerminalsHaveNoAction) {
  // 32767 would read as the end of the input, negative codes as
  // nonterminals.
  Scanner s(kSmallRules);
  CShiftReduce parser;
  parser.Construct(Text("%%\nS : a {| |}\n%%\n"), s.scanner, false, true);
  for (int32_t code : {32767, 40000, -1}) {
    parser.Reset();
    CLexToken token;
    token.id = code;
    parse_state::class_exception e = CaughtAs<parse_state::class_exception>([&] { parser.Step(token, 0); });
    EXPECT_EQ(e.code, parse_state::kNoAction);
    EXPECT_EQ(e.number, code);
    EXPECT_EQ(parser.StateStack().Length(), 1);
  }
}

TEST(ParseLoop, AnEmptyInputEndsWithTheUntranslatedNoAction) {
  Scanner s(kSmallRules);
  CShiftReduce parser;
  parser.Construct(Text("%%\nS : a {| |}\n%%\n"), s.scanner, false, true);
  parse_state::class_exception e = CaughtAs<parse_state::class_exception>([&] { parser.Parse(s.Over("  ")); });
  EXPECT_EQ(e.code, parse_state::kNoAction);
  EXPECT_STREQ(e.GetMessageText(), "No parser action : 32767 ");
}

TEST(ParseLoop, PositionsOfShiftsAndReductions) {
  Scanner s(kSmallRules);
  Recorder parser;
  parser.Construct(Text("%%\nS : b A a {| ( 1 ) |}\nA : {| |}\n%%\n"), s.scanner, false, true);
  parser.Reset();
  CLexToken a, b;
  a.id = 5;
  b.id = 6;
  EXPECT_EQ(parser.Step(b, 1), 1);
  EXPECT_EQ(parser.Step(a, 4), 0);  // A from nothing: the position of the entry below
  EXPECT_EQ(Stack(parser.PositionStack()), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(parser.Step(a, 4), 1);
  EXPECT_EQ(Stack(parser.PositionStack()), (std::vector<int>{0, 1, 1, 4}));
  EXPECT_EQ(parser.EndStep(true), 0);  // S: the position of its last symbol
  EXPECT_EQ(Stack(parser.PositionStack()), (std::vector<int>{0, 4}));
  EXPECT_EQ(parser.events, Events({"shift 6", "reduce 2", "shift 5", "reduce 1"}));
}

const char kExpressionRules[] =
    "enum { NUMBER = 10, PLUS = 20, TIMES, LP, RP }\n%%\n"
    "[0-9]+ {| NUMBER<lexeme> |}\n[+] {| PLUS |}\n[*] {| TIMES |}\n[(] {| LP |}\n[)] {| RP |}\n"
    "[ \\n]+ {| |}\n%%\n";
const char kExpressionGrammar[] =
    "%%\n"
    "sum : sum PLUS product | product {| ( 1 ) |}\n"
    "product : product TIMES atom | atom {| ( 1 ) |}\n"
    "atom : NUMBER | LP sum RP {| ( 1 ) |}\n"
    "%%\n";

TEST(ParseLoop, AnUnexpectedTokenNamesItsTerminalAndLine) {
  Scanner s(kExpressionRules);
  CShiftReduce parser;
  parser.Construct(Text(kExpressionGrammar), s.scanner, false, true);
  CShiftReduce::class_exception e =
      CaughtAs<CShiftReduce::class_exception>([&] { parser.Parse(s.Over("1 +\n+ 2\n")); });
  EXPECT_EQ(e.code, CShiftReduce::kNoAction);
  EXPECT_EQ(e.number, 2);
  EXPECT_STREQ(e.GetMessageText(),
               "Cannot parse input data ( given input not described by parser grammar ). Stop on terminal 'PLUS' "
               "line 2 : '+ 2' ");
  // The stacks keep the state in which the token was refused.
  EXPECT_EQ(parser.StateStack().Length(), 3);
}

// A scanner that hands out a code no constant is named by.
class Renumbering : public CLexScanner {
 public:
  void OnToken(CLexToken& token) override {
    if (token.id == 22) token.id = 77;
  }
};

TEST(ParseLoop, ACodeWithoutNameIsNamedByTheEmptyText) {
  Renumbering scanner;
  scanner.Dfa().Build(Text(kExpressionRules), true);
  CShiftReduce parser;
  parser.Construct(Text(kExpressionGrammar), scanner, false, true);
  scanner.LoadBuffer(Text("1 ( 2"));
  EXPECT_EQ(MessageOf([&] { parser.Parse(scanner); }),
            "Cannot parse input data ( given input not described by parser grammar ). Stop on terminal '' line 1 : "
            "'1 ( 2' ");
}

TEST(ParseLoop, AMissingGotoNamesItsNonterminal) {
  // The image of a parser for S : X a, X : a without state 0's goto on X.
  Scanner s(kSmallRules);
  CShiftReduce built;
  built.Construct(Text("%%\nS : X a {| ( 1 ) |}\nX : a {| |}\n%%\n"), s.scanner, false, true);
  std::vector<unsigned char> image(built.ImageSize());
  unsigned char* cursor = image.data();
  built.WriteImage(cursor);
  ASSERT_EQ(built.Table().State(0).gotos.Data()[0].first, -2);
  image[4] -= 1;                                // state 0: one goto less,
  image.erase(image.begin() + 8, image.begin() + 12);  // the one on X
  CShiftReduce parser;
  const unsigned char* in = image.data();
  parser.ReadImage(in, image.data() + image.size());
  EXPECT_EQ(MessageOf([&] { parser.Parse(s.Over("a a")); }),
            "Cannot parse input data ( given input not described by parser grammar ). Stop on nonterminal '' line 1 "
            ": 'a a' ");
}

TEST(ParseLoop, ScannerErrorsPassUnchanged) {
  Scanner s(kExpressionRules);
  CShiftReduce parser;
  parser.Construct(Text(kExpressionGrammar), s.scanner, false, true);
  CLexScanner::class_exception e = CaughtAs<CLexScanner::class_exception>([&] { parser.Parse(s.Over("1 +\n2 $ 3")); });
  EXPECT_EQ(e.code, CLexScanner::kUnrecognized);
  EXPECT_EQ(e.first, 2);
}

TEST(ParseLoop, ConflictsOfALazyParserShowWhenTheParseReachesThem) {
  Scanner s(kExpressionRules);
  CShiftReduce parser;
  parser.Construct(Text("%%\nE : E PLUS E {| ( 1, 3 ) |}\nE : NUMBER {| |}\n%%\n"), s.scanner, false, false);
  // The state after E PLUS E holds the conflict, whatever follows. Met by
  // a token, the conflict is named; met at the end of the input, it comes
  // as it is.
  parser.Parse(s.Over("1"));
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(MessageOf([&] { parser.Parse(s.Over("1 + 2 + 3")); }), "Action conflict on terminal 'PLUS' code 20");
    EXPECT_EQ(MessageOf([&] { parser.Parse(s.Over("1 + 2")); }), "Action conflict on terminal code 20");
  }
  EXPECT_EQ(parser.GetMode(), CShiftReduce::kLazy);
}

TEST(ParseLoop, TryCloseGivesUpTheFewestEntries) {
  Scanner s(kExpressionRules);
  Recorder parser;
  parser.Construct(Text(kExpressionGrammar), s.scanner, false, true);

  parser.Reset();
  EXPECT_EQ(parser.TryClose(), 0);
  EXPECT_TRUE(parser.events.empty());

  // Productions: 1 sum PLUS product, 4 product from atom, 5 atom from NUMBER.
  struct Case {
    const char* text;
    int result;
    std::vector<std::string> events;  // of TryClose, after the moves of the text
  };
  const Case cases[] = {
      {"1 + 2", 1, Events({"drop 0", "reduce 5", "reduce 4", "reduce 1"})},  // closed as it is
      {"1 + 2 *", 1, Events({"drop 1", "reduce 1"})},
      {"1 * 2 + 3 * (4", 1, Events({"drop 3", "reduce 1"})},
      // Two entries left: nothing more is tried, although sum alone would
      // be accepted.
      {"1 +", 0, Events({})},
      {"(1 + 2 *", 0, Events({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Feed(parser, s.scanner, c.text);
    parser.events.clear();
    EXPECT_EQ(parser.TryClose(), c.result);
    EXPECT_EQ(parser.events, c.events);
    EXPECT_EQ(parser.StateStack().Length(), 2);
  }
}

// The real grammar: a small C-like language read from the data folder.
class RealGrammar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lex = new Scanner(ReadFile(DataPath("clike.lex")));
    grammar = new std::string(ReadFile(DataPath("clike.grammar")));
  }
  static void TearDownTestSuite() {
    delete lex;
    delete grammar;
  }

  void Construct(CShiftReduce& parser, bool full = true) { parser.Construct(Text(*grammar), lex->scanner, true, full); }

  // The tree of a parse, or the message it ends with.
  std::string TreeOf(Recorder& parser, const std::string& text) {
    std::string message = MessageOf([&] { parser.Parse(lex->Over(text)); });
    return message == "(none)" ? parser.Tree() : message;
  }

  static Scanner* lex;
  static std::string* grammar;
};

Scanner* RealGrammar::lex = nullptr;
std::string* RealGrammar::grammar = nullptr;

TEST_F(RealGrammar, BuildsWithoutConflicts) {
  CShiftReduce parser;
  Construct(parser);
  EXPECT_GE(parser.Grammar().ProductionCount(), 60);
  EXPECT_LE(parser.Grammar().ProductionCount(), 120);
  // As many states as the canonical LR(1) generator of the comparison test
  // builds, less its state after the end marker.
  EXPECT_EQ(parser.StateCount(), 620);
}

TEST_F(RealGrammar, TreesShowPrecedenceAssociativityAndTheDanglingElse) {
  Recorder parser;
  Construct(parser);
  struct Case {
    const char* body;
    const char* tree;
  };
  const Case cases[] = {
      {"x = 1 + 2 * 3;", "EXPRESSION(ASSIGN_TO(x ASSIGN BINARY(1 PLUS BINARY(2 STAR 3))))"},
      {"a = b = c;", "EXPRESSION(ASSIGN_TO(a ASSIGN ASSIGN_TO(b ASSIGN c)))"},
      {"a - b - c;", "EXPRESSION(BINARY(BINARY(a MINUS b) MINUS c))"},
      {"a || b && c;", "EXPRESSION(BINARY(a OR_OR BINARY(b AND_AND c)))"},
      {"a < b == c;", "EXPRESSION(BINARY(BINARY(a LT b) EQ c))"},
      {"-a[i]++;", "EXPRESSION(PREFIX(MINUS POSTFIX(INDEX(a i) INC)))"},
      {"f(a, b)(c);", "EXPRESSION(CALL(CALL(f ARGUMENTS(a b)) c))"},
      {"x = c ? 1 : 2;", "EXPRESSION(ASSIGN_TO(x ASSIGN CONDITIONAL(c 1 2)))"},
      {"if (a) if (b) x; else y;", "IF(a IF_ELSE(b EXPRESSION(x) EXPRESSION(y)))"},
      {"while (i) i--;", "WHILE(i EXPRESSION(POSTFIX(i DEC)))"},
      {"return;", "RETURN()"},
  };
  // Each body in a function without parameters (their empty value makes
  // the double blank).
  for (const Case& c : cases) {
    EXPECT_EQ(TreeOf(parser, std::string("void f() { ") + c.body + " }"),
              std::string("FUNCTION(KW_VOID f  BLOCK(") + c.tree + "))")
        << c.body;
  }
  EXPECT_EQ(TreeOf(parser, "int x = 1, y[2];\nint z;"),
            "PROGRAM(DECLARATION(KW_INT DECLARATORS(INIT(x 1) ARRAY(y 2))) DECLARATION(KW_INT z))");
}

TEST_F(RealGrammar, AcceptsTheCorpus) {
  Recorder full, lazy;
  Construct(full);
  Construct(lazy, false);
  std::vector<unsigned char> image(full.ImageSize());
  unsigned char* cursor = image.data();
  full.WriteImage(cursor);
  Recorder read;
  const unsigned char* in = image.data();
  read.ReadImage(in, image.data() + image.size());

  const std::string corpus[] = {
      ReadFile(DataPath("program.c")),
      "int main() { return 0; }",
      "void f(int a, int b) { int c = a, d; c = d = a + b; }",
      "int g() { for (;;) ; do x++; while (x < 10); }",
      "int h() { if (a) { } else if (b) ; else { if (c) d; } }",
      "int k() { while (a) if (b) break; else continue; }",
      "int s[4]; int t() { return s[0] + s[1] * (s[2] - s[3]) % 7 << 1; }",
      "void u() { \"text\"; f(\"a\", 1)[2]; ~!-&*p; }",
  };
  for (const std::string& text : corpus) {
    SCOPED_TRACE(text);
    for (Recorder* parser : {&full, &lazy, &read}) {
      parser->events.clear();
      EXPECT_EQ(MessageOf([&] { parser->Parse(lex->Over(text)); }), "(none)");
    }
    EXPECT_EQ(lazy.events, full.events);
    EXPECT_EQ(read.events, full.events);
    EXPECT_FALSE(full.events.empty());
  }
}

TEST_F(RealGrammar, RejectsMalformedInputAtItsLine) {
  CShiftReduce parser;
  Construct(parser);
  struct Case {
    const char* text;
    const char* terminal;
    int line;
  };
  const Case cases[] = {
      {"int f() { return 1 }", "RBRACE", 1},
      {"int f() {\n  x = (1 + 2;\n}\n", "SEMI", 2},
      {"int f() {\n  if (x) else y;\n}\n", "KW_ELSE", 2},
      {"int x\nint y;\n", "KW_INT", 2},
      {"int f() {\n  a = b +;\n}\n", "SEMI", 2},
      {"void g(int a, ) {}", "RPAREN", 1},
      {"int a[];", "RBRACKET", 1},
      {"int f() {\n\n  for (i = 0; i < n) x;\n}\n", "RPAREN", 3},
      {"int f() {\n  x = 1 ? 2;\n}", "SEMI", 2},
      {"int f() { }\n}", "RBRACE", 2},
      {"x = 1;", "IDENT", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CShiftReduce::class_exception e = CaughtAs<CShiftReduce::class_exception>([&] { parser.Parse(lex->Over(c.text)); });
    EXPECT_EQ(e.code, CShiftReduce::kNoAction);
    EXPECT_STREQ(e.name, c.terminal);
    EXPECT_EQ(e.number, c.line);
  }
  // An input that stops too early reaches the end of input untranslated.
  EXPECT_EQ(MessageOf([&] { parser.Parse(lex->Over("int f() {\n  x = 1;\n")); }), "No parser action : 32767 ");
}

}  // namespace
