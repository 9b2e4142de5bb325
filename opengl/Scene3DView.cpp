// How a scene maps onto its canvas: the viewport inside the client area,
// the viewer (eye, centre, up), the view volume as a frustum or a
// perspective angle, and the model-view matrix operations, including the
// exchange of 4 x 4 matrices with the script class Matrix.
//
// A script matrix is indexed row first; OpenGL takes its matrices column
// by column, so element (r, c) is m[4c + r] on the OpenGL side.
#include <math.h>

#include "GlApi.h"
#include "Render3dFrame.h"
#include "Scene3DBindings.h"

namespace {

// Cuts toward zero; values outside the int range (and NaN) become the
// nearest bound (0 for NaN), so no conversion is undefined.
int64_t Trunc(float v) {
  // NaN is the one value that differs from itself. It would fail both range tests below and reach
  // the cast, so it is caught first.
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2^31; the next float is 2^31 itself, which no int holds.
  // From here up the result is the upper bound.
  if (v >= 2147483520.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int64_t>(v);
}

// A sum of truncated values, held to the int range OpenGL takes.
GLint Held(int64_t v) {
  // Works on 64-bit sums so that the addition itself cannot wrap: 10 + 2147483647 arrives as
  // 2147483657 and leaves as 2147483647.
  if (v > 2147483647) return 2147483647;
  if (v < -2147483647 - 1) return static_cast<GLint>(-2147483647 - 1);
  return static_cast<GLint>(v);
}

// Up normalised; (1, 0, 0) when it has no length; w 1.
void SetUp(SceneContext& scene, float x, float y, float z) {
  // The squares are summed in double, since the square of a component such as 1e30 is beyond
  // float. (0, 3, 4) has length 5 and is stored as (0, 0.6, 0.8).
  const float length = static_cast<float>(sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y +
                                               static_cast<double>(z) * z));
  if (length != 0.0f) {
    scene.up[0] = x / length;
    scene.up[1] = y / length;
    scene.up[2] = z / length;
  } else {
    scene.up[0] = 1.0f;
    scene.up[1] = 0.0f;
    scene.up[2] = 0.0f;
  }
  scene.up[3] = 1.0f;
}

// The script matrix as OpenGL's column-major array.
void FromScriptMatrix(Variable& matrix, GLdouble m[16]) {
  // Row and column trade places: the x translation, at row 0 and column 3 of the script matrix,
  // lands in m[12].
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[4 * c + r] = matrix[r][c].GetDoubleNumb();
}

// The inverse of FromScriptMatrix. It assigns elements only, so the caller has to pass a Matrix
// already made 4 x 4.
void ToScriptMatrix(const GLdouble m[16], Variable& matrix) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) matrix[r][c] = m[4 * c + r];
}

// ---- handlers

void Scene3DSetViewPort(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  // The script gives left, top, right, bottom, but the array keeps left, right, top, bottom:
  // SetViewPort(0, 10, 400, 300) is stored as {0, 400, 10, 300}.
  scene->viewport[0] = FloatArg(args[0]);  // left
  scene->viewport[2] = FloatArg(args[1]);  // top
  scene->viewport[1] = FloatArg(args[2]);  // right
  scene->viewport[3] = FloatArg(args[3]);  // bottom
  if (scene->IsOpen()) {
    scene->ApplyViewport();
    scene->ApplyProjection();
  }
}

// Answers a vector in stored order (left, right, top, bottom), which is not the argument order of
// SetViewPort.
void Scene3DGetViewPort(VarRegister& result, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  Variable& target = ResultTarget(result);
  target.Clear();
  target.Init(ZV_VECTOR, 0);
  for (float v : scene->viewport) {
    Variable item;
    item = v;
    target.vAppend(item);
  }
}

