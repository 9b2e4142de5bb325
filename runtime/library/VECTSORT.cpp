// Sorting of vectors in place, and searching and inserting in sorted
// vectors, for the built-in class `Vector`; and the exported plain sort
// `_vQSort`, which other native code calls on any array of values.
//
// Two families. The plain forms order elements with the value model's
// three-way comparison and know both directions: -1 sorts ascending, 1
// descending, and a pair (a, b) is out of order when Compare(a, b) is
// neither 0 nor the direction. The forms with a script function f order by
// what f(a, b, vector) answers, read as an integer: above 0 means that a
// belongs after b; they know the ascending order only.
//
// Script code may run while these operations work: f itself, and for the
// plain forms a class's comparison operator on instance elements. That code
// may resize the vector and so move or free its element array. No pointer
// into the array is therefore kept across script code: the elements being
// ordered or searched are held outside the vector (HeldElements) while the
// operation runs, so the values f receives by reference stay where they
// are whatever f does to the vector, and they are put back afterwards
// without losing or duplicating any value. While they are held, the vector
// that f receives shows those places empty. The plain forms hold elements
// only when one of them could run script code; sorting numbers and texts
// exchanges the values in place.
//
// Quicksort recursion goes into the smaller part of each partition and
// loops on the larger, so the native stack stays logarithmic in the
// dimension whatever the order of the input; the parts are disjoint, so
// the order reached is the same as with any other order of the parts.
#include <stdint.h>
#include <string.h>

#include "Engine.h"
#include "LibArgs.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

// ------------------------------------------------ calls into script code

int Engine::CallFromHandler(Variable& answer, Variable& function, VarRegister* args, int count) {
  answer.Clear();
  if (ErrorStatus) return (int)ErrorStatus;
  if (!args || count < 0) count = 0;
  VarRegister saved;
  SaveAccumulator(saved);
  if (PushParam(args, count)) {
    RunZelkFunction(function, nullptr, count);
    PopParam(args, count);
  }
  if (!ErrorStatus) answer = Accumulator.GetVar();
  RestoreAccumulator(saved);
  return (int)ErrorStatus;
}

namespace {

bool Stopped() { return GetBreakStatus() != 0 || GetErrorStatus() != 0; }

// Moves a value into an empty place: nothing is released, the record moves
// bit for bit and its heap object's owner link follows; the source is left
// empty.
void MoveRecord(Variable& to, Variable& from) { to.Move(from); }

void Exchange(Variable* v, int32_t i, int32_t j) {
  if (i != j) v[i].Swap(v[j]);
}

// ---------------------------------------------------------- plain order

bool OutOfOrder(Variable* v, int32_t a, int32_t b, int dir) {
  int order = v[a].Compare(v[b]);
  return order != 0 && order != dir;
}

}  // namespace

// The plain quicksort. The pivot is the middle element, exchanged to lo
// when out of order with it; a partition then gathers the elements that
// belong before the pivot behind it.
void _vQSort(Variable* v, int32_t lo, int32_t hi, int dir) {
  if (!v) return;
  while (lo < hi) {
    if (Stopped()) return;
    if (hi - lo == 1) {
      if (OutOfOrder(v, lo, hi, dir)) Exchange(v, lo, hi);
      return;
    }
    int32_t mid = lo + (hi - lo) / 2;
    if (OutOfOrder(v, lo, mid, dir)) Exchange(v, lo, mid);
    int32_t last = lo;
    for (int32_t i = lo + 1; i <= hi; ++i) {
      if (OutOfOrder(v, lo, i, dir)) {
        ++last;
        Exchange(v, last, i);
      }
    }
    if (last != lo && OutOfOrder(v, lo, last, dir)) Exchange(v, lo, last);
    if (last - lo < hi - last) {
      if (lo < last - 1) _vQSort(v, lo, last - 1, dir);
      lo = last + 1;
    } else {
      if (last + 1 < hi) _vQSort(v, last + 1, hi, dir);
      hi = last - 1;
    }
  }
}

