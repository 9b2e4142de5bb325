// MIcon and MCursor as the binding table holds them: their records in
// order, and the argument errors the script-level tests cannot reach
// (the signatures keep other kinds of value away): 40 for a value that is
// no object, 43 with the class name for an object without its native
// side, 3 for a text argument without text.
#include <string>
#include <vector>

#include "DrawSupport.h"
#include "MBmp.h"
#include "MCursor.h"
#include "MIcon.h"
#include "platform/winfileio.h"

using namespace drawtest;

namespace {

// Gives each test four script globals: "plain", an object with no native side, an icon, a cursor,
// and a bitmap taken from the icon's XOR image. Tests pass them to handlers directly, past the
// signature check that a script call would go through.
class IconBindingsTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    ASSERT_EQ(Run("global plain = instance Plain(); global icon = instance MIcon();"
                  "global cursor = instance MCursor(); global bmp = icon->GetXORImage();"),
              0)
        << P->Err;
  }
  // The bitmap's native side is let go here: the script object's own
  // destructor record belongs to the bitmap class and need not be there.
  void TearDown() override {
    // This has to run before the base TearDown, while the script globals can still be looked up.
    // The join is broken before the delete so that the script object is not left pointing at a
    // freed bitmap.
    if (MBmp* native = NativeOf<MBmp>(Global("bmp"))) {
      native->BreakJoint();
      delete native;
    }
    DrawFixture::TearDown();
  }
};

// The records from the first one of the class on, in the table's order.
std::vector<std::string> RecordsFrom(const char* first, size_t n) {
  // The table ends at a record without a handler, and both loops stop there. If the first
  // signature is not found, the result is empty and the comparison fails, rather than the scan
  // running past the end.
  std::vector<std::string> out;
  const CFuncDef* at = Table();
  while (at->Handler && strcmp(at->Signature, first) != 0) ++at;
  for (; at->Handler && out.size() < n; ++at) out.push_back(at->Signature);
  return out;
}

}  // namespace

// The records are taken as one unbroken stretch, so one that is added, dropped or moved inside
// either group fails the comparison. The cursor group differs from the icon group by its hot spot
// records and by having no int constructor.
TEST_F(IconBindingsTest, TheRecordsOfBothGroupsInOrder) {
  const std::vector<std::string> expected = {
      "MIcon::MIcon(void)",
      "MIcon::MIcon(copy)",
      "MIcon::MIcon(refer object MIcon)",
      "MIcon::MIcon(int)",
      "MIcon::~MIcon(void)",
      "MIcon::GetWidth(void)",
      "MIcon::GetHeight(void)",
      "MIcon::GetANDImage(void)",
      "MIcon::GetXORImage(void)",
      "MIcon::SetImage(refer object MBmp, refer object MBmp)",
      "MIcon::Save(object String)",
      "MIcon::Load(object String)",
      "LoadMIcons(object String)",
      "LoadMIconsFromBuffer(object String)",
      "SaveMIcons(refer object Vector, object String)",
      "MCursor::MCursor(void)",
      "MCursor::MCursor(copy)",
      "MCursor::MCursor(refer object MCursor)",
      "MCursor::~MCursor(void)",
      "MCursor::GetWidth(void)",
      "MCursor::GetHeight(void)",
      "MCursor::GetANDImage(void)",
      "MCursor::GetXORImage(void)",
      "MCursor::SetImage(refer object MBmp, refer object MBmp)",
      "MCursor::GetXHot(void)",
      "MCursor::GetYHot(void)",
      "MCursor::SetXYHot(number, number)",
      "MCursor::Save(object String)",
      "MCursor::Load(object String)",
      "LoadMCursors(object String)",
      "LoadMCursorsFromBuffer(object String)",
      "SaveMCursors(refer object Vector, object String)",
  };
  EXPECT_EQ(RecordsFrom("MIcon::MIcon(void)", expected.size()), expected);
  // The two copy forms share a handler, so do the two destructors with the
  // other drawing classes.
  EXPECT_EQ(Binding("MIcon::MIcon(copy)").Handler, Binding("MIcon::MIcon(refer object MIcon)").Handler);
  EXPECT_EQ(Binding("MCursor::MCursor(copy)").Handler, Binding("MCursor::MCursor(refer object MCursor)").Handler);
  EXPECT_EQ(Binding("MIcon::~MIcon(void)").Handler, Binding("MCursor::~MCursor(void)").Handler);
  // Saving is not shared: each class needs a handler that looks up its own native type.
  EXPECT_NE(Binding("MIcon::Save(object String)").Handler, Binding("MCursor::Save(object String)").Handler);
}

// Each handler is called with a number and then with an object that has no native side. The error
// text must name the class of the handler's own group, and the result must stay empty in the
// second case.
TEST_F(IconBindingsTest, TheOwnObjectByTheConvention) {
  const struct {
    const char* signature;
    const char* className;
  } cases[] = {
      {"MIcon::GetWidth(void)", "MIcon"},     {"MIcon::GetANDImage(void)", "MIcon"},
      {"MCursor::GetXHot(void)", "MCursor"},  {"MCursor::GetXORImage(void)", "MCursor"},
  };
  for (const auto& c : cases) {
    VarRegister result;
    VarRegister number;
    number.GetVar() = 5;
    EXPECT_EQ(Call(c.signature, result, &number, 1), ERR_NON_OBJECT) << c.signature;
    VarRegister object(&Global("plain"));
    EXPECT_EQ(Call(c.signature, result, &object, 1), ERR_ABSENT_ASSOCIATED_OBJECT) << c.signature;
    EXPECT_EQ(ErrorText, c.className) << c.signature;
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << c.signature;
  }
}

