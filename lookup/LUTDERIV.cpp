// The derived tables: Shrink (a table's curve squeezed into a sub-rectangle
// of the unit square), Stretch (resampled to another number of entries),
// Transform (rebuilt as a gray ramp over a pixel range) and the product of
// two tables (one seen through the other). Every source index is tested
// against the source's image, whatever its length.
#include <math.h>

#include "LutColour.h"
#include "LutHandlers.h"

namespace {

struct ShrinkBox {
  float From = 0, To = 1, High = 1, Low = 0;
  bool ClearBelow = false, ClearAbove = false;

  int32_t Value(uint8_t v) const { return static_cast<int32_t>(v * (High - Low) + 255 * Low + 0.5f); }
  int64_t Index(int32_t i, int32_t N) const { return static_cast<int64_t>(i * (To - From) + N * From + 0.5f); }
  int64_t Below(int32_t N) const { return static_cast<int64_t>(N * From + 0.5f); }
  int64_t Above(int32_t N) const { return static_cast<int64_t>(N * To + 0.5f); }
};

// A boolean argument's payload; another type reports error 73 and counts
// as false.
bool FlagOf(Variable& v) {
  if (v.GetType() == ZV_BOOLEAN) return v.GetLong() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN);
  return false;
}

// The box of a Shrink call (one flag for both sides, or two); false after
// error 3 when it does not lie in the unit square (a NaN included).
bool ReadBox(VarRegister* args, int count, ShrinkBox* box) {
  box->From = Arg(args, 0).GetFloatNumb();
  box->To = Arg(args, 1).GetFloatNumb();
  box->High = Arg(args, 2).GetFloatNumb();
  box->Low = Arg(args, 3).GetFloatNumb();
  box->ClearBelow = FlagOf(Arg(args, 4));
  box->ClearAbove = count >= 7 ? FlagOf(Arg(args, 5)) : box->ClearBelow;
  const ShrinkBox& b = *box;
  if (!(0 <= b.From && b.From <= 1 && b.From <= b.To && b.To <= 1 && 0 <= b.Low && b.Low <= 1 && b.Low <= b.High &&
        b.High <= 1)) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return false;
  }
  return true;
}

// One segment of N entries from s into t.
void ShrinkSegment(const uint8_t* s, uint8_t* t, int32_t N, const ShrinkBox& box) {
  if (N <= 0) return;
  for (int32_t i = 0; i < N; ++i) {
    int64_t index = box.Index(i, N);
    if (index >= 0 && index < N) t[index] = static_cast<uint8_t>(box.Value(s[i]));
  }
  int64_t below = box.Below(N);
  for (int64_t i = 0; i < below && i < N; ++i) t[i] = box.ClearBelow ? 0 : static_cast<uint8_t>(box.Value(s[0]));
  int64_t above = box.Above(N);
  for (int64_t i = above < 0 ? 0 : above; i < N; ++i)
    t[i] = box.ClearAbove ? 0 : static_cast<uint8_t>(box.Value(s[N - 1]));
}

// A new table of the object's class in the result, BaseLine copied unless
// `withBaseLine` is false, its image resized to n bytes; null At when it
// could not be made.
Image MakeDerived(VarRegister& result, void* context, Variable& object, int32_t n, bool withBaseLine) {
  Processor* processor = HandlerProcessor(context);
  const char* name = object.GetClassName();
  if (!processor || !name || n < 0) return Image();
  Variable& target = ResultTarget(result);
  processor->MakeInstance(target, name, nullptr, 0);
  if (target.GetType() != ZV_OBJECT) return Image();
  if (withBaseLine) CopyBaseLine(target, object);
  return ResizeImage(target, n);
}

// The single-segment Shrink of LUT1 and LUT2.
void ShrinkSingle(VarRegister& result, VarRegister* args, int count, void* context, bool withBaseLine) {
  ShrinkBox box;
  if (!ReadBox(args, count, &box)) return;
  Variable& object = TableObject(args, count);
  if (!ImageOf(object).At) return;
  int32_t N = ImageOf(object).Len;
  Image t = MakeDerived(result, context, object, N, withBaseLine);
  Image s = ImageOf(object);
  if (!t.At || s.Len != N) return;
  ShrinkSegment(s.At, t.At, N, box);
}

}  // namespace

LUT_HANDLER(Lut1Shrink) { ShrinkSingle(result, args, count, context, false); }
LUT_HANDLER(Lut2Shrink) { ShrinkSingle(result, args, count, context, true); }

LUT_HANDLER(Lut3Shrink) {
  ShrinkBox box;
  if (!ReadBox(args, count, &box)) return;
  Variable& object = TableObject(args, count);
  if (!ImageOf(object).At) return;
  int32_t n = ImageOf(object).Len / 6;
  Lut3View t = Lut3Of(MakeDerived(result, context, object, 6 * n, true));
  Lut3View s = Lut3Of(ImageOf(object));
  if (!t.Red || !s.Red || s.N != n) return;
  ShrinkSegment(s.Red, t.Red, n, box);
  ShrinkSegment(s.Green, t.Green, n, box);
  ShrinkSegment(s.Blue, t.Blue, n, box);
  ShrinkSegment(s.Sum, t.Sum, 3 * n, box);
}

