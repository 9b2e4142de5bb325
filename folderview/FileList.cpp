/*
 * Shows a folder in a list control and keeps the rows in step with the disk. FillList reads the
 * folder, stores an owned find record as each row's item data, sorts, and starts a DetailWorker;
 * the worker's messages return through WindowProc to FillItemDetails, which adds type names and
 * icons. Change messages go to Refresh, which merges differences instead of reading everything
 * anew. The flags filling_ and refreshing_ and the worker's generation keep these paths from
 * working on each other's rows. The host supplies added columns, pictures and their order, and is
 * told when the layout changes.
 */
#include "FileList.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/winfileop.h"
#include "platform/winshellinfo.h"
#include "platform/windrive.h"

namespace folderscout {

namespace {
constexpr UINT kUpFolderIcon = 201;
constexpr UINT kDocumentIcon = 210;
// Indexes valid in both image lists. AddFixedImages adds these two first, so images of file types
// begin at 2.
constexpr int kUpFolderImage = 0;
constexpr int kDocumentImage = 1;
constexpr int kFirstTypeImage = 2;
// Images kept when the lists are cut back.
constexpr int kKeptImages = 3;
constexpr int kSmallIcon = 16;

// A refresh that message dispatch re-enters posts itself again instead.
bool g_refreshRunning = false;

// SHFileOperationA takes paths that each end with a zero, and one more zero closes the list. The
// result must therefore be passed on as a buffer with embedded zeros, not be rebuilt from its
// c_str().
std::string DoubleNullList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) {
    list += path;
    list.push_back('\0');
  }
  list.push_back('\0');
  return list;
}

bool RecordsDiffer(const FindRecord& a, const FindRecord& b) {
  return a.dwFileAttributes != b.dwFileAttributes || a.nFileSizeHigh != b.nFileSizeHigh ||
         a.nFileSizeLow != b.nFileSizeLow || std::strcmp(a.cFileName, b.cFileName) != 0 ||
         std::strcmp(a.cAlternateFileName, b.cAlternateFileName) != 0;
}

// A new name stays in its folder: no separators, nothing that names the
// folder itself or its parent.
bool IsPlainName(const std::string& name) {
  // Without this test a rename could move the item, since the name is simply appended to the
  // folder.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos;
}
int TextWidth(HDC dc, const std::string& text) {
  SIZE extent = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  return extent.cx;
}

// The text, shortened to end with "..." when it is wider than width.
std::string FitText(HDC dc, const std::string& text, int width) {
  if (TextWidth(dc, text) <= width) return text;
  // Drops one character more on each pass: "notes" is tried as "note...", then "not...", and so
  // on. When not even the dots fit they are returned anyway, so the result can be wider than
  // width.
  for (size_t keep = text.size(); keep > 0; --keep) {
    std::string shortened = text.substr(0, keep - 1) + "...";
    if (TextWidth(dc, shortened) <= width) return shortened;
  }
  return "...";
}
}  // namespace

// The defaults for a host that overrides nothing: blank added columns, no order among them, and no
// icons, which makes the list ask the shell for its own.
std::string FileListHost::TextForColumn(const std::string&, const std::string&) { return " "; }
int FileListHost::CompareForColumn(const std::string&, const std::string&, const std::string&) { return 0; }
HICON FileListHost::LargeIconFromFile(const std::string&, int) { return 0; }
HICON FileListHost::LoadListIcon(UINT, int) { return 0; }
void FileListHost::ShowBusy(bool) {}
void FileListHost::FolderUnreadable(const std::string&) {}
void FileListHost::ListLaidOut() {}

// A null host is replaced by a member object, so host_ can be used without a test. A host passed
// in is not owned.
FileList::FileList(FileListHost* host) : host_(host ? host : &defaultHost_) {}

FileList::~FileList() {
  // The window goes first, while this class's OnDestroy is still reached to stop the worker and
  // free the records. The image lists follow, once no control draws from them.
  if (m_hWnd) DestroyWindow();
  worker_.reset();
  if (smallImages_) ImageList_Destroy(smallImages_);
  if (largeImages_) ImageList_Destroy(largeImages_);
}

