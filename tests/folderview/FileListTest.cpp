// The file list on real temporary folders, headless: reading, columns,
// merging, sorting, details and images, label editing and the worker.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FileList.h"
#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

using namespace folderscout;

namespace {

// Drains the queue, sleeps 2 ms and repeats until the deadline. The test comes at the end, so even
// PumpFor(0) drains the queue once.
void PumpFor(int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
}

// Pumps until done() holds or the time is up; answers done().
template <typename Done>
bool PumpUntil(Done done, int milliseconds = 3000) {
  // The wait goes in slices of 5 ms, so done() is asked again soon after each batch of messages
  // and a quick result costs no full timeout.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done() && std::chrono::steady_clock::now() < end) PumpFor(5);
  // Asked once more after the loop, so a condition met during the last slice still counts. done()
  // therefore runs several times and must be repeatable.
  return done();
}

class Parent : public CWnd {};

// A container that orders an added column by reversed names and tags
// every file.
class TaggingHost : public FileListHost {
 public:
  // For column "Tag" and a path ending in "/b.txt" this gives "Tag:b.txt". Without a slash rfind
  // gives npos, npos + 1 wraps to 0, and the whole path is kept.
  std::string TextForColumn(const std::string& column, const std::string& path) override {
    return column + ":" + path.substr(path.rfind('/') + 1);
  }
  // The operands are swapped, which turns ascending into descending: for "a.txt" against "c.txt"
  // the result is positive, so c.txt goes first.
  int CompareForColumn(const std::string&, const std::string& first, const std::string& second) override {
    return second.compare(first);
  }
};

// Gives each test a visible parent window and an empty temporary folder. The list itself comes
// from Make, so a test can write its files first and choose the host and the columns.
class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window class stays registered for the whole process while SetUp runs for every test, and
    // registering the same name again would fail.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "ZkFileListTestParent";
      RegisterClassA(&wc);
      registered = true;
    }
    ASSERT_TRUE(parent_.CreateEx(0, "ZkFileListTestParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, 0, 0));
    SetActiveWindow(parent_.m_hWnd);
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/zkfilelistXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    // The trailing slash is relied on everywhere: tests append bare file names to folder_.
    folder_ = std::string(dir) + "/";
  }
  void TearDown() override {
    // The list goes before its parent window, and the folder goes last, when the list that reads
    // it no longer exists and the leftover messages have been pumped.
    list_.reset();
    parent_.DestroyWindow();
    ZkResetInput();
    ZkPumpMessages();
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  // Assigning list_ destroys the list of an earlier call, so a reference returned before is dead
  // after the next Make.
  FileList& Make(FileListHost* host = nullptr, int extraColumns = 0) {
    list_ = std::make_unique<FileList>(host);
    RECT r = {0, 0, 480, 280};
    EXPECT_TRUE(list_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, r, &parent_, 107, TRUE, 32));
    const char* names[] = {"Name", "Size", "Type", "Date", "Tag", "More"};
    // Columns 0 to 3 are always there; extraColumns adds "Tag" at index 4 and then "More" at 5.
    // The array has six names, so 2 is the largest value allowed.
    for (int i = 0; i < 4 + extraColumns; ++i) list_->InsertColumn(i, names[i], LVCFMT_LEFT, 80);
    return *list_;
  }
  // An existing file is truncated and replaced, and 0 bytes makes an empty file. The stream is a
  // temporary that closes at the end of the statement, so the content is written out before the
  // call returns.
  void Write(const std::string& name, size_t bytes = 1) {
    std::ofstream(folder_ + name) << std::string(bytes, 'x');
  }
  // Returns the texts in row order, which lets one comparison check both the content and the
  // sorting.
  std::vector<std::string> Names(int column = 0) {
    std::vector<std::string> names;
    for (int i = 0; i < list_->GetItemCount(); ++i) names.push_back(list_->GetItemText(i, column));
    return names;
  }
  // Gives the first row whose name matches exactly, or -1. The index holds only until the rows
  // change, so tests look it up again after a rename, sort or merge.
  int Find(const std::string& text) {
    for (int i = 0; i < list_->GetItemCount(); ++i)
      if (list_->GetItemText(i, 0) == text) return i;
    return -1;
  }
  // I_IMAGECALLBACK as the answer means that the row's details have not been filled in yet; other
  // tests wait on that value.
  int Image(int item) {
    LVITEMA lv = {};
    lv.mask = LVIF_IMAGE;
    lv.iItem = item;
    list_->GetItem(&lv);
    return lv.iImage;
  }
  // Fills every row on the calling thread, so a test can check images and type texts at once
  // without waiting for the worker.
  void DetailsForAll() {
    for (int i = 0; i < list_->GetItemCount(); ++i) list_->FillItemDetails(i, false);
  }
  Parent parent_;
  std::unique_ptr<FileList> list_;
  // Ends in a slash; TearDown removes it with all its content.
  std::string folder_;
};

