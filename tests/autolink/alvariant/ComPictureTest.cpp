// Pictures and fonts between the OLE objects and the drawing classes: the
// font description made from an MFont, the pictures made from bitmaps,
// icons and metafiles (owning their own copies of the handles), and the
// drawing objects made from pictures and fonts.
#include <string>

#include "ComVariant.h"
#include "DrawObjectFixture.h"
#include "FakeComObj.h"
#include "MBmp.h"
#include "MFont.h"
#include "MMetaFile.h"
#include "platform/wincompicture.h"

using namespace drawtest;

namespace {

// Checks the round trip between script drawing objects and OLE pictures and fonts. A test runs
// script text to create globals, turns one into a dispatch pointer with CreateStdDisp and inspects
// it through IPicture or IFont. It then makes a script object of it again and looks at the native
// object behind that. FromDispatch uses up the caller's reference to the dispatch pointer, so any
// interface queried from it is released separately.
class ComPictureTest : public DrawObjectFixture {
 protected:
  Variable& Global(const char* name) {
    Variable* value = P->GetGlobalVar(name);
    EXPECT_NE(value, nullptr) << name;
    // A missing name is reported as a failure, yet the test goes on with this shared empty value
    // instead of following a null pointer.
    static Variable none;
    return value ? *value : none;
  }
  template <class T>
  T* NativeOf(Variable& object) {
    // The cast gives null when the native partner is of another class, so callers assert the
    // result before using it.
    return dynamic_cast<T*>(ZkPartnerOfObject(object.GetZObject()));
  }
  // The script object made from the dispatch pointer, the pointer's own
  // reference released.
  Variable FromDispatch(IDispatch* dispatch) {
    Variable made;
    // The answer 1 means that the pointer was recognised as a picture or font; a foreign dispatch
    // gives 0.
    EXPECT_EQ(StdDisp2Variable(dispatch, &made, P), 1);
    dispatch->Release();
    return made;
  }
};

// The returned interface carries a reference of its own, which the caller releases apart from the
// dispatch pointer.
IPicture* PictureOf(IDispatch* dispatch) {
  IPicture* picture = nullptr;
  EXPECT_EQ(dispatch->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture)), S_OK);
  return picture;
}

TEST_F(ComPictureTest, FontDescriptionFromAnMFont) {
  ASSERT_EQ(Run("global bold = instance MFont(\"Serif\", 12, FT_BOLD | FT_UNDERLINE);"
                "global plain = instance MFont(\"Serif\", 9, FT_ITALIC);"),
            0)
      << P->Err;
  // A CY counts in units of 1/10000, so 12 points read as 120000 and 9 points as 90000. FT_BOLD is
  // expected as weight 700, and a font without it as weight 0.
  struct Case {
    const char* name;
    LONGLONG size;
    SHORT weight;
    BOOL italic, underline;
  } cases[] = {{"bold", 120000, 700, FALSE, TRUE}, {"plain", 90000, 0, TRUE, FALSE}};
  for (const Case& c : cases) {
    IDispatch* dispatch = CreateStdDisp(&Global(c.name), P);
    ASSERT_NE(dispatch, nullptr) << c.name;
    IFont* font = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font)), S_OK);
    CY size = {};
    SHORT weight = -1;
    // Starting at -1, which is neither TRUE nor FALSE, shows up a getter that writes nothing.
    BOOL italic = -1, underline = -1;
    font->get_Size(&size);
    font->get_Weight(&weight);
    font->get_Italic(&italic);
    font->get_Underline(&underline);
    EXPECT_EQ(size.int64, c.size) << c.name;
    EXPECT_EQ(weight, c.weight) << c.name;
    EXPECT_EQ(italic, c.italic) << c.name;
    EXPECT_EQ(underline, c.underline) << c.name;
    BSTR name = nullptr;
    font->get_Name(&name);
    EXPECT_EQ(std::u16string(name), u"Serif");
    SysFreeString(name);
    // This gives back only the IFont reference. The dispatch pointer keeps the object alive for
    // the way back.
    font->Release();

    // Back: a font of the handle the OLE font made.
    Variable again = FromDispatch(dispatch);
    MFont* native = NativeOf<MFont>(again);
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->GetName(), "Serif");
  }
}

