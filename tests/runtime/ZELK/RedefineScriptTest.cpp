// Classes redefined and removed while scripts hold instances of them: field
// values follow the new layout by name, derived classes follow their parents,
// pointers and running methods keep reaching the moved fields.
//
// The scripts run on a processor, because redirecting registers and
// rebinding running frames is the processor's part of a redefinition.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "Func.h"
#include "Processor.h"
#include "ProcessorHarness.h"
#include "Token.h"
#include "VarClass.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// Test processor that runs one piece of source text in a single call. It inherits every
// constructor, so it can be built with the same arguments as ScriptProcessor.
class LockedProcessor : public ScriptProcessor {
 public:
  using ScriptProcessor::ScriptProcessor;
  // Runs the text as a script function under the global lock; the error
  // code the run left, 0 when none.
  int Run(const char* source) {
    // ResetEnd comes both before and after the run, so neither an earlier run nor this one leaves
    // its end state to the next.
    ResetEnd();
    Variable function(ZV_SFUNC, source);
    EnterCriticalSection();
    RunZelkFunction(function, nullptr, 0);
    LeaveCriticalSection();
    // The error is read before the two clearing calls below wipe it. An error status whose code is
    // 0 becomes -1, so a failed run is not mistaken for a good one.
    int code = GetErrorStatus() ? (GetLastError() ? GetLastError() : -1) : 0;
    ClearErrorStatus();
    ClearLastError();
    ResetEnd();
    return code;
  }
};

class RedefineScriptTest : public ProcessorFixture<LockedProcessor> {};

// One script with its expected end: Output is the full text traced, including what was printed
// before a failing statement, and Error is the code that Run must return.
struct ScriptCase {
  const char* Title;
  const char* Source;
  const char* Output;
  int Error;
};

// Sources may define only the classes G, C, Q, K and P, because those are the names the loop in
// Cases removes afterwards. Where an error is expected, the trace that fails is kept last: the
// first case prints "2 3 9", then o.x raises ERR_NON_MEMBER and adds nothing.
const ScriptCase kCases[] = {
    {"own fields x, y become y, z: y keeps its value, z starts empty, x is gone",
     "class C { x; y; }; new o = instance C(); o.x = 1; o.y = 2; new q = instance C(); q.y = 3;\n"
     "rclass C { y; z; }; o.z = 9; trace o.y, \" \", q.y, \" \", o.z; trace o.x;",
     "2 3 9", ERR_NON_MEMBER},
    {"a pointer to a field's value still reaches it after the move",
     "class C { x; y; }; new o = instance C(); o.y = \"kept\"; new p = &o.y;\n"
     "rclass C { z; y; }; trace *p, \" \", o.y; o.y = \"new\"; trace \" \", o.y;",
     "kept kept new", 0},
    {"redefining a parent migrates the instances of derived classes",
     "class P { p; }; class C : P { c; }; new o = instance C(); o.p = 1; o.c = 2;\n"
     "rclass P { q; p; }; o.q = 3; trace o.p, o.c, o.q;",
     "123", 0},
    {"a field moved into a new parent keeps its value when its name is unique",
     "class Q { x; }; class C { x; y; }; new o = instance C(); o.x = 5; o.y = 6;\n"
     "rclass C : Q { y; }; trace o.x, o.y;",
     "56", 0},
    {"a class member that stays keeps its value, a new one starts empty",
     "class K { a; global: m; n; }; K::m = 5; K::n = 6; rclass K { a; global: m; k; }; K::k = 1;\n"
     "trace K::m, K::k; trace K::n;",
     "51", ERR_NON_MEMBER},
    {"methods compile again against the new layout",
     "class C { x; y; }; new C::sum(void) = <| return .y + 1; |>; new o = instance C(); o.y = 4;\n"
     "trace o->sum(), \" \"; rclass C { z; y; }; o.z = 10;\n"
     "new C::all(void) = <| return .y + .z; |>; trace o->sum(), \" \", o->all();",
     "5 5 14", 0},
    {"a running method keeps working on the moved fields",
     "class C { x; y; }; new C::m(void) = <| .y = 5; rclass C { y; z; }; .y = .y + 1; return .y; |>;\n"
     "new C::n(void) = <| .z = 2; return .y + .z; |>; new o = instance C();\n"
     "trace o->m(), \" \", o->n(), \" \", o.y;",
     "6 8 6", 0},
    {"a running method whose field is dropped loses it at the redefinition",
     "class C { x; y; }; new C::m(void) = <| .x = 1; rclass C { y; }; return 2; |>;\n"
     "new o = instance C(); trace o->m();",
     "", ERR_NON_MEMBER},
    {"an instance waiting for its deferred deletion migrates too",
     "class C { x; y; }; global o = instance C(); o.x = \"near\"; o.y = \"far\";\n"
     "new C::m(void) = <| o = 0; rclass C { y; }; return self.y; |>; trace o->m(), \" \", typeof(o);",
     "far int", 0},
    {"removing a parent rebuilds the derived class without its fields",
     "class P { p; }; class C : P { c; }; class G : C { g; }; new o = instance G(); o.p = 1; o.c = 2; o.g = 3;\n"
     "uclass P; trace o.c, o.g, \" \", typeof(o), \" \"; trace o.p;",
     "23 G ", ERR_NON_MEMBER},
    {"the built-in classes cannot be redefined",
     "rclass String { x; }; trace \"no\";", "", ERR_CLASS_REDEFINITION},
    {"a duplicate own field keeps the old definition whole",
     "class C { x; }; new o = instance C(); o.x = 7; rclass C { y; y; };", "", ERR_DUBLICATE_MEMBER_NAME},
    {"a parent that derives from the class is refused",
     "class P { p; }; class C : P { c; }; rclass P : C { p; };", "", ERR_UNDEFINED_PARENT},
};

