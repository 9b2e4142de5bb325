// ShellMenus.h: the shell's context menus of the folder tree and the file
// list, and the shell file operation that copies, moves, deletes and
// renames for both views.
//
// The control keeps no file logic of its own: every command a menu offers
// is the shell's (IContextMenu over the shell folder of a path), and the
// control only adds its own items around them: the container's captions
// above an item menu, a view submenu and a paste item on the background
// menu, Expand/Colapse in place of the tree's "open". Paths are in Windows
// form; a folder path ends in "\" ("D:\x\"), a drive root is "D:\".
//
// The menus know the views only by their window handles; what the control
// knows (the selection, the container's captions, the view mode, the
// event to fire) comes through ShellMenuOwner, so the control window can
// own one ShellMenus and answer for both views.
#ifndef FOLDERSCOUT_SHELLMENUS_H
#define FOLDERSCOUT_SHELLMENUS_H

#include <string>
#include <vector>

#include "commctrl.h"
#include "platform/winmenu.h"
#include "platform/winshellfolder.h"
#include "platform/wintypes.h"

namespace folderscout {

// Command ids of a list menu above b, the count the shell filled in.
inline constexpr UINT kUserCommandBase = 1;     // b + 1 + caption index
inline constexpr UINT kViewCommandBase = 101;   // b + 101 .. b + 104
inline constexpr UINT kPasteCommand = 111;      // b + 111
// The shell's file operations always allow undo and show simple progress.
inline constexpr WORD kShellOperationFlags = 0x140;
// InvokeFirstVerb runs its verb without the shell's own boxes.
inline constexpr DWORD kFirstVerbMask = 0x400;

class ShellMenuOwner {
 public:
  virtual ~ShellMenuOwner() = default;
  // The container's captions for item menus, comma-separated.
  virtual std::string UserMenuCaptions() = 0;
  // The selected files as comma-separated full paths.
  virtual std::string SelectedFilePaths() = 0;
  virtual void ExecUserAction(const std::string& caption, const std::string& paths) = 0;
  // TRUE when the control opened the selection itself.
  virtual bool ActivateListSelection() = 0;
  // Starts editing the label of the list item at a point (list client).
  virtual void EditListLabelAt(POINT clientPoint) = 0;
  // The list's view mode: 0 icons, 1 details, 2 small icons, 3 list.
  virtual int ListViewMode() = 0;
  virtual void SetListViewMode(int mode) = 0;
  // Texts of the view submenu: 0 its caption, 1-4 its items.
  virtual std::string ViewMenuText(int index) = 0;
  // The mark that makes the next refresh edit the name of a new folder.
  virtual void SetNewFolderMark(bool set) = 0;
  // Shows a menu and answers the chosen command (0: none).
  virtual UINT TrackMenu(HMENU menu, POINT screenPoint, HWND owner) {
    return (UINT)TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, screenPoint.x, screenPoint.y, 0, owner,
                                nullptr);
  }
};

// One shell operation (FO_MOVE, FO_COPY, FO_DELETE, FO_RENAME) owned by
// `window`. Sources and target are lists of paths each ended by a zero,
// the list by a second zero. TRUE when the shell reports success and
// nothing was aborted.
BOOL ShellFileOperation(HWND window, UINT operation, const std::string& sources, const std::string& target);
// Gathers paths into the zero-separated list the operation takes.
std::string ZeroSeparatedList(const std::vector<std::string>& paths);

class ShellMenus {
 public:
  // `window` is the control's window (owner of first verbs), `list` and
  // `tree` the views the menus are shown for.
  ShellMenus(ShellMenuOwner* owner, HWND window, HWND list, HWND tree);

  // The menu of the named items (comma-separated names in `folder`), or of
  // the folder's background when `names` is empty. With `openOnly` the
  // first command runs without showing the menu and without asking
  // ActivateListSelection (its caller has).
  void ShowListContextMenu(const std::string& folder, const std::string& names, POINT screenPoint,
                           bool openOnly);
  // The shell's "NewFolder" in `folder`, with the new-folder mark set.
  void CreateNewFolder(const std::string& folder);
  // The first verb of `name` in `folder`, without the shell's boxes.
  void InvokeFirstVerb(const std::string& folder, const std::string& name);
  // The menu of a tree item whose path is `path` (a drive or a folder).
  void ShowTreeContextMenu(HTREEITEM item, const std::string& path, POINT screenPoint);

 private:
  bool GetShellFolder(const std::string& path, IShellFolder** folder, LPITEMIDLIST* id, IShellFolder** parent);
  IContextMenu* ItemsContextMenu(IShellFolder* folder, const std::string& names, HWND owner);
  void CarryOut(IContextMenu* menu, UINT command, bool items, bool askOwner, POINT screenPoint);

  ShellMenuOwner* owner_;
  HWND window_, list_, tree_;
};

}  // namespace folderscout

#endif
