// The standard picture object: one drawing-layer handle (a bitmap with its
// palette, an icon, a metafile or an enhanced metafile) behind IPicture and
// IPictureDisp.
//
// The object is one C++ object with two interface bases, so the two
// interfaces have their own tables and QueryInterface hands out the right
// base. A picture made with fOwn deletes its handles (the bitmap's palette
// too) when the last reference goes; without it they stay the creator's.
// Sizes are HIMETRIC: bitmaps and icons turn their pixels into 0.01 mm at
// the screen's logical inch, a metafile carries the extents it was given,
// and an enhanced metafile its frame.
#include <atomic>
#include <new>

#include "StdDispatch.h"
#include "platform/wingdi.h"
#include "platform/wingeom.h"
#include "platform/winicon.h"
#include "platform/winmeta.h"

namespace {

using zkcom::kPictureDispTable;

// `index` picks the horizontal or vertical resolution. MulDiv rounds to the nearest unit: 32
// pixels at 96 per inch are 846.67, so 847. A resolution of zero or less is replaced by 96, since
// MulDiv answers -1 for a zero divisor.
int32_t PixelsToHimetric(int32_t pixels, int index) {
  HDC screen = CreateCompatibleDC(0);
  int perInch = screen ? GetDeviceCaps(screen, index) : 96;
  if (screen) DeleteDC(screen);
  if (perInch <= 0) perInch = 96;
  return MulDiv(pixels, 2540, perInch);
}

// picType says which member of the description's union is valid, so the methods test it before
// they touch a handle. The count starts at 1 for the creator and is shared by both interfaces.
// Only the count is atomic; the other fields have no lock.
class StdPicture final : public IPicture, public IPictureDisp {
 public:
  StdPicture(const PICTDESC& desc, BOOL own) : desc_(desc), own_(own) {}
  // The handles go back to the creator (a creation that failed).
  void Disown() { own_ = FALSE; }

