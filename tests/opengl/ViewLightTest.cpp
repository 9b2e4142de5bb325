// View, transforms, lights, fog and switches: the stored values and the
// calls they make, recorded.
#include <math.h>

#include "GlRecorder.h"
#include "Render3dSupport.h"

using namespace gltest;

namespace {

// Drives the scene's script methods by signature and checks two results side by side: the values
// kept in the SceneContext and the OpenGL calls, which a RecordingScope collects as lines of text.
// A scene from NewScene is closed, so plain setters just store; OpenScene puts 1 into both context
// handles, and the same setters then make their calls too. A test that opened a scene hands it to
// Forget at its end. Setup whose calls do not belong in the compared list runs before the
// recording starts, and loops open a new recording for each case so that its list starts empty.
class ViewLightTest : public SceneFixture {
 protected:
  // A scene that counts as open without a real context: the calls go to
  // the recorder only.
  SceneContext* OpenScene(const char* name) {
    SceneContext* scene = NewScene(name);
    if (scene) {
      scene->renderingContext = 1;  // pretend; cleared before the scene goes
      scene->deviceContext = 1;
      // The viewport tests depend on this rectangle: script rectangles count y from the top,
      // OpenGL from the bottom, and the bottom edge of 400 is what the y values are subtracted
      // from.
      scene->client = RECT{0, 0, 300, 400};
    }
    return scene;
  }
  // Puts both handles back to 0, because the 1 stands for no real context and the scene must count
  // as closed again before it goes.
  void Forget(SceneContext* scene) {
    scene->renderingContext = 0;
    scene->deviceContext = 0;
  }
  Variable& Answer(VarRegister& result) { return ResultTarget(result); }
};

TEST_F(ViewLightTest, ViewportTurnsTheClientRectangleUpsideDown) {
  SceneContext* scene = OpenScene("s");
  ASSERT_NE(scene, nullptr);
  RecordingScope recording;
  EXPECT_EQ(CallOn("s", "Scene3D::SetViewPort(number, number, number, number)",
                   {Number(10), Number(20), Number(110), Number(220)}),
            0);
  ASSERT_GE(Calls().size(), 1u);
  // The script gives left 10, top 20, right 110, bottom 220. OpenGL wants the lower left corner
  // and a size: y = 400 - 220 = 180, width = 110 - 10 = 100, height = 220 - 20 = 200.
  EXPECT_EQ(Calls()[0], Line("glViewport", 10, 180, 100, 200));
  // The projection is set up right after the viewport; just the start of that sequence is checked
  // here.
  EXPECT_EQ(Calls()[1], Line("glMatrixMode", GL_PROJECTION));
  VarRegister result;
  EXPECT_EQ(CallOn("s", "Scene3D::GetViewPort(void)", {}, &result), 0);
  Variable& v = Answer(result);
  ASSERT_EQ(v.GetDim(), 4);
  // The getter answers left, right, top, bottom, which is not the order the setter takes them in,
  // and in the script's own top-down numbers, not the flipped ones sent to OpenGL.
  const float expected[4] = {10, 110, 20, 220};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].GetType(), ZV_FLOAT);
    EXPECT_EQ(v[i].GetFloatNumb(), expected[i]);
  }
  Forget(scene);
}

// Values beyond the int range are held to it (and NaN is 0) instead of
// overflowing; OpenGL then refuses what it cannot take.
TEST_F(ViewLightTest, ViewportValuesOutOfRangeAreHeldToTheIntRange) {
  SceneContext* scene = OpenScene("s");
  ASSERT_NE(scene, nullptr);
  // A client area starting at 100 makes the left offset visible in x, so the cases show whether a
  // value is held to the range before or after the offset is added.
  scene->client = RECT{100, 0, 300, 400};
  const float nan = std::nanf("");
  // Edges are held to the range first, then offset, then held again: -3e9 becomes -2147483648 and,
  // plus 100, -2147483548, while 3e9 stays at 2147483647 even after the offset. Sizes come from
  // the unheld edges: 4e9 - 3e9 gives the width 1000000000, where held edges would give 0. In the
  // last case NaN edges count as 0, so x = 100 and y = 400, and a difference with NaN gives size
  // 0.
  const struct {
    float left, top, right, bottom;
    std::string call;
  } cases[] = {
      {3e9f, 0, 4e9f, 10, Line("glViewport", 2147483647, 390, 1000000000, 10)},
      {-3e9f, -5e9f, 3e9f, 3e9f, Line("glViewport", -2147483548, -2147483247, 2147483647, 2147483647)},
      {nan, 0, 10, nan, Line("glViewport", 100, 400, 0, 0)},
  };
  for (const auto& c : cases) {
    RecordingScope recording;
    EXPECT_EQ(CallOn("s", "Scene3D::SetViewPort(number, number, number, number)",
                     {Number(c.left), Number(c.top), Number(c.right), Number(c.bottom)}),
              0);
    ASSERT_GE(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0], c.call);
  }
  Forget(scene);
}

