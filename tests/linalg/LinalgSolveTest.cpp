// Matrix: determinants, inverses, linear systems, squared norms and the two
// QR decompositions on small cases with known answers. Exact answers are
// compared as texts (the type of every element included); answers that
// come out of floating-point elimination are compared number by number with
// their type letters.
#include "LinalgTestSupport.h"

namespace {

using namespace linalgtest;

// The numbering has a gap at -4 on purpose of the decoding: kOrientation must stay -5 to become
// Base + 4.
const int kCorrupted = -1, kNonSquare = -2, kWrongMatrix = -3, kOrientation = -5;

// Answers are checked in one of two ways. Check compares the whole answer as text and suits exact
// results, errors and shapes. CheckNear takes the answer apart through Numbers into a flat list
// with one type letter per number, so rounding is tolerated while a change from double to float is
// not. Both translate the expected error through Code.
class LinalgSolveTest : public LinalgFixture {
 protected:
  struct Case {
    const char* source;
    const char* value;
    int error;  // 0, a core code, or -1 .. -5 for the library's local codes 0 .. 4
  };
  // Undoes the -(code + 1) form of the tables: kNonSquare = -2 gives Base + 1, and values from 0
  // up are returned as they are.
  int Code(int error) const { return error >= 0 ? error : Base + (-error - 1); }
  void Check(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      Outcome o = Do(cases[i].source);
      EXPECT_EQ(o.Error, Code(cases[i].error)) << cases[i].source << " " << o << P->Err;
      EXPECT_EQ(o.Value, cases[i].value) << cases[i].source;
    }
  }
  // numbers lists the elements row by row, and for a QR pair all of Q before R. types has one
  // letter for each of them, f for float and d for double. tolerance is an absolute difference; 0
  // asks for exact equality.
  struct Near {
    const char* source;
    std::vector<double> numbers;
    const char* types;
    double tolerance;
    int error;
  };
  void CheckNear(const Near* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      std::string types;
      int error;
      std::vector<double> got = Numbers(cases[i].source, types, error);
      EXPECT_EQ(error, Code(cases[i].error)) << cases[i].source;
      EXPECT_EQ(types, cases[i].types) << cases[i].source;
      // Must be an ASSERT: the loop below indexes the expected numbers by the length of the answer
      // and would read past their end if the answer were longer. A mismatch leaves CheckNear, so
      // later rows are not run.
      ASSERT_EQ(got.size(), cases[i].numbers.size()) << cases[i].source;
      for (size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], cases[i].numbers[k], cases[i].tolerance) << cases[i].source << " #" << k;
    }
  }
};

#define CHECK_TABLE(t) Check(t, sizeof t / sizeof t[0])
#define CHECK_NEAR_TABLE(t) CheckNear(t, sizeof t / sizeof t[0])

// Ints of size 2 stay ints (1 x 4 - 2 x 3 = -2), but sizes 1 and 3 answer floats, and doubles stay
// doubles. The permutation matrix needs one row exchange, which flips the sign to -1. A singular
// matrix is no error here: the answer is 0 in the type of the elements.
TEST_F(LinalgSolveTest, Determinants) {
  const Case cases[] = {
      {"return instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>)->Det();", "-2", 0},
      {"return instance Matrix(<< << 2, 0, 0 >>, << 0, 3, 0 >>, << 0, 0, 4 >> >>)->Det();", "f24", 0},
      {"return instance Matrix(<< << 0, 1, 0 >>, << 1, 0, 0 >>, << 0, 0, 1 >> >>)->Det();", "f-1", 0},
      {"return instance Matrix(<< << 1.0, 2.0, 3.0 >>, << 1.0, 2.0, 3.0 >>, << 4.0, 5.0, 7.0 >> >>)->Det();", "f0",
       0},
      {"return instance Matrix(<< << 5 >> >>)->Det();", "f5", 0},
      {"return instance Matrix(<< << 2.5 >> >>)->Det();", "f2.5", 0},
      {"return instance Matrix(<< << double(2.5) >> >>)->Det();", "2.5", 0},
      {"new m = instance Matrix(3, 3); m->Set(double(1)); m[2][2] = double(2); return m->Det();", "0.0", 0},
      {"return instance Matrix(<< << 1.5, 2 >>, << 3, 4 >> >>)->Det();", "f0", 0},
      {"return instance Matrix(2, 3)->Det();", "empty", kNonSquare},
      {"new m = instance Matrix(2, 2); m[1] = << 3 >>; return m->Det();", "empty", kCorrupted},
      // no rows: error 8 from the element access, nothing returned
      {"return instance Matrix(0, 0)->Det();", "empty", ERR_OUT_OF_VECTOR},
      {"return instance Matrix(2, 0)->Det();", "empty", ERR_OUT_OF_VECTOR},
  };
  CHECK_TABLE(cases);
}

