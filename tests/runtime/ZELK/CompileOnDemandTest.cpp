// Compile on demand: a function compiles at its first call and keeps its
// code; compile errors, methods of unknown classes, the check of a function
// without keeping its code, the host's source hook, rfunc values without
// native code, instances built at compile time, and the source positions
// that error reports ask for while code runs.
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <string>

#include "BCODE.h"
#include "Func.h"
#include "ScriptHarness.h"
#include "Token.h"
#include "ZelkError.h"

namespace {

// Counts the texts handed to the compiler and can rewrite them.
class HookedEngine : public ScriptEngine {
 public:
  explicit HookedEngine(ZVConnect* registry) : ScriptEngine(registry) {}
  // Counts every text before any substitution, so Parses shows how often the compiler was entered.
  // A non-empty Rewrite replaces the local pointer and nothing else: the function's own text stays
  // as it was. An empty Rewrite means no substitution.
  int CheckSrc(Variable& result, const char* text) override {
    Parses++;
    if (!Rewrite.empty()) text = Rewrite.c_str();
    return ScriptEngine::CheckSrc(result, text);
  }
  using Engine::CheckFunction;
  using Engine::_CompileFunction;
  int Parses = 0;
  std::string Rewrite;
};

class CompileOnDemandTest : public EngineTest<HookedEngine> {
 protected:
  // Scans the code word by word and masks out the operand bits, so an instruction matches whatever
  // its operand is. The index is cast to 16 bits, so the code must not be longer than such an
  // index can reach.
  static bool HasOpcode(BCode* code, uint32_t op) {
    for (int32_t i = 0; i < code->GetCodeLen(); i++)
      if ((code->GetCode((uint16_t)i).Word & kOpcodeMask) == op) return true;
    return false;
  }
};

TEST_F(CompileOnDemandTest, FirstCallCompilesAndTheSecondReusesTheCode) {
  Variable function(ZV_SFUNC, "trace 1;");
  // Building the value stores the source; the code pointer stays null until something compiles it.
  EXPECT_EQ(nullptr, function.GetFunction()->GetCode());
  EXPECT_EQ(0, E->RunValue(function));
  BCode* code = function.GetFunction()->GetCode();
  ASSERT_NE(nullptr, code);
  EXPECT_EQ(0, E->RunValue(function));
  // Comparing the pointer with the one saved after the first call shows that the second call did
  // not replace the code; the single parse below shows that it did not compile again either.
  EXPECT_EQ(code, function.GetFunction()->GetCode());
  EXPECT_EQ(1, E->Parses);
  EXPECT_EQ("11", E->Output());
}

TEST_F(CompileOnDemandTest, EmptyFunctionCompilesAndRuns) {
  // No text, blank text and a lone comment all give no statements, yet each must still get a code
  // object; otherwise a null code pointer would not tell "not compiled" from "nothing to do".
  for (const char* source : {"", " ", "/* nothing */"}) {
    SCOPED_TRACE(source);
    Variable function(ZV_SFUNC, source);
    EXPECT_EQ(0, E->RunValue(function));
    EXPECT_NE(nullptr, function.GetFunction()->GetCode());
  }
}

TEST_F(CompileOnDemandTest, CompileErrorLeavesTheFunctionWithoutCodeAndRunsNothing) {
  // The first statement is valid on its own. The empty output below shows that the text compiles
  // as a whole before any of it runs.
  Variable function(ZV_SFUNC, "trace 1; trace (;");
  EXPECT_NE(0, E->RunValue(function));
  EXPECT_EQ(nullptr, function.GetFunction()->GetCode());
  EXPECT_EQ("", E->Output());
  // A failed compile must put the value stack back to its base and leave no frame, or the next
  // call would start on top of leftovers.
  EXPECT_EQ(E->StackBase(), E->StackTop());
  EXPECT_EQ(nullptr, E->Frame());
}

TEST_F(CompileOnDemandTest, MethodOfAnUndefinedClassIsError30AtItsFirstCall) {
  Variable function(ZV_SFUNC, "trace 1;");
  // Asking for the id of a name does not define a class, so the id is usable here while the class
  // behind it does not exist.
  uint16_t classID = Token::GetNameID("ClassNeverDefinedHere");
  Token::SetMethodName(Token::GetNameID("method"), classID, &function);
  EXPECT_EQ(ERR_UNDEFINED_CLASS, E->RunValue(function));
  EXPECT_STREQ("ClassNeverDefinedHere", E->GetErrorEx());
  EXPECT_EQ("", E->Output());
  // The registration was made with the address of a local variable, so it is withdrawn before that
  // variable goes out of scope.
  Token::RemoveMethodName(&function);
}

TEST_F(CompileOnDemandTest, MethodCompilesInItsClassWithTheClassReferList) {
  // The parameter is declared "refer", so v stands for the caller's variable. The constructor
  // first copies 3 into x and then writes 9 through v, which gives "3,9" in the next script.
  ASSERT_EQ(0, E->Run("class Point { x; }; new Point::Point(refer int) = <| param v; .x = v; v = 9; |>;"));
  EXPECT_EQ(0, E->Run("new a = 3; global p = instance Point(a); trace p.x, \",\", a;"));
  EXPECT_EQ("3,9", E->Output());
}

TEST_F(CompileOnDemandTest, PlainFunctionCalledOnAnObjectCompilesInTheObjectsClass) {
  ASSERT_EQ(0, E->Run("class A { x; }; global a = instance A(); a.x = 5; global f = <| trace .x; |>;"));
  Variable& owner = *Engine::Globals.Look(Token::GetNameID("a"));
  Variable& function = *Engine::Globals.Look(Token::GetNameID("f"));
  for (int call = 0; call < 2; call++) {
    // The register points to the global object instead of holding a copy, so ".x" in the function
    // reads the 5 that the script stored.
    VarRegister object;
    object.PointTo(&owner);
    // The object goes on the stack as the one parameter of the call, and the Pop(1) below takes it
    // off again. Without that, the second round would start with a deeper stack.
    ASSERT_EQ(1, E->PushParam(&object, 1));
    EXPECT_EQ(1, E->RunZelkFunction(function, owner.GetObject(), 0));
    E->Pop(1);
  }
  EXPECT_EQ("55", E->Output());
  EXPECT_EQ(2, E->Parses);  // the script that made the class, then f once
}

// One source for CheckFunction with the expected answer: Passes is 1 or 0, and Named is null for
// sources that pass.
struct CheckCase {
  const char* Source;
  int Passes;
  const char* Named;  // text of the error, when it fails
};

TEST_F(CompileOnDemandTest, CheckFunctionReportsUnknownGlobalsAndKeepsNoCode) {
  ASSERT_EQ(0, E->Run("global existing = 1;"));
  const CheckCase cases[] = {
      {"trace undeclaredOfCheck;", 0, "undeclaredOfCheck"},
      {"global declaredHere = 1; trace declaredHere;", 1, nullptr},
      {"trace existing;", 1, nullptr},
  };
  for (const CheckCase& test : cases) {
    SCOPED_TRACE(test.Source);
    Variable function(ZV_SFUNC, test.Source);
    EXPECT_EQ(test.Passes, E->CheckFunction(*function.GetFunction()));
    // The code pointer stays null for passing sources as well: the check compiles to find errors
    // and does not leave its result in the function.
    EXPECT_EQ(nullptr, function.GetFunction()->GetCode());
    if (test.Named) {
      EXPECT_STREQ(test.Named, E->GetErrorEx());
    }
    EXPECT_EQ(test.Passes ? 0 : ERR_UNKNOWN_VARIABLE, E->TakeError());
    EXPECT_EQ(E->StackBase(), E->StackTop());
    EXPECT_EQ(nullptr, E->Frame());
  }
  EXPECT_EQ("", E->Output());
}

TEST_F(CompileOnDemandTest, CompilingInAFrameOfItsOwnUnwindsIt) {
  Variable function(ZV_SFUNC, "trace 1;");
  // Calls the compile step directly, with no script running around it, so the frame it needs must
  // be set up and removed by the step itself.
  BCode* code = E->_CompileFunction(*function.GetFunction());
  ASSERT_NE(nullptr, code);
  EXPECT_EQ(code, function.GetFunction()->GetCode());
  EXPECT_EQ(E->StackBase(), E->StackTop());
  EXPECT_EQ(nullptr, E->Frame());
}

TEST_F(CompileOnDemandTest, HostSourceHookDecidesWhatTheCompilerSees) {
  E->Rewrite = "trace 2;";
  EXPECT_EQ(0, E->Run("trace 1;"));
  EXPECT_EQ("2", E->Output());
  // Error messages quote the function's own text, not the rewritten one.
  E->Rewrite = "trace rewrittenUnknown;";
  // The unknown name comes from the rewritten text, while "own text" occurs just in the string
  // passed to Run, so finding it in the message tells which of the two was quoted.
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, E->Run("trace 1; /* own text */"));
  EXPECT_NE(std::string::npos, E->Errors().find("own text"));
}

