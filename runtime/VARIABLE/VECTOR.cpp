// Vector and VVector: the element array of Vector values and of the vector
// part of script objects.
#include "Vector.h"

#include <string.h>

#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

template <class T>
int Sign(T a, T b) {
  return (a > b) - (a < b);
}

// Moves a record bit for bit into a place that holds nothing, leaves the
// source empty and re-points the object's self at the new place.
void MoveRecord(Variable& to, Variable& from) {
  to.SetRaw(from.GetType(), from.GetRawPayload(), from.GetStoredClassID());
  from.SetEmptyType();
  if (IsOwningType(to.GetType())) to.UpdateSelf();
}

void RepointSelves(Variable* first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (IsOwningType(first[i].GetType())) first[i].UpdateSelf();
  }
}

// Releases one element. The record leaves the array first, so that a
// destructor which edits the vector finds an empty slot, never the dying
// value, and whatever the array does meanwhile cannot touch the release.
void ReleaseSlot(Variable& slot) {
  if (IsSimpleType(slot.GetType())) {
    slot.SetEmptyType();
    return;
  }
  Variable held;
  MoveRecord(held, slot);
  held.Clear();
}

// Element copy with the rules of the value's own copy: a target that holds
// heap data is assigned (which keeps the old value alive while an element of
// it is copied), a heap source is copied deep, a simple one by type word and
// payload.
void CopyElement(Variable& target, const Variable& source) {
  if (target.GetType() >= ZV_DOUBLE) {
    target._Assign(source);
  } else if (IsHeapType(source.GetType())) {
    target._Copy(source);
  } else {
    target.SetRaw(source.GetType(), source.GetRawPayload(), target.GetStoredClassID());
  }
}

// The order of two elements when both have the same simple type (or are both
// doubles); false when the general value comparison has to decide. A NaN is
// unordered and counts as equal, as in the value comparison.
bool FastOrder(const Variable& a, const Variable& b, int& order) {
  if (a.GetType() != b.GetType()) return false;
  switch (a.GetType()) {
    case ZV_EMPTY: order = 0; return true;
    case ZV_BOOLEAN:
    case ZV_INT: order = Sign(a.GetLong(), b.GetLong()); return true;
    case ZV_CHAR: order = Sign(a.GetChar(), b.GetChar()); return true;
    case ZV_FLOAT: order = Sign(a.GetFloat(), b.GetFloat()); return true;
    case ZV_DOUBLE: order = Sign(a.GetDouble(), b.GetDouble()); return true;
    default: return false;
  }
}

// The sink handed out by out-of-range access. It lives as long as the
// library; under the global lock one is enough.
Variable& OutOfRangeSink() {
  static Variable sink;
  return sink;
}

}  // namespace

// ------------------------------------------------------------- dimension

bool Vector::AcceptDim(int32_t n) {
  if (n < 0) {
    ZelkError(ERR_NEGATIVE_VALUE);
    return false;
  }
  if (n > kMaxVectorDim) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  return true;
}

Vector::Vector(int32_t n) : Dim(0), Elements(nullptr) {
  if (n != 0) SetVector(n);
}

Vector::Vector(const Vector& other) : Dim(0), Elements(nullptr) { Copy(other); }

// Releases the elements from `first` up. A release may run a destructor that
// changes this vector; whenever the dimension changed the pass starts again
// at `first`, and a pass only ends the loop when it leaves every slot from
// `first` up empty, so each element is released exactly once and none is
// lost when the array shrinks or goes.
void Vector::ReleaseFrom(int32_t first) {
  for (;;) {
    int32_t i = first;
    while (i < Dim) {
      int32_t seen = Dim;
      ReleaseSlot(Elements[i]);
      i = Dim == seen ? i + 1 : first;
    }
    int32_t j = first;
    while (j < Dim && Elements[j].GetType() == ZV_EMPTY) ++j;
    if (j >= Dim) return;
  }
}

void Vector::FreeArray() {
  if (Elements) HFREE(Elements);
  Elements = nullptr;
  Dim = 0;
}

void Vector::Clear() {
  ReleaseFrom(0);
  FreeArray();
}

void Vector::SetVector(int32_t n) {
  if (!AcceptDim(n) || n == Dim) return;
  if (n < Dim) ReleaseFrom(n);
  if (n == 0) {
    FreeArray();
    return;
  }
  int32_t old = Dim;
  if (n == old) return;
  Variable* before = Elements;
  int bytes = n * (int)sizeof(Variable);
  Variable* block = (Variable*)(before ? HREALLOC(before, bytes) : HMALLOC(bytes));
  if (!block) {
    // The elements beyond n are released already, so a failed shrink
    // still takes the new dimension; a failed growth changes nothing.
    if (n < old) Dim = n;
    return;
  }
  if (n > old) memset((void*)(block + old), 0, (size_t)(n - old) * sizeof(Variable));
  Elements = block;
  Dim = n;
  if (block != before) RepointSelves(block, n < old ? n : old);
}

