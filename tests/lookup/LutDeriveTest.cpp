// Derived tables: Shrink into a sub-rectangle (with its argument checks and
// the flag rule), Stretch (one-entry results and sources of fewer than two
// levels), Transform (its ramp size, BaseLine and an empty pixel range) and
// the products of two tables (a table too small to be looked up in).
#include <math.h>

#include "LutTestSupport.h"

namespace {

using namespace luttest;

// Builds new tables from existing ones and compares their raw bytes, BaseLine and reported code
// with values worked out in the test. Shrink, Stretch and the products deliver a new table through
// a VarRegister and are read from there, while Transform changes the table it is called on, so its
// tests read the global itself. The byte layouts checked are three colour tables followed by the
// table indexed by the channel sum. Each test makes its own globals first, since the helpers find
// tables by name.
class LutDeriveTest : public LutFixture {
 protected:
  // Calls Shrink on the global table with (from, to, high, low, flags...).
  Report Shrink(const char* signature, const char* table, std::vector<double> box, std::vector<int> flags,
                VarRegister& result) {
    // Sized once for all arguments, because args keeps pointers into this vector and growing it
    // would leave them dangling.
    std::vector<Variable> values(box.size() + flags.size());
    std::vector<Variable*> args;
    for (size_t i = 0; i < box.size(); ++i) {
      values[i] = box[i];
      args.push_back(&values[i]);
    }
    for (size_t i = 0; i < flags.size(); ++i) {
      Variable& f = values[box.size() + i];
      // A flag of 0 or 1 becomes a real boolean; a negative one asks for the wrongly typed
      // argument.
      if (flags[i] < 0)
        f = 5;  // a number where a boolean belongs
      else
        f.SetBool(flags[i]);
      args.push_back(&f);
    }
    Report r = Call(signature, result, args, *P->GetGlobalVar(table));
    for (Variable& v : values) v.Clear();
    return r;
  }
  // Copies n bytes beginning at from without a bounds check, so callers assert the image size
  // first or use an image of known size.
  static Bytes Part(const Bytes& image, size_t from, size_t n) {
    return Bytes(image.begin() + from, image.begin() + from + n);
  }
};

// The shrink of one segment as the formulas give it.
Bytes ShrunkIdentity(int N, float from, float to, float high, float low, bool clearBelow, bool clearAbove) {
  Bytes t(N, 0);
  // Squeezes a level into the span from low to high, rounded by adding a half. With high 1 and low
  // 0 a level stays as it is.
  auto value = [&](int v) { return static_cast<int>(v * (high - low) + 255 * low + 0.5f); };
  for (int i = 0; i < N; ++i) {
    int index = static_cast<int>(i * (to - from) + N * from + 0.5f);
    // The rounded position can be N itself: with from and to both 1 it is 256 for every i, and
    // writing there would run past the table.
    if (index < N) t[index] = value(i * 256 / N);
  }
  int b = static_cast<int>(N * from + 0.5f), a = static_cast<int>(N * to + 0.5f);
  // The fills come after the moved entries and overwrite those on the border. For the 0.25 to 0.75
  // box they cover 0 to 63 and 192 to 255, with the first and last level of the source or with 0
  // when that side is cleared.
  for (int i = 0; i < b && i < N; ++i) t[i] = clearBelow ? 0 : value(0);
  for (int i = a; i < N; ++i) t[i] = clearAbove ? 0 : value((N - 1) * 256 / N);
  return t;
}

TEST_F(LutDeriveTest, ShrinkOfTheIdentity) {
  Make("t", "instance LUT1()");
  const char* sig = "LUT1::Shrink(number, number, number, number, boolean)";
  Bytes identity;
  for (int i = 0; i < 256; ++i) identity.push_back(i);
  const struct {
    std::vector<double> box;
    // The five-argument form has one flag for both sides, so 1 clears below and above; -1 makes
    // the helper pass a number.
    int flag;
    uint16_t code;
    Bytes image;
  } cases[] = {
      {{0, 1, 1, 0}, 0, 0, identity},
      {{0.25, 0.75, 1, 0}, 0, 0, ShrunkIdentity(256, 0.25f, 0.75f, 1, 0, false, false)},
      {{0.25, 0.75, 1, 0}, 1, 0, ShrunkIdentity(256, 0.25f, 0.75f, 1, 0, true, true)},
      {{1, 1, 1, 0}, 0, 0, Bytes(256, 0)},
      // a number for the flag: error 73, then as false
      {{0.25, 0.75, 1, 0}, -1, ERR_MUST_BE_BOOLEAN, ShrunkIdentity(256, 0.25f, 0.75f, 1, 0, false, false)},
  };
  for (const auto& c : cases) {
    VarRegister result;
    // A flag of the wrong type is reported but still yields a table, so code and image are both
    // compared in each case.
    Report r = Shrink(sig, "t", c.box, {c.flag}, result);
    EXPECT_EQ(r.Code, c.code) << c.box[0] << " " << c.flag;
    EXPECT_EQ(BytesOf(result.GetVar()), c.image) << c.box[0] << " " << c.flag;
    result.Clear();
  }
  // Pins the expected-value function itself to numbers worked out by hand: steps of 2 from entry
  // 64 on, 254 just before the upper border, and 255 from 192 up.
  Bytes shrunk = ShrunkIdentity(256, 0.25f, 0.75f, 1, 0, false, false);
  EXPECT_EQ(Part(shrunk, 0, 64), Bytes(64, 0));
  EXPECT_EQ(Part(shrunk, 64, 4), (Bytes{0, 2, 4, 6}));
  EXPECT_EQ(shrunk[191], 254);
  EXPECT_EQ(Part(shrunk, 192, 64), Bytes(64, 255));
  EXPECT_EQ(BytesOf(*P->GetGlobalVar("t")), identity);  // the source stays
}

TEST_F(LutDeriveTest, ShrinkOutsideTheSquareIsRefused) {
  Make("t", "instance LUT3()");
  // In turn: from above to, high below low, from under 0, to over 1, and not a number. Every
  // ordered comparison with NaN is false, so a check that only looks for values outside the range
  // would let the last box through.
  const std::vector<double> boxes[] = {{0.5, 0.25, 1, 0}, {0, 1, 0.2, 0.8}, {-0.1, 1, 1, 0}, {0, 1.5, 1, 0},
                                       {NAN, 1, 1, 0}};
  for (const auto& box : boxes) {
    VarRegister result;
    EXPECT_EQ(Shrink("LUT3::Shrink(number, number, number, number, boolean, boolean)", "t", box, {0, 0}, result).Code,
              ERR_WRONG_PARAMETERS)
        << box[0] << " " << box[2];
    // A refused box leaves no table at all, unlike the wrongly typed flag, where one is still
    // made.
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY);
  }
}

