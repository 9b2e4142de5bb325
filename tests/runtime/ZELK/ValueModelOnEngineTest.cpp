// The value model's dealings with the engine, run on the real engine: the
// life of script objects (constructors, destructors, copies and copy
// constructors, class changes), objects released while pointers still reach
// them (the Dump rebuild and the table of deleted objects), operator methods
// and reads of objects as numbers. The class-model tests play the engine's
// side with a double; these scripts hold the engine itself to the same
// behaviour.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdint.h>

#include <string>

#include "Engine.h"
#include "ScriptHarness.h"
#include "ZelkError.h"

namespace {

class ValueModelOnEngineTest : public EndToEndTest {};

TEST_P(ValueModelOnEngineTest, Runs) { RunCase(); }

std::string CaseName(const ::testing::TestParamInfo<EndToEndCase>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p)
    if (isalnum((unsigned char)*p)) name += *p;
  return name;
}

// A new object: its constructor runs once, on fields that start empty.
const EndToEndCase kConstruction[] = {
    {"ConstructorRunsOnceOnEmptyFields",
     "class K { f; g; }; new K::K(void) = <| trace \"K:\", typeof(.f), \" \"; .g = 3; |>;\n"
     "new k = instance K(); trace k.g, \" \", typeof(k.f);",
     "K:empty 3 empty", 0},
    {"EachInstanceIsItsOwnObject",
     "class K { f; }; new a = instance K(); new b = instance K(); a.f = 1; b.f = 2; trace a.f, b.f;", "12", 0},
};
INSTANTIATE_TEST_SUITE_P(Construction, ValueModelOnEngineTest, ::testing::ValuesIn(kConstruction), CaseName);

// Destruction: the destructors run once, the class's own first, while the
// fields are still readable; a released object that pointers reach is
// rebuilt as a Dump and stays so until the last pointer goes.
const EndToEndCase kDestruction[] = {
    {"DestructorsRunDerivedFirstWithTheFieldsReadable",
     "class B { b; }; class D : B { d; };\n"
     "new B::~B(void) = <| trace \"~B\", .b, \" \"; |>; new D::~D(void) = <| trace \"~D\", .d, \" \"; |>;\n"
     "new x = instance D(); x.b = 1; x.d = 2; x = 0; trace \"end\";",
     "~D2 ~B1 end", 0},
    {"ReleasedUnderAPointerTheObjectBecomesADump",
     "class K { f; }; new K::~K(void) = <| trace \"dtor \"; |>;\n"
     "new k = instance K(); new p = &k; k = 5; trace k, \" \", typeof(*p), \" \"; p = 0; trace \"end\";",
     "dtor 5 Dump end", 0},
    {"TheDumpRunsNoFurtherDestructor",
     "class K { f; }; new K::~K(void) = <| trace \"dtor \"; |>;\n"
     "new k = instance K(); new p = &k; new q = p; k = 0; p = 0; trace \"one \"; q = 0; trace \"end\";",
     "dtor one end", 0},
    {"DeletedGlobalUnderAPointerBecomesADump",
     "class K { f; }; new K::~K(void) = <| trace \"dtor \"; |>;\n"
     "global g = instance K(); new p = &g; delete g; trace typeof(*p);",
     "dtor Dump", 0},
    {"TextAssignedUnderAPointerKeepsTheObject",
     "new s = \"abc\"; new p = &s; s = \"xyz\"; trace *p;", "xyz", 0},
    {"TextReplacedByANumberUnderAPointerBecomesADump",
     "new s = \"abc\"; new p = &s; s = 5; trace s, \" \", typeof(*p);", "5 Dump", 0},
    {"VectorReleasedUnderAPointerBecomesADump",
     "new v = << 1, 2 >>; new p = &v; v = 0; trace v, \" \", typeof(*p);", "0 Dump", 0},
};
INSTANTIATE_TEST_SUITE_P(Destruction, ValueModelOnEngineTest, ::testing::ValuesIn(kDestruction), CaseName);

