// Matrix: construction, access, element-wise operators and products, as
// tables of script texts and the exact values (with their types) they
// answer.
#include "LinalgTestSupport.h"

namespace {

using namespace linalgtest;

// Each test hands a table of script texts to Check, which runs them one after another through Do
// and compares two things per row: the error and the text of the answered value. Both matter,
// because many calls report an error and still answer something, such as the unchanged matrix.
// LinalgBadInputTest further down derives from this class and uses the same Case and Check, so a
// change to the row format or to the decoding of errors reaches its tables as well.
class LinalgMatrixTest : public LinalgFixture {
 protected:
  // Rows are filled by position, so the order source, value, error must stay. In the value text
  // M[1 2|3 4] is a matrix with its rows split by a bar, col[...] a column vector and <...> a
  // plain vector. The number form carries the type: 7 is an int, f0.5 a float and 0.0 a double, so
  // a result of equal size but another type fails.
  struct Case {
    const char* source;
    const char* value;
    int error;  // 0, a core code, or -1 .. -5 for the library's local codes 0 .. 4
  };
  // Uses EXPECT and not ASSERT, so a row that fails is reported with its source and the rows after
  // it still run.
  void Check(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      Outcome o = Do(cases[i].source);
      // Local codes start at 0, which would read as success, so the tables hold them as -(code +
      // 1). kWrongMatrix = -3 becomes Base + (3 - 1) = Base + 2, while 0 and the core codes pass
      // through unchanged.
      int expected = cases[i].error >= 0 ? cases[i].error : Base + (-cases[i].error - 1);
      EXPECT_EQ(o.Error, expected) << cases[i].source << " " << o << P->Err;
      EXPECT_EQ(o.Value, cases[i].value) << cases[i].source;
    }
  }
};

// The tables below get kCorrupted for rows of unequal length, kWrongMatrix for negative sizes or
// shapes that do not fit a product, and kOrientation for a row vector where a column is needed.
// The second anonymous namespace of this file uses these constants too.
const int kCorrupted = -1, kNonSquare = -2, kWrongMatrix = -3, kWrongVector = -4, kOrientation = -5;

// The count comes from sizeof, so the argument must be the array itself; a pointer to the rows
// would give a wrong n.
#define CHECK_TABLE(t) Check(t, sizeof t / sizeof t[0])

// Sizes are given rows first: Matrix(2, 3) has Y() = 2 rows and X() = 3 columns. Building from
// another matrix copies it, while a plain assignment shares the object, which is why c->Set(9)
// shows in m in one row and not in the other. Negative sizes still leave an object without rows,
// M[], whereas ragged input leaves no object.
TEST_F(LinalgMatrixTest, Construction) {
  const Case cases[] = {
      {"return instance Matrix(2, 3);", "M[0.0 0.0 0.0|0.0 0.0 0.0]", 0},
      {"new m = instance Matrix(2, 3); return << m->X(), m->Y() >>;", "<3 2>", 0},
      {"return instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>);", "M[1 2|3 4]", 0},
      // ragged rows: the construction yields an empty value
      {"new m = instance Matrix(<< << 1, 2 >>, << 3 >> >>); return m;", "empty", kCorrupted},
      // copies are deep
      {"new m = instance Matrix(<< << 1, 2 >> >>); new c = instance Matrix(m); c->Set(9); return m;", "M[1 2]", 0},
      {"new m = instance Matrix(<< << 1, 2 >> >>); new c = m; c->Set(9); return << m, c >>;", "<M[1 2] M[9 9]>", 0},
      // the rows of a variable are copied, not moved
      {"new v = << << 1 >>, << 2 >> >>; new m = instance Matrix(v); return v;", "<<1> <2>>", 0},
      {"return instance Matrix(0, 0)->Y();", "0", 0},
      {"return instance Matrix(-1, 2);", "M[]", kWrongMatrix},
      {"return instance Matrix(2, -1);", "M[]", kWrongMatrix},
  };
  CHECK_TABLE(cases);
}

