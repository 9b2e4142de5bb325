/*
 * Implements a strided matrix whose storage, views and arithmetic rest on a few primitives. New
 * lays out fresh elements, Share turns the matrix into a window on a block, and AdoptCopyOf builds
 * a dense copy and hands it to Share. In-place arithmetic and equal-shape assignment run through
 * WithValue and WithMatrix, and the latter asks Unaliased whether the source has to be copied
 * aside first. Operators that return a matrix write into fresh storage and leave their operands
 * alone. Where the old storage may still be the source, the copy or the new reference is complete
 * before the old block is released.
 */
#include "pwMatrix.h"

#include <string.h>

#include "pwElementOps.h"
#include "pwOverlap.h"

namespace {

// lines x columns as an element count: 0 when either is 0; a negative size
// is refused as pwNewWithRef refuses a count, and a product beyond an int
// could never be allocated.
int ElementCount(int lines, int columns) {
  // Zero is tested before the sign, so 0 x -5 is an empty matrix and not an error.
  if (lines == 0 || columns == 0) return 0;
  if (lines < 0 || columns < 0) throw BadParameters("pwNewWithRef : n <= 0 ");
  // The product is formed in 64 bits: 50000 x 50000 is 2500000000, which an int cannot hold, so it
  // ends as an allocation failure instead of wrapping to a wrong count.
  int64_t count = static_cast<int64_t>(lines) * columns;
  if (count > INT32_MAX) throw pwErrNoMemory(UINT32_MAX);
  return static_cast<int>(count);
}

void OutOfRange(const char* text) { throw BadParameters(text); }

// A fresh matrix of a's shape with elements op(a(i, j), x), or
// op(a(i, j), b(i, j)); an empty a gives an empty result.
template <class TT, class Op>
pwMatrix<TT> ByScalar(const pwMatrix<TT>& a, const TT& x, Op op) {
  pwMatrix<TT> r(a.ColumnLen(), a.LineLen());
  for (int i = 0; i < a.ColumnLen(); ++i)
    for (int j = 0; j < a.LineLen(); ++j) r(i, j) = op(a(i, j), x);
  return r;
}

template <class TT, class Op>
pwMatrix<TT> ByElement(const pwMatrix<TT>& a, const pwMatrix<TT>& b, Op op) {
  // Compared before r is allocated; the loops below rely on it, since element access is unchecked.
  if (b.ColumnLen() != a.ColumnLen() || b.LineLen() != a.LineLen()) throw BadParameters("different size.");
  pwMatrix<TT> r(a.ColumnLen(), a.LineLen());
  for (int i = 0; i < a.ColumnLen(); ++i)
    for (int j = 0; j < a.LineLen(); ++j) r(i, j) = op(a(i, j), b(i, j));
  return r;
}

}  // namespace

// ---- construction

template <class TT>
pwMatrix<TT>::pwMatrix() : Data(0), InLineStep(0), InColumnStep(0), Columns(0), Lines(0) {}

template <class TT>
pwMatrix<TT>::pwMatrix(int lines, int columns) : Data(0), InLineStep(0), InColumnStep(0), Columns(0), Lines(0) {
  if (ElementCount(lines, columns) > 0) New(lines, columns);
}

template <class TT>
pwMatrix<TT>::pwMatrix(const pwMatrix& m) : pwPArray(), Data(0), InLineStep(0), InColumnStep(0), Columns(0), Lines(0) {
  Share(m.GetMem(), m.Data, m.Lines, m.Columns, m.InLineStep, m.InColumnStep);
}

template <class TT>
pwMatrix<TT>::~pwMatrix() {
  Free();
}

// ---- block primitives

template <class TT>
void pwMatrix<TT>::New(int lines, int columns) {
  Data = this->template NewBlock<TT>(ElementCount(lines, columns));  // a count of 0 is refused here
  // The window is set after the allocation, so a throw from NewBlock leaves these fields as they
  // were.
  Lines = lines;
  Columns = columns;
  InLineStep = 1;
  InColumnStep = columns;
}

template <class TT>
void pwMatrix<TT>::Free() {
  this->template ReleaseBlock<TT>();
}

template <class TT>
void pwMatrix<TT>::SetMem(void* p) {
  this->template HoldBlock<TT>(p);
}

