// MVector: construction, orientation, element-wise operators, products,
// scaling, extremes, clamping and norms, as tables of script texts and the
// exact values (with their types) they answer.
#include "LinalgTestSupport.h"

namespace {

using namespace linalgtest;

// Runs tables of short scripts against MVector and compares both the error code and the typed text
// of each answer. A test builds its table on the stack and hands it to Check, which runs each row
// through the fixture's Do. Since the fixture's handlers take the errors provoked here, a script
// goes on past a failing call, and a row can pin down what that call left behind.
class LinalgVectorTest : public LinalgFixture {
 protected:
  struct Case {
    const char* source;
    // Compared as exact text, so the element type counts: "2.5" (double) does not match "f2.5"
    // (float).
    const char* value;
    int error;  // 0, a core code, or -1 .. -5 for the library's local codes 0 .. 4
  };
  void Check(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      Outcome o = Do(cases[i].source);
      int expected = cases[i].error >= 0 ? cases[i].error : Base + (-cases[i].error - 1);
      EXPECT_EQ(o.Error, expected) << cases[i].source << " " << o << P->Err;
      EXPECT_EQ(o.Value, cases[i].value) << cases[i].source;
    }
  }
};

// Local code n is written as -(n + 1); the shift by one keeps local code 0 apart from 0 for no
// error.
const int kWrongMatrix = -3, kWrongVector = -4, kOrientation = -5;

// The argument must be the array itself: with a pointer, sizeof would give a wrong row count.
#define CHECK_TABLE(t) Check(t, sizeof t / sizeof t[0])

// Script shorthands: r(...) a row vector, c(...) a column vector.
#define ROW(v) "instance MVector(<< " v " >>)->T()"
// The argument must be a string literal, because the pieces are joined by literal concatenation.
#define COL(v) "instance MVector(<< " v " >>)"

// T() leaves its operand as it was, so v is still a column after w = v->T(). A negative length
// reports an error and still answers an empty column.
TEST_F(LinalgVectorTest, ConstructionAndOrientation) {
  const Case cases[] = {
      {"return instance MVector(3);", "col[0.0 0.0 0.0]", 0},
      {"return instance MVector(instance MVector(2)->T());", "row[0.0 0.0]", 0},
      {"return instance MVector(<< 1, 2.5, double(0.5) >>);", "col[1 f2.5 0.5]", 0},
      {"return " COL("1, 2") "->T()->T();", "col[1 2]", 0},
      {"return " COL("1, 2") "->Conjugate();", "row[1 2]", 0},
      {"new v = " COL("1, 2") "; new w = v->T(); return v;", "col[1 2]", 0},
      {"new v = " COL("1, 2") "; v->Set(4); return v;", "col[4 4]", 0},
      {"return instance MVector(-1);", "col[]", kWrongVector},
  };
  CHECK_TABLE(cases);
}

// A length mismatch in += must leave the left operand unchanged. Subtracting the float 0.5 turns
// int elements into floats.
TEST_F(LinalgVectorTest, ElementWiseOperators) {
  const Case cases[] = {
      {"new v = " COL("1, 2") "; new w = v + 1; return << v, w >>;", "<col[1 2] col[2 3]>", 0},
      {"new v = " COL("1, 2") "; v += " COL("1, 2, 3") "; return v;", "col[1 2]", kWrongVector},
      // orientations are not compared
      {"return " ROW("1, 2") " + " COL("10, 20") ";", "row[11 22]", 0},
      {"new v = " COL("1, 2") "; v -= 0.5; return v;", "col[f0.5 f1.5]", 0},
      {"new v = " COL("6, 5") "; return << v & 3, v | 3, v ^ 3 >>;", "<col[2 1] col[7 7] col[5 6]>", 0},
  };
  CHECK_TABLE(cases);
}