// SetDim keeps the elements that fit and fills new places with the double 0.0: 2 x 2 made 3 x 1
// keeps 1 and 3 and gains a 0.0 row. SetDiagonal writes at column = row - offset, so offset 1 lies
// below the main diagonal and -1 above it; the value defaults to 1. With offset -2147483647, row 1
// would need column 2147483648, one past the 32-bit int range, and nothing may be written.
TEST_F(LinalgMatrixTest, SizingAndStores) {
  const Case cases[] = {
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m->SetDim(3, 1); return m;", "M[1|3|0.0]", 0},
      {"new m = instance Matrix(<< << 1 >> >>); m->SetDim(2, 3); return m;", "M[1 0.0 0.0|0.0 0.0 0.0]", 0},
      {"new m = instance Matrix(2, 2); m->Set(7); return m;", "M[7 7|7 7]", 0},
      {"new m = instance Matrix(3, 3); m->Set(0); m->SetDiagonal(1, 5); return m;", "M[0 0 0|5 0 0|0 5 0]", 0},
      {"new m = instance Matrix(3, 3); m->Set(0); m->SetDiagonal(-1, 5); return m;", "M[0 5 0|0 0 5|0 0 0]", 0},
      {"new m = instance Matrix(3, 3); m->Set(0); m->SetDiagonal(3, 5); return m;", "M[0 0 0|0 0 0|0 0 0]", 0},
      {"new m = instance Matrix(2, 3); m->Set(0); m->SetDiagonal(1); return m;", "M[1 0 0|0 1 0]", 0},
      {"new m = instance Matrix(3, 3); m->Set(0); m->SetDiagonal(-2147483647, 5); return m;", "M[0 0 0|0 0 0|0 0 0]", 0},
  };
  CHECK_TABLE(cases);
}

// A swap with one index outside changes nothing, even if the other index is valid. Swapping a
// column with itself is allowed and reports no error.
TEST_F(LinalgMatrixTest, Swaps) {
  const Case cases[] = {
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m->SwapRow(0, 1); return m;", "M[3 4|1 2]", 0},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m->SwapRow(0, 5); return m;", "M[1 2|3 4]",
       ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m->SwapRow(-1, 0); return m;", "M[1 2|3 4]",
       ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m->SwapColumn(1, 0); return m;", "M[2 1|4 3]", 0},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m->SwapColumn(1, 1); return m;", "M[1 2|3 4]", 0},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m->SwapColumn(0, 2); return m;", "M[1 2|3 4]",
       ERR_OUT_OF_VECTOR},
  };
  CHECK_TABLE(cases);
}

// The index is answered as row, then column. On a tie the first in row order wins: 7 stands at (0,
// 1) and (1, 0), and the answer is <0 1>. Max and Min keep the type of the element they pick, also
// among mixed ints and floats. With empty rows the two differ: both answer empty, but only Min
// reports an error.
TEST_F(LinalgMatrixTest, Extremes) {
  const Case cases[] = {
      {"return instance Matrix(<< << 1, 7 >>, << 7, 2 >> >>)->MaxItemIndex();", "<0 1>", 0},
      {"return instance Matrix(<< << 1, 7 >>, << 7, 2 >> >>)->MinItemIndex();", "<0 0>", 0},
      {"return instance Matrix(<< << 1, 7 >>, << 7, 2 >> >>)->Max();", "7", 0},
      {"return instance Matrix(<< << 4, 7 >>, << 0, 2 >> >>)->Min();", "0", 0},
      {"return instance Matrix(<< << 1.5, 7 >>, << 9.25, 2 >> >>)->Max();", "f9.25", 0},
      {"return instance Matrix(<< << 3, 2.5 >> >>)->MinItemIndex();", "<0 1>", 0},
      // empty rows: no elements to compare
      {"return instance Matrix(2, 0)->MaxItemIndex();", "<0 0>", 0},
      {"return instance Matrix(2, 0)->Max();", "empty", 0},
      {"return instance Matrix(2, 0)->Min();", "empty", ERR_OUT_OF_VECTOR},
  };
  CHECK_TABLE(cases);
}