BOOL FileList::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, BOOL multiSelect, int largeIconSize) {
  multiSelect_ = multiSelect != FALSE;
  viewMode_ = static_cast<int>(style & LVS_TYPEMASK);
  // With shared image lists the control does not destroy them, which leaves that to the destructor
  // and to MakeLargeImages.
  style |= LVS_ALIGNLEFT | LVS_SHAREIMAGELISTS;
  if (!multiSelect_) style |= LVS_SINGLESEL;
  if (!CListCtrl::Create(style, rect, parent, id)) return FALSE;
  smallImages_ = ImageList_Create(kSmallIcon, kSmallIcon, ILC_COLOR32, 1, 1);
  AddFixedImages(smallImages_, kSmallIcon);
  SetImageList(smallImages_, LVSIL_SMALL);
  MakeLargeImages(largeIconSize);
  return TRUE;
}

void FileList::AddFixedImages(HIMAGELIST list, int size) {
  // The order of the two ids fixes their indexes: the parent folder's image is 0, the document's
  // is 1.
  for (UINT id : {kUpFolderIcon, kDocumentIcon}) {
    HICON icon = host_->LoadListIcon(id, size);
    if (!icon) {
      SHFILEINFOA info = {};
      // With SHGFI_USEFILEATTRIBUTES the shell goes by the attributes given and does not look on
      // the disk, so neither name passed below has to exist.
      UINT flags = SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | (size <= kSmallIcon ? SHGFI_SMALLICON : 0);
      DWORD attributes = id == kUpFolderIcon ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
      SHGetFileInfoA(id == kUpFolderIcon ? "folder" : "document", attributes, &info, sizeof info, flags);
      icon = info.hIcon;
    }
    ImageList_AddIcon(list, icon);
    // The image list keeps a copy of the picture, so the handle is released here.
    if (icon) DestroyIcon(icon);
  }
}

void FileList::MakeLargeImages(int size) {
  largeIconSize_ = size;
  if (largeImages_) ImageList_Destroy(largeImages_);
  largeImages_ = ImageList_Create(size, size, ILC_COLOR32, 1, 1);
  AddFixedImages(largeImages_, size);
  SetImageList(largeImages_, LVSIL_NORMAL);
}

BOOL FileList::SetFolder(const std::string& folder, const std::string& masks) {
  std::string wanted = masks.empty() ? "*.*" : masks;
  // FillList compares only the folder, so changed masks must clear the remembered one or the same
  // folder would not be read again.
  if (wanted != masks_) remembered_.clear();
  masks_ = wanted;
  // Stored before the fill, since a fill that has to be put off takes the folder and masks from
  // these members later.
  folder_ = WithSeparator(folder);
  return FillList(folder_);
}

// Reads nothing by itself: it only lets the next fill of the same folder go ahead.
void FileList::Reread() { remembered_.clear(); }

std::vector<std::string> FileList::Masks() const {
  std::vector<std::string> masks;
  size_t start = 0;
  for (;;) {
    size_t comma = masks_.find(',', start);
    std::string mask = masks_.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Empty pieces are skipped: "*.cpp,,*.h" gives two masks, and a text of commas alone ends up
    // as "*.*".
    if (!mask.empty()) masks.push_back(mask);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (masks.empty()) masks.push_back("*.*");
  return masks;
}

std::vector<std::string> FileList::ColumnNames() const {
  std::vector<std::string> names;
  HWND header = GetHeaderCtrl();
  int count = header ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    char text[256] = "";
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    GetColumn(i, &column);
    names.push_back(text);
  }
  return names;
}

// Answers FALSE only when there is no window. TRUE also covers a fill that was not needed, one put
// off, and an unreadable folder, which the host hears of through FolderUnreadable.
BOOL FileList::FillList(const std::string& folder) {
  if (folder.empty() || folder == remembered_) return TRUE;
  // A fill or refresh further up the call stack still uses the rows and records, so this one is
  // posted and runs after it.
  if (filling_ || refreshing_) {
    PostMessage(UM_REFILL);
    return TRUE;
  }
  if (!m_hWnd) return FALSE;
  filling_ = true;
  // Set before the reading, so a folder that proves unreadable is not tried again either until
  // remembered_ is cleared.
  remembered_ = folder;
  HCURSOR oldCursor = SetCursor(LoadCursorA(0, IDC_WAIT));

  // The worker ends before the rows go. Its messages still queued are then refused, as worker_ is
  // empty or has a newer generation.
  StopWorker();
  DeleteAllRecords();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  host_->ShowBusy(true);

  // Everything is read before the first row is inserted: if one mask fails, the vectors free their
  // records and the list stays empty.
  FindRecords folders, files;
  bool readable = ListFolder(ListMode::kFoldersWithParent, folder, "*.*", nullptr, &folders) >= 0;
  if (readable) {
    for (const std::string& mask : Masks()) {
      if (ListFolder(ListMode::kFiles, folder, mask, nullptr, &files) < 0) {
        readable = false;
        break;
      }
    }
  }
  if (readable) {
    // Counts one image per file as the worst case. Trimming is possible here because the list is
    // empty and no row refers to an image.
    if (static_cast<int>(files.size()) + nextImage_ > kMaxImages) TrimImages();
    SetItemCount(static_cast<int>(folders.size() + files.size()));
    // Folders go in before files. release() gives each record up to InsertListItem, which stores
    // or deletes it.
    for (FindRecords* records : {&folders, &files})
      for (auto& record : *records) InsertListItem(record.release(), -1);
    // Sorted before the worker starts, so that the walk follows the order on screen and its
    // indexes match the rows.
    SortList(sortKey_);
    StartWorker();
  }
  SetCursor(oldCursor);
  host_->ShowBusy(false);
  // Cleared before the host is told, so a host that sets another folder from its callback gets it
  // filled at once rather than posted.
  filling_ = false;
  if (!readable) host_->FolderUnreadable(folder);
  host_->ListLaidOut();
  return TRUE;
}