template <class TT>
void pwMatrix<TT>::Share(void* block, TT* data, int lines, int columns, int tabInLine, int tabInColumn) {
  // SetMem comes first because it can throw, and the window is then still the old one. Data, sizes
  // and steps arrive by value, so they stay good even when they were read from this matrix.
  SetMem(block);
  Data = data;
  Lines = lines;
  Columns = columns;
  InLineStep = tabInLine;
  InColumnStep = tabInColumn;
}

template <class TT>
void pwMatrix<TT>::AdoptCopyOf(const pwMatrix& m) {
  pwBlockBuilder<TT> block(ElementCount(m.Lines, m.Columns));
  // Each line is read with m's own step, so the copy comes out dense: a 3 x 2 transpose view with
  // step 3 in the line and 1 between lines ends up with steps 1 and 2.
  for (int i = 0; i < m.Lines; ++i) block.CopyFrom(&m(i, 0), m.Columns, m.InLineStep);
  TT* elements = block.Release();
  Share(elements, elements, m.Lines, m.Columns, 1, m.Columns);
}

// ---- storage

template <class TT>
void pwMatrix<TT>::Clear() {
  Free();
  Data = 0;
  Lines = Columns = 0;
  InLineStep = InColumnStep = 0;
}

template <class TT>
void pwMatrix<TT>::Set(int lines, int columns) {
  Clear();
  if (ElementCount(lines, columns) > 0) New(lines, columns);
}

template <class TT>
void pwMatrix<TT>::Init(int lines, int columns) {
  // A request such as 0 x 5 differs from the 0 x 0 that Set leaves for it, so it goes through Set
  // each time and ends empty again.
  if (lines != Lines || columns != Columns) Set(lines, columns);
}

template <class TT>
void pwMatrix<TT>::SetDirectly(TT* p, int lines, int columns, int tabInColumn, int tabInLine) {
  Free();
  // The two steps come in the opposite order to Share's parameters, so calls to the one cannot be
  // turned into calls to the other by copying the argument list.
  Data = p;
  Lines = lines;
  Columns = columns;
  InColumnStep = tabInColumn;
  InLineStep = tabInLine;
}

template <class TT>
void pwMatrix<TT>::Set(const pwMatrix& m, int line, int column, int lines, int columns) {
  // The bounds are compared by subtraction, because line + lines could overflow an int. For a 4 x
  // 5 matrix, a 3 x 3 part from (1, 2) just fits: 3 <= 4 - 1 and 3 <= 5 - 2.
  if (line < 0 || column < 0 || lines < 0 || columns < 0 || lines > m.Lines - line || columns > m.Columns - column)
    OutOfRange("pwMatrix<T>::Set: Out of Range");
  // In a dense 4 x 5 matrix the part from (1, 2) starts at 1 * 5 + 2 * 1 = 7 elements past m.Data.
  Share(m.GetMem(), m.Data + line * m.InColumnStep + column * m.InLineStep, lines, columns, m.InLineStep,
        m.InColumnStep);
}

template <class TT>
void pwMatrix<TT>::Move(pwMatrix& m) {
  // Without this test the Clear of m below would empty the matrix that had just taken over its own
  // window.
  if (&m == this) return;
  if (m.Lines == 0 || m.Columns == 0) {
    Clear();
    return;
  }
  // The reference is taken before m gives up its own, so the block has a holder throughout.
  Share(m.GetMem(), m.Data, m.Lines, m.Columns, m.InLineStep, m.InColumnStep);
  m.Clear();
}

template <class TT>
void pwMatrix<TT>::Copy() {
  if (!IsShared()) return;
  // A view may have no lines or no columns and still hold a block. AdoptCopyOf needs elements, so
  // such a view just becomes empty.
  if (Lines <= 0 || Columns <= 0) {
    Clear();
    return;
  }
  AdoptCopyOf(*this);
}

template <class TT>
const pwMatrix<TT>& pwMatrix<TT>::Unaliased(const pwMatrix& m, pwMatrix& tmp) const {
  // Span needs elements, so windows without any are sorted out before the overlap test.
  if (Lines <= 0 || Columns <= 0 || m.Lines <= 0 || m.Columns <= 0) return m;
  // With the same start and steps, element (i, j) is read and written at one address in one step,
  // so no later read meets a changed value.
  if (m.Data == Data && m.InLineStep == InLineStep && m.InColumnStep == InColumnStep) return m;
  if (!Span().Overlaps(m.Span())) return m;
  // Assigning [[1, 2], [3, 4]] its own transpose directly would put 3 at (0, 1) and then read that
  // 3 back for (1, 0), losing the 2. As tmp is empty, its assignment takes the AdoptCopyOf branch
  // and does not come back here through WithMatrix.
  tmp = m;  // tmp is empty: fresh storage
  return tmp;
}

