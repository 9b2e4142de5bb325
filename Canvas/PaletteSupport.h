// What the handlers of the palette classes share: colours read from a
// String of red, green, blue triplets or from a Vector of ColorRef objects,
// and a ColorRef answered with all 32 bits of a colour word.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <vector>

#include "VarRegister.h"
#include "Variable.h"

namespace drawlib {

// n colours from the String's first 3n bytes (red, green, blue each).
// False, with nothing read, when n is below 0 or above maxCount or the
// String holds fewer than 3n bytes.
bool TripletColours(Variable& text, int32_t n, int32_t maxCount, std::vector<uint32_t>& colours);

// The colours of a Vector's ColorRef objects (the number value of each
// clrf). An element that is no ColorRef (nor of a class derived from it)
// reports error 3 "index = <i>" with the source position of the palette
// handlers and answers false. A value that holds no vector is a list of no
// colours.
bool VectorColours(Variable& list, std::vector<COLORREF>& colours);

// A new ColorRef in the result whose clrf is the whole word.
void WholeColorToResult(VarRegister& result, uint32_t word, void* context);

}  // namespace drawlib
