// The plain panes: a tree view holding the current folder and a list view
// of its entries. They serve the window until the full tree and list take
// their place here.
#include "ViewChildren.h"

#include <algorithm>

#include "PathText.h"
#include "platform/afxctlcommon.h"
#include "platform/afxctllist.h"
#include "platform/winfile.h"

namespace folderscout {

namespace {

// "*" any run, "?" one character, letters without case (as the drive
// letters' file systems are shown).
bool MatchesMask(const char* name, const char* mask) {
  while (*mask) {
    if (*mask == '*') {
      ++mask;
      if (!*mask) return true;
      for (const char* n = name; *n; ++n)
        if (MatchesMask(n, mask)) return true;
      return MatchesMask("", mask);
    }
    if (!*name) return false;
    if (*mask != '?' && tolower(static_cast<unsigned char>(*mask)) != tolower(static_cast<unsigned char>(*name)))
      return false;
    ++mask;
    ++name;
  }
  return *name == 0;
}

bool MatchesAny(const std::string& name, const std::string& masks) {
  size_t start = 0;
  while (start <= masks.size()) {
    size_t comma = masks.find(',', start);
    if (comma == std::string::npos) comma = masks.size();
    std::string mask = masks.substr(start, comma - start);
    // "*.*" takes names without a dot too, as it always has.
    if (mask == "*.*" || MatchesMask(name.c_str(), mask.c_str())) return true;
    start = comma + 1;
  }
  return false;
}

class PlainTree : public FolderTreeView {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override {
    return tree_.Create(style, rect, parent, id);
  }
  CWnd* Window() override { return &tree_; }
  void SetCurrentPath(const std::u16string& path) override {
    path_ = path;
    if (!tree_.m_hWnd) return;
    tree_.DeleteAllItems();
    tree_.SelectItem(tree_.InsertItem(Ansi(path).c_str()));
  }
  std::u16string GetCurrentPath() const override { return path_; }
  void Resync() override { SetCurrentPath(path_); }

 private:
  CTreeCtrl tree_;
  std::u16string path_;
};

constexpr DWORD_PTR kFolderData = 1;

class PlainList : public FileListView {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override {
    return list_.Create(style, rect, parent, id);
  }
  CWnd* Window() override { return &list_; }

  BOOL SetFolder(const std::u16string& folder, const std::u16string& masks) override {
    if (!list_.m_hWnd) return FALSE;
    if (folder == shown_ && masks == masks_) return TRUE;
    shown_ = folder;
    masks_ = masks;
    Refresh();
    return TRUE;
  }

  void Refresh() override {
    if (!list_.m_hWnd) return;
    list_.DeleteAllItems();
    const std::string folder = Ansi(shown_), masks = Ansi(masks_);
    std::vector<std::string> folders, files;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          folders.push_back(name);
        else if (MatchesAny(name, masks))
          files.push_back(name);
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    int index = 0;
    // Below a drive root the first entry leads to the parent.
    if (std::count(folder.begin(), folder.end(), '\\') > 1)
      list_.InsertItem(LVIF_TEXT | LVIF_PARAM, index++, "[..]", 0, 0, 0, kFolderData);
    for (const std::string& name : folders)
      list_.InsertItem(LVIF_TEXT | LVIF_PARAM, index++, name.c_str(), 0, 0, 0, kFolderData);
    for (const std::string& name : files) list_.InsertItem(LVIF_TEXT | LVIF_PARAM, index++, name.c_str(), 0, 0, 0, 0);
  }

  void ForgetFolder() override { shown_.clear(); }

  void SetView(int mode) override {
    static const DWORD kStyles[] = {LVS_ICON, LVS_REPORT, LVS_SMALLICON, LVS_LIST};
    if (mode < 0 || mode > 3) return;
    view_ = mode;
    if (!list_.m_hWnd) return;
    DWORD style = static_cast<DWORD>(GetWindowLongA(list_.m_hWnd, GWL_STYLE));
    SetWindowLongA(list_.m_hWnd, GWL_STYLE, static_cast<LONG>((style & ~LVS_TYPEMASK) | kStyles[mode]));
  }
  int GetView() const override { return view_; }
  void SortByColumn(int) override {}

  std::vector<ListEntry> GetSelectedEntries() const override {
    std::vector<ListEntry> entries;
    if (!list_.m_hWnd) return entries;
    for (int i = list_.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list_.GetNextItem(i, LVNI_SELECTED))
      entries.push_back(GetEntry(i));
    return entries;
  }
  int GetEntryCount() const override { return list_.m_hWnd ? list_.GetItemCount() : 0; }
  ListEntry GetEntry(int index) const override {
    std::string text = list_.GetItemText(index, 0);
    if (text == "[..]") text = "..";
    return {Wide(text), list_.GetItemData(index) == kFolderData};
  }
  BOOL SelectEntry(const std::u16string& name) override {
    for (int i = 0; i < GetEntryCount(); ++i)
      if (GetEntry(i).name == name) {
        list_.SetItemState(-1, 0, LVIS_SELECTED);
        list_.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list_.EnsureVisible(i, FALSE);
        return TRUE;
      }
    return FALSE;
  }
  int EntryAt(POINT point) const override { return list_.m_hWnd ? list_.HitTest(point) : -1; }
  bool IsEditingLabel() const override {
    HWND edit = list_.m_hWnd ? list_.GetEditControl() : 0;
    return edit && GetFocus() == edit;
  }

 private:
  mutable CListCtrl list_;
  std::u16string shown_, masks_;
  int view_ = 1;
};

}  // namespace

std::unique_ptr<FolderTreeView> MakeFolderTree() { return std::make_unique<PlainTree>(); }
std::unique_ptr<FileListView> MakeFileList() { return std::make_unique<PlainList>(); }

}  // namespace folderscout