TEST_F(ViewLightTest, ClosedSceneStoresWithoutCalls) {
  SceneContext* scene = NewScene("s");
  ASSERT_NE(scene, nullptr);
  // One recording spans the whole loop, so the single empty list checked after it covers every
  // call in the table.
  RecordingScope recording;
  const struct {
    const char* signature;
    std::vector<Variable> args;
  } cases[] = {
      {"Scene3D::SetViewPort(number, number, number, number)", {Number(1), Number(2), Number(3), Number(4)}},
      {"Scene3D::SetClipping(number, number, number, number, number, number)",
       {Number(-1), Number(1), Number(-1), Number(1), Number(1), Number(10)}},
      {"Scene3D::SetPerspective(number, number, number, number)", {Number(45), Number(1), Number(0), Number(100)}},
      {"Scene3D::Rotate(number, number, number, number)", {Number(0), Number(0), Number(1), Number(90)}},
      {"Scene3D::Translate(number, number, number)", {Number(1), Number(2), Number(3)}},
      {"Scene3D::SetScale(number, number, number)", {Number(1), Number(2), Number(3)}},
      {"Scene3D::PushModelMatrix(void)", {}},
      {"Scene3D::PopModelMatrix(void)", {}},
      {"Scene3D::EnableLight(boolean)", {Boolean(true)}},
      {"Scene3D::EnableFog(boolean)", {Boolean(true)}},
      {"Scene3D::EnableBlend(boolean)", {Boolean(true)}},
      {"Scene3D::EnableSmooth(boolean)", {Boolean(true)}},
      {"Scene3D::SetLineWidth(number)", {Number(3)}},
  };
  for (const auto& c : cases) EXPECT_EQ(CallOn("s", c.signature, c.args), 0) << c.signature;
  EXPECT_EQ(Calls(), std::vector<std::string>());
  // The stored values are what remains of the calls: 1 is the left edge given to SetViewPort, and
  // the switches are kept as the integer 1.
  EXPECT_EQ(scene->viewport[0], 1.0f);
  EXPECT_EQ(scene->lighting, 1);
  EXPECT_EQ(scene->fogOn, 1);
  EXPECT_EQ(scene->blend, 1);
  EXPECT_EQ(scene->smooth, 1);
}

