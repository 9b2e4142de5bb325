// Stock objects, pens, brushes and fonts; GetObject, SelectObject,
// DeleteObject and the other calls common to all drawing objects.
#include <cstring>

#include "../LastError.h"
#include "DeviceContext.h"
#include "DibFormat.h"
#include "MetaRecording.h"
#include "ObjectDeleters.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// A negative width loses its sign, so -3 is stored as 3 and GetObject reports 3. The pen is not
// yet registered and has no usable handle until the caller passes it to RegisterObject. The same
// goes for NewSolid and NewFont.
std::shared_ptr<PenObject> NewPen(DWORD style, int width, COLORREF color) {
  auto pen = std::make_shared<PenObject>();
  pen->style = style;
  pen->width = width < 0 ? -width : width;
  pen->color = color;
  return pen;
}

std::shared_ptr<BrushObject> NewSolid(COLORREF color) {
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_SOLID;
  brush->color = color;
  return brush;
}

// The face is kept twice, as wide characters in logFont and as ANSI bytes in faceA, so that
// GetObjectW and GetObjectA can each answer without converting.
std::shared_ptr<FontObject> NewFont(const LOGFONTW& lf, const CHAR* faceA) {
  auto font = std::make_shared<FontObject>();
  font->logFont = lf;
  // A caller's LOGFONTW may fill all LF_FACESIZE characters with no terminator, so the last one is
  // forced to zero here.
  font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  std::strncpy(font->faceA, faceA, LF_FACESIZE - 1);  // faceA ends within LF_FACESIZE bytes
  font->faceA[LF_FACESIZE - 1] = 0;
  return font;
}

// Fields not named here stay zero from the value-initialisation. A negative height asks for that
// character height rather than a cell height, as in any LOGFONT.
LOGFONTW StockLogFont(LONG height, LONG weight, BYTE pitch, BYTE charset) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = pitch;
  lf.lfCharSet = charset;
  return lf;
}

// Gives a stock font one face name in both forms. No terminator is written, so both names must
// already be zero beyond the copied text.
void SetFaceBoth(FontObject& font, const char* face) {
  size_t n = std::strlen(face);
  for (size_t i = 0; i < n && i < LF_FACESIZE - 1; ++i) {
    font.faceA[i] = face[i];
    // The step through unsigned char keeps a byte above 0x7F from being sign-extended into a wrong
    // wide character.
    font.logFont.lfFaceName[i] = char16_t(static_cast<unsigned char>(face[i]));
  }
}

// Builds and registers one stock object, or answers null for a number that stands for none. It
// keeps no record of what it made: StockObject calls it under the lock and stores the result, and
// a second call for the same number would make a second object.
std::shared_ptr<GdiObject> MakeStock(int i) {
  std::shared_ptr<GdiObject> object;
  switch (i) {
    case WHITE_BRUSH: object = NewSolid(0xFFFFFF); break;
    case LTGRAY_BRUSH: object = NewSolid(0xC0C0C0); break;
    case GRAY_BRUSH: object = NewSolid(0x808080); break;
    case DKGRAY_BRUSH: object = NewSolid(0x404040); break;
    case BLACK_BRUSH: object = NewSolid(0x000000); break;
    case NULL_BRUSH: {
      auto b = NewSolid(0);
      // Starting from a solid brush fills in the colour, and only the style then tells this brush
      // from a black one.
      b->style = BS_NULL;
      object = b;
      break;
    }
    case DC_BRUSH: {
      auto b = NewSolid(0xFFFFFF);
      // The flag marks the brush whose colour belongs to the DC. SetDCBrushColor changes the DC's
      // state and never this shared object, whose own colour stays white.
      b->isDcBrush = true;
      object = b;
      break;
    }
    case WHITE_PEN: object = NewPen(PS_SOLID, 0, 0xFFFFFF); break;
    case BLACK_PEN: object = NewPen(PS_SOLID, 0, 0x000000); break;
    case NULL_PEN: object = NewPen(PS_NULL, 0, 0); break;
    case DC_PEN: {
      auto p = NewPen(PS_SOLID, 0, 0);
      p->isDcPen = true;
      object = p;
      break;
    }
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: {
      // Every stock font is the built-in font at its own size: cell 6 x 13.
      auto f = NewFont(StockLogFont(-11, FW_NORMAL, FIXED_PITCH | FF_MODERN,
                                    i == OEM_FIXED_FONT ? OEM_CHARSET : ANSI_CHARSET), "");
      SetFaceBoth(*f, "Fixed");
      object = f;
      break;
    }
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case DEFAULT_GUI_FONT: {
      // Normal weight: a bold system font would widen the cell to 7 and the
      // dialog base units must stay 6 x 13.
      auto f = NewFont(StockLogFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET), "");
      SetFaceBoth(*f, "System");
      object = f;
      break;
    }
    case DEFAULT_PALETTE: {
      auto pal = std::make_shared<PaletteObject>();
      // Each static colour is 0xRRGGBB, taken apart from the top byte down: 0x102030 gives red
      // 0x10, green 0x20 and blue 0x30.
      for (uint32_t rgb : kStaticColors)
        pal->entries.push_back(PALETTEENTRY{BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb), 0});
      object = pal;
      break;
    }
    default: return nullptr;
  }
  // The mark is set before registration, so no handle ever leads to a stock object that
  // DeleteObject would still delete.
  object->stock = true;
  RegisterObject(object);
  return object;
}

}  // namespace

