// FolderScoutCtrl.h: the folder-view control object: the settings that
// containers see as properties, the methods, the events and their
// persistence.
//
// Every setting is a plain member of the object, valid with or without the
// control's window; the windows (tree, list, path box, tool bar) read them
// when they are made and are told of later changes. The list columns are
// kept as {header text, share of the list's client width}; the first four
// (name, size, type, date) are the persisted ones and always exist, the
// container may append more with AddColumn. Texts are UTF-16, as the
// automation interface hands them over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ControlMenus.h"
#include "FolderScoutIds.h"
#include "PathBox.h"
#include "SplitterBar.h"
#include "ViewChildren.h"
#include "platform/afxctllist.h"
#include "platform/afxctltoolbar.h"
#include "platform/afxctl.h"
#include "platform/afxoledrag.h"
#include "platform/wincompicture.h"
#include "platform/winsync.h"

namespace folderscout {

struct ColumnInfo {
  std::u16string name;  // the header text
  double proportion;    // width as a share of the list's client width
};

// The DISPIDs of the automation interface and of the events.
enum DispId : DISPID {
  kWidth = 1, kHeight, kDirPath, kMaskPath, kStringColumnName, kStringColumnType, kStringColumnSize,
  kStringColumnDate, kGetSelection, kExecute, kMenuItemForSelectedFiles, kSizeColumName, kSizeColumType,
  kSizeColumSize, kSizeColumDate, kPosSpliiter, kContolState, kListViewState, kListSizeLargeIcon, kDrawFullPath,
  kStirngMenuView, kStringMenuViewIcon, kStringMenuViewSmallIcon, kStringMenuViewList, kStringMenuViewDetails,
  kStringToolTipBack, kStringToolTipCreateFolder, kStringToolTipMenuView, kShowFullPath, kMultiSelect,
  kFindText, kAddColumn, kInvalidate, kGetColumnSize, kSetColumnSize,
  kAboutBox = DISPID_ABOUTBOX,
};
enum EventId : DISPID {
  kOnSelectedFiles = 1, kOnLDblclkList, kOnExecUserAction, kGetTextForColumn, kCompareForColumn, kOnSelectedDir,
  kSetLargeIconFromFile, kGetToolTip,
};

// The ids of the control window's children.
enum ChildId : UINT {
  kBusyAnimationId = 106, kListId = 107, kToolBarId = 122, kPathBoxId = 215, kTreeId = 217,
};
// The view menu's commands: icon, small icon, list and report view.
enum ViewCommand : UINT { kViewIcon = 123, kViewReport = 124, kViewSmallIcon = 59408, kViewList = 59410 };
// The tool bar's style: a visible flat child with tool tips, sized to its
// buttons, with bit 0x10 kept from the control's first appearance.
inline constexpr DWORD kToolBarStyle = 0x50000918;
// The timer that lets a burst of list selection changes settle.
inline constexpr UINT_PTR kSelectionTimer = 1;
inline constexpr UINT kSelectionSettleMs = 10;

// Column indexes of the four persisted columns.
enum Column { kColumnName = 0, kColumnSize = 1, kColumnType = 2, kColumnDate = 3 };

// The type library's description (the member tables), shared by the control
// and the build tool that writes the library.
const AfxTypeLibInfo& TypeLibInfo();

class CFolderScoutCtrl : public COleControl {
 public:
  CFolderScoutCtrl();
  ~CFolderScoutCtrl() override;

