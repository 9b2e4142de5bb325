// The pixel conversions of LUT3 and LUTC3: one frame for all fifteen. The
// source and the destination are pixel arguments (a String or a connected
// Buffer); a destination that cannot take the pixels is replaced by a new
// String, except a Buffer, which is refused (error 3) rather than silently
// swapped for a String the caller never sees written. Each pixel's index is
// tested before it is used; the first bad one is reported and ends the
// conversion, the pixels after it keeping what the destination held.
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

int32_t Signed16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
int32_t Unsigned16(const uint8_t* p) { return p[0] | p[1] << 8; }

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

// The table and its BaseLine, taken before the frame runs.
struct Lut3Call {
  Lut3View T;
  int32_t Base = 0;
  bool Ready = false;
};

Lut3Call Lut3Of(VarRegister* args, int count) {
  Lut3Call c;
  Variable& object = TableObject(args, count);
  c.Base = BaseLineOf(object);
  c.T = Lut3Of(ImageOf(object));
  c.Ready = c.T.Red != nullptr;
  return c;
}

struct LutC3Call {
  LutC3View T;
  int32_t Base = 0;
  bool Ready = false;
};

LutC3Call LutC3Of(VarRegister* args, int count) {
  LutC3Call c;
  Variable& object = TableObject(args, count);
  c.Base = BaseLineOf(object);
  c.T = LutC3Of(ImageOf(object));
  c.Ready = c.T.Red != nullptr;
  return c;
}

void WriteColour(uint8_t* out, uint8_t blue, uint8_t green, uint8_t red) {
  out[0] = blue;
  out[1] = green;
  out[2] = red;
}

}  // namespace

// ---- LUT3

LUT_HANDLER(Lut3Convert1To1) {
  (void)result;
  (void)context;
  Lut3Call c = Lut3Of(args, count);
  if (!c.Ready) return;
  const Lut3View& t = c.T;
  Convert(args, {1, 1, false}, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    int32_t x = static_cast<uint8_t>(p[0] + c.Base);
    if (!InRange(x, t.N, i)) return false;
    out[0] = static_cast<uint8_t>((t.Red[x] + t.Green[x] + t.Blue[x]) / 3);
    return true;
  });
}

LUT_HANDLER(Lut3Convert2To1) {
  (void)result;
  (void)context;
  Lut3Call c = Lut3Of(args, count);
  if (!c.Ready) return;
  const Lut3View& t = c.T;
  Convert(args, {2, 1, false}, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    int64_t x = static_cast<int64_t>(Signed16(p)) + c.Base;
    if (!InRange(x, t.N, i)) return false;
    out[0] = static_cast<uint8_t>((t.Red[x] + t.Green[x] + t.Blue[x]) / 3);
    return true;
  });
}

LUT_HANDLER(Lut3Convert3To1) {
  (void)result;
  (void)context;
  Lut3Call c = Lut3Of(args, count);
  if (!c.Ready) return;
  const Lut3View& t = c.T;
  Convert(args, {3, 1, false}, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    if (p[0] >= t.N || p[1] >= t.N || p[2] >= t.N) {
      ReportColourPixel(i, p);
      return false;
    }
    out[0] = static_cast<uint8_t>((t.Red[p[2]] + t.Green[p[1]] + t.Blue[p[0]]) / 3);
    return true;
  });
}

LUT_HANDLER(Lut3Convert3To3) {
  (void)result;
  (void)context;
  Lut3Call c = Lut3Of(args, count);
  if (!c.Ready) return;
  const Lut3View& t = c.T;
  Convert(args, {3, 3, false}, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    if (p[0] >= t.N || p[1] >= t.N || p[2] >= t.N) {
      ReportColourPixel(i, p);
      return false;
    }
    WriteColour(out, t.Blue[p[0]], t.Green[p[1]], t.Red[p[2]]);
    return true;
  });
}

namespace {

// The LUT3 one-channel to colour conversions: the index of `indexOf`, the
// three tables at it.
template <class IndexFn>
void Lut3ToColour(VarRegister* args, int count, int32_t inBytes, IndexFn indexOf) {
  Lut3Call c = Lut3Of(args, count);
  if (!c.Ready) return;
  const Lut3View& t = c.T;
  Convert(args, {inBytes, 3, true}, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    int64_t x = indexOf(p) + static_cast<int64_t>(c.Base);
    if (!InRange(x, t.N, i)) return false;
    WriteColour(out, t.Blue[x], t.Green[x], t.Red[x]);
    return true;
  });
}

}  // namespace

LUT_HANDLER(Lut3Convert2To3) {
  (void)result;
  (void)context;
  Lut3ToColour(args, count, 2, Signed16);
}

LUT_HANDLER(Lut3ConvertU2To3) {
  (void)result;
  (void)context;
  Lut3ToColour(args, count, 2, Unsigned16);
}

LUT_HANDLER(Lut3Convert1To3) {
  (void)result;
  (void)context;
  Lut3ToColour(args, count, 1, [](const uint8_t* p) { return static_cast<int32_t>(p[0]); });
}

