// Layer-internal: where global memory blocks lie.
//
// Readers of outside bytes (the DIB reader) take a pointer without a length,
// as the Win32 calls do. When the pointer lies inside a global block, the
// block's end bounds what may be read; elsewhere the caller's header is all
// there is to go by.
#ifndef ZELK_PLATFORM_SRC_MEMORY_GLOBALBLOCKS_H
#define ZELK_PLATFORM_SRC_MEMORY_GLOBALBLOCKS_H

#include <cstddef>

namespace zk {

// The bytes from p to the end of the global block that holds p, or
// `otherwise` when no block holds it.
size_t GlobalBytesFrom(const void* p, size_t otherwise);

}  // namespace zk

#endif
