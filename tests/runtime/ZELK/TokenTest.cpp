// The lexer: token kinds and values of every literal form, names and
// keywords, comments, line counting, and the errors with the position they
// are reported at.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "CompilerHarness.h"
#include "Func.h"
#include "Token.h"
#include "Tree.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// Records where the lexer stood when each error was reported.
class LexingToken : public LineRecorder<Token> {
 public:
  using LineRecorder::LineRecorder;
  // Stores the lexer's position and line at the moment an error is reported, so a test can compare
  // them afterwards, even where the lexer is moved once the report is done.
  void PrintErrorPosition() override {
    ReportPositions.push_back(GetPosition());
    ReportLines.push_back(GetLineNumber());
  }
  // The flag decides whether a name with a constant definition is replaced by it. Start does not
  // set it back, so a test that clears it reads its later texts without expansion too.
  void SetExpand(int32_t flag) { ExpandFlag = flag; }
  // 1 from the moment a function comment has been read until a function literal takes it over or
  // Reset drops it.
  int32_t CommentPending() const { return CommentFlag; }
  std::string PendingComment() const { return Comment.GetData(); }

  // Both vectors grow by one entry per report, so the same index describes the same error. Start
  // leaves them alone; tests that expect exactly one report clear them first.
  std::vector<int32_t> ReportPositions;
  std::vector<int32_t> ReportLines;
};

// Lines are counted from 0 within the text, without the first line set by SetFirstLine.
struct Lexed {
  ZELK_TOKEN_TYPE kind;
  int32_t line;  // line at the token start
};

// Processor is the lexer under test. Two tests delete it to watch the shared tables being emptied;
// each then stores a new one in Processor, so the fixture never ends with a dangling pointer.
class TokenTest : public RegistryFixture<LexingToken, Vocabulary::Fresh> {
 protected:
  // Loads a new text and sets the lexer to its beginning. The text is kept in a member because
  // Initialize is handed just a pointer and a length, and a string made from a literal argument is
  // gone once Start returns, while GetToken still has to read the characters.
  void Start(const std::string& text) {
    Text = text;
    // Without this an error from the previous text would still be pending, and ErrorPending could
    // not be tied to the text now being read.
    Processor->ClearErrorStatus();
    Processor->ClearLastError();
    Processor->Initialize(Text.data(), (int32_t)Text.size());
  }
  // The kinds up to and including TT_END (at most 64).
  std::vector<ZELK_TOKEN_TYPE> Kinds(const std::string& text) {
    Start(text);
    std::vector<ZELK_TOKEN_TYPE> kinds;
    // The limit ends the loop where the end is never reached: at a character such as "$" the lexer
    // returns TT_BAD without advancing, so it would return the same token again and again.
    for (int i = 0; i < 64; ++i) {
      kinds.push_back(Processor->GetToken());
      if (kinds.back() == TT_END) break;
    }
    return kinds;
  }
  ZELK_TOKEN_TYPE First(const std::string& text) {
    Start(text);
    return Processor->GetToken();
  }
  // Tests the one bit, because the status word may hold other flags as well.
  bool ErrorPending() const { return (Processor->GetErrorStatus() & kErrorPending) != 0; }
  // Builds the string from pointer and length, so zero bytes inside the value are kept: the
  // literal with an escaped zero between a and b must give 3 bytes, not 1.
  std::string StringValue() {
    Variable& v = Processor->GetValue();
    return std::string(v.GetData(), v.GetLen());
  }

  std::string Text;
};

// ---------------------------------------------------------------- spellings

struct SpellingCase {
  const char* text;
  ZELK_TOKEN_TYPE kind;
  // 0 for a spelling that carries no vocabulary ID, as with "=" or the brackets.
  uint16_t nameID;
};

const SpellingCase kSpellings[] = {
    {"=", TT_ASSIGN, 0},         {":=", TT_COPY, 54},         {"+", TT_PLUS, 3},
    {"-", TT_MINUS, 5},          {"*", TT_MUL, 7},            {"/", TT_DIV, 9},
    {"%", TT_REST, 11},          {"**", TT_POWER, 13},        {"++", TT_INC, 14},
    {"--", TT_DEC, 15},          {"+=", TT_ADDAS, 4},         {"-=", TT_SUBAS, 6},
    {"*=", TT_MULAS, 8},         {"/=", TT_DIVAS, 10},        {"%=", TT_RESTAS, 12},
    {"&", TT_BAND, 31},          {"|", TT_BOR, 33},           {"^", TT_BXOR, 35},
    {"&=", TT_BANDAS, 32},       {"|=", TT_BORAS, 34},        {"^=", TT_BXORAS, 36},
    {"&&", TT_LAND, 38},         {"||", TT_LOR, 37},          {"^^", TT_LXOR, 39},
    {"<", TT_LW, 25},            {">", TT_GR, 26},            {"<=", TT_LWEQ, 27},
    {">=", TT_GREQ, 28},         {"==", TT_EQ, 29},           {"!=", TT_NEQ, 30},
    {"<>", TT_CMP, 17},          {".", TT_POINT, 0},          {".*", TT_INDIRECT, 0},
    {"->*", TT_INDIRECTCALL, 0}, {"->", TT_RARROW, 0},        {"<-", TT_LARROW, 0},
    {"<-<", TT_REPLACE, 0},      {"(", TT_LPAREN, 0},         {")", TT_RPAREN, 0},
    {"[", TT_LBRACKET, 0},       {"]", TT_RBRACKET, 0},       {"|>", TT_CLOSEFUNC, 0},
    {"|}", TT_CLOSERFUNC, 0},    {",", TT_COMA, 0},           {",=", TT_COMAAS, 24},
    {";", TT_SEMICOL, 0},        {":", TT_COLUMN, 0},         {"::", TT_DCOLUMN, 0},
    {"@", TT_AT, 22},            {"@=", TT_ATAS, 23},         {"!", TT_NOT, 19},
    {"~", TT_INVERS, 18},        {"<<", TT_OPENVECTOR, 0},    {">>", TT_CLOSEVECTOR, 0},
    {"?", TT_QMARK, 0},          {"{", TT_LBRACE, 0},         {"}", TT_RBRACE, 0},
    {"...", TT_MANY, 0},
};