template <class TT>
void pwMatrix<TT>::operator=(const pwMatrix& m) {
  if (&m == this) return;
  if (m.Lines != Lines || m.Columns != Columns) {
    // A source without elements, say a 0 x 5 view, leaves the target 0 x 0 and not 0 x 5.
    if (m.Lines <= 0 || m.Columns <= 0) {
      Clear();
      return;
    }
    AdoptCopyOf(m);  // filled before the old storage goes, which m may be a view of
    return;
  }
  WithMatrix(m, [](TT& e, const TT& y) { e = y; });
}

template <class TT>
void pwMatrix<TT>::Fill(const TT& x) {
  WithValue(x, [](TT& e, const TT& y) { e = y; });
}

// ---- views

template <class TT>
pwMatrix<TT> pwMatrix<TT>::T() const {
  pwMatrix t;
  // Element (i, j) of t falls on (j, i) here. For a dense 2 x 3 matrix t has step 3 in the line
  // and 1 between lines, so t(2, 1) is at 2 * 1 + 1 * 3 = 5, where (1, 2) lies.
  t.Share(GetMem(), Data, Columns, Lines, InColumnStep, InLineStep);
  return t;
}

template <class TT>
void pwMatrix<TT>::GetLine(pwLineVector<TT>& v, int i) const {
  if (i < 0 || i >= Lines) OutOfRange("pwMatrix<T>::GetLine: Out of Range");
  v.Share(GetMem(), Data + i * InColumnStep, Columns, InLineStep);
}

template <class TT>
void pwMatrix<TT>::GetColumn(pwColumnVector<TT>& v, int j) const {
  if (j < 0 || j >= Columns) OutOfRange("pwMatrix<T>::GetColumn: Out of Range");
  v.Share(GetMem(), Data + j * InLineStep, Lines, InColumnStep);
}

template <class TT>
int pwMatrix<TT>::PositiveLength() const {
  if (Lines <= 0 || Columns <= 0) return 0;
  // Each direction adds its reach only when its step points upwards; the 1 for element (0, 0) is
  // counted once, in the first term. A dense 2 x 3 matrix gives 3 + 3 = 6; with its lines reversed
  // (step -1) it gives 1 + 3 = 4.
  return (InLineStep < 0 ? 1 : InLineStep * (Columns - 1) + 1) + (InColumnStep < 0 ? 0 : InColumnStep * (Lines - 1));
}

template <class TT>
int pwMatrix<TT>::NegativeLength() const {
  if (Lines <= 0 || Columns <= 0) return 0;
  // The same 2 x 3 matrix with step -1 in the line gives -1 * 2 = -2: the lowest element lies two
  // below Data.
  return (InLineStep < 0 ? InLineStep * (Columns - 1) : 0) + (InColumnStep < 0 ? InColumnStep * (Lines - 1) : 0);
}

// ---- arithmetic in place

template <class TT>
void pwMatrix<TT>::CheckShape(const pwMatrix& m) const {
  if (m.Lines != Lines || m.Columns != Columns) throw BadParameters("different size.");
}

template <class TT>
template <class Step>
pwMatrix<TT>& pwMatrix<TT>::WithValue(const TT& x, Step step) {
  // Dividing the line (2, 4) by its own first element must give (1, 2); read through the
  // reference, x would already be 1 at the second step and leave the 4.
  const TT value(x);  // x may be one of the elements
  for (int i = 0; i < Lines; ++i)
    for (int j = 0; j < Columns; ++j) step((*this)(i, j), value);
  return *this;
}

template <class TT>
template <class Step>
pwMatrix<TT>& pwMatrix<TT>::WithMatrix(const pwMatrix& m, Step step) {
  CheckShape(m);
  // tmp has to live until the loop ends, since src may refer to it.
  pwMatrix tmp;
  const pwMatrix& src = Unaliased(m, tmp);
  for (int i = 0; i < Lines; ++i)
    for (int j = 0; j < Columns; ++j) step((*this)(i, j), src(i, j));
  return *this;
}

template <class TT>
pwMatrix<TT>& pwMatrix<TT>::operator+=(const TT& x) {
  return WithValue(x, [](TT& e, const TT& y) { e = e + y; });
}