// A read after error 8 sees element 0's value, as scripts expect, but reads
// a copy: a write through the answer lands in the sink, so it cannot destroy
// element 0 (or an unrelated value) after the error.
Variable& Vector::OutOfVector() {
  ZelkError(ERR_OUT_OF_VECTOR);
  Variable& sink = OutOfRangeSink();
  sink.Clear();
  if (Dim > 0) CopyElement(sink, Elements[0]);
  return sink;
}

// ----------------------------------------------------------- copy, move

void Vector::Copy(const Vector& other) {
  if (&other == this) return;
  if (other.Dim <= 0) {
    Clear();
    return;
  }
  SetVector(other.Dim);
  if (Dim != other.Dim || !other.Elements) return;
  // Copying may run a copy constructor, so both arrays are read afresh.
  for (int32_t i = 0; i < Dim && i < other.Dim; ++i) {
    if (&Elements[i] != &other.Elements[i]) CopyElement(Elements[i], other.Elements[i]);
  }
}

void Vector::Move(Vector& other) {
  if (&other == this) return;
  Clear();
  Dim = other.Dim;
  Elements = other.Elements;
  other.Dim = 0;
  other.Elements = nullptr;
}

// ----------------------------------------------------------- comparison

int Vector::Compare(const Vector& other) const {
  for (int32_t i = 0; i < Dim && i < other.Dim; ++i) {
    const Variable& a = Elements[i];
    const Variable& b = other.Elements[i];
    int order;
    if (!FastOrder(a, b, order)) order = a.Compare(b);
    if (order) return order;
  }
  return Sign(Dim, other.Dim);
}

int Vector::Equal(const Vector& other) const {
  if (Dim != other.Dim) return 0;
  for (int32_t i = 0; i < Dim && i < other.Dim; ++i) {
    const Variable& a = Elements[i];
    const Variable& b = other.Elements[i];
    int order;
    if (FastOrder(a, b, order) ? order != 0 : !a.Equal(b)) return 0;
  }
  return Dim == other.Dim;
}

namespace {

// Lexicographic order: the first differing pair decides (1 when it is in the
// asked direction, else 0); after an equal common prefix the dimensions do.
// `sign` is -1 for the "less" relations and 1 for the "greater" ones. The
// arrays are read afresh for every pair, since comparing may run script code.
int Lexicographic(const Vector& a, const Vector& b, int sign, bool orEqual) {
  for (int32_t i = 0; i < a.GetDim() && i < b.GetDim(); ++i) {
    const Variable& x = a.GetArray()[i];
    const Variable& y = b.GetArray()[i];
    int order;
    if (FastOrder(x, y, order)) {
      if (order) return order == sign;
      continue;
    }
    if (sign < 0 ? x.Low(y) : x.Greate(y)) return 1;
    if (x.NotEqual(y)) return 0;
  }
  int d = Sign(a.GetDim(), b.GetDim());
  return d == sign || (orEqual && d == 0);
}

}  // namespace

int Vector::operator<(const Vector& other) const {
  return Lexicographic(*this, other, -1, false);
}
int Vector::operator<=(const Vector& other) const {
  return Lexicographic(*this, other, -1, true);
}
int Vector::operator>(const Vector& other) const {
  return Lexicographic(*this, other, 1, false);
}
int Vector::operator>=(const Vector& other) const {
  return Lexicographic(*this, other, 1, true);
}

// ------------------------------------------------------------- editing

int32_t Vector::vConcat(Variable& value) { return VectorEdit::Concat(*this, value, 0); }
int32_t Vector::vMoveConcat(Variable& value) { return VectorEdit::Concat(*this, value, 1); }
int32_t Vector::vInsert(Variable& value, int32_t position, int move) {
  return VectorEdit::Insert(*this, value, position, move);
}
int32_t Vector::vInsertElem(Variable& value, int32_t position, int move) {
  return VectorEdit::InsertElem(*this, value, position, move);
}
int32_t Vector::vReplace(Variable& value, int32_t position, int move) {
  return VectorEdit::Replace(*this, value, position, move);
}
int32_t Vector::vRemove(int32_t position, int32_t count) { return VectorEdit::Remove(*this, position, count); }