// The binary forms leave m alone and answer a new matrix; the compound forms write into m. In m +=
// m the operand is the target itself, and each element must still be doubled just once. The chain
// on << 6, 5 >> runs 6 & 4 = 4, 4 | 1 = 5, 5 ^ 2 = 7, and 5 takes the same path. When the shapes
// differ, the binary form answers the values of its left operand along with the error.
TEST_F(LinalgMatrixTest, ElementWiseOperators) {
  const Case cases[] = {
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); new s = m + 1; return << m, s >>;",
       "<M[1 2|3 4] M[2 3|4 5]>", 0},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m += m; return m;", "M[2 4|6 8]", 0},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); return m - 0.5;", "M[f0.5 f1.5|f2.5 f3.5]", 0},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m -= instance Matrix(<< << 1, 1 >>, << 1, 1 >> >>); "
       "return m;",
       "M[0 1|2 3]", 0},
      {"new m = instance Matrix(<< << 6, 5 >> >>); return << m & 3, m | 3, m ^ 3 >>;", "<M[2 1] M[7 7] M[5 6]>", 0},
      {"new m = instance Matrix(<< << 6, 5 >> >>); m &= 4; m |= 1; m ^= 2; return m;", "M[7 7]", 0},
      // another shape: error 5, the target unchanged
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m += instance Matrix(2, 3); return m;", "M[1 2|3 4]",
       ERR_CASTING_ERROR},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); new r = m + instance Matrix(3, 2); return r;",
       "M[1 2|3 4]", ERR_CASTING_ERROR},
  };
  CHECK_TABLE(cases);
}

// GetRow answers a column vector, just as GetColumn does. GetSubMatrix takes first row, last row,
// first column, last column, all inclusive: (0, 0, 1, 2) gives M[2 3], and a last row before the
// first is an error. SetSubMatrix takes the target row and column and refuses the whole block if
// any part sticks out: a 1 x 2 block at (2, 1) fills columns 1 and 2, at (2, 2) it would need
// column 3. SetColumn accepts one number for the whole column or a vector with one element per
// row.
TEST_F(LinalgMatrixTest, RowsColumnsAndSubMatrices) {
  const Case cases[] = {
      {"new m = instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>); return m->GetRow(0);", "col[1 2 3]", 0},
      {"new m = instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>); return m->GetColumn(2);", "col[3 6]", 0},
      {"new m = instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>); return m->GetColumn(3);", "empty",
       ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>); return m->GetRow(2);", "empty", ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>); return m->GetSubMatrix(0, 0, 1, 2);", "M[2 3]",
       0},
      {"new m = instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>); return m->GetSubMatrix(1, 0, 0, 0);", "empty",
       ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>); return m->GetSubMatrix(0, 2, 0, 0);", "empty",
       ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>); return m->GetMinor(0, 1);", "M[4 6]", 0},
      {"return instance Matrix(<< << 1 >> >>)->GetMinor(0, 0)->Y();", "0", 0},
      {"new m = instance Matrix(<< << 1, 2 >> >>); return m->GetMinor(1, 0);", "empty", ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(3, 3); m->Set(0); m->SetSubMatrix(instance Matrix(<< << 1, 2 >> >>), 2, 1); return m;",
       "M[0 0 0|0 0 0|0 1 2]", 0},
      {"new m = instance Matrix(3, 3); m->Set(0); m->SetSubMatrix(instance Matrix(<< << 1, 2 >> >>), 2, 2); return m;",
       "M[0 0 0|0 0 0|0 0 0]", ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(2, 2); m->Set(0); m->SetRow(<< 8, 9 >>, 1); return m;", "M[0 0|8 9]", 0},
      {"new m = instance Matrix(2, 2); m->Set(0); m->SetRow(<< 8, 9, 10 >>, 1); return m;", "M[0 0|0 0]",
       ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(2, 2); m->Set(0); m->SetColumn(<< 8, 9 >>, 0); return m;", "M[8 0|9 0]", 0},
      {"new m = instance Matrix(2, 2); m->Set(0); m->SetColumn(<< 8 >>, 0); return m;", "M[0 0|0 0]",
       ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(2, 2); m->Set(0); m->SetColumn(4, 1); return m;", "M[0 4|0 4]", 0},
      {"new m = instance Matrix(2, 2); m->Set(0); m->SetColumn(4, 2); return m;", "M[0 0|0 0]", ERR_OUT_OF_VECTOR},
  };
  CHECK_TABLE(cases);
}

// T, Transpose and Conjugate all exchange rows and columns here, and each element keeps its own
// type. The last row shortens row 1 first, so there is no element to move into its place and the
// call answers empty.
TEST_F(LinalgMatrixTest, Transposes) {
  const Case cases[] = {
      {"return instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>)->T();", "M[1 4|2 5|3 6]", 0},
      {"return instance Matrix(<< << 1, double(2.5) >> >>)->Transpose();", "M[1|2.5]", 0},
      {"return instance Matrix(<< << 1, 2.5 >> >>)->Conjugate();", "M[1|f2.5]", 0},
      {"new m = instance Matrix(2, 2); m[1] = << 3 >>; return m->T();", "empty", kCorrupted},
  };
  CHECK_TABLE(cases);
}

// A matrix product answers doubles even for ints: 1 x 5 + 2 x 6 = 17.0. A product with a number or
// a column vector keeps ints, as in 7 + 9 = 16. After m *= vector, m holds the column vector and
// is no longer a matrix. In the infinity row, a plain 0 x infinity would be NaN and spoil the
// first element; the expected 2.0 shows that this term is left out.
TEST_F(LinalgMatrixTest, Products) {
  const Case cases[] = {
      {"return instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>) * instance Matrix(<< << 5 >>, << 6 >> >>);",
       "M[17.0|39.0]", 0},
      {"return instance Matrix(<< << 1.0, 2.0 >>, << 3.0, 4.0 >> >>) * instance Matrix(<< << 5 >>, << 6 >> >>);",
       "M[17.0|39.0]", 0},
      {"return instance Matrix(2, 3) * instance Matrix(2, 3);", "empty", kWrongMatrix},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m *= instance Matrix(<< << 1, 0 >>, << 0, 1 >> >>); "
       "return m;",
       "M[1.0 2.0|3.0 4.0]", 0},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m *= 2; return m;", "M[2 4|6 8]", 0},
      {"new m = instance Matrix(<< << 1, 2 >> >>); new d = m * 2; return << m, d >>;", "<M[1 2] M[2 4]>", 0},
      // matrix times column vector
      {"new m = instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >>, << 7, 8, 9 >> >>);"
       "return m * instance MVector(<< 1, 0, 1 >>);",
       "col[4 10 16]", 0},
      {"new m = instance Matrix(3, 3); return m * instance MVector(<< 1, 0, 1 >>)->T();", "empty", kOrientation},
      {"new m = instance Matrix(3, 3); return m * instance MVector(<< 1, 0 >>);", "empty", kWrongMatrix},
      {"new m = instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); m *= instance MVector(<< 1, 1 >>); return m;",
       "col[3 7]", 0},
      // m *= n with another shape leaves m as it was
      {"new m = instance Matrix(<< << 1, 2 >> >>); m *= instance Matrix(<< << 1, 2 >> >>); return m;", "M[1 2]",
       kWrongMatrix},
      // a zero row gives zeros without a multiplication, a zero meeting an
      // infinity outside the bands adds nothing
      {"new inf = 1e308 * 10.0; new a = instance Matrix(<< << 0, 1 >>, << 0, 0 >> >>);"
       "new b = instance Matrix(<< << inf, 0 >>, << 2, 3 >> >>); return a * b;",
       "M[2.0 3.0|0.0 0.0]", 0},
  };
  CHECK_TABLE(cases);
}

