// Layer-internal: the folders of the drive letters (see platform/windevice.h).
#ifndef ZELK_PLATFORM_SRC_VOLUMES_DRIVELETTERS_H
#define ZELK_PLATFORM_SRC_VOLUMES_DRIVELETTERS_H

#include <array>
#include <string>

namespace zk {
// The native folder (without a closing '/', "/" for the root) that [Drives]
// gives the letter; false for C and for letters without a line, which stand
// for the root.
bool MappedDriveFolder(char letter, std::string* folder);

// The whole table, read once: index 0 for A, empty for letters without a
// line (C always).
std::array<std::string, 26> DriveFolders();

// Starts the layer's comparison of the drives with the mounts, once.
void EnsureDrivePolling();
}  // namespace zk

#endif