// Each object is made at its first request and then held by the static table, so its handle stays
// the same afterwards. The range check has to come before the table is indexed. A number inside
// the range with no object leaves its slot null and answers null each time.
std::shared_ptr<GdiObject> StockObject(int i) {
  static std::shared_ptr<GdiObject> stock[DC_PEN + 1];
  if (i < 0 || i > DC_PEN) return nullptr;
  Guard guard(GdiLock());
  if (!stock[i]) stock[i] = MakeStock(i);
  return stock[i];
}

std::shared_ptr<BitmapObject> DefaultBitmap() {
  static std::shared_ptr<BitmapObject> bitmap;
  Guard guard(GdiLock());
  if (!bitmap) {
    bitmap = MakeDeviceBitmap(1, 1, 1);
    // Being stock lets this one bitmap sit in many memory DCs at once, which SelectObject refuses
    // for other bitmaps, and makes DeleteObject leave it alone.
    bitmap->stock = true;
    RegisterObject(bitmap);
  }
  return bitmap;
}

// A brush holding a copy of the pattern; shared by CreatePatternBrush and
// the brush records.
static HBRUSH PatternBrushFromBitmap(const std::shared_ptr<BitmapObject>& bm, ULONG_PTR logHatch) {
  // The pixels are read out now, so later drawing on the bitmap, or deleting it, does not change
  // the brush. Callers hold the GDI lock while the bitmap is read.
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_PATTERN;
  brush->logHatch = logHatch;
  brush->patternWidth = bm->width;
  brush->patternHeight = bm->height;
  brush->patternMono = bm->IsMonochromeDdb();
  PixelView v = bm->View();
  // The pattern is stored row by row with no padding: in a pattern 8 wide, pixel (3, 2) is entry 2
  // * 8 + 3 = 19. The size_t cast makes the product wide before it is multiplied.
  brush->pattern.resize(size_t(bm->width) * bm->height);
  for (int y = 0; y < bm->height; ++y)
    for (int x = 0; x < bm->width; ++x) {
      uint32_t value = v.Get(x, y);
      // A monochrome pattern keeps its raw pixel values, and patternMono tells users of the brush
      // so. Other patterns are turned into RGB here, while the bitmap is at hand.
      brush->pattern[size_t(y) * bm->width + x] = brush->patternMono ? value : bm->RgbOfValue(value);
    }
  return RegisterObject(brush);
}