// Six arguments clear each side on its own; every segment of a LUT3 is
// shrunk alone, BaseLine copied.
TEST_F(LutDeriveTest, ShrinkOfLut3BySegments) {
  Make("t", "instance LUT3()");
  ASSERT_EQ(Run("t.BaseLine = 12;"), 0);
  VarRegister result;
  EXPECT_EQ(Shrink("LUT3::Shrink(number, number, number, number, boolean, boolean)", "t", {0.25, 0.75, 1, 0}, {1, 0},
                   result)
                .Code,
            0);
  Bytes image = BytesOf(result.GetVar());
  // Three colour tables of 256 entries and 768 entries for the channel sums; the slices below rely
  // on this size.
  ASSERT_EQ(image.size(), 1536u);
  Bytes colour = ShrunkIdentity(256, 0.25f, 0.75f, 1, 0, true, false);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Part(image, 256 * k, 256), colour) << k;
  // The last segment is shrunk over its own length: a quarter of 768 is 192 entries, cleared
  // below, while its upper side keeps 255.
  EXPECT_EQ(Part(image, 768, 192), Bytes(192, 0));
  EXPECT_EQ(image[1535], 255);
  EXPECT_EQ(result.GetVar()("BaseLine").GetLong(), 12);
  result.Clear();
}