TEST_F(ComPictureTest, OtherDrawingObjectsAndValuesGiveNoPicture) {
  ASSERT_EQ(Run("global pen = instance FGColor(); global region = instance Region();"), 0) << P->Err;
  EXPECT_EQ(CreateStdDisp(&Global("pen"), P), nullptr);
  EXPECT_EQ(CreateStdDisp(&Global("region"), P), nullptr);
  // Unsupported drawing objects give null without raising an error. This is checked before the
  // number, which does raise one.
  EXPECT_EQ(Error(), 0);
  Variable number(static_cast<int32_t>(3));
  EXPECT_EQ(CreateStdDisp(&number, P), nullptr);
  EXPECT_EQ(Error(), ERR_NON_OBJECT);
  P->ClearErrorStatus();
}

TEST_F(ComPictureTest, BitmapPictureOwnsItsOwnCopyAndComesBackAsMBmp) {
  ASSERT_EQ(Run("global bmp = instance MBmp(20, 10);"), 0) << P->Err;
  MBmp* source = NativeOf<MBmp>(Global("bmp"));
  ASSERT_NE(source, nullptr);
  IDispatch* dispatch = CreateStdDisp(&Global("bmp"), P);
  ASSERT_NE(dispatch, nullptr);
  IPicture* picture = PictureOf(dispatch);
  SHORT type = 0;
  OLE_HANDLE handle = 0;
  picture->get_Type(&type);
  picture->get_Handle(&handle);
  EXPECT_EQ(type, PICTYPE_BITMAP);
  EXPECT_NE(handle, 0u);
  // A different handle value shows that the picture holds a copy and not the script bitmap's own
  // handle.
  EXPECT_NE(static_cast<HANDLE>(handle), source->GetHandle());
  // The dispatch reference still holds the picture here; FromDispatch releases that one after the
  // conversion.
  picture->Release();

  Variable back = FromDispatch(dispatch);
  EXPECT_STREQ(back.GetClassName(), "MBmp");
  MBmp* made = NativeOf<MBmp>(back);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetWidth(), 20);
  EXPECT_EQ(made->GetHeight(), 10);
  // The picture is gone with its handles; the script bitmap still has its own.
  EXPECT_TRUE(source->HasPicture());
  BITMAP info;
  // GetObjectA returns 0 for a handle that is no longer valid, so a nonzero result proves that the
  // source bitmap outlived the picture.
  EXPECT_NE(GetObjectA(source->GetHandle(), sizeof info, &info), 0);
}

TEST_F(ComPictureTest, PicturesWithoutPaletteOrHandle) {
  HBITMAP bitmap = CreateBitmap(6, 4, 1, 32, nullptr);
  // The empty braces zero the union, so the description names no palette.
  PICTDESC desc = {sizeof(PICTDESC), PICTYPE_BITMAP, {}};
  desc.bmp.hbitmap = bitmap;
  IPictureDisp* picture = nullptr;
  // TRUE passes ownership of the bitmap to the picture, so the test must not delete it itself.
  ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(&picture)), S_OK);
  Variable made = FromDispatch(picture);
  MBmp* native = NativeOf<MBmp>(made);
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->GetWidth(), 6);
  EXPECT_EQ(native->GetHeight(), 4);

  // A null handle gives an empty bitmap, whatever the type says.
  for (UINT type : {PICTYPE_ICON, PICTYPE_METAFILE, PICTYPE_BITMAP}) {
    PICTDESC empty = {sizeof(PICTDESC), type, {}};
    ASSERT_EQ(OleCreatePictureIndirect(&empty, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(&picture)), S_OK);
    // Each picture is released inside FromDispatch, so the same pointer variable can be filled
    // again on the next pass.
    Variable none = FromDispatch(picture);
    EXPECT_STREQ(none.GetClassName(), "MBmp");
    MBmp* bmp = NativeOf<MBmp>(none);
    ASSERT_NE(bmp, nullptr);
    EXPECT_FALSE(bmp->HasPicture());
  }
}

