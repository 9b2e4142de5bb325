// The window constructor of ComObj: a control (activated in place only
// after its class is declared) or a document in a child window of a script
// window, what GetParentWnd and GetID answer for each, and the end of both
// with the ComObj.
#include <gtest/gtest.h>

#include <windows.h>

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "../../common/FakeOleObjects.h"
#include "../core/AutolinkSupport.h"
#include "../core/FakeCom.h"
#include "ComBindings.h"
#include "ComModule.h"
#include "ComObj.h"
#include "TestFiles.h"
#include "ZelkJoin.h"
#include "platform/afxwin.h"
#include "platform/wincomactivate.h"
#include "platform/winreg.h"

namespace {

using fakeole::FakeEmbedded;

// Builds ComObj objects on a real parent window, with fake OLE objects in place of installed
// servers, and checks what appears and what is left behind. SetUp writes the ProgID keys and
// registers the class objects, so creation runs from name to CLSID to Factory to the fixture's
// FakeEmbedded. The fakes log calls made on them as text lines, and the tests judge order by
// positions in that log. Ask() lends a ComObj to the script's `o` for one handler call and takes
// it back.
const CLSID kControlClass = {0x7c3e11a0, 0x51d2, 0x4e0b, {0x9a, 0x6c, 0x10, 0x22, 0x33, 0x44, 0x55, 0x01}};
const CLSID kDocumentClass = {0x7c3e11a0, 0x51d2, 0x4e0b, {0x9a, 0x6c, 0x10, 0x22, 0x33, 0x44, 0x55, 0x02}};

// The factory and its object are members of the fixture, so the reference counts are fixed numbers
// and Release deletes nothing. `object` must be set before the first CreateInstance.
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
  // Each creation answers the same fake, with the reference its QueryInterface takes; the tests
  // look for refs back at 1 to see it given up.
  STDMETHOD(CreateInstance)(IUnknown*, REFIID riid, void** ppv) override { return object->QueryInterface(riid, ppv); }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};

// The native half of a script window: a class-library window joined to
// the script object, as the GUI's windows are.
struct ScriptWindow : CWnd, ZelkAss {};

// The null value name stands for the key's default value, and the size counts the closing zero, as
// REG_SZ data should: 5 characters go in as 6 bytes.
void SetDefault(const std::string& path, const std::string& text) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key), ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

// A GUID in braces has 38 characters, 39 with the closing zero, so a buffer of 40 is enough.
std::string ClassText(REFCLSID clsid) {
  OLECHAR text[40];
  StringFromGUID2(clsid, text, 40);
  return comtest::Ansi(text);
}

// A line that was not logged gives log.size(). So a position below the size means the call came,
// and when two lines are compared the later one needs that check too, since a missing line would
// count as last.
size_t At(const FakeEmbedded& object, const std::string& line) {
  return static_cast<size_t>(std::find(object.log.begin(), object.log.end(), line) - object.log.begin());
}

// Names with a leading dot are skipped, which covers `.` and `..`; a folder that cannot be opened
// counts as 0.
int FilesIn(const std::string& folder) {
  int n = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') ++n;
    closedir(dir);
  }
  return n;
}

class ComObjWindowTest : public comtest::AutolinkFixture {
 protected:
  void SetUp() override {
    // Set before the first registry call, so that the keys of this test go to its own folder.
    setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
    setenv("TMPDIR", temp.Path().c_str(), 1);
    AutolinkFixture::SetUp();
    SetDefault("Test.Control\\CLSID", ClassText(kControlClass));
    SetDefault("Test.Document\\CLSID", ClassText(kDocumentClass));
    control.typeInfo = &controlType;
    document.typeInfo = &documentType;
    controlFactory.object = &control;
    documentFactory.object = &document;
    ASSERT_EQ(CoRegisterClassObject(kControlClass, &controlFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookies[0]),
              S_OK);
    ASSERT_EQ(CoRegisterClassObject(kDocumentClass, &documentFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookies[1]),
              S_OK);
    ASSERT_EQ(Run("class TestWindow { };\r\nglobal w = instance TestWindow();\r\nglobal o = instance ComObj();"), 0) << P->Err;
    scriptWindow = P->GetGlobalVar("w");
    ASSERT_NE(scriptWindow, nullptr);
    parent = new ScriptWindow;
    ASSERT_TRUE(parent->CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), "w", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                 0, 0));
    parent->Join(scriptWindow, nullptr);
  }
  void TearDown() override {
    delete parent;
    CoRevokeClassObject(cookies[0]);
    CoRevokeClassObject(cookies[1]);
    control.DropSites();
    document.DropSites();
    // The window constructor made the list of declared classes, as the
    // hosts' first object does; they free it at their end.
    FreeComObjGlobalList();
    AutolinkFixture::TearDown();
    unsetenv("TMPDIR");
    unsetenv("ZELK_WINDIR");
  }
  // What the handler answers for the object once joined to the script's `o`.
  Variable Ask(ComObj* made, void (*handler)(VarRegister&, VarRegister*, int, void*)) {
    Variable* o = P->GetGlobalVar("o");
    made->Join(o, nullptr);
    VarRegister self;
    self.GetVar() = o;
    VarRegister result;
    handler(result, &self, 1, P);
    // Read out before result is cleared; after BreakJoint the ComObj is again the test's own to
    // delete.
    Variable answer = result.GetVar();
    made->BreakJoint();
    result.Clear();
    self.Clear();
    return answer;
  }

  TempFolder windows;
  TempFolder temp;
  FakeEmbedded control;
  FakeEmbedded document;
  comtest::FakeTypeInfo controlType;
  comtest::FakeTypeInfo documentType;
  Factory controlFactory;
  Factory documentFactory;
  DWORD cookies[2] = {0, 0};
  Variable* scriptWindow = nullptr;
  ScriptWindow* parent = nullptr;
};

