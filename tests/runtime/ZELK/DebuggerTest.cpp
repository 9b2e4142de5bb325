// Debugger support through the processor: names of values, the call stack
// read from a native handler that scripts call, and break points.
#include <gtest/gtest.h>

#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "BCODE.h"
#include "Func.h"
#include "Processor.h"
#include "ProcessorHarness.h"
#include "TABLES.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// Runs small scripts through a processor and checks what a debugger can ask of it: names of
// values, stack levels, source lines and break points. A native handler that scripts call copies
// the answers into one file-wide record, because the frames it looks at exist only while the call
// is running; the test reads that record once the run is over. The fixture registers the handler
// and resets the record before each test. A derived fixture adds a script function of four lines
// that starts out uncompiled, and its tests set break points by source line or by code index and
// read them back as lists.
class DebugProcessor : public ScriptProcessor {
 public:
  explicit DebugProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  using Engine::EnableCallTrace;
};

// Building a std::string from a null pointer is undefined, so a missing name becomes a visible
// text and the comparison fails with a readable message.
std::string Text(const char* text) { return text ? text : "<null>"; }

// What the probe saw while a script called it.
struct Seen {
  // With nothing running the depth is 0, so -1 tells a probe that was never called from one that
  // saw an empty stack.
  int Depth = -1;
  std::vector<std::string> Stack;
  std::string Current;
  std::string Source;
  std::string NameOfGlobal;
  std::vector<std::string> Vars;
  std::vector<std::string> Funcs;
  int NativeLine = -1;
  int FrameSize0 = 0;
  int FrameSize1 = 0;
  int TempOutside = 0;
  bool HasThis = false;
  int TempValue = 0;
};
// The handler is a plain function with no access to the fixture, so it shares this record with the
// tests.
Seen Probe;

void ProbeHandler(VarRegister& result, VarRegister*, int, void* context) {
  // The void pointer goes back to Engine first and only then down to Processor. A static_cast from
  // void* adjusts no address, so it has to name the type the pointer was stored as, and the second
  // cast does the adjustment.
  Processor& p = *static_cast<Processor*>(static_cast<Engine*>(context));
  Probe.Depth = p.GetStackDepth();
  Variable list;
  p.GetStackList(list);
  Probe.Stack = ListTexts(list);
  Probe.Current = Text(p.GetCurrentFunctionName());
  Probe.Source = Text(p.GetCurrentFunctionSrc());
  Probe.NameOfGlobal = Text(p.NameOf(p.GetGlobalVar("g")));
  p.GetVarList(list, 0);
  Probe.Vars = ListTexts(list);
  p.GetFuncList(list, 0);
  Probe.Funcs = ListTexts(list);
  Probe.NativeLine = p.GetCurLineOnLevel(-1);
  Probe.FrameSize0 = p.GetFrameSize(0);
  Probe.FrameSize1 = p.GetFrameSize(1);
  Probe.HasThis = p.GetThisFromLevel(0) != nullptr;
  VarRegister temp;
  // Stays -1 when the level 1 frame reports no registers or when its register 0 holds something
  // other than an int.
  Probe.TempValue = -1;
  if (Probe.FrameSize1 > 0) {
    p.GetTempVarFromFrame(temp, 1, 0);
    if (temp.GetVar().GetType() == ZV_INT) Probe.TempValue = temp.GetVar().GetLongNumb();
  }
  // The read that follows asks for a register outside the frame and raises an error. The state is
  // saved here and put back by SetError below, so the calling script is not left with that error
  // pending.
  const uint32_t status = p.GetErrorStatus();
  const uint16_t last = p.GetLastError();
  // The index equals the frame size, one past the last register: with a size of 2, register 2 is
  // asked for. A negative size is replaced by 0.
  p.GetTempVarFromFrame(temp, 1, Probe.FrameSize1 < 0 ? 0 : Probe.FrameSize1);
  Probe.TempOutside = p.GetErrorStatus() ? p.GetLastError() : 0;
  p.SetError(status, last);
  result.GetTemp() = (int32_t)0;
}

class DebuggerTest : public ProcessorFixture<DebugProcessor> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // looked up here before P is used.
    if (HasFatalFailure()) return;
    ASSERT_EQ(1, P->SetCFunction(ProbeHandler, "Probe(int)"));
    Probe = Seen();
  }
  // Gives null when the global does not exist, so callers assert on the result before using it.
  VFunc* Function(const char* global) {
    Variable* value = P->GetGlobalVar(global);
    return value ? value->GetFunction() : nullptr;
  }
};