TEST_F(TokenTest, EverySpellingGivesItsKindAndItsVocabularyID) {
  for (const SpellingCase& c : kSpellings) {
    EXPECT_EQ(First(c.text), c.kind) << c.text;
    EXPECT_EQ(Processor->GetName(), c.nameID) << c.text;
    // The position must equal the length of the spelling and the next token must be TT_END;
    // together they show that "<-<", for example, was taken as one token and not as "<-" followed
    // by "<". The name is checked before that next GetToken, which moves the lexer on.
    EXPECT_EQ(Processor->GetPosition(), (int32_t)strlen(c.text)) << c.text;
    EXPECT_EQ(Processor->GetToken(), TT_END) << c.text;
    EXPECT_FALSE(ErrorPending()) << c.text;
  }
}

struct SequenceCase {
  const char* text;
  std::vector<ZELK_TOKEN_TYPE> kinds;
};

// At each position the lexer takes the longest spelling that fits and then starts afresh. So
// "a+++b" splits into "++" and "+", and four dots into "..." and ".".
TEST_F(TokenTest, TheLongestSpellingWins) {
  const SequenceCase cases[] = {
      {"a<-<b", {TT_NAME, TT_REPLACE, TT_NAME, TT_END}},
      {"a->*b", {TT_NAME, TT_INDIRECTCALL, TT_NAME, TT_END}},
      {"<<>>", {TT_OPENVECTOR, TT_CLOSEVECTOR, TT_END}},
      {"a**b", {TT_NAME, TT_POWER, TT_NAME, TT_END}},
      {"x.*y", {TT_NAME, TT_INDIRECT, TT_NAME, TT_END}},
      {"a+++b", {TT_NAME, TT_INC, TT_PLUS, TT_NAME, TT_END}},
      {"f(a,b);", {TT_NAME, TT_LPAREN, TT_NAME, TT_COMA, TT_NAME, TT_RPAREN, TT_SEMICOL, TT_END}},
      {"....", {TT_MANY, TT_POINT, TT_END}},
  };
  for (const SequenceCase& c : cases) EXPECT_EQ(Kinds(c.text), c.kinds) << c.text;
}

TEST_F(TokenTest, StrayCommentClosersAreBadWithoutAnError) {
  for (const char* text : {"*/", "**/"}) {
    EXPECT_EQ(First(text), TT_BAD) << text;
    EXPECT_FALSE(ErrorPending()) << text;
  }
}

TEST_F(TokenTest, ACharacterThatBeginsNoTokenIsError39WithoutAdvancing) {
  // Vertical tab and form feed belong here: unlike tab, carriage return and the byte 0x1a, they do
  // not count as white space.
  for (const char* text : {"$", "`", "\v", "\f", "\\"}) {
    EXPECT_EQ(First(text), TT_BAD) << (int)text[0];
    EXPECT_TRUE(ErrorPending());
    EXPECT_EQ(Processor->GetLastError(), ERR_BAD_TOKEN);
    EXPECT_EQ(Processor->GetPosition(), 0);
  }
  // The loop above left one report per text in the vectors; they are emptied so that the size
  // check below counts this text alone.
  Processor->ReportPositions.clear();
  Processor->ReportLines.clear();
  Start("a\n  $");
  Processor->GetToken();
  EXPECT_EQ(Processor->GetToken(), TT_BAD);
  ASSERT_EQ(Processor->ReportPositions.size(), 1u);
  EXPECT_EQ(Processor->ReportPositions[0], 4);
  EXPECT_EQ(Processor->ReportLines[0], 1);
  EXPECT_EQ(Processor->GetOldPosition(), 4);
}

// ---------------------------------------------------------------- white space and lines

TEST_F(TokenTest, WhiteSpaceIsSkippedAndLineFeedsCountLines) {
  Start("a\r\n\tb \x1a c\n\n  d");
  // The two line feeds in a row take the count from 1 to 3 before d, and the end token keeps the
  // line of the last one.
  const Lexed expected[] = {{TT_NAME, 0}, {TT_NAME, 1}, {TT_NAME, 1}, {TT_NAME, 3}, {TT_END, 3}};
  for (const Lexed& e : expected) {
    EXPECT_EQ(Processor->GetToken(), e.kind);
    EXPECT_EQ(Processor->GetLineNumber(), e.line);
  }
  EXPECT_EQ(Kinds("").back(), TT_END);
  // A zero byte ends the text even when the given length goes on: of the 3 bytes just the a is
  // read. The explicit length is needed here, since a string made from the bare literal would
  // already stop at the zero.
  EXPECT_EQ(Kinds(std::string("a\0b", 3)), (std::vector<ZELK_TOKEN_TYPE>{TT_NAME, TT_END}));
}

// GetLineNumber counts within the text, and GetCurLine adds the first line: 40 + 1 = 41 on the
// second line. A new text sets the first of these back to 0 but keeps the 40.
TEST_F(TokenTest, TheFirstLineIsKeptAcrossTextsAndAddedToTheCurrentLine) {
  Processor->SetFirstLine(40);
  Start("x\ny");
  Processor->GetToken();
  Processor->GetToken();
  EXPECT_EQ(Processor->GetLineNumber(), 1);
  EXPECT_EQ(Processor->GetCurLine(), 41);
  EXPECT_EQ(Processor->GetFirstLine(), 40);
  Start("z");
  EXPECT_EQ(Processor->GetLineNumber(), 0);
  EXPECT_EQ(Processor->GetCurLine(), 40);
}

// GoBack returns to the start of the last token, behind the white space before it. Here beta
// covers positions 8 to 11, so the lexer stands at 12 after reading it and at 8 after GoBack, with
// the line still 1.
TEST_F(TokenTest, GoBackReadsTheSameTokenAgain) {
  Start("alpha\n  beta");
  Processor->GetToken();
  EXPECT_EQ(Processor->GetToken(), TT_NAME);
  const uint16_t beta = Processor->GetName();
  EXPECT_EQ(Processor->GetOldPosition(), 8);
  EXPECT_EQ(Processor->GetPosition(), 12);
  Processor->GoBack();
  EXPECT_EQ(Processor->GetPosition(), 8);
  EXPECT_EQ(Processor->GetLineNumber(), 1);
  EXPECT_EQ(Processor->GetToken(), TT_NAME);
  EXPECT_EQ(Processor->GetName(), beta);
  Processor->SetPosition(0);
  // SetPosition moves the old position along with the current one, so a GoBack right after it has
  // no earlier place to return to.
  EXPECT_EQ(Processor->GetOldPosition(), 0);
  EXPECT_EQ(Processor->GetToken(), TT_NAME);
  EXPECT_STREQ(Token::GetIDName(Processor->GetName()), "alpha");
}

