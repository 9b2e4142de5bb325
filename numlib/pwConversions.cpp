#include "pwConversions.h"

#include "pwException.h"

namespace {

// The texts keep the names the library has always reported them under.
const char kNotVec2[] = "pwVec2: Dim must be equal 2 ";
const char kNot2x2[] = "pwMatrix2x2::pwMatrix2x2( const pwMatrix<double> & m ) : Matrix m != 2x2 ";
const char kNot3x3[] = "pwTMatrix3x3<TT>::pwTMatrix3x3<TT>( const pwMatrix<TT> & m ) : Matrix m != 3x3 ";

bool HasShape(const pwMatrix<double>& m, int n) { return m.ColumnLen() == n && m.LineLen() == n; }

// The nine elements of m, line by line, seen as a general matrix that does
// not own them. The solvers only read it (they eliminate on private copies),
// so the const of m is kept in fact.
void WrapNine(pwMatrix<double>& view, const pwTMatrix3x3<double>& m) {
  view.SetDirectly(const_cast<double*>(&m(0, 0)), 3, 3, 3, 1);
}

}  // namespace

pwVec2 pwToVec2(const pwColumnVector<double>& v) {
  if (v.Len() != 2) throw BadParameters(kNotVec2);
  return pwVec2(v[0], v[1]);
}

pwMatrix2x2 pwToMatrix2x2(const pwMatrix<double>& m) {
  if (!HasShape(m, 2)) throw BadParameters(kNot2x2);
  pwMatrix2x2 r;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) r(i, j) = m(i, j);
  return r;
}

pwTMatrix3x3<double> pwToMatrix3x3(const pwMatrix<double>& m) {
  if (!HasShape(m, 3)) throw BadParameters(kNot3x3);
  pwTMatrix3x3<double> r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = m(i, j);
  return r;
}

pwMatrix<double> pwToMatrix(const pwMatrix2x2& m) {
  pwMatrix<double> r(2, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) r(i, j) = m(i, j);
  return r;
}

pwMatrix<double> pwToMatrix(const pwTMatrix3x3<double>& m) {
  pwMatrix<double> r(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = m(i, j);
  return r;
}

double Det(const pwTMatrix3x3<double>& m) {
  pwMatrix<double> view;
  WrapNine(view, m);
  return view.Det();
}

pwTMatrix3x3<double> Inverse(const pwTMatrix3x3<double>& m) {
  pwMatrix<double> view;
  WrapNine(view, m);
  return pwToMatrix3x3(view.Inverse());
}
