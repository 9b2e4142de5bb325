// A control's events reach the script through the sink its ComObj connects
// to the control's connection point, not through the window that hosts it.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <string>

#include "../../../common/FakeOleObjects.h"
#include "DeclareFixture.h"
#include "FakeConnections.h"
#include "TestFiles.h"
#include "ZelkJoin.h"
#include "platform/afxwin.h"
#include "platform/wincomactivate.h"
#include "platform/winreg.h"

namespace {

using fakeole::FakeEmbedded;

// Hosts a fake control in a window through ComObj and fires one event at the sink found on its
// connection point. SetUp describes the widget and its events in a fake type library, and the sink
// is connected by the time the ComObj is constructed. The test then joins the ComObj to a script
// object, defines the handler and calls Invoke on the sink, as a control would; the argument has
// to arrive in the global Seen. Deleting the ComObj must take the sink away again.
const CLSID kEventControl = {0x4f7b2d90, 0x13aa, 0x4c55, {0x92, 0x0d, 0x61, 0x72, 0x83, 0x94, 0xa5, 0x01}};
// The text form of kEventControl; as an array it keeps the closing zero in sizeof.
const char kEventControlText[] = "{4F7B2D90-13AA-4C55-920D-61728394A501}";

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

class ControlEventsTest : public altest::DeclareFixture {
 protected:
  void SetUp() override {
    setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
    DeclareFixture::SetUp();
    // An ASSERT in the base SetUp leaves only that function; without this line the set-up would go
    // on with a fixture half made.
    if (HasFatalFailure()) return;
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "Test.EventControl\\CLSID", &key), ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kEventControlText),
                   sizeof kEventControlText);
    RegCloseKey(key);
    events.attr.guid = altest::kEventsIid;
    // One input argument of type VT_I4; the test fires the event with the member id 1 and an
    // argument of that type.
    events.Func("Click", 1, INVOKE_FUNC, {{events.Type(VT_I4), PARAMFLAG_FIN}});
    library.Add(&widget);
    library.Add(&events);
    control.typeInfo = &widget;
    control.connections = &connections;
    factory.object = &control;
    ASSERT_EQ(CoRegisterClassObject(kEventControl, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    ASSERT_EQ(Run("class TestWindow { };\r\nglobal w = instance TestWindow();\r\nglobal Obj, Seen;"), 0) << P->Err;
    parent = new ScriptWindow;
    ASSERT_TRUE(parent->CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), "w", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                 0, 0));
    parent->Join(P->GetGlobalVar("w"), nullptr);
  }
  void TearDown() override {
    // The script's values are let go while the window, the control and the processor still exist.
    Run("Obj = 0; Seen = 0;");
    delete parent;
    CoRevokeClassObject(cookie);
    control.DropSites();
    DeclareFixture::TearDown();
    unsetenv("ZELK_WINDIR");
  }

  TempFolder windows;
  altest::FakeTypeInfo widget{"EventWidget"};
  altest::FakeTypeInfo events{"EventWidgetEvents"};
  altest::FakeTypeLib library;
  altest::FakeContainer connections;
  FakeEmbedded control;
  Factory factory;
  DWORD cookie = 0;
  ScriptWindow* parent = nullptr;
};

TEST_F(ControlEventsTest, AnEventOfTheHostedControlReachesTheScriptHandler) {
  const RECT rect{0, 0, 120, 40};
  ComObj* made = new ComObj("", "Test.EventControl", 5, &rect, *P->GetGlobalVar("w"), P, 0, nullptr);
  ASSERT_TRUE(made->IsValid());
  ASSERT_EQ(made->sinkCount, 1);
  // One connection, the ComObj's sink: the host window took none.
  ASSERT_NE(connections.point.sink, nullptr);
  ASSERT_EQ(Run("Obj = instance EventWidget();"), 0) << P->Err;
  // Links the native object with Obj, an instance of EventWidget, the class whose eClick has to
  // receive the event.
  made->Join(P->GetGlobalVar("Obj"), nullptr);
  ASSERT_EQ(Run("EventWidget::eClick(int) = <|param x; Seen = x; |>;"), 0) << P->Err;

  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  arg.lVal = 7;
  DISPPARAMS params{&arg, nullptr, 1, 0};
  EXPECT_EQ(connections.point.sink->Invoke(1, IID_NULL, 0x0409, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(P->GetGlobalVar("Seen")->GetLongNumb(), 7);

  // Unjoined first, so that the ComObj is the test's alone to delete; its end must also disconnect
  // the sink, which the next check shows.
  made->BreakJoint();
  delete made;
  EXPECT_EQ(connections.point.sink, nullptr);
  EXPECT_EQ(control.refs, 1u);
}

}  // namespace