  // ---- properties, in DISPID order ----
  SHORT GetWidth() const { return width_; }
  void SetWidth(SHORT width);
  SHORT GetHeight() const { return height_; }
  void SetHeight(SHORT height);
  const std::u16string& GetDirPath() const { return dirPath_; }
  void SetDirPath(const std::u16string& path);
  const std::u16string& GetMaskPath() const { return maskPath_; }
  void SetMaskPath(const std::u16string& masks);
  const std::u16string& GetColumnName(int column) const { return columns_[static_cast<size_t>(column)].name; }
  // Renames one of the four persisted columns (and its header).
  void SetColumnName(int column, const std::u16string& name, bool markModified);
  // The selected files as comma-separated paths; " " when none is selected.
  std::u16string GetSelection() const;
  BOOL GetExecute() const { return execute_; }
  void SetExecute(BOOL execute);
  const std::u16string& GetMenuItems() const { return menuItems_; }
  void SetMenuItems(const std::u16string& items);
  // The measured share of a column (stored as its proportion too).
  double MeasureColumn(size_t column);
  void SetColumnProportion(size_t column, double proportion);
  double GetSplitterPosition() const { return splitterPos_; }
  void SetSplitterPosition(double position);
  SHORT GetControlState() const { return controlState_; }
  void SetControlState(SHORT state);
  SHORT GetListViewState() const { return viewMode_; }
  HRESULT SetListViewState(SHORT mode);
  SHORT GetLargeIconSize() const { return largeIconSize_; }
  HRESULT SetLargeIconSize(SHORT size);
  BOOL GetDrawFullPath() const { return drawFullPath_; }
  void SetDrawFullPath(BOOL draw);
  // View-menu texts 0-4 ("View", "Large Icons", "Small Icons", "List",
  // "Details") and tool-tip texts 0-2 ("Up One Level", "Create New Folder",
  // "View Menu").
  const std::u16string& GetViewMenuText(int index) const { return viewMenuTexts_[index]; }
  void SetViewMenuText(int index, const std::u16string& text);
  const std::u16string& GetToolTipText(int index) const { return toolTipTexts_[index]; }
  void SetToolTipText(int index, const std::u16string& text);
  BOOL GetMultiSelect() const { return multiSelect_; }
  void SetMultiSelect(BOOL multi);

  // ---- methods ----
  BOOL FindText(const std::u16string& name);
  void AddColumn(const std::u16string& name, double proportion);
  void Invalidate(BOOL erase);
  double GetColumnSize(const std::u16string& name);
  void SetColumnSize(const std::u16string& name, double value);
  void AboutBox();

  const std::vector<ColumnInfo>& Columns() const { return columns_; }

  // ---- events ----
  void FireOnSelectedFiles(const std::u16string& names);
  void FireOnLDblclkList(const std::u16string& name);
  void FireOnExecUserAction(const std::u16string& command, const std::u16string& selected);
  // The text the container gives for an added column, " " when it gives none.
  std::u16string FireGetTextForColumn(const std::u16string& column, const std::u16string& file);
  LONG FireCompareForColumn(const std::u16string& column, const std::u16string& first, const std::u16string& second);
  void FireOnSelectedDir(const std::u16string& names);
  // The picture the container gives for a file (a reference), or null.
  IPictureDisp* FireSetLargeIconFromFile(const std::u16string& file, SHORT sizeX, SHORT sizeY);
  // The tool tip the container gives for a file; false when it gives none.
  bool FireGetToolTip(const std::u16string& file, std::u16string* text);

  // ---- framework ----
  void DoPropExchange(CPropExchange* px) override;
  void OnResetState() override;
  BOOL OnGetDisplayString(DISPID dispid, std::u16string& text) override;
  BOOL OnGetPredefinedStrings(DISPID dispid, std::vector<std::u16string>* texts,
                              std::vector<DWORD>* cookies) override;
  BOOL OnGetPredefinedValue(DISPID dispid, DWORD cookie, VARIANT* value) override;
  void OnDestroy() override;

  static IUnknown* Create();

  // ---- the window ----
  void PreCreateWindow(CREATESTRUCTA& cs) override;
  int OnCreate(LPCREATESTRUCTA create) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnTimer(UINT_PTR id) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Tool tips over the list: item + 1 for a file with a tip, 1 with no
  // text elsewhere on the list, -1 off it.
  INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const override;
  void OnDraw(HDC dc, const RECT& bounds) override;

  // Places the children in a client area of cx x cy.
  void LayoutChildren(int cx, int cy);
  // One step of a splitter drag: the splitter follows the pointer.
  void SplitterDragStep();
  // The view menu below its button; answers the chosen command (0: none).
  UINT ShowViewMenu();

  // ---- the current folder ----
  // The DirPath setter: no upper-casing, no test for existence.
  void SetFolderFromOutside(const std::u16string& path);
  // The tree's setter: upper-cases; with force the list reads in full.
  void SetCurrentFolder(const std::u16string& path, bool force);
  void SyncTreeToFolder();
  // A folder the tree chose (its upper-cased path); ignored while the tree
  // follows the control, unless forced.
  void OnTreeChoice(const std::u16string& path, bool forced);
  // Goes to the path-box entry offset above the selected one.
  BOOL SelectPathBoxEntry(int offset);
  void UpOneLevel();
  // TRUE when the current folder can be read; else the fallback walk runs.
  BOOL EnsureFolderExists();
  void ClimbToExistingFolder();
  // The full paths of the selected files (or folders), joined with ",".
  std::u16string CollectSelection(bool folders) const;
  // Enter or a double click in the list; FALSE leaves it to the shell.
  BOOL ActivateListSelection();
  // The shell's first command on the selected entries ("[..]" left out).
  void OpenSelectionThroughShell();
  void FireSelectionEvents();
  // The list reads the current folder (after checking that it exists).
  BOOL FillList();
  void RebuildPathBox();
  void UpdateUpButton();
  // " ,;|()" cut the text; the pieces holding "*." joined with ",".
  static std::u16string NormalizeMasks(const std::u16string& masks);

