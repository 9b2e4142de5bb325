// The Scene3D methods that draw primitives from script vectors, and the
// two that put a colour or a material into the scene's OpenGL state.
//
// Each handler reads its vectors once into float lists (VectorReaders.h),
// stops silently when reading reported an error (also one that a script
// handler took), checks the counts of its family (error 8, nothing drawn)
// and then emits the primitive in immediate mode, only while the scene is
// open and bound.
#include <new>

#include "PrimitiveGeometry.h"
#include "Scene3DBindings.h"
#include "SceneDrawing.h"
#include "VectorReaders.h"

namespace {

using render3d::FloatTriples;
using render3d::ReadColours;
using render3d::ReadPoints;

// Sends script vertices, normals and colours to OpenGL one by one and sets the colour or material
// used by later drawing. Handlers fetch their scene, load FloatTriples, mostly through ReadLists,
// and pass them to an emitter such as EmitWithNormals or EmitTriangles. Where a count rule exists
// it is tested before render3d::Drawable, so a wrong count is reported even if the scene cannot be
// drawn on at that moment. The scene's lighting flag decides how a colour reaches GL, and its
// smooth flags are applied when points or lines are drawn. Template arguments in kRecords choose
// the primitive and its count rule.
const GlApi& G() { return Gl(); }

void Vertex(const FloatTriples& l, int32_t i) { G().glVertex3f(l.At(i)[0], l.At(i)[1], l.At(i)[2]); }
void Normal(const FloatTriples& l, int32_t i) { G().glNormal3f(l.At(i)[0], l.At(i)[1], l.At(i)[2]); }
void Normal(const float* n) { G().glNormal3f(n[0], n[1], n[2]); }
void Colour(const FloatTriples& l, int32_t i) { G().glColor3f(l.At(i)[0], l.At(i)[1], l.At(i)[2]); }

// Any non-zero value counts as on. GL forbids these calls between glBegin and glEnd, so callers
// switch before they begin a primitive.
void Switch(GLenum cap, int32_t on) {
  if (on) G().glEnable(cap);
  else G().glDisable(cap);
}

// The lists of one call, read in argument order: vertices, normals,
// colours (the colours against the vertex count). False when reading ran
// out of memory or recorded an error: the handler then stops.
bool ReadLists(VarRegister* args, int vectors, FloatTriples* points, FloatTriples* normals, FloatTriples* colours) {
  // The mark is taken before the first read, so Failed() covers the reads of this call.
  const ErrorMark mark;
  try {
    *points = ReadPoints(args[0].GetVar());
    // After a failed read the remaining vectors are left alone, and lists beyond the vectors count
    // are not touched, which lets callers pass one dummy for several of them.
    if (vectors > 1 && !mark.Failed()) *normals = ReadPoints(args[1].GetVar());
    if (vectors > 2 && !mark.Failed()) *colours = ReadColours(args[2].GetVar(), points->Count);
  } catch (const std::bad_alloc&) {
    // An allocation failure ends here as a plain false, so the exception does not travel on into
    // the script engine.
    return false;
  }
  return !mark.Failed();
}

// ---- points and lines

template <GLenum kMode, GLenum kSmooth>
void DrawPlain(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  FloatTriples points, none;
  // One dummy list stands in for both normals and colours, as a count of 1 reads neither.
  if (!ReadLists(args, 1, &points, &none, &none)) return;
  if (!render3d::Drawable(*scene)) return;
  // The flag lives in the scene, not in GL, so it is applied before every draw; the primitive's
  // template argument decides whether the point or the line flag counts.
  Switch(kSmooth, kSmooth == GL_POINT_SMOOTH ? scene->smoothPoint : scene->smoothLine);
  G().glBegin(kMode);
  // GL_LINES pairs vertices and GL drops an odd last one, so 5 points give 2 lines; as
  // GL_LINE_STRIP the same 5 points give 4 joined segments.
  for (int32_t i = 0; i < points.Count; ++i) Vertex(points, i);
  G().glEnd();
}

void SetPointSize(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !scene->IsOpen()) return;
  // Stays in force in GL for later points. GL rejects a size of zero or less and keeps the former
  // one.
  G().glPointSize(args[0].GetVar().GetFloatNumb());
}

