// The instances of pwArray<T> that numerix compiles once; the one for
// unsigned int serves the median of unsigned N-dimensional arrays inside the
// library and is not part of its interface.
#include "pwArray.h"

template class pwArray<char>;
template class pwArray<unsigned char>;
template class pwArray<short>;
template class pwArray<unsigned short>;
template class pwArray<int>;
template class pwArray<float>;
template class pwArray<double>;
template class pwArray<pwComplex>;
template class pwArray<pwVec2>;

template class __attribute__((visibility("hidden"))) pwArray<unsigned int>;
