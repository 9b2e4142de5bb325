// What every handler of the matrix extension shares.
//
// A Matrix keeps no native state: its rows are the script object's own
// element vector, row i a Vector value whose element j is the matrix element
// (i, j), any language value. The row count is the dimension of that vector
// and the column count is read from row 0 alone, so a matrix is only known
// to be rectangular after CheckMatrix; every handler that walks elements by
// raw pointer does so on a MatrixShape that CheckMatrix has filled and that
// it reads again before each row (an element operator of a script class can
// run script code that resizes the matrix under the loop). An MVector is the
// same with one level less: its elements are the object's element vector,
// and its declared field IsColumn says whether it stands (1) or lies (0).
//
// Arithmetic on elements is the core's: the operator set of ZelkOps.h, so
// every element keeps the type the core's operators give it.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

// The local error codes of the module's table.
enum : int {
  MATRIX_CORRUPTED = 0,
  NON_SQUARE_MATRIX = 1,
  WRONG_MATRIX_DIMENSION = 2,
  WRONG_MVECTOR_DIMENSION = 3,
  WRONG_MVECTOR_OP = 4,
};

// The module's instance handle, the key of its error base.
HMODULE MatrixModule();

// Reports a local code under the module's error base; silent while the run
// time answers the base 0xFFFF, or 0 (no table registered for the module).
void MatrixError(int code);

// ---- values seen as vectors

// Whether the value is a Vector or an object (instance, pointer, reference)
// that carries an element vector.
inline bool IsVectorLike(const Variable& v) { return v.IsVector() != 0; }

// The element array and its length; a value that is not vector-like, or
// carries no array, has length 0 and a null array, so that the pair can
// always be walked without leaving the array.
struct Elements {
  Variable* At = nullptr;
  int32_t Count = 0;
};
Elements ElementsOf(const Variable& v);

// Element i of a vector-like value through the core's element access
// (error 8 and the sink element out of range, error 77 and the value itself
// for a value that is not vector-like).
Variable& ElementAt(Variable& v, int32_t i);

// ---- matrices

// A well-formed matrix: R rows, each with C elements.
struct MatrixShape {
  int32_t R = 0;
  int32_t C = 0;
};

// The shape check: true for a well-formed matrix (the shape filled in);
// otherwise MATRIX_CORRUPTED (not vector-like, or rows of different
// lengths) or WRONG_MATRIX_DIMENSION (no rows) is reported.
bool CheckMatrix(const Variable& m, MatrixShape* shape = nullptr);

// Whether m has exactly R rows of C elements (no report).
bool HasShape(const Variable& m, int32_t R, int32_t C);

// Row i of a matrix as its element array, when the matrix still has that row
// with at least `columns` elements; null otherwise.
Variable* RowOf(const Variable& m, int32_t i, int32_t columns);

// The class test: the value's class is, or inherits from, Matrix (MVector).
// Numbers are never either.
bool IsMatrix(const Variable& v);
bool IsMVector(const Variable& v);
uint16_t MatrixClassID();
uint16_t MVectorClassID();

// ---- handler conventions

// The processor a handler was called on; the calling thread's when the
// handler was called without one.
Processor* HandlerProcessor(void* context);

// The object of a method: the last argument register's value, and that
// value followed through a pointer or reference to the instance's variable.
Variable& ObjectValue(VarRegister* args, int count);
Variable& Followed(Variable& v);

// The variable a result register stands for, followed to its target when it
// holds a pointer or a reference.
Variable& ResultTarget(VarRegister& result);

// The result register refers to the object's variable.
void ReturnObject(VarRegister& result, Variable& object);

// Makes `target` a new Matrix of R x C elements 0.0 (or an MVector of n) by
// the class's sizing constructor; false when the made value does not have
// that shape (an error is pending then, or the class was redefined).
bool MakeMatrix(Processor* processor, Variable& target, int32_t R, int32_t C);
bool MakeMVector(Processor* processor, Variable& target, int32_t n);

// The IsColumn field of an MVector (0 for a value without it), and setting it.
int32_t IsColumnOf(Variable& v);
void SetIsColumn(Variable& v, int32_t value);

// ---- the long loops

// The stop check: an error was reported since the mark (also one that a
// script handler took), or the break word of the processor (the calling
// thread's when null) is set.
bool Stopped(Processor* processor, const ErrorMark& mark);
// The engine's idle call, when its idle switch is on.
void IdleHook(Processor* processor);

// ---- element comparison of the extreme searches

// Whether a maximum (minimum) search takes the candidate over the current
// value: the same number types directly (float and double: the maximum side
// unless current >= candidate, the minimum side only when current >
// candidate), other pairs by the core's comparison, an empty value lower
// than every other.
bool TakesAsGreater(const Variable& current, const Variable& candidate);
bool TakesAsSmaller(const Variable& current, const Variable& candidate);

// Exchanges two values in place, their owner pointers repaired.
void SwapValues(Variable& a, Variable& b);

// A plain number: char, int, float or double.
inline bool IsPlainNumber(const Variable& v) { return IsNumberType(v.GetType()); }
