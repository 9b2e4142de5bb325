// Logical palettes, their selection and realisation into the system palette
// of the 8-bpp screen, and nearest-colour searches.
#include "../LastError.h"
#include "DeviceContext.h"
#include "MetaRecording.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

std::shared_ptr<PaletteObject> LookupPalette(HPALETTE h) {
  auto pal = LookupHandleOf<PaletteObject>(h, HandleKind::Palette);
  if (!pal) SetLastError(ERROR_INVALID_HANDLE);
  return pal;
}

uint32_t RgbOfEntry(const PALETTEENTRY& e) {
  return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
}

// Places the palette's entries into the system palette. A foreground palette
// first frees the 236 middle entries. An entry takes an equal colour already
// there (unless it asks for its own entry), else a free entry, else the
// nearest colour in use. Answers how many entries were newly placed.
UINT Realize(PaletteObject& pal, bool foreground) {
  SystemPalette& sys = SystemColors();
  if (foreground)
    for (int i = 10; i < 246; ++i) sys.used[i] = false;
  UINT placed = 0;
  pal.systemIndex.assign(pal.entries.size(), 0);
  for (size_t k = 0; k < pal.entries.size(); ++k) {
    const PALETTEENTRY& e = pal.entries[k];
    if (e.peFlags & PC_EXPLICIT) {
      pal.systemIndex[k] = uint8_t(e.peRed | (e.peGreen << 8));
      continue;
    }
    uint32_t rgb = RgbOfEntry(e);
    int found = -1;
    if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE)))
      for (int i = 0; i < 256 && found < 0; ++i)
        if (sys.used[i] && sys.rgb[i] == rgb) found = i;
    for (int i = 10; i < 246 && found < 0; ++i)
      if (!sys.used[i]) {
        sys.used[i] = true;
        sys.rgb[i] = rgb;
        found = i;
        ++placed;
      }
    if (found < 0) {
      uint32_t best = UINT32_MAX;
      for (int i = 0; i < 256; ++i) {
        if (!sys.used[i]) continue;
        uint32_t d = 0;
        for (int shift : {16, 8, 0}) {
          int delta = int((rgb >> shift) & 0xFF) - int((sys.rgb[i] >> shift) & 0xFF);
          d += uint32_t(delta * delta);
        }
        if (d < best) {
          best = d;
          found = i;
        }
      }
    }
    pal.systemIndex[k] = uint8_t(found);
  }
  return placed;
}

}  // namespace

}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0)
    return Fail(ERROR_INVALID_PARAMETER, HPALETTE(0));
  Guard guard(GdiLock());
  auto pal = std::make_shared<PaletteObject>();
  pal->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return RegisterObject(pal);
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  Guard guard(GdiLock());
  auto pal = LookupPalette(hpal);
  if (!pal) return 0;
  if (!pPalEntries) return UINT(pal->entries.size());
  UINT n = 0;
  for (; n < cEntries && iStart + n < pal->entries.size(); ++n) pPalEntries[n] = pal->entries[iStart + n];
  return n;
}

UINT SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries) {
  Guard guard(GdiLock());
  auto pal = LookupPalette(hpal);
  if (!pal || !pPalEntries) return 0;
  if (pal->stock) return Fail(ERROR_INVALID_PARAMETER, UINT(0));  // the default palette stays
  UINT n = 0;
  for (; n < cEntries && iStart + n < pal->entries.size(); ++n) pal->entries[iStart + n] = pPalEntries[n];
  return n;
}

BOOL ResizePalette(HPALETTE hpal, UINT n) {
  Guard guard(GdiLock());
  auto pal = LookupPalette(hpal);
  if (!pal) return FALSE;
  if (pal->stock || n == 0 || n > 1024) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  pal->entries.resize(n, PALETTEENTRY{0, 0, 0, 0});
  pal->systemIndex.clear();
  return TRUE;
}

BOOL AnimatePalette(HPALETTE hPal, UINT iStartIndex, UINT cEntries, const PALETTEENTRY* ppe) {
  Guard guard(GdiLock());
  auto pal = LookupPalette(hPal);
  if (!pal || !ppe) return FALSE;
  for (UINT n = 0; n < cEntries && iStartIndex + n < pal->entries.size(); ++n) {
    PALETTEENTRY& e = pal->entries[iStartIndex + n];
    if (!(e.peFlags & PC_RESERVED)) continue;  // only reserved entries animate
    e = ppe[n];
    if (iStartIndex + n < pal->systemIndex.size())
      SystemColors().rgb[pal->systemIndex[iStartIndex + n]] = RgbOfEntry(e);
  }
  return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
  Guard guard(GdiLock());
  auto pal = LookupPalette(h);
  if (!pal) return CLR_INVALID;
  return UINT(pal->Nearest(RgbOfColorRef(color)));
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  if (dc->kind == DcKind::Memory && dc->state.bitmap) return dc->ColorOfPixel(dc->PixelOf(color));
  // The screen: true colour keeps every colour; the 8-bpp one has the
  // static colours for plain RGB and the selected palette for the others.
  if (!ScreenHasPalette()) return ColorRefOfRgb(dc->ResolveRgb(color));
  if ((color >> 24) == 0) return ColorRefOfRgb(kStaticColors[NearestIndex(kStaticColors, 20, RgbOfColorRef(color))]);
  return ColorRefOfRgb(dc->ResolveRgb(color));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  Guard guard(GdiLock());
  if (meta::Recording(hdc)) meta::Palette(hdc, hPal);
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  auto pal = LookupPalette(hPal);
  if (!pal || pal->deletePending) return 0;
  std::shared_ptr<PaletteObject> previous = dc->state.palette;
  dc->state.palette = pal;
  HPALETTE answer = previous->handle;
  ReleaseIfUnused(previous);
  return answer;
}

UINT RealizePalette(HDC hdc) {
  Guard guard(GdiLock());
  if (meta::Recording(hdc)) meta::State(hdc, EMR_REALIZEPALETTE, {});
  auto dc = LookupDc(hdc);
  if (!dc) return GDI_ERROR;
  if (!ScreenHasPalette()) return 0;  // a true-colour screen has no system palette
  PaletteObject& pal = *dc->state.palette;
  if (pal.stock) {
    // The default palette is the static colours.
    pal.systemIndex.resize(20);
    for (int i = 0; i < 20; ++i) pal.systemIndex[size_t(i)] = uint8_t(i < 10 ? i : 236 + i);
    return 0;
  }
  return Realize(pal, true);
}

UINT GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !ScreenHasPalette()) return 0;
  if (!pPalEntries) return 256;
  const SystemPalette& sys = SystemColors();
  UINT n = 0;
  for (; n < cEntries && iStart + n < 256; ++n) {
    uint32_t rgb = sys.rgb[iStart + n];
    pPalEntries[n] = PALETTEENTRY{BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb), 0};
  }
  return n;
}

UINT GetSystemPaletteUse(HDC hdc) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  return 1;  // SYSPAL_STATIC: the 20 static colours are kept
}

}  // extern "C"
