// The folder tree on temporary folders mapped as drives: its items and lazy
// children, the upper-casing setter, resynchronisation after changes made
// outside (real inotify, bounded waits), the device-change window and the
// drive broadcasts, renaming and deleting from the tree, and the path
// watcher's reports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "FolderTree.h"
#include "PathWatcher.h"
#include "TestFiles.h"
#include "platform/testhooks.h"
#include "platform/windevice.h"
#include "platform/winlibrary.h"
#include "platform/winprofile.h"
#include "platform/windrive.h"
#include "platform/winvolume.h"

namespace {

using namespace folderscout;

struct Choice {
  std::string path, diskPath;
  bool forced;
};

class RecordingOwner : public FolderTreeOwner {
 public:
  void OnTreeFolderSelected(const std::string& path, const std::string& diskPath, bool forced) override {
    choices.push_back({path, diskPath, forced});
  }
  std::vector<Choice> choices;
};

// Pumps until the condition holds, at most fifteen seconds.
template <typename Condition>
bool PumpUntil(Condition condition) {
  // Bounded by the clock, not by rounds: on a loaded machine the watcher
  // threads are late and each round's sleep runs long.
  const DWORD start = GetTickCount();
  do {
    ZkPumpMessages();
    if (condition()) return true;
    Sleep(20);
  } while (GetTickCount() - start < 15000);
  return condition();
}

// Pumps for a while to let late messages in.
void PumpFor(DWORD ms) {
  for (DWORD waited = 0; waited < ms; waited += 20) {
    ZkPumpMessages();
    Sleep(20);
  }
}

class FolderTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkSetDrivePollInterval(0);
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", (data_ / "share").c_str(), 1);
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(folder_.Path().c_str(), real));
    root_ = real;
    for (const char* f : {"d", "d/b", "d/a", "d/a/inner", "d/c", "d/x", "d/x/deep", "e"}) Mkdir(f);
    WriteFile(root_ + "/d/file.txt", "not a folder");
    Table("D=" + root_ + "/d\n");
    ZkPollDriveMounts();  // the first poll only takes note
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "FolderTreeTestParent";
      RegisterClassA(&wc);
      registered = true;
    }
    ASSERT_TRUE(parent_.CreateEx(0, "FolderTreeTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 400, 0, 0));
    module_ = LoadLibraryA(FOLDERSCOUT_MODULE);
    BeforeTree();
    tree_ = new CFolderTreeCtrl(&owner_, nullptr, module_, Shell());
    ASSERT_TRUE(tree_->CreateTree(&parent_, RECT{0, 0, 300, 400}));
  }
  void TearDown() override {
    delete tree_;
    parent_.DestroyWindow();
    ZkPumpMessages();
    if (module_) FreeLibrary(module_);
    ZkClearAnswers();
    ZkUseVirtualClock(FALSE);
    ZkSetMountInfoPath(nullptr);
    unsetenv("XDG_DATA_HOME");
    unsetenv("ZELK_WINDIR");
  }

  virtual void BeforeTree() {}
  virtual FolderShellInfo* Shell() { return nullptr; }

  void Mkdir(const std::string& relative) { mkdir((root_ + "/" + relative).c_str(), 0755); }
  void Table(const std::string& lines) {
    windows_.Write("zelk.ini", "[ChangeNotifications]\nSubtreeWatches=32\n[Drives]\n" + lines);
  }
  HTREEITEM Item(const char* path) const { return tree_->ItemOfPath(path); }
  std::vector<std::string> Children(HTREEITEM parent) const {
    std::vector<std::string> texts;
    for (HTREEITEM i = parent ? tree_->GetChildItem(parent) : tree_->GetRootItem(); i;
         i = tree_->GetNextSiblingItem(i))
      texts.push_back(tree_->GetItemText(i));
    return texts;
  }
  // Selects the drive and waits until its watcher has begun (it tells the
  // tree, which reads the selected drive again).
  void WatchDriveD() {
    ASSERT_TRUE(tree_->SelectTreePath("D:\\"));
    ASSERT_TRUE(PumpUntil([&] { return owner_.choices.size() >= 2; }));
  }

  TempFolder folder_, windows_, data_;
  std::string root_;
  CWnd parent_;
  HMODULE module_ = 0;
  RecordingOwner owner_;
  CFolderTreeCtrl* tree_ = nullptr;
};