// Takes over the record: it becomes the row's item data, or is deleted when the control refuses
// the row. A negative updateItem appends a row; otherwise that row is overwritten, and its former
// record stays the caller's to delete.
void FileList::InsertListItem(FindRecord* record, int updateItem) {
  const bool parent = IsParentEntry(*record);
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = updateItem < 0 ? GetItemCount() : updateItem;
  item.pszText = const_cast<LPSTR>(parent ? "[..]" : record->cFileName);
  // I_IMAGECALLBACK marks a row whose details are still to come, and FillItemDetails tests for it.
  // The parent entry has its image from the start, so the worker's walk passes it by.
  item.iImage = parent ? kUpFolderImage : I_IMAGECALLBACK;
  item.lParam = reinterpret_cast<LPARAM>(record);
  int index = updateItem < 0 ? InsertItem(&item) : (SetItem(&item) ? updateItem : -1);
  if (index < 0) {
    delete record;
    return;
  }
  SetItemText(index, kSizeSubItem, SizeColumnText(*record).c_str());
  SetItemText(index, kTypeSubItem, "");
  SetItemText(index, kDateSubItem, DateColumnText(record->ftLastWriteTime).c_str());
}

// The pointer belongs to the row and holds only until the row is updated, deleted or refilled.
// Null for an index out of range.
const FindRecord* FileList::Record(int item) const {
  if (item < 0 || item >= GetItemCount()) return nullptr;
  return reinterpret_cast<const FindRecord*>(GetItemData(item));
}

void FileList::DeleteAllRecords() {
  int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    delete reinterpret_cast<FindRecord*>(GetItemData(i));
    // Cleared at once, so a notification sent while the rows are being removed finds null and not
    // a freed record.
    SetItemData(i, 0);
  }
  DeleteAllItems();
}

void FileList::TrimImages() {
  // Removed from the end, so the images still to be removed keep their indexes.
  for (HIMAGELIST list : {smallImages_, largeImages_})
    for (int i = ImageList_GetImageCount(list) - 1; i >= kKeptImages; --i) ImageList_Remove(list, i);
  // The cached indexes point at images just removed, so they have to go as well.
  typeIcons_.Clear();
  // Three images are kept but counting resumes at 2: the next AddImages replaces image 2, and
  // later ones are appended.
  nextImage_ = kFirstTypeImage;
}

// Puts the two icons at the same index of both lists and answers that index, so one image number
// serves every view. The caller keeps its handles and has to destroy them.
int FileList::AddImages(HICON small, HICON large) {
  const int index = nextImage_;
  for (auto [list, icon] : {std::pair{smallImages_, small}, std::pair{largeImages_, large}}) {
    // The large list is shorter after a change of the large-icon size:
    // padding keeps both lists' indexes the same.
    int count = ImageList_GetImageCount(list);
    // An image left over from a trim is replaced in place.
    if (index < count) {
      ImageList_ReplaceIcon(list, index, icon);
      continue;
    }
    // With index 7 and only 2 images in the list, places 2 to 6 are padded with this icon and the
    // real one lands at 7.
    for (; count < index; ++count) ImageList_AddIcon(list, icon);
    ImageList_AddIcon(list, icon);
  }
  ++nextImage_;
  return index;
}

