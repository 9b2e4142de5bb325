// The panes of the control: the folder tree and the file list, each with
// the drop target of its window, answering the control's interfaces.
#include "ViewChildren.h"

#include "ControlListHost.h"
#include "DiskPath.h"
#include "FileList.h"
#include "FolderScoutCtrl.h"
#include "FolderTree.h"
#include "PathText.h"
#include "ViewDragDrop.h"
#include "platform/windrive.h"
#include "platform/winshellinfo.h"
#include "resource.h"

namespace folderscout {

namespace {

// The messages CShellDropTarget sends to the view's own window. Both window procedures below hand
// them to the drop handler instead of the base class.
bool IsDragMessage(UINT message) {
  return message == UM_DRAGOVER || message == UM_DRAGLEAVE || message == UM_DROPFILES;
}

HINSTANCE ResourcesOf(CFolderScoutCtrl& control) {
  return control.Module() ? control.Module()->ModuleHandle() : AfxGetResourceHandle();
}

// What the tree shows of a folder, from the shell.
class ShellFolderInfo : public FolderShellInfo {
 public:
  std::string DisplayName(const std::string& path) override {
    SHFILEINFOA info = {};
    // SHGetFileInfoA answers zero on failure, for instance when the path does not exist; the name
    // is then empty.
    return SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) ? info.szDisplayName : "";
  }
  std::string TypeName(const std::string& path) override {
    SHFILEINFOA info = {};
    return SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_TYPENAME) ? info.szTypeName : "";
  }
  HICON SmallIcon(const std::string& path, bool open) override {
    SHFILEINFOA info = {};
    const UINT flags = SHGFI_ICON | SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0);
    // The icon handle is a fresh one that the receiver has to destroy; 0 means the shell gave
    // none.
    return SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, flags) ? info.hIcon : HICON(0);
  }
};

// The tree window with its drop target. The target lives from the
// window's creation to its destruction; a drag still holding it then finds
// it detached and drops nothing.
class DropTree : public CFolderTreeCtrl {
 public:
  using CFolderTreeCtrl::CFolderTreeCtrl;

  // Needs the window to exist, as both objects are bound to m_hWnd. operationOwner becomes the
  // owner window of the shell operation that a drop starts. The handler gets DiskPathFor and this,
  // so it can ask for item paths without knowing the tree class.
  void AttachDropTarget(HWND operationOwner) {
    target_ = CShellDropTarget::Create(m_hWnd);
    handler_ = std::make_unique<TreeDropHandler>(m_hWnd, operationOwner, &DiskPathFor, this);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // With no handler, before AttachDropTarget and after OnDestroy, the answer 0 tells the drop
    // target that the tree refuses the drag.
    if (IsDragMessage(message)) return handler_ ? handler_->OnMessage(message, wParam, lParam) : 0;
    return CFolderTreeCtrl::WindowProc(message, wParam, lParam);
  }
  void OnDestroy() override {
    // Runs before the base class so that the registration is revoked while the window handle is
    // still valid. Detach also gives up this object's reference, so the pointer must not be used
    // afterwards; a drag in progress may keep the target alive longer.
    if (target_) target_->Detach();
    target_ = nullptr;
    handler_.reset();
    CFolderTreeCtrl::OnDestroy();
  }
  TreeDropHandler* Handler() { return handler_.get(); }

 private:
  // A plain function, because the handler stores a function pointer and a context; self is the
  // tree that AttachDropTarget passed.
  static std::string DiskPathFor(void* self, HTREEITEM item) {
    return static_cast<DropTree*>(self)->DiskPathOfItem(item);
  }

  CShellDropTarget* target_ = nullptr;
  std::unique_ptr<TreeDropHandler> handler_;
};

class TreePane : public FolderTreeView, public FolderTreeOwner {
 public:
  explicit TreePane(CFolderScoutCtrl& control)
      : control_(control), tree_(this, control.ListLock(), ResourcesOf(control), &shell_) {}

  BOOL Create(DWORD, const RECT& rect, CWnd* parent, UINT id) override {
    if (!tree_.CreateTree(parent, rect, id)) return FALSE;
    // Follows CreateTree because the drop target registers on the tree's window. The parent's
    // window owns the file operations.
    tree_.AttachDropTarget(parent->m_hWnd);
    return TRUE;
  }
  CWnd* Window() override { return &tree_; }

