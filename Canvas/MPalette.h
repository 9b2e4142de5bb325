// MPalette: a GDI logical palette with its entry count and the default
// flag.
//
// The default flag marks a palette that only stands in for a missing colour
// table: the screen palette that a true-colour bitmap carries, so a bitmap
// whose palette has the flag counts as an RGB bitmap. The object owns its
// GDI palette: every copy (copy constructor or assignment) makes a palette
// of its own from the source's entries, so no two objects ever delete the
// same handle.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "MHandle.h"

// The argument of the kind constructor: 1 makes an empty palette marked
// default; every other value (0 is the one in use) the screen palette.
enum PAL_TYPE : int32_t {
  PAL_SCREEN = 0,
  PAL_EMPTY = 1,
};

// Tag of the constructor that copies a palette handle (a palette handle is
// a 32-bit number, like the kind).
struct CopyOfPaletteHandle {};

class MPalette : public MHandle {
 public:
  // The screen palette (PAL_SCREEN) or the empty default palette.
  explicit MPalette(int32_t palType = PAL_SCREEN);
  // n colours 0x00bbggrr.
  MPalette(const COLORREF* colours, int32_t n);
  // The 236 median-cut colours of a bottom-up 24-bit DIB's bits, then the
  // 20 static colours.
  MPalette(const uint8_t* pixels, int32_t width, int32_t height);
  // A palette made from the LOGPALETTE; null leaves the object without one.
  explicit MPalette(const LOGPALETTE* logPalette);
  // An own copy of the palette; the copy keeps the source's default flag.
  MPalette(const MPalette& other);
  // An own copy of the palette behind the handle (which stays the
  // caller's); default flag 0.
  MPalette(HPALETTE palette, CopyOfPaletteHandle);
  // Replaces this palette by an own copy of the other's, with its flag.
  MPalette& operator=(const MPalette& other);
  ~MPalette() override;

  // Up to `max` entries as colours; answers how many GDI delivered.
  int32_t GetRGBPalette(COLORREF* colours, uint32_t max) const;
  // Entry i as a colour, 0 outside the palette or without one.
  COLORREF GetRGB(int32_t i) const;
  // The nearest entry to the colour (palette-relative); 0 without a palette.
  int32_t GetIndex(COLORREF colour) const {
    return IsHandle() ? static_cast<int32_t>(GetNearestPaletteIndex(Hnd, colour | 0x02000000)) : 0;
  }
  int32_t GetNumColors() const { return Count; }
  // Sets entries start..start+n-1 from n colours (flag PC_RESERVED); the
  // count does not change.
  void SetEntries(const COLORREF* colours, int32_t start, int32_t n);
  int32_t IsDef() const { return Def; }
  void SetDef(int32_t def) { Def = def; }

 private:
  void Delete();
  // A new palette of n colours; false (no palette) when GDI cannot make it.
  bool Create(const COLORREF* colours, int32_t n);
  // Create from the entries of a palette handle; 0 for none or no entries.
  int32_t CopyPalette(HPALETTE palette);
  void MakeScreenPalette();

  int32_t Count = 0;  // entries of the palette
  int32_t Def = 0;    // non-zero: stands in for a missing colour table
};

// The 20 static colours of the stock default palette, as 0x00bbggrr.
void StaticColours(COLORREF colours[20]);
