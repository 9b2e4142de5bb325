// The pixel conversions of LUT3 and LUTC3: one frame for all fifteen. The
// source and the destination are pixel arguments (a String or a connected
// Buffer); a destination that cannot take the pixels is replaced by a new
// String, except a Buffer, which is refused (error 3) rather than silently
// swapped for a String the caller never sees written. Each pixel's index is
// tested before it is used; the first bad one is reported and ends the
// conversion, the pixels after it keeping what the destination held.
//
// A conversion is told by its pixel form and two small rules. A one-channel
// pixel (8-bit, signed or unsigned 16-bit) has a value, a position rule
// that turns value and BaseLine into a table position, and an output rule;
// a colour pixel has a rule that finds its position (or refuses the pixel)
// and an output rule. The two loops below are the only ones.
#include <stdio.h>

#include <memory>

#include "BufferView.h"
#include "LutColour.h"
#include "LutHandlers.h"

namespace {

struct Format {
  int32_t In;     // bytes per source pixel
  int32_t Out;    // bytes per destination pixel
  bool ByThirds;  // the destination is tested on its length / 3
};

// ---- the frame

void ReportColourPixel(int32_t i, const uint8_t* p) {
  char text[256];
  snprintf(text, sizeof text, kColourText, static_cast<int>(i), p[0], p[1], p[2]);
  ReportLutError(VALUE_OUT_OF_RANGE, text);
}

// Whether the index lies in 0..n-1; reported with the pixel's number when
// it does not.
bool InRange(int64_t index, int32_t n, int32_t i) {
  if (index >= 0 && index < n) return true;
  ReportPixel(i, static_cast<int32_t>(index));
  return false;
}

// The frame: `pixel(source bytes, i, destination bytes)` converts pixel i
// and answers false after reporting a bad index.
template <class PixelFn>
void Convert(VarRegister* args, const Format& f, PixelFn pixel) {
  int32_t S = 0;
  if (!GetPixelSource(Arg(args, 1), &S)) return;
  int32_t pixels = S / f.In;
  int64_t need = static_cast<int64_t>(pixels) * f.Out;
  if (need > INT32_MAX) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  Variable& destination = Arg(args, 0);
  int32_t D = 0;
  uint8_t* out = GetPixelSource(destination, &D);
  bool fits = out && (f.ByThirds ? D / 3 == pixels : D == need);
  if (!fits) {
    uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (ZkBufferBytes(destination, &bytes, &length) != kNotABuffer) {
      ZelkError(ERR_WRONG_PARAMETERS, const_cast<char*>("the destination Buffer cannot take the converted pixels"));
      return;
    }
    destination.Init(ZV_STRING, static_cast<int32_t>(need));
    out = reinterpret_cast<uint8_t*>(destination.GetData());
    if (!out || destination.GetLen() != need) return;
  }
  // The source again: it may be the destination that was just resized.
  const uint8_t* in = GetPixelSource(Arg(args, 1), &S);
  if (!in || S / f.In < pixels) return;
  for (int32_t i = 0; i < pixels; ++i)
    if (!pixel(in + static_cast<int64_t>(i) * f.In, i, out + static_cast<int64_t>(i) * f.Out)) return;
}

// ---- the table of a call

// The table's view and BaseLine, taken before the frame runs.
template <class View>
struct TableCall {
  View T;
  int32_t Base = 0;
  bool Ready = false;  // the table has an image
};

int32_t PositionsOf(const Lut3View& t) { return t.N; }
int32_t PositionsOf(const LutC3View& t) { return t.M; }

template <class View>
TableCall<View> TableOf(VarRegister* args, int count, View (*viewOf)(const Image&)) {
  TableCall<View> c;
  Variable& object = TableObject(args, count);
  c.Base = BaseLineOf(object);
  c.T = viewOf(ImageOf(object));
  c.Ready = c.T.Red != nullptr;
  return c;
}

TableCall<Lut3View> Lut3Table(VarRegister* args, int count) { return TableOf<Lut3View>(args, count, Lut3Of); }
TableCall<LutC3View> LutC3Table(VarRegister* args, int count) { return TableOf<LutC3View>(args, count, LutC3Of); }

// ---- the two pixel forms

// A one-channel pixel: `value(p)` its value, `position(value, BaseLine)`
// the table position it indexes, `write(table, position, out)` its output.
template <class View, class ValueFn, class PositionFn, class WriteFn>
void ConvertOneChannel(VarRegister* args, const TableCall<View>& c, const Format& f, ValueFn value,
                       PositionFn position, WriteFn write) {
  const int32_t positions = PositionsOf(c.T);
  Convert(args, f, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    int64_t x = position(value(p), c.Base);
    if (!InRange(x, positions, i)) return false;
    write(c.T, static_cast<int32_t>(x), out);
    return true;
  });
}

