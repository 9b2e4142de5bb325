// The binding group of MDirectBmp: its records in order with a handler
// each, the look-up errors of every handler (40 then 43, or 43 alone,
// without text), the reference that GetBitmapBits answers, and the copies
// that take a Buffer's bytes from its native buffer only.
#include <set>
#include <string>
#include <vector>

#include "DrawBindings.h"
#include "DrawSupport.h"
#include "MDirectBmp.h"

using namespace drawtest;

namespace {

// Serves both as an integer argument and as a value that is no object where an object belongs.
Variable NumberValue(int32_t n) {
  Variable v;
  v = n;
  return v;
}

class DirectBmpBindingsTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    // The script makes what the tests pass to the handlers: plain has no MDirectBmp behind it, d
    // holds a 5 x 3 picture, text has 6 bytes and buf has 4. A failure here ends the set-up, as
    // the tests look these globals up by name.
    ASSERT_EQ(Run("global plain = instance Plain(); global d = instance MDirectBmp(); d->Load(5, 3);"
                  "global text = \"abcdef\"; global buf = instance Buffer(4);"),
              0)
        << P->Err;
  }
};

TEST_F(DirectBmpBindingsTest, RecordsInOrderEachWithItsHandler) {
  const std::vector<std::string> expected = {
      "MDirectBmp::MDirectBmp(void)",
      "MDirectBmp::Load(int, int)",
      "MDirectBmp::Load(refer object Palette, int, int)",
      "MDirectBmp::GetBitmapBits(void)",
      "MDirectBmp::CopyToBitmapBits(refer object String)",
      "MDirectBmp::CopyToBitmapBits(refer object String, int, int)",
      "MDirectBmp::CopyToBitmapBits(refer object Buffer)",
      "MDirectBmp::CopyToBitmapBits(refer object Buffer, int, int)"};
  const ZkBindingGroup group = MDirectBmpBindings();
  std::vector<std::string> signatures;
  // A set drops duplicates, so two records sharing one handler would leave fewer than 8 entries.
  std::set<const void*> handlers;
  for (int i = 0; i < group.Count; ++i) {
    signatures.push_back(group.Records[i].Signature);
    handlers.insert(reinterpret_cast<const void*>(group.Records[i].Handler));
  }
  EXPECT_EQ(signatures, expected);
  EXPECT_EQ(handlers.size(), 8u);
}

// The handlers are called directly, with the object as the last argument after the script's own
// ones.
TEST_F(DirectBmpBindingsTest, EveryMethodFindsItsObjectOrReports40And43) {
  const struct {
    const char* signature;
    int arguments;  // before the object
  } cases[] = {
      {"MDirectBmp::Load(int, int)", 2},
      {"MDirectBmp::Load(refer object Palette, int, int)", 3},
      {"MDirectBmp::GetBitmapBits(void)", 0},
      {"MDirectBmp::CopyToBitmapBits(refer object String)", 1},
      {"MDirectBmp::CopyToBitmapBits(refer object String, int, int)", 3},
      {"MDirectBmp::CopyToBitmapBits(refer object Buffer)", 1},
      {"MDirectBmp::CopyToBitmapBits(refer object Buffer, int, int)", 3},
  };
  for (const auto& c : cases) {
    std::vector<VarRegister> args;
    // Room for the object as well, so the registers are not moved when it is added.
    args.reserve(size_t(c.arguments) + 1);
    // The number 1 also stands where a Palette, String or Buffer belongs. The expected errors
    // therefore show that the object is looked up before the other arguments are checked;
    // otherwise wrong parameters would be reported.
    for (int i = 0; i < c.arguments; ++i) args.emplace_back(NumberValue(1));
    // A number in the object's place is no object at all, which gives the first of the two errors.
    args.emplace_back(NumberValue(5));
    VarRegister result;
    EXPECT_EQ(Call(c.signature, result, args.data(), int(args.size())), ERR_NON_OBJECT) << c.signature;
    args.pop_back();
    // This is a real object, but of a class without the native bitmap, so only the second error is
    // left.
    args.emplace_back(&Global("plain"));
    EXPECT_EQ(Call(c.signature, result, args.data(), int(args.size())), ERR_ABSENT_ASSOCIATED_OBJECT)
        << c.signature;
    EXPECT_EQ(ErrorText, "") << c.signature;
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << c.signature;
  }
}

