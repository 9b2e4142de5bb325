// Construction by ProgID through the platform's activation: a class
// object registered in the process hands out the tests' fake server, under
// a ProgID in a registry of the test's own.
#include <stdlib.h>

#include "AutolinkSupport.h"
#include "ComObj.h"
#include "FakeCom.h"
#include "TestFiles.h"
#include "platform/wincomactivate.h"
#include "platform/winreg.h"

using namespace comtest;

namespace {

// Must name the same class as the text below: the ProgID leads to the text in the registry, while
// the class object is registered under this value. The last eight bytes are written as
// 0303-040405050606.
constexpr CLSID kFakeClass = {0x0BADC0DE, 0x1111, 0x2222, {3, 3, 4, 4, 5, 5, 6, 6}};
const char kFakeClassText[] = "{0BADC0DE-1111-2222-0303-040405050606}";

// Hands out the one `product` the fixture provides instead of making new objects, and counts the
// requests. Release never deletes, because the factory is a member of the fixture.
struct FakeFactory : IClassFactory {
  ULONG refs = 1;
  IDispatch* product = nullptr;
  int creations = 0;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT CreateInstance(IUnknown*, REFIID riid, void** out) override {
    ++creations;
    // QueryInterface adds the reference that the caller receives, so the server's count shows who
    // still holds it.
    return product->QueryInterface(riid, out);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class ComObjCreationTest : public AutolinkFixture {
 protected:
  void SetUp() override {
    // Set before the base SetUp loads the extension, so that the registry is already the one in
    // the temporary folder.
    setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
    AutolinkFixture::SetUp();
    HKEY key = 0;
    // The default value of the CLSID key under a ProgID is where activation looks for the class.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Zelk.FakeServer\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size includes the terminator, as REG_SZ data requires.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kFakeClassText),
                             sizeof kFakeClassText),
              ERROR_SUCCESS);
    RegCloseKey(key);
    library.types.push_back(&typeInfo);
    typeInfo.library = &library;
    server.typeInfo = &typeInfo;
    factory.product = &server;
    ASSERT_EQ(CoRegisterClassObject(kFakeClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  }
  void TearDown() override {
    // The cookie is 0 when a test has revoked the class itself or SetUp stopped before registering
    // it.
    if (cookie) CoRevokeClassObject(cookie);
    AutolinkFixture::TearDown();
    unsetenv("ZELK_WINDIR");
  }

  TempFolder windows;
  FakeTypeLib library;
  FakeTypeInfo typeInfo;
  FakeDispatch server;
  FakeFactory factory;
  DWORD cookie = 0;
};

TEST_F(ComObjCreationTest, AProgIdMakesAnObjectInTheLibrarysLocale) {
  // The final 1 asks for a running object first. None is registered here, so the factory is used
  // once.
  ComObj object("X_", "Zelk.FakeServer", P, nullptr, 1);
  EXPECT_EQ(TakeError().first, 0);
  EXPECT_EQ(object.IsValid(), 1);
  EXPECT_EQ(object.GetDispatch(), &server);
  EXPECT_EQ(factory.creations, 1);
  // One reference is the fixture's own, the other is held by the object.
  EXPECT_EQ(server.refs, 2u);
  EXPECT_EQ(typeInfo.refs, 1u);
  EXPECT_EQ(object.GetLcid(), 0x0407u);
  EXPECT_STREQ(object.GetExt(), "X_");
  EXPECT_NE(ComObj::GlobalList, nullptr);
}

TEST_F(ComObjCreationTest, ARunningObjectIsTakenWhenAskedFor) {
  DWORD running = 0;
  // A weak registration holds no reference to the server, so it does not disturb the final count.
  ASSERT_EQ(RegisterActiveObject(&server, kFakeClass, ACTIVEOBJECT_WEAK, &running), S_OK);
  {
    ComObj attached(nullptr, "Zelk.FakeServer", P, nullptr, 1);
    EXPECT_EQ(attached.GetDispatch(), &server);
    EXPECT_EQ(factory.creations, 0);
    // With 0 the running object is passed over and the factory makes the object, although both
    // ways lead to the same server.
    ComObj created(nullptr, "Zelk.FakeServer", P, nullptr, 0);
    EXPECT_EQ(created.GetDispatch(), &server);
    EXPECT_EQ(factory.creations, 1);
  }
  RevokeActiveObject(running, nullptr);
  // Both objects have left their scope, so just the fixture's reference remains.
  EXPECT_EQ(server.refs, 1u);
}

TEST_F(ComObjCreationTest, AnInterfaceNameSwitchesToThatInterface) {
  FakeTypeInfo other;
  other.library = &library;
  library.known = &other;
  library.knownName = "IOther";
  server.answersOther = true;
  {
    ComObj object(nullptr, "Zelk.FakeServer", P, "IOther", 1);
    EXPECT_EQ(TakeError().first, 0);
    EXPECT_EQ(object.IsValid(), 1);
    // Still two: the reference to the new interface replaces the first one instead of adding to
    // it.
    EXPECT_EQ(server.refs, 2u);
    EXPECT_EQ(other.refs, 1u);
  }
  // The library doesn't know this name. The object ends up invalid and must give back the server
  // it had already obtained, which the count of 1 confirms.
  ComObj unknown(nullptr, "Zelk.FakeServer", P, "INothing", 1);
  const auto error = TakeError();
  EXPECT_EQ(error.first, Base + COM_CANT_CREATE_JUST_HANDLE);
  EXPECT_EQ(error.second, "FindName");
  EXPECT_EQ(unknown.IsValid(), 0);
  EXPECT_EQ(server.refs, 1u);
}

TEST_F(ComObjCreationTest, AClassWithoutServerIsReportedByTheCreationStep) {
  CoRevokeClassObject(cookie);
  // Keeps TearDown from revoking the same registration twice.
  cookie = 0;
  ComObj object(nullptr, "Zelk.FakeServer", P, nullptr, 1);
  const auto error = TakeError();
  EXPECT_EQ(error.first, Base + COM_CANT_CREATE_JUST_HANDLE);
  // The failed step comes first, then the name of the HRESULT, then the system's text after " :".
  EXPECT_EQ(error.second, "CoCreateInstance: REGDB_E_CLASSNOTREG :Class not registered\r\n");
  EXPECT_EQ(object.IsValid(), 0);
  EXPECT_EQ(object.GetDispatch(), nullptr);
}

}  // namespace