template <class TT>
pwMatrix<TT>& pwMatrix<TT>::operator-=(const TT& x) {
  return WithValue(x, [](TT& e, const TT& y) { e = e - y; });
}

template <class TT>
pwMatrix<TT>& pwMatrix<TT>::operator*=(const TT& x) {
  return WithValue(x, [](TT& e, const TT& y) { e = e * y; });
}

template <class TT>
pwMatrix<TT>& pwMatrix<TT>::operator/=(const TT& x) {
  return WithValue(x, [](TT& e, const TT& y) { e = e / y; });
}

template <class TT>
pwMatrix<TT>& pwMatrix<TT>::operator+=(const pwMatrix& m) {
  return WithMatrix(m, [](TT& e, const TT& y) { e = e + y; });
}

template <class TT>
pwMatrix<TT>& pwMatrix<TT>::operator-=(const pwMatrix& m) {
  return WithMatrix(m, [](TT& e, const TT& y) { e = e - y; });
}

// ---- new matrices

template <class TT>
pwMatrix<TT> pwMatrix<TT>::operator-(const TT& x) const {
  // Unlike WithValue, ByScalar needs no copy of x: it writes to fresh storage, in which x cannot
  // lie.
  return ByScalar(*this, x, pwElementOps<TT>::Sub);
}

template <class TT>
pwMatrix<TT> pwMatrix<TT>::operator+(const TT& x) const {
  return ByScalar(*this, x, pwElementOps<TT>::Add);
}

template <class TT>
pwMatrix<TT> pwMatrix<TT>::operator*(const TT& x) const {
  return ByScalar(*this, x, pwElementOps<TT>::Mul);
}

template <class TT>
pwMatrix<TT> pwMatrix<TT>::operator/(const TT& x) const {
  return ByScalar(*this, x, pwElementOps<TT>::Div);
}

template <class TT>
pwMatrix<TT> pwMatrix<TT>::operator-() const {
  pwMatrix r(Lines, Columns);
  for (int i = 0; i < Lines; ++i)
    for (int j = 0; j < Columns; ++j) r(i, j) = -(*this)(i, j);
  return r;
}

template <class TT>
pwMatrix<TT> pwMatrix<TT>::operator-(const pwMatrix& m) const {
  return ByElement(*this, m, pwElementOps<TT>::Sub);
}

template <class TT>
pwMatrix<TT> pwMatrix<TT>::operator+(const pwMatrix& m) const {
  return ByElement(*this, m, pwElementOps<TT>::Add);
}

// The products start each sum from its first term; an empty inner dimension
// (only views have one beside non-empty outer ones) sums to the zero of TT.

template <class TT>
pwMatrix<TT> pwMatrix<TT>::operator*(const pwMatrix& m) const {
  if (m.Lines != Columns) throw BadParameters("different size.");
  pwMatrix r(Lines, m.Columns);
  // The bounds are r's own, because r is 0 x 0 as soon as one of its sizes is 0, even when this
  // matrix has lines.
  for (int i = 0; i < r.Lines; ++i)
    for (int j = 0; j < r.Columns; ++j) {
      TT sum = Columns > 0 ? (*this)(i, 0) * m(0, j) : pwElementOps<TT>::Zero();
      for (int k = 1; k < Columns; ++k) sum = sum + (*this)(i, k) * m(k, j);
      r(i, j) = sum;
    }
  return r;
}

template <class TT>
pwColumnVector<TT> pwMatrix<TT>::operator*(const pwColumnVector<TT>& v) const {
  if (v.Len() != Columns) throw BadParameters("different length.");
  pwColumnVector<TT> r(Lines);
  for (int i = 0; i < Lines; ++i) {
    TT sum = Columns > 0 ? (*this)(i, 0) * v[0] : pwElementOps<TT>::Zero();
    for (int k = 1; k < Columns; ++k) sum = sum + (*this)(i, k) * v[k];
    r[i] = sum;
  }
  return r;
}

template <class TT>
pwMatrix<TT> pwColumnVector<TT>::operator*(const pwLineVector<TT>& l) const {
  pwMatrix<TT> r(this->Len(), l.Len());
  // (1, 2) times (3, 4, 5) gives the lines (3, 4, 5) and (6, 8, 10).
  for (int i = 0; i < r.ColumnLen(); ++i)
    for (int j = 0; j < r.LineLen(); ++j) r(i, j) = (*this)[i] * l[j];
  return r;
}

