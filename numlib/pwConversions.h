// Conversions between the small fixed types (pwVec2, pwMatrix2x2,
// pwTMatrix3x3<double>) and the vector and matrix templates, and the
// determinant and inverse of the 3x3 matrix.
//
// The fixed types are plain records of doubles that know nothing of blocks
// and windows, and the templates are compiled with pwTVec3<double> as an
// element type, so the templates' headers include the fixed types' and not
// the other way round. Everything that needs both therefore lives here, on
// top of both. A conversion from a template reads its elements through the
// source's own steps, so any view converts, and checks only the line and
// column counts. A conversion to a template gives a matrix that owns a fresh
// block laid out line after line. The 3x3 matrix has no elimination of its
// own: its determinant and inverse are those of the general solvers, run on
// a matrix that wraps its nine elements in place without owning them.
//
// All failures are BadParameters, thrown before anything is built.
#pragma once

#include "pwExport.h"
#include "pwFixed2.h"
#include "pwFixed3.h"
#include "pwMatrix.h"
#include "pwVector.h"

// (v[0], v[1]) of a column vector of length 2; any other length throws.
PW_EXPORT pwVec2 pwToVec2(const pwColumnVector<double>& v);

// Element (i, j) = m(i, j) of a matrix of 2 lines and 2 columns, or of 3 and
// 3; any other shape throws.
PW_EXPORT pwMatrix2x2 pwToMatrix2x2(const pwMatrix<double>& m);
PW_EXPORT pwTMatrix3x3<double> pwToMatrix3x3(const pwMatrix<double>& m);

// A fresh 2x2 or 3x3 matrix, the sole holder of its block, line after line
// (TabInLine 1, TabInColumn 2 or 3).
PW_EXPORT pwMatrix<double> pwToMatrix(const pwMatrix2x2& m);
PW_EXPORT pwMatrix<double> pwToMatrix(const pwTMatrix3x3<double>& m);

// The determinant and the inverse as pwMatrix<double>::Det and Inverse give
// them for the nine elements line by line, with the same failures (a
// singular matrix has no inverse); m is not changed.
PW_EXPORT double Det(const pwTMatrix3x3<double>& m);
PW_EXPORT pwTMatrix3x3<double> Inverse(const pwTMatrix3x3<double>& m);
