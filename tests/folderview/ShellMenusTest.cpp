// The views' shell context menus on a temporary drive: the container's
// captions above an item menu and the event they fire, the background's
// view submenu and paste item, the background's commands doing what they
// name, the tree's Expand/Colapse, and the shell operation for deletions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellMenus.h"
#include "ViewDragDrop.h"
#include "ViewsTestSupport.h"
#include "platform/winfileop.h"

namespace {

using namespace folderscout;

// One menu item, flattened so that whole menus can be compared with == and printed parts checked
// by position.
struct MenuLine {
  std::string text;  // "-" for a separator, "> text" for a submenu
  UINT id;
  bool checked;
  bool operator==(const MenuLine& o) const { return text == o.text && id == o.id && checked == o.checked; }
};

std::vector<MenuLine> Lines(HMENU menu) {
  std::vector<MenuLine> lines;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    MENUITEMINFOA info = {};
    char text[128] = {};
    // GetMenuItemInfoA requires the structure size. The structure is rebuilt on each pass because
    // the call overwrites cch with the length of the text it found.
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    GetMenuItemInfoA(menu, (UINT)i, TRUE, &info);
    std::string shown = (info.fType & MFT_SEPARATOR) ? "-" : info.hSubMenu ? "> " + std::string(text) : text;
    // An item that opens a submenu is recorded with id 0, since its own id can be derived from the
    // menu handle and is no use for comparing.
    lines.push_back({shown, info.hSubMenu ? 0u : info.wID, (info.fState & MFS_CHECKED) != 0});
  }
  return lines;
}

// Stands in for the control: it answers what ShellMenus asks with preset values and records what
// it is told to do. Tests set the fields before showing a menu and read them afterwards.
class RecordingOwner : public ShellMenuOwner {
 public:
  std::string UserMenuCaptions() override { return captions; }
  // The selection is fixed and does not depend on the names given to ShowListContextMenu, so a
  // fired action carries these two paths.
  std::string SelectedFilePaths() override { return "D:\\src\\a.txt,D:\\src\\b.txt"; }
  void ExecUserAction(const std::string& caption, const std::string& paths) override {
    actions.push_back(caption + "|" + paths);
  }
  bool ActivateListSelection() override {
    ++activations;
    return activates;
  }
  void EditListLabelAt(POINT) override { ++edits; }
  int ListViewMode() override { return mode; }
  void SetListViewMode(int m) override { mode = m; }
  // The index goes straight into the table without a check, so it must be 0 to 4; 0 is the
  // submenu's title.
  std::string ViewMenuText(int index) override {
    static const char* texts[] = {"View", "Large Icons", "Small Icons", "List", "Details"};
    return texts[index];
  }
  void SetNewFolderMark(bool set) override { newFolderMark = set; }
  // Keeps what was shown and chooses the item at `choose` (a position, in
  // the view submenu when `inSubmenu`).
  UINT TrackMenu(HMENU menu, POINT, HWND) override {
    // The lines are copied while the menu is being shown, so the tests never need the menu handle
    // later.
    shown = Lines(menu);
    // The submenu is looked for at position 0, so inSubmenu works only for a menu that starts with
    // one.
    HMENU from = inSubmenu ? GetSubMenu(menu, 0) : menu;
    if (inSubmenu) submenu = Lines(from);
    // Returning 0 means that nothing was chosen. With the default choose of -1, a test can look at
    // a menu without running a command.
    return choose < 0 ? 0 : GetMenuItemID(from, choose);
  }

  std::string captions;
  int choose = -1;
  bool inSubmenu = false;
  int mode = 1;
  int edits = 0;
  int activations = 0;
  bool activates = false;
  bool newFolderMark = false;
  std::vector<std::string> actions;
  std::vector<MenuLine> shown, submenu;
};

class ShellMenusTest : public viewstest::ViewsTest {
 protected:
  void SetUp() override {
    viewstest::ViewsTest::SetUp();
    // The windows come from the base fixture, so its SetUp has to run first; TearDown goes the
    // other way and deletes the menus before the base cleans up.
    menus_ = new ShellMenus(&owner_, parent_, list_, tree_);
  }
  void TearDown() override {
    delete menus_;
    viewstest::ViewsTest::TearDown();
  }
  RecordingOwner owner_;
  ShellMenus* menus_ = nullptr;
};