namespace {

// ------------------------------------------------------- held elements

// The elements [first, first + count) of a vector, moved out into an array
// of their own for the time an operation runs script code. The destructor
// puts each one back at its place: into its slot when that is still empty,
// else inserted there (script code wrote the slot meanwhile, and its value
// stays too), or appended when the vector became shorter. A vector that
// script code replaced by something else gets nothing back; the held
// values are then released.
class HeldElements {
 public:
  HeldElements(Variable& vector, int32_t first, int32_t count) : Vec(vector), First(first), Count(0) {
    if (count <= 0) return;
    Held = static_cast<Variable*>(HMALLOC(count * (int32_t)sizeof(Variable)));
    if (!Held) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return;
    }
    memset((void*)Held, 0, (size_t)count * sizeof(Variable));
    Variable* a = vector.GetArray();
    if (!a || first < 0 || count > vector.GetDim() - first) return;
    for (int32_t k = 0; k < count; ++k) MoveRecord(Held[k], a[first + k]);
    Count = count;
  }
  HeldElements(const HeldElements&) = delete;
  HeldElements& operator=(const HeldElements&) = delete;
  ~HeldElements() { PutBack(); }

  // False when the elements could not be taken out (error 1 reported).
  bool Ready(int32_t count) const { return count <= 0 || Held; }
  Variable* Array() { return Held; }

  void PutBack() {
    if (!Held) return;
    for (int32_t k = 0; k < Count; ++k) {
      if (!Vec.IsVector()) break;
      int32_t place = First + k;
      int32_t dim = Vec.GetDim();
      if (place > dim) place = dim;
      Variable* a = Vec.GetArray();
      if (place < dim && a && a[place].GetType() == ZV_EMPTY) MoveRecord(a[place], Held[k]);
      else Vec.vInsertElem(Held[k], place, 1);
    }
    for (int32_t k = 0; k < Count; ++k) Held[k].Clear();
    HFREE(Held);
    Held = nullptr;
  }

 private:
  Variable& Vec;
  int32_t First;
  int32_t Count;
  Variable* Held = nullptr;
};

// Whether comparing the element may run script code: instances (and what
// pointers and references designate) compare through their class, and the
// elements of a nested vector may be instances.
bool MayRunScript(const Variable& element) {
  uint16_t type = element.GetType();
  return IsDispatchType(type) || type == ZV_VECTOR;
}

bool RangeMayRunScript(Variable& vector, int32_t lo, int32_t hi) {
  Variable* a = vector.GetArray();
  for (int32_t i = lo; a && i <= hi; ++i)
    if (MayRunScript(a[i])) return true;
  return false;
}

// ------------------------------------------------------- the script order

// Calls of the script function f(a, b, vector), each argument passed by
// reference.
class ScriptOrder {
 public:
  ScriptOrder(void* context, Variable& function, Variable& vector)
      : Context(static_cast<Engine*>(context)), Function(function), Vec(vector) {}

  // f's answer read as an integer; false when the call or the reading left
  // an error, also one that a script handler took (the operation stops
  // then).
  bool Order(Variable& a, Variable& b, int32_t& answer) {
    Variable out;
    if (!Call(a, b, out)) return false;
    answer = out.GetLongNumb();
    return !Mark.Failed();
  }

  // f's answer as a truth value: a boolean, else error 73; false when the
  // search stops.
  bool Test(Variable& a, Variable& b, bool& passed) {
    Variable out;
    if (!Call(a, b, out)) return false;
    if (out.GetType() != ZV_BOOLEAN) {
      ZelkError(ERR_MUST_BE_BOOLEAN);
      return false;
    }
    passed = out.GetLong() != 0;
    return true;
  }

 private:
  bool Call(Variable& a, Variable& b, Variable& out) {
    if (!Context || Stopped() || Mark.Failed()) return false;
    VarRegister args[3];
    args[0].PointTo(&a);
    args[1].PointTo(&b);
    args[2].PointTo(&Vec);
    for (VarRegister& arg : args) arg.SetRef();
    Context->CallFromHandler(out, Function, args, 3);
    // The call may leave values of its own in the registers.
    for (VarRegister& arg : args) {
      arg.Clear();
      arg.ClearVar();
    }
    return !Stopped() && !Mark.Failed();
  }

