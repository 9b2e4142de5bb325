// Declarations from a library made with the layer's own builder: the class
// named by prefix and type name, its members with their DISPIDs, the
// enumeration's constants, and documentation that tries to close its
// comment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "DeclareFixture.h"
#include "TestFiles.h"

namespace altest {
namespace {

// Builds small type libraries in memory, hands their type infos to ComObj and checks the script
// classes that come out. SetUp creates the library, NewType adds a type to it, and each test fills
// in members, calls LayOut and then asks for the ITypeInfo to declare from. The fixture holds the
// library and the application info until TearDown, so a test releases just its own references. W
// drops the const because the builder's calls take writable string pointers.
LPOLESTR W(const char16_t* text) { return const_cast<LPOLESTR>(text); }

class BuiltTypeLibTest : public DeclareFixture {
 protected:
  void SetUp() override {
    DeclareFixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // looked up here before going on.
    if (HasFatalFailure()) return;
    setenv("ZELK_WINDIR", folder.Path().c_str(), 1);
    const std::string path = folder / "declare.tlb";
    const std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(CreateTypeLib(SYS_WIN32, wide.c_str(), &library), S_OK);
    library->SetName(W(u"DeclareTest"));
  }
  void TearDown() override {
    // Both pointers may still be null when a test or SetUp stopped early. They go before the base
    // fixture is taken down.
    if (application) application->Release();
    if (library) library->Release();
    unsetenv("ZELK_WINDIR");
    DeclareFixture::TearDown();
  }
  // Tag becomes the first field of the GUID, so types with different tags have different GUIDs.
  // The caller owns the returned reference, which is null if the creation failed.
  ICreateTypeInfo* NewType(const char16_t* name, TYPEKIND kind, DWORD tag) {
    ICreateTypeInfo* info = nullptr;
    EXPECT_EQ(library->CreateTypeInfo(W(name), kind, &info), S_OK);
    const GUID guid = {tag, 0x2345, 0x4567, {0x89, 1, 2, 3, 4, 5, 6, 7}};
    if (info) info->SetGuid(guid);
    return info;
  }

  TempFolder folder;
  ICreateTypeLib* library = nullptr;
  ITypeInfo* application = nullptr;
};

TEST_F(BuiltTypeLibTest, ApplicationWithAnEnumerationDeclaresClassMethodsAndConstantsOnce) {
  ICreateTypeInfo* sizes = NewType(u"Sizes", TKIND_ENUM, 0x601);
  const char16_t* labels[] = {u"Small", u"Large"};
  for (UINT i = 0; i < 2; ++i) {
    VARIANT value;
    value.vt = VT_I4;
    // Small becomes 10 and Large 20, the values the script reads further down.
    value.lVal = static_cast<LONG>(10 * (i + 1));
    VARDESC d{};
    d.memid = MEMBERID_NIL;
    d.varkind = VAR_CONST;
    d.lpvarValue = &value;
    d.elemdescVar.tdesc.vt = VT_I4;
    ASSERT_EQ(sizes->AddVarDesc(i, &d), S_OK);
    ASSERT_EQ(sizes->SetVarName(i, W(labels[i])), S_OK);
  }
  ASSERT_EQ(sizes->LayOut(), S_OK);
  ITypeInfo* sizesInfo = nullptr;
  ASSERT_EQ(sizes->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&sizesInfo)), S_OK);

