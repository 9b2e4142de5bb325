// Drives: GetDriveTypeA and GetVolumeInformationA over the mounts.
//
// A root names a folder (a drive letter stands for "/", as everywhere in
// the layer); its drive is the mount that holds the folder, the one with
// the longest mount point that is a prefix of the folder's real path. Its
// kind comes from the file system and the device: tmpfs and ramfs are RAM
// disks, network file systems remote, iso9660 and udf CD-ROMs, a block
// device whose /sys/dev/block/M:m/removable (or its parent disk's) says 1
// removable, anything else fixed. The volume label is the name under which
// /dev/disk/by-label lists the mount's device (its \xHH escapes undone);
// a device without one has the empty label.
#ifndef ZELK_PLATFORM_WINDRIVE_H
#define ZELK_PLATFORM_WINDRIVE_H

#include "platform/wintypes.h"

#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001u
#define FILE_CASE_PRESERVED_NAMES 0x00000002u

extern "C" {

// DRIVE_NO_ROOT_DIR for a root that is no folder; null asks for the
// current folder's drive.
UINT GetDriveTypeA(LPCSTR lpRootPathName);

// The label, a serial number made from the device numbers, the longest
// name (255), case-sensitive flags and the file system's name. FALSE with
// ERROR_PATH_NOT_FOUND for a root that is no folder, ERROR_MORE_DATA when
// a buffer cannot hold its text and zero.
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);

// Test hook: labels are read from this folder of links instead of
// /dev/disk/by-label (null or empty: the real one again).
void ZkSetDiskLabelFolder(LPCSTR folder);

}  // extern "C"

#endif