  void SetCurrentPath(const std::u16string& path) override {
    // Ignored until the tree has its window and reports itself ready; the path is not remembered
    // for later.
    if (tree_.m_hWnd && tree_.Ready()) tree_.SelectTreePath(Ansi(path));
  }
  std::u16string GetCurrentPath() const override {
    if (!tree_.m_hWnd) return std::u16string();
    HTREEITEM selected = tree_.GetSelectedItem();
    return selected ? Wide(tree_.PathOfItem(selected)) : std::u16string();
  }
  void Resync() override {
    if (!tree_.m_hWnd) return;
    // Drives whose folder went are told as re-read requests, which the
    // tree turns into removals.
    for (const std::string& root : tree_.DriveList())
      if (!root.empty() && GetDriveTypeA(root.c_str()) <= DRIVE_NO_ROOT_DIR)
        tree_.PostMessage(UM_DRIVECHANGED, kDriveReread, root[0] - 'A');
    // The removals above were posted, not sent, so they wait in the message queue while this call
    // runs. Their last argument is the drive's index: "D:\" gives 'D' - 'A' = 3.
    tree_.ResyncAllDrives();
  }
  HTREEITEM ItemAt(POINT point) const override {
    if (!tree_.m_hWnd) return nullptr;
    TVHITTESTINFO hit = {};
    hit.pt = point;
    // hit.flags is not looked at, so an item's icon or button counts as well as its label.
    // DragPathAt is stricter and takes the label alone.
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageA(tree_.m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  }
  std::string DiskPathOf(HTREEITEM item) const override { return tree_.DiskPathOfItem(item); }
  std::string DragPathAt(POINT point) override {
    // The handler exists just between the creation and destruction of the window; outside that
    // time nothing can be dragged.
    return tree_.Handler() ? tree_.Handler()->DragPathAt(point) : std::string();
  }

  void OnTreeFolderSelected(const std::string& path, const std::string&, bool forced) override {
    control_.OnTreeChoice(Wide(path), forced);
  }

 private:
  CFolderScoutCtrl& control_;
  // Must stay declared before tree_: the tree receives its address in the constructor, and members
  // are destroyed in reverse order, so the tree goes first.
  ShellFolderInfo shell_;
  mutable DropTree tree_;
};

// The list window with its drop target; the target is revoked before the
// list lets its items go.
class DropList : public FileList {
 public:
  using FileList::FileList;

  void AttachDropTarget(HWND operationOwner, ListDropOwner* owner) {
    // Same order as in the tree: the window first, then the target registered on it, then the
    // handler that answers the target's messages.
    target_ = CShellDropTarget::Create(m_hWnd);
    handler_ = std::make_unique<ListDropHandler>(m_hWnd, operationOwner, owner);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (IsDragMessage(message)) return handler_ ? handler_->OnMessage(message, wParam, lParam) : 0;
    return FileList::WindowProc(message, wParam, lParam);
  }
  void OnDestroy() override {
    if (target_) target_->Detach();
    target_ = nullptr;
    // Cleared before the base class destroys its part, so a late drag message meets a null handler
    // and is answered with 0.
    handler_.reset();
    FileList::OnDestroy();
  }

 private:
  CShellDropTarget* target_ = nullptr;
  std::unique_ptr<ListDropHandler> handler_;
};

class ListPane : public FileListView, public ControlListHost, public ListDropOwner {
 public:
  explicit ListPane(CFolderScoutCtrl& control) : ControlListHost(&control), control_(control), list_(this) {}

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override {
    if (!list_.Create(style, rect, parent, id, control_.GetMultiSelect(), control_.GetLargeIconSize()))
      return FALSE;
    // The pane itself is the ListDropOwner: the handler asks it for the shown folder, for whether
    // an item is a folder, and for the highlight.
    list_.AttachDropTarget(parent->m_hWnd, this);
    return TRUE;
  }
  CWnd* Window() override { return &list_; }

  BOOL SetFolder(const std::u16string& folder, const std::u16string& masks) override {
    if (!list_.m_hWnd) return FALSE;
    return list_.SetFolder(DiskSpelling(Ansi(folder)), Ansi(masks));
  }
  void Refresh() override {
    if (list_.m_hWnd) list_.Refresh();
  }
  void ForgetFolder() override { list_.Reread(); }

