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

#include <string>
#include <vector>

#include "FolderScoutIds.h"
#include "platform/afxctl.h"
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

 private:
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

}  // namespace folderscout
