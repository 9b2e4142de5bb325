// The OLE property module as its callers import it: by name, then the
// picture and font creators by ordinal.
#include <windows.h>

#include "platform/wincompicture.h"
#include "platform/winlibrary.h"

#include <gtest/gtest.h>

namespace {

typedef HRESULT (*CreatePicture)(LPPICTDESC, REFIID, BOOL, LPVOID*);
typedef HRESULT (*CreateFont)(LPFONTDESC, REFIID, LPVOID*);

TEST(Olepro32Module, OrdinalsCreatePicturesAndFonts) {
  HMODULE module = LoadLibraryA("OLEPRO32.DLL");
  ASSERT_NE(module, 0u);
  auto picture = reinterpret_cast<CreatePicture>(GetProcAddress(module, ZK_ORDINAL(252)));
  auto font = reinterpret_cast<CreateFont>(GetProcAddress(module, ZK_ORDINAL(253)));
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(font, nullptr);

  PICTDESC desc = {sizeof(PICTDESC), PICTYPE_BITMAP, {}};
  desc.bmp.hbitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  IPictureDisp* disp = nullptr;
  ASSERT_EQ(picture(&desc, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(&disp)), S_OK);
  disp->Release();

  IFont* made = nullptr;
  ASSERT_EQ(font(nullptr, IID_IFont, reinterpret_cast<void**>(&made)), S_OK);
  CY size = {};
  made->get_Size(&size);
  EXPECT_EQ(size.int64, 80000);  // a font made without a description is 8 points
  made->Release();
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