// The fast path's tables are C++ allocations; one that cannot be made (here
// a product table of 1.6e9 doubles, beyond a 32-bit address space) ends the
// product with ERR_OUT_OF_MEMORY and no result, and no exception leaves the
// handler.
TEST_F(LinalgMatrixTest, FastPathAllocationFailureIsReported) {
  // 40000 x 40000 doubles take 12.8e9 bytes, more than the 4 GiB a 32-bit process can address.
  // After the failed *=, m must still be a matrix that answers Y(). The last row fills both
  // factors with 1 because a zero row is done without a multiplication and would not exercise the
  // writes.
  const Case cases[] = {
      {"return instance Matrix(40000, 1) * instance Matrix(1, 40000);", "empty", ERR_OUT_OF_MEMORY},
      {"new m = instance Matrix(40000, 1); m *= instance Matrix(1, 40000); return m->Y();", "40000",
       ERR_OUT_OF_MEMORY},
      // 65536 x 65537 cells are 2^32 + 65536: a count in 32 bits would wrap
      // to a table of 65536 doubles and the product would write past it
      {"new a = instance Matrix(65536, 1); a->Set(1); new b = instance Matrix(1, 65537); b->Set(1); return a * b;",
       "empty", ERR_OUT_OF_MEMORY},
  };
  CHECK_TABLE(cases);
}

}  // namespace

