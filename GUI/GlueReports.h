// The glue operations as the script windows report them: a pair that
// cannot be added or removed is GUI error 8 or 9, a layout that does not
// settle GUI warning 10. The layout itself reports nothing (GlueLayout.h).
#pragma once

#include "GlueLayout.h"

namespace gui {

// AddPair; GUI error 8 (CANT_ADD_GLUE_PAIR) when it answers FALSE.
bool AddGluePairReported(GlueLayout& layout, int thisId, int thatId, uint16_t relation, bool proportional);
// RemovePair; GUI error 9 (CANT_REMOVE_GLUE_PAIR) when it answers FALSE.
bool RemoveGluePairReported(GlueLayout& layout, HWND thisWindow, HWND thatWindow);
// GUI warning 10 (CANT_ADJUST_GLUE_ITEMS) when the last layout did not
// settle; answers whether it did.
bool ReportGlueState(const GlueLayout& layout);

}  // namespace gui