// Orientation picks the product: row by column gives a number (1*4 + 2*5 + 3*6 = 32), column by
// row a Matrix. A failed * answers empty, whereas a failed *= keeps the old vector; a successful
// one may change the variable's type, as when a becomes the int 11.
TEST_F(LinalgVectorTest, Products) {
  const Case cases[] = {
      {"return " ROW("1, 2, 3") " * " COL("4, 5, 6") ";", "32", 0},
      {"return (" COL("1, 2, 3") " * " ROW("4, 5, 6") ");", "M[4 5 6|8 10 12|12 15 18]", 0},
      {"return " COL("1, 2") " * " COL("4, 5") ";", "empty", kOrientation},
      {"return " ROW("1, 2") " * " COL("4, 5, 6") ";", "empty", kWrongVector},
      {"return " ROW("1, 1") " * instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>);", "row[5 7 9]", 0},
      {"return " COL("1, 1") " * instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>);", "empty", kOrientation},
      {"return " ROW("1, 1, 1") " * instance Matrix(<< << 1, 2, 3 >>, << 4, 5, 6 >> >>);", "empty", kWrongMatrix},
      {"new a = " COL("1, 2") "; a *= " COL("3, 4") "; return a;", "col[1 2]", kOrientation},
      {"new a = " ROW("1, 2") "; a *= " COL("3, 4") "; return a;", "11", 0},
      {"new a = " ROW("1, 1") "; a *= instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); return a;", "row[4 6]", 0},
      {"new a = " COL("1, 1") "; a *= instance Matrix(<< << 1, 2 >>, << 3, 4 >> >>); return a;", "col[1 1]",
       kOrientation},
      {"new a = " COL("1, 2") "; a *= 3; return a;", "col[3 6]", 0},
      {"new a = " COL("1, 2") "; return << a * 2.5, a >>;", "<col[f2.5 f5] col[1 2]>", 0},
      {"return " COL("1, 2") "->ScalarMul(" COL("3, 4") ");", "11", 0},
      {"return " COL("1, 2") "->ScalarMul(" COL("3") ");", "empty", kWrongVector},
  };
  CHECK_TABLE(cases);
}

// Dividing by a scalar turns ints into doubles (1 / 4 gives 0.25), while the exact quotients of
// DivByItem stay ints (6 / 2 gives 3). A zero divisor is refused before any element changes.
TEST_F(LinalgVectorTest, Scaling) {
  const Case cases[] = {
      {"new v = " COL("1, 3") "; v /= 0; return v;", "col[1 3]", ERR_DIVIDE_BY_ZERO},
      {"return " COL("1, 3") " / 2;", "col[0.5 1.5]", 0},
      {"new v = " COL("1, 3") "; v /= 4; return v;", "col[0.25 0.75]", 0},
      {"return " COL("1, 3") " / 0.0;", "empty", ERR_DIVIDE_BY_ZERO},
      {"new v = " COL("6, 8") "; v->DivByItem(<< 2, 4 >>); return v;", "col[3 2]", 0},
      {"new v = " COL("6, 8") "; v->MulByItem(<< 2, 4 >>); return v;", "col[12 32]", 0},
      {"new v = " COL("6, 8") "; v->MulByItem(<< 2 >>); return v;", "col[6 8]", kWrongVector},
      // The division by zero ends the operation although the handler took
      // it: the elements after it stay as they were.
      {"new v = " COL("6, 8") "; v->DivByItem(<< 0, 4 >>); return v;", "col[6 8]", ERR_DIVIDE_BY_ZERO},
  };
  CHECK_TABLE(cases);
}

// Ties go to the lowest index, and an empty vector answers index 0. Bind clamps in place and
// answers whether anything changed: 5 becomes 1 and -5 becomes 0 within 0..1, hence TRUE.
TEST_F(LinalgVectorTest, ExtremesAndBind) {
  const Case cases[] = {
      {"return " COL("3, 9, 9") "->MaxIndex();", "1", 0},
      {"return " COL("2, 1, 1") "->MinIndex();", "1", 0},
      {"return " COL("2, 7.5, 1") "->Max();", "f7.5", 0},
      {"return " COL("2, 7.5, 1") "->Min();", "1", 0},
      {"return instance MVector(0)->MaxIndex();", "0", 0},
      {"new v = " COL("5, -5, 0") "; new b = v->Bind(<< << 0, 1 >>, << 0, 1 >>, << 0, 1 >> >>); return << b, v >>;",
       "<TRUE col[1 0 0]>", 0},
      {"new v = " COL("1, 0, 0") "; return v->Bind(<< << 0, 1 >>, << 0, 1 >>, << 0, 1 >> >>);", "FALSE", 0},
      // bounds shorter than the vector: error 8, no element read outside
      {"new v = " COL("5, 5") "; return << v->Bind(<< << 0, 1 >> >>), v >>;", "<TRUE col[1 1]>", ERR_OUT_OF_VECTOR},
  };
  CHECK_TABLE(cases);
}

// Norm answers a double even for ints, sqrt(9 + 16) = 5.0, while Norm2 keeps the element type: 25
// as int, 0.25 + 1 = f1.25 as float. Empty vectors give zero without an error.
TEST_F(LinalgVectorTest, Norms) {
  const Case cases[] = {
      {"return " COL("3, 4") "->Norm();", "5.0", 0},
      {"return " COL("3, 4") "->Norm2();", "25", 0},
      {"return " COL("0.5, 1") "->Norm2();", "f1.25", 0},
      {"return instance MVector(0)->Norm();", "0.0", 0},
      {"return instance MVector(0)->Norm2();", "0", 0},
  };
  CHECK_TABLE(cases);
}

}  // namespace