namespace {

using namespace linalgtest;

// Bad input never reads or writes outside an array (the sanitizer build
// runs these): ragged rows (row 1 shorter or longer than row 0), matrices
// without rows or with empty rows, rows that are not vectors, and indices
// outside. Each call reports its error and leaves what it had.
class LinalgBadInputTest : public LinalgMatrixTest {};

// Rows become << 1, 1 >> and << 3 >>. Row 0 sets the width, so X() still says 2 while row 1 has no
// element 1. The text is joined to the literal after it, so it must end with a complete statement.
#define RAGGED "new m = instance Matrix(2, 2); m->Set(1); m[1] = << 3 >>; "
// Row 1 is longer than the width taken from row 0: << 1, 1 >> over << 3, 4, 5 >>.
#define LONGER "new m = instance Matrix(2, 2); m->Set(1); m[1] = << 3, 4, 5 >>; "
// Both rows are replaced by plain ints, which leaves Y() at 2 and X() at 0.
#define NUMBERS "new m = instance Matrix(2, 2); m[0] = 7; m[1] = 8; "

// Calls on single rows or columns do what they can: SwapColumn and SetColumn skip the row that is
// too short without an error, GetColumn leaves 0.0 in its place and reports one, and SetRow
// compares with the length of the row it replaces. SetDim makes the rows even again. Calls that
// need the whole matrix check the rows first, answer kCorrupted and change nothing. Where a row
// makes several calls there is one error to compare, so the list of empty values is what shows
// that each call was refused.
TEST_F(LinalgBadInputTest, RaggedRows) {
  const Case cases[] = {
      {RAGGED "return << m->X(), m->Y() >>;", "<2 2>", 0},
      {RAGGED "m->SwapColumn(0, 1); return m;", "M[1 1|3]", 0},
      {LONGER "m->SwapColumn(0, 1); return m;", "M[1 1|4 3 5]", 0},
      {RAGGED "return m->GetColumn(1);", "col[1 0.0]", ERR_OUT_OF_VECTOR},
      {RAGGED "m->SetColumn(<< 8, 9 >>, 1); return m;", "M[1 8|3]", 0},
      {RAGGED "m->SetColumn(6, 1); return m;", "M[1 6|3]", 0},
      {RAGGED "m->SetRow(<< 8, 9 >>, 1); return m;", "M[1 1|3]", ERR_OUT_OF_VECTOR},
      {RAGGED "return m->GetRow(1);", "col[3]", 0},
      {RAGGED "m->SetDim(2, 3); return m;", "M[1 1 0.0|3 0.0 0.0]", 0},
      {RAGGED "return m->Max();", "empty", kCorrupted},
      {RAGGED "m->Set(0); return m;", "M[1 1|3]", kCorrupted},
      {RAGGED "m->SetDiagonal(1, 0); return m;", "M[1 1|3]", kCorrupted},
      {RAGGED "m += 1; return m;", "M[1 1|3]", kCorrupted},
      {RAGGED "return instance Matrix(2, 2) + m;", "M[0.0 0.0|0.0 0.0]", kCorrupted},
      {RAGGED "return m * instance Matrix(2, 2);", "empty", kCorrupted},
      {RAGGED "return instance Matrix(2, 2) * m;", "empty", kCorrupted},
      {RAGGED "return m * instance MVector(2);", "empty", kCorrupted},
      {RAGGED "return instance MVector(2)->T() * m;", "empty", kCorrupted},
      {RAGGED "return << m->Det(), m->Inverse(), m->SolveSystem(instance MVector(2)) >>;", "<empty empty empty>",
       kCorrupted},
      {RAGGED "return << m->Norm2(), m->RowNorm2(0), m->DecomposToQR(), m->GramSchmidtDecomposToQR() >>;",
       "<empty empty empty empty>", kCorrupted},
      {RAGGED "return << m->T(), m->Conjugate(), m->GetMinor(0, 0), m->GetSubMatrix(0, 0, 0, 0) >>;",
       "<empty empty empty empty>", kCorrupted},
      {RAGGED "new t = instance Matrix(3, 3); t->SetSubMatrix(m, 0, 0); return t;",
       "M[0.0 0.0 0.0|0.0 0.0 0.0|0.0 0.0 0.0]", kCorrupted},
  };
  CHECK_TABLE(cases);
}

// An element whose operator (a script method) shrinks the matrix while the
// element-wise loop runs: the loop reads its rows again and stops, instead
// of going on over a freed row.
TEST_F(LinalgBadInputTest, ElementOperatorShrinksTheMatrix) {
  // Both operators ignore their operand and cut the matrix to 1 x 1. The ASSERT ends the test if
  // the class cannot be defined, since the table below depends on it.
  ASSERT_EQ(Run("class Shrink {}; new Shrink::+=(number) = <| param x; target->SetDim(1, 1); |>;"
                "new Shrink::*=(number) = <| param x; target->SetDim(1, 1); |>;"),
            0)
      << P->Err;
  // target is global so that the operators can reach the matrix they are called from. The first
  // element already turns 2 x 3 into 1 x 1, so columns 1 and 2 and row 1 are gone when the loop
  // would come to them. Stopping early is no error: one element is left and the code is 0.
  const Case cases[] = {
      {"global target = instance Matrix(2, 3); target->Set(instance Shrink()); target += 1; return target;",
       "M[Shrink]", 0},
      {"global target = instance Matrix(2, 3); target->Set(instance Shrink()); target *= 2; return target;",
       "M[Shrink]", 0},
      {"global target = instance Matrix(2, 3); target->Set(instance Shrink());"
       "target += instance Matrix(<< << 1, 1, 1 >>, << 1, 1, 1 >> >>); return target;",
       "M[Shrink]", 0},
  };
  CHECK_TABLE(cases);
}

// With a width of 0, loops over the columns find nothing to do: Norm2 sums to 0.0, T has no rows,
// and *= 2 leaves 7 and 8 as they are. Det and SwapColumn do reach into the rows and report an
// error.
TEST_F(LinalgBadInputTest, RowsThatAreNotVectors) {
  const Case cases[] = {
      {NUMBERS "return << m->X(), m->Y() >>;", "<0 2>", 0},
      {NUMBERS "return m->Norm2();", "0.0", 0},
      {NUMBERS "return m->Det();", "empty", ERR_MUST_BE_VECTOR},
      {NUMBERS "return m->T();", "M[]", 0},
      {NUMBERS "m->SwapColumn(0, 1); return m;", "M[7|8]", ERR_OUT_OF_VECTOR},
      {NUMBERS "return m * instance Matrix(0, 0);", "empty", kWrongMatrix},
      {NUMBERS "m *= 2; return m;", "M[7|8]", 0},
  };
  CHECK_TABLE(cases);
}

// The index 2147483647 is there for the bounds checks: adding the block height of 1 to it would
// leave the 32-bit int range, so such a sum could pass as a small index. ColumnNorm2 and RowNorm2
// answer 0.0 for a bad index, not empty. MVector(0)->Min() answers empty without an error, unlike
// Min on a matrix with empty rows. SetDim on a matrix without rows reports an error and yet leaves
// a usable 1 x 1 matrix.
TEST_F(LinalgBadInputTest, EmptyMatricesAndIndicesOutside) {
  const Case cases[] = {
      {"new m = instance Matrix(0, 0); return << m->X(), m->Y(), m->Max(), m->GetColumn(0), m->GetRow(0) >>;",
       "<0 0 empty empty empty>", kWrongMatrix},
      {"new m = instance Matrix(0, 0); m->SetDim(1, 1); return m;", "M[0.0]", ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(0, 0); m->SwapRow(0, 1); m->SwapColumn(0, 1); return m;", "M[]", ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(0, 0); return << m->Inverse(), m->SolveSystem(instance MVector(0)) >>;",
       "<empty empty>", kWrongMatrix},
      {"new m = instance Matrix(2, 0); return << m->Det(), m->Inverse(), m->T(), m->Min() >>;",
       "<empty empty M[] empty>", ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(2, 2); return m->GetSubMatrix(0, 1, 1, 2147483647);", "empty", ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(2, 2); m->SetSubMatrix(instance Matrix(1, 1), 2147483647, 0); return m;",
       "M[0.0 0.0|0.0 0.0]", ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(2, 2); m->SetSubMatrix(instance Matrix(1, 1), -1, 0); return m;",
       "M[0.0 0.0|0.0 0.0]", ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(2, 2); return << m->GetMinor(-1, 0), m->GetMinor(0, 2) >>;", "<empty empty>",
       ERR_OUT_OF_VECTOR},
      {"new m = instance Matrix(2, 2); return << m->ColumnNorm2(2), m->RowNorm2(-1) >>;", "<0.0 0.0>",
       ERR_OUT_OF_VECTOR},
      {"return instance MVector(0)->Min();", "empty", 0},
      {"return instance MVector(2)->Bind(<< >>);", "empty", 0},
      {"return instance MVector(2)->ScalarMul(instance MVector(0));", "empty", kWrongVector},
  };
  CHECK_TABLE(cases);
}

}  // namespace