TEST_F(ComObjWindowTest, AControlIsAVisibleChildOfItsRectangleAndIdActivatedAfterItsTypeIsRead) {
  const RECT rect{10, 20, 260, 100};
  ComObj* made = new ComObj("", "Test.Control", 77, &rect, *scriptWindow, P, 0, nullptr);
  ASSERT_TRUE(made->IsValid());
  EXPECT_TRUE(made->IsControl());
  EXPECT_EQ(made->GetDispatch(), static_cast<IDispatch*>(&control));
  HWND child = GetDlgItem(parent->m_hWnd, 77);
  ASSERT_NE(child, (HWND)0);
  EXPECT_TRUE(IsWindowVisible(child));
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(0, parent->m_hWnd, (LPPOINT)&r, 2);
  EXPECT_EQ(fakeole::RectText(r), "10 20 260 100");
  // The rectangle 10 20 260 100 is 250 wide and 80 high, so the control is activated with 0 0 250
  // 80 inside its child window. The next line is needed as well: a verb that was not logged would
  // also count as later than the type.
  EXPECT_LT(At(control, "GetTypeInfo"), At(control, "DoVerb -5 0 0 250 80"));
  EXPECT_LT(At(control, "DoVerb -5 0 0 250 80"), control.log.size());
  EXPECT_EQ(GetParent(control.window), child);

  EXPECT_EQ(Ask(made, ComObjGetID).GetLongNumb(), 77);
  Variable parentAnswer = Ask(made, ComObjGetParentWnd);
  EXPECT_EQ(parentAnswer.GetPointer(), scriptWindow);

  delete made;
  EXPECT_EQ(GetDlgItem(parent->m_hWnd, 77), (HWND)0);
  EXPECT_LT(At(control, "Close 1"), control.log.size());
  EXPECT_EQ(control.refs, 1u);
}

TEST_F(ComObjWindowTest, ADocumentHasItsWindowButNoParentOrIdToAnswer) {
  const RECT rect{0, 0, 200, 120};
  ComObj* made = new ComObj("", "Test.Document", 78, &rect, *scriptWindow, P, 1, nullptr);
  ASSERT_TRUE(made->IsValid());
  EXPECT_FALSE(made->IsControl());
  EXPECT_NE(GetDlgItem(parent->m_hWnd, 78), (HWND)0);
  EXPECT_EQ(FilesIn(temp.Path()), 1);
  // The child window does have the id 78, but for a document the handlers answer an empty value.
  EXPECT_EQ(Ask(made, ComObjGetID).GetType(), ZV_EMPTY);
  EXPECT_EQ(Ask(made, ComObjGetParentWnd).GetType(), ZV_EMPTY);
  delete made;
  EXPECT_EQ(GetDlgItem(parent->m_hWnd, 78), (HWND)0);
  EXPECT_LT(At(document, "Close 1"), document.log.size());
  EXPECT_EQ(FilesIn(temp.Path()), 0);
  EXPECT_EQ(document.refs, 1u);
}

TEST_F(ComObjWindowTest, AFailureLeavesAnInvalidObjectAndNoWindow) {
  struct Case {
    const char* progId;
    int isDocument;
    bool withType;
    const char* text;
  } cases[] = {
      {"No.Such.Control", 0, true, "CLSIDFromProgID: CO_E_CLASSSTRING"},
      {"Test.Control", 0, false, "GetTypeInfo: DISP_E_BADINDEX"},
      {"Test.Document", 1, false, "GetTypeInfo: DISP_E_BADINDEX"},
  };
  for (const Case& c : cases) {
    // Without a type the object is found by its name and fails later, at GetTypeInfo, so these
    // rows check that what was made by then is undone. Both fakes are set in each round, so no row
    // depends on the one before.
    control.typeInfo = c.withType ? &controlType : nullptr;
    document.typeInfo = c.withType ? &documentType : nullptr;
    const RECT rect{0, 0, 50, 50};
    ComObj* made = new ComObj("", c.progId, 90, &rect, *scriptWindow, P, c.isDocument, nullptr);
    EXPECT_FALSE(made->IsValid()) << c.progId;
    const std::pair<int, std::string> error = TakeError();
    EXPECT_EQ(error.first, Base + COM_CANT_CREATE_JUST_HANDLE) << c.progId;
    // rfind with position 0 matches at the start only, so the message may go on after the expected
    // text.
    EXPECT_EQ(error.second.rfind(c.text, 0), 0u) << error.second;
    delete made;
    EXPECT_EQ(GetDlgItem(parent->m_hWnd, 90), (HWND)0) << c.progId;
  }
  EXPECT_EQ(control.refs, 1u);
  EXPECT_EQ(document.refs, 1u);
  EXPECT_EQ(FilesIn(temp.Path()), 0);
}

TEST_F(ComObjWindowTest, AParentThatIsNoObjectIsRuntimeError40) {
  ASSERT_EQ(Run("global n = 5;"), 0);
  const RECT rect{0, 0, 50, 50};
  ComObj* made = new ComObj("", "Test.Control", 91, &rect, *P->GetGlobalVar("n"), P, 0, nullptr);
  // `n` holds the number 5, so there is no script object to take a parent window from.
  EXPECT_EQ(TakeError().first, ERR_NON_OBJECT);
  delete made;
  EXPECT_EQ(control.refs, 1u);
}

}  // namespace
