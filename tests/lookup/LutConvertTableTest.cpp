// Every pixel conversion of the four table classes against bytes worked out
// here, pixel by pixel, from each conversion's own index and output rule:
// all 256 8-bit values, all 65536 16-bit patterns and a grid of colours,
// with BaseLine -1024, 0 and 300, on tables of irregular contents (runs of
// colours of many lengths, a LUTC3 that mixes gray and colour entries and
// carries stray colour bytes in its gray entries). The expected bytes, the
// gray curves included, are computed by this file alone, never by the
// extension's code.
//
// Each conversion is checked three ways: every value of the domain in one
// call (it stops at the first bad pixel, the rest of the destination keeping
// what it held), the good values in one call, and the bad values one by one
// between two good pixels (the detail text, the pixel before written, the
// pixels from the bad one on untouched).
#include <stdio.h>

#include <algorithm>
#include <functional>

#include "LutTestSupport.h"

namespace {

using namespace luttest;

typedef std::vector<uint8_t> Image8;

std::string PixelText(int i, int64_t index) {
  char text[96];
  snprintf(text, sizeof text, "offset = %d, pixel value = 0x%04x", i, static_cast<unsigned>(static_cast<uint32_t>(index)));
  return text;
}

std::string ColourText(int i, const uint8_t* p) {
  char text[96];
  snprintf(text, sizeof text, "offset = %d, pixel value = (0x%02x, 0x%02x, 0x%02x)", i, p[0], p[1], p[2]);
  return text;
}

int Signed16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
int Unsigned16(const uint8_t* p) { return p[0] | p[1] << 8; }

// ---- gray curves, as the 16-bit to 16-bit conversions define them

// `same(a, b)`: entries a and b belong to one run; G and F the two levels
// of an entry; `ramps(low, high)`: whether a ramp between two G levels is
// drawn.
std::vector<int> CurveOf(int n, const std::function<bool(int, int)>& same, const std::function<int(int)>& G,
                         const std::function<int(int)>& F, const std::function<bool(int, int)>& ramps) {
  std::vector<int> g(n, -1);
  std::vector<std::pair<int, int>> runs;
  for (int start = 0, k = 1; k <= n; ++k)
    if (k == n || !same(start, k)) {
      runs.push_back({start, k});
      start = k;
    }
  if (runs.empty()) return g;
  for (int i = 0; i < runs[0].second; ++i) g[i] = G(0);
  if (runs.size() == 1) return g;
  int s2 = runs[1].first, e2 = runs[1].second;
  for (int i = s2; i < e2; ++i) g[i] = G(s2);
  if (runs.size() == 2) return g;
  int mid2 = s2 + (e2 - s2) / 2;
  if (ramps(G(0), G(s2))) {
    for (int i = s2; i < mid2; ++i) g[i] = G(0) + ((i - s2) * (G(s2) - G(0))) / (mid2 - s2);
    g[mid2] = G(s2);
  }
  int prev = s2;
  for (size_t r = 2; r < runs.size(); ++r) {
    int c = runs[r].first, e = runs[r].second;
    for (int i = c; i < e; ++i) g[i] = F(c);
    int pm = prev + (c - prev + 1) / 2;
    int cm = e < n ? c + (e - c) / 2 : c;
    if (ramps(G(prev), G(c)))
      for (int i = pm; i < cm; ++i) g[i] = G(prev) + ((i - pm) * (G(c) - G(prev))) / (cm - pm);
    prev = c;
  }
  return g;
}

// ---- the tables, as this file fills them

// Runs of lengths 1 to 9 in an irregular order; `colour(run, channel)` the
// byte of a run.
Image8 Runs(int n, const std::function<int(int, int)>& colour, int channel) {
  static const int lengths[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3, 3, 8, 3, 2, 7};
  Image8 bytes;
  for (int run = 0; static_cast<int>(bytes.size()) < n; ++run) {
    int length = lengths[run % 30];
    for (int i = 0; i < length && static_cast<int>(bytes.size()) < n; ++i)
      bytes.push_back(static_cast<uint8_t>(colour(run, channel)));
  }
  return bytes;
}

// A LUT3 of n levels: channel tables in runs, a run now and then equal in
// all three channels, the sum table a pattern of its own.
struct Lut3Model {
  int N = 0;
  int Base = 0;
  Image8 Red, Green, Blue, Sum;
  std::vector<int> Curve;

