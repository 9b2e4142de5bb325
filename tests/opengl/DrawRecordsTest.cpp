// The drawing methods of a scene as the GL calls they make, recorded in
// order: primitives from vectors, solids, NURBS count rules, bitmaps,
// lists and selection, and the bad input each of them refuses.
#include <string.h>

#include <algorithm>
#include <memory>

#include "GlRecorder.h"
#include "OglMaterial.h"
#include "Render3dSupport.h"

namespace {

using gltest::Calls;
using gltest::Line;

// The recorder, with the GLU constructors and the selection answering
// something a drawing can go on with.
GLUquadric* FakeQuadric() {
  Calls().push_back("gluNewQuadric()");
  // Any non-null address will do as the handle: the recorded GLU calls show it as "ptr" and do not
  // look behind it.
  static int quadric;
  return reinterpret_cast<GLUquadric*>(&quadric);
}
GLUnurbs* FakeNurbs() {
  Calls().push_back("gluNewNurbsRenderer()");
  static int nurbs;
  return reinterpret_cast<GLUnurbs*>(&nurbs);
}
// The hit count that leaving selection mode answers; -1 stands for an overflowed buffer. It
// outlives a test, so a test that changes it must set it back to 0.
GLint g_hits = 0;
// As in OpenGL, the number of hits comes back on the switch to GL_RENDER, not on entering
// selection.
GLint FakeRenderMode(GLenum mode) {
  Calls().push_back(Line("glRenderMode", mode));
  return mode == GL_RENDER ? g_hits : 0;
}
// The buffer the scene last gave to glSelectBuffer. Tests write hit records into it, as OpenGL
// would, between BeginSelection and EndSelection.
GLuint* g_selectBuffer = nullptr;
void FakeSelectBuffer(GLsizei size, GLuint* buffer) {
  Calls().push_back(Line("glSelectBuffer", size, buffer));
  g_selectBuffer = buffer;
}
void FakeGetIntegerv(GLenum pname, GLint* out) {
  Calls().push_back(Line("glGetIntegerv", pname));
  // Answers 0, 0, 64, 64, a viewport the size of the bitmap, whatever is asked for. The caller
  // must have room for four values.
  for (int i = 0; i < 4; ++i) out[i] = (i < 2) ? 0 : 64;
}

const GlApi* DrawRecorder() {
  // Built once and kept for the whole run, since SetGlApiForTesting is given its address.
  static GlApi api = [] {
    // A copy, so the five replacements below leave the shared recording table as it is.
    GlApi a = *gltest::RecordingApi();
    a.gluNewQuadric = &FakeQuadric;
    a.gluNewNurbsRenderer = &FakeNurbs;
    a.glRenderMode = &FakeRenderMode;
    a.glSelectBuffer = &FakeSelectBuffer;
    a.glGetIntegerv = &FakeGetIntegerv;
    return a;
  }();
  return &api;
}

// Opens the scene on a real bitmap context, but swaps in the recorder around each handler call, so
// opening and closing work on the real API and the tests compare just the calls the handler makes.
class DrawRecords : public gltest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    bitmap_.reset(new gltest::BitmapDc(64, 64));
    scene_ = NewScene("s");
    ASSERT_NE(nullptr, scene_);
    NewCanvas("c", bitmap_->dc, 64, 64);
    CallWith("s", "Scene3D::OpenBitmap(refer object Canvas)", "c");
    ASSERT_TRUE(scene_->IsOpen());
    ASSERT_TRUE(scene_->IsBound());
    ASSERT_EQ(0, Run("class FakeBmp { w; h; bits; };"
                     "new FakeBmp::GetWidth(void) = <| return .w; |>;"
                     "new FakeBmp::GetHeight(void) = <| return .h; |>;"
                     "new FakeBmp::GetDIBits(void) = <| return .bits; |>;"
                     "global x0 = 0;"))
        << P->Err;
  }
  void TearDown() override {
    // The real API has to be back before Close, which must release a real context; a test that
    // ended early could have left the recorder in.
    SetGlApiForTesting(nullptr);
    CallOn("s", "Scene3D::Close(void)");
    bitmap_.reset();
    SceneFixture::TearDown();
  }

  // Runs the script line (the globals of the call), then the handler on
  // the scene with the named globals as its arguments, under the recorder.
  // Answers the first error code of the call.
  uint16_t Record(const char* setup, const char* signature, std::vector<const char*> globals,
                  VarRegister* result = nullptr) {
    // Globals from earlier setups stay, so later calls in a test pass "" or set just the global
    // that changes.
    EXPECT_EQ(0, Run(setup)) << P->Err;
    std::vector<VarRegister> regs;
    regs.reserve(globals.size() + 1);
    for (const char* g : globals) regs.emplace_back(&Global(g));
    // The scene goes last, after the arguments, as handlers expect their object there.
    regs.emplace_back(&Global("s"));
    VarRegister own;
    // Cleared after the setup script has run, so the list starts with the handler's own first
    // call.
    Calls().clear();
    SetGlApiForTesting(DrawRecorder());
    uint16_t code = Call(signature, result ? *result : own, regs.data(), static_cast<int>(regs.size()));
    // Taken out before returning, so that checks and scripts that follow meet the real API.
    SetGlApiForTesting(nullptr);
    return code;
  }
  // The same with plain values as arguments.
  uint16_t RecordValues(const char* signature, std::vector<Variable> args, VarRegister* result = nullptr) {
    // No script runs here, but the list still has to be emptied: the calls of an earlier recording
    // stay in it until then.
    Calls().clear();
    SetGlApiForTesting(DrawRecorder());
    uint16_t code = CallOn("s", signature, std::move(args), result);
    SetGlApiForTesting(nullptr);
    return code;
  }
  // A FakeBmp global of w x h whose pixel string has `bytes` bytes, pixel
  // i holding (i, 2i, 3i) mod 256.
  void NewBitmap(const char* name, int w, int h, int bytes) {
    char line[160];
    snprintf(line, sizeof line, "global %s = instance FakeBmp(); %s.w = %d; %s.h = %d;", name, name, w, name, h);
    ASSERT_EQ(0, Run(line)) << P->Err;
    Variable& bits = Global(name)("bits");
    // The length is given apart from w and h, so a test can make a string too short for its size.
    bits.Init(ZV_STRING, bytes);
    unsigned char* data = reinterpret_cast<unsigned char*>(bits.GetData());
    // Byte i belongs to pixel i / 3, and i % 3 + 1 is its factor: bytes 3, 4, 5 hold 1, 2, 3. The
    // cast wraps larger products to 0 .. 255.
    for (int i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>((i / 3) * (i % 3 + 1));
  }
  int Count(const std::string& line) { return static_cast<int>(std::count(Calls().begin(), Calls().end(), line)); }
  // For calls whose arguments don't matter. Callers include the opening bracket, so "glVertex3f("
  // does not count a longer name such as glVertex3fv.
  int CountPrefix(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : Calls()) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

  std::unique_ptr<gltest::BitmapDc> bitmap_;
  SceneContext* scene_ = nullptr;
};

