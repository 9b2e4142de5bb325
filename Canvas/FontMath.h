// How a font's stored fields (face name, size in points, attribute bits,
// angle in degrees, character set) map to the LOGFONT that GDI is asked for,
// and back from a LOGFONT to the fields.
//
// Points become pixels at `ppi` pixels per inch (96 unless the font is in
// system mode, which uses the screen's vertical resolution), as a negative
// height, i.e. the character height without internal leading. The way back
// always assumes 96 pixels per inch. Only a weight of exactly 700 counts as
// bold; the angle is read from the orientation, in tenths truncated toward
// zero.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace drawlib {

// Attribute bits of a font (the script constants FT_...).
enum FontAttr : int32_t {
  kFontNormal = 0,
  kFontBold = 1,
  kFontItalic = 2,
  kFontUnderline = 4,
  kFontStrikeOut = 8,
};

// Longest face name the LOGFONT field holds, without its terminating zero.
constexpr int kMaxFaceName = LF_FACESIZE - 1;

// Copies `name` into the 32-byte face-name field: at most 31 characters,
// always zero-terminated, the rest of the field zero. Null gives "".
void CopyFaceName(char field[LF_FACESIZE], const char* name);

// -MulDiv(size, ppi, 72).
LONG FontHeightForSize(int32_t size, int32_t ppi);
// MulDiv(|height|, 72, 96).
int32_t FontSizeFromHeight(LONG height);

// The LOGFONT of the fields: everything zero except height, escapement and
// orientation (angle x 10), weight (700 for bold, else 0), the italic,
// underline and strike-out bytes, the character set and the face name.
void BuildLogFont(LOGFONTA& font, const char faceName[LF_FACESIZE], int32_t size, int32_t attr, int32_t angle,
                  uint8_t charSet, int32_t ppi);

// The attribute bits and the angle a LOGFONT stands for.
int32_t FontAttrFromLogFont(const LOGFONTA& font);
int32_t FontAngleFromLogFont(const LOGFONTA& font);

}  // namespace drawlib
