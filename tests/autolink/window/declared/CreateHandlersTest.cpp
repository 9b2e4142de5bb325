// The script's creation handlers of objects in a window: the rectangle read
// from a RECT record, the parent from a GWnd object, and the answer an
// instance of the class declared from the object's type (prefix included).
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <string>

#include "../../../common/FakeOleObjects.h"
#include "../../core/AutolinkSupport.h"
#include "ComObj.h"
#include "DescribedType.h"
#include "TestFiles.h"
#include "ZelkJoin.h"
#include "platform/afxwin.h"
#include "platform/wincomactivate.h"
#include "platform/winreg.h"

namespace {

using fakeole::FakeEmbedded;

// Runs CreateComControl and CreateComDocument from script text and looks at both ends: the script
// value they answer and the native child window. SetUp defines RECT and GWnd as script classes,
// fills the record r and joins w to a real window, so the handlers have a rectangle and a parent
// to read. From there the ProgID leads through the private registry and a Factory to one of the
// fakes. The created objects belong to script globals, so setting such a global to 0 ends the
// object and its window.
const CLSID kControlClass = {0x0e5a7c21, 0x6b3f, 0x4d10, {0x8c, 0x2a, 0x71, 0x62, 0x53, 0x44, 0x35, 0x01}};
const CLSID kDocumentClass = {0x0e5a7c21, 0x6b3f, 0x4d10, {0x8c, 0x2a, 0x71, 0x62, 0x53, 0x44, 0x35, 0x02}};

// There is one factory for each fake; both live in the fixture, so the counts are fixed numbers
// and Release deletes nothing.
struct Factory : IClassFactory {
  FakeEmbedded* object = nullptr;
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (!fakeole::Same(riid, IID_IUnknown) && !fakeole::Same(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = this;
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateInstance)(IUnknown*, REFIID riid, void** ppv) override { return object->QueryInterface(riid, ppv); }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};

struct ScriptWindow : CWnd, ZelkAss {};

// Writes the class id as the default value of the ProgID's CLSID key, which is where
// CLSIDFromProgID looks. The buffer of 40 holds the 38 characters of a GUID in braces and the
// closing zero.
void Register(const char* progId, REFCLSID clsid) {
  OLECHAR wide[40];
  StringFromGUID2(clsid, wide, 40);
  const std::string text = comtest::Ansi(wide);
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, (std::string(progId) + "\\CLSID").c_str(), &key), ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

class CreateHandlersTest : public comtest::AutolinkFixture {
 protected:
  void SetUp() override {
    setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
    setenv("TMPDIR", temp.Path().c_str(), 1);
    AutolinkFixture::SetUp();
    Register("Test.Control", kControlClass);
    Register("Test.Document", kDocumentClass);
    // Both fakes share one type description, so both give a class Widget; the prefix passed by the
    // script is what tells the names apart.
    control.typeInfo = &type;
    document.typeInfo = &type;
    controlFactory.object = &control;
    documentFactory.object = &document;
    CoRegisterClassObject(kControlClass, &controlFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies[0]);
    CoRegisterClassObject(kDocumentClass, &documentFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies[1]);
    // The record r is 250 wide and 80 high, which is where the 0 0 250 80 of the activation comes
    // from.
    ASSERT_EQ(Run("class RECT { left; top; right; bottom; };\r\nclass GWnd { };\r\n"
                  "global w = instance GWnd();\r\nglobal o = instance ComObj();\r\n"
                  "global r = instance RECT();\r\nr.left = 10; r.top = 20; r.right = 260; r.bottom = 100;"),
              0)
        << P->Err;
    parent = new ScriptWindow;
    ASSERT_TRUE(parent->CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), "w", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                 0, 0));
    parent->Join(P->GetGlobalVar("w"), nullptr);
  }
  void TearDown() override {
    // The created objects go first, while their parent window and the class objects still exist.
    Run("c = 0; d = 0;");
    delete parent;
    CoRevokeClassObject(cookies[0]);
    CoRevokeClassObject(cookies[1]);
    control.DropSites();
    document.DropSites();
    // The loaded module's list of declared classes, freed as a host frees it.
    typedef void (*FreeList)();
    // Looked up by name, because the list to free is the one in the loaded library; if the
    // function is not found, the step is passed over.
    if (FreeList free = reinterpret_cast<FreeList>(GetProcAddress(comtest::Module::Library(), "FreeComObjGlobalList")))
      free();
    AutolinkFixture::TearDown();
    unsetenv("TMPDIR");
    unsetenv("ZELK_WINDIR");
  }
  // Gives an empty string for a global that is missing, holds no object or has no class name, so
  // callers need no null checks.
  std::string ClassOf(const char* name) {
    Variable* value = P->GetGlobalVar(name);
    if (!value || value->GetType() != ZV_OBJECT) return "";
    const char* cls = value->GetClassName();
    return cls ? cls : "";
  }