// By name alone "a" would come before "Beta", so finding Beta in row 1 shows that folders are kept
// ahead of files. The four rows are the parent entry, one folder and two files.
TEST_F(FileListTest, TheParentEntryComesFirstUnderEveryKeyAndCannotBeRenamed) {
  mkdir((folder_ + "Beta").c_str(), 0755);
  Write("a", 3000);
  Write("z.aaa", 10);
  FileList& list = Make();
  ASSERT_TRUE(list.SetFolder(folder_, "*.*"));
  for (LPARAM key : {kSortByName, kSortBySize, kSortByType, kSortByDate}) {
    list.SortList(key);
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(0, 0), "[..]") << key;
    EXPECT_EQ(list.GetItemText(1, 0), "Beta") << key;
  }
  EXPECT_EQ(list.GetItemText(0, kSizeSubItem), " ");
  EXPECT_EQ(Image(0), 0);
  // The parent entry refuses a label edit: no handle is returned and no edit control is left
  // behind.
  EXPECT_EQ(list.EditLabel(0), (HWND)0);
  EXPECT_EQ(list.GetEditControl(), (HWND)0);

  // This second Make destroys the first list, so the reference above must not be used from here
  // on. The root has no parent folder, hence no "[..]" row.
  FileList& root = Make();
  root.SetFolder("/", "*.*");
  EXPECT_GT(root.GetItemCount(), 0);
  EXPECT_EQ(Find("[..]"), -1);
}

TEST_F(FileListTest, SizesInKilobytesAndBeyondFourGigabytesInFull) {
  Write("k1023", 1023);
  Write("k0", 0);
  Write("k2048", 2048);
  // 5 GiB and 5 bytes, sparse.
  ASSERT_EQ(std::system(("truncate -s 5368709125 '" + folder_ + "sparse'").c_str()), 0);
  FileList& list = Make();
  list.SetFolder(folder_, "");
  EXPECT_EQ(list.GetItemText(Find("k1023"), 1), "1 KB");
  // An empty file still shows 1 KB, as does one of 1023 bytes: the column does not go below 1.
  EXPECT_EQ(list.GetItemText(Find("k0"), 1), "1 KB");
  EXPECT_EQ(list.GetItemText(Find("k2048"), 1), "2 KB");
  // 5368709125 / 1024 is 5242880 with 5 bytes over, and those are not rounded up. A size cut to 32
  // bits would be 1073741829 bytes and show 1048576 KB.
  EXPECT_EQ(list.GetItemText(Find("sparse"), 1), "5242880 KB");
  list.SortList(kSortBySize);
  EXPECT_EQ(Names(), (std::vector<std::string>{"[..]", "k0", "k1023", "k2048", "sparse"}));
}

