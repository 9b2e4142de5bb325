// ParseTree end to end: the constants, the fields of every node kind as the
// compiler's parser builds them, building from texts and functions, script
// subclasses, the exact text picture of Print, and the guards for deep
// trees (the picture's prefix past 63 levels, walks past the depth limit).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "Variable.h"

extern const int kParseTreeMethodCount;

namespace {

class ParseTreeTest : public ScriptTest {
 protected:
  std::string Trace(const std::string& source) {
    E->ClearOutput();
    int error = E->Run(source.c_str());
    EXPECT_EQ(error, 0) << source << "\n" << E->Errors();
    return E->Output();
  }
  // The text a script returns (longer than a trace line may show).
  std::string Answer(const std::string& source) {
    E->ClearOutput();
    EXPECT_EQ(E->Run(source.c_str()), 0) << source << "\n" << E->Errors();
    Variable& answer = E->Accumulator().GetVar();
    return answer.GetData() ? std::string(answer.GetData(), answer.GetLen()) : std::string();
  }
  struct Case {
    const char* what;
    std::string source;
    const char* output;
  };
  void ExpectTraces(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(Trace(cases[i].source), cases[i].output) << cases[i].what;
  }
};

// The trace arguments that show one node's fields as
// "Type|Name|Value|Precedence|children".
std::string Show(const std::string& n) {
  return n + ".Type, \"|\", " + n + ".Name, \"|\", " + n + ".Value, \"|\", " + n + ".Precedence, \"|\", " + n +
         ".Childs->Len()";
}

TEST(ParseTreeBindings, BindsEveryRecord) { EXPECT_EQ(kParseTreeMethodCount, 11); }

TEST_F(ParseTreeTest, Constants) {
  EXPECT_EQ(Trace("trace TRST_CODE, \" \", TRST_NAME, \" \", TRST_VALUE, \" \", TRST_EMPTY;"), "0 1 2 -1");
}

TEST_F(ParseTreeTest, NodeFields) {
  const Case cases[] = {
      {"root of an empty text", "new t = instance ParseTree(\"\"); trace " + Show("t") + ";", "0|CMD_BLOCK|{}|23|0"},
      {"addition", "new t = instance ParseTree(\"a + 1;\"); trace " + Show("t.Childs[0]") + ";", "0|OP_ADD|+|10|2"},
      {"name operand",
       "new t = instance ParseTree(\"a + 1;\"); new n = t.Childs[0].Childs[0];"
       "trace n.Type, \"|\", n.Name, \"|\", typeof(n.Value), \"|\", n.Precedence;",
       "1|a|empty|100"},
      {"value operand keeps the constant",
       "new t = instance ParseTree(\"a + 1.5;\"); new n = t.Childs[0].Childs[1];"
       "trace n.Type, \"|\", typeof(n.Name), \"|\", n.Value, \"|\", typeof(n.Value), \"|\", n.Precedence;",
       "2|empty|1.5|float|100"},
      {"empty node", "new t = instance ParseTree(\"return;\"); new n = t.Childs[0].Childs[0];"
                     "trace n.Type, \"|\", n.Value, \"|\", n.Precedence, \"|\", n.Childs->Len();",
       "-1|OP_EMPTY|100|0"},
      {"statement and keyword", "new t = instance ParseTree(\"while (self) break;\"); new w = t.Childs[0];"
                                "trace " + Show("w") + ", \" \", " + Show("w.Childs[0]") + ";",
       "0|CMD_WHILE|while|23|2 0|KWD_THIS|self|23|0"},
      {"call", "new t = instance ParseTree(\"f(1, 2);\"); trace " + Show("t.Childs[0]") + ";", "0|OP_CALL|()|16|3"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(ParseTreeTest, BuildingFromFunctionsAndAgain) {
  const Case cases[] = {
      {"from an sfunc", "new f = <| x = 1; y = 2; |>; new t = instance ParseTree(f); trace " + Show("t") + ";",
       "0|CMD_BLOCK|{}|23|2"},
      {"from an rfunc", "new f = {| return 1; |}; new t = instance ParseTree(f); trace " + Show("t.Childs[0]") + ";",
       "0|CMD_RETURN|return|23|1"},
      {"Parse replaces the old tree",
       "new t = instance ParseTree(\"a; b; c;\"); t->Parse(\"x;\"); trace " + Show("t") + ", \" \", " + Show("t.Childs[0]") + ";",
       "0|CMD_BLOCK|{}|23|1 1|x|EMPTY|100|0"},
      {"Parse of a function", "new t = instance ParseTree(); t->Parse(<| a = b; |>); trace " + Show("t.Childs[0]") + ";",
       "0|OP_ASSIGN|=|3|2"},
      {"the default constructor leaves the fields empty",
       "new t = instance ParseTree(); trace typeof(t.Type), typeof(t.Childs);", "emptyempty"},
      {"a subclass gets children of its own class",
       "class MyTree : ParseTree { Extra; }; new t = instance MyTree(); t->Parse(\"a + b;\");"
       "new c = t.Childs[0].Childs[1]; c.Extra = 5; trace c.Extra, \" \", c.Name;",
       "5 b"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

// A parse error is reported as usual; the tree built so far is still there.
TEST_F(ParseTreeTest, ParseErrorsAreReported) {
  E->ClearOutput();
  int error = E->Run("new t = instance ParseTree(); onerror { trace t.Childs->Len(); return; }; t->Parse(\"a; x = (1;\");");
  EXPECT_EQ(error, 0) << E->Errors();
  EXPECT_TRUE(Reports(E->Errors(), 16)) << E->Errors();
  EXPECT_EQ(E->Output(), "3");
}

TEST_F(ParseTreeTest, PrintDrawsTheTree) {
  const TraceCase cases[] = {
      {"root alone", "trace instance ParseTree(\"\")->Print();", " \r\n --> CMD_BLOCK\r\n"},
      {"every kind of node",
       "trace instance ParseTree(\"x = a + \\\"s\\\"; return;\")->Print();",
       " \r\n --> CMD_BLOCK\r\n    |\r\n"
       "    |\r\n    |--> OP_ASSIGN\r\n    |   |\r\n"
       "    |   |\r\n    |   |--> x: Name\r\n"
       "    |   |\r\n    |   |--> OP_ADD\r\n    |       |\r\n"
       "    |       |\r\n    |       |--> a: Name\r\n"
       "    |       |\r\n    |       |--> s: Value\r\n"
       "    |\r\n    |--> CMD_RETURN\r\n        |\r\n"
       "        |\r\n        |--> EMPTY_NODE\r\n"},
      {"a node of unknown type is error 2",
       "new t = instance ParseTree(\"a;\"); t.Type = 7; onerror { trace \"stopped\"; return; }; t->Print();", "stopped"},
  };
  for (const TraceCase& c : cases) {
    E->ClearOutput();
    E->Run(c.source);
    EXPECT_EQ(E->Output(), c.output) << c.what << "\n" << E->Errors();
  }
  E->ClearOutput();
  EXPECT_EQ(E->Run("new t = instance ParseTree(\"a;\"); t.Type = 7; t->Print();"), 2);
}

// Past 63 levels the prefix stops growing (at 253 characters): deeper nodes
// are drawn at the 63rd level's indentation, and nothing overruns.
TEST_F(ParseTreeTest, DeepTreesKeepThePrefixInBounds) {
  std::string nested = "x";
  for (int i = 0; i < 80; ++i) nested = "(" + nested + ")";
  std::string picture = Answer("return instance ParseTree(\"" + nested + ";\")->Print();");
  size_t longest = 0, lines = 0;
  for (size_t at = 0; at < picture.size();) {
    size_t end = picture.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string line = picture.substr(at, end - at);
    size_t arrow = line.find("--> ");
    longest = std::max(longest, arrow == std::string::npos ? line.size() : arrow);
    at = end + 2;
    ++lines;
  }
  EXPECT_EQ(longest, 253u);
  // The root, 80 parentheses and the name: 82 nodes, each with its
  // connector line, and one more connector before every node's children.
  EXPECT_EQ(lines, 82u * 2 + 81);
  EXPECT_NE(picture.find("\n" + std::string(252, ' ') + "|--> x: Name\r\n"), std::string::npos);
}

// A chain of operators deeper than any walk may go is refused with error
// 61, in building as in printing, instead of exhausting the native stack.
TEST_F(ParseTreeTest, WalksStopAtTheDepthLimit) {
  std::string chain = "a";
  for (int i = 0; i < 5000; ++i) chain += "+a";
  chain += ";";
  E->ClearOutput();
  EXPECT_EQ(E->Run(("new t = instance ParseTree(\"" + chain + "\");").c_str()), 61) << E->Errors();
  E->ClearOutput();
  EXPECT_EQ(E->Run(("trace Zelk->FormatCode(\"" + chain + "\");").c_str()), 61) << E->Errors();
}

}  // namespace