TEST_F(ViewLightTest, PerspectiveComputesTheBoxWithNearAtLeastOne) {
  SceneContext* scene = NewScene("s");
  ASSERT_NE(scene, nullptr);
  // A near plane below 1 is raised to 1, as 0 and -5 show, while 10 is kept. The raised value also
  // scales the box, so it has to be settled before the edges are computed.
  const struct {
    float angle, aspect, nearPlane, farPlane, expectedNear;
  } cases[] = {{45, 1, 0, 100, 1}, {45, 2, -5, 100, 1}, {90, 1.5f, 10, 50, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(CallOn("s", "Scene3D::SetPerspective(number, number, number, number)",
                     {Number(c.angle), Number(c.aspect), Number(c.nearPlane), Number(c.farPlane)}),
              0);
    // Half the opening angle gives the upper edge: 45 degrees with near 1 gives tan(22.5 degrees),
    // about 0.414, and an aspect of 2 widens the right edge to about 0.828. The comparison is
    // exact, so the short 3.14159 and the cast from double to float have to match the tested
    // computation; more digits of pi could change the last bits.
    const float top = static_cast<float>(c.expectedNear * tan(c.angle / 180.0 * 3.14159 / 2.0));
    // Slot 2 holds the upper edge and slot 3 the lower one, the reverse of the left-then-right
    // order in slots 0 and 1.
    EXPECT_EQ(scene->clipping[2], top);
    EXPECT_EQ(scene->clipping[3], -top);
    EXPECT_EQ(scene->clipping[1], top * c.aspect);
    EXPECT_EQ(scene->clipping[0], -top * c.aspect);
    EXPECT_EQ(scene->clipping[4], c.expectedNear);
    EXPECT_EQ(scene->clipping[5], c.farPlane);
  }
}

TEST_F(ViewLightTest, ViewerUpIsNormalisedOrXWhenEmpty) {
  SceneContext* scene = NewScene("s");
  ASSERT_NE(scene, nullptr);
  // The up vector is divided by its length: (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). A zero
  // vector has no direction to keep, so (1, 0, 0) takes its place and no division by 0 happens.
  const struct {
    float x, y, z, ux, uy, uz;
  } cases[] = {{0, 0, 0, 1, 0, 0}, {0, 5, 0, 0, 1, 0}, {3, 0, 4, 0.6f, 0, 0.8f}};
  for (const auto& c : cases) {
    // Nine numbers in a row: the eye is (1, 2, 3), the centre (4, 5, 6), and the up vector of the
    // case follows.
    std::vector<Variable> args = {Number(1), Number(2), Number(3), Number(4), Number(5), Number(6)};
    args.push_back(Number(c.x));
    args.push_back(Number(c.y));
    args.push_back(Number(c.z));
    EXPECT_EQ(CallOn("s", "Scene3D::SetViewerPos(number, number, number, number, number, number, number, number, number)",
                     args),
              0);
    EXPECT_EQ(scene->up[0], c.ux);
    EXPECT_EQ(scene->up[1], c.uy);
    EXPECT_EQ(scene->up[2], c.uz);
    // The fourth component is not part of the normalising and stays 1.
    EXPECT_EQ(scene->up[3], 1.0f);
    EXPECT_EQ(scene->eye[2], 3.0f);
    EXPECT_EQ(scene->centre[0], 4.0f);
  }
  VarRegister result;
  // The answer is an array of three points: eye, centre, up. The up vector comes back normalised,
  // so the last case reads 0.6 where 3 was passed.
  EXPECT_EQ(CallOn("s", "Scene3D::GetViewerPos(void)", {}, &result), 0);
  Variable& v = Answer(result);
  ASSERT_EQ(v.GetDim(), 3);
  EXPECT_EQ(v[0]("x").GetFloatNumb(), 1.0f);
  EXPECT_EQ(v[1]("z").GetFloatNumb(), 6.0f);
  EXPECT_EQ(v[2]("x").GetFloatNumb(), 0.6f);
}

TEST_F(ViewLightTest, TransformsOnAnOpenScene) {
  SceneContext* scene = OpenScene("s");
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(Run("global axis = instance POINT3(0, 1, 0);"), 0) << P->Err;
  RecordingScope recording;
  EXPECT_EQ(CallOn("s", "Scene3D::Rotate(number, number, number, number)",
                   {Number(1), Number(0), Number(0), Number(30)}),
            0);
  // This overload takes the axis as an object by reference, so the registers are built by hand:
  // the arguments in order, then the scene itself as the last one.
  VarRegister rotateArgs[3] = {VarRegister(&Global("axis")), VarRegister(Number(45)), VarRegister(&Global("s"))};
  VarRegister result;
  EXPECT_EQ(Call("Scene3D::Rotate(refer object POINT3, number)", result, rotateArgs, 3), 0);
  EXPECT_EQ(CallOn("s", "Scene3D::Translate(number, number, number)", {Number(1), Number(2), Number(3)}), 0);
  EXPECT_EQ(CallOn("s", "Scene3D::SetScale(number, number, number)", {Number(2), Number(2), Number(2)}), 0);
  EXPECT_EQ(CallOn("s", "Scene3D::PushModelMatrix(void)"), 0);
  EXPECT_EQ(CallOn("s", "Scene3D::PopModelMatrix(void)"), 0);
  EXPECT_EQ(CallOn("s", "Scene3D::SetLineWidth(number)", {Number(3)}), 0);
  // The script names the axis first and the angle last, while glRotatef takes the angle first.
  // Each matrix operation selects GL_MODELVIEW for itself, since setting the viewport, for one,
  // switches to GL_PROJECTION and the operation would then change the wrong matrix. The line width
  // touches no matrix and needs no selection.
  const std::vector<std::string> expected = {
      Line("glMatrixMode", GL_MODELVIEW), Line("glRotatef", 30.0f, 1.0f, 0.0f, 0.0f),
      Line("glMatrixMode", GL_MODELVIEW), Line("glRotatef", 45.0f, 0.0f, 1.0f, 0.0f),
      Line("glMatrixMode", GL_MODELVIEW), Line("glTranslatef", 1.0f, 2.0f, 3.0f),
      Line("glMatrixMode", GL_MODELVIEW), Line("glScalef", 2.0f, 2.0f, 2.0f),
      Line("glMatrixMode", GL_MODELVIEW), Line("glPushMatrix"),
      Line("glMatrixMode", GL_MODELVIEW), Line("glPopMatrix"),
      Line("glLineWidth", 3.0f),
  };
  EXPECT_EQ(Calls(), expected);
  Forget(scene);
}

// Matrices go to OpenGL column by column: element (r, c) is m[4c + r].
TEST_F(ViewLightTest, LoadMatrixSendsTheViewerThenTheScriptMatrix) {
  // The scene stays closed here, yet the calls are expected: loading a matrix does not wait for an
  // open scene as the plain transforms do.
  NewScene("s");
  // Each element spells its own place, tens for the row and units for the column, so a transposed
  // matrix would show at once: the list would begin 0, 1, 2, 3 instead of 0, 10, 20, 30.
  ASSERT_EQ(Run("global m = instance Matrix(4, 4);"
                "for (new r = 0; r < 4; r += 1) for (new c = 0; c < 4; c += 1) m[r][c] = r * 10 + c;"),
            0)
      << P->Err;
  RecordingScope recording;
  VarRegister args[2] = {VarRegister(&Global("m")), VarRegister(&Global("s"))};
  VarRegister result;
  EXPECT_EQ(Call("Scene3D::LoadMatrix(object Matrix)", result, args, 2), 0);
  // glMultMatrixd multiplies on the right, so with the viewer loaded first the result is viewer
  // times script matrix, and a vertex passes through the script matrix before the viewer. The
  // gluLookAt numbers are the viewer of a new scene: eye at z = 1000, looking at the origin, y up.
  const std::vector<std::string> expected = {
      Line("glMatrixMode", GL_MODELVIEW),
      Line("glLoadIdentity"),
      Line("gluLookAt", 0.0, 0.0, 1000.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0),
      "glMultMatrixd({0, 10, 20, 30, 1, 11, 21, 31, 2, 12, 22, 32, 3, 13, 23, 33})",
  };
  EXPECT_EQ(Calls(), expected);
}

// GetMatrix takes the viewer part off: with the recorder answering the
// identity for both readings, the result is the identity, and the
// model-view stack is left as it was.
TEST_F(ViewLightTest, GetMatrixAnswersTheModelPart) {
  NewScene("s");
  RecordingScope recording;
  VarRegister result;
  EXPECT_EQ(CallOn("s", "Scene3D::GetMatrix(void)", {}, &result), 0) << ErrorText;
  // The first reading takes the full product of viewer and model, the second the viewer alone,
  // built afresh on an identity; from the two the model part can be worked out. glLoadIdentity
  // overwrites the current matrix, so the push before it and the pop at the end are what preserve
  // it.
  const std::vector<std::string> expected = {
      Line("glMatrixMode", GL_MODELVIEW),
      Line("glPushMatrix"),
      Line("glGetDoublev", GL_MODELVIEW_MATRIX),
      Line("glLoadIdentity"),
      Line("gluLookAt", 0.0, 0.0, 1000.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0),
      Line("glGetDoublev", GL_MODELVIEW_MATRIX),
      Line("glPopMatrix"),
  };
  EXPECT_EQ(Calls(), expected);
  Variable& m = ResultTarget(result);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m[r][c].GetDoubleNumb(), r == c ? 1.0 : 0.0) << r << c;
}