TEST_F(FileListTest, TheDateColumnIsLocalTime) {
  Write("dated");
  struct timeval times[2] = {{1782907200, 0}, {1782907200, 0}};  // 2026-07-01 12:00:00 UTC
  ASSERT_EQ(utimes((folder_ + "dated").c_str(), times), 0);
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  // POSIX zone strings count west as positive, so CET-1 is UTC+1. Summer time runs from the last
  // Sunday in March to the last in October, so 12:00 UTC in July is 14:00 here.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  FileList& list = Make();
  list.SetFolder(folder_, "*.*");
  // The text is taken while the test's zone is in force; the old zone is then restored before the
  // check, so later tests do not inherit this one.
  std::string shown = list.GetItemText(Find("dated"), kDateSubItem);
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(shown, " 01/07/2026 14:00:00");
}

TEST_F(FileListTest, AFileMatchingTwoMasksIsListedTwiceInMaskOrder) {
  Write("a.txt");
  Write("b.txt");
  Write("a.doc");
  FileList& list = Make();
  list.SortList(0);  // no order: the listing's order stays
  list.SetFolder(folder_, "*.txt,a*");
  // "*.txt" yields a.txt and b.txt, then "a*" yields a.doc and a.txt again. Each mask adds its own
  // matches without removing duplicates, so three files give four rows and the parent entry.
  EXPECT_EQ(Names(), (std::vector<std::string>{"[..]", "a.txt", "b.txt", "a.doc", "a.txt"}));
}

TEST_F(FileListTest, TypesShareImagesProgramsHaveTheirOwn) {
  Write("one.txt");
  Write("two.txt");
  Write("p.exe");
  Write("q.exe");
  Write("q.xyz");
  Write("r.xyz");
  Write("s.zkunknown");
  FileList& list = Make();
  list.SetFolder(folder_, "*.*");
  DetailsForAll();
  int one = Image(Find("one.txt")), two = Image(Find("two.txt"));
  int p = Image(Find("p.exe")), q = Image(Find("q.exe"));
  // Indexes below 2 are not handed out to file types, so a type's or program's image is at least
  // 2.
  EXPECT_GE(one, 2);
  EXPECT_EQ(one, two);
  EXPECT_GE(p, 2);
  EXPECT_GE(q, 2);
  EXPECT_NE(p, q);
  EXPECT_NE(p, one);
  EXPECT_EQ(list.GetItemText(Find("q.xyz"), kTypeSubItem), "xyz File");
  EXPECT_EQ(list.GetItemText(Find("s.zkunknown"), kTypeSubItem), "zkunknown File");
  EXPECT_EQ(Image(Find("q.xyz")), Image(Find("s.zkunknown"))) << "unknown types share one image";
  // The column shows a text made from the extension, but the image is cached under one shared
  // name, so .xyz and .zkunknown use the same slot.
  EXPECT_EQ(list.TypeIcons().Find("Unknown type"), Image(Find("q.xyz")));
  EXPECT_EQ(list.TypeIcons().Find("Application"), -1) << "programs are not cached";
  EXPECT_EQ(list.NextImageIndex(), 6);  // from 2: text, two programs, unknown
  // Both image lists must grow together, because a row stores a single index that serves the small
  // and the large list alike.
  EXPECT_EQ(ImageList_GetImageCount(list.SmallImages()), 6);
  EXPECT_EQ(ImageList_GetImageCount(list.LargeImages()), 6);
}

TEST_F(FileListTest, AddedColumnsAskTheContainerAndSortByItsOrder) {
  Write("a.txt");
  Write("b.txt");
  Write("c.txt");
  TaggingHost host;
  FileList& list = Make(&host, 1);
  list.SetFolder(folder_, "*.*");
  DetailsForAll();
  EXPECT_EQ(list.GetItemText(Find("b.txt"), 4), "Tag:b.txt");
  EXPECT_EQ(FileList::SortKeyOfColumn(4), 217);
  list.SortList(FileList::SortKeyOfColumn(4));
  // The host's reversed comparison puts c.txt first, yet "[..]" stays on top: the parent entry's
  // place does not depend on the host.
  EXPECT_EQ(Names(), (std::vector<std::string>{"[..]", "c.txt", "b.txt", "a.txt"}));
}