// Fills the added columns, the type column and the image of one row, in that order. Runs on the UI
// thread, either for the worker's message (not forced) or when the control asks for an image
// (forced).
void FileList::FillItemDetails(int item, bool forced) {
  const FindRecord* record = Record(item);
  if (!record) return;
  LVITEMA current = {};
  current.mask = LVIF_IMAGE;
  current.iItem = item;
  GetItem(&current);
  // Lets a repeated walk pass quickly over finished rows: only new, changed or renamed ones still
  // carry the marker.
  if (!forced && current.iImage != I_IMAGECALLBACK) return;
  const std::string path = folder_ + record->cFileName;

  std::vector<std::string> columns = ColumnNames();
  for (size_t i = kFirstAddedSubItem; i < columns.size(); ++i)
    SetItemText(item, static_cast<int>(i), host_->TextForColumn(columns[i], path).c_str());

  SHFILEINFOA info = {};
  SHGetFileInfoA(path.c_str(), record->dwFileAttributes, &info, sizeof info, SHGFI_TYPENAME);
  std::string typeName = info.szTypeName;
  // The text shown and the cache key part ways for unknown types: "abc File" and "xyz File" are
  // shown as such but share one cached image.
  std::string shown = typeName, key = typeName;
  bool ownIcon = false;
  if (!typeName.empty()) {
    ownIcon = HasOwnIcon(path, typeName);
  } else {
    shown = FallbackTypeName(record->cFileName);
    key = kUnknownTypeKey;
  }
  SetItemText(item, kTypeSubItem, shown.c_str());

  HICON picture = IsFolder(*record) ? 0 : host_->LargeIconFromFile(path, largeIconSize_);
  int cached = typeIcons_.Find(key);
  int image = cached;
  // A cached image is reused only when the file has neither an icon of its own nor a picture from
  // the host; otherwise new images are added.
  if (ownIcon || cached < 0 || picture) {
    HICON small = picture, large = picture;
    if (!picture) {
      SHFILEINFOA icons = {};
      if (SHGetFileInfoA(path.c_str(), 0, &icons, sizeof icons, SHGFI_ICON | SHGFI_SMALLICON)) small = icons.hIcon;
      icons = {};
      if (SHGetFileInfoA(path.c_str(), 0, &icons, sizeof icons, SHGFI_ICON)) large = icons.hIcon;
      // If the shell gives only one of the two sizes, it serves for both lists.
      if (!small) small = large;
      if (!large) large = small;
    }
    image = small ? AddImages(small, large) : kDocumentImage;
    if (small) DestroyIcon(small);
    // Both variables may hold the same handle, which must not be destroyed twice.
    if (large && large != small) DestroyIcon(large);
    // Pictures and own icons belong to one file and would be wrong for others of its type. The
    // document image, used when no icon was found, is remembered like any other.
    if (!picture && !ownIcon) typeIcons_.Insert(key, image);
  }
  LVITEMA update = {};
  update.mask = LVIF_IMAGE;
  update.iItem = item;
  update.iImage = image;
  SetItem(&update);
}

// Affects real sub-folders only. Turning it on adds the shell's selected icon as a new image;
// turning it off looks up the cached image of the folder's type and leaves the row as it is when
// there is none.
void FileList::SetDropHighlight(int item, bool on) {
  const FindRecord* record = Record(item);
  if (!record || IsParentEntry(*record) || !IsFolder(*record)) return;
  const std::string path = folder_ + record->cFileName;
  int image = -1;
  if (on) {
    SHFILEINFOA info = {};
    const UINT size = viewMode_ == 0 ? SHGFI_LARGEICON : SHGFI_SMALLICON;
    if (SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SELECTED | size) && info.hIcon) {
      image = AddImages(info.hIcon, info.hIcon);
      DestroyIcon(info.hIcon);
    }
  } else {
    SHFILEINFOA info = {};
    SHGetFileInfoA(path.c_str(), record->dwFileAttributes, &info, sizeof info, SHGFI_TYPENAME);
    image = typeIcons_.Find(info.szTypeName[0] ? std::string(info.szTypeName) : std::string(kUnknownTypeKey));
  }
  if (image < 0) return;
  LVITEMA update = {};
  update.mask = LVIF_IMAGE;
  update.iItem = item;
  update.iImage = image;
  SetItem(&update);
}

void FileList::StartWorker() {
  // Raising the generation with each worker is what makes messages of an earlier one recognisable
  // in WindowProc.
  worker_ = std::make_unique<DetailWorker>(m_hWnd, UM_ITEMDETAILS, UM_LISTCHANGED, folder_, WatchableDrive(),
                                           ++generation_);
  // Without a worker the list still works: rows get their details when the control asks for their
  // image.
  if (worker_->Start())
    worker_->Wake(GetItemCount());
  else
    worker_.reset();
}

