// OglColor and OglMaterial as scripts make and change them: components
// read exactly from the native partners.
#include "GlRecorder.h"
#include "OglMaterial.h"
#include "Render3dSupport.h"

using namespace gltest;

namespace {

// Runs short scripts that make colours and materials, then looks up the native object behind a
// script global and compares its fields. Comparisons are exact, with no tolerance, so expected
// values are built with the same float arithmetic as the results, such as 0.9f * 0.7f. ExpectColor
// starts from a global's name, while ExpectPart takes a record already fetched, because one
// material holds four colours for each of two faces. The last test uses no script: it applies a
// record under the GL recorder and compares the calls.
class ColorMaterialTest : public SceneFixture {
 protected:
  // The null check leaves this helper but not the test that called it, so a test goes on after a
  // missing partner. The name is added to each message because one test checks several colours.
  void ExpectColor(const char* name, float r, float g, float b, float a) {
    GlColor* c = NativeOf<GlColor>(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->r, r) << name;
    EXPECT_EQ(c->g, g) << name;
    EXPECT_EQ(c->b, b) << name;
    EXPECT_EQ(c->a, a) << name;
  }
  void ExpectPart(const MaterialRecord& m, bool front, MaterialPart part, float r, float g, float b, float a) {
    const MaterialColor* c = m.ColorOf(front, part);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->r, r) << front << int(part);
    EXPECT_EQ(c->g, g) << front << int(part);
    EXPECT_EQ(c->b, b) << front << int(part);
    EXPECT_EQ(c->a, a) << front << int(part);
  }
};

TEST_F(ColorMaterialTest, ColorsFromEachConstructor) {
  ASSERT_EQ(Run("global white = instance OglColor();"
                "global red = instance OglColor(instance ColorRef(255));"
                "global blue = instance OglColor(instance ColorRef(0xFF0000));"
                "global mixed = instance OglColor(instance ColorRef(0x7F102030));"
                "global four = instance OglColor(0.2, 0.4, 0.6, 0.5);"
                "global copied = four;"),
            0)
      << P->Err;
  ExpectColor("white", 1, 1, 1, 1);
  // A ColorRef keeps red in its lowest byte and blue in its third, so 255 is pure red and 0xFF0000
  // pure blue. Alpha is not taken from it and becomes 1.
  ExpectColor("red", 1, 0, 0, 1);
  ExpectColor("blue", 0, 0, 1, 1);
  ExpectColor("mixed", 0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 1);  // the top byte is ignored
  ExpectColor("four", 0.2f, 0.4f, 0.6f, 0.5f);
  ExpectColor("copied", 0.2f, 0.4f, 0.6f, 0.5f);
  // Assignment gives the copy a native partner of its own; equal components alone would not show
  // that the two globals don't share one.
  EXPECT_NE(NativeOf<GlColor>("copied"), NativeOf<GlColor>("four"));
}

TEST_F(ColorMaterialTest, ScalingIsUnclampedAndKeepsAlpha) {
  ASSERT_EQ(Run("global c = instance OglColor(0.2, 0.4, 0.6, 0.5); global d = c * 2;"
                "global e = instance OglColor(0.2, 0.4, 0.6, 0.5); e *= 3;"),
            0)
      << P->Err;
  // The binary operator leaves its operand as it was, while *= below changes the object itself.
  ExpectColor("c", 0.2f, 0.4f, 0.6f, 0.5f);
  ExpectColor("d", 0.2f * 2, 0.4f * 2, 0.6f * 2, 0.5f);
  // The blue part becomes about 1.8 and is kept above 1, while alpha stays 0.5.
  ExpectColor("e", 0.2f * 3, 0.4f * 3, 0.6f * 3, 0.5f);
}

TEST_F(ColorMaterialTest, SettersAndGetters) {
  ASSERT_EQ(Run("global c = instance OglColor(); c->SetColor(0.1, 0.2, 0.3, 0.4);"), 0) << P->Err;
  ExpectColor("c", 0.1f, 0.2f, 0.3f, 0.4f);
  ASSERT_EQ(Run("c->SetColor(instance ColorRef(0x00FF00));"), 0) << P->Err;
  // Setting from a ColorRef also resets alpha: it was 0.4 after the first SetColor and is 1 now.
  ExpectColor("c", 0, 1, 0, 1);
  ASSERT_EQ(Run("c->SetColor(0.25, 0.5, 0.75, 0.125);"
                "global p0 = c->GetRed(); global p1 = c->GetGreen(); global p2 = c->GetBlue();"
                "global p3 = c->GetAlpha();"),
            0)
      << P->Err;
  // These fractions have exact binary forms, so passing from script number to float and back
  // changes nothing.
  const float expected[4] = {0.25f, 0.5f, 0.75f, 0.125f};
  for (int i = 0; i < 4; ++i) {
    Variable& part = Global(("p" + std::to_string(i)).c_str());
    EXPECT_EQ(part.GetType(), ZV_FLOAT);
    EXPECT_EQ(part.GetFloatNumb(), expected[i]);
  }
}

