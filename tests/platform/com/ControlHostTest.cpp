// The class library's control hosting: a child window of the given
// rectangle and ID that holds one control, the site the control talks to,
// in-place activation into that window, and the end of the control.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "../../common/FakeOleObjects.h"
#include "platform/afxocc.h"
#include "platform/wincomactivate.h"
#include "platform/wincomauto.h"

namespace {

using fakeole::FakeEmbedded;

// Matches a whole log line exactly and says nothing about order or count. A line with other
// numbers, such as another rectangle, does not match.
bool Logged(const FakeEmbedded& control, const std::string& line) {
  return std::find(control.log.begin(), control.log.end(), line) != control.log.end();
}

// The hosts are locals of the tests, so they are destroyed before TearDown runs, while the parent
// window and the control are members and outlive them. A host can therefore still reach both while
// it closes.
class ControlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400,
                                300, 0, 0));
  }
  void TearDown() override {
    parent.DestroyWindow();
    control.DropSites();
  }
  CWnd parent;
  FakeEmbedded control;
};

TEST_F(ControlHostTest, MakesAVisibleChildOfTheRectangleAndIdAndJoinsTheControlNew) {
  CControlWnd host;
  const RECT rect{10, 20, 260, 100};
  // The rectangle holds edges in the parent's client coordinates, not a size: 10,20 to 260,100 is
  // a child 250 wide and 80 high.
  ASSERT_TRUE(host.CreateControl(control.Unknown(), nullptr, WS_CHILD | WS_VISIBLE, rect, &parent, 77));
  EXPECT_EQ(GetParent(host.m_hWnd), parent.m_hWnd);
  EXPECT_EQ(GetDlgCtrlID(host.m_hWnd), 77);
  EXPECT_TRUE(IsWindowVisible(host.m_hWnd));
  RECT r;
  GetWindowRect(host.m_hWnd, &r);
  // GetWindowRect answers in screen coordinates. Mapping the RECT as two points, its corners,
  // brings it back to the parent's client area, where it can be compared with what was asked for.
  MapWindowPoints(0, parent.m_hWnd, (LPPOINT)&r, 2);
  EXPECT_EQ(fakeole::RectText(r), "10 20 260 100");
  ASSERT_NE(host.GetControlSite(), nullptr);
  // The cast selects the control's IOleObject base, so this compares two pointers to the same
  // interface.
  EXPECT_EQ(host.GetControlSite()->m_pObject, static_cast<IOleObject*>(&control));
  EXPECT_TRUE(Logged(control, "SetClientSite"));
  // Not active until asked: whoever drives the control connects its events first.
  EXPECT_EQ(control.window, (HWND)0);
}

TEST_F(ControlHostTest, InPlaceActivationPutsTheControlsWindowIntoTheHostAndFollowsItsSize) {
  CControlWnd host;
  ASSERT_TRUE(host.CreateControl(control.Unknown(), nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 250, 80}, &parent, 5));
  COleControlSite* site = host.GetControlSite();
  ASSERT_EQ(site->DoVerb(OLEIVERB_INPLACEACTIVATE), S_OK);
  // -5 is OLEIVERB_INPLACEACTIVATE, 0 the first lindex, and the rest the host's client area, which
  // starts at 0,0 wherever the host stands in its parent.
  EXPECT_TRUE(Logged(control, "DoVerb -5 0 0 250 80"));
  EXPECT_TRUE(Logged(control, "Activated 0 0 250 80 in parent"));
  ASSERT_NE(control.window, (HWND)0);
  EXPECT_EQ(GetParent(control.window), host.m_hWnd);
  EXPECT_TRUE(site->IsInPlaceActive());

  // The resize reaches the control inside this call. No message loop runs in the test, so the log
  // and the control's window can be checked at once.
  host.MoveWindow(0, 0, 300, 90);
  EXPECT_TRUE(Logged(control, "SetObjectRects 0 0 300 90"));
  RECT r;
  GetClientRect(control.window, &r);
  EXPECT_EQ(fakeole::RectText(r), "0 0 300 90");
}

TEST_F(ControlHostTest, TheSiteTakesNoEventConnectionOfItsOwn) {
  CControlWnd host;
  ASSERT_TRUE(host.CreateControl(control.Unknown(), nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &parent, 6));
  // Activating first makes the two checks below cover both creation and activation.
  host.GetControlSite()->DoVerb(OLEIVERB_INPLACEACTIVATE);
  EXPECT_FALSE(control.WasAskedFor(IID_IConnectionPointContainer));
  EXPECT_FALSE(control.WasAskedFor(IID_IProvideClassInfo));
}

