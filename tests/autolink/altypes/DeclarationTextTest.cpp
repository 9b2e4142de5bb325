// The method texts of members, exactly, and the types that parameters are
// declared with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComDeclareText.h"
#include "DeclareFixture.h"
#include "platform/wincompicture.h"

namespace altest {
namespace {

// Compares the script text generated for COM members and classes, character by character, with the
// text expected. The first tests set up ComMember objects by hand and need no processor. Others
// use a FakeTypeInfo to supply documentation, help files or referenced types. The
// ParameterTypeTest cases run on the declaration fixture, because there ComObj and ComDeclare work
// out parameter types and property descriptions from the fake type info.
struct TextCase {
  const char* name;
  uint16_t invokeKind;
  std::vector<uint16_t> types;
  int optional;
  const char* eventName;
  const char* callTarget;
  const char* text;
};

TEST(DeclarationText, MethodsPropertiesOptionalRestAndEvents) {
  // The member's name gets g for a property read, p for a write and e for an event, whose body is
  // just EMPTY. Optional parameters at the end are gathered into one rest parameter: Five has five
  // parameters with two optional, so p0 to p2 keep their names and the others travel as [@p].
  const TextCase cases[] = {
      {"Save", DISPATCH_METHOD, {VT_BSTR, VT_VARIANT}, 0, nullptr, "self",
       "Save(object BaseString, any) = <|param p0,p1; return self->Invoke(5, p0,p1); |>;"},
      {"Visible", DISPATCH_PROPERTYGET, {}, 0, nullptr, "self", "gVisible(void) = <| return self->Invoke(5); |>;"},
      {"Print", DISPATCH_METHOD, {VT_I4, VT_VARIANT}, 1, nullptr, "self",
       "Print(int, refer ...) = <|param p0; parest p;  return self->Invoke(5, p0, [@p]); |>;"},
      {"Click", DISPATCH_METHOD, {VT_I2}, 0, "Events", "self", "eClick(int) = EMPTY;"},
      {"Value", DISPATCH_PROPERTYPUT, {VT_R8}, 0, nullptr, "self",
       "pValue(number) = <|param p0; return self->Invoke(5, p0); |>;"},
      {"Five", DISPATCH_METHOD, {VT_I4, VT_BOOL, VT_UI1, VT_VARIANT, VT_VARIANT}, 2, nullptr, "self",
       "Five(int, boolean, char, refer ...) = <|param p0,p1,p2; parest p;  return self->Invoke(5, p0,p1,p2, [@p]); "
       "|>;"},
      {"Move", DISPATCH_METHOD, {VT_I4, VT_I4}, 0, nullptr, ".m_ZelkComProxy",
       "Move(int, int) = <|param p0,p1; return .m_ZelkComProxy->Invoke(5, p0,p1); |>;"},
      {"Kinds", DISPATCH_METHOD, {VT_EMPTY, VT_DISPATCH, VT_DISPATCH | VT_BYREF, VT_I4 | VT_BYREF, VT_SAFEARRAY, VT_DATE},
       0, nullptr, "self",
       "Kinds(empty, refer object ComObj, refer object ComObj, refer int, object Vector, any) = <|param "
       "p0,p1,p2,p3,p4,p5; return self->Invoke(5, p0,p1,p2,p3,p4,p5); |>;"},
  };
  for (const TextCase& c : cases) {
    // The member's id is 1 while 5 is passed to DeclarationText, so the 5 in the expected Invoke
    // calls comes from that argument and not from the id.
    ComMember member(1, c.name, static_cast<int>(c.types.size()));
    member.invokeKind = c.invokeKind;
    for (size_t i = 0; i < c.types.size(); ++i) member.params[i].varType = c.types[i];
    std::string text;
    member.DeclarationText(c.callTarget, 5, text, c.optional, "X_", c.eventName);
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST(DeclarationText, OnlyParameterThatIsTheResultGivesVoid) {
  ComMember member(1, "Count", 1);
  member.params[0].varType = VT_I4 | VT_BYREF;
  // Out and retval together mark the parameter as the method's result, so it appears neither in
  // the parameter list nor in the call.
  member.params[0].paramFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
  std::string text;
  member.DeclarationText("self", 0, text, 0, "", nullptr);
  EXPECT_EQ(text, "Count(void) = <| return self->Invoke(0); |>;");
}

TEST(DeclarationText, WholeMemberTextsAsRunForTheQuotedExamples) {
  FakeTypeInfo doc("X_Doc");
  doc.Func("Save", 5, INVOKE_FUNC, {});
  // DeclarationText starts at the member's own name, so the new and the class name are put in
  // front of it here. Member 5 has no documentation, which leaves just the Silent line in the
  // head.
  const std::string head = ComMemberHead(&doc, 5) + "new X_Doc::";
  struct {
    const char* name;
    uint16_t invokeKind;
    std::vector<uint16_t> types;
    int optional;
    const char* text;
  } cases[] = {
      {"Save", DISPATCH_METHOD, {VT_BSTR, VT_VARIANT}, 0,
       "new f = instance Silent();new X_Doc::Save(object BaseString, any) = <|param p0,p1; return self->Invoke(5, "
       "p0,p1); |>;"},
      {"Visible", DISPATCH_PROPERTYGET, {}, 0,
       "new f = instance Silent();new X_Doc::gVisible(void) = <| return self->Invoke(5); |>;"},
      {"Print", DISPATCH_METHOD, {VT_I4, VT_VARIANT}, 1,
       "new f = instance Silent();new X_Doc::Print(int, refer ...) = <|param p0; parest p;  return "
       "self->Invoke(5, p0, [@p]); |>;"},
  };
  for (const auto& c : cases) {
    ComMember member(5, c.name, static_cast<int>(c.types.size()));
    member.invokeKind = c.invokeKind;
    for (size_t i = 0; i < c.types.size(); ++i) member.params[i].varType = c.types[i];
    std::string text = head;
    // The text is appended to what the string already holds, so head and declaration come out as
    // one piece to run.
    member.DeclarationText("self", 5, text, c.optional, "X_", nullptr);
    EXPECT_EQ(text, c.text);
  }
}

TEST(DeclarationText, ClassTextAndMemberHeadCarryDocumentationOrHelp) {
  FakeTypeInfo plain("Plain");
  EXPECT_EQ(ComClassText(&plain, "Plain"),
            "/**#module root.mscom **/ class  Plain : ComObj { };\r\nnew Plain::Plain(void) = ComObj::ComObj(void);");
  FakeTypeInfo documented("Doc");
  documented.docs[MEMBERID_NIL].doc = "A document";
  // With both a description and a help file the description is used, and no Help line appears.
  documented.docs[MEMBERID_NIL].helpFile = "doc.hlp";
  EXPECT_EQ(ComClassText(&documented, "Doc"),
            "/**#module root.mscom \r\nA document\r\n**/ class  Doc : ComObj { };\r\nnew Doc::Doc(void) = "
            "ComObj::ComObj(void);");
  FakeTypeInfo helped("Help");
  helped.docs[MEMBERID_NIL].helpFile = "app.hlp";
  // Without a description the help file and the context number are written as the two tags.
  helped.docs[MEMBERID_NIL].helpContext = 42;
  EXPECT_EQ(ComClassText(&helped, "Help"),
            "/**#module root.mscom \r\n#Help=\"app.hlp\"\r\n#HelpId=42\r\n**/ class  Help : ComObj { };\r\nnew "
            "Help::Help(void) = ComObj::ComObj(void);");

  helped.Func("Go", 3, INVOKE_FUNC, {});
  EXPECT_EQ(ComMemberHead(&helped, 3), "new f = instance Silent();");
  helped.docs[3].helpFile = "go.hlp";
  helped.docs[3].helpContext = 7;
  EXPECT_EQ(ComMemberHead(&helped, 3), "new f = instance Silent(); /**\r\n#Help=\"go.hlp\"\r\n#HelpId=7\r\n**/\r\n");
  // The same order of choice holds for members: once there is a description, the Help and HelpId
  // lines are gone.
  helped.docs[3].doc = "Goes";
  EXPECT_EQ(ComMemberHead(&helped, 3), "new f = instance Silent(); /**\r\nGoes\r\n**/\r\n");
  EXPECT_EQ(ComMemberHead(&helped, 99), "new f = instance Silent();");  // no such member
}

// A slash and a star that would open or close a comment are parted by a space, and a text ending
// in either gets a space behind it, so that it cannot pair with whatever follows. CR and LF each
// become one space, which gives two between line and next. The quoted form also drops quotes and
// backslashes, which could end or alter a string literal.
TEST(DeclarationText, ForeignTextsAreFlattenedForTheirPlace) {
  const struct {
    const char* text;
    const char* comment;
    const char* quoted;
  } cases[] = {
      {"a**/b", "a** /b", "a** /b"},
      {"/**x*/", "/ **x* / ", "/ **x* / "},
      {"line\r\nnext", "line  next", "line  next"},
      {"say \"hi\\\"", "say \"hi\\\"", "say hi"},
      {"ends *", "ends * ", "ends * "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComCommentText(c.text), c.comment) << c.text;
    EXPECT_EQ(ComQuotedText(c.text), c.quoted) << c.text;
  }
}

class ParameterTypeTest : public DeclareFixture {};

// Font and Picture are recognised by their interface GUIDs and map to fixed classes, while Page
// has no such GUID and gets the prefix Q_ before its own name. OLE_COLOR becomes ColorRef although
// it is an alias of a plain integer; the alias Count simply takes on its target type and shows as
// int.
TEST_F(ParameterTypeTest, ReferencedTypesBecomeScriptClassesOrPlainValues) {
  FakeTypeInfo colour("OLE_COLOR", TKIND_ALIAS);
  colour.attr.tdescAlias.vt = VT_UI4;
  FakeTypeInfo font("Font", TKIND_DISPATCH);
  font.attr.guid = IID_IFontDisp;
  FakeTypeInfo picture("Picture", TKIND_DISPATCH);
  picture.attr.guid = IID_IPictureDisp;
  FakeTypeInfo page("Page", TKIND_DISPATCH);
  FakeTypeInfo pageClass("PageClass", TKIND_COCLASS);
  // A coclass is declared as the interface it implements, so PageClass appears as Q_Page and not
  // under its own name.
  pageClass.Implements(&page);
  FakeTypeInfo size("Size", TKIND_ENUM);
  // An enumeration becomes a plain int, or refer int when it is passed through a pointer.
  size.Constant("Small", 1, 0);
  FakeTypeInfo count("Count", TKIND_ALIAS);
  count.attr.tdescAlias.vt = VT_I2;

  FakeTypeInfo doc("Doc");
  doc.Func("Use", 1, INVOKE_FUNC,
           {{doc.Ref(&colour), PARAMFLAG_FIN}, {doc.Ref(&font), PARAMFLAG_FIN}, {doc.Pointer(doc.Ref(&picture)), PARAMFLAG_FIN},
            {doc.Pointer(doc.Ref(&page)), PARAMFLAG_FIN}, {doc.Pointer(doc.Ref(&pageClass)), PARAMFLAG_FIN},
            {doc.Ref(&size), PARAMFLAG_FIN}, {doc.Pointer(doc.Ref(&size)), PARAMFLAG_FIN | PARAMFLAG_FOUT},
            {doc.Ref(&count), PARAMFLAG_FIN}});
  ComObj object("Q_", &Server, P, &doc);
  ASSERT_EQ(object.declaration->memberCount, 1);
  std::string text;
  object.declaration->members[0]->DeclarationText("self", 0, text, 0, "Q_", nullptr);
  // Keeps the text up to the first closing bracket, so the name and the parameter list are
  // compared and the body is not.
  EXPECT_EQ(text.substr(0, text.find(')') + 1),
            "Use(refer object ColorRef, refer object MFont, refer object MPicture, refer object Q_Page, refer object "
            "Q_Page, int, refer int, int)");
  Variable word;
  // Gives the bare class name, without the refer object that the declaration puts before it.
  object.declaration->members[0]->ParamTypeName(0, word);
  EXPECT_STREQ(word.GetData(), "ColorRef");
}

TEST_F(ParameterTypeTest, PropertyDescriptionsNameTheTypeOrListTheValues) {
  FakeTypeInfo tristate("OLE_TRISTATE", TKIND_ALIAS);
  // The alias has no constants of its own, yet the expected description lists three fixed values
  // for it.
  tristate.attr.tdescAlias.vt = VT_I4;
  FakeTypeInfo align("Align", TKIND_ENUM);
  align.Constant("Left", 1, 0);
  align.Constant("Right", 2, 1);
  // The description of a constant takes the place of its name: Right, with value 1, is shown as
  // Right aligned:1, while Left has none and keeps its name.
  align.docs[2].doc = "Right aligned";
  FakeTypeInfo ctl("Ctl");
  ctl.Func("Width", 1, INVOKE_PROPERTYPUT, {{ctl.Type(VT_I4), PARAMFLAG_FIN}});
  ctl.Func("Caption", 2, INVOKE_PROPERTYPUT, {{ctl.Type(VT_BSTR), PARAMFLAG_FIN}});
  ctl.Func("State", 3, INVOKE_PROPERTYPUT, {{ctl.Ref(&tristate), PARAMFLAG_FIN}});
  ctl.Func("Alignment", 4, INVOKE_PROPERTYPUT, {{ctl.Ref(&align), PARAMFLAG_FIN}});
  ctl.Func("Picture", 5, INVOKE_PROPERTYPUT, {{ctl.Type(VT_UNKNOWN), PARAMFLAG_FIN}});
  ctl.Func("Refresh", 6, INVOKE_FUNC, {});
  ctl.Property("Enabled", 7, ctl.Type(VT_BOOL), false);
  ComDeclare declaration("Ctl", &ctl, P, "", 1);
  // The last two are empty because a VT_UNKNOWN property and an ordinary method get no
  // description.
  const char* expected[] = {"Width:int", "Caption:BaseString", "State:Unchecked:0,Checked:1,Gray:2",
                            "Alignment:Left:0,Right aligned:1", "", ""};
  for (UINT i = 0; i < 6; ++i) {
    FUNCDESC* func = nullptr;
    ASSERT_EQ(ctl.GetFuncDesc(i, &func), S_OK);
    Variable description;
    // Given a place for a description, CreateFunction fills it and answers nonzero. Element 0 is
    // the property's name; element 1 is either a type name or a vector of pairs.
    const int answer = declaration.CreateFunction(&ctl, func, P, "", nullptr, &description, 0);
    std::string shown;
    if (answer) {
      shown = Show(description.GetArray()[0]) + ":";
      const Variable& values = description.GetArray()[1];
      if (values.GetType() & ZV_VECTOR) {
        for (int32_t k = 0; k < values.GetDim(); ++k)
          shown += (k ? "," : "") + Show(values.GetArray()[k].GetArray()[0]) + ":" +
                   Show(values.GetArray()[k].GetArray()[1]);
      } else {
        shown += Show(values);
      }
    }
    EXPECT_EQ(shown, expected[i]) << i;
    // Emptied before the next round and also when nothing was described.
    description.Clear();
  }
  VARDESC* var = nullptr;
  ASSERT_EQ(ctl.GetVarDesc(0, &var), S_OK);
  Variable description;
  // Properties given as variables go through an overload of their own, which takes a VARDESC and
  // names the type in the same element.
  EXPECT_EQ(declaration.CreateFunction(&ctl, var, P, "", 1, &description), 1);
  EXPECT_EQ(Show(description.GetArray()[1]), "boolean");
  description.Clear();
  EXPECT_EQ(declaration.memberCount, 0);  // descriptions record no members
}

}  // namespace
}  // namespace altest
