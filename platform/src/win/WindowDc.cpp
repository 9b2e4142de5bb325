// Window and screen device contexts: GetDC, GetDCEx, GetWindowDC, ReleaseDC,
// and what they draw on.
//
// A window DC draws on its top-level's surface: its device (0, 0) is the
// window's client corner there (its window corner for DCX_WINDOW), and it
// reaches only the window's visible pixels (DrawableArea), cut further by
// BeginPaint's update region and by its own clip region. The pixels it may
// touch are worked out again at every drawing call, so a DC kept across
// moves (CS_OWNDC) follows its window.
//
// The screen DC (GetDC(0)) draws on a composed image of the screen: the
// desktop in COLOR_DESKTOP under every shown top-level window, bottom to
// top. Before each of its calls the image is composed afresh; what a call
// changed goes back to the surfaces of the windows shown at those pixels
// at the next drawing call on any window or screen DC, and at ReleaseDC.
#include <algorithm>
#include <cstring>
#include <map>

#include "../LastError.h"
#include "../gdi/DeviceContext.h"
#include "../gdi/RegionObject.h"
#include "Painting.h"

namespace zk {
namespace win {
namespace {

using GdiGuard = std::lock_guard<std::recursive_mutex>;

// The composed screen and, per pixel, whose it is (0: the desktop).
struct ScreenImage {
  std::shared_ptr<gdi::BitmapObject> bitmap;  // what the screen DC draws on
  std::vector<uint32_t> composed;             // the pixels as composed, to find changes
  std::vector<HWND> owner;
  bool dirty = false;  // a screen DC drew since the last composition
};

ScreenImage& TheScreen() {
  static ScreenImage* image = new ScreenImage;
  return *image;
}

// Composes the screen from the windows' surfaces. Both locks held.
void ComposeScreen() {
  ScreenImage& screen = TheScreen();
  const gdi::ScreenMode& mode = gdi::Screen();
  int width = mode.width, height = mode.height;
  if (!screen.bitmap || screen.bitmap->width != width || screen.bitmap->height != height) {
    screen.bitmap = std::make_shared<gdi::BitmapObject>();
    screen.bitmap->bitsPerPixel = 32;
    screen.bitmap->masks = gdi::DefaultMasks(32);
    screen.bitmap->width = width;
    screen.bitmap->height = height;
    screen.bitmap->rowBytes = size_t(width) * 4;
    screen.bitmap->surface = std::make_shared<Surface>(width, height, 0);
  }
  Surface& out = *screen.bitmap->surface;
  out.Fill(RECT{0, 0, width, height}, ColorRefToPixel(GetSysColor(COLOR_DESKTOP)));
  screen.owner.assign(size_t(width) * size_t(height), 0);
  const std::vector<HWND>& tops = S().TopLevels;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* window = FindWindowRecord(*it);
    if (!window || !(window->Style & WS_VISIBLE) || window->Destroying) continue;
    EnsureSurface(*window);
    const Surface& pixels = *window->Paint->surface;
    for (int y = 0; y < pixels.Height(); ++y) {
      int sy = window->Rect.top + y;
      if (sy < 0 || sy >= height) continue;
      for (int x = 0; x < pixels.Width(); ++x) {
        int sx = window->Rect.left + x;
        if (sx < 0 || sx >= width) continue;
        out.Row(sy)[sx] = pixels.Row(y)[x];
        screen.owner[size_t(sy) * size_t(width) + size_t(sx)] = window->Handle;
      }
    }
  }
  screen.composed.assign(out.Data(), out.Data() + size_t(width) * size_t(height));
  screen.dirty = false;
}

// Gives the pixels the screen DC changed to the windows shown there (or to
// nobody, for the desktop). Both locks held.
void ScatterScreen() {
  ScreenImage& screen = TheScreen();
  if (!screen.dirty || !screen.bitmap) return;
  screen.dirty = false;
  const Surface& image = *screen.bitmap->surface;
  int width = image.Width();
  HWND lastOwner = 0;
  Window* window = nullptr;
  std::map<HWND, RECT> changed;  // per window, the box of what it received
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < width; ++x) {
      size_t i = size_t(y) * size_t(width) + size_t(x);
      uint32_t now = image.Row(y)[x];
      if (now == screen.composed[i]) continue;
      HWND owner = screen.owner[i];
      if (!owner) continue;
      if (owner != lastOwner) {
        window = FindWindowRecord(owner);
        lastOwner = owner;
        if (window) EnsureSurface(*window);
      }
      if (!window) continue;
      int wx = x - window->Rect.left, wy = y - window->Rect.top;
      window->Paint->surface->Set(wx, wy, now);
      auto at = changed.find(owner);
      if (at == changed.end()) {
        changed[owner] = RECT{wx, wy, wx + 1, wy + 1};
      } else {
        RECT& box = at->second;
        box = RECT{std::min<LONG>(box.left, wx), std::min<LONG>(box.top, wy), std::max<LONG>(box.right, wx + 1),
                   std::max<LONG>(box.bottom, wy + 1)};
      }
    }
  }
  for (const auto& each : changed) NoteSurfaceChanged(each.first, each.second);
}

