// ComObj over a type library made by the platform's builder: the locale
// of the library, interfaces found by their type names (without case), and
// the declaration of the library's other types.
#include <stdlib.h>

#include "AutolinkSupport.h"
#include "ComObj.h"
#include "FakeCom.h"
#include "TestFiles.h"

using namespace comtest;

namespace {

// The two GUIDs differ only in the last digit of their first field. IOther uses kOtherInterface
// instead, because that is the one FakeDispatch can be told to answer.
constexpr GUID kLibrary = {0x5EEDF00D, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77}};
constexpr GUID kFirst = {0x5EEDF00E, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77}};

// The library lives only in the builder: no test saves it, although CreateTypeLib is given a path.
// The object pointers start as null, so TearDown can run after an ASSERT has ended SetUp half way.
// ZELK_WINDIR is set before the base fixture starts.
class ComObjTypeLibTest : public AutolinkFixture {
 protected:
  void SetUp() override {
    setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
    AutolinkFixture::SetUp();
    const std::string file = windows.Path() + "/client.tlb";
    const std::u16string path(file.begin(), file.end());
    ASSERT_EQ(CreateTypeLib(SYS_WIN32, path.c_str(), &builder), S_OK);
    builder->SetName(const_cast<LPOLESTR>(u"ClientLib"));
    builder->SetGuid(kLibrary);
    // The value the first test expects back from GetLcid.
    builder->SetLcid(0x0407);
    first = NewType(u"IFirst", kFirst);
    other = NewType(u"IOther", kOtherInterface);
    ASSERT_EQ(first->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&firstInfo)), S_OK);
    server.typeInfo = firstInfo;
    server.answersOther = true;
  }
  void TearDown() override {
    // The base fixture is taken down first, while the type objects are still alive, and only then
    // are their references given back.
    AutolinkFixture::TearDown();
    if (firstInfo) firstInfo->Release();
    if (first) first->Release();
    if (other) other->Release();
    if (builder) builder->Release();
    unsetenv("ZELK_WINDIR");
  }
  // The caller owns the returned reference, and TearDown releases it. A failure is recorded with
  // EXPECT because ASSERT cannot be used in a function that returns a value; the result is then
  // null.
  ICreateTypeInfo* NewType(const char16_t* name, const GUID& guid) {
    ICreateTypeInfo* info = nullptr;
    EXPECT_EQ(builder->CreateTypeInfo(const_cast<LPOLESTR>(name), TKIND_DISPATCH, &info), S_OK);
    if (info) {
      info->SetGuid(guid);
      info->LayOut();
    }
    return info;
  }

  TempFolder windows;
  ICreateTypeLib* builder = nullptr;
  ICreateTypeInfo* first = nullptr;
  ICreateTypeInfo* other = nullptr;
  ITypeInfo* firstInfo = nullptr;
  FakeDispatch server;
};

TEST_F(ComObjTypeLibTest, InterfacesAreFoundByTypeNameInTheObjectsLibrary) {
  ComObj object(nullptr, &server, P, nullptr);
  ASSERT_EQ(object.IsValid(), 1);
  EXPECT_EQ(object.GetLcid(), 0x0407u);
  // Both spellings must lead to the same GUID, so the match is on the type and not on the text of
  // the name.
  const char* const names[] = {"IOther", "iother"};
  for (const char* name : names) {
    ITypeInfo* found = nullptr;
    IDispatch* answer = object.QueryInterface(name, &found);
    EXPECT_EQ(TakeError().first, 0) << name;
    // ASSERT, because the lines below go through both pointers.
    ASSERT_EQ(answer, &server) << name;
    ASSERT_NE(found, nullptr) << name;
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(found->GetTypeAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, kOtherInterface)) << name;
    // The attributes belong to the type information that handed them out, so they go back before
    // it is released.
    found->ReleaseTypeAttr(attributes);
    found->Release();
    answer->Release();
  }
  ITypeInfo* found = nullptr;
  EXPECT_EQ(object.QueryInterface("INothing", &found), nullptr);
  const auto error = TakeError();
  EXPECT_EQ(error.first, Base + COM_CANT_CREATE_JUST_HANDLE);
  // The search itself succeeded and merely found nothing, so the text is the step's name with no
  // system message after it.
  EXPECT_EQ(error.second, "FindName");
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(object.IsValid(), 1);
}

TEST_F(ComObjTypeLibTest, TheLibrarysOtherTypesAreOfferedWithoutError) {
  ComObj object(nullptr, &server, P, nullptr);
  ASSERT_EQ(object.IsValid(), 1);
  // Taken before the call, so the check afterwards is on the very same declaration and not on an
  // equal one.
  ComDeclare* const own = object.declaration;
  const int ownSinks = object.sinkCount;
  // The library holds both IFirst and IOther, so at least one type is not the object's own.
  object.DeclareOtherObjects(P);
  EXPECT_EQ(TakeError().first, 0);
  // The object's own declaration and sinks come back after the others.
  EXPECT_EQ(object.declaration, own);
  EXPECT_EQ(object.sinkCount, ownSinks);
}

}  // namespace
