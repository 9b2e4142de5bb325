// Conversion between script values and VARIANTs / SAFEARRAYs.
//
// Plain types map one to one (int with the 16- and 32-bit integer types,
// float, double, boolean with VT_BOOL true only for -1, char with VT_UI1,
// String/WString with VT_BSTR); dispatch pointers become script objects of
// their declared COM class (or pictures and fonts as drawing objects), and
// arrays become nested Vectors, one level per dimension, except that a
// one-dimensional VT_UI1 array is a String of its bytes.
//
// Ownership: what a conversion into a VARIANT makes (BSTRs, arrays,
// dispatch references) belongs to the destination, which these functions
// write without clearing first (callers pass an empty VARIANT); the
// conversions into script values never change or free their source. Write-
// back into an existing VARIANT (UpdateVARIANT) is the exception: that
// VARIANT is known to be initialised, so what it held is freed before it
// is replaced.
#pragma once

#include "Variable.h"
#include "platform/wincomauto.h"

class Processor;
class VarRegister;

// The four exports the hosts link.
extern "C" void StandartTypeVARIANT2Variable(Variable* dest, VARIANT* source, Processor* processor);
extern "C" void StandartTypeVariable2VARIANT(VARIANT* dest, Variable* source, Processor* processor);
extern "C" void CreateVarVect(SAFEARRAY* array, int dim, int dimCount, Variable* vector);
extern "C" Variable* GetVarVectElem(Variable* vector, LONG* positions, int first, int count);

void VARIANT2Variable(Variable& dest, VARIANT* source, Processor* processor, const char* prefix);
void VARIANT2VarRegister(VarRegister& reg, VARIANT* source, Processor* processor, const char* prefix);
void Variable2VARIANT(VARIANT* dest, Variable& source, Processor* processor);
int UpdateVARIANT(VARIANT* target, Variable& source, Processor* processor);
int UpdateArrayVARIANT(VARIANT* target, Variable& source, Processor* processor);
// The array's elements into the nested vector that CreateVarVect shaped:
// entry d of the index list walks dimension d + 1.
void FillVarVect(SAFEARRAY* array, LONG* indices, int dim, int dimCount, Variable& vector, VARTYPE elementType,
                 Processor* processor, const char* prefix);
// The nested vector's elements into the array; 0 when a numeric element
// got a value that is no number (0 stored there).
int FillSafeArray(SAFEARRAY* array, LONG* indices, int dim, int dimCount, Variable& vector, VARTYPE elementType,
                  Processor* processor);
double Variable2Double(Variable& value, int* error);
DWORD ColorRef2OleColor(Variable& colorRef);

// Pictures and fonts (the two exports the hosts link).
extern "C" int StdDisp2Variable(IDispatch* dispatch, Variable* dest, Processor* processor);
extern "C" IDispatch* CreateStdDisp(Variable* source, Processor* processor);
