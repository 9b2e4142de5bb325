/*
 * Checks counts, computes normals, unpacks colours and plans indexed triangle drawing with plain
 * arithmetic and no state between calls. The count rules and the planner answer with a boolean and
 * leave error reports to the caller. Array lengths can't be checked here, so the pointers must
 * really hold the counted items.
 */
#include "PrimitiveGeometry.h"

#include <stddef.h>

namespace render3d {

namespace {

// The test for n > 0 is needed because 0 % of is 0 and would pass as a multiple.
bool PositiveMultiple(int32_t n, int32_t of) { return n > 0 && n % of == 0; }

}  // namespace

bool TrianglesCountsOk(int32_t points, int32_t normals) {
  // Normals come one per point or one per triangle: 6 points go with 6 normals or with 2.
  return PositiveMultiple(points, 3) && (normals == points || normals == points / 3);
}

bool ComputedTrianglesCountOk(int32_t points) { return PositiveMultiple(points, 3); }

bool ColorTrianglesCountsOk(int32_t points, int32_t normals, int32_t colours) {
  return TrianglesCountsOk(points, normals) && colours == points;
}

bool TriangleStripCountsOk(int32_t points, int32_t normals) { return normals == points && points >= 3; }

bool ComputedTriangleStripCountOk(int32_t points) { return points >= 3; }

bool QuadStripCountsOk(int32_t points, int32_t normals) { return normals == points && points >= 4; }

bool QuadsCountsOk(int32_t points, int32_t normals) { return normals == points && PositiveMultiple(points, 4); }

bool ColorQuadsCountsOk(int32_t points, int32_t normals, int32_t colours) {
  return QuadsCountsOk(points, normals) && colours == points;
}

bool PolygonCountsOk(int32_t points, int32_t normals) { return QuadsCountsOk(points, normals); }

bool ColorPolygonCountsOk(int32_t points, int32_t normals, int32_t colours) {
  return ColorQuadsCountsOk(points, normals, colours);
}

// For (0,0,0), (1,0,0), (0,1,0) a is (-1,1,0), b is (-1,0,0) and the result (0,0,1). Points on one
// line give a zero vector.
void TriangleNormal(const float* p0, const float* p1, const float* p2, float out[3]) {
  const float a[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const float b[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

std::vector<float> StripNormals(const float* points, int32_t n) {
  std::vector<float> normals;
  if (n < 3) return normals;
  normals.resize(static_cast<size_t>(n) * 3);
  float first[3];
  TriangleNormal(points, points + 3, points + 6, first);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) normals[i * 3 + k] = first[k];
  // Winding alternates along a strip: the triangle closed by point 3 runs the other way round from
  // the first, so its normal is negated, and the sign flips with each further point.
  float sign = -1.0f;
  for (int32_t i = 3; i < n; ++i, sign = -sign) {
    float normal[3];
    TriangleNormal(points + (i - 2) * 3, points + (i - 1) * 3, points + i * 3, normal);
    for (int k = 0; k < 3; ++k) normals[i * 3 + k] = sign * normal[k];
  }
  return normals;
}

void UnpackColor(uint32_t packed, float out[3]) {
  out[0] = static_cast<float>(packed & 255) / 255.0f;
  out[1] = static_cast<float>((packed & 0xFFFF) >> 8) / 255.0f;
  out[2] = static_cast<float>((packed >> 16) & 255) / 255.0f;
}

bool PlanTriangleRuns(const std::vector<int32_t>& groupVertices, const int32_t* indices, int32_t count,
                      std::vector<TriangleRun>* runs) {
  runs->clear();
  int64_t totalVertices = 0;
  for (int32_t n : groupVertices) totalVertices += n > 0 ? n : 0;
  const int32_t groups = static_cast<int32_t>(groupVertices.size());
  for (int32_t at = 0; at < count; ++at) {
    // Held in 64 bits because 3 * index can exceed the 32-bit range.
    const int64_t index = indices[at];
    if (index < 0 || 3 * index + 3 > totalVertices) {
      runs->clear();
      return false;
    }
    int64_t v = 3 * index;
    int32_t g = 0;
    while (g < groups && v >= groupVertices[g]) {
      v -= groupVertices[g];
      ++g;
    }
    // Groups are multiples of 3, so a triangle never straddles two; a
    // group that is not (the caller refuses those) must not be read past.
    if (g >= groups || v + 3 > groupVertices[g]) {
      runs->clear();
      return false;
    }
    // Just the last run is compared, which keeps the drawing order. Groups of 6 and 3 vertices
    // with indices 0, 2, 1 give three runs: group 0 at vertex 0, group 1 at 0, group 0 at 3.
    if (runs->empty() || runs->back().Group != g) runs->push_back({g, {}});
    runs->back().FirstVertex.push_back(static_cast<int32_t>(v));
  }
  return true;
}

}  // namespace render3d