TEST_F(ShellMenusTest, ItemMenuPutsTheLastCaptionFirstAndFiresTheChosenOne) {
  owner_.captions = "First,Second";
  owner_.choose = 1;
  menus_->ShowListContextMenu("D:\\src\\", "a.txt,b.txt", POINT{10, 10}, false);
  ASSERT_GE(owner_.shown.size(), 4u);
  // The ids follow the order of the captions, the positions run backwards: "First" gets b + 1 at
  // position 1, "Second" gets b + 2 at position 0.
  const UINT b = owner_.shown[1].id - 1;  // "First" is b + 1
  EXPECT_EQ(owner_.shown[0], (MenuLine{"Second", b + 2, false}));
  EXPECT_EQ(owner_.shown[1].text, "First");
  EXPECT_EQ(owner_.shown[2].text, "-");
  EXPECT_EQ(owner_.shown[3].id, 1u);  // the shell's own items follow
  // The shell's items stay at or below b and the captions lie above it, so an id alone tells whose
  // command was chosen. Position 1 therefore yields b + 1 and fires "First".
  for (size_t i = 3; i < owner_.shown.size(); ++i) EXPECT_LE(owner_.shown[i].id, b);
  EXPECT_EQ(owner_.actions, std::vector<std::string>{"First|D:\\src\\a.txt,D:\\src\\b.txt"});
}

TEST_F(ShellMenusTest, ItemMenuWithoutCaptionsStartsWithTheShellsItems) {
  menus_->ShowListContextMenu("D:\\src\\", "a.txt", POINT{10, 10}, false);
  ASSERT_FALSE(owner_.shown.empty());
  EXPECT_EQ(owner_.shown[0].id, 1u);
  EXPECT_TRUE(owner_.actions.empty());
}

TEST_F(ShellMenusTest, OpenIsTheControlsFirstAndTheShellsWhenLeftToIt) {
  const char* before = getenv("ZELK_SHELL_RECORD");
  // The old value is copied because setenv may invalidate the pointer from getenv. Afterwards the
  // pointer only tells whether the variable was set at all, which an empty copy could not.
  const std::string kept = before ? before : "";
  const std::string record = data_ / "launched";
  setenv("ZELK_SHELL_RECORD", record.c_str(), 1);
  owner_.activates = true;
  owner_.choose = 0;  // the shell's first item, "open"
  menus_->ShowListContextMenu("D:\\src\\", "a.txt", POINT{10, 10}, false);
  EXPECT_EQ(owner_.activations, 1);
  // The owner answered that it had opened the selection itself, so the shell must not have
  // launched anything.
  EXPECT_EQ(ReadFile(record), "");

  owner_.activates = false;
  menus_->ShowListContextMenu("D:\\src\\", "a.txt", POINT{10, 10}, true);
  EXPECT_EQ(owner_.activations, 1);  // open only: the control has decided already
  // Drive D: is mapped to root_, so the launched file appears in the record under its host path.
  EXPECT_NE(ReadFile(record).find(root_ + "/src/a.txt"), std::string::npos);
  if (before)
    setenv("ZELK_SHELL_RECORD", kept.c_str(), 1);
  else
    unsetenv("ZELK_SHELL_RECORD");
}

TEST_F(ShellMenusTest, BackgroundMenuStartsWithTheViewSubmenuAndItsDetailsItemSwitchesToReport) {
  owner_.mode = 3;  // list
  owner_.inSubmenu = true;
  // Position 3 of the submenu is "Details", with id b + 104. Positions are not view modes: this
  // one sets mode 1, while "List" at position 2 stands for mode 3.
  owner_.choose = 3;
  // Set beforehand so that the check at the end can show that a menu without a new folder clears
  // the mark.
  owner_.newFolderMark = true;
  menus_->ShowListContextMenu("D:\\src\\", "", POINT{10, 10}, false);
  ASSERT_GE(owner_.shown.size(), 4u);
  ASSERT_EQ(owner_.submenu.size(), 4u);
  const UINT b = owner_.submenu[0].id - 101;
  EXPECT_EQ(owner_.shown[0].text, "> View");
  EXPECT_EQ(owner_.shown[1].text, "-");
  EXPECT_EQ(owner_.shown[2].id, b + 111);  // the folder's own "paste"
  EXPECT_FALSE(owner_.shown[2].text.empty());
  EXPECT_EQ(owner_.shown[3].text, "-");
  // The lines were recorded before the choice took effect, so the check mark is still on "List",
  // the mode the test began with.
  EXPECT_EQ(owner_.submenu, (std::vector<MenuLine>{{"Large Icons", b + 101, false},
                                                   {"Small Icons", b + 102, false},
                                                   {"List", b + 103, true},
                                                   {"Details", b + 104, false}}));
  EXPECT_EQ(owner_.mode, 1);
  EXPECT_FALSE(owner_.newFolderMark);
}

