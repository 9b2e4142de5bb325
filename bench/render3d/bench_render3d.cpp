// bench_render3d: times a scene of many small triangles drawn by a script
// through Scene3D::Triangles (a flat vector of numbers read once into a
// float list, a computed normal per triangle) against the same immediate
// mode calls made from C on an OSMesa context of the same size and depth,
// and prints both times and their ratio. Best of a few runs; each run
// clears, draws and finishes.
#include <GL/osmesa.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <vector>

#include "ProcessorHarness.h"

namespace {

const int kSide = 256;
const int kTriangles = 20000;
const int kRuns = 5;

double Best(const std::function<void()>& work) {
  double best = 0;
  for (int r = 0; r < kRuns; ++r) {
    auto start = std::chrono::steady_clock::now();
    work();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (r == 0 || ms < best) best = ms;
  }
  return best;
}

// Triangle t: a small triangle on a grid in the plane z = 0, within
// -150 .. 150 so that the scene's perspective shows all of them.
void Corner(int t, int k, float out[3]) {
  const int column = t % 200, row = t / 200;
  const float x = -150 + column * 1.5f, y = -150 + row * 3.0f;
  out[0] = x + (k == 1 ? 1.4f : 0.0f);
  out[1] = y + (k == 2 ? 1.4f : 0.0f);
  out[2] = 0;
}

double ScriptTime() {
  ZVConnect* registry = new ZVConnect;
  ScriptProcessor* p = new ScriptProcessor(registry);
  if (p->Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Scene3D\");"
             "global bmp = instance MBmp(256, 256); global cv = instance Canvas(); cv->OpenMBmp(bmp);"
             "global s = instance Scene3D(); s->OpenBitmap(cv);"
             "s->SetViewPort(0, 0, 256, 256); s->SetPerspective(20, 1, 500, 2000);"
             "global v = 0;"
             "global draw = <| s->Clear(); s->Triangles(v); s->Flush(); |>;") != 0) {
    fprintf(stderr, "cannot open a scene: %s\n", p->Err.c_str());
    exit(1);
  }
  Variable* v = p->GetGlobalVar("v");
  v->Init(ZV_VECTOR, kTriangles * 9);
  for (int t = 0; t < kTriangles; ++t)
    for (int k = 0; k < 3; ++k) {
      float c[3];
      Corner(t, k, c);
      for (int i = 0; i < 3; ++i) (*v)[t * 9 + k * 3 + i] = c[i];
    }
  double ms = Best([&] {
    if (p->Run("draw();") != 0) fprintf(stderr, "draw failed: %s\n", p->Err.c_str());
  });
  p->Run("s->Close();");
  delete p;
  return ms;
}

double CTime() {
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
  std::vector<unsigned char> pixels(kSide * kSide * 4);
  if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, kSide, kSide)) {
    fprintf(stderr, "no OSMesa context\n");
    exit(1);
  }
  glViewport(0, 0, kSide, kSide);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-88.2, 88.2, -88.2, 88.2, 500, 2000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -1000);
  glEnable(GL_DEPTH_TEST);
  std::vector<float> points(kTriangles * 9);
  for (int t = 0; t < kTriangles; ++t)
    for (int k = 0; k < 3; ++k) Corner(t, k, &points[t * 9 + k * 3]);
  double ms = Best([&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < kTriangles; ++t) {
      const float* p0 = &points[t * 9];
      const float *p1 = p0 + 3, *p2 = p0 + 6;
      const float a[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
      const float b[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
      glNormal3f(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
      glVertex3f(p0[0], p0[1], p0[2]);
      glVertex3f(p1[0], p1[1], p1[2]);
      glVertex3f(p2[0], p2[1], p2[2]);
    }
    glEnd();
    glFlush();
    glFinish();
  });
  OSMesaDestroyContext(context);
  return ms;
}

}  // namespace

int main() {
  const double c = CTime();
  const double script = ScriptTime();
  printf("%d triangles on %d x %d, best of %d\n", kTriangles, kSide, kSide, kRuns);
  printf("  Scene3D::Triangles from a script  %8.2f ms\n", script);
  printf("  the same GL calls from C          %8.2f ms\n", c);
  printf("  ratio                             %8.2f\n", c > 0 ? script / c : 0.0);
  return 0;
}