namespace {

// Entry i of s moved to entry j of t as a whole: a gray entry keeps its
// kind with its level mapped, a colour entry its colour mapped; `clear`
// makes it black.
void MoveEntry(const LutC3View& s, int32_t i, const LutC3View& t, int32_t j, const ShrinkBox& box, bool clear) {
  if (clear) {
    t.Red[j] = t.Green[j] = t.Blue[j] = t.Gray[j] = 0;
  } else if (s.IsGray(i)) {
    t.Red[j] = t.Green[j] = t.Blue[j] = 0;
    t.Gray[j] = static_cast<uint8_t>(box.Value(s.Gray[i]));
  } else {
    t.Red[j] = static_cast<uint8_t>(box.Value(s.Red[i]));
    t.Green[j] = static_cast<uint8_t>(box.Value(s.Green[i]));
    t.Blue[j] = static_cast<uint8_t>(box.Value(s.Blue[i]));
    t.Gray[j] = 0;
  }
}

}  // namespace

LUT_HANDLER(LutC3Shrink) {
  ShrinkBox box;
  if (!ReadBox(args, count, &box)) return;
  Variable& object = TableObject(args, count);
  if (!ImageOf(object).At) return;
  int32_t m = ImageOf(object).Len / 4;
  LutC3View t = LutC3Of(MakeDerived(result, context, object, 4 * m, true));
  LutC3View s = LutC3Of(ImageOf(object));
  if (!t.Red || !s.Red || s.M != m || m == 0) return;
  for (int32_t i = 0; i < m; ++i) {
    int64_t index = box.Index(i, m);
    if (index >= 0 && index < m) MoveEntry(s, i, t, static_cast<int32_t>(index), box, false);
  }
  int64_t below = box.Below(m);
  for (int64_t j = 0; j < below && j < m; ++j) MoveEntry(s, 0, t, static_cast<int32_t>(j), box, box.ClearBelow);
  int64_t above = box.Above(m);
  for (int64_t j = above < 0 ? 0 : above; j < m; ++j)
    MoveEntry(s, m - 1, t, static_cast<int32_t>(j), box, box.ClearAbove);
}

namespace {

// The source entry (i * span) / steps held inside 0..N-1 (steps 0, a
// one-entry result, reads entry 0); -1 when the source has no entries.
int32_t Resampled(int64_t i, int64_t span, int64_t steps, int32_t N) {
  if (N <= 0) return -1;
  int64_t at = steps > 0 ? i * span / steps : 0;
  if (at < 0) at = 0;
  if (at >= N) at = N - 1;
  return static_cast<int32_t>(at);
}

}  // namespace

// A one-level result takes entry 0 of each table; a source of fewer than 2
// levels is read only inside its image.
LUT_HANDLER(Lut3Stretch) {
  Variable& object = TableObject(args, count);
  int32_t M = Arg(args, 0).GetLongNumb();
  if (M <= 0 || M > INT32_MAX / 6) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  if (!ImageOf(object).At) return;
  int32_t n = ImageOf(object).Len / 6;
  Lut3View t = Lut3Of(MakeDerived(result, context, object, 6 * M, true));
  Lut3View s = Lut3Of(ImageOf(object));
  if (!t.Red || !s.Red || s.N != n) return;
  for (int32_t i = 0; i < M; ++i) {
    int32_t at = Resampled(i, n - 1, M - 1, n);
    if (at < 0) break;
    t.Red[i] = s.Red[at];
    t.Green[i] = s.Green[at];
    t.Blue[i] = s.Blue[at];
  }
  for (int32_t k = 0; k < 3 * M; ++k) {
    int32_t at = Resampled(k, 3LL * n - 4, 3LL * M - 1, 3 * n);
    if (at < 0) break;
    t.Sum[k] = s.Sum[at];
  }
}

LUT_HANDLER(LutC3Stretch) {
  Variable& object = TableObject(args, count);
  int32_t M = Arg(args, 0).GetLongNumb();
  if (M < 0 || M > INT32_MAX / 4) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  if (!ImageOf(object).At) return;
  int32_t m = ImageOf(object).Len / 4;
  Image made = MakeDerived(result, context, object, 4 * M, true);
  LutC3View t = LutC3Of(made);
  LutC3View s = LutC3Of(ImageOf(object));
  if (!made.At || !s.Red || s.M != m) return;
  for (int32_t j = 0; j < M; ++j) {
    int32_t i = Resampled(j, m - 1, M - 1, m);
    if (i < 0) break;
    if (s.IsGray(i)) {
      t.Red[j] = t.Green[j] = t.Blue[j] = 0;
      t.Gray[j] = s.Gray[i];
    } else {
      t.Red[j] = s.Red[i];
      t.Green[j] = s.Green[i];
      t.Blue[j] = s.Blue[i];
      t.Gray[j] = 0;
    }
  }
}

