// ComObj: the script class's own handlers on objects without a native
// half, the creation by ProgID, the class context, construction over an
// existing dispatch pointer (fake servers of the tests), the switch to
// another interface by name and copies.
#include <stdlib.h>

#include "AutolinkSupport.h"
#include "ComBindings.h"
#include "FakeCom.h"
#include "TestFiles.h"
#include "platform/wincomactivate.h"
#include "platform/winreg.h"

using namespace comtest;

namespace {

// The three fakes are tied together by plain pointers, server to type information to library, and
// this wiring takes no reference. So each count starts at 1 in a test, and anything above 1 is a
// reference that the code under test or the test itself has taken. The script side is reached
// through Run, the handlers directly through Call, and both leave their error in the engine for
// the test to read.
class ComObjTest : public AutolinkFixture {
 protected:
  void SetUp() override {
    AutolinkFixture::SetUp();
    library.types.push_back(&typeInfo);
    typeInfo.library = &library;
    server.typeInfo = &typeInfo;
  }
  // A name that is not found is recorded as a failure, and the caller gets a shared empty
  // variable, so the test runs on instead of following a null pointer.
  Variable& Global(const char* name) {
    Variable* value = P->GetGlobalVar(name);
    EXPECT_NE(value, nullptr) << name;
    static Variable none;
    return value ? *value : none;
  }
  // Calls one of the handlers linked into the test; the error it left.
  std::pair<int, std::string> Call(ZelkHandler handler, VarRegister& result, VarRegister* args, int count) {
    // An error left by an earlier call would otherwise be read as this handler's own, because
    // TakeError reads the engine's status.
    P->ClearErrorStatus();
    handler(result, args, count, static_cast<Engine*>(P));
    return TakeError();
  }

  FakeTypeLib library;
  FakeTypeInfo typeInfo;
  FakeDispatch server;
};

// A bare ComObj has no native half: IsValid answers false, everything that
// needs the native object is error 43.
TEST_F(ComObjTest, APlainComObjHasNoNativeHalf) {
  ASSERT_EQ(Run("global c = instance ComObj();"), 0) << P->Err;
  EXPECT_EQ(Run("global v = c->IsValid();"), 0) << P->Err;
  EXPECT_EQ(Global("v").GetType(), ZV_BOOLEAN);
  EXPECT_FALSE(Global("v").IsTrue());
  const char* const calls[] = {
      "c->Invoke(0);",          "c->QueryInterface(\"IThing\");", "c->DeclareOtherObjects();",
      "c->GetParentWnd();",     "c->GetID();",                    "c->IsControl();",
  };
  // Each call runs as a script of its own, so one error does not keep the next call from being
  // tried. This code is compared bare, while the ComObj errors further down are expected as Base
  // plus their code.
  for (const char* call : calls) EXPECT_EQ(Run(call), ERR_ABSENT_ASSOCIATED_OBJECT) << call;
}

TEST_F(ComObjTest, ADeclaredClassCannotBeMadeDirectly) {
  // The declaration with its forwarding constructor has to succeed, so that the error checked next
  // can come only from making the instance.
  ASSERT_EQ(Run("class  X_Application : ComObj { };\r\nnew X_Application::X_Application(void) = "
                "ComObj::ComObj(void);"),
            0)
      << P->Err;
  EXPECT_EQ(Run("new a = instance X_Application();"), Base + IMPOSSIBLE_DIRECT_CREATE);
  EXPECT_NE(P->Err.find("X_Application"), std::string::npos) << P->Err;
}

TEST_F(ComObjTest, AnUnknownProgIdIsReportedWithTheSystemsText) {
  ASSERT_EQ(Run("global c = instance ComObj();"), 0) << P->Err;
  Variable progId(ZV_STRING, "No.Such.Server");
  // The object a handler works on is the last argument: here the ProgID comes first and the ComObj
  // second. ComObjCopy below follows the same order with source, then target.
  VarRegister args[2] = {VarRegister(&progId), VarRegister(&Global("c"))};
  VarRegister result;
  const auto error = Call(ComObjCreateComObject, result, args, 2);
  EXPECT_EQ(error.first, Base + COM_CANT_CREATE_JUST_HANDLE);
  // The text is built from the failed step, the symbolic name of the result and the system's
  // message, which brings its own line end.
  EXPECT_EQ(error.second, "CLSIDFromProgID: CO_E_CLASSSTRING :Invalid class string\r\n");
  EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY);
}

class ComContextTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZELK_WINDIR", windows.Path().c_str(), 1); }
  // TearDown runs before the fixture's members are destroyed, so the variable is gone before the
  // folder object it was taken from.
  void TearDown() override { unsetenv("ZELK_WINDIR"); }
  TempFolder windows;
};

// Remote servers only with the one-letter value: "Yes" does not fit the
// two bytes the value is read into.
TEST_F(ComContextTest, EnableDcomAddsRemoteServersForOneLetterOnly) {
  // Nothing has been written yet, so this is the default: 5 is the in-process bit 1 plus the local
  // server bit 4. The 21 in the table adds the remote server bit, 16.
  EXPECT_EQ(ComCreationContext(), 5u);
  const struct {
    const char* value;
    DWORD context;
  } cases[] = {{"Y", 21}, {"y", 21}, {"Yes", 5}, {"N", 5}, {"", 5}};
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Ole", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // All rounds overwrite the same value. "Yes" follows directly on "y", so its 5 also shows that
  // the earlier 21 is not remembered from call to call.
  for (const auto& c : cases) {
    // The size includes the closing zero: "Y" takes two bytes and "Yes" four, while the empty
    // string still takes one.
    ASSERT_EQ(RegSetValueExA(key, "EnableDCOM", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                             static_cast<DWORD>(strlen(c.value) + 1)),
              ERROR_SUCCESS);
    EXPECT_EQ(ComCreationContext(), c.context) << c.value;
  }
  RegCloseKey(key);
}

TEST_F(ComObjTest, OverADispatchPointerTheObjectTakesTheLibrarysLocale) {
  typeInfo.AddRef();  // the reference handed over
  ComObj* object = new ComObj("X_", &server, P, &typeInfo);
  EXPECT_EQ(TakeError().first, 0);
  EXPECT_EQ(object->IsValid(), 1);
  EXPECT_EQ(object->GetDispatch(), &server);
  // One reference is the test's own and one is held by the object. The constructor takes the
  // second itself, unlike the type information's, which the caller hands over.
  EXPECT_EQ(server.refs, 2u);
  // The count was 2 before the construction, so the handed-over reference has already been given
  // back while the object is still alive.
  EXPECT_EQ(typeInfo.refs, 1u);
  // This is the default locale of FakeTypeLib, which can be reached only through the type
  // information's containing library.
  EXPECT_EQ(object->GetLcid(), 0x0407u);
  EXPECT_STREQ(object->GetExt(), "X_");
  delete object;
  EXPECT_EQ(server.refs, 1u);
  // The library was consulted for the locale, and a reference kept from that would show here as 2.
  EXPECT_EQ(library.refs, 1u);
}