// ---------------------------------------------------------------- names and keywords

struct KeywordCase {
  const char* text;
  ZELK_TOKEN_TYPE kind;
  uint16_t id;
};

// In the order of the keyword table: the order gives the IDs.
const KeywordCase kKeywordCases[] = {
    {"trace", TT_KW_TRACE, 66},        {"cast", TT_KW_CAST, 64},        {"for", TT_KW_FOR, 67},
    {"break", TT_KW_BREAK, 68},        {"continue", TT_KW_CONTINUE, 69}, {"while", TT_KW_WHILE, 70},
    {"do", TT_KW_DO, 71},              {"if", TT_KW_IF, 72},            {"else", TT_KW_ELSE, 73},
    {"switch", TT_KW_SWITCH, 74},      {"case", TT_KW_CASE, 75},        {"default", TT_KW_DEFAULT, 76},
    {"stop", TT_KW_STOP, 77},          {"end", TT_KW_END, 78},          {"param", TT_KW_PARAM, 79},
    {"parest", TT_KW_PAREST, 80},      {"return", TT_KW_RETURN, 81},    {"goto", TT_KW_GOTO, 82},
    {"new", TT_KW_NEW, 83},            {"global", TT_KW_GLOBAL, 84},    {"delete", TT_KW_DELETE, 85},
    {"event", TT_KW_EVENT, 86},        {"handler", TT_KW_HANDLER, 87},  {"#define", TT_KW_DEFINE, 88},
    {"#undef", TT_KW_UNDEF, 89},       {"class", TT_KW_CLASS, 90},      {"instance", TT_KW_INSTANCE, 91},
    {"uclass", TT_KW_UCLASS, 92},      {"rclass", TT_KW_RCLASS, 93},    {"onerror", TT_KW_ONERROR, 94},
    {"rollback", TT_KW_ROLLBACK, 95},  {"typeof", TT_KW_TYPEOF, 96},    {"simulate", TT_KW_SIMULATE, 97},
    {"void", TT_KW_VOID, 98},          {"empty", TT_KW_EMPTY, 99},      {"char", TT_KW_CHAR, 100},
    {"int", TT_KW_INT, 101},           {"float", TT_KW_FLOAT, 102},     {"double", TT_KW_DOUBLE, 103},
    {"number", TT_KW_NUMBER, 104},     {"sfunc", TT_KW_SFUNC, 105},     {"rfunc", TT_KW_RFUNC, 106},
    {"func", TT_KW_FUNC, 107},         {"cfunc", TT_KW_CFUNC, 108},     {"pointer", TT_KW_POINTER, 109},
    {"refer", TT_KW_REFER, 110},       {"object", TT_KW_OBJECT, 111},   {"copy", TT_KW_COPY, 112},
    {"any", TT_KW_ANY, 113},           {"boolean", TT_KW_BOOLEAN, 114}, {"self", TT_KW_SELF, 115},
};

TEST_F(TokenTest, KeywordsFollowTheFixedVocabularyInTableOrder) {
  // The table above has to list each keyword exactly once: a keyword added to the lexer without an
  // entry here fails on the count.
  EXPECT_EQ(Token::ComTable.GetnItems(), (int32_t)(sizeof kKeywordCases / sizeof kKeywordCases[0]));
  // The highest ID is 115, for self, and LastNameID is one above it. The IDs run without a gap
  // from trace at 66 to self, except that cast has 64 and lies outside the run. A keyword inserted
  // in the middle would shift the IDs of those after it.
  EXPECT_EQ(Token::LastNameID, 116);
  for (const KeywordCase& c : kKeywordCases) {
    EXPECT_EQ(Token::GetNameID(c.text), c.id) << c.text;
    ASSERT_NE(Token::ComTable.Look(c.id), nullptr) << c.text;
    // The table is searched by name ID, and Code holds the token kind that GetToken returns for
    // that name.
    EXPECT_EQ(Token::ComTable.Look(c.id)->Code, (int32_t)c.kind) << c.text;
  }
}

// GetToken turns a name into its keyword kind, while GetAnyToken skips that step and returns the
// plain name.
TEST_F(TokenTest, KeywordsReadAsTheirKindsAndAnyTokenReadsThemAsNames) {
  for (const KeywordCase& c : kKeywordCases) {
    EXPECT_EQ(First(c.text), c.kind) << c.text;
    Start(c.text);
    EXPECT_EQ(Processor->GetAnyToken(), TT_NAME) << c.text;
  }
  // A "#" form carries no name ID either way.
  EXPECT_EQ(First("#define"), TT_KW_DEFINE);
  // The lexer reports 0 although GetNameID gives 88 for the same text, so a caller has to tell
  // this keyword by its kind and not by its name ID.
  EXPECT_EQ(Processor->GetName(), 0);
  // Keywords are case-sensitive.
  EXPECT_EQ(First("Trace"), TT_NAME);
}

TEST_F(TokenTest, NamesCarryTheirIDsCutTo33Characters) {
  // Bytes from 0x80 up count as name characters, and digits may follow the first character, so
  // "x1y" is one name.
  const SequenceCase cases[] = {
      {"_a1 \x80\xff b_2", {TT_NAME, TT_NAME, TT_NAME, TT_END}},
      {"x1y", {TT_NAME, TT_END}},
  };
  for (const SequenceCase& c : cases) EXPECT_EQ(Kinds(c.text), c.kinds) << c.text;
  // The name has 33 + 4 = 37 characters. The lexer passes over all of them, but the first 33 alone
  // decide the ID, so two names that differ only after that are the same name.
  const std::string base(33, 'q');
  EXPECT_EQ(First(base + "tail"), TT_NAME);
  EXPECT_EQ(Processor->GetName(), Token::GetNameID(base.c_str()));
  EXPECT_EQ(Processor->GetPosition(), 37);
  EXPECT_EQ(First("Vector"), TT_NAME);
  // A word of the fixed vocabulary that is no keyword reads as a plain name with its fixed ID.
  EXPECT_EQ(Processor->GetName(), 1);
}