  // ---- IUnknown (both bases)
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered from the IPicture base whichever interface was asked, so that comparing
    // two IUnknown pointers tells whether they are one object.
    if (riid == IID_IUnknown || riid == IID_IPicture) {
      *out = static_cast<IPicture*>(this);
    } else if (riid == IID_IDispatch || riid == IID_IPictureDisp) {
      *out = static_cast<IPictureDisp*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // ---- IPicture
  HRESULT get_Handle(OLE_HANDLE* out) override {
    if (!out) return E_POINTER;
    *out = static_cast<OLE_HANDLE>(Handle());
    return S_OK;
  }
  HRESULT get_hPal(OLE_HANDLE* out) override {
    // For the other kinds the bytes of hpal belong to a different union member, so they answer 0
    // rather than what is stored there.
    if (!out) return E_POINTER;
    *out = desc_.picType == PICTYPE_BITMAP ? static_cast<OLE_HANDLE>(desc_.bmp.hpal) : 0;
    return S_OK;
  }
  HRESULT get_Type(SHORT* out) override {
    if (!out) return E_POINTER;
    *out = static_cast<SHORT>(desc_.picType);
    return S_OK;
  }
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* out) override { return Extent(out, true); }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* out) override { return Extent(out, false); }
  HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC, OLE_YPOS_HIMETRIC,
                 OLE_XSIZE_HIMETRIC, OLE_YSIZE_HIMETRIC, LPCRECT) override;
  HRESULT set_hPal(OLE_HANDLE palette) override {
    if (desc_.picType != PICTYPE_BITMAP) return E_FAIL;
    // Setting the palette the picture already has must not delete it, or the field would keep a
    // dead handle. The new palette falls under the same ownership as the bitmap: an owning picture
    // deletes it at the end.
    if (own_ && desc_.bmp.hpal && desc_.bmp.hpal != static_cast<HPALETTE>(palette)) DeleteObject(desc_.bmp.hpal);
    desc_.bmp.hpal = static_cast<HPALETTE>(palette);
    return S_OK;
  }
  HRESULT get_CurDC(HDC* out) override {
    if (!out) return E_POINTER;
    *out = currentDc_;
    return S_OK;
  }
  // dcOut receives the DC of the previous SelectPicture call (0 the first time) and bitmapOut the
  // bitmap that ours displaced in dcIn. Nothing here selects that bitmap back later; the caller
  // needs the returned handle to do so.
  HRESULT SelectPicture(HDC dcIn, HDC* dcOut, OLE_HANDLE* bitmapOut) override {
    if (desc_.picType != PICTYPE_BITMAP) return E_FAIL;
    HGDIOBJ before = SelectObject(dcIn, desc_.bmp.hbitmap);
    if (dcOut) *dcOut = currentDc_;
    if (bitmapOut) *bitmapOut = static_cast<OLE_HANDLE>(before);
    currentDc_ = dcIn;
    return S_OK;
  }
  HRESULT get_KeepOriginalFormat(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = keepOriginal_;
    return S_OK;
  }
  HRESULT put_KeepOriginalFormat(BOOL keep) override {
    keepOriginal_ = keep;
    return S_OK;
  }
  HRESULT PictureChanged() override { return S_OK; }
  // Pictures are not written to streams by this layer.
  HRESULT SaveAsFile(IStream*, BOOL, LONG* size) override {
    if (size) *size = 0;
    return E_NOTIMPL;
  }
  HRESULT get_Attributes(DWORD* out) override {
    if (!out) return E_POINTER;
    switch (desc_.picType) {
      case PICTYPE_METAFILE:
      case PICTYPE_ENHMETAFILE: *out = PICTURE_SCALABLE | PICTURE_TRANSPARENT; break;
      case PICTYPE_ICON: *out = PICTURE_TRANSPARENT; break;
      // Bitmaps and empty pictures have no attributes.
      default: *out = 0;
    }
    return S_OK;
  }

  // ---- IDispatch (IPictureDisp)
  HRESULT GetTypeInfoCount(UINT* out) override {
    if (!out) return E_POINTER;
    *out = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    *out = zkcom::NewDispTypeInfo(kPictureDispTable);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return zkcom::DispIdsOfNames(kPictureDispTable, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* argErr) override;

 private:
  // Each kind has its own delete call; DeleteObject does not take metafiles or icons. Handles of 0
  // are skipped, and an empty picture matches no case.
  ~StdPicture() {
    if (!own_) return;
    switch (desc_.picType) {
      case PICTYPE_BITMAP:
        if (desc_.bmp.hbitmap) DeleteObject(desc_.bmp.hbitmap);
        if (desc_.bmp.hpal) DeleteObject(desc_.bmp.hpal);
        break;
      case PICTYPE_METAFILE:
        if (desc_.wmf.hmeta) DeleteMetaFile(desc_.wmf.hmeta);
        break;
      case PICTYPE_ICON:
        if (desc_.icon.hicon) DestroyIcon(desc_.icon.hicon);
        break;
      case PICTYPE_ENHMETAFILE:
        if (desc_.emf.hemf) DeleteEnhMetaFile(desc_.emf.hemf);
        break;
    }
  }

  HANDLE Handle() const {
    switch (desc_.picType) {
      case PICTYPE_BITMAP: return desc_.bmp.hbitmap;
      case PICTYPE_METAFILE: return desc_.wmf.hmeta;
      case PICTYPE_ICON: return desc_.icon.hicon;
      case PICTYPE_ENHMETAFILE: return desc_.emf.hemf;
    }
    return 0;
  }
  // The pixel size of a bitmap (the colour image's for an icon).
  bool BitmapSize(HBITMAP bitmap, int32_t* width, int32_t* height) const {
    BITMAP info = {};
    // On failure the outputs are left untouched, so callers set them beforehand or do not read
    // them.
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return false;
    *width = info.bmWidth;
    *height = info.bmHeight;
    return true;
  }
  bool PixelSize(int32_t* width, int32_t* height) const;
  HRESULT Extent(LONG* out, bool across) const;

  // A copy of the creator's structure, with the handles themselves rather than duplicates of them.
  PICTDESC desc_;
  BOOL own_;
  BOOL keepOriginal_ = TRUE;
  // The DC last given to SelectPicture. It is only remembered for get_CurDC and the next
  // SelectPicture, and never deleted here.
  HDC currentDc_ = 0;
  std::atomic<ULONG> refs_{1};
};