TEST_F(ComPictureTest, MetafileKeepsItsExtentsBothWays) {
  ASSERT_EQ(Run("global meta = instance MetaFile(120, 80);"), 0) << P->Err;
  MMetaFile* source = NativeOf<MMetaFile>(Global("meta"));
  ASSERT_NE(source, nullptr);
  // Record something so that the metafile has a handle to copy.
  HDC recorder = CreateMetaFileA(nullptr);
  LineTo(recorder, 5, 5);
  HMETAFILE recorded = CloseMetaFile(recorder);
  source->CmpMet(recorded);
  // The recording is deleted before HasPicture is asked, so the source must have a picture that
  // does not depend on this handle.
  DeleteMetaFile(recorded);
  ASSERT_TRUE(source->HasPicture());

  IDispatch* dispatch = CreateStdDisp(&Global("meta"), P);
  ASSERT_NE(dispatch, nullptr);
  IPicture* picture = PictureOf(dispatch);
  SHORT type = 0;
  LONG width = 0, height = 0;
  picture->get_Type(&type);
  picture->get_Width(&width);
  picture->get_Height(&height);
  EXPECT_EQ(type, PICTYPE_METAFILE);
  // 120 x 80 pixels at 96 per inch, in 0.01 mm.
  EXPECT_EQ(width, 3175);
  // 80 * 2540 / 96 is 2116.67, so the height is expected rounded to the nearest unit; 120 * 2540 /
  // 96 is exactly 3175.
  EXPECT_EQ(height, 2117);
  picture->Release();
  Variable back = FromDispatch(dispatch);
  EXPECT_STREQ(back.GetClassName(), "MetaFile");
  MMetaFile* made = NativeOf<MMetaFile>(back);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->xExt(), 120);
  // The rounding does no harm on the way back: 2117 * 96 / 2540 is 80.01, which gives 80 again.
  EXPECT_EQ(made->yExt(), 80);
}

TEST_F(ComPictureTest, IconPictureComesBackAsMIcon) {
  ASSERT_EQ(Run("global icon = instance MIcon();"), 0) << P->Err;
  IDispatch* dispatch = CreateStdDisp(&Global("icon"), P);
  ASSERT_NE(dispatch, nullptr);
  IPicture* picture = PictureOf(dispatch);
  SHORT type = 0;
  picture->get_Type(&type);
  // The type must be read before FromDispatch, which releases the dispatch pointer.
  EXPECT_EQ(type, PICTYPE_ICON);
  picture->Release();
  Variable back = FromDispatch(dispatch);
  EXPECT_STREQ(back.GetClassName(), "MIcon");
}

TEST_F(ComPictureTest, AnyOtherDispatchIsLeftToTheCaller) {
  CountedDispatch other;
  Variable kept(static_cast<int32_t>(5));
  // 0 tells the caller to handle the pointer itself. The target value and the reference count must
  // then be as they were, and a null pointer gets the same answer.
  EXPECT_EQ(StdDisp2Variable(&other, &kept, P), 0);
  EXPECT_EQ(StdDisp2Variable(nullptr, &kept, P), 0);
  EXPECT_EQ(kept.GetLong(), 5);
  EXPECT_EQ(other.refs, 1u);
}

TEST_F(ComPictureTest, VariantConversionsCarryPicturesAsDrawingObjects) {
  ASSERT_EQ(Run("global font = instance MFont(\"Serif\", 10, 0);"), 0) << P->Err;
  VARIANT v;
  VariantInit(&v);
  Variable2VARIANT(&v, Global("font"), P);
  ASSERT_EQ(v.vt, VT_DISPATCH);
  ASSERT_NE(v.pdispVal, nullptr);
  Variable back;
  VARIANT2Variable(back, &v, P, "");
  EXPECT_STREQ(back.GetClassName(), "MFont");
  // The VARIANT owns the dispatch pointer made for it, so clearing it releases that reference.
  VariantClear(&v);

  // Write-back into a by-reference dispatch replaces (and releases) the
  // pointer it held.
  IDispatch* held = CreateStdDisp(&Global("font"), P);
  ASSERT_NE(held, nullptr);
  // The extra reference keeps the old object alive after the write-back so that its count can be
  // read. The count goes from 1 to 2 here, to 1 when UpdateVARIANT drops the old pointer, and to 0
  // at the Release below.
  held->AddRef();
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_DISPATCH;
  byRef.ppdispVal = &held;
  IDispatch* before = held;
  EXPECT_EQ(UpdateVARIANT(&byRef, Global("font"), P), 1);
  EXPECT_NE(held, before);
  EXPECT_EQ(before->Release(), 0u);
  // The replacement pointer now belongs to the test through held.
  held->Release();
}

}  // namespace
