// The shell's name space over a test folder: parsing (names as the disk
// spells them), listing, names, attributes and item ids that do not hold.
#include <gtest/gtest.h>
#include <windows.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "TestFiles.h"
#include "platform/winshellfolder.h"

// Declared weak so that the tests still link without the drive table; the address is then null,
// which the mapped drives test checks before using it.
extern "C" DWORD GetLogicalDrives(void) __attribute__((weak));

using shelltest::Name;
using shelltest::Parse;
using shelltest::WindowsPath;

namespace {

// The test folder mixes upper and lower case, a nested file and a dot file, so that spelling,
// order and hiding can be told apart. Tests start from Drives, the folder of the drives, or from
// the test folder opened by its Windows path.
class ShellFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((Folder / "sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((Folder / "Zeta").c_str(), 0700), 0);
    Folder.Write("sub/a.txt", "a");
    Folder.Write("b.doc", "b");
    Folder.Write(".hidden", "h");
    Root = WindowsPath(Folder.Path());
    Drives = shelltest::DrivesFolder();
  }
  void TearDown() override { Drives->Release(); }

  // Collects the names in the order the enumerator gives them. Each id handed out by Next belongs
  // to the caller and is freed once its name is read. The null checks matter because a failed
  // EXPECT does not stop the function.
  std::vector<std::string> List(IShellFolder* folder, DWORD flags) {
    IEnumIDList* items = nullptr;
    EXPECT_EQ(folder->EnumObjects(0, flags, &items), S_OK);
    std::vector<std::string> names;
    LPITEMIDLIST id = nullptr;
    while (items && items->Next(1, &id, nullptr) == S_OK) {
      names.push_back(Name(folder, id, SHGDN_INFOLDER));
      CoTaskMemFree(id);
    }
    if (items) items->Release();
    return names;
  }

  TempFolder Folder;
  std::string Root;
  IShellFolder* Drives = nullptr;
};

// Case and slashes are forgiven, and the parsed name shows the disk's spelling: "/zeta/" becomes
// "\\Zeta". A missing last step is a file not found; a missing step before it, or a file used as a
// folder, is a path not found. ".." is refused even though b.doc exists, and so are relative and
// empty paths.
TEST_F(ShellFolderTest, ParsingFindsTheDisksSpellingOrSaysWhatIsMissing) {
  struct Case {
    std::string path;
    HRESULT hr;
    std::string parsed;
  } cases[] = {
      {Root + "\\sub\\a.txt", S_OK, Root + "\\sub\\a.txt"},
      {Root + "\\SUB\\A.TXT", S_OK, Root + "\\sub\\a.txt"},
      {Root + "/zeta/", S_OK, Root + "\\Zeta"},
      {Root + "\\sub\\missing", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ""},
      {Root + "\\missing\\a.txt", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), ""},
      {Root + "\\b.doc\\inside", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), ""},
      {Root + "\\sub\\..\\b.doc", E_INVALIDARG, ""},
      {"Q:\\", HRESULT_FROM_WIN32(15), ""},
      {"sub", E_INVALIDARG, ""},
      {"", E_INVALIDARG, ""},
  };
  for (const Case& c : cases) {
    // Starts as an error that no case expects, so a result that was not filled in can't pass for
    // one.
    HRESULT hr = E_FAIL;
    LPITEMIDLIST id = Parse(Drives, c.path, &hr);
    EXPECT_EQ(hr, c.hr) << c.path;
    if (id) {
      EXPECT_EQ(Name(Drives, id, SHGDN_FORPARSING), c.parsed) << c.path;
      CoTaskMemFree(id);
    } else {
      // Without an id the case must be one that expects no name, which catches a success code that
      // came with no list.
      EXPECT_TRUE(c.parsed.empty()) << c.path;
    }
  }
}

TEST_F(ShellFolderTest, ListsFoldersAndFilesInByteOrderHiddenOnlyWhenAsked) {
  IShellFolder* folder = shelltest::FolderOf(Root + "\\");
  ASSERT_NE(folder, nullptr);
  // Byte order puts upper case first: 'Z' is 0x5A and 's' is 0x73.
  EXPECT_EQ(List(folder, SHCONTF_FOLDERS), (std::vector<std::string>{"Zeta", "sub"}));
  EXPECT_EQ(List(folder, SHCONTF_NONFOLDERS), (std::vector<std::string>{"b.doc"}));
  // Folders and files are merged in one order here, with '.' (0x2E) first, and not folders before
  // files as CompareIDs orders them.
  EXPECT_EQ(List(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN),
            (std::vector<std::string>{".hidden", "Zeta", "b.doc", "sub"}));
  folder->Release();
}