LUT_HANDLER(Lut3Convert2To2) {
  (void)result;
  (void)context;
  Lut3Call c = Lut3Of(args, count);
  if (!c.Ready) return;
  const Lut3View& t = c.T;
  std::unique_ptr<uint16_t[]> curve(BuildGrayCurve(t.Red, t.Green, t.Blue, t.N));
  if (!curve && t.N > 0) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  Convert(args, {2, 2, false}, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    int64_t x = static_cast<int64_t>(Signed16(p)) + c.Base;
    if (!InRange(x, t.N, i)) return false;
    out[0] = static_cast<uint8_t>(curve[x] & 0xff);
    out[1] = static_cast<uint8_t>(curve[x] >> 8);
    return true;
  });
}

// ---- LUTC3

namespace {

// The LUTC3 conversions of one-channel pixels: the index 3 (p + BaseLine),
// `write(entry, out)` for the output.
template <class ValueFn, class WriteFn>
void LutC3FromGray(VarRegister* args, int count, const Format& f, ValueFn valueOf, WriteFn write) {
  LutC3Call c = LutC3Of(args, count);
  if (!c.Ready) return;
  Convert(args, f, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    int64_t s = 3 * (static_cast<int64_t>(valueOf(p)) + c.Base);
    if (!InRange(s, c.T.M, i)) return false;
    write(c.T, static_cast<int32_t>(s), out);
    return true;
  });
}

int32_t Byte(const uint8_t* p) { return p[0]; }

void WriteGray(const LutC3View& t, int32_t s, uint8_t* out) { out[0] = t.EffectiveGray(s); }

void WriteEffectiveColour(const LutC3View& t, int32_t s, uint8_t* out) {
  if (t.IsGray(s))
    WriteColour(out, t.Gray[s], t.Gray[s], t.Gray[s]);
  else
    WriteColour(out, t.Blue[s], t.Green[s], t.Red[s]);
}

// The channel sum of a colour pixel plus 3 BaseLine, tested.
bool ColourIndex(const LutC3Call& c, const uint8_t* p, int32_t i, int64_t* s) {
  *s = static_cast<int64_t>(p[0]) + p[1] + p[2] + 3 * static_cast<int64_t>(c.Base);
  if (*s >= 0 && *s < c.T.M) return true;
  ReportColourPixel(i, p);
  return false;
}

}  // namespace

LUT_HANDLER(LutC3Convert1To1) {
  (void)result;
  (void)context;
  LutC3FromGray(args, count, {1, 1, false}, Byte, WriteGray);
}

LUT_HANDLER(LutC3Convert2To1) {
  (void)result;
  (void)context;
  LutC3FromGray(args, count, {2, 1, false}, Signed16, WriteGray);
}

LUT_HANDLER(LutC3Convert2To3) {
  (void)result;
  (void)context;
  LutC3FromGray(args, count, {2, 3, true}, Signed16, WriteEffectiveColour);
}

LUT_HANDLER(LutC3Convert1To3) {
  (void)result;
  (void)context;
  LutC3FromGray(args, count, {1, 3, true}, Byte, WriteEffectiveColour);
}

LUT_HANDLER(LutC3Convert3To1) {
  (void)result;
  (void)context;
  LutC3Call c = LutC3Of(args, count);
  if (!c.Ready) return;
  Convert(args, {3, 1, false}, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    int64_t s;
    if (!ColourIndex(c, p, i, &s)) return false;
    out[0] = c.T.EffectiveGray(static_cast<int32_t>(s));
    return true;
  });
}

LUT_HANDLER(LutC3Convert3To3) {
  (void)result;
  (void)context;
  LutC3Call c = LutC3Of(args, count);
  if (!c.Ready) return;
  const LutC3View& t = c.T;
  Convert(args, {3, 3, false}, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    int64_t s;
    if (!ColourIndex(c, p, i, &s)) return false;
    if (!t.IsGray(s)) {
      WriteColour(out, t.Blue[s], t.Green[s], t.Red[s]);
      return true;
    }
    const int32_t in[3] = {p[0] + c.Base, p[1] + c.Base, p[2] + c.Base};  // blue, green, red
    ToGrayLevel(t.M, t.Gray[s], static_cast<int32_t>(s), in, out);
    return true;
  });
}

LUT_HANDLER(LutC3Convert2To2) {
  (void)result;
  (void)context;
  LutC3Call c = LutC3Of(args, count);
  if (!c.Ready) return;
  const LutC3View& t = c.T;
  std::unique_ptr<uint16_t[]> curve(BuildGrayCurve(t.Gray, t.M));
  if (!curve && t.M > 0) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  Convert(args, {2, 2, false}, [&](const uint8_t* p, int32_t i, uint8_t* out) {
    int64_t s = 3 * (static_cast<int64_t>(Signed16(p)) + c.Base);
    if (!InRange(s, t.M, i)) return false;
    int32_t level = curve[s];
    if (level == 0) level = (t.Red[s] + t.Green[s] + t.Blue[s]) * 4095 / 765;
    out[0] = static_cast<uint8_t>(level & 0xff);
    out[1] = static_cast<uint8_t>(level >> 8);
    return true;
  });
}