void FileList::StopWorker() { worker_.reset(); }

bool FileList::WatchableDrive() const {
  // Local file systems report their changes; RAM disks (tmpfs) as well as
  // disks.
  UINT type = GetDriveTypeA(folder_.c_str());
  return type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_RAMDISK;
}

void FileList::Refresh() {
  // The flag is shared by all lists of the process, so a refresh of one list also puts off that of
  // another.
  if (g_refreshRunning || filling_) {
    PostMessage(UM_LISTCHANGED);
    return;
  }
  g_refreshRunning = true;
  DWORD attributes = GetFileAttributesA(folder_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    g_refreshRunning = false;
    host_->FolderUnreadable(folder_);
    return;
  }
  // With the mark set only folders are merged, and the first new one is selected and opened for
  // naming. Vanished entries and files are left to a later refresh.
  if (newFolderMark_) {
    int counter = 0;
    MergeFolderEntries("", true, &counter, true);
    newFolderMark_ = false;
    g_refreshRunning = false;
    return;
  }
  int changes = 0;
  // Runs backwards, because deleting a row shifts only the rows after it, which have been dealt
  // with.
  for (int i = GetItemCount() - 1; i >= 0; --i) {
    const FindRecord* record = Record(i);
    if (!record || IsParentEntry(*record)) continue;
    if (GetFileAttributesA((folder_ + record->cFileName).c_str()) == INVALID_FILE_ATTRIBUTES) {
      delete record;
      DeleteItem(i);
      ++changes;
    }
  }
  MergeFolderEntries("", true, &changes, false);
  for (const std::string& mask : Masks()) MergeFolderEntries(mask, false, &changes, false);
  // The merges append new rows at the end, so one sort after all of them puts these in place.
  if (changes) SortList(sortKey_);
  int selected = GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0) {
    SetItemState(selected, LVIS_SELECTED, LVIS_SELECTED);
    EnsureVisible(selected, FALSE);
    RedrawItems(selected, selected);
  }
  // Row numbers may have changed, so the walk starts over with the new count.
  if (worker_) worker_->Wake(GetItemCount());
  g_refreshRunning = false;
  host_->ListLaidOut();
}

