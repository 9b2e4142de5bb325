// Canonical LR(1) construction: the states, items, actions and gotos it
// builds, conflicts, FIRST sets against an independent computation, the
// limits of the 16-bit state numbers, and state counts against a second
// canonical LR(1) generator when one is installed.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ParserTestSupport.h"

namespace {

typedef std::vector<std::pair<int, int>> Pairs;

Pairs ActionsOf(const CShiftReduce& parser, int s) {
  Pairs out;
  const action_set& a = parser.Table().State(s).actions;
  for (int32_t i = 0; i < a.Length(); ++i) out.push_back({a.Data()[i].first, a.Data()[i].second});
  return out;
}

Pairs GotosOf(const CShiftReduce& parser, int s) {
  Pairs out;
  const goto_set& g = parser.Table().State(s).gotos;
  for (int32_t i = 0; i < g.Length(); ++i) out.push_back({g.Data()[i].first, g.Data()[i].second});
  return out;
}

std::vector<uint32_t> ItemsOf(const CShiftReduce& parser, int s) {
  item_set items(64);
  parser.Table().GetStateItems(s, items);
  return std::vector<uint32_t>(items.Data(), items.Data() + items.Length());
}

Terminals& ExprTerminals() {
  static Terminals t;
  if (t.names.ItemCount() == 0) {
    t.Name("a", 5).Name("NUMBER", 10).Name("PLUS", 20).Name("TIMES", 21).Name("LP", 22).Name("RP", 23);
    t.Keyword("+", 20).Keyword("*", 21).Keyword("(", 22).Keyword(")", 23);
  }
  return t;
}

void Construct(CShiftReduce& parser, const std::string& text, bool full = true) {
  parser.Construct(Text(text), ExprTerminals().names, &ExprTerminals().exact, full);
}

TEST(LR1Construction, TheThreeStatesOfTheSmallestGrammar) {
  CShiftReduce parser;
  Construct(parser, "%%\nS : a {| |}\n%%\n");
  EXPECT_EQ(parser.GetMode(), CShiftReduce::kComplete);
  ASSERT_EQ(parser.StateCount(), 3);
  EXPECT_EQ(ItemsOf(parser, 0), (std::vector<uint32_t>{MakeItem(1, 0, kEndOfInput), kStartItem}));
  EXPECT_EQ(ItemsOf(parser, 1), (std::vector<uint32_t>{MakeItem(1, 1, kEndOfInput)}));
  EXPECT_EQ(ItemsOf(parser, 2), (std::vector<uint32_t>{kAcceptItem}));
  EXPECT_EQ(ActionsOf(parser, 0), (Pairs{{5, 1}}));
  EXPECT_EQ(GotosOf(parser, 0), (Pairs{{-1, 2}}));
  EXPECT_EQ(ActionsOf(parser, 1), (Pairs{{kEndOfInput, -2}}));
  EXPECT_EQ(ActionsOf(parser, 2), (Pairs{{kEndOfInput, kAccept}}));
  EXPECT_TRUE(GotosOf(parser, 1).empty() && GotosOf(parser, 2).empty());
}

TEST(LR1Construction, AnEmptySuffixPassesTheLookAheadThrough) {
  // A : B C with C deriving nothing: the items of B look ahead to what
  // follows A.
  CShiftReduce parser;
  Construct(parser,
            "%%\n"
            "S : A NUMBER {| ( 1 ) |}\n"
            "A : B C {| ( 1 ) |}\n"
            "B : a {| |}\n"
            "C : {| |}\n"
            "%%\n");
  // Productions: 1 S, 2 A, 3 B, 4 C.
  EXPECT_EQ(ItemsOf(parser, 0), (std::vector<uint32_t>{MakeItem(1, 0, kEndOfInput), kStartItem, MakeItem(3, 0, 10),
                                                        MakeItem(2, 0, 10)}));
}

TEST(LR1Construction, ConflictsAreErrorsNamingTheTerminal) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"%%\nE : E '+' E {| ( 1, 3 ) |}\nE : NUMBER {| |}\n%%\n", "Action conflict on terminal 'PLUS' code 20"},
      {"%%\nS : A {| |}\nA : a {| |}\nA : a {| |}\n%%\n", "Action conflict on terminal '$' code 32767"},
  };
  for (const Case& c : cases) {
    CShiftReduce parser;
    CShiftReduce::class_exception e = CaughtAs<CShiftReduce::class_exception>([&] { Construct(parser, c.text); });
    EXPECT_EQ(e.code, CShiftReduce::kActionConflict);
    EXPECT_STREQ(e.GetMessageText(), c.message);
    EXPECT_EQ(parser.GetMode(), CShiftReduce::kNotConstructed);
  }
  // Built lazily, the ambiguous grammar is accepted: the conflict lies in a
  // state not yet built.
  CShiftReduce lazy;
  Construct(lazy, cases[0].text, false);
  EXPECT_EQ(lazy.GetMode(), CShiftReduce::kLazy);
  EXPECT_TRUE(lazy.Table().State(0).built);
  EXPECT_FALSE(lazy.Table().State(1).built);
}