TEST_F(ShellFolderTest, NamesAndAttributesOfItemsAndDrives) {
  IShellFolder* folder = shelltest::FolderOf(Root);
  ASSERT_NE(folder, nullptr);
  LPITEMIDLIST sub = Parse(folder, "sub");
  // This id has two steps, "sub" and "a.txt", relative to the folder. Names can be asked for it,
  // but the attributes below are given for direct children.
  LPITEMIDLIST file = Parse(folder, "sub\\a.txt");
  ASSERT_TRUE(sub && file);
  EXPECT_EQ(Name(folder, file, SHGDN_NORMAL), "a.txt");
  EXPECT_EQ(Name(folder, file, SHGDN_FORPARSING), Root + "\\sub\\a.txt");
  EXPECT_EQ(Name(folder, file, SHGDN_FORPARSING | SHGDN_INFOLDER), "a.txt");

  const ULONG asked = SFGAO_FOLDER | SFGAO_STREAM | SFGAO_HASSUBFOLDER | SFGAO_CANRENAME | SFGAO_FILESYSTEM;
  // The bits asked for go in and those the items have come out, so the value is set again before
  // each call.
  ULONG bits = asked;
  LPCITEMIDLIST one[] = {sub};
  EXPECT_EQ(folder->GetAttributesOf(1, one, &bits), S_OK);
  // The folder holds just a file, so SFGAO_HASSUBFOLDER is dropped, and SFGAO_STREAM is dropped
  // because it is no file.
  EXPECT_EQ(bits, ULONG(SFGAO_FOLDER | SFGAO_CANRENAME | SFGAO_FILESYSTEM));
  bits = asked;
  LPCITEMIDLIST both[] = {sub, file};
  EXPECT_EQ(folder->GetAttributesOf(2, both, &bits), E_INVALIDARG) << "a two-step id is no child";
  LPITEMIDLIST doc = Parse(folder, "b.doc");
  LPCITEMIDLIST children[] = {sub, doc};
  bits = asked;
  EXPECT_EQ(folder->GetAttributesOf(2, children, &bits), S_OK);
  // Bits are combined over the items: SFGAO_FOLDER is missing from b.doc and SFGAO_STREAM from
  // sub, so neither is left.
  EXPECT_EQ(bits, ULONG(SFGAO_CANRENAME | SFGAO_FILESYSTEM)) << "only what both have";

  // A lower-case letter without a backslash is enough, and the name comes back in the full form
  // "C:\\".
  LPITEMIDLIST drive = Parse(Drives, "c:");
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(Name(Drives, drive, SHGDN_FORPARSING), "C:\\");
  const std::string shown = Name(Drives, drive, SHGDN_NORMAL);
  EXPECT_EQ(shown.substr(shown.size() - 5), " (C:)") << shown;

  IMalloc* allocator = nullptr;
  ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
  // Ids are released through the shell's allocator here, where other tests use CoTaskMemFree; both
  // have to accept the same lists.
  for (LPITEMIDLIST id : {sub, file, doc, drive}) allocator->Free(id);
  allocator->Release();
  folder->Release();
}

TEST_F(ShellFolderTest, FoldersSortBeforeFilesThenByName) {
  IShellFolder* folder = shelltest::FolderOf(Root);
  ASSERT_NE(folder, nullptr);
  LPITEMIDLIST zeta = Parse(folder, "Zeta"), sub = Parse(folder, "sub"), doc = Parse(folder, "b.doc");
  // The order is a signed number in the low 16 bits of the result, so -1 arrives as 0xFFFF and has
  // to be cast to short before it is compared.
  EXPECT_EQ(short(HRESULT_CODE(folder->CompareIDs(0, zeta, sub))), -1);
  // By name alone "b.doc" would come before "sub"; the file sorts later because folders go first.
  EXPECT_EQ(short(HRESULT_CODE(folder->CompareIDs(0, doc, sub))), 1);
  EXPECT_EQ(short(HRESULT_CODE(folder->CompareIDs(0, doc, doc))), 0);
  for (LPITEMIDLIST id : {zeta, sub, doc}) CoTaskMemFree(id);
  folder->Release();
}

