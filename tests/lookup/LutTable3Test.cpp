// LUT3 and LUTC3 tables: the images their constructors make, the
// conversions between the classes, element access, the single-value
// look-ups (the colour rule of a gray entry) and the gray-scale test.
#include "LutTestSupport.h"

namespace {

using namespace luttest;

// Builds LUT3 and LUTC3 tables from script expressions and compares their bytes, look-up results
// and error reports with values worked out here. A LUT3 image is three colour tables of n bytes
// followed by a sum table of 3n bytes; a LUTC3 image is four equal parts, three of colour and a
// last one of gray levels. Tables live in script globals made by Make; Run and Eval act on them
// from script, while Call reaches one handler directly so that its error code and text can be
// checked. BytesOf copies an image, so a global name can be reused afterwards.
class LutTable3Test : public LutFixture {
 protected:
  // There is no bounds check: from + n must lie within the image. The tests therefore assert the
  // image size before they cut parts from it.
  static Bytes Part(const Bytes& image, size_t from, size_t n) {
    return Bytes(image.begin() + from, image.begin() + from + n);
  }
  // The clrf of a ColorRef result; -1 when the result is none.
  static int64_t Colour(VarRegister& result) {
    Variable& v = result.GetVar();
    if (v.GetType() != ZV_OBJECT || strcmp(v.GetClassName(), "ColorRef") != 0) return -1;
    // Going through uint32_t before widening keeps a clrf with its top bit set positive, so -1 can
    // only mean that there is no colour.
    return static_cast<uint32_t>(v("clrf").GetLongNumb());
  }
};

// The lambdas passed here capture nothing, which is what lets them convert to a plain function
// pointer.
Bytes Ramp(int n, int (*entry)(int)) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(entry(i));
  return b;
}

TEST_F(LutTable3Test, Lut3Constructors) {
  Bytes image = BytesOf(Make("t", "instance LUT3()"));
  ASSERT_EQ(image.size(), 1536u);
  Bytes identity = Ramp(256, [](int i) { return i; });
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Part(image, 256 * k, 256), identity) << k;
  // The sum table has 768 entries for 256 levels, so 256 * j / 768 moves up one level every three
  // entries.
  EXPECT_EQ(Part(image, 768, 768), Ramp(768, [](int j) { return 256 * j / 768; }));
  EXPECT_EQ(Part(image, 768, 7), (Bytes{0, 0, 0, 1, 1, 1, 2}));
  // For size 4 a colour entry is 256 * i / 4 and a sum entry 256 * j / 12 rounded down, so j = 5
  // gives 106. Without a fourth vector the sum table is filled the same way from the dimension:
  // two levels give 256 * j / 6. Vector values keep their low byte, 300 becoming 44.
  const struct {
    const char* expression;
    Bytes image;
  } cases[] = {
      {"instance LUT3(4)", {0, 64, 128, 192, 0, 64, 128, 192, 0, 64, 128, 192, 0, 21, 42, 64, 85, 106, 128, 149, 170, 192,
                            213, 234}},
      {"instance LUT3(0)", {}},
      {"instance LUT3(<< 1, 2 >>, << 3, 4 >>, << 5, 300 >>)", {1, 2, 3, 4, 5, 44, 0, 42, 85, 128, 170, 213}},
      {"instance LUT3(<< 1 >>, << 3 >>, << 5 >>, << 7, 8, 9 >>)", {1, 3, 5, 7, 8, 9}},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesOf(Make("t", c.expression)), c.image) << c.expression;
}

// Vectors of unequal dimensions: error 3, BaseLine already 0, no image.
TEST_F(LutTable3Test, UnequalVectorsAreRefused) {
  // The fourth vector has a different length rule in each class: three times the colour dimension
  // for LUT3, the same dimension for LUTC3. Two entries beside one-entry colours thus break both.
  const char* cases[] = {
      "instance LUT3(<< 1, 2 >>, << 3 >>, << 5, 6 >>)",
      "instance LUT3(<< 1 >>, << 3 >>, << 5 >>, << 7, 8 >>)",
      "instance LUTC3(<< 1, 2 >>, << 3, 4 >>, << 5 >>)",
      "instance LUTC3(<< 1 >>, << 3 >>, << 5 >>, << 7, 8 >>)",
  };
  for (const char* expression : cases) {
    std::string text = std::string("global t = 0; t = ") + expression + ";";
    EXPECT_EQ(Run(text.c_str()), ERR_WRONG_PARAMETERS) << expression;
    // The error has to be cleared here, or the next expression would start with the status of this
    // one.
    P->ClearErrorStatus();
  }
  // A failed construction leaves no table to look at, so the handler is run on a plain object
  // instead. BaseLine starts at 5 to show that the 0 found later was written by the handler.
  ASSERT_EQ(Run("class Bare { BaseLine; }; global b = instance Bare(); b.BaseLine = 5;"), 0) << P->Err;
  Variable& b = *P->GetGlobalVar("b");
  ASSERT_EQ(Run("global v1 = << 1, 2 >>; global v2 = << 1 >>;"), 0);
  VarRegister result;
  EXPECT_EQ(Call("LUT3::LUT3(object Vector, object Vector, object Vector)", result,
                 {P->GetGlobalVar("v1"), P->GetGlobalVar("v2"), P->GetGlobalVar("v1")}, b)
                .Code,
            ERR_WRONG_PARAMETERS);
  EXPECT_EQ(b("BaseLine").GetLong(), 0);
  EXPECT_EQ(b.GetData(), nullptr);
}