TEST(LR1Construction, AGrammarWithoutRulesHasNoStartProduction) {
  CShiftReduce parser;
  EXPECT_EQ(MessageOf([&] { Construct(parser, "%%\n%%\n"); }), "out of vector range");
  EXPECT_EQ(parser.GetMode(), CShiftReduce::kNotConstructed);
}

std::vector<uint8_t> Image(CShiftReduce& parser) {
  std::vector<uint8_t> bytes(parser.ImageSize());
  unsigned char* cursor = bytes.data();
  parser.WriteImage(cursor);
  EXPECT_EQ(cursor, bytes.data() + bytes.size());
  return bytes;
}

const char kExpressions[] =
    "%%\n"
    "sum     : sum '+' product {| ( 1, 3 ) |}\n"
    "sum     : product {| |}\n"
    "product : product '*' atom {| ( 1, 3 ) |}\n"
    "product : atom {| |}\n"
    "atom    : NUMBER {| |}\n"
    "atom    : '(' sum ')' {| ( 2 ) |}\n"
    "%%\n";

TEST(LR1Construction, ConstructingAgainGivesTheSameStates) {
  CShiftReduce fresh, reused;
  Construct(fresh, kExpressions);
  Construct(reused, kExpressions);
  Construct(reused, kExpressions);
  EXPECT_EQ(Image(reused), Image(fresh));
  // Also after a construction that failed half-way.
  CShiftReduce recovered;
  EXPECT_THROW(Construct(recovered, "%%\nE : E '+' E {| ( 1, 3 ) |}\nE : NUMBER {| |}\n%%\n"),
               CShiftReduce::class_exception);
  Construct(recovered, kExpressions);
  EXPECT_EQ(Image(recovered), Image(fresh));
}

// FIRST sets computed independently: nullable nonterminals by iteration,
// then FIRST(A) as the terminals that A reaches in the graph of "begins
// with" edges (A -> X when some production A -> alpha X beta has alpha
// nullable).
class ReferenceFirst {
 public:
  explicit ReferenceFirst(const std::vector<std::pair<int, std::vector<int>>>& productions) : rules(productions) {
    bool changed = true;
    while (changed) {
      changed = false;
      for (const auto& r : rules) {
        if (nullable.count(r.first)) continue;
        bool all = std::all_of(r.second.begin(), r.second.end(), [&](int s) { return s < 0 && nullable.count(s); });
        if (all) changed = nullable.insert(r.first).second;
      }
    }
    for (const auto& r : rules) {
      for (int s : r.second) {
        begins[r.first].insert(s);
        if (s >= 0 || !nullable.count(s)) break;
      }
    }
  }

  std::set<int> OfNonterminal(int a) const {
    std::set<int> seen, out;
    std::vector<int> pending = {a};
    while (!pending.empty()) {
      int x = pending.back();
      pending.pop_back();
      if (!seen.insert(x).second) continue;
      if (x >= 0) {
        out.insert(x);
        continue;
      }
      auto b = begins.find(x);
      if (b != begins.end()) pending.insert(pending.end(), b->second.begin(), b->second.end());
    }
    return out;
  }

  // FIRST of a suffix, with kEmptyMarker when it derives nothing.
  std::set<int> OfSuffix(const std::vector<int>& symbols, size_t from) const {
    std::set<int> out;
    for (size_t i = from; i < symbols.size(); ++i) {
      int s = symbols[i];
      if (s >= 0) return out.insert(s), out;
      std::set<int> f = OfNonterminal(s);
      out.insert(f.begin(), f.end());
      if (!nullable.count(s)) return out;
    }
    out.insert(kEmptyMarker);
    return out;
  }

 private:
  std::vector<std::pair<int, std::vector<int>>> rules;
  std::set<int> nullable;
  std::map<int, std::set<int>> begins;
};