namespace {

// Where the value of an editing operation lives. A value inside the store's
// own array is remembered by index, because growing the array moves it and
// inserting shifts it; it is located afresh before every use.
template <class Store>
class SourceRef {
 public:
  SourceRef(Store& store, Variable& value) : S(store), Outside(&value), At(-1) {
    Variable* a = store.GetArray();
    uintptr_t offset = (uintptr_t)&value - (uintptr_t)a;
    if (a && offset < (uintptr_t)store.GetDim() * sizeof(Variable)) At = (int32_t)(offset / sizeof(Variable));
  }
  Variable& Value() const { return At >= 0 ? S.GetArray()[At] : *Outside; }
  int32_t Index() const { return At; }
  // Elements from `position` up moved `count` places further.
  void Shifted(int32_t position, int32_t count) {
    if (At >= position) At += count;
  }
  // Element j of a vector-like value; null when it has no such element.
  Variable* Element(int32_t j) const {
    Variable& v = Value();
    Variable* a = v.GetArray();
    return a && j < v.GetDim() ? a + j : nullptr;
  }

 private:
  Store& S;
  Variable* Outside;
  int32_t At;
};

// Whether the value's elements are the store's own elements (the value is
// the vector itself, or designates it).
template <class Store>
bool ElementsOfStore(Store& store, const Variable& value) {
  Variable* a = store.GetArray();
  return a && value.GetArray() == a;
}

// Whether putting the value into the store would put the vector into itself:
// a copy that reads the store (the value owns it, or refers to it) must be
// taken before the store changes, and the owner itself can never be moved in.
template <class Store>
bool CapturesStore(Store& store, const Variable& value, int move) {
  if (!value.IsVector() || !ElementsOfStore(store, value)) return false;
  return move ? !IsIndirectType(value.GetType()) : value.GetType() != ZV_POINTER;
}

// Grows the store by count empty elements at the end; false (the store
// unchanged) when the new dimension does not fit or cannot be allocated.
template <class Store>
bool Grow(Store& store, int32_t count) {
  int32_t old = store.GetDim();
  if (count > kMaxVectorDim - old) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  store.SetVector(old + count);
  return store.GetDim() == old + count;
}

// Opens a gap of count empty elements at position in a store that has just
// grown by count; the shifted elements' objects are re-pointed.
template <class Store>
void OpenGap(Store& store, int32_t position, int32_t count) {
  Variable* a = store.GetArray();
  int32_t tail = store.GetDim() - count - position;
  memmove((void*)(a + position + count), (void*)(a + position), (size_t)tail * sizeof(Variable));
  memset((void*)(a + position), 0, (size_t)count * sizeof(Variable));
  RepointSelves(a + position + count, tail);
}

}  // namespace

template <class Store>
int32_t VectorEdit::Concat(Store& s, Variable& value, int move) {
  int32_t old = s.GetDim();
  bool elements = value.IsVector() != 0;
  int32_t count = elements ? value.GetDim() : 1;
  if (count <= 0) return old;
  // A vector cannot be emptied into itself: moving from itself copies.
  if (move && elements && ElementsOfStore(s, value)) move = 0;
  SourceRef<Store> source(s, value);
  if (!Grow(s, count)) return s.GetDim();
  // The source elements are read only now, so a vector concatenated to itself
  // appends its old elements.
  for (int32_t j = 0; j < count && old + j < s.GetDim(); ++j) {
    Variable* from = elements ? source.Element(j) : &source.Value();
    if (!from) break;
    Variable& to = s.GetArray()[old + j];
    if (move) MoveRecord(to, *from);
    else CopyElement(to, *from);
  }
  return s.GetDim();
}

template <class Store>
int32_t VectorEdit::Insert(Store& s, Variable& value, int32_t position, int move) {
  int32_t old = s.GetDim();
  if (position < 0 || position > old) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return old;
  }
  bool elements = value.IsVector() != 0;
  int32_t count = elements ? value.GetDim() : 1;
  if (count <= 0) return old;
  bool ownElements = elements && ElementsOfStore(s, value);
  SourceRef<Store> source(s, value);
  if (!Grow(s, count)) return s.GetDim();
  OpenGap(s, position, count);
  source.Shifted(position, count);
  if (ownElements) {
    // The vector's own old elements sit around the gap now.
    for (int32_t j = 0; j < count && s.GetDim() == old + count; ++j) {
      Variable* a = s.GetArray();
      CopyElement(a[position + j], a[j < position ? j : j + count]);
    }
    return s.GetDim();
  }
  for (int32_t j = 0; j < count && position + j < s.GetDim(); ++j) {
    Variable* from = elements ? source.Element(j) : &source.Value();
    if (!from) break;
    Variable& to = s.GetArray()[position + j];
    if (move) MoveRecord(to, *from);
    else CopyElement(to, *from);
  }
  if (move && elements) source.Value().Clear();
  return s.GetDim();
}