// The call a filled drawing starts with; a wired scene sends GL_LINE in its place.
const std::string kFill = Line("glPolygonMode", GL_FRONT_AND_BACK, GL_FILL);

TEST_F(DrawRecords, TrianglesFromFlatNumbers) {
  // The normal is the plain cross product of the two edges, (2, 0, 0) x (0, 3, 0) = (0, 0, 6). It
  // is not brought to length 1, and it is sent once, ahead of the three vertices.
  const std::vector<std::string> oneTriangle = {
      kFill,
      Line("glBegin", GL_TRIANGLES),
      Line("glNormal3f", 0.0f, 0.0f, 6.0f),
      Line("glVertex3f", 0.0f, 0.0f, 0.0f),
      Line("glVertex3f", 2.0f, 0.0f, 0.0f),
      Line("glVertex3f", 0.0f, 3.0f, 0.0f),
      Line("glEnd"),
  };
  // Nine numbers make three points. A tenth is dropped, while seven leave too few points for a
  // triangle and are refused.
  const struct {
    const char* numbers;
    uint16_t error;
    bool drawn;
  } cases[] = {
      {"0, 0, 0, 2, 0, 0, 0, 3, 0", 0, true},
      {"0, 0, 0, 2, 0, 0, 0, 3, 0, 7", 0, true},  // one trailing number ignored
      {"0, 0, 0, 2, 0, 0, 0", ERR_OUT_OF_VECTOR, false},
  };
  for (const auto& c : cases) {
    std::string setup = std::string("global v = << ") + c.numbers + " >>;";
    EXPECT_EQ(c.error, Record(setup.c_str(), "Scene3D::Triangles(refer object Vector)", {"v"})) << c.numbers;
    EXPECT_EQ(c.drawn ? oneTriangle : std::vector<std::string>{}, Calls()) << c.numbers;
  }
  // Made natively with no elements at all; it is refused like a list that is too short, not drawn
  // as nothing.
  Global("v").Init(ZV_VECTOR, 0);
  EXPECT_EQ(ERR_OUT_OF_VECTOR, Record("", "Scene3D::Triangles(refer object Vector)", {"v"}));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DrawRecords, PointsAsRecordsAndVectors) {
  // The two ways of writing a point may be mixed in one vector: the first element is a vector of
  // three numbers, the second a POINT3 object.
  EXPECT_EQ(0, Record("global v = << << 1, 2, 3 >>, instance POINT3(4, 5, 6) >>;",
                      "Scene3D::SetPoints(refer object Vector)", {"v"}));
  const std::vector<std::string> expected = {
      Line("glDisable", GL_POINT_SMOOTH), Line("glBegin", GL_POINTS), Line("glVertex3f", 1.0f, 2.0f, 3.0f),
      Line("glVertex3f", 4.0f, 5.0f, 6.0f), Line("glEnd")};
  EXPECT_EQ(expected, Calls());
}

