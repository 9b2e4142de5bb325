// The parse loop against forged parser images whose reductions never end:
// such a run is refused with code 9 as soon as it is certain to be endless,
// with the stacks as they were before the refused move, while sound tables
// reduce as long as their input needs, however long that is.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ParserTestSupport.h"
#include "parse_image.h"

namespace {

const int kA = 5;  // the token code of the terminal a
const int kB = 6;  // the token code of the terminal b

// A parser image written out entry by entry, so that a test can give it
// tables no grammar would produce. Production 0 is the augmented start.
struct ForgedImage {
  struct State {
    std::vector<std::pair<int, int>> gotos;    // nonterminal code -> target state
    std::vector<std::pair<int, int>> actions;  // terminal code -> action
  };
  std::vector<State> states;
  std::vector<std::pair<int, int>> productions{{kAugmentedStart, 1}};  // left side, length

  static int Reduce(int production) { return ReduceAction(production); }

  std::vector<unsigned char> Bytes() const {
    std::vector<unsigned char> image(1 << 16);
    unsigned char* cursor = image.data();
    image_writer out(cursor);
    out.U32(static_cast<uint32_t>(states.size()));
    for (const State& state : states) {
      out.U32(static_cast<uint32_t>(state.gotos.size()));
      for (const auto& g : state.gotos) {
        out.U16(static_cast<uint16_t>(g.first));
        out.U16(static_cast<uint16_t>(g.second));
      }
      out.U32(static_cast<uint32_t>(state.actions.size()));
      for (const auto& a : state.actions) {
        out.U16(static_cast<uint16_t>(a.first));
        out.U16(static_cast<uint16_t>(a.second));
      }
    }
    out.U32(static_cast<uint32_t>(productions.size()));
    for (const auto& p : productions) {
      out.U32(p.first == kAugmentedStart ? PA_START : 0);
      out.U16(static_cast<uint16_t>(p.first));
      out.U32(static_cast<uint32_t>(p.second));
      out.U32(0);
      out.U32(0);
    }
    const std::pair<const char*, int> names[] = {{"a", kA}, {"b", kB}};
    out.U32(2);
    for (const auto& name : names) {
      out.U32(static_cast<uint32_t>(name.second));
      out.U32(static_cast<uint32_t>(strlen(name.first)));
      out.Bytes(name.first, static_cast<uint32_t>(strlen(name.first)));
    }
    image.resize(static_cast<size_t>(cursor - image.data()));
    return image;
  }