  void SetView(int mode) override {
    // A mode outside 0 to 3 is dropped and the current view stays.
    if (mode < 0 || mode > 3) return;
    view_ = mode;
    if (list_.m_hWnd) list_.SetView(mode);
  }
  // The live list knows its view best; the remembered mode stands in while there is no window.
  int GetView() const override { return list_.m_hWnd ? list_.View() : view_; }
  void SortByColumn(int column) override {
    if (list_.m_hWnd) list_.SortList(FileList::SortKeyOfColumn(column));
  }

  std::vector<ListEntry> GetSelectedEntries() const override {
    std::vector<ListEntry> entries;
    if (!list_.m_hWnd) return entries;
    // The search starts before the first item (-1) and continues after the last hit until it
    // answers a negative index. Items without a record are left out, so the result can be shorter
    // than the selection.
    for (int i = list_.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list_.GetNextItem(i, LVNI_SELECTED))
      if (list_.Record(i)) entries.push_back(GetEntry(i));
    return entries;
  }
  int GetEntryCount() const override { return list_.m_hWnd ? list_.GetItemCount() : 0; }
  ListEntry GetEntry(int index) const override {
    const FindRecord* record = list_.m_hWnd ? list_.Record(index) : nullptr;
    // No window or no record gives an empty name that is not a folder, so callers can tell it by
    // the empty name.
    if (!record) return {std::u16string(), false};
    return {Wide(record->cFileName), IsFolder(*record)};
  }
  BOOL SelectEntry(const std::u16string& name) override {
    if (!list_.m_hWnd) return FALSE;
    // Index -1 addresses all items at once. The old selection is therefore gone even when the name
    // is not found and the answer is FALSE.
    list_.SetItemState(-1, 0, LVIS_SELECTED);
    return list_.SelectName(Ansi(name)) >= 0;
  }
  int EntryAt(POINT point) const override { return list_.m_hWnd ? list_.HitTest(point) : -1; }
  bool IsEditingLabel() const override {
    HWND edit = list_.m_hWnd ? list_.GetEditControl() : 0;
    // The check of edit matters: with no editor and no focus in this thread both handles are null
    // and would compare equal.
    return edit && ::GetFocus() == edit;
  }
  std::string DiskFolder() const override { return list_.Folder(); }
  void ExpectNewFolder(bool expect) override { list_.ExpectNewFolder(expect); }
  void EditLabelAt(POINT point) override {
    const int item = EntryAt(point);
    if (item >= 0) list_.EditLabel(item);
  }
  void SetMultiSelect(BOOL multi) override {
    if (list_.m_hWnd) list_.SetMultiSelect(multi);
  }
  void SetLargeIconSize(int size) override {
    if (list_.m_hWnd) list_.SetLargeIconSize(size);
  }

  // ---- what the list asks of the control ----
  void ShowBusy(bool busy) override {
    CAnimateCtrl& animation = control_.BusyAnimation();
    if (!animation.m_hWnd) return;
    if (busy && animation.Open(IDR_BUSY_AVI)) {
      animation.ShowWindow(SW_SHOW);
      // From frame 0 to the last frame, repeated without end, until ShowBusy(false) stops it. When
      // Open fails, the animation is neither shown nor played.
      animation.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1));
    } else if (!busy) {
      animation.Stop();
      animation.Close();
      animation.ShowWindow(SW_HIDE);
    }
  }
  void FolderUnreadable(const std::string&) override { control_.ClimbToExistingFolder(); }
  void ListLaidOut() override {
    if (control_.m_hWnd) control_.LayoutChildren(control_.GetWidth(), control_.GetHeight());
  }

  // ---- what the drop handler asks ----
  std::string CurrentFolder() override { return list_.Folder(); }
  bool IsFolderItem(int item) override {
    // An item without a record counts as no folder, so the drop handler treats the point as the
    // list's background.
    const FindRecord* record = list_.Record(item);
    return record && IsFolder(*record);
  }
  void SetDropHighlight(int item, bool on) override { list_.SetDropHighlight(item, on); }

 private:
  CFolderScoutCtrl& control_;
  mutable DropList list_;
  // Details, the view reported before the list has a window.
  int view_ = 1;
};

}  // namespace

std::unique_ptr<FolderTreeView> MakeFolderTree(CFolderScoutCtrl& control) {
  return std::make_unique<TreePane>(control);
}
std::unique_ptr<FileListView> MakeFileList(CFolderScoutCtrl& control) { return std::make_unique<ListPane>(control); }

}  // namespace folderscout
