/*
 * Cuts a table image into its colour parts, brings a colour to a gray level, and hands a colour to
 * the script as an object. Both views point into the object's own bytes, so take them again after
 * a resize.
 */
#include "LutColour.h"

Lut3View Lut3Of(const Image& image) {
  Lut3View v;
  if (!image.At) return v;
  // Integer division: a length of 20 gives N = 3, Sum at offset 9, and 2 tail bytes in no part.
  v.N = image.Len / 6;
  v.Red = image.At;
  v.Green = image.At + v.N;
  v.Blue = image.At + 2 * v.N;
  v.Sum = image.At + 3 * v.N;
  return v;
}

LutC3View LutC3Of(const Image& image) {
  LutC3View v;
  if (!image.At) return v;
  v.M = image.Len / 4;
  v.Red = image.At;
  v.Green = image.At + v.M;
  v.Blue = image.At + 2 * v.M;
  v.Gray = image.At + 3 * v.M;
  return v;
}

void ToGrayLevel(int32_t m, int32_t y, int32_t s, const int32_t in[3], uint8_t out[3]) {
  if (s == 0) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  int64_t q[3];
  int64_t largest = 255;
  for (int c = 0; c < 3; ++c) {
    // With m = 766, y = 200, s = 300 and the input (200, 100, 0), q is (400, 200, 0); largest
    // becomes 400 and the output is (255, 127, 0). Starting largest at 255 leaves colours that
    // already fit unscaled.
    q[c] = static_cast<int64_t>(m - 1) * y * in[c] / (255 * static_cast<int64_t>(s));
    if (q[c] > largest) largest = q[c];
  }
  // A channel below 0 (a negative BaseLine) is black, not a wrapped byte.
  for (int c = 0; c < 3; ++c) out[c] = q[c] <= 0 ? 0 : static_cast<uint8_t>(q[c] * 255 / largest);
}

void ReturnColour(VarRegister& result, void* context, uint8_t red, uint8_t green, uint8_t blue) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return;
  Variable& target = ResultTarget(result);
  processor->MakeInstance(target, "ColorRef", nullptr, 0);
  if (target.GetType() != ZV_OBJECT) return;
  target("clrf") = static_cast<unsigned int>(blue << 16 | green << 8 | red);
}