TEST(LR1Construction, FirstSetsMatchAnIndependentComputation) {
  std::mt19937 random(1234);
  const char* nonterminals[] = {"A", "B", "C", "D"};
  const char* terminals[] = {"a", "NUMBER", "PLUS"};
  for (int round = 0; round < 300; ++round) {
    std::string text = "%%\n";
    for (const char* left : nonterminals) {
      int alternatives = 1 + random() % 3;
      for (int k = 0; k < alternatives; ++k) {
        text += std::string(left) + " :";
        int length = random() % 4;
        for (int i = 0; i < length; ++i) {
          int pick = random() % 7;
          text += std::string(" ") + (pick < 4 ? nonterminals[pick] : terminals[pick - 4]);
        }
        text += " {| ( ) |}\n";
      }
    }
    text += "%%\n";
    SCOPED_TRACE(text);
    ReadGrammar r(text, ExprTerminals());
    std::vector<std::pair<int, std::vector<int>>> rules;
    for (int p = 1; p < r.grammar.ProductionCount(); ++p) rules.push_back({r.actions.At(p).left, r.RightSide(p)});
    ReferenceFirst reference(rules);
    for (int p = 0; p < r.grammar.ProductionCount(); ++p) {
      std::vector<int> right = r.RightSide(p);
      for (size_t d = 0; d <= right.size(); ++d) {
        symbol_set first(64);
        r.grammar.First(p, static_cast<int32_t>(d), kEmptyMarker, first);
        std::set<int> got(first.Data(), first.Data() + first.Length());
        ASSERT_EQ(got, reference.OfSuffix(right, d)) << "production " << p << " dot " << d;
      }
    }
  }
}

TEST(LR1Construction, TheLookAheadReplacesTheEmptyMarker) {
  ReadGrammar r("%%\nS : A B a {| ( 1 ) |}\nA : {| |}\nB : NUMBER | {| |}\n%%\n", ExprTerminals());
  symbol_set first(64);
  r.grammar.First(1, 1, kEndOfInput, first);  // B a: the a, never the look-ahead
  EXPECT_EQ(std::vector<short>(first.Data(), first.Data() + first.Length()), (std::vector<short>{10, 5}));
  symbol_set empty(64);
  r.grammar.First(1, 0, kEndOfInput, empty);
  EXPECT_EQ(std::vector<short>(empty.Data(), empty.Data() + empty.Length()), (std::vector<short>{10, 5}));
  symbol_set number(64);
  r.grammar.First(3, 0, kEndOfInput, number);  // B -> NUMBER
  EXPECT_EQ(std::vector<short>(number.Data(), number.Data() + number.Length()), (std::vector<short>{10}));
  symbol_set nothing(64);
  r.grammar.First(2, 0, 21, nothing);  // A -> (empty), then the look-ahead
  EXPECT_EQ(std::vector<short>(nothing.Data(), nothing.Data() + nothing.Length()), (std::vector<short>{21}));
  symbol_set marker(64);
  r.grammar.First(4, 0, kEmptyMarker, marker);  // B -> (empty) alone
  EXPECT_EQ(std::vector<short>(marker.Data(), marker.Data() + marker.Length()),
            (std::vector<short>{static_cast<short>(kEmptyMarker)}));
}

// S : K0 x … x | K1 x … x | … (right sides of 63 symbols): every
// production adds 63 states, so k productions make 2 + 63 k states.
std::string ChainGrammar(int k) {
  std::string text = "enum { X";
  for (int i = 0; i < k; ++i) text += ", K" + std::to_string(i);
  text += " }\n%%\n";
  for (int i = 0; i < k; ++i) {
    text += "S : K" + std::to_string(i);
    for (int j = 0; j < 62; ++j) text += " X";
    text += " {| ( 1 ) |}\n";
  }
  return text + "%%\n";
}

TEST(LR1Construction, AutomataBeyondThe16BitStateNumbersAreRefused) {
  CShiftReduce largest;
  Construct(largest, ChainGrammar(520));
  EXPECT_EQ(largest.StateCount(), 2 + 63 * 520);

  CShiftReduce tooLarge;
  CParseTable::class_exception e = CaughtAs<CParseTable::class_exception>([&] { Construct(tooLarge, ChainGrammar(521)); });
  EXPECT_EQ(e.code, CParseTable::kTooManyStates);
  EXPECT_STREQ(e.GetMessageText(), "Too many parser states: more than 32767.");
  EXPECT_EQ(tooLarge.GetMode(), CShiftReduce::kNotConstructed);
}