// A colour pixel (blue, green, red): `position(call, p, &x)` finds its
// position or refuses it, which reports its bytes; `write(call, p, x, out)`
// its output.
template <class View, class PositionFn, class WriteFn>
void ConvertColour(VarRegister* args, const TableCall<View>& c, int32_t outBytes, PositionFn position,
                   WriteFn write) {
  Convert(args, {3, outBytes, false}, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    int64_t x = 0;
    if (!position(c, p, &x)) {
      ReportColourPixel(i, p);
      return false;
    }
    write(c, p, static_cast<int32_t>(x), out);
    return true;
  });
}

// ---- values of one-channel pixels

int32_t Byte(const uint8_t* p) { return p[0]; }
int32_t Signed16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
int32_t Unsigned16(const uint8_t* p) { return p[0] | p[1] << 8; }

// ---- position rules

// LUT3::Convert1To1 folds the sum back into 8 bits instead of reporting it.
int64_t Wrapped(int32_t value, int32_t base) { return static_cast<uint8_t>(value + base); }
int64_t Shifted(int32_t value, int32_t base) { return static_cast<int64_t>(value) + base; }
// A LUTC3 is indexed by channel sums: a gray value counts three times.
int64_t Tripled(int32_t value, int32_t base) { return 3 * (static_cast<int64_t>(value) + base); }

// Every channel level inside the LUT3's levels; no BaseLine.
bool Lut3Levels(const TableCall<Lut3View>& c, const uint8_t* p, int64_t*) {
  return p[0] < c.T.N && p[1] < c.T.N && p[2] < c.T.N;
}

// The channel sum plus 3 BaseLine inside the LUTC3's entries.
bool LutC3Sum(const TableCall<LutC3View>& c, const uint8_t* p, int64_t* s) {
  *s = static_cast<int64_t>(p[0]) + p[1] + p[2] + 3 * static_cast<int64_t>(c.Base);
  return *s >= 0 && *s < c.T.M;
}

// ---- output rules

void WriteColour(uint8_t* out, uint8_t blue, uint8_t green, uint8_t red) {
  out[0] = blue;
  out[1] = green;
  out[2] = red;
}

void WriteLevel(uint8_t* out, int32_t level) {
  out[0] = static_cast<uint8_t>(level & 0xff);
  out[1] = static_cast<uint8_t>(level >> 8);
}

void Lut3Average(const Lut3View& t, int32_t x, uint8_t* out) {
  out[0] = static_cast<uint8_t>((t.Red[x] + t.Green[x] + t.Blue[x]) / 3);
}

void Lut3Colour(const Lut3View& t, int32_t x, uint8_t* out) { WriteColour(out, t.Blue[x], t.Green[x], t.Red[x]); }

void LutC3Gray(const LutC3View& t, int32_t s, uint8_t* out) { out[0] = t.EffectiveGray(s); }

void LutC3Colour(const LutC3View& t, int32_t s, uint8_t* out) {
  if (t.IsGray(s))
    WriteColour(out, t.Gray[s], t.Gray[s], t.Gray[s]);
  else
    WriteColour(out, t.Blue[s], t.Green[s], t.Red[s]);
}

}  // namespace

// ---- LUT3

LUT_HANDLER(Lut3Convert1To1) {
  (void)result;
  (void)context;
  TableCall<Lut3View> c = Lut3Table(args, count);
  if (c.Ready) ConvertOneChannel(args, c, {1, 1, false}, Byte, Wrapped, Lut3Average);
}

LUT_HANDLER(Lut3Convert2To1) {
  (void)result;
  (void)context;
  TableCall<Lut3View> c = Lut3Table(args, count);
  if (c.Ready) ConvertOneChannel(args, c, {2, 1, false}, Signed16, Shifted, Lut3Average);
}

LUT_HANDLER(Lut3Convert3To1) {
  (void)result;
  (void)context;
  TableCall<Lut3View> c = Lut3Table(args, count);
  if (!c.Ready) return;
  ConvertColour(args, c, 1, Lut3Levels,
                [](const TableCall<Lut3View>& call, const uint8_t* p, int32_t, uint8_t* out) {
                  const Lut3View& t = call.T;
                  out[0] = static_cast<uint8_t>((t.Red[p[2]] + t.Green[p[1]] + t.Blue[p[0]]) / 3);
                });
}

LUT_HANDLER(Lut3Convert3To3) {
  (void)result;
  (void)context;
  TableCall<Lut3View> c = Lut3Table(args, count);
  if (!c.Ready) return;
  ConvertColour(args, c, 3, Lut3Levels,
                [](const TableCall<Lut3View>& call, const uint8_t* p, int32_t, uint8_t* out) {
                  const Lut3View& t = call.T;
                  WriteColour(out, t.Blue[p[0]], t.Green[p[1]], t.Red[p[2]]);
                });
}

