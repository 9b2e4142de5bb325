// Resources of images of the old system ("MZ", "PE\0\0"), for the version
// calls and the shell's icons of programs.
#ifndef ZELK_PLATFORM_SHELL_IMAGERESOURCES_H
#define ZELK_PLATFORM_SHELL_IMAGERESOURCES_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace zk {

// The data of the resource of `type` and identifier `name` (0: the first
// one of the type), its first language; false for an image that is not of
// that kind, has no such resource, or whose tables run outside the bytes.
bool PeImageResource(const uint8_t* image, size_t size, uint32_t type, uint32_t name, std::vector<uint8_t>& data);

}  // namespace zk

#endif
