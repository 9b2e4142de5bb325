// The drawing objects: the lock, registration and lazy deletion, the screen
// and its system palette, bitmaps' colour rules.
#include "GdiObjects.h"

#include <cstring>
#include <initializer_list>

#include "../LastError.h"
#include "DeviceContext.h"

namespace zk {
namespace gdi {

// Holds the layer's one lock and its shared screen state, and turns rgb colours into stored pixel
// values and back. Colour matching rests on the least squared distance: NearestIndex searches a
// plain table, while NearestSystemIndex also skips entries not in use. An object gets its handle
// from RegisterObject, and ReleaseIfUnused takes it away once deletion is pending and no DC holds
// it. ZkSetScreenMode takes the lock itself; the other functions here do not, so their callers
// must hold it when they touch shared state.
std::recursive_mutex& GdiLock() {
  // Allocated and never freed, so the lock still exists while static destructors run at exit.
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

// An empty table gives 0, the same answer as a match on the first entry, so a caller that must
// tell them apart checks count first.
int NearestIndex(const uint32_t* table, int count, uint32_t rgb) {
  int best = 0;
  uint32_t bestDistance = UINT32_MAX;
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  for (int i = 0; i < count; ++i) {
    int dr = r - int((table[i] >> 16) & 0xFF);
    int dg = g - int((table[i] >> 8) & 0xFF);
    int db = b - int(table[i] & 0xFF);
    // The largest sum is 3 * 255 * 255 = 195075, so nothing overflows and the first entry always
    // beats the starting UINT32_MAX.
    uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

HGDIOBJ RegisterObject(const std::shared_ptr<GdiObject>& object) {
  HGDIOBJ h = RegisterHandle(object);
  object->handle = h;
  return h;
}

void ReleaseIfUnused(const std::shared_ptr<GdiObject>& object) {
  if (!object || !object->deletePending || object->stock) return;
  if (AnyDcHolds(object.get())) return;
  // Cleared before the handle goes, so a second call stops at the first test instead of
  // unregistering again.
  object->deletePending = false;
  UnregisterHandle(object->handle);
}

// ---- The screen --------------------------------------------------------------

ScreenMode& Screen() {
  static ScreenMode mode;
  return mode;
}

const uint32_t kStaticColors[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
    0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
    0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

const uint32_t kSixteenColors[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Position 9 stays 9, while 10 becomes 246 and 19 becomes 255.
static int StaticSystemIndex(int i) { return i < 10 ? i : 236 + i; }

SystemPalette& SystemColors() {
  static SystemPalette* palette = [] {
    auto* p = new SystemPalette;
    // Plain new leaves the arrays unset, so every entry is cleared before the static ones are
    // filled in.
    for (int i = 0; i < 256; ++i) {
      p->rgb[i] = 0;
      p->used[i] = false;
    }
    for (int i = 0; i < 20; ++i) {
      p->rgb[StaticSystemIndex(i)] = kStaticColors[i];
      p->used[StaticSystemIndex(i)] = true;
    }
    return p;
  }();
  return *palette;
}

int NearestStaticIndex(uint32_t rgb) {
  // Pure red is position 13 of the static table, so it comes back as system index 249.
  return StaticSystemIndex(NearestIndex(kStaticColors, 20, rgb));
}

int PaletteObject::Nearest(uint32_t rgb) const {
  std::vector<uint32_t> table(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) table[i] = RgbAt(i);
  return NearestIndex(table.data(), int(table.size()), rgb);
}

// ---- Bitmaps ---------------------------------------------------------------

PixelView BitmapObject::View() {
  PixelView v;
  v.width = width;
  v.height = height;
  v.bitsPerPixel = bitsPerPixel;
  // The test on height keeps height - 1 from wrapping to a huge offset in the last branch.
  if (surface) {
    v.top = reinterpret_cast<uint8_t*>(surface->Data());
    v.pitch = ptrdiff_t(width) * 4;
  } else if (topDown || height == 0) {
    v.top = bytes.data();
    v.pitch = ptrdiff_t(rowBytes);
  } else {
    // Bottom-up rows are walked backwards: with 3 rows of 8 bytes, top is at offset 16 and the
    // pitch is -8.
    v.top = bytes.data() + rowBytes * size_t(height - 1);
    v.pitch = -ptrdiff_t(rowBytes);
  }
  return v;
}

// For a bottom-up section this is the lowest picture row, not the row View() starts at.
uint8_t* BitmapObject::Bits() {
  return surface ? reinterpret_cast<uint8_t*>(surface->Data()) : bytes.data();
}

uint32_t BitmapObject::RgbOfValue(uint32_t value) const {
  if (bitsPerPixel == 24) return value & 0x00FFFFFFu;
  if (bitsPerPixel > 8) return UnpackRgb(value, masks);
  // Direct formats have returned by now, so only indexed sections get here; a value past the
  // colour table reads as black.
  if (dibSection) return value < colors.size() ? colors[value] : 0;
  if (bitsPerPixel == 1) return value ? 0xFFFFFFu : 0;
  if (bitsPerPixel == 4) return kSixteenColors[value & 0xF];
  return SystemColors().rgb[value & 0xFF];
}

uint32_t BitmapObject::ValueOfRgb(uint32_t rgb) const {
  if (bitsPerPixel == 24) return rgb & 0x00FFFFFFu;
  if (bitsPerPixel > 8) return PackRgb(rgb, masks);
  if (dibSection) return colors.empty() ? 0 : uint32_t(NearestIndex(colors.data(), int(colors.size()), rgb));
  if (bitsPerPixel == 1) {
    static const uint32_t kBlackWhite[2] = {0x000000, 0xFFFFFF};
    return uint32_t(NearestIndex(kBlackWhite, 2, rgb));
  }
  if (bitsPerPixel == 4) return uint32_t(NearestIndex(kSixteenColors, 16, rgb));
  // Device bitmaps of 8 bits index the system palette.
  return uint32_t(NearestSystemIndex(rgb));
}

// The nearest of the system colours in use (the static ones and those of
// realised palettes).
int NearestSystemIndex(uint32_t rgb) {
  const SystemPalette& sys = SystemColors();
  int best = 0;
  uint32_t bestDistance = UINT32_MAX;
  for (int i = 0; i < 256; ++i) {
    if (!sys.used[i]) continue;
    uint32_t d = 0;
    for (int shift : {16, 8, 0}) {
      int delta = int((rgb >> shift) & 0xFF) - int((sys.rgb[i] >> shift) & 0xFF);
      d += uint32_t(delta * delta);
    }
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

bool BitmapObject::SameColorsAs(const BitmapObject& other) const {
  if (bitsPerPixel != other.bitsPerPixel) return false;
  if (bitsPerPixel == 24) return true;
  if (bitsPerPixel > 8)
    return masks.red == other.masks.red && masks.green == other.masks.green &&
           masks.blue == other.masks.blue;
  // An indexed section never matches a device bitmap, even if their colours agree; two device
  // bitmaps of one depth share fixed or system colours.
  if (dibSection != other.dibSection) return false;
  return !dibSection || colors == other.colors;
}

std::shared_ptr<BitmapObject> MakeDeviceBitmap(int width, int height, int bitsPerPixel) {
  // Multiplied in 64 bits, since 65536 x 65536 would overflow an int; 8192 x 8192 is exactly the
  // limit.
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels)
    return Fail(ERROR_INVALID_PARAMETER, std::shared_ptr<BitmapObject>());
  auto bm = std::make_shared<BitmapObject>();
  bm->width = width;
  bm->height = height;
  bm->bitsPerPixel = bitsPerPixel;
  bm->masks = DefaultMasks(bitsPerPixel);
  try {
    if (bitsPerPixel == 32) {
      bm->surface = std::make_shared<Surface>(width, height, 0);
      bm->rowBytes = size_t(width) * 4;
    } else {
      // Rows are padded to 2 bytes: 17 pixels of 1 bit need 3 bytes and take 4.
      bm->rowBytes = RowBytes(width, bitsPerPixel, 2);
      bm->bytes.assign(bm->rowBytes * size_t(height), 0);
    }
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY, std::shared_ptr<BitmapObject>());
  }
  return bm;
}

}  // namespace gdi
}  // namespace zk

extern "C" BOOL ZkSetScreenMode(int bitsPerPixel, int dpi) {
  using namespace zk::gdi;
  if ((bitsPerPixel != 32 && bitsPerPixel != 8) || (dpi != 96 && dpi != 120))
    return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard<std::recursive_mutex> guard(GdiLock());
  Screen().bitsPerPixel = bitsPerPixel;
  Screen().dpi = dpi;
  // A new mode is a display started afresh: only the static colours are in
  // the system palette.
  SystemPalette& sys = SystemColors();
  for (int i = 10; i < 246; ++i) {
    sys.rgb[i] = 0;
    sys.used[i] = false;
  }
  return TRUE;
}