TEST_F(ShellFolderTest, ItemIdsThatDoNotHoldAreRefused) {
  IShellFolder* folder = shelltest::FolderOf(Root);
  ASSERT_NE(folder, nullptr);
  // Each list: one SHITEMID (count, kind, name, 0) and the closing zero WORD.
  auto id = [](char kind, const std::string& name, int countChange = 0) {
    std::vector<BYTE> bytes;
    // The count covers itself (2 bytes), the kind, the name and its closing zero: "sub" gives 4 +
    // 3 = 7. A change of -1 makes it 6, so the item ends right after the 'b'.
    const int cb = 4 + int(name.size()) + countChange;
    bytes.push_back(BYTE(cb));
    bytes.push_back(BYTE(cb >> 8));
    bytes.push_back(BYTE(kind));
    bytes.insert(bytes.end(), name.begin(), name.end());
    // The first zero closes the name and the next two end the list. The fourth is spare, so there
    // is still a byte after the end.
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    return bytes;
  };
  const std::vector<BYTE> bad[] = {
      id('D', ".."), id('D', "."), id('D', "sub/../.."), id('F', "a\\b"), id('D', ""),
      id('R', "C:"),                // a drive below a folder
      id('X', "sub"),               // no such kind
      id('D', "sub", -1),           // the count ends before the name's 0
  };
  // Naming and binding read the list separately, so each has to refuse it. A name with "..", a
  // slash or a backslash could lead out of the folder or skip a level.
  for (const std::vector<BYTE>& bytes : bad) {
    auto list = reinterpret_cast<LPCITEMIDLIST>(bytes.data());
    STRRET name;
    IShellFolder* below = nullptr;
    EXPECT_EQ(folder->GetDisplayNameOf(list, SHGDN_NORMAL, &name), E_INVALIDARG) << bytes.size();
    EXPECT_EQ(folder->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&below)),
              E_INVALIDARG);
    EXPECT_EQ(below, nullptr);
  }
  // The same builder with a plain name is accepted, which shows that the refusals above come from
  // the contents and not from the way the lists are built.
  const std::vector<BYTE> good = id('D', "sub");
  IShellFolder* below = nullptr;
  EXPECT_EQ(folder->BindToObject(reinterpret_cast<LPCITEMIDLIST>(good.data()), nullptr, IID_IShellFolder,
                                 reinterpret_cast<void**>(&below)),
            S_OK);
  ASSERT_NE(below, nullptr);
  below->Release();
  folder->Release();
}

TEST_F(ShellFolderTest, PathOfADesktopList) {
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  // The id is parsed from the desktop, so it is complete from the root, as SHGetPathFromIDListA
  // needs it.
  LPITEMIDLIST id = Parse(desktop, Root + "\\sub");
  ASSERT_NE(id, nullptr);
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDListA(id, path));
  EXPECT_EQ(std::string(path), Root + "\\sub");
  CoTaskMemFree(id);
  LPITEMIDLIST drives = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &drives), S_OK);
  // The drives folder is a place in the shell only and has no path on disk, so the call reports
  // failure.
  EXPECT_FALSE(SHGetPathFromIDListA(drives, path));
  CoTaskMemFree(drives);
  desktop->Release();
}

// A letter of the Windows folder's zelk.ini [Drives] is a drive of the
// drives folder, and its paths lead into its folder.
TEST_F(ShellFolderTest, MappedDrivesAreDrivesOfTheDrivesFolder) {
  if (!&GetLogicalDrives) GTEST_SKIP() << "built without the drive table";
  TempFolder windows;
  const char* old = getenv("ZELK_WINDIR");
  // The value is copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
  // Maps Q: to the test folder. Drives was created in SetUp, before this file existed, so the
  // mapping has to be picked up when the folder is listed or parsed.
  windows.Write("zelk.ini", "[Drives]\nQ=" + Folder.Path() + "\n");
  std::vector<std::string> letters;
  IEnumIDList* items = nullptr;
  ASSERT_EQ(Drives->EnumObjects(0, SHCONTF_FOLDERS, &items), S_OK);
  LPITEMIDLIST id = nullptr;
  while (items->Next(1, &id, nullptr) == S_OK) {
    letters.push_back(Name(Drives, id, SHGDN_FORPARSING));
    CoTaskMemFree(id);
  }
  items->Release();
  EXPECT_NE(std::find(letters.begin(), letters.end(), "Q:\\"), letters.end());
  EXPECT_NE(std::find(letters.begin(), letters.end(), "C:\\"), letters.end());
  HRESULT hr = E_FAIL;
  // The drive letter comes back in upper case and "SUB" in the disk's spelling, so mapped drives
  // follow the same rules as the others.
  id = Parse(Drives, "q:\\SUB\\a.txt", &hr);
  EXPECT_EQ(hr, S_OK);
  if (id) {
    EXPECT_EQ(Name(Drives, id, SHGDN_FORPARSING), "Q:\\sub\\a.txt");
  }
  CoTaskMemFree(id);
  // A mapping left in place would turn Q: into a drive for later tests, while the parsing test
  // expects it to be unknown.
  if (old)
    setenv("ZELK_WINDIR", saved.c_str(), 1);
  else
    unsetenv("ZELK_WINDIR");
}

}  // namespace