TEST_F(LutTable3Test, LutC3ConstructorsAndCrossing) {
  Bytes image = BytesOf(Make("c", "instance LUTC3()"));
  ASSERT_EQ(image.size(), 3072u);
  EXPECT_EQ(Part(image, 0, 2304), Bytes(2304, 0));
  Bytes gray = Part(image, 2304, 768);
  // Dividing by 767 makes the last entry exactly 255. Level 1 starts at k = 4, since 255 * 3 / 767
  // is still 0.
  EXPECT_EQ(gray, Ramp(768, [](int k) { return 255 * k / 767; }));
  EXPECT_EQ(Part(gray, 0, 8), (Bytes{0, 0, 0, 0, 1, 1, 1, 2}));
  EXPECT_EQ(gray[767], 255);
  // LUTC3 -> LUT3: entry j = gray (3j), the sum table the gray part
  Bytes toLut3 = BytesOf(Make("t", "instance LUT3(c)"));
  ASSERT_EQ(toLut3.size(), 1536u);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(Part(toLut3, 256 * k, 256), Ramp(256, [](int j) { return 255 * (3 * j) / 767; })) << k;
  EXPECT_EQ(Part(toLut3, 768, 768), gray);
  // LUT3 -> LUTC3: gray entries of level k / 3, the first three black
  Make("d", "instance LUT3()");
  Bytes toC3 = BytesOf(Make("e", "instance LUTC3(d)"));
  ASSERT_EQ(toC3.size(), 3072u);
  EXPECT_EQ(Part(toC3, 0, 2304), Bytes(2304, 0));
  // Level 0 yields gray 0 and colour 0 in entries 0 to 2, which is why the colour parts can stay
  // zero throughout.
  EXPECT_EQ(Part(toC3, 2304, 768), Ramp(768, [](int k) { return k / 3; }));
  // a colour level crosses as a colour entry, BaseLine as a value
  P->GetGlobalVar("d")->GetData()[1] = 9;  // red level 1 becomes 9
  ASSERT_EQ(Run("d.BaseLine = -7;"), 0) << P->Err;
  Bytes mixed = BytesOf(Make("e", "instance LUTC3(d)"));
  // Level 1 covers entries 3 to 5. Its red is now 9 while green and blue are still 1, so it is
  // stored in the colour parts and its gray byte is 0, the mark of a colour entry.
  for (int k = 3; k < 6; ++k) {
    EXPECT_EQ(mixed[k], 9) << k;
    EXPECT_EQ(mixed[768 + k], 1) << k;
    EXPECT_EQ(mixed[1536 + k], 1) << k;
    EXPECT_EQ(mixed[2304 + k], 0) << k;
  }
  EXPECT_EQ(Eval("return e.BaseLine;"), -7);
}

TEST_F(LutTable3Test, ElementAccess) {
  Variable& t = Make("t", "instance LUT3()");
  const struct {
    int k;
    int32_t length;  // -1: error 3, no result
  } tables[] = {{0, 256}, {2, 256}, {3, 768}, {4, -1}, {-1, -1}};
  // Index 3 selects the sum table, hence 768 entries instead of 256.
  for (const auto& c : tables) {
    Variable k;
    k = c.k;
    VarRegister result;
    Report r = Call("LUT3::GetTable(int)", result, {&k}, t);
    if (c.length < 0) {
      EXPECT_EQ(r.Code, ERR_WRONG_PARAMETERS) << c.k;
      EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << c.k;
    } else {
      EXPECT_EQ(r.Code, 0) << c.k;
      EXPECT_EQ(static_cast<int32_t>(IntsOf(result.GetVar()).size()), c.length) << c.k;
    }
    result.Clear();
  }
  // k = 1, i = 0 and k = 0, i = 256 are the same byte; outside the image
  // VALUE_OUT_OF_RANGE and nothing written
  const struct {
    int k, i, value;
    bool inside;
  } items[] = {{1, 0, 77, true}, {0, 256, 78, true}, {5, 256, 1, false}, {0, -1, 1, false}, {3, 768, 1, false}};
  // The byte written is 256 * k + i, and only that sum is checked against the image. 5 * 256 + 256
  // and 3 * 256 + 768 both give 1536, the first offset past the end.
  for (const auto& c : items) {
    Variable k, i, value;
    k = c.k;
    i = c.i;
    value = c.value;
    VarRegister result;
    EXPECT_EQ(Call("LUT3::SetItem(int, int, char)", result, {&k, &i, &value}, t),
              (c.inside ? Report{0, ""} : Report{Base, ""}))
        << c.k << " " << c.i;
  }
  Bytes image = BytesOf(t);
  // The second write hit the same byte as the first, so 78 has replaced 77.
  EXPECT_EQ(image[256], 78);
  EXPECT_EQ(image.size(), 1536u);
  EXPECT_EQ(Eval("return t->GetItem(1, 0);"), 78);
  EXPECT_EQ(Eval("return instance LUTC3()->GetItem(3, 767);"), 255);
}

