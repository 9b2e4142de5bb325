// The control's automation interface through IDispatch: names and DISPIDs
// with the initial values, the flag two properties share, the values the
// enumerated properties refuse, the columns, and the property browser's
// texts and values.
#include "FolderScoutTestSupport.h"

namespace fstest {
namespace {

// Each test gets a fresh control and owns the one reference held in control_. Tests call the
// control through IDispatch and other COM interfaces, as a container would, and release each
// interface they query for themselves.
class Control : public ModuleTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before the control is created, and TearDown undoes the two in
    // reverse order.
    ModuleTest::SetUp();
    control_ = NewControl();
    ASSERT_TRUE(control_);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so control_ can still be null
    // here.
    if (control_) control_->Release();
    ModuleTest::TearDown();
  }
  // Resolves a single name to its DISPID. A failed lookup is only a non-fatal failure, so the
  // caller's own comparison still runs. The failure message narrows the first three characters of
  // the name, so every name passed in needs at least three.
  DISPID IdOf(const char16_t* name) {
    // GetIDsOfNames takes an array of non-const strings, hence the cast.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(control_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << std::string(name, name + 3);
    return id;
  }
  // Returns a new reference that the caller must release, or null if the query failed. Callers
  // therefore assert on the pointer before they use it.
  IPerPropertyBrowsing* Browsing() {
    IPerPropertyBrowsing* b = nullptr;
    EXPECT_EQ(control_->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void**>(&b)), S_OK);
    return b;
  }

  IDispatch* control_ = nullptr;
};

// Names are looked up exactly as spelled in these tables. Correcting a spelling or renumbering a
// member in the control fails here, just as it would break a container that binds by that name or
// number.
TEST_F(Control, PropertiesHaveTheirDispidsAndInitialValues) {
  Caller c(control_);
  struct Text {
    const char16_t* name;
    DISPID id;
    const char16_t* value;
  } const texts[] = {
      {u"DirPath", 3, u"c:\\"}, {u"MaskPath", 4, u"*.*"}, {u"StringColumnName", 5, u"Name"},
      {u"StringColumnType", 6, u"Type"}, {u"StringColumnSize", 7, u"Size"}, {u"StringColumnDate", 8, u"Date"},
      {u"GetSelection", 9, u" "}, {u"MenuItemForSelectedFiles", 11, u""}, {u"StirngMenuView", 21, u"View"},
      {u"StringMenuViewIcon", 22, u"Large Icons"}, {u"StringMenuViewSmallIcon", 23, u"Small Icons"},
      {u"StringMenuViewList", 24, u"List"}, {u"StringMenuViewDetails", 25, u"Details"},
      {u"StringToolTipBack", 26, u"Up One Level"}, {u"StringToolTipCreateFolder", 27, u"Create New Folder"},
      {u"StringToolTipMenuView", 28, u"View Menu"},
  };
  // Each row is checked twice: the name must give the DISPID, and reading that DISPID must give
  // the initial value. Nothing is written in this test, so the order of the rows does not matter.
  for (const Text& t : texts) {
    EXPECT_EQ(IdOf(t.name), t.id);
    EXPECT_EQ(c.GetText(t.id), t.value) << t.id;
  }
  struct Short {
    const char16_t* name;
    DISPID id;
    SHORT value;
  } const shorts[] = {{u"Width", 1, 200}, {u"Height", 2, 200}, {u"ContolState", 17, 0},
                      {u"ListViewState", 18, 1}, {u"ListSizeLargeIcon", 19, 32}};
  for (const Short& s : shorts) {
    EXPECT_EQ(IdOf(s.name), s.id);
    EXPECT_EQ(c.GetShort(s.id), s.value) << s.id;
  }
  struct Flag {
    const char16_t* name;
    DISPID id;
    bool value;
  } const flags[] = {{u"Execute", 10, false}, {u"DrawFullPath", 20, true}, {u"ShowFullPath", 29, true},
                     {u"MultiSelect", 30, true}};
  for (const Flag& f : flags) {
    EXPECT_EQ(IdOf(f.name), f.id);
    EXPECT_EQ(c.GetBool(f.id), f.value) << f.id;
  }
  struct Real {
    const char16_t* name;
    DISPID id;
    double value;
  } const reals[] = {{u"SizeColumName", 12, 0.4}, {u"SizeColumType", 13, 0.4}, {u"SizeColumSize", 14, 0.4},
                     {u"SizeColumDate", 15, 0.4}, {u"PosSpliiter", 16, 0.5}};
  for (const Real& r : reals) {
    EXPECT_EQ(IdOf(r.name), r.id);
    EXPECT_DOUBLE_EQ(c.GetDouble(r.id), r.value) << r.id;
  }
  // These are only looked up, not called. AboutBox has the standard negative DISPID for that
  // method; the others follow on from the properties.
  const struct {
    const char16_t* name;
    DISPID id;
  } methods[] = {{u"FindText", 31}, {u"AddColumn", 32}, {u"Invalidate", 33},
                 {u"GetColumnSize", 34}, {u"SetColumnSize", 35}, {u"AboutBox", -552}};
  for (const auto& m : methods) EXPECT_EQ(IdOf(m.name), m.id);
}