TEST_F(LinalgSolveTest, Inverses) {
  // The determinant is 4 x 6 - 7 x 2 = 10, so the inverse is << 6, -7 >>, << -2, 4 >> divided by
  // 10. The last matrix has a zero as its first pivot and works only through a row exchange; its
  // numbers are exact, hence tolerance 0.
  const Near cases[] = {
      {"return instance Matrix(<< << double(4), double(7) >>, << double(2), double(6) >> >>)->Inverse();",
       {0.6, -0.7, -0.2, 0.4}, "dddd",
       1e-15, 0},
      // ints through the float rule: floats
      {"return instance Matrix(<< << 4, 7 >>, << 2, 6 >> >>)->Inverse();", {0.6, -0.7, -0.2, 0.4}, "ffff", 1e-6, 0},
      {"return instance Matrix(<< << 0.0, 1.0 >>, << 1.0, 0.0 >> >>)->Inverse();", {0, 1, 1, 0}, "ffff", 0, 0},
  };
  CHECK_NEAR_TABLE(cases);
  // Taking row 0 twice from << 2, 4 >> leaves 4 - 2 x 2 = 0 as the second pivot. Unlike Det,
  // Inverse must divide by it and so reports an error.
  const Case errors[] = {
      {"return instance Matrix(<< << 0, 0 >>, << 1, 2 >> >>)->Inverse();", "empty", ERR_DIVIDE_BY_ZERO},
      {"return instance Matrix(2, 3)->Inverse();", "empty", kNonSquare},
      // A singular matrix: the elimination ends at the division by zero
      // although the handler took it, and no matrix is answered.
      {"return instance Matrix(<< << 1.0, 2.0 >>, << 2.0, 4.0 >> >>)->Inverse();", "empty", ERR_DIVIDE_BY_ZERO},
  };
  CHECK_TABLE(errors);
}

TEST_F(LinalgSolveTest, Systems) {
  // Half of row 0 taken from row 1 leaves 2.5 y = 3.5, so y = 1.4 and x = (3 - 1.4) / 2 = 0.8. The
  // helper d turns the same ints into doubles, which allows the tighter tolerance.
  const Near cases[] = {
      {"return instance Matrix(<< << 2, 1 >>, << 1, 3 >> >>)->SolveSystem(instance MVector(<< 3, 5 >>));",
       {0.8, 1.4}, "ff", 1e-6, 0},
      {"new d = <| param x; return double(x); |>;"
       "return instance Matrix(<< << d(2), d(1) >>, << d(1), d(3) >> >>)->SolveSystem(instance MVector(<< d(3), d(5) >>));",
       {0.8, 1.4}, "dd", 1e-15, 0},
      // the rows are exchanged at step 0
      {"return instance Matrix(<< << 0, 1 >>, << 1, 1 >> >>)->SolveSystem(instance MVector(<< 1, 2 >>));", {1, 1},
       "ff", 0, 0},
  };
  CHECK_NEAR_TABLE(cases);
  // The first system appears again as text because the number list does not show that the answer
  // is a column vector. A right side of the wrong length answers kWrongMatrix, not a vector code.
  const Case outcomes[] = {
      {"return instance Matrix(<< << 0, 1 >>, << 1, 1 >> >>)->SolveSystem(instance MVector(<< 1, 2 >>));",
       "col[f1 f1]", 0},
      {"return instance Matrix(<< << 2, 1 >>, << 1, 3 >> >>)->SolveSystem(instance MVector(<< 3, 5 >>)->T());",
       "empty", kOrientation},
      {"return instance Matrix(<< << 2, 1 >>, << 1, 3 >> >>)->SolveSystem(instance MVector(<< 3, 5, 7 >>));", "empty",
       kWrongMatrix},
      {"return instance Matrix(2, 3)->SolveSystem(instance MVector(2));", "empty", kNonSquare},
  };
  CHECK_TABLE(outcomes);
}

