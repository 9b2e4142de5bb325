// The native handlers of Matrix and MVector, in the order of the module's
// binding table, and the routines that several handler files share.
#pragma once

#include "MatrixFrame.h"

#define MATRIX_HANDLER(name) void name(VarRegister& result, VarRegister* args, int count, void* context)

// ---- Matrix: construction, access, element-wise operators (MATR_OP)
MATRIX_HANDLER(MatrixSized);
MATRIX_HANDLER(MatrixCopied);
MATRIX_HANDLER(MatrixFromVector);
MATRIX_HANDLER(MatrixSet);
MATRIX_HANDLER(MatrixSetDiagonal);
MATRIX_HANDLER(MatrixSwapRow);
MATRIX_HANDLER(MatrixSwapColumn);
MATRIX_HANDLER(MatrixX);
MATRIX_HANDLER(MatrixY);
MATRIX_HANDLER(MatrixSetDim);
MATRIX_HANDLER(MatrixMax);
MATRIX_HANDLER(MatrixMin);
MATRIX_HANDLER(MatrixMaxItemIndex);
MATRIX_HANDLER(MatrixMinItemIndex);
MATRIX_HANDLER(MatrixAddAs);
MATRIX_HANDLER(MatrixAdd);
MATRIX_HANDLER(MatrixSubAsOp);
MATRIX_HANDLER(MatrixSub);
MATRIX_HANDLER(MatrixAndAs);
MATRIX_HANDLER(MatrixAnd);
MATRIX_HANDLER(MatrixOrAs);
MATRIX_HANDLER(MatrixOr);
MATRIX_HANDLER(MatrixXorAs);
MATRIX_HANDLER(MatrixXor);
MATRIX_HANDLER(MatrixGetMinor);
MATRIX_HANDLER(MatrixGetSubMatrix);
MATRIX_HANDLER(MatrixSetSubMatrix);
MATRIX_HANDLER(MatrixGetColumn);
MATRIX_HANDLER(MatrixSetColumnVector);
MATRIX_HANDLER(MatrixSetColumnValue);
MATRIX_HANDLER(MatrixGetRow);
MATRIX_HANDLER(MatrixSetRow);
MATRIX_HANDLER(MatrixTranspose);
MATRIX_HANDLER(MatrixConjugateHandler);

// ---- Matrix: products (MATR_MUL)
MATRIX_HANDLER(MatrixMulAs);
MATRIX_HANDLER(MatrixMulOp);

// ---- Matrix: determinant, inverse, systems (MATR_SOLVE)
MATRIX_HANDLER(MatrixDet);
MATRIX_HANDLER(MatrixInverse);
MATRIX_HANDLER(MatrixSolveSystem);

// ---- Matrix: norms and QR (MATR_QR)
MATRIX_HANDLER(MatrixNorm2Handler);
MATRIX_HANDLER(MatrixColumnNorm2Handler);
MATRIX_HANDLER(MatrixRowNorm2Handler);
MATRIX_HANDLER(MatrixHouseholder);
MATRIX_HANDLER(MatrixGramSchmidt);

// ---- MVector (MVECT_OP)
MATRIX_HANDLER(MVectorSized);
MATRIX_HANDLER(MVectorCopied);
MATRIX_HANDLER(MVectorFromVector);
MATRIX_HANDLER(MVectorSet);
MATRIX_HANDLER(MVectorAddAs);
MATRIX_HANDLER(MVectorAdd);
MATRIX_HANDLER(MVectorSubAs);
MATRIX_HANDLER(MVectorSub);
MATRIX_HANDLER(MVectorMulAs);
MATRIX_HANDLER(MVectorMul);
MATRIX_HANDLER(MVectorDivAs);
MATRIX_HANDLER(MVectorDiv);
MATRIX_HANDLER(MVectorAndAs);
MATRIX_HANDLER(MVectorAnd);
MATRIX_HANDLER(MVectorOrAs);
MATRIX_HANDLER(MVectorOr);
MATRIX_HANDLER(MVectorXorAs);
MATRIX_HANDLER(MVectorXor);
MATRIX_HANDLER(MVectorMax);
MATRIX_HANDLER(MVectorMin);
MATRIX_HANDLER(MVectorMaxIndex);
MATRIX_HANDLER(MVectorMinIndex);
MATRIX_HANDLER(MVectorBind);
MATRIX_HANDLER(MVectorDivByItem);
MATRIX_HANDLER(MVectorMulByItem);
MATRIX_HANDLER(MVectorTranspose);
MATRIX_HANDLER(MVectorConjugate);
MATRIX_HANDLER(MVectorScalarMul);
MATRIX_HANDLER(MVectorNorm);
MATRIX_HANDLER(MVectorNorm2);

// ---- shared routines

// A new Matrix of the elements (r1..r2, c1..c2) of m into target; error 8
// unless 0 <= r1 <= r2 < R and 0 <= c1 <= c2 < C.
void MakeSubMatrix(Processor* processor, Variable& target, Variable& m, int32_t r1, int32_t r2, int32_t c1,
                   int32_t c2);
// Elements (r + i, c + j) of m become those of s; error 8 unless s fits.
void PutSubMatrix(Variable& m, Variable& s, int32_t r, int32_t c);
// Assigns value along diagonal k (k > 0 below the main one, k < 0 above).
void FillDiagonal(Variable& m, int32_t k, const Variable& value);
// The conjugate transpose of m into target.
void MatrixConjugate(Processor* processor, Variable& target, Variable& m);
// m -= v element by element (v a Matrix of the same shape, or one value).
void MatrixSubAs(Variable& m, const Variable& v);
// A x B into target: the double fast path when both hold plain numbers.
void MatrixMul(Variable& target, Variable& a, Variable& b, Processor* processor);
// The double fast path alone (false when it could not allocate its tables).
bool MulNumberMatrices(Variable& target, Variable& a, Variable& b, Processor* processor);
// Whether m is a Matrix whose first C elements of every row are plain
// numbers.
bool IsNumberMatrix(const Variable& m);
// A x v into target, v a column MVector.
void MatrixMulVector(Variable& target, Variable& a, Variable& v, Processor* processor);
// Every element of m multiplied in place by x.
void MatrixMulNumbAs(Variable& m, const Variable& x);
// The sum of the squared moduli of the elements, as a double.
double MatrixNorm2(const Variable& m);
// |x|^2 as a double: Module(Conjugate(x) * x).
double SquaredModulus(const Variable& x);
