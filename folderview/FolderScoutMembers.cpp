// The member tables of the control: the automation interface in DISPID
// order (properties) and declared order (methods), the events, and the
// enumerations of the type library. The control dispatches from these
// tables and the build writes the type library from them.
#include "FolderScoutCtrl.h"

namespace folderscout {

namespace {

// Turns a container's property reads, property writes and method calls into calls on
// CFolderScoutCtrl, and describes the same members as constant data. A row pairs an id and a
// VARIANT type with small handlers: a getter or method packs its C++ result through Return or
// ReturnBool, and a setter unpacks its argument through Text or straight from the VARIANT field.
// The handlers read the field of the declared type without testing vt, so arguments must already
// be converted to that type when a handler runs. Self downcasts without a check, so the tables fit
// no other COleControl. The parameter, event and enumeration arrays are built first, because
// kTypeLib at the end gathers them and TypeLibInfo hands that out.
CFolderScoutCtrl* Self(COleControl* control) { return static_cast<CFolderScoutCtrl*>(control); }

// Copies the characters, so the result does not depend on how long the caller keeps its VARIANT.
std::u16string Text(const VARIANT& v) {
  // A null BSTR is a legal empty string in COM and becomes an empty text here. The length comes
  // from the BSTR's own prefix, so characters after an embedded null are kept.
  return v.bstrVal ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : std::u16string();
}

// The overload is picked by the C++ type of the getter's expression, not by the type column of the
// table. The two must agree: GetWidth() gives SHORT, which lands here as VT_I2, and the Width row
// says VT_I2 as well.
HRESULT Return(VARIANT* r, SHORT value) {
  r->vt = VT_I2;
  r->iVal = value;
  return S_OK;
}

// Serves the column shares, the splitter position and GetColumnSize, whose rows are all declared
// VT_R8.
HRESULT Return(VARIANT* r, double value) {
  r->vt = VT_R8;
  r->dblVal = value;
  return S_OK;
}

// Allocates a new BSTR that belongs to the receiver of the VARIANT, who has to free it. An empty
// text gives an allocated BSTR of length zero, not a null one.
HRESULT Return(VARIANT* r, const std::u16string& value) {
  r->bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  // The tag is set only after this test, so a failed allocation never leaves a VARIANT marked
  // VT_BSTR with no string behind it.
  if (!r->bstrVal) return E_OUTOFMEMORY;
  r->vt = VT_BSTR;
  return S_OK;
}

// Has its own name because BOOL is a plain int: passed to Return it would convert equally well to
// SHORT and to double, and the call would be ambiguous. Automation's true is -1, so a BOOL of 1
// leaves as VARIANT_TRUE, -1, and 0 stays 0.
HRESULT ReturnBool(VARIANT* r, BOOL value) {
  r->vt = VT_BOOL;
  r->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// The argument is pasted behind "Self(c)->", so it has to start with a member call:
// GETTER(GetWidth()) becomes Return(r, Self(c)->GetWidth()). A BOOL getter needs GETTER_BOOL
// instead.
#define GETTER(expr) [](COleControl* c, VARIANT* r) -> HRESULT { return Return(r, Self(c)->expr); }
#define GETTER_BOOL(expr) [](COleControl* c, VARIANT* r) -> HRESULT { return ReturnBool(r, Self(c)->expr); }
// The statement may use two names, self for the control and v for the incoming value. It reports
// S_OK whatever the setter does, so a setter whose HRESULT matters to the container must go
// through SETTER_HR.
#define SETTER(stmt)                                        \
  [](COleControl* c, const VARIANT& v) -> HRESULT {         \
    CFolderScoutCtrl* self = Self(c);                       \
    stmt;                                                   \
    return S_OK;                                            \
  }
// Passes the setter's own HRESULT on to the caller. The list view state and the large icon size
// use it, the two setters that return one.
#define SETTER_HR(expr) [](COleControl* c, const VARIANT& v) -> HRESULT { return Self(c)->expr; }

// Names, types and order here must match what the method's handler reads. FindText's handler takes
// a[0] as a plain BSTR, just like the handlers whose parameter has false in the third field.
const AfxParamInfo kFindTextParams[] = {{u"name", VT_BSTR, true, nullptr}};
const AfxParamInfo kAddColumnParams[] = {{u"strName", VT_BSTR, false, nullptr},
                                         {u"dbPropSize", VT_R8, false, nullptr}};
const AfxParamInfo kInvalidateParams[] = {{u"flg", VT_BOOL, false, nullptr}};
const AfxParamInfo kGetColumnSizeParams[] = {{u"name", VT_BSTR, false, nullptr}};
const AfxParamInfo kSetColumnSizeParams[] = {{u"name", VT_BSTR, false, nullptr}, {u"Value", VT_R8, false, nullptr}};

// Property rows carry a getter and a setter and end in null; method rows have null for both and
// end in their handler. GetSelection has a null setter because it is read-only. Position is no
// substitute for the id: Width, id 1, sits at index 0, but AboutBox at index 33 pushes
// GetColumnSize, id 34, to index 34. Names and ids are what containers bind to, so changing either
// breaks existing users. DrawFullPath and ShowFullPath are two ids for one setting, and only the
// StringColumnName row passes true for markModified.
const AfxMemberInfo kMembers[] = {
    {u"Width", kWidth, AfxMemberKind::Property, VT_I2, nullptr, u"Ширина контроля", nullptr, 0,
     GETTER(GetWidth()), SETTER(self->SetWidth(v.iVal)), nullptr},
    {u"Height", kHeight, AfxMemberKind::Property, VT_I2, nullptr, u"Высота контроля", nullptr, 0,
     GETTER(GetHeight()), SETTER(self->SetHeight(v.iVal)), nullptr},
    {u"DirPath", kDirPath, AfxMemberKind::Property, VT_BSTR, nullptr, u"Путь к директории", nullptr, 0,
     GETTER(GetDirPath()), SETTER(self->SetDirPath(Text(v))), nullptr},
    {u"MaskPath", kMaskPath, AfxMemberKind::Property, VT_BSTR, nullptr, u"Маска для показываемых файлов", nullptr,
     0, GETTER(GetMaskPath()), SETTER(self->SetMaskPath(Text(v))), nullptr},
    {u"StringColumnName", kStringColumnName, AfxMemberKind::Property, VT_BSTR, nullptr,
     u"Имя для колонки имен файлов", nullptr, 0, GETTER(GetColumnName(kColumnName)),
     SETTER(self->SetColumnName(kColumnName, Text(v), true)), nullptr},
    {u"StringColumnType", kStringColumnType, AfxMemberKind::Property, VT_BSTR, nullptr,
     u"Имя для колонки типа файлов", nullptr, 0, GETTER(GetColumnName(kColumnType)),
     SETTER(self->SetColumnName(kColumnType, Text(v), false)), nullptr},
    {u"StringColumnSize", kStringColumnSize, AfxMemberKind::Property, VT_BSTR, nullptr,
     u"Имя для колонки размера файлов", nullptr, 0, GETTER(GetColumnName(kColumnSize)),
     SETTER(self->SetColumnName(kColumnSize, Text(v), false)), nullptr},
    {u"StringColumnDate", kStringColumnDate, AfxMemberKind::Property, VT_BSTR, nullptr,
     u"Имя для колонки времени создания файлов", nullptr, 0, GETTER(GetColumnName(kColumnDate)),
     SETTER(self->SetColumnName(kColumnDate, Text(v), false)), nullptr},
    {u"GetSelection", kGetSelection, AfxMemberKind::Property, VT_BSTR, nullptr,
     u"Возвращает имена выбранных в контроле файлов", nullptr, 0, GETTER(GetSelection()), nullptr, nullptr},
    {u"Execute", kExecute, AfxMemberKind::Property, VT_BOOL, nullptr,
     u"если TRUE - вызывается системная функция open", nullptr, 0, GETTER_BOOL(GetExecute()),
     SETTER(self->SetExecute(v.boolVal != 0)), nullptr},
    {u"MenuItemForSelectedFiles", kMenuItemForSelectedFiles, AfxMemberKind::Property, VT_BSTR, nullptr,
     u"Добавленые пункты для системного меню для выделенных файлов", nullptr, 0, GETTER(GetMenuItems()),
     SETTER(self->SetMenuItems(Text(v))), nullptr},
    {u"SizeColumName", kSizeColumName, AfxMemberKind::Property, VT_R8, nullptr,
     u"Пропорциональный размер для колонки имен файлов", nullptr, 0, GETTER(MeasureColumn(kColumnName)),
     SETTER(self->SetColumnProportion(kColumnName, v.dblVal)), nullptr},
    {u"SizeColumType", kSizeColumType, AfxMemberKind::Property, VT_R8, nullptr,
     u"Пропорциональный размер для колонки типа файлов", nullptr, 0, GETTER(MeasureColumn(kColumnType)),
     SETTER(self->SetColumnProportion(kColumnType, v.dblVal)), nullptr},
    {u"SizeColumSize", kSizeColumSize, AfxMemberKind::Property, VT_R8, nullptr,
     u"Пропорциональный размер для колонки размера файлов", nullptr, 0, GETTER(MeasureColumn(kColumnSize)),
     SETTER(self->SetColumnProportion(kColumnSize, v.dblVal)), nullptr},
    {u"SizeColumDate", kSizeColumDate, AfxMemberKind::Property, VT_R8, nullptr,
     u"Пропорциональный размер для колонки времени создания файлов", nullptr, 0,
     GETTER(MeasureColumn(kColumnDate)), SETTER(self->SetColumnProportion(kColumnDate, v.dblVal)), nullptr},
    {u"PosSpliiter", kPosSpliiter, AfxMemberKind::Property, VT_R8, nullptr,
     u"Пропорция между размером TreeCtr и ListCtr", nullptr, 0, GETTER(GetSplitterPosition()),
     SETTER(self->SetSplitterPosition(v.dblVal)), nullptr},
    {u"ContolState", kContolState, AfxMemberKind::Property, VT_I2, u"enmControlState",
     u"Флаг может принемать значения  OnlyList=0, OnlyTree=1,TreeAndList=2", nullptr, 0,
     GETTER(GetControlState()), SETTER(self->SetControlState(v.iVal)), nullptr},
    {u"ListViewState", kListViewState, AfxMemberKind::Property, VT_I2, u"enumListViewState",
     u"тип ListCtr, LargeIcon=0, SmallIcon=2, ListIcon=3, Report=1", nullptr, 0, GETTER(GetListViewState()),
     SETTER_HR(SetListViewState(v.iVal)), nullptr},
    {u"ListSizeLargeIcon", kListSizeLargeIcon, AfxMemberKind::Property, VT_I2, u"enumListSizeLargeIcon",
     u"размер иконок при стиле LargeIcon, допустимые значения 32, 48, 64, 80", nullptr, 0,
     GETTER(GetLargeIconSize()), SETTER_HR(SetLargeIconSize(v.iVal)), nullptr},
    {u"DrawFullPath", kDrawFullPath, AfxMemberKind::Property, VT_BOOL, nullptr, nullptr, nullptr, 0,
     GETTER_BOOL(GetDrawFullPath()), SETTER(self->SetDrawFullPath(v.boolVal != 0)), nullptr},
    {u"StirngMenuView", kStirngMenuView, AfxMemberKind::Property, VT_BSTR, nullptr, nullptr, nullptr, 0,
     GETTER(GetViewMenuText(0)), SETTER(self->SetViewMenuText(0, Text(v))), nullptr},
    {u"StringMenuViewIcon", kStringMenuViewIcon, AfxMemberKind::Property, VT_BSTR, nullptr, nullptr, nullptr, 0,
     GETTER(GetViewMenuText(1)), SETTER(self->SetViewMenuText(1, Text(v))), nullptr},
    {u"StringMenuViewSmallIcon", kStringMenuViewSmallIcon, AfxMemberKind::Property, VT_BSTR, nullptr, nullptr,
     nullptr, 0, GETTER(GetViewMenuText(2)), SETTER(self->SetViewMenuText(2, Text(v))), nullptr},
    {u"StringMenuViewList", kStringMenuViewList, AfxMemberKind::Property, VT_BSTR, nullptr, nullptr, nullptr, 0,
     GETTER(GetViewMenuText(3)), SETTER(self->SetViewMenuText(3, Text(v))), nullptr},
    {u"StringMenuViewDetails", kStringMenuViewDetails, AfxMemberKind::Property, VT_BSTR, nullptr, nullptr, nullptr,
     0, GETTER(GetViewMenuText(4)), SETTER(self->SetViewMenuText(4, Text(v))), nullptr},
    {u"StringToolTipBack", kStringToolTipBack, AfxMemberKind::Property, VT_BSTR, nullptr, nullptr, nullptr, 0,
     GETTER(GetToolTipText(0)), SETTER(self->SetToolTipText(0, Text(v))), nullptr},
    {u"StringToolTipCreateFolder", kStringToolTipCreateFolder, AfxMemberKind::Property, VT_BSTR, nullptr, nullptr,
     nullptr, 0, GETTER(GetToolTipText(1)), SETTER(self->SetToolTipText(1, Text(v))), nullptr},
    {u"StringToolTipMenuView", kStringToolTipMenuView, AfxMemberKind::Property, VT_BSTR, nullptr, nullptr, nullptr,
     0, GETTER(GetToolTipText(2)), SETTER(self->SetToolTipText(2, Text(v))), nullptr},
    {u"ShowFullPath", kShowFullPath, AfxMemberKind::Property, VT_BOOL, nullptr, nullptr, nullptr, 0,
     GETTER_BOOL(GetDrawFullPath()), SETTER(self->SetDrawFullPath(v.boolVal != 0)), nullptr},
    {u"MultiSelect", kMultiSelect, AfxMemberKind::Property, VT_BOOL, nullptr, nullptr, nullptr, 0,
     GETTER_BOOL(GetMultiSelect()), SETTER(self->SetMultiSelect(v.boolVal != 0)), nullptr},

    {u"FindText", kFindText, AfxMemberKind::Method, VT_BOOL, nullptr, u"Поиск и выделение файла", kFindTextParams,
     1, nullptr, nullptr,
     [](COleControl* c, VARIANT* a, VARIANT* r) -> HRESULT { return ReturnBool(r, Self(c)->FindText(Text(a[0]))); }},
    {u"AddColumn", kAddColumn, AfxMemberKind::Method, VT_EMPTY, nullptr,
     u"Добавление колонки, strName - имя, dbPropSize пропорциональный размер", kAddColumnParams, 2, nullptr,
     nullptr,
     [](COleControl* c, VARIANT* a, VARIANT*) -> HRESULT {
       // Arguments are numbered in declared order, a[0] being strName and a[1] dbPropSize; in a
       // raw DISPPARAMS they would run backwards.
       Self(c)->AddColumn(Text(a[0]), a[1].dblVal);
       return S_OK;
     }},
    {u"Invalidate", kInvalidate, AfxMemberKind::Method, VT_EMPTY, nullptr, u"Обновление (перерисовка) контроля",
     kInvalidateParams, 1, nullptr, nullptr,
     [](COleControl* c, VARIANT* a, VARIANT*) -> HRESULT {
       // VARIANT_TRUE arrives as -1, and the comparison turns it into an ordinary BOOL of 1.
       Self(c)->Invalidate(a[0].boolVal != 0);
       return S_OK;
     }},
    {u"AboutBox", kAboutBox, AfxMemberKind::Method, VT_EMPTY, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
     [](COleControl* c, VARIANT*, VARIANT*) -> HRESULT {
       Self(c)->AboutBox();
       return S_OK;
     }},
    {u"GetColumnSize", kGetColumnSize, AfxMemberKind::Method, VT_R8, nullptr, nullptr, kGetColumnSizeParams, 1,
     nullptr, nullptr,
     [](COleControl* c, VARIANT* a, VARIANT* r) -> HRESULT { return Return(r, Self(c)->GetColumnSize(Text(a[0]))); }},
    {u"SetColumnSize", kSetColumnSize, AfxMemberKind::Method, VT_EMPTY, nullptr, nullptr, kSetColumnSizeParams, 2,
     nullptr, nullptr,
     [](COleControl* c, VARIANT* a, VARIANT*) -> HRESULT {
       // The column is given by a text here, where the SizeColum properties pass a fixed column
       // index.
       Self(c)->SetColumnSize(Text(a[0]), a[1].dblVal);
       return S_OK;
     }},
};

// The event arrays must be called k, the event's name, then Params, because the EVENT macro builds
// that identifier itself.
const AfxParamInfo kOnSelectedFilesParams[] = {{u"names", VT_BSTR, true, nullptr}};
const AfxParamInfo kOnLDblclkListParams[] = {{u"name", VT_BSTR, true, nullptr}};
const AfxParamInfo kOnExecUserActionParams[] = {{u"strCommad", VT_BSTR, true, nullptr},
                                                {u"strSelectedItems", VT_BSTR, true, nullptr}};
// Events have no return value in these tables, so the container's answer travels in a parameter:
// bstrRetString carries the text that FireGetTextForColumn returns.
const AfxParamInfo kGetTextForColumnParams[] = {{u"strColumnName", VT_BSTR, false, nullptr},
                                                {u"strFileName", VT_BSTR, false, nullptr},
                                                {u"bstrRetString", VT_BSTR, true, nullptr}};
// iRetValue is VT_I4 to match the LONG that FireCompareForColumn returns.
const AfxParamInfo kCompareForColumnParams[] = {{u"strColumnName", VT_BSTR, false, nullptr},
                                                {u"strFileName1", VT_BSTR, false, nullptr},
                                                {u"strFileName2", VT_BSTR, false, nullptr},
                                                {u"iRetValue", VT_I4, true, nullptr}};
const AfxParamInfo kOnSelectedDirParams[] = {{u"names", VT_BSTR, false, nullptr}};
// The answer, dispIcon, comes first here, while the other answering events put theirs last. The
// two sizes are VT_I2, matching the SHORT arguments of FireSetLargeIconFromFile.
const AfxParamInfo kSetLargeIconFromFileParams[] = {{u"dispIcon", VT_DISPATCH, true, u"IPictureDisp"},
                                                    {u"strFileName", VT_BSTR, false, nullptr},
                                                    {u"iSizeX", VT_I2, false, nullptr},
                                                    {u"iSizeY", VT_I2, false, nullptr}};
const AfxParamInfo kGetToolTipParams[] = {{u"strFileName", VT_BSTR, false, nullptr},
                                          {u"pbstrText", VT_BSTR, true, nullptr}};

// One name yields the text, the id, the parameter array and its length: EVENT(GetToolTip, ...)
// gives u"GetToolTip", kGetToolTip, kGetToolTipParams and 2. The three handler slots are null
// because the control fires events and is never called through these rows.
#define EVENT(name, help) \
  { u## #name, k##name, AfxMemberKind::Method, VT_EMPTY, nullptr, help, k##name##Params, \
    sizeof(k##name##Params) / sizeof(k##name##Params[0]), nullptr, nullptr, nullptr }

// The rows follow EventId from 1 to 8. These ids are a separate numbering from DispId, so id 1
// means OnSelectedFiles here and Width in kMembers.
const AfxMemberInfo kEvents[] = {
    EVENT(OnSelectedFiles, u"Передает список выделенных файлов через запятую"),
    EVENT(OnLDblclkList, nullptr),
    EVENT(OnExecUserAction,
          u"Если был выбран в системном меню пункт определенный пользователем, то передается имя пункта и список "
          u"выделенных файлов через запятую"),
    EVENT(GetTextForColumn,
          u"Для колонки добаленной пользователем запрашивает стринг для данного имени колонки и данного "
          u"файла(директории)"),
    EVENT(CompareForColumn, nullptr),
    EVENT(OnSelectedDir, nullptr),
    EVENT(SetLargeIconFromFile, u"Запрос на иконку для данного файла"),
    EVENT(GetToolTip, u"Запрос на подсказку для данного файла"),
};

const AfxEnumMember kEnumTest[] = {{u"valOne", 1, u"First"}, {u"valTwo", 2, u"Second"}, {u"valThree", 3, u"Third"}};
// The values equal the Win32 list view styles LVS_ICON, LVS_REPORT, LVS_SMALLICON and LVS_LIST,
// which is why the report view is 1 and not last in number.
const AfxEnumMember kEnumListViewState[] = {{u"valIcon", 0, u"Icon"},
                                            {u"valSmallIcoin", 2, u"SmallIcon"},
                                            {u"valListIcon", 3, u"ListIcon"},
                                            {u"valReport", 1, u"Report"}};
// Each value is the icon's edge in pixels itself, not an index, so 48 stands for 48x48.
const AfxEnumMember kEnumListSizeLargeIcon[] = {
    {u"val32", 32, u"32x32"}, {u"val48", 48, u"48x48"}, {u"val64", 64, u"64x64"}, {u"val80", 80, u"80x80"}};
// The numbers are those kept in controlState_, whose initial 0 shows the list alone.
const AfxEnumMember kEnmControlState[] = {
    {u"valList", 0, u"OnlyList"}, {u"valTree", 1, u"OnlyTree"}, {u"valTreeAndList", 2, u"TreeAndList"}};

// The names must match the enumeration names given in kMembers, such as u"enumListViewState" in
// the ListViewState row. The member counts are written by hand and have to change together with
// the arrays above.
const AfxEnumInfo kEnums[] = {
    {u"enumTest", GUID_NULL, kEnumTest, 3},
    {u"enumListViewState", GUID_NULL, kEnumListViewState, 4},
    {u"enumListSizeLargeIcon", GUID_NULL, kEnumListSizeLargeIcon, 4},
    {u"enmControlState", GUID_NULL, kEnmControlState, 3},
};

// The initialisers are positional, so their order must follow AfxTypeLibInfo. Member and event
// counts are computed from the arrays, and a new row in either needs no edit here.
const AfxTypeLibInfo kTypeLib = {
    LIBID_FolderScout, kVersionMajor, kVersionMinor, kLibLocale,
    u"FOLDERSCOUTLib", u"FolderScout ActiveX Control module", u"FolderScout.hlp",
    kEnums, sizeof(kEnums) / sizeof(kEnums[0]),
    DIID_DFolderScout, u"_DFolderScout", u"Dispatch interface for FolderScout Control",
    kMembers, sizeof(kMembers) / sizeof(kMembers[0]),
    DIID_DFolderScoutEvents, u"_DFolderScoutEvents", u"Event interface for FolderScout Control",
    kEvents, sizeof(kEvents) / sizeof(kEvents[0]),
    CLSID_FolderScout, u"FolderScout", u"FolderScout Control",
};

}  // namespace

// The only way to the tables from outside, since everything above has internal linkage. The
// reference stays valid for the life of the module because kTypeLib is static.
const AfxTypeLibInfo& TypeLibInfo() { return kTypeLib; }

}  // namespace folderscout