// The "#" and the letters after it are taken as one token, 8 characters here. Since the ID is 0,
// two different unknown hash names cannot be told apart by their IDs.
TEST_F(TokenTest, AHashNameThatIsNoKeywordIsANameWithID0) {
  EXPECT_EQ(First("#include x"), TT_NAME);
  EXPECT_EQ(Processor->GetName(), 0);
  EXPECT_EQ(Processor->GetPosition(), 8);
  Start("#define");
  EXPECT_EQ(Processor->GetAnyToken(), TT_NAME);
  EXPECT_EQ(Processor->GetName(), 0);
}

// The flag governs the replacement by constants and not the keyword look-up, so "while" is still a
// keyword.
TEST_F(TokenTest, WithTheExpandFlagClearANameStaysAName) {
  Processor->SetExpand(0);
  EXPECT_EQ(First("value"), TT_NAME);
  EXPECT_EQ(First("while"), TT_KW_WHILE);
}

// ---------------------------------------------------------------- named constants

class ConstantTest : public TokenTest {
 protected:
  // The constants are static and shared by all lexers, so definitions left behind would reach the
  // next test. They are emptied first, before the base class takes the fixture down.
  void TearDown() override {
    Token::Constants.Clear();
    TokenTest::TearDown();
  }
  uint16_t ID(const char* name) { return Token::GetNameID(name); }
  // Counts the recorded output lines that hold a warning; each comparison adds 0 or 1, so a line
  // counts once at most.
  size_t Warnings() const {
    size_t n = 0;
    for (const std::string& line : Processor->Lines) n += line.find("->WARNING: ") != std::string::npos;
    return n;
  }
};

TEST_F(ConstantTest, AValueConstantReadsAsACopyOfItsValue) {
  Processor->SetConstant(ID("LIMIT"), Variable((int32_t)12));
  EXPECT_EQ(First("LIMIT"), TT_CONSTANT);
  EXPECT_EQ(Processor->GetValue().GetType(), ZV_INT);
  EXPECT_EQ(Processor->GetValue().GetLong(), 12);
  ASSERT_NE(Processor->GetTree(), nullptr);
  // A value constant also arrives as a tree with a single value node, so a parser can use GetValue
  // or GetTree for it.
  EXPECT_EQ(Processor->GetTree()->GetType(), TREE_VALUE);
  Start("LIMIT");
  // GetAnyToken leaves constants unexpanded whatever the flag says; GetToken does so when the flag
  // is clear, as the next lines show.
  EXPECT_EQ(Processor->GetAnyToken(), TT_NAME);
  Processor->SetExpand(0);
  EXPECT_EQ(First("LIMIT"), TT_NAME);
  EXPECT_EQ(Processor->GetName(), ID("LIMIT"));
}

// Replacement is repeated until a name without a definition is reached, and the keyword look-up
// applies to that last name. So alias2 leads over alias to target, and repeat arrives as the while
// keyword.
TEST_F(ConstantTest, ANameConstantStandsForTheOtherNameKeywordsIncluded) {
  Tree loop;
  loop.SetNode(ID("while"));
  Processor->SetConstant(ID("repeat"), loop);
  Tree other;
  other.SetNode(ID("target"));
  Processor->SetConstant(ID("alias"), other);
  Tree further;
  further.SetNode(ID("alias"));
  Processor->SetConstant(ID("alias2"), further);
  EXPECT_EQ(First("repeat"), TT_KW_WHILE);
  EXPECT_EQ(First("alias2"), TT_NAME);
  EXPECT_EQ(Processor->GetName(), ID("target"));
}

TEST_F(ConstantTest, AnExpressionConstantReadsAsItsTree) {
  Tree sum;
  sum.SetNode(OP_ADD);
  Tree* one = new Tree;
  one->SetNode(Variable((int32_t)1));
  sum.Add(one);
  Processor->SetConstant(ID("EXPR"), sum);
  EXPECT_EQ(First("EXPR"), TT_CONSTTREE);
  ASSERT_NE(Processor->GetTree(), nullptr);
  EXPECT_TRUE(*Processor->GetTree() == sum);
  // The tree must be equal to the definition but a different object, so what happens to the
  // lexer's tree does not touch the caller's sum.
  EXPECT_NE(Processor->GetTree(), &sum);
  // A tree without any node set is still a definition and reads as a tree, not as a name.
  Tree empty;
  Processor->SetConstant(ID("NOTHING"), empty);
  EXPECT_EQ(First("NOTHING"), TT_CONSTTREE);
}

// cycleA stands for cycleB and cycleB for cycleA, so following the definitions must stop by
// itself. Which of the two names comes out is left open; what counts is that it is a name and that
// x and the end follow normally.
TEST_F(ConstantTest, ACycleOfNameDefinitionsEndsAsAName) {
  Tree toB, toA;
  toB.SetNode(ID("cycleB"));
  toA.SetNode(ID("cycleA"));
  Processor->SetConstant(ID("cycleA"), toB);
  Processor->SetConstant(ID("cycleB"), toA);
  EXPECT_EQ(First("cycleA x"), TT_NAME);
  EXPECT_EQ(Processor->GetToken(), TT_NAME);
  EXPECT_EQ(Processor->GetToken(), TT_END);
}