LUT_HANDLER(Lut3Convert2To3) {
  (void)result;
  (void)context;
  TableCall<Lut3View> c = Lut3Table(args, count);
  if (c.Ready) ConvertOneChannel(args, c, {2, 3, true}, Signed16, Shifted, Lut3Colour);
}

LUT_HANDLER(Lut3ConvertU2To3) {
  (void)result;
  (void)context;
  TableCall<Lut3View> c = Lut3Table(args, count);
  if (c.Ready) ConvertOneChannel(args, c, {2, 3, true}, Unsigned16, Shifted, Lut3Colour);
}

LUT_HANDLER(Lut3Convert1To3) {
  (void)result;
  (void)context;
  TableCall<Lut3View> c = Lut3Table(args, count);
  if (c.Ready) ConvertOneChannel(args, c, {1, 3, true}, Byte, Shifted, Lut3Colour);
}

LUT_HANDLER(Lut3Convert2To2) {
  (void)result;
  (void)context;
  TableCall<Lut3View> c = Lut3Table(args, count);
  if (!c.Ready) return;
  const Lut3View& t = c.T;
  std::unique_ptr<uint16_t[]> curve(BuildGrayCurve(t.Red, t.Green, t.Blue, t.N));
  if (!curve && t.N > 0) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  const uint16_t* levels = curve.get();
  ConvertOneChannel(args, c, {2, 2, false}, Signed16, Shifted,
                    [levels](const Lut3View&, int32_t x, uint8_t* out) { WriteLevel(out, levels[x]); });
}

// ---- LUTC3

LUT_HANDLER(LutC3Convert1To1) {
  (void)result;
  (void)context;
  TableCall<LutC3View> c = LutC3Table(args, count);
  if (c.Ready) ConvertOneChannel(args, c, {1, 1, false}, Byte, Tripled, LutC3Gray);
}

LUT_HANDLER(LutC3Convert2To1) {
  (void)result;
  (void)context;
  TableCall<LutC3View> c = LutC3Table(args, count);
  if (c.Ready) ConvertOneChannel(args, c, {2, 1, false}, Signed16, Tripled, LutC3Gray);
}

LUT_HANDLER(LutC3Convert2To3) {
  (void)result;
  (void)context;
  TableCall<LutC3View> c = LutC3Table(args, count);
  if (c.Ready) ConvertOneChannel(args, c, {2, 3, true}, Signed16, Tripled, LutC3Colour);
}

LUT_HANDLER(LutC3Convert1To3) {
  (void)result;
  (void)context;
  TableCall<LutC3View> c = LutC3Table(args, count);
  if (c.Ready) ConvertOneChannel(args, c, {1, 3, true}, Byte, Tripled, LutC3Colour);
}

LUT_HANDLER(LutC3Convert3To1) {
  (void)result;
  (void)context;
  TableCall<LutC3View> c = LutC3Table(args, count);
  if (!c.Ready) return;
  ConvertColour(args, c, 1, LutC3Sum,
                [](const TableCall<LutC3View>& call, const uint8_t*, int32_t s, uint8_t* out) {
                  out[0] = call.T.EffectiveGray(s);
                });
}

// A colour entry gives its colour; a gray entry brings the source colour
// (each byte plus BaseLine) to its gray level.
LUT_HANDLER(LutC3Convert3To3) {
  (void)result;
  (void)context;
  TableCall<LutC3View> c = LutC3Table(args, count);
  if (!c.Ready) return;
  ConvertColour(args, c, 3, LutC3Sum,
                [](const TableCall<LutC3View>& call, const uint8_t* p, int32_t s, uint8_t* out) {
                  const LutC3View& t = call.T;
                  if (!t.IsGray(s)) {
                    WriteColour(out, t.Blue[s], t.Green[s], t.Red[s]);
                    return;
                  }
                  const int32_t in[3] = {p[0] + call.Base, p[1] + call.Base, p[2] + call.Base};  // blue, green, red
                  ToGrayLevel(t.M, t.Gray[s], s, in, out);
                });
}

LUT_HANDLER(LutC3Convert2To2) {
  (void)result;
  (void)context;
  TableCall<LutC3View> c = LutC3Table(args, count);
  if (!c.Ready) return;
  const LutC3View& t = c.T;
  std::unique_ptr<uint16_t[]> curve(BuildGrayCurve(t.Gray, t.M));
  if (!curve && t.M > 0) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  const uint16_t* levels = curve.get();
  // A colour entry has no level on the curve: its colour's mean stands in.
  ConvertOneChannel(args, c, {2, 2, false}, Signed16, Tripled, [levels](const LutC3View& view, int32_t s, uint8_t* out) {
    int32_t level = levels[s];
    if (level == 0) level = (view.Red[s] + view.Green[s] + view.Blue[s]) * 4095 / 765;
    WriteLevel(out, level);
  });
}