TEST_F(LutDeriveTest, StretchTable) {
  Make("t", "instance LUT3()");
  VarRegister result;
  Variable M;
  M = 512;
  EXPECT_EQ(Call("LUT3::Stretch(int)", result, {&M}, *P->GetGlobalVar("t")).Code, 0);
  Bytes image = BytesOf(result.GetVar());
  ASSERT_EQ(image.size(), 3072u);
  Bytes old = BytesOf(*P->GetGlobalVar("t"));
  // Source and target ends are matched, 0 to 0 and 511 to 255, with truncating division between
  // them.
  for (int i = 0; i < 512; ++i) ASSERT_EQ(image[i], old[255 * i / 511]) << i;
  // The sum table grows from 768 to 1536 entries, but its last entry is read from source index
  // 764, not 767.
  for (int k = 0; k < 1536; ++k) ASSERT_EQ(image[1536 + k], old[768 + 764 * k / 1535]) << k;
  result.Clear();
  // one level: entry 0 of each table; a source of one level is read only
  // at its own entries
  Make("one", "instance LUT3(<< 7 >>, << 8 >>, << 9 >>, << 1, 2, 3 >>)");
  const struct {
    const char* table;
    const char* signature;
    int levels;
    uint16_t code;
    Bytes image;
  } cases[] = {
      {"t", "LUT3::Stretch(int)", 1, 0, {0, 0, 0, 0, 127, 254}},  // sum k: old (764 k / 2)
      {"one", "LUT3::Stretch(int)", 2, 0, {7, 7, 8, 8, 9, 9, 1, 1, 1, 1, 1, 1}},
      {"t", "LUT3::Stretch(int)", 0, ERR_WRONG_PARAMETERS, {}},
      {"t", "LUT3::Stretch(int)", -3, ERR_WRONG_PARAMETERS, {}},
  };
  for (const auto& c : cases) {
    Variable levels;
    levels = c.levels;
    VarRegister r;
    EXPECT_EQ(Call(c.signature, r, {&levels}, *P->GetGlobalVar(c.table)).Code, c.code) << c.table << c.levels;
    EXPECT_EQ(BytesOf(r.GetVar()), c.image) << c.table << c.levels;
    r.Clear();
  }
  Make("c", "instance LUTC3()");
  // LUTC3 counts entries of each of its four tables, so the length is 4 * levels and 768 gives an
  // exact copy. Zero levels is accepted here and gives an empty table, whereas LUT3 refuses it.
  const struct {
    int levels;
    uint16_t code;
    size_t length;
  } c3[] = {{0, 0, 0}, {1, 0, 4}, {-1, ERR_WRONG_PARAMETERS, 0}, {768, 0, 3072}};
  for (const auto& c : c3) {
    Variable levels;
    levels = c.levels;
    VarRegister r;
    EXPECT_EQ(Call("LUTC3::Stretch(int)", r, {&levels}, *P->GetGlobalVar("c")).Code, c.code) << c.levels;
    Bytes made = BytesOf(r.GetVar());
    EXPECT_EQ(made.size(), c.length) << c.levels;
    if (c.levels == 768) {
      EXPECT_EQ(made, BytesOf(*P->GetGlobalVar("c")));
    }
    if (c.levels == 1) {
      EXPECT_EQ(made, (Bytes{0, 0, 0, 0}));
    }
    r.Clear();
  }
}