  const ErrorMark Mark;  // where the operation began
  Engine* Context;
  Variable& Function;
  Variable& Vec;
};

// The sort by function over an array that no script code can move: the
// plain sort's partition, each decision asked of f.
bool FunctionSort(ScriptOrder& f, Variable* v, int32_t lo, int32_t hi) {
  int32_t order = 0;
  while (lo < hi) {
    if (Stopped()) return false;
    if (hi - lo == 1) {
      if (!f.Order(v[lo], v[hi], order)) return false;
      if (order > 0) Exchange(v, lo, hi);
      return true;
    }
    int32_t mid = lo + (hi - lo) / 2;
    if (!f.Order(v[lo], v[mid], order)) return false;
    if (order > 0) Exchange(v, lo, mid);
    int32_t last = lo;
    for (int32_t i = lo + 1; i <= hi; ++i) {
      if (!f.Order(v[lo], v[i], order)) return false;
      if (order > 0) Exchange(v, ++last, i);
    }
    if (last != lo) {
      if (!f.Order(v[lo], v[last], order)) return false;
      if (order > 0) Exchange(v, lo, last);
    }
    if (last - lo < hi - last) {
      if (lo < last - 1 && !FunctionSort(f, v, lo, last - 1)) return false;
      lo = last + 1;
    } else {
      if (last + 1 < hi && !FunctionSort(f, v, last + 1, hi)) return false;
      hi = last - 1;
    }
  }
  return true;
}

// -------------------------------------------------------------- the key

// The key of a search or insertion. A key that lies inside the vector's own
// array would move with it, or be held aside with the elements, so it is
// used as a copy taken before the operation begins; such a copy is then
// always moved in by an insertion.
class SearchKey {
 public:
  SearchKey(VarRegister& arg, Variable& vector) {
    Temporary = arg.GetType() == VarRegister::kOwnValue && !IsIndirectType(arg.GetVar().GetType());
    Value = Temporary ? &ArgValue(arg) : &ArgTarget(arg);
    Variable* a = vector.GetArray();
    uintptr_t offset = (uintptr_t)Value - (uintptr_t)a;
    if (a && offset < (uintptr_t)vector.GetDim() * sizeof(Variable)) {
      Copy = *Value;
      Value = &Copy;
      Temporary = true;
    }
  }
  Variable& Get() { return *Value; }
  // Whether an insertion moves the key in instead of copying it.
  bool Move() const { return Temporary; }

 private:
  Variable Copy;
  Variable* Value = nullptr;
  bool Temporary = false;
};

// --------------------------------------------------- plain sorted search

// Comparisons of elements and the key by index, with the array fetched
// afresh for each one: a comparison may run script code.
class PlainSearch {
 public:
  PlainSearch(Variable& vector, Variable& key) : Vec(vector), Key(key) {}
  int32_t Dim() const { return Vec.GetDim(); }
  // Compare(v[i], key); 0 for an element that is gone.
  int WithKey(int32_t i) {
    Variable* a = Vec.GetArray();
    return a && i < Vec.GetDim() ? a[i].Compare(Key) : 0;
  }
  int Elements(int32_t i, int32_t j) {
    Variable* a = Vec.GetArray();
    int32_t dim = Vec.GetDim();
    return a && i < dim && j < dim ? a[i].Compare(a[j]) : 0;
  }

 private:
  Variable& Vec;
  Variable& Key;
};

int32_t Distance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// Bisects between the small end lo and the large end hi until they are
// neighbours: lo stays on elements below the key.
void Bisect(PlainSearch& s, int32_t& lo, int32_t& hi) {
  while (Distance(lo, hi) > 1 && !Stopped()) {
    int32_t mid = (lo + hi) / 2;
    if (s.WithKey(mid) == -1) lo = mid;
    else hi = mid;
  }
}

