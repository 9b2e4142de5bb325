// The curve record every GIM file operation works on, and the 16-bit
// quantisation of the binary file form.
//
// A curve is n points (x, y) kept as two arrays of 32-bit floats on the
// run-time heap, each one float longer than n so that a record of no points
// still owns arrays. Besides the points the record says how x was measured:
// in one or two sweeps, each sweep a count of x values and a step between
// them. A uniform record can be stored as the start and the steps alone;
// the others store every x. The counts are 16-bit because the files keep
// them in 16 bits; a record never holds more than kGimMaxPoints points.
//
// The binary form stores each value v of a range [min, max] as the code
// trunc((v - min) / q) with q = (max - min) * kGimQuantumFactor rounded to a
// float. The factor is slightly more than 1/65536, so that max itself codes
// as 65534 (or 65533, as the rounding of q falls) and 65535 never appears.
#pragma once

#include <stdint.h>

// The largest point count the 16-bit count field of the files can carry.
constexpr int32_t kGimMaxPoints = 32767;
// Room of the comment, its terminating zero included.
constexpr int kGimCommentRoom = 512;

struct GimCurveRecord {
  float* X;            // x of each point; n + 1 floats on the run-time heap, or null
  float* Y;            // y of each point; as X
  int16_t Count;       // n, the number of points (0..kGimMaxPoints)
  int32_t Uniform;     // non-zero: x is stored as start, counts and steps
  int16_t Sweeps;      // 1 or 2 sweeps of x; 0 after a text file without sweep values
  float Step;          // x distance between neighbouring points of the first sweep
  int16_t FirstCount;  // number of x values built with Step
  float Step2;         // x distance in the second sweep
  int16_t SecondCount; // number of x values built with Step2
  char Comment[kGimCommentRoom];  // zero-ended, no line ends (but see GimReadComment)
};

// No arrays, no points, one sweep, no steps, an empty comment.
void GimInit(GimCurveRecord& r);
// Frees both arrays, then GimInit.
void GimReset(GimCurveRecord& r);
// Room for n points (0..kGimMaxPoints), every value 0.0: a fresh record of
// one sweep and an empty comment. False, and the record reset, when n is
// out of range or memory runs out. Arrays held before are freed first.
bool GimAllocate(GimCurveRecord& r, int32_t n);

float GimFirstX(const GimCurveRecord& r);  // x[0]; 0 without points
float GimLastX(const GimCurveRecord& r);   // x[n - 1]; 0 without points
// The smallest and largest y, searched from 1e37 and -1e37, which are the
// answers for a record without points.
float GimMinY(const GimCurveRecord& r);
float GimMaxY(const GimCurveRecord& r);

// Copies the text up to its first carriage return or line feed, at most
// `limit` characters, into the comment.
void GimSetComment(GimCurveRecord& r, const char* text, int limit = kGimCommentRoom - 1);
// Cuts a text at its first carriage return or line feed.
void GimCutLineEnd(char* text);

// The float whose bits are 0x37800100, 2^-16 + 2^-31.
float GimQuantumFactor();
// q of the range [min, max], rounded to a float.
float GimQuantum(float min, float max);
// The code of v in the range with quantum q: 0 when q is 0; a value outside
// the range (or not a number) gives the nearest code of the range.
uint16_t GimEncode(float v, float min, float q);
// k * q + min, rounded to a float.
float GimDecode(uint16_t k, float min, float q);
