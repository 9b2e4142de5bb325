// The shell's context menus over a test folder: which commands a menu
// holds and under which ids, and what carrying them out does (programs
// are written down by the launcher's recorder, never started).
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "ShellTestSupport.h"
#include "TestFiles.h"
#include "platform/winclip.h"
#include "platform/winfileop.h"
#include "platform/windrop.h"
#include "platform/winmenu.h"
#include "platform/testhooks.h"
#include "platform/winshellfolder.h"

using shelltest::Parse;
using shelltest::WindowsPath;

#pragma weak SHFileOperationA

namespace {

// Pairs of command id and text, in menu order, so one comparison checks the ids, the captions and
// their order together.
typedef std::vector<std::pair<UINT, std::string>> MenuItems;

// Gives each test a folder of its own, data and config directories that hold one known file
// association, a file where launches are recorded, and an empty clipboard. Tests obtain an
// IContextMenu from ItemsMenu or BackgroundMenu, read it with Fill and carry out commands with
// Invoke, then look at the folder, the record or the clipboard. The caller releases each menu it
// is given.
class ShellContextMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old values are stored before the first setenv below, because TearDown puts back what it
    // finds in Saved. A variable that was not set is remembered as such, not as an empty string.
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                             "ZELK_SHELL_RECORD"}) {
      const char* value = getenv(name);
      Saved.push_back({name, value ? value : "", value != nullptr});
    }
    // mkdir makes one level at a time, so "data" has to come before "data/mime" and
    // "data/applications".
    for (const char* sub : {"sub", "data", "data/mime", "data/applications", "config", "bin"})
      ASSERT_EQ(mkdir((Folder / sub).c_str(), 0700), 0);
    setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
    // The folder "none" is not created here, which keeps the machine's own types and programs out
    // of the results.
    setenv("XDG_DATA_DIRS", (Folder / "none").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (Folder / "none").c_str(), 1);
    setenv("ZELK_SHELL_RECORD", (Folder / "launches").c_str(), 1);
    // Three files form the chain from name to program: the glob list makes *.txt text/plain,
    // mimeapps.list gives text/plain to editor.desktop, and its Exec line names bin/editor.
    // Nothing matches *.odd, so those files have no program of their own.
    Folder.Write("data/mime/globs2", "50:text/plain:*.txt\n");
    Folder.Write("data/applications/editor.desktop", "[Desktop Entry]\nExec=" + (Folder / "bin/editor") + " %f\n");
    Folder.Write("config/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n");
    Folder.Write("bin/editor", "#!/bin/sh\n");
    chmod((Folder / "bin/editor").c_str(), 0700);
    Folder.Write("a.txt", "a");
    Folder.Write("b.txt", "b");
    Folder.Write("c.odd", "c");
    // A tab inside a name checks the launch record, where a tab also stands between the program
    // and its argument.
    Folder.Write("tab\there.odd", "t");
    Root = WindowsPath(Folder.Path());
    Here = shelltest::FolderOf(Root);
    ASSERT_NE(Here, nullptr);
    // The clipboard is shared between tests, so files left there by an earlier one would make
    // Paste available where NewFolderTakesTheFirstFreeName expects it grayed.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
  }
  void TearDown() override {
    // Here may still be null: GoogleTest runs TearDown even after a failed ASSERT in SetUp.
    if (Here) Here->Release();
    for (const Saved_& s : Saved) {
      if (s.set)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }

  // Parses the names to item ids relative to the folder and asks for one menu over them together.
  // The ids are freed before the menu is returned, so the menu must not depend on the caller's
  // lists. The result stays null if the folder gives no menu.
  IContextMenu* ItemsMenu(IShellFolder* folder, const std::vector<std::string>& names) {
    std::vector<LPITEMIDLIST> ids;
    for (const std::string& name : names) ids.push_back(Parse(folder, name));
    IContextMenu* menu = nullptr;
    EXPECT_EQ(folder->GetUIObjectOf(0, UINT(ids.size()), const_cast<LPCITEMIDLIST*>(ids.data()), IID_IContextMenu,
                                    nullptr, reinterpret_cast<void**>(&menu)),
              S_OK);
    for (LPITEMIDLIST id : ids) CoTaskMemFree(id);
    return menu;
  }
  // The menu of the folder itself comes from CreateViewObject, not GetUIObjectOf, since no item is
  // selected. It holds Paste and New Folder instead of the item verbs.
  IContextMenu* BackgroundMenu() {
    IContextMenu* menu = nullptr;
    EXPECT_EQ(Here->CreateViewObject(0, IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
    return menu;
  }

  // The items the menu puts into an empty pop-up with ids from 1, and its count.
  static MenuItems Fill(IContextMenu* menu, UINT flags, UINT* count = nullptr, UINT* grayed = nullptr) {
    HMENU popup = CreatePopupMenu();
    // With 1 as the first id, a command's id is its offset plus 1: offset 0 (Open) shows up as id
    // 1, offset 4 (Delete) as id 5.
    const HRESULT hr = menu->QueryContextMenu(popup, 0, 1, 0xFFFFF, flags);
    EXPECT_FALSE(FAILED(hr));
    // The success code carries the highest offset used plus 1, not the number of items. Ids 1, 2,
    // 3 and 5 are four items, but the code is 5.
    if (count) *count = HRESULT_CODE(hr);
    MenuItems items;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      char text[64];
      GetMenuStringA(popup, UINT(i), text, sizeof text, MF_BYPOSITION);
      items.push_back({GetMenuItemID(popup, i), text});
      // Holds the last grayed item's id. With none grayed the caller's value is left alone, so
      // callers start it at 0.
      if (grayed && (GetMenuState(popup, UINT(i), MF_BYPOSITION) & MF_GRAYED)) *grayed = GetMenuItemID(popup, i);
    }
    DestroyMenu(popup);
    return items;
  }

  // Takes a verb either as text or as an offset wrapped by Offset. The structure is zeroed first,
  // so no window, parameters or directory are passed.
  static HRESULT Invoke(IContextMenu* menu, LPCSTR verb, DWORD mask = 0) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.lpVerb = verb;
    info.nShow = SW_SHOWNORMAL;
    return menu->InvokeCommand(&info);
  }
  // A command offset travels in the pointer itself, as a small number in place of an address. It
  // counts from 0, so Offset(1) means the item that Fill lists with id 2.
  static LPCSTR Offset(UINT n) { return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(n)); }

  struct Saved_ {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved_> Saved;
  TempFolder Folder;
  std::string Root;
  // A counted reference to the test folder, taken in SetUp and released in TearDown.
  IShellFolder* Here = nullptr;
};

