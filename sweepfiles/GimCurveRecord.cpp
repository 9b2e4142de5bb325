/*
 * Manages the memory of a curve record and converts floats to and from 16-bit codes. A record must
 * pass through GimInit before anything else, because GimAllocate starts with GimReset, which frees
 * whatever the pointers hold. For the codes, GimQuantum derives a step from the range, and
 * GimEncode and GimDecode must both be given that same min and step.
 */
#include "GimCurveRecord.h"

#include <math.h>
#include <string.h>

#include "ZelkHeap.h"

namespace {

// A zero-filled array of n + 1 floats on the run-time heap, or null.
float* ZeroFloats(int32_t n) {
  const int bytes = static_cast<int>((n + 1) * sizeof(float));
  float* at = static_cast<float*>(HMALLOC(bytes));
  if (at) memset(at, 0, static_cast<size_t>(bytes));
  return at;
}

}  // namespace

void GimInit(GimCurveRecord& r) {
  r.X = nullptr;
  r.Y = nullptr;
  r.Count = 0;
  r.Uniform = 0;
  r.Sweeps = 1;
  r.Step = 0;
  r.FirstCount = 0;
  r.Step2 = 0;
  r.SecondCount = 0;
  r.Comment[0] = 0;
}

void GimReset(GimCurveRecord& r) {
  if (r.X) HFREE(r.X);
  if (r.Y) HFREE(r.Y);
  GimInit(r);
}

bool GimAllocate(GimCurveRecord& r, int32_t n) {
  GimReset(r);
  if (n < 0 || n > kGimMaxPoints) return false;
  r.X = ZeroFloats(n);
  r.Y = ZeroFloats(n);
  if (!r.X || !r.Y) {
    // One array may have been obtained and the other not; the reset frees whichever exists.
    GimReset(r);
    return false;
  }
  r.Count = static_cast<int16_t>(n);
  return true;
}

float GimFirstX(const GimCurveRecord& r) { return r.X && r.Count > 0 ? r.X[0] : 0.0f; }

float GimLastX(const GimCurveRecord& r) { return r.X && r.Count > 0 ? r.X[r.Count - 1] : 0.0f; }

float GimMinY(const GimCurveRecord& r) {
  float least = 1e37f;
  for (int i = 0; r.Y && i < r.Count; ++i)
    if (r.Y[i] < least) least = r.Y[i];
  return least;
}

float GimMaxY(const GimCurveRecord& r) {
  float most = -1e37f;
  for (int i = 0; r.Y && i < r.Count; ++i)
    if (r.Y[i] > most) most = r.Y[i];
  return most;
}

void GimCutLineEnd(char* text) { text[strcspn(text, "\r\n")] = 0; }

void GimSetComment(GimCurveRecord& r, const char* text, int limit) {
  if (limit > kGimCommentRoom - 1) limit = kGimCommentRoom - 1;
  // Null text gives length 0, which leaves an empty comment.
  size_t n = text ? strcspn(text, "\r\n") : 0;
  if (n > static_cast<size_t>(limit)) n = static_cast<size_t>(limit);
  if (n) memcpy(r.Comment, text, n);
  r.Comment[n] = 0;
}

float GimQuantumFactor() {
  const uint32_t bits = 0x37800100u;
  float factor;
  memcpy(&factor, &bits, sizeof factor);
  return factor;
}

float GimQuantum(float min, float max) {
  return static_cast<float>((static_cast<double>(max) - static_cast<double>(min)) * GimQuantumFactor());
}

uint16_t GimEncode(float v, float min, float q) {
  // A range with min equal to max has quantum 0; code 0 then decodes to min.
  if (q == 0) return 0;
  const double t = (static_cast<double>(v) - static_cast<double>(min)) / static_cast<double>(q);
  // Only values outside the range (or NaN) fall outside 0..65534; they are
  // held to the range instead of wrapping round into another point's code.
  if (!(t > 0)) return 0;
  if (t >= 65535.0) return 65534;
  // Truncation, not rounding: in the range 0 to 1, v = 1 gives t = 65534.00006 and code 65534,
  // which GimDecode turns back into 1.0 after float rounding.
  return static_cast<uint16_t>(t);
}

float GimDecode(uint16_t k, float min, float q) {
  return static_cast<float>(static_cast<double>(k) * static_cast<double>(q) + static_cast<double>(min));
}