TEST_F(FolderTreeTest, DrivesFirstAndFoldersReadWhenExpanded) {
  EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"C:\\", "D:\\"}));
  EXPECT_EQ(tree_->DriveList(), (std::vector<std::string>{"C:\\", "D:\\"}));
  HTREEITEM d = Item("D:\\");
  ASSERT_TRUE(d);
  EXPECT_TRUE(tree_->ItemHasChildren(d));
  EXPECT_EQ(tree_->GetChildItem(d), HTREEITEM(nullptr));  // nothing read yet
  ASSERT_TRUE(tree_->Expand(d, TVE_EXPAND));
  EXPECT_EQ(Children(d), (std::vector<std::string>{"a", "b", "c", "x"}));  // sorted, no files
  EXPECT_TRUE(tree_->ItemHasChildren(Item("D:\\A")));
  EXPECT_FALSE(tree_->ItemHasChildren(Item("D:\\B")));
  EXPECT_EQ(tree_->GetChildItem(Item("D:\\A")), HTREEITEM(nullptr));
  EXPECT_EQ(tree_->DiskPathOfItem(Item("D:\\X")), "D:\\x");
  // Expanding again inserts nothing twice.
  tree_->Expand(d, TVE_COLLAPSE);
  tree_->Expand(d, TVE_EXPAND);
  EXPECT_EQ(Children(d).size(), 4u);
  EXPECT_EQ(ImageList_GetImageCount(tree_->GetImageList(TVSIL_NORMAL)), 2);
  EXPECT_FALSE(tree_->InsertFolderItem("a", "d:\\"));  // known already
  EXPECT_FALSE(tree_->InsertFolderItem("a", "Q:\\"));  // no such parent
}