TEST_F(ConstantTest, RedefiningWithAnotherDefinitionWarns34) {
  struct Case {
    Variable first;
    Variable second;
    size_t warnings;
  };
  const Case cases[] = {
      {Variable((int32_t)5), Variable((int32_t)5), 0},
      {Variable((int32_t)5), Variable((int32_t)6), 1},
      {Variable((int32_t)5), Variable(5.0f), 1},
      {Variable('a'), Variable('a'), 0},
      {Variable(1.5f), Variable(1.5f), 0},
      {Variable(2.5), Variable(2.5), 0},
      {Variable(2.5), Variable(2.25), 1},
      {Variable(ZV_STRING, "s"), Variable(ZV_STRING, "s"), 0},
      {Variable(ZV_STRING, "s"), Variable(ZV_STRING, "t"), 1},
  };
  for (const Case& c : cases) {
    // Without this the K of the previous case would still be defined, and the first SetConstant
    // could already warn.
    Token::Constants.Clear();
    Processor->Lines.clear();
    Processor->SetConstant(ID("K"), c.first);
    Processor->SetConstant(ID("K"), c.second);
    EXPECT_EQ(Warnings(), c.warnings) << c.first.GetType();
    EXPECT_FALSE(ErrorPending());
    if (c.warnings) {
      EXPECT_NE(Processor->Lines.back().find(Processor->GetErrorName(ERR_REDEFINE_CONSTANT)), std::string::npos)
          << Processor->Lines.back();
      EXPECT_NE(Processor->Lines.back().find("'K'"), std::string::npos) << Processor->Lines.back();
    }
    // Reads K back to show that the later definition is in force, with or without a warning.
    First("K");
    EXPECT_EQ(Processor->GetValue().GetType(), c.second.GetType());
  }
  Token::Constants.Clear();
  Processor->Lines.clear();
  // The same rule for definitions that are names: setting the same tree twice is silent, a tree
  // naming y instead of x warns once and wins.
  Tree a, b;
  a.SetNode(ID("x"));
  b.SetNode(ID("y"));
  Processor->SetConstant(ID("T"), a);
  Processor->SetConstant(ID("T"), a);
  EXPECT_EQ(Warnings(), 0u);
  Processor->SetConstant(ID("T"), b);
  EXPECT_EQ(Warnings(), 1u);
  EXPECT_EQ(First("T"), TT_NAME);
  EXPECT_EQ(Processor->GetName(), ID("y"));
}

TEST_F(ConstantTest, ResetEmptiesTheConstantsAndReadNumberResolvesThem) {
  Processor->SetConstant(ID("SIZE"), Variable((int32_t)8));
  Variable target;
  // ReadNumber expands constants like GetToken and then applies the sign: SIZE is 8, so "-SIZE"
  // gives -8.
  EXPECT_EQ(Processor->ReadNumber(target, "-SIZE", 5), 1);
  EXPECT_EQ(target.GetLong(), -8);
  Processor->Reset();
  EXPECT_EQ(Token::Constants.GetnItems(), 0);
  EXPECT_EQ(First("SIZE"), TT_NAME);
}

TEST_F(ConstantTest, ThePrimaryTokenEmptiesTheConstants) {
  Processor->SetConstant(ID("GONE"), Variable((int32_t)1));
  delete Processor;
  Processor = nullptr;
  EXPECT_EQ(Token::Constants.GetnItems(), 0);
  // Gives the fixture a live lexer again before its TearDown runs.
  Processor = new LexingToken(Registry);
}

// ---------------------------------------------------------------- numbers

struct NumberCase {
  const char* text;
  uint16_t type;
  double value;
  int32_t length;  // characters the literal takes
};

// The cases mark the borders between types. Ten decimal digits still give an int and eleven a
// double; 1.23456 is a float, while 1.234567, with one digit more, is a double; 1e36 is a float
// and 1e37 a double. A hexadecimal literal takes at most eight digits, so 0x123456789 ends after
// 10 characters. An "e" without digits behind it is not part of the number.
TEST_F(TokenTest, NumberLiteralsGetTheirTypesAndValues) {
  const NumberCase cases[] = {
      {"0", ZV_INT, 0, 1},
      {"42", ZV_INT, 42, 2},
      {"0x", ZV_INT, 0, 2},
      {"0xff", ZV_INT, 255, 4},
      {"0XAbC", ZV_INT, 0xabc, 5},
      {"0xFFFFFFFF", ZV_INT, -1, 10},
      {"0x123456789", ZV_INT, 0x12345678, 10},
      {"1e", ZV_INT, 1, 1},
      {"1e+", ZV_INT, 1, 1},
      {"1e+5", ZV_FLOAT, 1e5, 4},
      {"2E-3", ZV_FLOAT, 2e-3, 4},
      {"1.5e10", ZV_FLOAT, 1.5e10, 6},
      {"3.14159265", ZV_DOUBLE, 3.14159265, 10},
      {"12345678901", ZV_DOUBLE, 12345678901.0, 11},
      {"1234567890", ZV_INT, 1234567890, 10},
      // Ten-digit integers beyond 31 bits wrap to 32 bits alike everywhere,
      // so that -2147483648 is the smallest int.
      {"2147483648", ZV_INT, (double)INT32_MIN, 10},
      {"4294967295", ZV_INT, -1, 10},
      {"100000000000", ZV_FLOAT, 1e11, 12},
      {"0.0", ZV_FLOAT, 0, 3},
      {"1.5", ZV_FLOAT, 1.5, 3},
      {"1.234567", ZV_DOUBLE, 1.234567, 8},
      {"1.23456", ZV_FLOAT, 1.23456, 7},
      {"1e37", ZV_DOUBLE, 1e37, 4},
      {"1e-38", ZV_DOUBLE, 1e-38, 5},
      {"1e36", ZV_FLOAT, 1e36, 4},
      {"007", ZV_INT, 7, 3},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(First(c.text), TT_CONSTANT) << c.text;
    Variable& v = Processor->GetValue();
    EXPECT_EQ(v.GetType(), c.type) << c.text;
    if (c.type == ZV_INT) {
      EXPECT_EQ(v.GetLong(), (int32_t)c.value) << c.text;
    } else if (c.type == ZV_FLOAT) {
      // The expected value is cut to float first: 1.23456 has no exact binary form, so its double
      // and its float differ and a direct comparison would fail.
      EXPECT_EQ(v.GetFloat(), (float)c.value) << c.text;
    } else {
      EXPECT_EQ(v.GetDouble(), c.value) << c.text;
    }
    EXPECT_EQ(Processor->GetPosition(), c.length) << c.text;
    EXPECT_EQ(Processor->GetName(), 0) << c.text;
    EXPECT_FALSE(ErrorPending()) << c.text;
  }
}