  TempFolder windows;
  TempFolder temp;
  FakeEmbedded control;
  FakeEmbedded document;
  wintest::DescribedType type;
  Factory controlFactory;
  Factory documentFactory;
  DWORD cookies[2] = {0, 0};
  ScriptWindow* parent = nullptr;
};

TEST_F(CreateHandlersTest, AControlIsAnObjectOfItsDeclaredClassInAChildOfTheRecordsRectangle) {
  ASSERT_EQ(Run("global c = o->CreateComControl(\"Test.Control\", \"X_\", 77, r, w);"), 0) << P->Err;
  // The prefix X_ stands in front of Widget, the name taken from the type.
  EXPECT_EQ(ClassOf("c"), "X_Widget");
  EXPECT_EQ(Eval("return c->GetID();"), 77);
  EXPECT_EQ(Eval("return c->IsControl() ? 1 : 0;"), 1);
  HWND child = GetDlgItem(parent->m_hWnd, 77);
  ASSERT_NE(child, (HWND)0);
  EXPECT_TRUE(IsWindowVisible(child));
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(0, parent->m_hWnd, (LPPOINT)&rect, 2);
  EXPECT_EQ(fakeole::RectText(rect), "10 20 260 100");
  // Its events were connected before it was activated in place.
  const auto at = [&](const char* line) {
    return std::find(control.log.begin(), control.log.end(), line) - control.log.begin();
  };
  // std::find gives the end for a missing line, so the next check is needed to show that the
  // activation took place at all.
  EXPECT_LT(at("Asked for connection points"), at("DoVerb -5 0 0 250 80"));
  EXPECT_LT(at("DoVerb -5 0 0 250 80"), static_cast<long>(control.log.size()));
  // The object goes with its script value, and its window with it.
  ASSERT_EQ(Run("c = 0;"), 0) << P->Err;
  EXPECT_EQ(GetDlgItem(parent->m_hWnd, 77), (HWND)0);
  EXPECT_EQ(control.refs, 1u);
}

TEST_F(CreateHandlersTest, ADocumentAnswersNoIdAndIsNoControl) {
  // The answers go to globals so that the test can read their type, and not just a number.
  ASSERT_EQ(Run("global d = o->CreateComDocument(\"Test.Document\", \"\", 78, r, w);\r\n"
                "global id = d->GetID();\r\nglobal up = d->GetParentWnd();"),
            0)
      << P->Err;
  EXPECT_EQ(ClassOf("d"), "Widget");
  EXPECT_NE(GetDlgItem(parent->m_hWnd, 78), (HWND)0);
  EXPECT_EQ(Eval("return d->IsControl() ? 1 : 0;"), 0);
  EXPECT_EQ(P->GetGlobalVar("id")->GetType(), ZV_EMPTY);
  EXPECT_EQ(P->GetGlobalVar("up")->GetType(), ZV_EMPTY);
}

TEST_F(CreateHandlersTest, AnUnknownProgIdRaisesTheCreationErrorAndAnswersNothing) {
  P->ClearOutput();
  EXPECT_EQ(Run("global c = o->CreateComControl(\"No.Such.Control\", \"\", 79, r, w);"),
            Base + COM_CANT_CREATE_JUST_HANDLE);
  EXPECT_NE(P->Err.find("CLSIDFromProgID: CO_E_CLASSSTRING"), std::string::npos) << P->Err;
  // This passes as well when `c` was not made, since ClassOf gives an empty string then.
  EXPECT_NE(ClassOf("c"), "Widget");
  EXPECT_EQ(GetDlgItem(parent->m_hWnd, 79), (HWND)0);
}

}  // namespace