TEST_F(ShellMenusTest, BackgroundCommandsRunWhatTheyName) {
  // The background's shell items follow the view submenu, its separator,
  // the paste item and its separator: paste, then the new folder.
  owner_.choose = 5;
  // Position 5 comes from counting: submenu 0, separator 1, paste item 2, separator 3, the shell's
  // paste 4, new folder 5.
  menus_->ShowListContextMenu("D:\\src\\", "", POINT{10, 10}, false);
  EXPECT_TRUE(Exists("src/New Folder"));
  EXPECT_TRUE(owner_.newFolderMark);

  // Paste with nothing on the clipboard makes no folder.
  owner_.choose = 4;
  owner_.newFolderMark = false;
  menus_->ShowListContextMenu("D:\\src\\", "", POINT{10, 10}, false);
  // "New Folder" exists from the first step, so another one would get the name with (2); its
  // absence shows that none was made.
  EXPECT_FALSE(Exists("src/New Folder (2)"));
  EXPECT_FALSE(owner_.newFolderMark);

  // The direct call takes the next free name and sets the mark, just as the menu command does.
  menus_->CreateNewFolder("D:\\src\\");
  EXPECT_TRUE(Exists("src/New Folder (2)"));
  EXPECT_TRUE(owner_.newFolderMark);
}

TEST_F(ShellMenusTest, TreeMenuShowsExpandOrColapseInPlaceOfOpenAndToggles) {
  const struct {
    bool expanded;
    const char* text;
  } cases[] = {{false, "Expand"}, {true, "Colapse"}};
  for (const auto& c : cases) {
    // Puts the item into the starting state, which decides the caption expected at position 0.
    SendMessageA(tree_, TVM_EXPAND, c.expanded ? TVE_EXPAND : TVE_COLLAPSE, (LPARAM)srcItem_);
    owner_.choose = 0;
    menus_->ShowTreeContextMenu(srcItem_, "D:\\src", POINT{10, 10});
    ASSERT_GE(owner_.shown.size(), 2u);
    EXPECT_EQ(owner_.shown[0].text, c.text);
    EXPECT_EQ(owner_.shown[1].text, "-");
    TVITEMA state = {};
    state.mask = TVIF_STATE;
    state.hItem = srcItem_;
    state.stateMask = TVIS_EXPANDED;
    SendMessageA(tree_, TVM_GETITEMA, 0, (LPARAM)&state);
    // Choosing the first item flips the state: the row that starts collapsed shows "Expand" and
    // must end expanded, the other row the reverse.
    EXPECT_EQ((state.state & TVIS_EXPANDED) != 0, !c.expanded) << c.text;
    EXPECT_EQ((HTREEITEM)SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0), srcItem_);
  }
}

TEST_F(ShellMenusTest, DeleteSendsTheSelectionButNeverTheParentItemToTheTrash) {
  // After this rename c.txt still has the contents of a.txt, which is how the last check
  // recognises it in the trash.
  EXPECT_TRUE(ShellFileOperation(parent_, FO_RENAME, ZeroSeparatedList({"D:\\src\\a.txt"}),
                                 ZeroSeparatedList({"D:\\src\\c.txt"})));
  EXPECT_TRUE(Exists("src/c.txt"));
  // The list is brought in line with the rename by hand: the row is taken out and put back at
  // index 2, so the selection below keeps its numbering.
  SendMessageA(list_, LVM_DELETEITEM, 2, 0);
  LVITEMA renamed = {};
  renamed.mask = LVIF_TEXT;
  renamed.iItem = 2;
  renamed.pszText = (LPSTR) "c.txt";
  SendMessageA(list_, LVM_INSERTITEM, 0, (LPARAM)&renamed);
  // Item 0 is the parent item "[..]"; it is selected on purpose, and the paths below must leave it
  // out.
  for (int item : {0, 2, 3}) {
    LVITEMA state = {};
    state.stateMask = state.state = LVIS_SELECTED;
    SendMessageA(list_, LVM_SETITEMSTATE, (WPARAM)item, (LPARAM)&state);
  }
  const std::string selected = ListSelectionPaths(list_, "D:\\src\\");
  EXPECT_EQ(selected, "D:\\src\\c.txt,D:\\src\\b.txt");

  std::string sources = selected;
  for (char& c : sources)
    if (c == ',') c = '\0';
  // The shell operation expects each path to end in a zero and the list in one more, so two zeros
  // follow the last path.
  sources.append(2, '\0');
  // The answer has to be waiting before the deletion starts, because the call does not return
  // until its question is answered.
  ZkQueueBoxAnswer(IDYES);
  EXPECT_TRUE(ShellFileOperation(parent_, FO_DELETE, sources, ""));
  EXPECT_FALSE(Exists("src/c.txt"));
  EXPECT_FALSE(Exists("src/b.txt"));
  EXPECT_TRUE(Exists("src/dir/inner.txt"));
  EXPECT_EQ(data_.Read("share/Trash/files/c.txt"), "src/a.txt");
}

}  // namespace
