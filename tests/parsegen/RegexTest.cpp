// The automaton construction on encoded expressions: what is accepted,
// which expression wins, how states are numbered, the expression errors and
// the limits of the encoding.
#include <gtest/gtest.h>

#include <string.h>

#include <initializer_list>
#include <string>

#include "CDFA.h"
#include "CReParser.h"
#include "LexSpecTokenizers.h"

namespace {

// An encoded expression written as symbols; the end marker is added by
// the expression set.
re_symbols Symbols(std::initializer_list<unsigned short> symbols) {
  re_symbols s;
  s.Alloc(0, 8);
  for (unsigned short x : symbols) s.Append(1, x);
  return s;
}

// The step through unsigned char keeps bytes above 0x7F small: where char is signed, \xE0 would
// otherwise become 0xFFE0 instead of 224 and no longer be a character code.
unsigned short Lit(char c) { return static_cast<unsigned char>(c); }

char_class ClassOf(const char* members) {
  char_class table;
  memset(&table, 0, sizeof table);
  for (const char* p = members; *p; ++p) table.member[static_cast<unsigned char>(*p)] = 1;
  return table;
}

// Collects expressions and then builds the automaton from them. The order of the Add calls gives
// the expression numbers, from 0, that Accepting returns, and these decide which expression wins a
// tie. Class must run before the Add that uses its symbol, which holds when it is called inside
// the braces.
class Automaton {
 public:
  void Add(std::initializer_list<unsigned short> symbols, int32_t code = 0) {
    // Expression and action are added in step, so that expression n and action n belong together.
    dfa.Expressions().AddExpression(Symbols(symbols), line++);
    dfa.Actions().Add(re_action{RE_CONSTANT, code});
  }
  unsigned short Class(const char* members) {
    return static_cast<unsigned short>(RE_CLASS + dfa.Expressions().AddClass(ClassOf(members), 0));
  }
  void Build(bool full = false) { dfa.BuildStates(full); }

  // The expression that accepts the whole text, -1 when none does.
  int32_t Accepting(const std::string& text) {
    dfa.Reset();
    int r = 0;
    for (char c : text) {
      // A negative result means that no transition fits, 0 a state on the way, and a positive one
      // a match. The empty text makes no step, so it answers -1 whatever the expression.
      r = dfa.Step(static_cast<unsigned char>(c));
      if (r < 0) return -1;
    }
    return r > 0 ? dfa.LastRule() : -1;
  }

