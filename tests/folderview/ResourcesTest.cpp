// The module's resources: the texts by number, the dialogs, the pictures at
// their sizes, the clip, the type library and the version entries.
#include "FolderScoutTestSupport.h"

#include "platform/winicon.h"
#include "platform/winres_templates.h"
#include "platform/winresource.h"
#include "platform/winverinfo.h"
#include "platform/winvfw.h"

namespace fstest {
namespace {

class Resources : public ModuleTest {};

// Containers name the module by its Windows file name; the tests run
// beside it, where a bare name is looked for first.
TEST_F(Resources, TheModuleLoadsByItsWindowsName) {
  // Loading a module that is already in the process hands back the same handle and adds a
  // reference, so equality shows that this name resolves to the module under test.
  HMODULE byName = LoadLibraryA("FolderScout.OCX");
  EXPECT_EQ(byName, module_);
  // Gives back only the reference taken here; module_ stays loaded.
  if (byName) FreeLibrary(byName);
}

TEST_F(Resources, StringsHaveTheirNumbers) {
  const struct {
    UINT id;
    const char16_t* text;
  } strings[] = {{1, u"FolderScout Control"}, {2, u"FolderScout Property Page"}, {100, u"Large Icons"},
                 {101, u"Small Icons"},       {102, u"List"},                      {103, u"Details"},
                 {104, u"View"},              {200, u"General"},                   {218, u"Up One Level"},
                 {220, u"View Menu"},         {221, u"Create New Folder"}};
  for (const auto& s : strings) {
    LPCWSTR text = nullptr;
    // With a buffer size of 0, LoadStringW copies nothing. It stores a pointer to the text inside
    // the resource and returns its length.
    int n = LoadStringW(module_, s.id, reinterpret_cast<LPWSTR>(&text), 0);
    ASSERT_GT(n, 0) << s.id;
    // The text in the resource has no terminating zero, so the string has to be built from the
    // returned length.
    EXPECT_EQ(std::u16string(text, size_t(n)), s.text);
  }
}

TEST_F(Resources, DialogsClipAndLibraryArePresent) {
  for (UINT id : {1u, 200u, 212u}) EXPECT_NE(FindResourceA(module_, MAKEINTRESOURCEA(id), RT_DIALOG), HRSRC(0)) << id;
  EXPECT_NE(FindResourceA(module_, MAKEINTRESOURCEA(1), "TYPELIB"), HRSRC(0));
  HRSRC clip = FindResourceA(module_, MAKEINTRESOURCEA(203), "AVI");
  ASSERT_NE(clip, HRSRC(0));
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module_, clip)));
  // The checks below read bytes 0 to 3 and 8 to 11, so at least 12 bytes must be there first.
  ASSERT_GE(SizeofResource(module_, clip), 12u);
  EXPECT_EQ(std::string(bytes, 4), "RIFF");
  EXPECT_EQ(std::string(bytes + 8, 4), "AVI ");
}

TEST_F(Resources, PicturesHaveTheirSizes) {
  const struct {
    UINT id;
    UINT type;
    int cx, cy;
  } pictures[] = {{1, IMAGE_ICON, 32, 32},     {1, IMAGE_ICON, 16, 16},   {201, IMAGE_ICON, 16, 16},
                  {210, IMAGE_ICON, 32, 32},   {222, IMAGE_ICON, 16, 16}, {223, IMAGE_ICON, 16, 16},
                  {213, IMAGE_CURSOR, 32, 32}, {214, IMAGE_CURSOR, 32, 32}};
  for (const auto& p : pictures) {
    HANDLE image = LoadImageA(module_, MAKEINTRESOURCEA(p.id), p.type, p.cx, p.cy, 0);
    ASSERT_NE(image, HANDLE(0)) << p.id;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(image), &info));
    BITMAP bm{};
    // A monochrome picture has no colour bitmap, and its mask holds both halves one above the
    // other. A 32x32 one gives a mask of 32x64, so only the width is compared.
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, p.cx) << p.id;
    // GetIconInfo makes new bitmaps for the caller, who has to delete them.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  const struct {
    UINT id;
    int cx, cy;
  } bitmaps[] = {{1, 16, 15}, {224, 48, 15}};
  for (const auto& b : bitmaps) {
    HBITMAP bitmap = LoadBitmapA(module_, MAKEINTRESOURCEA(b.id));
    ASSERT_NE(bitmap, HBITMAP(0)) << b.id;
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, b.cx);
    EXPECT_EQ(bm.bmHeight, b.cy);
    DeleteObject(bitmap);
  }
}

// The string entries are read from the resource's bytes (keys and values
// are UTF-16 texts there), the fixed part through VerQueryValueA.
TEST_F(Resources, TheVersionMarksASelfRegisteringModule) {
  HRSRC version = FindResourceA(module_, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
  ASSERT_NE(version, HRSRC(0));
  const auto* units = static_cast<const char16_t*>(LockResource(LoadResource(module_, version)));
  // The resource size is in bytes and a UTF-16 unit takes two, hence the half. The explicit length
  // keeps the zeros between entries; otherwise the block would end at the first one.
  const std::u16string block(units, SizeofResource(module_, version) / 2);
  const char16_t* const texts[] = {u"040904B0", u"FileDescription", u"FolderScout ActiveX Control Module",
                                   u"ProductName", u"InternalName", u"FolderScout", u"OriginalFilename",
                                   u"FolderScout.OCX", u"OLESelfRegister", u"Translation"};
  // On failure the message shows the first four characters, for example "0409" for "040904B0", so
  // a text added here needs at least four.
  for (const char16_t* t : texts) EXPECT_NE(block.find(t), std::u16string::npos) << std::string(t, t + 4);

  const std::string path = ModulePath();
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The pointer returned leads into data, which must stay alive while fixed is read.
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  // Each number packs two parts, high word first: 0x00010000 is 1.0 and 0x00000001 is 0.1,
  // together version 1.0.0.1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
}

}  // namespace
}  // namespace fstest
