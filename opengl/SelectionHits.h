// The hit records that OpenGL's selection mode leaves in a scene's
// selection buffer, read into plain structures, and the pick window around
// a point of the canvas.
//
// Each record is: the number of names n, the minimum and maximum depth
// (0 .. 2^32 - 1), then the n names. Depths reach scripts divided by 2^31,
// so a full depth range appears as 0 .. 2.
#pragma once

#include <stdint.h>

#include <vector>

namespace render3d {

// The words of a scene's selection buffer.
constexpr int32_t kSelectionWords = 512;

struct SelectionHit {
  std::vector<int32_t> Names;  // outermost name first
  float MinDepth;
  float MaxDepth;
};

// A buffer depth word as scripts see it.
float SelectionDepth(uint32_t word);

// Reads `hits` records from a buffer of `words` words. A negative count
// (the records overflowed the buffer) reads nothing; a record that would
// run past the end of the buffer ends the reading there.
std::vector<SelectionHit> ReadSelectionHits(const uint32_t* buffer, int32_t words, int32_t hits);

// The centre of the pick window of width w and height h whose top-right
// corner is (x, y) in client coordinates (y downward), in window
// coordinates (y upward from the client's bottom). The halves are integer
// divisions toward zero.
void PickCentre(int32_t x, int32_t y, int32_t w, int32_t h, int32_t clientBottom, double* cx, double* cy);

}  // namespace render3d