TEST_F(ViewLightTest, LightAndFogDefaultsAndGetters) {
  NewScene("s");
  VarRegister result;
  const struct {
    const char* signature;
    float r, g, b, a;
  } colours[] = {{"Scene3D::GetAmbientLightColor(void)", 0.2f, 0.2f, 0.2f, 1},
                 {"Scene3D::GetDiffuseLightColor(void)", 0.8f, 0.8f, 0.8f, 1},
                 {"Scene3D::GetSpecularLightColor(void)", 1, 1, 1, 1}};
  for (const auto& c : colours) {
    ASSERT_EQ(CallOn("s", c.signature, {}, &result), 0) << c.signature;
    // The components are read from the native object behind the script value. The cast gives null
    // for any other kind of object, hence the assertion before the fields are used.
    GlColor* colour = dynamic_cast<GlColor*>(ZkPartnerOfObject(ResultTarget(result).GetZObject()));
    ASSERT_NE(colour, nullptr) << c.signature;
    EXPECT_EQ(colour->r, c.r);
    EXPECT_EQ(colour->g, c.g);
    EXPECT_EQ(colour->b, c.b);
    EXPECT_EQ(colour->a, c.a);
  }
  ASSERT_EQ(CallOn("s", "Scene3D::GetLightPosition(void)", {}, &result), 0);
  EXPECT_EQ(ResultTarget(result)("x").GetFloatNumb(), 100.0f);
  EXPECT_EQ(ResultTarget(result)("y").GetFloatNumb(), 100.0f);
  EXPECT_EQ(ResultTarget(result)("z").GetFloatNumb(), 2000.0f);
  ASSERT_EQ(CallOn("s", "Scene3D::GetSpot(void)", {}, &result), 0);
  // A spot angle of 180 is OpenGL's special value for a light that shines in all directions rather
  // than in a cone.
  EXPECT_EQ(ResultTarget(result).GetFloatNumb(), 180.0f);
  ASSERT_EQ(CallOn("s", "Scene3D::GetFogDensity(void)", {}, &result), 0);
  EXPECT_EQ(ResultTarget(result).GetType(), ZV_FLOAT);
  EXPECT_EQ(ResultTarget(result).GetFloatNumb(), 0.01f);
  // A new colour is answered at once but sent only with the light.
  RecordingScope recording;
  ASSERT_EQ(CallOn("s", "Scene3D::SetAmbientLightColor(number, number, number)", {Number(0.5), Number(0.5), Number(0.5)}),
            0);
  EXPECT_EQ(Calls(), std::vector<std::string>());
  ASSERT_EQ(CallOn("s", "Scene3D::GetAmbientLightColor(void)", {}, &result), 0);
  // The colour is fetched again through the getter, and alpha reads 1 although the setter was
  // given three numbers only.
  GlColor* colour = dynamic_cast<GlColor*>(ZkPartnerOfObject(ResultTarget(result).GetZObject()));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->r, 0.5f);
  EXPECT_EQ(colour->a, 1.0f);
}