// With no type information passed in, the constructor has to ask the server for it, so two steps
// can fail: the query for IDispatch and GetTypeInfo. The first case stops at the query, the others
// get past it. In the expected texts the symbolic name is empty for the query, and E_FAIL appears
// as UNKNOWN ERROR.
TEST_F(ComObjTest, FailuresOverADispatchPointerLeaveNoReference) {
  const struct {
    bool answersDispatch;
    HRESULT typeInfoResult;
    const char* text;
  } cases[] = {
      {false, S_OK, "QueryInterface:  :No such interface supported\r\n"},
      {true, DISP_E_BADINDEX, "GetTypeInfo: DISP_E_BADINDEX :Invalid index.\r\n"},
      {true, TYPE_E_ELEMENTNOTFOUND, "GetTypeInfo: TYPE_E_ELEMENTNOTFOUND :Element not found.\r\n"},
      {true, E_FAIL, "GetTypeInfo: UNKNOWN ERROR :Unspecified error\r\n"},
  };
  for (const auto& c : cases) {
    server.answersDispatch = c.answersDispatch;
    server.typeInfoResult = c.typeInfoResult;
    // A failed construction still yields an object. The failure shows only in the engine's error
    // and in IsValid, so the delete at the end of the round is needed in every case.
    ComObj* object = new ComObj(nullptr, &server, P, nullptr);
    const auto error = TakeError();
    EXPECT_EQ(error.first, Base + COM_CANT_CREATE_JUST_HANDLE) << c.text;
    EXPECT_EQ(error.second, c.text);
    EXPECT_EQ(object->IsValid(), 0) << c.text;
    EXPECT_EQ(object->GetDispatch(), nullptr) << c.text;
    // Checked before the delete: the constructor itself must have returned whatever it took from
    // the server.
    EXPECT_EQ(server.refs, 1u) << c.text;
    delete object;
  }
  // A null pointer: invalid, and nothing to report.
  ComObj* none = new ComObj(nullptr, nullptr, P, nullptr);
  EXPECT_EQ(TakeError().first, 0);
  EXPECT_EQ(none->IsValid(), 0);
  EXPECT_STREQ(none->GetExt(), "");
  delete none;
}

// The name leads to `other` in the library, its GUID is kOtherInterface by default, and the server
// answers that GUID because answersOther is set. The caller receives two references to release,
// one on the interface and one on its type information.
TEST_F(ComObjTest, QueryInterfaceFindsTheInterfaceByItsTypeName) {
  FakeTypeInfo other;
  other.library = &library;
  library.known = &other;
  library.knownName = "IOther";
  server.answersOther = true;
  ComObj object(nullptr, &server, P, nullptr);
  ASSERT_EQ(object.IsValid(), 1);
  ITypeInfo* found = nullptr;
  IDispatch* answer = object.QueryInterface("IOther", &found);
  EXPECT_EQ(TakeError().first, 0);
  EXPECT_EQ(answer, &server);
  EXPECT_EQ(found, &other);
  // Three holders: the test, the ComObj and the returned answer.
  EXPECT_EQ(server.refs, 3u);
  answer->Release();
  found->Release();
  EXPECT_EQ(other.refs, 1u);
  // The ComObj still exists at this point, so the counts of 1 show that it keeps no reference to
  // the library or to its own type information between calls.
  EXPECT_EQ(library.refs, 1u);
  EXPECT_EQ(typeInfo.refs, 1u);
}

// The cases fail at the search, at the step from type information to library, and at the final
// query. The last one fails because answersOther keeps its default of false.
TEST_F(ComObjTest, QueryInterfaceFailuresNameTheirStep) {
  FakeTypeInfo other;
  library.known = &other;
  library.knownName = "IOther";
  ComObj object(nullptr, &server, P, nullptr);
  ASSERT_EQ(object.IsValid(), 1);
  const struct {
    const char* name;
    HRESULT findResult;
    HRESULT containingResult;
    const char* text;
  } cases[] = {
      // Nothing found by a search that itself succeeded: no system text.
      {"INothing", S_OK, S_OK, "FindName"},
      {"INothing", TYPE_E_INVDATAREAD, S_OK, "FindName :Old format or invalid type library.\r\n"},
      {"IOther", S_OK, TYPE_E_ELEMENTNOTFOUND, "GetContainingTypeLib :Element not found.\r\n"},
      // Found, but the object does not answer that interface.
      {"IOther", S_OK, S_OK, "QueryInterface :No such interface supported\r\n"},
  };
  for (const auto& c : cases) {
    // The results are set after the object has been constructed, so they can affect only the call
    // under test and not the construction.
    library.findResult = c.findResult;
    typeInfo.containingResult = c.containingResult;
    ITypeInfo* found = nullptr;
    EXPECT_EQ(object.QueryInterface(c.name, &found), nullptr) << c.text;
    const auto error = TakeError();
    EXPECT_EQ(error.first, Base + COM_CANT_CREATE_JUST_HANDLE) << c.text;
    EXPECT_EQ(error.second, c.text);
    // The loop accepts either outcome for `found`. If the failed call did set it, the reference
    // belongs to the test and is given back here.
    if (found) found->Release();
    // The object stays usable.
    EXPECT_EQ(object.IsValid(), 1);
    EXPECT_EQ(library.refs, 1u) << c.text;
    EXPECT_EQ(typeInfo.refs, 1u) << c.text;
  }
  // No name: null without a report.
  ITypeInfo* found = nullptr;
  EXPECT_EQ(object.QueryInterface("", &found), nullptr);
  EXPECT_EQ(TakeError().first, 0);
}