// No root is taken: 3 x 3 + 4 x 4 gives 25.0, a double even from ints. An index outside answers
// 0.0 with the error, so the value alone does not tell a failure from a zero row.
TEST_F(LinalgSolveTest, SquaredNorms) {
  const Case cases[] = {
      {"return instance Matrix(<< << 3, 4 >>, << 0, 0 >> >>)->Norm2();", "25.0", 0},
      {"return instance Matrix(<< << 3, 4 >>, << 0, 0 >> >>)->ColumnNorm2(0);", "9.0", 0},
      {"return instance Matrix(<< << 3, 4 >>, << 0, 0 >> >>)->RowNorm2(0);", "25.0", 0},
      {"return instance Matrix(<< << 3, 4 >>, << 0, 0 >> >>)->ColumnNorm2(1);", "16.0", 0},
      {"return instance Matrix(<< << 3, 4 >>, << 0, 0 >> >>)->RowNorm2(2);", "0.0", ERR_OUT_OF_VECTOR},
      {"return instance Matrix(<< << 3, 4 >>, << 0, 0 >> >>)->ColumnNorm2(-1);", "0.0", ERR_OUT_OF_VECTOR},
  };
  CHECK_TABLE(cases);
}

TEST_F(LinalgSolveTest, Decompositions) {
  // Gram-Schmidt by hand: column (3, 4) has length 5, so q0 = (0.6, 0.8). Its product with (0, 5)
  // is 4, which leaves (-2.4, 1.8) of length 3 and q1 = (-0.8, 0.6). Householder answers a square
  // Q even for one column, hence 4 + 2 = 6 numbers for a 2 x 1 matrix.
  const Near cases[] = {
      // Gram-Schmidt: [Q, R]
      {"return instance Matrix(<< << 3, 0 >>, << 4, 5 >> >>)->GramSchmidtDecomposToQR();",
       {0.6, -0.8, 0.8, 0.6, 5, 4, 0, 3}, "dddddddd", 1e-15, 0},
      // Householder: sigma +1 for x0 > 0
      {"return instance Matrix(<< << 3 >>, << 4 >> >>)->HouseholderDecomposToQR();", {0.6, 0.8, 0.8, -0.6, 5, 0},
       "dddddd", 1e-15, 0},
      {"return instance Matrix(<< << 3 >>, << 4 >> >>)->DecomposToQR();", {0.6, 0.8, 0.8, -0.6, 5, 0}, "dddddd",
       1e-15, 0},
      // sigma -1: the reflection is the identity
      {"return instance Matrix(<< << -1 >>, << 0 >> >>)->HouseholderDecomposToQR();", {1, 0, 0, 1, -1, 0}, "dddddd",
       0, 0},
      {"return instance Matrix(<< << 1, 0 >>, << 0, 1 >> >>)->HouseholderDecomposToQR();", {1, 0, 0, 1, 1, 0, 0, 1},
       "dddddddd", 0, 0},
  };
  CHECK_NEAR_TABLE(cases);
  // An error does not mean that there is no pair: the last two rows report one and still answer
  // [Q, R]. In the dependent case column 1 is twice column 0, so nothing is left after the
  // projection and its length is 0. Only types and count are compared there; the elements are left
  // open.
  const Case outcomes[] = {
      {"return instance Matrix(<< << 3, 0 >>, << 4, 5 >> >>)->GramSchmidtDecomposToQR()[1];", "M[5.0 4.0|0.0 3.0]", 0},
      {"new m = instance Matrix(2, 2); m[1] = << 3 >>; return m->GramSchmidtDecomposToQR();", "empty", kCorrupted},
      {"new m = instance Matrix(2, 2); m[1] = << 3, 4, 5 >>; return m->DecomposToQR();", "empty", kCorrupted},
      // more columns than rows: step 2 finds no rows (error 8), [Q, R] is still made
      {"new qr = instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>)->HouseholderDecomposToQR();"
       "return << qr[0]->Y(), qr[0]->X(), qr[1]->Y(), qr[1]->X() >>;",
       "<2 2 2 3>", ERR_OUT_OF_VECTOR},
      // dependent columns: error 10 at column 1, a pair of matrices all the same
      {"new qr = instance Matrix(<< << 1, 2 >>, << 0, 0 >> >>)->GramSchmidtDecomposToQR();"
       "return << typeof(qr), qr->Len(), typeof(qr[0]), typeof(qr[1]) >>;",
       "<'Vector' 2 'Matrix' 'Matrix'>", ERR_DIVIDE_BY_ZERO},
  };
  CHECK_TABLE(outcomes);
}

}  // namespace
