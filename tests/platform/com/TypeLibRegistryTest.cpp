// Registration of type libraries (the exact keys and values, removal of
// exactly those), look-up of registered libraries by version, and loading
// libraries carried as resources of a module.
#include "TypeLibSupport.h"

#include "com/typelib/BuiltinLibraries.h"
#include "com/typelib/TypeLibFile.h"
#include "platform/winlibrary.h"
#include "platform/winmodule.h"
#include "platform/winreg.h"
#include "platform/winresource.h"

#include <fstream>
#include <iterator>

namespace {

using namespace tlbtest;

// Builds small type libraries with the fixture's builder, registers them under HKEY_CLASSES_ROOT
// and compares the resulting keys with literal text; a second group loads libraries out of module
// resources and from the built-in set. The registry tests share one path: BuildAndSave writes the
// file at path_, Loaded or LoadTypeLibEx opens it, a registration call writes the keys and RegText
// reads them back. Saving has to come first, because loading works on the saved file. The expected
// keys spell out the GUIDs that the fixture and NewType assign, so a change there has to be
// repeated here.
const char kLibKey[] = "TypeLib\\{1B2C3D4E-1111-4222-8333-444455556666}";

// The text value of a key under HKEY_CLASSES_ROOT, or "<missing>".
std::string RegText(const std::string& key, const char* value = nullptr) {
  HKEY h = 0;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<missing>";
  // The buffer is zeroed and its last byte is kept out of the size passed in, so the text is
  // terminated even if the stored value has no terminator.
  char data[1024] = {};
  DWORD size = sizeof data - 1, type = 0;
  LSTATUS status = RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(h);
  // A value of another type or one too long for the buffer also reads as "<missing>", as does a
  // key without a default value. A test that must prove a key is gone therefore opens the key
  // itself.
  if (status != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
  return std::string(data);
}

// Missing parent keys are created on the way, so one call can plant a whole version branch. A
// failed assertion leaves only this helper, and the calling test goes on.
void SetRegText(const std::string& key, const char* value, const std::string& text) {
  HKEY h = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  // The size counts the terminating zero, as REG_SZ data requires.
  RegSetValueExA(h, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  RegCloseKey(h);
}

class TypeLibRegistry : public BuilderTest {
 protected:
  // Equals the GUID that NewType makes from tag 0x800. In registry text the first two bytes of the
  // last array, 0x81 and 2, form the fourth group: {00000800-1234-4321-8102-030405060708}.
  static constexpr GUID kDualIid = {0x800, 0x1234, 0x4321, {0x81, 2, 3, 4, 5, 6, 7, 8}};

  // A dual interface, a dispatch interface, a plain vtable interface and a
  // coclass, saved.
  void BuildAndSave(WORD minor = 2) {
    // Replaces the 1.2 set by the fixture, so a test can choose a minor number whose decimal and
    // hexadecimal forms differ.
    create_->SetVersion(1, minor);
    ITypeInfo* dispatch = StandardDispatch();
    ICreateTypeInfo* dual = NewType(u"IRemote", TKIND_INTERFACE, 0x800);
    // This handle to IDispatch is obtained through the dual type but is used again for the plain
    // one below, so it has to be valid throughout the library being built.
    HREFTYPE href = 0;
    dual->AddRefTypeInfo(dispatch, &href);
    dual->AddImplType(0, href);
    // The dual and the plain interface have the same kind and the same base; apart from name and
    // GUID, this flag is what tells them apart. The registration test relies on it: 0x800 is
    // written and 0x802 is not.
    dual->SetTypeFlags(TYPEFLAG_FDUAL);
    ICreateTypeInfo* events = NewType(u"RemoteEvents", TKIND_DISPATCH, 0x801);
    ICreateTypeInfo* plain = NewType(u"IPrivate", TKIND_INTERFACE, 0x802);
    plain->AddImplType(0, href);
    ICreateTypeInfo* coclass = NewType(u"Remote", TKIND_COCLASS, 0x803);
    // Only the builder references are dropped here; the types stay in the library and are written
    // by the save below.
    for (ICreateTypeInfo* c : {dual, events, plain, coclass}) c->Release();
    dispatch->Release();
    ASSERT_EQ(create_->SaveAllChanges(), S_OK);
  }

  // The caller owns the returned reference. A failed load is reported but still returns null,
  // because a fatal assertion cannot be used in a function that returns a value.
  ITypeLib* Loaded() {
    ITypeLib* lib = nullptr;
    EXPECT_EQ(LoadTypeLib(path_.c_str(), &lib), S_OK);
    return lib;
  }
};

TEST_F(TypeLibRegistry, RegisteringWritesTheLibraryAndItsAutomationInterfaces) {
  BuildAndSave();
  ITypeLib* lib = Loaded();
  ASSERT_EQ(RegisterTypeLib(lib, path_.c_str(), u"/help/zelk"), S_OK);
  lib->Release();

  const std::string version = std::string(kLibKey) + "\\1.2";
  // Undoes the byte-by-byte widening done by Wide, so the result is the original narrow path.
  const std::string path(path_.begin(), path_.end());
  struct Expect {
    std::string key;
    const char* value;
    std::string text;
  };
  // Each row is a key, a value name (null for the default value) and the expected text. The "0" in
  // "\\0\\win32" is the locale subkey, and HELPDIR repeats the third argument of RegisterTypeLib.
  const Expect expected[] = {
      {version, nullptr, "Zelk test Type Library"},
      {version + "\\FLAGS", nullptr, "0"},
      {version + "\\HELPDIR", nullptr, "/help/zelk"},
      {version + "\\0\\win32", nullptr, path},
      {"Interface\\{00000800-1234-4321-8102-030405060708}", nullptr, "IRemote"},
      {"Interface\\{00000800-1234-4321-8102-030405060708}\\TypeLib", nullptr,
       "{1B2C3D4E-1111-4222-8333-444455556666}"},
      {"Interface\\{00000800-1234-4321-8102-030405060708}\\TypeLib", "Version", "1.2"},
      {"Interface\\{00000800-1234-4321-8102-030405060708}\\ProxyStubClsid32", nullptr,
       "{00020424-0000-0000-C000-000000000046}"},
      {"Interface\\{00000801-1234-4321-8102-030405060708}", nullptr, "RemoteEvents"},
      // Neither a plain vtable interface nor a coclass is an interface to marshal.
      {"Interface\\{00000802-1234-4321-8102-030405060708}", nullptr, "<missing>"},
      {"Interface\\{00000803-1234-4321-8102-030405060708}", nullptr, "<missing>"},
  };
  for (const Expect& e : expected) EXPECT_EQ(RegText(e.key, e.value), e.text) << e.key;

  BSTR found = nullptr;
  // The library sits under locale 0, yet a query for locale 0x409 has to find it, so the look-up
  // must fall back to the neutral entry.
  ASSERT_EQ(QueryPathOfRegTypeLib(kLibId, 1, 2, 0x409, &found), S_OK);
  EXPECT_EQ(Text(found), path_);
}

TEST_F(TypeLibRegistry, VersionsAreHexAndTheHighestMinorOfTheMajorIsFound) {
  BuildAndSave(10);
  ITypeLib* lib = Loaded();
  ASSERT_EQ(RegisterTypeLib(lib, path_.c_str(), nullptr), S_OK);
  lib->Release();
  // Minor version 10 appears in the key as "a", so the branch is 1.a and not 1.10.
  EXPECT_EQ(RegText(std::string(kLibKey) + "\\1.a\\0\\win32"), std::string(path_.begin(), path_.end()));
  // An older minor version registered elsewhere.
  SetRegText(std::string(kLibKey) + "\\1.1\\0\\win32", nullptr, "/nowhere/old.tlb");

  struct Case {
    WORD major, minor;
    HRESULT expected;
  };
  // The forged 1.1 entry names a file this test never creates, so choosing it would make the load
  // fail. A request for 1.0 must therefore end at 1.a, and a request above the highest minor,
  // 1.11, ends there too. Major 2 has no entry, and a different major is no substitute.
  const Case cases[] = {
      {1, 10, S_OK},  // exact
      {1, 3, S_OK},   // not registered: the highest minor of major 1, 1.a
      {1, 0, S_OK},   // likewise (1.1's file is not taken)
      {1, 11, S_OK},  // likewise
      {2, 0, TYPE_E_LIBNOTREGISTERED},
  };
  for (const Case& c : cases) {
    ITypeLib* got = nullptr;
    EXPECT_EQ(LoadRegTypeLib(kLibId, c.major, c.minor, 0x409, &got), c.expected) << c.major << "." << c.minor;
    // The unregistered major yields no library, so there is nothing to inspect or release.
    if (!got) continue;
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(got->GetLibAttr(&attr), S_OK);
    // The minor number read from the loaded file shows that 1.a was opened, whichever minor was
    // requested.
    EXPECT_EQ(attr->wMinorVerNum, 10);
    got->ReleaseTLibAttr(attr);
    got->Release();
  }
  // The exact version's path, even when a higher minor exists.
  BSTR old = nullptr;
  // A path query does not open the file, so the forged entry can be returned although nothing is
  // stored there.
  ASSERT_EQ(QueryPathOfRegTypeLib(kLibId, 1, 1, 0, &old), S_OK);
  EXPECT_EQ(Text(old), u"/nowhere/old.tlb");
}

TEST_F(TypeLibRegistry, UnregisteringRemovesExactlyWhatRegisteringWrote) {
  // The planted interface names the same library GUID but version 2.0. Removing 1.2 must therefore
  // compare the Version value as well as the GUID, or IOther would disappear too.
  BuildAndSave();
  // Another library's interface, and another version of this library.
  SetRegText("Interface\\{AAAAAAAA-0000-0000-0000-000000000001}", nullptr, "IOther");
  SetRegText("Interface\\{AAAAAAAA-0000-0000-0000-000000000001}\\TypeLib", nullptr,
             "{1B2C3D4E-1111-4222-8333-444455556666}");
  SetRegText("Interface\\{AAAAAAAA-0000-0000-0000-000000000001}\\TypeLib", "Version", "2.0");
  SetRegText(std::string(kLibKey) + "\\2.0\\0\\win32", nullptr, "/elsewhere/v2.tlb");

  ITypeLib* lib = nullptr;
  // REGKIND_REGISTER loads and registers in one call, in place of the separate RegisterTypeLib
  // used by the other tests.
  ASSERT_EQ(LoadTypeLibEx(path_.c_str(), REGKIND_REGISTER, &lib), S_OK);
  lib->Release();
  // Confirms that the keys existed, so that "<missing>" further down means removed and not never
  // written.
  ASSERT_EQ(RegText("Interface\\{00000801-1234-4321-8102-030405060708}"), "RemoteEvents");

  ASSERT_EQ(UnRegisterTypeLib(kLibId, 1, 2, 0, SYS_WIN32), S_OK);
  const std::pair<std::string, std::string> after[] = {
      {std::string(kLibKey) + "\\1.2", "<missing>"},
      {std::string(kLibKey) + "\\1.2\\0\\win32", "<missing>"},
      {"Interface\\{00000800-1234-4321-8102-030405060708}", "<missing>"},
      {"Interface\\{00000801-1234-4321-8102-030405060708}", "<missing>"},
      {"Interface\\{AAAAAAAA-0000-0000-0000-000000000001}", "IOther"},
      {std::string(kLibKey) + "\\2.0\\0\\win32", "/elsewhere/v2.tlb"},
  };
  for (const auto& a : after) EXPECT_EQ(RegText(a.first), a.second) << a.first;
  HKEY gone = 0;
  // Opening the key directly tells a removed key from one that merely lost its default value,
  // which RegText cannot do.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string(kLibKey) + "\\1.2").c_str(), 0, KEY_READ, &gone),
            LSTATUS(ERROR_FILE_NOT_FOUND));
  // Removing the same version twice is an error, not a silent success.
  EXPECT_EQ(UnRegisterTypeLib(kLibId, 1, 2, 0, SYS_WIN32), TYPE_E_REGISTRYACCESS);

  // The last version gone takes the library's key with it.
  ASSERT_EQ(UnRegisterTypeLib(kLibId, 2, 0, 0, SYS_WIN32), S_OK);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, kLibKey, 0, KEY_READ, &gone), LSTATUS(ERROR_FILE_NOT_FOUND));
  // IOther goes with version 2.0 although the test never creates that version's file. The
  // interfaces to remove are thus found from their TypeLib and Version values in the registry, not
  // by reading the library.
  EXPECT_EQ(RegText("Interface\\{AAAAAAAA-0000-0000-0000-000000000001}"), "<missing>");
}