void ColorLines(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  FloatTriples points, colours;
  const ErrorMark mark;
  // Reads its lists itself because the colours are in args[1], the place where ReadLists expects
  // normals. The points come first, since their count is passed on to the colour reader.
  try {
    points = ReadPoints(args[0].GetVar());
    if (!mark.Failed()) colours = ReadColours(args[1].GetVar(), points.Count);
  } catch (const std::bad_alloc&) {
    return;
  }
  // The loop below uses one index for both lists, so the counts have to be equal before it starts.
  if (mark.Failed() || colours.Count != points.Count) return;
  if (!render3d::Drawable(*scene)) return;
  Switch(GL_LINE_SMOOTH, scene->smoothLine);
  G().glBegin(GL_LINES);
  for (int32_t i = 0; i < points.Count; ++i) {
    Colour(colours, i);
    Vertex(points, i);
  }
  G().glEnd();
}

// ---- filled primitives

// Reports the broken count rule; true when the handler may go on.
bool CountsOk(bool ok) {
  if (!ok) ZelkError(ERR_OUT_OF_VECTOR);
  return ok;
}

// Vertices with given normals, one each, optionally a colour after the
// normal: strips, quads and polygons.
void EmitWithNormals(GLenum mode, const FloatTriples& points, const FloatTriples& normals,
                     const FloatTriples* colours) {
  G().glBegin(mode);
  for (int32_t i = 0; i < points.Count; ++i) {
    // Normal and colour are current state that GL attaches to a vertex when glVertex is called, so
    // both have to be set before it.
    Normal(normals, i);
    if (colours) Colour(*colours, i);
    Vertex(points, i);
  }
  G().glEnd();
}

// The rule is a template argument so that each primitive brings its own count test. It has to
// guarantee one normal per vertex, because EmitWithNormals indexes both lists with the same i and
// checks nothing.
template <GLenum kMode, bool (*kRule)(int32_t, int32_t)>
void DrawWithNormals(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  FloatTriples points, normals, none;
  if (!ReadLists(args, 2, &points, &normals, &none)) return;
  if (!CountsOk(kRule(points.Count, normals.Count))) return;
  if (!render3d::Drawable(*scene)) return;
  render3d::ApplyPolygonMode(*scene);
  EmitWithNormals(kMode, points, normals, nullptr);
}

// The three-list form of DrawWithNormals. Its rule must also guarantee one colour per vertex, for
// the same shared index.
template <GLenum kMode, bool (*kRule)(int32_t, int32_t, int32_t)>
void DrawColoured(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  FloatTriples points, normals, colours;
  if (!ReadLists(args, 3, &points, &normals, &colours)) return;
  if (!CountsOk(kRule(points.Count, normals.Count, colours.Count))) return;
  if (!render3d::Drawable(*scene)) return;
  render3d::ApplyPolygonMode(*scene);
  EmitWithNormals(kMode, points, normals, &colours);
}

void TrianglesComputed(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  FloatTriples points, none;
  if (!ReadLists(args, 1, &points, &none, &none)) return;
  if (!CountsOk(render3d::ComputedTrianglesCountOk(points.Count))) return;
  if (!render3d::Drawable(*scene)) return;
  render3d::ApplyPolygonMode(*scene);
  G().glBegin(GL_TRIANGLES);
  // Triangle t owns vertices 3t to 3t + 2: with 6 points, t = 1 takes 3, 4 and 5. The single
  // normal set before them holds for all three, so the triangle is shaded flat.
  for (int32_t t = 0; t < points.Count / 3; ++t) {
    float n[3];
    render3d::TriangleNormal(points.At(3 * t), points.At(3 * t + 1), points.At(3 * t + 2), n);
    Normal(n);
    for (int k = 0; k < 3; ++k) Vertex(points, 3 * t + k);
  }
  G().glEnd();
}