// Decodes a packed DIB completely into the brush, so the caller's memory is not needed afterwards.
// The style and logHatch are only kept for GetObject to report, which lets both DIB brush calls
// share this code. The caller must hold the GDI lock.
static HBRUSH DibPatternBrush(const void* packed, UINT usage, UINT style, ULONG_PTR logHatch) {
  DibInfo dib;
  if (!ReadDibInfo(packed, usage, &dib)) return 0;
  // In a packed DIB the bits follow the header and the colour table directly. With a 40-byte
  // header and a table of two 4-byte colours they start at byte 48.
  const uint8_t* bits = static_cast<const uint8_t*>(packed) + dib.headerSize + dib.tableBytes;
  std::vector<uint32_t> values;
  if (!DecodeDibBits(dib, bits, UINT(dib.height), &values)) return 0;
  auto brush = std::make_shared<BrushObject>();
  brush->style = style;
  // A LOGBRUSH for a DIB pattern carries the usage in lbColor, so the usage is stored as the
  // colour and GetObject gives it back unchanged.
  brush->color = usage;
  brush->logHatch = logHatch;
  brush->patternWidth = dib.width;
  brush->patternHeight = dib.height;
  // With DIB_PAL_COLORS the table holds palette indices, not colours. The pattern keeps those
  // indices, marked by patternPalIndex, because their colours depend on a palette.
  if (dib.Indexed() && usage == DIB_PAL_COLORS) {
    brush->patternPalIndex = true;
    // Pixels beyond the table become 0 instead of reading past it: with a table {5, 9}, pixel 1
    // becomes 9 and pixel 3 becomes 0.
    for (uint32_t& v : values) v = v < dib.paletteIndices.size() ? dib.paletteIndices[v] : 0;
  } else if (dib.Indexed()) {
    // Here the table holds colours, so each index is replaced by its RGB value, again with 0 for
    // an index past the end. A DIB that is not indexed skips both loops and keeps its decoded
    // values.
    for (uint32_t& v : values) v = v < dib.colors.size() ? dib.colors[v] : 0;
  }
  brush->pattern = std::move(values);
  return RegisterObject(brush);
}

}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

HGDIOBJ GetStockObject(int i) {
  std::shared_ptr<GdiObject> object = StockObject(i);
  return object ? object->handle : 0;
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  // Only the style bits are compared. PS_USERSTYLE and PS_ALTERNATE lie above PS_INSIDEFRAME and
  // are refused, as they need ExtCreatePen.
  if ((iStyle & PS_STYLE_MASK) > PS_INSIDEFRAME) return Fail(ERROR_INVALID_PARAMETER, HPEN(0));
  Guard guard(GdiLock());
  return RegisterObject(NewPen(DWORD(iStyle), cWidth, color));
}

HPEN CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) return Fail(ERROR_INVALID_PARAMETER, HPEN(0));
  // A LOGPEN holds its width in a POINT, of which only x counts.
  return CreatePen(int(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                  const DWORD* pstyle) {
  if (!plbrush) return Fail(ERROR_INVALID_PARAMETER, HPEN(0));
  DWORD style = iPenStyle & PS_STYLE_MASK;
  // A dash array must come with PS_USERSTYLE and with no other style, so PS_USERSTYLE with no
  // entries fails and so does PS_SOLID with two. The array has at most 16 entries, and a cosmetic
  // pen must be exactly 1 wide.
  if (style > PS_ALTERNATE || (style == PS_USERSTYLE) != (cStyle > 0) || cStyle > 16 ||
      (cStyle && !pstyle) || ((iPenStyle & PS_TYPE_MASK) == PS_COSMETIC && cWidth != 1))
    return Fail(ERROR_INVALID_PARAMETER, HPEN(0));
  Guard guard(GdiLock());
  auto pen = NewPen(iPenStyle, int(cWidth), plbrush->lbColor);
  // This flag makes GetObjectType answer OBJ_EXTPEN and GetObject fill an EXTLOGPEN instead of a
  // LOGPEN.
  pen->extended = true;
  pen->brushStyle = plbrush->lbStyle;
  pen->hatch = plbrush->lbHatch;
  // The checks above let a null pstyle through only when cStyle is 0, and the range is then empty.
  pen->styleEntries.assign(pstyle, pstyle + cStyle);
  return RegisterObject(pen);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Guard guard(GdiLock());
  return RegisterObject(NewSolid(color));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) return Fail(ERROR_INVALID_PARAMETER, HBRUSH(0));
  Guard guard(GdiLock());
  auto brush = NewSolid(color);
  brush->style = BS_HATCHED;
  brush->hatch = iHatch;
  // The hatch is stored a second time in logHatch because GetObject reports lbHatch from that
  // field for every brush style.
  brush->logHatch = ULONG_PTR(iHatch);
  return RegisterObject(brush);
}

