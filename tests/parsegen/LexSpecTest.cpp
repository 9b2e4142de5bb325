// The lexical rules text reader: the encoded expressions, actions,
// keywords and constants that rules texts read into, and the
// errors with their lines and texts.
#include <gtest/gtest.h>

#include <string>

#include "CDFA.h"
#include "CReSymTable.h"
#include "SLexScanner.h"

namespace {

// An encoded expression as text: literals and operators as their
// characters, class k as <k>, the end marker as $.
std::string Render(const re_symbols& symbols) {
  std::string out;
  for (int32_t i = 0; i < symbols.Length(); ++i) {
    unsigned short s = symbols.Data()[i];
    // The flags are tested before the plain character, since an operator also keeps its character
    // in the low byte. Operators and literals print alike, so a * in the result does not tell
    // which of the two it was.
    if (s & RE_OPERATOR) {
      out += static_cast<char>(s & 0xFF);
    } else if (s & RE_END) {
      out += '$';
    } else if (s & RE_CLASS) {
      out += "<" + std::to_string(s & 0xFF) + ">";
    } else {
      out += static_cast<char>(s);
    }
  }
  return out;
}

std::string Spec(const std::string& expressions, const std::string& constants = "enum { A, B }\n") {
  return constants + "%%\n" + expressions + "%%\n";
}

// Reads a rules text and gives access to what was stored. Errors are not caught here, so a text
// that is refused ends the test.
struct Read {
  CDFA dfa;
  explicit Read(const std::string& rules) { dfa.Build(string_t<char>(rules.c_str()), false); }
  std::string Expression(int e) const { return Render(dfa.Expressions().Expression(e)); }
  int Members(int k) const {
    // Classes are looked up by the symbol that stands for them in an encoded expression, which is
    // RE_CLASS plus the class number.
    char_class c = dfa.Expressions().ClassTable(static_cast<unsigned short>(RE_CLASS + k));
    int n = 0;
    for (unsigned char m : c.member) n += m != 0;
    return n;
  }
  // The unsigned parameter keeps characters above 127 from becoming negative indexes.
  bool Holds(int k, unsigned char ch) const {
    return dfa.Expressions().ClassTable(static_cast<unsigned short>(RE_CLASS + k)).member[ch] != 0;
  }
};

// The error a rules text fails with: its message and, for the reader's
// own errors, its code and line.
struct Failure {
  std::string message;
  int code = 0;
  int line = 0;
};

// Handlers are tried in order, so the reader's own errors come first and pass on their code and
// line. For other errors both stay 0, which is what the Errors table expects of them. An accepted
// text gives "(accepted)", so a missing error shows up as a wrong message.
Failure FailureOf(const std::string& rules) {
  Failure f;
  CDFA dfa;
  try {
    dfa.Build(string_t<char>(rules.c_str()), false);
    f.message = "(accepted)";
  } catch (const CReSet::class_exception& e) {
    f.message = e.GetMessageText();
    f.code = e.code;
    f.line = e.line;
  } catch (const exception_base& e) {
    f.message = e.GetMessageText();
  }
  return f;
}

TEST(LexSpec, TheRulesLoadersOwnRules) {
  Read r(Spec("#define ws [ \\t]\n#define cr [\\n]\n"
              "{ws}*'##'.* {cr} {| LEXSPEC_HEADER<lexeme> |}\n"
              ".* {cr} {| LEXSPEC_ORDINARY<lexeme> |}\n",
              "enum { LEXSPEC_HEADER, LEXSPEC_ORDINARY }\n"));
  const CDFA& d = r.dfa;
  ASSERT_EQ(d.Expressions().ExpressionCount(), 2);
  // Classes are numbered as they are met: ws is 0, cr is 1 and the dot is 2. The blank before {cr}
  // separates nothing and leaves no symbol.
  EXPECT_EQ(r.Expression(0), "<0>*##<2>*<1>$");
  EXPECT_EQ(r.Expression(1), "<2>*<1>$");
  EXPECT_EQ(d.Exact().ItemCount(), 0);
  EXPECT_EQ(d.Constants().Value("LEXSPEC_HEADER"), 0);
  EXPECT_EQ(d.Constants().Value("LEXSPEC_ORDINARY"), 1);
  EXPECT_EQ(d.Actions().At(0).flags, RE_LEXEME);
  EXPECT_EQ(d.Actions().At(1).value, 1);
  EXPECT_EQ(d.Expressions().ExpressionLine(0), 5);
  EXPECT_EQ(d.Expressions().ExpressionLine(1), 6);
}

TEST(LexSpec, ConstantsSection) {
  Read r(Spec("", "// token codes\n#define X 0x10\n#define Y 7 // seven\n\nenum {\n A, B = 10,\n C }\n"));
  const ConstSymTable& c = r.dfa.Constants();
  struct Case {
    const char* name;
    int32_t value;
  } cases[] = {{"X", 16}, {"Y", 7}, {"A", 0}, {"B", 10}, {"C", 11}};
  for (const Case& k : cases) EXPECT_EQ(c.Value(k.name), k.value) << k.name;
  // Items keep their reading order, so A comes third, after X and Y. NameOf goes the other way,
  // from the value 11 back to C.
  EXPECT_STREQ(c.ItemAt(2)->Key, "A");
  EXPECT_STREQ(c.NameOf(11), "C");
}

TEST(LexSpec, EncodingOfExpressionTexts) {
  // Each line starts with the class [z] (class 0), so that it is an
  // automaton expression and not a keyword.
  struct Case {
    const char* line;
    const char* encoded;
  } cases[] = {
      {"abc{2}", "ab(cc)$"},
      {"abc{2,4}", "ab(ccc?c?)$"},
      {"'a b'x", "a bx$"},
      {"\\101\\x41\\q\\x\\n\\t[a]", "AAqx\n\t<1>$"},
      {"a|b*(c)+d?", "a|b*(c)+d?$"},
      {"< , > lexeme", "<,>lexeme$"},
  };
  for (const Case& c : cases) {
    Read r(Spec(std::string("[z]") + c.line + " {| A |}\n"));
    EXPECT_EQ(r.Expression(0), std::string("<0>") + c.encoded) << c.line;
  }
}

TEST(LexSpec, AnActionOpenerInADefinitionIsText) {
  Read r(Spec("#define D {| {| [x]\n{D} {| A |}\n"));
  // The body is longer than one symbol, so it is put in parentheses where {D} is used.
  EXPECT_EQ(r.Expression(0), "({|{|<0>)$");
}

// The parentheses keep the alternation of X together: without them c{X} would read as ca|b. L is a
// single class symbol, so the + applies to it directly and no group is needed.
TEST(LexSpec, DefinitionsAreCopiedAndGroupedWhenLonger) {
  Read r(Spec("#define X a|b\n#define L [a-z]\nc{X} {| A |}\n{L}+ {| B |}\n"));
  EXPECT_EQ(r.Expression(0), "c(a|b)$");
  EXPECT_EQ(r.Expression(1), "<0>+$");
}

TEST(LexSpec, CharacterClasses) {
  Read r(Spec("[~abc] {| A |}\n[~] {| A |}\n[a-a] {| A |}\n[0-9]x {| A |}\n[0-9]y {| A |}\n"
              "[\\]\\-\\x41-\\x43] {| A |}\n. {| A |}\n[.\\n] {| A |}\n"));
  // A leading ~ inverts the class, so 256 - 3 = 253 characters remain. Alone, as in the next
  // class, it is an ordinary member.
  EXPECT_EQ(r.Members(0), 253);
  EXPECT_FALSE(r.Holds(0, 'b'));
  EXPECT_EQ(r.Members(1), 1);
  EXPECT_TRUE(r.Holds(1, '~'));
  EXPECT_EQ(r.Members(2), 1);
  EXPECT_TRUE(r.Holds(2, 'a'));
  EXPECT_EQ(r.Expression(3), "<3>x$");
  EXPECT_EQ(r.Expression(4), "<3>y$");  // equal classes share one number
  // The members are ], - and the range A to C. Expression 5 uses class 4 because the two [0-9]
  // before it share class 3, and for the same reason eight expressions give seven classes.
  EXPECT_EQ(r.Members(4), 5);
  EXPECT_TRUE(r.Holds(4, ']') && r.Holds(4, '-') && r.Holds(4, 'A') && r.Holds(4, 'C'));
  EXPECT_EQ(r.Members(5), 255);
  EXPECT_FALSE(r.Holds(5, '\n'));
  EXPECT_EQ(r.Expression(7), "<6>$");
  EXPECT_EQ(r.dfa.Expressions().ClassCount(), 7);
}

// A line without a class is stored as a keyword with its quotes and escapes resolved, so \x42
// becomes B. The one line with a class goes to the expressions instead.
TEST(LexSpec, PlainTextLinesBecomeExactKeywords) {
  Read r(Spec("while {| A |}\n'a' {| B <lexeme, exact> |}\n\\x42 {| A |}\n[a]bc {| B |}\n"));
  EXPECT_EQ(r.dfa.Expressions().ExpressionCount(), 1);
  EXPECT_EQ(r.Expression(0), "<0>bc$");
  const CExactReTable& exact = r.dfa.Exact();
  ASSERT_EQ(exact.ItemCount(), 3);
  EXPECT_STREQ(exact.ItemAt(0)->Key, "while");
  EXPECT_EQ(exact.ItemAt(0)->value, 0);
  EXPECT_EQ(exact.ItemAt(0)->flags, RE_CONSTANT);
  EXPECT_STREQ(exact.ItemAt(1)->Key, "a");
  // An option list replaces RE_CONSTANT, which is the flag of a bare name.
  EXPECT_EQ(exact.ItemAt(1)->flags, RE_LEXEME | RE_EXACT);
  EXPECT_STREQ(exact.ItemAt(2)->Key, "B");
}

TEST(LexSpec, ActionFlags) {
  struct Case {
    const char* action;
    uint32_t flags;
    int32_t value;
  } cases[] = {
      {"{||}", 0, 0},
      {"{| B |}", RE_CONSTANT, 1},
      {"{| B <> |}", RE_CONSTANT, 1},
      {"{| B < lexeme, id, empty, exact, tolower, toupper, aslower, asupper > |}", 0x3BE, 1},
      {"{| A<id> |}", RE_ID, 0},
  };
  for (const Case& c : cases) {
    Read r(Spec(std::string("[x] ") + c.action + "\n"));
    EXPECT_EQ(r.dfa.Actions().At(0).flags, c.flags) << c.action;
    EXPECT_EQ(r.dfa.Actions().At(0).value, c.value) << c.action;
  }
}

TEST(LexSpec, ASingleBarTakesTheNextActionOfItsKind) {
  // Expressions and keywords wait separately. [a] passes over x and takes the action of [b], while
  // x passes over [b] and takes that of y on the next line. Several rules may share a line.
  Read r(Spec("[a] {| | |} x {| | |} [b] {| B<lexeme> |}\ny {| A |}\n"));
  ASSERT_EQ(r.dfa.Actions().Length(), 2);
  EXPECT_EQ(r.dfa.Actions().At(0).flags, RE_LEXEME);
  EXPECT_EQ(r.dfa.Actions().At(0).value, 1);
  EXPECT_EQ(r.dfa.Exact().ItemAt(0)->flags, RE_CONSTANT);
  EXPECT_EQ(r.dfa.Exact().ItemAt(0)->value, 0);
}

TEST(LexSpec, Errors) {
  struct Case {
    std::string rules;
    int code;  // the reader's own code, 0 for the other classes' errors
    int line;
    std::string message;
  } cases[] = {
      {Spec("", "enum { A, B = 10, C }\nenum { D, }\n"), 10, 2, "Error in enumerate definition: line 2 : "},
      {Spec("", "#define A 1\n#define A 2\n"), 0, 0, "Symbol redefinition : A"},
      {Spec("", "#define 5\n"), 7, 1, "Error in constant definition: line 1 : "},
      {Spec("", "#define X\n"), 7, 2, "Error in constant definition: line 2 : "},
      {Spec("", "X 1\n"), 1, 1, "Syntax error in line 1 : X 1"},
      {Spec("", "@\n"), 0, 0, "Syntax error : line 1, pos 1"},
      {Spec("abc{2,2} {| A |}\n"), 1, 3, "Syntax error in line 3 : abc{2,2} {| A |}"},
      {Spec("(ab){2} {| A |}\n"), 1, 3, "Syntax error in line 3 : (ab){2} {| A |}"},
      {Spec("a{x {| A |}\n"), 0, 0, "Undefined symbol : x"},
      {Spec("[z-a] {| A |}\n"), 5, 3, "Bad range in char class in line 3 : "},
      {Spec("abc\n"), 2, 3, "Syntax error in regular expression in line 3 : abc"},
      {Spec("a |} {| A |}\n"), 11, 3, "Unexpected token: code 14."},
      {Spec("[a] {| A < foo > |}\n"), 9, 3, "Syntax error in action specs."},
      {Spec("[a] {| C |}\n"), 0, 0, "Undefined symbol : C"},
      {Spec("x {| A |}\n[a] {| B |}\nx {| A |}\n"), 0, 0, "Symbol redefinition : x"},
      {Spec("[a] {| A |}\n[b] {| | |}\n"), 8, 6, "Last regular expresion refer to next"},
      {Spec("a {| A |}\nb {| | |}\n"), 8, 6, "Last regular expresion refer to next"},
      {Spec("{X} {| A |}\n#define X a\n"), 0, 0, "Undefined symbol : X"},
      {Spec("#define X a\n#define X b\n"), 0, 0, "Symbol redefinition : X"},
      {Spec("#define 9 a\n"), 7, 3, "Error in constant definition: line 3 : "},
      {"enum { A }\n%%\n[a] {| A |}\n", 0, 0, "Unexpected end of specification : line 4, pos 0"},
      {"enum { A }\n%%\n[a] {| A |}\n%%", 0, 0, "Unexpected end of specification : line 4, pos 2"},
  };
  for (const Case& c : cases) {
    Failure f = FailureOf(c.rules);
    EXPECT_EQ(f.message, c.message) << c.rules;
    EXPECT_EQ(f.code, c.code) << c.rules;
    EXPECT_EQ(f.line, c.line) << c.rules;
  }
}

TEST(LexSpec, ADefinitionBodyOverTheLimitIsRefused) {
  std::string body(256, 'a');
  Failure f = FailureOf(Spec("#define X " + body + "\n"));
  EXPECT_EQ(f.code, CReSet::kTooLong);
  EXPECT_EQ(f.message, "Regular expresion greter then 256 symbols in line 4 : ");
  EXPECT_EQ(FailureOf(Spec("#define X " + body.substr(1) + "\n")).message, "(accepted)");
}

TEST(LexSpec, TheEncodingLimitsAreCheckedWhileReading) {
  std::string many;
  for (int e = 0; e < 257; ++e) many += "[a]" + std::string(e % 7 + 1, 'x') + " {| A |}\n";
  Failure f = FailureOf(Spec(many));
  EXPECT_EQ(f.code, CReSet::kTooManyExpressions);
  EXPECT_EQ(f.line, 259);

  std::string longLine = "[a]" + std::string(255, 'b') + " {| A |}\n";
  EXPECT_EQ(FailureOf(Spec(longLine)).code, CReSet::kTooLong);
  // The same text without the class is a keyword, which no position limits.
  EXPECT_EQ(FailureOf(Spec(longLine.substr(3))).message, "(accepted)");

  std::string classes;
  for (int k = 0; k < 257; ++k) {
    char item[16];
    // The mask makes the last number wrap to 00, which equals the first class and takes no new
    // number. The added [\x00\x01] is therefore the 257th different class. Eight classes to an
    // expression keep the other limits out of reach.
    snprintf(item, sizeof item, "[\\x%02x]", k & 0xFF);
    classes += item;
    if (k == 256) classes += "[\\x00\\x01]";
    if (k % 8 == 7 || k == 256) classes += " {| A |}\n";
  }
  f = FailureOf(Spec(classes));
  EXPECT_EQ(f.code, CReSet::kTooManyClasses);
  // Searching backwards from position 0 can match only at the start, so this compares the
  // beginning of the message and leaves the line number open.
  EXPECT_EQ(f.message.rfind("More than 256 char classes in line ", 0), 0u) << f.message;
}

TEST(LexSpec, AFailedReadingLeavesTheAutomatonEmpty) {
  CDFA dfa;
  dfa.Build(string_t<char>(Spec("[a] {| A |}\n").c_str()), true);
  // The automaton must be complete first; otherwise kEmpty at the end would not show that the
  // failed reading discarded it.
  EXPECT_EQ(dfa.Status(), CDFA::kComplete);
  EXPECT_THROW(dfa.Build(string_t<char>(Spec("[a] {| C |}\n").c_str()), true), exception_base);
  EXPECT_EQ(dfa.Status(), CDFA::kEmpty);
}

}  // namespace
