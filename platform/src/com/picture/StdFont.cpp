// The standard font object: a font description (face, size in points as a
// CY, weight, character set, italic, underline, strikethrough) behind IFont
// and IFontDisp, with the drawing layer's font made from it on demand.
//
// The font handle belongs to the object: it is made when first asked for,
// remade after any property changes, and deleted with the object, so a
// caller that keeps a handle past the object's life copies it (as the
// drawing objects do). Its height is the size in points turned into pixels
// at the ratio SetRatio gives, the screen's logical inch (per 2540 HIMETRIC
// units) until then.
#include <string.h>

#include <atomic>
#include <new>
#include <string>

#include "StdDispatch.h"
#include "platform/wingdi.h"
#include "platform/wingditext.h"
#include "platform/wingeom.h"

namespace {

using zkcom::kFontDispTable;

// CY is a 64-bit integer scaled by 10,000, so 8.25 points is held as 82500. Sizes stay in that
// scale until MakeFont turns them into pixels.
constexpr LONGLONG kCyPerPoint = 10000;

// Holds what describes the font, apart from the ratio and the handle. Clone copies it whole, and
// IsEqual relies on operator==, so a field added here must be added to the comparison as well.
struct FontState {
  std::u16string name;
  CY size = {};
  SHORT weight = FW_NORMAL;
  SHORT charset = DEFAULT_CHARSET;
  BOOL italic = FALSE;
  BOOL underline = FALSE;
  BOOL strikethrough = FALSE;

  // The flags are compared through !, because a BOOL may hold any nonzero value for true: italic 1
  // and italic -1 count as equal. Names are compared unit by unit, so two spellings that differ
  // only in case are unequal.
  bool operator==(const FontState& other) const {
    return name == other.name && size.int64 == other.size.int64 && weight == other.weight &&
           charset == other.charset && !italic == !other.italic && !underline == !other.underline &&
           !strikethrough == !other.strikethrough;
  }
};

// The memory DC exists only to be asked for the resolution. The result is always positive, because
// a 0 would give MakeFont a height of 0, which GDI takes as a request for its default height.
int32_t ScreenPixelsPerInchY() {
  HDC screen = CreateCompatibleDC(0);
  int perInch = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) DeleteDC(screen);
  return perInch > 0 ? perInch : 96;
}

// Each base brings its own IUnknown, and the overrides here serve both, so a reference taken
// through one interface can be released through the other. The count starts at 1 for the creator.
// Only the count is atomic; the description and the handle have no lock.
class StdFont final : public IFont, public IFontDisp {
 public:
  explicit StdFont(const FontState& state) : state_(state) {}