  void ReadInto(CShiftReduce& parser) const {
    std::vector<unsigned char> image = Bytes();
    const unsigned char* in = image.data();
    parser.ReadImage(in, image.data() + image.size());
  }
};

// Production 1 is A : (nothing), and every state on a reduces by it and
// goes on A to state 1: each reduction pushes one more entry, the stack
// growing until the memory runs out.
ForgedImage GrowingImage(int lookahead) {
  ForgedImage f;
  f.productions.push_back({-2, 0});
  f.states.resize(3);
  for (int s = 0; s < 3; ++s) {
    f.states[s].gotos = {{-2, 1}};
    f.states[s].actions = {{lookahead, ForgedImage::Reduce(1)}};
  }
  return f;
}

// A : (nothing), B : A and A : B: on a, state 0 reaches state 1 by A, which
// reduces to B (state 2), which reduces to A again: the stack keeps its
// height and the loop would never end.
ForgedImage CirclingImage() {
  ForgedImage f;
  f.productions.push_back({-2, 0});  // 1: A :
  f.productions.push_back({-3, 1});  // 2: B : A
  f.productions.push_back({-2, 1});  // 3: A : B
  f.states.resize(3);
  f.states[0].gotos = {{-2, 1}, {-3, 2}};
  f.states[0].actions = {{kA, ForgedImage::Reduce(1)}};
  f.states[1].actions = {{kA, ForgedImage::Reduce(2)}};
  f.states[2].actions = {{kA, ForgedImage::Reduce(3)}};
  return f;
}

// A scanner of a and b over blanks and line feeds.
struct Scanner {
  CLexScanner scanner;
  Scanner() { scanner.Dfa().Build(Text("enum { a = 5, b }\n%%\n[a] {| a |}\n[b] {| b |}\n[ \\n]+ {| |}\n%%\n"), true); }
  CLexScanner& Over(const std::string& text) {
    scanner.LoadBuffer(Text(text));
    return scanner;
  }
};

// Counts the reductions a parse makes.
class Counter : public CShiftReduce {
 public:
  int64_t reductions = 0;
  void OnReduce(int32_t) override { ++reductions; }
};

TEST(ParseLoopGuard, AGrowingStackIsRefusedOnTheTokenItsRunIsFor) {
  Scanner s;
  CShiftReduce parser;
  GrowingImage(kA).ReadInto(parser);
  CShiftReduce::class_exception e =
      CaughtAs<CShiftReduce::class_exception>([&] { parser.Parse(s.Over("\n  a b\n")); });
  EXPECT_EQ(e.code, CShiftReduce::kEndlessReductions);
  EXPECT_STREQ(e.name, "a");
  EXPECT_EQ(e.number, 2);
  EXPECT_STREQ(e.GetMessageText(),
               "Cannot parse input data ( damaged parser tables reduce without end ). Stop on terminal 'a' line 2 : "
               "'  a b' ");
  // A run that ends has pushed entries of distinct states only, so it is
  // refused once it would stand more than the state count above where it
  // began.
  EXPECT_EQ(parser.StateStack().Length(), 1 + 3);
  EXPECT_EQ(parser.PositionStack().Length(), parser.StateStack().Length());
}

TEST(ParseLoopGuard, AGrowingStackAtTheEndOfTheInputIsLocatedToo) {
  Scanner s;
  CShiftReduce parser;
  GrowingImage(kEndOfInput).ReadInto(parser);
  EXPECT_EQ(MessageOf([&] { parser.Parse(s.Over("\n\n")); }),
            "Cannot parse input data ( damaged parser tables reduce without end ). Stop on terminal '$' line 3 : '' ");
}

TEST(ParseLoopGuard, ACircleAtOneHeightIsRefused) {
  Scanner s;
  Counter parser;
  CirclingImage().ReadInto(parser);
  CShiftReduce::class_exception e = CaughtAs<CShiftReduce::class_exception>([&] { parser.Parse(s.Over("a")); });
  EXPECT_EQ(e.code, CShiftReduce::kEndlessReductions);
  EXPECT_STREQ(e.name, "a");
  EXPECT_EQ(e.number, 1);
  // Above state 0 a run that ends pushes each state at most once: the
  // fourth push there is refused, after three reductions.
  EXPECT_EQ(parser.reductions, 3);
  EXPECT_EQ(parser.StateStack().Length(), 2);
}

TEST(ParseLoopGuard, StepRefusesWithoutALocationAndLeavesTheStacks) {
  CShiftReduce parser;
  CirclingImage().ReadInto(parser);
  parser.Reset();
  CLexToken a;
  a.id = kA;
  for (int move = 0; move < 3; ++move) EXPECT_EQ(parser.Step(a, 1), 0);
  std::vector<unsigned short> before(parser.StateStack().Data(),
                                     parser.StateStack().Data() + parser.StateStack().Length());
  CShiftReduce::class_exception e = CaughtAs<CShiftReduce::class_exception>([&] { parser.Step(a, 1); });
  EXPECT_EQ(e.code, CShiftReduce::kEndlessReductions);
  EXPECT_EQ(e.number, 0);
  EXPECT_EQ(std::vector<unsigned short>(parser.StateStack().Data(),
                                        parser.StateStack().Data() + parser.StateStack().Length()),
            before);
  // Reset begins a new run: the same moves are allowed again.
  parser.Reset();
  EXPECT_EQ(parser.Step(a, 1), 0);
}

TEST(ParseLoopGuard, TryCloseGivesUpAnEndlessEnd) {
  // State 0 shifts a to state 1, where the end of the input circles;
  // nothing but state 0 remains once that entry is given up, so the parse
  // cannot be closed, and TryClose says so instead of looping.
  ForgedImage f;
  f.productions.push_back({-2, 0});  // 1: A :
  f.productions.push_back({-3, 1});  // 2: B : A
  f.productions.push_back({-2, 1});  // 3: A : B
  f.states.resize(4);
  f.states[0].actions = {{kA, 1}};
  f.states[1].gotos = {{-2, 2}, {-3, 3}};
  f.states[1].actions = {{kEndOfInput, ForgedImage::Reduce(1)}};
  f.states[2].actions = {{kEndOfInput, ForgedImage::Reduce(2)}};
  f.states[3].actions = {{kEndOfInput, ForgedImage::Reduce(3)}};
  CShiftReduce parser;
  f.ReadInto(parser);
  parser.Reset();
  CLexToken a;
  a.id = kA;
  ASSERT_EQ(parser.Step(a, 1), 1);
  EXPECT_EQ(parser.TryClose(), 0);
}

TEST(ParseLoopGuard, EveryShiftBeginsANewRun) {
  // State 0 on a: A : (nothing) to state 1; state 1 shifts a to state 2,
  // which on a reduces S : A a back to state 1 above 0. Each token pushes
  // again above state 0, far more often than the three states, but always
  // in a run of its own.
  ForgedImage f;
  f.productions.push_back({-2, 0});  // 1: A :
  f.productions.push_back({-2, 2});  // 2: A : A a
  f.states.resize(3);
  f.states[0].gotos = {{-2, 1}};
  f.states[0].actions = {{kA, ForgedImage::Reduce(1)}};
  f.states[1].actions = {{kA, 2}, {kEndOfInput, kAccept}};
  f.states[2].actions = {{kA, ForgedImage::Reduce(2)}, {kEndOfInput, ForgedImage::Reduce(2)}};
  Scanner s;
  Counter parser;
  f.ReadInto(parser);
  EXPECT_EQ(MessageOf([&] { parser.Parse(s.Over(std::string(200, 'a'))); }), "(none)");
  EXPECT_EQ(parser.reductions, 201);
}

// A : A1 A1, A1 : A2 A2, … down to an empty production: before the a is
// shifted, a sound table reduces 2^depth - 1 times, far more than its
// states times its productions, with no entry of a state standing twice.
std::string NestedEmptyGrammar(int depth) {
  std::string text = "%%\nS : N0 a {| ( ) |}\n";
  for (int k = 0; k + 1 < depth; ++k) {
    text += "N" + std::to_string(k) + " : N" + std::to_string(k + 1) + " N" + std::to_string(k + 1) + " {| ( ) |}\n";
  }
  text += "N" + std::to_string(depth - 1) + " : {| |}\n%%\n";
  return text;
}

TEST(ParseLoopGuard, SoundTablesReduceAsLongAsTheyNeed) {
  Scanner s;
  Counter parser;
  const int depth = 15;
  parser.Construct(Text(NestedEmptyGrammar(depth)), s.scanner, false, true);
  ASSERT_LT(static_cast<int64_t>(parser.StateCount()) * parser.Grammar().ProductionCount(), (1 << depth) - 1);
  EXPECT_EQ(MessageOf([&] { parser.Parse(s.Over("a")); }), "(none)");
  EXPECT_EQ(parser.reductions, (1 << depth) - 1 + 1);

  // Written and read back, the same tables parse the same way.
  std::vector<unsigned char> image(parser.ImageSize());
  unsigned char* cursor = image.data();
  parser.WriteImage(cursor);
  Counter read;
  const unsigned char* in = image.data();
  read.ReadImage(in, image.data() + image.size());
  EXPECT_EQ(MessageOf([&] { read.Parse(s.Over("a")); }), "(none)");
  EXPECT_EQ(read.reductions, parser.reductions);
}

TEST(ParseLoopGuard, LongRunsOfSoundTablesAreNotRefused) {
  // Right recursion reduces the whole input in one run at its end, and
  // runs of empty productions grow the stack by one entry each, in the
  // lazy mode as well as read from an image.
  Scanner s;
  const struct {
    const char* grammar;
    std::string input;
    int64_t reductions;
  } cases[] = {
      {"%%\nS : a S | a {| |}\n%%\n", std::string(20000, 'a'), 20000},
      {"%%\nS : E E E E E E E E E E E E b {| ( ) |}\nE : {| |}\n%%\n", "b", 13},
      {"%%\nS : L b {| |}\nL : L E a | {| ( ) |}\nE : {| |}\n%%\n", "aaaa b", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grammar);
    for (bool full : {true, false}) {
      Counter parser;
      parser.Construct(Text(c.grammar), s.scanner, false, full);
      EXPECT_EQ(MessageOf([&] { parser.Parse(s.Over(c.input)); }), "(none)");
      EXPECT_EQ(parser.reductions, c.reductions);
    }
  }
}

}  // namespace
