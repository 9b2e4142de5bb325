// The look-up-table extension's frame: its exports as the loader and other
// modules see them, the reporter at each kind of error base, the pixel
// sources and the gray curves.
#include <memory>

#include "LutFrame.h"
#include "LutTestSupport.h"

namespace {

using namespace luttest;

#pragma pack(push, 1)
// One record of the table returned by ordinal 4. The layout has to match the library's byte for
// byte, so the packing stays at 1; with default alignment the pointers would move to offset 4.
struct ErrorRecord {
  uint16_t Code;
  const char* Text;
  const char* Name;
};
#pragma pack(pop)
// Two bytes of code and two pointers add up to 10 only where pointers have 4 bytes, so this also
// limits the test to a 32-bit build.
static_assert(sizeof(ErrorRecord) == 10, "the loader reads 10-byte records");

// Exports are looked up without type information and cast to these types, so the compiler cannot
// notice a signature that differs from the library's.
typedef char* (*VersionText)(char*, int);
typedef const ErrorRecord* (*ErrorTable)();
typedef HMODULE (*InstanceExport)();
typedef void (*ReporterExport)(int, char*);

// The text is 43 characters long, and the sizes in the test below lie around that length.
const char kText[] = "ZELK Support DLL v3.7 |ZELK version:4.62.12";

TEST(LutExports, IdentificationTextIsCopiedAsStrncpyDoes) {
  ASSERT_NE(Library(), HMODULE(0));
  // A size of up to 43 fills the buffer without a terminator, 44 adds one zero and 48 pads with
  // five.
  const struct {
    int size;
    size_t copied;
    int zeros;
  } cases[] = {{10, 10, 0}, {43, 43, 0}, {44, 43, 1}, {48, 43, 5}};
  for (const auto& c : cases) {
    std::vector<char> buffer(64, 'X');
    EXPECT_EQ(Ordinal<VersionText>(2)(buffer.data(), c.size), buffer.data());
    // Compares a counted number of characters, because the copy may have no terminator to stop at.
    EXPECT_EQ(std::string(buffer.data(), c.copied), std::string(kText, c.copied)) << c.size;
    for (int i = 0; i < c.zeros; ++i) EXPECT_EQ(buffer[c.copied + i], 0) << c.size;
    // The byte just past the given size still has its fill value, so the export writes no further
    // than it was told.
    EXPECT_EQ(buffer[c.size], 'X') << c.size;
  }
}

TEST(LutExports, ErrorTableHoldsOneRecord) {
  const ErrorRecord* table = Ordinal<ErrorTable>(4)();
  // The only record has code 0, so a zero code cannot mark the end of the table; the null text of
  // the next record does.
  EXPECT_EQ(table[0].Code, 0);
  EXPECT_STREQ(table[0].Text, "value out of LUT range");
  EXPECT_STREQ(table[0].Name, "VALUE_OUT_OF_RANGE");
  EXPECT_EQ(table[1].Text, nullptr);
}

TEST(LutExports, InstanceAndReporterAreExportedByName) {
  auto instance = reinterpret_cast<InstanceExport>(GetProcAddress(Library(), "ZelkSystemGetLibInst"));
  ASSERT_NE(instance, nullptr);
  // The export has to return the handle of the loaded library itself, not that of the test
  // program.
  EXPECT_EQ(instance(), Library());
  EXPECT_NE(GetProcAddress(Library(), "LutError"), nullptr);
}

// The 66 records in table order, and the handlers they must share.
TEST(LutExports, BindingTableInOrder) {
  const char* expected[] = {
      "LUT1::LUT1(void)",
      "LUT1::LUT1(object Vector)",
      "LUT1::GetTable(void)",
      "LUT1::SetItem(int, char)",
      "LUT1::GetItem(int)",
      "LUT1::ConvertVoxel(number)",
      "LUT1::Convert1To1(refer object String)",
      "LUT1::Convert1To3(refer object String)",
      "LUT1::Shrink(number, number, number, number, boolean)",
      "LUT2::LUT2(void)",
      "LUT2::LUT2(int)",
      "LUT2::LUT2(object Vector, int)",
      "LUT2::GetTable(void)",
      "LUT2::SetItem(int, char)",
      "LUT2::GetItem(int)",
      "LUT2::ConvertVoxel(number)",
      "LUT2::Convert2To1(refer object String)",
      "LUT2::Convert2To3(refer object String)",
      "LUT2::Shrink(number, number, number, number, boolean)",
      "LUT3::LUT3(void)",
      "LUT3::LUT3(int)",
      "LUT3::LUT3(object Vector, object Vector, object Vector)",
      "LUT3::LUT3(object Vector, object Vector, object Vector, object Vector)",
      "LUT3::LUT3( refer object LUTC3 )",
      "LUT3::GetTable(int)",
      "LUT3::SetItem(int, int, char)",
      "LUT3::GetItem(int, int)",
      "LUT3::ConvertVoxel(number)",
      "LUT3::ConvertVoxel(refer object ColorRef)",
      "LUT3::Convert1To1(refer any, refer any)",
      "LUT3::Convert2To1(refer any, refer any)",
      "LUT3::Convert3To1(refer any, refer any)",
      "LUT3::Convert3To3(refer any, refer any)",
      "LUT3::Convert2To3(refer any, refer any)",
      "LUT3::ConvertU2To3(refer any, refer any)",
      "LUT3::Convert1To3(refer any, refer any)",
      "LUT3::Convert2To2(refer any, refer any)",
      "LUT3::Transform( number, number, number, number, refer object RECT )",
      "LUT3::*(refer object LUT3)",
      "LUT3::Shrink(number, number, number, number, boolean)",
      "LUT3::Shrink(number, number, number, number, boolean, boolean)",
      "LUT3::IsGrayScale(void)",
      "LUT3::Stretch(int)",
      "LUTC3::LUTC3(void)",
      "LUTC3::LUTC3(int)",
      "LUTC3::LUTC3(object Vector, object Vector, object Vector)",
      "LUTC3::LUTC3(object Vector, object Vector, object Vector, object Vector)",
      "LUTC3::LUTC3( refer object LUT3 )",
      "LUTC3::GetTable(int)",
      "LUTC3::SetItem(int, int, char)",
      "LUTC3::GetItem(int, int)",
      "LUTC3::ConvertVoxel(number)",
      "LUTC3::ConvertVoxel(refer object ColorRef)",
      "LUTC3::Convert1To1(refer any, refer any)",
      "LUTC3::Convert2To1(refer any, refer any)",
      "LUTC3::Convert3To1(refer any, refer any)",
      "LUTC3::Convert3To3(refer any, refer any)",
      "LUTC3::Convert2To3(refer any, refer any)",
      "LUTC3::Convert1To3(refer any, refer any)",
      "LUTC3::Convert2To2(refer any, refer any)",
      "LUTC3::Transform( number, number, number, number, refer object RECT )",
      "LUTC3::*(refer object LUTC3)",
      "LUTC3::Shrink(number, number, number, number, boolean)",
      "LUTC3::Shrink(number, number, number, number, boolean, boolean)",
      "LUTC3::IsGrayScale(void)",
      "LUTC3::Stretch(int)",
  };
  const CFuncDef* table = Table();
  size_t n = 0;
  // The table carries no length; a record with neither handler nor signature ends it. A record
  // with only one of the two is still visited and fails a check below.
  for (const CFuncDef* at = table; at->Handler || at->Signature; ++at, ++n) {
    // Stops the test before expected[n] would be read past its end if the table is longer than the
    // list.
    ASSERT_LT(n, sizeof expected / sizeof expected[0]);
    ASSERT_NE(at->Handler, nullptr);
    EXPECT_STREQ(at->Signature, expected[n]) << n;
  }
  // The loop by itself would accept a table that ends early, so the count is checked too, and once
  // more as a plain number that does not follow edits to the list.
  EXPECT_EQ(n, sizeof expected / sizeof expected[0]);
  EXPECT_EQ(n, 66u);
  const struct {
    int first, second;  // positions from 0 that share a handler
  } shared[] = {{2, 12}, {3, 13}, {4, 14}, {10, 11}, {19, 20}, {43, 44}};
  // The pairs are GetTable, SetItem and GetItem of LUT1 and LUT2, and pairs of constructors within
  // LUT2, LUT3 and LUTC3. A shared constructor handler has to cope with both argument lists.
  // Inserting a record shifts these positions.
  for (const auto& s : shared) EXPECT_EQ(table[s.first].Handler, table[s.second].Handler) << s.first;
  EXPECT_NE(table[5].Handler, table[15].Handler);  // LUT2 adds BaseLine
}

class LutReporterTest : public LutFixture {};

// Base 65535: only the debugger line, the text not shown, no script error;
// base 0: nothing at all; another base: base + code with the text.
TEST_F(LutReporterTest, ReporterAtEachBase) {
  auto report = reinterpret_cast<ReporterExport>(GetProcAddress(Library(), "LutError"));
  ASSERT_NE(report, nullptr);
  const struct {
    int base;
    const char* text;
    const char* line;
    uint16_t code;
  } cases[] = {
      {65535, "detail", "LUT ERROR: 0, \r\n", 0},
      {65535, nullptr, "LUT ERROR: 0, \r\n", 0},
      {0, "detail", "", 0},
      {500, "detail", "", 500},
  };
  for (const auto& c : cases) {
    P->Forced = c.base;
    // Clears what the previous case left, so that a code of 0 below means this call set no error.
    P->ClearErrorStatus();
    // Only one capture of stderr can be active at a time, so each is ended by GetCapturedStderr
    // before the next case begins.
    testing::internal::CaptureStderr();
    // The reported code is 0, so base 500 gives exactly 500. The cast is needed because the export
    // takes a plain char pointer.
    report(0, const_cast<char*>(c.text));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.base;
    EXPECT_EQ(Error(), c.code) << c.base;
    if (c.code) {
      EXPECT_STREQ(P->GetErrorEx(), c.text);
    }
  }
  // Takes the forced base of the last case away again and drops its error before the fixture is
  // torn down.
  P->Forced = -1;
  P->ClearErrorStatus();
}

class PixelSourceTest : public LutFixture {};

// Strings by their bytes, connected Buffers by the run time's view of their
// memory whatever their script fields say; nothing else is a source.
TEST_F(PixelSourceTest, SourcesTable) {
  // A script class with the field names of a Buffer, to show that matching fields alone do not
  // make an object a pixel source.
  ASSERT_EQ(Run("class Lookalike { Address; Len; };"), 0) << P->Err;
  const struct {
    const char* value;
    int32_t length;  // -1: no source
  } cases[] = {
      {"\"abc\"", 3},
      {"7", -1},
      {"<< 1, 2 >>", -1},
      {"instance Lookalike()", -1},
      {"instance Buffer(4)", 4},
  };
  for (const auto& c : cases) {
    Variable& v = Make("source", c.value);
    // Starts at a value no result can have, so the 0 expected for a non-source proves that the
    // function wrote it.
    int32_t length = -5;
    uint8_t* at = GetPixelSource(v, &length);
    if (c.length < 0) {
      EXPECT_EQ(at, nullptr) << c.value;
      EXPECT_EQ(length, 0) << c.value;
    } else {
      EXPECT_NE(at, nullptr) << c.value;
      EXPECT_EQ(length, c.length) << c.value;
    }
  }
  Variable empty;
  int32_t length = -5;
  EXPECT_EQ(GetPixelSource(empty, &length), nullptr);
  EXPECT_EQ(length, 0);
}

// A script that writes Address and Len of a Buffer or of a look-alike
// reaches no other memory.
TEST_F(PixelSourceTest, ScriptFieldsAreNotTrusted) {
  Variable& buffer = Make("b", "instance Buffer(4)");
  int32_t length = 0;
  // The address and length from before the script runs are what the later calls must still return.
  uint8_t* at = GetPixelSource(buffer, &length);
  ASSERT_EQ(length, 4);
  ASSERT_EQ(Run("b.Len = 100000; b.Address = 4096;"), 0) << P->Err;
  EXPECT_EQ(GetPixelSource(buffer, &length), at);
  EXPECT_EQ(length, 4);
  ASSERT_EQ(Run("class Fake { Address; Len; }; global f = instance Fake(); f.Address = 4096; f.Len = 64;"), 0)
      << P->Err;
  EXPECT_EQ(GetPixelSource(*P->GetGlobalVar("f"), &length), nullptr);
  EXPECT_EQ(length, 0);
}

// Turns the curve into a vector of int for comparison and frees the array. Only the size of r is
// passed on, so all three tables need that length. A null curve becomes an empty vector.
std::vector<int> CurveOf(const std::vector<uint8_t>& r, const std::vector<uint8_t>& g, const std::vector<uint8_t>& b) {
  std::unique_ptr<uint16_t[]> curve(BuildGrayCurve(r.data(), g.data(), b.data(), static_cast<int32_t>(r.size())));
  return curve ? std::vector<int>(curve.get(), curve.get() + r.size()) : std::vector<int>();
}

std::vector<int> CurveOf(const std::vector<uint8_t>& gray) {
  std::unique_ptr<uint16_t[]> curve(BuildGrayCurve(gray.data(), static_cast<int32_t>(gray.size())));
  return curve ? std::vector<int>(curve.get(), curve.get() + gray.size()) : std::vector<int>();
}

// Three equal tables: flat first run, a rise to the second run's
// midpoint, midpoint-to-midpoint ramps, the last run flat at F = sum 16 / 3.
TEST(GrayCurve, FromThreeTables) {
  // In the last case the 30s have sum 90, and 90 * 4095 / 765 gives 481 at their midpoint, index
  // 4. The 240 before it is halfway up from 0, the 722 after it halfway to 963, the same scaling
  // of the 60s. The closing run itself is flat at 180 * 16 / 3 = 960.
  const struct {
    std::vector<uint8_t> level;
    std::vector<int> curve;
  } cases[] = {
      {{0, 0, 255, 255, 255, 255}, {0, 0, 4095, 4095, 4095, 4095}},
      {{7, 7, 7}, {112, 112, 112}},
      {{0, 0, 30, 30, 30, 30, 60, 60}, {0, 0, 0, 240, 481, 722, 960, 960}},
  };
  for (const auto& c : cases) EXPECT_EQ(CurveOf(c.level, c.level, c.level), c.curve);
  // Runs are of whole colours: a change in one channel starts a run.
  EXPECT_EQ(CurveOf({0, 0, 0}, {0, 0, 0}, {0, 255, 255}), (std::vector<int>{0, 1365, 1365}));
}

// One table: ramps only between non-zero ends, so a 0 (colour) entry keeps
// its neighbours flat.
TEST(GrayCurve, FromOneTable) {
  // A level v is scaled as v * 4095 / 255, so 51 gives 819 and 102 gives 1638, with 1228 halfway
  // between them. After the zeros the 51s start flat at 819 instead of rising from 0. The last run
  // uses v * 16: 102 gives 1632 and 153 gives 2448.
  const struct {
    std::vector<uint8_t> gray;
    std::vector<int> curve;
  } cases[] = {
      {{0, 0, 255, 255}, {0, 0, 4095, 4095}},
      {{0, 0, 51, 51, 51, 51, 102, 102}, {0, 0, 819, 819, 819, 1228, 1632, 1632}},
      {{51, 51, 102, 102, 102, 102, 153}, {819, 819, 819, 1228, 1638, 2047, 2448}},
  };
  for (const auto& c : cases) EXPECT_EQ(CurveOf(c.gray), c.curve);
  // No table or no entries gives a null result instead of an empty array, which is why the CurveOf
  // helpers test the pointer before copying.
  EXPECT_EQ(BuildGrayCurve(static_cast<const uint8_t*>(nullptr), 4), nullptr);
  uint8_t one = 9;
  EXPECT_EQ(BuildGrayCurve(&one, 0), nullptr);
}

}  // namespace
