// The Scene3D methods that move pixels between scripts and the scene: a
// one-bit bitmap from a String at a raster position, an MBmp as window
// pixels or as textured quads lying in the scene, and the read-back of a
// rectangle of the rendered image (SceneBitmapLayout.h for the layouts).
//
// A String shorter than its width and height need is refused with error 8
// before a byte of it is read.
#include <string.h>

#include <memory>
#include <new>

#include "Processor.h"
#include "Scene3DBindings.h"
#include "SceneBitmapLayout.h"
#include "SceneDrawing.h"
#include "VectorReaders.h"

namespace {

using render3d::BitmapTile;
using render3d::kTileSide;

const GlApi& G() { return Gl(); }

// The position of a call: three numbers, or a POINT3 record; answers the
// index of the first argument after it.
int ReadPlace(VarRegister* args, bool record, float at[3]) {
  if (record) {
    render3d::ReadPosition(args[0].GetVar(), at);
    return 1;
  }
  for (int k = 0; k < 3; ++k) at[k] = args[k].GetVar().GetFloatNumb();
  return 3;
}

// Refuses a byte count short of what the layout needs (error 8).
bool LongEnough(int64_t have, int64_t need) {
  if (need >= 0 && have >= need) return true;
  ZelkError(ERR_OUT_OF_VECTOR);
  return false;
}

Variable& Target(VarRegister& result) {
  Variable& v = result.GetVar();
  Variable* followed = v.FollowIndirect();
  return followed ? *followed : v;
}

// Put2bBitmap(x, y, z | POINT3, width, height, String).
template <bool kRecord>
void Put2bBitmap(VarRegister&, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  float at[3];
  const int next = ReadPlace(args, kRecord, at);
  const int32_t width = args[next].GetVar().GetLongNumb(), height = args[next + 1].GetVar().GetLongNumb();
  Variable& text = render3d::FollowedValue(args[next + 2].GetVar());
  const char* bytes = text.IsString() ? text.GetData() : nullptr;
  const int64_t length = bytes ? text.GetLen() : 0;
  if (!LongEnough(length, render3d::MonoBitmapBytes(width, height))) return;
  if (!render3d::Drawable(*scene)) return;
  G().glRasterPos3f(at[0], at[1], at[2]);
  G().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  G().glBitmap(width, height, 0, 0, static_cast<GLfloat>(width), 0, reinterpret_cast<const GLubyte*>(bytes));
}

// The pixels of an MBmp, asked of the bitmap itself into the result
// register: they stay there as the method's result.
struct BitmapPixels {
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t* Bytes = nullptr;  // null when the bitmap gave no image
};

bool AskBitmap(VarRegister& result, Variable& bitmap, void* context, BitmapPixels* out) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return false;
  processor->RunMethod(result, "GetWidth", nullptr, 0, bitmap);
  out->Width = Target(result).GetLongNumb();
  processor->RunMethod(result, "GetHeight", nullptr, 0, bitmap);
  out->Height = Target(result).GetLongNumb();
  processor->RunMethod(result, "GetDIBits", nullptr, 0, bitmap);
  Variable& pixels = Target(result);
  if (!pixels.IsString() || pixels.GetLen() <= 0) return false;
  out->Bytes = reinterpret_cast<uint8_t*>(pixels.GetData());
  return out->Bytes && LongEnough(pixels.GetLen(), render3d::PixelStringBytes(out->Width, out->Height));
}

// PutBitmap(x, y, z | POINT3, MBmp): window pixels at a raster position.
template <bool kRecord>
void PutBitmap(VarRegister& result, VarRegister* args, int count, void* context) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  float at[3];
  const int next = ReadPlace(args, kRecord, at);
  BitmapPixels bitmap;
  if (!AskBitmap(result, args[next].GetVar(), context, &bitmap)) return;
  if (!render3d::Drawable(*scene)) return;
  G().glRasterPos3f(at[0], at[1], at[2]);
  G().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  render3d::SwapRedBlue(bitmap.Bytes, static_cast<int64_t>(bitmap.Width) * bitmap.Height);
  G().glDrawPixels(bitmap.Width, bitmap.Height, GL_RGB, GL_UNSIGNED_BYTE, bitmap.Bytes);
}