TEST_F(FileListTest, EachColumnSortsAscendingFromAnyStartingOrder) {
  // Names, sizes, types and dates each give another order.
  struct File {
    const char* name;
    size_t size;
    time_t when;
  } files[] = {{"b.zip", 1, 100}, {"c.avi", 5000, 200}, {"a.doc", 3000, 300}};
  for (const File& f : files) {
    Write(f.name, f.size);
    struct timeval t[2] = {{f.when, 0}, {f.when, 0}};
    // The time is set after the file is written, since writing would replace it with the current
    // time.
    utimes((folder_ + f.name).c_str(), t);
  }
  FileList& list = Make();
  list.SetFolder(folder_, "*.*");
  struct Case {
    int column;
    std::vector<std::string> order;
  } cases[] = {
      {0, {"[..]", "a.doc", "b.zip", "c.avi"}},
      {1, {"[..]", "b.zip", "a.doc", "c.avi"}},
      {2, {"[..]", "c.avi", "a.doc", "b.zip"}},
      {3, {"[..]", "b.zip", "c.avi", "a.doc"}},
  };
  for (const Case& c : cases) {
    // All 16 pairs are tried, including a column after itself, which must stay ascending and not
    // flip to descending.
    for (int from : {0, 1, 2, 3}) {
      list.SortList(FileList::SortKeyOfColumn(from));
      list.SortList(FileList::SortKeyOfColumn(c.column));
      EXPECT_EQ(Names(), c.order) << "column " << c.column << " after " << from;
    }
  }
}

TEST_F(FileListTest, ALabelEditRenamesOnDiskAndEscRenamesNothing) {
  Write("old.txt");
  FileList& list = Make();
  list.SetFolder(folder_, "*.*");
  list.SetFocus();
  HWND edit = list.EditLabel(Find("old.txt"));
  ASSERT_NE(edit, (HWND)0);
  SetWindowTextA(edit, "new.txt");
  ZkInjectKey(VK_RETURN, TRUE);
  ZkInjectKey(VK_RETURN, FALSE);
  // The injected keys take effect only when messages are dispatched, so the disk is checked after
  // pumping.
  PumpFor(20);
  EXPECT_EQ(access((folder_ + "new.txt").c_str(), F_OK), 0);
  EXPECT_NE(access((folder_ + "old.txt").c_str(), F_OK), 0);
  EXPECT_NE(Find("new.txt"), -1);

  // The row is looked up under its new name, because a rename may also move it in the sort order.
  edit = list.EditLabel(Find("new.txt"));
  ASSERT_NE(edit, (HWND)0);
  SetWindowTextA(edit, "dropped.txt");
  ZkInjectKey(VK_ESCAPE, TRUE);
  ZkInjectKey(VK_ESCAPE, FALSE);
  PumpFor(20);
  EXPECT_EQ(access((folder_ + "new.txt").c_str(), F_OK), 0);
  EXPECT_NE(access((folder_ + "dropped.txt").c_str(), F_OK), 0);
  EXPECT_NE(Find("new.txt"), -1);

  // A name that leaves the folder renames nothing.
  mkdir((folder_ + "sub").c_str(), 0755);
  edit = list.EditLabel(Find("new.txt"));
  ASSERT_NE(edit, (HWND)0);
  // The folder sub exists by now, so the move would succeed on disk. That the file stays shows
  // that the list itself turned the name down, not a missing folder.
  SetWindowTextA(edit, "sub/moved.txt");
  ZkInjectKey(VK_RETURN, TRUE);
  ZkInjectKey(VK_RETURN, FALSE);
  PumpFor(20);
  EXPECT_EQ(access((folder_ + "new.txt").c_str(), F_OK), 0);
  EXPECT_NE(access((folder_ + "sub/moved.txt").c_str(), F_OK), 0);
  EXPECT_NE(Find("new.txt"), -1);
}