TEST_F(TokenTest, WhatFollowsANumberBeginsTheNextToken) {
  // A number ends at the first character that cannot belong to it, with no separator needed. In
  // "1e+x" no digit follows the sign, so the lexer gives 1, e, + and x as four tokens.
  const SequenceCase cases[] = {
      {"0x123456789", {TT_CONSTANT, TT_CONSTANT, TT_END}},
      {"1e", {TT_CONSTANT, TT_NAME, TT_END}},
      {"1e+x", {TT_CONSTANT, TT_NAME, TT_PLUS, TT_NAME, TT_END}},
      {"12ab", {TT_CONSTANT, TT_NAME, TT_END}},
  };
  for (const SequenceCase& c : cases) EXPECT_EQ(Kinds(c.text), c.kinds) << c.text;
  Start("0x123456789");
  Processor->GetToken();
  // The first token took 0x12345678; the ninth digit is left over and reads as the decimal number
  // 9.
  Processor->GetToken();
  EXPECT_EQ(Processor->GetValue().GetLong(), 9);
}

// ---------------------------------------------------------------- characters

struct CharCase {
  const char* text;
  unsigned char value;
};

TEST_F(TokenTest, CharacterLiteralsAndTheirEscapes) {
  // A backslash followed by digits is decimal, not octal as in C: \65 is 65, the letter A.
  // Hexadecimal is written \0x41 or \x41, and \x without a digit gives 0. 255 is the largest value
  // accepted.
  const CharCase cases[] = {
      {"'a'", 'a'},      {"'\\n'", 10},    {"'\\r'", 13},     {"'\\t'", 9},
      {"'\\\\'", '\\'},  {"'\\''", '\''},  {"'\\65'", 65},    {"'\\0x41'", 65},
      {"'\\x41'", 65},   {"'\\X4a'", 0x4a}, {"'\\255'", 255}, {"'\"'", '"'},
      {"'\\x'", 0},      {"'\\0'", 0},     {"'\xe9'", 0xe9},
  };
  for (const CharCase& c : cases) {
    EXPECT_EQ(First(c.text), TT_CONSTANT) << c.text;
    EXPECT_EQ(Processor->GetValue().GetType(), ZV_CHAR) << c.text;
    EXPECT_EQ(Processor->GetValue().GetChar(), c.value) << c.text;
    EXPECT_EQ(Processor->GetPosition(), (int32_t)strlen(c.text)) << c.text;
    EXPECT_FALSE(ErrorPending()) << c.text;
  }
  // A line feed may stand between the quotes as it is, and it still counts as a line.
  EXPECT_EQ(First("'\n'"), TT_CONSTANT);
  EXPECT_EQ(Processor->GetLineNumber(), 1);
}

TEST_F(TokenTest, BadCharacterLiteralsAreError15) {
  // In order: a value above 255, an unknown escape, two characters, a missing closing quote,
  // nothing between the quotes, and an opening quote alone. Strings are more lenient and accept
  // the first two.
  for (const char* text : {"'\\300'", "'\\q'", "'ab'", "'a", "''", "'"}) {
    First(text);
    EXPECT_TRUE(ErrorPending()) << text;
    EXPECT_EQ(Processor->GetLastError(), ERR_SYNTAX_ERROR) << text;
  }
}

// ---------------------------------------------------------------- strings

struct StringCase {
  std::string text;
  std::string value;
};

TEST_F(TokenTest, StringLiteralsHoldExactlyTheBytesCollected) {
  // In a string a decimal escape stops before it would pass 255: \300 becomes the byte 30 (0x1e)
  // followed by the character 0. An unknown escape such as \q is no error either; the byte 0x1b
  // takes the place of the backslash and the q stays. \' counts as unknown here, although a
  // character literal accepts it.
  const StringCase cases[] = {
      {"\"\"", ""},
      {"\"abc\"", "abc"},
      {"\"a\\nb\\tc\\r\"", "a\nb\tc\r"},
      {"\"\\\"q\\\"\"", "\"q\""},
      {"\"\\\\\"", "\\"},
      {"\"\\300\"", std::string("\x1e" "0")},
      {"\"\\65\\0x41\\x42\"", "AAB"},
      {"\"\\q\"", std::string("\x1bq")},
      {"\"\\'\"", std::string("\x1b'")},
      {"\"a\\0b\"", std::string("a\0b", 3)},
      {"\"two\nlines\"", "two\nlines"},
  };
  for (const StringCase& c : cases) {
    EXPECT_EQ(First(c.text), TT_CONSTANT) << c.text;
    EXPECT_EQ(Processor->GetValue().GetType(), ZV_STRING) << c.text;
    EXPECT_EQ(StringValue(), c.value) << c.text;
    EXPECT_EQ(Processor->GetPosition(), (int32_t)c.text.size()) << c.text;
    EXPECT_EQ(Processor->GetName(), 0) << c.text;
    EXPECT_FALSE(ErrorPending()) << c.text;
  }
  Start("\"a\nb\nc\" x");
  Processor->GetToken();
  EXPECT_EQ(Processor->GetToken(), TT_NAME);
  EXPECT_EQ(Processor->GetLineNumber(), 2);
}

// ---------------------------------------------------------------- byte lists

TEST_F(TokenTest, ByteListsAreStrings) {
  // Between the two "#" stand decimal or hexadecimal numbers, one per byte, separated by commas,
  // with white space allowed around them. A list without numbers is valid.
  const StringCase cases[] = {
      {"#1,2,0x41#", "\x01\x02" "A"},
      {"# 1 , 2 #", "\x01\x02"},
      {"#255#", "\xff"},
      {"#0#", std::string("\0", 1)},
      {"#  #", ""},
      {"#\n#", ""},
  };
  for (const StringCase& c : cases) {
    EXPECT_EQ(First(c.text), TT_CONSTANT) << c.text;
    EXPECT_EQ(Processor->GetValue().GetType(), ZV_STRING) << c.text;
    EXPECT_EQ(StringValue(), c.value) << c.text;
    EXPECT_EQ(Processor->GetPosition(), (int32_t)c.text.size()) << c.text;
    EXPECT_FALSE(ErrorPending()) << c.text;
  }
}

struct ErrorCase {
  std::string text;
  uint16_t code;
  // Depends on the kind of error: a wrong entry is reported where reading stopped, an unclosed
  // list from its opening "#".
  int32_t position;  // where the lexer stood when it reported
  int32_t line;
};