TEST_F(ComObjTest, ACopyIsAnIndependentObjectOverTheSameServer) {
  ASSERT_EQ(Run("global a = instance ComObj(); global b = instance ComObj();"), 0) << P->Err;
  ComObj* source = new ComObj("P_", &server, P, nullptr);
  // Join ties the native object to the script variable, which is how the handlers below find it
  // from their arguments.
  source->Join(&Global("a"), nullptr);
  VarRegister args[2] = {VarRegister(&Global("a")), VarRegister(&Global("b"))};
  VarRegister result;
  EXPECT_EQ(Call(ComObjCopy, result, args, 2).first, 0);
  ComObj* copy = dynamic_cast<ComObj*>(ZkPartnerOfObject(Global("b").GetZObject()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  EXPECT_EQ(copy->GetDispatch(), &server);
  EXPECT_STREQ(copy->GetExt(), "P_");
  // The test, the source and the copy hold one reference each, so the copy has taken its own and
  // does not borrow the source's.
  EXPECT_EQ(server.refs, 3u);
  // A control is not copied.
  source->controlWnd = reinterpret_cast<CAuxWnd*>(&library);
  const auto error = Call(ComObjCopy, result, args, 2);
  source->controlWnd = nullptr;
  EXPECT_EQ(error.first, ERR_CANT_COPY_OBJECT);
  EXPECT_EQ(error.second, "ComObj");
  // Script destruction deletes the native halves.
  VarRegister self(&Global("b"));
  EXPECT_EQ(Call(ComObjDestructor, result, &self, 1).first, 0);
  // Exactly one reference goes with the copy. This also shows that the refused second copy left no
  // extra one behind.
  EXPECT_EQ(server.refs, 2u);
  VarRegister first(&Global("a"));
  EXPECT_EQ(Call(ComObjDestructor, result, &first, 1).first, 0);
  EXPECT_EQ(server.refs, 1u);
}

// Unlike a ComObj without a native half, where the same questions are an error, an object over a
// server that is no control answers them without one: the window questions give an empty result
// and IsControl gives false.
TEST_F(ComObjTest, WindowQuestionsOfAServerObjectLeaveTheResultEmpty) {
  ASSERT_EQ(Run("global a = instance ComObj();"), 0) << P->Err;
  ComObj* object = new ComObj(nullptr, &server, P, nullptr);
  object->Join(&Global("a"), nullptr);
  VarRegister self(&Global("a"));
  const ZelkHandler handlers[] = {ComObjGetParentWnd, ComObjGetID};
  for (ZelkHandler handler : handlers) {
    // A new result for each handler, so that one handler's value cannot be taken for the next
    // one's.
    VarRegister result;
    EXPECT_EQ(Call(handler, result, &self, 1).first, 0);
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY);
  }
  VarRegister result;
  EXPECT_EQ(Call(ComObjIsControl, result, &self, 1).first, 0);
  EXPECT_EQ(result.GetVar().GetType(), ZV_BOOLEAN);
  EXPECT_FALSE(result.GetVar().IsTrue());
  EXPECT_EQ(Call(ComObjIsValid, result, &self, 1).first, 0);
  EXPECT_TRUE(result.GetVar().IsTrue());
}

}  // namespace
