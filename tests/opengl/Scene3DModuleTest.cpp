// The library module Scene3D: it loads what the bindings name, declares
// the classes, and keeps a POINT3 that a module loaded before declared.
#include "Render3dSupport.h"

namespace {

class Scene3DModuleTest : public ProcessorFixture<> {};

TEST_F(Scene3DModuleTest, DeclaresPoint3WithItsThreeValueConstructor) {
  ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Scene3D\");"), 0) << P->Err;
  EXPECT_EQ(Eval("new p = instance POINT3(1, 2.5, -3); return p.x * 100 + p.y * 10 + p.z;"), 100 + 25 - 3);
  EXPECT_EQ(Eval("return Zelk->IsClass(\"Scene3D\") && Zelk->IsClass(\"OglColor\") && Zelk->IsClass(\"OglMaterial\")"
                 " && Zelk->IsClass(\"Canvas\") && Zelk->IsClass(\"Matrix\") ? 1 : 0;"),
            1);
}

TEST_F(Scene3DModuleTest, KeepsAPoint3DeclaredBefore) {
  ASSERT_EQ(Run("Zelk->Load(\"basemod\");"
                "class POINT3 { x; y; z; mark; };"
                "new POINT3::POINT3(number, number, number) = <| param a, b, c; .x = a; .y = b; .z = c; .mark = 7; |>;"
                "Zelk->Load(\"Scene3D\");"),
            0)
      << P->Err;
  EXPECT_EQ(Eval("new p = instance POINT3(1, 2, 3); return p.mark;"), 7);
}

}  // namespace