// Copies: without copy constructors every field of every part is copied
// into a new object; a copy constructor of an ancestor runs instead of the
// copy of that ancestor's fields, the last ancestor first.
const EndToEndCase kCopies[] = {
    {"CopyWithoutCopyConstructorsCopiesEveryField",
     "class A { a; }; class B : A { b; }; new x = instance B(); x.a = 1; x.b = 2;\n"
     "new y = x; y.a = 7; trace y.a, y.b, \" \", x.a, x.b, \" \", typeof(y);",
     "72 12 B", 0},
    {"CopyRunsAncestorCopyConstructorsInsteadOfTheirFields",
     "class C { c; }; class A : C { a; }; class B : C { b; }; class D : A, B { d; };\n"
     "global peek = <| param o; trace o.c, o.a, o.b, o.d; |>;\n"
     "new C::C(copy) = <| param s; trace \"C:\"; peek(&self); trace \"/\", s.d, \" \"; |>;\n"
     "new A::A(copy) = <| param s; trace \"A:\"; peek(&self); trace \" \"; |>;\n"
     "new x = instance D(); x.c = 1; x.a = 2; x.b = 3; x.d = 4;\n"
     "new y = x; trace y.c, y.a, y.b, y.d;",
     "C:EMPTYEMPTYEMPTYEMPTY/4 A:EMPTYEMPTY3EMPTY EMPTYEMPTY34", 0},
    {"TheCopyIsDestroyedOnItsOwn",
     "class K { n; }; new K::~K(void) = <| trace \"~\", .n, \" \"; |>;\n"
     "new x = instance K(); x.n = 1; new y = x; y.n = 2; y = 0; trace \"mid \"; x = 0; trace \"end\";",
     "~2 mid ~1 end", 0},
};
INSTANTIATE_TEST_SUITE_P(Copies, ValueModelOnEngineTest, ::testing::ValuesIn(kCopies), CaseName);

// A class change keeps the fields of the same identity (the common
// ancestor's) and releases the others, running their destructors.
const EndToEndCase kCasts[] = {
    {"CastKeepsCommonFieldsAndReleasesTheOthers",
     "class P { y; }; class B : P { x; }; class C : P { z; }; class Kept { k; };\n"
     "new Kept::~Kept(void) = <| trace \"~Kept \"; |>;\n"
     "new v = instance B(); v.y = \"kept\"; v.x = instance Kept(); cast v to \"C\";\n"
     "trace typeof(v), \" \", v.y, \" \", typeof(v.z);",
     "~Kept C kept empty", 0},
};
INSTANTIATE_TEST_SUITE_P(Casts, ValueModelOnEngineTest, ::testing::ValuesIn(kCasts), CaseName);

// Operator methods of objects, and objects read as numbers through their
// conversion methods.
const EndToEndCase kOperators[] = {
    {"BinaryAndUnaryOperatorMethods",
     "class M { v; }; new M::M(int) = <| param n; .v = n; |>;\n"
     "new M::+(object M) = <| param o; return instance M(.v + o.v); |>;\n"
     "new M::-(void) = <| return instance M(-.v); |>;\n"
     "new a = instance M(2), b = instance M(5); trace (a + b).v, \" \", (-a).v;",
     "7 -2", 0},
    {"AMissingOperatorIsError31",
     "class M { v; }; new a = instance M(); trace \"x \"; trace a * 2;", "x ", ERR_METHOD_NOT_FOUND},
    {"AnObjectIndexIsReadThroughItsIntegerMethod",
     "class K { n; }; new K::Integer(void) = <| return .n; |>;\n"
     "new k = instance K(); k.n = 1; new v = << 10, 20 >>; trace v[k];",
     "20", 0},
    {"AnObjectWithoutAnIntegerMethodIsNoNumber",
     "class K { n; }; new k = instance K(); new v = << 10, 20 >>; trace \"x \"; trace v[k];", "x ",
     ERR_MUST_BE_NUMBER},
};
INSTANTIATE_TEST_SUITE_P(Operators, ValueModelOnEngineTest, ::testing::ValuesIn(kOperators), CaseName);

// The engine's tables of live and deleted objects through the steps of one
// object's life: live from its construction, parked when it is released
// while a pointer reaches it, and gone from both when the last pointer goes.
// A copy is a live object of its own; a class change keeps the object live.
using ObjectTablesTest = ScriptTest;

TEST_F(ObjectTablesTest, ObjectsMoveThroughTheTablesOfLiveAndDeletedObjects) {
  struct Step {
    const char* source;
    int32_t active;   // live objects beyond those before the first step
    int32_t deleted;  // parked objects beyond those before the first step
  };
  const Step steps[] = {
      {"class K { f; }; class L : K { g; }; global k = instance K();", 1, 0},
      {"global c = k;", 2, 0},
      {"cast c to \"L\";", 2, 0},
      {"c = 0;", 1, 0},
      {"global p = &k; global q = p;", 1, 0},
      {"k = 1;", 0, 1},
      {"p = 0;", 0, 1},
      {"q = 0;", 0, 0},
      {"global t = \"text\"; global r = &t; t = 2;", 0, 1},
      {"r = 0;", 0, 0},
  };
  const int32_t active = Engine::GetNumbActive();
  const int32_t deleted = Engine::GetNumbDeleted();
  for (const Step& step : steps) {
    ASSERT_EQ(0, E->Run(step.source)) << step.source << "\n" << E->Errors();
    EXPECT_EQ(active + step.active, Engine::GetNumbActive()) << step.source;
    EXPECT_EQ(deleted + step.deleted, Engine::GetNumbDeleted()) << step.source;
  }
}

}  // namespace
