// The Scene3D methods that draw cubic B-spline curves and surfaces through
// GLU's NURBS renderer (NurbsNet.h for the control points). The counts are
// checked before anything is converted; GLU's own complaints come back as
// the module's NURBS error with GLU's text. These methods draw into
// whatever rendering context is current on the thread.
#include "NurbsNet.h"
#include "Scene3DBindings.h"
#include "SceneDrawing.h"
#include "VectorReaders.h"

namespace {

using render3d::FollowedValue;
using render3d::KnotsFit;
using render3d::ReadNumbers;
using render3d::VectorCount;

// Draws spline curves and surfaces by converting script vectors to float arrays and passing them
// to a GLU NURBS renderer made for the one call. SplineCurve and SplineSurface are templates whose
// flag selects the overload and thereby the position of the knots in args. Both run in the same
// order: check counts, read numbers, build control points, create the renderer, draw, delete it.
// Errors raised by GLU during drawing arrive in NurbsError, which NewRenderer registers.
const GlApi& G() { return Gl(); }

// GLU's error callback carries no user data: it reports through the module
// error report, which needs no scene, on the thread that draws.
void GLAPIENTRY NurbsError(GLenum code) {
  // The text may be null for a code GLU does not know; the error is then reported without text.
  const GLubyte* text = G().gluErrorString(code);
  Render3dError(OGL_NURBS_ERROR, text ? reinterpret_cast<const char*>(text) : nullptr);
}

// The caller owns the renderer and has to delete it. A null result means GLU could not make one;
// the callers then return without drawing.
GLUnurbs* NewRenderer() {
  GLUnurbs* nurbs = G().gluNewNurbsRenderer();
  if (nurbs) G().gluNurbsCallback(nurbs, GLU_ERROR, reinterpret_cast<_GLUfuncptr>(NurbsError));
  return nurbs;
}

// Reports the broken count as a script error and passes the verdict through, so a caller can test
// and return in one line.
bool CountOk(bool ok) {
  if (!ok) ZelkError(ERR_OUT_OF_VECTOR);
  return ok;
}

// SplineCurve2D(x, y, knots) and SplineCurve3D(x, y, z, knots).
template <bool kSpace>
void SplineCurve(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  const int32_t n = VectorCount(args[0].GetVar());
  // The knots follow the coordinates: args[2] in the planar form, args[3] in the spatial one,
  // where args[2] holds z.
  const int knotsAt = kSpace ? 3 : 2;
  if (!CountOk(VectorCount(args[1].GetVar()) == n)) return;
  if (kSpace && !CountOk(VectorCount(args[2].GetVar()) == n)) return;
  // Has to pass before the knots are read, because n + kNurbsOrder of them are taken below. A
  // cubic has order 4, so 7 points go with 11 knots.
  if (!CountOk(KnotsFit(VectorCount(args[knotsAt].GetVar()), n))) return;
  const std::vector<float> x = ReadNumbers(args[0].GetVar(), n), y = ReadNumbers(args[1].GetVar(), n);
  const std::vector<float> z = kSpace ? ReadNumbers(args[2].GetVar(), n) : std::vector<float>();
  std::vector<float> knots = ReadNumbers(args[knotsAt].GetVar(), n + render3d::kNurbsOrder);
  // A null z selects the planar form; the points still have three floats each, which is the stride
  // given to gluNurbsCurve.
  std::vector<float> points = render3d::CurveControlPoints(x.data(), y.data(), kSpace ? z.data() : nullptr, n);
  GLUnurbs* nurbs = NewRenderer();
  if (!nurbs) return;
  G().gluBeginCurve(nurbs);
  G().gluNurbsCurve(nurbs, n + render3d::kNurbsOrder, knots.data(), 3, points.data(), render3d::kNurbsOrder,
                    GL_MAP1_VERTEX_3);
  G().gluEndCurve(nurbs);
  G().gluDeleteNurbsRenderer(nurbs);
}

// Strides are counted in floats: 3 from one s point to the next and 3 * ns from one t row to the
// next. With ns = 5 a row takes 15 floats, so the point at s = 2, t = 1 begins at float 21. Vertex
// and normal nets share this layout.
void NurbsSurface(GLUnurbs* nurbs, std::vector<float>& sKnots, std::vector<float>& tKnots, int32_t ns,
                  float* points, GLenum type) {
  G().gluNurbsSurface(nurbs, static_cast<GLint>(sKnots.size()), sKnots.data(), static_cast<GLint>(tKnots.size()),
                      tKnots.data(), 3, 3 * ns, points, render3d::kNurbsOrder, render3d::kNurbsOrder, type);
}

// SplineSurface(x, y, heights, sKnots, tKnots) and, with normals before the
// knots, SplineSurface(x, y, heights, normals, sKnots, tKnots).
template <bool kNormals>
void SplineSurface(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  Variable& heights = FollowedValue(args[2].GetVar());
  // Normals, when present, take args[3] and push the knots back by one: 3 and 4 without them, 4
  // and 5 with them.
  const int sAt = kNormals ? 4 : 3, tAt = sAt + 1;
  const int32_t ns = VectorCount(args[0].GetVar()), nt = VectorCount(args[1].GetVar());
  if (!CountOk(KnotsFit(VectorCount(args[sAt].GetVar()), ns))) return;
  if (!CountOk(KnotsFit(VectorCount(args[tAt].GetVar()), nt))) return;
  // Heights hold one row per y and one number per x: 4 x values and 5 y values need 5 rows of 4.
  if (!CountOk(VectorCount(heights) == nt)) return;
  for (int32_t j = 0; j < nt; ++j)
    if (!CountOk(VectorCount(heights[j]) == ns)) return;
  render3d::FloatTriples normals;
  if (kNormals) {
    normals = render3d::ReadPoints(args[3].GetVar());
    // One normal per grid point, with x running fastest, because the list is passed to GLU with
    // the strides of the control net.
    if (!CountOk(normals.Count == ns * nt)) return;
  }
  const std::vector<float> x = ReadNumbers(args[0].GetVar(), ns), y = ReadNumbers(args[1].GetVar(), nt);
  std::vector<float> grid(static_cast<size_t>(ns) * nt);
  for (int32_t j = 0; j < nt; ++j) {
    const std::vector<float> row = ReadNumbers(heights[j], ns);
    // Row j lands at offset j * ns, giving the flat grid that SurfaceControlNet takes.
    std::copy(row.begin(), row.end(), grid.begin() + static_cast<ptrdiff_t>(j) * ns);
  }
  std::vector<float> sKnots = ReadNumbers(args[sAt].GetVar(), ns + render3d::kNurbsOrder);
  std::vector<float> tKnots = ReadNumbers(args[tAt].GetVar(), nt + render3d::kNurbsOrder);
  std::vector<float> net = render3d::SurfaceControlNet(x.data(), ns, y.data(), nt, grid.data());

  GLUnurbs* nurbs = NewRenderer();
  if (!nurbs) return;
  if (scene->wired) {
    G().glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // GLU_OUTLINE_PATCH draws just the borders of the patches, GLU_OUTLINE_POLYGON the edges of
    // the polygons GLU splits them into.
    G().gluNurbsProperty(nurbs, GLU_DISPLAY_MODE, scene->outlinePatch ? GLU_OUTLINE_PATCH : GLU_OUTLINE_POLYGON);
    G().gluBeginSurface(nurbs);
    NurbsSurface(nurbs, sKnots, tKnots, ns, net.data(), GL_MAP2_VERTEX_3);
    G().gluEndSurface(nurbs);
  } else {
    G().glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // While GL_AUTO_NORMAL is on, GL derives normals from the surface and ignores a normal map, so
    // it is switched off when the script supplies its own.
    if (kNormals) G().glDisable(GL_AUTO_NORMAL);
    else G().glEnable(GL_AUTO_NORMAL);
    G().gluNurbsProperty(nurbs, GLU_DISPLAY_MODE, GLU_FILL);
    G().gluBeginSurface(nurbs);
    // Normals and vertices go into the same begin/end block with the same knots, so GLU evaluates
    // both at the same parameters.
    if (kNormals) NurbsSurface(nurbs, sKnots, tKnots, ns, normals.Values.data(), GL_MAP2_NORMAL);
    NurbsSurface(nurbs, sKnots, tKnots, ns, net.data(), GL_MAP2_VERTEX_3);
    G().gluEndSurface(nurbs);
  }
  G().gluDeleteNurbsRenderer(nurbs);
}

// The two SplineSurface rows share a name and differ by one Vector, the normals; the template flag
// must agree with the signature beside it.
const CFuncDef kRecords[] = {
    {SplineCurve<false>, "Scene3D::SplineCurve2D(refer object Vector, refer object Vector, refer object Vector)"},
    {SplineCurve<true>,
     "Scene3D::SplineCurve3D(refer object Vector, refer object Vector, refer object Vector, refer object Vector)"},
    {SplineSurface<false>,
     "Scene3D::SplineSurface(refer object Vector, refer object Vector, refer object Vector, refer object Vector, "
     "refer object Vector)"},
    {SplineSurface<true>,
     "Scene3D::SplineSurface(refer object Vector, refer object Vector, refer object Vector, refer object Vector, "
     "refer object Vector, refer object Vector)"},
};

}  // namespace

ZkBindingGroup Scene3DNurbsBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