// Adds entries the list lacks and updates those that differ; it removes nothing. The answer is
// whether this call raised the counter, and an unreadable folder gives false with the rows
// untouched.
bool FileList::MergeFolderEntries(const std::string& mask, bool folders, int* counter, bool selectNew) {
  const int before = *counter;
  FindRecords listing;
  if (ListFolder(folders ? ListMode::kFolders : ListMode::kFiles, folder_, folders ? "*.*" : mask, nullptr,
                 &listing) < 0)
    return false;
  // Maps names, compared with case, to row numbers. These hold because rows are only appended in
  // the loop; the one sort inside it is followed by leaving the loop.
  std::unordered_map<std::string, int> byName;
  for (int i = 0, n = GetItemCount(); i < n; ++i)
    if (const FindRecord* record = Record(i)) byName.emplace(record->cFileName, i);
  for (auto& entry : listing) {
    auto found = byName.find(entry->cFileName);
    if (found == byName.end()) {
      SetItemCount(GetItemCount() + 1);
      FindRecord* record = entry.release();
      // SetItemCount only reserves room, so the count is still the old one and equals the index of
      // the row about to be appended.
      int index = GetItemCount();
      InsertListItem(record, -1);
      byName.emplace(record->cFileName, index);
      ++*counter;
      if (selectNew) {
        SortList(sortKey_);
        // Sorting has moved the new row, so it is found again by its record pointer, which no
        // other row shares.
        LVFINDINFOA find = {};
        find.flags = LVFI_PARAM;
        find.lParam = reinterpret_cast<LPARAM>(record);
        int at = FindItem(&find);
        if (at >= 0) {
          // The new folder alone is selected, so its name is what is edited.
          SetItemState(-1, 0, LVIS_SELECTED);
          SetItemState(at, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
          EnsureVisible(at, FALSE);
          SetFocus();
          EditLabel(at);
        }
        break;
      }
      continue;
    }
    FindRecord* old = reinterpret_cast<FindRecord*>(GetItemData(found->second));
    if (old && RecordsDiffer(*old, *entry)) {
      // The row gets the new record before the old one is deleted, so its item data never points
      // at freed memory. The update also restores the image marker, which brings fresh details.
      InsertListItem(entry.release(), found->second);
      delete old;
      ++*counter;
    }
  }
  host_->ListLaidOut();
  return *counter > before;
}

LPARAM FileList::SortKeyOfColumn(int column) {
  static const LPARAM kFixed[] = {kSortByName, kSortBySize, kSortByType, kSortByDate};
  // The fifth column, index 4, gives 213 + 4 = 217, just above the last built-in key 215, so
  // SortList passes it to the host.
  return column < 4 ? kFixed[column] : kSortFirstAddedColumn + column;
}

void FileList::SortList(LPARAM key) {
  sortKey_ = key;
  if (key <= kLastBuiltInSortKey) {
    SortItems(CompareBuiltIn, static_cast<DWORD_PTR>(key));
    return;
  }
  std::vector<std::string> columns = ColumnNames();
  size_t column = static_cast<size_t>(key - kSortFirstAddedColumn);
  // Kept in a member because the comparison callback receives nothing but the list. A column that
  // no longer exists gives an empty name.
  sortColumnName_ = column < columns.size() ? columns[column] : std::string();
  SortItems(CompareByColumnEvent, reinterpret_cast<DWORD_PTR>(this));
}

int CALLBACK FileList::CompareBuiltIn(LPARAM first, LPARAM second, LPARAM key) {
  return CompareListItems(reinterpret_cast<const FindRecord*>(first), reinterpret_cast<const FindRecord*>(second),
                          key);
}

int CALLBACK FileList::CompareByColumnEvent(LPARAM first, LPARAM second, LPARAM list) {
  auto* self = reinterpret_cast<FileList*>(list);
  auto* a = reinterpret_cast<const FindRecord*>(first);
  auto* b = reinterpret_cast<const FindRecord*>(second);
  if (!a || !b) return 0;
  // The parent entry stays first whatever the container's order.
  if (IsParentEntry(*a)) return -1;
  if (IsParentEntry(*b)) return 1;
  return self->host_->CompareForColumn(self->sortColumnName_, a->cFileName, b->cFileName);
}

// Takes the four list-view types 0 to 3 and ignores other values. Arranging and sorting happen
// even when the mode stays the same.
void FileList::SetView(int mode) {
  if (mode < 0 || mode > 3) return;
  if (mode != viewMode_) {
    // The alignment bits are cleared along with the type, as they depend on the mode: 1 and 3 get
    // left alignment back, 0 and 2 do not.
    DWORD style = GetStyle() & ~(LVS_TYPEMASK | LVS_ALIGNMASK);
    style |= static_cast<DWORD>(mode);
    if (mode == 1 || mode == 3) style |= LVS_ALIGNLEFT;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
    viewMode_ = mode;
  }
  Arrange(mode == 0 ? LVA_ALIGNLEFT : LVA_ALIGNTOP);
  host_->ListLaidOut();
  SortList(sortKey_);
}

void FileList::SetMultiSelect(BOOL multi) {
  // Compared as a truth value, so any non-zero BOOL counts as the same setting.
  if ((multi != FALSE) == multiSelect_) return;
  multiSelect_ = multi != FALSE;
  DWORD style = GetStyle() & ~LVS_SINGLESEL;
  if (!multiSelect_) style |= LVS_SINGLESEL;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
}

void FileList::SetLargeIconSize(int size) {
  // Other sizes are ignored without a message.
  if (size != 32 && size != 48 && size != 64 && size != 80) return;
  MakeLargeImages(size);
  typeIcons_.Clear();
  // Without this the posted refill would find its folder remembered and do nothing, and the rows
  // would keep their old image numbers.
  remembered_.clear();
  PostMessage(UM_REFILL);
}

// Gives full paths in row order. The two flags choose which kinds are wanted, and the parent entry
// is left out in either case.
std::vector<std::string> FileList::SelectedPaths(bool files, bool folders) const {
  std::vector<std::string> paths;
  for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) {
    const FindRecord* record = Record(i);
    if (!record || IsParentEntry(*record)) continue;
    if (IsFolder(*record) ? folders : files) paths.push_back(folder_ + record->cFileName);
  }
  return paths;
}

// Compares with case and answers the row, or -1 when no row has the name. It does not itself clear
// an earlier selection.
int FileList::SelectName(const std::string& name) {
  for (int i = 0, n = GetItemCount(); i < n; ++i) {
    const FindRecord* record = Record(i);
    if (record && name == record->cFileName) {
      SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      EnsureVisible(i, FALSE);
      return i;
    }
  }
  return -1;
}

