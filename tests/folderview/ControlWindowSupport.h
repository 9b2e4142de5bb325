// ControlWindowSupport.h: the control activated in the class library's
// container on a temporary folder mapped as drive D: (top.txt, a\ with
// one.txt, two.txt, three.doc and b\), its events recorded.
#pragma once

#include <sys/stat.h>

#include "FolderScoutCtrl.h"
#include "FolderScoutTestSupport.h"
#include "platform/afxctllist.h"
#include "platform/afxocc.h"
#include "platform/testhooks.h"

namespace fstest {

// Records the events: DISPID and the first text argument.
class Recorder final : public IDispatch {
 public:
  struct Call {
    DISPID id;
    std::u16string text;
  };
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    // Only the sink's own two interfaces are answered; for any other the out pointer is set to
    // null, as COM requires.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    return S_OK;
  }
  // The recorder is a member of the fixture and lives as long as it does. The counts are therefore
  // constants, and no Release can destroy it.
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetTypeInfoCount)(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Arguments arrive in reverse order: rgvarg[cArgs - 1] is the first one declared and rgvarg[0]
  // the last. At least one argument is needed. If the first is not a string, the recorded text
  // stays empty.
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
    VARIANT& first = dp->rgvarg[dp->cArgs - 1];
    std::u16string text;
    if (first.vt == VT_BSTR) text = Text(first.bstrVal);
    if (first.vt == (VT_BYREF | VT_BSTR)) text = Text(*first.pbstrVal);
    if (id == kGetToolTip) {
      // The incoming string is freed before it is replaced, since the by-reference slot owns it. A
      // tool tip asked for "x" is answered with "about x".
      SysFreeString(*dp->rgvarg[0].pbstrVal);
      *dp->rgvarg[0].pbstrVal = Bstr(u"about " + text);
    }
    calls.push_back({id, text});
    return S_OK;
  }
  // Returns copies in the order the events were fired.
  std::vector<Call> Of(DISPID id) const {
    std::vector<Call> found;
    for (const Call& c : calls)
      if (c.id == id) found.push_back(c);
    return found;
  }
  std::vector<Call> calls;
};

// The module is loaded first, so that the control finds its resources
// (strings, bitmaps, the splitter's dialog) in it.
class Window : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    drive_.Write("top.txt", "t");
    mkdir((drive_ / "a").c_str(), 0755);
    mkdir((drive_ / "a/b").c_str(), 0755);
    drive_.Write("a/one.txt", "1");
    drive_.Write("a/two.txt", "2");
    drive_.Write("a/three.doc", "3");
    // D: maps to the temporary folder, while E: points to a subfolder that is never created, which
    // gives tests a drive without a folder behind it.
    windows_.Write("zelk.ini", "[Drives]\nD=" + drive_.Path() + "\nE=" + drive_.Path() + "/gone\n");
    ZkClearAnswers();
    ZkClearUiLog();
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 640,
                                 480, 0, 0));
    // Created directly as a C++ object, so tests can reach its members as well as its COM
    // interfaces. The initial reference is given up in TearDown.
    control_ = new CFolderScoutCtrl();
    IConnectionPointContainer* points = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)), S_OK);
    ASSERT_EQ(points->FindConnectionPoint(DIID_DFolderScoutEvents, &point_), S_OK);
    points->Release();
    // Connected before any activation, so events fired while the control starts up are recorded
    // too.
    ASSERT_EQ(point_->Advise(&events_, &cookie_), S_OK);
  }
  void TearDown() override {
    // The host has a window only if the test called Activate.
    if (host_.m_hWnd) {
      host_.GetControlSite()->DestroyControl();
      host_.DestroyWindow();
    }
    point_->Unadvise(cookie_);
    point_->Release();
    control_->Release();
    parent_.DestroyWindow();
    // Keeps a virtual clock switched on by one test from reaching the next.
    ZkUseVirtualClock(FALSE);
    ModuleTest::TearDown();
  }
  // Activates the control at 400 x 300 in state 'state' on folder.
  void Activate(SHORT state, const std::u16string& folder) {
    // State and folder are set while the control has no window, so they are in place when
    // activation creates it.
    control_->SetControlState(state);
    control_->SetDirPath(folder);
    ASSERT_TRUE(host_.CreateControl(static_cast<IDispatch*>(control_), nullptr, WS_CHILD | WS_VISIBLE,
                                    RECT{0, 0, 400, 300}, &parent_, 9));
    ASSERT_EQ(host_.GetControlSite()->DoVerb(OLEIVERB_INPLACEACTIVATE), S_OK);
    ASSERT_NE(control_->m_hWnd, HWND(0));
    ZkPumpMessages();
  }
  RECT Placed(CWnd& child) {
    RECT r;
    child.GetWindowRect(&r);
    // Converts from screen to the control's client coordinates; the RECT is passed as its two
    // corner points.
    MapWindowPoints(0, control_->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  CListCtrl& List() { return static_cast<CListCtrl&>(*control_->List().Window()); }
  // Compares the first column exactly and gives -1 if no row matches.
  int IndexOf(const char* name) {
    for (int i = 0; i < List().GetItemCount(); ++i)
      if (List().GetItemText(i, 0) == name) return i;
    return -1;
  }

  TempFolder drive_;
  CWnd parent_;
  CControlWnd host_;
  CFolderScoutCtrl* control_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
  Recorder events_;
};

}  // namespace fstest