  CDFA dfa;
  int32_t line = 1;
};

TEST(Regex, AlternationBindsTighterThanConcatenation) {
  Automaton a;
  a.Add({Lit('a'), Lit('b'), RE_BAR, Lit('c'), Lit('d')});
  a.Build();
  struct Case {
    const char* text;
    int32_t rule;
  } cases[] = {{"abd", 0}, {"acd", 0}, {"ab", -1}, {"cd", -1}, {"abcd", -1}};
  for (const Case& c : cases) EXPECT_EQ(a.Accepting(c.text), c.rule) << c.text;
}

// Operators may not be stacked: across a bracket, as in (a*)*, this has its own code, while a**
// without one is a syntax error. A group of plain symbols may be repeated.
TEST(Regex, ExpressionErrors) {
  const unsigned short a = Lit('a'), b = Lit('b');
  struct Case {
    const char* name;
    re_symbols symbols;
    int code;  // 0: accepted
  } cases[] = {
      {"(a*)*", Symbols({RE_OPEN, a, RE_STAR, RE_CLOSE, RE_STAR}), CReParser::kUnaryOperators},
      {"(a+)?", Symbols({RE_OPEN, a, RE_PLUS, RE_CLOSE, RE_QUESTION}), CReParser::kUnaryOperators},
      {"(a|b)*", Symbols({RE_OPEN, a, RE_BAR, b, RE_CLOSE, RE_STAR}), 0},
      {"(ab)*", Symbols({RE_OPEN, a, b, RE_CLOSE, RE_STAR}), 0},
      {"a**", Symbols({a, RE_STAR, RE_STAR}), CReParser::kSyntax},
      {"a|", Symbols({a, RE_BAR}), CReParser::kSyntax},
      {"(a", Symbols({RE_OPEN, a}), CReParser::kSyntax},
      {"()", Symbols({RE_OPEN, RE_CLOSE}), CReParser::kSyntax},
      // A ")" that closes no group is refused instead of cutting the rest off.
      {"a)b", Symbols({a, RE_CLOSE, b}), CReParser::kSyntax},
      {")", Symbols({RE_CLOSE}), CReParser::kSyntax},
  };
  for (Case& c : cases) {
    re_symbols encoded(c.symbols);
    // No expression set is involved here, so the end marker is added by hand; its number, 3, has
    // to agree with the second argument of FirstPositions and comes back in the exception.
    encoded.Append(1, static_cast<unsigned short>(RE_END + 3));
    position_set out(8);
    CReParser parser;
    int code = 0;
    try {
      parser.FirstPositions(encoded, 3, out);
    } catch (const CReParser::class_exception& e) {
      code = e.code;
      EXPECT_EQ(e.expression, 3);
    }
    EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST(Regex, ExpressionErrorTexts) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {1, "Syntax error in regular expression: number 7."},
      {2, "Symbol ')' expected in regular expression: number 7."},
      {3, "Unar operators sequence in regular expression: number 7."},
      {4, "Undefined exception code 4."},
  };
  // The texts are compared to the letter, spelling included; code 4 has no text of its own and
  // falls back to a message with the number.
  for (const Case& c : cases) EXPECT_STREQ(CReParser::class_exception(c.code, 7).GetMessageText(), c.text);
}

TEST(Regex, TheExpressionWrittenFirstWinsOnEqualMatches) {
  Automaton a;
  a.Add({a.Class("i"), a.Class("f")}, 10);
  a.Add({a.Class("abcdefghijklmnopqrstuvwxyz"), RE_PLUS}, 11);
  a.Build();
  // Both expressions accept if, and number 0 wins. For i and iff only the letters expression
  // matches, so the earlier rule does not hold back a longer match.
  EXPECT_EQ(a.Accepting("if"), 0);
  EXPECT_EQ(a.Accepting("i"), 1);
  EXPECT_EQ(a.Accepting("iff"), 1);
}

TEST(Regex, ATransitionBackIntoStateZeroDoesNotAccept) {
  Automaton a;
  a.Add({RE_OPEN, Lit('a'), Lit('b'), RE_CLOSE, RE_STAR});
  // After a and b the automaton is back where it started, so the move leads to state 0 instead of
  // a new state. Step does not report a match there, although (ab)* covers ab.
  a.Build(true);
  EXPECT_EQ(a.Accepting("ab"), -1);
  a.dfa.Reset();
  a.dfa.Step('a');
  a.dfa.Step('b');
  EXPECT_EQ(a.dfa.Current(), 0);
}

TEST(Regex, ALiteralAndAClassOnOneCharacterShareTheTransition) {
  Automaton a;
  unsigned short tab = a.Class("\t");
  a.Add({Lit('x'), tab, Lit('y')});
  a.Add({Lit('x'), Lit('\t'), Lit('z')});
  // Seven fillers, 2 to 8, bring the next expression to number 9, which is also the code of the
  // tab. The state after x then holds the end of expression 9 beside the literal tab and the class
  // tab.
  for (int filler = 2; filler < 9; ++filler) a.Add({Lit('q'), Lit(static_cast<char>('0' + filler))});
  a.Add({Lit('x')});  // expression 9
  a.Build();
  EXPECT_EQ(a.Accepting("x"), 9);
  EXPECT_EQ(a.Accepting("x\ty"), 0);
  EXPECT_EQ(a.Accepting("x\tz"), 1);
}

TEST(Regex, StepUniqueMovesOnlyOnASingleCharacter) {
  Automaton a;
  a.Add({Lit('x'), Lit('x')});
  a.Add({Lit('y'), Lit('x')});
  a.Add({Lit('y'), Lit('y')});
  a.Build();
  unsigned char c = 0;
  a.dfa.Reset();
  // Two characters lead on, so StepUnique refuses and must not move. After x only x is left: it
  // moves, hands the character back in c and reports the match.
  EXPECT_EQ(a.dfa.StepUnique(c), -1);  // x and y
  EXPECT_EQ(a.dfa.Current(), 0);
  ASSERT_EQ(a.dfa.Step('x'), 0);
  EXPECT_EQ(a.dfa.StepUnique(c), 1);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(a.dfa.LastRule(), 0);
  a.dfa.Reset();
  a.dfa.Step('y');
  uint16_t before = a.dfa.Current();
  EXPECT_EQ(a.dfa.StepUnique(c), -1);
  EXPECT_EQ(a.dfa.Current(), before);
}

TEST(Regex, LazyStatesGrowUntilEverythingIsBuilt) {
  Automaton lazy;
  lazy.Add({lazy.Class("ab"), lazy.Class("cd"), lazy.Class("ef")});
  lazy.Build(false);
  // FillRatio is the number of set transitions over states times 256. It is read before and after
  // Accepting, because stepping itself builds states in a lazy automaton.
  double first = lazy.dfa.States().FillRatio();
  int32_t firstCount = lazy.dfa.States().Count();
  EXPECT_EQ(lazy.dfa.Status(), CDFA::kLazy);
  lazy.Accepting("ac");
  double visited = lazy.dfa.States().FillRatio();
  EXPECT_GT(lazy.dfa.States().Count(), firstCount);
  lazy.dfa.BuildAll();
  EXPECT_EQ(lazy.dfa.Status(), CDFA::kComplete);
  EXPECT_EQ(lazy.dfa.States().Count(), 4);
  // 2 + 2 + 2 transitions over 4 states of 256.
  EXPECT_DOUBLE_EQ(lazy.dfa.States().FillRatio(), 6.0 / (4 * 256));
  EXPECT_NE(first, visited);

  Automaton full;
  full.Add({full.Class("ab"), full.Class("cd"), full.Class("ef")});
  full.Build(true);
  EXPECT_EQ(full.dfa.States().Count(), 4);
  EXPECT_DOUBLE_EQ(full.dfa.States().FillRatio(), lazy.dfa.States().FillRatio());
}

TEST(Regex, BuildingTwiceGivesTheSameStates) {
  string_t<char> rules("#define A 1\n%%\n[a-z]+ {| A |}\n[0-9]+'.'[0-9]* {| A |}\n%%\n");
  CDFA dfa;
  dfa.Build(rules, true);
  int32_t count = dfa.States().Count();
  std::string rows;
  for (int32_t s = 0; s < count; ++s) {
    const state& st = dfa.States().At(s);
    // A row is 256 transitions of 2 bytes, so 512 bytes, followed here by the 4 bytes of the rule.
    // The second Build has to start from nothing, or old states would remain and raise the count.
    rows.append(reinterpret_cast<const char*>(st.transitions.Data()), 512);
    rows.append(reinterpret_cast<const char*>(&st.rule), 4);
  }
  dfa.Build(rules, true);
  ASSERT_EQ(dfa.States().Count(), count);
  std::string again;
  for (int32_t s = 0; s < count; ++s) {
    const state& st = dfa.States().At(s);
    again.append(reinterpret_cast<const char*>(st.transitions.Data()), 512);
    again.append(reinterpret_cast<const char*>(&st.rule), 4);
  }
  EXPECT_EQ(rows, again);
}

TEST(Regex, ExpressionErrorsNameTheRulesLine) {
  struct Case {
    const char* rules;
    int code;
    int line;
    const char* message;
  } cases[] = {
      {"#define A 1\n%%\n[a]+ {| A |}\n(a*)* {| A |}\n%%\n", 3, 4,
       "Unar operators sequence in regular expression : '(a*)* {| A |}'."},
      {"%%\nab)c {| |}\r\n%%\n", 1, 2, "Syntax error in regular expression : 'ab)c {| |}'."},
      {"%%\n(a {| |}\n%%\n", 1, 2, "Syntax error in regular expression : '(a {| |}'."},
  };
  for (const Case& c : cases) {
    CDFA dfa;
    try {
      dfa.Build(string_t<char>(c.rules), false);
      FAIL() << c.rules;
    } catch (const CDFA::class_exception& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.line, c.line);
      EXPECT_STREQ(e.GetMessageText(), c.message);
    }
    EXPECT_EQ(dfa.Status(), CDFA::kEmpty);
  }
}

