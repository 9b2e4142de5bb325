/*
 * Builds GDI palettes from colours, pixels, a LOGPALETTE, another palette or the screen, and reads
 * and sets their entries. Most routes meet in Create, which replaces the handle, sets Count and
 * clears Def, so a caller that wants the flag sets it afterwards. CopyPalette reads the source's
 * entries and passes them to Create. Count may be non-zero without a palette, so the reading
 * methods test the handle as well.
 */
#include "MPalette.h"

#include <string.h>

#include <vector>

#include "ColorMath.h"
#include "MedianCut.h"
#include "ZelkError.h"

namespace {

// Red is the low byte: red 1, green 2, blue 3 give 0x030201. ColourEntry takes it apart again.
COLORREF EntryColour(const PALETTEENTRY& e) { return e.peRed | e.peGreen << 8 | e.peBlue << 16; }

PALETTEENTRY ColourEntry(COLORREF c, BYTE flags) {
  PALETTEENTRY e;
  e.peRed = c & 255;
  e.peGreen = c >> 8 & 255;
  e.peBlue = c >> 16 & 255;
  e.peFlags = flags;
  return e;
}

// A GDI palette of the colours, built in a movable zero-filled global block
// as the layer's palette calls expect it. 0 when the block cannot be had;
// a block that cannot be locked is reported as out of memory.
HPALETTE PaletteOfColours(const COLORREF* colours, int32_t n) {
  // The entry count is stored in a WORD, hence the upper limit.
  if (n < 0 || n > 0xFFFF) return 0;
  // LOGPALETTE already contains one entry, so 256 colours add only 255.
  SIZE_T bytes = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (n > 0 ? n - 1 : 0);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!block) return 0;
  LOGPALETTE* lp = static_cast<LOGPALETTE*>(GlobalLock(block));
  if (!lp) {
    GlobalFree(block);
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(n);
  for (int32_t i = 0; i < n; ++i) lp->palPalEntry[i] = ColourEntry(colours[i], 0);
  HPALETTE palette = CreatePalette(lp);
  GlobalUnlock(block);
  GlobalFree(block);
  return palette;
}

}  // namespace

void StaticColours(COLORREF colours[20]) {
  // Zeroed first, so that entries GDI does not deliver come out black.
  PALETTEENTRY entries[20] = {};
  GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 20, entries);
  for (int i = 0; i < 20; ++i) colours[i] = EntryColour(entries[i]);
}

MPalette::MPalette(int32_t palType) : MHandle(TYPE_PALETTE) {
  if (palType == PAL_EMPTY) {
    Def = 1;
    Hnd = PaletteOfColours(nullptr, 0);
    return;
  }
  MakeScreenPalette();
}

void MPalette::MakeScreenPalette() {
  HDC screen = GetDC(0);
  if (!screen) return;
  int count = GetDeviceCaps(screen, SIZEPALETTE);
  if (count == 0) count = GetDeviceCaps(screen, NUMCOLORS);
  ReleaseDC(0, screen);
  bool standIn = false;
  if (count > drawlib::kMaxPaletteEntries || count < 0) {
    count = drawlib::kMaxPaletteEntries;
    standIn = true;
  }
  COLORREF statics[20];
  StaticColours(statics);
  // At least one element, so data() points to real storage even for a count of 0.
  std::vector<COLORREF> colours(count > 0 ? count : 1);
  drawlib::ScreenPaletteColours(count, statics, colours.data());
  Count = count;
  Hnd = PaletteOfColours(colours.data(), count);
  if (standIn) Def = 1;
}

MPalette::MPalette(const COLORREF* colours, int32_t n) : MHandle(TYPE_PALETTE) { Create(colours, n); }

MPalette::MPalette(const uint8_t* pixels, int32_t width, int32_t height) : MHandle(TYPE_PALETTE) {
  COLORREF statics[20];
  StaticColours(statics);
  uint32_t colours[drawlib::kMedianCutPaletteSize];
  // On failure the object keeps no palette and a Count of 0.
  if (!drawlib::MedianCutPalette(pixels, width, height, statics, colours)) return;
  Create(colours, drawlib::kMedianCutPaletteSize);
}