TEST_F(FileListTest, ANewFolderIsSelectedWithItsLabelInEdit) {
  Write("a.txt");
  FileList& list = Make();
  list.SetFolder(folder_, "*.*");
  mkdir((folder_ + "New Folder").c_str(), 0755);
  // Another row is selected beforehand, so the count of 1 further down proves that the old
  // selection was cleared and not just added to.
  list.SetItemState(Find("a.txt"), LVIS_SELECTED, LVIS_SELECTED);
  // Must come before Refresh: the folder was made after the listing was read, and it is this
  // Refresh that finds it as a new entry.
  list.ExpectNewFolder();
  list.Refresh();
  int item = Find("New Folder");
  ASSERT_NE(item, -1);
  EXPECT_EQ(list.GetItemState(item, LVIS_SELECTED), UINT(LVIS_SELECTED));
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  // EditLabel was not called here; the refresh itself has opened the editor on the new row.
  HWND edit = list.GetEditControl();
  ASSERT_NE(edit, (HWND)0);
  char text[64] = "";
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "New Folder");
  // Closes the editor without renaming, so that no edit is open when the list is destroyed.
  list.CancelEditLabel();
}

TEST_F(FileListTest, ChangesOnDiskAreMergedIn) {
  Write("stays.txt");
  Write("goes.txt");
  FileList& list = Make();
  list.SetFolder(folder_, "*.txt");
  ASSERT_NE(Find("goes.txt"), -1);
  Write("comes.txt");
  Write("other.doc");
  unlink((folder_ + "goes.txt").c_str());
  Write("stays.txt", 4096);
  EXPECT_TRUE(PumpUntil([&] { return Find("comes.txt") != -1 && Find("goes.txt") == -1; }))
      << "the watcher tells of changes made outside";
  // other.doc was written before goes.txt was removed, so by the time the removal shows, its
  // absence is due to the mask and not to a late report.
  EXPECT_EQ(Find("other.doc"), -1) << "outside the masks";
  // Waited for on its own, since the new size may arrive in a later merge than the added and
  // removed names. 4096 bytes show as 4 KB.
  EXPECT_TRUE(PumpUntil([&] { return list.GetItemText(Find("stays.txt"), kSizeSubItem) == "4 KB"; }));
  EXPECT_EQ(Names(), (std::vector<std::string>{"[..]", "comes.txt", "stays.txt"}));
}

TEST_F(FileListTest, TheWorkerFillsDetailsAndStopsWhileMessagesAreServed) {
  for (int i = 0; i < 300; ++i) Write("f" + std::to_string(i) + ".txt");
  FileList& list = Make();
  list.SetFolder(folder_, "*.*");
  // Row 0 is the parent entry, so row 1 is the first file. This is checked before any message is
  // pumped.
  EXPECT_EQ(Image(1), I_IMAGECALLBACK) << "a fill computes no details";
  EXPECT_TRUE(PumpUntil([&] {
    for (int i = 0; i < list.GetItemCount(); ++i)
      if (Image(i) == I_IMAGECALLBACK) return false;
    return true;
  }, 10000));

  // A new fill stops the walking worker at once; its requests still queued
  // are dropped, and the new worker walks the new folder.
  std::string second = folder_ + "second/";
  mkdir(second.c_str(), 0755);
  std::ofstream(second + "x.txt") << "x";
  // The next call names the folder already shown, so Reread goes first; the calls that switch to
  // another folder do without it.
  list.Reread();
  list.SetFolder(folder_, "*.*");
  PumpFor(10);
  auto started = std::chrono::steady_clock::now();
  list.SetFolder(second, "*.*");
  // Only the SetFolder call is timed. The bound catches a switch that waits for the old worker to
  // finish all its files.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_TRUE(PumpUntil([&] { return Image(1) != I_IMAGECALLBACK; }));
  // Destroying the list mid-walk ends its worker too.
  list.SetFolder(folder_, "*.*");
  PumpFor(10);
  // From here the list reference is dead. Pumping afterwards dispatches messages that may still be
  // queued, and the reset in TearDown finds an empty pointer and does nothing.
  list_.reset();
  PumpFor(20);
}