// Offsets are fixed per verb, and a verb that does not apply leaves a gap instead of moving the
// later ones up. A file has no Paste, so id 4 is missing and Delete stays 5. Rename needs both
// CMF_CANRENAME and a single item: two files with the flag end at Delete, and so does one file
// without it.
TEST_F(ShellContextMenuTest, ItemMenusHoldTheVerbsTheItemsAllow) {
  struct Case {
    std::vector<std::string> names;
    UINT flags;
    MenuItems items;
    UINT count;
  } cases[] = {
      {{"a.txt"}, CMF_CANRENAME | CMF_DEFAULTONLY,
       {{1, "Open"}, {2, "Cut"}, {3, "Copy"}, {5, "Delete"}, {6, "Rename"}}, 6},
      {{"sub"}, CMF_CANRENAME | CMF_DEFAULTONLY,
       {{1, "Open"}, {2, "Cut"}, {3, "Copy"}, {4, "Paste"}, {5, "Delete"}, {6, "Rename"}}, 6},
      {{"a.txt", "b.txt"}, CMF_CANRENAME, {{1, "Open"}, {2, "Cut"}, {3, "Copy"}, {5, "Delete"}}, 5},
      {{"a.txt"}, CMF_NORMAL, {{1, "Open"}, {2, "Cut"}, {3, "Copy"}, {5, "Delete"}}, 5},
  };
  for (const Case& c : cases) {
    IContextMenu* menu = ItemsMenu(Here, c.names);
    ASSERT_NE(menu, nullptr);
    UINT count = 0;
    EXPECT_EQ(Fill(menu, c.flags, &count), c.items) << c.names[0] << " " << c.names.size();
    EXPECT_EQ(count, c.count);
    menu->Release();
  }
  IShellFolder* drives = shelltest::DrivesFolder();
  // A drive can be opened and pasted into but not cut, copied, deleted or renamed. Paste keeps
  // offset 3, hence a count of 4 for two items.
  IContextMenu* drive = ItemsMenu(drives, {"C:\\"});
  UINT count = 0;
  EXPECT_EQ(Fill(drive, CMF_CANRENAME | CMF_DEFAULTONLY, &count), (MenuItems{{1, "Open"}, {4, "Paste"}}));
  EXPECT_EQ(count, 4u);
  drive->Release();
  drives->Release();
}

