/*
 * Splits a point count into index runs and asks Windows for the platform identifier that decides
 * whether splitting applies.
 */
#include "PolylineRuns.h"

#include <windows.h>

namespace drawlib {

std::vector<PolylineRun> PolylineRuns(int32_t points, uint32_t platformId) {
  std::vector<PolylineRun> runs;
  if (points <= 0) return runs;
  if (platformId != VER_PLATFORM_WIN32_WINDOWS || points <= kOlderFamilyPolylineLimit) {
    runs.push_back({0, points});
    return runs;
  }
  int32_t first = 0;
  while (first < points - 1) {
    int32_t count = points - first < kOlderFamilyPolylineLimit ? points - first : kOlderFamilyPolylineLimit;
    runs.push_back({first, count});
    // Steps back one point to share it: 3000 points give {0, 1360}, {1359, 1360}, {2718, 282}.
    first += count - 1;
  }
  return runs;
}

uint32_t CurrentPlatformFamily() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return VER_PLATFORM_WIN32_NT;
  return info.dwPlatformId;
}

}  // namespace drawlib
