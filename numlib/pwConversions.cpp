// The members of pwVec2, pwMatrix2x2 and pwTMatrix3x3<double> that rest on
// the vector and matrix templates. They live here, on top of both sides,
// because the templates' headers include the fixed types' (the templates take
// pwTVec3<double> as an element type), so the fixed types can only name the
// templates, not use them.
//
// A conversion from a template reads its elements through the source's own
// steps and checks only the line and column counts, before anything is
// written. A conversion to a template gives a matrix that owns a fresh block
// laid out line after line. The 3x3 determinant and inverse hand the nine
// elements, wrapped in place, to the general solvers.
#include "pwConversions.h"

#include "pwException.h"

namespace {

// The texts keep the names the library has always reported them under.
const char kNotVec2[] = "pwVec2: Dim must be equal 2 ";
const char kNot2x2[] = "pwMatrix2x2::pwMatrix2x2( const pwMatrix<double> & m ) : Matrix m != 2x2 ";
const char kNot3x3[] = "pwTMatrix3x3<TT>::pwTMatrix3x3<TT>( const pwMatrix<TT> & m ) : Matrix m != 3x3 ";

// The shape is checked first, so a failed conversion writes nothing.
template <class Square, class T>
void ReadSquare(Square& to, const pwMatrix<T>& from, int n, const char* notSquare) {
  if (from.ColumnLen() != n || from.LineLen() != n) throw BadParameters(notSquare);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) to(i, j) = from(i, j);
}

template <class T, class Square>
pwMatrix<T> WriteSquare(const Square& from, int n) {
  pwMatrix<T> to(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) to(i, j) = from(i, j);
  return to;
}

// The nine elements of m, line by line, seen as a general matrix that does
// not own them. The solvers only read it (they eliminate on private copies),
// so the const of m is kept in fact.
template <class T>
void WrapNine(pwMatrix<T>& view, const pwTMatrix3x3<T>& m) {
  view.SetDirectly(const_cast<T*>(&m(0, 0)), 3, 3, 3, 1);
}

}  // namespace

pwVec2::pwVec2(const pwColumnVector<double>& v) {
  if (v.Len() != 2) throw BadParameters(kNotVec2);
  x = v[0];
  y = v[1];
}

pwMatrix2x2::pwMatrix2x2(const pwMatrix<double>& m) { ReadSquare(*this, m, 2, kNot2x2); }

pwMatrix2x2::operator pwMatrix<double>() const { return WriteSquare<double>(*this, 2); }

template <class T>
pwTMatrix3x3<T>::pwTMatrix3x3(const pwMatrix<T>& m) {
  ReadSquare(*this, m, 3, kNot3x3);
}

template <class T>
pwTMatrix3x3<T>::operator pwMatrix<T>() const {
  return WriteSquare<T>(*this, 3);
}

template <class T>
T pwTMatrix3x3<T>::Det() const {
  pwMatrix<T> view;
  WrapNine(view, *this);
  return view.Det();
}

// An inverse that is not 3 x 3 fails in the conversion with the 3x3 text.
template <class T>
pwTMatrix3x3<T> pwTMatrix3x3<T>::Inverse() const {
  pwMatrix<T> view;
  WrapNine(view, *this);
  return pwTMatrix3x3(view.Inverse());
}

// The matrix class itself is instantiated in pwFixed3.cpp, which cannot see
// these definitions.
template pwTMatrix3x3<double>::pwTMatrix3x3(const pwMatrix<double>&);
template pwTMatrix3x3<double>::operator pwMatrix<double>() const;
template double pwTMatrix3x3<double>::Det() const;
template pwTMatrix3x3<double> pwTMatrix3x3<double>::Inverse() const;
