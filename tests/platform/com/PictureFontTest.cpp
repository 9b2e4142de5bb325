// The standard picture and font objects: the two description layouts, the
// properties as IDispatch serves them, who deletes the handles, and the
// font handle made from the description.
#include <windows.h>

#include "platform/wincomauto.h"
#include "platform/wincompicture.h"
#include "platform/wingdi.h"
#include "platform/winicon.h"
#include "platform/winmeta.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

// A property get through IDispatch, by name as a client finds it.
VARIANT GetByName(IDispatch* dispatch, const char16_t* name, HRESULT* hr) {
  // An empty variant goes back when the name is not found. The caller then has the failure in *hr
  // and no contents to clear.
  VARIANT result;
  VariantInit(&result);
  // A lookup that reported success without writing the id would go on to Invoke with 12345 and not
  // with 0, which is the id of an object's default member.
  DISPID id = 12345;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  *hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_ENGLISH_US, &id);
  if (FAILED(*hr)) return result;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  *hr = dispatch->Invoke(id, IID_NULL, LOCALE_ENGLISH_US, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
  return result;
}

// A property put passes its value as an argument named DISPID_PROPERTYPUT, so both the argument
// count and the named count are 1. The value stays the caller's, who frees whatever it holds.
HRESULT PutById(IDispatch* dispatch, DISPID id, VARIANT value) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&value, &named, 1, 1};
  return dispatch->Invoke(id, IID_NULL, LOCALE_ENGLISH_US, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

// The guid is copied out before the attributes go back to the type info that owns them. When
// either step fails the answer is GUID_NULL, so the callers' comparison fails too.
GUID TypeGuid(IDispatch* dispatch) {
  ITypeInfo* info = nullptr;
  EXPECT_EQ(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
  if (!info) return GUID_NULL;
  TYPEATTR* attr = nullptr;
  EXPECT_EQ(info->GetTypeAttr(&attr), S_OK);
  const GUID guid = attr ? attr->guid : GUID_NULL;
  if (attr) info->ReleaseTypeAttr(attr);
  info->Release();
  return guid;
}

// GetObjectA returns the number of bytes it wrote, and 0 for a handle that no longer names an
// object.
bool BitmapAlive(HBITMAP bitmap) {
  BITMAP info;
  return GetObjectA(bitmap, sizeof info, &info) != 0;
}

// CreateIconIndirect copies both bitmaps, so the two made here are deleted at once and the caller
// has only the icon to destroy.
HICON MakeIcon() {
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmColor = CreateBitmap(16, 16, 1, 32, nullptr);
  info.hbmMask = CreateBitmap(16, 16, 1, 1, nullptr);
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return icon;
}

// CloseMetaFile ends the recording and uses up the device context, so nothing but the returned
// metafile is left to delete.
HMETAFILE MakeMetafile() {
  HDC recorder = CreateMetaFileA(nullptr);
  MoveToEx(recorder, 0, 0, nullptr);
  LineTo(recorder, 10, 10);
  return CloseMetaFile(recorder);
}

// The offsets hold only where handles and pointers take 4 bytes. PICTDESC is two 4-byte fields and
// a union whose largest member is three more, 8 + 12 = 20. In FONTDESC the 8-byte size runs from 8
// to 16, two 16-bit fields follow, then three 4-byte flags from 20 to 32.
TEST(PictureFontLayout, DescriptionsHaveTheirFixedOffsets) {
  EXPECT_EQ(sizeof(PICTDESC), 20u);
  EXPECT_EQ(offsetof(PICTDESC, picType), 4u);
  EXPECT_EQ(offsetof(PICTDESC, bmp.hbitmap), 8u);
  EXPECT_EQ(offsetof(PICTDESC, bmp.hpal), 12u);
  EXPECT_EQ(offsetof(PICTDESC, wmf.xExt), 12u);
  EXPECT_EQ(offsetof(PICTDESC, wmf.yExt), 16u);
  EXPECT_EQ(sizeof(FONTDESC), 32u);
  EXPECT_EQ(offsetof(FONTDESC, lpstrName), 4u);
  EXPECT_EQ(offsetof(FONTDESC, cySize), 8u);
  EXPECT_EQ(offsetof(FONTDESC, sWeight), 16u);
  EXPECT_EQ(offsetof(FONTDESC, sCharset), 18u);
  EXPECT_EQ(offsetof(FONTDESC, fItalic), 20u);
  EXPECT_EQ(offsetof(FONTDESC, fUnderline), 24u);
  EXPECT_EQ(offsetof(FONTDESC, fStrikethrough), 28u);
}

// The picture is made with ownership (TRUE), so the test deletes neither the bitmap nor the
// palette itself.
TEST(StdPicture, BitmapPropertiesThroughIDispatch) {
  HBITMAP bitmap = CreateBitmap(48, 32, 1, 32, nullptr);
  PALETTEENTRY entry = {1, 2, 3, 0};
  LOGPALETTE log = {0x300, 1, {entry}};
  HPALETTE palette = CreatePalette(&log);
  PICTDESC desc = {sizeof(PICTDESC), PICTYPE_BITMAP, {}};
  desc.bmp.hbitmap = bitmap;
  desc.bmp.hpal = palette;
  IPictureDisp* disp = nullptr;
  ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(&disp)), S_OK);
  EXPECT_TRUE(TypeGuid(disp) == IID_IPictureDisp);

  // The names are spelled in mixed case because the lookup ignores case. An inch is 2540 units of
  // 0.01 mm, so 48 pixels give 48 * 2540 / 96 = 1270 and 32 pixels give 846.67, which rounds up to
  // 847.
  struct Case {
    const char16_t* name;
    VARTYPE vt;
    LONG value;
  } cases[] = {
      {u"Handle", VT_I4, static_cast<LONG>(reinterpret_cast<uintptr_t>(bitmap))},
      {u"hpal", VT_I4, static_cast<LONG>(reinterpret_cast<uintptr_t>(palette))},
      {u"TYPE", VT_I2, PICTYPE_BITMAP},
      {u"Width", VT_I4, 1270},   // 48 px at 96 per inch, in 0.01 mm
      {u"Height", VT_I4, 847},   // 32 px, rounded
  };
  for (const Case& c : cases) {
    HRESULT hr;
    VARIANT v = GetByName(disp, c.name, &hr);
    ASSERT_EQ(hr, S_OK) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_EQ(v.vt, c.vt);
    // A VT_I2 result fills only the 16 bits of iVal, so reading lVal there would take in bytes
    // that carry no value.
    EXPECT_EQ(c.vt == VT_I2 ? v.iVal : v.lVal, c.value);
  }
  HRESULT hr;
  GetByName(disp, u"Colour", &hr);
  EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);

  IPicture* picture = nullptr;
  // The same object is asked through its other interface and must report the same bitmap.
  ASSERT_EQ(disp->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture)), S_OK);
  OLE_HANDLE handle = 0;
  EXPECT_EQ(picture->get_Handle(&handle), S_OK);
  EXPECT_EQ(handle, static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(bitmap)));
  picture->Release();
  disp->Release();
}

