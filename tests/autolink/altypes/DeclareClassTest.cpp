// Script classes declared from type information: the class and its methods
// as the script sees them, the prefix, the declaration shared per class
// name, and the members that are never declared.
#include <gtest/gtest.h>

#include "DeclareFixture.h"

namespace altest {
namespace {

// Builds ComObjs over hand-filled FakeTypeInfos and checks them from two sides: the declaration
// the constructor leaves in the object, and scripts that use the declared class. The fixture's
// ComObj::Invoke hands back its own arguments, so an answer such as "0:2,3" shows the index and
// values a declared method passed on. That index is the member's position in the declaration, so a
// shifted position would reach another member.
class DeclareClassTest : public DeclareFixture {};

TEST_F(DeclareClassTest, PrefixAndTypeNameMakeTheClassWhoseMethodsCallInvokeWithTheirIndex) {
  FakeTypeInfo app("Application");
  app.Func("Save", 7, INVOKE_FUNC, {{app.Type(VT_I2), PARAMFLAG_FIN}, {app.Type(VT_I4), PARAMFLAG_FIN}});
  app.Func("Visible", 8, INVOKE_PROPERTYGET, {});
  ComObj object("X_", &Server, P, &app);
  ASSERT_NE(object.declaration, nullptr);
  EXPECT_STREQ(object.declaration->className, "X_Application");
  EXPECT_TRUE(IsClass("X_Application"));
  ASSERT_EQ(object.declaration->memberCount, 2);
  EXPECT_EQ(object.declaration->members[0]->memberId, 7);
  // Save is recorded first, so its method passes position 0, not its DISPID 7.
  EXPECT_EQ(Text("new o = instance X_Application(); return o->Save(2, 3);"), "0:2,3");
  EXPECT_EQ(Text("new o = instance X_Application(); return o->gVisible();"), "1:");
}

TEST_F(DeclareClassTest, OneDeclarationPerClassNameAndOnePerPrefix) {
  FakeTypeInfo doc("Doc");
  doc.Func("Close", 1, INVOKE_FUNC, {});
  ComObj first("A_", &Server, P, &doc);
  ComObj second("A_", &Server, P, &doc);
  ComObj other("B_", &Server, P, &doc);
  EXPECT_EQ(first.declaration, second.declaration);
  EXPECT_NE(first.declaration, other.declaration);
  // Still 1 after the second object: the shared declaration is reused as it stands and Close is
  // not recorded again.
  EXPECT_EQ(first.declaration->memberCount, 1);
  EXPECT_STREQ(other.declaration->className, "B_Doc");
  EXPECT_EQ(ComObj::GlobalList->list->GetDim(), 2);
}

TEST_F(DeclareClassTest, DualInterfaceSlotsAreSkippedWhereverQueryInterfaceStands) {
  FakeTypeInfo dual("Dual");
  const char* slots[] = {"QueryInterface", "AddRef", "Release", "GetTypeInfoCount", "GetTypeInfo",
                         "GetIDsOfNames", "Invoke"};
  // The second round repeats the seven slot names in the middle of the list, so skipping only the
  // leading functions would not be enough. Second is the sixteenth function of the type but gets
  // index 1, because skipped slots take up no index.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 7; ++i) dual.Func(slots[i], 100 * round + i, INVOKE_FUNC, {});
    dual.Func(round ? "Second" : "First", 100 * round + 50, INVOKE_FUNC, {});
  }
  ComObj object("", &Server, P, &dual);
  ASSERT_EQ(object.declaration->memberCount, 2);
  EXPECT_STREQ(object.declaration->members[0]->name, "First");
  EXPECT_STREQ(object.declaration->members[1]->name, "Second");
  EXPECT_EQ(Text("new o = instance Dual(); return o->Second();"), "1:");
}

TEST_F(DeclareClassTest, ReadOnlyPropertyGetsAGetterAndAWritableOneBoth) {
  FakeTypeInfo box("Box");
  box.Property("Count", 1, box.Type(VT_I4), true);
  box.Property("Title", 2, box.Type(VT_R8), false);
  ComObj object("", &Server, P, &box);
  // One getter for Count plus a getter and a putter for Title, in that order, make 3.
  ASSERT_EQ(object.declaration->memberCount, 3);
  EXPECT_EQ(object.declaration->members[0]->invokeKind, DISPATCH_PROPERTYGET);
  EXPECT_EQ(object.declaration->members[2]->invokeKind, DISPATCH_PROPERTYPUT);
  EXPECT_EQ(Text("new o = instance Box(); return o->gCount();"), "0:");
  EXPECT_EQ(Text("new o = instance Box(); return o->gTitle();"), "1:");
  EXPECT_EQ(Text("new o = instance Box(); return o->pTitle(4);"), "2:4");
  // No pCount was declared, so the call fails. Only the start of the answer is compared, which
  // leaves the error number open.
  EXPECT_EQ(Text("new o = instance Box(); return o->pCount(1);").rfind("error ", 0), 0u);
}

TEST_F(DeclareClassTest, KeywordMemberIsDeclaredWithUnderscoreAndTheScriptSeesNoError) {
  FakeTypeInfo t("Kw");
  t.Func("return", 1, INVOKE_FUNC, {});
  t.Func("Next", 2, INVOKE_FUNC, {});
  ComObj object("", &Server, P, &t);
  // This has to come before the first Text call, because Text clears the error status when it
  // ends.
  EXPECT_EQ(P->GetErrorStatus(), 0);
  ASSERT_EQ(object.declaration->memberCount, 2);
  EXPECT_EQ(Text("new o = instance Kw(); return o->_return();"), "0:");
  EXPECT_EQ(Text("new o = instance Kw(); return o->Next();"), "1:");
  // A put and a put-by-reference of one property share their method text:
  // the second is declared under "_".
  FakeTypeInfo twice("Twice");
  twice.Func("Value", 3, INVOKE_PROPERTYPUT, {{twice.Type(VT_I4), PARAMFLAG_FIN}});
  twice.Func("Value", 3, INVOKE_PROPERTYPUTREF, {{twice.Type(VT_I4), PARAMFLAG_FIN}});
  ComObj other("", &Server, P, &twice);
  EXPECT_EQ(Text("new o = instance Twice(); return o->pValue(5);"), "0:5");
  // The underscore goes before the whole method name, prefix included: _pValue, not p_Value.
  EXPECT_EQ(Text("new o = instance Twice(); return o->_pValue(6);"), "1:6");
}

}  // namespace
}  // namespace altest
