// The seven instances of pwArrayND<T> that numerix compiles once and exports.
#include "pwArrayND.h"

template class pwArrayND<unsigned char>;
template class pwArrayND<short>;
template class pwArrayND<unsigned short>;
template class pwArrayND<int>;
template class pwArrayND<unsigned int>;
template class pwArrayND<float>;
template class pwArrayND<double>;
