// CDocSiteWnd: the window an OLE object is embedded in, its sites, the
// view of a document server following the window, and the end of the
// object without saving and without a temporary file left behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../common/FakeOleObjects.h"
#include "CDocSiteWnd.h"
#include "TestFiles.h"
#include "platform/wincomactivate.h"
#include "platform/winreg.h"

namespace {

using fakeole::FakeEmbedded;

// Opens a fake OLE object in a CDocSiteWnd and checks the window, the interfaces its sites answer
// and the end of the object. Open() goes through the registered ProgID to DocumentFactory, which
// hands out the fixture's one FakeEmbedded. The flags isDocument and hasDispatch on that fake
// choose the path and are set before Open(). What was done to the object is read from the fake's
// log, and what was left behind from its reference count and the files in the temporary folder.
const CLSID kDocumentClass = {0x5d1f0a33, 0x2c4e, 0x4b7a, {0x81, 0x0e, 0x3c, 0x55, 0x6a, 0x10, 0x20, 0x31}};
// The same class id as above in registry form; the two must be changed together, or the ProgID
// leads to a class that is not registered. It is an array, so sizeof counts the closing zero.
const char kDocumentClassText[] = "{5D1F0A33-2C4E-4B7A-810E-3C556A102031}";

struct DocumentFactory : IClassFactory {
  FakeEmbedded* object = nullptr;
  // Counts creations, so a test can see that a failed name lookup did not come this far.
  int made = 0;
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (!fakeole::Same(riid, IID_IUnknown) && !fakeole::Same(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = this;
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateInstance)(IUnknown*, REFIID riid, void** ppv) override {
    ++made;
    return object->QueryInterface(riid, ppv);
  }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};

int FilesIn(const std::string& folder) {
  int n = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') ++n;
    closedir(dir);
  }
  return n;
}

// Gives log.size() for a line that was not logged: the tests check for less than the size when a
// call must have come, and for the size itself when it must not.
size_t At(const FakeEmbedded& object, const std::string& line) {
  return static_cast<size_t>(std::find(object.log.begin(), object.log.end(), line) - object.log.begin());
}

class DocSiteWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
    setenv("TMPDIR", temp.Path().c_str(), 1);
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "Test.Document\\CLSID", &key), ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kDocumentClassText),
                   sizeof kDocumentClassText);
    RegCloseKey(key);
    factory.object = &object;
    ASSERT_EQ(CoRegisterClassObject(kDocumentClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400,
                                300, 0, 0));
  }
  void TearDown() override {
    parent.DestroyWindow();
    CoRevokeClassObject(cookie);
    object.DropSites();
    unsetenv("TMPDIR");
    unsetenv("ZELK_WINDIR");
  }
  // Without a file name a new object is made; the child has the id 41, which the failure test
  // looks for.
  HRESULT Open(CDocSiteWnd& window, const RECT& rect = RECT{10, 10, 210, 110}) {
    return window.Create("Test.Document", nullptr, 41, rect, &parent);
  }

  TempFolder windows;
  TempFolder temp;
  FakeEmbedded object;
  DocumentFactory factory;
  DWORD cookie = 0;
  CWnd parent;
};

TEST_F(DocSiteWndTest, ShowsAnObjectInASunkenChildAndHandsOutItsDispatch) {
  CDocSiteWnd window;
  ASSERT_EQ(Open(window), S_OK);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window.m_hWnd, GWL_STYLE)), 0x52801000u);
  EXPECT_EQ(GetDlgCtrlID(window.m_hWnd), 41);
  EXPECT_EQ(GetParent(window.m_hWnd), parent.m_hWnd);
  // The verb carries the client area, which can be smaller than the 200 by 100 asked for, so the
  // expected text is read from the window.
  RECT client;
  GetClientRect(window.m_hWnd, &client);
  const std::string clientText = fakeole::RectText(client);
  EXPECT_LT(At(object, "Advise"), object.log.size());
  EXPECT_LT(At(object, "SetAdvise 1 0"), object.log.size());
  EXPECT_LT(At(object, "DoVerb -1 " + clientText), object.log.size());
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(window.QuerySite(IID_IDispatch, (void**)&dispatch), S_OK);
  EXPECT_EQ(dispatch, static_cast<IDispatch*>(&object));
  // QuerySite answers with a reference that is the caller's to give back.
  dispatch->Release();
  // Not a document server: shown without a view.
  EXPECT_EQ(window.documentView, nullptr);
  EXPECT_EQ(At(object, "CreateView"), object.log.size());
}

