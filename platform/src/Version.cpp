// The reported system version: a process-wide choice between the two
// families, the newer one unless a test switched it.
#include <windows.h>

#include <atomic>
#include <string.h>

#include "LastError.h"

namespace {

struct ReportedVersion {
  DWORD major;
  DWORD minor;
  DWORD build;
  DWORD platform;
};

constexpr ReportedVersion kOlderFamily = {4, 10, 2222, VER_PLATFORM_WIN32_WINDOWS};
constexpr ReportedVersion kNewerFamily = {5, 0, 2195, VER_PLATFORM_WIN32_NT};

std::atomic<DWORD> g_platform{VER_PLATFORM_WIN32_NT};

const ReportedVersion& Current() {
  return g_platform.load() == VER_PLATFORM_WIN32_WINDOWS ? kOlderFamily : kNewerFamily;
}

}  // namespace

extern "C" BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) return zk::Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  const ReportedVersion& v = Current();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platform;
  memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

extern "C" DWORD GetVersion(void) {
  const ReportedVersion& v = Current();
  DWORD high = v.build & 0x7FFFu;
  if (v.platform != VER_PLATFORM_WIN32_NT) high |= 0x8000u;
  return v.major | (v.minor << 8) | (high << 16);
}

extern "C" BOOL ZkSetVersionPlatform(DWORD platformId) {
  if (platformId != VER_PLATFORM_WIN32_WINDOWS && platformId != VER_PLATFORM_WIN32_NT) return FALSE;
  g_platform.store(platformId);
  return TRUE;
}