TEST_F(DebuggerTest, NothingRunning) {
  EXPECT_EQ(0, P->GetStackDepth());
  Variable list;
  P->GetStackList(list);
  EXPECT_EQ(0, list.GetDim());
  EXPECT_EQ(nullptr, P->_GetCurrentFunctionName());
  EXPECT_EQ(nullptr, P->GetCurrentFunctionName());
  EXPECT_EQ(nullptr, P->GetCurrentFunctionPtr());
  // The two queries mark "nothing running" differently: -1 for the code index, because 0 is a
  // valid index, but 0 for the line.
  EXPECT_EQ(-1, P->GetIPOnLevel(-1));
  EXPECT_EQ(0, P->GetCurLineOnLevel(0));
  EXPECT_EQ(nullptr, P->NameOf(nullptr));
  // A local of the test is neither a global nor a class entry nor part of a frame, so there is no
  // name to find.
  Variable loose;
  EXPECT_EQ(nullptr, P->NameOf(&loose));
}

TEST_F(DebuggerTest, FunctionFrameSeenFromANativeHandler) {
  // By the time f calls Probe it holds four named locals: the parameter p, the int q, the function
  // h and the pointer hp to it.
  ASSERT_EQ(0, Run("global g; g = 9;\n"
                   "global f; f = <| param p; new q = 3; new h = <| return 1; |>; new hp = &h; Probe(1); return p; |>;\n"
                   "f(g);"))
      << P->Err;
  // The handler's own frame, f and the outer script.
  EXPECT_EQ(3, Probe.Depth);
  // The list runs from the innermost frame outwards, so the handler comes first and its caller
  // second.
  ASSERT_EQ(3u, Probe.Stack.size());
  EXPECT_EQ("Probe", Probe.Stack[0]);
  EXPECT_EQ("f", Probe.Stack[1]);
  // The current function is the script function that made the call, although the handler's own
  // frame is on top of the stack.
  EXPECT_EQ("f", Probe.Current);
  EXPECT_NE(std::string::npos, Probe.Source.find("new q = 3;"));
  EXPECT_EQ("g", Probe.NameOfGlobal);
  // Functions and pointers to functions carry "(...)" after their name. The function list below is
  // this list without the plain values p and q.
  EXPECT_EQ((std::vector<std::string>{"p", "q", "h(...)", "hp(...)"}), Probe.Vars);
  EXPECT_EQ((std::vector<std::string>{"h(...)", "hp(...)"}), Probe.Funcs);
  EXPECT_EQ(0, Probe.NativeLine);
  // Level 0 gives -1 instead of a count, which is why the handler reads its register from level 1.
  EXPECT_EQ(-1, Probe.FrameSize0);
  // The outer script has no locals: its first registers bind the globals g
  // and f, so register 0 of its frame designates g.
  EXPECT_GE(Probe.FrameSize1, 2);
  EXPECT_EQ(9, Probe.TempValue);
  EXPECT_EQ(ERR_WRONG_PARAMETERS, Probe.TempOutside);
  EXPECT_FALSE(Probe.HasThis);
}

TEST_F(DebuggerTest, MethodFrameEndsWithSelf) {
  ASSERT_EQ(0, Run("class K { k; };\n"
                   "new K::m(int) = <| param x; Probe(x); return x; |>;\n"
                   "global o; o = instance K(); o->m(2);"))
      << P->Err;
  ASSERT_GE(Probe.Stack.size(), 2u);
  // A method is named by its signature with parameter types, so the parameter x shows up as int.
  EXPECT_EQ("K::m(int)", Probe.Stack[1]);
  ASSERT_FALSE(Probe.Vars.empty());
  // The instance comes after the parameter x, at the end of the list.
  EXPECT_EQ("self", Probe.Vars.back());
  EXPECT_TRUE(Probe.HasThis);
}

TEST_F(DebuggerTest, NamesOfClassEntries) {
  ASSERT_EQ(0, Run("class D { d; global: cm; };\n"
                   "new D::~D(void) = <| return 0; |>;\n"
                   "new D::D(copy) = <| return 0; |>;\n"
                   "new D::go(int, float) = <| return 0; |>;"))
      << P->Err;
  VarClass* cls = ClassRegistry::_GetClass(Token::GetNameID("D"));
  ASSERT_NE(nullptr, cls);
  EXPECT_EQ("D::~D(void)", Text(P->NameOf(cls->GetDestructor())));
  EXPECT_EQ("D::D(copy)", Text(P->NameOf(cls->GetCopyConstructor())));
  EXPECT_EQ("D::cm", Text(P->NameOf(cls->GetClassMember(Token::GetNameID("cm")))));
  // The destructor and the copy constructor are reached through their own accessors above. The
  // first item can be compared directly because go is the only ordinary method that D declares.
  HashTableWalk walk(*cls->GetMethodTable());
  HashTableItem* item = walk.GetFirst();
  ASSERT_NE(nullptr, item);
  EXPECT_EQ("D::go(int, float)", Text(P->NameOf(&static_cast<MethodTableItem*>(item)->Meth.GetBody())));
}