HBRUSH CreatePatternBrush(HBITMAP hbm) {
  Guard guard(GdiLock());
  auto bm = LookupHandleOf<BitmapObject>(hbm, HandleKind::Bitmap);
  if (!bm) return Fail(ERROR_INVALID_HANDLE, HBRUSH(0));
  // The bitmap's handle is kept only as the lbHatch value for GetObject. The brush holds no
  // reference that would keep the bitmap alive.
  return PatternBrushFromBitmap(bm, hbm);
}

HBRUSH CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
  Guard guard(GdiLock());
  return DibPatternBrush(lpPackedDIB, iUsage, BS_DIBPATTERNPT, reinterpret_cast<ULONG_PTR>(lpPackedDIB));
}

// The memory stays the caller's: it is locked just long enough to decode the DIB and is not freed.
// Once GlobalLock has succeeded, a failed decode still runs on to GlobalUnlock.
HBRUSH CreateDIBPatternBrush(HGLOBAL h, UINT iUsage) {
  void* packed = GlobalLock(h);
  if (!packed) return 0;
  HBRUSH brush;
  {
    Guard guard(GdiLock());
    brush = DibPatternBrush(packed, iUsage, BS_DIBPATTERN, ULONG_PTR(h));
  }
  GlobalUnlock(h);
  return brush;
}

// The meaning of lbHatch depends on the style: a hatch number, a bitmap handle, a global memory
// handle or a pointer to a packed DIB. For the DIB styles lbColor carries the usage. BS_NULL
// answers the shared stock brush, so no new object is made.
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) return Fail(ERROR_INVALID_PARAMETER, HBRUSH(0));
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL: return GetStockObject(NULL_BRUSH);
    case BS_HATCHED: return CreateHatchBrush(int(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8: return CreatePatternBrush(HBITMAP(plbrush->lbHatch));
    case BS_DIBPATTERN:
    case BS_DIBPATTERN8X8: return CreateDIBPatternBrush(HGLOBAL(plbrush->lbHatch), plbrush->lbColor);
    case BS_DIBPATTERNPT:
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(plbrush->lbHatch), plbrush->lbColor);
    default: return Fail(ERROR_INVALID_PARAMETER, HBRUSH(0));
  }
}

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) return Fail(ERROR_INVALID_PARAMETER, HFONT(0));
  CHAR faceA[LF_FACESIZE] = {};
  WCHAR face[LF_FACESIZE] = {};
  // The name is copied and terminated first, because the conversion below is given length -1 and
  // would read on past a name that fills the whole field.
  std::memcpy(face, lplf->lfFaceName, sizeof face);
  face[LF_FACESIZE - 1] = 0;
  WideCharToMultiByte(CP_ACP, 0, face, -1, faceA, LF_FACESIZE, nullptr, nullptr);
  // A name whose ANSI form does not fit may leave the buffer without a terminator, and NewFont
  // needs one within LF_FACESIZE bytes.
  faceA[LF_FACESIZE - 1] = 0;
  Guard guard(GdiLock());
  return RegisterObject(NewFont(*lplf, faceA));
}

HFONT CreateFontIndirectA(const LOGFONTA* lplf) {
  if (!lplf) return Fail(ERROR_INVALID_PARAMETER, HFONT(0));
  LOGFONTW lf;
  // LOGFONTA and LOGFONTW have the same layout up to the face name, so one copy carries all the
  // numeric fields. The face is left unset by this copy and is cleared and converted below.
  std::memcpy(&lf, lplf, offsetof(LOGFONTA, lfFaceName));
  CHAR faceA[LF_FACESIZE] = {};
  std::memcpy(faceA, lplf->lfFaceName, LF_FACESIZE);
  faceA[LF_FACESIZE - 1] = 0;
  std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
  MultiByteToWideChar(CP_ACP, 0, faceA, -1, lf.lfFaceName, LF_FACESIZE);
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  Guard guard(GdiLock());
  return RegisterObject(NewFont(lf, faceA));
}

HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                  DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                  DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                  DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  LOGFONTA lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = BYTE(bItalic);
  lf.lfUnderline = BYTE(bUnderline);
  lf.lfStrikeOut = BYTE(bStrikeOut);
  lf.lfCharSet = BYTE(iCharSet);
  lf.lfOutPrecision = BYTE(iOutPrecision);
  lf.lfClipPrecision = BYTE(iClipPrecision);
  lf.lfQuality = BYTE(iQuality);
  lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
  // At most LF_FACESIZE - 1 bytes are copied into a zeroed structure, so the name is always
  // terminated. A null name leaves the face empty.
  if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                  DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                  DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                  DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = BYTE(bItalic);
  lf.lfUnderline = BYTE(bUnderline);
  lf.lfStrikeOut = BYTE(bStrikeOut);
  lf.lfCharSet = BYTE(iCharSet);
  lf.lfOutPrecision = BYTE(iOutPrecision);
  lf.lfClipPrecision = BYTE(iClipPrecision);
  lf.lfQuality = BYTE(iQuality);
  lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
  // The null test comes first in the condition, so a missing name ends the loop before it is read.
  // Longer names are cut to LF_FACESIZE - 1 characters.
  for (int i = 0; pszFaceName && pszFaceName[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&lf);
}

// Handles of every kind share one table, so a live handle may belong to something that is no
// drawing object. Such kinds reach the default case and fail like an unknown handle.
DWORD GetObjectType(HGDIOBJ h) {
  std::shared_ptr<KernelObject> object = LookupHandle(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE, DWORD(0));
  switch (object->Kind()) {
    case HandleKind::Pen: return static_cast<PenObject&>(*object).extended ? OBJ_EXTPEN : OBJ_PEN;
    case HandleKind::Brush: return OBJ_BRUSH;
    case HandleKind::Font: return OBJ_FONT;
    case HandleKind::Palette: return OBJ_PAL;
    case HandleKind::Bitmap: return OBJ_BITMAP;
    case HandleKind::Region: return OBJ_REGION;
    case HandleKind::MetaFile: return OBJ_METAFILE;
    case HandleKind::EnhMetaFile: return OBJ_ENHMETAFILE;
    case HandleKind::DC:
      // The two recording kinds and memory DCs have types of their own, and any other DC counts as
      // OBJ_DC.
      switch (static_cast<DeviceContext&>(*object).kind) {
        case DcKind::Memory: return OBJ_MEMDC;
        case DcKind::EnhMetaRecording: return OBJ_ENHMETADC;
        case DcKind::MetaRecording: return OBJ_METADC;
        default: return OBJ_DC;
      }
    default: return Fail(ERROR_INVALID_HANDLE, DWORD(0));
  }
}

// Follows GetObject's rules for the buffer: a null pointer asks for the size whatever c is, and a
// short buffer gets the first c bytes. For a 16-byte record, c = 10 copies and answers 10, while c
// = 0 answers 0.
static int CopyOut(const void* record, int size, int c, LPVOID pv) {
  if (!pv) return size;
  if (c <= 0) return 0;
  int n = c < size ? c : size;
  std::memcpy(pv, record, size_t(n));
  return n;
}

