// Events of a connectable server reach the script methods "e" + name on
// the object's script instance: without a handler they answer S_OK and
// "EMPTY"; arguments come in declaration order (or by the DISPIDs of named
// arguments), by-reference ones go back to the server, and a sink the
// server still holds outlives its owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComEventSink.h"
#include "DeclareFixture.h"
#include "FakeConnections.h"

namespace altest {
namespace {

// Runs events from a fake server through a real sink into script handlers. The ComObj built in
// Connect declares class Srv and advises its sink on the connection point; Join then ties it to
// the script instance in Obj. Handlers are therefore defined after Connect, when Srv exists, and
// they leave what they received in the global Seen. Fire calls the sink's Invoke directly, so
// results, exceptions and by-reference values can be checked as a server would get them.
class EventSinkTest : public DeclareFixture {
 protected:
  void SetUp() override {
    DeclareFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this test the
    // set-up would carry on.
    if (HasFatalFailure()) return;
    // FakePoint reports this same IID as its outgoing interface, which ties the connection point
    // to this type's events.
    events.attr.guid = kEventsIid;
    events.Func("Click", 1, INVOKE_FUNC, {{events.Type(VT_I2), PARAMFLAG_FIN}});
    events.Func("Moved", 2, INVOKE_FUNC, {{events.Type(VT_I4), PARAMFLAG_FIN}, {events.Type(VT_I4), PARAMFLAG_FIN}});
    events.Func("BeforeClose", 3, INVOKE_FUNC, {{events.Pointer(events.Type(VT_BOOL)), PARAMFLAG_FIN | PARAMFLAG_FOUT}});
    events.Func("Value", 4, INVOKE_PROPERTYPUT, {{events.Type(VT_I4), PARAMFLAG_FIN}});
    colour.attr.tdescAlias.vt = VT_UI4;
    events.Func("Paint", 5, INVOKE_FUNC, {{events.Ref(&colour), PARAMFLAG_FIN}});
    server.Func("Open", 1, INVOKE_FUNC, {});
    library.Add(&server);
    library.Add(&events);
    ASSERT_EQ(Run("global Obj, Seen;"), 0);
  }
  void TearDown() override {
    // The script lets go of its values before the ComObj is deleted. A test that deletes the
    // object itself must set the pointer to null, or it would be deleted twice here.
    Run("Obj = 0; Seen = 0;");
    delete object;
    DeclareFixture::TearDown();
  }
  // A ComObj over the connectable server, joined to a script instance in Obj.
  void Connect() {
    object = new ComObj("", &connectable, P, &server);
    ASSERT_NE(object->declaration, nullptr);
    ASSERT_EQ(object->sinkCount, 1);
    ASSERT_EQ(Run("Obj = instance Srv();"), 0) << P->Err;
    object->Join(P->GetGlobalVar("Obj"), nullptr);
  }