// Answers false in every case, which keeps the control from taking over the typed text. After a
// successful rename the row's text is set here instead.
bool FileList::OnEndLabelEdit(const NMLVDISPINFOA* info) {
  const int item = info->item.iItem;
  FindRecord* record = reinterpret_cast<FindRecord*>(GetItemData(item));
  // A null text means that the editing was cancelled.
  if (!record || !info->item.pszText) return false;
  std::string name = info->item.pszText;
  // The length limit leaves room for the closing zero when the name is copied into the record,
  // whose name field holds MAX_PATH characters.
  if (name == editStartText_ || name == record->cFileName || !IsPlainName(name) || name.size() >= MAX_PATH)
    return false;
  std::string from = DoubleNullList({folder_ + record->cFileName});
  std::string to = DoubleNullList({folder_ + name});
  SHFILEOPSTRUCTA op = {};
  op.hwnd = m_hWnd;
  op.wFunc = FO_RENAME;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  // The item keeps its old name when the disk does.
  if (SHFileOperationA(&op) != 0 || op.fAnyOperationsAborted) return false;
  // The record is changed before the sort, because the comparison reads names from the records and
  // not from the rows.
  std::strcpy(record->cFileName, name.c_str());
  LVITEMA update = {};
  update.mask = LVIF_TEXT | LVIF_IMAGE;
  update.iItem = item;
  update.pszText = record->cFileName;
  // A new extension can mean a new type, so the image is marked as missing and the details are
  // looked up again.
  update.iImage = I_IMAGECALLBACK;
  SetItem(&update);
  SortList(sortKey_);
  return false;
}

void FileList::DeleteSelected() {
  std::vector<std::string> paths = SelectedPaths(true, true);
  if (paths.empty()) return;
  std::string from = DoubleNullList(paths);
  SHFILEOPSTRUCTA op = {};
  op.hwnd = m_hWnd;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_ALLOWUNDO;
  SHFileOperationA(&op);
  // The outcome of the deletion needs no test: the refresh asks the disk for each entry, so rows
  // vanish only when their files did, even after a cancelled or partial deletion.
  Refresh();
}

// Receives the list's own notifications before the parent handles them. TRUE ends the handling
// here, while FALSE lets the parent have the message.
BOOL FileList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM && lParam) {
    DrawUnfocused(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  if (message != WM_NOTIFY || !lParam) return CListCtrl::OnChildNotify(message, wParam, lParam, result);
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  switch (header->code) {
    case LVN_GETDISPINFOA: {
      auto* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
      if (!filling_ && (info->item.mask & LVIF_IMAGE)) {
        // Forced, as the control asks because it has no image yet. The details are stored in the
        // row, so it need not ask again.
        FillItemDetails(info->item.iItem, true);
        LVITEMA now = {};
        now.mask = LVIF_IMAGE;
        now.iItem = info->item.iItem;
        GetItem(&now);
        // If the row still has no image, for example because it has no record, the document image
        // is drawn.
        info->item.iImage = now.iImage == I_IMAGECALLBACK ? kDocumentImage : now.iImage;
      }
      if (result) *result = 0;
      return TRUE;
    }
    case LVN_COLUMNCLICK:
      SortList(SortKeyOfColumn(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem));
      if (result) *result = 0;
      return TRUE;
    case LVN_BEGINLABELEDITA: {
      auto* info = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
      const FindRecord* record = Record(info->item.iItem);
      // A non-zero result stops the control from opening the edit box.
      bool refuse = !record || IsParentEntry(*record);
      if (!refuse) editStartText_ = GetItemText(info->item.iItem, 0);
      if (result) *result = refuse;
      return TRUE;
    }
    case LVN_ENDLABELEDITA:
      if (result) *result = OnEndLabelEdit(reinterpret_cast<const NMLVDISPINFOA*>(lParam));
      editStartText_.clear();
      return TRUE;
    case LVN_KEYDOWN: {
      WORD key = reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey;
      if (key == VK_DELETE) {
        DeleteSelected();
      } else if (key == VK_F5) {
        remembered_.clear();
        // Posted rather than called, so the key's handling is finished before the rows are
        // replaced.
        PostMessage(UM_REFILL);
      }
      return FALSE;  // the parent still hears of the key
    }
    default: return CListCtrl::OnChildNotify(message, wParam, lParam, result);
  }
}

LRESULT FileList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Several queued refills cost one reading: after the first, the folder is remembered and the
    // others return at once.
    case UM_REFILL: FillList(folder_); return 0;
    case UM_LISTCHANGED:
      if (!filling_) {
        // Makes a fill that arrives while Refresh runs wait, since Refresh holds row numbers and
        // record pointers.
        refreshing_ = true;
        Refresh();
        refreshing_ = false;
      }
      return 0;
    // The row number is checked against the present count, as rows may have been deleted after the
    // message was posted.
    case UM_ITEMDETAILS:
      // Requests of a worker stopped since are dropped.
      if (!filling_ && worker_ && static_cast<UINT>(lParam) == worker_->Generation() &&
          static_cast<int>(wParam) < GetItemCount())
        FillItemDetails(static_cast<int>(wParam), false);
      return 0;
    default: return CListCtrl::WindowProc(message, wParam, lParam);
  }
}

