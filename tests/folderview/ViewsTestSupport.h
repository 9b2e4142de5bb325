// What the menu and drag tests share: a temporary folder mapped as drive D:
// holding src\ (a.txt, b.txt, dir\ with inner.txt) and dest\, a parent
// window, a report-view list of src\ ("[..]", "dir", "a.txt", "b.txt") and
// a tree of D:\, D:\src and D:\dest.
#ifndef ZELK_TESTS_FOLDERVIEW_VIEWSTESTSUPPORT_H
#define ZELK_TESTS_FOLDERVIEW_VIEWSTESTSUPPORT_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>

#include "TestFiles.h"
#include "commctrl.h"
#include "platform/ctllistview.h"
#include "platform/testhooks.h"
#include "platform/windevice.h"
#include "platform/windrive.h"
#include "platform/winvolume.h"
#include "platform/winuser.h"

namespace viewstest {

// SetUp builds everything in order of need: the environment variables and the ini file first, then
// the drive poll, then the windows. The list and the tree are children of parent_, so destroying
// that one window in TearDown takes both with it.
class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkSetDrivePollInterval(0);
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", (data_ / "share").c_str(), 1);
    // root_ gets the resolved path, without symbolic links, and both the ini entry and Exists
    // build on it.
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(folder_.Path().c_str(), real));
    root_ = real;
    // mkdir makes one level at a time, so "src" has to come before "src/dir".
    for (const char* f : {"src", "src/dir", "dest"}) mkdir((root_ + "/" + f).c_str(), 0755);
    // Each file holds its own relative path as its contents, so a file that was copied or moved
    // can still be told apart.
    for (const char* f : {"src/a.txt", "src/b.txt", "src/dir/inner.txt"}) WriteFile(root_ + "/" + f, f);
    // The ini file must be written before the poll below, or D: would not be there to find.
    windows_.Write("zelk.ini", "[Drives]\nD=" + root_ + "\n");
    ZkPollDriveMounts();
    // A window class stays registered for the life of the process while SetUp runs for each test,
    // hence the static flag.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "ViewsTestParent";
      RegisterClassA(&wc);
      registered = true;
    }
    parent_ = CreateWindowExA(0, "ViewsTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    ASSERT_TRUE(parent_);
    list_ = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 300, parent_,
                            (HMENU)1, 0, nullptr);
    tree_ = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE, 200, 0, 200, 300, parent_, (HMENU)2, 0,
                            nullptr);
    ASSERT_TRUE(list_ && tree_);
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = 180;
    column.pszText = (LPSTR) "Name";
    SendMessageA(list_, LVM_INSERTCOLUMN, 0, (LPARAM)&column);
    for (const char* name : {"[..]", "dir", "a.txt", "b.txt"}) {
      LVITEMA item = {};
      item.mask = LVIF_TEXT;
      // The current count is the next free index, so "[..]" becomes item 0 and "b.txt" item 3.
      item.iItem = (int)SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0);
      item.pszText = (LPSTR)name;
      SendMessageA(list_, LVM_INSERTITEM, 0, (LPARAM)&item);
    }
    drive_ = TreeItem("D:\\", TVI_ROOT);
    srcItem_ = TreeItem("D:\\src", drive_);
    TreeItem("D:\\src\\dir", srcItem_);
    destItem_ = TreeItem("D:\\dest", drive_);
    // Only the drive is expanded: src and dest get rectangles for TreeLabel, while dir stays
    // hidden under the collapsed src.
    SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, (LPARAM)drive_);
    ZkPumpMessages();
  }
  void TearDown() override {
    DestroyWindow(parent_);
    ZkPumpMessages();
    ZkClearAnswers();
    unsetenv("XDG_DATA_HOME");
    unsetenv("ZELK_WINDIR");
  }

  // Also records the full path under the new handle, since the tree itself keeps just the last
  // part as its text.
  HTREEITEM TreeItem(const std::string& path, HTREEITEM parent) {
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    // "D:\" is kept whole, because cutting after its last backslash would leave nothing; "D:\src"
    // becomes "src".
    std::string text = path.size() == 3 ? path : path.substr(path.rfind('\\') + 1);
    insert.item.pszText = (LPSTR)text.c_str();
    HTREEITEM item = (HTREEITEM)SendMessageA(tree_, TVM_INSERTITEM, 0, (LPARAM)&insert);
    paths_[item] = path;
    return item;
  }
  // The context must point to a map of the type of paths_. An item that is not in it gives an
  // empty string.
  static std::string PathOf(void* context, HTREEITEM item) {
    auto* paths = (std::map<HTREEITEM, std::string>*)context;
    auto found = paths->find(item);
    return found == paths->end() ? std::string() : found->second;
  }

  // The middle of a list item's label, in the list's client coordinates.
  POINT ListLabel(int item) const {
    RECT r = {};
    // The message reads from left which part of the item is wanted, then overwrites the whole
    // rectangle.
    r.left = LVIR_LABEL;
    SendMessageA(list_, LVM_GETITEMRECT, (WPARAM)item, (LPARAM)&r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The middle of a tree item's text, in the tree's client coordinates.
  POINT TreeLabel(HTREEITEM item) const {
    RECT r = {};
    memcpy(&r, &item, sizeof item);  // the item goes in, its rectangle comes out
    SendMessageA(tree_, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // True for files and folders alike; the path is relative to root_ and uses forward slashes.
  bool Exists(const std::string& relative) const {
    struct stat st;
    return stat((root_ + "/" + relative).c_str(), &st) == 0;
  }

  TempFolder folder_, windows_, data_;
  std::string root_;
  HWND parent_ = 0, list_ = 0, tree_ = 0;
  HTREEITEM drive_ = nullptr, srcItem_ = nullptr, destItem_ = nullptr;
  std::map<HTREEITEM, std::string> paths_;
};

}  // namespace viewstest

#endif