// Puts a number and then the plain object in each of the two bitmap positions, with a good bitmap
// in the other, so both arguments are known to be checked. The error text names MBmp, the class of
// the argument, and not the class whose image is being set.
TEST_F(IconBindingsTest, SetImageArguments) {
  MIcon* icon = NativeOf<MIcon>(Global("icon"));
  ASSERT_NE(icon, nullptr);
  // Kept so that the end of the test can show that the refused calls did not replace the icon's
  // handle.
  const HANDLE before = icon->GetHandle();
  for (const char* signature :
       {"MIcon::SetImage(refer object MBmp, refer object MBmp)", "MCursor::SetImage(refer object MBmp, refer object MBmp)"}) {
    // The second letter tells the classes apart: 'I' in "MIcon", 'C' in "MCursor".
    const bool forIcon = signature[1] == 'I';
    VarRegister result, number, plain(&Global("plain")), bmp(&Global("bmp"));
    number.GetVar() = 5;
    VarRegister self(&Global(forIcon ? "icon" : "cursor"));
    struct {
      VarRegister* mask;
      VarRegister* colour;
      uint16_t error;
      const char* text;
    } cases[] = {
        {&number, &bmp, ERR_NON_OBJECT, ""},
        {&bmp, &number, ERR_NON_OBJECT, ""},
        {&plain, &bmp, ERR_ABSENT_ASSOCIATED_OBJECT, "MBmp"},
        {&bmp, &plain, ERR_ABSENT_ASSOCIATED_OBJECT, "MBmp"},
    };
    for (const auto& c : cases) {
      // Handlers take their arguments in written order with the object itself last, so self comes
      // after the mask and the colour image.
      VarRegister args[3] = {*c.mask, *c.colour, self};
      EXPECT_EQ(Call(signature, result, args, 3), c.error) << signature;
      EXPECT_EQ(ErrorText, c.text) << signature;
    }
  }
  // Nothing changed on the way.
  EXPECT_EQ(icon->GetHandle(), before);
  EXPECT_EQ(icon->Width(), 32);
}

// A number stands in for the text. The member functions get two registers, the text and then the
// object; the free functions get the text alone and must leave their result empty.
TEST_F(IconBindingsTest, TextArgumentsWithoutTextReportError3) {
  for (const char* signature : {"MIcon::Save(object String)", "MIcon::Load(object String)",
                                "MCursor::Save(object String)", "MCursor::Load(object String)"}) {
    const bool forIcon = signature[1] == 'I';
    VarRegister result, number;
    number.GetVar() = 5;
    VarRegister args[2] = {number, VarRegister(&Global(forIcon ? "icon" : "cursor"))};
    EXPECT_EQ(Call(signature, result, args, 2), ERR_WRONG_PARAMETERS) << signature;
  }
  for (const char* signature : {"LoadMIcons(object String)", "LoadMIconsFromBuffer(object String)",
                                "LoadMCursors(object String)", "LoadMCursorsFromBuffer(object String)"}) {
    VarRegister result, number;
    number.GetVar() = 5;
    EXPECT_EQ(Call(signature, result, &number, 1), ERR_WRONG_PARAMETERS) << signature;
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << signature;
  }
  // A failed Load through a good text leaves the icon empty.
  MIcon* icon = NativeOf<MIcon>(Global("icon"));
  ASSERT_NE(icon, nullptr);
  VarRegister result, path;
  path.GetVar() = "/nonexistent/folder/x.ico";
  VarRegister args[2] = {path, VarRegister(&Global("icon"))};
  // A file that cannot be opened is not a script error: the call reports 0, and only the width of
  // 0 shows that nothing was loaded. The native icon stays joined, so the pointer fetched above is
  // still used afterwards.
  EXPECT_EQ(Call("MIcon::Load(object String)", result, args, 2), 0);
  EXPECT_EQ(icon->Width(), 0);
}

// In both vectors the first element is good and the second is wrong, so a handler that wrote while
// it was still checking would leave a file behind. The number 7 is no object and gives error 40;
// an icon among cursors has a native side of another class and gives error 43 naming MCursor.
TEST_F(IconBindingsTest, SavingAVectorWithAnElementThatIsNoIconWritesNothing) {
  // The process id keeps test runs going on at the same time from sharing the file, and the delete
  // clears a leftover that would make the last check fail.
  const std::string path = testing::TempDir() + "iconbind-" + std::to_string(GetCurrentProcessId()) + ".ico";
  DeleteFileA(path.c_str());
  ASSERT_EQ(Run(("global items = << icon, 7 >>; global cursors = << cursor, icon >>; global name = \"" + path + "\";").c_str()), 0)
      << P->Err;
  VarRegister result, name(&Global("name"));
  {
    VarRegister args[2] = {VarRegister(&Global("items")), name};
    EXPECT_EQ(Call("SaveMIcons(refer object Vector, object String)", result, args, 2), ERR_NON_OBJECT);
  }
  {
    VarRegister args[2] = {VarRegister(&Global("cursors")), name};
    EXPECT_EQ(Call("SaveMCursors(refer object Vector, object String)", result, args, 2), ERR_ABSENT_ASSOCIATED_OBJECT);
    EXPECT_EQ(ErrorText, "MCursor");
  }
  // Both calls were given the same path, so this one check covers them both: no attributes means
  // that no file was made.
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}
