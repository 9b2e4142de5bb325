#include "pwFixed3.h"

// The exported instances; the templates serve no other element type.
template class pwTVec3<double>;
template class pwTMatrix3x3<double>;