TEST_F(FileListTest, ImageListsAreCutBackBeyondThreeThousand) {
  for (int i = 0; i < 1600; ++i) Write("p" + std::to_string(i) + ".exe");
  FileList& list = Make();
  list.SetFolder(folder_, "*.*");
  DetailsForAll();
  // Every program takes an image of its own: 1600 of them starting at index 2 make 1602 the next
  // free index.
  EXPECT_EQ(list.NextImageIndex(), 1602);
  list.Reread();
  list.SetFolder(folder_, "*.*");  // 1600 + 1602 > 3000
  EXPECT_EQ(list.NextImageIndex(), 2);
  // Three images although the next index is 2: a slot at index 2 already exists, and the next fill
  // is given that index.
  EXPECT_EQ(ImageList_GetImageCount(list.SmallImages()), 3);
  EXPECT_EQ(ImageList_GetImageCount(list.LargeImages()), 3);
  EXPECT_EQ(list.TypeIcons().Size(), 0u);
  list.FillItemDetails(1, false);
  EXPECT_EQ(Image(1), 2);
}

TEST_F(FileListTest, ViewsAndTheLargeIconSize) {
  Write("a.txt");
  FileList& list = Make();
  list.SetFolder(folder_, "*.*");
  struct Case {
    // Report comes last on purpose: the invalid mode 7 below must leave the view at 1. LVS_ICON is
    // 0, so the styles are compared under the mask and not tested as bits.
    int mode;
    DWORD view, align;
  } cases[] = {{0, LVS_ICON, 0}, {3, LVS_LIST, LVS_ALIGNLEFT}, {2, LVS_SMALLICON, 0}, {1, LVS_REPORT, LVS_ALIGNLEFT}};
  for (const Case& c : cases) {
    list.SetView(c.mode);
    EXPECT_EQ(list.GetStyle() & LVS_TYPEMASK, c.view);
    EXPECT_EQ(list.GetStyle() & LVS_ALIGNLEFT, c.align);
  }
  list.SetView(7);
  EXPECT_EQ(list.View(), 1);
  // Fills the type cache, so that the size of 0 after the change of icon size shows it was emptied
  // and not merely unused.
  DetailsForAll();
  list.SetLargeIconSize(48);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list.LargeImages(), &cx, &cy);
  EXPECT_EQ(cx, 48);
  EXPECT_EQ(list.TypeIcons().Size(), 0u);
  Write("b.txt");
  EXPECT_TRUE(PumpUntil([&] { return Find("b.txt") != -1 && Image(Find("b.txt")) != I_IMAGECALLBACK; }))
      << "the folder is read again";
  // The new large list holds the type's new image at the small list's index.
  EXPECT_GE(Image(Find("b.txt")), 2);
  EXPECT_EQ(ImageList_GetImageCount(list.LargeImages()), ImageList_GetImageCount(list.SmallImages()));
  list.SetLargeIconSize(50);
  ImageList_GetIconSize(list.LargeImages(), &cx, &cy);
  // 50 is not taken as a size, and the earlier 48 stays.
  EXPECT_EQ(cx, 48);
}

