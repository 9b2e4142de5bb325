// The current folder and the mask list: how they change, how the views are
// told, the fallback to the deepest existing ancestor and the settling of
// the list selection into one pair of events.
#include <algorithm>

#include "DiskPath.h"
#include "FolderScoutCtrl.h"
#include "PathText.h"
#include "resource.h"
#include "platform/windrive.h"
#include "platform/winformatmsg.h"

namespace folderscout {

namespace {

std::u16string WithBackslash(std::u16string path) {
  if (path.empty() || path.back() != u'\\') path += u'\\';
  return path;
}

bool IsFolder(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesA(DiskSpelling(Ansi(path)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A drive letter without a folder of its own has no root to read.
bool DriveExists(const std::u16string& root) {
  if (GetDriveTypeA(Ansi(root).c_str()) == DRIVE_NO_ROOT_DIR) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return IsFolder(root);
}

std::vector<std::u16string> Components(const std::u16string& path) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t cut = path.find(u'\\', start);
    if (cut == std::u16string::npos) cut = path.size();
    if (cut > start) parts.push_back(path.substr(start, cut - start));
    start = cut + 1;
  }
  return parts;
}

size_t CountBackslashes(const std::u16string& path) {
  return static_cast<size_t>(std::count(path.begin(), path.end(), u'\\'));
}

}  // namespace

std::u16string CFolderScoutCtrl::NormalizeMasks(const std::u16string& masks) {
  static const std::u16string kCuts = u" ,;|()";
  std::u16string joined;
  size_t start = 0;
  while (start <= masks.size()) {
    size_t cut = masks.find_first_of(kCuts, start);
    if (cut == std::u16string::npos) cut = masks.size();
    const std::u16string piece = masks.substr(start, cut - start);
    if (piece.find(u"*.") != std::u16string::npos) {
      if (!joined.empty()) joined += u',';
      joined += piece;
    }
    start = cut + 1;
  }
  return joined.empty() ? u"*.*" : joined;
}

void CFolderScoutCtrl::SetFolderFromOutside(const std::u16string& path) {
  dirPath_ = WithBackslash(path);
  RebuildPathBox();
  if (controlState_ != 1) FillList();
  SyncTreeToFolder();
  SetModifiedFlag();
}

void CFolderScoutCtrl::SetCurrentFolder(const std::u16string& path, bool force) {
  dirPath_ = UpperAscii(dirPath_);
  const std::u16string upper = UpperAscii(path);
  if (force)
    list_->ForgetFolder();
  else if (dirPath_ == upper || dirPath_ == upper + u"\\")
    return;
  dirPath_ = WithBackslash(upper);
  if ((force || controlState_ == 2) && list_->Window()->m_hWnd && tree_->Window()->m_hWnd)
    PostMessageA(m_hWnd, kRefillMessage, 0, 0);
  FireOnSelectedDir(dirPath_);
  RebuildPathBox();
}

std::string CFolderScoutCtrl::DiskFolder() const { return DiskSpelling(Ansi(dirPath_)); }

void CFolderScoutCtrl::OnTreeChoice(const std::u16string& path, bool forced) {
  if (syncingTree_ && !forced) return;
  SetCurrentFolder(path, forced);
}

void CFolderScoutCtrl::SyncTreeToFolder() {
  if (controlState_ != 0 && tree_->Window()->m_hWnd) {
    syncingTree_ = true;
    tree_->SetCurrentPath(dirPath_);
    syncingTree_ = false;
    FireOnSelectedDir(dirPath_);
  }
  UpdateUpButton();
}

void CFolderScoutCtrl::RebuildPathBox() {
  if (pathBox_.m_hWnd) {
    pathBox_.Rebuild(Ansi(dirPath_));
    pathBox_.WatchFolder(DiskFolder());
  }
  UpdateUpButton();
}

void CFolderScoutCtrl::UpdateUpButton() {
  // A drive root such as "C:\" has no level above it.
  if (toolBar_.m_hWnd) toolBar_.EnableButton(ID_UP_ONE_LEVEL, dirPath_.size() >= 4);
}

BOOL CFolderScoutCtrl::FillList() {
  if (!list_->Window()->m_hWnd) return FALSE;
  // A folder that cannot be read gives way to its deepest existing
  // ancestor, which the walk lists instead.
  if (!EnsureFolderExists()) return TRUE;
  list_->SetFolder(dirPath_, maskPath_);
  return TRUE;
}

BOOL CFolderScoutCtrl::SelectPathBoxEntry(int offset) {
  std::u16string folder = dirPath_;
  if (pathBox_.m_hWnd) {
    const int index = pathBox_.GetCurSel() - offset;
    if (pathBox_.GetCurSel() >= 0 && index >= 0 && index < pathBox_.GetCount())
      folder = Wide(pathBox_.GetLBText(index));
  }
  dirPath_ = folder;
  RebuildPathBox();
  if (controlState_ == 1 || FillList()) {
    SyncTreeToFolder();
    FireOnSelectedFiles(u"");
    FireOnSelectedDir(u"");
    return TRUE;
  }
  return FALSE;
}

void CFolderScoutCtrl::UpOneLevel() {
  if (CountBackslashes(dirPath_) <= 1) return;
  SelectPathBoxEntry(1);
}

BOOL CFolderScoutCtrl::EnsureFolderExists() {
  // A file named as the folder cannot be listed either: it is left for
  // its folder like a folder that vanished.
  if (IsFolder(dirPath_) && DriveExists(dirPath_.substr(0, dirPath_.find(u'\\') + 1))) return TRUE;
  SetLastError(0);
  ClimbToExistingFolder();
  return FALSE;
}

void CFolderScoutCtrl::ClimbToExistingFolder() {
  if (climbing_) return;
  climbing_ = true;
  const std::vector<std::u16string> parts = Components(dirPath_);
  const std::u16string root = parts.empty() ? std::u16string() : parts[0] + u"\\";
  if (!root.empty() && DriveExists(root)) {
    // Component by component while each is a folder. A component that is a
    // file ends the walk at its folder; nothing is opened on the way, so a
    // property value never starts a program.
    std::u16string deepest = root, built = root;
    for (size_t i = 1; i < parts.size(); ++i) {
      built += parts[i];
      if (!IsFolder(built)) break;
      built += u'\\';
      deepest = built;
    }
    SetFolderFromOutside(deepest);
  } else {
    dirPath_ = UpperAscii(dirPath_);
    if (pathBox_.m_hWnd) pathBox_.SetFocus();
    const DWORD error = GetLastError();
    if (error != 0) {
      char text[1024] = {};
      if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                         sizeof text, nullptr) &&
          text[0]) {
        const std::string message = Ansi(dirPath_.substr(0, 2)) + " " + text;
        HWND owner = m_hWnd ? ::GetParent(m_hWnd) : 0;
        MessageBoxA(owner, message.c_str(), "Error", MB_OK | MB_ICONERROR);
      }
    }
    SetLastError(0);
    SetFolderFromOutside(u"c:\\");
    // The tree reads its drives again, so the missing one leaves it.
    if (tree_->Window()->m_hWnd) tree_->Resync();
  }
  climbing_ = false;
}