TEST_F(DrawRecords, ColoursPackedOrFlatAndMismatchedColourLinesDrawNothing) {
  // As many colours as points means packed values: 255 has its low byte full and is red, 0xFF0000
  // is blue.
  EXPECT_EQ(0, Record("global p = << 0, 0, 0, 1, 1, 1 >>; global k = << 255, 0xFF0000 >>;",
                      "Scene3D::ColorLines(refer object Vector, refer object Vector)", {"p", "k"}));
  const std::vector<std::string> packed = {
      Line("glDisable", GL_LINE_SMOOTH),       Line("glBegin", GL_LINES),
      Line("glColor3f", 1.0f, 0.0f, 0.0f),     Line("glVertex3f", 0.0f, 0.0f, 0.0f),
      Line("glColor3f", 0.0f, 0.0f, 1.0f),     Line("glVertex3f", 1.0f, 1.0f, 1.0f),
      Line("glEnd")};
  EXPECT_EQ(packed, Calls());
  // Six numbers for two points are flat triples, taken as they are.
  EXPECT_EQ(0, Record("global k = << 0.5, 2, 0, 0, 0, 0.25 >>;",
                      "Scene3D::ColorLines(refer object Vector, refer object Vector)", {"p", "k"}));
  // Colours stand at places 2 and 4, after glDisable and glBegin, with a vertex between them. The
  // 2 is passed on without being limited to 1.
  EXPECT_EQ(Line("glColor3f", 0.5f, 2.0f, 0.0f), Calls()[2]);
  EXPECT_EQ(Line("glColor3f", 0.0f, 0.0f, 0.25f), Calls()[4]);
  // Four points and three colours: nothing, silently.
  EXPECT_EQ(0, Record("global p = << 0,0,0, 1,1,1, 2,2,2, 3,3,3 >>; global k = << 1, 2, 3 >>;",
                      "Scene3D::ColorLines(refer object Vector, refer object Vector)", {"p", "k"}));
  // Three colours fit neither one for each of the four points nor the twelve numbers of flat
  // triples. No error is reported, so the empty record is the sole sign.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DrawRecords, PolygonWantsAMultipleOfFour) {
  // Five points. The list p also serves as the normals, which must match it in number; their
  // directions play no part here.
  EXPECT_EQ(ERR_OUT_OF_VECTOR, Record("global p = << 0,0,0, 1,0,0, 1,1,0, 0,1,0, 0,2,0 >>; global n = p;",
                                      "Scene3D::Polygon(refer object Vector, refer object Vector)", {"p", "n"}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(0, Record("global p = << 0,0,0, 1,0,0, 2,0,0, 3,0,0, 3,1,0, 2,1,0, 1,1,0, 0,1,0 >>; global n = p;",
                      "Scene3D::Polygon(refer object Vector, refer object Vector)", {"p", "n"}));
  // Eight points make one polygon of eight corners, not two of four.
  EXPECT_EQ(1, Count(Line("glBegin", GL_POLYGON)));
  EXPECT_EQ(8, CountPrefix("glVertex3f("));
  EXPECT_EQ(8, CountPrefix("glNormal3f("));
}

TEST_F(DrawRecords, TrianglesWithOneNormalPerTriangle) {
  EXPECT_EQ(0, Record("global p = << 0,0,0, 1,0,0, 0,1,0, 0,0,1, 1,0,1, 0,1,1 >>; global n = << 0,0,1, 0,0,-1 >>;",
                      "Scene3D::Triangles(refer object Vector, refer object Vector)", {"p", "n"}));
  // Fill, begin, two groups of one normal and three vertices, and end: 2 + 2 * 4 + 1 = 11. The
  // normals therefore stand at places 2 and 6.
  ASSERT_EQ(11u, Calls().size());
  EXPECT_EQ(Line("glNormal3f", 0.0f, 0.0f, 1.0f), Calls()[2]);
  EXPECT_EQ(Line("glNormal3f", 0.0f, 0.0f, -1.0f), Calls()[6]);
  // Three normals for two triangles are refused before anything is sent.
  EXPECT_EQ(ERR_OUT_OF_VECTOR, Record("global n = << 0,0,1, 0,0,1, 0,0,1 >>;",
                                      "Scene3D::Triangles(refer object Vector, refer object Vector)", {"p", "n"}));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DrawRecords, ComputedStripNormalsAlternate) {
  EXPECT_EQ(0, Record("global p = << 0,0,0, 1,0,0, 0,1,0, 1,1,0 >>;", "Scene3D::TriangleStrip(refer object Vector)",
                      {"p"}));
  // The first three vertices share the normal of the first triangle, (1, 0, 0) x (0, 1, 0) = (0,
  // 0, 1). Every second triangle of a strip winds the other way, so its normal is negated to stay
  // on the same side. Negating also turns its zeros into -0.0, which the expected line has to
  // repeat.
  const std::vector<std::string> expected = {
      kFill,
      Line("glBegin", GL_TRIANGLE_STRIP),
      Line("glNormal3f", 0.0f, 0.0f, 1.0f), Line("glVertex3f", 0.0f, 0.0f, 0.0f),
      Line("glNormal3f", 0.0f, 0.0f, 1.0f), Line("glVertex3f", 1.0f, 0.0f, 0.0f),
      Line("glNormal3f", 0.0f, 0.0f, 1.0f), Line("glVertex3f", 0.0f, 1.0f, 0.0f),
      // (p3 - p2) x (p1 - p2) = (1, 0, 0) x (1, -1, 0) = (0, 0, -1), negated.
      Line("glNormal3f", -0.0f, -0.0f, 1.0f), Line("glVertex3f", 1.0f, 1.0f, 0.0f),
      Line("glEnd")};
  EXPECT_EQ(expected, Calls());
}

TEST_F(DrawRecords, TrianglesExRunsByGroupWithItsMaterial) {
  // The indices count triangles through all groups: 0 and 1 are in the first group, 2 is the one
  // in the second. The order 0, 2, 1 therefore changes group twice.
  const char* setup =
      "global v = << << 0,0,0, 1,0,0, 0,1,0, 2,0,0, 3,0,0, 2,1,0 >>, << 5,0,0, 6,0,0, 5,1,0 >> >>;"
      "global n = << << 0,0,1, 0,0,1, 0,0,1, 0,0,1, 0,0,1, 0,0,1 >>, << 0,0,1, 0,0,1, 0,0,1 >> >>;"
      "global i = << 0, 2, 1 >>;"
      "global m = << instance OglMaterial(), instance OglMaterial() >>;";
  const char* signature =
      "Scene3D::TrianglesEx(refer object Vector, refer object Vector, refer object Vector, refer object Vector)";
  ASSERT_EQ(0, Run(setup)) << P->Err;
  // Red for group 0, green for group 1.
  for (int g = 0; g < 2; ++g) {
    VarRegister element(&Global("m")[g]);
    // Gives the script's material element a record made here. The comparisons turn into 1 or 0, so
    // g = 0 gives red and g = 1 green.
    ASSERT_TRUE(JoinPartner(element, new MaterialRecord(GlColor(g == 0, g == 1, 0, 1)), static_cast<Engine*>(P)));
  }
  EXPECT_EQ(0, Record("", signature, {"v", "n", "i", "m"}));
  // Three runs for two groups: the triangles keep the order of the index list, and the two of
  // group 0 are not brought together.
  EXPECT_EQ(3, Count(Line("glBegin", GL_TRIANGLES)));
  EXPECT_EQ(3, Count(Line("glEnd")));
  // The front diffuse colour of each run's material: red, green, red.
  std::vector<std::string> diffuse;
  // Keeps the lines that begin with this text; rfind with position 0 looks for a match at the
  // start alone.
  for (const std::string& c : Calls())
    if (c.rfind("glMaterialfv(1028, 4609,", 0) == 0) diffuse.push_back(c);
  const std::vector<std::string> expected = {"glMaterialfv(1028, 4609, {0.9, 0, 0, 1})",
                                             "glMaterialfv(1028, 4609, {0, 0.9, 0, 1})",
                                             "glMaterialfv(1028, 4609, {0.9, 0, 0, 1})"};
  EXPECT_EQ(expected, diffuse);
  // The run of group 1 draws its own first triangle.
  auto second = std::find(Calls().begin(), Calls().end(), Line("glVertex3f", 5.0f, 0.0f, 0.0f));
  // An x of 5 occurs in the second group alone, so this shows index 2 was reduced by the two
  // triangles before it to become triangle 0 there.
  EXPECT_NE(Calls().end(), second);

  // Indices that name no triangle: error 8, nothing drawn.
  for (const char* bad : {"global i = << 0, 3 >>;", "global i = << -1 >>;", "global i = << 0, 100000 >>;"}) {
    EXPECT_EQ(ERR_OUT_OF_VECTOR, Record(bad, signature, {"v", "n", "i", "m"})) << bad;
    // Three triangles exist, so 3 is the first index too many. Two of the lists begin with a valid
    // 0 and still draw nothing, so the indices have to be checked before the first run starts.
    EXPECT_EQ(0, Count(Line("glBegin", GL_TRIANGLES))) << bad;
  }
}

TEST_F(DrawRecords, ColourAndMaterialWithAndWithoutLighting) {
  const char* setColor = "Scene3D::SetColor(number, number, number, number)";
  const std::vector<Variable> red = {gltest::Number(1), gltest::Number(0), gltest::Number(0), gltest::Number(0.5)};
  EXPECT_EQ(0, RecordValues(setColor, red));
  EXPECT_EQ(std::vector<std::string>{Line("glColor4f", 1.0f, 0.0f, 0.0f, 0.5f)}, Calls());
  // Lighting is switched on in the native scene directly. The colour must then be tied to ambient
  // and diffuse first, because lit drawing takes its colours from the material and not from
  // glColor.
  scene_->lighting = 1;
  EXPECT_EQ(0, RecordValues(setColor, red));
  const std::vector<std::string> lit = {Line("glEnable", GL_COLOR_MATERIAL),
                                        Line("glColorMaterial", GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE),
                                        Line("glColor4f", 1.0f, 0.0f, 0.0f, 0.5f)};
  EXPECT_EQ(lit, Calls());

  ASSERT_EQ(0, Run("global mat = instance OglMaterial();")) << P->Err;
  VarRegister self(&Global("mat"));
  // The script object gets a default record, whose ambient of 0.4 * 0.7 = 0.28 is what the check
  // below looks for.
  ASSERT_TRUE(JoinPartner(self, new MaterialRecord(), static_cast<Engine*>(P)));
  EXPECT_EQ(0, Record("", "Scene3D::SetMaterial(refer object OglMaterial)", {"mat"}));
  // One glDisable, eight colours and two shininess values. Colour tracking is turned off first;
  // left on, the last glColor would override the material's ambient and diffuse.
  ASSERT_EQ(11u, Calls().size());
  EXPECT_EQ(Line("glDisable", GL_COLOR_MATERIAL), Calls()[0]);
  EXPECT_EQ("glMaterialfv(1028, 4608, {0.28, 0.28, 0.28, 1})", Calls()[1]);
  EXPECT_EQ(Line("glMaterialf", GL_BACK, GL_SHININESS, 120.0f), Calls()[10]);

  // A closed scene takes neither.
  CallOn("s", "Scene3D::Close(void)");
  // Both calls answer 0 on a closed scene and send nothing, so a script gets no error from them.
  EXPECT_EQ(0, RecordValues(setColor, red));
  EXPECT_EQ(0, Record("", "Scene3D::SetMaterial(refer object OglMaterial)", {"mat"}));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DrawRecords, ColourTrianglesUnderLightingBecomeMaterials) {
  const char* setup = "global p = << 0,0,0, 1,0,0, 0,1,0, 0,0,1, 1,0,1, 0,1,1 >>; global n = << 0,0,1, 0,0,1 >>;"
                      "global k = << 0.5,0,0, 0,0.5,0, 0,0,0.5, 1,1,1, 1,1,1, 1,1,1 >>;";
  const char* signature =
      "Scene3D::ColorTriangles(refer object Vector, refer object Vector, refer object Vector)";
  EXPECT_EQ(0, Record(setup, signature, {"p", "n", "k"}));
  // One colour per triangle: colours 0 and 1 of the list.
  EXPECT_EQ(1, Count(Line("glColor3f", 0.5f, 0.0f, 0.0f)));
  EXPECT_EQ(1, Count(Line("glColor3f", 0.0f, 0.5f, 0.0f)));
  EXPECT_EQ(2, CountPrefix("glColor3f("));
  scene_->lighting = 1;
  EXPECT_EQ(0, Record("", signature, {"p", "n", "k"}));
  EXPECT_EQ(0, CountPrefix("glColor3f("));
  // Each of the two triangle colours becomes a whole material: four parts for two faces make 8
  // calls. The diffuse part is 0.9 of the colour, so 0.5 is sent as 0.45.
  EXPECT_EQ(2 * 8, CountPrefix("glMaterialfv("));
  EXPECT_EQ(1, Count("glMaterialfv(1028, 4609, {0.45, 0, 0, 1})"));
}

TEST_F(DrawRecords, TorusStripsAndTheEmptyRing) {
  const char* torus = "Scene3D::Torus(number, int, number, int)";
  EXPECT_EQ(0, RecordValues(torus, {gltest::Number(50), gltest::Integer(20), gltest::Number(10), gltest::Integer(10)}));
  EXPECT_EQ(10, Count(Line("glBegin", GL_QUAD_STRIP)));
  // Ten strips, each with 20 steps plus one that closes the ring, and two vertices a step: 10 * 21
  // * 2 = 420.
  EXPECT_EQ(10 * 21 * 2, CountPrefix("glVertex3d("));
  EXPECT_EQ(10 * 21 * 2, CountPrefix("glNormal3d("));
  // Zero parts around the ring is accepted without an error. The polygon mode is still set, but no
  // strip is begun.
  EXPECT_EQ(0, RecordValues(torus, {gltest::Number(50), gltest::Integer(0), gltest::Number(10), gltest::Integer(10)}));
  EXPECT_EQ(std::vector<std::string>{kFill}, Calls());
}

TEST_F(DrawRecords, SphereAtItsCentreLeavesTheMatrixAsItWas) {
  EXPECT_EQ(0, RecordValues("Scene3D::Sphere(number, number, number, number)",
                            {gltest::Number(1), gltest::Number(2), gltest::Number(3), gltest::Number(40)}));
  // The translation to the centre stands between push and pop, so the matrix is unchanged
  // afterwards, and the quadric made for the call is deleted at its end. The size of 10 by 10
  // parts is the default, since this form takes no count.
  const std::vector<std::string> expected = {
      kFill,
      "gluNewQuadric()",
      Line("gluQuadricDrawStyle", "ptr", GLU_FILL),
      Line("gluQuadricOrientation", "ptr", GLU_OUTSIDE),
      Line("glMatrixMode", GL_MODELVIEW),
      Line("glPushMatrix"),
      Line("glTranslatef", 1.0f, 2.0f, 3.0f),
      Line("gluSphere", "ptr", 40.0, 10, 10),
      Line("glPopMatrix"),
      Line("gluDeleteQuadric", "ptr"),
  };
  EXPECT_EQ(expected, Calls());
}

TEST_F(DrawRecords, BoxWithACornerFillsItsSizes) {
  EXPECT_EQ(0, RecordValues("Scene3D::Box(number, number, number, number, number, number)",
                            {gltest::Number(0), gltest::Number(0), gltest::Number(0), gltest::Number(2),
                             gltest::Number(4), gltest::Number(6)}));
  ASSERT_GE(Calls().size(), 6u);
  // The corner is at 0, so the centre is half the sizes: 2 goes along x, 4 along z and 6 along y,
  // giving (1, 3, 2). The vertices are then measured from that centre.
  EXPECT_EQ(Line("glTranslatef", 1.0f, 3.0f, 2.0f), Calls()[3]);
  EXPECT_EQ(Line("glNormal3f", 0.0f, 0.0f, 1.0f), Calls()[5]);
  EXPECT_EQ(Line("glVertex3f", -1.0f, -3.0f, 2.0f), Calls()[6]);
  // Six faces of four vertices.
  EXPECT_EQ(24, CountPrefix("glVertex3f("));
  EXPECT_EQ(Line("glPopMatrix"), Calls().back());
}

TEST_F(DrawRecords, NurbsCountRules) {
  const char* curve = "Scene3D::SplineCurve2D(refer object Vector, refer object Vector, refer object Vector)";
  // A cubic curve has order 4 and needs as many knots as points plus 4: four points want eight,
  // and seven are refused before a renderer is made.
  EXPECT_EQ(ERR_OUT_OF_VECTOR,
            Record("global x = << 0, 1, 2, 3 >>; global y = x; global k = << 0, 0, 0, 0, 1, 1, 1 >>;", curve,
                   {"x", "y", "k"}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(0, Record("global k = << 0, 0, 0, 0, 1, 1, 1, 1 >>;", curve, {"x", "y", "k"}));
  // Eight knots, a step of 3 floats from point to point, and order 4.
  EXPECT_EQ(1, Count(Line("gluNurbsCurve", "ptr", 8, "ptr", 3, "ptr", 4, GL_MAP1_VERTEX_3)));
  const char* space =
      "Scene3D::SplineCurve3D(refer object Vector, refer object Vector, refer object Vector, refer object Vector)";
  // The coordinate lists must be equally long: five z values for four points are refused. The
  // lists x, y and k are still those of the curve above.
  EXPECT_EQ(ERR_OUT_OF_VECTOR, Record("global z = << 0, 1, 2, 3, 4 >>;", space, {"x", "y", "z", "k"}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(0, Record("global z = << 0, 1, 2, 3 >>;", space, {"x", "y", "z", "k"}));
  EXPECT_EQ(1, Count(Line("gluNurbsCurve", "ptr", 8, "ptr", 3, "ptr", 4, GL_MAP1_VERTEX_3)));
  const char* surface =
      "Scene3D::SplineSurface(refer object Vector, refer object Vector, refer object Vector, refer object Vector, "
      "refer object Vector)";
  EXPECT_EQ(ERR_OUT_OF_VECTOR,
            Record("global h = << << 0,0,0,0 >>, << 0,0,0,0 >>, << 0,0,0,0,0 >>, << 0,0,0,0 >> >>;", surface,
                   {"x", "y", "h", "k", "k"}));
  // One row of five heights in a net of 4 x 4 is enough to refuse the whole surface.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DrawRecords, QuadricSolidsAndTheWiredSwitch) {
  using gltest::Integer;
  using gltest::Number;
  // The forms without counts use 10 and 10. Where one count is given it serves for both slices and
  // loops: Disk with 7 sends 7, 7.
  const struct {
    const char* signature;
    std::vector<Variable> args;
    std::string drawn;
  } cases[] = {
      {"Scene3D::Cylinder(number, number, number)", {Number(1), Number(2), Number(3)},
       Line("gluCylinder", "ptr", 1.0, 2.0, 3.0, 10, 10)},
      {"Scene3D::Cylinder(number, number, number, int, int)", {Number(1), Number(2), Number(3), Integer(5), Integer(6)},
       Line("gluCylinder", "ptr", 1.0, 2.0, 3.0, 5, 6)},
      {"Scene3D::Disk(number, number, int)", {Number(1), Number(2), Integer(7)}, Line("gluDisk", "ptr", 1.0, 2.0, 7, 7)},
      {"Scene3D::PartialDisk(number, number, number, number, int)",
       {Number(1), Number(2), Number(0), Number(90), Integer(5)}, Line("gluPartialDisk", "ptr", 1.0, 2.0, 5, 5, 0.0, 90.0)},
  };
  for (int wired = 0; wired < 2; ++wired) {
    scene_->wired = wired;
    for (const auto& c : cases) {
      EXPECT_EQ(0, RecordValues(c.signature, c.args)) << c.signature;
      // Wired and filled differ in the polygon mode alone; the quadric's own style stays GLU_FILL
      // in both.
      const std::vector<std::string> expected = {
          Line("glPolygonMode", GL_FRONT_AND_BACK, wired ? GL_LINE : GL_FILL), "gluNewQuadric()",
          Line("gluQuadricDrawStyle", "ptr", GLU_FILL), Line("gluQuadricOrientation", "ptr", GLU_OUTSIDE), c.drawn,
          Line("gluDeleteQuadric", "ptr")};
      EXPECT_EQ(expected, Calls()) << c.signature;
    }
  }
  // The centred box touches no matrix.
  EXPECT_EQ(0, RecordValues("Scene3D::Box(number, number, number)", {Number(2), Number(4), Number(6)}));
  EXPECT_EQ(0, CountPrefix("glPushMatrix"));
  // Place 3 here against 6 in the test with a corner, because the three matrix calls are missing.
  // The vertex itself is the same, since both boxes are drawn around their centre.
  EXPECT_EQ(Line("glVertex3f", -1.0f, -3.0f, 2.0f), Calls().at(3));
}

TEST_F(DrawRecords, NurbsSurfacesFilledWithAndWithoutNormalsAndWired) {
  // A net of 4 x 4 points: four x, four y, four rows of heights and 16 normals, with eight knots
  // each way for order 4.
  const char* setup =
      "global x = << 0, 1, 2, 3 >>; global y = x; global k = << 0, 0, 0, 0, 1, 1, 1, 1 >>;"
      "global h = << << 0,0,0,0 >>, << 0,1,1,0 >>, << 0,1,1,0 >>, << 0,0,0,0 >> >>;"
      "global n = << 0,1,0, 0,1,0, 0,1,0, 0,1,0, 0,1,0, 0,1,0, 0,1,0, 0,1,0,"
      "             0,1,0, 0,1,0, 0,1,0, 0,1,0, 0,1,0, 0,1,0, 0,1,0, 0,1,0 >>;";
  const char* five =
      "Scene3D::SplineSurface(refer object Vector, refer object Vector, refer object Vector, refer object Vector, "
      "refer object Vector)";
  const char* six =
      "Scene3D::SplineSurface(refer object Vector, refer object Vector, refer object Vector, refer object Vector, "
      "refer object Vector, refer object Vector)";
  // A step of 3 floats leads to the next point in a row and 4 * 3 = 12 to the next row. The
  // normals below are laid out the same way, so both calls differ in the map type alone.
  const std::string net = Line("gluNurbsSurface", "ptr", 8, "ptr", 8, "ptr", 3, 12, "ptr", 4, 4, GL_MAP2_VERTEX_3);
  const std::string normals = Line("gluNurbsSurface", "ptr", 8, "ptr", 8, "ptr", 3, 12, "ptr", 4, 4, GL_MAP2_NORMAL);
  EXPECT_EQ(0, Record(setup, five, {"x", "y", "h", "k", "k"}));
  std::vector<std::string> expected = {
      "gluNewNurbsRenderer()", Line("gluNurbsCallback", "ptr", GLU_ERROR, "ptr"), kFill, Line("glEnable", GL_AUTO_NORMAL),
      Line("gluNurbsProperty", "ptr", GLU_DISPLAY_MODE, static_cast<float>(GLU_FILL)), Line("gluBeginSurface", "ptr"),
      net, Line("gluEndSurface", "ptr"), Line("gluDeleteNurbsRenderer", "ptr")};
  EXPECT_EQ(expected, Calls());

  EXPECT_EQ(0, Record("", six, {"x", "y", "h", "n", "k", "k"}));
  // With normals given, OpenGL must not compute its own, so place 3 turns from enable to disable.
  // The normals go in at place 6, after gluBeginSurface and before the points.
  expected[3] = Line("glDisable", GL_AUTO_NORMAL);
  expected.insert(expected.begin() + 6, normals);
  EXPECT_EQ(expected, Calls());

  // Wired: the outline of the patches, the normals unused.
  scene_->wired = 1;
  // The same six arguments as before, but a wired scene sends neither the normals nor a call about
  // automatic ones.
  EXPECT_EQ(0, Record("", six, {"x", "y", "h", "n", "k", "k"}));
  const std::vector<std::string> wired = {
      "gluNewNurbsRenderer()", Line("gluNurbsCallback", "ptr", GLU_ERROR, "ptr"),
      Line("glPolygonMode", GL_FRONT_AND_BACK, GL_LINE),
      Line("gluNurbsProperty", "ptr", GLU_DISPLAY_MODE, static_cast<float>(GLU_OUTLINE_PATCH)),
      Line("gluBeginSurface", "ptr"), net, Line("gluEndSurface", "ptr"), Line("gluDeleteNurbsRenderer", "ptr")};
  EXPECT_EQ(wired, Calls());
  // One normal short: error 8, nothing made.
  EXPECT_EQ(ERR_OUT_OF_VECTOR, Record("global n = << 0,1,0 >>;", six, {"x", "y", "h", "n", "k", "k"}));
  // One normal for 16 points is refused early, before even the renderer is made, so there is
  // nothing to delete.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DrawRecords, DrawBitmapTilesThroughOneSmallTexture) {
  // Wider than one texture: the 300 columns are drawn as tiles of 256 and 44, both 200 rows high.
  NewBitmap("b", 300, 200, 300 * 200 * 3);
  VarRegister result;
  EXPECT_EQ(0, Record("", "Scene3D::DrawBitmap(number, number, number, refer object MBmp)", {"x0", "x0", "x0", "b"},
                      &result));
  // The texture is made once, and each tile is then loaded into it. The prefix leaves the last
  // argument, the data pointer, open.
  EXPECT_EQ(1, CountPrefix("glTexImage2D(3553, 0, 6408, 256, 256, 0, 6407, 5121"));
  EXPECT_EQ(1, Count(Line("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 256, 200, GL_RGB, GL_UNSIGNED_BYTE, "ptr")));
  EXPECT_EQ(1, Count(Line("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 44, 200, GL_RGB, GL_UNSIGNED_BYTE, "ptr")));
  // The second tile fills only part of the texture, so its coordinates end at 44/256 and 200/256;
  // going to 1 would show what the first tile left there.
  EXPECT_EQ(1, Count(Line("glTexCoord2f", 44.0f / 256, 200.0f / 256)));
  // The far corner of the last tile, where the two widths add up to the full 300.
  EXPECT_EQ(1, Count(Line("glVertex3f", 300.0f, 200.0f, 0.0f)));
  // The result is the bitmap's pixel string, turned red, green, blue.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(ResultTarget(result).GetData());
  ASSERT_NE(nullptr, bytes);
  // Pixel 1 was (1, 2, 3): now (3, 2, 1).
  EXPECT_EQ(3, bytes[3]);
  EXPECT_EQ(2, bytes[4]);
  EXPECT_EQ(1, bytes[5]);
}

TEST_F(DrawRecords, ShortPixelStringsAreRefusedUnread) {
  // 47 bytes where 4 x 4 pixels need 48: being short by a single byte must be enough to refuse the
  // bitmap.
  NewBitmap("b", 4, 4, 4 * 4 * 3 - 1);
  VarRegister result;
  EXPECT_EQ(ERR_OUT_OF_VECTOR,
            Record("", "Scene3D::PutBitmap(number, number, number, refer object MBmp)", {"x0", "x0", "x0", "b"}, &result));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(ERR_OUT_OF_VECTOR,
            Record("", "Scene3D::DrawBitmap(number, number, number, refer object MBmp)", {"x0", "x0", "x0", "b"}));
  EXPECT_TRUE(Calls().empty());
  // An 8 x 2 one-bit bitmap needs two rows of 4 bytes.
  const char* put2b = "Scene3D::Put2bBitmap(number, number, number, int, int, refer object String)";
  // A row of 8 one-bit pixels is one byte, padded to 4, so two rows need 8 bytes and the seven
  // given here are too few.
  EXPECT_EQ(ERR_OUT_OF_VECTOR, Record("global w = 8; global h = 2; global t = \"1234567\";", put2b,
                                      {"x0", "x0", "x0", "w", "h", "t"}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(0, Record("global t = \"12345678\";", put2b, {"x0", "x0", "x0", "w", "h", "t"}));
  EXPECT_EQ(1, CountPrefix("glBitmap(8, 2, 0, 0, 8, 0, ptr)"));
}

TEST_F(DrawRecords, ReadBackSizesThatNoStringHoldsReadNothing) {
  const char* read = "Scene3D::GetDIBits(number, number, int, int)";
  // An empty size of 0 x 0 is allowed and gives a string of length 0. Negative sizes are refused,
  // and so is 100000 x 100000, whose 30,000,000,000 bytes do not fit a 32-bit length.
  const struct {
    int32_t w, h;
    uint16_t error;
  } cases[] = {{1, 2, 0}, {0, 0, 0}, {-1, 2, ERR_OUT_OF_VECTOR}, {2, -1, ERR_OUT_OF_VECTOR},
               {100000, 100000, ERR_OUT_OF_VECTOR}};
  for (const auto& c : cases) {
    VarRegister result;
    EXPECT_EQ(c.error, RecordValues(read, {gltest::Number(0), gltest::Number(0), gltest::Integer(c.w),
                                           gltest::Integer(c.h)}, &result))
        << c.w << " x " << c.h;
    if (c.error) {
      EXPECT_TRUE(Calls().empty()) << c.w << " x " << c.h;
      // A refused size leaves the result unset, so a script can tell it from the zero-length
      // string of 0 x 0.
      EXPECT_EQ(ZV_EMPTY, ResultTarget(result).GetType());
    } else {
      EXPECT_EQ(c.w * c.h * 3, ResultTarget(result).GetLen());
      // Has to come before the read. With OpenGL's default alignment of 4, the 1 x 2 case would
      // pad its first row from 3 bytes to 4 and write 7 bytes into a string of 6.
      EXPECT_EQ(Line("glPixelStorei", GL_PACK_ALIGNMENT, 1), Calls().at(0));
    }
  }
}

TEST_F(DrawRecords, SelectionOverflowAnswersAnEmptyVector) {
  EXPECT_EQ(0, RecordValues("Scene3D::BeginSelection(int, int, int, int)",
                            {gltest::Integer(10), gltest::Integer(20), gltest::Integer(4), gltest::Integer(6)}));
  // Half the size is taken off the position, and y is turned to count from the bottom: 10 - 4 / 2
  // = 8 and 64 - 20 - 6 / 2 = 41.
  EXPECT_EQ(1, CountPrefix("gluPickMatrix(8, 41, 4, 6, ptr)"));
  ASSERT_NE(nullptr, g_selectBuffer);
  // A hit claiming more names than the buffer holds, and -1 hits.
  g_selectBuffer[0] = 100000;
  // OpenGL answers -1 when the hits did not fit. The buffer must then not be walked, as the count
  // of 100000 names would lead far past its end.
  g_hits = -1;
  VarRegister result;
  EXPECT_EQ(0, RecordValues("Scene3D::EndSelection(void)", {}, &result));
  EXPECT_EQ(ZV_VECTOR, ResultTarget(result).GetType());
  EXPECT_EQ(0, ResultTarget(result).GetDim());

  // One hit with names 7, 9 and the full depth range.
  RecordValues("Scene3D::BeginSelection(int, int, int, int)",
               {gltest::Integer(10), gltest::Integer(20), gltest::Integer(4), gltest::Integer(6)});
  // A hit record as OpenGL writes it: the number of names, the lowest depth, the highest depth,
  // then the names. It is written after BeginSelection, once g_selectBuffer holds the buffer of
  // this selection.
  const GLuint hit[] = {2, 0, 0xFFFFFFFFu, 7, 9};
  memcpy(g_selectBuffer, hit, sizeof hit);
  g_hits = 1;
  VarRegister hits;
  EXPECT_EQ(0, RecordValues("Scene3D::EndSelection(void)", {}, &hits));
  Variable& list = ResultTarget(hits);
  ASSERT_EQ(1, list.GetDim());
  Variable& first = list[0];
  ASSERT_EQ(2, first[0].GetDim());
  EXPECT_EQ(7, first[0][0].GetLongNumb());
  EXPECT_EQ(9, first[0][1].GetLongNumb());
  EXPECT_EQ(0.0f, first[1].GetFloatNumb());
  // Depths are divided by 2^31, so the full 32-bit range runs from 0 to 2: 0xFFFFFFFF gives just
  // under 2, which rounds to 2 as a float.
  EXPECT_EQ(2.0f, first[2].GetFloatNumb());
  // Put back because the count is shared by all tests of this program that use the fake.
  g_hits = 0;
}

TEST_F(DrawRecords, EndSelectionWithoutBeginIsTheSelectionError) {
  const int32_t noSelection = ErrorNumber("ERR_OGL_NO_SELECTION_MODE");
  // Refused by the scene's own record of the mode: OpenGL is not asked, so no call is recorded.
  EXPECT_EQ(noSelection, RecordValues("Scene3D::EndSelection(void)", {}));
  EXPECT_TRUE(Calls().empty());
  RecordValues("Scene3D::BeginSelection(int, int, int, int)",
               {gltest::Integer(1), gltest::Integer(1), gltest::Integer(1), gltest::Integer(1)});
  EXPECT_EQ(0, RecordValues("Scene3D::EndSelection(void)", {}));
  // A finished selection clears the mode again, so a second EndSelection fails just as one without
  // a beginning does.
  EXPECT_EQ(noSelection, RecordValues("Scene3D::EndSelection(void)", {}));
}

TEST_F(DrawRecords, ListsReachOpenGlOnlyWhenTheyMay) {
  // List names start at 1, so 0 and -3 are dropped without an error and without reaching OpenGL.
  EXPECT_EQ(0, RecordValues("Scene3D::NewList(int)", {gltest::Integer(0)}));
  EXPECT_EQ(0, RecordValues("Scene3D::NewList(int)", {gltest::Integer(-3)}));
  EXPECT_TRUE(Calls().empty());
  // Recorded and not carried out, so no real list is left open for TearDown to meet.
  EXPECT_EQ(0, RecordValues("Scene3D::NewList(int)", {gltest::Integer(5)}));
  EXPECT_EQ(std::vector<std::string>{Line("glNewList", 5u, GL_COMPILE)}, Calls());
  ASSERT_EQ(0, Run("global v = 0;"));
  Global("v").Init(ZV_VECTOR, 0);
  EXPECT_EQ(0, Record("", "Scene3D::CallLists(refer object Vector)", {"v"}));
  // An empty vector is still passed on, with a count of 0, for which OpenGL calls no list.
  EXPECT_EQ(std::vector<std::string>{"glCallLists(0, 5124, ptr)"}, Calls());
}

}  // namespace