int32_t PlainBFind(PlainSearch& s) {
  int32_t n = s.Dim();
  if (n == 0) return -1;
  int32_t lo = 0, hi = n - 1;
  if (s.Elements(n - 1, 0) != 1) {
    lo = n - 1;
    hi = 0;
  }
  if (s.WithKey(hi) == -1 || s.WithKey(lo) == 1) return -1;
  Bisect(s, lo, hi);
  if (s.WithKey(hi) == 0) return hi;
  if (s.WithKey(lo) == 0) return lo;
  return -1;
}

// The direction of a sorted vector of two or more elements (ascending when
// its ends are equal), its small end lo and large end hi, and whether the
// key falls outside them: then answer is its place beyond that end.
bool PlainBeyondEnds(PlainSearch& s, bool& ascending, int32_t& lo, int32_t& hi, int32_t& answer) {
  int32_t n = s.Dim();
  int order = s.Elements(n - 1, 0);
  ascending = order == 0 || order == 1;
  lo = ascending ? 0 : n - 1;
  hi = ascending ? n - 1 : 0;
  if (s.WithKey(hi) == -1) {
    answer = ascending ? n : 0;
    return true;
  }
  if (s.WithKey(lo) == 1) {
    answer = ascending ? 0 : n;
    return true;
  }
  return false;
}

// Where BInsert puts the key.
int32_t PlainInsertIndex(PlainSearch& s) {
  int32_t n = s.Dim();
  if (n == 0) return 0;
  if (n == 1) return s.WithKey(0) == 1 ? 0 : 1;
  bool ascending;
  int32_t lo, hi, answer;
  if (PlainBeyondEnds(s, ascending, lo, hi, answer)) return answer;
  Bisect(s, lo, hi);
  return ascending ? lo + 1 : lo;
}

// Where the key belongs, an equal element's index when there is one.
int32_t PlainFindInsertIndex(PlainSearch& s) {
  int32_t n = s.Dim();
  if (n == 0) return 0;
  if (n == 1) return s.WithKey(0) == -1 ? 1 : 0;
  bool ascending;
  int32_t lo, hi, answer;
  if (PlainBeyondEnds(s, ascending, lo, hi, answer)) return answer;
  while (Distance(lo, hi) > 1 && !Stopped()) {
    int32_t mid = (lo + hi) / 2;
    int c = s.WithKey(mid);
    if (c == 0) return mid;
    if (c == -1) lo = mid;
    else hi = mid;
  }
  if (s.WithKey(lo) == 0) return lo;
  if (s.WithKey(hi) == 0) return hi;
  return ascending ? lo + 1 : lo;
}

// ------------------------------------------ sorted search by function

// Where the key stands against the ends of v[0..n-1], n > 0: after the
// last element, before the first, or between them.
enum EndPlace { kAfterLast, kBeforeFirst, kBetweenEnds };

bool PlaceByFunction(ScriptOrder& f, Variable& key, Variable* v, int32_t n, EndPlace& place) {
  int32_t order = 0;
  if (!f.Order(key, v[n - 1], order)) return false;
  if (order > 0) {
    place = kAfterLast;
    return true;
  }
  if (!f.Order(key, v[0], order)) return false;
  place = order < 0 ? kBeforeFirst : kBetweenEnds;
  return true;
}

// Bisects v[0..n-1] until lo and hi are neighbours, lo staying on elements
// that f orders before the key.
bool BisectByFunction(ScriptOrder& f, Variable& key, Variable* v, int32_t n, int32_t& lo, int32_t& hi) {
  lo = 0;
  hi = n - 1;
  int32_t order = 0;
  while (hi - lo > 1) {
    int32_t mid = lo + (hi - lo) / 2;
    if (!f.Order(key, v[mid], order)) return false;
    if (order > 0) lo = mid;
    else hi = mid;
  }
  return true;
}