void Scene3DSetViewerPos(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  // Arguments 0 to 2 are the eye, 3 to 5 the centre and 6 to 8 the up vector. The fourth component
  // of eye and centre is left alone.
  for (int i = 0; i < 3; ++i) {
    scene->eye[i] = FloatArg(args[i]);
    scene->centre[i] = FloatArg(args[3 + i]);
  }
  // Up is kept normalised, so GetViewerPos may answer other numbers than were set: (0, 2, 0) reads
  // back as (0, 1, 0).
  SetUp(*scene, FloatArg(args[6]), FloatArg(args[7]), FloatArg(args[8]));
  // ApplyViewer starts from the identity, so rotations, translations and scales made so far are
  // dropped from the current matrix.
  if (scene->IsOpen()) scene->ApplyViewer();
}

void Scene3DGetViewerPos(VarRegister& result, VarRegister* args, int count, void* context) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  Variable& target = ResultTarget(result);
  target.Clear();
  target.Init(ZV_VECTOR, 0);
  // The order eye, centre, up matches the arguments of SetViewerPos, with each triple as one
  // point.
  for (const float* p : {scene->eye, scene->centre, scene->up}) {
    Variable point;
    MakePoint3(context, point, p);
    target.vAppend(point);
  }
}

void Scene3DSetClipping(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  // Bottom comes before top in the arguments but after it in the array; ApplyProjection relies on
  // top at index 2 and bottom at 3.
  scene->clipping[0] = FloatArg(args[0]);  // left
  scene->clipping[1] = FloatArg(args[1]);  // right
  scene->clipping[3] = FloatArg(args[2]);  // bottom
  scene->clipping[2] = FloatArg(args[3]);  // top
  scene->clipping[4] = FloatArg(args[4]);  // near
  scene->clipping[5] = FloatArg(args[5]);  // far
  if (scene->IsOpen()) scene->ApplyProjection();
}

void Scene3DSetPerspective(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  const float angle = FloatArg(args[0]);
  const float aspect = FloatArg(args[1]);
  float nearPlane = FloatArg(args[2]);
  const float farPlane = FloatArg(args[3]);
  // Written as a negated test so that NaN is replaced too. glFrustum refuses a near plane that is
  // not positive, and the height below is a multiple of it.
  if (!(nearPlane > 0.0f)) nearPlane = 1.0f;
  // The angle is the full vertical opening in degrees, so half of it gives the top edge on the
  // near plane. With angle 90, near 1 and aspect 2, top is about 1, bottom -1, and left and right
  // are -2 and 2.
  const float top = static_cast<float>(nearPlane * tan(angle / 180.0 * 3.14159 / 2.0));
  const float bottom = -top;
  scene->clipping[0] = bottom * aspect;  // left
  scene->clipping[1] = top * aspect;     // right
  scene->clipping[2] = top;
  scene->clipping[3] = bottom;
  scene->clipping[4] = nearPlane;
  scene->clipping[5] = farPlane;
  if (scene->IsOpen()) scene->ApplyProjection();
}

// Removes the viewer transform along with the model part. The stored eye, centre and up stay, and
// SetViewerPos on an open scene or LoadMatrix puts a viewer back.
void Scene3DLoadIdentityMatrix(VarRegister&, VarRegister* args, int count, void*) {
  if (!SceneOf(args, count)) return;
  Gl().glMatrixMode(GL_MODELVIEW);
  Gl().glLoadIdentity();
}

void Scene3DLoadMatrix(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  GLdouble m[16];
  FromScriptMatrix(args[0].GetVar(), m);
  // The script matrix is the model part only: the result is viewer x m, the form GetMatrix takes
  // apart again. ApplyViewer also leaves model-view mode selected, which the multiplication needs.
  scene->ApplyViewer();
  Gl().glMultMatrixd(m);
}

// Multiplies onto the current matrix from the right, so m acts on vertices before the transforms
// already there. Unlike LoadMatrix, it keeps what has accumulated.
void Scene3DMultiplyMatrix(VarRegister&, VarRegister* args, int count, void*) {
  if (!SceneOf(args, count)) return;
  GLdouble m[16];
  FromScriptMatrix(args[0].GetVar(), m);
  Gl().glMatrixMode(GL_MODELVIEW);
  Gl().glMultMatrixd(m);
}

