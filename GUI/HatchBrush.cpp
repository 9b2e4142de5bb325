#include "HatchBrush.h"

#include "GUICORE.h"

namespace {

HBRUSH Hatch = 0;

// The brush goes with the module, however the module was linked.
struct ReleaseAtUnload {
  ~ReleaseAtUnload() { GUIReleaseHatchBrush(); }
} Release;

}  // namespace

HBRUSH GUIHatchBrush() {
  if (Hatch) return Hatch;
  HINSTANCE module = GetGUIInstance();
  if (!module) module = GetModuleHandleA("winkit");
  if (!module) return 0;
  HBITMAP bitmap = LoadBitmapA(module, "HATCH");
  if (!bitmap) return 0;
  Hatch = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);
  return Hatch;
}

void GUIReleaseHatchBrush() {
  if (Hatch) DeleteObject(Hatch);
  Hatch = 0;
}