// The searches by f over the held elements v[0..n-1]; false when a call of
// f stopped the search.
bool ByFunctionFind(ScriptOrder& f, Variable& key, Variable* v, int32_t n, int32_t& answer) {
  answer = -1;
  if (n == 0) return true;
  EndPlace place;
  if (!PlaceByFunction(f, key, v, n, place)) return false;
  if (place != kBetweenEnds) return true;
  int32_t lo, hi;
  if (!BisectByFunction(f, key, v, n, lo, hi)) return false;
  int32_t order = 0;
  if (!f.Order(key, v[hi], order)) return false;
  if (order == 0) {
    answer = hi;
    return true;
  }
  if (!f.Order(key, v[lo], order)) return false;
  if (order == 0) answer = lo;
  return true;
}

// Where the key goes in when it lies beyond an end (0 when there are no
// elements); settled is false when it lies between the ends.
bool InsertBeyondEnds(ScriptOrder& f, Variable& key, Variable* v, int32_t n, int32_t& answer, bool& settled) {
  answer = 0;
  settled = true;
  if (n == 0) return true;
  EndPlace place;
  if (!PlaceByFunction(f, key, v, n, place)) return false;
  if (place == kAfterLast) answer = n;
  settled = place != kBetweenEnds;
  return true;
}

bool ByFunctionInsertIndex(ScriptOrder& f, Variable& key, Variable* v, int32_t n, int32_t& answer) {
  bool settled;
  if (!InsertBeyondEnds(f, key, v, n, answer, settled)) return false;
  if (settled) return true;
  int32_t lo, hi;
  if (!BisectByFunction(f, key, v, n, lo, hi)) return false;
  answer = lo + 1;
  return true;
}

bool ByFunctionFindInsertIndex(ScriptOrder& f, Variable& key, Variable* v, int32_t n, int32_t& answer) {
  bool settled;
  if (!InsertBeyondEnds(f, key, v, n, answer, settled)) return false;
  if (settled) return true;
  if (n - 1 < 2) {
    answer = 1;
    return true;
  }
  int32_t lo = 0, hi = n - 1;
  int32_t order = 0;
  for (;;) {
    int32_t mid = lo + (hi - lo) / 2;
    if (!f.Order(key, v[mid], order)) return false;
    if (order == 0) {
      answer = mid;
      return true;
    }
    if (order < 0) hi = mid;
    else lo = mid;
    if (hi - lo <= 1) {
      answer = lo + 1;
      return true;
    }
  }
}

// Runs a search by f over all elements of the vector, held aside.
template <class Search>
bool SearchHeld(void* context, VarRegister* args, int count, SearchKey& key, Search search, int32_t& answer) {
  Variable& vector = *MethodObject(args, count);
  Variable& function = ArgTarget(args[1]);
  int32_t n = vector.GetDim();
  HeldElements held(vector, 0, n);
  if (!held.Ready(n)) return false;
  ScriptOrder f(context, function, vector);
  return search(f, key.Get(), held.Array(), n, answer);
}

}  // namespace

// -------------------------------------------------------------- handlers