TEST_F(TypeLibRegistry, ReferencesToARegisteredLibraryResolveAfterLoading) {
  // The referenced library, saved and registered.
  BuildAndSave();
  ITypeLib* base = Loaded();
  ASSERT_EQ(RegisterTypeLib(base, path_.c_str(), nullptr), S_OK);
  ITypeInfo* published = nullptr;
  // Looking up a dual interface by GUID gives its dispatch view. Implemented type -1 leads from
  // there to the vtable view, which is the one a vtable interface can derive from.
  ASSERT_EQ(base->GetTypeInfoOfGuid(kDualIid, &published), S_OK);
  HREFTYPE vtableRef = 0;
  ITypeInfo* remote = nullptr;
  ASSERT_EQ(published->GetRefTypeOfImplType(UINT(-1), &vtableRef), S_OK);
  ASSERT_EQ(published->GetRefTypeInfo(vtableRef, &remote), S_OK);
  published->Release();

  // A second library whose interface derives from it.
  std::u16string derivedPath = Wide(folder_ / "derived.tlb");
  ICreateTypeLib* create = nullptr;
  ASSERT_EQ(CreateTypeLib(SYS_WIN32, derivedPath.c_str(), &create), S_OK);
  ICreateTypeInfo* derived = nullptr;
  ASSERT_EQ(create->CreateTypeInfo(W(u"IDerived"), TKIND_INTERFACE, &derived), S_OK);
  HREFTYPE href = 0;
  // Records a reference into another library; the handle returned is meaningful only inside the
  // library being built.
  ASSERT_EQ(derived->AddRefTypeInfo(remote, &href), S_OK);
  ASSERT_EQ(derived->AddImplType(0, href), S_OK);
  ASSERT_EQ(AddFunction(derived, 0, 1, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"More", VT_HRESULT, {}), S_OK);
  ASSERT_EQ(derived->LayOut(), S_OK);
  derived->Release();
  ASSERT_EQ(create->SaveAllChanges(), S_OK);
  create->Release();
  remote->Release();
  // The test now holds no reference to the base library or its types, so the load below gets no
  // help from an object kept open here.
  base->Release();

  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLib(derivedPath.c_str(), &lib), S_OK);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(0, &info), S_OK);
  FUNCDESC* more = nullptr;
  ASSERT_EQ(info->GetFuncDesc(0, &more), S_OK);
  // Slots are 4 bytes wide. IUnknown takes three and IDispatch four, and IRemote adds none, so the
  // first new function lies at 7 * 4 = 28.
  EXPECT_EQ(more->oVft, 7 * 4);  // after the dual base's IDispatch slots
  info->ReleaseFuncDesc(more);
  // The variable is reused for a handle issued by the loaded library; the builder's handle from
  // above is not carried over.
  ASSERT_EQ(info->GetRefTypeOfImplType(0, &href), S_OK);
  ITypeInfo* resolved = nullptr;
  ASSERT_EQ(info->GetRefTypeInfo(href, &resolved), S_OK);
  EXPECT_EQ(TypeName(resolved), u"IRemote");
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(resolved->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_INTERFACE);  // the vtable view it was derived from
  resolved->ReleaseTypeAttr(attr);
  resolved->Release();
  info->Release();
  lib->Release();
}