TEST_F(ControlHostTest, TheSiteAnswersItsInterfacesAndOneWindow) {
  CControlWnd host;
  ASSERT_TRUE(host.CreateControl(control.Unknown(), nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &parent, 6));
  IOleClientSite* site = control.clientSite;
  ASSERT_NE(site, nullptr);
  // The list includes the frame interface, so one site object has to serve as client site,
  // in-place site, control site and frame.
  const IID* answered[] = {&IID_IOleClientSite, &IID_IOleInPlaceSite, &IID_IOleControlSite, &IID_IOleInPlaceFrame,
                           &IID_IOleWindow};
  for (const IID* iid : answered) {
    void* p = nullptr;
    ASSERT_EQ(site->QueryInterface(*iid, &p), S_OK);
    // The cast from void* works because a COM interface begins with the IUnknown methods. The
    // Release gives back the reference QueryInterface added, which would otherwise keep the site
    // alive.
    static_cast<IUnknown*>(p)->Release();
  }
  // Starts out non-null, so the null check below proves that the failing QueryInterface cleared
  // it.
  void* none = &none;
  EXPECT_EQ(site->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  IOleInPlaceSite* inPlace = nullptr;
  site->QueryInterface(IID_IOleInPlaceSite, (void**)&inPlace);
  HWND window = 0;
  EXPECT_EQ(inPlace->GetWindow(&window), S_OK);
  EXPECT_EQ(window, host.m_hWnd);
  inPlace->Release();
}

TEST_F(ControlHostTest, DestroyingTheHostDeactivatesAndClosesTheControlWithoutSavingAndLetsItGo) {
  {
    CControlWnd host;
    ASSERT_TRUE(host.CreateControl(control.Unknown(), nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &parent, 6));
    host.GetControlSite()->DoVerb(OLEIVERB_INPLACEACTIVATE);
    // Proves that the host holds references while it lives. Without this, the count of 1 at the
    // end could also mean that none was ever taken.
    ASSERT_GT(control.refs, 1u);
  }
  // Gives the index of the first matching line, or the log's size if there is none. The three
  // comparisons form a chain that ends below the size, so they prove the order and also that each
  // line is present.
  const auto at = [&](const char* line) {
    return std::find(control.log.begin(), control.log.end(), line) - control.log.begin();
  };
  // The 1 in "Close 1" is OLECLOSE_NOSAVE.
  EXPECT_LT(at("InPlaceDeactivate"), at("Close 1"));
  EXPECT_LT(at("Close 1"), at("SetClientSite null"));
  EXPECT_LT(at("SetClientSite null"), (long)control.log.size());
  EXPECT_EQ(control.refs, 1u);
  EXPECT_EQ(control.clientSite, nullptr);
}

// The class object of the fake control, registered in the process.
struct ControlFactory : IClassFactory {
  explicit ControlFactory(FakeEmbedded* made) : control(made) {}
  FakeEmbedded* control;
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (!fakeole::Same(riid, IID_IUnknown) && !fakeole::Same(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = this;
    return S_OK;
  }
  // The factory lives on the test's stack, so the counts are constants and Release deletes
  // nothing. It has to outlive its registration.
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  // Hands out the fixture's control instead of a new object, so the test can inspect the very
  // instance the host received.
  STDMETHOD(CreateInstance)(IUnknown*, REFIID riid, void** ppv) override {
    return control->QueryInterface(riid, ppv);
  }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};

TEST_F(ControlHostTest, ByClassTheControlIsMadeInProcess) {
  const CLSID kClass = {0x2b0c1e51, 0x77a1, 0x4c1e, {0x9e, 0x11, 0x5a, 0x2d, 0x31, 0x40, 0x01, 0x02}};
  ControlFactory factory(&control);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  {
    CControlWnd host;
    ASSERT_TRUE(host.CreateControl(kClass, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 30}, &parent, 8));
    EXPECT_EQ(host.GetControlSite()->m_pObject, static_cast<IOleObject*>(&control));
    EXPECT_GT(control.refs, 1u);
  }
  // Back to the fixture's own reference: neither the host nor the class creation kept one.
  EXPECT_EQ(control.refs, 1u);
  CoRevokeClassObject(cookie);
  CControlWnd unknown;
  // The class was revoked just above, so the same ID can no longer be created. The failure has to
  // come back as FALSE with no window left in the host.
  EXPECT_FALSE(unknown.CreateControl(kClass, nullptr, WS_CHILD, RECT{0, 0, 40, 30}, &parent, 9));
  EXPECT_EQ(unknown.m_hWnd, (HWND)0);
}

TEST_F(ControlHostTest, AnObjectThatIsNoControlLeavesNoWindow) {
  struct NotAControl : IUnknown {
    // Refuses even IUnknown, so the host cannot obtain IOleObject or anything else from it.
    STDMETHOD(QueryInterface)(REFIID, void** ppv) override {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
  } plain;
  CControlWnd host;
  EXPECT_FALSE(host.CreateControl(&plain, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &parent, 6));
  EXPECT_EQ(host.m_hWnd, (HWND)0);
  EXPECT_EQ(host.GetControlSite(), nullptr);
  // A cleared m_hWnd alone could hide an orphaned child, so the parent is asked for the ID too.
  EXPECT_EQ(GetDlgItem(parent.m_hWnd, 6), (HWND)0);
}

}  // namespace