// The script routine that takes the viewer part off the full model-view
// matrix; made once, on first use, and kept for the life of the library.
Variable& ModelPartFunction() {
  static Variable* function = nullptr;
  if (!function) {
    function = new Variable;
    // With full = look x model, Inverse(look) x full leaves the model part. The parameter order
    // must match the array that Scene3DGetMatrix passes.
    function->Init(ZV_SFUNC, "param FullMatr, LookMatr; return LookMatr->Inverse() * FullMatr;");
  }
  return *function;
}

// Reads the full model-view matrix, builds the viewer matrix alone in its place, restores the
// original, and lets a script function separate the two. The result suits LoadMatrix.
void Scene3DGetMatrix(VarRegister& result, VarRegister* args, int count, void* context) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  Processor* processor = HandlerProcessor(context);
  const GlApi& gl = Gl();
  GLdouble full[16] = {}, look[16] = {};
  gl.glMatrixMode(GL_MODELVIEW);
  // The push saves the matrix and leaves a copy on top, so the read that follows still sees the
  // full one. It needs a free level on the model-view stack.
  gl.glPushMatrix();
  gl.glGetDoublev(GL_MODELVIEW_MATRIX, full);
  gl.glLoadIdentity();
  // These must be the same values ApplyViewer uses; any difference would stay behind in the model
  // part.
  gl.gluLookAt(scene->eye[0], scene->eye[1], scene->eye[2], scene->centre[0], scene->centre[1], scene->centre[2],
               scene->up[0], scene->up[1], scene->up[2]);
  gl.glGetDoublev(GL_MODELVIEW_MATRIX, look);
  gl.glPopMatrix();
  // Tested only after the pop, so that leaving here keeps the matrix stack balanced.
  if (!processor) return;
  VarRegister matrices[2];
  for (int i = 0; i < 2; ++i) {
    VarRegister size[2];
    size[0].GetVar() = 4;
    size[1].GetVar() = 4;
    processor->MakeInstance(matrices[i].GetVar(), "Matrix", size, 2);
    // Without a Matrix object there is nothing to fill, and the handler ends without setting a
    // result.
    if (matrices[i].GetVar().GetType() != ZV_OBJECT) return;
  }
  ToScriptMatrix(full, matrices[0].GetVar());
  ToScriptMatrix(look, matrices[1].GetVar());
  processor->RunFunction(result, ModelPartFunction(), matrices, 2);
}

void Scene3DRotate(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  // Transforms live only in OpenGL's matrix and have no stored copy, so on a closed scene the call
  // is ignored, not deferred.
  if (!scene || !scene->IsOpen()) return;
  Gl().glMatrixMode(GL_MODELVIEW);
  // The script passes the axis first and the angle last; glRotatef wants the angle, in degrees,
  // first.
  Gl().glRotatef(FloatArg(args[3]), FloatArg(args[0]), FloatArg(args[1]), FloatArg(args[2]));
}

// The form of Rotate that takes its axis as a POINT3, leaving the angle as argument 1.
void Scene3DRotatePoint(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !scene->IsOpen()) return;
  float axis[3];
  Point3Of(args[0].GetVar(), axis);
  Gl().glMatrixMode(GL_MODELVIEW);
  Gl().glRotatef(FloatArg(args[1]), axis[0], axis[1], axis[2]);
}

// Moves along the axes as already transformed: after a rotation of 90 degrees about z,
// Translate(1, 0, 0) shifts along the former y axis.
void Scene3DTranslate(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !scene->IsOpen()) return;
  Gl().glMatrixMode(GL_MODELVIEW);
  Gl().glTranslatef(FloatArg(args[0]), FloatArg(args[1]), FloatArg(args[2]));
}

void Scene3DTranslatePoint(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !scene->IsOpen()) return;
  float p[3];
  Point3Of(args[0].GetVar(), p);
  Gl().glMatrixMode(GL_MODELVIEW);
  Gl().glTranslatef(p[0], p[1], p[2]);
}