TEST_F(LutTable3Test, VoxelLookUps) {
  Make("t", "instance LUT3()");
  Make("c", "instance LUTC3()");
  Make("small", "instance LUT3(4)");
  Make("colour", "instance ColorRef()");
  ASSERT_EQ(Run("colour.clrf = 3368601;"), 0) << P->Err;  // 0x336699
  Make("red", "instance ColorRef()");
  ASSERT_EQ(Run("red.clrf = 255;"), 0) << P->Err;
  // a LUTC3 whose entry 255 is a gray entry of level 200
  Make("g", "instance LUTC3()");
  P->GetGlobalVar("g")->GetData()[3 * 768 + 255] = static_cast<char>(200);
  Make("c600", "instance LUTC3(200)");
  Make("white", "instance ColorRef()");
  ASSERT_EQ(Run("white.clrf = 16777215;"), 0) << P->Err;
  Variable* white = P->GetGlobalVar("white");
  Variable* colour = P->GetGlobalVar("colour");
  Variable* red = P->GetGlobalVar("red");
  Variable n300, n2, n4, nMinus;
  n300 = 300;
  n2 = 2;
  n4 = 4;
  nMinus = -1;
  // A number is looked up at its own index in a LUT3 but at three times its value in a LUTC3: 2
  // reads entry 6, 255 * 6 / 767 = 1, and 300 is reported as offset 900. A ColorRef in a LUTC3 is
  // looked up by the sum of its channels. Its gray level then scales each channel by 3 * level /
  // sum: 153 * 303 / 306 gives 151. Results stop at 255, as pure red at level 200 would otherwise
  // reach 600.
  const struct {
    const char* table;
    const char* signature;
    Variable* argument;
    int64_t clrf;  // -1: none, reported with text
    const char* text;
  } cases[] = {
      {"t", "LUT3::ConvertVoxel(refer object ColorRef)", colour, 0x336699, ""},
      {"t", "LUT3::ConvertVoxel(number)", &n2, 0x020202, ""},
      {"small", "LUT3::ConvertVoxel(number)", &n2, 0x808080, ""},
      {"small", "LUT3::ConvertVoxel(number)", &n4, -1, "offset = 4, pixel value = 0x0004"},
      {"small", "LUT3::ConvertVoxel(number)", &nMinus, -1, "offset = -1, pixel value = 0xffffffff"},
      {"small", "LUT3::ConvertVoxel(refer object ColorRef)", red, -1, "offset = 255, pixel value = 0x00ff(255,0,0)"},
      {"c", "LUTC3::ConvertVoxel(number)", &n300, -1, "offset = 900, pixel value = 0x012c"},
      {"c", "LUTC3::ConvertVoxel(number)", &n2, 0x010101, ""},
      {"g", "LUTC3::ConvertVoxel(refer object ColorRef)", red, 255, ""},
      // s = 306, a gray entry of level 101: the colour keeps its proportions
      {"c", "LUTC3::ConvertVoxel(refer object ColorRef)", colour, 0x326597, ""},
      {"c600", "LUTC3::ConvertVoxel(refer object ColorRef)", white, -1,
       "offset = 765, pixel value = 0xffffff(255,255,255)"},
  };
  for (const auto& c : cases) {
    VarRegister result;
    Report r = Call(c.signature, result, {c.argument}, *P->GetGlobalVar(c.table));
    std::string what = std::string(c.table) + " " + c.signature;
    EXPECT_EQ(r, (c.clrf < 0 ? Report{Base, c.text} : Report{0, ""})) << what;
    EXPECT_EQ(Colour(result), c.clrf) << what;
    result.Clear();
  }
}

TEST_F(LutTable3Test, IsGrayScale) {
  // Colour bytes count only where the gray byte is 0. In the last case entry 1 has unequal colours
  // but gray 9, so the table still passes; entry 0 has gray 0 and equal colours.
  const struct {
    const char* expression;
    int gray;
  } cases[] = {
      {"instance LUT3()", 1},
      {"instance LUTC3()", 1},
      {"instance LUTC3(<< 1, 2 >>, << 1, 2 >>, << 1, 3 >>)", 0},
      {"instance LUTC3(<< 1, 2 >>, << 1, 2 >>, << 1, 2 >>)", 1},
      {"instance LUTC3(<< 1, 2 >>, << 1, 2 >>, << 1, 3 >>, << 0, 9 >>)", 1},
  };
  for (const auto& c : cases) {
    std::string text = std::string("return ") + c.expression + "->IsGrayScale();";
    EXPECT_EQ(Eval(text), c.gray) << c.expression;
  }
  Variable& t = Make("t", "instance LUT3()");
  // Red level 5 becomes 9 while green and blue keep 5, and one such level is enough to turn the
  // answer to 0.
  t.GetData()[5] = 9;
  EXPECT_EQ(Eval("return t->IsGrayScale();"), 0);
}

}  // namespace
