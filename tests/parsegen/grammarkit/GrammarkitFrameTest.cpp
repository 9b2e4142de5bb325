// The grammarkit extension's frame: its numbered exports, the binding and
// error tables, the reporter with and without an error base, the partner
// look-up (errors 40 and 43), the publication of constants and the
// handlers' guards against bad input.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "../../common/ExtensionLoader.h"
#include "ProcessorHarness.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"

namespace {

#pragma pack(push, 1)
struct ErrorRecord {
  uint16_t Code;
  const char* Text;
  const char* Name;
};
#pragma pack(pop)

typedef char* (*VersionText)(char*, int);
typedef const ErrorRecord* (*ErrorTable)();
typedef void (*InitHook)(Processor*);

constexpr char kModuleName[] = "grammarkit";
using Module = exttest::Extension<kModuleName>;

const char kText[] = "ZELK Support DLL v3.7 |ZELK version:4.62.12";

TEST(GrammarkitExports, IdentificationTextIsABoundedCopy) {
  ASSERT_NE(Module::Library(), HMODULE(0));
  exttest::ExpectBoundedCopies(Module::Ordinal<VersionText>(2), kText, {{10, 10, 0}, {43, 43, 0}, {44, 43, 1}, {50, 43, 7}});
  Module::Ordinal<InitHook>(5)(nullptr);  // does nothing
}

TEST(GrammarkitExports, ErrorTableInStoredOrder) {
  const ErrorRecord* table = Module::Ordinal<ErrorTable>(4)();
  const struct {
    uint16_t code;
    const char* text;
    const char* name;
  } expected[] = {{0, "Lex Scanner error", "LEX_SCANNER_ERROR"},
                  {1, "Lex Filter error", "LEX_FILTER_ERROR"},
                  {3, "LR Parser error", "SHIFT_REDUCE_ERROR"},
                  {2, "LR Parser Engine error", "SHIFT_REDUCE_ENGINE_ERROR"},
                  {4, "Symbol Table error", "SYM_TABLE_ERROR"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(table[i].Code, expected[i].code) << i;
    EXPECT_STREQ(table[i].Text, expected[i].text) << i;
    EXPECT_STREQ(table[i].Name, expected[i].name) << i;
  }
  EXPECT_EQ(table[5].Code, 0);
  EXPECT_EQ(table[5].Text, nullptr);
  EXPECT_EQ(table[5].Name, nullptr);
}

TEST(GrammarkitExports, BindingTableHolds63RecordsIn58Handlers) {
  const CFuncDef* table = Module::Table();
  std::vector<std::string> signatures;
  std::set<ZelkHandler> handlers;
  for (const CFuncDef* at = table; at->Handler || at->Signature; ++at) {
    ASSERT_NE(at->Handler, nullptr) << signatures.size();
    signatures.push_back(at->Signature);
    handlers.insert(at->Handler);
  }
  ASSERT_EQ(signatures.size(), 63u);
  EXPECT_EQ(handlers.size(), 58u);
  const struct {
    size_t first, count;
    const char* prefix;
  } groups[] = {{0, 32, "LexScanner::"},
                {32, 2, "LexFilter::"},
                {34, 7, "SymbolTable::"},
                {41, 18, "ShiftReduce::"},
                {59, 4, "ShiftReduceEngine::"}};
  for (const auto& g : groups)
    for (size_t i = g.first; i < g.first + g.count; ++i)
      EXPECT_EQ(signatures[i].compare(0, strlen(g.prefix), g.prefix), 0) << signatures[i];
  EXPECT_EQ(signatures[0], "LexScanner::_Init(void)");
  EXPECT_EQ(signatures[15], "LexScanner::Tokenize(refer object String, refer ... )");
  EXPECT_EQ(signatures[30], "LexScanner::SetCallback( refer object Vector, boolean, refer object String, refer ... )");
  EXPECT_EQ(signatures[60], "ShiftReduceEngine::_Parse( refer object LexScanner , refer object String , refer any )");
  // The shared handlers: both forms of these five.
  const size_t pairs[][2] = {{3, 4}, {5, 6}, {10, 11}, {12, 13}, {44, 45}};
  for (const auto& p : pairs) EXPECT_EQ(table[p[0]].Handler, table[p[1]].Handler) << signatures[p[0]];
  EXPECT_EQ(Module::Table(), table);
}

// A processor whose modules have no error base: the reporter writes the
// debugger line instead of raising an error.
class NoBaseProcessor : public ScriptProcessor {
 public:
  using ScriptProcessor::ScriptProcessor;
  uint16_t GetErrorOffset(HMODULE) override { return 0xFFFF; }
};

class GrammarkitHandlerTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"ShiftReduce\"); class Plain { v; };"), 0) << P->Err;
  }
  uint16_t Call(const char* signature, VarRegister* args, int count, VarRegister* result = nullptr) {
    P->ClearErrorStatus();
    VarRegister own;
    Module::Binding(signature).Handler(result ? *result : own, args, count, static_cast<Engine*>(P));
    uint16_t code = Error();
    own.Clear();
    P->ClearErrorStatus();
    return code;
  }
};