TEST_F(DebuggerTest, CallTraceLinesGrowWithTheName) {
  const std::string name(300, 'n');
  const std::string script = "global " + name + "; " + name + " = <| return 1; |>; " + name + "();";
  P->EnableCallTrace();
  ASSERT_EQ(0, Run(script.c_str())) << P->Err;
  // Only the first 33 of the 300 characters are looked for, so the test does not fix how much of a
  // long name the trace prints.
  EXPECT_NE(std::string::npos, P->Err.find("--> " + name.substr(0, 33)));
}

class BreakPointTest : public DebuggerTest {
 protected:
  void SetUp() override {
    DebuggerTest::SetUp();
    // Storing the function does not compile it. The tests below rely on GetCode() still being null
    // at this point.
    ASSERT_EQ(0, Run("global bf; bf = <| new a = 1;\n a = a + 1;\n a = a * 2;\n return a; |>;")) << P->Err;
    F = Function("bf");
    ASSERT_NE(nullptr, F);
  }
  // The lines of the compiled function, in item order, each once.
  std::vector<int> Lines() {
    std::vector<int> lines;
    // Without compiled code the result is empty, so a test has to make F compile before it asks
    // for lines.
    BCode* code = F->GetCode();
    for (uint32_t i = 0; code && i < code->GetDebugLen(); i++) {
      const int line = code->GetDebug((uint16_t)i);
      // Only neighbours are compared: entries 0, 0, 1, 1, 2 give 0, 1, 2, while a line that comes
      // back after another one is listed again.
      if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
    return lines;
  }
  std::vector<int> Numbers(Variable& list) {
    std::vector<int> numbers;
    for (int32_t i = 0; i < list.GetDim(); i++) numbers.push_back(list.GetArray()[i].GetLongNumb());
    return numbers;
  }
  VFunc* F = nullptr;
};

TEST_F(BreakPointTest, ByLineCompilesFirstAndTogglesTheFirstItem) {
  ASSERT_EQ(nullptr, F->GetCode());
  Variable list;
  // Listing break points must not compile the function, unlike setting one.
  P->GetBreakPointsList(list, F);
  EXPECT_EQ(0, list.GetDim());
  EXPECT_EQ(nullptr, F->GetCode());
  EXPECT_EQ(0, P->ToggleBreakPoint(F, 999));
  ASSERT_NE(nullptr, F->GetCode());
  const std::vector<int> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  const int line = lines[1];
  EXPECT_EQ(1, P->ToggleBreakPoint(F, line));
  P->GetBreakPointsList(list, F);
  EXPECT_EQ((std::vector<int>{line}), Numbers(list));
  EXPECT_EQ(1, P->ToggleBreakPoint(F, line));
  P->GetBreakPointsList(list, F);
  EXPECT_EQ(0, list.GetDim());
  EXPECT_EQ(1, P->SetTempBreakPoint(F, line));
  // One entry is expected even if the line produced several items, and the debug table has to lead
  // from that item back to the line.
  P->GetBreakPointsListIP(list, F);
  ASSERT_EQ(1, list.GetDim());
  EXPECT_EQ(line, F->GetCode()->GetDebug((uint16_t)list.GetArray()[0].GetLongNumb()));
}

TEST_F(BreakPointTest, ByIndex) {
  EXPECT_EQ(1, P->ToggleBreakPointIP(F, 0));
  ASSERT_NE(nullptr, F->GetCode());
  const int length = F->GetCode()->GetCodeLen();
  // Valid indexes run from 0 to length - 1, so the length itself is refused by both calls.
  EXPECT_EQ(0, P->ToggleBreakPointIP(F, length));
  EXPECT_EQ(0, P->SetTempBreakPointIP(F, length));
  EXPECT_EQ(1, P->SetTempBreakPointIP(F, 1));
  Variable list;
  P->GetBreakPointsListIP(list, F);
  EXPECT_EQ((std::vector<int>{0, 1}), Numbers(list));
  // An index listed twice is toggled twice; one beyond the code changes nothing.
  Variable indexes(ZV_VECTOR, 4);
  indexes.GetArray()[0] = (int32_t)2;
  indexes.GetArray()[1] = (int32_t)2;
  indexes.GetArray()[2] = (int32_t)0;
  indexes.GetArray()[3] = (int32_t)length;
  P->SetBreakPointsListIP(F, indexes);
  P->GetBreakPointsListIP(list, F);
  // Items 0 and 1 were set before the call. Item 2 goes on and off again, item 0 goes off, and the
  // temporary break point at 1 is left.
  EXPECT_EQ((std::vector<int>{1}), Numbers(list));
}

TEST_F(BreakPointTest, ListOfLinesSetsEveryItemAndKeepsOthers) {
  // Besides marking item 0, this compiles F, which Lines() depends on.
  P->ToggleBreakPointIP(F, 0);
  const std::vector<int> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  Variable wanted(ZV_VECTOR, 2);
  wanted.GetArray()[0] = (int32_t)lines[1];
  wanted.GetArray()[1] = (int32_t)lines[2];
  P->SetBreakPointsList(F, wanted);
  BCode* code = F->GetCode();
  for (uint32_t i = 0; i < code->GetCodeLen(); i++) {
    const int line = code->GetDebug((uint16_t)i);
    // A list of lines marks every item of those lines, where a toggle by line marks a single one.
    // Item 0 is expected because of the toggle above.
    const bool expected = i == 0 || line == lines[1] || line == lines[2];
    EXPECT_EQ(expected ? 1 : 0, code->IsBreakPoint((uint16_t)i)) << i;
  }
  // Setting the same lines again leaves them set, unlike a toggle.
  Variable before, after;
  P->GetBreakPointsListIP(before, F);
  P->SetBreakPointsList(F, wanted);
  P->GetBreakPointsListIP(after, F);
  EXPECT_EQ(Numbers(before), Numbers(after));
  // A value that is no list changes nothing.
  Variable number = (int32_t)lines[0];
  P->SetBreakPointsList(F, number);
  P->GetBreakPointsListIP(after, F);
  EXPECT_EQ(Numbers(before), Numbers(after));
}

TEST_F(BreakPointTest, AnEarlierErrorIsKeptAndDoesNotStopTheCompile) {
  P->SetError(kErrorPending, ERR_WRONG_PARAMETERS);
  EXPECT_EQ(1, P->ToggleBreakPointIP(F, 0));
  EXPECT_NE(nullptr, F->GetCode());
  EXPECT_EQ(ERR_WRONG_PARAMETERS, Error());
  P->ClearErrorStatus();
  // A function that does not compile gives 0 and leaves no error pending.
  ASSERT_EQ(0, Run("global bad; bad = <| return 1 +; |>;")) << P->Err;
  VFunc* bad = Function("bad");
  ASSERT_NE(nullptr, bad);
  // The run that stored the broken body gave 0, so its syntax error shows up only now, when the
  // toggle needs compiled code.
  EXPECT_EQ(0, P->ToggleBreakPoint(bad, 0));
  EXPECT_EQ(0, Error());
}

TEST_F(BreakPointTest, ClearBreakPointsReachesGlobalsMethodsAndContainers) {
  ASSERT_EQ(0, Run("class W { w; };\n"
                   "new W::m(void) = <| new x = 1;\n return x; |>;\n"
                   "global gv; gv = << 1, 2 >>; gv[1] = <| return 2;\n |>;"))
      << P->Err;
  VarClass* cls = ClassRegistry::_GetClass(Token::GetNameID("W"));
  ASSERT_NE(nullptr, cls);
  HashTableWalk walk(*cls->GetMethodTable());
  HashTableItem* item = walk.GetFirst();
  ASSERT_NE(nullptr, item);
  VFunc* method = static_cast<MethodTableItem*>(item)->Meth.GetBody().GetFunction();
  Variable* vector = P->GetGlobalVar("gv");
  ASSERT_NE(nullptr, vector);
  ASSERT_GE(vector->GetDim(), 2);
  VFunc* inVector = vector->GetArray()[1].GetFunction();
  ASSERT_NE(nullptr, inVector);
  for (VFunc* f : {F, method, inVector}) EXPECT_EQ(1, P->ToggleBreakPointIP(f, 0));
  // No function is passed in: the call has to find all three itself, through the globals, the
  // method table of W and the elements of the vector.
  P->ClearBreakPoints();
  for (VFunc* f : {F, method, inVector}) {
    Variable list;
    P->GetBreakPointsListIP(list, f);
    EXPECT_EQ(0, list.GetDim());
  }
}

}  // namespace
