// The Scene3D methods of display lists, the name stack and selection.
//
// List names are OpenGL's own; the module keeps no table of them. A
// selection draws once into the scene's 512-word buffer over a small pick
// window (SelectionHits.h) and answers the hits as a Vector of
// [names, minimum depth, maximum depth].
#include <vector>

#include "Scene3DBindings.h"
#include "SceneDrawing.h"
#include "SelectionHits.h"
#include "VectorReaders.h"

namespace {

// Hands script calls on to OpenGL for display lists, picking names and selection, and writes
// generated list names or hits into the script's result. Handlers find their scene through SceneOf
// and make no GL call without one. Selection is a bracket: BeginSelection points GL at the scene's
// buffer and narrows the projection, the script then draws with names pushed or loaded, and
// EndSelection restores the projection and decodes the records. The two share the scene's
// selection buffer and its selectionDepth counter. The table at the end ties handlers to script
// signatures.
const GlApi& G() { return Gl(); }

int32_t Integer(VarRegister* args, int i) { return args[i].GetVar().GetLongNumb(); }

// When the result variable refers on to another one, the value goes into that target; a null from
// FollowIndirect means the variable itself is written.
void SetResultInt(VarRegister& result, int32_t value) {
  Variable& v = result.GetVar();
  Variable* target = v.FollowIndirect();
  (target ? *target : v) = static_cast<int>(value);
}

// ---- display lists

void GenList(VarRegister& result, VarRegister* args, int count, void*) {
  // Without a scene the result is left as it was, so no list name is written.
  if (!SceneOf(args, count)) return;
  SetResultInt(result, static_cast<int32_t>(G().glGenLists(1)));
}

void GenLists(VarRegister& result, VarRegister* args, int count, void*) {
  if (!SceneOf(args, count)) return;
  // GL answers the first name of an unbroken block: asking for 3 and getting 5 reserves 5, 6 and
  // 7. An answer of 0 means no names were reserved.
  SetResultInt(result, static_cast<int32_t>(G().glGenLists(Integer(args, 0))));
}

void NewList(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  const int32_t name = Integer(args, 0);
  // The test for name >= 1 runs before the cast because GL reserves 0, and -1 would turn into the
  // valid-looking name 4294967295. GL_COMPILE records without executing, so nothing is drawn until
  // the list is called.
  if (scene && scene->IsOpen() && name >= 1) G().glNewList(static_cast<GLuint>(name), GL_COMPILE);
}

void EndList(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneOf(args, count)) G().glEndList();
}

void CallList(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (scene && scene->IsOpen()) G().glCallList(static_cast<GLuint>(Integer(args, 0)));
}

void CallLists(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  Variable& names = render3d::FollowedValue(args[0].GetVar());
  const int32_t n = render3d::VectorCount(names);
  // At least one element is allocated so that data() is usable for an empty vector; n itself stays
  // 0 in that case and GL runs no list.
  std::vector<GLint> list(static_cast<size_t>(n > 0 ? n : 1));
  for (int32_t i = 0; i < n; ++i) list[i] = names[i].GetLongNumb();
  // GL reads the raw array by the type given, so GL_INT has to match the GLint elements of the
  // copy.
  if (scene->IsOpen()) G().glCallLists(n, GL_INT, list.data());
}

void DeleteList(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneOf(args, count)) G().glDeleteLists(static_cast<GLuint>(Integer(args, 0)), 1);
}

void DeleteLists(VarRegister&, VarRegister* args, int count, void*) {
  // The second argument is a length, not a last name: (5, 3) deletes 5, 6 and 7. GL ignores names
  // in the range that have no list.
  if (SceneOf(args, count)) G().glDeleteLists(static_cast<GLuint>(Integer(args, 0)), Integer(args, 1));
}

// ---- the name stack

void InitNameStack(VarRegister&, VarRegister* args, int count, void*) {
  // GL ignores name-stack calls outside selection mode, so the same script drawing code can serve
  // normal rendering and picking.
  if (SceneOf(args, count)) G().glInitNames();
}

void PushName(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneOf(args, count)) G().glPushName(static_cast<GLuint>(Integer(args, 0)));
}

void PopName(VarRegister&, VarRegister* args, int count, void*) {
  if (SceneOf(args, count)) G().glPopName();
}

void LoadName(VarRegister&, VarRegister* args, int count, void*) {
  // Replaces the top name instead of adding one, so a PushName has to come first; on an empty
  // stack GL records an error and changes nothing.
  if (SceneOf(args, count)) G().glLoadName(static_cast<GLuint>(Integer(args, 0)));
}

// ---- selection