// Both rounds make the same three pictures and differ only in the ownership flag, so each handle
// must be gone after the first round and still usable after the second.
TEST(StdPicture, OwnedHandlesAreDeletedWithTheLastReference) {
  for (BOOL own : {TRUE, FALSE}) {
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    HICON icon = MakeIcon();
    HMETAFILE metafile = MakeMetafile();
    PICTDESC descs[3] = {{sizeof(PICTDESC), PICTYPE_BITMAP, {}},
                         {sizeof(PICTDESC), PICTYPE_ICON, {}},
                         {sizeof(PICTDESC), PICTYPE_METAFILE, {}}};
    descs[0].bmp.hbitmap = bitmap;
    descs[1].icon.hicon = icon;
    descs[2].wmf.hmeta = metafile;
    descs[2].wmf.xExt = 2000;
    descs[2].wmf.yExt = 1000;
    // Each picture has a single reference, so this Release destroys it and settles what becomes of
    // the handle before the checks below.
    for (PICTDESC& desc : descs) {
      IPicture* picture = nullptr;
      ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IPicture, own, reinterpret_cast<void**>(&picture)), S_OK);
      picture->Release();
    }
    ICONINFO info = {};
    // GetIconInfo tells whether the icon still exists, but on success it also hands out two new
    // bitmaps that the caller has to delete.
    const BOOL iconAlive = GetIconInfo(icon, &info);
    if (iconAlive) {
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
    EXPECT_EQ(BitmapAlive(bitmap), !own);
    EXPECT_EQ(iconAlive != 0, !own);
    // This call is check and cleanup in one: it succeeds only for a metafile that still exists,
    // and deletes it. That is why the block below frees only the bitmap and the icon.
    EXPECT_EQ(DeleteMetaFile(metafile) != 0, !own);
    if (!own) {
      DeleteObject(bitmap);
      DestroyIcon(icon);
    }
  }
}

