// The LUT3 and LUTC3 pixel conversions: exact tables from the index and
// output rules over every 8-bit value and every 16-bit value around each
// table's range with BaseLine -1024, 0 and 300; the first bad pixel's text;
// destinations reused, resized or replaced; Buffers in place.
#include <memory>

#include "LutFrame.h"
#include "LutTestSupport.h"

namespace {

using namespace luttest;

// Runs the pixel conversions by their signature strings and compares the whole destination, byte
// by byte, together with the reported code and text. A test first makes its tables as named
// globals, sets BaseLine through SetBase where it matters, then goes through one of the Convert
// helpers, which look the table up by name for each call. The results come back through the
// destination argument, so each test clears that Variable itself before using it again. Expected
// bytes are either computed beside the input or written out as literals.
class LutConvertTest : public LutFixture {
 protected:
  // Converts `source` into `destination` with the table global `table`.
  Report Convert(const char* signature, const char* table, Variable& destination, Variable& source) {
    // The conversions deliver through their first argument, so the return register has to stay
    // empty; it is checked on each call, whatever report the caller expects.
    VarRegister result;
    Report r = Call(signature, result, {&destination, &source}, *P->GetGlobalVar(table));
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << signature;
    result.Clear();
    return r;
  }
  // Wraps the bytes in a temporary string Variable and forwards to the overload above. The source
  // is cleared only after the call, because the conversion reads from it.
  Report Convert(const char* signature, const char* table, Variable& destination, const Bytes& bytes) {
    Variable source;
    MakeString(source, bytes);
    Report r = Convert(signature, table, destination, source);
    source.Clear();
    return r;
  }
  // Sets the field by running a script assignment. A failed ASSERT leaves only this helper, not
  // the calling test, so the test would go on with the old BaseLine.
  void SetBase(const char* table, int base) {
    std::string text = std::string(table) + ".BaseLine = " + std::to_string(base) + ";";
    ASSERT_EQ(Run(text.c_str()), 0) << P->Err;
  }
};

// Every 16-bit pixel that indexes a 256-level identity LUT3, then the first
// one beyond it, for each BaseLine.
TEST_F(LutConvertTest, OneChannelSourcesAgainstTheirRules) {
  Make("t", "instance LUT3()");
  // The lower-case base is the table's BaseLine; Base in the expected reports is the error base.
  // They are unrelated numbers.
  for (int base : {-1024, 0, 300}) {
    SetBase("t", base);
    // 8 bits, wrapped to 8 bits before the test
    Bytes all, wrapped;
    for (int p = 0; p < 256; ++p) {
      all.push_back(p);
      // BaseLine is added and the sum cut to 8 bits, so no byte can miss a 256-entry table and the
      // report stays empty. With 300, pixel 0 reads entry 44 and pixel 212 wraps round to entry 0.
      wrapped.push_back((p + base) & 0xff);
    }
    Variable out;
    EXPECT_EQ(Convert("LUT3::Convert1To1(refer any, refer any)", "t", out, all), (Report{0, ""})) << base;
    EXPECT_EQ(BytesOf(out), wrapped) << base;
    out.Clear();
    // 16 bits: p from -base indexes 0..255, the next pixel is reported
    std::vector<int> pixels;
    Bytes averages;
    for (int x = 0; x < 256; ++x) {
      // The index is pixel + BaseLine, so x - base lands on entry x. For BaseLine 300 these are
      // the negative pixels -300 to -45, for -1024 they are 1024 to 1279.
      pixels.push_back(x - base);
      averages.push_back(x);
    }
    pixels.push_back(256 - base);
    // The pixel that misses the table leaves 0 in the output; the 256 good pixels before it keep
    // their converted values.
    averages.push_back(0);
    char text[64];
    // The offset counts pixels, not bytes, and the value is the index after BaseLine was added,
    // not the pixel as stored. With BaseLine 300 the stored pixel is -44 and the text still says
    // 0x0100.
    snprintf(text, sizeof text, "offset = 256, pixel value = 0x%04x", 256);
    EXPECT_EQ(Convert("LUT3::Convert2To1(refer any, refer any)", "t", out, Words(pixels)), (Report{Base, text})) << base;
    EXPECT_EQ(BytesOf(out), averages) << base;
    out.Clear();
    Bytes colours;
    // An identity table gives the same level in all three channels, and the bad pixel becomes
    // three zero bytes.
    for (int x = 0; x < 256; ++x) colours.insert(colours.end(), {x, x, x});
    colours.insert(colours.end(), {0, 0, 0});
    EXPECT_EQ(Convert("LUT3::Convert2To3(refer any, refer any)", "t", out, Words(pixels)), (Report{Base, text})) << base;
    EXPECT_EQ(BytesOf(out), colours) << base;
    out.Clear();
  }
}

TEST_F(LutConvertTest, ExactCases) {
  Make("t", "instance LUT3()");
  Make("inverted", "instance LUT3()");
  // Only the first 256 bytes, the first colour table, are inverted. In the 3To3 case {1, 2, 3}
  // becomes {1, 2, 252}, which shows that the first table serves the third byte of a pixel: 255 -
  // 3 = 252.
  for (int i = 0; i < 256; ++i) P->GetGlobalVar("inverted")->GetData()[i] = static_cast<char>(255 - i);
  Make("below", "instance LUT3()");
  // BaseLine -1 separates the two 8-bit rules. Convert1To1 wraps pixel 0 to entry 255, while
  // Convert1To3 keeps the index at -1 and reports it as 0xffffffff. There the pixel 2 that follows
  // stays zero too, so nothing is converted after the first bad pixel.
  SetBase("below", -1);
  Make("c", "instance LUTC3()");
  Make("c600", "instance LUTC3(200)");
  // A LUTC3 is indexed by a sum of three channels, so a single gray pixel p is looked up at 3 * p:
  // pixel 256 is reported as 0x0300, which is 768. In the LUTC3 3To3 case the sum is 306 and the
  // level 101, so each channel is scaled by 303 / 306 and truncated: 51 gives 50, 102 gives 101,
  // 153 gives 151.
  const struct {
    const char* table;
    const char* signature;
    Bytes source;
    Bytes out;
    const char* text;  // "" when nothing is reported
  } cases[] = {
      {"t", "LUT3::Convert3To1(refer any, refer any)", {30, 60, 90}, {60}, ""},
      {"t", "LUT3::Convert3To1(refer any, refer any)", {30, 60, 90, 3, 3, 3, 7}, {60, 3}, ""},  // 7 bytes, 2 pixels
      {"inverted", "LUT3::Convert3To3(refer any, refer any)", {1, 2, 3}, {1, 2, 252}, ""},
      {"t", "LUT3::Convert2To3(refer any, refer any)", Words({-1}), {0, 0, 0}, "offset = 0, pixel value = 0xffffffff"},
      {"t", "LUT3::ConvertU2To3(refer any, refer any)", Words({0xffff}), {0, 0, 0}, "offset = 0, pixel value = 0xffff"},
      {"t", "LUT3::ConvertU2To3(refer any, refer any)", Words({200}), {200, 200, 200}, ""},
      {"below", "LUT3::Convert1To1(refer any, refer any)", {0, 1}, {255, 0}, ""},
      {"below", "LUT3::Convert1To3(refer any, refer any)", {1, 0, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
       "offset = 1, pixel value = 0xffffffff"},
      {"c", "LUTC3::Convert1To1(refer any, refer any)", {10, 0}, {9, 0}, ""},
      {"c", "LUTC3::Convert2To1(refer any, refer any)", Words({10, 256}), {9, 0}, "offset = 1, pixel value = 0x0300"},
      {"c", "LUTC3::Convert1To3(refer any, refer any)", {10}, {9, 9, 9}, ""},
      {"c", "LUTC3::Convert2To3(refer any, refer any)", Words({10, 0}), {9, 9, 9, 0, 0, 0}, ""},
      {"c", "LUTC3::Convert3To1(refer any, refer any)", {51, 102, 153}, {101}, ""},
      // a gray entry of level 101 at sum 306 keeps the colour's proportions
      {"c", "LUTC3::Convert3To3(refer any, refer any)", {51, 102, 153, 0, 0, 0}, {50, 101, 151, 0, 0, 0}, ""},
      {"c600", "LUTC3::Convert3To1(refer any, refer any)", {255, 255, 255}, {0},
       "offset = 0, pixel value = (0xff, 0xff, 0xff)"},
      {"t", "LUT3::Convert3To3(refer any, refer any)", {1, 2, 3}, {1, 2, 3}, ""},
  };
  for (const auto& c : cases) {
    Variable out;
    Report r = Convert(c.signature, c.table, out, c.source);
    std::string what = std::string(c.table) + " " + c.signature;
    EXPECT_EQ(r, (*c.text ? Report{Base, c.text} : Report{0, ""})) << what;
    EXPECT_EQ(BytesOf(out), c.out) << what;
    out.Clear();
  }
}

// The 16-bit outputs through the gray curve of the table.
TEST_F(LutConvertTest, GrayCurveOutputs) {
  Variable& t = Make("t", "instance LUT3()");
  Variable& c = Make("c", "instance LUTC3()");
  const uint8_t* image = reinterpret_cast<const uint8_t*>(t.GetData());
  // The three colour tables lie one after another, 256 bytes each. The returned array belongs to
  // the caller, here to the unique_ptr.
  std::unique_ptr<uint16_t[]> curve3(BuildGrayCurve(image, image + 256, image + 512, 256));
  const uint8_t* parts = reinterpret_cast<const uint8_t*>(c.GetData());
  // The gray table of the LUTC3 follows its three colour tables of 768 entries, hence the offset 3
  // * 768 = 2304.
  std::unique_ptr<uint16_t[]> curveC3(BuildGrayCurve(parts + 2304, 768));
  std::vector<int> pixels;
  Bytes expected3, expectedC3;
  for (int p = 0; p < 256; ++p) {
    pixels.push_back(p);
    // Output words are compared as bytes, low byte first.
    expected3.push_back(curve3[p] & 0xff);
    expected3.push_back(curve3[p] >> 8);
    int level = curveC3[3 * p];
    // A 0 in the curve falls back to the three colour entries at the same index. Their sum runs to
    // 3 * 255 = 765, which is scaled so that 765 becomes 4095.
    if (level == 0) level = (parts[3 * p] + parts[768 + 3 * p] + parts[1536 + 3 * p]) * 4095 / 765;
    expectedC3.push_back(level & 0xff);
    expectedC3.push_back(level >> 8);
  }
  Variable out;
  EXPECT_EQ(Convert("LUT3::Convert2To2(refer any, refer any)", "t", out, Words(pixels)), (Report{0, ""}));
  EXPECT_EQ(BytesOf(out), expected3);
  out.Clear();
  EXPECT_EQ(Convert("LUTC3::Convert2To2(refer any, refer any)", "c", out, Words(pixels)), (Report{0, ""}));
  EXPECT_EQ(BytesOf(out), expectedC3);
  // Guards the expected data itself: entry 0 takes the fallback above and must still come out as
  // black.
  EXPECT_EQ(expectedC3[0], 0);
  EXPECT_EQ(expectedC3[1], 0);
  out.Clear();
}

TEST_F(LutConvertTest, DestinationsReusedResizedOrReplaced) {
  Make("t", "instance LUT3()");
  // The kept length fits a count of whole output pixels. Convert1To3 needs 9 bytes for three
  // pixels; 11 / 3 is still 3, so the string is kept and its last two bytes are untouched, while
  // 12 / 3 is 4 and the string is replaced.
  const struct {
    const char* signature;
    Bytes destination;  // empty: the int 4
    Bytes out;
    bool inPlace;
  } cases[] = {
      {"LUT3::Convert1To1(refer any, refer any)", {9, 9, 9}, {5, 6, 7}, true},
      {"LUT3::Convert1To1(refer any, refer any)", {1, 2, 3, 4, 5}, {5, 6, 7}, false},
      {"LUT3::Convert1To1(refer any, refer any)", {}, {5, 6, 7}, false},
      {"LUT3::Convert1To3(refer any, refer any)", Bytes(11, 0xee), {5, 5, 5, 6, 6, 6, 7, 7, 7, 0xee, 0xee}, true},
      {"LUT3::Convert1To3(refer any, refer any)", Bytes(12, 0xee), {5, 5, 5, 6, 6, 6, 7, 7, 7}, false},
  };
  for (const auto& c : cases) {
    Variable out;
    if (c.destination.empty())
      out = 4;
    else
      MakeString(out, c.destination);
    // Taken before the call so that a kept string can be recognised by its address; an int has no
    // data to compare.
    const char* before = out.GetType() == ZV_STRING ? out.GetData() : nullptr;
    EXPECT_EQ(Convert(c.signature, "t", out, {5, 6, 7}), (Report{0, ""}));
    EXPECT_EQ(out.GetType(), ZV_STRING);
    EXPECT_EQ(BytesOf(out), c.out) << c.signature << " " << c.destination.size();
    // For replaced strings the address is not compared, since an allocator may hand out the same
    // block again.
    if (c.inPlace) {
      EXPECT_EQ(out.GetData(), before);
    }
    out.Clear();
  }
}

// A Buffer is converted in place when it has the right length; one of
// another length is refused and stays the caller's Buffer, unwritten.
TEST_F(LutConvertTest, BuffersInPlace) {
  Make("t", "instance LUT3()");
  Variable& right = Make("right", "instance Buffer(3)");
  Variable& wrong = Make("wrong", "instance Buffer(4)");
  Variable& source = Make("source", "instance Buffer(3)");
  int32_t n = 0;
  uint8_t* in = GetPixelSource(source, &n);
  ASSERT_EQ(n, 3);
  // Writes straight into the Buffer's memory, which the conversion below then reads as its source.
  in[0] = 5, in[1] = 6, in[2] = 7;
  uint8_t* wrongBytes = GetPixelSource(wrong, &n);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < 4; ++i) wrongBytes[i] = 0xaa;
  EXPECT_EQ(Convert("LUT3::Convert1To1(refer any, refer any)", "t", right, source), (Report{0, ""}));
  uint8_t* out = GetPixelSource(right, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ((Bytes{out[0], out[1], out[2]}), (Bytes{5, 6, 7}));
  Report r = Convert("LUT3::Convert1To1(refer any, refer any)", "t", wrong, source);
  // Unlike a String of the wrong length, which is replaced, the Buffer gives a parameter error,
  // and this code does not have the error base in it.
  EXPECT_EQ(r.Code, ERR_WRONG_PARAMETERS);
  EXPECT_EQ(wrong.GetType(), ZV_OBJECT);
  EXPECT_STREQ(wrong.GetClassName(), "Buffer");
  // The same address shows that the Buffer still owns its old memory, and the fill bytes at both
  // ends show that the refused call wrote to neither.
  EXPECT_EQ(GetPixelSource(wrong, &n), wrongBytes);
  EXPECT_EQ((Bytes{wrongBytes[0], wrongBytes[3]}), (Bytes{0xaa, 0xaa}));
  // a source that is no pixel argument: nothing done, nothing reported
  Variable dest, number;
  number = 7;
  EXPECT_EQ(Convert("LUT3::Convert1To1(refer any, refer any)", "t", dest, number), (Report{0, ""}));
  EXPECT_EQ(dest.GetType(), ZV_EMPTY);
}

}  // namespace