bool StdPicture::PixelSize(int32_t* width, int32_t* height) const {
  if (desc_.picType == PICTYPE_BITMAP) return BitmapSize(desc_.bmp.hbitmap, width, height);
  if (desc_.picType != PICTYPE_ICON || !desc_.icon.hicon) return false;
  ICONINFO info = {};
  // GetIconInfo creates new bitmaps for the colour image and the mask. They belong to this method,
  // so both are deleted below, whether or not the picture owns its icon.
  if (!GetIconInfo(desc_.icon.hicon, &info)) return false;
  bool known = BitmapSize(info.hbmColor ? info.hbmColor : info.hbmMask, width, height);
  // A mask-only icon stacks its two masks in one bitmap.
  if (known && !info.hbmColor) *height /= 2;
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return known;
}

// A picture without a usable handle or with no kind measures 0 and still succeeds, so the only
// failure is a null `out`. Invoke relies on this when it ignores the result of get_Width and
// get_Height.
HRESULT StdPicture::Extent(LONG* out, bool across) const {
  if (!out) return E_POINTER;
  *out = 0;
  switch (desc_.picType) {
    case PICTYPE_METAFILE: *out = across ? desc_.wmf.xExt : desc_.wmf.yExt; return S_OK;
    case PICTYPE_ENHMETAFILE: {
      ENHMETAHEADER header = {};
      // rclFrame is already in units of 0.01 mm, so unlike pixels it needs no conversion.
      if (desc_.emf.hemf && GetEnhMetaFileHeader(desc_.emf.hemf, sizeof header, &header)) {
        *out = across ? header.rclFrame.right - header.rclFrame.left : header.rclFrame.bottom - header.rclFrame.top;
      }
      return S_OK;
    }
    case PICTYPE_BITMAP:
    case PICTYPE_ICON: {
      int32_t width = 0, height = 0;
      if (PixelSize(&width, &height))
        *out = across ? PixelsToHimetric(width, LOGPIXELSX) : PixelsToHimetric(height, LOGPIXELSY);
      return S_OK;
    }
  }
  return S_OK;
}

// The source rectangle and the bounds are ignored: the whole picture is drawn into the target box,
// whatever part was asked for.
HRESULT StdPicture::Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC, OLE_YPOS_HIMETRIC,
                           OLE_XSIZE_HIMETRIC, OLE_YSIZE_HIMETRIC, LPCRECT) {
  if (!dc) return E_INVALIDARG;
  switch (desc_.picType) {
    case PICTYPE_BITMAP: {
      int32_t width = 0, height = 0;
      if (!PixelSize(&width, &height)) return E_FAIL;
      HDC memory = CreateCompatibleDC(dc);
      if (!memory) return E_FAIL;
      HGDIOBJ before = SelectObject(memory, desc_.bmp.hbitmap);
      const BOOL done = StretchBlt(dc, x, y, cx, cy, memory, 0, 0, width, height, SRCCOPY);
      // The picture's bitmap has to leave the memory DC before that DC goes; a bitmap can be
      // selected into only one DC at a time, and the next Render selects it again.
      SelectObject(memory, before);
      DeleteDC(memory);
      return done ? S_OK : E_FAIL;
    }
    case PICTYPE_ICON:
      return DrawIconEx(dc, x, y, desc_.icon.hicon, cx, cy, 0, 0, DI_NORMAL) ? S_OK : E_FAIL;
    case PICTYPE_ENHMETAFILE: {
      // The call takes corners rather than a size: x 10, y 20, cx 100, cy 50 become 10, 20, 110,
      // 70.
      RECT box = {x, y, x + cx, y + cy};
      return PlayEnhMetaFile(dc, desc_.emf.hemf, &box) ? S_OK : E_FAIL;
    }
    case PICTYPE_METAFILE: {
      // Both the mapping below and the records of the metafile change the DC's state, so it is
      // saved here and restored whether or not playing succeeds.
      const int saved = SaveDC(dc);
      // The mode comes first, because the extents are ignored in the fixed mapping modes. The
      // metafile's extents are then stretched over the box: with xExt 2540, cx 96 and the window
      // origin at 0, coordinate 1270 lands 48 pixels right of x.
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, desc_.wmf.xExt, desc_.wmf.yExt, nullptr);
      SetViewportOrgEx(dc, x, y, nullptr);
      SetViewportExtEx(dc, cx, cy, nullptr);
      const BOOL done = PlayMetaFile(dc, desc_.wmf.hmeta);
      RestoreDC(dc, saved);
      return done ? S_OK : E_FAIL;
    }
  }
  return S_OK;  // nothing to draw
}