TEST_F(DirectBmpBindingsTest, GetBitmapBitsAnswersAReferenceToTheOneString) {
  MDirectBmp* bmp = NativeOf<MDirectBmp>(Global("d"));
  ASSERT_NE(bmp, nullptr);
  VarRegister self(&Global("d"));
  VarRegister result;
  ASSERT_EQ(Call("MDirectBmp::GetBitmapBits(void)", result, &self, 1), 0);
  EXPECT_EQ(result.GetVar().GetType(), ZV_REFER);
  // Same object and same data address: the script gets the String that lies over the pixels, not a
  // copy of its bytes.
  EXPECT_EQ(result.GetVar().GetObject(), bmp->Bits().GetObject());
  EXPECT_EQ(result.GetVar().GetData(), bmp->Bits().GetData());
}

TEST_F(DirectBmpBindingsTest, BufferCopiesTakeTheNativeBytesOnly) {
  MDirectBmp* bmp = NativeOf<MDirectBmp>(Global("d"));
  ASSERT_NE(bmp, nullptr);
  // A script may write anything into the report fields; they are not read.
  ASSERT_EQ(Run("buf->PutByte(0, 7); buf->PutByte(3, 9); buf.Address = 4096; buf.Len = 100000;"), 0) << P->Err;
  VarRegister args[2] = {VarRegister(&Global("buf")), VarRegister(&Global("d"))};
  VarRegister result;
  EXPECT_EQ(Call("MDirectBmp::CopyToBitmapBits(refer object Buffer)", result, args, 2), 0);
  const auto* bits = reinterpret_cast<const uint8_t*>(bmp->Bits().GetData());
  EXPECT_EQ(bits[0], 7);
  EXPECT_EQ(bits[3], 9);
  // A String where a Buffer belongs is refused.
  VarRegister wrong[2] = {VarRegister(&Global("text")), VarRegister(&Global("d"))};
  // The bitmap itself is valid here, so the error can only come from the type of the source.
  EXPECT_EQ(Call("MDirectBmp::CopyToBitmapBits(refer object Buffer)", result, wrong, 2), ERR_WRONG_PARAMETERS);
}

// A range is good when offset plus length does not pass the end of the source, so {3, 1} just fits
// the Buffer and {4, 2} just fits the String but not the Buffer. No good range is longer than 6
// bytes, far less than the picture holds, so the target never sets the limit.
TEST_F(DirectBmpBindingsTest, RangesOutsideTheSourceAreError9) {
  // The String holds 6 bytes, the Buffer 4.
  const struct {
    // In the last row 0x7FFFFFFF + 2 does not fit in 32 bits. A sum that wrapped round would turn
    // negative and seem to lie inside the source.
    int32_t offset, length;
    uint16_t fromString, fromBuffer;
  } cases[] = {
      {0, 6, 0, ERR_OUT_OF_BUFFER},
      {0, 4, 0, 0},
      {4, 2, 0, ERR_OUT_OF_BUFFER},
      {3, 1, 0, 0},
      {5, 2, ERR_OUT_OF_BUFFER, ERR_OUT_OF_BUFFER},
      {-1, 1, ERR_OUT_OF_BUFFER, ERR_OUT_OF_BUFFER},
      {0, -1, ERR_OUT_OF_BUFFER, ERR_OUT_OF_BUFFER},
      {0x7FFFFFFF, 2, ERR_OUT_OF_BUFFER, ERR_OUT_OF_BUFFER},  // the end past 32 bits
  };
  for (const auto& c : cases) {
    const struct {
      const char* global;
      const char* signature;
      uint16_t error;
    } sources[] = {{"text", "MDirectBmp::CopyToBitmapBits(refer object String, int, int)", c.fromString},
                   {"buf", "MDirectBmp::CopyToBitmapBits(refer object Buffer, int, int)", c.fromBuffer}};
    for (const auto& source : sources) {
      // The order is that of the signature, source, offset and length, with the bitmap object
      // last.
      VarRegister args[4] = {VarRegister(&Global(source.global)), VarRegister(NumberValue(c.offset)),
                             VarRegister(NumberValue(c.length)), VarRegister(&Global("d"))};
      VarRegister result;
      EXPECT_EQ(Call(source.signature, result, args, 4), source.error)
          << source.global << " " << c.offset << ", " << c.length;
    }
  }
}

}  // namespace