// Builds the record for the object's kind and leaves the size query and truncation to CopyOut. The
// wide flag matters only for fonts, the one record here that holds text.
static int GetObjectCommon(HANDLE h, int c, LPVOID pv, bool wide) {
  Guard guard(GdiLock());
  std::shared_ptr<KernelObject> object = LookupHandle(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE, 0);
  switch (object->Kind()) {
    case HandleKind::Pen: {
      auto& pen = static_cast<PenObject&>(*object);
      if (!pen.extended) {
        LOGPEN lp{pen.style, POINT{pen.width, 0}, pen.color};
        return CopyOut(&lp, sizeof lp, c, pv);
      }
      // EXTLOGPEN declares one style entry, but a pen may have up to 16, so the record is built in
      // a byte buffer of the real length. Room for one entry is kept even when the pen has none.
      std::vector<uint8_t> record(offsetof(EXTLOGPEN, elpStyleEntry) +
                                  sizeof(DWORD) * (pen.styleEntries.empty() ? 1 : pen.styleEntries.size()));
      EXTLOGPEN* ep = reinterpret_cast<EXTLOGPEN*>(record.data());
      ep->elpPenStyle = pen.style;
      ep->elpWidth = DWORD(pen.width);
      ep->elpBrushStyle = pen.brushStyle;
      ep->elpColor = pen.color;
      ep->elpHatch = pen.hatch;
      ep->elpNumEntries = DWORD(pen.styleEntries.size());
      for (size_t i = 0; i < pen.styleEntries.size(); ++i) ep->elpStyleEntry[i] = pen.styleEntries[i];
      int size = int(offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD) * pen.styleEntries.size());
      // A pen without entries still answers sizeof(EXTLOGPEN), which includes the one declared
      // entry. The buffer above has room for it, so CopyOut does not read past its end.
      if (size < int(sizeof(EXTLOGPEN))) size = int(sizeof(EXTLOGPEN));
      return CopyOut(record.data(), size, c, pv);
    }
    case HandleKind::Brush: {
      auto& brush = static_cast<BrushObject&>(*object);
      LOGBRUSH lb{brush.style, brush.color, brush.logHatch};
      // A bitmap pattern has no colour of its own to report. The DIB styles are left alone because
      // their lbColor is the usage.
      if (brush.style == BS_PATTERN) lb.lbColor = 0;
      return CopyOut(&lb, sizeof lb, c, pv);
    }
    case HandleKind::Font: {
      auto& font = static_cast<FontObject&>(*object);
      if (wide) return CopyOut(&font.logFont, sizeof(LOGFONTW), c, pv);
      LOGFONTA lf;
      // The shared layout is used in the other direction here. The face comes from the stored ANSI
      // bytes, so a name given to CreateFontIndirectA comes back without a round trip through wide
      // characters.
      std::memcpy(&lf, &font.logFont, offsetof(LOGFONTA, lfFaceName));
      std::memcpy(lf.lfFaceName, font.faceA, LF_FACESIZE);
      return CopyOut(&lf, sizeof lf, c, pv);
    }
    case HandleKind::Palette: {
      // For a palette GetObject answers only the number of entries, as one WORD. The colours
      // themselves come from GetPaletteEntries.
      WORD count = WORD(static_cast<PaletteObject&>(*object).entries.size());
      return CopyOut(&count, sizeof count, c, pv);
    }
    case HandleKind::Bitmap: {
      auto& bm = static_cast<BitmapObject&>(*object);
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = bm.width;
      ds.dsBm.bmHeight = bm.height;
      ds.dsBm.bmWidthBytes = LONG(bm.dibSection ? bm.rowBytes : RowBytes(bm.width, bm.bitsPerPixel, 2));
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = WORD(bm.bitsPerPixel);
      // Only a DIB section shows its pixel memory to the caller. Other bitmaps report a null
      // pointer.
      ds.dsBm.bmBits = bm.dibSection ? bm.Bits() : nullptr;
      // The full DIBSECTION is given only for a size query or a buffer that holds all of it. With
      // c equal to sizeof(BITMAP), a DIB section answers just the BITMAP part, as an ordinary
      // bitmap does.
      if (bm.dibSection && (!pv || c >= int(sizeof(DIBSECTION)))) {
        ds.dsBmih = bm.header;
        ds.dsBitfields[0] = bm.masks.red;
        ds.dsBitfields[1] = bm.masks.green;
        ds.dsBitfields[2] = bm.masks.blue;
        return CopyOut(&ds, sizeof ds, c, pv);
      }
      return CopyOut(&ds.dsBm, sizeof(BITMAP), c, pv);
    }
    default: return Fail(ERROR_INVALID_HANDLE, 0);
  }
}

