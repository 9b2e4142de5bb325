// The matrix extension's eliminations and decompositions against LAPACK:
// fixed-seed, well-conditioned random matrices of every size from 2 to 60,
// built as script values (a Matrix of doubles, or of ints), handed to the
// handlers as a script call would, and compared with dgetrf (Det), dgetri
// (Inverse), dgesv (SolveSystem) and dgeqrf (|R(k,k)| of both QRs). Q R = A
// and Q^T Q = I are checked directly. Singular and zero-pivot matrices give
// the library's own answers.
#include <math.h>

#include "LapackReference.h"
#include "LinalgTestSupport.h"

extern "C" void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work,
                        const int* lwork, int* info);

namespace {

using namespace linalgtest;
using lapackref::Mat;

class LinalgLapackTest : public LinalgFixture {
 protected:
  // A script Matrix of the values; ints when `asInts`.
  void MakeMatrix(const Mat& a, Variable& m, bool asInts = false) {
    int n = a.ColumnLen(), c = a.LineLen();
    VarRegister size[2];
    size[0] = n;
    size[1] = c;
    P->MakeInstance(m, "Matrix", size, 2);
    ASSERT_EQ(m.GetDim(), n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < c; ++j) {
        Variable& e = m.GetArray()[i].GetArray()[j];
        if (asInts)
          e = static_cast<int>(a(i, j));
        else
          e = a(i, j);
      }
  }
  void MakeColumn(const std::vector<double>& f, Variable& v) {
    VarRegister size;
    size = static_cast<int>(f.size());
    P->MakeInstance(v, "MVector", &size, 1);
    for (size_t i = 0; i < f.size(); ++i) v.GetArray()[i] = f[i];
  }
  // Runs a method handler on the object with the arguments; the code of the
  // error it raised (taken by the fixture's handlers or pending), 0 for none.
  uint16_t Call(const char* signature, Variable& object, VarRegister& result, Variable* argument = nullptr) {
    Run("caught = << >>;");
    P->ClearErrorStatus();
    VarRegister args[2];
    int count = 0;
    if (argument) args[count++].PointTo(argument);
    args[count++].PointTo(&object);
    Handler(signature)(result, args, count, static_cast<Engine*>(P));
    uint16_t code = Error();
    P->ClearErrorStatus();
    if (!code) code = static_cast<uint16_t>(FirstCaught());
    return code;
  }
  static double At(const Variable& m, int i, int j) {
    return const_cast<Variable&>(m).FollowRefs()->GetArray()[i].GetArray()[j].GetDoubleNumb();
  }
  static int Rows(const Variable& m) { return m.GetDim(); }
  static int Columns(const Variable& m) { return m.GetArray() ? m.GetArray()[0].GetDim() : 0; }
};

// Random ints in [-5, 5] with 4n placed on a random permutation: well
// conditioned, and exact as doubles for the reference.
Mat IntMatrix(int n, uint32_t seed) {
  std::mt19937 g(seed);
  Mat a(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = static_cast<int>(g() % 11) - 5;
  std::vector<int> column(n);
  for (int i = 0; i < n; ++i) column[i] = i;
  for (int i = n - 1; i > 0; --i) std::swap(column[i], column[g() % (i + 1)]);
  for (int i = 0; i < n; ++i) a(i, column[i]) += 4 * n;
  return a;
}

TEST_F(LinalgLapackTest, DeterminantAgainstDgetrf) {
  for (int n = 2; n <= 60; ++n) {
    Mat a = lapackref::WellConditioned(n, 1000 + n);
    Variable m;
    MakeMatrix(a, m);
    VarRegister result;
    ASSERT_EQ(Call("Matrix::Det(void)", m, result), 0) << n;
    ASSERT_EQ(result.GetVar().GetType(), ZV_DOUBLE) << n;
    double expected = lapackref::Det(lapackref::Factor(a));
    EXPECT_NEAR(result.GetVar().GetDouble() / expected, 1.0, 1e-10) << n;
    result.Clear();
    m.Clear();
  }
}

TEST_F(LinalgLapackTest, InverseAgainstDgetri) {
  for (int n = 2; n <= 60; ++n) {
    Mat a = lapackref::WellConditioned(n, 2000 + n), expected;
    ASSERT_EQ(lapackref::Inverse(a, expected), 0);
    Variable m;
    MakeMatrix(a, m);
    VarRegister result;
    ASSERT_EQ(Call("Matrix::Inverse(void)", m, result), 0) << n;
    Variable& x = result.GetVar();
    ASSERT_EQ(Rows(x), n);
    ASSERT_EQ(Columns(x), n);
    Mat got(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) got(i, j) = At(x, i, j);
    EXPECT_LT(lapackref::RelativeDifference(got, expected), 1e-10) << n;
    result.Clear();
    m.Clear();
  }
}

TEST_F(LinalgLapackTest, SystemAgainstDgesv) {
  for (int n = 2; n <= 60; ++n) {
    Mat a = lapackref::WellConditioned(n, 3000 + n);
    lapackref::Col f = lapackref::RandomColumn(n, 3000 + n);
    std::vector<double> expected, rhs(n);
    ASSERT_EQ(lapackref::Solve(a, f, expected), 0);
    for (int i = 0; i < n; ++i) rhs[i] = f[i];
    Variable m, b;
    MakeMatrix(a, m);
    MakeColumn(rhs, b);
    VarRegister result;
    ASSERT_EQ(Call("Matrix::SolveSystem(refer object MVector)", m, result, &b), 0) << n;
    Variable& x = result.GetVar();
    ASSERT_EQ(x.GetDim(), n);
    std::vector<double> got(n);
    for (int i = 0; i < n; ++i) got[i] = x.GetArray()[i].GetDoubleNumb();
    EXPECT_LT(lapackref::RelativeDifference(got, expected, n), 1e-10) << n;
    result.Clear();
    m.Clear();
    b.Clear();
  }
}

// Int matrices are eliminated in single-precision floats: the answers are
// floats within 1e-5 of the double reference.
TEST_F(LinalgLapackTest, IntMatricesThroughTheFloatRule) {
  for (int n = 3; n <= 20; ++n) {
    Mat a = IntMatrix(n, 4000 + n);
    Variable m;
    MakeMatrix(a, m, true);
    VarRegister det;
    ASSERT_EQ(Call("Matrix::Det(void)", m, det), 0) << n;
    ASSERT_EQ(det.GetVar().GetType(), ZV_FLOAT) << n;
    double expected = lapackref::Det(lapackref::Factor(a));
    EXPECT_NEAR(det.GetVar().GetFloat() / expected, 1.0, 1e-5) << n;
    det.Clear();

    lapackref::Col f(n);
    std::vector<double> rhs(n), reference;
    for (int i = 0; i < n; ++i) rhs[i] = f[i] = (i % 7) - 3;
    ASSERT_EQ(lapackref::Solve(a, f, reference), 0);
    Variable b;
    VarRegister size;
    size = n;
    P->MakeInstance(b, "MVector", &size, 1);
    for (int i = 0; i < n; ++i) b.GetArray()[i] = static_cast<int>(rhs[i]);
    VarRegister x;
    ASSERT_EQ(Call("Matrix::SolveSystem(refer object MVector)", m, x, &b), 0) << n;
    std::vector<double> got(n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(x.GetVar().GetArray()[i].GetType(), ZV_FLOAT);
      got[i] = x.GetVar().GetArray()[i].GetDoubleNumb();
    }
    EXPECT_LT(lapackref::RelativeDifference(got, reference, n), 1e-5) << n;
    x.Clear();
    b.Clear();
    m.Clear();
  }
}

// |R(k,k)| of dgeqrf for a column-major copy.
std::vector<double> LapackDiagonal(const Mat& a) {
  int m = a.ColumnLen(), n = a.LineLen(), info = 0, lwork = -1;
  std::vector<double> c = lapackref::ColumnMajor(a), tau(std::min(m, n));
  double size = 0;
  dgeqrf_(&m, &n, c.data(), &m, tau.data(), &size, &lwork, &info);
  lwork = static_cast<int>(size);
  std::vector<double> work(lwork);
  dgeqrf_(&m, &n, c.data(), &m, tau.data(), work.data(), &lwork, &info);
  std::vector<double> d(std::min(m, n));
  for (int k = 0; k < std::min(m, n); ++k) d[k] = fabs(c[static_cast<size_t>(k) * m + k]);
  return d;
}

class LinalgQRTest : public LinalgLapackTest, public ::testing::WithParamInterface<const char*> {};

// Each decomposition a test of its own (Householder is O(n^4) in value
// operations, the longest of these under the sanitizer build).
INSTANTIATE_TEST_SUITE_P(Methods, LinalgQRTest,
                         ::testing::Values("Matrix::GramSchmidtDecomposToQR(void)",
                                           "Matrix::HouseholderDecomposToQR(void)"));

TEST_P(LinalgQRTest, AgainstDgeqrf) {
  const char* const methods[] = {GetParam()};
  for (int n = 2; n <= 60; ++n) {
    Mat a = lapackref::WellConditioned(n, 5000 + n);
    std::vector<double> diagonal = LapackDiagonal(a);
    double norm = lapackref::MaxNorm(a);
    for (const char* method : methods) {
      Variable m;
      MakeMatrix(a, m);
      VarRegister result;
      ASSERT_EQ(Call(method, m, result), 0) << method << " " << n;
      Variable& pair = result.GetVar();
      ASSERT_EQ(pair.GetType(), ZV_VECTOR);
      ASSERT_EQ(pair.GetDim(), 2);
      Variable& q = pair.GetArray()[0];
      Variable& r = pair.GetArray()[1];
      ASSERT_EQ(Rows(q), n);
      ASSERT_EQ(Columns(q), n);
      ASSERT_EQ(Rows(r), n);
      ASSERT_EQ(Columns(r), n);
      double product = 0, orthogonality = 0, diagonalError = 0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          double qr = 0, qtq = 0;
          for (int k = 0; k < n; ++k) {
            qr += At(q, i, k) * At(r, k, j);
            qtq += At(q, k, i) * At(q, k, j);
          }
          product = fmax(product, fabs(qr - a(i, j)));
          orthogonality = fmax(orthogonality, fabs(qtq - (i == j ? 1.0 : 0.0)));
        }
      for (int k = 0; k < n; ++k) diagonalError = fmax(diagonalError, fabs(fabs(At(r, k, k)) - diagonal[k]) / diagonal[k]);
      EXPECT_LT(product / norm, 1e-10) << method << " " << n;
      EXPECT_LT(orthogonality, 1e-10) << method << " " << n;
      EXPECT_LT(diagonalError, 1e-10) << method << " " << n;
      result.Clear();
      m.Clear();
    }
  }
}

// Singular and zero-pivot matrices: Det answers the zero of the element
// type without an error; Inverse and SolveSystem divide by the zero pivot
// (error 10), as LAPACK reports a zero pivot (INFO > 0).
TEST_F(LinalgLapackTest, SingularMatrices) {
  Mat a(3, 3);
  const double values[3][3] = {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a(i, j) = values[i][j];
  EXPECT_GT(lapackref::Factor(a).info, 0);
  Variable m;
  MakeMatrix(a, m);
  VarRegister det, inverse, x;
  EXPECT_EQ(Call("Matrix::Det(void)", m, det), 0);
  EXPECT_EQ(Describe(det.GetVar()), "0.0");
  EXPECT_EQ(Call("Matrix::Inverse(void)", m, inverse), ERR_DIVIDE_BY_ZERO);
  Variable b;
  MakeColumn({1, 2, 3}, b);
  EXPECT_EQ(Call("Matrix::SolveSystem(refer object MVector)", m, x, &b), ERR_DIVIDE_BY_ZERO);
  det.Clear();
  inverse.Clear();
  x.Clear();
  m.Clear();
  b.Clear();
}

}  // namespace
