// Volumes: the block devices mounted here, read from /proc/self/mountinfo.
//
// A volume is a device (major:minor other than 0:x, the anonymous file
// systems), listed once however often it is mounted, in the order of its
// first mount. Its name is "\\?\Volume{GUID}\": the GUID is the device's
// file-system UUID when /dev/disk/by-uuid gives one in GUID form, else it is
// made from the device numbers, "{MMMMMMMM-0000-0000-0000-mmmmmmmmmmmm}"
// (major, minor in hex), so the name stays the same across runs.
#ifndef ZELK_PLATFORM_WINVOLUME_H
#define ZELK_PLATFORM_WINVOLUME_H

#include "platform/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// The first volume's name; INVALID_HANDLE_VALUE and ERROR_NO_MORE_FILES when
// there is none, ERROR_FILENAME_EXCED_RANGE when the buffer is too small.
HANDLE FindFirstVolumeA(LPSTR lpszVolumeName, DWORD cchBufferLength);
// The next one; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextVolumeA(HANDLE hFindVolume, LPSTR lpszVolumeName, DWORD cchBufferLength);
BOOL FindVolumeClose(HANDLE hFindVolume);

#ifdef __cplusplus
}

#include <string>
#include <vector>

// One line of a mountinfo file; the octal escapes (\040 ...) of the paths
// and the source are undone.
struct ZkMountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string root;
  std::string mountPoint;
  std::string fsType;
  std::string source;
};

// The well-formed lines of a mountinfo text; others are passed over.
std::vector<ZkMountEntry> ZkParseMountInfo(const std::string& text);

// The mounts of the process (or of the file the hook below names).
std::vector<ZkMountEntry> ZkMountedEntries();

// Test hook: reads volumes from this file instead of /proc/self/mountinfo
// (null or empty: the real one again).
void ZkSetMountInfoPath(const char* path);
#endif

#endif