void DrawTile(const BitmapTile& tile, const float at[3]) {
  const float s = static_cast<float>(tile.Width) / kTileSide, t = static_cast<float>(tile.Height) / kTileSide;
  const float x0 = at[0] + tile.Column, x1 = x0 + tile.Width;
  const float y0 = at[1] + tile.Row, y1 = y0 + tile.Height;
  G().glBegin(GL_QUADS);
  G().glTexCoord2f(0, 0);
  G().glVertex3f(x0, y0, at[2]);
  G().glTexCoord2f(s, 0);
  G().glVertex3f(x1, y0, at[2]);
  G().glTexCoord2f(s, t);
  G().glVertex3f(x1, y1, at[2]);
  G().glTexCoord2f(0, t);
  G().glVertex3f(x0, y1, at[2]);
  G().glEnd();
}

// DrawBitmap(x, y, z | POINT3, MBmp): the bitmap as quads in the plane z,
// its bottom row at y, uploaded tile by tile into one 256 x 256 texture.
template <bool kRecord>
void DrawBitmap(VarRegister& result, VarRegister* args, int count, void* context) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene) return;
  float at[3];
  const int next = ReadPlace(args, kRecord, at);
  BitmapPixels bitmap;
  if (!AskBitmap(result, args[next].GetVar(), context, &bitmap)) return;
  if (!render3d::Drawable(*scene)) return;

  G().glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  G().glEnable(GL_TEXTURE_2D);
  bool colourMaterialBefore = true;
  if (scene->lighting) {
    colourMaterialBefore = G().glIsEnabled(GL_COLOR_MATERIAL) != GL_FALSE;
    if (!colourMaterialBefore) {
      G().glEnable(GL_COLOR_MATERIAL);
      G().glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    }
    G().glColor4f(1, 1, 1, 1);
  }
  G().glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[kTileSide * kTileSide * 4]());
  if (work) {
    G().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    G().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    G().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    G().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    G().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    G().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTileSide, kTileSide, 0, GL_RGB, GL_UNSIGNED_BYTE, work.get());
    render3d::SwapRedBlue(bitmap.Bytes, static_cast<int64_t>(bitmap.Width) * bitmap.Height);
    G().glNormal3f(0, 0, 1);
    for (const BitmapTile& tile : render3d::BitmapTiles(bitmap.Width, bitmap.Height)) {
      render3d::CopyTilePixels(bitmap.Bytes, bitmap.Width, tile, work.get());
      G().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tile.Width, tile.Height, GL_RGB, GL_UNSIGNED_BYTE, work.get());
      DrawTile(tile, at);
    }
  }
  G().glDisable(GL_TEXTURE_2D);
  if (scene->lighting && !colourMaterialBefore) G().glDisable(GL_COLOR_MATERIAL);
}

// GetDIBits(x, y, width, height): the rendered pixels whose lower left is
// (x, y) in window coordinates, blue, green, red, bottom row first.
void GetDIBits(VarRegister& result, VarRegister* args, int count, void*) {
  SceneContext* scene = SceneOf(args, count);
  if (!scene || !render3d::Drawable(*scene)) return;
  const int32_t x = static_cast<int32_t>(args[0].GetVar().GetDoubleNumb());
  const int32_t y = static_cast<int32_t>(args[1].GetVar().GetDoubleNumb());
  const int32_t width = args[2].GetVar().GetLongNumb(), height = args[3].GetVar().GetLongNumb();
  const int64_t bytes = render3d::PixelStringBytes(width, height);
  // A negative size, or one beyond what a String holds, reads nothing.
  if (bytes < 0 || bytes > INT32_MAX) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  Variable& target = Target(result);
  target.Init(ZV_STRING, static_cast<int32_t>(bytes));
  uint8_t* data = reinterpret_cast<uint8_t*>(target.GetData());
  if (!data || target.GetLen() < bytes) return;
  memset(data, 0, static_cast<size_t>(bytes));
  G().glPixelStorei(GL_PACK_ALIGNMENT, 1);
  G().glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, data);
  render3d::SwapRedBlue(data, static_cast<int64_t>(width) * height);
}

const CFuncDef kRecords[] = {
    {Put2bBitmap<false>, "Scene3D::Put2bBitmap(number, number, number, int, int, refer object String)"},
    {Put2bBitmap<true>, "Scene3D::Put2bBitmap(refer object POINT3, int, int, refer object String)"},
    {PutBitmap<false>, "Scene3D::PutBitmap(number, number, number, refer object MBmp)"},
    {PutBitmap<true>, "Scene3D::PutBitmap(refer object POINT3, refer object MBmp)"},
    {DrawBitmap<false>, "Scene3D::DrawBitmap(number, number, number, refer object MBmp)"},
    {DrawBitmap<true>, "Scene3D::DrawBitmap(refer object POINT3, refer object MBmp)"},
    {GetDIBits, "Scene3D::GetDIBits(number, number, int, int)"},
};

}  // namespace

ZkBindingGroup Scene3DBitmapBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
