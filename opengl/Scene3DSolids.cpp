// The Scene3D methods that draw whole solids: spheres, cylinders and disks
// through a GLU quadric made for the one call, boxes and tori from quads
// (SolidGeometry.h). Each draws at the current model-view transform, only
// while the scene is open and bound, and honours the wired switch.
#include "Scene3DBindings.h"
#include "SceneDrawing.h"
#include "SolidGeometry.h"

namespace {

const GlApi& G() { return Gl(); }

float Number(VarRegister* args, int i) { return args[i].GetVar().GetFloatNumb(); }
int32_t Integer(VarRegister* args, int i) { return args[i].GetVar().GetLongNumb(); }

// The scene when it can be drawn on, its polygon mode set; null otherwise.
SceneContext* DrawingScene(VarRegister* args, int count) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !render3d::Drawable(*scene)) return nullptr;
  render3d::ApplyPolygonMode(*scene);
  return scene;
}

// A quadric filled and facing outward, for one call.
template <class Draw>
void WithQuadric(Draw draw) {
  GLUquadric* quadric = G().gluNewQuadric();
  if (!quadric) return;
  G().gluQuadricDrawStyle(quadric, GLU_FILL);
  G().gluQuadricOrientation(quadric, GLU_OUTSIDE);
  draw(quadric);
  G().gluDeleteQuadric(quadric);
}

void DrawSphere(const float centre[3], float radius, int32_t n) {
  WithQuadric([&](GLUquadric* q) {
    G().glMatrixMode(GL_MODELVIEW);
    G().glPushMatrix();
    G().glTranslatef(centre[0], centre[1], centre[2]);
    G().gluSphere(q, radius, n, n);
    G().glPopMatrix();
  });
}

// Sphere(x, y, z, radius [, n]) and Sphere(POINT3, radius [, n]).
template <bool kRecord, bool kSlices>
void Sphere(VarRegister&, VarRegister* args, int count, void*) {
  if (!DrawingScene(args, count)) return;
  float centre[3];
  int at = 0;
  if (kRecord) {
    render3d::ReadPosition(args[0].GetVar(), centre);
    at = 1;
  } else {
    for (int k = 0; k < 3; ++k) centre[k] = Number(args, k);
    at = 3;
  }
  DrawSphere(centre, Number(args, at), kSlices ? Integer(args, at + 1) : 10);
}

template <bool kSlices>
void Cylinder(VarRegister&, VarRegister* args, int count, void*) {
  if (!DrawingScene(args, count)) return;
  const int32_t slices = kSlices ? Integer(args, 3) : 10, stacks = kSlices ? Integer(args, 4) : 10;
  WithQuadric([&](GLUquadric* q) { G().gluCylinder(q, Number(args, 0), Number(args, 1), Number(args, 2), slices, stacks); });
}

void Disk(VarRegister&, VarRegister* args, int count, void*) {
  if (!DrawingScene(args, count)) return;
  const int32_t slices = Integer(args, 2);
  WithQuadric([&](GLUquadric* q) { G().gluDisk(q, Number(args, 0), Number(args, 1), slices, slices); });
}

void PartialDisk(VarRegister&, VarRegister* args, int count, void*) {
  if (!DrawingScene(args, count)) return;
  const int32_t slices = Integer(args, 4);
  WithQuadric([&](GLUquadric* q) {
    G().gluPartialDisk(q, Number(args, 0), Number(args, 1), slices, slices, Number(args, 2), Number(args, 3));
  });
}

void CentredBox(float a, float b, float c) {
  G().glBegin(GL_QUADS);
  for (const render3d::BoxFace& face : render3d::CentredBoxFaces(a, b, c)) {
    G().glNormal3f(face.Normal[0], face.Normal[1], face.Normal[2]);
    for (const auto& corner : face.Corners) G().glVertex3f(corner[0], corner[1], corner[2]);
  }
  G().glEnd();
}

// Box(x, y, z, a, b, c): the box filling x .. x + a, y .. y + c, z .. z + b.
void CornerBox(VarRegister&, VarRegister* args, int count, void*) {
  if (!DrawingScene(args, count)) return;
  const float x = Number(args, 0), y = Number(args, 1), z = Number(args, 2);
  const float a = Number(args, 3), b = Number(args, 4), c = Number(args, 5);
  G().glMatrixMode(GL_MODELVIEW);
  G().glPushMatrix();
  G().glTranslatef(x + a / 2, y + c / 2, z + b / 2);
  CentredBox(a, b, c);
  G().glPopMatrix();
}

void SizedBox(VarRegister&, VarRegister* args, int count, void*) {
  if (!DrawingScene(args, count)) return;
  CentredBox(Number(args, 0), Number(args, 1), Number(args, 2));
}

void Torus(VarRegister&, VarRegister* args, int count, void*) {
  if (!DrawingScene(args, count)) return;
  for (const auto& strip : render3d::TorusStrips(Number(args, 0), Integer(args, 1), Number(args, 2), Integer(args, 3))) {
    G().glBegin(GL_QUAD_STRIP);
    for (const render3d::TorusVertex& v : strip) {
      G().glNormal3d(v.Normal[0], v.Normal[1], v.Normal[2]);
      G().glVertex3d(v.Point[0], v.Point[1], v.Point[2]);
    }
    G().glEnd();
  }
}

const CFuncDef kRecords[] = {
    {Sphere<false, true>, "Scene3D::Sphere(number, number, number, number, int)"},
    {Sphere<true, true>, "Scene3D::Sphere(refer object POINT3 , number, int)"},
    {Sphere<false, false>, "Scene3D::Sphere(number, number, number, number)"},
    {Sphere<true, false>, "Scene3D::Sphere(refer object POINT3 , number)"},
    {Cylinder<true>, "Scene3D::Cylinder(number, number, number, int, int)"},
    {Cylinder<false>, "Scene3D::Cylinder(number, number, number)"},
    {Disk, "Scene3D::Disk(number, number, int)"},
    {PartialDisk, "Scene3D::PartialDisk(number, number, number, number, int)"},
    {CornerBox, "Scene3D::Box(number, number, number, number, number, number)"},
    {SizedBox, "Scene3D::Box(number, number, number)"},
    {Torus, "Scene3D::Torus(number, int, number, int)"},
};

}  // namespace

ZkBindingGroup Scene3DSolidBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
