// FileList.h: the control's file list, a list view over one folder.
//
// Every item owns a heap copy of its directory entry (FileDetails.h) as
// its item data: ".." shows as "[..]" with the up-folder image, folders
// before files, the files of each mask in mask order (a file that matches
// two masks is listed twice). Reading a folder only lists names, sizes and
// dates; type texts, icons and the texts of added columns come afterwards,
// item by item, when the list paints an item still without image or when
// the background worker (DetailWorker.h) asks for the next one. Images 0
// and 1 of both image lists are the up-folder and the generic document;
// from 2 on they are type images (one per type, kept in the type cache) and
// images of programs, icons and cursors (one per file).
//
// The window talks to the list through SetFolder, Refresh, SetView,
// SetMultiSelect, SetLargeIconSize, SortList and the selection readers;
// what the list needs of the control (the container's events, the busy
// animation, the fallback when a folder cannot be read, the layout) it
// asks of its FileListHost. The parent gets the list view's ordinary
// notifications (NM_DBLCLK, NM_RCLICK, LVN_ITEMCHANGED, LVN_BEGINDRAG).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "DetailWorker.h"
#include "FileDetails.h"
#include "platform/afxctllist.h"
#include "platform/winimagelist.h"

namespace folderscout {

// Sub-items of the list's rows.
constexpr int kSizeSubItem = 1;
constexpr int kTypeSubItem = 2;
constexpr int kDateSubItem = 3;
constexpr int kFirstAddedSubItem = 4;

// The list's private messages.
constexpr UINT UM_REFILL = WM_APP + 0x110;        // read the current folder again
constexpr UINT UM_LISTCHANGED = WM_APP + 0x111;   // the folder's content changed
constexpr UINT UM_ITEMDETAILS = WM_APP + 0x112;   // wParam item, lParam worker generation

// What the list asks of the control that holds it. The defaults suit a
// list without a container.
class FileListHost {
 public:
  virtual ~FileListHost() = default;
  // The text the container gives for an added column; " " by default.
  virtual std::string TextForColumn(const std::string& column, const std::string& path);
  // The container's order of two names for an added column.
  virtual int CompareForColumn(const std::string& column, const std::string& first, const std::string& second);
  // An icon of the container's choice for a file (the list destroys it),
  // or null.
  virtual HICON LargeIconFromFile(const std::string& path, int size);
  // Icons 201 (up-folder) and 210 (document) of the module; null makes the
  // list take the shell's folder and document icons.
  virtual HICON LoadListIcon(UINT id, int size);
  // Shows or hides the busy animation.
  virtual void ShowBusy(bool busy);
  // The folder cannot be read (or vanished): the control walks up to a
  // folder that can.
  virtual void FolderUnreadable(const std::string& folder);
  // The list's content changed its extent: the control lays itself out.
  virtual void ListLaidOut();
};

class FileList : public CListCtrl {
 public:
  explicit FileList(FileListHost* host);
  ~FileList() override;

  // Makes the window: style + LVS_ALIGNLEFT (+ LVS_SINGLESEL without
  // multi-selection), the image lists for the large-icon size.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, BOOL multiSelect, int largeIconSize);

  // Reads folder with the masks (comma-separated, "*.*" when empty). A
  // folder already shown is not read again (Refresh merges changes).
  BOOL SetFolder(const std::string& folder, const std::string& masks);
  const std::string& Folder() const { return folder_; }
  // Merges the folder's present content into the list.
  void Refresh();
  // Forgets the folder shown, so the next UM_REFILL reads it in full.
  void Reread();

  // 0 icon, 1 report, 2 small icon, 3 list.
  void SetView(int mode);
  int View() const { return viewMode_; }
  void SetMultiSelect(BOOL multi);
  // 32, 48, 64 or 80: rebuilds the large images and reads the folder again.
  void SetLargeIconSize(int size);
  // Sorts by key ('t', 'r', 'n', 'p' or 213 + added column), ascending.
  void SortList(LPARAM key);
  LPARAM SortKey() const { return sortKey_; }
  // The sort key of a header click on column.
  static LPARAM SortKeyOfColumn(int column);

  // The record of an item (null for none).
  const FindRecord* Record(int item) const;
  // The full paths of the selected items, "[..]" left out; files and
  // folders as asked.
  std::vector<std::string> SelectedPaths(bool files, bool folders) const;
  // Selects the item of that name, scrolled into view; -1 when none.
  int SelectName(const std::string& name);

  // Computes an item's type text, icon and added-column texts; not forced,
  // an item that already has an image is left alone.
  void FillItemDetails(int item, bool forced);

  // Marks (or clears the mark) that the next refresh selects a new folder
  // and edits its label.
  void ExpectNewFolder(bool expect = true) { newFolderMark_ = expect; }

  // Shows a folder item (not "[..]") as a drop target: its shell icon in the
  // selected state at the next image index; off, the image of its type
  // again (when the type is cached).
  void SetDropHighlight(int item, bool on);

  int NextImageIndex() const { return nextImage_; }
  const TypeIconCache& TypeIcons() const { return typeIcons_; }
  HIMAGELIST SmallImages() const { return smallImages_; }
  HIMAGELIST LargeImages() const { return largeImages_; }
  // The images at most held before the lists are cut back to their first
  // three.
  static constexpr int kMaxImages = 3000;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnDestroy() override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKillFocus(CWnd* newWnd) override;
  void OnLButtonDown(UINT flags, POINT point) override;

 private:
  BOOL FillList(const std::string& folder);
  void InsertListItem(FindRecord* record, int updateItem);
  bool MergeFolderEntries(const std::string& mask, bool folders, int* counter, bool selectNew);
  void DeleteAllRecords();
  void MakeLargeImages(int size);
  void AddFixedImages(HIMAGELIST list, int size);
  int AddImages(HICON small, HICON large);
  void TrimImages();
  std::vector<std::string> Masks() const;
  std::vector<std::string> ColumnNames() const;
  void DrawUnfocused(const DRAWITEMSTRUCT* draw);
  void SetOwnerDraw(bool on);
  bool OnEndLabelEdit(const NMLVDISPINFOA* info);
  void DeleteSelected();
  void StartWorker();
  void StopWorker();
  bool WatchableDrive() const;
  static int CALLBACK CompareBuiltIn(LPARAM first, LPARAM second, LPARAM key);
  static int CALLBACK CompareByColumnEvent(LPARAM first, LPARAM second, LPARAM list);

  FileListHost* host_;
  FileListHost defaultHost_;
  TypeIconCache typeIcons_;
  LPARAM sortKey_ = kSortByType;
  HIMAGELIST smallImages_ = 0;
  HIMAGELIST largeImages_ = 0;
  int nextImage_ = 2;
  std::unique_ptr<DetailWorker> worker_;
  bool newFolderMark_ = false;
  int viewMode_ = 1;
  int largeIconSize_ = 32;
  std::string folder_;              // the current folder, with its separator
  std::string remembered_;          // the folder read last; a fill of it is skipped
  std::string sortColumnName_;      // the added column of the container's order
  UINT generation_ = 0;             // of the worker started last
  std::string masks_ = "*.*";
  bool filling_ = false;
  bool refreshing_ = false;
  bool multiSelect_ = true;
  bool ownerDraw_ = false;
  std::string editStartText_;       // the label's text when its edit began
};

}  // namespace folderscout