TEST_F(FolderTreeTest, TheSetterUpperCasesAndInsertsTheAncestors) {
  const struct {
    const char* given;
    bool found;
    const char* path;
    const char* diskPath;
  } cases[] = {
      {"d:\\x\\deep\\", true, "D:\\X\\DEEP", "D:\\x\\deep"},
      {"D:\\X", true, "D:\\X", "D:\\x"},
      {"d:\\", true, "D:\\", "D:\\"},
      {"d:\\a\\inner", true, "D:\\A\\INNER", "D:\\a\\inner"},
      {"d:\\x\\missing", false, nullptr, nullptr},
      {"q:\\x", false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    owner_.choices.clear();
    EXPECT_EQ(tree_->SelectTreePath(c.given), c.found);
    if (!c.found) {
      EXPECT_TRUE(owner_.choices.empty());
      continue;
    }
    HTREEITEM selected = tree_->GetSelectedItem();
    EXPECT_EQ(tree_->PathOfItem(selected), c.path);
    ASSERT_EQ(owner_.choices.size(), 1u);
    EXPECT_EQ(owner_.choices[0].path, c.path);
    EXPECT_EQ(owner_.choices[0].diskPath, c.diskPath);
    EXPECT_FALSE(owner_.choices[0].forced);
    for (HTREEITEM up = tree_->GetParentItem(selected); up; up = tree_->GetParentItem(up))
      EXPECT_TRUE(tree_->GetItemState(up, TVIS_EXPANDED) & TVIS_EXPANDED);
  }
}

TEST_F(FolderTreeTest, FolderChangesOutsideReachTheTree) {
  WatchDriveD();
  tree_->SelectTreePath("D:\\A\\INNER");
  HTREEITEM a = Item("D:\\A");
  ASSERT_TRUE(a);
  Mkdir("d/new");
  EXPECT_TRUE(PumpUntil([&] { return Item("D:\\NEW") != nullptr; }));
  // The only sub-folder of a goes: a collapses and loses its button; the
  // selection moves up to a.
  ASSERT_EQ(rmdir((root_ + "/d/a/inner").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Item("D:\\A\\INNER") == nullptr; }));
  EXPECT_FALSE(tree_->ItemHasChildren(a));
  EXPECT_FALSE(tree_->GetItemState(a, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(tree_->GetSelectedItem(), a);
  EXPECT_EQ(owner_.choices.back().path, "D:\\A");
  // F5 reads the drives at once.
  tree_->SetFocus();
  ASSERT_EQ(rmdir((root_ + "/d/new").c_str()), 0);
  ZkInjectKey(VK_F5, TRUE);
  ZkInjectKey(VK_F5, FALSE);
  ZkPumpMessages();
  EXPECT_EQ(Item("D:\\NEW"), HTREEITEM(nullptr));
}

TEST_F(FolderTreeTest, ADeletedCurrentFolderLeavesItsDeepestExistingAncestor) {
  WatchDriveD();
  ASSERT_TRUE(tree_->SelectTreePath("d:\\x\\deep"));
  ASSERT_EQ(rmdir((root_ + "/d/x/deep").c_str()), 0);
  ASSERT_EQ(rmdir((root_ + "/d/x").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Item("D:\\X") == nullptr; }));
  EXPECT_EQ(tree_->PathOfItem(tree_->GetSelectedItem()), "D:\\");
  EXPECT_EQ(owner_.choices.back().path, "D:\\");
  EXPECT_EQ(Item("D:\\X\\DEEP"), HTREEITEM(nullptr));
}

TEST_F(FolderTreeTest, TheDeviceChangeWindow) {
  HWND notify = tree_->NotifyWindow();
  ASSERT_TRUE(notify);
  char text[32] = {};
  GetClassNameA(notify, text, sizeof text);
  EXPECT_STREQ(text, "Notif_WINDOW");
  GetWindowTextA(notify, text, sizeof text);
  EXPECT_STREQ(text, "NOTIFWND");
  EXPECT_EQ(DWORD(GetWindowLongA(notify, GWL_STYLE)) & ~WS_VISIBLE, 0x80880000u);
  EXPECT_FALSE(IsWindowVisible(notify));
  EXPECT_EQ(GetParent(notify), HWND(0));
  RECT r;
  GetWindowRect(notify, &r);
  EXPECT_EQ(r.right - r.left, 100);
  EXPECT_EQ(r.bottom - r.top, 40);
  // It never refuses the removal of a device.
  DEV_BROADCAST_VOLUME volume = {sizeof volume, DBT_DEVTYP_VOLUME, 0, 1u << 3, 0};
  for (WPARAM event : {DBT_DEVICEQUERYREMOVE, DBT_DEVICEARRIVAL, WPARAM(0x0007)})
    EXPECT_NE(SendMessageA(notify, WM_DEVICECHANGE, event, LPARAM(&volume)), LRESULT(BROADCAST_QUERY_DENY));
}

TEST_F(FolderTreeTest, DriveBroadcastsAddAndRemoveItems) {
  // A drive that arrives gets an item; one that leaves loses it.
  Table("D=" + root_ + "/d\nE=" + root_ + "/e\n");
  ASSERT_TRUE(ZkPollDriveMounts());
  EXPECT_TRUE(PumpUntil([&] { return Item("E:\\") != nullptr; }));
  EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"C:\\", "D:\\", "E:\\"}));
  EXPECT_EQ(tree_->DriveList().back(), "E:\\");
  ASSERT_EQ(rmdir((root_ + "/e").c_str()), 0);
  ASSERT_TRUE(ZkPollDriveMounts());
  EXPECT_TRUE(PumpUntil([&] { return Item("E:\\") == nullptr; }));
  EXPECT_EQ(tree_->DriveList(), (std::vector<std::string>{"C:\\", "D:\\"}));

  // An arrival of a drive with an item keeps the one item; a removal of a
  // drive still there empties it, keeps it and reads the selection again.
  tree_->SelectTreePath("D:\\X");
  owner_.choices.clear();
  ZkBroadcastDeviceChange(DBT_DEVICEARRIVAL, 1u << 3);
  PumpFor(100);
  EXPECT_EQ(Children(nullptr).size(), 2u);
  ZkBroadcastDeviceChange(DBT_DEVICEREMOVECOMPLETE, 1u << 3);
  EXPECT_TRUE(PumpUntil([&] { return Item("D:\\X") == nullptr; }));
  HTREEITEM d = Item("D:\\");
  ASSERT_TRUE(d);
  EXPECT_TRUE(tree_->ItemHasChildren(d));
  EXPECT_EQ(tree_->GetChildItem(d), HTREEITEM(nullptr));
  ASSERT_FALSE(owner_.choices.empty());
  EXPECT_TRUE(owner_.choices.back().forced);
  EXPECT_EQ(owner_.choices.back().path, "D:\\");
}