// A vertex colour while lighting is on: a material made from the colour,
// applied to both faces and dropped.
void ColourAsMaterial(const FloatTriples& colours, int32_t i) {
  const float* c = colours.At(i);
  // Script colours have three components, so the alpha is fixed at 1. EmitTriangles gets here
  // between glBegin and glEnd, where GL accepts few calls; glMaterial is one of them, so Apply has
  // to stay within that set.
  MaterialRecord material(GlColor(c[0], c[1], c[2], 1.0f));
  material.Apply();
}

// Triangles with normals (and colours): one normal (colour) per vertex, or
// one per triangle when there are a third as many.
void EmitTriangles(const SceneContext& scene, const FloatTriples& points, const FloatTriples& normals,
                   const FloatTriples* colours) {
  // With lighting on, GL ignores plain glColor unless colour material is enabled, so the colour is
  // sent as a material instead. Without a colour list this does nothing.
  auto colour = [&](int32_t i) {
    if (!colours) return;
    if (scene.lighting) ColourAsMaterial(*colours, i);
    else Colour(*colours, i);
  };
  G().glBegin(GL_TRIANGLES);
  // The normal count alone picks the layout: 6 points with 6 normals are sent vertex by vertex, 6
  // points with 2 normals triangle by triangle. Colours use the same index as normals in both
  // branches, so the count rule has to keep those two lists equally long.
  if (normals.Count == points.Count) {
    for (int32_t i = 0; i < points.Count; ++i) {
      colour(i);
      Normal(normals, i);
      Vertex(points, i);
    }
  } else {
    for (int32_t t = 0; t < normals.Count; ++t) {
      colour(t);
      Normal(normals, t);
      // Normal t serves the whole triangle: t = 1 covers vertices 3, 4 and 5.
      for (int k = 0; k < 3; ++k) Vertex(points, 3 * t + k);
    }
  }
  G().glEnd();
}

void TrianglesWithNormals(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  FloatTriples points, normals, none;
  if (!ReadLists(args, 2, &points, &normals, &none)) return;
  // Must hold before EmitTriangles, which treats any normal count other than the vertex count as
  // one normal per triangle.
  if (!CountsOk(render3d::TrianglesCountsOk(points.Count, normals.Count))) return;
  if (!render3d::Drawable(*scene)) return;
  render3d::ApplyPolygonMode(*scene);
  EmitTriangles(*scene, points, normals, nullptr);
}

void ColorTriangles(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  FloatTriples points, normals, colours;
  if (!ReadLists(args, 3, &points, &normals, &colours)) return;
  if (!CountsOk(render3d::ColorTrianglesCountsOk(points.Count, normals.Count, colours.Count))) return;
  if (!render3d::Drawable(*scene)) return;
  render3d::ApplyPolygonMode(*scene);
  EmitTriangles(*scene, points, normals, &colours);
}

void TriangleStripComputed(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  FloatTriples points, none;
  if (!ReadLists(args, 1, &points, &none, &none)) return;
  if (!CountsOk(render3d::ComputedTriangleStripCountOk(points.Count))) return;
  if (!render3d::Drawable(*scene)) return;
  FloatTriples normals;
  // Normals are computed after the Drawable test, so a scene that cannot be drawn on costs no such
  // work. Values is filled directly, so Count is set by hand to match; the emitter takes one
  // normal per strip vertex.
  normals.Values = render3d::StripNormals(points.Values.data(), points.Count);
  normals.Count = points.Count;
  render3d::ApplyPolygonMode(*scene);
  EmitWithNormals(GL_TRIANGLE_STRIP, points, normals, nullptr);
}

// ---- indexed triangles over groups, a material per group