TEST(RegexLimits, ExpressionsSymbolsAndClassesBeyondTheEncodingAreRefused) {
  CReSet set;
  re_symbols longest;
  longest.Alloc(0, 8);
  longest.Append(255, Lit('a'));
  set.AddExpression(longest, 1);  // 255 symbols and the end marker
  longest.Append(1, Lit('a'));
  try {
    set.AddExpression(longest, 2);
    FAIL();
  } catch (const CReSet::class_exception& e) {
    EXPECT_EQ(e.code, CReSet::kTooLong);
    EXPECT_EQ(e.line, 2);
  }

  CReSet many;
  for (int e = 0; e < 256; ++e) many.AddExpression(Symbols({Lit('a')}), e + 1);
  try {
    many.AddExpression(Symbols({Lit('a')}), 300);
    FAIL();
  } catch (const CReSet::class_exception& e) {
    EXPECT_EQ(e.code, CReSet::kTooManyExpressions);
    EXPECT_STREQ(e.GetMessageText(), "More than 256 regular expressions in line 300 : ");
  }
  EXPECT_EQ(many.ExpressionCount(), 256);

  CReSet classes;
  char_class table;
  for (int k = 0; k < 256; ++k) {
    // Clearing leaves one character in each class. Without it the last table would hold all 256
    // characters, setting member 0 below would change nothing, and the final AddClass would find
    // an equal class instead of throwing.
    memset(&table, 0, sizeof table);
    table.member[k] = 1;
    EXPECT_EQ(classes.AddClass(table, 1), k);
  }
  EXPECT_EQ(classes.AddClass(table, 1), 255);  // an equal class is shared
  table.member[0] = 1;
  EXPECT_THROW(classes.AddClass(table, 9), CReSet::class_exception);
}

