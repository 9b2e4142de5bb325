// BGColor: a brush of the drawing layer: a solid colour, or an 8 x 8 tile
// of two colours drawn after a pattern of the extension's brush-pattern
// registry.
//
// The pattern number is an index into the registry, or 100 for a solid
// brush; a number outside the registry at the time it is given becomes
// 100, so a brush never names a pattern that does not exist. A pattern
// brush is made from a packed 24-bit device-independent bitmap of the tile
// (header, then 8 rows of 8 blue-green-red pixels, row 0 at the bottom): a
// clear bit of the pattern is the colour, a set bit the second colour.
//
// As with pens, the handle always reflects the fields, and every native
// brush owns its own handle: a copy makes a brush of its own.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "MHandle.h"

class BGColor : public MHandle {
 public:
  // The pattern number of a solid brush.
  static constexpr int32_t kSolid = 100;
  // Bytes of the packed tile: a 40-byte header and 8 rows of 24 bytes.
  static constexpr uint32_t kTileBytes = 236;

  // White, second colour black, solid.
  BGColor();
  // Both colours `color`, solid.
  explicit BGColor(COLORREF color);
  // Both colours `color`, the pattern.
  BGColor(COLORREF color, int32_t pattern);
  BGColor(COLORREF color, COLORREF second, int32_t pattern);
  // The fields copied, a brush of its own.
  BGColor(const BGColor& other);
  BGColor& operator=(const BGColor& other);
  ~BGColor() override;

  // Black and solid; the second colour stays.
  void Reset();
  // The colour (solid colour, and the 0-bits of a pattern); answers 1.
  int32_t SetColor(COLORREF color);
  // The second colour (the 1-bits of a pattern); answers 1.
  int32_t SetForeground(COLORREF second);
  bool SetAttr(int32_t pattern);
  bool SetBGColor(COLORREF color, int32_t pattern);
  bool SetBGColors(COLORREF color, COLORREF second, int32_t pattern);

  COLORREF GetColor() const { return Color; }
  COLORREF GetForeground() const { return Second; }
  int32_t GetAttr() const { return Pattern; }

  // The pattern number a brush keeps for `pattern`: itself when the
  // registry holds it now, else 100.
  static int32_t CheckedPattern(int32_t pattern);
  // Writes the packed tile of the pattern bytes in the two colours into
  // `tile` (kTileBytes bytes).
  static void FillTile(unsigned char* tile, const unsigned char bytes[8], COLORREF color, COLORREF second);

 protected:
  // The handle becomes a new brush of the fields (0 when the layer refuses).
  void Make();
  // Deletes the brush when there is one, then clears the handle.
  void Delete();

 private:
  void Rebuild(COLORREF color, COLORREF second, int32_t pattern);

  COLORREF Color;   // the solid colour and the colour of a pattern's clear bits
  COLORREF Second;  // the colour of a pattern's set bits
  int32_t Pattern;  // a registry index, or kSolid
};