void BeginSelection(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  const int32_t x = Integer(args, 0), y = Integer(args, 1), w = Integer(args, 2), h = Integer(args, 3);
  // GL needs the buffer before it enters GL_SELECT and refuses to change it while in that mode, so
  // these two calls cannot be swapped.
  G().glSelectBuffer(render3d::kSelectionWords, scene->selection);
  G().glRenderMode(GL_SELECT);
  GLint viewport[4] = {0, 0, 0, 0};
  G().glGetIntegerv(GL_VIEWPORT, viewport);
  G().glMatrixMode(GL_PROJECTION);
  // Saves the normal projection; the matching pop is in EndSelection.
  G().glPushMatrix();
  G().glLoadIdentity();
  double cx, cy;
  render3d::PickCentre(x, y, w, h, scene->client.bottom, &cx, &cy);
  // The pick matrix is multiplied in before the frustum so that it acts on already projected
  // coordinates, enlarging the small window to fill the clip volume. In the other order it would
  // distort eye space instead.
  G().gluPickMatrix(cx, cy, w, h, viewport);
  const float* box = scene->clipping;  // left, right, top, bottom, near, far
  // The box stores top before bottom while glFrustum wants bottom before top, hence index 3 ahead
  // of 2.
  G().glFrustum(box[0], box[1], box[3], box[2], box[4], box[5]);
  G().glMatrixMode(GL_MODELVIEW);
  // Lets the matching EndSelection through; it refuses to run while this counter is 0.
  scene->selectionDepth += 1;
}

// The hit list: one [names, min depth, max depth] per hit, in buffer order.
void StoreHits(VarRegister& result, const std::vector<render3d::SelectionHit>& hits) {
  Variable& v = result.GetVar();
  Variable* followed = v.FollowIndirect();
  Variable& list = followed ? *followed : v;
  // With no hits the result becomes an empty Vector, so a script can loop over it without a
  // special case.
  list.Init(ZV_VECTOR, static_cast<int32_t>(hits.size()));
  for (size_t i = 0; i < hits.size(); ++i) {
    Variable& hit = list[static_cast<int32_t>(i)];
    hit.Init(ZV_VECTOR, 3);
    Variable& names = hit[0];
    names.Init(ZV_VECTOR, static_cast<int32_t>(hits[i].Names.size()));
    hit[1] = hits[i].MinDepth;
    hit[2] = hits[i].MaxDepth;
    for (size_t n = 0; n < hits[i].Names.size(); ++n) names[static_cast<int32_t>(n)] = static_cast<int>(hits[i].Names[n]);
  }
}

void EndSelection(VarRegister& result, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  // An unmatched call stops here before any GL call, since popping a projection that was not
  // pushed would upset the matrix stack.
  if (scene->selectionDepth == 0) {
    Render3dError(OGL_NO_SELECTION_MODE, nullptr);
    return;
  }
  scene->selectionDepth -= 1;
  // The pop affects the current matrix mode, so projection is selected first and model-view is put
  // back for later drawing.
  G().glMatrixMode(GL_PROJECTION);
  G().glPopMatrix();
  G().glMatrixMode(GL_MODELVIEW);
  G().glFlush();
  // Leaving GL_SELECT is what yields the number of hits, so the buffer is decoded after this call
  // and not before.
  const GLint hits = G().glRenderMode(GL_RENDER);
  // An overflowed buffer (-1 hits) is not read at all: the answer is empty.
  StoreHits(result, render3d::ReadSelectionHits(scene->selection, render3d::kSelectionWords, hits));
}

// The parameter list of a signature fixes the args index its handler reads: DeleteLists(int, int)
// has the first name in args[0] and the length in args[1].
const CFuncDef kRecords[] = {
    {GenList, "Scene3D::GenList(void)"},
    {GenLists, "Scene3D::GenList(int)"},
    {NewList, "Scene3D::NewList(int)"},
    {EndList, "Scene3D::EndList(void)"},
    {CallList, "Scene3D::CallList(int)"},
    {CallLists, "Scene3D::CallLists(refer object Vector)"},
    {DeleteList, "Scene3D::DeleteList(int)"},
    {DeleteLists, "Scene3D::DeleteLists(int, int)"},
    {InitNameStack, "Scene3D::InitNameStack(void)"},
    {PushName, "Scene3D::PushName(int)"},
    {PopName, "Scene3D::PopName(void)"},
    {LoadName, "Scene3D::LoadName(int)"},
    {BeginSelection, "Scene3D::BeginSelection(int, int, int, int)"},
    {EndSelection, "Scene3D::EndSelection(void)"},
};

}  // namespace

ZkBindingGroup Scene3DListBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