// An rfunc value runs its native code while native code is in use, and its
// byte code otherwise; both give the same output.
TEST_F(CompileOnDemandTest, RFuncRunsNativeCodeOnlyWhileItIsInUse) {
  for (int useRealCode : {1, 0}) {
    SCOPED_TRACE(useRealCode);
    Engine::SetUseRealCode(useRealCode);
    E->ClearOutput();
    // A new function in each round, because code kept from the round with native code would spoil
    // the null check of the other.
    Variable function(ZV_RFUNC, "trace 2;");
    EXPECT_EQ(0, E->RunValue(function));
    EXPECT_EQ("2", E->Output());
    EXPECT_NE(nullptr, function.GetFunction()->GetCode());
    if (useRealCode) EXPECT_NE(nullptr, function.GetFunction()->GetRCode());
    else EXPECT_EQ(nullptr, function.GetFunction()->GetRCode());
  }
  // The setting belongs to the class, not to this engine, and the loop ended with 0, so it is
  // switched on again for the direct compile below and for later tests.
  Engine::SetUseRealCode(1);
  Variable function(ZV_RFUNC, "trace 3;");
  // Compiles without running: one request yields both the byte code and the native code.
  EXPECT_EQ(1, E->CompileRealCode(function.GetFunction(), 0));
  EXPECT_NE(nullptr, function.GetFunction()->GetCode());
  EXPECT_NE(nullptr, function.GetFunction()->GetRCode());
  EXPECT_EQ(0, E->TakeError());
}

