// The folder tree: population, icons, selection, resynchronisation with the
// disk, drive events, renaming and keys.
#include "FolderTree.h"

#include <algorithm>

#include "platform/windevice.h"
#include "platform/windrive.h"
#include "platform/winfile.h"
#include "platform/winfileop.h"
#include "platform/winicon.h"
#include "resource.h"

namespace folderscout {

namespace {

// Timers of the CD-ROM refresh, one per drive letter.
constexpr UINT_PTR kCdTimerBase = 0x4300;

// Index 0 gives "A:\" and index 2 gives "C:\", the same numbering as the bits of GetLogicalDrives.
std::string DriveRoot(int index) { return std::string(1, char('A' + index)) + ":\\"; }

// A drive root already ends in a backslash and other folders do not: "C:\" and "Work" give
// "C:\Work", then "C:\Work" and "Docs" give "C:\Work\Docs". A doubled separator would break the
// path keys.
std::string Join(const std::string& parent, const std::string& name) {
  if (!parent.empty() && parent.back() == '\\') return parent + name;
  return parent + "\\" + name;
}

// Taken only when the control gave its lock.
class ListLock {
 public:
  // The section must outlive this object. The thread that owns a critical section may enter it
  // again, so a handler that runs nested on the same thread does not block itself.
  explicit ListLock(CRITICAL_SECTION* lock) : lock_(lock) {
    if (lock_) EnterCriticalSection(lock_);
  }
  ~ListLock() {
    if (lock_) LeaveCriticalSection(lock_);
  }