TEST_F(LutDeriveTest, TransformTable) {
  Make("rect", "instance RECT()");
  // Slope 1 with offset 0 leaves the table alone, BaseLine included. Otherwise BaseLine becomes
  // -lo and the ramp has the pixel count times the slope rounded up: 100 to 355 is 256 pixels,
  // times 2 for slope 1.5, so 512 levels and 6 * 512 = 3072 bytes. One pixel, 5 to 5, gives 2
  // levels and 12 bytes. A refused range keeps the old length and BaseLine.
  const struct {
    const char* signature;
    double a, b;
    int lo, hi;
    uint16_t code;
    int baseLine;
    size_t length;
  } cases[] = {
      {"LUT3::Transform( number, number, number, number, refer object RECT )", 1, 0, 100, 355, 0, 0, 1536},
      {"LUT3::Transform( number, number, number, number, refer object RECT )", 1.5, 0, 100, 355, 0, -100, 3072},
      {"LUT3::Transform( number, number, number, number, refer object RECT )", 2, 0, 0, 255, 0, 0, 3072},
      {"LUT3::Transform( number, number, number, number, refer object RECT )", 2, 0, 5, 5, 0, -5, 12},
      {"LUT3::Transform( number, number, number, number, refer object RECT )", 2, 0, 10, 9, ERR_WRONG_PARAMETERS, 0,
       1536},
      {"LUTC3::Transform( number, number, number, number, refer object RECT )", 1.5, 0, 100, 355, 0, -100, 6144},
      {"LUTC3::Transform( number, number, number, number, refer object RECT )", 2, 0, 10, -10, ERR_WRONG_PARAMETERS,
       0, 3072},
  };
  for (const auto& c : cases) {
    // The fourth character of the signature tells LUTC3 from LUT3, and Make then gives each case a
    // fresh table, since Transform alters it in place.
    bool c3 = c.signature[3] == 'C';
    Variable& t = Make("t", c3 ? "instance LUTC3()" : "instance LUT3()");
    Variable a, b, lo, hi;
    a = c.a;
    b = c.b;
    lo = c.lo;
    hi = c.hi;
    VarRegister result;
    EXPECT_EQ(Call(c.signature, result, {&a, &b, &lo, &hi, P->GetGlobalVar("rect")}, t).Code, c.code) << c.lo << c.hi;
    EXPECT_EQ(t("BaseLine").GetLongNumb(), c.baseLine) << c.lo << c.hi;
    EXPECT_EQ(BytesOf(t).size(), c.length) << c.lo << c.hi;
    a.Clear();
    b.Clear();
  }
  // pixel 355 with BaseLine -100 is entry 255 of a ramp over 512 levels
  Variable& t = Make("t", "instance LUT3()");
  ASSERT_EQ(Run("t->Transform(1.5, 0, 100, 355, instance RECT());"), 0) << P->Err;
  Bytes image = BytesOf(t);
  ASSERT_EQ(image.size(), 3072u);
  // On a ramp from 0 to 255 over 512 levels, entry 255 is 255 * 255 / 511, truncated to 127.
  EXPECT_EQ(image[255], 127);
  EXPECT_EQ(image[511], 255);
  EXPECT_EQ(image[1536 + 3], 0);
  EXPECT_EQ(image[1536 + 1535], 255);
}

TEST_F(LutDeriveTest, Products) {
  Make("a", "instance LUT3()");
  Make("b", "instance LUT3()");
  Make("small", "instance LUT3(4)");
  Make("c", "instance LUTC3()");
  Make("d", "instance LUTC3()");
  Make("c1", "instance LUTC3()");
  ASSERT_EQ(Run("c1.BaseLine = 1;"), 0);
  Make("tiny", "instance LUTC3(2)");
  // The right-hand table's entries are looked up in self. In the c1 case BaseLine 1 turns the last
  // entry, 767, into index 768, which is 0x0300 and one past the end.
  const struct {
    const char* self;
    const char* other;
    const char* signature;
    Report report;
  } cases[] = {
      {"a", "b", "LUT3::*(refer object LUT3)", {0, ""}},
      {"small", "b", "LUT3::*(refer object LUT3)", {1, "offset = 24, pixel value = 0x0018"}},
      {"c", "d", "LUTC3::*(refer object LUTC3)", {0, ""}},
      {"c1", "d", "LUTC3::*(refer object LUTC3)", {1, "offset = 767, pixel value = 0x0300"}},
      {"tiny", "d", "LUTC3::*(refer object LUTC3)", {1, "offset = 0, pixel value = 0x0006"}},
  };
  for (const auto& c : cases) {
    Bytes other = BytesOf(*P->GetGlobalVar(c.other));
    VarRegister result;
    Report r = Call(c.signature, result, {P->GetGlobalVar(c.other)}, *P->GetGlobalVar(c.self));
    // The Code in the table above is only a mark that a report is expected; the real code is the
    // error base.
    EXPECT_EQ(r, (c.report.Code ? Report{Base, c.report.Text} : Report{0, ""})) << c.self;
    EXPECT_EQ(BytesOf(*P->GetGlobalVar(c.other)), other) << c.self;  // the other table stays
    Bytes made = BytesOf(result.GetVar());
    ASSERT_EQ(made.size(), other.size()) << c.self;
    if (std::string(c.self) == "a") {
      EXPECT_EQ(made, other);
    }
    if (std::string(c.self) == "small") {
      // A LUT3 of four levels steps by 64, so the first four entries of the result show that they
      // went through self. Entry 24 is where the lookup stopped, and it keeps the value copied
      // from the other table.
      EXPECT_EQ(Part(made, 0, 4), (Bytes{0, 64, 128, 192}));
      EXPECT_EQ(made[24], 24);  // left as copied
    }
    result.Clear();
  }
}

}  // namespace
