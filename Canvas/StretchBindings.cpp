// Binding records of the global functions that resample pixel Strings:
// nearest neighbour and bilinear into a destination String, and the fast
// halvings in place. They answer nothing. Sizes that ask for no work do
// nothing; a String shorter than its stated sizes is error 3 and nothing
// is touched.
#include "DrawBindings.h"
#include "PixelBufferArgs.h"

namespace {

using drawlib::BufferOf;
using drawlib::PixelBuffer;
using drawlib::PixelOutcome;

const char kFile[] = "STRETCH";

int32_t Size(VarRegister& reg) { return reg.GetVar().GetLongNumb(); }

void Report(PixelOutcome outcome, int32_t line) {
  if (outcome == drawlib::kShortBuffer) ZelkError(ERR_WRONG_PARAMETERS, line, kFile, nullptr);
}

using Resampling = PixelOutcome (*)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t, int32_t,
                                    int32_t);
using Halving = PixelOutcome (*)(uint8_t*, int32_t, int32_t, int32_t, int32_t);

// (destination, its width, its height, source, its width, its height).
template <Resampling Resample, int32_t ElementSize, int32_t Line>
void Resampler(VarRegister&, VarRegister* args, int, void*) {
  const ErrorMark mark;
  const int32_t dw = Size(args[1]), dh = Size(args[2]), sw = Size(args[4]), sh = Size(args[5]);
  if (mark.Failed()) return;
  PixelBuffer destination = BufferOf(args[0]);
  PixelBuffer source = BufferOf(args[3]);
  Report(Resample(destination.bytes, destination.length, dw, dh, source.bytes, source.length, sw, sh, ElementSize),
         Line);
}

// (buffer, width, height).
template <Halving Halve, int32_t ElementSize, int32_t Line>
void Halver(VarRegister&, VarRegister* args, int, void*) {
  const ErrorMark mark;
  const int32_t w = Size(args[1]), h = Size(args[2]);
  if (mark.Failed()) return;
  PixelBuffer buffer = BufferOf(args[0]);
  Report(Halve(buffer.bytes, buffer.length, w, h, ElementSize), Line);
}

#define RESAMPLE_ARGS "(refer object String, number, number, refer object String, number, number)"
#define HALVE_ARGS "(refer object String, int, int)"

const CFuncDef kRecords[] = {
    {Resampler<drawlib::Stretch, 1, __LINE__>, "Stretch_Byte" RESAMPLE_ARGS},
    {Resampler<drawlib::Stretch, 2, __LINE__>, "Stretch_Word" RESAMPLE_ARGS},
    {Resampler<drawlib::Stretch, 3, __LINE__>, "Stretch_RGB" RESAMPLE_ARGS},
    {Resampler<drawlib::QStretch, 1, __LINE__>, "QStretch_Byte" RESAMPLE_ARGS},
    {Resampler<drawlib::QStretch, 2, __LINE__>, "QStretch_Word" RESAMPLE_ARGS},
    {Resampler<drawlib::QStretch, 3, __LINE__>, "QStretch_RGB" RESAMPLE_ARGS},
    {Halver<drawlib::Stretch2To1, 1, __LINE__>, "Stretch2To1_Byte" HALVE_ARGS},
    {Halver<drawlib::Stretch2To1, 2, __LINE__>, "Stretch2To1_Word" HALVE_ARGS},
    {Halver<drawlib::Stretch2To1, 3, __LINE__>, "Stretch2To1_RGB" HALVE_ARGS},
    {Halver<drawlib::Stretch2To21, 1, __LINE__>, "Stretch2To21_Byte" HALVE_ARGS},
    {Halver<drawlib::Stretch2To21, 2, __LINE__>, "Stretch2To21_Word" HALVE_ARGS},
    {Halver<drawlib::Stretch2To21, 3, __LINE__>, "Stretch2To21_RGB" HALVE_ARGS},
};

#undef RESAMPLE_ARGS
#undef HALVE_ARGS

}  // namespace

ZkBindingGroup StretchBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