  explicit Lut3Model(int n) : N(n) {
    auto colour = [](int run, int channel) {
      if (run % 4 == 1) return (run * 53 + 11) & 0xff;  // gray run
      return (run * (37 + 22 * channel) + 17 * channel + 5) & 0xff;
    };
    Red = Runs(n, colour, 0);
    Green = Runs(n, colour, 1);
    Blue = Runs(n, colour, 2);
    for (int k = 0; k < 3 * n; ++k) Sum.push_back(static_cast<uint8_t>(k * 29 + 7));
    auto sum = [this](int k) { return Red[k] + Green[k] + Blue[k]; };
    Curve = CurveOf(
        n, [this](int a, int b) { return Red[a] == Red[b] && Green[a] == Green[b] && Blue[a] == Blue[b]; },
        [=](int k) { return sum(k) * 4095 / 765; }, [=](int k) { return sum(k) * 16 / 3; },
        [](int, int) { return true; });
  }
  Image8 Image() const {
    Image8 all = Red;
    all.insert(all.end(), Green.begin(), Green.end());
    all.insert(all.end(), Blue.begin(), Blue.end());
    all.insert(all.end(), Sum.begin(), Sum.end());
    return all;
  }
};

// A LUTC3 of m entries: runs of gray entries (with stray colour bytes the
// conversions must not use) and of colour entries; entry 0 is a gray entry.
struct LutC3Model {
  int M = 0;
  int Base = 0;
  Image8 Red, Green, Blue, Gray;
  std::vector<int> Curve;