TEST_F(Control, CallsThatDoNotFitAreRefused) {
  Caller c(control_);
  VARIANT text, number;
  VariantInit(&text);
  VariantInit(&number);
  text.vt = VT_BSTR;
  text.bstrVal = Bstr(u"not a number");
  number.vt = VT_R8;
  number.dblVal = 0.5;
  // 99 is not a DISPID of any member in the tables of the first test.
  EXPECT_EQ(c.Call(99, {}), DISP_E_MEMBERNOTFOUND);
  // GetColumnSize needs a column name, so an empty argument list is refused by its count.
  EXPECT_EQ(c.Call(34, {}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(c.Call(32, {number, number}), S_OK);  // a number converts to a name
  // The first argument may be any text, since it is a column name. It is the second, the size,
  // that cannot be made a number from this string.
  EXPECT_EQ(c.Call(35, {text, text}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(c.Put(1, text), DISP_E_TYPEMISMATCH);
  // The test keeps ownership of the string through all the calls above and frees it once. The
  // other variant holds a plain double and needs no clearing.
  VariantClear(&text);
  // A value of another type is converted to the property's.
  VARIANT wide;
  VariantInit(&wide);
  wide.vt = VT_BSTR;
  wide.bstrVal = Bstr(u"300");
  // The text "300" can be read as a short, so the put succeeds where "not a number" failed, and
  // the width reads back as 300.
  EXPECT_EQ(c.Put(1, wide), S_OK);
  VariantClear(&wide);
  EXPECT_EQ(c.GetShort(1), 300);
}

TEST_F(Control, AnUnregisteredControlDescribesItselfFromItsModule) {
  ITypeInfo* info = nullptr;
  ASSERT_EQ(control_->GetTypeInfo(0, 0, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  // The type information reached through IDispatch must describe the dispatch interface itself;
  // the class is reached separately through IProvideClassInfo2 below.
  EXPECT_TRUE(IsEqualGUID(attr->guid, DIID_DFolderScout));
  // A TYPEATTR belongs to the type info that gave it out, so it goes back to that object before
  // the object is released.
  info->ReleaseTypeAttr(attr);
  info->Release();
  IProvideClassInfo2* provide = nullptr;
  ASSERT_EQ(control_->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&provide)), S_OK);
  GUID events{};
  EXPECT_EQ(provide->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  EXPECT_TRUE(IsEqualGUID(events, DIID_DFolderScoutEvents));
  // The pointers info and attr are used again here, which is possible only because both earlier
  // results have already been released.
  ASSERT_EQ(provide->GetClassInfo(&info), S_OK);
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  info->ReleaseTypeAttr(attr);
  info->Release();
  provide->Release();
}

// Writes through either DISPID and reads through both. The flag starts as true and each setter
// writes false first, so every write really changes the value and a setter that did nothing would
// be noticed.
TEST_F(Control, ShowFullPathAndDrawFullPathAreOneFlag) {
  Caller c(control_);
  for (DISPID setter : {20, 29}) {
    for (bool value : {false, true}) {
      ASSERT_EQ(c.PutBool(setter, value), S_OK);
      EXPECT_EQ(c.GetBool(20), value);
      EXPECT_EQ(c.GetBool(29), value);
    }
  }
}

// The rows run in order on one control, so 'after' depends on the rows before it. 2 is stored,
// then 3 and -1 leave it at 2; later 7 leaves the 0 just stored. A refused value still returns
// S_OK, so only reading back shows that it was ignored.
TEST_F(Control, ControlStateTakesOnlyItsThreeValues) {
  Caller c(control_);
  const struct {
    SHORT put;
    SHORT after;
  } cases[] = {{2, 2}, {3, 2}, {-1, 2}, {1, 1}, {0, 0}, {7, 0}};
  for (const auto& k : cases) {
    EXPECT_EQ(c.PutShort(17, k.put), S_OK);
    EXPECT_EQ(c.GetShort(17), k.after) << k.put;
  }
}

// Here a refused value raises an exception, where the control state ignores it silently. The view
// mode takes 0 to 3, so 0 is valid there, while the icon size refuses 0 and also 40, which lies
// between two sizes it accepts.
TEST_F(Control, ViewModeAndIconSizeRefuseValuesTheListHasNot) {
  Caller c(control_);
  const struct {
    DISPID id;
    SHORT put;
    bool taken;
  } cases[] = {{18, 3, true}, {18, 4, false}, {18, -1, false}, {18, 0, true},
               {19, 48, true}, {19, 40, false}, {19, 0, false}, {19, 80, true}};
  for (const auto& k : cases) {
    // Read afresh for each row, because accepted rows change it: after 3 is stored, refusing 4
    // must leave 3 and not the initial 1.
    const SHORT before = c.GetShort(k.id);
    HRESULT hr = c.PutShort(k.id, k.put);
    if (k.taken) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(c.GetShort(k.id), k.put);
    } else {
      EXPECT_EQ(hr, DISP_E_EXCEPTION) << k.id << " " << k.put;
      EXPECT_EQ(c.Exception().scode, CTL_E_INVALIDPROPERTYVALUE);
      EXPECT_EQ(c.GetShort(k.id), before);
    }
  }
}

TEST_F(Control, GetSelectionIsReadOnly) {
  Caller c(control_);
  // Invoke itself reports only DISP_E_EXCEPTION; the actual reason is in the scode of the
  // exception record.
  EXPECT_EQ(c.PutText(9, u"x"), DISP_E_EXCEPTION);
  EXPECT_EQ(c.Exception().scode, CTL_E_SETNOTSUPPORTED);
  EXPECT_EQ(c.GetText(9), u" ");
}

TEST_F(Control, ColumnsAreFoundByTheirExactName) {
  Caller c(control_);
  // Calls GetColumnSize by DISPID. The name is copied into a BSTR that is freed after the call,
  // and the size comes back as a double.
  auto size = [&](const std::u16string& name) {
    VARIANT arg, result;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = Bstr(name);
    EXPECT_EQ(c.Call(34, {arg}, &result), S_OK);
    VariantClear(&arg);
    return result.dblVal;
  };
  // Calls SetColumnSize with the arguments in declared order, name and then size. It expects S_OK
  // even for a name that no column has.
  auto setSize = [&](const std::u16string& name, double value) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = Bstr(name);
    b.vt = VT_R8;
    b.dblVal = value;
    EXPECT_EQ(c.Call(35, {a, b}), S_OK);
    VariantClear(&a);
  };
  // An unknown column is not an error: the call succeeds with size 0. The next line shows that a
  // difference in case alone is enough to miss the column "Type".
  EXPECT_DOUBLE_EQ(size(u"Nothing"), 0.0);
  EXPECT_DOUBLE_EQ(size(u"type"), 0.0);
  setSize(u"Type", 0.25);
  EXPECT_DOUBLE_EQ(size(u"Type"), 0.25);
  // The method and the SizeColumType property work on the same number, so a size set by name is
  // seen through the property.
  EXPECT_DOUBLE_EQ(c.GetDouble(13), 0.25);
  setSize(u"Nothing", 0.9);  // changes nothing
  EXPECT_DOUBLE_EQ(c.GetDouble(12), 0.4);

  // The column's caption is the key for the lookup. After the rename the column is found as "Kind"
  // and still has the 0.25 set under its old name.
  ASSERT_EQ(c.PutText(6, u"Kind"), S_OK);
  EXPECT_DOUBLE_EQ(size(u"Kind"), 0.25);
  VARIANT name, share;
  VariantInit(&name);
  VariantInit(&share);
  name.vt = VT_BSTR;
  name.bstrVal = Bstr(u"Owner");
  share.vt = VT_R8;
  share.dblVal = 0.15;
  ASSERT_EQ(c.Call(32, {name, share}), S_OK);
  // The string is freed before the column is looked up, so the control cannot depend on the
  // caller's BSTR staying alive.
  VariantClear(&name);
  EXPECT_DOUBLE_EQ(size(u"Owner"), 0.15);
}

// GetDisplayString takes no value, only a DISPID, so each value has to be stored in the control
// before its text is asked for. The returned BSTR belongs to the caller.
TEST_F(Control, TheBrowserShowsTheEnumeratedValuesByName) {
  Caller c(control_);
  IPerPropertyBrowsing* browsing = Browsing();
  ASSERT_TRUE(browsing);
  const struct {
    DISPID id;
    SHORT value;
    const char16_t* shown;
  } cases[] = {{17, 0, u"0 - Only list"}, {17, 1, u"1 - Only tree"}, {17, 2, u"2 - All"},
               {18, 0, u"Icon"},          {18, 1, u"Report"},        {18, 2, u"SmallIcon"},
               {18, 3, u"List"},          {19, 32, u"32x32"},        {19, 48, u"48x48"},
               {19, 64, u"64x64"},        {19, 80, u"80x80"}};
  for (const auto& k : cases) {
    ASSERT_EQ(c.PutShort(k.id, k.value), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(browsing->GetDisplayString(k.id, &text), S_OK);
    EXPECT_EQ(Text(text), k.shown);
    SysFreeString(text);
  }
  // Any other property shows its value as the framework writes it.
  BSTR text = nullptr;
  // This test never sets the width, so the text shows the initial 200.
  ASSERT_EQ(browsing->GetDisplayString(1, &text), S_OK);
  EXPECT_EQ(Text(text), u"200");
  SysFreeString(text);
  browsing->Release();
}

// Checks the lists offered to a property browser: texts and cookies run in parallel, and each
// cookie is turned back into a value. For the view mode the list order is 0, 2, 3, 1, not numeric,
// so a position must not be taken for the value.
TEST_F(Control, PredefinedStringsComeInOrderAndGiveShortValues) {
  IPerPropertyBrowsing* browsing = Browsing();
  ASSERT_TRUE(browsing);
  const struct {
    DISPID id;
    std::vector<std::u16string> texts;
    std::vector<DWORD> values;
  } cases[] = {
      {17, {u"0 - Only list", u"1 - Only tree", u"2 - All"}, {0, 1, 2}},
      {18, {u"Icon", u"SmallIcon", u"List", u"Report"}, {0, 2, 3, 1}},
      {19, {u"32x32", u"48x48", u"64x64", u"80x80"}, {32, 48, 64, 80}},
  };
  for (const auto& k : cases) {
    CALPOLESTR strings;
    CADWORD cookies;
    ASSERT_EQ(browsing->GetPredefinedStrings(k.id, &strings, &cookies), S_OK);
    // Both counts are asserted before the loop, which uses one index for the two returned arrays
    // and the two expected ones.
    ASSERT_EQ(strings.cElems, k.texts.size());
    ASSERT_EQ(cookies.cElems, k.values.size());
    for (ULONG i = 0; i < strings.cElems; ++i) {
      EXPECT_EQ(std::u16string(strings.pElems[i]), k.texts[i]);
      EXPECT_EQ(cookies.pElems[i], k.values[i]);
      VARIANT value;
      ASSERT_EQ(browsing->GetPredefinedValue(k.id, cookies.pElems[i], &value), S_OK);
      EXPECT_EQ(value.vt, VT_I2);
      EXPECT_EQ(value.iVal, SHORT(k.values[i]));
      // Every string is a separate allocation owned by the caller, so each is freed here before
      // the array that holds the pointers.
      CoTaskMemFree(strings.pElems[i]);
    }
    CoTaskMemFree(strings.pElems);
    CoTaskMemFree(cookies.pElems);
  }
  CALPOLESTR strings;
  CADWORD cookies;
  // A property without a fixed list gives E_NOTIMPL, but the count must still be set to zero: the
  // structure was not initialised here.
  EXPECT_EQ(browsing->GetPredefinedStrings(3, &strings, &cookies), E_NOTIMPL);
  EXPECT_EQ(strings.cElems, 0u);
  browsing->Release();
}

// Width and height are the inner size in pixels. The extent adds 4 pixels each way for the border,
// so 300 x 100 becomes 304 x 104.
TEST_F(Control, WidthAndHeightSetTheExtentWithTheBorder) {
  Caller c(control_);
  ASSERT_EQ(c.PutShort(1, 300), S_OK);
  ASSERT_EQ(c.PutShort(2, 100), S_OK);
  IOleObject* object = nullptr;
  ASSERT_EQ(control_->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  SIZEL extent{};
  ASSERT_EQ(object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  // 304 x 104 pixels at 96 per inch, in HIMETRIC.
  EXPECT_EQ(extent.cx, 8043);
  // HIMETRIC has 2540 units to the inch: 304 * 2540 / 96 = 8043.3 and 104 * 2540 / 96 = 2751.7.
  // The second value shows that the conversion rounds to the nearest unit instead of cutting.
  EXPECT_EQ(extent.cy, 2752);
  object->Release();
}

TEST_F(Control, TheOleObjectTellsItsClassStatusAndPage) {
  IOleObject* object = nullptr;
  ASSERT_EQ(control_->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  DWORD status = 0;
  EXPECT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  // The whole status word is compared, so adding or dropping any single flag fails the test.
  EXPECT_EQ(status, 0x000B0191u);
  LPOLESTR type = nullptr;
  EXPECT_EQ(object->GetUserType(USERCLASSTYPE_FULL, &type), S_OK);
  EXPECT_EQ(std::u16string(type), u"FolderScout Control");
  CoTaskMemFree(type);
  object->Release();
  ISpecifyPropertyPages* pages = nullptr;
  ASSERT_EQ(control_->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)), S_OK);
  CAUUID ids;
  ASSERT_EQ(pages->GetPages(&ids), S_OK);
  ASSERT_EQ(ids.cElems, 1u);
  EXPECT_TRUE(IsEqualGUID(ids.pElems[0], CLSID_FolderScoutPropPage));
  // The page ids come in one task-allocated array, which the caller frees with a single call.
  CoTaskMemFree(ids.pElems);
  pages->Release();
}

}  // namespace
}  // namespace fstest