// Scaling changes the length of normals as well, which affects lighting unless OpenGL is set to
// renormalise them.
void Scene3DSetScale(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !scene->IsOpen()) return;
  Gl().glMatrixMode(GL_MODELVIEW);
  Gl().glScalef(FloatArg(args[0]), FloatArg(args[1]), FloatArg(args[2]));
}

// No depth is counted here: the script has to pair each push with a PopModelMatrix, within
// OpenGL's limited stack.
void Scene3DPushModelMatrix(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !scene->IsOpen()) return;
  Gl().glMatrixMode(GL_MODELVIEW);
  Gl().glPushMatrix();
}

void Scene3DPopModelMatrix(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !scene->IsOpen()) return;
  Gl().glMatrixMode(GL_MODELVIEW);
  Gl().glPopMatrix();
}

// Each handler reads its arguments by position, so a signature and the indices in its handler must
// change together. Rotate and Translate appear twice, told apart by their parameter types.
const CFuncDef kRecords[] = {
    {Scene3DSetViewPort, "Scene3D::SetViewPort(number, number, number, number)"},
    {Scene3DGetViewPort, "Scene3D::GetViewPort(void)"},
    {Scene3DSetViewerPos,
     "Scene3D::SetViewerPos(number, number, number, number, number, number, number, number, number)"},
    {Scene3DGetViewerPos, "Scene3D::GetViewerPos(void)"},
    {Scene3DSetClipping, "Scene3D::SetClipping(number, number, number, number, number, number)"},
    {Scene3DSetPerspective, "Scene3D::SetPerspective(number, number, number, number)"},
    {Scene3DLoadIdentityMatrix, "Scene3D::LoadIdentityMatrix(void)"},
    {Scene3DLoadMatrix, "Scene3D::LoadMatrix(object Matrix)"},
    {Scene3DMultiplyMatrix, "Scene3D::MultiplyMatrix(object Matrix)"},
    {Scene3DGetMatrix, "Scene3D::GetMatrix(void)"},
    {Scene3DRotate, "Scene3D::Rotate(number, number, number, number)"},
    {Scene3DRotatePoint, "Scene3D::Rotate(refer object POINT3, number)"},
    {Scene3DTranslate, "Scene3D::Translate(number, number, number)"},
    {Scene3DTranslatePoint, "Scene3D::Translate(refer object POINT3)"},
    {Scene3DSetScale, "Scene3D::SetScale(number, number, number)"},
    {Scene3DPushModelMatrix, "Scene3D::PushModelMatrix(void)"},
    {Scene3DPopModelMatrix, "Scene3D::PopModelMatrix(void)"},
};

}  // namespace

void SceneContext::ApplyViewport() const {
  // The client's y runs downward and OpenGL's upward, so the lower edge becomes the origin. With
  // client left 0 and bottom 300, viewport {0, 200, 50, 150} gives x 0, y 150, width 200, height
  // 100.
  const GLint x = Held(client.left + Trunc(viewport[0]));
  const GLint y = Held(client.bottom - Trunc(viewport[3]));
  // Sizes are subtracted first and cut afterwards: edges 10.5 and 20.25 give width 9, where
  // cutting each edge first would give 10.
  Gl().glViewport(x, y, Held(Trunc(viewport[1] - viewport[0])), Held(Trunc(viewport[3] - viewport[2])));
}

void SceneContext::ApplyViewer() const {
  const GlApi& gl = Gl();
  gl.glMatrixMode(GL_MODELVIEW);
  // gluLookAt multiplies onto the current matrix, so without the identity repeated calls would
  // pile up.
  gl.glLoadIdentity();
  gl.gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], up[0], up[1], up[2]);
}

void SceneContext::ApplyProjection() const {
  const GlApi& gl = Gl();
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadIdentity();
  // glFrustum takes bottom before top, hence index 3 ahead of index 2.
  gl.glFrustum(clipping[0], clipping[1], clipping[3], clipping[2], clipping[4], clipping[5]);
  gl.glMatrixMode(GL_MODELVIEW);
}

ZkBindingGroup Scene3DViewBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
