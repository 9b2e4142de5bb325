// Self-registration into a private registry store: the keys of both
// classes and of the type library, the library read back exactly, removal
// of everything, and a store that refuses changes.
#include "FolderScoutTestSupport.h"

#include <sys/stat.h>

#include "platform/wincomactivate.h"

namespace fstest {
namespace {

class Registration : public ModuleTest {
 protected:
  // Later writes of the store fail, whoever runs the test: the store's
  // new copy cannot be made where a folder stands.
  void MakeStoreUnwritable() { ASSERT_EQ(mkdir((windows_.Path() + "/zelkreg.dat.new").c_str(), 0700), 0); }

  // Finds the library through the registry by its identifier, version 1.0 and language 0x0409, so
  // registerServer_ has to run first. The caller releases the result. A failed load is only
  // reported here, so callers assert that the pointer is not null before using it.
  ITypeLib* RegisteredLibrary() {
    ITypeLib* lib = nullptr;
    EXPECT_EQ(LoadRegTypeLib(LIBID_FolderScout, 1, 0, 0x0409, &lib), S_OK);
    return lib;
  }
};

TEST_F(Registration, WritesTheKeysOfBothClassesAndTheLibrary) {
  ASSERT_EQ(registerServer_(), S_OK);
  const std::string path = ModulePath();
  const std::string control = "CLSID\\" + GuidText(CLSID_FolderScout);
  const std::string page = "CLSID\\" + GuidText(CLSID_FolderScoutPropPage);
  const std::string lib = "TypeLib\\" + GuidText(LIBID_FolderScout);
  // A null value name stands for the default value of the key. InprocServer32 appears twice per
  // class because its default value holds the module path and ThreadingModel is a named value
  // beside it.
  struct {
    std::string key;
    const char* value;
    std::string expected;
  } const cases[] = {
      {control, nullptr, "FolderScout Control"},
      {control + "\\ProgID", nullptr, "FOLDERSCOUT.FolderScoutCtrl.1"},
      {control + "\\InprocServer32", nullptr, path},
      {control + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {control + "\\ToolboxBitmap32", nullptr, path + ", 1"},
      {control + "\\MiscStatus\\1", nullptr, "721297"},  // 0x000B0191
      {control + "\\TypeLib", nullptr, GuidText(LIBID_FolderScout)},
      {control + "\\Version", nullptr, "1.0"},
      {"FOLDERSCOUT.FolderScoutCtrl.1", nullptr, "FolderScout Control"},
      {"FOLDERSCOUT.FolderScoutCtrl.1\\CLSID", nullptr, GuidText(CLSID_FolderScout)},
      {page, nullptr, "FolderScout Property Page"},
      {page + "\\InprocServer32", nullptr, path},
      {page + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {"FOLDERSCOUT.FolderScoutPropPage.1\\CLSID", nullptr, GuidText(CLSID_FolderScoutPropPage)},
      {lib + "\\1.0", nullptr, "FolderScout ActiveX Control module"},
      {lib + "\\1.0\\409\\win32", nullptr, path},
      {"Interface\\" + GuidText(DIID_DFolderScout), nullptr, "_DFolderScout"},
      {"Interface\\" + GuidText(DIID_DFolderScoutEvents), nullptr, "_DFolderScoutEvents"},
  };
  for (const auto& c : cases) EXPECT_EQ(RegText(c.key, c.value), c.expected) << c.key;
  // Control is a marker key whose mere presence counts, so it is checked without a value.
  // Insertable is the marker that would offer the class in Insert Object dialogs, and it must be
  // absent.
  EXPECT_TRUE(KeyExists(control + "\\Control"));
  EXPECT_FALSE(KeyExists(control + "\\Insertable"));

  DWORD status = 0;
  // Reads the same MiscStatus\1 entry through the system call, DVASPECT_CONTENT being 1. The
  // stored decimal text 721297 has to come back as the number 0x000B0191: 0xB0000 is 720896 and
  // 0x191 is 401.
  EXPECT_EQ(OleRegGetMiscStatus(CLSID_FolderScout, DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, 0x000B0191u);
  CLSID found{};
  // The lookup follows the CLSID key below the program name, so it checks that direction of the
  // link, while the table checks ProgID below the class.
  EXPECT_EQ(CLSIDFromProgID(u"FOLDERSCOUT.FolderScoutCtrl.1", &found), S_OK);
  EXPECT_TRUE(IsEqualGUID(found, CLSID_FolderScout));
}

TEST_F(Registration, TheRegisteredClassIsCreatedThroughItsModule) {
  ASSERT_EQ(registerServer_(), S_OK);
  IDispatch* control = nullptr;
  // Only the class identifier is given, so the module has to be found through the InprocServer32
  // key written just before.
  ASSERT_EQ(CoCreateInstance(CLSID_FolderScout, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&control)),
            S_OK);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(control->GetTypeInfo(0, 0, &info), S_OK);
  BSTR name = nullptr;
  // MEMBERID_NIL asks for the name of the type itself and not of a member. That name shows that
  // the created object is the expected control.
  EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), u"_DFolderScout");
  SysFreeString(name);
  info->Release();
  control->Release();
}

TEST_F(Registration, TheLibraryReadsBackWithItsTypesInOrder) {
  ASSERT_EQ(registerServer_(), S_OK);
  ITypeLib* lib = RegisteredLibrary();
  ASSERT_TRUE(lib);
  BSTR name = nullptr, doc = nullptr, helpFile = nullptr;
  // Index -1 stands for the library itself, while indexes from 0 up stand for its types. The
  // returned strings belong to the caller.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, &helpFile), S_OK);
  EXPECT_EQ(Text(name), u"FOLDERSCOUTLib");
  EXPECT_EQ(Text(doc), u"FolderScout ActiveX Control module");
  EXPECT_EQ(Text(helpFile), u"FolderScout.hlp");
  SysFreeString(name);
  SysFreeString(doc);
  SysFreeString(helpFile);

  const struct {
    const char16_t* name;
    TYPEKIND kind;
    const char16_t* help;
  } types[] = {
      {u"enumTest", TKIND_ENUM, nullptr},
      {u"enumListViewState", TKIND_ENUM, nullptr},
      {u"enumListSizeLargeIcon", TKIND_ENUM, nullptr},
      {u"enmControlState", TKIND_ENUM, nullptr},
      {u"_DFolderScout", TKIND_DISPATCH, u"Dispatch interface for FolderScout Control"},
      {u"_DFolderScoutEvents", TKIND_DISPATCH, u"Event interface for FolderScout Control"},
      {u"FolderScout", TKIND_COCLASS, u"FolderScout Control"},
  };
  // The loop below uses the index both for the library and for the table of seven rows, so the
  // count is asserted first. A new type needs a new row at its own position and a change of both
  // sevens.
  ASSERT_EQ(lib->GetTypeInfoCount(), 7u);
  for (UINT i = 0; i < 7; ++i) {
    TYPEKIND kind;
    ASSERT_EQ(lib->GetTypeInfoType(i, &kind), S_OK);
    EXPECT_EQ(kind, types[i].kind) << i;
    // name and doc are reused from above. They were freed there, and each round frees its own pair
    // before the next call overwrites them.
    ASSERT_EQ(lib->GetDocumentation(INT(i), &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(name), types[i].name);
    // A null help in the table means that the text is not checked. It does not mean that it must
    // be empty.
    if (types[i].help) {
      EXPECT_EQ(Text(doc), types[i].help);
    }
    SysFreeString(name);
    SysFreeString(doc);
  }
  lib->Release();
}

TEST_F(Registration, EnumerationsReadBackWithValuesAndHelpStrings) {
  ASSERT_EQ(registerServer_(), S_OK);
  ITypeLib* lib = RegisteredLibrary();
  ASSERT_TRUE(lib);
  struct Member {
    const char16_t* name;
    LONG value;
    const char16_t* help;
  };
  // The outer index is the type's index in the library, so this relies on the four enumerations
  // standing first. Members follow their declared order and not their values: valReport is 1 but
  // comes last in its list. Names are compared as registered, including valSmallIcoin.
  const std::vector<std::vector<Member>> enums = {
      {{u"valOne", 1, u"First"}, {u"valTwo", 2, u"Second"}, {u"valThree", 3, u"Third"}},
      {{u"valIcon", 0, u"Icon"}, {u"valSmallIcoin", 2, u"SmallIcon"}, {u"valListIcon", 3, u"ListIcon"},
       {u"valReport", 1, u"Report"}},
      {{u"val32", 32, u"32x32"}, {u"val48", 48, u"48x48"}, {u"val64", 64, u"64x64"}, {u"val80", 80, u"80x80"}},
      {{u"valList", 0, u"OnlyList"}, {u"valTree", 1, u"OnlyTree"}, {u"valTreeAndList", 2, u"TreeAndList"}},
  };
  for (UINT t = 0; t < enums.size(); ++t) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(lib->GetTypeInfo(t, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // Asserted before the inner loop, which takes its bounds from the table. An extra member in
    // the library would otherwise go unnoticed, and a lacking one would make GetVarDesc fail.
    ASSERT_EQ(attr->cVars, enums[t].size());
    info->ReleaseTypeAttr(attr);
    for (UINT i = 0; i < enums[t].size(); ++i) {
      VARDESC* var = nullptr;
      ASSERT_EQ(info->GetVarDesc(i, &var), S_OK);
      EXPECT_EQ(var->varkind, VAR_CONST);
      // For a VAR_CONST variable the description holds a pointer to the constant's value. The
      // pointer belongs to the VARDESC, so it is read before ReleaseVarDesc.
      EXPECT_EQ(var->lpvarValue->lVal, enums[t][i].value);
      BSTR name = nullptr, doc = nullptr;
      EXPECT_EQ(info->GetDocumentation(var->memid, &name, &doc, nullptr, nullptr), S_OK);
      EXPECT_EQ(Text(name), enums[t][i].name);
      EXPECT_EQ(Text(doc), enums[t][i].help);
      SysFreeString(name);
      SysFreeString(doc);
      // Comes last in the round because var->memid is still needed for the name and help lookup
      // above.
      info->ReleaseVarDesc(var);
    }
    info->Release();
  }
  lib->Release();
}

// The interface's members in the library: properties by DISPID 1-30, the
// methods in their declared order, with the help strings (UTF-16 of the
// Russian texts).
TEST_F(Registration, TheDispatchInterfaceReadsBackExactly) {
  ASSERT_EQ(registerServer_(), S_OK);
  ITypeLib* lib = RegisteredLibrary();
  ASSERT_TRUE(lib);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(DIID_DFolderScout, &info), S_OK);
  // The position gives the DISPID: index 0 is Width with 1, and index 15 is PosSpliiter with 16.
  // The spellings are those of the registered library, StirngMenuView and SizeColumName among
  // them. Clients that look members up by name depend on them, so they are compared letter by
  // letter.
  const char16_t* const properties[] = {
      u"Width", u"Height", u"DirPath", u"MaskPath", u"StringColumnName", u"StringColumnType", u"StringColumnSize",
      u"StringColumnDate", u"GetSelection", u"Execute", u"MenuItemForSelectedFiles", u"SizeColumName",
      u"SizeColumType", u"SizeColumSize", u"SizeColumDate", u"PosSpliiter", u"ContolState", u"ListViewState",
      u"ListSizeLargeIcon", u"DrawFullPath", u"StirngMenuView", u"StringMenuViewIcon", u"StringMenuViewSmallIcon",
      u"StringMenuViewList", u"StringMenuViewDetails", u"StringToolTipBack", u"StringToolTipCreateFolder",
      u"StringToolTipMenuView", u"ShowFullPath", u"MultiSelect"};
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->cVars, 30);
  // The dispatch interface is expected to carry the hidden flag, which asks type browsers not to
  // show it.
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FHIDDEN);
  info->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < 30; ++i) {
    VARDESC* var = nullptr;
    ASSERT_EQ(info->GetVarDesc(i, &var), S_OK);
    // GetVarDesc takes a position and not a DISPID. Comparing memid with i + 1 therefore checks
    // the order of the properties as well as their numbers.
    EXPECT_EQ(var->memid, MEMBERID(i + 1));
    BSTR name = nullptr;
    info->GetDocumentation(var->memid, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ(Text(name), properties[i]);
    SysFreeString(name);
    info->ReleaseVarDesc(var);
  }

  // Here the position does not give the DISPID: AboutBox, with the standard -552, stands fourth,
  // between 33 and 34. That is why each row carries its own id.
  const struct {
    MEMBERID id;
    const char16_t* name;
  } methods[] = {{31, u"FindText"}, {32, u"AddColumn"}, {33, u"Invalidate"}, {-552, u"AboutBox"},
                 {34, u"GetColumnSize"}, {35, u"SetColumnSize"}};
  for (UINT i = 0; i < 6; ++i) {
    FUNCDESC* func = nullptr;
    // Index 0 has to be FindText already, so no inherited IUnknown or IDispatch functions may come
    // before the interface's own methods.
    ASSERT_EQ(info->GetFuncDesc(i, &func), S_OK);
    EXPECT_EQ(func->memid, methods[i].id);
    BSTR name = nullptr;
    info->GetDocumentation(func->memid, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ(Text(name), methods[i].name);
    SysFreeString(name);
    info->ReleaseFuncDesc(func);
  }

  // Every help string; the members without one read back empty.
  const struct {
    MEMBERID id;
    const char16_t* help;
  } helps[] = {
      {31, u"Поиск и выделение файла"},
      {32, u"Добавление колонки, strName - имя, dbPropSize пропорциональный размер"},
      {33, u"Обновление (перерисовка) контроля"},
      {1, u"Ширина контроля"},
      {2, u"Высота контроля"},
      {3, u"Путь к директории"},
      {4, u"Маска для показываемых файлов"},
      {5, u"Имя для колонки имен файлов"},
      {6, u"Имя для колонки типа файлов"},
      {7, u"Имя для колонки размера файлов"},
      {8, u"Имя для колонки времени создания файлов"},
      {9, u"Возвращает имена выбранных в контроле файлов"},
      {10, u"если TRUE - вызывается системная функция open"},
      {11, u"Добавленые пункты для системного меню для выделенных файлов"},
      {12, u"Пропорциональный размер для колонки имен файлов"},
      {13, u"Пропорциональный размер для колонки типа файлов"},
      {14, u"Пропорциональный размер для колонки размера файлов"},
      {15, u"Пропорциональный размер для колонки времени создания файлов"},
      {16, u"Пропорция между размером TreeCtr и ListCtr"},
      {17, u"Флаг может принемать значения  OnlyList=0, OnlyTree=1,TreeAndList=2"},
      {18, u"тип ListCtr, LargeIcon=0, SmallIcon=2, ListIcon=3, Report=1"},
      {19, u"размер иконок при стиле LargeIcon, допустимые значения 32, 48, 64, 80"},
      {20, u""}, {21, u""}, {29, u""}, {30, u""}, {-552, u""}, {34, u""}, {35, u""},
  };
  // The texts are compared exactly, with their spelling and double spaces, so a correction in the
  // library has to be made in this table too. The DISPID is printed because many rows expect the
  // same empty text, which would not tell which member failed.
  for (const auto& h : helps) {
    BSTR doc = nullptr;
    EXPECT_EQ(info->GetDocumentation(h.id, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(doc), h.help) << h.id;
    SysFreeString(doc);
  }
  info->Release();
  lib->Release();
}

TEST_F(Registration, TheEventInterfaceReadsBackExactly) {
  ASSERT_EQ(registerServer_(), S_OK);
  ITypeLib* lib = RegisteredLibrary();
  ASSERT_TRUE(lib);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(DIID_DFolderScoutEvents, &info), S_OK);
  // Each row holds the event's name followed by its parameter names in order, and row i belongs to
  // DISPID i + 1. OnExecUserAction is in row 2 and so has DISPID 3.
  const std::vector<std::vector<std::u16string>> events = {
      {u"OnSelectedFiles", u"names"},
      {u"OnLDblclkList", u"name"},
      {u"OnExecUserAction", u"strCommad", u"strSelectedItems"},
      {u"GetTextForColumn", u"strColumnName", u"strFileName", u"bstrRetString"},
      {u"CompareForColumn", u"strColumnName", u"strFileName1", u"strFileName2", u"iRetValue"},
      {u"OnSelectedDir", u"names"},
      {u"SetLargeIconFromFile", u"dispIcon", u"strFileName", u"iSizeX", u"iSizeY"},
      {u"GetToolTip", u"strFileName", u"pbstrText"},
  };
  for (UINT i = 0; i < events.size(); ++i) {
    BSTR names[8] = {};
    UINT count = 0;
    // GetNames puts the member's name first and its parameters after it, and count says how many
    // were filled in. The longest row, CompareForColumn, needs five of the eight places.
    ASSERT_EQ(info->GetNames(MEMBERID(i + 1), names, 8, &count), S_OK);
    std::vector<std::u16string> got;
    for (UINT k = 0; k < count; ++k) {
      got.push_back(Text(names[k]));
      // Each returned name belongs to the caller, so it is copied into got before being freed.
      SysFreeString(names[k]);
    }
    // Comparing whole vectors also catches a missing, added or reordered parameter.
    EXPECT_EQ(got, events[i]);
  }
  const struct {
    MEMBERID id;
    const char16_t* help;
  } helps[] = {
      {1, u"Передает список выделенных файлов через запятую"},
      {2, u""},
      {3, u"Если был выбран в системном меню пункт определенный пользователем, то передается имя пункта и "
          u"список выделенных файлов через запятую"},
      {4, u"Для колонки добаленной пользователем запрашивает стринг для данного имени колонки и данного "
          u"файла(директории)"},
      {5, u""},
      {6, u""},
      {7, u"Запрос на иконку для данного файла"},
      {8, u"Запрос на подсказку для данного файла"},
  };
  for (const auto& h : helps) {
    BSTR doc = nullptr;
    EXPECT_EQ(info->GetDocumentation(h.id, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(doc), h.help) << h.id;
    SysFreeString(doc);
  }
  // The picture comes back through a pointer to an interface pointer.
  FUNCDESC* func = nullptr;
  // Index 6 is the seventh event, SetLargeIconFromFile with DISPID 7, and its parameter 0 is
  // dispIcon. lptdesc is meaningful only where vt is VT_PTR, so the chain is followed one level at
  // a time: pointer, pointer, then a type defined in a type library.
  ASSERT_EQ(info->GetFuncDesc(6, &func), S_OK);
  EXPECT_EQ(func->memid, 7);
  EXPECT_EQ(func->lprgelemdescParam[0].tdesc.vt, VT_PTR);
  EXPECT_EQ(func->lprgelemdescParam[0].tdesc.lptdesc->vt, VT_PTR);
  EXPECT_EQ(func->lprgelemdescParam[0].tdesc.lptdesc->lptdesc->vt, VT_USERDEFINED);
  info->ReleaseFuncDesc(func);
  info->Release();
  lib->Release();
}

TEST_F(Registration, UnregisteringRemovesEverything) {
  ASSERT_EQ(registerServer_(), S_OK);
  ASSERT_EQ(unregisterServer_(), S_OK);
  // What stays are the shared parent keys, with nothing of ours in them.
  HKEY root = HKEY_CLASSES_ROOT;
  // Walks all top-level keys until the enumeration stops returning ERROR_SUCCESS. Nothing is
  // deleted during the walk, so the running index skips no key.
  for (DWORD i = 0;; ++i) {
    char name[256];
    // The length goes in as the size of the buffer and comes back as the number of characters
    // without the final zero. It has to be set anew in each round, or a short name would leave too
    // little room for the next one.
    DWORD length = sizeof name;
    if (RegEnumKeyExA(root, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::string key(name, length);
    // Keys at the top level, such as FOLDERSCOUT.FolderScoutCtrl.1, must be gone altogether, so no
    // name but the three shared parents may turn up.
    EXPECT_TRUE(key == "CLSID" || key == "Interface" || key == "TypeLib") << key;
    HKEY sub = 0;
    ASSERT_EQ(RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &sub), ERROR_SUCCESS);
    char child[256];
    DWORD childLength = sizeof child;
    // Asking for child 0 is enough: ERROR_NO_MORE_ITEMS at the first index means that the parent
    // has no subkeys at all. This can be so strict because the store is private to the test and
    // holds no other program's classes.
    EXPECT_EQ(RegEnumKeyExA(sub, 0, child, &childLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS)
        << key;
    RegCloseKey(sub);
  }
  // Unregistering again finds nothing to remove and is no failure.
  EXPECT_EQ(unregisterServer_(), S_OK);
}

TEST_F(Registration, AStoreThatRefusesChangesFailsTheLibraryFirst) {
  MakeStoreUnwritable();
  // 0x80040200 is SELFREG_E_TYPELIB, the standard code for a type library that could not be
  // registered. Getting it and not the class code shows that the library is handled before the
  // classes. The cast is needed because the literal is unsigned and HRESULT is signed.
  EXPECT_EQ(registerServer_(), HRESULT(0x80040200));
}

TEST_F(Registration, AStoreThatRefusesChangesAfterTheLibraryFailsTheClasses) {
  // This first registration has to succeed while the store still accepts changes. Without it the
  // second call would already fail at the library, as in the test above, and never reach the
  // classes.
  ASSERT_EQ(registerServer_(), S_OK);
  MakeStoreUnwritable();
  // The library is registered as it is and needs no change; the classes'
  // keys are written anew and cannot be.
  EXPECT_EQ(registerServer_(), HRESULT(0x80040201));
}

}  // namespace
}  // namespace fstest