MPalette::MPalette(const LOGPALETTE* logPalette) : MHandle(TYPE_PALETTE) {
  if (!logPalette) return;
  Count = logPalette->palNumEntries;
  Hnd = CreatePalette(logPalette);
}

MPalette::MPalette(const MPalette& other) : MHandle(other) {
  // Cleared before CopyPalette, whose Delete would otherwise destroy a handle taken over from the
  // source by the base copy.
  Hnd = 0;
  CopyPalette(other.IsHandle() ? other.Hnd : 0);
  // Comes last, because Create inside CopyPalette resets the flag to 0.
  Def = other.Def;
}

MPalette::MPalette(HPALETTE palette, CopyOfPaletteHandle) : MHandle(TYPE_PALETTE) { CopyPalette(palette); }

MPalette& MPalette::operator=(const MPalette& other) {
  if (this == &other) return *this;
  Delete();
  // CopyPalette returns early for a missing or empty source without touching Count, so the old
  // value has to go here.
  Count = 0;
  Kind = TYPE_PALETTE;
  CopyPalette(other.IsHandle() ? other.Hnd : 0);
  Def = other.Def;
  return *this;
}

MPalette::~MPalette() { Delete(); }

void MPalette::Delete() {
  // Count is left alone; callers set it themselves.
  if (IsHandle()) DeleteObject(Hnd);
  Hnd = 0;
}

bool MPalette::Create(const COLORREF* colours, int32_t n) {
  Delete();
  Count = n;
  Def = 0;
  Hnd = PaletteOfColours(colours, n);
  return Hnd != 0;
}

int32_t MPalette::CopyPalette(HPALETTE palette) {
  // The old palette goes first, so the argument must not be this object's own handle.
  Delete();
  if (!palette) return 0;
  WORD entries = 0;
  // For a palette, GetObjectA writes just the number of entries, as a WORD.
  if (!GetObjectA(palette, sizeof entries, &entries) || entries == 0) return 0;
  std::vector<PALETTEENTRY> read(entries);
  UINT got = GetPaletteEntries(palette, 0, entries, read.data());
  // Starts out black, which is what entries that could not be read remain.
  std::vector<COLORREF> colours(entries, 0);
  for (UINT i = 0; i < got && i < entries; ++i) colours[i] = EntryColour(read[i]);
  Create(colours.data(), entries);
  return 1;
}

int32_t MPalette::GetRGBPalette(COLORREF* colours, uint32_t max) const {
  uint32_t n = Count < 0 ? 0 : static_cast<uint32_t>(Count);
  // The smaller of the caller's room and Count; with 256 entries and room for 16, 16 are read.
  if (max < n) n = max;
  if (!IsHandle() || n == 0) return 0;
  std::vector<PALETTEENTRY> read(n);
  UINT got = GetPaletteEntries(Hnd, 0, n, read.data());
  for (UINT i = 0; i < got; ++i) colours[i] = EntryColour(read[i]);
  return static_cast<int32_t>(got);
}

COLORREF MPalette::GetRGB(int32_t i) const {
  if (i < 0 || i >= Count || !IsHandle()) return 0;
  PALETTEENTRY e = {};
  if (!GetPaletteEntries(Hnd, i, 1, &e)) return 0;
  return EntryColour(e);
}

void MPalette::SetEntries(const COLORREF* colours, int32_t start, int32_t n) {
  if (!IsHandle() || n <= 0 || start < 0) return;
  std::vector<PALETTEENTRY> entries(n);
  // PC_RESERVED keeps GDI from matching other windows' colours to these entries.
  for (int32_t i = 0; i < n; ++i) entries[i] = ColourEntry(colours[i], PC_RESERVED);
  SetPaletteEntries(Hnd, start, n, entries.data());
}