TEST_F(FolderTreeTest, RenamingAFolderRenamesItOnDisk) {
  EXPECT_EQ(tree_->EditLabel(Item("D:\\")), HWND(0));  // drives keep their names
  ASSERT_TRUE(tree_->SelectTreePath("D:\\B"));
  HWND editor = tree_->EditLabel(Item("D:\\B"));
  ASSERT_TRUE(editor);
  SetWindowTextA(editor, "Renamed");
  tree_->EndEditLabelNow(FALSE);
  ZkPumpMessages();
  struct stat st;
  EXPECT_EQ(stat((root_ + "/d/Renamed").c_str(), &st), 0);
  EXPECT_NE(stat((root_ + "/d/b").c_str(), &st), 0);
  EXPECT_EQ(Item("D:\\B"), HTREEITEM(nullptr));
  EXPECT_EQ(tree_->PathOfItem(tree_->GetSelectedItem()), "D:\\RENAMED");
  EXPECT_EQ(tree_->GetItemText(tree_->GetSelectedItem()), "Renamed");
  // Esc renames nothing.
  editor = tree_->EditLabel(Item("D:\\C"));
  ASSERT_TRUE(editor);
  SetWindowTextA(editor, "other");
  tree_->EndEditLabelNow(TRUE);
  EXPECT_EQ(stat((root_ + "/d/c").c_str(), &st), 0);
  EXPECT_TRUE(Item("D:\\C"));
}

TEST_F(FolderTreeTest, DeleteSendsTheSelectedFolderToTheTrashButNeverADrive) {
  tree_->SetFocus();
  ASSERT_TRUE(tree_->SelectTreePath("D:\\"));
  ZkInjectKey(VK_DELETE, TRUE);
  ZkInjectKey(VK_DELETE, FALSE);
  ZkPumpMessages();
  EXPECT_TRUE(Item("D:\\"));
  ASSERT_TRUE(tree_->SelectTreePath("D:\\C"));
  ZkQueueBoxAnswer(IDYES);
  ZkInjectKey(VK_DELETE, TRUE);
  ZkInjectKey(VK_DELETE, FALSE);
  ZkPumpMessages();
  struct stat st;
  EXPECT_NE(stat((root_ + "/d/c").c_str(), &st), 0);
  EXPECT_EQ(stat((data_ / "share/Trash/info/c.trashinfo").c_str(), &st), 0);
  EXPECT_EQ(Item("D:\\C"), HTREEITEM(nullptr));
}

// ---- what the shell says: icons and names ----

// A shell that names every folder's type "File Folder", gives each drive
// the display name "Disc N" (N counting its questions) and a new icon for
// every question.
class CountingShell : public FolderShellInfo {
 public:
  std::string DisplayName(const std::string& path) override {
    return path.size() == 3 ? "Disc " + std::to_string(++driveNames) : std::string();
  }
  std::string TypeName(const std::string&) override { return "File Folder"; }
  HICON SmallIcon(const std::string&, bool) override {
    static const BYTE kMask[32] = {}, kImage[32] = {};
    ++icons;
    return CreateIcon(0, 16, 16, 1, 1, kMask, kImage);
  }
  int driveNames = 0, icons = 0;
};

