// Sorting and the searches in sorted vectors, from scripts: the plain forms
// in both directions, the forms with a script comparison function, their
// errors, comparison functions that resize the vector they work on, and
// the exported plain sort on a large array.
#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "Variable.h"

// The exported plain sort of the run time.
void _vQSort(Variable* v, int32_t lo, int32_t hi, int dir);

namespace {

// An empty extension of ScriptCaseTest that gives the script-driven sort tests their suite name;
// the native sort test below needs no script and uses plain TEST.
class VectorSortTest : public ScriptCaseTest {};

// QSort without a flag or with FALSE sorts upwards, with TRUE downwards. The bounds are inclusive:
// 1 to 3 in 5, 4, 3, 2, 1 gives 5, 2, 3, 4, 1, and equal or crossed bounds leave the plain form
// idle. Sorted searches work on either direction without being told: 4 goes to index 1 in 5, 3, 1.
// Among equal elements the index found need not be the first, as 2 in 3, 2, 2, 1 gives 2.
// Inserting 3, 7 and 5 into a vector holding only 5 answers 0, 2 and 1, hence 021.
const TraceCase kSorts[] = {
    {"plain sort",
     "new e = instance Vector(0); e->QSort(); new o = << 5 >>; o->QSort(TRUE); trace e->Len(), o, \"|\";"
     "new v = << 3, 1, 2 >>; v->QSort(TRUE); trace v, \"|\"; v->QSort(); trace v, \"|\";"
     "v->QSort(TRUE); v->QSort(FALSE); trace v, \"|\";"
     "new w = << 5, 4, 3, 2, 1 >>; w->QSort(1, 3, FALSE); trace w, \"|\"; w->QSort(0, 4, TRUE); trace w, \"|\";"
     "w->QSort(2, 2, FALSE); w->QSort(3, 1, FALSE); trace w, \"|\";"
     "new s = << \"pear\", \"apple\", \"fig\", \"apple\" >>; s->QSort(); trace s, \"|\";"
     "new m = << 2.5, 1, 3, -1.5, 'a' >>; m->QSort(); trace m, \"|\";"
     "new n = << << 2, 1 >>, << 1, 5 >>, << 1 >> >>; n->QSort(); trace n, \"|\"; n->QSort(TRUE); trace n;",
     "0<< 5 >>|<< 3, 2, 1 >>|<< 1, 2, 3 >>|<< 1, 2, 3 >>|<< 5, 2, 3, 4, 1 >>|<< 5, 4, 3, 2, 1 >>|"
     "<< 5, 4, 3, 2, 1 >>|<< apple, apple, fig, pear >>|<< -1.5, 1, 2.5, 3, a >>|"
     "<< << 1 >>, << 1, 5 >>, << 2, 1 >> >>|<< << 2, 1 >>, << 1, 5 >>, << 1 >> >>"},
    {"sort by function",
     "new asc = <| param a, b, v; return a - b; |>; new desc = <| param a, b, v; return b - a; |>;"
     "new v = << 4, 1, 3, 5, 2 >>; v->QSort(asc); trace v, \"|\"; v->QSort(desc); trace v, \"|\";"
     "v->QSort(1, 3, asc); trace v, \"|\"; v->QSort(4, 4, asc); trace v, \"|\";"
     "new e = instance Vector(0); e->QSort(asc); trace e->Len(), \"|\";"
     "new byLen = <| param a, b, v; return a->Len() - b->Len(); |>;"
     "new s = << \"ccc\", \"a\", \"bb\" >>; s->QSort(byLen); trace s, \"|\";"
     "global seen; seen = 0; new sees = <| param a, b, v; seen = v->Len(); return a <> b; |>;"
     "new t = << 2, 1 >>; t->QSort(sees); trace t, seen;",
     "<< 1, 2, 3, 4, 5 >>|<< 5, 4, 3, 2, 1 >>|<< 5, 2, 3, 4, 1 >>|<< 5, 2, 3, 4, 1 >>|0|"
     "<< a, bb, ccc >>|<< 1, 2 >>2"},
    {"plain sorted search",
     "new a = << 1, 2, 2, 3 >>; new d = << 3, 2, 2, 1 >>; new b = << 2, 2, 3 >>; new c = << 1, 3 >>;"
     "new e = instance Vector(0); new one = << 5 >>;"
     "trace a->BFind(2), \" \", d->BFind(2), \" \", b->BFind(2), \" \", c->BFind(5), \" \", c->BFind(0), \" \","
     " c->BFind(2), \" \", c->BFind(3), \" \", e->BFind(1), \" \", one->BFind(5), \" \", one->BFind(4), \"|\";"
     "trace c->BFindInsertIndex(2), \" \", << 1, 2, 3 >>->BFindInsertIndex(2), \" \", e->BFindInsertIndex(2), \" \","
     " one->BFindInsertIndex(7), \" \", one->BFindInsertIndex(3), \" \", c->BFindInsertIndex(9), \" \","
     " c->BFindInsertIndex(0), \" \", << 3, 1 >>->BFindInsertIndex(2), \" \", << 3, 1 >>->BFindInsertIndex(9), \" \","
     " << 3, 1 >>->BFindInsertIndex(0), \" \", << 1, 3, 5, 7 >>->BFindInsertIndex(7);",
     "1 2 1 -1 -1 -1 1 -1 0 -1|1 1 0 1 0 2 0 1 0 2 3"},
    {"plain sorted insertion",
     "new v = << 1, 2, 3 >>; trace v->BInsert(2), \" \", v->Left(4), \"|\";"
     "v = << 2, 3 >>; trace v->BInsert(2), \" \", v->Left(3), \"|\";"
     "v = << 3, 2, 1 >>; trace v->BInsert(0), \" \", v->Left(4), \"|\"; trace v->BInsert(9), \" \", v->Left(5), \"|\";"
     "v = << 5, 3, 1 >>; trace v->BInsert(4), \" \", v->Left(4), \"|\";"
     "v = instance Vector(0); trace v->BInsert(7), \" \", v->Left(1), \"|\";"
     "v = << 5 >>; trace v->BInsert(3), v->BInsert(7), v->BInsert(5), \" \", v->Left(4), \"|\";"
     "new k = \"b\"; new s = << \"a\", \"c\" >>; trace s->BInsert(k), \" \", s, \" \", k, \"|\";"
     "trace s->BInsert(s[2]), \" \", s->Left(4);",
     "1 << 1, 2, 2, 3 >>|1 << 2, 2, 3 >>|3 << 3, 2, 1, 0 >>|0 << 9, 3, 2, 1, 0 >>|1 << 5, 4, 3, 1 >>|"
     "0 << 7 >>|021 << 3, 5, 5, 7 >>|1 << a, b, c >> b|2 << a, b, c, c >>"},
    {"sorted search and insertion by function",
     "new f = <| param k, e, v; return k - e; |>;"
     "new a = << 1, 2, 3 >>; new c = << 1, 3 >>; new e = instance Vector(0);"
     "trace a->BFind(2, f), \" \", a->BFind(5, f), \" \", a->BFind(0, f), \" \", c->BFind(2, f), \" \", e->BFind(2, f),"
     " \" \", c->BFind(3, f), \" \", c->BFind(1, f), \"|\";"
     "trace a->BFindInsertIndex(2, f), \" \", c->BFindInsertIndex(2, f), \" \", c->BFindInsertIndex(9, f), \" \","
     " c->BFindInsertIndex(0, f), \" \", e->BFindInsertIndex(4, f), \" \", << 1, 3, 5, 7 >>->BFindInsertIndex(6, f), \"|\";"
     "trace c->BInsert(2, f), \" \", c->Left(3), \"|\"; trace c->BInsert(9, f), c->BInsert(0, f), \" \", c->Left(5), \"|\";"
     "trace e->BInsert(4, f), \" \", e->Left(1), \"|\"; new one = << 4 >>; trace one->BInsert(4, f), \" \", one->Left(2);",
     "1 -1 -1 -1 -1 1 0|1 1 2 0 0 3|1 << 1, 2, 3 >>|30 << 0, 1, 2, 3, 9 >>|0 << 4 >>|1 << 4, 4 >>"},
};

// Every record of kSorts must run to its end and trace exactly the listed text; scripts that are
// meant to fail belong in kErrors.
TEST_F(VectorSortTest, SortsAndSearches) { ExpectOutputs(kSorts, sizeof kSorts / sizeof kSorts[0]); }

// The upper bound is an index, so 3 is already outside a vector of three. Crossed bounds such as
// 2, 1 are an error in the form with a function, although the plain form accepts them. The counter
// n1 proves that a wrong answer type stops the work at once: each failing call raises it by
// exactly one, and the next record traces it as 1, 2, 3, 4 beside the unchanged g1. For g2 the
// order after the failed sort is left open; sorting it again must give all five numbers. An
// expected error of 0 marks a script that has to succeed.
const StopCase kErrors[] = {
    {"new v = << 3, 1, 2 >>; v->QSort(0, 5, FALSE);", 3, ""},
    {"new v = << 3, 1, 2 >>; v->QSort(-1, 1, TRUE);", 3, ""},
    {"new v = << 3, 1, 2 >>; v->QSort(0, 3, <| param a, b; return a - b; |>);", 3, ""},
    {"new v = << 3, 1, 2 >>; v->QSort(-1, 1, <| param a, b; return a - b; |>);", 3, ""},
    {"new v = << 3, 1, 2 >>; v->QSort(0, -1, <| param a, b; return a - b; |>);", 3, ""},
    {"new v = << 3, 1, 2 >>; v->QSort(2, 1, <| param a, b; return a - b; |>);", 3, ""},
    // A comparison function that answers a string stops at its first call,
    // and the vector keeps every element.
    {"global g1, n1; g1 = << 3, 1, 2 >>; n1 = 0; g1->QSort(<| n1 = n1 + 1; return \"x\"; |>);", 75, ""},
    {"trace n1, \" \", g1; g1->BInsert(0, <| n1 = n1 + 1; return \"x\"; |>);", 75, "1 << 3, 1, 2 >>"},
    {"trace n1, \" \", g1; g1->BFind(0, <| n1 = n1 + 1; return \"x\"; |>);", 75, "2 << 3, 1, 2 >>"},
    {"trace n1, \" \", g1; g1->BFindInsertIndex(0, <| n1 = n1 + 1; return \"x\"; |>);", 75, "3 << 3, 1, 2 >>"},
    {"trace n1, \" \", g1;", 0, "4 << 3, 1, 2 >>"},
    // An error inside the function stops the sort with all elements kept.
    {"global g2; g2 = << 5, 4, 3, 2, 1 >>; g2->QSort(<| param a, b; if (b == 2) return a / 0; return a - b; |>);",
     10, ""},
    {"g2->QSort(); trace g2;", 0, "<< 1, 2, 3, 4, 5 >>"},
};

// g1, n1 and g2 live on from one record to the next, so the records depend on their order;
// inserting a further failing call on g1 shifts the counts that follow.
TEST_F(VectorSortTest, Errors) { ExpectStops(kErrors, sizeof kErrors / sizeof kErrors[0]); }

// Comparison and test functions that resize the vector they work on: the
// elements in work are held outside the vector meanwhile, so nothing reads
// a freed array, and every element is back afterwards.
const TraceCase kResizingCallbacks[] = {
    {"sort with a function that appends",
     "new v = << 5, 3, 4, 1, 2 >>; v->QSort(<| param a, b, w; w ,= 0; w->SetLen(w->Len() + 50); return a - b; |>);"
     "trace v->Left(5), \" \", v->Len() > 100, \" \", v->Find(1), \"|\";"
     "new u = << 9, 8, 7, 6 >>; u->QSort(1, 2, <| param a, b, w; w->Insert(<< 0, 0 >>, 0); return a - b; |>);"
     "trace u->Find(9) >= 0, u->Find(8) >= 0, u->Find(7) >= 0, u->Find(6) >= 0, \" \", u->Len() > 4;",
     "<< 1, 2, 3, 4, 5 >> TRUE 0|TRUETRUETRUETRUE TRUE"},
    {"sort with a function that empties the vector",
     "new v = << 5, 3, 4, 1, 2 >>; v->QSort(<| param a, b, w; w->SetLen(0); return a - b; |>); trace v;",
     "<< 1, 2, 3, 4, 5 >>"},
    {"sort with a function that replaces the vector",
     "new v = << 5, 3, 4 >>; v->QSort(<| param a, b, w; w = \"gone\"; return a - b; |>); trace v, \"|\";"
     "v = << 5, 3, 4 >>; v->QSort(<| param a, b, w; w = << 7 >>; return a - b; |>); trace v->Len(), \" \", v->Find(7) >= 0;",
     "gone|4 TRUE"},
    {"searches with functions that resize",
     "new grow = <| param k, e, w; w ,= 100; w->SetLen(w->Len() + 20); return k - e; |>;"
     "new v = << 1, 3, 5 >>; trace v->BFind(3, grow), \" \", v->Left(3), \"|\";"
     "v = << 1, 3, 5 >>; trace v->BFindInsertIndex(4, grow), \" \", v->Left(3), \"|\";"
     "v = << 1, 3, 5 >>; trace v->BInsert(4, grow), \" \", v->Left(4), \"|\";"
     "v = << 1, 3, 5 >>; trace v->BInsert(4, <| param k, e, w; w->SetLen(0); return k - e; |>), \" \", v, \"|\";"
     "v = << 1, 3, 5 >>; trace v->Find(3, 0, <| param k, e, w; w->SetLen(40); return k == e; |>), \" \", v->Left(3);",
     "1 << 1, 3, 5 >>|2 << 1, 3, 5 >>|2 << 1, 3, 4, 5 >>|2 << 1, 3, 4, 5 >>|1 << 1, 3, 5 >>"},
    {"a key that is an element of the vector",
     "new v = << 1, 3, 5 >>; trace v->BInsert(v[1], <| param k, e, w; w->SetLen(30); return k - e; |>), \" \","
     " v->Left(4), \"|\"; v = << 1, 3, 5 >>; trace v->BFind(v[2], <| param k, e, w; w->SetLen(0); return k - e; |>);",
     "1 << 1, 3, 3, 5 >>|2"},
};

// The sorted elements return to the front: after a function that grows the vector at every call,
// Left(5) is still 1 to 5. If the function empties the vector, all five come back. If it assigns a
// string, the string stays; if it assigns a vector holding 7, the three sorted elements join it
// and the length is 4. The last case passes v[1] as the key, so the key has to outlive the
// resizing of the array it came from: 3 is still inserted at 1.
TEST_F(VectorSortTest, FunctionsThatResizeTheVector) {
  ExpectOutputs(kResizingCallbacks, sizeof kResizingCallbacks / sizeof kResizingCallbacks[0]);
}

// The exported sort on arrays both ordered and scrambled, in both
// directions. Ordered input is its slow case (the pivot stays at the small
// end), so those arrays are smaller.
TEST(VectorPlainSort, SortsArraysInBothDirections) {
  struct Shape {
    const char* Name;
    int32_t Count;
    // A plain function pointer suffices because the lambdas in the table capture nothing; it
    // answers element i of an array of n.
    int32_t (*Value)(int32_t i, int32_t n);
  };
  // The scrambled values are a permutation of 0 to 99999, because 48271 shares no factor with
  // 100000: they begin 0, 48271, 96542, 44813. The product reaches about 4.8 billion, hence the
  // 64-bit step before the remainder. With the pivot at one end a sort takes about n * n / 2
  // comparisons, some 4.5 million for 3000 elements but 5 billion for 100000.
  const Shape shapes[] = {
      {"ascending", 3000, [](int32_t i, int32_t) { return i; }},
      {"descending", 3000, [](int32_t i, int32_t n) { return n - i; }},
      {"scrambled", 100000, [](int32_t i, int32_t n) { return (int32_t)(((int64_t)i * 48271) % n); }},
  };
  for (const Shape& shape : shapes) {
    // Here -1 means ascending and 1 descending, as the check below reads them.
    for (int dir : {-1, 1}) {
      const int32_t n = shape.Count;
      // Built anew for each direction; otherwise the second sort would start from the result of
      // the first.
      std::vector<Variable> v(n);
      for (int32_t i = 0; i < n; ++i) v[i] = (int)shape.Value(i, n);
      // The upper bound is the last index, not the count.
      _vQSort(v.data(), 0, n - 1, dir);
      bool ordered = true;
      // Equal neighbours pass in both directions, and the loop ends at the first wrong pair, so a
      // bad sort gives one failure instead of thousands.
      for (int32_t i = 1; i < n && ordered; ++i)
        ordered = dir < 0 ? v[i - 1].GetLong() <= v[i].GetLong() : v[i - 1].GetLong() >= v[i].GetLong();
      EXPECT_TRUE(ordered) << shape.Name << " " << dir;
    }
  }
}

}  // namespace
