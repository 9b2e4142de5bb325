// The built-in class `Vector` seen from scripts: every method's main path
// in tables of cases run as one script each, with the `trace` output
// compared exactly, then the errors each method reports, one run per case.
#include <gtest/gtest.h>

#include <string>

#include "Method.h"
#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "TABLES.h"
#include "VarClass.h"
#include "Variable.h"

namespace {

// Adds nothing to ScriptCaseTest, whose ExpectOutputs and ExpectStops do the work; the separate
// name only groups these tests in a suite of their own.
class VectorClassTest : public ScriptCaseTest {};

// Every one of the 45 binding records reaches the class: 44 method
// overloads and the copy constructor.
TEST_F(VectorClassTest, BindsAllFortyFiveRecords) {
  VarClass* cls = ClassRegistry::_GetClass(CID_VECTOR);
  // Must be fatal, because the next checks go through the pointer.
  ASSERT_NE(nullptr, cls);
  EXPECT_EQ(44, (int)cls->GetMethodTable()->GetnItems());
  // The copy constructor is reached through its own accessor and is not among the 44 items of the
  // method table.
  EXPECT_NE(nullptr, cls->GetCopyConstructor());
}

// Each record holds a title, a script and its exact output. trace adds no separators, so the
// scripts print bars and blanks themselves, and an empty Vector shows two blanks between its
// brackets. Two results are easy to misread. Replace never lengthens the vector: five new elements
// put at 1 into a vector of three leave 0, 5, 6. Find with a function stops at the first TRUE: key
// 2 in 1, 5, 3, 8 takes two calls and key 4 from index 2 takes two more, so calls ends at 4. The
// norm of 65536 is 0 because its square, 2 to the 32nd, wraps in 32 bits.
const TraceCase kMainPaths[] = {
    {"construction and length",
     "new a = instance Vector(0); new b = instance Vector(3); new c = instance Vector(2, 3);"
     "new d = instance Vector(2, 0); new e = instance Vector(2, 1, 2);"
     "trace a->Len(), \"|\", b, \"|\", c, \"|\", d, \"|\", e, \"|\";"
     "new g = << 1, << 2, 3 >> >>; new h = instance Vector(g); h[1][0] = 9; trace g, \"|\", h, \"|\";"
     "b->CopyVector(g); b[0] = 7; trace b, \"|\", g, \"|\";"
     "b->SetLen(4); trace b, \"|\"; b->SetLen(1); trace b, \"|\"; b->SetLen(0); trace b->Len(), \"|\";"
     "b->SetLen(3); b->Set(\"s\"); trace b, \"|\"; b->Set(b[0]); trace b;",
     "0|<< EMPTY, EMPTY, EMPTY >>|<< << EMPTY, EMPTY, EMPTY >>, << EMPTY, EMPTY, EMPTY >> >>|"
     "<< <<  >>, <<  >> >>|<< << << EMPTY, EMPTY >> >>, << << EMPTY, EMPTY >> >> >>|"
     "<< 1, << 2, 3 >> >>|<< 1, << 9, 3 >> >>|<< 7, << 2, 3 >> >>|<< 1, << 2, 3 >> >>|"
     "<< 7, << 2, 3 >>, EMPTY, EMPTY >>|<< 7 >>|0|<< s, s, s >>|<< s, s, s >>"},
    {"constructors on a class derived from Vector",
     "class VD1 : Vector { tag; }; new m = instance VD1(); m->Vector(2, 1); trace m->Len(), \"|\", m->Last(), \"|\";"
     "new n = instance VD1(); n->Vector(<< 4, 5 >>); trace n->Len(), \"|\", n->Mid(1, 1), \"|\";"
     "n ,= 6; n->Insert(<< 1, 2 >>, 0); trace n->Len(), \"|\", n->Left(5), \"|\", n->Find(6), \"|\";"
     "new p = << 4, 5, 6 >>; trace n->Right(3) == p, \"|\", n->Norm() > 9.0;",
     "2|<< EMPTY >>|2|<< 5 >>|5|<< 1, 2, 4, 5, 6 >>|4|TRUE|TRUE"},
    {"element access",
     "new v = << 1, 2, 3 >>; trace v->Last(), \"|\"; v->Last() = 9; trace v, \"|\";"
     "v[0] = \"a\"; trace v[0], v[1], \"|\", v;",
     "3|<< 1, 2, 9 >>|a2|<< a, 2, 9 >>"},
    {"slices",
     "new v = << 0, 1, 2, 3, 4 >>;"
     "trace v->Mid(1, 3), \"|\", v->Mid(5, 0), \"|\", v->Mid(0, 5), \"|\";"
     "trace v->Tail(3), \"|\", v->Tail(5), \"|\", v->Left(2), \"|\", v->Left(0), \"|\", v->Right(2), \"|\";"
     "new m = v->Mid(1, 1); m[0] = 7; trace v, \"|\", m;",
     "<< 1, 2, 3 >>|<<  >>|<< 0, 1, 2, 3, 4 >>|<< 3, 4 >>|<<  >>|<< 0, 1 >>|<<  >>|<< 3, 4 >>|"
     "<< 0, 1, 2, 3, 4 >>|<< 7 >>"},
    {"linear search",
     "new v = << 1, 2, \"b\", 2, 2.0, 'c' >>;"
     "trace v->Find(2), \" \", v->Find(2, 2), \" \", v->Find(2, 4), \" \", v->Find(\"b\"), \" \", v->Find('c'),"
     " \" \", v->Find(7), \" \", v->Find(1, 6), \"|\";"
     "new d = << 2.0 >>; trace d->Find(2), \"|\";"
     "global calls; calls = 0; new big = <| param key, e, vec; calls = calls + 1; return e > key; |>;"
     "trace << 1, 5, 3, 8 >>->Find(2, 0, big), \" \", << 1, 5, 3, 8 >>->Find(4, 2, big), \" \", calls, \"|\";"
     "trace << 1 >>->Find(2, 0, big), \" \", << 1 >>->Find(2, 3, big);",
     "1 3 4 2 5 -1 -1|0|1 3 4|-1 -1"},
    {"insertion, replacement and removal",
     "new v = << 1, 2 >>; new w = << 7, 8, 9 >>;"
     "trace v->Insert(w, 1), \" \", v, \"|\"; v = << 1, 2 >>; trace v->InsertElem(w, 1), \" \", v, \"|\";"
     "v = << 1, 2 >>; trace v->Insert(5, 2), \" \", v, \" \", w, \"|\";"
     "v = << 0, 1, 2 >>; trace v->Replace(1, << 5, 6, 7, 8, 9 >>), \" \", v, \"|\";"
     "trace v->Replace(0, << >>), \" \", v, \"|\"; trace v->Replace(2, << 4 >>), \" \", v, \"|\";"
     "v = << 0, 1, 2, 3 >>; trace v->Remove(1, 2), \" \", v->Left(2), \"|\", v->Remove(0, 0), \" \", v->Remove(1), \" \", v, \"|\";"
     "trace v->Remove(0), \" \", v;",
     "5 << 1, 7, 8, 9, 2 >>|3 << 1, << 7, 8, 9 >>, 2 >>|3 << 1, 2, 5 >> << 7, 8, 9 >>|"
     "3 << 0, 5, 6 >>|3 << <<  >>, 5, 6 >>|3 << <<  >>, 5, 4 >>|2 << 0, 3 >>|2 1 << 0 >>|0 <<  >>"},
    {"concatenation and appending",
     "new v = << 1, 2 >>; new w = << 3 >>; trace v @ w, \" \", v @ 5, \" \", v, \"|\";"
     "v @= w; trace v, \" \", w, \"|\"; v @= 4; trace v, \"|\"; v @= v; trace v, \"|\";"
     "v = << 1 >>; v ,= w; v ,= \"s\"; trace v, \" \", w, \"|\"; v ,= v[0]; trace v, \"|\";"
     "new s = \"text\"; v = << >>; v->AppendByMove(s); trace v, \" \", s, \"|\";"
     "new t = \"keep\"; v ,= t; trace v, \" \", t, \"|\"; trace (v @= << 8 >>) @= 9, \"|\", v;",
     "<< 1, 2, 3 >> << 1, 2, 5 >> << 1, 2 >>|<< 1, 2, 3 >> << 3 >>|<< 1, 2, 3, 4 >>|"
     "<< 1, 2, 3, 4, 1, 2, 3, 4 >>|<< 1, << 3 >>, s >> << 3 >>|<< 1, << 3 >>, s, 1 >>|"
     "<< text >> EMPTY|<< text, keep >> keep|<< text, keep, 8, 9 >>|<< text, keep, 8, 9 >>"},
    {"comparison",
     "new a = << 1, 5 >>; new b = << 1, 3 >>; new c = << 1, 5, 0 >>;"
     "trace a <> b, \" \", b <> a, \" \", a <> a, \" \", a <> c, \" \", c <> a, \"|\";"
     "trace a > b, a >= b, a < b, a <= b, \"|\";"
     "trace a < c, a <= c, a > c, a >= c, \"|\";"
     "new a2 = << 1, 5 >>; trace a == a2, a != a2, a == b, a != b, a == c, \"|\";"
     "trace a < a2, a <= a2, a > a2, a >= a2, \"|\";"
     "new s = << \"abc\", 2 >>; new t = << \"abd\", 1 >>; trace s <> t, s < t, \"|\";"
     "new f = << 1.5 >>; new i = << 2 >>; trace f <> i, f < i, f == << 1.5 >>;",
     "1 -1 0 -1 1|TRUETRUEFALSEFALSE|TRUETRUEFALSEFALSE|TRUEFALSEFALSETRUEFALSE|FALSETRUEFALSETRUE|"
     "-1TRUE|-1TRUETRUE"},
    {"norm",
     "trace << 3, 4 >>->Norm(), \" \", << 3, 4 >>->Module(), \" \", << >>->Norm(), \" \","
     " << 1.5, 2 >>->Norm(), \" \", << -3 >>->Norm(), \" \", << 65536 >>->Norm(), \"|\";"
     // 'c' * 'c' is 9801, which wraps to 73 as a char; chars also add as chars.
     "trace << 'c' >>->Norm(), \" \", << 'c', 'c' >>->Norm(), \" \", << 2.0, 'c' >>->Norm();",
     "5 5 0 2.5 3 0|8.544 12.083 8.77496"},
};

// The count comes from the array's own size, so a new record is run without any change here. This
// works only while kMainPaths is a true array; a pointer would give a wrong quotient.
TEST_F(VectorClassTest, MainPaths) { ExpectOutputs(kMainPaths, sizeof kMainPaths / sizeof kMainPaths[0]); }

// Each record holds a script, the error number it must stop with and the output traced before the
// stop. The order matters: g1 is created by the first editing record, and the later ones trace it
// first, which shows that the failed call before them left 1, 2 in place. A new editing case
// therefore needs a following record that traces g1. Mid(2147483647, 2) guards the range check
// against overflow: the sum of both arguments wraps to a negative 32-bit number, which a plain
// comparison with the length would accept. Slices expect 3 for a bad range, while indexing, Find
// and editing expect 8.
const StopCase kErrors[] = {
    // SetLen, Last and indexing.
    {"new v = << 1 >>; v->SetLen(-1);", 3, ""},
    {"new v = instance Vector(0); trace 1; v->Last();", 8, "1"},
    {"new v = << 1, 2 >>; trace v[2];", 8, ""},
    {"new v = << 1, 2 >>; trace v[-1];", 8, ""},
    {"class VE1 : Vector { x; }; new o = instance VE1(); o->Last();", 77, ""},
    // Slices.
    {"new v = << 1, 2 >>; v->Mid(-1, 1);", 3, ""},
    {"new v = << 1, 2 >>; v->Mid(0, -1);", 3, ""},
    {"new v = << 1, 2 >>; v->Mid(1, 2);", 3, ""},
    {"new v = << 1, 2 >>; v->Mid(2147483647, 2);", 3, ""},
    {"new v = << 1, 2 >>; v->Tail(-1);", 3, ""},
    {"new v = << 1, 2 >>; v->Tail(3);", 3, ""},
    {"new v = << 1, 2 >>; v->Left(3);", 3, ""},
    {"new v = << 1, 2 >>; v->Left(-1);", 3, ""},
    {"new v = << 1, 2 >>; v->Right(3);", 3, ""},
    {"new v = << 1, 2 >>; v->Right(-1);", 3, ""},
    // Searches.
    {"new v = << 1, 2 >>; v->Find(1, -1);", 8, ""},
    {"new v = << 1, 2 >>; v->Find(1, -1, <| return TRUE; |>);", 8, ""},
    {"new v = << 1, 2 >>; v->Find(1, 0, <| return 1; |>);", 73, ""},
    {"new v = << 1, 2 >>; v->Find(1, 0, <| param k, e, w; return e / 0; |>);", 10, ""},
    // Editing: the vector is unchanged after the error.
    {"global g1; g1 = << 1, 2 >>; g1->Insert(5, 3);", 8, ""},
    {"trace g1; g1->Insert(5, -1);", 8, "<< 1, 2 >>"},
    {"trace g1; g1->InsertElem(<< 5 >>, 3);", 8, "<< 1, 2 >>"},
    {"trace g1; g1->Replace(2, << 9 >>);", 8, "<< 1, 2 >>"},
    {"trace g1; g1->Replace(-1, << 9 >>);", 8, "<< 1, 2 >>"},
    {"trace g1; g1->Remove(0, 3);", 8, "<< 1, 2 >>"},
    {"trace g1; g1->Remove(-1);", 8, "<< 1, 2 >>"},
    {"trace g1; g1->Remove(0, -1);", 8, "<< 1, 2 >>"},
    {"trace g1; new w = << 5 >>; w->Remove(1);", 8, "<< 1, 2 >>"},
    // Construction of a derived object's vector part.
    {"class VE2 : Vector { x; }; new o = instance VE2(); o->Vector(-1);", 3, ""},
    {"class VE3 : Vector { x; }; new o = instance VE3(); o->Vector(2, -1);", 3, ""},
};

// The editing records pass the global g1 from one script to the next, so they have to run in the
// order of the table and with the same script state. Running one of them alone, or sorting the
// table, would break the expected outputs. The traced text is compared as well as the error
// number: the record that traces 1 before calling Last on an empty vector must still show that 1.
TEST_F(VectorClassTest, Errors) { ExpectStops(kErrors, sizeof kErrors / sizeof kErrors[0]); }

}  // namespace
