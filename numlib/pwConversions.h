// pwConversions: everything needed to use the members of the fixed types
// that cross into the vector and matrix templates.
//
// Those members (pwVec2 from a column vector, pwMatrix2x2 and
// pwTMatrix3x3<double> from and to pwMatrix<double>, the 3x3 determinant and
// inverse) are declared with the fixed types against forward declarations,
// since the templates include the fixed types and not the other way round.
// Building or converting needs the templates complete; this header brings
// both sides.
#pragma once

#include "pwFixed2.h"
#include "pwFixed3.h"
#include "pwMatrix.h"
#include "pwVector.h"