  explicit LutC3Model(int m) : M(m) {
    auto colour = [](int run, int channel) {
      bool gray = run % 3 != 2;
      if (channel == 3) return gray ? 1 + (run * 71 + 40) % 255 : 0;
      return (run * (41 + 18 * channel) + 29 * channel + 3) & 0xff;
    };
    Red = Runs(m, colour, 0);
    Green = Runs(m, colour, 1);
    Blue = Runs(m, colour, 2);
    Gray = Runs(m, colour, 3);
    Curve = CurveOf(
        m, [this](int a, int b) { return Gray[a] == Gray[b]; }, [this](int k) { return Gray[k] * 4095 / 255; },
        [this](int k) { return Gray[k] * 16; }, [](int low, int high) { return low != 0 && high != 0; });
  }
  Image8 Image() const {
    Image8 all = Red;
    all.insert(all.end(), Green.begin(), Green.end());
    all.insert(all.end(), Blue.begin(), Blue.end());
    all.insert(all.end(), Gray.begin(), Gray.end());
    return all;
  }
  int EffectiveGray(int s) const { return Gray[s] ? Gray[s] : (Red[s] + Green[s] + Blue[s]) / 3; }
  void EffectiveColour(int s, uint8_t* out) const {  // blue, green, red
    if (Gray[s]) {
      out[0] = out[1] = out[2] = Gray[s];
    } else {
      out[0] = Blue[s], out[1] = Green[s], out[2] = Red[s];
    }
  }
};

// ---- the conversions

// Converts one pixel into `out`, or answers false with the report's text.
typedef std::function<bool(const uint8_t* p, int i, uint8_t* out, std::string* text)> PixelRule;

struct Conversion {
  std::string Signature;
  int In;           // bytes per source pixel
  int Out;          // bytes per destination pixel
  bool IntoResult;  // the result register receives a new String, argument 0 is the source
  bool GoesOn;      // a bad pixel stays as it was and the conversion goes on
  PixelRule Pixel;
};

void Write(uint8_t* out, int blue, int green, int red) {
  out[0] = static_cast<uint8_t>(blue);
  out[1] = static_cast<uint8_t>(green);
  out[2] = static_cast<uint8_t>(red);
}

std::vector<Conversion> Lut3Conversions(const Lut3Model& t) {
  auto average = [&t](int x) { return (t.Red[x] + t.Green[x] + t.Blue[x]) / 3; };
  auto inRange = [&t](int64_t x, int i, std::string* text) {
    if (x >= 0 && x < t.N) return true;
    *text = PixelText(i, x);
    return false;
  };
  auto colourInRange = [&t](const uint8_t* p, int i, std::string* text) {
    if (p[0] < t.N && p[1] < t.N && p[2] < t.N) return true;
    *text = ColourText(i, p);
    return false;
  };
  auto toColour = [&t, inRange](std::function<int(const uint8_t*)> value) {
    return [&t, inRange, value](const uint8_t* p, int i, uint8_t* out, std::string* text) {
      int64_t x = static_cast<int64_t>(value(p)) + t.Base;
      if (!inRange(x, i, text)) return false;
      Write(out, t.Blue[x], t.Green[x], t.Red[x]);
      return true;
    };
  };
  return {
      {"LUT3::Convert1To1(refer any, refer any)", 1, 1, false, false,
       [=, &t](const uint8_t* p, int i, uint8_t* out, std::string* text) {
         int x = (p[0] + t.Base) & 0xff;
         if (!inRange(x, i, text)) return false;
         out[0] = static_cast<uint8_t>(average(x));
         return true;
       }},
      {"LUT3::Convert2To1(refer any, refer any)", 2, 1, false, false,
       [=, &t](const uint8_t* p, int i, uint8_t* out, std::string* text) {
         int64_t x = static_cast<int64_t>(Signed16(p)) + t.Base;
         if (!inRange(x, i, text)) return false;
         out[0] = static_cast<uint8_t>(average(x));
         return true;
       }},
      {"LUT3::Convert3To1(refer any, refer any)", 3, 1, false, false,
       [=, &t](const uint8_t* p, int i, uint8_t* out, std::string* text) {
         if (!colourInRange(p, i, text)) return false;
         out[0] = static_cast<uint8_t>((t.Red[p[2]] + t.Green[p[1]] + t.Blue[p[0]]) / 3);
         return true;
       }},
      {"LUT3::Convert3To3(refer any, refer any)", 3, 3, false, false,
       [=, &t](const uint8_t* p, int i, uint8_t* out, std::string* text) {
         if (!colourInRange(p, i, text)) return false;
         Write(out, t.Blue[p[0]], t.Green[p[1]], t.Red[p[2]]);
         return true;
       }},
      {"LUT3::Convert2To3(refer any, refer any)", 2, 3, false, false, toColour(Signed16)},
      {"LUT3::ConvertU2To3(refer any, refer any)", 2, 3, false, false, toColour(Unsigned16)},
      {"LUT3::Convert1To3(refer any, refer any)", 1, 3, false, false, toColour([](const uint8_t* p) { return p[0]; })},
      {"LUT3::Convert2To2(refer any, refer any)", 2, 2, false, false,
       [=, &t](const uint8_t* p, int i, uint8_t* out, std::string* text) {
         int64_t x = static_cast<int64_t>(Signed16(p)) + t.Base;
         if (!inRange(x, i, text)) return false;
         out[0] = static_cast<uint8_t>(t.Curve[x] & 0xff);
         out[1] = static_cast<uint8_t>(t.Curve[x] >> 8);
         return true;
       }},
  };
}

std::vector<Conversion> LutC3Conversions(const LutC3Model& t) {
  auto grayIndex = [&t](int value, int i, int64_t* s, std::string* text) {
    *s = 3 * (static_cast<int64_t>(value) + t.Base);
    if (*s >= 0 && *s < t.M) return true;
    *text = PixelText(i, *s);
    return false;
  };
  auto colourIndex = [&t](const uint8_t* p, int i, int64_t* s, std::string* text) {
    *s = p[0] + p[1] + p[2] + 3 * static_cast<int64_t>(t.Base);
    if (*s >= 0 && *s < t.M) return true;
    *text = ColourText(i, p);
    return false;
  };
  auto gray = [&t, grayIndex](std::function<int(const uint8_t*)> value) {
    return [&t, grayIndex, value](const uint8_t* p, int i, uint8_t* out, std::string* text) {
      int64_t s;
      if (!grayIndex(value(p), i, &s, text)) return false;
      out[0] = static_cast<uint8_t>(t.EffectiveGray(static_cast<int>(s)));
      return true;
    };
  };
  auto colour = [&t, grayIndex](std::function<int(const uint8_t*)> value) {
    return [&t, grayIndex, value](const uint8_t* p, int i, uint8_t* out, std::string* text) {
      int64_t s;
      if (!grayIndex(value(p), i, &s, text)) return false;
      t.EffectiveColour(static_cast<int>(s), out);
      return true;
    };
  };
  auto byte = [](const uint8_t* p) { return static_cast<int>(p[0]); };
  return {
      {"LUTC3::Convert1To1(refer any, refer any)", 1, 1, false, false, gray(byte)},
      {"LUTC3::Convert2To1(refer any, refer any)", 2, 1, false, false, gray(Signed16)},
      {"LUTC3::Convert3To1(refer any, refer any)", 3, 1, false, false,
       [=, &t](const uint8_t* p, int i, uint8_t* out, std::string* text) {
         int64_t s;
         if (!colourIndex(p, i, &s, text)) return false;
         out[0] = static_cast<uint8_t>(t.EffectiveGray(static_cast<int>(s)));
         return true;
       }},
      {"LUTC3::Convert3To3(refer any, refer any)", 3, 3, false, false,
       [=, &t](const uint8_t* p, int i, uint8_t* out, std::string* text) {
         int64_t s;
         if (!colourIndex(p, i, &s, text)) return false;
         if (!t.Gray[s]) {
           Write(out, t.Blue[s], t.Green[s], t.Red[s]);
           return true;
         }
         if (s == 0) {
           Write(out, 0, 0, 0);
           return true;
         }
         int64_t q[3], largest = 255;
         for (int c = 0; c < 3; ++c) {
           q[c] = static_cast<int64_t>(t.M - 1) * t.Gray[s] * (p[c] + t.Base) / (255 * s);
           if (q[c] > largest) largest = q[c];
         }
         // a channel below 0 (a negative BaseLine) is black
         for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(q[c] < 0 ? 0 : q[c] * 255 / largest);
         return true;
       }},
      {"LUTC3::Convert2To3(refer any, refer any)", 2, 3, false, false, colour(Signed16)},
      {"LUTC3::Convert1To3(refer any, refer any)", 1, 3, false, false, colour(byte)},
      {"LUTC3::Convert2To2(refer any, refer any)", 2, 2, false, false,
       [=, &t](const uint8_t* p, int i, uint8_t* out, std::string* text) {
         int64_t s;
         if (!grayIndex(Signed16(p), i, &s, text)) return false;
         int c = t.Curve[s];
         if (c == 0) c = (t.Red[s] + t.Green[s] + t.Blue[s]) * 4095 / 765;
         out[0] = static_cast<uint8_t>(c & 0xff);
         out[1] = static_cast<uint8_t>(c >> 8);
         return true;
       }},
  };
}

struct Lut12Model {
  Image8 Entries;
  int Base = 0;
};

std::vector<Conversion> Lut12Conversions(const Lut12Model& lut1, const Lut12Model& lut2) {
  auto entry = [&lut2](const uint8_t* p, int i, int* value, std::string* text) {
    int64_t x = static_cast<int64_t>(Signed16(p)) + lut2.Base;
    if (x < 0 || x >= static_cast<int64_t>(lut2.Entries.size())) {
      *text = PixelText(i, x);
      return false;
    }
    *value = lut2.Entries[x];
    return true;
  };
  return {
      {"LUT1::Convert1To1(refer object String)", 1, 1, true, false,
       [&lut1](const uint8_t* p, int, uint8_t* out, std::string*) {
         out[0] = lut1.Entries[p[0]];
         return true;
       }},
      {"LUT1::Convert1To3(refer object String)", 1, 3, true, false,
       [&lut1](const uint8_t* p, int, uint8_t* out, std::string*) {
         out[0] = out[1] = out[2] = lut1.Entries[p[0]];
         return true;
       }},
      {"LUT2::Convert2To1(refer object String)", 2, 1, true, false,
       [=](const uint8_t* p, int i, uint8_t* out, std::string* text) {
         int v;
         if (!entry(p, i, &v, text)) return false;
         out[0] = static_cast<uint8_t>(v);
         return true;
       }},
      {"LUT2::Convert2To3(refer object String)", 2, 3, true, true,
       [=](const uint8_t* p, int i, uint8_t* out, std::string* text) {
         int v;
         if (!entry(p, i, &v, text)) return false;
         out[0] = out[1] = out[2] = static_cast<uint8_t>(v);
         return true;
       }},
  };
}

// What a conversion leaves: the destination's bytes and the first report's
// text ("" for none).
struct Outcome {
  Bytes Out;
  std::string Text;
};

Outcome Expected(const Conversion& c, const Bytes& source, Bytes destination) {
  Outcome o;
  int pixels = static_cast<int>(source.size()) / c.In;
  for (int i = 0; i < pixels; ++i) {
    uint8_t in[3] = {0, 0, 0}, out[3];
    for (int k = 0; k < c.In; ++k) in[k] = static_cast<uint8_t>(source[i * c.In + k]);
    std::string text;
    if (c.Pixel(in, i, out, &text)) {
      for (int k = 0; k < c.Out; ++k) destination[i * c.Out + k] = out[k];
      continue;
    }
    if (o.Text.empty()) o.Text = text;
    if (!c.GoesOn) break;
  }
  o.Out = destination;
  return o;
}

// The values a source of the conversion can hold, one pixel each.
std::vector<Bytes> Domain(int bytesPerPixel) {
  std::vector<Bytes> values;
  if (bytesPerPixel == 1)
    for (int p = 0; p < 256; ++p) values.push_back({p});
  if (bytesPerPixel == 2)
    for (int p = 0; p < 65536; ++p) values.push_back({p & 0xff, p >> 8});
  if (bytesPerPixel == 3) {
    const int levels[] = {0, 1, 2, 3, 64, 127, 128, 129, 199, 200, 201, 254, 255};
    for (int b : levels)
      for (int g : levels)
        for (int r : levels) values.push_back({b, g, r});
  }
  return values;
}

const int kMarker = 0xa5;  // what a reused destination held before the call

class LutConvertTableTest : public LutFixture {
 protected:
  // Runs the conversion on the table global; a destination of exactly the
  // computed length filled with the marker is reused in place.
  Outcome Actual(const Conversion& c, const char* table, const Bytes& source) {
    Variable from, to;
    MakeString(from, source);
    int pixels = static_cast<int>(source.size()) / c.In;
    MakeString(to, Bytes(pixels * c.Out, kMarker));
    VarRegister result;
    Report r = c.IntoResult ? Call(c.Signature.c_str(), result, {&from}, *P->GetGlobalVar(table))
                            : Call(c.Signature.c_str(), result, {&to, &from}, *P->GetGlobalVar(table));
    Outcome o{BytesOf(c.IntoResult ? result.GetVar() : to), r.Text};
    EXPECT_EQ(r.Code, r.Text.empty() ? 0 : Base) << c.Signature << " " << r.Text;
    EXPECT_EQ(BytesOf(from), source) << c.Signature;
    result.Clear();
    from.Clear();
    to.Clear();
    return o;
  }

