// PathBox.h: the path box (id 215), an owner-drawn drop-down list of the
// logical drives with the current folder's ancestors under its drive.
//
// Each entry is a drive root ("D:\") or a folder path ending in "\", with
// its small shell icon as item data; the box owns those icons. An entry's
// depth is the number of "\" after its first one (0 for a drive root), and
// it is drawn indented by depth icon widths. Entries below the drive roots
// show their full path or, without DrawFullPath, their last component.
//
// The box also owns the path watcher (PathWatcher.h) of the folder it
// lists: every rebuild points the watcher at that folder, and the box
// answers the watcher's UM_CHECKFOLDER by running the check it was given
// (the control's test that its folder still exists).
#pragma once

#include <functional>
#include <string>

#include "PathWatcher.h"

#include "platform/afxctledit.h"
#include "platform/winownerdraw.h"

namespace folderscout {

class CPathComboBox : public CComboBox {
 public:
  ~CPathComboBox() override;

  // Lists the drives and the ancestors of folder (ending with "\") and
  // selects folder's entry (none when its drive is not among the drives).
  void Rebuild(const std::string& folder);
  // The text of an entry as drawn: the drive's shown name at depth 0,
  // below the full path or the last component without the trailing "\".
  std::string ShownText(int index) const;
  static int Depth(const std::string& entry);
  // The width the dropped list needs for its widest entry (at least the
  // box's own width), plus 5.
  int NeededDropWidth() const;
  void DrawItem(const DRAWITEMSTRUCT* item);

  // Watches the names below folder (as the disk spells it) from now on; a
  // folder on a drive that is neither fixed nor removable is not watched.
  void WatchFolder(const std::string& folder);
  void SetFolderCheck(std::function<void()> check) { check_ = std::move(check); }
  const PathWatcher& Watcher() const { return watcher_; }

  void SetDrawFullPath(BOOL full) { drawFullPath_ = full; }
  BOOL GetDrawFullPath() const { return drawFullPath_; }

  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FreeIcons();

  PathWatcher watcher_;
  std::string watched_;
  std::function<void()> check_;
  BOOL drawFullPath_ = TRUE;
};

}  // namespace folderscout