// A metafile has no pixel size to convert, so the extents of the description come back unchanged
// as width and height.
TEST(StdPicture, MetafileCarriesItsExtentsAndABadSizeIsRefused) {
  HMETAFILE metafile = MakeMetafile();
  PICTDESC desc = {sizeof(PICTDESC), PICTYPE_METAFILE, {}};
  desc.wmf.hmeta = metafile;
  desc.wmf.xExt = 2000;
  desc.wmf.yExt = 1000;
  IPicture* picture = nullptr;
  ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IPicture, TRUE, reinterpret_cast<void**>(&picture)), S_OK);
  LONG width = 0, height = 0;
  SHORT type = 0;
  picture->get_Width(&width);
  picture->get_Height(&height);
  picture->get_Type(&type);
  EXPECT_EQ(width, 2000);
  EXPECT_EQ(height, 1000);
  EXPECT_EQ(type, PICTYPE_METAFILE);
  picture->Release();

  PICTDESC wrong = desc;
  // Only the size field differs from the description accepted above, 16 in place of 20. The out
  // pointer starts non-null so that the last check shows the failed call clearing it.
  wrong.cbSizeofstruct = 16;
  void* out = &wrong;
  EXPECT_EQ(OleCreatePictureIndirect(&wrong, IID_IPicture, TRUE, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
}

// Each test gets a 12-point, bold, underlined font held through two interfaces, with one reference
// for each. TearDown runs even when an assertion ends SetUp early, hence its null checks.
class StdFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FONTDESC desc = {sizeof(FONTDESC), const_cast<LPOLESTR>(u"Serif"), {}, FW_BOLD, 0, FALSE, TRUE, FALSE};
    // CY is a fixed-point number in units of 1/10000, so 12 points are stored as 120000.
    desc.cySize.int64 = 12 * 10000;
    ASSERT_EQ(OleCreateFontIndirect(&desc, IID_IFont, reinterpret_cast<void**>(&font)), S_OK);
    ASSERT_EQ(font->QueryInterface(IID_IFontDisp, reinterpret_cast<void**>(&disp)), S_OK);
  }
  void TearDown() override {
    if (disp) disp->Release();
    if (font) font->Release();
  }
  IFont* font = nullptr;
  IFontDisp* disp = nullptr;
};