bool ScreenTarget(gdi::DeviceContext& dc, gdi::DrawTarget* out) {
  Hold hold(S().Lock);
  ScatterScreen();
  ComposeScreen();
  ScreenImage& screen = TheScreen();
  screen.dirty = true;
  dc.state.bitmap = screen.bitmap;
  dc.link.origin = POINT{0, 0};
  out->bitmap = screen.bitmap.get();
  out->view = screen.bitmap->View();
  out->bounds = Region(RECT{0, 0, out->view.width, out->view.height});
  if (dc.link.hasPaintClip) out->bounds &= dc.link.paintClip;
  return true;
}

// Makes a window DC (not yet registered) for the window. Lock held.
std::shared_ptr<gdi::DeviceContext> NewWindowDc(HWND hwnd, DWORD flags) {
  auto dc = std::make_shared<gdi::DeviceContext>(gdi::DcKind::Window);
  dc->link.window = hwnd;
  dc->link.flags = flags;
  return dc;
}

// The class styles that make a window keep one DC.
bool KeepsOwnDc(UINT classStyle) { return (classStyle & (CS_OWNDC | CS_CLASSDC)) != 0; }

}  // namespace

// Lock not held.
HDC AcquireWindowDc(HWND hwnd, DWORD flags, const Region* paintClip) {
  GdiGuard pixels(gdi::GdiLock());
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  UINT classStyle = window->Class ? window->Class->Style : 0;
  // A parent that clips its children leaves them nothing of its own area to
  // draw on, so their class's parent clipping does not apply there.
  if ((classStyle & CS_PARENTDC) && !(flags & DCX_WINDOW) && window->Parent) {
    Window* parent = FindWindowRecord(window->Parent);
    if (parent && !(parent->Style & WS_CLIPCHILDREN)) flags |= DCX_PARENTCLIP;
  }
  PaintState& paint = PaintOf(*window);
  bool own = KeepsOwnDc(classStyle) && !(flags & DCX_WINDOW) && !(flags & DCX_CACHE);
  if (own && paint.classDc) {
    // Not LookupDc: that takes the window lock, held here.
    if (auto dc = LookupHandleOf<gdi::DeviceContext>(paint.classDc, HandleKind::DC)) {
      dc->link.flags = flags;
      dc->link.hasPaintClip = paintClip != nullptr;
      dc->link.paintClip = paintClip ? *paintClip : Region();
      return paint.classDc;
    }
    paint.classDc = 0;
  }
  auto dc = NewWindowDc(hwnd, flags);
  dc->link.classDc = own;
  dc->link.hasPaintClip = paintClip != nullptr;
  if (paintClip) dc->link.paintClip = *paintClip;
  dc->handle = RegisterHandle(dc);
  if (!dc->handle) return 0;
  if (own) paint.classDc = dc->handle;
  return dc->handle;
}

// Ends BeginPaint's clip on a kept DC, or lets a cache DC go. Lock not held.
int LetWindowDcGo(HDC hdc) {
  GdiGuard pixels(gdi::GdiLock());
  auto dc = gdi::LookupDc(hdc);
  if (!dc || (dc->kind != gdi::DcKind::Window && dc->kind != gdi::DcKind::Screen)) return 0;
  if (dc->kind == gdi::DcKind::Screen) {
    Hold hold(S().Lock);
    ScatterScreen();
  }
  if (dc->link.classDc) {
    dc->link.hasPaintClip = false;
    dc->link.paintClip = Region();
    return 1;
  }
  return DeleteDC(hdc) ? 1 : 0;
}

}  // namespace win