TEST_F(ShellContextMenuTest, VerbsAndTheDefaultItem) {
  IContextMenu* menu = ItemsMenu(Here, {"sub"});
  HMENU popup = CreatePopupMenu();
  // An item already in the pop-up shows that insertion at position 0 pushes it down: the six shell
  // items take positions 0 to 5 with ids 10 to 15, and id 500 ends at position 6.
  AppendMenuA(popup, MF_STRING, 500, "Caller's");
  ASSERT_EQ(HRESULT_CODE(menu->QueryContextMenu(popup, 0, 10, 100, CMF_CANRENAME | CMF_DEFAULTONLY)), 6u);
  EXPECT_EQ(GetMenuItemID(popup, 0), 10u);
  EXPECT_EQ(GetMenuItemID(popup, 6), 500u) << "the shell's items go where they were asked";
  EXPECT_EQ(GetMenuDefaultItem(popup, FALSE, 0), 10u);
  DestroyMenu(popup);
  const char* verbs[] = {"open", "cut", "copy", "paste", "delete", "rename"};
  // GetCommandString takes the offset from 0, not the menu id, so it works the same whatever first
  // id was given above.
  for (UINT offset = 0; offset < 6; ++offset) {
    char verb[16];
    EXPECT_EQ(menu->GetCommandString(offset, GCS_VERBA, nullptr, verb, sizeof verb), S_OK);
    EXPECT_STREQ(verb, verbs[offset]);
  }
  // A short buffer is no error: three bytes hold "pa" and the closing zero, and the call still
  // succeeds.
  char small[3];
  EXPECT_EQ(menu->GetCommandString(3, GCS_VERBA, nullptr, small, sizeof small), S_OK);
  EXPECT_STREQ(small, "pa");
  // Offset 6 is one past Rename. Asking for its text is an error, while the validating form
  // further down answers an unknown offset with S_FALSE.
  EXPECT_EQ(menu->GetCommandString(6, GCS_VERBA, nullptr, small, sizeof small), E_INVALIDARG);
  EXPECT_EQ(menu->GetCommandString(5, GCS_VALIDATEA, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(menu->GetCommandString(9, GCS_VALIDATEA, nullptr, nullptr, 0), S_FALSE);
  menu->Release();

  IContextMenu* file = ItemsMenu(Here, {"a.txt"});
  // This menu was never put into a pop-up, so verbs have to be resolved without a QueryContextMenu
  // call before them. "RENAME" is found regardless of case and gives E_NOTIMPL, whereas the
  // unknown "explore" gives E_INVALIDARG.
  EXPECT_EQ(Invoke(file, "explore"), E_INVALIDARG);
  EXPECT_EQ(Invoke(file, Offset(3)), E_INVALIDARG) << "a file offers no paste";
  EXPECT_EQ(Invoke(file, "RENAME"), E_NOTIMPL) << "a new name is typed in the view";
  CMINVOKECOMMANDINFO shortInfo{};
  // The verb is valid, so the refusal can come from the size alone.
  shortInfo.cbSize = sizeof shortInfo - 4;
  shortInfo.lpVerb = "open";
  EXPECT_EQ(file->InvokeCommand(&shortInfo), E_INVALIDARG);
  file->Release();
}

TEST_F(ShellContextMenuTest, OpenStartsTheAssociatedProgramOnlyWhenInvoked) {
  // One menu over a file with an associated program and one without: a single Open starts one
  // program for each, in the order of selection.
  IContextMenu* menu = ItemsMenu(Here, {"a.txt", "c.odd"});
  Fill(menu, CMF_CANRENAME | CMF_DEFAULTONLY);
  EXPECT_EQ(Folder.Read("launches"), "") << "a menu being built starts nothing";
  EXPECT_EQ(Invoke(menu, Offset(0)), S_OK);
  menu->Release();
  IContextMenu* folder = ItemsMenu(Here, {"sub"});
  EXPECT_EQ(Invoke(folder, "Open"), S_OK);
  folder->Release();
  IContextMenu* odd = ItemsMenu(Here, {"tab\there.odd"});
  EXPECT_EQ(Invoke(odd, "open"), S_OK);
  odd->Release();
  // One line per launch, program and argument parted by a tab. a.txt goes to the editor; c.odd and
  // the folder, having no association, go to xdg-open. The tab within the last name is written as
  // a backslash and a t, so it can't be taken for the separator.
  EXPECT_EQ(Folder.Read("launches"), Folder / "bin/editor" + "\t" + Folder / "a.txt\n" +
                                         "xdg-open\t" + Folder / "c.odd\n" +
                                         "xdg-open\t" + Folder / "sub\n" +
                                         "xdg-open\t" + Folder.Path() + "/tab\\there.odd\n");
}

TEST_F(ShellContextMenuTest, NewFolderTakesTheFirstFreeName) {
  // With "(2)" taken beforehand, the three calls below must give "New Folder", then "(3)", then
  // "(4)", stepping over the gap.
  ASSERT_EQ(mkdir((Folder / "New Folder (2)").c_str(), 0700), 0);
  IContextMenu* menu = BackgroundMenu();
  UINT count = 0, grayed = 0;
  EXPECT_EQ(Fill(menu, CMF_EXPLORE, &count, &grayed), (MenuItems{{1, "Paste"}, {2, "New Folder"}}));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(grayed, 1u) << "nothing to paste";
  char verb[16];
  EXPECT_EQ(menu->GetCommandString(1, GCS_VERBA, nullptr, verb, sizeof verb), S_OK);
  EXPECT_STREQ(verb, "NewFolder");
  // The same command is reached by its verb, by its offset and by the verb in another case.
  EXPECT_EQ(Invoke(menu, "NewFolder"), S_OK);
  EXPECT_EQ(Invoke(menu, Offset(1)), S_OK);
  EXPECT_EQ(Invoke(menu, "newfolder"), S_OK);
  for (const char* name : {"New Folder", "New Folder (3)", "New Folder (4)"}) {
    struct stat st;
    EXPECT_TRUE(stat((Folder / name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << name;
  }
  EXPECT_EQ(Invoke(menu, Offset(0)), S_FALSE) << "a paste without files on the clipboard does nothing";
  menu->Release();
}

TEST_F(ShellContextMenuTest, CutAndCopyPutTheItemsOnTheClipboard) {
  const struct {
    const char* verb;
    // The DWORD stored beside the file list: 2 is the move effect, 1 the copy effect. It is what
    // tells a later paste whether the originals stay.
    DWORD effect;
  } cases[] = {{"cut", 2}, {"copy", 1}};
  for (const auto& c : cases) {
    IContextMenu* menu = ItemsMenu(Here, {"a.txt", "sub"});
    EXPECT_EQ(Invoke(menu, c.verb), S_OK);
    menu->Release();
    ASSERT_TRUE(OpenClipboard(0));
    // The handle belongs to the clipboard: it is read before CloseClipboard and not freed here.
    HDROP drop = GetClipboardData(CF_HDROP);
    ASSERT_NE(drop, HDROP(0));
    ASSERT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    char path[MAX_PATH];
    DragQueryFileA(drop, 0, path, sizeof path);
    EXPECT_EQ(std::string(path), Root + "\\a.txt");
    DragQueryFileA(drop, 1, path, sizeof path);
    EXPECT_EQ(std::string(path), Root + "\\sub");
    // Registering a format name again returns the same id, so this finds the data the menu stored
    // under that name.
    HANDLE effect = GetClipboardData(RegisterClipboardFormatA("Preferred DropEffect"));
    ASSERT_NE(effect, HANDLE(0));
    EXPECT_EQ(*static_cast<DWORD*>(GlobalLock(effect)), c.effect) << c.verb;
    GlobalUnlock(effect);
    CloseClipboard();
  }
  // The last round left copied files on the clipboard, so Paste is no longer grayed and the id
  // stays 0.
  IContextMenu* background = BackgroundMenu();
  UINT grayed = 0;
  Fill(background, CMF_EXPLORE, nullptr, &grayed);
  EXPECT_EQ(grayed, 0u) << "paste is offered once there are files";
  background->Release();
}

TEST_F(ShellContextMenuTest, PasteCopiesOrMovesAndDeleteGoesToTheTrash) {
  // The function is declared weak, so its address is null in a build that doesn't link it.
  if (!&SHFileOperationA) GTEST_SKIP() << "built without the file operations";
  IContextMenu* copy = ItemsMenu(Here, {"a.txt"});
  ASSERT_EQ(Invoke(copy, "copy"), S_OK);
  copy->Release();
  // This menu is made before b.txt is cut and used for both pastes, so Paste must read the
  // clipboard when invoked, not when the menu is created.
  IContextMenu* sub = ItemsMenu(Here, {"sub"});
  EXPECT_EQ(Invoke(sub, "paste"), S_OK);
  EXPECT_EQ(Folder.Read("sub/a.txt"), "a");
  EXPECT_EQ(Folder.Read("a.txt"), "a");

  IContextMenu* cut = ItemsMenu(Here, {"b.txt"});
  ASSERT_EQ(Invoke(cut, "cut"), S_OK);
  cut->Release();
  EXPECT_EQ(Invoke(sub, "paste"), S_OK);
  sub->Release();
  EXPECT_EQ(Folder.Read("sub/b.txt"), "b");
  struct stat st;
  EXPECT_NE(stat((Folder / "b.txt").c_str(), &st), 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP)) << "moved items are no longer where the clipboard said";

  IContextMenu* doomed = ItemsMenu(Here, {"c.odd"});
  EXPECT_EQ(Invoke(doomed, "delete"), HRESULT_FROM_WIN32(ERROR_CANCELLED)) << "a question nobody answers keeps it";
  EXPECT_EQ(Folder.Read("c.odd"), "c");
  // Queues the answer for the confirmation that the next delete asks. Without one, the call above
  // ended as cancelled and left the file in place.
  ZkQueueBoxAnswer(IDYES);
  EXPECT_EQ(Invoke(doomed, "delete"), S_OK);
  doomed->Release();
  EXPECT_NE(stat((Folder / "c.odd").c_str(), &st), 0);
  // The trash lies under XDG_DATA_HOME, which SetUp pointed at the test's "data" folder, so the
  // user's own trash is not touched.
  EXPECT_EQ(Folder.Read("data/Trash/files/c.odd"), "c");
}

}  // namespace
