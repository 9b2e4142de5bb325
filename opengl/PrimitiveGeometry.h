// The arithmetic behind the vector primitives of a scene, kept apart from
// OpenGL so that it can be checked number by number: the count rules each
// primitive puts on its points, normals and colours, the normals a
// primitive computes when the script gives none, the packed 0x00bbggrr
// colour, and the plan of an indexed triangle drawing over vertex groups.
//
// Points, normals and colours are flat arrays of 32-bit floats, three per
// item, as the vector readers (VectorReaders.h) build them; counts are item
// counts, never float counts.
#pragma once

#include <stdint.h>

#include <vector>

namespace render3d {

// The count rules, one per primitive family. Each answers whether the
// counts allow drawing; a rule broken is error 8 for the caller.
bool TrianglesCountsOk(int32_t points, int32_t normals);  // given normals
bool ComputedTrianglesCountOk(int32_t points);
bool ColorTrianglesCountsOk(int32_t points, int32_t normals, int32_t colours);
bool TriangleStripCountsOk(int32_t points, int32_t normals);
bool ComputedTriangleStripCountOk(int32_t points);
bool QuadStripCountsOk(int32_t points, int32_t normals);
bool QuadsCountsOk(int32_t points, int32_t normals);
bool ColorQuadsCountsOk(int32_t points, int32_t normals, int32_t colours);
// A polygon takes a positive multiple of 4 points, like the quads.
bool PolygonCountsOk(int32_t points, int32_t normals);
bool ColorPolygonCountsOk(int32_t points, int32_t normals, int32_t colours);

// (p2 - p1) x (p0 - p1), not normalised: the face normal of a triangle
// wound counter-clockwise when seen from the side it points to.
void TriangleNormal(const float* p0, const float* p1, const float* p2, float out[3]);

// One normal per point of a triangle strip of n >= 3 points: the first
// three share the first triangle's normal; point i (from 3) gets the
// normal of the triangle it closes, negated for i = 3, 5, 7, ..., so that
// every triangle of the strip faces the same side.
std::vector<float> StripNormals(const float* points, int32_t n);

// Red, green and blue of a packed colour 0x00bbggrr, each 0 to 1; the top
// byte is ignored.
void UnpackColor(uint32_t packed, float out[3]);

// One run of an indexed triangle drawing: the group whose material is in
// force and the first vertex (within the group) of each of its triangles.
struct TriangleRun {
  int32_t Group;                     // index into the vertex groups
  std::vector<int32_t> FirstVertex;  // 3 * triangle index within the group
};

// Maps triangle indices over groups of groupVertices[g] vertices (triangle
// i is vertices 3i .. 3i + 2 counted over all groups in order) and splits
// them into runs that share a group. False, with no runs, when an index is
// negative or lies at or beyond the total number of triangles: such an
// index names no vertices at all.
bool PlanTriangleRuns(const std::vector<int32_t>& groupVertices, const int32_t* indices, int32_t count,
                      std::vector<TriangleRun>* runs);

}  // namespace render3d