  // The children, for the container's tests and the seams to the panes.
  CToolBarCtrl& ToolBar() { return toolBar_; }
  CPathComboBox& PathBox() { return pathBox_; }
  CSplitterBar& SplitterBar() { return splitter_; }
  CAnimateCtrl& BusyAnimation() { return busy_; }
  FolderTreeView& Tree() { return *tree_; }
  FileListView& List() { return *list_; }
  LONG SplitterWidth() const { return splitterWidth_; }
  // The lock that serialises the list's and the tree's updates.
  CRITICAL_SECTION* ListLock() { return &listLock_; }
  // The shell's menus of both views, while the window exists.
  ShellMenus* Menus() { return menus_.get(); }

 private:
  // Geometry shared by the layout and the splitter drag.
  struct Panes {
    int width;  // W: the width the tree, splitter and list share
    int top;    // below the path box
  };
  Panes PaneGeometry();
  void PlaceSplitPanes(const Panes& panes, int treeWidth, int height);
  void ApplyControlState();
  void SizeColumns();
  HWND ToolTipWindow() const;
  // The list once its columns are made, else null.
  CListCtrl* ListColumns();

  // The views' notices of menus, drags and activation; TRUE when handled.
  BOOL OnListNotify(const NMHDR* header);
  BOOL OnTreeNotify(const NMHDR* header);
  // The current folder as the disk spells it.
  std::string DiskFolder() const;

  std::unique_ptr<FolderTreeView> tree_ = MakeFolderTree(*this);
  std::unique_ptr<FileListView> list_ = MakeFileList(*this);
  ControlMenuOwner menuOwner_{*this};
  std::unique_ptr<ShellMenus> menus_;
  COleDataSource listSource_, treeSource_;  // what drags out of the views carry
  CToolBarCtrl toolBar_;
  CPathComboBox pathBox_;
  CSplitterBar splitter_;
  CAnimateCtrl busy_;
  HWND toolTip_ = 0;               // the list's tool tips
  int toolTipItem_ = -1;           // the item toolTipCache_ belongs to
  bool hasToolTipText_ = false;
  std::string toolTipAnsi_;        // the text handed to the tool tip
  std::string toolBarTips_[3];     // the tool bar's texts in the code page
  bool climbing_ = false;          // the fallback walk is running
  bool syncingTree_ = false;       // the tree's selection follows the control, not the user
  LONG lastSeenChanges_ = -1;      // selectionChanges_ at the last timer tick
  // Tell the control's window of a changed setting (a new layout, the
  // current folder read again); without a window there is nobody to tell.
  void Relayout();
  void RereadFolder();

  std::u16string menuItems_;               // comma-separated captions of extra menu items
  bool firstLayout_ = true;                // cleared by the first layout, which makes the list columns
  SHORT width_ = 200, height_ = 200;       // the client size
  LONG splitterWidth_ = 4;                 // pixels of the splitter bar
  double splitterPos_ = 0.5;               // share of the pane width given to the tree
  BOOL execute_ = FALSE;                   // activating a file runs its shell verb
  LONG selectionChanges_ = 0;              // list selection notices between two timer ticks
  std::u16string maskPath_ = u"*.*";       // the file masks
  std::u16string dirPath_ = u"c:\\";       // the current folder, ending with "\"
  std::vector<ColumnInfo> columns_;        // four persisted columns, then the added ones
  SHORT controlState_ = 0;                 // 0 only list, 1 only tree, 2 tree and list
  CRITICAL_SECTION listLock_;              // serialises the list's updates between handlers
  BOOL drawFullPath_ = TRUE;               // the path box shows the whole path
  SHORT viewMode_ = 1;                     // enumListViewState; 1 is the report view
  SHORT largeIconSize_ = 32;               // pixels of the large icons
  BOOL multiSelect_ = TRUE;                // the list selects more than one item
  std::u16string viewMenuTexts_[5];
  std::u16string toolTipTexts_[3];
  std::u16string toolTipCache_;            // the text of the tool tip shown last
};

// The message the window posts itself to read the current folder into the
// list once the handlers that asked for it have returned.
inline constexpr UINT kRefillMessage = WM_USER + 0x101;

}  // namespace folderscout
