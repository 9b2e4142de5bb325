/*
 * Keeps a GDI font in step with the fields that describe it. Construction, assignment and
 * ToCurrentMode go through Make, which drops the old handle, stores the fields and creates a new
 * font through CreateLogFont. SetSystemMode and ScaleFont swap only the handle, because Delete
 * would also clear the fields they rebuild from. Owned decides whether an outgoing handle is
 * deleted, so the stock font is left alone.
 */
#include "MFont.h"

#include <string.h>

MFont::MFont() : MHandle(TYPE_FONT) { Hnd = GetStockObject(SYSTEM_FONT); }

MFont::MFont(const char* name, int32_t size, int32_t attr, uint8_t charSet) : MHandle(TYPE_FONT) {
  Make(name, size, attr, 0, charSet);
}

MFont::MFont(const char* name, int32_t size, int32_t attr, int32_t angle, uint8_t charSet) : MHandle(TYPE_FONT) {
  Make(name, size, attr, angle, charSet);
}

MFont::MFont(HFONT font) : MHandle(TYPE_FONT) { Make(font); }

MFont::MFont(const MFont& other) : MHandle(TYPE_FONT) {
  Make(other.FaceName, other.Size, other.Attr, other.Angle, other.CharSet);
}

MFont& MFont::operator=(const MFont& other) {
  if (this == &other) return *this;
  // Take the fields first: Make clears them before it copies the name.
  char name[LF_FACESIZE];
  memcpy(name, other.FaceName, sizeof name);
  int32_t size = other.Size, attr = other.Attr, angle = other.Angle;
  uint8_t charSet = other.CharSet;
  Delete();
  // Restored after Delete, which checks the old Kind before it frees the handle.
  Kind = TYPE_FONT;
  SystemMode = 0;
  Make(name, size, attr, angle, charSet);
  return *this;
}

MFont::~MFont() { Delete(); }

int32_t ScreenPixelsPerInch() {
  HDC screen = GetDC(0);
  int32_t ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(0, screen);
  // The 96 fallback also keeps the divisor in GetSizeForCurrentMode above zero.
  return ppi > 0 ? ppi : 96;
}

void MFont::CreateLogFont(LOGFONTA& font) const {
  drawlib::BuildLogFont(font, FaceName, Size, Attr, Angle, CharSet, SystemMode ? ScreenPixelsPerInch() : 96);
}

void MFont::Delete() {
  if (Hnd && Kind != TYPE_NONE && Owned) DeleteObject(Hnd);
  Hnd = 0;
  Size = Attr = Angle = 0;
  memset(FaceName, 0, sizeof FaceName);
  Owned = 0;
}

void MFont::Make(const char* name, int32_t size, int32_t attr, int32_t angle, uint8_t charSet) {
  // The name may be this object's own field, which Delete clears.
  char copied[LF_FACESIZE];
  drawlib::CopyFaceName(copied, name);
  Delete();
  // An empty name leaves no handle, so IsHandle then answers false.
  if (!copied[0]) return;
  Size = size;
  Attr = attr;
  CharSet = charSet;
  Angle = angle;
  memcpy(FaceName, copied, sizeof FaceName);
  LOGFONTA font;
  CreateLogFont(font);
  Hnd = CreateFontIndirectA(&font);
  Owned = 1;
}

void MFont::Make(HFONT source) {
  Delete();
  LOGFONTA font;
  memset(&font, 0, sizeof font);
  if (source) GetObjectA(source, sizeof font, &font);
  font.lfFaceName[drawlib::kMaxFaceName] = 0;
  memcpy(FaceName, font.lfFaceName, sizeof FaceName);
  Size = drawlib::FontSizeFromHeight(font.lfHeight);
  Attr = drawlib::FontAttrFromLogFont(font);
  Angle = drawlib::FontAngleFromLogFont(font);
  CharSet = font.lfCharSet;
  // Created from the source's whole LOGFONT, so its width and weight carry over here; a later
  // re-make uses the stored fields alone.
  Hnd = CreateFontIndirectA(&font);
  Owned = 1;
}

float MFont::GetSizeForCurrentMode() const {
  return static_cast<float>(static_cast<double>(Size) * 96.0 / static_cast<double>(ScreenPixelsPerInch()));
}

void MFont::ToCurrentMode() {
  // Rounds half up: size 12 on a 120-pixel screen gives 9.6, stored as 10.
  int32_t size = static_cast<int32_t>(GetSizeForCurrentMode() + 0.5);
  char name[LF_FACESIZE];
  memcpy(name, FaceName, sizeof name);
  // Must precede Make, whose CreateLogFont reads the mode.
  SystemMode = 0;
  Make(name, size, Attr, Angle, CharSet);
}

void MFont::SetSystemMode() {
  if (Hnd && Kind != TYPE_NONE && Owned) DeleteObject(Hnd);
  Hnd = 0;
  SystemMode = 1;
  LOGFONTA font;
  CreateLogFont(font);
  Hnd = CreateFontIndirectA(&font);
  Owned = 1;
}

void MFont::ScaleFont(int32_t percent, HDC dc) {
  HDC measure = dc ? dc : GetDC(0);
  TEXTMETRICA metrics;
  memset(&metrics, 0, sizeof metrics);
  if (measure) {
    HGDIOBJ previous = SelectObject(measure, Hnd);
    GetTextMetricsA(measure, &metrics);
    // GDI does not delete a font while it is selected, so the old one goes back first.
    if (previous) SelectObject(measure, previous);
    if (!dc) ReleaseDC(0, measure);
  }
  LOGFONTA font;
  CreateLogFont(font);
  if (Hnd && Kind != TYPE_NONE && Owned) DeleteObject(Hnd);
  // An average width of 8 at 150 percent gives 12. The current handle is measured, so repeated
  // calls compound; the 64-bit product cannot overflow.
  font.lfWidth = static_cast<LONG>(static_cast<int64_t>(metrics.tmAveCharWidth) * percent / 100);
  Hnd = CreateFontIndirectA(&font);
  Owned = 1;
}
