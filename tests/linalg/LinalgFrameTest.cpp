// The matrix extension's frame: its numbered exports as the loader sees
// them, the binding and error tables, the reporter and its silent base, the
// shape check and the class test.
#include <set>

#include "LinalgTestSupport.h"

namespace {

using namespace linalgtest;

#pragma pack(push, 1)
struct ErrorRecord {
  uint16_t Code;
  const char* Text;
  const char* Name;
};
#pragma pack(pop)
static_assert(sizeof(ErrorRecord) == 10, "the loader reads 10-byte records");

typedef char* (*VersionText)(char*, int);
typedef const ErrorRecord* (*ErrorTable)();

const char kText[] = "ZELK Support DLL v3.7 |ZELK version:4.62.12";

TEST(LinalgExports, IdentificationTextIsCopiedAsStrncpyDoes) {
  ASSERT_NE(Library(), HMODULE(0));
  ASSERT_EQ(strlen(kText), 43u);
  // No terminator at 10.
  exttest::ExpectBoundedCopies(Ordinal<VersionText>(2), kText, {{10, 10, 0}, {43, 43, 0}, {44, 43, 1}, {48, 43, 5}});
}

TEST(LinalgExports, ErrorTableInOrderWithExactTexts) {
  const ErrorRecord* table = Ordinal<ErrorTable>(4)();
  const struct {
    uint16_t code;
    const char* text;
    const char* name;
  } expected[] = {
      {0, "Matrix is't orthogonal", "MATRIX_CORRUPTED"},
      {1, "Must be square matrix here", "NON_SQUARE_MATRIX"},
      {2, "Wrong dimensions of matrix ", "WRONG_MATRIX_DIMENSION"},
      {3, "Wrong dimensions of MVector", "WRONG_MVECTOR_DIMENSION"},
      {4, "Wrong Vector Orientation", "WRONG_MVECTOR_OP"},
  };
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(table[i].Code, expected[i].code) << i;
    EXPECT_STREQ(table[i].Text, expected[i].text) << i;
    EXPECT_STREQ(table[i].Name, expected[i].name) << i;
  }
  EXPECT_EQ(strlen(table[2].Text), 27u);  // the trailing blank
  EXPECT_EQ(table[5].Text, nullptr);
}

TEST(LinalgExports, BindingTableHolds79RecordsIn74Handlers) {
  const CFuncDef* table = Table();
  std::vector<std::string> signatures;
  std::set<ZelkHandler> handlers;
  for (const CFuncDef* at = table; at->Handler || at->Signature; ++at) {
    ASSERT_NE(at->Handler, nullptr) << signatures.size();
    ASSERT_NE(at->Signature, nullptr) << signatures.size();
    signatures.push_back(at->Signature);
    handlers.insert(at->Handler);
  }
  ASSERT_EQ(signatures.size(), 79u);
  EXPECT_EQ(handlers.size(), 74u);
  for (size_t i = 0; i < 79; ++i)
    EXPECT_EQ(signatures[i].compare(0, i < 48 ? 8 : 9, i < 48 ? "Matrix::" : "MVector::"), 0) << signatures[i];
  const struct {
    int first, second;  // record numbers, from 1, that share a handler
  } shared[] = {{2, 3}, {6, 7}, {42, 43}, {46, 48}, {74, 75}};
  for (const auto& s : shared) EXPECT_EQ(table[s.first - 1].Handler, table[s.second - 1].Handler) << s.first;
  const struct {
    int number;
    const char* signature;
  } spots[] = {{1, "Matrix::Matrix(number, number)"},   {5, "Matrix::Set( refer any )"},
               {34, "Matrix::SetColumn(refer any, int)"}, {45, "Matrix::SolveSystem(refer object MVector)"},
               {48, "Matrix::HouseholderDecomposToQR(void)"}, {49, "MVector::MVector(number)"},
               {59, "MVector::/=(number)"},               {79, "MVector::Norm2(void)"}};
  for (const auto& s : spots) EXPECT_EQ(signatures[s.number - 1], s.signature);
  EXPECT_EQ(Table(), table);  // the same table on every call
}

// A processor that answers a chosen error base for every module.
class BaseProcessor : public ScriptProcessor {
 public:
  explicit BaseProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  uint16_t GetErrorOffset(HMODULE) override { return Base; }
  uint16_t Base = 500;
};