// The material joined to an element of the materials vector: an instance,
// or one reached through a pointer or reference. Another value is error 40
// and gives none; an object without a material gives none silently.
MaterialRecord* MaterialOfElement(Variable& element) {
  const uint16_t type = element.GetType();
  ZObject* object = nullptr;
  // ZV_OBJECT is compared as a whole type while pointer and reference are flag bits, so a
  // reference to an object passes too. The object is asked for just in these cases; other types
  // keep the null and end in the error below.
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) object = element.GetZObject();
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    return nullptr;
  }
  // The cast gives null when the object's partner is of another class, which the caller treats as
  // having no material.
  return dynamic_cast<MaterialRecord*>(ZkPartnerOfObject(object));
}

void TrianglesEx(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  Variable& vertexGroups = render3d::FollowedValue(args[0].GetVar());
  Variable& normalGroups = render3d::FollowedValue(args[1].GetVar());
  const int32_t groups = render3d::VectorCount(vertexGroups);
  std::vector<FloatTriples> vertices, normals;
  const ErrorMark mark;
  try {
    vertices.resize(static_cast<size_t>(groups));
    normals.resize(static_cast<size_t>(groups));
    // Stops at the first failed group; the mark is tested again between vertices and normals so
    // that one bad vector does not lead to further reads.
    for (int32_t g = 0; g < groups && !mark.Failed(); ++g) {
      vertices[g] = ReadPoints(vertexGroups[g]);
      if (!mark.Failed()) normals[g] = ReadPoints(normalGroups[g]);
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  if (mark.Failed()) return;
  std::vector<int32_t> groupVertices;
  for (int32_t g = 0; g < groups; ++g) {
    // A group needs one normal per vertex and whole triangles: 6 and 6 pass, 6 and 5 fail, and so
    // do 4 and 4. One bad group rejects the entire call.
    if (vertices[g].Count != normals[g].Count || vertices[g].Count % 3 != 0) {
      ZelkError(ERR_OUT_OF_VECTOR);
      return;
    }
    groupVertices.push_back(vertices[g].Count);
  }

  // Every index is checked before the first run begins: an index that
  // names no triangle is error 8 and nothing is drawn.
  Variable& indexVector = render3d::FollowedValue(args[2].GetVar());
  const int32_t indexCount = render3d::VectorCount(indexVector);
  std::vector<int32_t> indices(static_cast<size_t>(indexCount));
  for (int32_t i = 0; i < indexCount; ++i) indices[i] = indexVector[i].GetLongNumb();
  std::vector<render3d::TriangleRun> runs;
  // The plan turns the index list into runs, each naming a group and the first vertices of its
  // triangles. Each run becomes one glBegin block with one material.
  if (!CountsOk(render3d::PlanTriangleRuns(groupVertices, indices.data(), indexCount, &runs))) return;
  if (!render3d::Drawable(*scene)) return;

  Variable& materials = render3d::FollowedValue(args[3].GetVar());
  render3d::ApplyPolygonMode(*scene);
  for (const render3d::TriangleRun& run : runs) {
    // The group number also picks the material, so the materials vector runs parallel to the
    // vertex groups. When none is found the run is still drawn, with the material already in force
    // in GL.
    MaterialRecord* material = MaterialOfElement(materials[run.Group]);
    if (material) material->Apply();
    G().glBegin(GL_TRIANGLES);
    const FloatTriples& v = vertices[run.Group];
    const FloatTriples& n = normals[run.Group];
    // First vertices count from the start of the group: 3 draws its vertices 3, 4 and 5 with the
    // normals at the same places.
    for (int32_t first : run.FirstVertex)
      for (int k = 0; k < 3; ++k) {
        Normal(n, first + k);
        Vertex(v, first + k);
      }
    G().glEnd();
  }
}

// ---- colour and material

void ApplyColour(const SceneContext& scene, float r, float g, float b, float a) {
  if (!scene.IsOpen()) return;
  // Under lighting GL takes surface colour from the material, so colour material is enabled to
  // make glColor drive ambient and diffuse on both faces. It stays enabled until SetMaterial turns
  // it off.
  if (scene.lighting) {
    G().glEnable(GL_COLOR_MATERIAL);
    G().glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  }
  G().glColor4f(r, g, b, a);
}

void SetColorObject(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  GlColor* colour = ColorArgument(args[0]);
  // Without a colour record behind the argument, the current GL colour stays as it is.
  if (!colour) return;
  ApplyColour(*scene, colour->r, colour->g, colour->b, colour->a);
}

void SetColorNumbers(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  const GlColor colour(args[0].GetVar().GetFloatNumb(), args[1].GetVar().GetFloatNumb(),
                       args[2].GetVar().GetFloatNumb(), args[3].GetVar().GetFloatNumb());
  ApplyColour(*scene, colour.r, colour.g, colour.b, colour.a);
}

void SetMaterial(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  MaterialRecord* material = PartnerOf<MaterialRecord>(args[0], "OglMaterial");
  if (!material || !scene->IsOpen()) return;
  // While colour material is enabled, the current colour overrides the ambient and diffuse parts
  // of a material. An earlier SetColor would therefore mask the new material if this were not
  // disabled before Apply.
  if (scene->lighting) G().glDisable(GL_COLOR_MATERIAL);
  material->Apply();
}

// Triangles, TriangleStrip and SetColor appear twice, told apart by their parameters. In a
// template row the GL mode and the count rule belong together: quads with a polygon rule would let
// wrong counts through to the emitter.
const CFuncDef kRecords[] = {
    {SetPointSize, "Scene3D::SetPointSize(number)"},
    {DrawPlain<GL_POINTS, GL_POINT_SMOOTH>, "Scene3D::SetPoints(refer object Vector)"},
    {DrawPlain<GL_LINE_STRIP, GL_LINE_SMOOTH>, "Scene3D::LineStrip(refer object Vector)"},
    {DrawPlain<GL_LINES, GL_LINE_SMOOTH>, "Scene3D::Lines(refer object Vector)"},
    {ColorLines, "Scene3D::ColorLines(refer object Vector, refer object Vector)"},
    {TrianglesComputed, "Scene3D::Triangles(refer object Vector)"},
    {TrianglesWithNormals, "Scene3D::Triangles(refer object Vector, refer object Vector)"},
    {ColorTriangles, "Scene3D::ColorTriangles(refer object Vector, refer object Vector, refer object Vector)"},
    {TrianglesEx,
     "Scene3D::TrianglesEx(refer object Vector, refer object Vector, refer object Vector, refer object Vector)"},
    {DrawWithNormals<GL_TRIANGLE_STRIP, render3d::TriangleStripCountsOk>,
     "Scene3D::TriangleStrip(refer object Vector, refer object Vector)"},
    {TriangleStripComputed, "Scene3D::TriangleStrip(refer object Vector)"},
    {DrawWithNormals<GL_QUAD_STRIP, render3d::QuadStripCountsOk>,
     "Scene3D::QuadStrip(refer object Vector, refer object Vector)"},
    {DrawWithNormals<GL_QUADS, render3d::QuadsCountsOk>, "Scene3D::Quads(refer object Vector, refer object Vector)"},
    {DrawColoured<GL_QUADS, render3d::ColorQuadsCountsOk>,
     "Scene3D::ColorQuads(refer object Vector, refer object Vector, refer object Vector)"},
    {DrawWithNormals<GL_POLYGON, render3d::PolygonCountsOk>,
     "Scene3D::Polygon(refer object Vector, refer object Vector)"},
    {DrawColoured<GL_POLYGON, render3d::ColorPolygonCountsOk>,
     "Scene3D::ColorPolygon(refer object Vector, refer object Vector, refer object Vector)"},
    {SetColorObject, "Scene3D::SetColor(refer object OglColor)"},
    {SetColorNumbers, "Scene3D::SetColor(number, number, number, number)"},
    {SetMaterial, "Scene3D::SetMaterial(refer object OglMaterial)"},
};

}  // namespace

// The group points at the static table, and its length is worked out from the array, so a new row
// needs no count to be changed.
ZkBindingGroup Scene3DPrimitiveBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
