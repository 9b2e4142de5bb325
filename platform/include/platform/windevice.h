// windevice.h: drive letters beyond C:, GetLogicalDrives, and the
// WM_DEVICECHANGE broadcasts for drives that come and go.
//
// C: is the root "/" and stays so. More letters come from the section
// [Drives] of zelk.ini in the Windows folder, one "D=/native/folder" line a
// letter (a value that is no absolute path is passed over, and so is C);
// every path beginning with such a letter names that folder ("D:\x\y" is
// "/native/folder/x/y"), while a letter without a line still stands for the
// root. The table is read again whenever the file changes (so a test maps
// a folder as a drive with WritePrivateProfileStringA("Drives", "D", ...)). A letter is a
// drive of GetLogicalDrives while its folder exists.
//
// The layer compares the drives with /proc/self/mountinfo once a second
// (once GetLogicalDrives has been asked) and tells every window of the
// process by WM_DEVICECHANGE: DBT_DEVICEARRIVAL for drives that appeared
// (a line added to the table, or the folder became a mount point) and
// DBT_DEVICEREMOVECOMPLETE for those that went, with a DEV_BROADCAST_VOLUME
// whose unit mask holds one bit per drive (A = bit 0). The block stays
// valid after the broadcast, so a window that answers late still reads it.
#ifndef ZELK_PLATFORM_WINDEVICE_H
#define ZELK_PLATFORM_WINDEVICE_H

#include "platform/wintypes.h"

#define WM_DEVICECHANGE 0x0219u

#define DBT_DEVICEARRIVAL 0x8000u
#define DBT_DEVICEQUERYREMOVE 0x8001u
#define DBT_DEVICEQUERYREMOVEFAILED 0x8002u
#define DBT_DEVICEREMOVEPENDING 0x8003u
#define DBT_DEVICEREMOVECOMPLETE 0x8004u

#define DBT_DEVTYP_VOLUME 0x00000002u
#define DBTF_MEDIA 0x0001u
#define DBTF_NET 0x0002u

// The answer that refuses a query (a removal); the layer never asks one.
#define BROADCAST_QUERY_DENY 0x424D5144

typedef struct _DEV_BROADCAST_HDR {
  DWORD dbch_size;
  DWORD dbch_devicetype;  // DBT_DEVTYP_*
  DWORD dbch_reserved;
} DEV_BROADCAST_HDR, *PDEV_BROADCAST_HDR;

typedef struct _DEV_BROADCAST_VOLUME {
  DWORD dbcv_size;
  DWORD dbcv_devicetype;  // DBT_DEVTYP_VOLUME
  DWORD dbcv_reserved;
  DWORD dbcv_unitmask;  // bit n: drive 'A' + n
  WORD dbcv_flags;      // 0 here: a volume of its own, no media change, no network
} DEV_BROADCAST_VOLUME, *PDEV_BROADCAST_VOLUME;

extern "C" {

// Bit n for drive 'A' + n: C always, and each letter of [Drives] whose
// folder exists.
DWORD GetLogicalDrives(void);

// Test hooks. ZkPollDriveMounts compares once now (the first call only
// takes note) and answers whether it broadcast anything; with interval 0
// the layer polls only when asked so (the default is 1000 ms).
// ZkBroadcastDeviceChange sends one broadcast as the poll would.
BOOL ZkPollDriveMounts(void);
void ZkSetDrivePollInterval(DWORD milliseconds);
void ZkBroadcastDeviceChange(UINT event, DWORD unitMask);
}

#endif