TEST_F(CompileOnDemandTest, RFuncWithACompileErrorReportsIt) {
  Variable function(ZV_RFUNC, "trace (;");
  EXPECT_NE(0, E->RunValue(function));
  EXPECT_EQ("", E->Output());
}

TEST_F(CompileOnDemandTest, InstanceWithConstantArgumentsIsBuiltAtCompileTime) {
  Variable constant(ZV_SFUNC, "#define Made instance String(\"ab\")\ntrace Made;");
  ASSERT_NE(nullptr, E->CompileFunction(*constant.GetFunction(), 0));
  // The argument is a literal, so the finished string can sit in the code as a constant and no
  // create instruction is left.
  EXPECT_FALSE(HasOpcode(constant.GetFunction()->GetCode(), BC_CREATE));
  EXPECT_EQ(0, E->RunValue(constant));
  EXPECT_EQ("ab", E->Output());

  Variable variable(ZV_SFUNC, "new s = \"cd\"; trace instance String(s);");
  ASSERT_NE(nullptr, E->CompileFunction(*variable.GetFunction(), 0));
  // Here the argument is a local variable whose value exists at run time, so the create
  // instruction has to stay.
  EXPECT_TRUE(HasOpcode(variable.GetFunction()->GetCode(), BC_CREATE));
}

TEST_F(CompileOnDemandTest, CodeTooLongForTheReturnRuleIsRefused) {
  std::string source;
  // The statement is repeated 17000 times, which makes 136000 characters of source; the compile
  // must end with an error and a null result rather than with truncated code.
  for (int i = 0; i < 17000; i++) source += "trace 1;";
  Variable function(ZV_SFUNC, source.c_str());
  EXPECT_EQ(nullptr, E->CompileFunction(*function.GetFunction(), 0));
  EXPECT_EQ(ERR_TOO_LENGTH_CODE, E->TakeError());
}

// ---------------------------------------------------------------- source positions

struct Position {
  int32_t Line;
  std::string File;
  std::string Source;
  int32_t Length;
} Seen;

// Native handler that a script calls as where(). It gets the engine through the context pointer
// and leaves its findings in the global Seen, which the test reads after the run. Null names and
// texts become empty strings.
void RecordPosition(VarRegister&, VarRegister*, int, void* context) {
  Engine* engine = static_cast<Engine*>(context);
  Seen.Line = engine->GetCurLine();
  Seen.File = engine->GetFileName() ? engine->GetFileName() : "";
  Seen.Source = engine->GetSrc() ? engine->GetSrc() : "";
  Seen.Length = engine->GetSrcLen();
}

TEST_F(CompileOnDemandTest, SourcePositionsComeFromTheNearestScriptFrame) {
  auto* item = static_cast<VarTableUIDItem*>(Engine::Globals.InsertWord(Token::GetNameID("where")));
  // Wraps the handler's address in a value and moves it into the global's item. This comes before
  // the script is run, so the name "where" already has a function behind it.
  Variable native(nullptr, 0, reinterpret_cast<void*>(RecordPosition));
  item->Value.Move(native);
  const std::string text = "trace 1;\n\nwhere();\n";
  const std::string path = ::testing::TempDir() + "compileondemand_positions.zk";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // RunFile opens it. Binary mode keeps each line end as one character, which the exact comparison
  // of text and length below relies on.
  std::ofstream(path, std::ios::binary) << text;

  EXPECT_EQ(0, E->RunFile(path.c_str()));
  // The running frame is the native handler's, which has no line; the text
  // and file are those of the script that called it.
  EXPECT_EQ(-1, Seen.Line);
  EXPECT_EQ(path, Seen.File);
  EXPECT_EQ(text, Seen.Source);
  EXPECT_EQ((int32_t)text.size(), Seen.Length);
  remove(path.c_str());

  // Outside any call there is no running line.
  EXPECT_EQ(-1, E->GetCurLine());
}

}  // namespace
