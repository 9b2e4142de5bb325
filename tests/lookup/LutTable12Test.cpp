// LUT1 and LUT2: their images as the constructors make them, element access
// and voxel look-ups with their range reports, and the conversions byte by
// byte, the first bad pixel with its exact detail text.
#include "LutTestSupport.h"

namespace {

using namespace luttest;

class LutTable12Test : public LutFixture {
 protected:
  Bytes Range(int from, int to) {
    Bytes b;
    for (int i = from; i < to; ++i) b.push_back(i);
    return b;
  }
};

TEST_F(LutTable12Test, ConstructorsMakeTheirImages) {
  Bytes vectorImage = {10, 20, 44};
  vectorImage.resize(256, 0);
  Bytes lut2Default;
  for (int i = 0; i < 2048; ++i) lut2Default.push_back(i >> 3);
  Bytes lut2Of1000;
  for (int i = 0; i < 1000; ++i) lut2Of1000.push_back((i / 3) & 0xff);
  const struct {
    const char* expression;
    Bytes image;
  } cases[] = {
      {"instance LUT1()", Range(0, 256)},
      {"instance LUT1(<< 10, 20, 300 >>)", vectorImage},
      {"instance LUT2()", lut2Default},
      {"instance LUT2(1000)", lut2Of1000},
      {"instance LUT2(100)", Range(0, 100)},
      {"instance LUT2(0)", {}},
      {"instance LUT2(<< 1, 2, 3 >>, 7)", {1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesOf(Make("t", c.expression)), c.image) << c.expression;
  Variable& made = Make("t", "instance LUT2()");
  EXPECT_EQ(BytesOf(made)[2047], 255);
  EXPECT_EQ(BytesOf(made)[8], 1);
  EXPECT_EQ(Eval("return instance LUT2(<< 1 >>, -1024).BaseLine;"), -1024);
  EXPECT_EQ(Eval("return instance LUT2(5).BaseLine;"), 0);
}

// GetTable answers ints 0..255; the 256 of the identity LUT1.
TEST_F(LutTable12Test, GetTableGivesInts) {
  Variable& t = Make("t", "instance LUT1()");
  VarRegister result;
  EXPECT_EQ(Call("LUT1::GetTable(void)", result, {}, t), (Report{0, ""}));
  EXPECT_EQ(IntsOf(result.GetVar()), Range(0, 256));
  result.Clear();
}

// A negative size has no image: error 3 with the signature's text,
// BaseLine 0, no string part made.
TEST_F(LutTable12Test, NegativeSizeIsRefused) {
  ASSERT_EQ(Run("class Bare { BaseLine; };"), 0) << P->Err;
  for (int size : {-5, -2147483647 - 1}) {
    Variable& t = Make("t", "instance Bare()");
    ASSERT_EQ(Run("t.BaseLine = 9;"), 0);
    Variable n;
    n = size;
    VarRegister result;
    EXPECT_EQ(Call("LUT2::LUT2(int)", result, {&n}, t), (Report{ERR_WRONG_PARAMETERS, "LUT2::LUT2(int): negative size"}));
    EXPECT_EQ(t("BaseLine").GetType(), ZV_INT);
    EXPECT_EQ(t("BaseLine").GetLong(), 0);
    EXPECT_EQ(t.GetData(), nullptr) << size;
  }
}

// Element and voxel access: inside the image a char, outside it
// VALUE_OUT_OF_RANGE without text and nothing changed.
TEST_F(LutTable12Test, ElementAndVoxelAccess) {
  Variable& t = Make("t", "instance LUT2(<< 9, 8, 7 >>, 1)");
  const struct {
    const char* signature;
    int index;
    int answer;  // -1: no answer, reported
  } cases[] = {
      {"LUT2::GetItem(int)", 0, 9},   {"LUT2::GetItem(int)", 2, 7},      {"LUT2::GetItem(int)", 3, -1},
      {"LUT2::GetItem(int)", -1, -1}, {"LUT2::ConvertVoxel(number)", 1, 7}, {"LUT2::ConvertVoxel(number)", -1, 9},
      {"LUT2::ConvertVoxel(number)", 2, -1},
  };
  for (const auto& c : cases) {
    Variable index;
    index = c.index;
    VarRegister result;
    Report r = Call(c.signature, result, {&index}, t);
    if (c.answer < 0) {
      EXPECT_EQ(r, (Report{Base, ""})) << c.signature << c.index;
      EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << c.signature << c.index;
    } else {
      EXPECT_EQ(r, (Report{0, ""})) << c.signature << c.index;
      EXPECT_EQ(result.GetVar().GetType(), ZV_CHAR) << c.signature << c.index;
      EXPECT_EQ(static_cast<uint8_t>(result.GetVar().GetChar()), c.answer) << c.signature << c.index;
    }
    result.Clear();
  }
  for (int index : {-1, 3}) {
    Variable at, value;
    at = index;
    value = 5;
    VarRegister result;
    EXPECT_EQ(Call("LUT2::SetItem(int, char)", result, {&at, &value}, t), (Report{Base, ""}));
  }
  Variable at, value;
  at = 1;
  value = 200;
  VarRegister result;
  EXPECT_EQ(Call("LUT2::SetItem(int, char)", result, {&at, &value}, t), (Report{0, ""}));
  EXPECT_EQ(BytesOf(t), (Bytes{9, 200, 7}));
}

struct ConversionCase {
  const char* table;      // expression of the table
  const char* signature;  // the conversion
  Bytes source;
  Bytes out;
  int reported;         // 1: VALUE_OUT_OF_RANGE with `text`
  const char* text;
};

TEST_F(LutTable12Test, ConversionsTable) {
  const ConversionCase cases[] = {
      {"instance LUT1()", "LUT1::Convert1To1(refer object String)", {0, 7, 255}, {0, 7, 255}, 0, ""},
      {"instance LUT1()", "LUT1::Convert1To3(refer object String)", {1, 2}, {1, 1, 1, 2, 2, 2}, 0, ""},
      {"instance LUT1(<< 10, 20, 300 >>)", "LUT1::Convert1To1(refer object String)", {2, 3}, {44, 0}, 0, ""},
      {"instance LUT1()", "LUT1::Convert1To1(refer object String)", {}, {}, 0, ""},
      // -1024: pixel 1024 reads entry 0, pixel 0 is the index -1024
      {"instance LUT2(<< 9, 8, 7 >>, -1024)", "LUT2::Convert2To1(refer object String)", Words({1024, 1026}), {9, 7}, 0,
       ""},
      {"instance LUT2(<< 9, 8, 7 >>, -1024)", "LUT2::Convert2To1(refer object String)", Words({0, 1024}), {0, 0}, 1,
       "offset = 0, pixel value = 0xfffffc00"},
      {"instance LUT2(<< 9, 8, 7 >>, 0)", "LUT2::Convert2To1(refer object String)", Words({1, 3, 0}), {8, 0, 0}, 1,
       "offset = 1, pixel value = 0x0003"},
      // the trailing byte of an odd source is ignored
      {"instance LUT2(<< 9, 8, 7 >>, 0)", "LUT2::Convert2To1(refer object String)", {2, 0, 1, 0, 9}, {7, 8}, 0, ""},
      // Convert2To3 goes on: each bad pixel stays 0, the first report wins
      {"instance LUT2(<< 9, 8, 7 >>, 0)", "LUT2::Convert2To3(refer object String)", Words({5, 1, -1, 2}),
       {0, 0, 0, 8, 8, 8, 0, 0, 0, 7, 7, 7}, 1, "offset = 0, pixel value = 0x0005"},
      {"instance LUT2()", "LUT2::Convert2To3(refer object String)", Words({2047}), {255, 255, 255}, 0, ""},
  };
  for (const auto& c : cases) {
    Variable& t = Make("t", c.table);
    Variable source;
    MakeString(source, c.source);
    VarRegister result;
    Report r = Call(c.signature, result, {&source}, t);
    std::string what = std::string(c.table) + " " + c.signature;
    EXPECT_EQ(r, (c.reported ? Report{Base, c.text} : Report{0, ""})) << what;
    EXPECT_EQ(result.GetVar().GetType(), ZV_STRING) << what;
    EXPECT_EQ(BytesOf(result.GetVar()), c.out) << what;
    EXPECT_EQ(BytesOf(source), c.source) << what;
    result.Clear();
    source.Clear();
  }
}

// A LUT1 whose string part a script shortened: bytes beyond it are
// reported with the pixel's number and value, never read.
TEST_F(LutTable12Test, ShortenedLut1IsNotReadBeyondItsImage) {
  Variable& t = Make("t", "instance LUT1()");
  t.SetLen(100);
  for (const char* signature : {"LUT1::Convert1To1(refer object String)", "LUT1::Convert1To3(refer object String)"}) {
    Variable source;
    MakeString(source, {5, 200, 6});
    VarRegister result;
    EXPECT_EQ(Call(signature, result, {&source}, t), (Report{Base, "offset = 1, pixel value = 0x00c8"}));
    Bytes out = BytesOf(result.GetVar());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], 5) << signature;
    EXPECT_EQ(out.back(), 0) << signature;
    result.Clear();
    source.Clear();
  }
  Variable index;
  index = 150;
  VarRegister result;
  EXPECT_EQ(Call("LUT1::ConvertVoxel(number)", result, {&index}, t), (Report{Base, ""}));
}

}  // namespace