TEST_F(GrammarkitHandlerTest, NoObjectIsError40ThenError43WithTheWord) {
  const struct {
    const char* signature;
    const char* word;
  } cases[] = {{"LexScanner::GetPos(void)", "LexScanner"},
               {"SymbolTable::Size(void)", "SymbolTable"},
               {"ShiftReduce::Size( void )", "ZShiftReduce"},
               {"LexFilter::Filter(refer object String, refer ... )", "LexFilter"}};
  for (const auto& c : cases) {
    VarRegister number;
    number.GetVar() = 5;
    P->ClearOutput();
    P->ClearErrorStatus();
    VarRegister result;
    Module::Binding(c.signature).Handler(result, &number, 1, static_cast<Engine*>(P));
    // The run time keeps the first error: 40 (the second, 43, follows it).
    EXPECT_EQ(Error(), ERR_NON_OBJECT) << c.signature;
    Variable plain;
    P->MakeInstance(plain, "Plain", nullptr, 0);
    VarRegister object(&plain);
    P->ClearOutput();
    EXPECT_EQ(Call(c.signature, &object, 1), ERR_ABSENT_ASSOCIATED_OBJECT) << c.signature;
    EXPECT_NE(P->Err.find(std::string("'") + c.word + "'"), std::string::npos) << c.signature << ": " << P->Err;
  }
}

TEST_F(GrammarkitHandlerTest, ScriptsSeeTheErrorsUnderTheirNames) {
  EXPECT_EQ(Eval("return ERR_SHIFT_REDUCE_ERROR - ERR_LEX_SCANNER_ERROR;"), 3);
  EXPECT_EQ(Eval("return ERR_SYM_TABLE_ERROR - ERR_LEX_SCANNER_ERROR;"), 4);
}

// Names that reach the constants from rules texts and images are checked:
// one that is no identifier, or longer than the compiler reads, defines and
// runs nothing.
TEST_F(GrammarkitHandlerTest, ConstantNamesThatAreNoIdentifiersPublishNothing) {
  const char* const rules[] = {
      "enum { GOOD_ONE = 1, A;Zelk->SetExitCode(7) }\n%%\n[a] {| GOOD_ONE |}\n%%\n",
      "enum { GOOD_ONE = 1, ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCD }\n%%\n[a] {| GOOD_ONE |}\n%%\n",
  };
  for (const char* text : rules) {
    P->ClearOutput();
    std::string source = std::string("new s = instance LexScanner(\"") + text + "\");";
    // The rules are a script text here: escape the line feeds.
    std::string escaped;
    for (char c : source) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    Run(escaped.c_str());
    EXPECT_EQ(Eval("return Zelk->IsConst(\"GOOD_ONE\");"), 0) << text;
  }
}

// The same through an image whose constant name was changed into script
// text of the same length: reading it defines nothing and runs nothing.
TEST_F(GrammarkitHandlerTest, AnImageWhoseConstantNameIsScriptTextPublishesNothing) {
  ASSERT_EQ(Run("global img = instance LexScanner(\"enum { KEEP_ME = 1, AAAAAAAAAAAAAAAAAAAAAA }\\n%%\\n"
                "[a] {| KEEP_ME |}\\n%%\\n\", FALSE, FALSE)->SerializeCPPClass();"
                "new at = img->Find(\"AAAAAAAAAAAAAAAAAAAAAA\");"
                "img->Replace(at, \"A;Zelk->SetExitCode(7)\", 22);"),
            0)
      << P->Err;
  P->ClearOutput();
  Run("new s = instance LexScanner(); s->UnSerializeCPPClass(img);");
  EXPECT_NE(P->Err.find("Wrong constant name 'A;Zelk->SetExitCode(7)'"), std::string::npos) << P->Err;
  EXPECT_EQ(Eval("return Zelk->IsConst(\"KEEP_ME\");"), 0);
}

TEST_F(GrammarkitHandlerTest, PublishingTheSameValueAgainDefinesNothingNew) {
  ASSERT_EQ(Run("new a = instance LexScanner(\"enum { TOKEN_A = 4 }\\n%%\\n[a] {| TOKEN_A |}\\n%%\\n\");"), 0)
      << P->Err;
  EXPECT_EQ(Eval("return TOKEN_A;"), 4);
  P->ClearOutput();
  ASSERT_EQ(Run("new b = instance LexScanner(\"enum { TOKEN_A = 4 }\\n%%\\n[a] {| TOKEN_A |}\\n%%\\n\");"), 0);
  EXPECT_EQ(P->Err, "");  // no redefinition warning
  Run("new c = instance LexScanner(\"enum { TOKEN_A = 9 }\\n%%\\n[a] {| TOKEN_A |}\\n%%\\n\");");
  EXPECT_EQ(Eval("return TOKEN_A;"), 9);
}