  ICreateTypeInfo* app = NewType(u"Application", TKIND_DISPATCH, 0x602);
  // The text closes the comment it will be placed in and declares a class; the IsClass checks
  // below show that no such class came to be.
  ASSERT_EQ(app->SetDocString(W(u"The application **/ class InjectedT { }; /**")), S_OK);
  HREFTYPE href = 0;
  // The reference handle is valid within app's type info and lets the second parameter name the
  // enumeration as its type.
  ASSERT_EQ(app->AddRefTypeInfo(sizesInfo, &href), S_OK);
  ELEMDESC params[2] = {};
  params[0].tdesc.vt = VT_I4;
  params[0].paramdesc.wParamFlags = PARAMFLAG_FIN;
  params[1].tdesc.vt = VT_USERDEFINED;
  params[1].tdesc.hreftype = href;
  params[1].paramdesc.wParamFlags = PARAMFLAG_FIN;
  FUNCDESC resize{};
  // The DISPID differs from the function's index, 0, so the check of memberId cannot pass by
  // mixing up the two.
  resize.memid = 12;
  resize.funckind = FUNC_DISPATCH;
  resize.invkind = INVOKE_FUNC;
  resize.callconv = CC_STDCALL;
  resize.cParams = 2;
  resize.lprgelemdescParam = params;
  resize.elemdescFunc.tdesc.vt = VT_VOID;
  ASSERT_EQ(app->AddFuncDesc(0, &resize), S_OK);
  // The function's own name comes first and then its parameters, hence three names for two
  // parameters.
  LPOLESTR names[] = {W(u"Resize"), W(u"count"), W(u"size")};
  ASSERT_EQ(app->SetFuncAndParamNames(0, names, 3), S_OK);
  ASSERT_EQ(app->SetFuncDocString(0, W(u"Resizes.\r\n**/ class InjectedU { }; /**")), S_OK);
  ASSERT_EQ(app->LayOut(), S_OK);
  // This reference goes to the fixture's field and is released in TearDown.
  ASSERT_EQ(app->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&application)), S_OK);
  sizes->Release();
  sizesInfo->Release();
  app->Release();

  application->AddRef();  // handed over to the object
  ComObj object("X_", &Server, P, application);
  ASSERT_NE(object.declaration, nullptr);
  EXPECT_STREQ(object.declaration->className, "X_Application");
  ASSERT_EQ(object.declaration->memberCount, 1);
  EXPECT_EQ(object.declaration->members[0]->memberId, 12);
  EXPECT_FALSE(IsClass("InjectedT"));
  EXPECT_FALSE(IsClass("InjectedU"));
  // The answer starts with 0, the member's index and not its DISPID 12, followed by the arguments
  // 1 and X_Large, which is 20.
  EXPECT_EQ(Text("new o = instance X_Application(); return o->Resize(1, X_Large);"), "0:1,20");
  EXPECT_EQ(Eval("return X_Small;"), 10);
  P->ClearOutput();
  application->AddRef();
  // The same type with the same prefix must find the existing declaration: the pointer is equal
  // and nothing is reported.
  ComObj second("X_", &Server, P, application);
  EXPECT_EQ(second.declaration, object.declaration);
  EXPECT_EQ(P->Err, "");
}

TEST_F(BuiltTypeLibTest, DualInterfaceDeclaresOnlyItsOwnMembers) {
  ITypeLib* stdole = nullptr;
  ASSERT_EQ(LoadTypeLib(u"stdole32.tlb", &stdole), S_OK);
  ITypeInfo* dispatch = nullptr;
  // The description of IDispatch is needed as the base of the new interface, since a dual
  // interface derives from it.
  ASSERT_EQ(stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch), S_OK);
  stdole->Release();
  ICreateTypeInfo* app = NewType(u"IZelkApp", TKIND_INTERFACE, 0x603);
  HREFTYPE href = 0;
  ASSERT_EQ(app->AddRefTypeInfo(dispatch, &href), S_OK);
  // For an interface, implemented type 0 is the one it inherits from.
  ASSERT_EQ(app->AddImplType(0, href), S_OK);
  ASSERT_EQ(app->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION), S_OK);
  // The getter returns an HRESULT and delivers its value through the last parameter, a pointer to
  // an IDispatch pointer marked as out and retval.
  TYPEDESC retvalTarget{};
  retvalTarget.vt = VT_DISPATCH;
  ELEMDESC retval{};
  retval.tdesc.vt = VT_PTR;
  retval.tdesc.lptdesc = &retvalTarget;
  retval.paramdesc.wParamFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
  FUNCDESC get{};
  get.memid = 1;
  get.funckind = FUNC_PUREVIRTUAL;
  get.invkind = INVOKE_PROPERTYGET;
  get.callconv = CC_STDCALL;
  get.cParams = 1;
  get.lprgelemdescParam = &retval;
  get.elemdescFunc.tdesc.vt = VT_HRESULT;
  ASSERT_EQ(app->AddFuncDesc(0, &get), S_OK);
  LPOLESTR names[] = {W(u"Application"), W(u"result")};
  ASSERT_EQ(app->SetFuncAndParamNames(0, names, 2), S_OK);
  ASSERT_EQ(app->LayOut(), S_OK);
  app->Release();
  dispatch->Release();

  ITypeLib* lib = nullptr;
  ASSERT_EQ(library->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(&lib)), S_OK);
  // Index 0 is the sole type this test added to the library.
  ASSERT_EQ(lib->GetTypeInfo(0, &application), S_OK);  // the dispatch view, IDispatch's seven first
  lib->Release();
  application->AddRef();
  ComObj object("", &Server, P, application);
  ASSERT_NE(object.declaration, nullptr);
  // Of the view's eight functions, IDispatch's seven and the getter, one is recorded.
  ASSERT_EQ(object.declaration->memberCount, 1);
  EXPECT_STREQ(object.declaration->members[0]->name, "Application");
  std::string text;
  object.declaration->members[0]->DeclarationText("self", 0, text, 0, "", nullptr);
  // The retval parameter has become the result, so the getter is declared with void.
  EXPECT_EQ(text, "gApplication(void) = <| return self->Invoke(0); |>;");
  EXPECT_EQ(Text("new o = instance IZelkApp(); return o->gApplication();"), "0:");
}

}  // namespace
}  // namespace altest