  FakeTypeInfo colour{"OLE_COLOR", TKIND_ALIAS};
  FakeTypeInfo server{"Srv"};
  FakeTypeInfo events{"SrvEvents"};
  FakeTypeLib library;
  // Members are destroyed after TearDown, so the server and the type infos outlive the ComObj
  // built over them.
  ConnectableServer connectable;
  ComObj* object = nullptr;
};

TEST_F(EventSinkTest, ClickWithoutHandlerAnswersOkAndEmpty) {
  Connect();
  EXPECT_TRUE(object->declaration->eventsDeclared);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(connectable.Fire(1, DISPATCH_METHOD, {Int(3)}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(result.bstrVal)), u"EMPTY");
  VariantClear(&result);
}

TEST_F(EventSinkTest, HandlerGetsArgumentsInDeclarationOrderPositionalOrNamed) {
  Connect();
  ASSERT_EQ(Run("Srv::eMoved(int, int) = <|param x, y; Seen = <<x, y>>; |>;"), 0) << P->Err;
  // Fire reverses the list, so the sink gets 20 before 10 and has to turn them round again for x
  // and y.
  EXPECT_EQ(connectable.Fire(2, DISPATCH_METHOD, {Int(10), Int(20)}), S_OK);
  EXPECT_EQ(Show(*P->GetGlobalVar("Seen")), "10:20");
  // Named: rgvarg[0] is DISPID 0 (x), rgvarg[1] DISPID 1 (y).
  EXPECT_EQ(connectable.Fire(2, DISPATCH_METHOD, {Int(1), Int(2)}, nullptr, {0, 1}), S_OK);
  EXPECT_EQ(Show(*P->GetGlobalVar("Seen")), "1:2");
  // Named arguments are not reversed: the 1 belongs to DISPID 1 (y) and the 2 to DISPID 0 (x),
  // which gives "2:1".
  EXPECT_EQ(connectable.Fire(2, DISPATCH_METHOD, {Int(1), Int(2)}, nullptr, {1, 0}), S_OK);
  EXPECT_EQ(Show(*P->GetGlobalVar("Seen")), "2:1");
}

TEST_F(EventSinkTest, PropertyPutNotificationCallsTheEpMethod) {
  Connect();
  ASSERT_EQ(Run("Srv::epValue(int) = <|param v; Seen = v; |>;"), 0) << P->Err;
  // The value comes as a plain positional argument, without the named DISPID_PROPERTYPUT that COM
  // property puts usually carry.
  EXPECT_EQ(connectable.Fire(4, DISPATCH_PROPERTYPUT, {Int(5)}), S_OK);
  EXPECT_EQ(P->GetGlobalVar("Seen")->GetLongNumb(), 5);
}

TEST_F(EventSinkTest, ColourArgumentsArriveAsColorRefsAndAnEmptyOneIsBlack) {
  ASSERT_EQ(Run("class ColorRef { clrf; };"), 0) << P->Err;
  Connect();
  ASSERT_EQ(Run("Srv::ePaint(refer object ColorRef) = <|param c; Seen = c.clrf; |>;"), 0) << P->Err;
  EXPECT_EQ(connectable.Fire(5, DISPATCH_METHOD, {Int(0x01112233)}), S_OK) << P->Err;
  // The top byte 0x01 is dropped and the low three bytes stay.
  EXPECT_EQ(P->GetGlobalVar("Seen")->GetLongNumb(), 0x112233);
  VARIANT empty;
  VariantInit(&empty);
  EXPECT_EQ(connectable.Fire(5, DISPATCH_METHOD, {empty}), S_OK) << P->Err;
  // Seen still held 0x112233 from the first event, so 0 proves that the handler ran again.
  EXPECT_EQ(P->GetGlobalVar("Seen")->GetLongNumb(), 0);
}

TEST_F(EventSinkTest, ByReferenceCancelFlagSetByTheHandlerReachesTheServer) {
  Connect();
  ASSERT_EQ(Run("Srv::eBeforeClose(refer boolean) = <|param cancel; cancel = (1 == 1); |>;"), 0) << P->Err;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BOOL | VT_BYREF;
  arg.pboolVal = &cancel;
  EXPECT_EQ(connectable.Fire(3, DISPATCH_METHOD, {arg}), S_OK) << P->Err;
  // VARIANT_TRUE is -1, so a script truth value copied back as a plain 1 would fail here.
  EXPECT_EQ(cancel, VARIANT_TRUE);
}

TEST_F(EventSinkTest, HandlerErrorAnswersExceptionWithItsCode) {
  Connect();
  ASSERT_EQ(Run("Srv::eClick(int) = <|param n; return 1 / 0; |>;"), 0) << P->Err;
  EXCEPINFO info{};
  EXPECT_EQ(connectable.Fire(1, DISPATCH_METHOD, {Int(1)}, nullptr, {}, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.wCode, 10);  // ERR_DIVIDE_BY_ZERO
  ASSERT_NE(info.bstrDescription, nullptr);
  // The error's name, a blank, then the detail text.
  const std::string name = std::string(P->GetErrorName(10)) + " ";
  const std::u16string description(reinterpret_cast<char16_t*>(info.bstrDescription));
  EXPECT_EQ(description.substr(0, name.size()), std::u16string(name.begin(), name.end()));
  // The caller owns the strings in a filled EXCEPINFO and has to free them.
  SysFreeString(info.bstrDescription);
  P->ClearErrorStatus();
}

TEST_F(EventSinkTest, SinkHeldByTheServerOutlivesItsOwnerAndAnswersNotFound) {
  Connect();
  IDispatch* held = connectable.container.point.sink;
  held->AddRef();  // the server keeps a reference of its own
  // Three references exist here: the owner's, the connection point's and the one just added.
  // Deleting the owner ends the first two, so the last Release below returns 0.
  delete object;
  object = nullptr;
  EXPECT_EQ(connectable.container.point.unadvised, 1);
  EXPECT_EQ(connectable.container.point.sink, nullptr);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(held->Invoke(1, IID_NULL, 0x0409, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  UINT count = 0;
  EXPECT_EQ(held->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(held->Release(), 0u);  // the last reference deletes it
}

TEST_F(EventSinkTest, ServerReleasingTooOftenCannotFreeASinkItsOwnerStillHolds) {
  Connect();
  IDispatch* sink = connectable.container.point.sink;
  EXPECT_EQ(sink->Release(), 1u);  // the server's own reference
  EXPECT_EQ(sink->Release(), 1u);  // one too many: the owner's stays
  // With no sink left, the point's Unadvise returns early when the ComObj is deleted and does not
  // release the sink once more.
  connectable.container.point.sink = nullptr;  // the server forgot it
  VARIANT result;
  VariantInit(&result);
  // Last argument first, so this is Moved with x = 1 and y = 2. The saved pointer is called
  // directly because Fire looks the sink up in the point, which is now empty.
  VARIANT args[2] = {Int(2), Int(1)};
  DISPPARAMS two{args, nullptr, 2, 0};
  EXPECT_EQ(sink->Invoke(2, IID_NULL, 0x0409, DISPATCH_METHOD, &two, &result, nullptr, nullptr), S_OK);
  VariantClear(&result);
}

TEST_F(EventSinkTest, TwoObjectsOfOneClassEachGetASinkAndEventMethodsAreDeclaredOnce) {
  Connect();
  const int members = object->declaration->memberCount;
  // Declared before the ComObj that uses it, so it is destroyed after it and is still there for
  // the unadvise.
  ConnectableServer other;
  ComObj second("", &other, P, &server);
  EXPECT_EQ(second.declaration, object->declaration);
  EXPECT_EQ(second.sinkCount, 1);
  EXPECT_NE(other.container.point.sink, nullptr);
  EXPECT_EQ(object->declaration->memberCount, members);
}

}  // namespace
}  // namespace altest