namespace VectorSort {

// QSort(void), QSort(descending) and QSort(lo, hi, descending).
void QSort(VarRegister&, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& vector = *MethodObject(args, count);
  int32_t dim = vector.GetDim();
  int32_t lo = 0, hi = dim - 1;
  int dir = -1;
  if (count == 2) {
    dir = ArgBoolean(args[0]) ? 1 : -1;
  } else if (count == 4) {
    lo = ArgValue(args[0]).GetLongNumb();
    hi = ArgValue(args[1]).GetLongNumb();
    dir = ArgBoolean(args[2]) ? 1 : -1;
    if (mark.Failed()) return;
    if (lo < 0 || hi >= dim) {
      ZelkError(ERR_WRONG_PARAMETERS);
      return;
    }
  }
  if (lo >= hi || Stopped()) return;
  if (!RangeMayRunScript(vector, lo, hi)) {
    _vQSort(vector.GetArray(), lo, hi, dir);
    return;
  }
  int32_t n = hi - lo + 1;
  HeldElements held(vector, lo, n);
  if (held.Ready(n)) _vQSort(held.Array(), 0, n - 1, dir);
}

// QSort(f) and QSort(lo, hi, f).
void QSortBy(VarRegister&, VarRegister* args, int count, void* context) {
  const ErrorMark mark;
  Variable& vector = *MethodObject(args, count);
  int32_t dim = vector.GetDim();
  int32_t lo = 0, hi = dim - 1;
  Variable* function = &ArgTarget(args[0]);
  if (count == 4) {
    lo = ArgValue(args[0]).GetLongNumb();
    hi = ArgValue(args[1]).GetLongNumb();
    function = &ArgTarget(args[2]);
    if (mark.Failed()) return;
    if (lo < 0 || hi < 0 || hi < lo || hi > dim - 1) {
      ZelkError(ERR_WRONG_PARAMETERS);
      return;
    }
  }
  if (lo >= hi || Stopped()) return;
  int32_t n = hi - lo + 1;
  HeldElements held(vector, lo, n);
  if (!held.Ready(n)) return;
  ScriptOrder f(context, *function, vector);
  FunctionSort(f, held.Array(), 0, n - 1);
}

// Find(key, start, test): the first element from start on that the test
// passes. Positions below 0 lie outside the vector: error 8 and -1.
void FindBy(VarRegister& result, VarRegister* args, int count, void* context) {
  const ErrorMark mark;
  Variable& vector = *MethodObject(args, count);
  int32_t start = ArgValue(args[1]).GetLongNumb();
  if (mark.Failed()) return;
  if (start < 0) {
    result = (int)-1;
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  SearchKey key(args[0], vector);
  Variable& function = ArgTarget(args[2]);
  int32_t n = vector.GetDim() - start;
  int32_t found = -1;
  {
    HeldElements held(vector, start, n);
    if (!held.Ready(n)) return;
    ScriptOrder f(context, function, vector);
    for (int32_t k = 0; k < n; ++k) {
      bool passed = false;
      if (!f.Test(key.Get(), held.Array()[k], passed)) return;
      if (passed) {
        found = start + k;
        break;
      }
    }
  }
  result = (int)found;
}

void BFind(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& vector = *MethodObject(args, count);
  SearchKey key(args[0], vector);
  PlainSearch search(vector, key.Get());
  int32_t found = PlainBFind(search);
  if (!mark.Failed()) result = (int)found;
}

void BFindBy(VarRegister& result, VarRegister* args, int count, void* context) {
  SearchKey key(args[0], *MethodObject(args, count));
  int32_t found = -1;
  if (SearchHeld(context, args, count, key, ByFunctionFind, found)) result = (int)found;
}

void BInsert(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& vector = *MethodObject(args, count);
  if (!vector.IsVector()) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return;
  }
  SearchKey key(args[0], vector);
  PlainSearch search(vector, key.Get());
  int32_t at = PlainInsertIndex(search);
  if (mark.Failed()) return;
  int32_t dim = vector.GetDim();
  if (at > dim) at = dim;
  int32_t before = dim;
  if (vector.vInsertElem(key.Get(), at, key.Move()) == before + 1) result = (int)at;
}

void BInsertBy(VarRegister& result, VarRegister* args, int count, void* context) {
  Variable& vector = *MethodObject(args, count);
  if (!vector.IsVector()) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return;
  }
  SearchKey key(args[0], vector);
  int32_t at = 0;
  if (!SearchHeld(context, args, count, key, ByFunctionInsertIndex, at)) return;
  // f may have shortened the vector meanwhile.
  int32_t dim = vector.GetDim();
  if (at > dim) at = dim;
  if (vector.vInsertElem(key.Get(), at, key.Move()) == dim + 1) result = (int)at;
}

void BFindInsertIndex(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& vector = *MethodObject(args, count);
  SearchKey key(args[0], vector);
  PlainSearch search(vector, key.Get());
  int32_t at = PlainFindInsertIndex(search);
  if (!mark.Failed()) result = (int)at;
}

void BFindInsertIndexBy(VarRegister& result, VarRegister* args, int count, void* context) {
  SearchKey key(args[0], *MethodObject(args, count));
  int32_t at = 0;
  if (SearchHeld(context, args, count, key, ByFunctionFindInsertIndex, at)) result = (int)at;
}

}  // namespace VectorSort