TEST(LR1Construction, LargeItemSetsAreKeyedInFull) {
  // Item sets of 9000 items (36000 key bytes) that differ in their last
  // item only are different states; the same set is found again.
  item_set first(64), second(64);
  for (int i = 0; i < 9000; ++i) {
    first.Insert(MakeItem(i % 1000, i / 1000 + 1, 100));
    second.Insert(MakeItem(i % 1000, i / 1000 + 1, 100));
  }
  first.Insert(MakeItem(7, 0, 0));
  second.Insert(MakeItem(8, 0, 0));
  CParseTable table;
  EXPECT_EQ(table.FindOrAddState(first), 0);
  EXPECT_EQ(table.FindOrAddState(second), 1);
  EXPECT_EQ(table.FindOrAddState(first), 0);
  item_set back(64);
  table.GetStateItems(1, back);
  EXPECT_TRUE(back.Equals(second));
}

// The grammar in the notation of the installed generator, terminals and
// nonterminals renamed t<code> and n<k>.
std::string ForeignGrammar(const CShiftReduce& parser) {
  const CGramSet& g = parser.Grammar();
  std::set<int> terminals;
  std::string rules;
  for (int p = 1; p < g.ProductionCount(); ++p) {
    rules += "n" + std::to_string(-parser.Actions().At(p).left) + " :";
    const production_t& right = g.Production(p);
    for (int i = 0; i < right.Length(); ++i) {
      int s = right.Data()[i];
      if (s >= 0) terminals.insert(s);
      rules += s >= 0 ? " t" + std::to_string(s) : " n" + std::to_string(-s);
    }
    rules += " ;\n";
  }
  std::string text = "%token";
  for (int t : terminals) text += " t" + std::to_string(t);
  text += "\n%start n" + std::to_string(-g.Production(0).Data()[0]) + "\n%%\n";
  return text + rules;
}

// The number of states the installed generator builds, or -1.
int ForeignStateCount(const std::string& grammar, int serial) {
  // Test programs of several builds may run this at once.
  static const unsigned run = std::random_device()();
  std::string base = ::testing::TempDir() + "lr1_check_" + std::to_string(run) + "_" + std::to_string(serial);
  FILE* out = fopen((base + ".y").c_str(), "w");
  if (!out) return -1;
  fputs(grammar.c_str(), out);
  fclose(out);
  // The report is read in the untranslated language; its state headings
  // are lines of "State N" alone (conflict summaries also begin "State ").
  std::string command = "LC_ALL=C bison -Dlr.type=canonical-lr --report=state --report-file=" + base + ".output -o " +
                        base + ".c " + base + ".y >/dev/null 2>&1";
  int count = -1;
  if (system(command.c_str()) == 0) {
    count = 0;
    std::istringstream report(ReadFile(base + ".output"));
    std::string line;
    while (std::getline(report, line)) {
      if (line.compare(0, 6, "State ") == 0 && line.size() > 6 &&
          line.find_first_not_of("0123456789", 6) == std::string::npos) {
        ++count;
      }
    }
  }
  for (const char* ending : {".y", ".c", ".output"}) remove((base + ending).c_str());
  return count;
}

TEST(LR1Construction, StateCountsMatchAnotherCanonicalGenerator) {
  if (system("bison --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "bison is not installed";
  const std::string grammars[] = {
      kExpressions,
      "%%\nS : A NUMBER {| ( 1 ) |}\nA : B C {| ( 1 ) |}\nB : a | A PLUS {| ( ) |}\nC : {| |}\n%%\n",
      // L-values: LALR(1) merges states that canonical LR(1) keeps apart.
      "%%\nS : L '+' R | R {| ( 1 ) |}\nL : '*' R | a {| ( ) |}\nR : L {| |}\n%%\n",
      ReadFile(DataPath("clike.grammar")),
  };
  int serial = 0;
  for (const std::string& text : grammars) {
    CShiftReduce parser;
    if (&text == &grammars[3]) {
      CLexScanner scanner;
      scanner.Dfa().Build(Text(ReadFile(DataPath("clike.lex"))), true);
      parser.Construct(Text(text), scanner, true, true);
    } else {
      Construct(parser, text);
    }
    // The other generator adds one state: the one after the end marker.
    EXPECT_EQ(ForeignStateCount(ForeignGrammar(parser), serial++), parser.StateCount() + 1) << text;
  }
}

}  // namespace
