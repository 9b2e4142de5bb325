/*
 * Converts between a font's stored fields and a LOGFONT, with functions that share no state.
 * BuildLogFont copies all 32 bytes of the face name, so its caller must pass a full field, as
 * CopyFaceName leaves it.
 */
#include "FontMath.h"

#include <string.h>

namespace drawlib {

void CopyFaceName(char field[LF_FACESIZE], const char* name) {
  memset(field, 0, LF_FACESIZE);
  if (!name) return;
  size_t length = strnlen(name, kMaxFaceName);
  memcpy(field, name, length);
}

// 12 points at 96 pixels per inch give -16; MulDiv rounds to the nearest integer.
LONG FontHeightForSize(int32_t size, int32_t ppi) { return -MulDiv(size, ppi, 72); }

int32_t FontSizeFromHeight(LONG height) {
  // |INT_MIN| does not fit: take the largest height instead.
  int32_t magnitude = height == INT32_MIN ? INT32_MAX : (height < 0 ? -height : height);
  // The sign is already gone, so heights of -16 and 16 both give 12.
  return MulDiv(magnitude, 72, 96);
}

void BuildLogFont(LOGFONTA& font, const char faceName[LF_FACESIZE], int32_t size, int32_t attr, int32_t angle,
                  uint8_t charSet, int32_t ppi) {
  memset(&font, 0, sizeof font);
  font.lfHeight = FontHeightForSize(size, ppi);
  // Tenths of a degree; the product wraps like the 32-bit field it fills.
  font.lfEscapement = font.lfOrientation = static_cast<LONG>(static_cast<uint32_t>(angle) * 10u);
  font.lfWeight = (attr & kFontBold) ? 700 : 0;
  font.lfItalic = (attr & kFontItalic) ? 1 : 0;
  font.lfUnderline = (attr & kFontUnderline) ? 1 : 0;
  font.lfStrikeOut = (attr & kFontStrikeOut) ? 1 : 0;
  font.lfCharSet = charSet;
  memcpy(font.lfFaceName, faceName, LF_FACESIZE);
  // Ends the name even when the caller's field has no zero in its 32 bytes.
  font.lfFaceName[kMaxFaceName] = 0;
}

int32_t FontAttrFromLogFont(const LOGFONTA& font) {
  int32_t attr = font.lfWeight == 700 ? kFontBold : kFontNormal;
  if (font.lfItalic) attr |= kFontItalic;
  if (font.lfUnderline) attr |= kFontUnderline;
  if (font.lfStrikeOut) attr |= kFontStrikeOut;
  return attr;
}

int32_t FontAngleFromLogFont(const LOGFONTA& font) { return font.lfOrientation / 10; }

}  // namespace drawlib
