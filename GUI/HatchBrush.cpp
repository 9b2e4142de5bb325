#include "HatchBrush.h"

#include "GUICORE.h"

namespace {

HBRUSH Hatch = 0;
HBRUSH Dither = 0;

// A pattern brush of one of the module's bitmaps; 0 without it.
HBRUSH ModuleBitmapBrush(const char* name) {
  HINSTANCE module = GetGUIInstance();
  if (!module) module = GetModuleHandleA("winkit");
  if (!module) return 0;
  HBITMAP bitmap = LoadBitmapA(module, name);
  if (!bitmap) return 0;
  HBRUSH brush = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);
  return brush;
}

// The brush goes with the module, however the module was linked.
struct ReleaseAtUnload {
  ~ReleaseAtUnload() {
    GUIReleaseHatchBrush();
    GUIReleaseDitherBrush();
  }
} Release;

}  // namespace

HBRUSH GUIHatchBrush() {
  if (!Hatch) Hatch = ModuleBitmapBrush("HATCH");
  return Hatch;
}

void GUIReleaseHatchBrush() {
  if (Hatch) DeleteObject(Hatch);
  Hatch = 0;
}

HBRUSH GUIDitherBrush() {
  if (!Dither) Dither = ModuleBitmapBrush("HATCH2");
  return Dither;
}

void GUIReleaseDitherBrush() {
  if (Dither) DeleteObject(Dither);
  Dither = 0;
}
