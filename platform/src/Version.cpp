// The reported system version: a process-wide choice among the older
// family and two versions of the newer one, 5.1 unless a test switched it.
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
constexpr ReportedVersion kNewerFamily = {5, 1, 2600, VER_PLATFORM_WIN32_NT};
constexpr ReportedVersion kNewerFamilyFour = {4, 0, 1381, VER_PLATFORM_WIN32_NT};

// ZkSetVersionPlatform stores positions 0 and 1 directly, and g_version starts at 0, so 5.1 must
// stay first and the older family second. ZkSetReportedVersion walks exactly three entries, so its
// bound must change with this array.
const ReportedVersion* const kVersions[] = {&kNewerFamily, &kOlderFamily, &kNewerFamilyFour};
std::atomic<int> g_version{0};

const ReportedVersion& Current() { return *kVersions[g_version.load()]; }

}  // namespace

extern "C" BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The caller sets dwOSVersionInfoSize beforehand. A larger structure passes too, but only the
  // fields of OSVERSIONINFOA are written.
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
  // The top bit marks the non-NT family. 5.1 build 2600 packs to 0x0A280105, while 4.10 build 2222
  // gives 0x88AE0A04.
  if (v.platform != VER_PLATFORM_WIN32_NT) high |= 0x8000u;
  return v.major | (v.minor << 8) | (high << 16);
}

extern "C" BOOL ZkSetVersionPlatform(DWORD platformId) {
  if (platformId != VER_PLATFORM_WIN32_WINDOWS && platformId != VER_PLATFORM_WIN32_NT) return FALSE;
  g_version.store(platformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0);
  return TRUE;
}

extern "C" BOOL ZkSetReportedVersion(DWORD platformId, DWORD majorVersion) {
  // Two entries share the NT platform, so the major version has to match as well. Without a match
  // the earlier choice stays.
  for (int i = 0; i < 3; ++i)
    if (kVersions[i]->platform == platformId && kVersions[i]->major == majorVersion) {
      g_version.store(i);
      return TRUE;
    }
  return FALSE;
}