TEST_F(FileListTest, OwnerDrawingShowsTheSelectionWhileUnfocused) {
  Write("a.txt");
  FileList& list = Make();
  list.SetFolder(folder_, "*.*");
  list.SetFocus();
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list.GetStyle() & LVS_OWNERDRAWFIXED, 0u);
  HWND edit = list.EditLabel(1);
  ASSERT_NE(edit, (HWND)0);
  EXPECT_EQ(list.GetStyle() & LVS_OWNERDRAWFIXED, 0u) << "its own label editor keeps the ordinary drawing";
  list.CancelEditLabel();
  // The focus returns to the list first, so that the next line tests leaving the list itself and
  // not its label editor.
  list.SetFocus();
  parent_.SetFocus();
  EXPECT_NE(list.GetStyle() & LVS_OWNERDRAWFIXED, 0u);
  // Paints at once, so the pixels read below come from the unfocused drawing.
  UpdateWindow(list.m_hWnd);
  // The selected row keeps a frame in the highlight colour around its name,
  // two pixels short of the row's bottom; the rest is the list's background.
  RECT row = {LVIR_BOUNDS, 0, 0, 0};
  ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
  POINT origin = {0, 0};
  ClientToScreen(list.m_hWnd, &origin);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // A COLORREF holds red in its lowest byte, while the pixels read have it in the third. RGB(0,
  // 120, 215) is 0xD77800 as a COLORREF and must become 0x0078D7.
  uint32_t expected = (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
  uint32_t pixel = 0;
  // A rectangle of one pixel in screen coordinates, on the row's left edge and 3 pixels below its
  // top, where the frame's side runs.
  RECT at = {origin.x + row.left, origin.y + row.top + 3, origin.x + row.left + 1, origin.y + row.top + 4};
  zk::ReadSurfacePixels(parent_.m_hWnd, at, &pixel, 1);
  EXPECT_EQ(pixel & 0xFFFFFF, expected);
  at = {origin.x + row.left + 2, origin.y + row.bottom - 1, origin.x + row.left + 3, origin.y + row.bottom};
  zk::ReadSurfacePixels(parent_.m_hWnd, at, &pixel, 1);
  EXPECT_NE(pixel & 0xFFFFFF, expected) << "the frame ends two pixels above the row's bottom";
  list.SetFocus();
  EXPECT_EQ(list.GetStyle() & LVS_OWNERDRAWFIXED, 0u);
}

TEST_F(FileListTest, DeleteSendsTheSelectionToTheTrashButNeverTheParent) {
  char data[] = "/tmp/zkfilelistdataXXXXXX";
  ASSERT_TRUE(mkdtemp(data));
  // Set before the delete, so the trash is made in a private folder and the user's own is left
  // alone.
  setenv("XDG_DATA_HOME", data, 1);
  Write("gone.txt");
  Write("kept.txt");
  FileList& list = Make();
  list.SetFolder(folder_, "*.*");
  list.SetFocus();
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);  // "[..]"
  list.SetItemState(Find("gone.txt"), LVIS_SELECTED, LVIS_SELECTED);
  ZkClearAnswers();
  // The answer is queued before the key, because the confirmation box opens while messages are
  // being pumped and nobody is there to click it.
  ZkQueueBoxAnswer(IDYES);
  ZkInjectKey(VK_DELETE, TRUE);
  ZkInjectKey(VK_DELETE, FALSE);
  PumpFor(30);
  ZkClearAnswers();
  const std::string trash = std::string(data) + "/Trash/";
  EXPECT_NE(access((folder_ + "gone.txt").c_str(), F_OK), 0);
  EXPECT_EQ(access((trash + "files/gone.txt").c_str(), F_OK), 0);
  // The freedesktop.org trash keeps a deleted file under files and its record under info; both
  // must be there.
  EXPECT_EQ(access((trash + "info/gone.txt.trashinfo").c_str(), F_OK), 0);
  EXPECT_EQ(access(folder_.c_str(), F_OK), 0) << "the parent entry is never deleted";
  EXPECT_EQ(Names(), (std::vector<std::string>{"[..]", "kept.txt"}));
  unsetenv("XDG_DATA_HOME");
  std::system(("rm -rf '" + std::string(data) + "'").c_str());
}

}  // namespace