std::u16string CFolderScoutCtrl::CollectSelection(bool folders) const {
  std::u16string joined;
  // The paths name what is on disk, also where the tree upper-cased the
  // current folder.
  const std::u16string folder = Wide(DiskFolder());
  for (const ListEntry& entry : list_->GetSelectedEntries()) {
    if (entry.folder != folders) continue;
    if (!joined.empty()) joined += u',';
    joined += folder + entry.name;
  }
  return joined;
}

BOOL CFolderScoutCtrl::ActivateListSelection() {
  if (!list_->Window()->m_hWnd) return FALSE;
  const std::vector<ListEntry> selected = list_->GetSelectedEntries();
  if (selected.empty()) return TRUE;
  const ListEntry& entry = selected.front();
  if (entry.folder && entry.name != u"..") {
    dirPath_ += entry.name + u"\\";
    RebuildPathBox();
    if (controlState_ != 1) FillList();
    SyncTreeToFolder();
    list_->SelectEntry(u"..");
    SyncTreeToFolder();
    return TRUE;
  }
  if (entry.folder) {
    std::u16string left = dirPath_.substr(0, dirPath_.size() - 1);
    left = left.substr(left.rfind(u'\\') + 1);
    UpOneLevel();
    list_->SelectEntry(left);
    return TRUE;
  }
  if (execute_) return FALSE;
  FireOnLDblclkList(Wide(DiskFolder()) + entry.name);
  InvalidateRect(m_hWnd, nullptr, TRUE);
  return TRUE;
}

void CFolderScoutCtrl::FireSelectionEvents() {
  const std::u16string files = CollectSelection(false);
  if (files.empty()) {
    FireOnSelectedDir(CollectSelection(true));
    FireOnSelectedFiles(u"");
  } else {
    FireOnSelectedFiles(files);
  }
}

void CFolderScoutCtrl::OnTimer(UINT_PTR id) {
  COleControl::OnTimer(id);
  if (id != kSelectionTimer) return;
  // Quiet for one whole period: the burst is over.
  if (selectionChanges_ == lastSeenChanges_) {
    KillTimer(kSelectionTimer);
    selectionChanges_ = 0;
    lastSeenChanges_ = -1;
    FireSelectionEvents();
  } else {
    lastSeenChanges_ = selectionChanges_;
  }
}

}  // namespace folderscout