TEST_F(TokenTest, BadByteListsReportTheirErrors) {
  const ErrorCase cases[] = {
      {"#1,256#", ERR_WRONG_NUMBER, 6, 0},
      {"#1;2#", ERR_SYNTAX_ERROR, 3, 0},
      {"#1,x#", ERR_SYNTAX_ERROR, 3, 0},
      {"a\n#1,2", ERR_NON_CLOSED_STRING, 2, 1},
      {"#1,\n", ERR_NON_CLOSED_STRING, 0, 0},
  };
  for (const ErrorCase& c : cases) {
    Processor->ReportPositions.clear();
    Processor->ReportLines.clear();
    Start(c.text);
    ZELK_TOKEN_TYPE kind;
    // Reads past tokens in front of the list, such as the name in the fourth case, and stops at
    // the first error, so each text makes one report.
    do kind = Processor->GetToken();
    while (kind != TT_END && !ErrorPending());
    EXPECT_TRUE(ErrorPending()) << c.text;
    EXPECT_EQ(Processor->GetLastError(), c.code) << c.text;
    ASSERT_EQ(Processor->ReportPositions.size(), 1u) << c.text;
    EXPECT_EQ(Processor->ReportPositions[0], c.position) << c.text;
    EXPECT_EQ(Processor->ReportLines[0], c.line) << c.text;
  }
}

// ---------------------------------------------------------------- unclosed forms

TEST_F(TokenTest, UnclosedFormsReportFromTheTokenStart) {
  const ErrorCase cases[] = {
      {"x\n  /* a\n /* b */ c", ERR_NON_CLOSED_COMMENT, 4, 1},
      {"x\n/** doc", ERR_NON_CLOSED_COMMENT, 2, 1},
      {"x\n\n \"abc\ndef", ERR_NON_CLOSED_STRING, 4, 2},
      {"x\n<| y\n <| |>", ERR_NON_CLOSED_FUNCTION, 2, 1},
      {"x {| abc", ERR_NON_CLOSED_FUNCTION, 2, 0},
  };
  for (const ErrorCase& c : cases) {
    Processor->ReportPositions.clear();
    Processor->ReportLines.clear();
    Start(c.text);
    EXPECT_EQ(Processor->GetToken(), TT_NAME) << c.text;
    Processor->GetToken();
    EXPECT_TRUE(ErrorPending()) << c.text;
    EXPECT_EQ(Processor->GetLastError(), c.code) << c.text;
    EXPECT_STREQ(Processor->GetErrorEx(), "") << c.text;
    ASSERT_EQ(Processor->ReportPositions.size(), 1u) << c.text;
    EXPECT_EQ(Processor->ReportPositions[0], c.position) << c.text;
    EXPECT_EQ(Processor->ReportLines[0], c.line) << c.text;
    // The lexer is left at the opening of the form, not at the end of the text. Reading on would
    // meet the same unclosed form again, so a caller has to stop at the error.
    EXPECT_EQ(Processor->GetPosition(), c.position) << c.text;
  }
  // The returned kind does not show the failure: an unclosed string still gives a constant with
  // the text collected so far, and an unclosed function a constant whose value is empty. The error
  // status has to be checked.
  Start("\"abc");
  EXPECT_EQ(Processor->GetToken(), TT_CONSTANT);
  EXPECT_EQ(StringValue(), "abc");
  Start("<| abc");
  EXPECT_EQ(Processor->GetToken(), TT_CONSTANT);
  EXPECT_EQ(Processor->GetValue().GetType(), ZV_EMPTY);
}

// ---------------------------------------------------------------- comments

TEST_F(TokenTest, CommentsAreSkippedByGetTokenAndNestByLevel) {
  const SequenceCase cases[] = {
      {"a /* x */ b", {TT_NAME, TT_NAME, TT_END}},
      {"a /* x /* y */ z */ b", {TT_NAME, TT_NAME, TT_END}},
      {"a // x\nb", {TT_NAME, TT_NAME, TT_END}},
      {"a // x", {TT_NAME, TT_END}},
      {"/** doc /** in **/ more **/ f", {TT_NAME, TT_END}},
  };
  for (const SequenceCase& c : cases) EXPECT_EQ(Kinds(c.text), c.kinds) << c.text;
  Start("a /* 1\n2 */ b // c\n d");
  const Lexed expected[] = {{TT_NAME, 0}, {TT_NAME, 1}, {TT_NAME, 2}};
  for (const Lexed& e : expected) {
    EXPECT_EQ(Processor->GetToken(), e.kind);
    EXPECT_EQ(Processor->GetLineNumber(), e.line);
  }
}

TEST_F(TokenTest, AnyTokenReturnsCommentsAndTheFunctionCommentWaits) {
  Start("/* c */ // d\n/** doc **/");
  EXPECT_EQ(Processor->GetAnyToken(), TT_COMMENT);
  EXPECT_EQ(Processor->GetAnyToken(), TT_COMMENT);
  EXPECT_EQ(Processor->GetLineNumber(), 1);
  EXPECT_EQ(Processor->GetAnyToken(), TT_FUNCCOMMENT);
  EXPECT_EQ(Processor->CommentPending(), 1);
  EXPECT_EQ(Processor->PendingComment(), " doc ");
  EXPECT_EQ(Processor->GetAnyToken(), TT_END);
}

// ---------------------------------------------------------------- function literals

TEST_F(TokenTest, FunctionLiteralsHoldTheirTextLineAndComment) {
  Processor->SetFirstLine(10);
  Start("\n/** about f **/ <| a <| b |> c\n|> {| x |}");
  EXPECT_EQ(Processor->GetToken(), TT_CONSTANT);
  Variable& f = Processor->GetValue();
  EXPECT_EQ(f.GetType(), ZV_SFUNC);
  EXPECT_EQ(std::string(f.GetData(), f.GetLen()), " a <| b |> c\n");
  ASSERT_NE(f.GetFunction(), nullptr);
  EXPECT_EQ(f.GetFunction()->GetStartLine(), 11);
  EXPECT_EQ(f.GetFunction()->GetFileName(), nullptr);
  EXPECT_STREQ(f.GetFunction()->GetComment(), " about f ");
  // The literal has taken the comment over. If it stayed pending, the second literal would get it
  // too, but that one must have none.
  EXPECT_EQ(Processor->CommentPending(), 0);
  EXPECT_EQ(Processor->GetLineNumber(), 2);

  // f refers to a value held by the lexer, so everything about the first literal is checked before
  // this call reads the next.
  EXPECT_EQ(Processor->GetToken(), TT_CONSTANT);
  Variable& r = Processor->GetValue();
  EXPECT_EQ(r.GetType(), ZV_RFUNC);
  EXPECT_EQ(std::string(r.GetData(), r.GetLen()), " x ");
  ASSERT_NE(r.GetFunction(), nullptr);
  EXPECT_EQ(r.GetFunction()->GetStartLine(), 12);
  EXPECT_EQ(r.GetFunction()->GetComment(), nullptr);
  EXPECT_EQ(Processor->GetToken(), TT_END);
  EXPECT_FALSE(ErrorPending());
}

