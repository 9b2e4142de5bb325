// The hand-off of a DC's pixels to a renderer: the bitmap's rows as they
// lie, and a hold that keeps the bitmap alive until it is released.
#include <windows.h>

#include <map>
#include <mutex>

#include "../LastError.h"
#include "DeviceContext.h"
#include "platform/zkdcsurface.h"

namespace zk {
namespace gdi {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Every hold handed out and not yet released, keyed by its number. The map is allocated once and
// never destroyed, so it stays usable during static destruction.
std::map<DWORD, std::shared_ptr<BitmapObject>>& Holds() {
  static auto* holds = new std::map<DWORD, std::shared_ptr<BitmapObject>>;
  return *holds;
}

DWORD g_nextHold = 0;

}  // namespace
}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

BOOL ZkGetDcSurface(HDC hdc, ZkDcSurface* surface) {
  if (!surface) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  DrawTarget t;
  if (!dc->GetTarget(&t) || !t.bitmap) return Fail(ERROR_NOT_SUPPORTED, FALSE);
  const PixelView& v = t.view;
  const ChannelMasks plain;
  // ZkDcSurface carries no channel masks, so a 32-bit DIB section passes only when its masks equal
  // the default ones.
  bool usable = v.bitsPerPixel == 24 ||
                (v.bitsPerPixel == 32 && (!t.bitmap->dibSection || (t.bitmap->masks.red == plain.red &&
                                                                    t.bitmap->masks.green == plain.green &&
                                                                    t.bitmap->masks.blue == plain.blue)));
  if (!usable || !v.top) return Fail(ERROR_NOT_SUPPORTED, FALSE);
  DWORD hold = ++g_nextHold;
  // Zero is skipped when the counter wraps, because a released surface is marked by hold 0.
  if (hold == 0) hold = ++g_nextHold;
  // The target has only a raw pointer; the shared owner comes from the DC's state.
  std::shared_ptr<BitmapObject> keep = std::static_pointer_cast<BitmapObject>(dc->state.bitmap);
  Holds()[hold] = keep;
  *surface = ZkDcSurface{v.top, v.width, v.height, int(v.pitch), v.bitsPerPixel, hold};
  return TRUE;
}

BOOL ZkReleaseDcSurface(ZkDcSurface* surface) {
  if (!surface) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Declared outside the locked block, so a bitmap whose last reference this is dies after the
  // guard has gone.
  std::shared_ptr<BitmapObject> last;
  {
    Guard guard(GdiLock());
    auto it = Holds().find(surface->hold);
    if (it == Holds().end()) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    last = std::move(it->second);
    Holds().erase(it);
    // No entry has key 0, so releasing the same surface twice fails with ERROR_INVALID_PARAMETER.
    surface->hold = 0;
    surface->pixels = nullptr;
  }
  return TRUE;
}

}  // extern "C"