TEST_F(StdFontTest, DescriptionReadsBackThroughBothInterfaces) {
  SHORT weight = 0;
  CY size = {};
  // Both flags start as the opposite of what is expected, so a getter that writes nothing is
  // noticed.
  BOOL underline = FALSE, italic = TRUE;
  font->get_Weight(&weight);
  font->get_Size(&size);
  font->get_Underline(&underline);
  font->get_Italic(&italic);
  EXPECT_EQ(weight, 700);
  EXPECT_EQ(size.int64, 120000);
  EXPECT_TRUE(underline);
  EXPECT_FALSE(italic);
  EXPECT_TRUE(TypeGuid(disp) == IID_IFontDisp);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(disp->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
  // The type info has to map the name to the same id that the font's IDispatch uses.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Weight")};
  MEMBERID member = 0;
  EXPECT_EQ(info->GetIDsOfNames(names, 1, &member), S_OK);
  EXPECT_EQ(member, DISPID_FONT_WEIGHT);
  info->Release();

  // The value is 64 bits wide to hold a CY. VARIANT_TRUE is -1, not 1, and bold is true here
  // because the description asked for weight 700.
  struct Case {
    const char16_t* name;
    VARTYPE vt;
    LONGLONG value;
  } cases[] = {
      {u"Size", VT_CY, 120000}, {u"bold", VT_BOOL, VARIANT_TRUE},   {u"Underline", VT_BOOL, VARIANT_TRUE},
      {u"Italic", VT_BOOL, 0},  {u"Weight", VT_I2, 700},            {u"Charset", VT_I2, 0},
  };
  for (const Case& c : cases) {
    HRESULT hr;
    VARIANT v = GetByName(disp, c.name, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(v.vt, c.vt);
    const LONGLONG got = c.vt == VT_CY ? v.cyVal.int64 : c.vt == VT_BOOL ? v.boolVal : v.iVal;
    EXPECT_EQ(got, c.value);
  }
  HRESULT hr;
  VARIANT name = GetByName(disp, u"Name", &hr);
  ASSERT_EQ(name.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(name.bstrVal), u"Serif");
  // The name is the one result that owns memory. The numbers and flags above need no clearing.
  VariantClear(&name);
}

TEST_F(StdFontTest, PutsChangeTheHandleMadeFromTheDescription) {
  HFONT before = 0;
  ASSERT_EQ(font->get_hFont(&before), S_OK);
  LOGFONTW log = {};
  ASSERT_NE(GetObjectW(before, sizeof log, &log), 0);
  // The height is 12 * 96 / 72 = 16, and the minus sign asks for character height and not cell
  // height.
  EXPECT_EQ(log.lfHeight, -16);  // 12 points at 96 pixels per inch
  EXPECT_EQ(log.lfWeight, 700);
  EXPECT_EQ(log.lfUnderline, 1);
  EXPECT_EQ(std::u16string(log.lfFaceName), u"Serif");

  VARIANT size;
  // The size is put as a plain integer in whole points, so the font has to convert it: 24 points
  // give 24 * 96 / 72 = 32 pixels.
  size.vt = VT_I4;
  size.lVal = 24;
  EXPECT_EQ(PutById(disp, DISPID_FONT_SIZE, size), S_OK);
  VARIANT bold;
  bold.vt = VT_BOOL;
  // Turning bold off replaces the weight of 700 with FW_NORMAL.
  bold.boolVal = VARIANT_FALSE;
  EXPECT_EQ(PutById(disp, DISPID_FONT_BOLD, bold), S_OK);
  // The handle is asked for again, because the puts show only in a handle fetched after them.
  HFONT after = 0;
  ASSERT_EQ(font->get_hFont(&after), S_OK);
  ASSERT_NE(GetObjectW(after, sizeof log, &log), 0);
  EXPECT_EQ(log.lfHeight, -32);
  EXPECT_EQ(log.lfWeight, FW_NORMAL);

  VARIANT text;
  text.vt = VT_BSTR;
  // The text cannot be converted to a number, so the put is refused. The string still belongs to
  // the test, which frees it.
  text.bstrVal = SysAllocString(u"not a number");
  EXPECT_EQ(PutById(disp, DISPID_FONT_WEIGHT, text), DISP_E_TYPEMISMATCH);
  SysFreeString(text.bstrVal);
  // A put without a value must fail on the argument count.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(disp->Invoke(DISPID_FONT_SIZE, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, nullptr, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
}

TEST_F(StdFontTest, CloneIsEqualUntilChanged) {
  IFont* copy = nullptr;
  ASSERT_EQ(font->Clone(&copy), S_OK);
  // S_OK and S_FALSE are both success codes, so the exact value has to be compared. SUCCEEDED
  // would hold for equal and unequal fonts alike.
  EXPECT_EQ(font->IsEqual(copy), S_OK);
  copy->put_Italic(TRUE);
  EXPECT_EQ(font->IsEqual(copy), S_FALSE);
  copy->Release();
}

}  // namespace