namespace {

// The ramp size of a Transform: the smallest power of two above the pixel
// count hi - lo + 1; 0 after error 3 when hi < lo or the table would not fit
// in an image of `bytesPerLevel` bytes a level.
int64_t RampLevels(int32_t lo, int32_t hi, int64_t bytesPerLevel) {
  int64_t count = static_cast<int64_t>(hi) - lo + 1;
  int64_t P = 1;
  while (count >= 1 && P <= count) P *= 2;
  if (count < 1 || P * bytesPerLevel > INT32_MAX) {
    ZelkError(ERR_WRONG_PARAMETERS, const_cast<char*>("Transform: the pixel range is empty or too large"));
    return 0;
  }
  return P;
}

bool TransformRequested(VarRegister* args) {
  return !(Arg(args, 0).GetDoubleNumb() == 1.0 && Arg(args, 1).GetDoubleNumb() == 0.0);
}

}  // namespace

LUT_HANDLER(Lut3Transform) {
  (void)result;
  (void)context;
  if (!TransformRequested(args)) return;
  Variable& object = TableObject(args, count);
  int32_t lo = Arg(args, 2).GetLongNumb(), hi = Arg(args, 3).GetLongNumb();
  int64_t P = RampLevels(lo, hi, 6);
  if (!P) return;
  SetBaseLine(object, static_cast<int32_t>(-static_cast<int64_t>(lo)));
  Lut3View t = Lut3Of(ResizeImage(object, static_cast<int32_t>(6 * P)));
  if (!t.Red) return;
  for (int32_t i = 0; i < t.N; ++i)
    t.Red[i] = t.Green[i] = t.Blue[i] = static_cast<uint8_t>(static_cast<int32_t>(i * 255.0 / (P - 1)));
  for (int32_t k = 0; k < 3 * t.N; ++k) t.Sum[k] = static_cast<uint8_t>(256LL * k / (3 * P));
}

LUT_HANDLER(LutC3Transform) {
  (void)result;
  (void)context;
  if (!TransformRequested(args)) return;
  Variable& object = TableObject(args, count);
  int32_t lo = Arg(args, 2).GetLongNumb(), hi = Arg(args, 3).GetLongNumb();
  int64_t P = RampLevels(lo, hi, 12);
  if (!P) return;
  SetBaseLine(object, static_cast<int32_t>(-static_cast<int64_t>(lo)));
  int64_t m = 3 * P;
  LutC3View t = LutC3Of(ResizeImage(object, static_cast<int32_t>(4 * m)));
  if (!t.Red) return;
  for (int32_t k = 0; k < t.M; ++k) {
    t.Red[k] = t.Green[k] = t.Blue[k] = 0;
    t.Gray[k] = static_cast<uint8_t>(255LL * k / (m - 1));
  }
}

// Every byte of the other table looked up in this table's image from its
// start; a byte beyond this image is reported with its position and stops
// the product (the rest stays as copied from the other table).
LUT_HANDLER(Lut3Product) {
  (void)context;
  Variable& object = TableObject(args, count);
  Variable& other = Arg(args, 0);
  Variable& target = ResultTarget(result);
  target = other;
  Image t = ImageOf(target);
  Image self = ImageOf(object);
  if (!t.At || !self.At) return;
  for (int32_t k = 0; k < t.Len; ++k) {
    if (t.At[k] >= self.Len) {
      ReportPixel(k, t.At[k]);
      return;
    }
    t.At[k] = self.At[t.At[k]];
  }
}

// The other table's entries through this one; this table's parts are
// indexed with the other's entry count, so a smaller table is refused
// before anything is read.
LUT_HANDLER(LutC3Product) {
  (void)context;
  Variable& object = TableObject(args, count);
  Variable& other = Arg(args, 0);
  Variable& target = ResultTarget(result);
  target = other;
  LutC3View t = LutC3Of(ImageOf(target));
  Image selfImage = ImageOf(object);
  if (!t.Red || !selfImage.At) return;
  int32_t m = t.M;
  if (selfImage.Len / 4 < m) {
    ReportPixel(0, selfImage.Len / 4);
    return;
  }
  LutC3View self;
  self.Red = selfImage.At;
  self.Green = selfImage.At + m;
  self.Blue = selfImage.At + 2 * m;
  self.Gray = selfImage.At + 3 * m;
  self.M = m;
  int64_t base = BaseLineOf(object);
  for (int32_t k = 0; k < m; ++k) {
    int64_t gi = 3 * (t.Gray[k] + base);
    if (gi < 0 || gi >= m) {
      ReportPixel(k, static_cast<int32_t>(gi));
      return;
    }
    t.Gray[k] = self.Gray[gi];
    int64_t ci = static_cast<int64_t>(t.Red[k]) + t.Green[k] + t.Blue[k] + 3 * base;
    if (ci < 0 || ci >= m) {
      ReportPixel(k, static_cast<int32_t>(ci));
      return;
    }
    t.Red[k] = self.Red[ci];
    t.Green[k] = self.Green[ci];
    t.Blue[k] = self.Blue[ci];
  }
}