class LinalgReporterTest : public ProcessorFixture<BaseProcessor> {
 protected:
  // The error code pending after Norm2's shape check on the value.
  uint16_t CheckCode(const char* source) {
    VarRegister made;
    EXPECT_EQ(P->RunFunction(made, source, nullptr, 0), 0) << P->Err;
    P->ClearErrorStatus();
    VarRegister result;
    Handler("Matrix::Norm2(void)")(result, &made, 1, static_cast<Engine*>(P));
    uint16_t code = Error();
    Answer = Describe(result.GetVar());
    result.Clear();
    made.Clear();
    P->ClearErrorStatus();
    return code;
  }
  std::string Answer;
};

// The shape check on values that are not Matrix objects: rows of different
// lengths and values that are no vectors are MATRIX_CORRUPTED (local 0),
// no rows at all WRONG_MATRIX_DIMENSION (2), a Vector of numbers passes
// (each number a row without columns).
TEST_F(LinalgReporterTest, CheckMatrixTable) {
  const struct {
    const char* value;
    uint16_t code;
    const char* answer;
  } cases[] = {
      {"return << << 1, 2 >>, << 3, 4, 5 >> >>;", 500, "empty"},
      {"new v = << 1 >>; v->SetLen(0); return v;", 502, "empty"},
      {"return << 1, 2, 3 >>;", 0, "0.0"},
      {"return \"text\";", 500, "empty"},
      {"return 7;", 500, "empty"},
      {"return << << 1, 2 >>, << 3, 4 >> >>;", 0, "30.0"},
      {"return << << 1, 2 >>, 5 >>;", 500, "empty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckCode(c.value), c.code) << c.value;
    EXPECT_EQ(Answer, c.answer) << c.value;
  }
}

TEST_F(LinalgReporterTest, ReporterIsSilentAtBaseFFFFAndWithoutBase) {
  P->Base = 0xFFFF;
  EXPECT_EQ(CheckCode("return << << 1, 2 >>, << 3 >> >>;"), 0);
  EXPECT_EQ(CheckCode("new v = << 1 >>; v->SetLen(0); return v;"), 0);
  // Without a registered table the base is 0: base + code would name a core
  // error (NON_SQUARE_MATRIX as out of memory), so nothing is reported.
  P->Base = 0;
  EXPECT_EQ(CheckCode("return << << 1, 2 >>, << 3 >> >>;"), 0);
  EXPECT_EQ(CheckCode("new v = << 1 >>; v->SetLen(0); return v;"), 0);
  P->Base = 700;
  EXPECT_EQ(CheckCode("return << << 1, 2 >>, << 3 >> >>;"), 700);
}

class LinalgFrameTest : public LinalgFixture {};

TEST_F(LinalgFrameTest, ScriptsSeeTheErrorsUnderTheirNames) {
  EXPECT_EQ(Eval("return ERR_NON_SQUARE_MATRIX - ERR_MATRIX_CORRUPTED;"), 1);
  EXPECT_EQ(Eval("return ERR_WRONG_MVECTOR_OP - ERR_MATRIX_CORRUPTED;"), 4);
  EXPECT_EQ(Eval("return ERR_WRONG_MVECTOR_DIMENSION - ERR_WRONG_MATRIX_DIMENSION;"), 1);
}

// A Matrix with no rows has no element array; a Matrix of empty rows is
// well formed with no columns.
TEST_F(LinalgFrameTest, MatricesWithoutRowsFailTheShapeCheck) {
  EXPECT_EQ(Do("return instance Matrix(0, 0)->Norm2();").Error, WrongMatrix());
  EXPECT_EQ(Do("return instance Matrix(0, 3)->Transpose();").Error, WrongMatrix());
  EXPECT_EQ(Do("return instance Matrix(2, 0)->Norm2();").Value, "0.0");
}

// Numbers are never taken for a Matrix or an MVector, an object of a class
// derived from Matrix is one.
TEST_F(LinalgFrameTest, ClassTest) {
  ASSERT_EQ(Run("class Derived : Matrix {};"), 0) << P->Err;
  const struct {
    const char* source;
    const char* value;
  } cases[] = {
      // m * 2: a number operand multiplies every element.
      {"return instance Matrix(<< << 1, 2 >> >>) * 2;", "M[2 4]"},
      {"return instance Matrix(<< << 1, 2 >> >>) * 2.5;", "M[f2.5 f5]"},
      {"return instance Matrix(<< << 1, 2 >> >>) * double(2.5);", "M[2.5 5.0]"},
      // the derived object is multiplied as a matrix
      {"new d = instance Derived(); d->SetDim(1, 2); d->Set(3); return instance Matrix(<< << 1 >> >>) * d;", "M[3.0 3.0]"},
      {"new d = instance Derived(); d->SetDim(2, 1); d->Set(1); return instance Matrix(<< << 1, 2 >> >>) * d;", "M[3.0]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Do(c.source).Value, c.value) << c.source;
}

}  // namespace