  // ---- IUnknown (both bases)
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered from the IFont base whichever interface was asked, since COM compares
    // objects by that pointer. IDispatch has to come from the IFontDisp base, the one with the
    // dispatch table.
    if (riid == IID_IUnknown || riid == IID_IFont) {
      *out = static_cast<IFont*>(this);
    } else if (riid == IID_IDispatch || riid == IID_IFontDisp) {
      *out = static_cast<IFontDisp*>(this);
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

  // ---- IFont
  HRESULT get_Name(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(state_.name.data(), static_cast<UINT>(state_.name.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT put_Name(BSTR name) override {
    // A null name is refused before anything changes, so the old name and the handle stay. For
    // other names the length comes from the BSTR's prefix, not from a search for a terminator.
    if (!name) return E_INVALIDARG;
    state_.name.assign(name, SysStringLen(name));
    return Changed();
  }
  HRESULT get_Size(CY* out) override { return Get(out, state_.size); }
  HRESULT put_Size(CY size) override {
    state_.size = size;
    return Changed();
  }
  // Bold has no field of its own; it is read off the weight. The limit is (400 + 700) / 2 = 550,
  // so 500 is not bold and 600 is.
  HRESULT get_Bold(BOOL* out) override { return Get(out, BOOL(state_.weight > (FW_NORMAL + FW_BOLD) / 2)); }
  HRESULT put_Bold(BOOL bold) override {
    // This replaces any finer weight: a font of weight 900 that is set bold ends at 700.
    state_.weight = bold ? FW_BOLD : FW_NORMAL;
    return Changed();
  }
  HRESULT get_Italic(BOOL* out) override { return Get(out, state_.italic); }
  HRESULT put_Italic(BOOL italic) override { return Set(state_.italic, italic); }
  HRESULT get_Underline(BOOL* out) override { return Get(out, state_.underline); }
  HRESULT put_Underline(BOOL underline) override { return Set(state_.underline, underline); }
  HRESULT get_Strikethrough(BOOL* out) override { return Get(out, state_.strikethrough); }
  HRESULT put_Strikethrough(BOOL strike) override { return Set(state_.strikethrough, strike); }
  HRESULT get_Weight(SHORT* out) override { return Get(out, state_.weight); }
  HRESULT put_Weight(SHORT weight) override { return Set(state_.weight, weight); }
  HRESULT get_Charset(SHORT* out) override { return Get(out, state_.charset); }
  HRESULT put_Charset(SHORT charset) override { return Set(state_.charset, charset); }
  HRESULT get_hFont(HFONT* out) override {
    if (!out) return E_POINTER;
    // A failed creation leaves font_ at 0, so the next request tries again.
    if (!font_) font_ = MakeFont();
    *out = font_;
    return font_ ? S_OK : E_FAIL;
  }
  HRESULT Clone(IFont** out) override {
    if (!out) return E_POINTER;
    // The copy takes the description and the ratio but not the handle, since each object deletes
    // its own. Its first reference goes to the caller, so no AddRef is needed.
    StdFont* copy = new (std::nothrow) StdFont(state_);
    if (!copy) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    }
    copy->logical_ = logical_;
    copy->himetric_ = himetric_;
    *out = copy;
    return S_OK;
  }
  HRESULT IsEqual(IFont* other) override {
    if (!other) return E_POINTER;
    IFont* mine = nullptr;
    // Only fonts of this kind can be compared field by field.
    if (FAILED(other->QueryInterface(IID_IFont, reinterpret_cast<void**>(&mine)))) return S_FALSE;
    // Another implementation of IFont gives null here and so compares as different, even if it
    // describes the same font. The ratio takes no part in the comparison. `mine` is released only
    // after `theirs` has been read, as both are the same object.
    StdFont* theirs = dynamic_cast<StdFont*>(mine);
    const bool same = theirs && theirs->state_ == state_;
    mine->Release();
    return same ? S_OK : S_FALSE;
  }
  HRESULT SetRatio(LONG logical, LONG himetric) override {
    // Zero is refused because the fields use it for "not set"; the HIMETRIC value is also a
    // divisor in MakeFont.
    if (logical == 0 || himetric == 0) return E_FAIL;
    logical_ = logical;
    himetric_ = himetric;
    return Changed();
  }
  HRESULT QueryTextMetrics(TEXTMETRICOLE* metrics) override {
    if (!metrics) return E_POINTER;
    HFONT font = 0;
    if (FAILED(get_hFont(&font))) return E_FAIL;
    HDC dc = CreateCompatibleDC(0);
    if (!dc) return E_FAIL;
    HGDIOBJ before = SelectObject(dc, font);
    const BOOL done = GetTextMetricsW(dc, metrics);
    // The font has to leave the DC before the DC is deleted, because the object keeps the handle
    // and deletes it later.
    SelectObject(dc, before);
    DeleteDC(dc);
    return done ? S_OK : E_FAIL;
  }
  // The handle is the object's own; borrowing it takes no count here.
  HRESULT AddRefHfont(HFONT font) override { return font && font == font_ ? S_OK : S_FALSE; }
  HRESULT ReleaseHfont(HFONT font) override { return font && font == font_ ? S_OK : S_FALSE; }
  HRESULT SetHdc(HDC) override { return S_OK; }

  // ---- IDispatch (IFontDisp)
  HRESULT GetTypeInfoCount(UINT* out) override {
    if (!out) return E_POINTER;
    *out = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    *out = zkcom::NewDispTypeInfo(kFontDispTable);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return zkcom::DispIdsOfNames(kFontDispTable, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* argErr) override;

 private:
  ~StdFont() {
    if (font_) DeleteObject(font_);
  }

  template <class T>
  static HRESULT Get(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  template <class T>
  HRESULT Set(T& field, T value) {
    field = value;
    return Changed();
  }
  // The handle no longer matches the description: it is remade when next
  // asked for.
  HRESULT Changed() {
    // A handle that get_hFont gave out earlier stops being valid here. This happens even when a
    // property is set to the value it already had, since the setters do not compare.
    if (font_) DeleteObject(font_);
    font_ = 0;
    return S_OK;
  }
  HFONT MakeFont() const {
    LOGFONTW font = {};
    // Multiplying before dividing keeps the fraction of a point: 8 points are 80000 * 2540 /
    // 720000 = 282 HIMETRIC units.
    const LONGLONG himetric = state_.size.int64 * 2540 / (72 * kCyPerPoint);
    const LONG perInch = logical_ ? logical_ : ScreenPixelsPerInchY();
    const LONG units = himetric_ ? himetric_ : 2540;
    // Adding half the divisor rounds to the nearest pixel: 282 units at 96 pixels per 2540 give
    // (27072 + 1270) / 2540 = 11. The minus sign asks for that character height rather than a cell
    // height.
    font.lfHeight = -static_cast<LONG>((himetric * perInch + units / 2) / units);
    font.lfWeight = state_.weight;
    font.lfItalic = state_.italic ? 1 : 0;
    font.lfUnderline = state_.underline ? 1 : 0;
    font.lfStrikeOut = state_.strikethrough ? 1 : 0;
    font.lfCharSet = static_cast<BYTE>(state_.charset);
    // At most 31 units are copied, so the last element of the zeroed face name stays as its
    // terminator.
    const size_t n = state_.name.size() < LF_FACESIZE - 1 ? state_.name.size() : LF_FACESIZE - 1;
    memcpy(font.lfFaceName, state_.name.data(), n * sizeof(WCHAR));
    return CreateFontIndirectW(&font);
  }
  HRESULT GetProperty(DISPID id, VARIANT* answer);
  HRESULT PutProperty(DISPID id, DISPPARAMS* params, UINT* argErr);

  FontState state_;
  HFONT font_ = 0;   // made from state_, owned; 0 until asked for
  LONG logical_ = 0;  // SetRatio's pixels, 0: the screen's per inch
  LONG himetric_ = 0;  // SetRatio's HIMETRIC units, 0: 2540
  std::atomic<ULONG> refs_{1};
};

// Members with a type of their own return from the first switch. The four flags share the
// conversion below it, because automation's true is VARIANT_TRUE (-1) while a BOOL may hold any
// nonzero value.
HRESULT StdFont::GetProperty(DISPID id, VARIANT* answer) {
  switch (id) {
    case DISPID_FONT_NAME: answer->vt = VT_BSTR; return get_Name(&answer->bstrVal);
    case DISPID_FONT_SIZE: answer->vt = VT_CY; return get_Size(&answer->cyVal);
    case DISPID_FONT_WEIGHT: answer->vt = VT_I2; return get_Weight(&answer->iVal);
    case DISPID_FONT_CHARSET: answer->vt = VT_I2; return get_Charset(&answer->iVal);
  }
  BOOL flag = FALSE;
  switch (id) {
    case DISPID_FONT_BOLD: get_Bold(&flag); break;
    case DISPID_FONT_ITALIC: flag = state_.italic; break;
    case DISPID_FONT_UNDER: flag = state_.underline; break;
    case DISPID_FONT_STRIKE: flag = state_.strikethrough; break;
    default: return DISP_E_MEMBERNOTFOUND;
  }
  answer->vt = VT_BOOL;
  answer->boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// The first switch settles the type, and turns away unknown ids, before the argument is looked at.
// The second can then read the matching union member and go through the ordinary setter, which
// also drops the old handle.
HRESULT StdFont::PutProperty(DISPID id, DISPPARAMS* params, UINT* argErr) {
  VARTYPE vt = VT_BOOL;
  switch (id) {
    case DISPID_FONT_NAME: vt = VT_BSTR; break;
    case DISPID_FONT_SIZE: vt = VT_CY; break;
    case DISPID_FONT_WEIGHT:
    case DISPID_FONT_CHARSET: vt = VT_I2; break;
    case DISPID_FONT_BOLD:
    case DISPID_FONT_ITALIC:
    case DISPID_FONT_UNDER:
    case DISPID_FONT_STRIKE: break;
    default: return DISP_E_MEMBERNOTFOUND;
  }
  VARIANT value;
  HRESULT hr = zkcom::PutArgument(params, vt, &value, argErr);
  if (FAILED(hr)) return hr;
  // For the other types the same union bytes hold a string, a size or a number, so boolVal is read
  // only under VT_BOOL.
  const BOOL flag = value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
  switch (id) {
    case DISPID_FONT_NAME: hr = put_Name(value.bstrVal); break;
    case DISPID_FONT_SIZE: hr = put_Size(value.cyVal); break;
    case DISPID_FONT_WEIGHT: hr = put_Weight(value.iVal); break;
    case DISPID_FONT_CHARSET: hr = put_Charset(value.iVal); break;
    case DISPID_FONT_BOLD: hr = put_Bold(flag); break;
    case DISPID_FONT_ITALIC: hr = put_Italic(flag); break;
    case DISPID_FONT_UNDER: hr = put_Underline(flag); break;
    case DISPID_FONT_STRIKE: hr = put_Strikethrough(flag); break;
  }
  // put_Name has copied the text by now, so the converted string can be freed whether or not the
  // setter succeeded.
  VariantClear(&value);
  return hr;
}

HRESULT StdFont::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT* argErr) {
  // A put is tested first, so flags that carry both put and get are served as a put.
  if (flags & DISPATCH_PROPERTYPUT) return PutProperty(id, params, argErr);
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
  VARIANT answer;
  VariantInit(&answer);
  const HRESULT hr = GetProperty(id, &answer);
  if (FAILED(hr)) {
    VariantClear(&answer);
    return hr;
  }
  // The answer is handed over bit by bit, and a name's BSTR then belongs to the caller. With no
  // result to take it, the string is freed here instead.
  if (result) {
    *result = answer;
  } else {
    VariantClear(&answer);
  }
  return S_OK;
}

// The description of a font made without one: the layer's default GUI
// font at 8 points.
FontState DefaultState() {
  FontState state;
  LOGFONTW font = {};
  if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font)) {
    // The index limit covers a face name that fills the whole array without a terminator.
    for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i) state.name.push_back(font.lfFaceName[i]);
  }
  state.size.int64 = 8 * kCyPerPoint;
  return state;
}

}  // namespace

HRESULT OleCreateFontIndirect(LPFONTDESC desc, REFIID riid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  FontState state;
  if (desc) {
    if (desc->cbSizeofstruct != sizeof(FONTDESC)) return E_INVALIDARG;
    if (desc->lpstrName)
      for (const OLECHAR* at = desc->lpstrName; *at; ++at) state.name.push_back(*at);
    state.size = desc->cySize;
    state.weight = desc->sWeight;
    state.charset = desc->sCharset;
    state.italic = desc->fItalic;
    state.underline = desc->fUnderline;
    state.strikethrough = desc->fStrikethrough;
  } else {
    state = DefaultState();
  }
  StdFont* font = new (std::nothrow) StdFont(state);
  if (!font) return E_OUTOFMEMORY;
  // QueryInterface adds the caller's reference and Release drops the creator's, leaving 1. For an
  // interface the font lacks, the count goes from 1 to 0 and the font is deleted here.
  const HRESULT hr = static_cast<IFont*>(font)->QueryInterface(riid, out);
  static_cast<IFont*>(font)->Release();
  return hr;
}
