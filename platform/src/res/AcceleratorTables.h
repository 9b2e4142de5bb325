// Layer-internal: accelerator tables behind HACCEL handles.
//
// A table keeps its entries as the W calls see them: character keys (those
// without FVIRTKEY) in UTF-16. A table loaded from a resource remembers the
// module and resource it came from, so that loading that resource again
// answers the same handle while the table lives, as LoadAccelerators does on
// Windows.
#ifndef ZELK_PLATFORM_SRC_RES_ACCELERATORTABLES_H
#define ZELK_PLATFORM_SRC_RES_ACCELERATORTABLES_H

#include <windows.h>

#include <vector>

namespace zk {

// The entries of a table, in table order; false for a handle that names no
// accelerator table. This is what translating a key message looks at.
bool AcceleratorTableEntries(HACCEL table, std::vector<ACCEL>& entries);

}  // namespace zk

#endif