template <class TT>
pwLineVector<TT> pwLineVector<TT>::operator*(const pwMatrix<TT>& m) const {
  if (m.ColumnLen() != this->Len()) throw BadParameters("different length.");
  pwLineVector<TT> r(m.LineLen());
  for (int j = 0; j < m.LineLen(); ++j) r[j] = this->Len() > 0 ? (*this)[0] * m(0, j) : pwElementOps<TT>::Zero();
  for (int i = 1; i < this->Len(); ++i)
    for (int j = 0; j < m.LineLen(); ++j) r[j] = r[j] + (*this)[i] * m(i, j);
  return r;
}

template <class TT>
void pwMatrix<TT>::SetE() {
  Fill(pwElementOps<TT>::Zero());
  for (int k = 0; k < Lines && k < Columns; ++k) (*this)(k, k) = pwElementOps<TT>::Unit();
}

template <class TT>
void pwMatrix<TT>::SelfTMulSelf(pwMatrix& r) const {
  // Worked out aside: r may be this matrix, or share its storage.
  int n = Columns;
  pwMatrix p(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      // Columns j and i are multiplied once and the sum is stored on both sides of the diagonal,
      // which makes the result exactly symmetric. The lines (1, 2) and (3, 4) give 10 and 20 on
      // the diagonal and 1 * 2 + 3 * 4 = 14 beside it.
      TT sum = Lines > 0 ? (*this)(0, j) * (*this)(0, i) : pwElementOps<TT>::Zero();
      for (int k = 1; k < Lines; ++k) sum = sum + (*this)(k, j) * (*this)(k, i);
      p(j, i) = sum;
      if (i != j) p(i, j) = sum;
    }
  // With the right shape the values go into r's existing storage, where views of r see them;
  // otherwise r takes over p's storage without a copy.
  if (r.Lines == n && r.Columns == n)
    r = p;
  else
    r.Move(p);
}

// ---- byte image

template <class TT>
int pwMatrix<TT>::MemSize() const {
  return 8 + Lines * Columns * static_cast<int>(sizeof(TT));
}

template <class TT>
int pwMatrix<TT>::ToMem(unsigned char* p) const {
  int32_t sizes[2] = {Lines, Columns};
  memcpy(p, sizes, 8);
  int at = 8;
  // Elements are fetched by index, so a view is written densely and its steps leave no trace in
  // the image.
  for (int i = 0; i < Lines; ++i)
    for (int j = 0; j < Columns; ++j) at += pwElementOps<TT>::ToMem(p + at, (*this)(i, j));
  return at;
}

template <class TT>
int pwMatrix<TT>::FromMem(unsigned char* p) {
  int32_t sizes[2];
  memcpy(sizes, p, 8);
  // New does not give up a block already held, so the old storage goes first.
  Clear();
  if (sizes[0] == 0 || sizes[1] == 0) return 8;
  New(sizes[0], sizes[1]);
  int at = 8;
  // Counting straight through Data is right here because New has just laid the lines out without
  // gaps.
  for (int k = 0; k < Lines * Columns; ++k) at += pwElementOps<TT>::FromMem(p + at, Data[k]);
  return at;
}

// The exported instances, and the products of the vector classes that give
// or take a matrix.
template class pwMatrix<double>;
// The member templates are defined in this source file, so a further element type needs a line
// here and an extern template line in the header.
template class pwMatrix<pwComplex>;
template class pwMatrix<pwTVec3<double> >;

// Instantiating pwMatrix does not instantiate members of the vector classes, so these operators
// are named singly for each element type.
template pwMatrix<double> pwColumnVector<double>::operator*(const pwLineVector<double>&) const;
template pwMatrix<pwComplex> pwColumnVector<pwComplex>::operator*(const pwLineVector<pwComplex>&) const;
template pwMatrix<pwTVec3<double> > pwColumnVector<pwTVec3<double> >::operator*(
    const pwLineVector<pwTVec3<double> >&) const;
template pwLineVector<double> pwLineVector<double>::operator*(const pwMatrix<double>&) const;
template pwLineVector<pwComplex> pwLineVector<pwComplex>::operator*(const pwMatrix<pwComplex>&) const;
template pwLineVector<pwTVec3<double> > pwLineVector<pwTVec3<double> >::operator*(
    const pwMatrix<pwTVec3<double> >&) const;