HRESULT StdPicture::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                           UINT* argErr) {
  // Render is the one method among the members, so it is settled before the flags are read as a
  // property put or get.
  if (id == DISPID_PICT_RENDER) {
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (!params || params->cArgs != 10) return DISP_E_BADPARAMCOUNT;
    // Arguments arrive last first: hdc, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, bounds.
    LONG values[9];
    // The index runs backwards: i = 0 reads rgvarg[9], the DC, and i = 8 reads rgvarg[1].
    // rgvarg[0], the bounds, is never converted, and Render gets null for it. A bad argument is
    // reported by its place in rgvarg, so a wrong x (i = 1) gives 8.
    for (UINT i = 0; i < 9; ++i) {
      VARIANT number;
      VariantInit(&number);
      if (FAILED(VariantChangeType(&number, &params->rgvarg[9 - i], 0, VT_I4))) {
        if (argErr) *argErr = 9 - i;
        return DISP_E_TYPEMISMATCH;
      }
      values[i] = number.lVal;
    }
    return Render(static_cast<HDC>(values[0]), values[1], values[2], values[3], values[4], values[5], values[6],
                  values[7], values[8], nullptr);
  }
  if (flags & DISPATCH_PROPERTYPUT) {
    if (id != DISPID_PICT_HPAL) return DISP_E_MEMBERNOTFOUND;
    VARIANT value;
    const HRESULT hr = zkcom::PutArgument(params, VT_I4, &value, argErr);
    if (FAILED(hr)) return hr;
    // A VT_I4 value owns no memory, so it needs no VariantClear.
    return set_hPal(static_cast<OLE_HANDLE>(value.lVal));
  }
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
  VARIANT answer;
  VariantInit(&answer);
  switch (id) {
    case DISPID_PICT_HANDLE: {
      OLE_HANDLE handle = 0;
      get_Handle(&handle);
      answer.vt = VT_I4;
      // The handle travels as a signed number, so one with the top bit set reads as negative. The
      // palette put casts the same bits back.
      answer.lVal = static_cast<LONG>(handle);
      break;
    }
    case DISPID_PICT_HPAL: {
      OLE_HANDLE palette = 0;
      get_hPal(&palette);
      answer.vt = VT_I4;
      answer.lVal = static_cast<LONG>(palette);
      break;
    }
    case DISPID_PICT_TYPE:
      answer.vt = VT_I2;
      get_Type(&answer.iVal);
      break;
    case DISPID_PICT_WIDTH:
      answer.vt = VT_I4;
      get_Width(&answer.lVal);
      break;
    case DISPID_PICT_HEIGHT:
      answer.vt = VT_I4;
      get_Height(&answer.lVal);
      break;
    default: return DISP_E_MEMBERNOTFOUND;
  }
  // The answers are plain numbers, so one that nobody takes can simply be dropped.
  if (result) *result = answer;
  return S_OK;
}

}  // namespace

HRESULT OleCreatePictureIndirect(LPPICTDESC desc, REFIID riid, BOOL own, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  PICTDESC copy = {};
  copy.cbSizeofstruct = sizeof(PICTDESC);
  if (desc) {
    if (desc->cbSizeofstruct != sizeof(PICTDESC)) return E_INVALIDARG;
    // PICTYPE_UNINITIALIZED is -1, the largest value as a UINT, so it would fail the range test
    // and needs its own exception.
    if (desc->picType > PICTYPE_ENHMETAFILE && desc->picType != static_cast<UINT>(PICTYPE_UNINITIALIZED))
      return E_INVALIDARG;
    copy = *desc;
  } else {
    // No description: an empty picture that owns nothing.
    copy.picType = PICTYPE_UNINITIALIZED;
    own = FALSE;
  }
  StdPicture* picture = new (std::nothrow) StdPicture(copy, own);
  if (!picture) return E_OUTOFMEMORY;
  const HRESULT hr = static_cast<IPicture*>(picture)->QueryInterface(riid, out);
  // A failed creation leaves the handles with the caller. Disown has to come before Release, which
  // drops the only reference and would otherwise delete them.
  if (FAILED(hr)) picture->Disown();
  // After a successful QueryInterface this lowers the count from 2 to 1, the caller's reference.
  static_cast<IPicture*>(picture)->Release();
  return hr;
}
