// Layer-internal: the drawing objects behind HBITMAP, HPEN, HBRUSH, HFONT and
// HPALETTE, the screen the layer pretends to drive, and its system palette.
//
// Every object is a KernelObject in the handle table and knows its own
// handle. All drawing state (objects, DCs, the system palette) is guarded by
// one recursive lock, GdiLock(): drawing calls are short and an object may be
// used by several DCs, so one lock keeps selection, deletion and drawing
// consistent without lock ordering.
//
// Deletion: an object that a DC holds (selected, or in a state saved by
// SaveDC) is only marked by DeleteObject; ReleaseIfUnused() removes its
// handle once no DC holds it any more. Stock objects are never deleted.
//
// Colours inside the layer are "rgb" words 0x00RRGGBB (the pixel layout of
// zk::Surface), converted from COLORREF at the edges.
#ifndef ZELK_PLATFORM_SRC_GDI_GDIOBJECTS_H
#define ZELK_PLATFORM_SRC_GDI_GDIOBJECTS_H

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

#include "../HandleTable.h"
#include "PixelView.h"
#include "platform/zksurface.h"

namespace zk {
namespace gdi {

std::recursive_mutex& GdiLock();

inline uint32_t RgbOfColorRef(COLORREF c) { return ColorRefToPixel(c & 0x00FFFFFFu); }
inline COLORREF ColorRefOfRgb(uint32_t rgb) { return PixelToColorRef(rgb & 0x00FFFFFFu); }
// Least squared distance over red, green, blue; lowest index on ties.
int NearestIndex(const uint32_t* table, int count, uint32_t rgb);

class GdiObject : public KernelObject {
 public:
  explicit GdiObject(HandleKind kind) : KernelObject(kind) {}
  bool ClosesWithCloseHandle() const override { return false; }  // DeleteObject does
  HGDIOBJ handle = 0;         // the object's own handle
  bool stock = false;         // a stock object: DeleteObject leaves it alone
  bool deletePending = false; // DeleteObject came while a DC held it
};

// Registers the object and records its handle; 0 when the table is full.
HGDIOBJ RegisterObject(const std::shared_ptr<GdiObject>& object);
// Removes a pending-deleted object's handle when no DC holds it any more.
void ReleaseIfUnused(const std::shared_ptr<GdiObject>& object);

// ---- The screen --------------------------------------------------------------

struct ScreenMode {
  int width = 1024;
  int height = 768;
  int bitsPerPixel = 32;  // 32, or 8 with a system palette
  int dpi = 96;
};
ScreenMode& Screen();
inline bool ScreenHasPalette() { return Screen().bitsPerPixel == 8; }

// The 20 static colours (rgb), system palette entries 0-9 and 246-255.
extern const uint32_t kStaticColors[20];
// The 16 colours of 4-bit device bitmaps and of 4-bit DIBs written from
// bitmaps of another format.
extern const uint32_t kSixteenColors[16];
// The system palette of the 8-bpp screen: 256 rgb entries.
struct SystemPalette {
  uint32_t rgb[256];
  bool used[256];  // static entries and those a realised palette took
};
SystemPalette& SystemColors();
// System index of the static colour nearest to rgb.
int NearestStaticIndex(uint32_t rgb);
// System index of the colour in use (static or realised) nearest to rgb.
int NearestSystemIndex(uint32_t rgb);

// ---- Pens, brushes, fonts, palettes ----------------------------------------

class PenObject : public GdiObject {
 public:
  PenObject() : GdiObject(HandleKind::Pen) {}
  DWORD style = PS_SOLID;    // style, end cap, join and type bits
  int width = 1;             // 0 counts as 1 when drawing
  COLORREF color = 0;
  bool extended = false;     // made by ExtCreatePen (GetObject answers EXTLOGPEN)
  UINT brushStyle = BS_SOLID;  // ExtCreatePen's brush
  ULONG_PTR hatch = 0;
  std::vector<DWORD> styleEntries;  // PS_USERSTYLE dash lengths
  bool isDcPen = false;      // the DC_PEN stock pen: colour comes from the DC
};

class BitmapObject;

class BrushObject : public GdiObject {
 public:
  BrushObject() : GdiObject(HandleKind::Brush) {}
  UINT style = BS_SOLID;     // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN, BS_DIBPATTERN(PT)
  COLORREF color = 0;        // solid and hatch colour; DIB_*_COLORS for DIB patterns
  int hatch = 0;             // HS_* for hatched brushes
  ULONG_PTR logHatch = 0;    // what GetObject answers in lbHatch
  bool isDcBrush = false;    // the DC_BRUSH stock brush
  // Pattern brushes: a copy of the pattern, row 0 at the top.
  int patternWidth = 0;
  int patternHeight = 0;
  bool patternMono = false;     // values 0/1: text and background colour of the DC
  bool patternPalIndex = false; // values are indices into the DC's palette
  std::vector<uint32_t> pattern;  // rgb, 0/1, or palette indices
};

class FontObject : public GdiObject {
 public:
  FontObject() : GdiObject(HandleKind::Font) {}
  LOGFONTW logFont{};  // the face name as UTF-16
  CHAR faceA[LF_FACESIZE] = {};  // the face name in the ANSI code page
};

class PaletteObject : public GdiObject {
 public:
  PaletteObject() : GdiObject(HandleKind::Palette) {}
  std::vector<PALETTEENTRY> entries;
  // System indices of the entries after RealizePalette on the 8-bpp screen;
  // empty until realised.
  std::vector<uint8_t> systemIndex;
  uint32_t RgbAt(size_t i) const {
    const PALETTEENTRY& e = entries[i < entries.size() ? i : 0];
    return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
  }
  int Nearest(uint32_t rgb) const;
};

// ---- Bitmaps ---------------------------------------------------------------

// A bitmap is a device bitmap (DDB) or a DIB section. A DDB of 32 bits keeps
// its pixels in a zk::Surface (so window contents and bitmaps share rows); a
// DDB of another depth keeps rows top-down padded to 16 bits, the layout of
// GetBitmapBits; its colours are black/white (1 bit), the 16 colours of
// kSixteenColors (4 bits) or the system palette (8 bits). A DIB section keeps the DIB's own rows, padded to 32 bits in
// the DIB's order, at an address that never changes while it lives, and its
// colour table.
class BitmapObject : public GdiObject {
 public:
  BitmapObject() : GdiObject(HandleKind::Bitmap) {}
  int width = 0;
  int height = 0;
  int bitsPerPixel = 1;
  bool dibSection = false;
  bool topDown = true;                     // DIB sections may be bottom-up
  std::shared_ptr<Surface> surface;        // 32-bit DDBs
  std::vector<uint8_t> bytes;              // other DDBs and DIB sections
  size_t rowBytes = 0;                     // bytes of one stored row
  std::vector<uint32_t> colors;            // colour table (rgb) of indexed DIB sections
  ChannelMasks masks;                      // direct formats
  BITMAPINFOHEADER header{};               // DIB sections: the header as made
  SIZE dimension{0, 0};                    // SetBitmapDimensionEx

  bool IsMonochromeDdb() const { return !dibSection && bitsPerPixel == 1; }
  PixelView View();
  uint8_t* Bits();  // first stored byte
  // rgb of a stored value, and the value nearest to an rgb colour.
  uint32_t RgbOfValue(uint32_t value) const;
  uint32_t ValueOfRgb(uint32_t rgb) const;
  // Whether both store colours alike, so values copy unchanged.
  bool SameColorsAs(const BitmapObject& other) const;
};

// A new bitmap of the given format, pixels zero; null (last error set) when
// the size is unusable or the memory cannot be had.
std::shared_ptr<BitmapObject> MakeDeviceBitmap(int width, int height, int bitsPerPixel);

// Stock objects (GetStockObject's numbers) and the 1 x 1 monochrome bitmap
// of new memory DCs; made at first use, never deleted.
std::shared_ptr<GdiObject> StockObject(int i);
std::shared_ptr<BitmapObject> DefaultBitmap();

// The largest number of pixels a bitmap or a decoded DIB may have.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

}  // namespace gdi
}  // namespace zk

#endif
