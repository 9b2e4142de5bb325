// The readers that turn a script's vectors into the flat float lists the
// primitives draw from: three floats per point (x, y, z) or per colour
// (red, green, blue).
//
// A point vector is either flat numbers x0, y0, z0, x1, ... (its first
// element a number; one or two trailing numbers are ignored) or one point
// per element: a Vector value gives its elements 0 to 2, any other element
// its members x, y and z. A colour vector is read against the number of
// points it must match: numbers as many as the points are packed 0x00bbggrr
// colours, other numbers flat triples taken as they are, and otherwise one
// colour per element (elements 0 to 2 of a Vector, or the members Red,
// Green and Blue). Nothing is clamped. Both read element 0 first to decide
// the form, so an empty vector reports error 8 through the element access
// and gives an empty list; an element or member that cannot be read records
// the run time's error and counts 0.
#pragma once

#include <stdint.h>

#include <vector>

#include "Variable.h"

namespace render3d {

struct FloatTriples {
  std::vector<float> Values;  // 3 * Count floats
  int32_t Count = 0;          // points or colours
  const float* At(int32_t i) const { return Values.data() + static_cast<size_t>(i) * 3; }
};

// The element count of a vector-like value (a Vector, or an instance with a
// vector part), after following pointers and references; 0 for any other
// value.
int32_t VectorCount(Variable& value);

// The value a pointer or reference argument leads to; the value itself
// otherwise.
Variable& FollowedValue(Variable& value);

FloatTriples ReadPoints(Variable& vector);
FloatTriples ReadColours(Variable& vector, int32_t pointsToMatch);

// The elements of a vector of numbers as floats (each through the number
// conversion); `count` is the element count to read.
std::vector<float> ReadNumbers(Variable& vector, int32_t count);

}  // namespace render3d