int GetObjectA(HANDLE h, int c, LPVOID pv) { return GetObjectCommon(h, c, pv, false); }
int GetObjectW(HANDLE h, int c, LPVOID pv) { return GetObjectCommon(h, c, pv, true); }

// Swaps the object into the DC slot of its kind and answers the handle it replaced, which callers
// keep to restore later. The DC state holds a shared reference, so a selected object outlives its
// other owners.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  // For a recording DC the recorder is told first, and the ordinary selection then follows, so the
  // DC's own state changes as well.
  if (meta::Recording(hdc)) meta::Select(hdc, h);
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  std::shared_ptr<KernelObject> object = LookupHandle(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE, HGDIOBJ(0));
  switch (object->Kind()) {
    case HandleKind::Pen:
    case HandleKind::Brush:
    case HandleKind::Font:
    case HandleKind::Bitmap:
      // A deleted object waiting for its deselection is not selected again.
      if (static_cast<GdiObject&>(*object).deletePending) return Fail(ERROR_INVALID_HANDLE, HGDIOBJ(0));
      break;
    default:
      break;
  }
  std::shared_ptr<GdiObject> previous;
  switch (object->Kind()) {
    case HandleKind::Pen:
      previous = dc->state.pen;
      dc->state.pen = std::static_pointer_cast<PenObject>(object);
      break;
    case HandleKind::Brush:
      previous = dc->state.brush;
      dc->state.brush = std::static_pointer_cast<BrushObject>(object);
      break;
    case HandleKind::Font:
      previous = dc->state.font;
      dc->state.font = std::static_pointer_cast<FontObject>(object);
      break;
    case HandleKind::Bitmap: {
      // Only memory DCs take a bitmap. The refusal comes before any state is touched, so the DC
      // keeps what it had.
      if (dc->kind != DcKind::Memory) return Fail(ERROR_INVALID_PARAMETER, HGDIOBJ(0));
      auto bm = std::static_pointer_cast<BitmapObject>(object);
      // Selecting the bitmap already held changes nothing, and the handle replaced is then its
      // own.
      if (bm == dc->state.bitmap) return h;
      // A bitmap lives in one DC at a time (the stock 1 x 1 one in any).
      if (!bm->stock && AnyDcHolds(bm.get(), dc.get())) return Fail(ERROR_INVALID_PARAMETER, HGDIOBJ(0));
      previous = dc->state.bitmap;
      dc->state.bitmap = bm;
      break;
    }
    case HandleKind::Palette: return Fail(ERROR_INVALID_PARAMETER, HGDIOBJ(0));  // SelectPalette
    case HandleKind::Region: {
      // A region becomes the clip; the answer is its shape, not a handle.
      int shape = SelectClipRgn(hdc, h);
      // ERROR is 0 and would look like an ordinary null answer, so it is turned into HGDI_ERROR.
      // Otherwise the region type, such as SIMPLEREGION, is returned in the place of a handle.
      return shape == ERROR ? HGDI_ERROR : HGDIOBJ(shape);
    }
    default: return Fail(ERROR_INVALID_HANDLE, HGDIOBJ(0));
  }
  // The handle is read before the release, which may finish a delete that DeleteDrawingObject put
  // off. The slot was already overwritten above, so this DC no longer counts as holding the old
  // object.
  HGDIOBJ answer = previous ? previous->handle : 0;
  ReleaseIfUnused(previous);
  return answer;
}

}  // extern "C"