template <class Store>
int32_t VectorEdit::InsertElem(Store& s, Variable& value, int32_t position, int move) {
  int32_t old = s.GetDim();
  if (position < 0 || position > old) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return old;
  }
  // Inserting the vector into itself inserts a copy of it as it was.
  Variable copy;
  Variable* insert = &value;
  if (CapturesStore(s, value, move)) {
    copy = value;
    insert = &copy;
    move = 1;
  }
  SourceRef<Store> source(s, *insert);
  if (!Grow(s, 1)) return s.GetDim();
  OpenGap(s, position, 1);
  source.Shifted(position, 1);
  Variable& to = s.GetArray()[position];
  if (move) MoveRecord(to, source.Value());
  else CopyElement(to, source.Value());
  return s.GetDim();
}

template <class Store>
int32_t VectorEdit::Replace(Store& s, Variable& value, int32_t position, int move) {
  int32_t dim = s.GetDim();
  int32_t valueDim = value.GetDim();
  bool elements = valueDim > 0;
  int32_t count = elements ? valueDim : 1;
  if (position < 0 || position >= dim) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return dim;
  }
  if (count > dim - position) count = dim - position;
  SourceRef<Store> source(s, value);
  if (elements && ElementsOfStore(s, value)) {
    // Shifting the vector's own elements up: from the top down, so that no
    // element is overwritten before it has been read.
    for (int32_t j = count - 1; j >= 0 && s.GetDim() == dim; --j) {
      Variable* a = s.GetArray();
      if (position + j != j) CopyElement(a[position + j], a[j]);
    }
    return s.GetDim();
  }
  for (int32_t j = 0; j < count && position + j < s.GetDim(); ++j) {
    Variable* from = elements ? source.Element(j) : &source.Value();
    if (!from) break;
    Variable& to = s.GetArray()[position + j];
    if (&to == from) continue;
    if (move) to.Move(*from);
    else CopyElement(to, *from);
  }
  // A moved single value is empty already; a vector whose elements moved is
  // released, unless it was itself one of the places just overwritten.
  int32_t at = source.Index();
  if (move && elements && !(at >= position && at < position + count)) source.Value().Clear();
  return s.GetDim();
}

template <class Store>
int32_t VectorEdit::Remove(Store& s, int32_t position, int32_t count) {
  int32_t dim = s.GetDim();
  if (position < 0 || count < 0 || position > dim || count > dim - position) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return dim;
  }
  if (count == 0) return dim;
  if (count == dim) {
    s.SetVector(0);
    return s.GetDim();
  }
  // The removed elements leave the array before any of them is released, so
  // that the vector is whole and final when their destructors run.
  enum { kLocal = 8 };
  Variable local[kLocal];
  Variable* held = count <= kLocal ? local : (Variable*)HMALLOC(count * (int)sizeof(Variable));
  if (!held) return dim;
  Variable* a = s.GetArray();
  for (int32_t j = 0; j < count; ++j) MoveRecord(held[j], a[position + j]);
  int32_t rest = dim - count;
  memmove((void*)(a + position), (void*)(a + position + count), (size_t)(rest - position) * sizeof(Variable));
  memset((void*)(a + rest), 0, (size_t)count * sizeof(Variable));
  RepointSelves(a + position, rest - position);
  s.SetVector(rest);
  for (int32_t j = 0; j < count; ++j) held[j].Clear();
  if (held != local) HFREE(held);
  return s.GetDim();
}

template int32_t VectorEdit::Concat<Vector>(Vector&, Variable&, int);
template int32_t VectorEdit::Insert<Vector>(Vector&, Variable&, int32_t, int);
template int32_t VectorEdit::InsertElem<Vector>(Vector&, Variable&, int32_t, int);
template int32_t VectorEdit::Replace<Vector>(Vector&, Variable&, int32_t, int);
template int32_t VectorEdit::Remove<Vector>(Vector&, int32_t, int32_t);
template int32_t VectorEdit::Concat<Object>(Object&, Variable&, int);
template int32_t VectorEdit::Insert<Object>(Object&, Variable&, int32_t, int);
template int32_t VectorEdit::InsertElem<Object>(Object&, Variable&, int32_t, int);
template int32_t VectorEdit::Replace<Object>(Object&, Variable&, int32_t, int);
template int32_t VectorEdit::Remove<Object>(Object&, int32_t, int32_t);

// --------------------------------------------------------------- VVector

VVector& VVector::operator=(const VVector& other) {
  Object::operator=(other);
  memcpy((void*)&Elems, (const void*)&other.Elems, sizeof(Vector));
  memcpy(Reserve, other.Reserve, sizeof Reserve);
  return *this;
}

VVector::~VVector() { Elems.Clear(); }

void VVector::_Clear() {
  Elems.Clear();
  if (IsReferenced()) RebuildAsDump();
}
