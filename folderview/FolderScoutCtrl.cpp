/*
 * Carries the control's dealings with its container: property puts, methods, events, saved state
 * and the value lists a property browser shows. A put stores its value in a member and, where a
 * child window is concerned, hands it on to the list or path box; many then lay the control out
 * again and mark it modified. The members work without a window, so values set early are kept
 * until there is something to apply them to. Events pass their arguments as VARIANTs whose strings
 * belong to small holder objects, which must live until the call returns.
 */
#include "FolderScoutCtrl.h"

#include "PathText.h"
#include "platform/afxctllist.h"
#include "resource.h"

namespace folderscout {

namespace {

const CLSID kPages[] = {CLSID_FolderScoutPropPage};

// MAKELONG takes the low word first, so the major version ends up in the high word.
const AfxControlInfo kControlInfo = {
    &CLSID_FolderScout, &TypeLibInfo(), IDS_FOLDERSCOUT, kMiscStatus, kPages, 1,
    static_cast<DWORD>(MAKELONG(kVersionMinor, kVersionMajor)),
};

// Display strings and predefined values of the three enumerated properties.
struct Choice {
  const char16_t* text;
  SHORT value;
};
// The number is what is stored and passed on; the position in the table carries no meaning. In
// kViewModes, for instance, "Report" stands last but has value 1.
const Choice kControlStates[] = {{u"0 - Only list", 0}, {u"1 - Only tree", 1}, {u"2 - All", 2}};
const Choice kViewModes[] = {{u"Icon", 0}, {u"SmallIcon", 2}, {u"List", 3}, {u"Report", 1}};
const Choice kIconSizes[] = {{u"32x32", 32}, {u"48x48", 48}, {u"64x64", 64}, {u"80x80", 80}};

struct ChoiceList {
  const Choice* items;
  size_t count;
};

// Covers the three enumerated properties; for other dispids it returns false and leaves *list
// untouched. The counts are written by hand and must follow the tables above.
bool ChoicesOf(DISPID dispid, ChoiceList* list) {
  switch (dispid) {
    case kContolState: *list = {kControlStates, 3}; return true;
    case kListViewState: *list = {kViewModes, 4}; return true;
    case kListSizeLargeIcon: *list = {kIconSizes, 4}; return true;
    default: return false;
  }
}

// Also false for a property without a choice table. With kListSizeLargeIcon, 48 passes and 50 does
// not.
bool IsChoice(DISPID dispid, SHORT value) {
  ChoiceList list;
  if (!ChoicesOf(dispid, &list)) return false;
  for (size_t i = 0; i < list.count; ++i)
    if (list.items[i].value == value) return true;
  return false;
}

// The length is passed explicitly, so embedded null characters survive. The caller owns the result
// and frees it with SysFreeString.
BSTR NewBstr(const std::u16string& text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// A null BSTR counts as an empty string, as is usual in COM. The argument is copied, not freed.
std::u16string FromBstr(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

}  // namespace

CFolderScoutCtrl::CFolderScoutCtrl() : COleControl(kControlInfo) {
  // The order matches the list's sub-items (size 1, type 2, date 3), because a position in
  // columns_ is also the column index given to the list view.
  columns_ = {{u"Name", 0.4}, {u"Size", 0.4}, {u"Type", 0.4}, {u"Date", 0.4}};
  InitializeCriticalSection(&listLock_);
  const UINT viewTexts[] = {IDS_VIEW_MENU, IDS_VIEW_LARGE_ICONS, IDS_VIEW_SMALL_ICONS, IDS_VIEW_LIST,
                            IDS_VIEW_DETAILS};
  // The indexes are shared with SetViewMenuText and DoPropExchange: 0 is the menu's own text, 1 to
  // 4 are large icons, small icons, list and details. Reordering the ids would attach saved texts
  // to the wrong entries.
  for (int i = 0; i < 5; ++i) viewMenuTexts_[i] = AfxModuleString(viewTexts[i]);
  const UINT tipTexts[] = {IDS_TIP_UP_ONE_LEVEL, IDS_TIP_CREATE_FOLDER, IDS_TIP_VIEW_MENU};
  for (int i = 0; i < 3; ++i) toolTipTexts_[i] = AfxModuleString(tipTexts[i]);
}

CFolderScoutCtrl::~CFolderScoutCtrl() { DeleteCriticalSection(&listLock_); }

IUnknown* CFolderScoutCtrl::Create() { return static_cast<IDispatch*>(new CFolderScoutCtrl()); }

void CFolderScoutCtrl::Relayout() {
  if (!m_hWnd) return;
  LayoutChildren(width_, height_);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CFolderScoutCtrl::RereadFolder() {
  // The list skips a fill of the folder it read last, so it has to forget it first; otherwise new
  // masks or a new icon size would not lead to a fresh read. In state 1 (only tree) the fill is
  // left out.
  list_->ForgetFolder();
  if (m_hWnd && controlState_ != 1) FillList();
}

// ---- properties ----------------------------------------------------------------

void CFolderScoutCtrl::SetWidth(SHORT width) {
  width_ = width;
  // The control's extent is 4 larger than the stored width and height, which are the measures the
  // children are laid out in: a width of 200 gives 204.
  SetControlSize(width_ + 4, height_ + 4);
  SetModifiedFlag();
}

void CFolderScoutCtrl::SetHeight(SHORT height) {
  height_ = height;
  SetControlSize(width_ + 4, height_ + 4);
  SetModifiedFlag();
}

void CFolderScoutCtrl::SetDirPath(const std::u16string& path) { SetFolderFromOutside(path); }

void CFolderScoutCtrl::SetMaskPath(const std::u16string& masks) {
  maskPath_ = NormalizeMasks(masks);
  // Path box and list are brought up to date after maskPath_ holds the normalized masks, not
  // before.
  RebuildPathBox();
  RereadFolder();
  SetModifiedFlag();
}

void CFolderScoutCtrl::SetColumnName(int column, const std::u16string& name, bool markModified) {
  columns_[static_cast<size_t>(column)].name = name;
  // Before the list has its columns, the name is merely stored. The column index is not checked
  // here, so callers must pass a valid one.
  if (ListColumns()) {
    const std::string header = Ansi(name);
    LVCOLUMNA text{};
    text.mask = LVCF_TEXT;
    // The cast is needed because LVCOLUMNA serves for reading and writing alike; setting a column
    // just reads the text. header must stay alive until SetColumn returns.
    text.pszText = const_cast<LPSTR>(header.c_str());
    ListColumns()->SetColumn(column, &text);
  }
  if (markModified) SetModifiedFlag();
}

std::u16string CFolderScoutCtrl::GetSelection() const {
  // An empty selection is reported as a single space, so callers cannot test the result for
  // emptiness.
  const std::u16string files = CollectSelection(false);
  return files.empty() ? u" " : files;
}

void CFolderScoutCtrl::SetExecute(BOOL execute) {
  execute_ = execute;
  SetModifiedFlag();
}

void CFolderScoutCtrl::SetMenuItems(const std::u16string& items) {
  menuItems_ = items;
  SetModifiedFlag();
}

double CFolderScoutCtrl::MeasureColumn(size_t column) {
  // Measured against the list's client width once the list has its
  // columns; until then the stored share is the measure.
  CListCtrl* list = ListColumns();
  if (!list) return columns_[column].proportion;
  RECT client;
  list->GetClientRect(&client);
  // A client rectangle starts at 0, so right is its width; the test avoids a division by zero. A
  // column 80 wide in a client width of 200 gives 0.4. The result replaces the stored share, so a
  // column the user has dragged is saved at its present width.
  if (client.right > 0)
    columns_[column].proportion = double(list->GetColumnWidth(static_cast<int>(column))) / client.right;
  return columns_[column].proportion;
}

CListCtrl* CFolderScoutCtrl::ListColumns() {
  CWnd* window = list_->Window();
  // Null until the window exists and the first layout is over. Callers take null to mean that they
  // should work on columns_ alone.
  return window->m_hWnd && !firstLayout_ ? static_cast<CListCtrl*>(window) : nullptr;
}

void CFolderScoutCtrl::SetColumnProportion(size_t column, double proportion) {
  columns_[column].proportion = proportion;
  Relayout();
  SetModifiedFlag();
}

void CFolderScoutCtrl::SetSplitterPosition(double position) {
  SetModifiedFlag();
  splitterPos_ = position;
  Relayout();
}

void CFolderScoutCtrl::SetControlState(SHORT state) {
  // A state outside 0 to 2 is ignored without an error, unlike the two HRESULT setters below,
  // which report a refused value.
  if (state < 0 || state > 2) return;
  controlState_ = state;
  // Forgotten even without a window, so that the next fill, including the one posted below, is not
  // skipped as a folder already shown. The posted message is handled after this put has returned.
  list_->ForgetFolder();
  if (m_hWnd) {
    ApplyControlState();
    LayoutChildren(width_, height_);
    dirPath_ = UpperAscii(dirPath_);
    SyncTreeToFolder();
    // The list reads the folder in full once it shows again.
    if (controlState_ != 1) PostMessageA(m_hWnd, kRefillMessage, 0, 0);
  }
  SetModifiedFlag();
}

HRESULT CFolderScoutCtrl::SetListViewState(SHORT mode) {
  // A mode the list does not have would leave it in no view at all.
  if (!IsChoice(kListViewState, mode)) return CTL_E_INVALIDPROPERTYVALUE;
  viewMode_ = mode;
  list_->SetView(mode);
  Relayout();
  SetModifiedFlag();
  return S_OK;
}

HRESULT CFolderScoutCtrl::SetLargeIconSize(SHORT size) {
  // The image list is made at this size: only the sizes offered are taken.
  if (!IsChoice(kListSizeLargeIcon, size)) return CTL_E_INVALIDPROPERTYVALUE;
  largeIconSize_ = size;
  // The list gets the new size before the folder is read again, so the items are read in against
  // images of that size.
  list_->SetLargeIconSize(size);
  RereadFolder();
  SetModifiedFlag();
  return S_OK;
}

void CFolderScoutCtrl::SetDrawFullPath(BOOL draw) {
  drawFullPath_ = draw;
  pathBox_.SetDrawFullPath(draw);
  if (pathBox_.m_hWnd) InvalidateRect(pathBox_.m_hWnd, nullptr, TRUE);
  SetModifiedFlag();
}

void CFolderScoutCtrl::SetViewMenuText(int index, const std::u16string& text) {
  viewMenuTexts_[index] = text;
  SetModifiedFlag();
}

void CFolderScoutCtrl::SetToolTipText(int index, const std::u16string& text) {
  toolTipTexts_[index] = text;
  // Two copies are kept: the wide text, which is saved with the control, and an ANSI one. Index 0
  // is up one level, 1 create folder, 2 the view menu; it is not checked.
  toolBarTips_[index] = Ansi(text);
  SetModifiedFlag();
}

void CFolderScoutCtrl::SetMultiSelect(BOOL multi) {
  multiSelect_ = multi;
  list_->SetMultiSelect(multi);
  Relayout();
  SetModifiedFlag();
}

// ---- methods -----------------------------------------------------------------------

BOOL CFolderScoutCtrl::FindText(const std::u16string& name) {
  CWnd* window = list_->Window();
  if (!window->m_hWnd) return FALSE;
  CListCtrl* list = static_cast<CListCtrl*>(window);
  // Item -1 addresses all items, so the old selection is cleared before the search. A search that
  // finds nothing therefore leaves nothing selected.
  list->SetItemState(-1, 0, LVIS_SELECTED);
  const std::string text = Ansi(name);
  LVFINDINFOA find{};
  // LVFI_PARTIAL accepts an item whose text begins with the given one: "rep" finds "report.txt".
  // Starting after item -1 means starting at the first item.
  find.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
  find.psz = text.c_str();
  const int found = list->FindItem(&find, -1);
  if (found < 0) return FALSE;
  list->SetItemState(found, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list->EnsureVisible(found, FALSE);
  list->RedrawItems(found, found);
  return TRUE;
}

void CFolderScoutCtrl::AddColumn(const std::u16string& name, double proportion) {
  // Appended first, so that size() - 1 is the new column's index: the first added column gets 4,
  // matching kFirstAddedSubItem. Without list columns the entry is just stored. Added columns are
  // not part of the saved state.
  columns_.push_back({name, proportion});
  if (CListCtrl* list = ListColumns()) {
    RECT client;
    list->GetClientRect(&client);
    // Adding 0.5 before the cast rounds to the nearest pixel: a share of 0.4 of 334 is 133.6 and
    // becomes 134, where plain truncation would give 133.
    list->InsertColumn(static_cast<int>(columns_.size() - 1), Ansi(name).c_str(), LVCFMT_LEFT,
                       static_cast<int>(client.right * proportion + 0.5));
    SelectPathBoxEntry(0);
  }
}

void CFolderScoutCtrl::Invalidate(BOOL erase) {
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, erase);
}

double CFolderScoutCtrl::GetColumnSize(const std::u16string& name) {
  // Names are compared exactly and the first match wins, so a second column of the same name
  // cannot be reached this way. An unknown name gives 0.0.
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) return MeasureColumn(i);
  return 0.0;
}

void CFolderScoutCtrl::SetColumnSize(const std::u16string& name, double value) {
  // As in GetColumnSize, the first match is taken; an unknown name changes nothing and raises no
  // error.
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) {
      SetColumnProportion(i, value);
      return;
    }
}

void CFolderScoutCtrl::AboutBox() {
  // Makes the control's own module current, so that the dialog template is looked up there and not
  // in the container's program. It must stay in scope until DoModal returns.
  AfxManageModuleState state(Module());
  CDialog dialog(IDD_ABOUTBOX_FOLDERSCOUT);
  dialog.DoModal();
}

// ---- events --------------------------------------------------------------------------

namespace {

// A by-reference BSTR argument: the variant points at text, which the sink
// may replace; the holder frees whatever it holds at the end.
struct BstrRef {
  BSTR text;
  VARIANT arg;
  explicit BstrRef(const std::u16string& value) : text(NewBstr(value)) {
    VariantInit(&arg);
    arg.vt = VT_BYREF | VT_BSTR;
    // Points into this very object, which is why copying the holder is ruled out. Copying arg into
    // an argument array is fine as long as the holder outlives the call.
    arg.pbstrVal = &text;
  }
  // Starts at null, so the caller can tell a sink that gave no text from one that gave a text.
  explicit BstrRef(std::nullptr_t) : text(nullptr) {
    VariantInit(&arg);
    arg.vt = VT_BYREF | VT_BSTR;
    arg.pbstrVal = &text;
  }
  // Frees text directly, since VariantClear on a by-reference variant releases nothing.
  ~BstrRef() { SysFreeString(text); }
  BstrRef(const BstrRef&) = delete;
  BstrRef& operator=(const BstrRef&) = delete;
};

// A by-value BSTR argument, owned by the holder. The argument arrays below hold plain copies of
// arg that must not be cleared themselves, or the string would be freed twice.
struct BstrValue {
  VARIANT arg;
  explicit BstrValue(const std::u16string& value) {
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = NewBstr(value);
  }
  ~BstrValue() { VariantClear(&arg); }
  BstrValue(const BstrValue&) = delete;
  BstrValue& operator=(const BstrValue&) = delete;
};

}  // namespace

// The sink may replace the string, but the replacement is dropped and freed with the holder.
void CFolderScoutCtrl::FireOnSelectedFiles(const std::u16string& names) {
  BstrRef a(names);
  FireEvent(kOnSelectedFiles, &a.arg, 1);
}

void CFolderScoutCtrl::FireOnLDblclkList(const std::u16string& name) {
  BstrRef a(name);
  FireEvent(kOnLDblclkList, &a.arg, 1);
}

void CFolderScoutCtrl::FireOnExecUserAction(const std::u16string& command, const std::u16string& selected) {
  BstrRef a(command), b(selected);
  VARIANT args[] = {a.arg, b.arg};
  FireEvent(kOnExecUserAction, args, 2);
}

std::u16string CFolderScoutCtrl::FireGetTextForColumn(const std::u16string& column, const std::u16string& file) {
  BstrValue a(column), b(file);
  // The space is the answer when no sink replaces it. The text is copied out before the holder
  // frees the BSTR.
  BstrRef result(u" ");
  VARIANT args[] = {a.arg, b.arg, result.arg};
  FireEvent(kGetTextForColumn, args, 3);
  return FromBstr(result.text);
}

LONG CFolderScoutCtrl::FireCompareForColumn(const std::u16string& column, const std::u16string& first,
                                            const std::u16string& second) {
  BstrValue a(column), b(first), c(second);
  // Without an answer from a sink the two files count as equal. The variant merely points at this
  // local, so there is nothing to clear afterwards.
  LONG order = 0;
  VARIANT result;
  VariantInit(&result);
  result.vt = VT_BYREF | VT_I4;
  result.plVal = &order;
  VARIANT args[] = {a.arg, b.arg, c.arg, result};
  FireEvent(kCompareForColumn, args, 4);
  return order;
}

void CFolderScoutCtrl::FireOnSelectedDir(const std::u16string& names) {
  BstrValue a(names);
  FireEvent(kOnSelectedDir, &a.arg, 1);
}

IPictureDisp* CFolderScoutCtrl::FireSetLargeIconFromFile(const std::u16string& file, SHORT sizeX, SHORT sizeY) {
  // The sink puts its picture here together with a reference, which this method then owns.
  IDispatch* picture = nullptr;
  VARIANT icon;
  VariantInit(&icon);
  icon.vt = VT_BYREF | VT_DISPATCH;
  icon.ppdispVal = &picture;
  BstrValue name(file);
  VARIANT x, y;
  VariantInit(&x);
  VariantInit(&y);
  x.vt = y.vt = VT_I2;
  x.iVal = sizeX;
  y.iVal = sizeY;
  VARIANT args[] = {icon, name.arg, x, y};
  FireEvent(kSetLargeIconFromFile, args, 4);
  if (!picture) return nullptr;
  IPictureDisp* given = nullptr;
  if (FAILED(picture->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(&given)))) given = nullptr;
  // QueryInterface took a reference of its own, so the sink's is given back whether or not the
  // picture has the wanted interface. The caller must release the pointer returned.
  picture->Release();
  return given;
}

bool CFolderScoutCtrl::FireGetToolTip(const std::u16string& file, std::u16string* text) {
  BstrValue name(file);
  BstrRef tip(nullptr);
  VARIANT args[] = {name.arg, tip.arg};
  FireEvent(kGetToolTip, args, 2);
  // Null means no sink gave a tip; *text and the cache then keep their old contents. An empty but
  // non-null string counts as an answer and returns true.
  if (!tip.text) return false;
  toolTipCache_ = FromBstr(tip.text);
  *text = toolTipCache_;
  return true;
}

// ---- persistence ------------------------------------------------------------------------

void CFolderScoutCtrl::DoPropExchange(CPropExchange* px) {
  // Loading and saving both run through this list. The property names are the keys of the saved
  // values, so their spelling, "ContolState" included, has to stay or existing saved values are no
  // longer found.
  ExchangeVersion(px);
  ExchangeExtent(px);
  PX_String(px, u"DirPath", dirPath_);
  PX_String(px, u"MaskPath", maskPath_);
  PX_Short(px, u"Width", width_);
  PX_Short(px, u"Height", height_);
  PX_String(px, u"StringColumnName", columns_[kColumnName].name);
  PX_String(px, u"StringColumnType", columns_[kColumnType].name);
  PX_String(px, u"StringColumnSize", columns_[kColumnSize].name);
  PX_String(px, u"StringColumnDate", columns_[kColumnDate].name);
  PX_Double(px, u"SizeColumnDate", columns_[kColumnDate].proportion);
  PX_Double(px, u"SizeColumnType", columns_[kColumnType].proportion);
  PX_Double(px, u"SizeColumnSize", columns_[kColumnSize].proportion);
  PX_Double(px, u"SizeColumnName", columns_[kColumnName].proportion);
  PX_Bool(px, u"Execute", execute_);
  PX_String(px, u"MenuItemForSelectedFiles", menuItems_);
  PX_Double(px, u"PosSplitter", splitterPos_);
  // Stored values the properties would refuse are left out, as a put of
  // them would be.
  SHORT state = controlState_, mode = viewMode_, size = largeIconSize_;
  PX_Short(px, u"ContolState", state);
  PX_Short(px, u"ListViewState", mode);
  PX_Short(px, u"SizeLargeIcon", size);
  // When saving, the locals still equal the members and these lines change nothing. When loading,
  // a stored icon size of 50 leaves largeIconSize_ as it was.
  if (IsChoice(kContolState, state)) controlState_ = state;
  if (IsChoice(kListViewState, mode)) viewMode_ = mode;
  if (IsChoice(kListSizeLargeIcon, size)) largeIconSize_ = size;
  PX_Bool(px, u"DrawFullPath", drawFullPath_);
  PX_String(px, u"StringMenuView", viewMenuTexts_[0]);
  PX_String(px, u"StringMenuViewIcon", viewMenuTexts_[1]);
  PX_String(px, u"StringMenuViewSmallIcon", viewMenuTexts_[2]);
  PX_String(px, u"StringMenuViewList", viewMenuTexts_[3]);
  PX_String(px, u"StringMenuViewDetails", viewMenuTexts_[4]);
  PX_String(px, u"StringToolTipBack", toolTipTexts_[0]);
  PX_String(px, u"StringToolTipCreateFolder", toolTipTexts_[1]);
  PX_String(px, u"StringToolTipMenuView", toolTipTexts_[2]);
  PX_Bool(px, u"DrawFullPath", drawFullPath_);
  PX_Bool(px, u"MultiSelect", multiSelect_);
}

void CFolderScoutCtrl::OnResetState() {
  // The default size is in place before the base class does its part of the reset.
  width_ = 200;
  height_ = 200;
  COleControl::OnResetState();
}

void CFolderScoutCtrl::OnDestroy() {
  COleControl::OnDestroy();
  menus_.reset();
  // The added columns belong to the window's list and go with it; the four
  // persisted ones keep their names and shares, so that a save after the
  // window is gone still writes them.
  if (columns_.size() > 4) columns_.resize(4);
}

// ---- property browsing --------------------------------------------------------------------

BOOL CFolderScoutCtrl::OnGetDisplayString(DISPID dispid, std::u16string& text) {
  ChoiceList list;
  if (!ChoicesOf(dispid, &list)) return COleControl::OnGetDisplayString(dispid, text);
  const SHORT value = dispid == kContolState ? controlState_ : dispid == kListViewState ? viewMode_ : largeIconSize_;
  // The view modes show "List" for mode 3, as their predefined strings do.
  for (size_t i = 0; i < list.count; ++i)
    if (list.items[i].value == value) {
      text = list.items[i].text;
      return TRUE;
    }
  // A value outside the table is left to the base class.
  return COleControl::OnGetDisplayString(dispid, text);
}

BOOL CFolderScoutCtrl::OnGetPredefinedStrings(DISPID dispid, std::vector<std::u16string>* texts,
                                              std::vector<DWORD>* cookies) {
  ChoiceList list;
  if (!ChoicesOf(dispid, &list)) return COleControl::OnGetPredefinedStrings(dispid, texts, cookies);
  for (size_t i = 0; i < list.count; ++i) {
    texts->push_back(list.items[i].text);
    // The cookie is the property value itself, not the position in the table: "Report" is fourth
    // but has cookie 1. OnGetPredefinedValue relies on this and turns the cookie back without a
    // lookup.
    cookies->push_back(static_cast<DWORD>(list.items[i].value));
  }
  return TRUE;
}

BOOL CFolderScoutCtrl::OnGetPredefinedValue(DISPID dispid, DWORD cookie, VARIANT* value) {
  ChoiceList list;
  if (!ChoicesOf(dispid, &list)) return COleControl::OnGetPredefinedValue(dispid, cookie, value);
  VariantInit(value);
  value->vt = VT_I2;
  value->iVal = static_cast<SHORT>(cookie);
  return TRUE;
}

}  // namespace folderscout
