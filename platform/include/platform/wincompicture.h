// wincompicture.h: the standard picture and font objects over the drawing
// layer's handles.
//
// A picture wraps a bitmap (with its palette), an icon, a metafile or an
// enhanced metafile; a font wraps a logical font described by name, size
// in points (a CY: points times 10000), weight, charset and style flags.
// Both are made by the layer's "olepro32" module (ordinals 252 and 253),
// whose type library describes IPictureDisp, IFontDisp, OLE_COLOR and
// OLE_TRISTATE. Sizes of pictures are in HIMETRIC (0.01 mm).
#ifndef ZELK_PLATFORM_WINCOMPICTURE_H
#define ZELK_PLATFORM_WINCOMPICTURE_H

#include "platform/wincomobj.h"
#include "platform/messages.h"  // HICON
#include "platform/wingeom.h"

struct IStream;

typedef DWORD OLE_COLOR;  // 0x00bbggrr, or 0x80000000 | a system colour index
typedef UINT OLE_HANDLE;
typedef LONG OLE_XPOS_HIMETRIC;
typedef LONG OLE_YPOS_HIMETRIC;
typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;
typedef enum { triUnchecked = 0, triChecked = 1, triGray = 2 } OLE_TRISTATE;

#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1
#define PICTYPE_METAFILE 2
#define PICTYPE_ICON 3
#define PICTYPE_ENHMETAFILE 4

// IPicture::get_Attributes bits.
#define PICTURE_SCALABLE 0x1
#define PICTURE_TRANSPARENT 0x2

typedef struct tagPICTDESC {
  UINT cbSizeofstruct;  // sizeof(PICTDESC)
  UINT picType;         // PICTYPE_*
  union {
    struct {
      HBITMAP hbitmap;
      HPALETTE hpal;
    } bmp;
    struct {
      HMETAFILE hmeta;
      int xExt;  // HIMETRIC
      int yExt;
    } wmf;
    struct {
      HICON hicon;
    } icon;
    struct {
      HENHMETAFILE hemf;
    } emf;
  };
} PICTDESC, *LPPICTDESC;

typedef struct tagFONTDESC {
  UINT cbSizeofstruct;  // sizeof(FONTDESC)
  LPOLESTR lpstrName;
  CY cySize;            // points * 10000
  SHORT sWeight;        // 400 normal, 700 bold
  SHORT sCharset;
  BOOL fItalic;
  BOOL fUnderline;
  BOOL fStrikethrough;
} FONTDESC, *LPFONTDESC;

static_assert(sizeof(PICTDESC) == 20, "PICTDESC is 20 bytes");
static_assert(sizeof(FONTDESC) == 32, "FONTDESC is 32 bytes");

// Properties of IFontDisp and IPictureDisp.
#define DISPID_FONT_NAME 0
#define DISPID_FONT_SIZE 2
#define DISPID_FONT_BOLD 3
#define DISPID_FONT_ITALIC 4
#define DISPID_FONT_UNDER 5
#define DISPID_FONT_STRIKE 6
#define DISPID_FONT_WEIGHT 7
#define DISPID_FONT_CHARSET 8
#define DISPID_PICT_HANDLE 0
#define DISPID_PICT_HPAL 2
#define DISPID_PICT_TYPE 3
#define DISPID_PICT_WIDTH 4
#define DISPID_PICT_HEIGHT 5
#define DISPID_PICT_RENDER 6

inline constexpr IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
inline constexpr IID IID_IPictureDisp = {0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
inline constexpr IID IID_IFont = {0xBEF6E002, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
inline constexpr IID IID_IFontDisp = {0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
inline constexpr CLSID CLSID_StdFont = {0x0BE35203, 0x8F91, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr CLSID CLSID_StdPicture = {0x0BE35204, 0x8F91, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

typedef struct tagTEXTMETRICW TEXTMETRICOLE;

struct IPicture : public IUnknown {
  STDMETHOD(get_Handle)(OLE_HANDLE* pHandle) PURE;
  STDMETHOD(get_hPal)(OLE_HANDLE* phPal) PURE;
  STDMETHOD(get_Type)(SHORT* pType) PURE;
  STDMETHOD(get_Width)(OLE_XSIZE_HIMETRIC* pWidth) PURE;
  STDMETHOD(get_Height)(OLE_YSIZE_HIMETRIC* pHeight) PURE;
  STDMETHOD(Render)(HDC hDC, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                    OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT pRcWBounds) PURE;
  STDMETHOD(set_hPal)(OLE_HANDLE hPal) PURE;
  STDMETHOD(get_CurDC)(HDC* phDC) PURE;
  STDMETHOD(SelectPicture)(HDC hDCIn, HDC* phDCOut, OLE_HANDLE* phBmpOut) PURE;
  STDMETHOD(get_KeepOriginalFormat)(BOOL* pKeep) PURE;
  STDMETHOD(put_KeepOriginalFormat)(BOOL keep) PURE;
  STDMETHOD(PictureChanged)() PURE;
  STDMETHOD(SaveAsFile)(IStream* pStream, BOOL fSaveMemCopy, LONG* pCbSize) PURE;
  STDMETHOD(get_Attributes)(DWORD* pDwAttr) PURE;
};

struct IPictureDisp : public IDispatch {};

struct IFont : public IUnknown {
  STDMETHOD(get_Name)(BSTR* pName) PURE;
  STDMETHOD(put_Name)(BSTR name) PURE;
  STDMETHOD(get_Size)(CY* pSize) PURE;
  STDMETHOD(put_Size)(CY size) PURE;
  STDMETHOD(get_Bold)(BOOL* pBold) PURE;
  STDMETHOD(put_Bold)(BOOL bold) PURE;
  STDMETHOD(get_Italic)(BOOL* pItalic) PURE;
  STDMETHOD(put_Italic)(BOOL italic) PURE;
  STDMETHOD(get_Underline)(BOOL* pUnderline) PURE;
  STDMETHOD(put_Underline)(BOOL underline) PURE;
  STDMETHOD(get_Strikethrough)(BOOL* pStrikethrough) PURE;
  STDMETHOD(put_Strikethrough)(BOOL strikethrough) PURE;
  STDMETHOD(get_Weight)(SHORT* pWeight) PURE;
  STDMETHOD(put_Weight)(SHORT weight) PURE;
  STDMETHOD(get_Charset)(SHORT* pCharset) PURE;
  STDMETHOD(put_Charset)(SHORT charset) PURE;
  STDMETHOD(get_hFont)(HFONT* phFont) PURE;
  STDMETHOD(Clone)(IFont** ppFont) PURE;
  STDMETHOD(IsEqual)(IFont* pFontOther) PURE;
  STDMETHOD(SetRatio)(LONG cyLogical, LONG cyHimetric) PURE;
  STDMETHOD(QueryTextMetrics)(TEXTMETRICOLE* pTM) PURE;
  STDMETHOD(AddRefHfont)(HFONT hFont) PURE;
  STDMETHOD(ReleaseHfont)(HFONT hFont) PURE;
  STDMETHOD(SetHdc)(HDC hDC) PURE;
};

struct IFontDisp : public IDispatch {};

// The picture owns (and deletes) the handles when fOwn is TRUE.
HRESULT OleCreatePictureIndirect(LPPICTDESC lpPictDesc, REFIID riid, BOOL fOwn, LPVOID* lplpvObj);
HRESULT OleCreateFontIndirect(LPFONTDESC lpFontDesc, REFIID riid, LPVOID* lplpvObj);

#endif