  Bytes Before(const Conversion& c, int pixels) { return Bytes(pixels * c.Out, c.IntoResult ? 0 : kMarker); }

  // The three checks of the file's header for one conversion on one table.
  void CheckAll(const Conversion& c, const char* table, int base) {
    std::string what = c.Signature + " on " + table + " BaseLine " + std::to_string(base);
    std::vector<Bytes> domain = Domain(c.In);
    int pixels = static_cast<int>(domain.size());
    Bytes all, good;
    std::vector<bool> isGood;
    for (const Bytes& v : domain) {
      all.insert(all.end(), v.begin(), v.end());
      isGood.push_back(Expected(c, v, Before(c, 1)).Text.empty());
      if (isGood.back()) good.insert(good.end(), v.begin(), v.end());
    }
    // The bad values checked one by one: all of them for 8-bit and colour
    // sources; of the 16-bit ones all within 512 of a good value and every
    // 16th further out (each call of its own costs the time of a whole pass).
    std::vector<int> distance(pixels, pixels);
    for (int k = 0, last = -pixels; k < pixels; ++k) {
      if (isGood[k]) last = k;
      distance[k] = k - last;
    }
    for (int k = pixels - 1, next = 2 * pixels; k >= 0; --k) {
      if (isGood[k]) next = k;
      distance[k] = std::min(distance[k], next - k);
    }
    std::vector<const Bytes*> bad;
    for (int k = 0; k < pixels; ++k)
      if (!isGood[k] && (c.In != 2 || distance[k] <= 512 || k % 16 == 0)) bad.push_back(&domain[k]);
    Outcome expected = Expected(c, all, Before(c, pixels));
    Outcome actual = Actual(c, table, all);
    EXPECT_EQ(actual.Text, expected.Text) << what;
    EXPECT_TRUE(actual.Out == expected.Out) << what;

    int goodPixels = static_cast<int>(good.size()) / c.In;
    expected = Expected(c, good, Before(c, goodPixels));
    ASSERT_EQ(expected.Text, "") << what;
    actual = Actual(c, table, good);
    EXPECT_EQ(actual.Text, "") << what;
    EXPECT_TRUE(actual.Out == expected.Out) << what << ": " << goodPixels << " good pixels";

    // each bad value between two good pixels (or alone, when none is good)
    int mismatches = 0;
    for (const Bytes* v : bad) {
      Bytes source;
      if (goodPixels) source.insert(source.end(), good.begin(), good.begin() + c.In);
      source.insert(source.end(), v->begin(), v->end());
      if (goodPixels) source.insert(source.end(), good.begin(), good.begin() + c.In);
      int n = static_cast<int>(source.size()) / c.In;
      Outcome want = Expected(c, source, Before(c, n));
      Outcome got = Actual(c, table, source);
      if ((got.Text != want.Text || got.Out != want.Out) && ++mismatches <= 5) {
        ADD_FAILURE() << what << ": bad pixel " << (*v)[0] << "," << (v->size() > 1 ? (*v)[1] : 0) << " reported \""
                      << got.Text << "\", expected \"" << want.Text << "\"";
      }
    }
    EXPECT_EQ(mismatches, 0) << what << " of " << bad.size() << " bad values";
  }