class FolderTreeShellTest : public FolderTreeTest {
 protected:
  // D: is a CD-ROM drive.
  void BeforeTree() override {
    windows_.Write("mountinfo", "20 1 8:1 / / rw - ext4 /dev/zkdisk1 rw\n"
                                "23 20 11:0 / " + root_ + "/d ro - iso9660 /dev/zkcd0 ro\n");
    ZkSetMountInfoPath((windows_ / "mountinfo").c_str());
  }
  FolderShellInfo* Shell() override { return &shell_; }
  int Images() const { return ImageList_GetImageCount(tree_->GetImageList(TVSIL_NORMAL)); }
  int Image(HTREEITEM item) const {
    int image = -1, selected = -1;
    tree_->GetItemImage(item, image, selected);
    EXPECT_EQ(image, selected);
    return image;
  }
  CountingShell shell_;
};

TEST_F(FolderTreeShellTest, FolderTypesShareTheirIconsAndDrivesHaveTheirOwn) {
  EXPECT_EQ(GetDriveTypeA("D:\\"), UINT(DRIVE_CDROM));
  EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"Disc 1", "Disc 2"}));
  EXPECT_EQ(Images(), 4);  // the two folder icons, then one per drive
  EXPECT_EQ(Image(Item("C:\\")), 2);
  EXPECT_EQ(Image(Item("D:\\")), 3);
  tree_->Expand(Item("D:\\"), TVE_EXPAND);
  EXPECT_EQ(Images(), 6);  // one closed and one open image for the one type
  EXPECT_EQ(Image(Item("D:\\A")), 4);
  EXPECT_EQ(Image(Item("D:\\X")), 4);
  ASSERT_TRUE(tree_->SelectTreePath("D:\\A"));
  EXPECT_EQ(Image(Item("D:\\A")), 5);
  ASSERT_TRUE(tree_->SelectTreePath("D:\\B"));
  EXPECT_EQ(Image(Item("D:\\A")), 4);
  EXPECT_EQ(Image(Item("D:\\B")), 5);
}

TEST_F(FolderTreeShellTest, ACdDriveShowsItsNewDiscHalfASecondAfterItsEvent) {
  ZkUseVirtualClock(TRUE);
  tree_->SelectTreePath("D:\\X");
  // The disc taken out: the folder stays, so the drive is kept, emptied.
  ZkBroadcastDeviceChange(DBT_DEVICEREMOVECOMPLETE, 1u << 3);
  ZkPumpMessages();
  HTREEITEM d = Item("D:\\");
  ASSERT_TRUE(d);
  EXPECT_EQ(Item("D:\\X"), HTREEITEM(nullptr));
  const int images = Images();
  ZkAdvanceClock(kCdRefreshDelay - 1);
  EXPECT_EQ(tree_->GetItemText(d), "Disc 2");
  EXPECT_EQ(Images(), images);
  ZkAdvanceClock(1);
  EXPECT_EQ(tree_->GetItemText(d), "Disc 3");
  EXPECT_EQ(Images(), images + 1);
  EXPECT_EQ(Image(d), images);
}