// ---------------------------------------------------------------- numbers from texts

struct ReadCase {
  const char* text;
  uint16_t type;
  double value;
};

// One sign and white space around the number are accepted. A minus before a character literal
// changes nothing: the result is still the character A with its positive value.
TEST_F(TokenTest, ReadNumberTakesOneSignedNumber) {
  const ReadCase cases[] = {
      {"-5", ZV_INT, -5},     {"+7", ZV_INT, 7},       {" 12 ", ZV_INT, 12},
      {"-1.5", ZV_FLOAT, -1.5}, {"-3.14159265", ZV_DOUBLE, -3.14159265},
      {"-'A'", ZV_CHAR, 'A'}, {"0x10", ZV_INT, 16},
  };
  for (const ReadCase& c : cases) {
    Variable target;
    Processor->ClearErrorStatus();
    EXPECT_EQ(Processor->ReadNumber(target, c.text, (int32_t)strlen(c.text)), 1) << c.text;
    EXPECT_EQ(target.GetType(), c.type) << c.text;
    // GetDoubleNumb gives the value as a double whatever the type, so a single column serves int,
    // char, float and double.
    EXPECT_EQ(target.GetDoubleNumb(), c.value) << c.text;
    EXPECT_FALSE(ErrorPending()) << c.text;
  }
}

TEST_F(TokenTest, ReadNumberRefusesWhatIsNotOneNumberWithError75) {
  for (const char* text : {"x", "", "-", "1 2", "1x"}) {
    Variable target((int32_t)99);
    Processor->ClearErrorStatus();
    EXPECT_EQ(Processor->ReadNumber(target, text, (int32_t)strlen(text)), 0) << text;
    EXPECT_TRUE(ErrorPending()) << text;
    EXPECT_EQ(Processor->GetLastError(), ERR_MUST_BE_NUMBER) << text;
    // "x", "-" and the text without characters are refused before any number was read, so the
    // target keeps its 99. With "1 2" and "1x" a number comes first and the error after it, and
    // the test makes no claim about the target.
    if (!strchr(text, '1')) {
      EXPECT_EQ(target.GetLong(), 99) << text;
    }
  }
}

// ---------------------------------------------------------------- state

TEST_F(TokenTest, CopiesCarryTheLexerStateWithBuffersOfTheirOwn) {
  Start("alpha \"text\" beta");
  Processor->GetToken();
  Processor->GetToken();
  LexingToken copy(*Processor);
  EXPECT_EQ(copy.GetType(), TT_CONSTANT);
  EXPECT_EQ(copy.GetPosition(), Processor->GetPosition());
  EXPECT_EQ(std::string(copy.GetValue().GetData(), copy.GetValue().GetLen()), "text");
  // The copy must have its own characters; with a shared buffer, reading on in one lexer could
  // change the value seen through the other.
  EXPECT_NE(copy.GetValue().GetData(), Processor->GetValue().GetData());
  EXPECT_EQ(copy.GetToken(), TT_NAME);
  EXPECT_STREQ(Token::GetIDName(copy.GetName()), "beta");
  // The copy has moved on to beta, while the original still stands at its string.
  EXPECT_EQ(Processor->GetType(), TT_CONSTANT);

  Start("/** note **/ <| |>");
  // Reads the comment alone, so that the copy is made while it is still waiting for its function.
  // The copy then hands its own comment to the literal, and the original's stays pending.
  Processor->GetAnyToken();
  LexingToken withComment(*Processor);
  EXPECT_EQ(withComment.GetToken(), TT_CONSTANT);
  EXPECT_STREQ(withComment.GetValue().GetFunction()->GetComment(), " note ");
  EXPECT_EQ(Processor->CommentPending(), 1);
}

TEST_F(TokenTest, ResetClearsTheErrorAndThePendingComment) {
  Start("/** c **/ $");
  Processor->GetToken();
  // The first call already skips the comment and stops at "$"; the second meets the same character
  // again. No function literal follows, so the comment is still waiting when Reset is called.
  Processor->GetToken();
  ASSERT_TRUE(ErrorPending());
  ASSERT_EQ(Processor->CommentPending(), 1);
  Processor->Reset();
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(Processor->CommentPending(), 0);
}

// A kind without a closing text gives an empty string and not a null pointer, and so does a number
// such as 500 that is no token kind, so the result can be put into a message directly.
TEST_F(TokenTest, ClosingTokenTexts) {
  struct Case {
    uint32_t kind;
    const char* text;
  };
  const Case cases[] = {{TT_RPAREN, ")"}, {TT_RBRACKET, "]"}, {TT_CLOSEVECTOR, ">>"},
                        {TT_RBRACE, "}"}, {TT_LPAREN, ""},    {0, ""}, {500, ""}};
  for (const Case& c : cases) EXPECT_STREQ(ClosingTokenText(c.kind), c.text) << c.kind;
}

// The keyword table is static like the constants and is emptied with the primary lexer. The next
// lexer must fill it again with the same IDs, 70 for while.
TEST_F(TokenTest, ThePrimaryTokenEmptiesTheKeywordTable) {
  delete Processor;
  Processor = nullptr;
  EXPECT_EQ(Token::ComTable.GetnItems(), 0);
  Processor = new LexingToken(Registry);
  EXPECT_EQ(First("while"), TT_KW_WHILE);
  EXPECT_EQ(Token::GetNameID("while"), 70);
}

}  // namespace