TEST_F(GrammarkitHandlerTest, SymbolTableLookupOfANegativeIndexIsAnError) {
  EXPECT_EQ(Eval("global t = instance SymbolTable(); t->Insert(\"x\"); return t->Lookup(\"x\");"), 0);
  EXPECT_EQ(Eval("return typeof(t->Lookup(1)) == \"EMPTY\";"), 0);
  int32_t code = Eval("return t->Lookup(-1);");
  EXPECT_LT(code, 0);
  EXPECT_EQ(Eval("return t->Size();"), 1);
}

// A class derived from one with native state (LexFilter from LexScanner,
// ShiftReduceEngine from ShiftReduce) has no save handlers of its own; its
// objects still come back from serialization with their tables.
TEST_F(GrammarkitHandlerTest, DerivedClassesKeepTheirNativeStateThroughSerialization) {
  const char* rules = "\"enum { N = 1, P }\\n%%\\n[0-9]+ {| N<lexeme> |}\\n[+] {| P |}\\n%%\\n\"";
  const char* grammar = "\"enum { SUM = 101 }\\n%%\\nE : E P N {| SUM ( 1, 3 ) |}\\nE : N {| ( 1 ) |}\\n%%\\n\"";
  std::string setup = std::string("global rules = ") + rules + ", grammar = " + grammar + ";";
  ASSERT_EQ(Run(setup.c_str()), 0) << P->Err;
  EXPECT_EQ(Eval("new f = Zelk->UnSerialize(Zelk->Serialize(instance LexFilter(rules)));"
                 "return f->IsValid() && typeof(f) == \"LexFilter\" && f->Tokenize(\"1+2\")->Len() == 3;"),
            1);
  EXPECT_EQ(Eval("new e = Zelk->UnSerialize(Zelk->Serialize(instance ShiftReduceEngine(rules, grammar)));"
                 "e.lex = instance LexScanner(rules);"
                 "return e->IsValid() && e->Size() > 0 && typeof(e->Parse(\"1+2\")) == \"empty\";"),
            1);
}

// Scanners whose callback runs on themselves and engines that have parsed
// hold no pointer to their own objects, so dropping them frees them: the
// count of live objects stays flat (and the sanitizer build finds no native
// leak).
TEST_F(GrammarkitHandlerTest, SelfCallbacksAndParsedEnginesDoNotKeepThemselvesAlive) {
  ASSERT_EQ(Run("global rules = \"enum { N = 1, P }\\n%%\\n[0-9]+ {| N<lexeme> |}\\n[+] {| P |}\\n%%\\n\";"
                "global grammar = \"enum { SUM = 101 }\\n%%\\nE : E P N {| SUM ( 1, 3 ) |}\\nE : N {| ( 1 ) |}\\n%%\\n\";"
                "class Own : LexScanner {};"
                "new Own::Own(refer object String) = <| param r; self->_Init(); self->s_Construct(r, FALSE, FALSE); |>;"
                "new Own::Seen(int, any) = <| param c, v; return; |>;"
                "global Round = <| new s = instance Own(rules); s->SetCallback(<< 1 >>, TRUE, \"Seen\");"
                "  s->Tokenize(\"1+2\"); new e = instance ShiftReduceEngine(rules, grammar); e->Parse(\"1+2\"); |>;"),
            0)
      << P->Err;
  Run("Round();");
  int32_t before = Eval("return Zelk->GetNumberActiveObjects() + Zelk->GetNumberInactiveObjects();");
  ASSERT_EQ(Run("for (new i = 0; i < 2000; i += 1) Round();"), 0) << P->Err;
  int32_t after = Eval("return Zelk->GetNumberActiveObjects() + Zelk->GetNumberInactiveObjects();");
  EXPECT_EQ(after, before);
}

}  // namespace

// Reports under a module without an error base go to the debugger output,
// cut to 80 characters, and raise nothing.
class GrammarkitNoBaseTest : public ProcessorFixture<NoBaseProcessor> {};

TEST_F(GrammarkitNoBaseTest, ReporterWritesTheDebuggerLine) {
  ASSERT_EQ(Run("Zelk->Load(\"ShiftReduce\");"), 0) << P->Err;
  ::testing::internal::CaptureStderr();
  int code = Run("new s = instance LexScanner(\"enum { A }\\n%%\\n[a] {| A |}\\n%%\\n\"); s->LoadBuffer(\"ab\");"
                 "s->SetPos(5);");
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(printed, "Lex scanner/parser error: Out of input buffer while set position to value 5\r\n");
}