// ---- the drive watcher on its own ----

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Posted& o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};
std::vector<Posted> g_posted;
LRESULT CALLBACK RecordPosts(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_DRIVECHANGED || message == UM_DRIVECONTENT || message == UM_DRIVEWATCHED)
    g_posted.push_back({message, wParam, lParam});
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(FolderTreeTest, TheDriveWatcherNeverWatchesAAndTellsOfDrivesItDrops) {
  Table("A=" + root_ + "/e\nD=" + root_ + "/d\n");
  EXPECT_FALSE(IsWatchableDrive("A:\\"));  // a fixed folder, but A: all the same
  EXPECT_TRUE(IsWatchableDrive("D:\\"));
  EXPECT_FALSE(IsWatchableDrive("Q:\\"));  // no folder behind the letter
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RecordPosts;
  wc.lpszClassName = "FolderTreeTestTarget";
  RegisterClassA(&wc);
  HWND target = CreateWindowExA(0, "FolderTreeTestTarget", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  g_posted.clear();
  std::vector<std::string> drives = {"A:\\", "D:\\"};
  std::mutex lock;
  {
    DriveWatcher watcher;
    ASSERT_TRUE(watcher.Start(target, [&](std::vector<std::string>* list) {
      std::lock_guard<std::mutex> hold(lock);
      *list = drives;
      return true;
    }));
    ASSERT_TRUE(PumpUntil([] { return !g_posted.empty(); }));
    EXPECT_EQ(g_posted[0], (Posted{UM_DRIVEWATCHED, 'D', 0}));
    Mkdir("d/made");
    ASSERT_TRUE(PumpUntil([] { return g_posted.size() >= 2; }));
    EXPECT_EQ(g_posted[1], (Posted{UM_DRIVECONTENT, 'D', 0}));
    // A rescan renews the watch; what changed while the old one closed and
    // the new one began is read by one more report, even with no change.
    PumpFor(300);
    const size_t before = g_posted.size();
    watcher.Rescan();
    ASSERT_TRUE(PumpUntil([&] { return g_posted.size() > before; }));
    EXPECT_EQ(g_posted[before], (Posted{UM_DRIVECONTENT, 'D', 0}));
    {
      std::lock_guard<std::mutex> hold(lock);
      drives.clear();
    }
    watcher.Rescan();
    ASSERT_TRUE(PumpUntil([] { return g_posted.back().message == UM_DRIVECHANGED; }));
    EXPECT_EQ(g_posted.back(), (Posted{UM_DRIVECHANGED, kDriveUnwatchable, 3}));
  }
  for (const Posted& p : g_posted) EXPECT_NE(p.wParam, WPARAM('A'));
  DestroyWindow(target);
}

// ---- the path watcher ----

int g_checks = 0;
LRESULT CALLBACK CountChecks(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_CHECKFOLDER) ++g_checks;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(FolderTreeTest, ThePathWatcherReportsABurstOnceAndStops) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CountChecks;
  wc.lpszClassName = "FolderTreeTestPathBox";
  RegisterClassA(&wc);
  HWND box = CreateWindowExA(0, "FolderTreeTestPathBox", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  g_checks = 0;
  {
    PathWatcher watcher;
    ASSERT_TRUE(watcher.Start(box, "D:\\x"));
    ASSERT_TRUE(watcher.Watching()) << GetLastError();
    for (const char* f : {"d/x/one", "d/x/two", "d/x/deep/three"}) Mkdir(f);
    EXPECT_TRUE(PumpUntil([] { return g_checks > 0; }));
    watcher.Acknowledge();
    PumpFor(600);
    EXPECT_EQ(g_checks, 1);
    // Its folder deleted, it reports so (the box then moves up).
    for (const char* f : {"d/x/one", "d/x/two", "d/x/deep/three", "d/x/deep", "d/x"})
      rmdir((root_ + "/" + f).c_str());
    EXPECT_TRUE(PumpUntil([] { return g_checks > 1; }));
    DWORD before = GetTickCount();
    watcher.Stop();
    EXPECT_LT(GetTickCount() - before, 1000u);
    EXPECT_FALSE(watcher.Running());
  }
  {
    PathWatcher watcher;  // a letter without a drive: nothing to watch
    ASSERT_TRUE(watcher.Start(box, "Q:\\"));
    EXPECT_FALSE(watcher.Watching());
    EXPECT_TRUE(PumpUntil([&] { return !watcher.Running(); }));
  }
  DestroyWindow(box);
}

}  // namespace
