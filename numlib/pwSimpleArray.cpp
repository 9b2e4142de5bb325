// The instances of pwSimpleArray<T> that numerix compiles once, so that the
// programs and extensions linking it use them without compiling the template.
// The element types of the library's own solvers (row pointers) and of the
// median of unsigned N-dimensional arrays are compiled here as well but kept
// out of the library's interface: other programs that need them compile their
// own.
#include "pwArray.h"
#include "pwFixed3.h"
#include "pwMatrix.h"
#include "pwVector.h"

#define PW_INTERNAL __attribute__((visibility("hidden")))

template class pwSimpleArray<char>;
template class pwSimpleArray<unsigned char>;
template class pwSimpleArray<short>;
template class pwSimpleArray<unsigned short>;
template class pwSimpleArray<int>;
template class pwSimpleArray<float>;
template class pwSimpleArray<double>;
template class pwSimpleArray<pwComplex>;
template class pwSimpleArray<pwVec2>;
template class pwSimpleArray<pwMatrix<double> >;
template class pwSimpleArray<pwColumnVector<double> >;
template class pwSimpleArray<pwLineVector<double> >;

template class PW_INTERNAL pwSimpleArray<unsigned int>;
template class PW_INTERNAL pwSimpleArray<double*>;
template class PW_INTERNAL pwSimpleArray<pwComplex*>;
template class PW_INTERNAL pwSimpleArray<pwTVec3<double>*>;
