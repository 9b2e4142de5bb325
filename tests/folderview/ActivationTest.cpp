// The control activated in place in the class library's container: its
// window becomes a child of the host and follows the host's size; a new
// Width asks the site for a new rectangle; deactivation takes the window
// away and leaves the persisted columns.
#include "FolderScoutTestSupport.h"

#include "platform/afxocc.h"

namespace fstest {
namespace {

// Drives one control through its life in a CControlWnd: created into the host, activated by a verb
// on the host's site, then taken down by DestroyControl before the host's window goes. The fixture
// gives each test a visible popup as parent and a control with a reference of its own, so the
// control can still be questioned after its site is gone. The window is looked up through
// IOleInPlaceObject, as a container would do. The property page test uses the popup directly as
// the page's frame.
class Activation : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500,
                                 400, 0, 0));
    control_ = NewControl();
    ASSERT_TRUE(control_);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, and then there may be no control.
    if (control_) control_->Release();
    parent_.DestroyWindow();
    ModuleTest::TearDown();
  }
  // Answers 0 both for a control without the interface and for one that has no window yet, so a
  // test can call it before activation.
  HWND ControlWindow() {
    IOleInPlaceObject* inPlace = nullptr;
    HWND window = 0;
    if (SUCCEEDED(control_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
      inPlace->GetWindow(&window);
      inPlace->Release();
    }
    return window;
  }
  CWnd parent_;
  IDispatch* control_ = nullptr;
};

TEST_F(Activation, TheWindowLivesInTheHostAndFollowsItsSize) {
  CControlWnd host;
  ASSERT_TRUE(host.CreateControl(control_, nullptr, WS_CHILD | WS_VISIBLE, RECT{10, 10, 310, 210}, &parent_, 9));
  // Creating the host only places the control; its window comes with the verb below.
  EXPECT_EQ(ControlWindow(), HWND(0));
  ASSERT_EQ(host.GetControlSite()->DoVerb(OLEIVERB_INPLACEACTIVATE), S_OK);
  HWND window = ControlWindow();
  ASSERT_NE(window, HWND(0));
  EXPECT_EQ(GetParent(window), host.m_hWnd);
  EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_CHILD);
  // The window fills the site; its client edge takes two pixels a side.
  RECT r;
  GetWindowRect(window, &r);
  // The site's rectangle runs from 10 to 310 and from 10 to 210, so 300 by 200 is the whole of it.
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  host.MoveWindow(10, 10, 200, 120);
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 120);
  GetClientRect(window, &r);
  // 200 less 2 on each side is 196, and 120 less the same is 116.
  EXPECT_EQ(r.right, 196);
  EXPECT_EQ(r.bottom, 116);

  host.GetControlSite()->DestroyControl();
  EXPECT_FALSE(IsWindow(window));
  host.DestroyWindow();
}

TEST_F(Activation, DeactivationKeepsThePersistedColumnsAndDropsTheAddedOnes) {
  Caller c(control_);
  ASSERT_EQ(c.PutText(5, u"File"), S_OK);
  VARIANT name, share;
  VariantInit(&name);
  VariantInit(&share);
  name.vt = VT_BSTR;
  name.bstrVal = Bstr(u"Owner");
  share.vt = VT_R8;
  share.dblVal = 0.2;
  ASSERT_EQ(c.Call(32, {name, share}), S_OK);
  // The argument's string still belongs to the test after the call. `share` holds a plain number
  // and needs no clearing.
  VariantClear(&name);

  CControlWnd host;
  ASSERT_TRUE(host.CreateControl(control_, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, &parent_, 9));
  ASSERT_EQ(host.GetControlSite()->DoVerb(OLEIVERB_INPLACEACTIVATE), S_OK);
  host.GetControlSite()->DestroyControl();
  host.DestroyWindow();

  // Read from the same control after its site is gone: the text set before activation must have
  // survived it.
  EXPECT_EQ(c.GetText(5), u"File");
  EXPECT_EQ(c.GetText(8), u"Date");
  VARIANT arg, result;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = Bstr(u"Owner");
  ASSERT_EQ(c.Call(34, {arg}, &result), S_OK);
  VariantClear(&arg);
  // The column was added with a share of 0.2; 0 here shows that it went with the deactivation.
  EXPECT_DOUBLE_EQ(result.dblVal, 0.0);
}

}  // namespace
}  // namespace fstest

namespace fstest {
namespace {

TEST_F(Activation, ThePropertyPageShowsItsEmptyDialogInTheFrame) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject_(CLSID_FolderScoutPropPage, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IPropertyPage* page = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
  factory->Release();

  PROPPAGEINFO info{};
  info.cb = sizeof info;
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(std::u16string(info.pszTitle), u"General");
  // The title was allocated for the caller, who has to free it.
  CoTaskMemFree(info.pszTitle);
  // 250 x 62 dialog units: wider than high, and not empty.
  EXPECT_GT(info.size.cx, info.size.cy);
  EXPECT_GT(info.size.cy, 0);

  IUnknown* objects[] = {control_};
  ASSERT_EQ(page->SetObjects(1, objects), S_OK);
  // The size is added to the offset of 5, so the page gets exactly the extent it asked for.
  const RECT rect{5, 5, 5 + info.size.cx, 5 + info.size.cy};
  ASSERT_EQ(page->Activate(parent_.m_hWnd, &rect, TRUE), S_OK);
  // No control host is made in this test, so the popup's first child can only be the page's
  // dialog.
  HWND child = GetWindow(parent_.m_hWnd, GW_CHILD);
  ASSERT_NE(child, HWND(0));
  EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(GetWindow(child, GW_CHILD), HWND(0));  // the page has no controls
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  EXPECT_EQ(page->Apply(), S_OK);
  ASSERT_EQ(page->Deactivate(), S_OK);
  EXPECT_FALSE(IsWindow(child));
  // Makes the page let go of the control before the page itself is released.
  page->SetObjects(0, nullptr);
  page->Release();
}

}  // namespace
}  // namespace fstest