// The light is sent at once, in any state, in its fixed order; a light at
// the origin points along (0, 0, -1) instead of 0/0.
TEST_F(ViewLightTest, SetLightPositionSendsTheLight) {
  NewScene("s");
  // The direction is the negated position divided by its length, so the light looks at the origin:
  // (3, 0, 4) has length 5 and gives (-0.6, -0, -0.8). Negating a 0 leaves -0, which the text
  // shows, while the fixed direction used at the origin has plain zeros.
  const struct {
    float x, y, z;
    const char* direction;
  } cases[] = {
      {0, 0, 10, "glLightfv(16384, 4612, {-0, -0, -1, 1})"},
      {3, 0, 4, "glLightfv(16384, 4612, {-0.6, -0, -0.8, 1})"},
      {0, 0, 0, "glLightfv(16384, 4612, {0, 0, -1, 1})"},
  };
  for (const auto& c : cases) {
    RecordingScope recording;
    ASSERT_EQ(CallOn("s", "Scene3D::SetLightPosition(number, number, number)", {Number(c.x), Number(c.y), Number(c.z)}),
              0);
    char position[96];
    snprintf(position, sizeof position, "glLightfv(16384, 4611, {%g, %g, %g, 1})", c.x, c.y, c.z);
    // Colours go out as ambient, specular, diffuse. OpenGL transforms a light's position and spot
    // direction by the model-view matrix current at that moment, so both are sent under an
    // identity between push and pop; otherwise earlier rotations and translations would move the
    // light.
    const std::vector<std::string> expected = {
        "glLightfv(16384, 4608, {0.2, 0.2, 0.2, 1})",
        "glLightfv(16384, 4610, {1, 1, 1, 1})",
        "glLightfv(16384, 4609, {0.8, 0.8, 0.8, 1})",
        Line("glMatrixMode", GL_MODELVIEW),
        Line("glPushMatrix"),
        Line("glLoadIdentity"),
        position,
        Line("glLightf", GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f),
        c.direction,
        Line("glPopMatrix"),
    };
    EXPECT_EQ(Calls(), expected);
  }
}

