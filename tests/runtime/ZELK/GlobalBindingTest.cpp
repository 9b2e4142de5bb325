// A code binds the places of its globals once and keeps them while the
// globals table does not change. These scripts change the table while the
// bound code runs (a function redefined, deleted and made again, a global
// that did not exist at the first call, a class redefined under a running
// method, a redefinition from another thread) and stop in bound code with
// break points and steps; each must see what a fresh look-up would see.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "BCODE.h"
#include "Func.h"
#include "InterpreterHarness.h"
#include "ScriptHarness.h"
#include "Token.h"
#include "ZelkError.h"

namespace {

class GlobalBindingTest : public EngineTest<> {};

const OutputCase kRebindingScripts[] = {
    // assigned anew, then declared anew, while a loop calls it through g
    {"global f = <| return 1; |>; global g = <| return f(); |>; global again = <| param v; global f = v; |>;"
     "new s = 0; for (new i = 0; i < 6; i += 1) { s += g(); if (i == 1) f = <| return 10; |>;"
     " if (i == 3) again(<| return 100; |>); } trace s;",
     "222"},
    // deleted and made again: the old place is gone, the new one is found
    {"global f = <| return 1; |>; global g = <| return f(); |>;"
     "global remake = <| param v; delete f; new junk = << 1, 2, 3 >>; global f = v; |>;"
     "new s = 0; for (new i = 0; i < 6; i += 1) { s += g(); if (i == 1) remake(<| return 10; |>);"
     " if (i == 3) remake(<| return 100; |>); } trace s;",
     "222"},
    // a global made after the code's first call
    {"global g = <| param k; if (k == 1) return late; return 0; |>; trace g(0); global late = 5; trace g(1);"
     " late = 6; trace g(1);",
     "056"},
    // many globals, one of them deleted between calls
    {"global a = 1, b = 2, c = 3; global sum = <| return a + b * 10 + c * 100; |>; trace sum(), \" \";"
     " delete b; global b = 7; trace sum(), \" \"; c = 0; trace sum();",
     "321 371 71"},
};

TEST_F(GlobalBindingTest, ChangedGlobalsAreSeenByCodeThatBoundThem) {
  for (const OutputCase& c : kRebindingScripts) {
    EXPECT_EQ(Trace(c.source), c.output) << c.source;
    for (const char* name : {"f", "g", "again", "remake", "late", "a", "b", "c", "sum"}) {
      if (Variable* global = Engine::Globals.Look(Token::GetNameID(name))) Engine::Globals.RemovePtr(global);
    }
  }
}

TEST_F(GlobalBindingTest, ADeletedGlobalIsError24AtItsLineAfterABoundCall) {
  EXPECT_EQ(Trace("global f = <| return 1; |>; global g = <|\r\n return f();\r\n |>; trace g();"), "1");
  E->ClearOutput();
  EXPECT_EQ(E->Run("delete f;\r\ntrace g();\r\n"), ERR_UNKNOWN_VARIABLE);
  std::string errors = E->Errors();
  EXPECT_NE(errors.find("Error #24: 'f'"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Line: 2,"), std::string::npos) << errors;
}

// ---------------------------------------------------------------- fields bound by index

// A method's code keeps the field indexes of the last class whose object ran
// it. Objects of classes with other layouts, and a class given a new layout
// between calls, must still reach the fields by their names.
class MemberBindingTest : public EngineTest<> {};

const OutputCase kMemberBindingScripts[] = {
    // one method's code on objects of two layouts, in turn: in MR the
    // fields of MP stand behind those of MQ
    {"class MP { p; q; }; class MQ { z; w; }; class MR : MQ, MP { r; };"
     "new MP::get(void) = <| return .p * 10 + .q; |>;"
     "new a = instance MP(); a.p = 1; a.q = 2; new b = instance MR(); b.z = 8; b.w = 9; b.p = 3; b.q = 4;"
     "for (new i = 0; i < 3; i += 1) trace a->get(), \" \", b->get(), \" \";",
     "12 34 12 34 12 34 "},
    // the class given new layouts between two calls of the same code
    {"class RP { a; b; }; new RP::m(void) = <| return .b * 10 + .a; |>;"
     "global o = instance RP(); o.a = 1; o.b = 2; trace o->m(), \" \";"
     "rclass RP { z; a; b; }; o.z = 7; trace o->m(), \" \"; rclass RP { b; y; x; a; }; trace o->m(), \" \";"
     "o.b = 5; trace o->m();",
     "21 21 21 51"},
};

TEST_F(MemberBindingTest, FieldsAreFoundForEveryLayoutTheCodeMeets) {
  for (const OutputCase& c : kMemberBindingScripts) EXPECT_EQ(Trace(c.source), c.output) << c.source;
}

// A method whose class is redefined while it runs (by a function that then
// writes the fields anew) reads the new fields through its rebound frame on
// a plain engine as on a full processor: 21 twice, then 65 twice.
TEST_F(MemberBindingTest, AClassRedefinedWhileItsMethodRunsOnAPlainEngine) {
  EXPECT_EQ(Trace("class PE { a; b; }; global pe = instance PE(); pe.a = 1; pe.b = 2; global total = 0;"
                  "global redefinePE = <| rclass PE { z; a; b; }; pe.a = 5; pe.b = 6; |>;"
                  "new PE::m(void) = <| new s = 0; for (new i = 0; i < 4; i += 1) { s += .b * 10 + .a;"
                  " if (i == 1) redefinePE(); } total = s; |>;"
                  "pe->m(); trace total, \" \", pe.a, \" \", pe.b, \" \", typeof(pe.z);"),
            "172 5 6 empty");
}

// A member the object's class lacks is error 6 on every call, also after
// calls whose indexes were kept.
TEST_F(MemberBindingTest, AMissingFieldIsError6OnEveryCall) {
  ASSERT_EQ(0, E->Run("class NP { a; }; new NP::m(void) = <| return .a; |>; global n = instance NP(); n.a = 3;"
                      "trace n->m(); trace n->m();"));
  EXPECT_EQ("33", E->Output());
  ASSERT_EQ(0, E->Run("new NP::k(void) = <| return .gone; |>;"));
  for (int i = 0; i < 2; i++) {
    E->ClearOutput();
    EXPECT_EQ(ERR_NON_MEMBER, E->Run("trace n->k();")) << i;
    EXPECT_NE(std::string::npos, E->Errors().find("gone")) << E->Errors();
  }
}

// ---------------------------------------------------------------- stops in bound code

class StopRecorder : public ScriptEngine {
 public:
  explicit StopRecorder(ZVConnect* registry) : ScriptEngine(registry) {}
  void StopNotify() override {
    uint32_t ip = (uint32_t)Frame()[kFrameIP].GetVar().GetLong();
    StopIPs.push_back((int32_t)(ip & ~kStoppedIPBit));
    StopLines.push_back(GetCurLine());
    // What the debugger reads in the stopped frame: the global's value.
    Variable* counter = Engine::Globals.Look(Token::GetNameID("counter"));
    Counters.push_back(counter ? counter->GetLong() : -1);
    SetStopRequest(0);
    if (KeepStepping) SetStepMode(1);
  }
  std::vector<int32_t> StopIPs;
  std::vector<int32_t> StopLines;
  std::vector<int32_t> Counters;
  bool KeepStepping = false;
};

class BoundStopTest : public EngineTest<StopRecorder> {};

TEST_F(BoundStopTest, BreakPointsAndStepsStopInCodeThatRanThroughTheBinding) {
  ASSERT_EQ(0, E->Run("global counter = 0; global bump = <| counter += 1;\ncounter += 10;\nreturn counter; |>;"));
  ASSERT_EQ(0, E->Run("bump(); bump();"));  // bound twice
  Variable* bump = Engine::Globals.Look(Token::GetNameID("bump"));
  ASSERT_NE(bump, nullptr);
  BCode* code = bump->GetFunction()->GetCode();
  ASSERT_NE(code, nullptr);
  ASSERT_GT(code->GetCodeLen(), 3);
  code->SetBreakPoint(0);
  ASSERT_EQ(0, E->Run("bump();"));
  ASSERT_EQ(1u, E->StopIPs.size());
  EXPECT_EQ(0, E->StopIPs[0]);
  EXPECT_EQ(22, E->Counters[0]);
  code->ClearBreakPoints();

  // A line step through the bound function: one stop per line of it.
  E->StopIPs.clear();
  E->StopLines.clear();
  E->Counters.clear();
  Variable caller(ZV_SFUNC, "bump();");
  E->KeepStepping = true;
  E->SetStepMode(1);
  EXPECT_EQ(0, E->RunValue(caller));
  E->KeepStepping = false;
  E->SetStepMode(0);
  ASSERT_GE(E->StopLines.size(), 4u);
  // The caller's line, then bump's three lines, with the global as it was
  // before each of them ran.
  EXPECT_EQ((std::vector<int32_t>{0, 0, 1, 2}), std::vector<int32_t>(E->StopLines.begin(), E->StopLines.begin() + 4));
  EXPECT_EQ((std::vector<int32_t>{33, 33, 34, 44}), std::vector<int32_t>(E->Counters.begin(), E->Counters.begin() + 4));
}

// ---------------------------------------------------------------- another thread

class RedefiningThreadTest : public InterpreterFixture {
 protected:
  Variable Eval(const char* source) {
    VarRegister result;
    EXPECT_EQ(0, Main->RunFunction(result, source, nullptr, 0)) << Out.Errors;
    Variable value = result.GetVar();
    result.Clear();
    return value;
  }
  int Global(const char* name) {
    Main->EnterCriticalSection();
    Variable* value = Main->GetGlobalVar(name);
    int n = value ? value->GetLong() : -1;
    Main->LeaveCriticalSection();
    return n;
  }
};

// A method whose class is redefined while it runs (by a function it calls)
// keeps reading its fields through the rebound frame.
TEST_F(RedefiningThreadTest, AClassRedefinedWhileItsMethodRuns) {
  Eval("class P { a; b; }; global o = instance P(); o.a = 1; o.b = 2; global total = 0;"
       "global redefine = <| rclass P { z; a; b; }; |>;"
       "new P::m(void) = <| new s = 0; for (new i = 0; i < 4; i += 1) { s += .b * 10 + .a;"
       " if (i == 1) redefine(); } total = s; |>;"
       "o->m();");
  EXPECT_EQ("", Out.Errors);
  EXPECT_EQ(84, Global("total"));
  EXPECT_EQ(1, Eval("return o.a;").GetLong());
  EXPECT_EQ(2, Eval("return o.b;").GetLong());
  EXPECT_EQ(ZV_EMPTY, Eval("return o.z;").GetType());
}

TEST_F(RedefiningThreadTest, AFunctionRedefinedOnAnotherThreadIsCalledAtOnce) {
  // The thread's loop calls f through its bound frame; the main thread
  // assigns f twice. The loop counts what each version returned and stops
  // when it has seen the last one.
  Eval("global f = <| return 1; |>; global ones = 0, twos = 0, threes = 0, others = 0, done = 0, again = 0;");
  Variable function = Eval(
      "return <| new guard = 0; while (threes == 0 && guard < 5000000) { new k = f();"
      " if (k == 1) ones += 1; else if (k == 2) twos += 1; else if (k == 3) threes += 1; else others += 1;"
      " guard += 1; } done = 1; |>;");
  Variable none;
  ASSERT_NE(0u, Main->OpenThread(function, none, 0));
  Main->EnterCriticalSection();
  function.Clear();
  Main->LeaveCriticalSection();
  ASSERT_TRUE(Within(5000, [&] { return Global("ones") > 100; })) << Out.Errors;
  Eval("f = <| return 2; |>;");
  ASSERT_TRUE(Within(5000, [&] { return Global("twos") > 100; })) << Out.Errors;
  // Assigned again by a function that the main thread calls.
  Eval("again = <| param v; f = v; |>; again(<| return 3; |>);");
  EXPECT_EQ(3, Eval("return f();").GetLong());
  ASSERT_TRUE(Within(20000, [&] { return Global("done") == 1; })) << Out.Errors;
  EXPECT_EQ("", Out.Errors);
  EXPECT_GT(Global("threes"), 0) << Global("ones") << " " << Global("twos") << " " << Global("others") << " "
                                 << Global("done");
  EXPECT_EQ(0, Global("others"));
}


// A global deleted and declared again while another thread's frame uses
// it: the thread's registers are released from the deleted global, so the
// loop finds the new one by name (or, between the steps, none, which its
// error handler counts, or the new global still empty) and never reads the
// memory the old one had.
TEST_F(RedefiningThreadTest, AGlobalDeletedWhileAnotherThreadUsesIt) {
  Eval("global f = <| return 1; |>; global ones = 0, threes = 0, missing = 0, others = 0, done = 0;");
  Variable function = Eval(
      "return <| new guard = 0; new r = 0; again: onerror { missing += 1; guard += 1; goto again; }"
      " while (threes < 100 && guard < 5000000) { r = f();"
      " if (typeof(r) != \"int\") { } else if (r == 1) ones += 1; else if (r == 3) threes += 1; else others += 1;"
      " guard += 1; } done = 1; |>;");
  Variable none;
  ASSERT_NE(0u, Main->OpenThread(function, none, 0));
  Main->EnterCriticalSection();
  function.Clear();
  Main->LeaveCriticalSection();
  ASSERT_TRUE(Within(5000, [&] { return Global("ones") > 100; })) << Out.Errors;
  // The global made in between takes the deleted one's memory, so that a
  // register still designating the old place would read it.
  Eval("delete f; global spacer = 0; global f = <| return 3; |>;");
  ASSERT_TRUE(Within(20000, [&] { return Global("done") == 1; })) << Out.Errors;
  EXPECT_GE(Global("threes"), 100) << Global("ones") << " " << Global("missing") << " " << Global("others");
  EXPECT_EQ(0, Global("others"));
}

}  // namespace