// Keeps the module and built-in tests in a suite of their own, while taking the scratch folder and
// the builder from the base fixture.
class TypeLibModule : public BuilderTest {};

TEST_F(TypeLibModule, ResourcesOfAModuleLoadByNumber) {
  ICreateTypeInfo* first = NewType(u"FirstOne", TKIND_DISPATCH, 0x900);
  first->Release();
  ASSERT_EQ(create_->SaveAllChanges(), S_OK);
  std::ifstream in(folder_ / "test.tlb", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // Item 1 is a good library, item 2 is plain text and item 3 is the good one without its last
  // byte. Each later item is copied from the first and then changed, so type and other fields stay
  // equal.
  std::vector<zk::ResourceItem> items(3);
  items[0].Type = "TYPELIB";
  items[0].NameID = 1;
  items[0].Data = bytes;
  items[1] = items[0];
  items[1].NameID = 2;
  const std::string notOne = "not a type library";
  items[1].Data.assign(notOne.begin(), notOne.end());
  items[2] = items[0];
  items[2].NameID = 3;
  items[2].Data.resize(bytes.size() - 1);  // truncated
  std::ifstream image(ProgramFolder() + "zktestlib.so", std::ios::binary);
  std::string module((std::istreambuf_iterator<char>(image)), std::istreambuf_iterator<char>());
  // A stream that fails to open reads as an empty string, so the size check turns an absent module
  // into a clear failure.
  ASSERT_GT(module.size(), 1000u) << "zktestlib.so is built beside the tests";
  // Resources are written into a copy in the scratch folder, which leaves the built module
  // unchanged for other tests.
  folder_.Write("carrier.so", module);
  std::vector<uint8_t> section = zk::BuildResourceSection(items);
  ASSERT_TRUE(zk::WriteImageResources((folder_ / "carrier.so").c_str(), section.data(), section.size()));

  struct Case {
    std::string suffix;
    HRESULT expected;
  };
  // Without a suffix the loader takes resource 1, so the first two rows must give the same
  // library. Foreign content, cut content and an absent number each have their own error code.
  const Case cases[] = {
      {"", S_OK}, {"\\1", S_OK}, {"\\2", TYPE_E_UNSUPFORMAT}, {"\\3", TYPE_E_INVDATAREAD},
      {"\\4", TYPE_E_CANTLOADLIBRARY},
  };
  for (const Case& c : cases) {
    // The slash binds tighter than the plus, so the suffix is appended to the finished path, as in
    // "carrier.so\\2".
    std::u16string name = Wide(folder_ / "carrier.so" + c.suffix);
    ITypeLib* lib = nullptr;
    EXPECT_EQ(LoadTypeLib(name.c_str(), &lib), c.expected) << c.suffix;
    if (!lib) continue;
    BSTR typeName = nullptr;
    // Index 0 asks for the first type in the library, not for the library itself.
    EXPECT_EQ(lib->GetDocumentation(0, &typeName, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(typeName), u"FirstOne");
    lib->Release();
  }
}

TEST_F(TypeLibModule, BuiltInLibrariesLoadByNameOnEveryMachine) {
  struct Case {
    const char16_t* name;
    WORD major;
    std::vector<const char16_t*> types;
  };
  // The second row differs from the first only in case, so names must match without regard to it.
  const Case cases[] = {
      {u"stdole32.tlb", 1, {u"GUID", u"DISPPARAMS", u"EXCEPINFO", u"IUnknown", u"IDispatch"}},
      {u"STDOLE32.TLB", 1, {u"IDispatch"}},
      {u"olepro32.dll", 2, {u"IUnknown", u"IDispatch", u"OLE_COLOR", u"OLE_TRISTATE", u"IFontDisp", u"IPictureDisp"}},
  };
  for (const Case& c : cases) {
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(c.name, &lib), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    // Both libraries carry the same GUID, so only the major version, 1 or 2, tells which one was
    // loaded.
    EXPECT_EQ(attr->guid, LIBID_stdole);
    EXPECT_EQ(attr->wMajorVerNum, c.major);
    lib->ReleaseTLibAttr(attr);
    for (const char16_t* type : c.types) {
      // FindName takes a writable buffer, so the literal is copied first.
      std::u16string buffer = type;
      ITypeInfo* info = nullptr;
      MEMBERID memid = 0;
      // Goes in as the capacity of the result arrays and comes back as the number of matches. It
      // has to be set again for every search.
      USHORT room = 1;
      ASSERT_EQ(lib->FindName(&buffer[0], 0, &info, &memid, &room), S_OK);
      // This must be fatal: with no match there is no type information to release below.
      ASSERT_EQ(room, 1) << std::string(buffer.begin(), buffer.end());
      // MEMBERID_NIL says that the name matched the type itself and not one of its members.
      EXPECT_EQ(memid, MEMBERID_NIL);
      info->Release();
    }
    lib->Release();
  }
  // The vtable sizes the layout counts on, and what the picture library declares.
  ITypeLib* stdole = nullptr;
  ASSERT_EQ(LoadTypeLib(u"olepro32.dll", &stdole), S_OK);
  // The sizes are slot counts times 4: three methods give 12, seven give 28. Derived interfaces
  // begin their own functions at these offsets.
  const std::pair<IID, WORD> sizes[] = {{IID_IUnknown, 12}, {IID_IDispatch, 28}};
  for (const auto& s : sizes) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(stdole->GetTypeInfoOfGuid(s.first, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->cbSizeVft, s.second);
    info->ReleaseTypeAttr(attr);
    info->Release();
  }
  std::u16string color = u"OLE_COLOR";
  ITypeInfo* info = nullptr;
  MEMBERID memid = 0;
  USHORT room = 1;
  ASSERT_EQ(stdole->FindName(&color[0], 0, &info, &memid, &room), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_ALIAS);
  EXPECT_EQ(attr->tdescAlias.vt, VT_UI4);
  info->ReleaseTypeAttr(attr);
  info->Release();
  std::u16string font = u"IFontDisp";
  ASSERT_EQ(stdole->FindName(&font[0], 0, &info, &memid, &room), S_OK);
  // Member 7 of IFontDisp must carry exactly one name, which also shows that a property's name is
  // not accompanied by parameter names here.
  EXPECT_EQ(Names(info, 7), std::vector<std::u16string>{u"Weight"});
  info->Release();
  stdole->Release();
}

// The build writes the picture library into olepro32.so as TYPELIB 1, and a
// load by the module's name reads it from there, not from the layer's own.
TEST_F(TypeLibModule, Olepro32CarriesThePictureLibraryAsAResource) {
  HMODULE module = LoadLibraryA("olepro32.dll");
  ASSERT_NE(module, 0u);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), "TYPELIB");
  ASSERT_TRUE(found);
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  // The locked data belongs to the module, so it is copied before FreeLibrary.
  std::vector<uint8_t> carried(data, data + SizeofResource(module, found));
  // Besides ruling out an empty resource, this guarantees that the eight signature bytes compared
  // next exist.
  ASSERT_GT(carried.size(), zk::typelib::kTypeLibHeaderSize);
  EXPECT_EQ(std::string(carried.begin(), carried.begin() + 8), std::string("ZKTLB\r\n\x1a", 8));
  char path[MAX_PATH] = {};
  // The path has to be fetched while the module handle is still valid; it is used again below for
  // loading and for making the damaged copy.
  ASSERT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
  FreeLibrary(module);

  // The full path, the file name and an upper-case name without extension must all lead to a
  // library with the picture types.
  for (const std::u16string& name : {Wide(path), std::u16string(u"olepro32.dll"), std::u16string(u"OLEPRO32")}) {
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(name.c_str(), &lib), S_OK) << path;
    for (const char16_t* type : {u"IFontDisp", u"IPictureDisp", u"OLE_COLOR", u"OLE_TRISTATE"}) {
      std::u16string buffer = type;
      ITypeInfo* info = nullptr;
      MEMBERID memid = 0;
      USHORT room = 1;
      ASSERT_EQ(lib->FindName(&buffer[0], 0, &info, &memid, &room), S_OK);
      EXPECT_EQ(room, 1) << std::string(buffer.begin(), buffer.end());
      if (room) info->Release();
    }
    lib->Release();
  }
  // By name the carried library is read once and shared, and it is not the
  // one built into the layer.
  ITypeLib *first = nullptr, *again = nullptr, *builtin = nullptr;
  ASSERT_EQ(LoadTypeLib(u"olepro32.dll", &first), S_OK);
  ASSERT_EQ(LoadTypeLib(u"olepro32.dll", &again), S_OK);
  ASSERT_EQ(zk::typelib::BuiltinLibrary(u"olepro32.dll", &builtin), S_OK);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, builtin);
  for (ITypeLib* lib : {first, again, builtin}) lib->Release();

  // A copy of the module whose library has one byte of its body changed.
  std::ifstream image(path, std::ios::binary);
  folder_.Write("damaged.so", std::string((std::istreambuf_iterator<char>(image)), std::istreambuf_iterator<char>()));
  std::vector<zk::ResourceItem> items(1);
  items[0].Type = "TYPELIB";
  items[0].NameID = 1;
  items[0].Data = carried;
  // One bit in the middle is flipped and the length stays the same, so a size check alone could
  // not notice the damage.
  items[0].Data[carried.size() / 2] ^= 0x40;
  std::vector<uint8_t> section = zk::BuildResourceSection(items);
  ASSERT_TRUE(zk::WriteImageResources((folder_ / "damaged.so").c_str(), section.data(), section.size()));
  ITypeLib* damaged = nullptr;
  EXPECT_EQ(LoadTypeLib(Wide(folder_ / "damaged.so").c_str(), &damaged), TYPE_E_INVDATAREAD);
  // A failed load must leave the output null, so that callers can test it before releasing.
  EXPECT_EQ(damaged, nullptr);
}

