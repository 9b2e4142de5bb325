/*
 * Forwards the menus' requests to the control, turning its answers into code page text with Ansi
 * and the menus' arguments into UTF-16 with Wide.
 */
#include "ControlMenus.h"

#include "FolderScoutCtrl.h"
#include "PathText.h"

namespace folderscout {

std::string ControlMenuOwner::UserMenuCaptions() { return Ansi(control_.GetMenuItems()); }

// False selects the files: chosen folders are left out, and several paths come joined by commas.
std::string ControlMenuOwner::SelectedFilePaths() { return Ansi(control_.CollectSelection(false)); }

void ControlMenuOwner::ExecUserAction(const std::string& caption, const std::string& paths) {
  control_.FireOnExecUserAction(Wide(caption), Wide(paths));
}

// An empty selection also counts as handled and gives true.
bool ControlMenuOwner::ActivateListSelection() { return control_.ActivateListSelection() != FALSE; }

void ControlMenuOwner::EditListLabelAt(POINT clientPoint) { control_.List().EditLabelAt(clientPoint); }

int ControlMenuOwner::ListViewMode() { return control_.GetListViewState(); }

void ControlMenuOwner::SetListViewMode(int mode) { control_.SetListViewState(static_cast<SHORT>(mode)); }

std::string ControlMenuOwner::ViewMenuText(int index) { return Ansi(control_.GetViewMenuText(index)); }

void ControlMenuOwner::SetNewFolderMark(bool set) { control_.List().ExpectNewFolder(set); }

}  // namespace folderscout
