// The Scene3D object and its rendering context: defaults, the handler
// pattern, and the calls that opening, rebinding and closing make.
#include "GlRecorder.h"
#include "Render3dSupport.h"

using namespace gltest;

namespace {

// Checks a scene from its defaults through the handlers' error answers to what opening it asks of
// Windows and of GL. The tests mostly call handlers directly through CallOn and CallWith and read
// the outcome from the returned error code and from the SceneContext fields. Settings such as
// doubleBuffer or lighting are written into the context before Open, which turns them into
// descriptor flags and GL calls. The last test compares the recorded GL calls instead of pixels.
class SceneFrameTest : public SceneFixture {};

TEST_F(SceneFrameTest, NewSceneIsClosedUnboundWithItsDefaults) {
  // Made by the script alone, without NewScene, so the defaults come from the loaded extension's
  // own constructor and are read back through script calls.
  ASSERT_EQ(Run("global s = instance Scene3D();"), 0) << P->Err;
  const struct {
    const char* expression;
    int32_t value;
  } cases[] = {
      {"s->IsOpen()", 0},        {"s->IsBind()", 0},        {"s->GetDoubleBuff()", 0},
      {"s->GetOutlinePatch()", 1}, {"s->IsLight()", 0},     {"s->IsFog()", 0},
      {"s->IsBlend()", 0},       {"s->IsSmooth()", 0},      {"s->IsWired()", 0},
      {"s->IsTwoSide()", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Eval((std::string("return ") + c.expression + " ? 1 : 0;").c_str()), c.value) << c.expression;
}

TEST_F(SceneFrameTest, HandlersWithoutSceneReport40Or43AndChangeNothing) {
  // None of these takes a parameter, so the single register passed below is the object itself.
  const char* signatures[] = {"Scene3D::IsOpen(void)", "Scene3D::Close(void)", "Scene3D::Clear(void)",
                              "Scene3D::GetVersion(void)", "Scene3D::GetViewPort(void)", "Scene3D::GetSpot(void)"};
  for (const char* signature : signatures) {
    VarRegister result;
    VarRegister number(Integer(5));
    EXPECT_EQ(Call(signature, result, &number, 1), ERR_NON_OBJECT) << signature;
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << signature;
    // An object, but one with no scene context behind it: the error differs from that for a
    // number, and its text names the class that was expected.
    VarRegister plain(&Global("plain"));
    EXPECT_EQ(Call(signature, result, &plain, 1), ERR_ABSENT_ASSOCIATED_OBJECT) << signature;
    EXPECT_EQ(ErrorText, "Scene3D") << signature;
    EXPECT_EQ(result.GetVar().GetType(), ZV_EMPTY) << signature;
  }
}

TEST_F(SceneFrameTest, NonBooleanCountsAsFalseWithError73) {
  SceneContext* scene = NewScene("s");
  ASSERT_NE(scene, nullptr);
  // Starts at 1 so that the refused call shows its effect: Integer(1) reports the error and still
  // stores 0, rather than leaving the field alone.
  scene->doubleBuffer = 1;
  EXPECT_EQ(CallOn("s", "Scene3D::EnableDoubleBuff(boolean)", {Integer(1)}), ERR_MUST_BE_BOOLEAN);
  EXPECT_EQ(scene->doubleBuffer, 0);
  EXPECT_EQ(CallOn("s", "Scene3D::EnableDoubleBuff(boolean)", {Boolean(true)}), 0);
  EXPECT_EQ(scene->doubleBuffer, 1);
}

TEST_F(SceneFrameTest, OpenOnACanvasWithoutDcReportsNoDc) {
  SceneContext* scene = NewScene("s");
  ASSERT_NE(scene, nullptr);
  NewCanvas("c", 0, 300, 400);
  EXPECT_EQ(CallWith("s", "Scene3D::Open(refer object Canvas)", "c"), ErrorNumber("ERR_OGL_NO_DC"));
  // The missing DC is noticed before the scene takes the canvas, so it is neither open nor bound.
  // A failure in making the context current, by contrast, leaves it bound.
  EXPECT_FALSE(scene->IsOpen());
  EXPECT_FALSE(scene->IsBound());
}

// The recorded descriptor flags of each way of opening.
TEST_F(SceneFrameTest, OpenRecordsTheDescriptorFlags) {
  BitmapDc target(32, 32);
  // Double buffering adds bit 0 (0x464 becomes 0x465), and the accelerator swaps 0x40 for 0x1000.
  // OpenBitmap ignores both settings: 0x438 has neither bit 0 nor 0x1000, though both are
  // requested.
  const struct {
    const char* signature;
    bool accelerator;
    bool doubleBuffer;
    DWORD flags;
  } cases[] = {
      {"Scene3D::Open(refer object Canvas)", false, false, 0x464},
      {"Scene3D::Open(refer object Canvas)", true, false, 0x1424},
      {"Scene3D::Open(refer object Canvas)", false, true, 0x465},
      {"Scene3D::OpenBitmap(refer object Canvas)", true, true, 0x438},
  };
  NewCanvas("c", target.dc, 32, 32);
  for (const auto& c : cases) {
    SceneContext* scene = NewScene("s");
    ASSERT_NE(scene, nullptr);
    scene->accelerator = c.accelerator;
    scene->doubleBuffer = c.doubleBuffer;
    EXPECT_EQ(CallWith("s", c.signature, "c"), 0) << ErrorText;
    EXPECT_TRUE(scene->IsOpen());
    EXPECT_EQ(scene->pixelFormatFlags, c.flags);
    PIXELFORMATDESCRIPTOR pfd = {};
    // On success DescribePixelFormat returns the number of formats the DC offers, not a plain
    // true.
    ASSERT_EQ(DescribePixelFormat(target.dc, GetPixelFormat(target.dc), sizeof pfd, &pfd), ZK_GL_FORMAT_COUNT);
    EXPECT_EQ(pfd.dwFlags, c.flags);
    EXPECT_EQ(pfd.nSize, 40);
    EXPECT_EQ(pfd.nVersion, 1);
    EXPECT_EQ(pfd.cColorBits, 24);
    EXPECT_EQ(pfd.cDepthBits, 16);
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(CallOn("s", "Scene3D::Close(void)"), 0);
  }
}

// Opening sets up the initial state in its fixed order.
TEST_F(SceneFrameTest, OpenSetsTheInitialStateInOrder) {
  BitmapDc target(300, 400);
  NewCanvas("c", target.dc, 300, 400);
  SceneContext* scene = NewScene("s");
  ASSERT_NE(scene, nullptr);
  // Without these two fields set before Open, the GL_LIGHTING and GL_FOG blocks below would not be
  // expected.
  scene->lighting = 1;
  scene->fogOn = 1;
  RecordingScope recording;
  ASSERT_EQ(CallWith("s", "Scene3D::Open(refer object Canvas)", "c"), 0) << ErrorText;
  // The viewport's y is client height minus 400, here 400 - 400 = 0; its width stays 400 on a
  // canvas 300 wide. The light is placed under an identity matrix between push and pop, so the
  // viewer transform does not move it. Its spot direction points from (100, 100, 2000) to the
  // origin: the length is about 2005, giving -100 / 2005 = -0.0499 and -2000 / 2005 = -0.9975.
  const std::vector<std::string> expected = {
      Line("glViewport", 0, 0, 400, 400),
      Line("glMatrixMode", GL_MODELVIEW),
      Line("glLoadIdentity"),
      Line("gluLookAt", 0.0, 0.0, 1000.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0),
      Line("glShadeModel", GL_FLAT),
      Line("glFrontFace", GL_CCW),
      Line("glDisable", GL_CULL_FACE),
      Line("glDepthFunc", GL_LEQUAL),
      Line("glEnable", GL_DEPTH_TEST),
      Line("glEnable", GL_NORMALIZE),
      Line("glHint", GL_POLYGON_SMOOTH_HINT, GL_FASTEST),
      Line("glHint", GL_LINE_SMOOTH_HINT, GL_FASTEST),
      Line("glLightModeli", GL_LIGHT_MODEL_LOCAL_VIEWER, 1),
      Line("glEnable", GL_LIGHTING),
      Line("glEnable", GL_LIGHT0),
      Line("glDisable", GL_COLOR_MATERIAL),
      Line("glLightModeli", GL_LIGHT_MODEL_TWO_SIDE, 0),
      "glLightfv(16384, 4608, {0.2, 0.2, 0.2, 1})",
      "glLightfv(16384, 4610, {1, 1, 1, 1})",
      "glLightfv(16384, 4609, {0.8, 0.8, 0.8, 1})",
      Line("glMatrixMode", GL_MODELVIEW),
      Line("glPushMatrix"),
      Line("glLoadIdentity"),
      "glLightfv(16384, 4611, {100, 100, 2000, 1})",
      Line("glLightf", GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f),
      "glLightfv(16384, 4612, {-0.0498755, -0.0498755, -0.997509, 1})",
      Line("glPopMatrix"),
      Line("glEnable", GL_FOG),
      Line("glFogi", GL_FOG_MODE, GL_LINEAR),
      Line("glFogf", GL_FOG_DENSITY, 0.01f),
      "glFogfv(2918, {0.2, 0.2, 0.2, 1})",
      Line("glFogf", GL_FOG_START, -200.0f),
      Line("glFogf", GL_FOG_END, 200.0f),
      Line("glMatrixMode", GL_PROJECTION),
      Line("glLoadIdentity"),
      Line("glFrustum", -200.0, 200.0, 200.0, -200.0, -200.0, 200.0),
      Line("glMatrixMode", GL_MODELVIEW),
      Line("glClearColor", 0.0f, 0.0f, 0.0f, 1.0f),
      Line("glClear", GL_DEPTH_BUFFER_BIT),
      Line("glDisable", GL_COLOR_LOGIC_OP),
      Line("glDisable", GL_BLEND),
  };
  // Comparing whole vectors makes an extra, missing or reordered call fail, so any change to what
  // Open calls must be mirrored in the list.
  EXPECT_EQ(Calls(), expected);
}

}  // namespace