TEST_F(ColorMaterialTest, ColorWithoutNativeReports43) {
  ASSERT_EQ(Run("global c = instance OglColor();"), 0) << P->Err;
  GlColor* c = NativeOf<GlColor>("c");
  ASSERT_NE(c, nullptr);
  // Takes the native partner away from a live script object: the joint is broken and the
  // association id set to 0 before the delete, so the object is not left pointing at freed memory.
  // Later script lines still use c.
  c->BreakJoint();
  Global("c").GetZObject()->SetAssID(0);
  delete c;
  EXPECT_EQ(RunError("c->GetRed();"), ERR_ABSENT_ASSOCIATED_OBJECT);
  EXPECT_NE(ErrorText.find("Error #43: 'OglColor'"), std::string::npos) << ErrorText;
  // A copy and a material made from it stay without native partners.
  EXPECT_EQ(RunError("global d = 0; d = c;"), ERR_ABSENT_ASSOCIATED_OBJECT);
  EXPECT_NE(ErrorText.find("Error #43: 'OglColor'"), std::string::npos) << ErrorText;
  EXPECT_EQ(RunError("global m = 0; m = instance OglMaterial(c, c, c, c);"), ERR_ABSENT_ASSOCIATED_OBJECT);
  EXPECT_NE(ErrorText.find("Error #43: 'OglColor'"), std::string::npos) << ErrorText;
  // After the error d or m may still hold the number 0 it was given first, so the partner is
  // looked up just for a global that did become an object.
  for (const char* name : {"d", "m"})
    if (Global(name).GetType() == ZV_OBJECT) EXPECT_EQ(ZkPartnerOfObject(Global(name).GetZObject()), nullptr) << name;
}

TEST_F(ColorMaterialTest, DefaultMaterialIsGreyWithItsShininess) {
  ASSERT_EQ(Run("global m = instance OglMaterial();"
                "global front = m->GetShininess(TRUE); global back = m->GetShininess(FALSE);"),
            0)
      << P->Err;
  MaterialRecord* m = NativeOf<MaterialRecord>("m");
  ASSERT_NE(m, nullptr);
  for (bool front : {true, false}) {
    // The default is built from a grey of 0.7: ambient takes 0.4 of it (0.28) and diffuse 0.9
    // (0.63), while specular is full white and emission black.
    ExpectPart(*m, front, MaterialPart::Ambient, 0.4f * 0.7f, 0.4f * 0.7f, 0.4f * 0.7f, 1);
    ExpectPart(*m, front, MaterialPart::Diffuse, 0.9f * 0.7f, 0.9f * 0.7f, 0.9f * 0.7f, 1);
    ExpectPart(*m, front, MaterialPart::Specular, 1, 1, 1, 1);
    ExpectPart(*m, front, MaterialPart::Emission, 0, 0, 0, 1);
  }
  // Pins the float product to the literal 0.28f, so the two spellings can stand for each other in
  // expected values.
  EXPECT_EQ(0.4f * 0.7f, 0.28f);
  EXPECT_EQ(Global("front").GetFloatNumb(), 60.0f);
  EXPECT_EQ(Global("back").GetFloatNumb(), 120.0f);
}

TEST_F(ColorMaterialTest, SetColorMakesSpecularTheColourItself) {
  ASSERT_EQ(Run("global m = instance OglMaterial(); m->SetColor(1, 0, 0, 1);"), 0) << P->Err;
  MaterialRecord* m = NativeOf<MaterialRecord>("m");
  ASSERT_NE(m, nullptr);
  for (bool front : {true, false}) {
    ExpectPart(*m, front, MaterialPart::Ambient, 0.4f, 0, 0, 1);
    ExpectPart(*m, front, MaterialPart::Diffuse, 0.9f, 0, 0, 1);
    // Here specular follows the given colour. A record constructed from one colour, as in the
    // applying test below, keeps it white.
    ExpectPart(*m, front, MaterialPart::Specular, 1, 0, 0, 1);
    ExpectPart(*m, front, MaterialPart::Emission, 0, 0, 0, 1);
  }
}

// The face selector of each setter form.
TEST_F(ColorMaterialTest, FaceSelectorsChooseFrontBackOrBoth) {
  ASSERT_EQ(Run("global c = instance OglColor(0.5, 0.25, 0.125, 1);"), 0) << P->Err;
  // The front and back flags say which faces must take the new colour. The last row passes the
  // integer 1 as selector: an error is reported, yet the back face is still changed.
  const struct {
    const char* call;
    bool front;
    bool back;
    uint16_t error;
  } cases[] = {
      {"m->SetDiffuse(c);", true, true, 0},
      {"m->SetDiffuse(c, TRUE);", true, false, 0},
      {"m->SetDiffuse(c, FALSE);", false, true, 0},
      {"m->SetDiffuse(0.5, 0.25, 0.125, 1);", true, true, 0},
      {"m->SetDiffuse(0.5, 0.25, 0.125, 1, TRUE);", true, false, 0},
      {"m->SetDiffuse(0.5, 0.25, 0.125, 1, 1);", false, true, ERR_MUST_BE_BOOLEAN},
  };
  for (const auto& k : cases) {
    // Each case needs a new material, otherwise a face coloured by an earlier case would hide a
    // selector that did nothing.
    ASSERT_EQ(Run("global m = instance OglMaterial();"), 0) << P->Err;
    EXPECT_EQ(RunError(k.call), k.error) << k.call << ErrorText;
    MaterialRecord* m = NativeOf<MaterialRecord>("m");
    ASSERT_NE(m, nullptr);
    // The default diffuse grey, 0.63, marks a face the call left alone.
    const float grey = 0.9f * 0.7f;
    if (k.front)
      ExpectPart(*m, true, MaterialPart::Diffuse, 0.5f, 0.25f, 0.125f, 1);
    else
      ExpectPart(*m, true, MaterialPart::Diffuse, grey, grey, grey, 1);
    if (k.back)
      ExpectPart(*m, false, MaterialPart::Diffuse, 0.5f, 0.25f, 0.125f, 1);
    else
      ExpectPart(*m, false, MaterialPart::Diffuse, grey, grey, grey, 1);
  }
}