// The cases share one processor, so each must start with empty text buffers and without the
// classes of the one before. The checks are EXPECT, so a failing case does not stop the rest or
// skip the clean-up.
TEST_F(RedefineScriptTest, Cases) {
  for (const ScriptCase& c : kCases) {
    // The uclass runs that end the previous case go through the same processor, so whatever they
    // print is dropped here as well.
    P->Out.clear();
    P->Err.clear();
    // The message is put together after Run has returned, so P->Err already holds the text of this
    // run.
    EXPECT_EQ(c.Error, P->Run(c.Source)) << c.Title << "\n" << P->Err;
    EXPECT_EQ(c.Output, P->Out) << c.Title;
    // Every case defines its classes afresh.
    for (const char* name : {"G", "C", "Q", "K", "P"}) P->Run((std::string("uclass ") + name + ";").c_str());
  }
}

// Two redefinitions are refused for different reasons, a repeated field and a parent cycle.
// Afterwards the values are read by a script and the class structure is read from the registry.
TEST_F(RedefineScriptTest, RefusedRedefinitionLeavesTheClassAsItWas) {
  // The instance is a global because each Run is a separate function, and the trace further down
  // has to find it again.
  ASSERT_EQ(0, P->Run("class P { p; }; class C : P { c; }; global o = instance C(); o.p = 1; o.c = 2;"));
  EXPECT_EQ(ERR_DUBLICATE_MEMBER_NAME, P->Run("rclass C { c; c; };"));
  EXPECT_EQ(ERR_UNDEFINED_PARENT, P->Run("rclass P : C { p; };"));
  P->Out.clear();
  EXPECT_EQ(0, P->Run("trace o.p, o.c;"));
  EXPECT_EQ("12", P->Out);
  VarClass* c = ClassRegistry::_GetClass(Token::GetNameID("C"));
  ASSERT_NE(nullptr, c);
  // The refused text for C named no parent, so a half-applied redefinition would show 0 here.
  EXPECT_EQ(1, c->GetNumberParents());
  // The count covers the inherited p as well as the own field c.
  EXPECT_EQ(2, c->GetNumbFields());
  VarClass* p = ClassRegistry::_GetClass(Token::GetNameID("P"));
  ASSERT_NE(nullptr, p);
  // Had the refused text for P taken effect, C would be counted here as a parent.
  EXPECT_EQ(0, p->GetNumberParents());
  // The link is checked from the parent's side too: C must still be registered under P, and only
  // once.
  EXPECT_EQ(1, p->GetNumberChilds());
}

}  // namespace