TEST(RegexLimits, TheStateNumbersEndBelowTheMissingTransitionMark) {
  CStateTable table;
  // Numbers run from 0 to 65534, so a 16-bit transition still has 0xFFFF free as its mark for a
  // missing one.
  for (int32_t s = 0; s < kMaxStates; ++s) ASSERT_EQ(table.AddState(), s);
  try {
    table.AddState();
    FAIL();
  } catch (const CDFA::class_exception& e) {
    EXPECT_EQ(e.code, CDFA::kTooManyStates);
    EXPECT_STREQ(e.GetMessageText(), "Too many automaton states (more than 65535).");
  }
  EXPECT_EQ(table.Count(), kMaxStates);
}

TEST(FixedTokenizers, TheExpressionsTableIsTheAutomatonOfItsRules) {
  const SDFA_DATA& t = ExpressionsTokenizer();
  EXPECT_EQ(t.NUMBER_OF_STATES, 42);
  struct Case {
    const char* characters;
    int state;
  } cases[] = {
      {"/", 1}, {"\n", 2}, {",", 3}, {"<", 4}, {">", 5}, {"{", 6}, {"}", 7}, {"|", 8}, {"%", 9}, {"[", 10},
      {"#", 11}, {"\\", 12}, {"'", 13}, {"]", 14}, {"-=!@$&^~`;:\"", 15}, {" \t\r", 16}, {"()*+?", 17},
      {".", 18}, {"0123456789", 19}, {"azAZ_", 20},
  };
  for (const Case& c : cases) {
    for (const char* p = c.characters; *p; ++p) {
      EXPECT_EQ(t.static_table[0][static_cast<unsigned char>(*p)], c.state) << *p;
    }
  }
  EXPECT_EQ(t.fare_vector[0], -1);
  // The path of // is 0, 1, 21, and state 21 accepts rule 1; state 0 accepts nothing.
  EXPECT_EQ(t.static_table[1]['/'], 21);
  EXPECT_EQ(t.fare_vector[21], 1);
  EXPECT_EQ(t.fare_vector[33], 1);
}

TEST(FixedTokenizers, TheConstantsTableHasNineteenStates) {
  EXPECT_EQ(ConstantsTokenizer().NUMBER_OF_STATES, 19);
  EXPECT_STREQ(ConstantsTokenizer().exact_re_vector[1].text, "enum");
  EXPECT_EQ(ConstantsTokenizer().exact_re_vector[2].text, nullptr);
}

}  // namespace