TEST_F(ColorMaterialTest, ShininessWithANonBooleanSetsTheBackOnly) {
  ASSERT_EQ(Run("global m = instance OglMaterial();"), 0) << P->Err;
  // The non-boolean selector is reported but the call still takes effect, as for the back face:
  // back becomes 30 and front keeps its default of 60.
  EXPECT_EQ(RunError("m->SetShininess(30, 1);"), ERR_MUST_BE_BOOLEAN);
  MaterialRecord* m = NativeOf<MaterialRecord>("m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->frontShininess, 60.0f);
  EXPECT_EQ(m->backShininess, 30.0f);
  // With no selector both faces are set. The record pointer fetched above still serves, since the
  // script changes the same object.
  EXPECT_EQ(RunError("m->SetShininess(10);"), 0);
  EXPECT_EQ(m->frontShininess, 10.0f);
  EXPECT_EQ(m->backShininess, 10.0f);
}

TEST_F(ColorMaterialTest, MaterialFromColoursAndCopies) {
  ASSERT_EQ(Run("global a = instance OglColor(0.1, 0.1, 0.1, 1); global d = instance OglColor(0.2, 0.2, 0.2, 1);"
                "global s = instance OglColor(0.3, 0.3, 0.3, 1); global e = instance OglColor(0.4, 0.4, 0.4, 1);"
                "global m = instance OglMaterial(a, d, s, e); m->SetShininess(5, FALSE);"
                "global k = m;"
                "global g = m->GetEmission(FALSE);"),
            0)
      << P->Err;
  // Everything is checked on the copy. The four colours went in as ambient, diffuse, specular and
  // emission for both faces, and the back shininess was changed before copying, so 60 and 5 show
  // that shininess is copied as well.
  MaterialRecord* k = NativeOf<MaterialRecord>("k");
  ASSERT_NE(k, nullptr);
  EXPECT_NE(k, NativeOf<MaterialRecord>("m"));
  for (bool front : {true, false}) {
    ExpectPart(*k, front, MaterialPart::Ambient, 0.1f, 0.1f, 0.1f, 1);
    ExpectPart(*k, front, MaterialPart::Diffuse, 0.2f, 0.2f, 0.2f, 1);
    ExpectPart(*k, front, MaterialPart::Specular, 0.3f, 0.3f, 0.3f, 1);
    ExpectPart(*k, front, MaterialPart::Emission, 0.4f, 0.4f, 0.4f, 1);
  }
  EXPECT_EQ(k->frontShininess, 60.0f);
  EXPECT_EQ(k->backShininess, 5.0f);
  ExpectColor("g", 0.4f, 0.4f, 0.4f, 1);
}

// Applying a material: the eight colours in order, then both shininess
// values.
TEST_F(ColorMaterialTest, ApplyingAMaterialSendsItsCallsInOrder) {
  // Alpha is 1 and the colour has three different parts, so a swapped channel would show: 0.5
  // green gives 0.2 in ambient and 0.45 in diffuse.
  MaterialRecord m(GlColor(1, 0.5f, 0, 1));
  // Opened after the record is built, so the list holds what Apply sends. In it 1028 and 1029 are
  // the front and back faces.
  RecordingScope recording;
  m.Apply();
  const std::vector<std::string> expected = {
      "glMaterialfv(1028, 4608, {0.4, 0.2, 0, 1})", "glMaterialfv(1028, 4609, {0.9, 0.45, 0, 1})",
      "glMaterialfv(1028, 4610, {1, 1, 1, 1})",     "glMaterialfv(1028, 5632, {0, 0, 0, 1})",
      "glMaterialfv(1029, 4608, {0.4, 0.2, 0, 1})", "glMaterialfv(1029, 4609, {0.9, 0.45, 0, 1})",
      "glMaterialfv(1029, 4610, {1, 1, 1, 1})",     "glMaterialfv(1029, 5632, {0, 0, 0, 1})",
      Line("glMaterialf", GL_FRONT, GL_SHININESS, 60.0f), Line("glMaterialf", GL_BACK, GL_SHININESS, 120.0f),
  };
  EXPECT_EQ(Calls(), expected);
}

}  // namespace
