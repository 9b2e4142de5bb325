// FolderTree.h: the control's folder tree: the drives of the machine and,
// below them, their folders, read lazily as the user expands them, kept in
// line with the disk by the device-change window and the drive watcher.
//
// Every item is known by its full path upper-cased ("D:\" for a drive,
// "D:\WORK\NOTES" for a folder, no closing "\"): the path map answers the
// item of a path and the node table the paths of an item. The upper-cased
// path is what the tree reports and compares; the node also keeps the path
// as the disk spells it, because the files underneath compare names with
// case and only that spelling opens the folder. Items carry no heap data of
// their own, so deleting an item frees nothing the tree must remember.
//
// Display names, type names and icons come from a FolderShellInfo; without
// one (or where it knows nothing) an item shows its own name with the
// control's closed and open folder icons (images 0 and 1).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "DriveWatcher.h"
#include "platform/afxctlcommon.h"
#include "platform/winimagelist.h"

namespace folderscout {

inline constexpr UINT kFolderTreeId = 217;
inline constexpr UINT kCdRefreshDelay = 500;  // ms after a drive event on a CD-ROM drive

// What the shell says of a path; every answer may be empty.
class FolderShellInfo {
 public:
  virtual ~FolderShellInfo() = default;
  virtual std::string DisplayName(const std::string& path) = 0;
  virtual std::string TypeName(const std::string& path) = 0;
  // A new small icon (the caller destroys it), the open one if asked; null
  // when there is none.
  virtual HICON SmallIcon(const std::string& path, bool open) = 0;
};

// What the tree tells the control.
class FolderTreeOwner {
 public:
  virtual ~FolderTreeOwner() = default;
  // A folder became the tree's choice (the user selected it, or its drive
  // changed and it is read again with forced set). `path` is the tree's
  // upper-cased path, `diskPath` the same folder spelt as on disk.
  virtual void OnTreeFolderSelected(const std::string& path, const std::string& diskPath, bool forced) = 0;
};

class CFolderTreeCtrl : public CTreeCtrl {
 public:
  // `lock` is the control's list lock (taken by the drive events and the
  // keys), `resources` the module holding icons 222 and 223; all optional.
  CFolderTreeCtrl(FolderTreeOwner* owner, CRITICAL_SECTION* lock, HINSTANCE resources,
                  FolderShellInfo* shell = nullptr);
  ~CFolderTreeCtrl() override;

  // Creates the tree as a child of the parent, fills in the drives and
  // starts the drive watcher.
  BOOL CreateTree(CWnd* parent, const RECT& rect, UINT id = kFolderTreeId);

  // Inserts a drive root (no parent) or a folder below the item of
  // `parentPath` (any case); FALSE when the path has an item already or the
  // parent has none.
  BOOL InsertFolderItem(const std::string& name, const char* parentPath = nullptr);
  // Selects the folder, inserting its missing ancestors; the path may have
  // any case and a closing "\". FALSE when no such folder exists.
  BOOL SelectTreePath(const std::string& path);
  void ResyncTreeItem(HTREEITEM item);
  void ResyncAllDrives();

  // The item of an upper-cased path, or null; the paths of an item.
  HTREEITEM ItemOfPath(const std::string& path) const;
  std::string PathOfItem(HTREEITEM item) const;
  std::string DiskPathOfItem(HTREEITEM item) const;
  // The roots of the top-level items, as the drive watcher reads them.
  std::vector<std::string> DriveList() const;
  // Whether the tree is ready (its device-change window exists).
  bool Ready() const { return notify_ != nullptr; }
  HWND NotifyWindow() const { return notify_ ? notify_->m_hWnd : HWND(0); }
  size_t PathCount() const { return items_.size(); }

  // Upper-cases the ASCII letters, as the tree keys its paths.
  static std::string UpperPath(const std::string& path);

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;

 private:
  struct Node {
    std::string path;      // upper-cased: the key of the path map
    std::string diskPath;  // as spelt on disk
  };
  struct IconRecord {
    std::string typeName;
    int closedImage, openImage;
  };

  BOOL InsertBelow(const std::string& name, HTREEITEM parent);
  void PopulateTreeItem(HTREEITEM item);
  void UpdateItemIcon(HTREEITEM item, bool open);
  void DeleteTreeChildren(HTREEITEM item);
  void ForgetItem(HTREEITEM item);
  void SetHasChildren(HTREEITEM item, bool has);
  void RebuildDriveList();
  void OnDriveChanged(WPARAM code, LPARAM index);
  void OnDriveContent(WPARAM letter);
  void OnDriveWatched(WPARAM letter);
  void RefreshCdDrive(int index);
  void DeleteSelectedFolder();
  LRESULT OnEndLabelEdit(const NMTVDISPINFOA& info);
  const IconRecord* CachedIcons(const std::string& typeName) const;
  int AppendIcon(HICON icon);
  std::string DisplayName(const std::string& path);
  std::string TypeName(const std::string& path);
  HICON ShellIcon(const std::string& path, bool open);

  FolderTreeOwner* owner_;
  CRITICAL_SECTION* lock_;
  HINSTANCE resources_;
  FolderShellInfo* shell_;
  std::unordered_map<std::string, HTREEITEM> items_;  // the path map
  std::unordered_map<HTREEITEM, Node> nodes_;
  HIMAGELIST images_ = 0;
  mutable std::mutex driveListLock_;
  std::vector<std::string> driveList_;
  std::unique_ptr<CDriveNotifyWnd> notify_;
  std::atomic<bool> ready_{false};  // Ready() as the drive watcher's thread reads it
  std::vector<IconRecord> iconCache_;  // sorted byte-wise by type name
  DriveWatcher watcher_;
};

// The sub-folders of a folder (names as on disk, "." and ".." left out).
std::vector<std::string> ListSubFolders(const std::string& folder);
bool HasSubFolder(const std::string& folder);

}  // namespace folderscout