  void SetBase(const char* table, int base) {
    std::string text = std::string(table) + ".BaseLine = " + std::to_string(base) + ";";
    ASSERT_EQ(Run(text.c_str()), 0) << P->Err;
  }

  // A table global of the class whose image is replaced by `image`.
  void MakeTable(const char* name, const std::string& expression, const Image8& image) {
    Variable& t = Make(name, expression);
    ASSERT_EQ(t.GetLen(), static_cast<int32_t>(image.size())) << expression;
    for (size_t i = 0; i < image.size(); ++i) t.GetData()[i] = static_cast<char>(image[i]);
  }
};

const int kBaseLines[] = {-1024, 0, 300};

TEST_F(LutConvertTableTest, Lut3AgainstItsRules) {
  Lut3Model wide(1500), narrow(200);
  MakeTable("wide", "instance LUT3(1500)", wide.Image());
  MakeTable("narrow", "instance LUT3(200)", narrow.Image());
  for (int base : kBaseLines) {
    wide.Base = narrow.Base = base;
    SetBase("wide", base);
    SetBase("narrow", base);
    for (const Conversion& c : Lut3Conversions(wide)) CheckAll(c, "wide", base);
    for (const Conversion& c : Lut3Conversions(narrow))
      if (c.In != 2) CheckAll(c, "narrow", base);
  }
}

TEST_F(LutConvertTableTest, LutC3AgainstItsRules) {
  LutC3Model wide(4500), narrow(600);
  ASSERT_NE(wide.Gray[0], 0);
  MakeTable("wide", "instance LUTC3(1500)", wide.Image());
  MakeTable("narrow", "instance LUTC3(200)", narrow.Image());
  for (int base : kBaseLines) {
    wide.Base = narrow.Base = base;
    SetBase("wide", base);
    SetBase("narrow", base);
    for (const Conversion& c : LutC3Conversions(wide)) CheckAll(c, "wide", base);
    for (const Conversion& c : LutC3Conversions(narrow))
      if (c.In != 2) CheckAll(c, "narrow", base);
  }
}

// A negative BaseLine that leaves the channel sum in range: the gray-entry
// rule of Convert3To3 gives a channel below 0, written as black.
TEST_F(LutConvertTableTest, LutC3ColourToColourBelowZero) {
  LutC3Model wide(4500);
  MakeTable("wide", "instance LUTC3(1500)", wide.Image());
  for (int base : {-1, -60}) {
    wide.Base = base;
    SetBase("wide", base);
    for (const Conversion& c : LutC3Conversions(wide))
      if (c.Signature == "LUTC3::Convert3To3(refer any, refer any)") CheckAll(c, "wide", base);
  }
}

TEST_F(LutConvertTableTest, Lut1AndLut2AgainstTheirRules) {
  Lut12Model lut1, lut2;
  for (int i = 0; i < 256; ++i) lut1.Entries.push_back(static_cast<uint8_t>(i * 167 + 31));
  for (int i = 0; i < 1500; ++i) lut2.Entries.push_back(static_cast<uint8_t>(i * 13 / 7 + (i >> 4)));
  MakeTable("one", "instance LUT1()", lut1.Entries);
  MakeTable("two", "instance LUT2(1500)", lut2.Entries);
  std::vector<Conversion> all = Lut12Conversions(lut1, lut2);
  for (int base : kBaseLines) {
    lut2.Base = base;
    SetBase("two", base);
    for (const Conversion& c : all)
      if (c.Signature.compare(0, 4, "LUT2") == 0 || base == 0) CheckAll(c, c.Signature[3] == '1' ? "one" : "two", base);
  }
}

// The length a reused destination must have: exactly the computed length,
// except for the conversions into colour from one channel, whose length / 3
// must be the pixel count (so up to 2 bytes more are kept and untouched).
TEST_F(LutConvertTableTest, DestinationLengths) {
  Make("t3", "instance LUT3()");
  Make("c3", "instance LUTC3()");
  const struct {
    const char* table;
    const char* signature;
    int in, out;
    bool byThirds;
  } conversions[] = {
      {"t3", "LUT3::Convert1To1(refer any, refer any)", 1, 1, false},
      {"t3", "LUT3::Convert2To1(refer any, refer any)", 2, 1, false},
      {"t3", "LUT3::Convert3To1(refer any, refer any)", 3, 1, false},
      {"t3", "LUT3::Convert3To3(refer any, refer any)", 3, 3, false},
      {"t3", "LUT3::Convert2To3(refer any, refer any)", 2, 3, true},
      {"t3", "LUT3::ConvertU2To3(refer any, refer any)", 2, 3, true},
      {"t3", "LUT3::Convert1To3(refer any, refer any)", 1, 3, true},
      {"t3", "LUT3::Convert2To2(refer any, refer any)", 2, 2, false},
      {"c3", "LUTC3::Convert1To1(refer any, refer any)", 1, 1, false},
      {"c3", "LUTC3::Convert2To1(refer any, refer any)", 2, 1, false},
      {"c3", "LUTC3::Convert3To1(refer any, refer any)", 3, 1, false},
      {"c3", "LUTC3::Convert3To3(refer any, refer any)", 3, 3, false},
      {"c3", "LUTC3::Convert2To3(refer any, refer any)", 2, 3, true},
      {"c3", "LUTC3::Convert1To3(refer any, refer any)", 1, 3, true},
      {"c3", "LUTC3::Convert2To2(refer any, refer any)", 2, 2, false},
  };
  const int pixels = 4;
  for (const auto& c : conversions) {
    // pixels 10, 20, 30, 40 in the source's form (all inside both tables)
    Bytes source;
    for (int p = 1; p <= pixels; ++p)
      for (int k = 0; k < c.in; ++k) source.push_back(k == 0 || c.in == 3 ? 10 * p : 0);
    Variable from;
    MakeString(from, source);
    // the converted bytes, from a fresh destination
    Variable fresh;
    VarRegister result;
    ASSERT_EQ(Call(c.signature, result, {&fresh, &from}, *P->GetGlobalVar(c.table)), (Report{0, ""})) << c.signature;
    Bytes converted = BytesOf(fresh);
    ASSERT_EQ(converted.size(), static_cast<size_t>(pixels * c.out)) << c.signature;
    fresh.Clear();
    for (int extra : {-1, 1, 2, 3}) {
      int length = pixels * c.out + extra;
      bool reused = c.byThirds ? length / 3 == pixels : extra == 0;
      Variable to;
      MakeString(to, Bytes(length, kMarker));
      const char* before = to.GetData();
      EXPECT_EQ(Call(c.signature, result, {&to, &from}, *P->GetGlobalVar(c.table)), (Report{0, ""})) << c.signature;
      Bytes want = converted;
      if (reused) want.resize(length, kMarker);
      EXPECT_EQ(BytesOf(to), want) << c.signature << " destination " << length;
      if (reused) {
        EXPECT_EQ(to.GetData(), before) << c.signature << " destination " << length;
      }
      to.Clear();
    }
    from.Clear();
  }
}

}  // namespace
