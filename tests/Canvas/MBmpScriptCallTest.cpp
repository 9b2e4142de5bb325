// The MBmp handlers called directly, for what the run time's signature
// matching keeps scripts from passing: an int where a boolean belongs, a
// number where an object belongs, a value that is no object as the
// method's own object. Also the group's records, in their order.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "DrawBindings.h"
#include "DrawSupport.h"
#include "MBmp.h"

using namespace drawtest;

namespace {

// Calls the MBmp handlers by signature, past the matching that scripts go through, and checks the
// error returned, the answer and the native bitmap. The arguments sit in an array of registers
// with the method's own object in the last one, so the count passed to Call also says where that
// object is. SetUp makes two script globals: bmp, which has a 3 x 2 bitmap, and plain, which has
// none. The last test pins the group's records, both their signatures and their order.
class MBmpCallTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests can count on both
    // globals.
    ASSERT_EQ(Run("global bmp = instance MBmp(3, 2); global plain = instance Plain();"), 0) << P->Err;
  }
};

TEST_F(MBmpCallTest, SetInverseTakesABooleanAndTurnsAnythingElseToZero) {
  MBmp* bitmap = NativeOf<MBmp>(Global("bmp"));
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->GetInverse(), 1);
  const struct {
    // The first two values are placeholders, because the booleans are set in the register itself
    // with SetFalse and SetTrue.
    Variable value;
    uint16_t error;
    int32_t inverse;
  } cases[] = {
      {Variable(), 0, 0},  // replaced by FALSE below
      {Variable(), 0, 1},  // replaced by TRUE below
      {Variable(1), ERR_MUST_BE_BOOLEAN, 0},
      {Variable(0), ERR_MUST_BE_BOOLEAN, 0},
      {Variable(2.5), ERR_MUST_BE_BOOLEAN, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // Back to 1 before each call, so a 0 afterwards was written by the handler. Even the number 1
    // must end as 0 with an error: it is not taken for TRUE.
    bitmap->SetInverse(1);
    VarRegister args[2];
    if (i == 0) args[0].GetVar().SetFalse();
    else if (i == 1) args[0].GetVar().SetTrue();
    else args[0].GetVar() = cases[i].value;
    // The object follows the single argument, so it is register 1 of 2.
    args[1].PointTo(&Global("bmp"));
    VarRegister result;
    EXPECT_EQ(Call("MBmp::SetInverse(boolean)", result, args, 2), cases[i].error) << i;
    EXPECT_EQ(bitmap->GetInverse(), cases[i].inverse) << i;
  }
}

TEST_F(MBmpCallTest, APaletteArgumentThatIsNoObjectReports40AndTheBitmapHasNone) {
  VarRegister args[4];
  args[0].GetVar() = 3;
  args[1].GetVar() = 2;
  args[2].GetVar() = 5;
  args[3].PointTo(&Global("plain"));
  Variable made;
  // A constructor handler works on an object that already exists, so one is made without arguments
  // and passed as the last register. The number 5 stands where the palette belongs.
  P->MakeInstance(made, "MBmp", nullptr, 0);
  ASSERT_EQ(made.GetType(), ZV_OBJECT);
  args[3].PointTo(&made);
  VarRegister result;
  // The error does not stop the constructor: the bitmap is still made at 3 x 2, and as no palette
  // was found it is an RGB one. Code that treats the error as proof that nothing was built would
  // be wrong here.
  EXPECT_EQ(Call("MBmp::MBmp(number, number, refer object MPalette)", result, args, 4), ERR_NON_OBJECT);
  MBmp* bitmap = NativeOf<MBmp>(made);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(bitmap->HasPicture());
  EXPECT_EQ(bitmap->GetWidth(), 3);
  EXPECT_EQ(bitmap->GetHeight(), 2);
  EXPECT_TRUE(bitmap->IsRGBBitmap());
}