void FileList::OnDestroy() {
  // The rows must still exist when their records are freed, so this comes before the base class's
  // handling.
  StopWorker();
  DeleteAllRecords();
  CListCtrl::OnDestroy();
}

void FileList::SetOwnerDraw(bool on) {
  // Focus changes and clicks may ask for the state already set; the early return spares a style
  // change and a repaint.
  if (on == ownerDraw_ || !m_hWnd) return;
  ownerDraw_ = on;
  if (on)
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
  else
    ModifyStyle(LVS_OWNERDRAWFIXED, 0);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void FileList::OnSetFocus(CWnd* oldWnd) {
  SetOwnerDraw(false);
  CListCtrl::OnSetFocus(oldWnd);
}

void FileList::OnKillFocus(CWnd* newWnd) {
  HWND to = newWnd ? newWnd->GetSafeHwnd() : 0;
  // Focus going to a child of the list, such as the edit box of a label, does not count as leaving
  // it.
  if (!to || !::IsChild(m_hWnd, to)) SetOwnerDraw(true);
  CListCtrl::OnKillFocus(newWnd);
}

void FileList::OnLButtonDown(UINT flags, POINT point) {
  SetOwnerDraw(false);
  CListCtrl::OnLButtonDown(flags, point);
}

// Paints a whole row while the list lacks the focus: background, a frame around a selected name in
// place of a filled bar, the icon, then the text of each column.
void FileList::DrawUnfocused(const DRAWITEMSTRUCT* draw) {
  HDC dc = draw->hDC;
  const int item = static_cast<int>(draw->itemID);
  RECT row = draw->rcItem;
  HBRUSH background = CreateSolidBrush(GetBkColor());
  FillRect(dc, &row, background);
  DeleteObject(background);
  if (draw->itemState & ODS_FOCUS) DrawFocusRect(dc, &row);

  const int columns = static_cast<int>(ColumnNames().size());
  const std::string name = GetItemText(item, 0);
  const int firstWidth = GetColumnWidth(0);
  if (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) {
    SIZE extent = {};
    GetTextExtentPoint32A(dc, name.c_str(), static_cast<int>(name.size()), &extent);
    // A name 60 pixels wide gets a frame of 60 + 1 + 24 = 85 pixels, cut to the first column's
    // width.
    int width = std::min(static_cast<int>(extent.cx) + 1 + kSmallIcon * 3 / 2, firstWidth);
    RECT frame = {row.left, row.top, row.left + width, row.bottom - 2};
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    FrameRect(dc, &frame, highlight);
    DeleteObject(highlight);
  }
  LVITEMA image = {};
  image.mask = LVIF_IMAGE;
  image.iItem = item;
  GetItem(&image);
  // A row still waiting for its image has a negative index, and no icon is drawn for it.
  if (image.iImage >= 0) ImageList_Draw(smallImages_, image.iImage, dc, row.left, row.top, ILD_TRANSPARENT);

  ::SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkMode(dc, TRANSPARENT);
  int x = row.left;
  // At least one pass, so the name is drawn even when there is no header to count columns from.
  for (int column = 0; column < std::max(columns, 1); ++column) {
    const int width = GetColumnWidth(column);
    const int margin = column == 0 ? 4 + kSmallIcon : 6;
    // In a column 100 pixels wide the name runs from 20, right of the icon, to 96; other columns
    // run from 6 to 94.
    RECT cell = {x + margin, row.top + 2, x + width - (column == 0 ? 4 : 6), row.bottom};
    if (column == 0) cell.left = x + kSmallIcon + 4;
    std::string text = GetItemText(item, column);
    // A column narrower than its margins has no room for text and is skipped, yet x still moves on
    // by its width.
    if (cell.right > cell.left) {
      text = FitText(dc, text, cell.right - cell.left);
      // DT_NOPREFIX draws an ampersand in a file name as it is, instead of underlining the next
      // letter.
      DrawTextA(dc, text.c_str(), -1, &cell, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
    x += width;
  }
}

}  // namespace folderscout
