/*
 * Fills an owner-drawn drop-down with the drives and the current folder's ancestors, and draws and
 * measures the entries. Rebuild stores each entry's path as its text and a shell icon as its item
 * data; ShownText and Depth later derive caption and indent from that path, for drawing and
 * measuring alike. The icons live only in the item data, so they must be destroyed before the list
 * is emptied or its window goes. Folder changes arrive from the watcher thread as a posted message
 * and run the stored check.
 */
#include "PathBox.h"

#include <algorithm>

#include "DriveWatcher.h"
#include "platform/windevice.h"
#include "platform/winicon.h"
#include "platform/winshellinfo.h"

namespace folderscout {

namespace {

// SHGFI_USEFILEATTRIBUTES makes the shell go by the given attributes instead of looking the path
// up on disk. The caller owns the icon.
HICON SmallIcon(const std::string& path, DWORD attributes, UINT more) {
  SHFILEINFOA info{};
  if (!SHGetFileInfoA(path.c_str(), attributes, &info, sizeof info,
                      SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES | more))
    return 0;
  return info.hIcon;
}

std::string DriveName(const std::string& root) {
  SHFILEINFOA info{};
  if (SHGetFileInfoA(root.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) && info.szDisplayName[0])
    return info.szDisplayName;
  return root;
}

// Compares without regard to case, so a folder given as "d:\work\" still finds the entry "D:\".
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return toupper(x) == toupper(y); });
}

}  // namespace

CPathComboBox::~CPathComboBox() { FreeIcons(); }

void CPathComboBox::FreeIcons() {
  // Without a window there is no list left to read the handles from.
  if (!m_hWnd) return;
  for (int i = 0; i < GetCount(); ++i) {
    HICON icon = reinterpret_cast<HICON>(GetItemData(i));
    if (icon) DestroyIcon(icon);
    // Zeroing the data keeps a second pass, such as the destructor's, from destroying the same
    // icon twice.
    SetItemData(i, 0);
  }
}

void CPathComboBox::OnDestroy() {
  // Stop waits for the thread to end, so no report is posted to the window once it is gone.
  watcher_.Stop();
  watched_.clear();
  FreeIcons();
  CComboBox::OnDestroy();
}

void CPathComboBox::WatchFolder(const std::string& folder) {
  if (!m_hWnd) return;
  // A watch covers the subtree it began with, so a new folder gets a new
  // watch; a thread that ended (its folder could not be watched) is let go
  // and tried again.
  if (folder == watched_ && watcher_.Running()) return;
  // Start refuses while a thread handle is held, even that of an ended thread, so Stop has to come
  // first.
  watcher_.Stop();
  watched_ = folder;
  watcher_.Start(m_hWnd, folder);
}

LRESULT CPathComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_CHECKFOLDER) {
    watcher_.Acknowledge();
    if (check_) check_();
    return 0;
  }
  return CComboBox::WindowProc(message, wParam, lParam);
}

// "D:\" gives 0 and "D:\WORK\NOTES\" gives 2; text without any "\" counts as 0 too.
int CPathComboBox::Depth(const std::string& entry) {
  const size_t first = entry.find('\\');
  if (first == std::string::npos) return 0;
  return static_cast<int>(std::count(entry.begin() + static_cast<std::ptrdiff_t>(first) + 1, entry.end(), '\\'));
}

void CPathComboBox::Rebuild(const std::string& folder) {
  if (!m_hWnd) return;
  // ResetContent drops the item data, the only place the icon handles are kept, so they are freed
  // first.
  FreeIcons();
  ResetContent();
  // For "D:\WORK\NOTES\" n is 3, and the loop below runs for i = 1 and 2, adding "D:\WORK\" and
  // "D:\WORK\NOTES\".
  const int n = static_cast<int>(std::count(folder.begin(), folder.end(), '\\'));
  const size_t first = folder.find('\\');
  const std::string root = first == std::string::npos ? folder : folder.substr(0, first + 1);
  int select = -1;
  const DWORD drives = GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    if (!(drives & (1u << letter))) continue;
    const std::string drive = std::string(1, static_cast<char>('A' + letter)) + ":\\";
    int index = AddString(drive.c_str());
    SetItemData(index, reinterpret_cast<DWORD_PTR>(SmallIcon(drive, 0, SHGFI_TYPENAME)));
    if (!SameText(drive, root)) continue;
    select = index;
    size_t cut = first;
    for (int i = 1; i < n; ++i) {
      cut = folder.find('\\', cut + 1);
      const std::string ancestor = folder.substr(0, cut);
      // The last round is the folder itself, which gets the open icon; its ancestors get the
      // closed one.
      const UINT open = i == n - 1 ? SHGFI_OPENICON : 0;
      HICON icon = SmallIcon(ancestor, FILE_ATTRIBUTE_DIRECTORY, open);
      index = AddString((ancestor + "\\").c_str());
      SetItemData(index, reinterpret_cast<DWORD_PTR>(icon));
      select = index;
    }
  }
  SendMessageA(m_hWnd, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(NeededDropWidth()), 0);
  // Still -1 when no drive matched, which leaves the box without a selection.
  SetCurSel(select);
}

std::string CPathComboBox::ShownText(int index) const {
  std::string entry = GetLBText(index);
  const int depth = Depth(entry);
  if (depth == 0) return DriveName(entry);
  if (!entry.empty() && entry.back() == '\\') entry.pop_back();
  if (drawFullPath_) return entry;
  // Without the full path "D:\WORK\NOTES\" shows as "NOTES".
  return entry.substr(entry.rfind('\\') + 1);
}

int CPathComboBox::NeededDropWidth() const {
  RECT own;
  GetWindowRect(&own);
  int widest = own.right - own.left;
  HDC dc = GetDC(m_hWnd);
  // The text is measured in the box's own font; a fresh DC would use the system font and give
  // wrong widths.
  HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  for (int i = 0; i < GetCount(); ++i) {
    const std::string text = ShownText(i);
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    widest = std::max(widest, static_cast<int>(size.cx) + Depth(GetLBText(i)) * 18 + 36);
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(m_hWnd, dc);
  return widest + 5;
}

void CPathComboBox::DrawItem(const DRAWITEMSTRUCT* item) {
  // An item number of -1 means there is no entry to draw.
  if (static_cast<int>(item->itemID) < 0) return;
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  const int index = static_cast<int>(item->itemID);
  const int iconWidth = GetSystemMetrics(SM_CXSMICON);
  const bool inFace = (item->itemState & ODS_COMBOBOXEDIT) != 0;
  // The closed box shows its entry without indent; only rows of the dropped list are moved right
  // by their depth.
  const int x = r.left + (inFace ? 0 : Depth(GetLBText(index)) * iconWidth);
  HICON icon = reinterpret_cast<HICON>(item->itemData);
  // Centres the icon in the row: a 16 pixel icon in a 20 pixel row starts 2 pixels down.
  if (icon) DrawIconEx(dc, x, r.top + (r.bottom - r.top - iconWidth) / 2, icon, iconWidth, iconWidth, 0, 0, DI_NORMAL);
  const std::string text = ShownText(index);
  TextOutA(dc, x + iconWidth + 6, r.top + 1, text.c_str(), static_cast<int>(text.size()));
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
}

}  // namespace folderscout
