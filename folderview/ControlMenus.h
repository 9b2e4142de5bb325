// ControlMenus.h: what the shell's context menus (ShellMenus.h) ask of the
// FolderScout control: the container's captions and the event they fire,
// the selection, the view mode and its texts, the list's label editing and
// its new-folder mark. The menus speak the code page, the control UTF-16;
// this is where the two meet.
#pragma once

#include "ShellMenus.h"

namespace folderscout {

class CFolderScoutCtrl;

class ControlMenuOwner : public ShellMenuOwner {
 public:
  explicit ControlMenuOwner(CFolderScoutCtrl& control) : control_(control) {}

  std::string UserMenuCaptions() override;
  std::string SelectedFilePaths() override;
  void ExecUserAction(const std::string& caption, const std::string& paths) override;
  bool ActivateListSelection() override;
  void EditListLabelAt(POINT clientPoint) override;
  int ListViewMode() override;
  void SetListViewMode(int mode) override;
  std::string ViewMenuText(int index) override;
  void SetNewFolderMark(bool set) override;

 private:
  CFolderScoutCtrl& control_;
};

}  // namespace folderscout