TEST_F(MBmpCallTest, CopyOfANumberReports40AndKeepsThePicture) {
  VarRegister args[2];
  args[0].GetVar() = 7;
  args[1].PointTo(&Global("bmp"));
  VarRegister result;
  // Unlike the constructor above, a refused Copy must change nothing, so the 3 pixel wide picture
  // from SetUp has to be there afterwards.
  EXPECT_EQ(Call("MBmp::Copy(refer object MBmp)", result, args, 2), ERR_NON_OBJECT);
  MBmp* bitmap = NativeOf<MBmp>(Global("bmp"));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(bitmap->HasPicture());
  EXPECT_EQ(bitmap->GetWidth(), 3);
}

TEST_F(MBmpCallTest, HandlesNeedAVector) {
  Variable made;
  P->MakeInstance(made, "MBmp", nullptr, 0);
  // Remembered so the check at the end can show that the refused call did not put another bitmap
  // in its place. Comparing the pointer is enough, since a replacement made while the old one
  // lives has another address.
  MBmp* before = NativeOf<MBmp>(made);
  VarRegister args[2];
  args[0].GetVar() = 7;
  args[1].PointTo(&made);
  VarRegister result;
  EXPECT_EQ(Call("MBmp::MBmp(object Vector)", result, args, 2), ERR_MUST_BE_VECTOR);
  EXPECT_EQ(NativeOf<MBmp>(made), before);
}

// Every method but Flip: a number as the object reports 40 (then 43), an
// object without a bitmap 43 "MBmp"; nothing is answered. Flip leaves an
// object without a bitmap alone.
TEST_F(MBmpCallTest, MethodsFindTheirBitmapOrReport) {
  const char* methods[] = {
      "MBmp::Copy(refer object MBmp)",
      "MBmp::CopyWinRect(int, refer object RECT)",
      "MBmp::LoadFromFile(refer object BaseString)",
      "MBmp::LoadGIF(refer object BaseString)",
      "MBmp::Load(refer object String)",
      "MBmp::Load(refer object Palette, refer object String, int, int)",
      "MBmp::Load(refer object String, int, int)",
      "MBmp::LoadRaw(refer object String, int, int)",
      "MBmp::SaveToFile(refer object BaseString)",
      "MBmp::SaveByPalette(refer object BaseString)",
      "MBmp::SaveGIF(refer object BaseString)",
      "MBmp::GetWidth(void)",
      "MBmp::GetHeight(void)",
      "MBmp::IsRGBBitmap(void)",
      "MBmp::ClipboardToMBmp(void)",
      "MBmp::MBmpToClipboard(void)",
      "MBmp::SetRGBPalette(refer object Vector)",
      "MBmp::SetRGBPalette(refer object Palette)",
      "MBmp::GetRGBPalette(void)",
      "MBmp::GetBitmapBits(void)",
      "MBmp::GetDIBits(void)",
      "MBmp::SetBitmapBits(refer object String)",
      "MBmp::GetNumColors(void)",
      "MBmp::SetInverse(boolean)",
      "MBmp::Rotate(number)",
      "MBmp::Rotate(number, number, number)",
      "MBmp::Rotate(number, object RECT, number, number)",
  };
  for (const char* signature : methods) {
    VarRegister args[5];
    // Ones stand in the four argument places for each signature, even where a number is the wrong
    // type. A handler that looked at its arguments before its object could report another error
    // than the one expected.
    for (int i = 0; i < 4; ++i) args[i].GetVar() = 1;
    VarRegister result;
    // The arguments stay numbers: the object is looked at first.
    const int count = 5;
    // The object is in the last of the five registers even for GetWidth(void), which takes no
    // arguments. First it is the number 5, which is no object; then it is plain, an object with no
    // bitmap behind it, and the error changes with it.
    args[4].GetVar() = 5;
    EXPECT_EQ(Call(signature, result, args, count), ERR_NON_OBJECT) << signature;
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << signature;
    args[4].PointTo(&Global("plain"));
    EXPECT_EQ(Call(signature, result, args, count), ERR_ABSENT_ASSOCIATED_OBJECT) << signature;
    // The error text names the class whose native object was not found.
    EXPECT_EQ(ErrorText, "MBmp") << signature;
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << signature;
  }
  VarRegister args[5];
  // Flip gets four numbers and the same bitmap-less object, yet returns 0 where the methods above
  // report an error. Giving it their check would break this test.
  for (int i = 0; i < 4; ++i) args[i].GetVar() = i;
  args[4].PointTo(&Global("plain"));
  VarRegister result;
  EXPECT_EQ(Call("MBmp::Flip(number, number, number, number)", result, args, 5), 0);
  EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY);
}