TEST_F(DocSiteWndTest, QuerySiteAnswersTheFrameForTheWindowInterfaces) {
  CDocSiteWnd window;
  ASSERT_EQ(Open(window), S_OK);
  struct Case {
    const IID* iid;
    IUnknown* expected;
  } cases[] = {
      {&IID_IOleWindow, window.inPlaceFrame},
      {&IID_IOleInPlaceUIWindow, window.inPlaceFrame},
      {&IID_IOleInPlaceFrame, window.inPlaceFrame},
      {&IID_IOleInPlaceSite, window.inPlaceSite},
      {&IID_IOleClientSite, window.clientSite},
      {&IID_IAdviseSink, window.adviseSink},
      {&IID_IOleDocumentSite, window.documentSite},
  };
  for (const Case& c : cases) {
    void* answer = nullptr;
    EXPECT_EQ(window.QuerySite(*c.iid, &answer), S_OK);
    // Compared as plain addresses, so the frame has to answer its three window interfaces with one
    // and the same pointer.
    EXPECT_EQ(answer, static_cast<void*>(c.expected));
    if (answer) static_cast<IUnknown*>(answer)->Release();
  }
  void* storage = nullptr;
  EXPECT_EQ(window.QuerySite(IID_IStorage, &storage), S_OK);
  EXPECT_NE(storage, nullptr);
  if (storage) static_cast<IUnknown*>(storage)->Release();
  // Starts as non-null, so the last check proves that a refused interface clears the pointer.
  void* none = &none;
  EXPECT_EQ(window.QuerySite(IID_IOleObject, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

TEST_F(DocSiteWndTest, ADocumentServersViewIsShownAndFollowsTheWindowsSize) {
  object.isDocument = true;
  CDocSiteWnd window;
  ASSERT_EQ(Open(window, RECT{0, 0, 200, 100}), S_OK);
  ASSERT_EQ(window.documentView, static_cast<IOleDocumentView*>(&object.view));
  RECT client;
  GetClientRect(window.m_hWnd, &client);
  const std::vector<std::string> activation = {
      "CreateView",        "View SetInPlaceSite", "View SetRect " + fakeole::RectText(client),
      "View UIActivate 0", "View Show 0",         "View UIActivate 1",
      "View Show 1"};
  const size_t first = At(object, "CreateView");
  // Makes sure the iterators below stay inside the log: 7 lines from position 10 need a log of at
  // least 17. If CreateView is missing, first equals the size and the test stops here.
  ASSERT_LT(first + activation.size(), object.log.size() + 1);
  EXPECT_EQ(std::vector<std::string>(object.log.begin() + first, object.log.begin() + first + activation.size()),
            activation);
  const LONG widthBefore = object.view.rect.right - object.view.rect.left;
  const LONG heightBefore = object.view.rect.bottom - object.view.rect.top;
  window.MoveWindow(0, 0, 250, 100);
  // The window grows from 200 to 250 with its height unchanged. Differences are checked and not
  // sizes, as the frame takes the same share before and after.
  EXPECT_EQ(object.view.rect.right - object.view.rect.left, widthBefore + 50);
  EXPECT_EQ(object.view.rect.bottom - object.view.rect.top, heightBefore);
}

TEST_F(DocSiteWndTest, DestroyingTheWindowClosesWithoutSavingAndLeavesNoTemporaryFile) {
  {
    // The window object outlives DestroyWindow up to the closing brace, so the checks after it
    // also cover a destructor that runs on a window already destroyed.
    CDocSiteWnd window;
    ASSERT_EQ(Open(window), S_OK);
    EXPECT_EQ(FilesIn(temp.Path()), 1);
    window.DestroyWindow();
    EXPECT_LT(At(object, "Close 1"), object.log.size());
    EXPECT_EQ(window.oleObject, nullptr);
    EXPECT_EQ(window.clientSite, nullptr);
  }
  EXPECT_EQ(At(object, "Save"), object.log.size());
  EXPECT_EQ(FilesIn(temp.Path()), 0);
  EXPECT_EQ(object.refs, 1u);
  // The sites are deleted with the window: the object keeps none of them.
  EXPECT_EQ(object.clientSite, nullptr);
  EXPECT_EQ(object.adviseSink, nullptr);
  EXPECT_EQ(object.viewSink, nullptr);
}

TEST_F(DocSiteWndTest, FromAFileTheObjectIsLoadedWithoutANewOneFirstAndTheFileIsNotWritten) {
  const std::string path = windows.Path() + "/letter.doc";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("text", f);
  fclose(f);
  {
    CDocSiteWnd window;
    ASSERT_EQ(window.Create("Test.Document", path.c_str(), 41, RECT{0, 0, 100, 100}, &parent), S_OK);
    EXPECT_LT(At(object, "LoadFile " + path), object.log.size());
    // By the OLE rules an object gets its first state once, from InitNew or from a load, not from
    // both.
    EXPECT_EQ(At(object, "InitNew"), object.log.size());
  }
  EXPECT_EQ(At(object, "SaveFile"), object.log.size());
  EXPECT_EQ(At(object, "Save"), object.log.size());
  // There is no DestroyWindow in this test: the destructor at the closing brace has closed the
  // object.
  EXPECT_LT(At(object, "Close 1"), object.log.size());
}

TEST_F(DocSiteWndTest, AnObjectWithoutDispatchIsNotKept) {
  object.hasDispatch = false;
  CDocSiteWnd window;
  // The factory does hand out the object, so a failure this late has to leave no window, no
  // temporary file and no reference behind.
  EXPECT_TRUE(FAILED(Open(window)));
  EXPECT_EQ(window.m_hWnd, (HWND)0);
  EXPECT_EQ(GetDlgItem(parent.m_hWnd, 41), (HWND)0);
  EXPECT_EQ(window.oleObject, nullptr);
  EXPECT_EQ(FilesIn(temp.Path()), 0);
  EXPECT_EQ(object.refs, 1u);
}

TEST_F(DocSiteWndTest, AnUnknownProgIdMakesNoWindow) {
  CDocSiteWnd window;
  EXPECT_TRUE(FAILED(window.Create("No.Such.Document", nullptr, 41, RECT{0, 0, 50, 50}, &parent)));
  EXPECT_EQ(window.m_hWnd, (HWND)0);
  EXPECT_EQ(factory.made, 0);
}

}  // namespace