namespace gdi {

bool WindowDcTarget(DeviceContext& dc, DrawTarget* out) {
  if (dc.kind == DcKind::Screen) return win::ScreenTarget(dc, out);
  using namespace win;
  HWND top = 0;
  RECT changed{0, 0, 0, 0};
  {
    Hold hold(S().Lock);
    ScatterScreen();
    Window* window = FindWindowRecord(dc.link.window);
    if (!window || window->Parent == HWND_MESSAGE) return false;
    top = RootOf(window->Handle);
    Window* root = FindWindowRecord(top);
    if (!root) return false;
    EnsureSurface(*root);
    DWORD flags = dc.link.flags;
    POINT origin;
    Region area;
    if ((flags & DCX_PARENTCLIP) && window->Parent) {
      Window* parent = FindWindowRecord(window->Parent);
      POINT unused;
      area = parent ? DrawableArea(*parent, false, false, false, &unused) : Region();
      DrawableArea(*window, false, false, false, &origin);
    } else {
      area = DrawableArea(*window, (flags & DCX_WINDOW) != 0, (flags & DCX_CLIPCHILDREN) != 0,
                          (flags & DCX_CLIPSIBLINGS) != 0, &origin);
    }
    if (dc.link.hasPaintClip) {
      Region clip = dc.link.paintClip;
      if (clip.Offset(origin.x, origin.y)) area &= clip;
      else area = Region();
    }
    dc.link.origin = origin;
    dc.state.bitmap = root->Paint->bitmap;
    out->bitmap = root->Paint->bitmap.get();
    out->view = root->Paint->bitmap->View();
    out->bounds = std::move(area);
    changed = out->bounds.Box();
  }
  // The listeners hear before the pixels change; they read them later,
  // under the drawing lock this call holds.
  NoteSurfaceChanged(top, changed);
  return true;
}

void RefreshWindowDcOrigin(DeviceContext& dc) {
  win::Hold hold(win::S().Lock);
  win::Window* window = win::FindWindowRecord(dc.link.window);
  if (!window) return;
  POINT corner = win::SurfaceCorner(*window);
  if (dc.link.flags & DCX_WINDOW)
    dc.link.origin = corner;
  else
    dc.link.origin = POINT{corner.x + window->Client.left, corner.y + window->Client.top};
}

void FlushScreenDc() {
  std::lock_guard<std::recursive_mutex> pixels(GdiLock());
  win::Hold hold(win::S().Lock);
  win::ScatterScreen();
}

}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::win;

extern "C" {

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  if (!hwnd || hwnd == kDesktop) {  // the desktop window's DC is the screen's
    std::lock_guard<std::recursive_mutex> pixels(gdi::GdiLock());
    auto dc = std::make_shared<gdi::DeviceContext>(gdi::DcKind::Screen);
    dc->handle = RegisterHandle(dc);
    return dc->handle;
  }
  Region extra;
  bool hasExtra = false;
  if ((flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && clip) {
    Region given;
    if (!RegionOf(clip, given)) return 0;
    if (flags & DCX_INTERSECTRGN) {
      extra = given;
    } else {
      extra = Region(RECT{-kRegionLimit, -kRegionLimit, kRegionLimit, kRegionLimit});
      extra -= given;
    }
    hasExtra = true;
  }
  if (flags & DCX_INTERSECTUPDATE) {
    Region update;
    {
      Hold hold(S().Lock);
      Window* window = FindWindowRecord(hwnd);
      if (window && window->Paint) update = window->Paint->update;
    }
    if (hasExtra) extra &= update;
    else extra = update;
    hasExtra = true;
  }
  HDC hdc = AcquireWindowDc(hwnd, flags, hasExtra ? &extra : nullptr);
  if (hdc && (flags & DCX_INTERSECTUPDATE) && (flags & DCX_VALIDATE)) ValidateRect(hwnd, nullptr);
  return hdc;
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, 0, 0); }

HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, 0, hwnd && hwnd != kDesktop ? DCX_WINDOW : 0); }

int ReleaseDC(HWND, HDC hdc) { return LetWindowDcGo(hdc); }

HWND WindowFromDC(HDC hdc) {
  std::lock_guard<std::recursive_mutex> pixels(gdi::GdiLock());
  auto dc = gdi::LookupDc(hdc);
  if (!dc || dc->kind != gdi::DcKind::Window) return 0;
  return dc->link.window;
}

}  // extern "C"