TEST_F(MBmpCallTest, TheGroupsRecordsInTheirOrder) {
  const char* expected[] = {
      "MBmp::MBmp(void)",
      "MBmp::MBmp(number, number)",
      "MBmp::MBmp(refer object BaseString)",
      "MBmp::MBmp(refer object Palette, refer object String, int, int)",
      "MBmp::MBmp(copy)",
      "MBmp::MBmp(refer object String, int, int)",
      "MBmp::MBmp(number, number, refer object MPalette)",
      "MBmp::MBmp(object Vector)",
      "MBmp::~MBmp(void)",
      "MBmp::Copy(refer object MBmp)",
      "MBmp::CopyWinRect(refer object GWnd, refer object RECT)",
      "MBmp::CopyWinRect(int, refer object RECT)",
      "MBmp::LoadFromFile(refer object BaseString)",
      "MBmp::LoadGIF(refer object BaseString)",
      "MBmp::Load(refer object String)",
      "MBmp::Load(refer object Palette, refer object String, int, int)",
      "MBmp::Load(refer object String, int, int)",
      "MBmp::LoadRaw(refer object String, int, int)",
      "MBmp::SaveToFile(refer object BaseString)",
      "MBmp::SaveByPalette(refer object BaseString)",
      "MBmp::SaveGIF(refer object BaseString)",
      "MBmp::GetWidth(void)",
      "MBmp::GetHeight(void)",
      "MBmp::IsRGBBitmap(void)",
      "MBmp::ClipboardToMBmp(void)",
      "MBmp::MBmpToClipboard(void)",
      "MBmp::SetRGBPalette(refer object Vector)",
      "MBmp::SetRGBPalette(refer object Palette)",
      "MBmp::GetRGBPalette(void)",
      "MBmp::GetBitmapBits(void)",
      "MBmp::GetDIBits(void)",
      "MBmp::SetBitmapBits(refer object String)",
      "MBmp::GetNumColors(void)",
      "MBmp::SetInverse(boolean)",
      "MBmp::Rotate(number)",
      "MBmp::Rotate(number, number, number)",
      "MBmp::Rotate(number, object RECT, number, number)",
      "MBmp::Flip(number, number, number, number)",
  };
  const ZkBindingGroup group = MBmpBindings();
  // The loop indexes both the expected list and the records by this count, so a wrong count has to
  // end the test before the loop could run past the end of either.
  ASSERT_EQ(group.Count, 38);
  std::vector<void*> handlers;
  for (int i = 0; i < group.Count; ++i) {
    // Position counts, not just presence: a record added, renamed or moved needs the same change
    // in the list above, and a new one also changes the two totals.
    EXPECT_STREQ(group.Records[i].Signature, expected[i]) << i;
    void* handler = reinterpret_cast<void*>(group.Records[i].Handler);
    bool seen = false;
    // A linear search keeps each distinct handler once. With 38 records and 37 distinct handlers,
    // exactly two signatures share one.
    for (void* h : handlers) seen = seen || h == handler;
    if (!seen) handlers.push_back(handler);
  }
  EXPECT_EQ(handlers.size(), 37u);
}

}  // namespace
