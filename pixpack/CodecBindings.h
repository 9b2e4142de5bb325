// The binding table of pixpack: its eight functions on the system object,
// in the order the loader is given them.
#pragma once

#include "ZelkBind.h"

namespace pixpack {

// Eight records and the null record.
const CFuncDef* CodecBindings();

}  // namespace pixpack
