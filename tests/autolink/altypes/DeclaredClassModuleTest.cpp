// The declared texts with the extension's own ComObj class loaded: a
// declared class derives from it, its methods reach the server through
// ComObj::Invoke with the member's DISPID and invoke kind, and an event
// without a handler answers "EMPTY".
#include <gtest/gtest.h>

#include <vector>

#include "../core/AutolinkSupport.h"
#include "ComModule.h"
#include "ComObj.h"
#include "FakeConnections.h"
#include "FakeTypes.h"

namespace altest {
namespace {

// Records each call: its DISPID, flags and arguments (as integers, in
// declaration order).
class RecordingDispatch : public BareDispatch {
 public:
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    member = id;
    wFlags = flags;
    args.clear();
    for (UINT i = params->cArgs; i-- > 0;) args.push_back(params->rgvarg[i].vt == VT_I4 ? params->rgvarg[i].lVal : -1);
    if (result) {
      result->vt = VT_I4;
      result->lVal = 99;
    }
    return S_OK;
  }
  DISPID member = 0;
  WORD wFlags = 0;
  std::vector<LONG> args;
};

class DeclaredClassModuleTest : public comtest::AutolinkFixture {
 protected:
  void TearDown() override {
    FreeComObjGlobalList();
    AutolinkFixture::TearDown();
  }
};

TEST_F(DeclaredClassModuleTest, MethodsOfTheDeclaredClassCallTheServerWithTheirDispid) {
  FakeTypeInfo app("Application");
  app.Func("Add", 7, INVOKE_FUNC, {{app.Type(VT_I4), PARAMFLAG_FIN}, {app.Type(VT_I4), PARAMFLAG_FIN}});
  app.Func("Count", 8, INVOKE_PROPERTYGET, {});
  RecordingDispatch server;
  app.AddRef();
  ComObj* object = new ComObj("X_", &server, P, &app);
  ASSERT_NE(object->declaration, nullptr);
  ASSERT_TRUE(P->IsClass("X_Application"));
  ASSERT_EQ(Run("global o;"), 0);
  Variable* holder = P->GetGlobalVar("o");
  // The script constructor refuses a direct creation; the test makes the
  // instance as the creation handlers do and joins the object itself.
  P->MakeInstance(*holder, "X_Application", nullptr, 0);
  P->ClearErrorStatus();
  ASSERT_NE(holder->GetZObject(), nullptr);
  object->Join(holder, nullptr);
  EXPECT_EQ(Eval("return o->Add(2, 3);"), 99) << P->Err;
  EXPECT_EQ(server.member, 7);
  EXPECT_EQ(server.wFlags & DISPATCH_METHOD, DISPATCH_METHOD);
  EXPECT_EQ(server.args, (std::vector<LONG>{2, 3}));
  EXPECT_EQ(Eval("return o->gCount();"), 99);
  EXPECT_EQ(server.member, 8);
  EXPECT_EQ(server.wFlags, DISPATCH_PROPERTYGET);
  Run("o = 0;");
  P->ClearErrorStatus();
}

TEST_F(DeclaredClassModuleTest, HandlerThatDropsItsObjectEndsTheEventCleanly) {
  FakeTypeInfo events("SrvEvents");
  events.attr.guid = kEventsIid;
  events.Func("Click", 1, INVOKE_FUNC, {{events.Type(VT_I2), PARAMFLAG_FIN}});
  FakeTypeInfo server("Srv");
  server.Func("Open", 2, INVOKE_FUNC, {});
  FakeTypeLib library;
  library.Add(&server);
  library.Add(&events);
  ConnectableServer connectable;
  server.AddRef();
  ComObj* object = new ComObj("", &connectable, P, &server);
  ASSERT_EQ(object->sinkCount, 1);
  ASSERT_EQ(Run("global o;"), 0);
  Variable* holder = P->GetGlobalVar("o");
  P->MakeInstance(*holder, "Srv", nullptr, 0);
  P->ClearErrorStatus();
  object->Join(holder, nullptr);
  ASSERT_EQ(Run("Srv::eClick(int) = <|param n; o = 0; |>;"), 0) << P->Err;
  // The script's last reference goes inside the handler: the object and
  // its sinks are freed while the sink still dispatches.
  EXPECT_EQ(connectable.Fire(1, DISPATCH_METHOD, {Int(1)}), S_OK) << P->Err;
  EXPECT_EQ(connectable.container.point.unadvised, 1);
  EXPECT_EQ(connectable.container.point.sink, nullptr);
  EXPECT_EQ(connectable.refCount, 1);
}

}  // namespace
}  // namespace altest
