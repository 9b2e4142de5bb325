// PolylineRuns: how a long polyline is cut into calls of the drawing layer.
//
// The older system family drew at most 1360 points in one polyline call, so
// on that family (platform identifier 1) a longer polyline is drawn in runs
// of at most 1360 points, each run starting with the last point of the run
// before so that no segment is lost between runs. Every other family draws
// the polyline in one call. The cut is a pure function of the point count
// and the family, so that it can be checked without drawing.
#ifndef ZELK_CANVAS_POLYLINERUNS_H
#define ZELK_CANVAS_POLYLINERUNS_H

#include <stdint.h>

#include <vector>

namespace drawlib {

constexpr int32_t kOlderFamilyPolylineLimit = 1360;

struct PolylineRun {
  int32_t first;  // index of the run's first point
  int32_t count;  // number of points in the run, at least 2 (or all of a shorter polyline)
};

// The runs for a polyline of `points` points on the given platform family.
std::vector<PolylineRun> PolylineRuns(int32_t points, uint32_t platformId);

// The family the system reports now (GetVersionExA's platform identifier).
uint32_t CurrentPlatformFamily();

}  // namespace drawlib

#endif
