// The version of the system the layer stands in for. Programs written for
// both families of the old system ask GetVersionExA which one they run on
// and take another path on the older family (platform identifier 1); the
// layer reports the newer family by default, and a test switch makes it
// report the other one, or the newer family's version 4, so that those
// paths can be run here too.
#ifndef ZELK_PLATFORM_WINVERSION_H
#define ZELK_PLATFORM_WINVERSION_H

#include "platform/wintypes.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;  // set by the caller to the structure's size
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;         // one of the VER_PLATFORM_ values
  CHAR szCSDVersion[128];     // service-pack text, empty here
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

extern "C" {

// Fills the structure; FALSE with ERROR_INSUFFICIENT_BUFFER when its size
// field is smaller than OSVERSIONINFOA, ERROR_INVALID_PARAMETER for null.
BOOL GetVersionExA(LPOSVERSIONINFOA info);
// The packed form: major version in the low byte, minor in the next, the
// build in the high word, whose top bit is set on the older family.
DWORD GetVersion(void);

// Test switch: which family the layer reports from now on. 1 reports
// version 4.10 build 2222 of the older family, 2 (the default) version
// 5.1 build 2600 of the newer one. FALSE for any other value.
BOOL ZkSetVersionPlatform(DWORD platformId);
// The same with the major version: (1, 4) the older family, (2, 5) the
// default, (2, 4) version 4.0 build 1381 of the newer family. FALSE for
// any other pair.
BOOL ZkSetReportedVersion(DWORD platformId, DWORD majorVersion);

}  // extern "C"

#endif