 private:
  CRITICAL_SECTION* lock_;
};

bool DrivePresent(const std::string& root) {
  // A drive whose folder has gone answers "no root"; only a drive the
  // system still knows keeps its item.
  return GetDriveTypeA(root.c_str()) > DRIVE_NO_ROOT_DIR;
}

}  // namespace

// Returns bare names in the order the disk reports them, spelt as on disk. A folder that cannot be
// opened gives an empty list, the same answer as one with no subfolders.
std::vector<std::string> ListSubFolders(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(Join(folder, "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

// Stops at the first real subfolder instead of listing them all, since InsertBelow asks this for
// each new folder only to decide on the expand button.
bool HasSubFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(Join(folder, "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool has = false;
  do {
    std::string name = found.cFileName;
    has = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..";
  } while (!has && FindNextFileA(find, &found));
  FindClose(find);
  return has;
}

// Makes the key under which items_ finds a path, so each lookup must pass through here first. Only
// a to z change; other bytes stay as they are, whatever the locale.
std::string CFolderTreeCtrl::UpperPath(const std::string& path) {
  std::string upper = path;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return upper;
}

// The owner, lock, resource handle and shell helper may each be null, and their uses test for it.
// None of them is released by this class, so they must stay valid as long as the tree uses them.
CFolderTreeCtrl::CFolderTreeCtrl(FolderTreeOwner* owner, CRITICAL_SECTION* lock, HINSTANCE resources,
                                 FolderShellInfo* shell)
    : owner_(owner), lock_(lock), resources_(resources), shell_(shell) {}

// Destroying the window leads to OnDestroy, which also stops the watcher. The Stop here covers a
// tree whose window was never created or is already gone, as the watcher's callback holds this
// object's address.
CFolderTreeCtrl::~CFolderTreeCtrl() {
  if (m_hWnd) DestroyWindow();
  watcher_.Stop();
}

BOOL CFolderTreeCtrl::CreateTree(CWnd* parent, const RECT& rect, UINT id) {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                      TVS_EDITLABELS | TVS_SHOWSELALWAYS;
  if (!Create(style, rect, parent, id)) return FALSE;
  HDC screen = GetDC(0);
  const bool palette = screen && (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
  if (screen) ReleaseDC(0, screen);
  // The two icons added next take places 0 and 1, closed then open. InsertBelow falls back on
  // exactly these numbers, so nothing may be added before them.
  images_ = ImageList_Create(16, 16, (palette ? ILC_COLOR16 : ILC_COLOR32) | ILC_MASK, 6, 4);
  for (int id : {IDI_FOLDER_CLOSED, IDI_FOLDER_OPEN}) {
    HICON icon = resources_ ? static_cast<HICON>(LoadImageA(resources_, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0))
                            : HICON(0);
    // Without the module's icons the two places still exist, blank.
    static const BYTE kClear[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static const BYTE kBlack[32] = {};
    // Each mask holds 16 rows of 16 one-bit pixels, which is 32 bytes. Skipping a missing icon
    // would instead shift the numbers of those added after it.
    if (!icon) icon = CreateIcon(0, 16, 16, 1, 1, kClear, kBlack);
    AppendIcon(icon);
    // The image list keeps its own copy of the picture, so the handle can go at once.
    DestroyIcon(icon);
  }
  SetImageList(images_, TVSIL_NORMAL);
  notify_ = std::make_unique<CDriveNotifyWnd>(m_hWnd);
  if (!notify_->CreateNotifyWindow()) notify_.reset();
  // Without the notification window the tree still works as a list of folders, but the watcher's
  // callback below refuses to supply drives.
  ready_ = notify_ != nullptr;
  const DWORD drives = GetLogicalDrives();
  for (int index = 0; index < 26; ++index)
    if (drives & (1u << index)) InsertFolderItem(DriveRoot(index));
  // The roots must be in driveList_ before the watcher starts, because its callback hands out that
  // list and not the tree's items.
  RebuildDriveList();
  watcher_.Start(m_hWnd, [this](std::vector<std::string>* list) {
    if (!ready_) return false;
    *list = DriveList();
    return true;
  });
  return TRUE;
}

// ready_ falls first, so the watcher's callback stops supplying drives while the rest is taken
// down. The watcher is stopped before the items, maps and drive list it leads to are emptied.
void CFolderTreeCtrl::OnDestroy() {
  ready_ = false;
  if (notify_) {
    notify_->DestroyWindow();
    notify_.reset();
  }
  watcher_.Stop();
  for (int index = 0; index < 26; ++index) ::KillTimer(m_hWnd, kCdTimerBase + index);
  DeleteAllItems();
  items_.clear();
  nodes_.clear();
  iconCache_.clear();
  {
    std::lock_guard<std::mutex> hold(driveListLock_);
    driveList_.clear();
  }
  CTreeCtrl::OnDestroy();
  // A tree control does not free an image list set on it, so it is destroyed here, after the base
  // class has finished with the window.
  if (images_) ImageList_Destroy(images_);
  images_ = 0;
}

// ---- what the shell says ----

std::string CFolderTreeCtrl::DisplayName(const std::string& path) {
  return shell_ ? shell_->DisplayName(path) : std::string();
}
std::string CFolderTreeCtrl::TypeName(const std::string& path) { return shell_ ? shell_->TypeName(path) : std::string(); }
HICON CFolderTreeCtrl::ShellIcon(const std::string& path, bool open) {
  return shell_ ? shell_->SmallIcon(path, open) : HICON(0);
}

// Returns the new image's place, or -1 when there is no list, no icon or the add fails. The caller
// still owns the icon and must destroy it.
int CFolderTreeCtrl::AppendIcon(HICON icon) { return images_ && icon ? ImageList_AddIcon(images_, icon) : -1; }

// A binary search, which relies on InsertBelow keeping the records sorted by type name. Use the
// returned pointer at once: a later insertion into the cache may invalidate it.
const CFolderTreeCtrl::IconRecord* CFolderTreeCtrl::CachedIcons(const std::string& typeName) const {
  auto at = std::lower_bound(iconCache_.begin(), iconCache_.end(), typeName,
                             [](const IconRecord& r, const std::string& name) { return r.typeName < name; });
  return at != iconCache_.end() && at->typeName == typeName ? &*at : nullptr;
}

// ---- items ----

HTREEITEM CFolderTreeCtrl::ItemOfPath(const std::string& path) const {
  auto found = items_.find(path);
  return found == items_.end() ? nullptr : found->second;
}

// An unknown or null item gives an empty string. Callers that test for a length of 3 or less
// therefore turn away such items together with the drives.
std::string CFolderTreeCtrl::PathOfItem(HTREEITEM item) const {
  auto found = nodes_.find(item);
  return found == nodes_.end() ? std::string() : found->second.path;
}

// Keeps the spelling found on disk, where PathOfItem gives the upper-case key. File operations and
// name comparisons use this one.
std::string CFolderTreeCtrl::DiskPathOfItem(HTREEITEM item) const {
  auto found = nodes_.find(item);
  return found == nodes_.end() ? std::string() : found->second.diskPath;
}

// Returns a copy made under the mutex, so the caller can walk it while RebuildDriveList replaces
// the original.
std::vector<std::string> CFolderTreeCtrl::DriveList() const {
  std::lock_guard<std::mutex> hold(driveListLock_);
  return driveList_;
}

void CFolderTreeCtrl::RebuildDriveList() {
  std::vector<std::string> roots;
  // The tree is read before the mutex is taken, so the mutex covers only the swap and is never
  // held during calls to the control.
  for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item)) roots.push_back(PathOfItem(item));
  std::lock_guard<std::mutex> hold(driveListLock_);
  driveList_ = std::move(roots);
}

// A null parent makes a top-level item. Otherwise the parent must already be in the tree, or the
// call fails: "c:\work\" is looked up as "C:\WORK", while "C:\" keeps its backslash.
BOOL CFolderTreeCtrl::InsertFolderItem(const std::string& name, const char* parentPath) {
  if (!parentPath) return InsertBelow(name, nullptr);
  std::string parent = UpperPath(parentPath);
  if (parent.size() > 3 && parent.back() == '\\') parent.pop_back();
  HTREEITEM under = ItemOfPath(parent);
  return under ? InsertBelow(name, under) : FALSE;
}

// Adds one item and records it in both maps. For "Work" below "C:\" the disk path is "C:\Work" and
// the key "C:\WORK". An existing key returns FALSE with nothing changed, which lets the populate
// and resync code offer every name again without making duplicates.
BOOL CFolderTreeCtrl::InsertBelow(const std::string& name, HTREEITEM parent) {
  const std::string diskPath = parent ? Join(DiskPathOfItem(parent), name) : UpperPath(name);
  const std::string path = UpperPath(diskPath);
  if (items_.count(path)) return FALSE;
  const bool drive = path.size() == 3;
  std::string display = DisplayName(diskPath);
  const std::string typeName = TypeName(diskPath);
  int closed = 0, open = 1;
  // A top-level item that is a folder on a CD-ROM also skips the cache, not just the drive itself.
  if (drive || (!parent && GetDriveTypeA(path.substr(0, 3).c_str()) == DRIVE_CDROM)) {
    // Drives show their own icon, never cached: a disc may change it.
    HICON icon = ShellIcon(diskPath, false);
    if (icon) {
      closed = open = AppendIcon(icon);
      DestroyIcon(icon);
    } else {
      closed = open = 0;
    }
  } else if (const IconRecord* cached = CachedIcons(typeName)) {
    closed = cached->closedImage;
    open = cached->openImage;
  } else {
    HICON small = ShellIcon(diskPath, false);
    if (small) {
      closed = open = AppendIcon(small);
      DestroyIcon(small);
      // If the shell has no separate open icon, the closed one serves for both states.
      if (HICON opened = ShellIcon(diskPath, true)) {
        open = AppendIcon(opened);
        DestroyIcon(opened);
      }
    }
    IconRecord record{typeName, closed, open};
    // Inserting at the upper bound keeps the order by type name that CachedIcons searches on.
    iconCache_.insert(std::upper_bound(iconCache_.begin(), iconCache_.end(), record,
                                       [](const IconRecord& a, const IconRecord& b) { return a.typeName < b.typeName; }),
                      record);
  }
  if (display.empty()) display = name;
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent ? parent : TVI_ROOT;
  // Subfolders are sorted by their label, while top-level items keep the order of insertion, which
  // at creation runs from A to Z.
  insert.hInsertAfter = parent ? TVI_SORT : TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  insert.item.pszText = const_cast<LPSTR>(display.c_str());
  insert.item.iImage = closed;
  // Both states start with the closed image; UpdateItemIcon later swaps both together as the item
  // is opened or selected.
  insert.item.iSelectedImage = closed;
  // A drive gets its expand button without being read, so an empty or slow drive is not probed
  // here. Other folders get one only if a subfolder is found.
  insert.item.cChildren = drive || HasSubFolder(diskPath) ? 1 : 0;
  HTREEITEM item = InsertItem(&insert);
  if (!item) return FALSE;
  // The two maps mirror each other: an item added here must leave both through ForgetItem before
  // it is deleted.
  items_[path] = item;
  nodes_[item] = Node{path, diskPath};
  return TRUE;
}

void CFolderTreeCtrl::SetHasChildren(HTREEITEM item, bool has) {
  TVITEMA tv = {};
  tv.mask = TVIF_HANDLE | TVIF_CHILDREN;
  tv.hItem = item;
  tv.cChildren = has ? 1 : 0;
  SetItem(&tv);
}

// Drives and unknown items have keys of at most 3 characters and are left alone, since a drive's
// icon does not depend on being open. A type missing from the cache also leaves the image
// unchanged.
void CFolderTreeCtrl::UpdateItemIcon(HTREEITEM item, bool open) {
  const std::string path = PathOfItem(item);
  if (path.size() <= 3) return;
  if (const IconRecord* cached = CachedIcons(TypeName(DiskPathOfItem(item)))) {
    int image = open ? cached->openImage : cached->closedImage;
    SetItemImage(item, image, image);
  }
}

// Runs on every expansion and only adds, because InsertBelow refuses names already present.
// Removing vanished folders is left to ResyncTreeItem. The watcher is rescanned only when a drive
// has no children loaded yet.
void CFolderTreeCtrl::PopulateTreeItem(HTREEITEM item) {
  if (PathOfItem(item).size() == 3 && !GetChildItem(item)) watcher_.Rescan();
  for (const std::string& name : ListSubFolders(DiskPathOfItem(item))) InsertBelow(name, item);
}

void CFolderTreeCtrl::ForgetItem(HTREEITEM item) {
  auto node = nodes_.find(item);
  if (node == nodes_.end()) return;
  // The path key lives inside the node, so items_ has to be cleared before the node is erased.
  items_.erase(node->second.path);
  nodes_.erase(node);
}

// Empties the branch from the bottom up and leaves the item itself in place. Each child is
// forgotten before it is deleted, so a notification sent during the deletion finds no stale path
// for it.
void CFolderTreeCtrl::DeleteTreeChildren(HTREEITEM item) {
  Expand(item, TVE_COLLAPSE);
  while (HTREEITEM child = GetChildItem(item)) {
    DeleteTreeChildren(child);
    ForgetItem(child);
    DeleteItem(child);
  }
}

// Accepts any letter case and a closing backslash: "c:\Work\Docs\" becomes "C:\WORK\DOCS". Returns
// FALSE if the drive has no item or a component is not found on disk; ancestors inserted by then
// stay in the tree.
BOOL CFolderTreeCtrl::SelectTreePath(const std::string& given) {
  std::string path = UpperPath(given);
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (path.size() < 3) return FALSE;
  if (!ItemOfPath(path)) {
    // Insert the missing ancestors from the drive down, each found on disk
    // by its name without case.
    HTREEITEM parent = ItemOfPath(path.substr(0, 3));
    // Position 3 is just past "C:\". For "C:\WORK\DOCS" the first pass ends at 7 and looks up
    // "C:\WORK", the second starts at 8, ends at 12 and looks up the whole path, and 13 ends the
    // loop.
    size_t at = 3;
    while (parent && at < path.size()) {
      size_t end = path.find('\\', at);
      if (end == std::string::npos) end = path.size();
      const std::string joined = path.substr(0, end);
      HTREEITEM next = ItemOfPath(joined);
      if (!next) {
        const std::string component = path.substr(at, end - at);
        std::string spelt;
        for (const std::string& name : ListSubFolders(DiskPathOfItem(parent)))
          if (name == component || (spelt.empty() && UpperPath(name) == component)) spelt = name;
        // Inserts the disk's own spelling, so the new item's disk path is right, then looks it up
        // by the upper-case key.
        if (!spelt.empty() && InsertBelow(spelt, parent)) next = ItemOfPath(joined);
      }
      parent = next;
      at = end + 1;
    }
  }
  HTREEITEM item = ItemOfPath(path);
  if (!item) return FALSE;
  // Selecting the current item again is skipped, so a caller that follows the selection is not led
  // round in a circle.
  if (GetSelectedItem() != item) {
    SelectItem(item);
    EnsureVisible(item);
  }
  return TRUE;
}

// Works only on branches already loaded: an item without children just has its expand button
// brought up to date, so a resync never reads the whole disk.
void CFolderTreeCtrl::ResyncTreeItem(HTREEITEM item) {
  const std::string diskPath = DiskPathOfItem(item);
  const std::vector<std::string> subFolders = ListSubFolders(diskPath);
  if (GetChildItem(item)) {
    for (HTREEITEM child = GetChildItem(item); child;) {
      // The next sibling is fetched first because the child may be deleted in this pass.
      HTREEITEM next = GetNextSiblingItem(child);
      const std::string childDisk = DiskPathOfItem(child);
      const std::string name = childDisk.substr(childDisk.rfind('\\') + 1);
      // The comparison is case-sensitive. A folder renamed from "work" to "Work" is therefore
      // dropped here and inserted again below with its new spelling; while the old item stood, its
      // equal key would block the new one.
      if (std::find(subFolders.begin(), subFolders.end(), name) == subFolders.end()) {
        // A selection inside the vanished branch goes to the deepest folder
        // that still exists, not to a sibling the user never chose.
        for (HTREEITEM up = GetSelectedItem(); up; up = GetParentItem(up))
          if (up == child) {
            SelectItem(item);
            break;
          }
        DeleteTreeChildren(child);
        ForgetItem(child);
        DeleteItem(child);
      } else {
        ResyncTreeItem(child);
      }
      child = next;
    }
    if (subFolders.empty()) Expand(item, TVE_COLLAPSE);
    SetHasChildren(item, !subFolders.empty());
    for (const std::string& name : subFolders) InsertBelow(name, item);
  } else {
    SetHasChildren(item, !subFolders.empty());
  }
}

void CFolderTreeCtrl::ResyncAllDrives() {
  // ResyncTreeItem deletes only below the item it is given, so stepping on to the next root stays
  // valid.
  for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item)) ResyncTreeItem(item);
  watcher_.Rescan();
}

// ---- drive events ----

void CFolderTreeCtrl::OnDriveChanged(WPARAM code, LPARAM index) {
  if (index < 0 || index >= 26) return;
  ListLock hold(lock_);
  const std::string root = DriveRoot(int(index));
  const bool present = DrivePresent(root);
  // An arrival for a drive that has already gone is handled as a removal, and a removal of a drive
  // the system still knows as one that cannot be watched, which keeps its item.
  if (code != kDriveRemoved && !present) code = kDriveRemoved;
  else if (code == kDriveRemoved && present) code = kDriveUnwatchable;
  if (code == kDriveArrived) {
    InsertFolderItem(root);
  } else if (HTREEITEM item = ItemOfPath(root)) {
    if (GetChildItem(item)) {
      // The loaded folders may belong to a different disc or disk, so they are dropped. The button
      // is put back so that the next expansion reads the drive afresh.
      DeleteTreeChildren(item);
      SetHasChildren(item, true);
    }
    if (code == kDriveUnwatchable) {
      // The selected folder is reported again, whichever drive it is on, with the last argument
      // true; an ordinary selection passes false.
      if (HTREEITEM selected = GetSelectedItem())
        if (owner_) owner_->OnTreeFolderSelected(PathOfItem(selected), DiskPathOfItem(selected), true);
    } else if (code == kDriveRemoved) {
      ForgetItem(item);
      DeleteItem(item);
    }
  }
  // Setting a timer again under the same id restarts it, so a burst of events on one drive ends in
  // a single refresh.
  if (GetDriveTypeA(root.c_str()) == DRIVE_CDROM) ::SetTimer(m_hWnd, kCdTimerBase + index, kCdRefreshDelay, nullptr);
  // Must follow the insertion or deletion and precede the rescan, since the watcher's callback
  // supplies this list.
  RebuildDriveList();
  if (code != kDriveUnwatchable) watcher_.Rescan();
}

// Brings the icon and label up to date after a disc change. If no icon can be had the old one
// stays, and without a display name the label falls back to the root, such as "D:\".
void CFolderTreeCtrl::RefreshCdDrive(int index) {
  const std::string root = DriveRoot(index);
  HTREEITEM item = ItemOfPath(root);
  if (!item) return;
  if (HICON icon = ShellIcon(root, false)) {
    int image = AppendIcon(icon);
    DestroyIcon(icon);
    if (image >= 0) SetItemImage(item, image, image);
  }
  std::string display = DisplayName(root);
  SetItemText(item, (display.empty() ? root : display).c_str());
}

void CFolderTreeCtrl::OnDriveContent(WPARAM letter) {
  ListLock hold(lock_);
  const std::string root = UpperPath(std::string(1, char(letter)) + ":\\");
  // A drive without an item is ignored; otherwise only its loaded branches are compared with the
  // disk.
  if (HTREEITEM item = ItemOfPath(root)) ResyncTreeItem(item);
}

void CFolderTreeCtrl::OnDriveWatched(WPARAM letter) {
  ListLock hold(lock_);
  const std::string root = UpperPath(std::string(1, char(letter)) + ":\\");
  HTREEITEM item = ItemOfPath(root);
  // The owner hears of it only if the drive root itself is selected, not a folder below it. The
  // root serves as both key and disk path, as the two are equal for a drive.
  if (item && item == GetSelectedItem() && owner_) owner_->OnTreeFolderSelected(root, root, false);
}

LRESULT CFolderTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UM_DRIVECHANGED:
      OnDriveChanged(wParam, lParam);
      return 0;
    case UM_DRIVECONTENT:
      OnDriveContent(wParam);
      return 0;
    case UM_DRIVEWATCHED:
      OnDriveWatched(wParam);
      return 0;
    case WM_TIMER:
      // The offset from the base is the drive index: base + 3 is drive D. The timer is killed
      // before the refresh, so it fires once. Other timers go on to the base class.
      if (wParam >= kCdTimerBase && wParam < kCdTimerBase + 26) {
        ::KillTimer(m_hWnd, wParam);
        RefreshCdDrive(int(wParam - kCdTimerBase));
        return 0;
      }
      break;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}

// ---- notifications, keys and renaming ----

void CFolderTreeCtrl::DeleteSelectedFolder() {
  HTREEITEM selected = GetSelectedItem();
  const std::string diskPath = DiskPathOfItem(selected);
  // Nothing selected gives an empty path and a drive root has 3 characters, so neither can reach
  // the delete.
  if (!selected || diskPath.size() <= 3) return;
  // The shell expects a list of paths closed by two nulls. The one added here and the one c_str()
  // supplies make the pair.
  std::string from = diskPath + '\0';
  SHFILEOPSTRUCTA op = {};
  op.hwnd = m_hWnd;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_ALLOWUNDO;
  SHFileOperationA(&op);
  // Runs whatever the outcome, because a cancelled or failed delete may already have removed part
  // of the folder.
  ResyncAllDrives();
}

// Renames the folder on disk and lets the tree follow from there. A cancelled edit arrives with
// null text and changes nothing.
LRESULT CFolderTreeCtrl::OnEndLabelEdit(const NMTVDISPINFOA& info) {
  HTREEITEM item = info.item.hItem;
  if (!info.item.pszText || !item) return FALSE;
  const std::string text = info.item.pszText;
  const std::string diskPath = DiskPathOfItem(item);
  // Empty or unchanged text and drive roots are refused, and so is a separator, which would turn
  // the rename into a move to another folder.
  if (text.empty() || text == GetItemText(item) || diskPath.size() <= 3 ||
      text.find_first_of("\\/") != std::string::npos)
    return FALSE;
  // Keeps everything up to the last backslash: "C:\Work\Old" and the text "New" give
  // "C:\Work\New".
  const std::string target = diskPath.substr(0, diskPath.rfind('\\') + 1) + text;
  std::string from = diskPath + '\0', to = target + '\0';
  SHFILEOPSTRUCTA op = {};
  op.hwnd = m_hWnd;
  op.wFunc = FO_RENAME;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  const bool renamed = SHFileOperationA(&op) == 0;
  // The resync comes first and replaces the old item. SelectTreePath then finds the new folder,
  // inserting it if its parent's branch was not loaded.
  ResyncAllDrives();
  if (renamed) SelectTreePath(target);
  // The resynchronised tree holds the renamed folder as an item of its own.
  return FALSE;
}

// Receives the tree's own notifications sent back from the parent window. TRUE means handled, with
// the answer in *result; the rest goes to the base class.
BOOL CFolderTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_NOTIFY) return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  switch (header->code) {
    case TVN_ITEMEXPANDINGA: {
      const auto* tv = reinterpret_cast<const NMTREEVIEWA*>(lParam);
      // The low two bits hold the action, and masking drops any extra flags that come with it.
      const bool expanding = (tv->action & 0x3u) == TVE_EXPAND;
      // A collapsing item keeps its open icon if it is the selected one.
      UpdateItemIcon(tv->itemNew.hItem, expanding || tv->itemNew.hItem == GetSelectedItem());
      // The children are inserted before the control expands the item, so they are there when the
      // branch opens.
      if (expanding) PopulateTreeItem(tv->itemNew.hItem);
      *result = 0;
      return TRUE;
    }
    case TVN_SELCHANGEDA: {
      if (!Ready()) break;
      const auto* tv = reinterpret_cast<const NMTREEVIEWA*>(lParam);
      // The item losing the selection goes back to its closed icon only if no children are loaded
      // below it.
      if (tv->itemOld.hItem && !GetChildItem(tv->itemOld.hItem)) UpdateItemIcon(tv->itemOld.hItem, false);
      if (HTREEITEM now = tv->itemNew.hItem) {
        UpdateItemIcon(now, true);
        if (owner_) owner_->OnTreeFolderSelected(PathOfItem(now), DiskPathOfItem(now), false);
      }
      *result = 0;
      return TRUE;
    }
    case TVN_KEYDOWN: {
      const auto* key = reinterpret_cast<const NMTVKEYDOWN*>(lParam);
      if (key->wVKey == VK_F5) {
        // The lock covers the whole resync, as in the drive handlers, and the delete below takes
        // it in the same way.
        ListLock hold(lock_);
        ResyncAllDrives();
      } else if (key->wVKey == VK_DELETE) {
        ListLock hold(lock_);
        DeleteSelectedFolder();
      }
      *result = 0;
      return TRUE;
    }
    // A nonzero result cancels the edit before it starts; an item without a known path is refused
    // by the same length test.
    case TVN_BEGINLABELEDITA: {
      const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(lParam);
      *result = PathOfItem(info->item.hItem).size() <= 3;  // drives keep their names
      return TRUE;
    }
    case TVN_ENDLABELEDITA:
      *result = OnEndLabelEdit(*reinterpret_cast<const NMTVDISPINFOA*>(lParam));
      return TRUE;
  }
  return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
}

}  // namespace folderscout
