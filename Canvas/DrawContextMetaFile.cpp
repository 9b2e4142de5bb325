// The drawing context's metafile target: recording into an MMetaFile,
// playing metafiles onto the context, and inserting a metafile into the one
// being recorded.
//
// A recording is an enhanced-metafile DC of the drawing layer with the
// screen as reference device; closing it converts the picture into a
// Windows metafile that becomes the target's picture, or is appended to it
// when the target already holds one, so that recording twice into one
// target keeps both pictures. The context that was open when the recording
// started (window, bitmap or printer) keeps its saved state and comes back
// when the recording ends. The target is watched: a script that destroys it
// while it records ends the recording without touching it.
#include "DrawContext.h"

#include "MFont.h"
#include "MMetaFile.h"

namespace {

const uint16_t kSetWindowOrg = 0x020B;
const uint16_t kSetWindowExt = 0x020C;

int32_t TruncatedScale(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int32_t(value);
}

}  // namespace

int Canvas::OpenMetaFile(MMetaFile& target) {
  if (MetaTarget) CloseMetaFile();
  HDC previous = DC;
  int32_t level = 0;
  if (previous) {
    ResetObjects();
    level = SaveDC(previous);
  }
  if (target.xExt() == 0 || target.yExt() == 0) {
    RECT area = WindowClientArea();
    target.SetSize(area.right - area.left, area.bottom - area.top);
  }
  // The frame: the target's size in HiMetric units at the screen's inch.
  HDC screen = ::GetDC(0);
  const int32_t inch = MMetaFile::GetDispayInch();
  const int logX = GetDeviceCaps(screen, LOGPIXELSX), logY = GetDeviceCaps(screen, LOGPIXELSY);
  RECT frame = {0, 0, int32_t(int64_t(target.xExt()) * inch / (logX > 0 ? logX : 96)),
                int32_t(int64_t(target.yExt()) * inch / (logY > 0 ? logY : 96))};
  HDC recording = CreateEnhMetaFileA(screen, nullptr, &frame, nullptr);
  ReleaseDC(0, screen);
  if (!recording) {
    if (previous) RestoreDC(previous, level);
    return 0;
  }
  MetaPreviousDC = previous;
  MetaSavedLevel = level;
  MetaPreviousClient = Client;
  DC = recording;
  MetaTarget = &target;
  WatchDrawObject(&target, this);
  if (!Paint) Paint = &DeviceClient;
  Client = RECT{0, 0, target.xExt(), target.yExt()};
  SetWindowOrgEx(DC, 0, 0, nullptr);
  SetWindowExtEx(DC, target.xExt(), target.yExt(), nullptr);
  ClipRect(Client);
  MakeDefaultFontIfNone();
  SelectOwnTools();
  return 1;
}

int Canvas::CloseMetaFile() {
  if (!MetaTarget || !DC) return 0;
  MMetaFile& target = *MetaTarget;
  ResetObjects();
  HENHMETAFILE recorded = CloseEnhMetaFile(DC);
  if (recorded) {
    if (target.HasPicture()) {
      MMetaFile appended(recorded);
      target.CmpMet(appended.GetMetaFile());
    } else {
      // The picture was recorded at the target's size: it keeps that size
      // (the conversion's own measure differs from it by the rounding of
      // two unit changes).
      const int32_t w = target.xExt(), h = target.yExt();
      target.Convert(recorded);
      if (target.HasPicture()) target.SetSize(w, h);
    }
    DeleteEnhMetaFile(recorded);
  }
  UnwatchDrawObject(&target, this);
  MetaTarget = nullptr;
  ReturnToPreviousDC();
  return 1;
}

// The context the recording was opened over comes back in its saved state
// (or none, when the recording was opened over nothing).
void Canvas::ReturnToPreviousDC() {
  DC = MetaPreviousDC;
  Client = MetaPreviousClient;
  if (DC) {
    RestoreDC(DC, MetaSavedLevel);
  } else {
    Paint = nullptr;
    DcWindow = 0;
  }
  MetaPreviousDC = 0;
  MetaSavedLevel = 0;
}

void Canvas::MetaTargetGone(const MHandle* object) {
  if (!MetaTarget || object != MetaTarget) return;
  // The target's memory is going: the recording is thrown away and the
  // context that was open before comes back.
  MetaTarget = nullptr;
  ResetObjects();
  if (HENHMETAFILE recorded = CloseEnhMetaFile(DC)) DeleteEnhMetaFile(recorded);
  ReturnToPreviousDC();
}

void Canvas::ApplyMetaUnits() {
  if (!MetaTarget || !DC) return;
  const int32_t w = UnitSize == 1.0 ? MetaTarget->xExt() : TruncatedScale(MetaTarget->xExt() * UnitSize);
  const int32_t h = UnitSize == 1.0 ? MetaTarget->yExt() : TruncatedScale(MetaTarget->yExt() * UnitSize);
  // The window extent scales only in an anisotropic mapping onto the
  // target's own size (in the recording's default mapping it would be
  // ignored and a unit size would change nothing).
  SetMapMode(DC, UnitSize == 1.0 ? MM_TEXT : MM_ANISOTROPIC);
  SetWindowOrgEx(DC, 0, 0, nullptr);
  Client = RECT{0, 0, w, h};
  SetWindowExtEx(DC, w, h, nullptr);
  if (UnitSize != 1.0) SetViewportExtEx(DC, MetaTarget->xExt(), MetaTarget->yExt(), nullptr);
  ClipRect(Client);
}

BOOL Canvas::Stretch(MMetaFile& metafile, const RECT& r) {
  if (!MetaTarget) return metafile.PlayOnto(DC, r, DeviceWindow());
  MMetaFile& target = *MetaTarget;
  CloseMetaFile();
  // The picture's own window is moved and scaled so that its box lands on
  // the rectangle within the target's window. A rectangle without width or
  // height has no scale: it only moves the picture.
  const double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
  const bool scaled = r.right != 0 && r.bottom != 0 && w != 0 && h != 0;
  int32_t origin[2] = {-r.left, -r.top};
  int32_t extent[2] = {target.xExt(), target.yExt()};
  if (scaled) {
    origin[0] = -TruncatedScale(metafile.xExt() / w * r.left);
    origin[1] = -TruncatedScale(metafile.yExt() / h * r.top);
    extent[0] = TruncatedScale(metafile.xExt() / w * target.xExt());
    extent[1] = TruncatedScale(metafile.yExt() / h * target.yExt());
  }
  if (HMETAFILE moved = MMetaFile::PatchMetaRecord(metafile.GetMetaFile(), kSetWindowOrg, origin, 2)) {
    HMETAFILE sized = MMetaFile::PatchMetaRecord(moved, kSetWindowExt, extent, 2);
    DeleteMetaFile(moved);
    if (sized) {
      target.CmpMet(sized);
      DeleteMetaFile(sized);
    }
  }
  OpenMetaFile(target);
  return TRUE;
}

BOOL Canvas::Show(MMetaFile& metafile, int32_t x, int32_t y) { return Stretch(metafile, RECT{x, y, 0, 0}); }

BOOL Canvas::Play(MMetaFile& metafile) {
  if (!DC || !metafile.HasPicture()) return FALSE;
  return PlayMetaFile(DC, metafile.GetMetaFile());
}
