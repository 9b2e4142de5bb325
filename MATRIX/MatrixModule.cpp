// The extension's numbered exports: its identification text, its error
// table, its binding table and its (empty) initialisation hook. The classes
// Matrix and MVector are declared by the library module that loads this
// extension, so the binding table runs no declaration text.
#include "MatrixHandlers.h"
#include "ZelkBind.h"
#include "ZelkExtension.h"
#include "platform/winlibrary.h"

namespace {

// Each record pairs a local code with its message and its symbolic name. MatrixError adds the
// module's error base to the code, so WRONG_MATRIX_DIMENSION is raised as base + 2.
// MATRIX_CORRUPTED is itself 0, so a zero code does not mark the end of the table; only the null
// texts set the last record apart from the first. A new code needs its value in the enum of
// MatrixFrame.h and a record here before the closing one.
const ZkErrorRecord kErrors[] = {
    {MATRIX_CORRUPTED, "Matrix is't orthogonal", "MATRIX_CORRUPTED"},
    {NON_SQUARE_MATRIX, "Must be square matrix here", "NON_SQUARE_MATRIX"},
    {WRONG_MATRIX_DIMENSION, "Wrong dimensions of matrix ", "WRONG_MATRIX_DIMENSION"},
    {WRONG_MVECTOR_DIMENSION, "Wrong dimensions of MVector", "WRONG_MVECTOR_DIMENSION"},
    {WRONG_MVECTOR_OP, "Wrong Vector Orientation", "WRONG_MVECTOR_OP"},
    {0, nullptr, nullptr},
};

// Each record ties a native handler to the script signature it serves, and the null pair closes
// the table. One handler may stand under several signatures: MatrixSetDiagonal serves the forms
// with and without the int, MatrixCopied both copy constructors, and MatrixHouseholder both
// DecomposToQR and HouseholderDecomposToQR, while T is a second name for Transpose. The reverse
// also occurs: SetColumn has one handler for a Vector and another for any value. Handlers share
// one C++ signature, so the compiler cannot notice a handler paired with the wrong text; check
// both halves when editing a record.
const CFuncDef kBindings[] = {
    // Matrix
    {MatrixSized, "Matrix::Matrix(number, number)"},
    {MatrixCopied, "Matrix::Matrix(refer object Matrix)"},
    {MatrixCopied, "Matrix::Matrix(copy)"},
    {MatrixFromVector, "Matrix::Matrix(refer object Vector)"},
    {MatrixSet, "Matrix::Set( refer any )"},
    {MatrixSetDiagonal, "Matrix::SetDiagonal(int, refer any )"},
    {MatrixSetDiagonal, "Matrix::SetDiagonal( refer any )"},
    {MatrixSwapRow, "Matrix::SwapRow(int, int)"},
    {MatrixSwapColumn, "Matrix::SwapColumn(int, int)"},
    {MatrixX, "Matrix::X(void)"},
    {MatrixY, "Matrix::Y(void)"},
    {MatrixSetDim, "Matrix::SetDim(number, number)"},
    {MatrixMax, "Matrix::Max(void)"},
    {MatrixMin, "Matrix::Min(void)"},
    {MatrixMaxItemIndex, "Matrix::MaxItemIndex(void)"},
    {MatrixMinItemIndex, "Matrix::MinItemIndex(void)"},
    {MatrixAddAs, "Matrix::+=(refer any)"},
    {MatrixAdd, "Matrix::+(refer any)"},
    {MatrixSubAsOp, "Matrix::-=(refer any)"},
    {MatrixSub, "Matrix::-(refer any)"},
    {MatrixMulAs, "Matrix::*=(refer any)"},
    {MatrixMulOp, "Matrix::*(refer any)"},
    {MatrixAndAs, "Matrix::&=(refer any)"},
    {MatrixAnd, "Matrix::&(refer any)"},
    {MatrixOrAs, "Matrix::|=(refer any)"},
    {MatrixOr, "Matrix::|(refer any)"},
    {MatrixXorAs, "Matrix::^=(refer any)"},
    {MatrixXor, "Matrix::^(refer any)"},
    {MatrixGetMinor, "Matrix::GetMinor(int, int)"},
    {MatrixGetSubMatrix, "Matrix::GetSubMatrix(int, int, int, int)"},
    {MatrixSetSubMatrix, "Matrix::SetSubMatrix(refer object Matrix, int, int)"},
    {MatrixGetColumn, "Matrix::GetColumn(int)"},
    {MatrixSetColumnVector, "Matrix::SetColumn(refer object Vector, int)"},
    {MatrixSetColumnValue, "Matrix::SetColumn(refer any, int)"},
    {MatrixNorm2Handler, "Matrix::Norm2(void)"},
    {MatrixColumnNorm2Handler, "Matrix::ColumnNorm2(int)"},
    {MatrixRowNorm2Handler, "Matrix::RowNorm2(int)"},
    {MatrixGetRow, "Matrix::GetRow(int)"},
    {MatrixSetRow, "Matrix::SetRow(refer object Vector, int)"},
    {MatrixDet, "Matrix::Det(void)"},
    {MatrixInverse, "Matrix::Inverse(void)"},
    {MatrixTranspose, "Matrix::Transpose(void)"},
    {MatrixTranspose, "Matrix::T(void)"},
    {MatrixConjugateHandler, "Matrix::Conjugate(void)"},
    {MatrixSolveSystem, "Matrix::SolveSystem(refer object MVector)"},
    {MatrixHouseholder, "Matrix::DecomposToQR(void)"},
    {MatrixGramSchmidt, "Matrix::GramSchmidtDecomposToQR(void)"},
    {MatrixHouseholder, "Matrix::HouseholderDecomposToQR(void)"},
    // MVector
    {MVectorSized, "MVector::MVector(number)"},
    {MVectorCopied, "MVector::MVector(refer object MVector)"},
    {MVectorFromVector, "MVector::MVector(refer object Vector)"},
    {MVectorSet, "MVector::Set( refer any )"},
    {MVectorAddAs, "MVector::+=(refer any)"},
    {MVectorAdd, "MVector::+(refer any)"},
    {MVectorSubAs, "MVector::-=(refer any)"},
    {MVectorSub, "MVector::-(refer any)"},
    {MVectorMulAs, "MVector::*=(refer any)"},
    {MVectorMul, "MVector::*(refer any)"},
    {MVectorDivAs, "MVector::/=(number)"},
    {MVectorDiv, "MVector::/(number)"},
    {MVectorAndAs, "MVector::&=(refer any)"},
    {MVectorAnd, "MVector::&(refer any)"},
    {MVectorOrAs, "MVector::|=(refer any)"},
    {MVectorOr, "MVector::|(refer any)"},
    {MVectorXorAs, "MVector::^=(refer any)"},
    {MVectorXor, "MVector::^(refer any)"},
    {MVectorMax, "MVector::Max(void)"},
    {MVectorMin, "MVector::Min(void)"},
    {MVectorMaxIndex, "MVector::MaxIndex(void)"},
    {MVectorMinIndex, "MVector::MinIndex(void)"},
    {MVectorBind, "MVector::Bind(refer object Vector)"},
    {MVectorDivByItem, "MVector::DivByItem(refer object Vector)"},
    {MVectorMulByItem, "MVector::MulByItem(refer object Vector)"},
    {MVectorTranspose, "MVector::Transpose(void)"},
    {MVectorTranspose, "MVector::T(void)"},
    {MVectorConjugate, "MVector::Conjugate(void)"},
    {MVectorScalarMul, "MVector::ScalarMul(refer object MVector)"},
    {MVectorNorm, "MVector::Norm(void)"},
    {MVectorNorm2, "MVector::Norm2(void)"},
    {nullptr, nullptr},
};
// The array length is taken at compile time: 48 Matrix records, 31 MVector records and the closing
// one make 80. Adding or removing a binding stops the build until this number is changed as well,
// which catches a record lost or doubled by accident.
static_assert(sizeof kBindings / sizeof kBindings[0] == 80, "79 records and the end record");

}  // namespace

// The identification text, copied as strncpy copies (a buffer of 43 bytes or
// fewer gets no terminator).
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  // The returned handle is dropped; the call is made for its side effect of storing the handle, so
  // that a later MatrixError finds it already looked up. If the lookup fails here, MatrixError
  // repeats it.
  MatrixModule();
  return ZkCopyIdentification(buffer, size);
}

// Hands out the table itself, which has static storage, so the pointer holds for as long as the
// library is loaded and must not be freed.
ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

// The processor argument is left unnamed because it plays no part: every caller gets the same
// constant table, and nothing is built or registered for a single processor here.
ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return kBindings; }

// Nothing has to be prepared per processor, since the module handle and the class ids are looked
// up when first needed.
ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
