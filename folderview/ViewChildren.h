// ViewChildren.h: how the control's window reaches its folder tree and its
// file list.
//
// The window makes both panes through MakeFolderTree and MakeFileList and
// speaks to them only through the two interfaces below. Paths are the
// control's own: UTF-16, drive-letter form ("D:\x\"), ending with "\" once
// the control has set them; the panes look them up on disk without case
// (DiskPath.h). The panes are the folder tree (FolderTree.h) and the file
// list (FileList.h), each with the shell's drop target on its window; what
// they need of the control (its lock, events, the current folder's changes,
// the fallback walk) they ask of the control they were made for.
//
// Notifications to the parent are those of the controls underneath:
// WM_NOTIFY with LVN_ITEMCHANGED, NM_DBLCLK, NM_RCLICK and LVN_BEGINDRAG
// from the list (id 107), NM_RCLICK and TVN_BEGINDRAG from the tree
// (id 217). A folder chosen in the tree reaches the control through
// CFolderScoutCtrl::OnTreeChoice.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "commctrl.h"
#include "platform/afxwin.h"

namespace folderscout {

class CFolderScoutCtrl;

// The folder tree (id 217).
class FolderTreeView {
 public:
  virtual ~FolderTreeView() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) = 0;
  virtual CWnd* Window() = 0;
  // Selects path in the tree (making its items as needed).
  virtual void SetCurrentPath(const std::u16string& path) = 0;
  // The path of the selected item, "" when none is selected.
  virtual std::u16string GetCurrentPath() const = 0;
  // Reads the tree's items again from the disk; drives that have gone
  // lose their items.
  virtual void Resync() = 0;
  // The item under a point of the tree's client area (null for none) and
  // the disk's spelling of an item's path ("D:\Work", "D:\").
  virtual HTREEITEM ItemAt(POINT point) const = 0;
  virtual std::string DiskPathOf(HTREEITEM item) const = 0;
  // What a drag starting at the point takes: the folder whose label lies
  // there, never a drive; "" for nothing.
  virtual std::string DragPathAt(POINT point) = 0;
};

// One entry of the file list as the window reads it back.
struct ListEntry {
  std::u16string name;  // ".." for the "[..]" entry
  bool folder;
};

// The file list (id 107).
class FileListView {
 public:
  virtual ~FileListView() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) = 0;
  virtual CWnd* Window() = 0;
  // Reads folder (ending with "\") showing the files matching masks
  // ("*.txt,*.doc"). FALSE when the list has no window.
  virtual BOOL SetFolder(const std::u16string& folder, const std::u16string& masks) = 0;
  // Reads the shown folder again.
  virtual void Refresh() = 0;
  // The next SetFolder reads in full even when the folder is the one shown.
  virtual void ForgetFolder() = 0;
  // Views of the automation interface: 0 icon, 1 report, 2 small icon,
  // 3 list.
  virtual void SetView(int mode) = 0;
  virtual int GetView() const = 0;
  virtual void SortByColumn(int column) = 0;
  // The selected entries, in list order.
  virtual std::vector<ListEntry> GetSelectedEntries() const = 0;
  virtual int GetEntryCount() const = 0;
  virtual ListEntry GetEntry(int index) const = 0;
  // Selects, focuses and scrolls to the entry of that name; FALSE when none.
  virtual BOOL SelectEntry(const std::u16string& name) = 0;
  // The entry under a point of the list's client area, -1 for none.
  virtual int EntryAt(POINT point) const = 0;
  // Whether the list's label editor has the focus.
  virtual bool IsEditingLabel() const = 0;
  // The shown folder as the disk spells it ("" before the first read).
  virtual std::string DiskFolder() const = 0;
  // The next refresh selects a new folder and edits its label.
  virtual void ExpectNewFolder(bool expect) = 0;
  // Starts editing the label of the entry under a point of the client area.
  virtual void EditLabelAt(POINT point) = 0;
  virtual void SetMultiSelect(BOOL multi) = 0;
  virtual void SetLargeIconSize(int size) = 0;
};

std::unique_ptr<FolderTreeView> MakeFolderTree(CFolderScoutCtrl& control);
std::unique_ptr<FileListView> MakeFileList(CFolderScoutCtrl& control);

}  // namespace folderscout