// What a build puts into a module's resources: the built-in library written
// to a file loads back the same, byte for byte when written again.
TEST_F(TypeLibModule, BuiltInLibrariesSaveToFilesThatLoadTheSame) {
  for (const char16_t* name : {u"olepro32.dll", u"stdole32.tlb"}) {
    ITypeLib* builtin = nullptr;
    ASSERT_EQ(LoadTypeLib(name, &builtin), S_OK);
    std::u16string first = Wide(folder_ / "first.tlb"), second = Wide(folder_ / "second.tlb");
    // The first file comes from the built-in library and the second from the library loaded out of
    // the first. Anything lost or reordered in loading shows up as a byte difference.
    ASSERT_EQ(zk::typelib::SaveLibraryFile(builtin, first), S_OK);
    builtin->Release();
    ITypeLib* loaded = nullptr;
    ASSERT_EQ(LoadTypeLib(first.c_str(), &loaded), S_OK);
    ASSERT_EQ(zk::typelib::SaveLibraryFile(loaded, second), S_OK);
    std::u16string font = u"IFONTDISP";
    ITypeInfo* info = nullptr;
    MEMBERID memid = 0;
    USHORT room = 1;
    ASSERT_EQ(loaded->FindName(&font[0], 0, &info, &memid, &room), S_OK);
    // Only the picture library has this type. A name that is not found still returns S_OK, with a
    // count of 0, so the count decides whether there is anything to release.
    EXPECT_EQ(room, std::u16string(name) == u"olepro32.dll" ? 1 : 0);
    if (room) info->Release();
    loaded->Release();
    std::ifstream a(folder_ / "first.tlb", std::ios::binary), b(folder_ / "second.tlb", std::ios::binary);
    std::string bytesA((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    std::string bytesB((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    // Two files that could not be opened would compare equal as empty strings; the size check
    // rules that out.
    EXPECT_GT(bytesA.size(), 1000u);
    EXPECT_EQ(bytesA, bytesB);
  }
}

}  // namespace
