#include "pwArray2D.h"

// The exported instance; users of other element types compile their own.
template class pwSimpleArray2D<double>;