TEST_F(ViewLightTest, SwitchesOnAnOpenScene) {
  SceneContext* scene = OpenScene("s");
  ASSERT_NE(scene, nullptr);
  // Set beforehand so that the value 1 in the two-side call below is seen to come from the scene's
  // own field.
  scene->light.twoSide = 1;
  // With lighting on, colour tracking is turned off so that the materials count; with lighting off
  // it is turned on for ambient and diffuse. The last two switches make no call when they are set.
  const struct {
    const char* signature;
    bool on;
    std::vector<std::string> calls;
  } cases[] = {
      {"Scene3D::EnableLight(boolean)",
       true,
       {Line("glLightModeli", GL_LIGHT_MODEL_LOCAL_VIEWER, 1), Line("glEnable", GL_LIGHTING),
        Line("glEnable", GL_LIGHT0), Line("glDisable", GL_COLOR_MATERIAL),
        Line("glLightModeli", GL_LIGHT_MODEL_TWO_SIDE, 1)}},
      {"Scene3D::EnableLight(boolean)",
       false,
       {Line("glDisable", GL_LIGHTING), Line("glEnable", GL_COLOR_MATERIAL),
        Line("glColorMaterial", GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE)}},
      {"Scene3D::EnableFog(boolean)", false, {Line("glDisable", GL_FOG)}},
      // Blending without the logic operation, which would replace it.
      {"Scene3D::EnableBlend(boolean)",
       true,
       {Line("glDisable", GL_COLOR_LOGIC_OP), Line("glEnable", GL_BLEND),
        Line("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}},
      {"Scene3D::EnableBlend(boolean)", false, {Line("glDisable", GL_COLOR_LOGIC_OP), Line("glDisable", GL_BLEND)}},
      {"Scene3D::EnableSmooth(boolean)", true, {Line("glShadeModel", GL_SMOOTH)}},
      {"Scene3D::EnableSmooth(boolean)", false, {Line("glShadeModel", GL_FLAT)}},
      {"Scene3D::EnableWired(boolean)", true, {}},
      {"Scene3D::EnableSmoothLine(boolean)", true, {}},
  };
  for (const auto& c : cases) {
    RecordingScope recording;
    EXPECT_EQ(CallOn("s", c.signature, {Boolean(c.on)}), 0) << c.signature;
    EXPECT_EQ(Calls(), c.calls) << c.signature << " " << c.on;
  }
  Forget(scene);
}

TEST_F(ViewLightTest, FogSpansTheClippingBoxWhenApplied) {
  SceneContext* scene = OpenScene("s");
  ASSERT_NE(scene, nullptr);
  // These setters run on an open scene before the recording starts, so whatever they send stays
  // out of the list compared below.
  EXPECT_EQ(CallOn("s", "Scene3D::SetFogExpMode(void)"), 0);
  EXPECT_EQ(CallOn("s", "Scene3D::SetFogDensity(number)", {Number(0.5)}), 0);
  EXPECT_EQ(CallOn("s", "Scene3D::SetFogColor(number, number, number)", {Number(1), Number(0), Number(0)}), 0);
  EXPECT_EQ(CallOn("s", "Scene3D::SetClipping(number, number, number, number, number, number)",
                   {Number(-1), Number(1), Number(-1), Number(1), Number(5), Number(50)}),
            0);
  RecordingScope recording;
  EXPECT_EQ(CallOn("s", "Scene3D::EnableFog(boolean)", {Boolean(true)}), 0);
  // Switching fog on sends all the settings together. Start 5 and end 50 are the near and far
  // planes given to SetClipping, and they are sent even in GL_EXP2 mode, whose formula uses the
  // density alone.
  const std::vector<std::string> expected = {
      Line("glEnable", GL_FOG),          Line("glFogi", GL_FOG_MODE, GL_EXP2), Line("glFogf", GL_FOG_DENSITY, 0.5f),
      "glFogfv(2918, {1, 0, 0, 1})",     Line("glFogf", GL_FOG_START, 5.0f),  Line("glFogf", GL_FOG_END, 50.0f),
  };
  EXPECT_EQ(Calls(), expected);
  Forget(scene);
}

}  // namespace