// DeleteObject of pens, brushes, fonts, palettes and bitmaps.
static BOOL DeleteDrawingObject(HGDIOBJ ho) {
  Guard guard(GdiLock());
  std::shared_ptr<KernelObject> object = LookupHandle(ho);
  if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
  switch (object->Kind()) {
    case HandleKind::Pen:
    case HandleKind::Brush:
    case HandleKind::Font:
    case HandleKind::Palette:
    case HandleKind::Bitmap:
      break;
    default:
      return Fail(ERROR_INVALID_HANDLE, FALSE);
  }
  // The cast is valid only because the switch has let through just the five kinds derived from
  // GdiObject.
  auto gdi = std::static_pointer_cast<GdiObject>(object);
  // Deleting a stock object reports success and does nothing, so code that deletes whatever it was
  // given keeps working.
  if (gdi->stock) return TRUE;
  // While a DC still holds the object, its handle must stay valid. The delete is only noted,
  // SelectObject refuses to select the object again, and deselecting it finishes the work.
  if (AnyDcHolds(gdi.get())) {
    gdi->deletePending = true;
    return TRUE;
  }
  // This gives up the handle table's reference. The object itself goes when the last shared
  // pointer to it does.
  UnregisterHandle(ho);
  return TRUE;
}

// These constructors run at program start and put the function into the registry that DeleteObject
// searches. A further kind needs both an entry here and a case in the switch of
// DeleteDrawingObject; without the entry DeleteObject answers FALSE.
static ObjectDeleterEntry g_deletePens{HandleKind::Pen, DeleteDrawingObject};
static ObjectDeleterEntry g_deleteBrushes{HandleKind::Brush, DeleteDrawingObject};
static ObjectDeleterEntry g_deleteFonts{HandleKind::Font, DeleteDrawingObject};
static ObjectDeleterEntry g_deletePalettes{HandleKind::Palette, DeleteDrawingObject};
static ObjectDeleterEntry g_deleteBitmaps{HandleKind::Bitmap, DeleteDrawingObject};

extern "C" {

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  switch (type) {
    case OBJ_PEN:
    // Both pen types share one slot, so either query answers the current pen, whichever call made
    // it. Pen, brush, font and palette are used without a null test, so every DC must have them;
    // only the bitmap may be missing.
    case OBJ_EXTPEN: return dc->state.pen->handle;
    case OBJ_BRUSH: return dc->state.brush->handle;
    case OBJ_FONT: return dc->state.font->handle;
    case OBJ_PAL: return dc->state.palette->handle;
    case OBJ_BITMAP: return dc->state.bitmap ? dc->state.bitmap->handle : 0;
    default: return Fail(ERROR_INVALID_PARAMETER, HGDIOBJ(0));
  }
}

BOOL UnrealizeObject(HGDIOBJ h) {
  Guard guard(GdiLock());
  std::shared_ptr<KernelObject> object = LookupHandle(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // Clearing the map makes the palette forget its places in the system palette until
  // RealizePalette assigns them again. Brushes have nothing to reset and simply answer TRUE, and
  // other kinds answer FALSE.
  if (object->Kind() == HandleKind::Palette) static_cast<PaletteObject&>(*object).systemIndex.clear();
  return object->Kind() == HandleKind::Palette || object->Kind() == HandleKind::Brush;
}

COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->state.dcBrushColor;
  // The colour lives in the DC because the stock DC_BRUSH is one object shared by all DCs.
  // SetDCPenColor treats DC_PEN in the same way.
  dc->state.dcBrushColor = color;
  return old;
}
COLORREF GetDCBrushColor(HDC hdc) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  return dc ? dc->state.dcBrushColor : CLR_INVALID;
}
COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->state.dcPenColor;
  dc->state.dcPenColor = color;
  return old;
}
COLORREF GetDCPenColor(HDC hdc) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  return dc ? dc->state.dcPenColor : CLR_INVALID;
}

// One solid brush per system colour, made at its first use and kept like a
// stock object (DeleteObject leaves it); the system colours do not change.
HBRUSH GetSysColorBrush(int nIndex) {
  static std::shared_ptr<BrushObject> brushes[COLOR_MENUBAR + 1];
  if (nIndex < 0 || nIndex > COLOR_MENUBAR) return 0;
  Guard guard(GdiLock());
  if (!brushes[nIndex]) {
    auto brush = NewSolid(GetSysColor(nIndex));
    brush->stock = true;
    // The slot is filled only after registration succeeds, so a failure leaves it empty and the
    // next call tries again.
    if (!RegisterObject(brush)) return 0;
    brushes[nIndex] = brush;
  }
  return HBRUSH(brushes[nIndex]->handle);
}

}  // extern "C"
