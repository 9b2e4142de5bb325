// What a type library says can only name, document or number what is
// declared: hostile names, documentation and help file names never reach
// the script as code. Enumeration constants are defined once; the
// member-proxy form declares on the caller's class.
#include <gtest/gtest.h>

#include "DeclareFixture.h"

namespace altest {
namespace {

// Feeds names, documentation and help file names that contain script source into declarations,
// then asks the processor whether the smuggled class exists. Where a declaration is expected, a
// proper method is called as well, since a missing class alone would also be seen if nothing had
// been declared. The last two tests cover enumeration constants, which come in through parameter
// types, and the form that adds forwarding methods to an existing class.
class DeclareSafetyTest : public DeclareFixture {};

TEST_F(DeclareSafetyTest, HostileDocumentationAndHelpFilesStayInsideTheirComment) {
  // The texts try to end the surrounding comment directly, across line breaks, or with a last star
  // that would close it if a slash came right after.
  const char* docs[] = {
      "**/ class InjectedA { }; /**",
      "*/ class InjectedA { }; /*",
      "x\r\n**/\r\nclass InjectedA { };\r\n/**",
      "ends with a star *",
  };
  int round = 0;
  for (const char* text : docs) {
    // A new type name for each text, Doc0 to Doc3: declarations are shared per class name, so a
    // repeated name would reuse the first one and never write the new text.
    const std::string name = "Doc" + std::to_string(round++);
    FakeTypeInfo type(name);
    type.docs[MEMBERID_NIL].doc = text;
    type.Func("Run", 1, INVOKE_FUNC, {});
    type.docs[1].doc = text;
    ComObj object("", &Server, P, &type);
    EXPECT_TRUE(IsClass(name.c_str())) << text;
    EXPECT_FALSE(IsClass("InjectedA")) << text;
    EXPECT_EQ(Text("new o = instance " + name + "(); return o->Run();"), "0:") << text;
  }
  FakeTypeInfo help("Helped");
  // The quote comes first so that the text would leave a quoted file name before it ends the
  // comment.
  help.docs[MEMBERID_NIL].helpFile = "a\"**/ class InjectedB { }; /**\"";
  help.Func("Run", 1, INVOKE_FUNC, {});
  help.docs[1].helpFile = "b\"\r\n**/ class InjectedB { }; /**";
  help.docs[1].helpContext = 12;
  ComObj object("", &Server, P, &help);
  EXPECT_TRUE(IsClass("Helped"));
  EXPECT_FALSE(IsClass("InjectedB"));
  EXPECT_EQ(Text("new o = instance Helped(); return o->Run();"), "0:");
}

TEST_F(DeclareSafetyTest, NamesThatAreNoIdentifiersAreNeverWrittenIntoSource) {
  FakeTypeInfo type("Named");
  type.Func("Go(void) = <| |>; class InjectedC { }; new Named::Go2", 1, INVOKE_FUNC, {});
  type.Func("Fine", 2, INVOKE_FUNC, {});
  ComObj object("", &Server, P, &type);
  ASSERT_NE(object.declaration, nullptr);
  EXPECT_EQ(object.declaration->memberCount, 2);  // recorded, so indices stay
  EXPECT_FALSE(IsClass("InjectedC"));
  // Fine keeps index 1, its place behind the unusable name. Dropping that entry would shift it to
  // 0.
  EXPECT_EQ(Text("new o = instance Named(); return o->Fine();"), "1:");

  // A bad type name leaves no class to declare on, so there is no declaration at all, whereas a
  // bad member name only costs that one method.
  FakeTypeInfo bad("Bad { }; class InjectedD");
  ComObj badObject("", &Server, P, &bad);
  EXPECT_EQ(badObject.declaration, nullptr);
  EXPECT_FALSE(IsClass("InjectedD"));
  // The type's own name, Named, was accepted above, so it is the prefix alone that must be refused
  // here.
  ComObj badPrefix("X { }; class InjectedE : ComObj { }; class Y", &Server, P, &type);
  EXPECT_EQ(badPrefix.declaration, nullptr);
  EXPECT_FALSE(IsClass("InjectedE"));
}

TEST_F(DeclareSafetyTest, EnumerationConstantsAreDefinedOncePrefixedAndFirstDefinitionWins) {
  ASSERT_EQ(Run("#define E_Green 7\n"), 0);
  FakeTypeInfo colours("Colours", TKIND_ENUM);
  colours.Constant("Red", 1, 10);
  colours.Constant("Green", 2, 20);
  // Written out unchecked with prefix and value, this would give "#define E_Blue 30" and, on the
  // next line, "#define E_Red 30". The value 10 expected for E_Red below would expose that.
  colours.Constant("Blue 30\r\n#define E_Red", 3, 30);
  FakeTypeInfo first("Painter");
  first.Func("Paint", 1, INVOKE_FUNC, {{first.Ref(&colours), PARAMFLAG_FIN}});
  FakeTypeInfo second("Mixer");
  second.Func("Mix", 1, INVOKE_FUNC, {{second.Pointer(second.Ref(&colours)), PARAMFLAG_FIN | PARAMFLAG_FOUT}});
  ComObj a("E_", &Server, P, &first);
  ComObj b("E_", &Server, P, &second);
  EXPECT_EQ(Eval("return E_Red;"), 10);
  EXPECT_EQ(Eval("return E_Green;"), 7);
  std::string text;
  b.declaration->members[0]->DeclarationText("self", 0, text, 0, "E_", nullptr);
  // Only the signature up to the closing bracket is compared. The pointer to the enumeration shows
  // up as a by-reference int.
  EXPECT_EQ(text.substr(0, text.find(')') + 1), "Mix(refer int)");
  P->ClearOutput();
  // A second type using the enumeration defines nothing again.
  FakeTypeInfo third("Third");
  third.Func("Use", 1, INVOKE_FUNC, {{third.Ref(&colours), PARAMFLAG_FIN}});
  ComObj c("E_", &Server, P, &third);
  EXPECT_EQ(P->Err, "");
  EXPECT_EQ(Eval("return E_Red;"), 10);
}

TEST_F(DeclareSafetyTest, MemberProxyFormDeclaresOnTheCallersClassUnderTheMemberName) {
  ASSERT_EQ(Run("class Ctl { m_ZelkComProxy; };\nnew Ctl::Stop(void) = <| return 0; |>;\n"), 0);
  FakeTypeInfo control("Control");
  control.Func("A", 1, INVOKE_FUNC, {});
  control.Func("B", 2, INVOKE_FUNC, {});
  control.Func("C", 3, INVOKE_FUNC, {});
  // Three members stand before Move, so its index 3 differs from its DISPID 4 and the text below
  // shows which of them is written.
  control.Func("Move", 4, INVOKE_FUNC, {{control.Type(VT_I4), PARAMFLAG_FIN}, {control.Type(VT_I4), PARAMFLAG_FIN}});
  control.Func("Stop", 5, INVOKE_FUNC, {});
  ComObj object("m_ZelkComProxy", "Ctl", &Server, &control, P);
  ASSERT_NE(object.declaration, nullptr);
  EXPECT_STREQ(object.declaration->className, "ZelkComProxy");
  EXPECT_STREQ(object.declaration->callTarget, ".m_ZelkComProxy");
  EXPECT_EQ(object.declaration->proxyForm, 1);
  EXPECT_TRUE(IsClass("ZelkComProxy"));
  ASSERT_EQ(object.declaration->memberCount, 5);
  std::string text;
  object.declaration->members[3]->DeclarationText(object.declaration->callTarget, 3, text, 0, "", nullptr);
  EXPECT_EQ(text, "Move(int, int) = <|param p0,p1; return .m_ZelkComProxy->Invoke(3, p0,p1); |>;");
  // The instance needs a ComObj in its proxy member first, because the forwarding method calls
  // Invoke on that member.
  EXPECT_EQ(Text("new c = instance Ctl(); c.m_ZelkComProxy = instance ComObj(); return c->Move(1, 2);"), "3:1,2") << P->Err;
  // A method the class already has is replaced.
  EXPECT_EQ(Text("new c = instance Ctl(); c.m_ZelkComProxy = instance ComObj(); return c->Stop();"), "4:");
  ComObj again("m_ZelkComProxy", "Ctl", &Server, &control, P);
  EXPECT_EQ(again.declaration, object.declaration);
}

}  // namespace
}  // namespace altest
