/*
 * Implements a COM server object whose properties, methods and events exercise the ways values
 * cross an automation call: plain and object properties, optional and by-reference arguments,
 * growing arrays, exceptions and event sinks. Texts leave as new BSTRs and objects with an added
 * reference, both owned by the caller. The info part is embedded in the application, so pointers
 * to it are counted on the application itself. The mutex guards the name, the font and the
 * picture. The last Release deletes the object, which first drops its event sinks and then the
 * font and picture it holds.
 */
#include "TestApplication.h"

#include <string>

#include "TestTypeLib.h"

namespace zktest {

// The length is passed explicitly, so zeros inside the text survive. If the allocation fails,
// `*out` is left null, which Bump has to allow for.
HRESULT ReturnText(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

namespace {

// A null BSTR counts as an empty text, the usual COM convention.
std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// Replaces *slot by value, with the references that takes.
template <typename T>
void Keep(T*& slot, T* value) {
  // The new value is referenced before the old one is released. If both are the same object and
  // the slot holds its last reference, the other order would destroy it before it is stored again.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

template <typename T>
HRESULT Hand(T* value, T** out) {
  if (!out) return E_POINTER;
  // A property that was never set is handed out as null with S_OK, not as an error.
  if (value) value->AddRef();
  *out = value;
  return S_OK;
}

// The value of an array element made from a number, for the element types
// the conversions can make.
HRESULT PutIndex(SAFEARRAY* array, VARTYPE vt, LONG index) {
  VARIANT number, element;
  VariantInit(&number);
  VariantInit(&element);
  number.vt = VT_I4;
  number.lVal = index;
  HRESULT hr;
  // An array of variants takes the number as it is. For other types it is converted first, so
  // index 3 becomes the text "3" in an array of BSTR.
  if (vt == VT_VARIANT) {
    hr = SafeArrayPutElement(array, &index, &number);
  } else {
    hr = VariantChangeType(&element, &number, 0, vt);
    // SafeArrayPutElement wants the BSTR itself but the address of any other value. The address of
    // lVal serves for those, because the members of the variant's union share it. The array stores
    // a copy, so the element is cleared afterwards.
    if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, &index, vt == VT_BSTR ? static_cast<void*>(element.bstrVal)
                                                                             : static_cast<void*>(&element.lVal));
    VariantClear(&element);
  }
  return hr;
}

}  // namespace

TestApplication::TestApplication() { ObjectCreated(); }

TestApplication::~TestApplication() {
  events_.UnadviseAll();
  if (font_) font_->Release();
  if (picture_) picture_->Release();
  ObjectDestroyed();
}

HRESULT TestApplication::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown and IDispatch both lead to the ITestApplication pointer, so repeated queries for
  // IUnknown give the same address, as COM's identity rule demands.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_ITestApplication))
    *ppv = static_cast<ITestApplication*>(this);
  else if (IsEqualIID(riid, IID_ITestInfo))
    *ppv = static_cast<ITestInfo*>(&info_);
  else if (IsEqualIID(riid, IID_IConnectionPointContainer))
    *ppv = events_.Container();
  else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
    *ppv = static_cast<IProvideClassInfo2*>(this);
  else
    return E_NOINTERFACE;
  // One call for all branches: the embedded info part and the connection point container live as
  // long as the application does.
  AddRef();
  return S_OK;
}

ULONG TestApplication::AddRef() { return ++refs_; }

ULONG TestApplication::Release() {
  // Kept in a local because refs_ is gone once the object has deleted itself.
  ULONG left = --refs_;
  if (!left) delete this;
  return left;
}

HRESULT TestApplication::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  // Only the default source interface can be asked for; with any other kind `guid` is left
  // unchanged.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *guid = DIID_TestEvents;
  return S_OK;
}

HRESULT TestApplication::get_Version(BSTR* version) { return ReturnText(u"1.0", version); }

HRESULT TestApplication::get_Name(BSTR* name) {
  // Held until the text has been copied into its BSTR, so that put_Name on another thread cannot
  // change it half way.
  std::lock_guard<std::mutex> lock(mutex_);
  return ReturnText(name_, name);
}

HRESULT TestApplication::put_Name(BSTR name) {
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = TextOf(name);
  return S_OK;
}

HRESULT TestApplication::get_Count(LONG* count) {
  if (!count) return E_POINTER;
  *count = count_;
  return S_OK;
}

HRESULT TestApplication::put_Count(LONG count) {
  count_ = count;
  return S_OK;
}

HRESULT TestApplication::get_Color(OLE_COLOR* color) {
  if (!color) return E_POINTER;
  *color = color_;
  return S_OK;
}

HRESULT TestApplication::put_Color(OLE_COLOR color) {
  color_ = color;
  return S_OK;
}

HRESULT TestApplication::get_Font(IFontDisp** font) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Hand(font_, font);
}

HRESULT TestApplication::put_Font(IFontDisp* font) {
  std::lock_guard<std::mutex> lock(mutex_);
  Keep(font_, font);
  return S_OK;
}

HRESULT TestApplication::get_Picture(IPictureDisp** picture) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Hand(picture_, picture);
}

HRESULT TestApplication::put_Picture(IPictureDisp* picture) {
  std::lock_guard<std::mutex> lock(mutex_);
  Keep(picture_, picture);
  return S_OK;
}

HRESULT TestApplication::Add(LONG first, LONG second, LONG* sum) {
  if (!sum) return E_POINTER;
  *sum = static_cast<LONG>(static_cast<ULONG>(first) + static_cast<ULONG>(second));
  return S_OK;
}

HRESULT TestApplication::Describe(VARIANT value, BSTR* text) {
  // An omitted optional argument arrives as this error value, so it has to be caught before the
  // conversion.
  if (value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND) return ReturnText(u"missing", text);
  VARIANT shown;
  VariantInit(&shown);
  HRESULT hr = VariantChangeType(&shown, &value, VARIANT_ALPHABOOL, VT_BSTR);
  // A value that cannot be turned into text is described by its type number: an array of VT_I4
  // would read "type 8195", from 8192 + 3.
  if (FAILED(hr)) return ReturnText(u"type " + Utf16(std::to_string(value.vt)), text);
  hr = ReturnText(TextOf(shown.bstrVal), text);
  VariantClear(&shown);
  return hr;
}

// Both arguments are read and replaced: 4 and "ab" come back as 5 and "ab!". The old text is freed
// only once the new one exists; on failure ReturnText has already nulled the slot, so the caller's
// BSTR is put back.
HRESULT TestApplication::Bump(LONG* number, BSTR* text) {
  if (!number || !text) return E_POINTER;
  *number = static_cast<LONG>(static_cast<ULONG>(*number) + 1);
  std::u16string grown = TextOf(*text) + u"!";
  BSTR old = *text;
  HRESULT hr = ReturnText(grown, text);
  if (FAILED(hr)) {
    *text = old;
    return hr;
  }
  SysFreeString(old);
  return S_OK;
}

// Resizes a one-dimensional array to `length` elements and fills each new one with its own index.
// Bounds 1 to 3 grown to 5 keep three elements and add 4 and 5; an empty variant grown to 3
// becomes 0, 1, 2. For a smaller length the fill loop does not run.
HRESULT TestApplication::Grow(VARIANT* list, LONG length) {
  if (!list) return E_POINTER;
  if (length < 0) return RaiseException(u"Grow: the length is negative", 0);
  while (list->vt == (VT_BYREF | VT_VARIANT) && list->pvarVal) list = list->pvarVal;
  if (list->vt == VT_EMPTY) {
    // Nothing to grow: a new array of variants.
    list->parray = SafeArrayCreateVector(VT_VARIANT, 0, 0);
    if (!list->parray) return E_OUTOFMEMORY;
    // The type is set only after the array exists, so a failed allocation leaves the variant
    // empty.
    list->vt = VT_ARRAY | VT_VARIANT;
  }
  if (!(list->vt & VT_ARRAY)) return RaiseException(u"Grow: the list is not an array", 1);
  // A by-reference array is held one pointer further away. Redimensioning works on the caller's
  // own array in either case, so nothing has to be stored back.
  SAFEARRAY* array = (list->vt & VT_BYREF) ? (list->pparray ? *list->pparray : nullptr) : list->parray;
  if (!array || SafeArrayGetDim(array) != 1) return RaiseException(u"Grow: the list has not one dimension", 1);
  // The mask strips the array and by-reference flags and leaves the element type.
  VARTYPE vt = static_cast<VARTYPE>(list->vt & VT_TYPEMASK);
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  LONG had = upper - lower + 1;
  SAFEARRAYBOUND bound{static_cast<ULONG>(length), lower};
  HRESULT hr = SafeArrayRedim(array, &bound);
  if (FAILED(hr)) return hr;
  for (LONG i = had; i < length; ++i) {
    hr = PutIndex(array, vt, lower + i);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT TestApplication::ShapeName(LONG shape, BSTR* name) {
  switch (shape) {
    case shapeCircle: return ReturnText(u"Circle", name);
    case shapeSquare: return ReturnText(u"Square", name);
    case shapeTriangle: return ReturnText(u"Triangle", name);
    default: return RaiseException(u"ShapeName: no such shape", 0);
  }
}

HRESULT TestApplication::Fail(BSTR description, LONG argIndex) {
  // Any negative index is passed on as -1.
  return RaiseException(TextOf(description).c_str(), argIndex < 0 ? -1 : argIndex);
}

HRESULT TestApplication::Info(IDispatch** info) {
  if (!info) return E_POINTER;
  *info = static_cast<ITestInfo*>(&info_);
  // The info part has no life of its own, so the reference is taken on the application that
  // contains it.
  AddRef();
  return S_OK;
}

// The three events go out in a fixed order: changed, before close, click. The second one carries
// `cancel` by reference, so the sinks write straight into this function's variable and it is read
// only after all of them have run. The click is fired even when a sink has cancelled.
HRESULT TestApplication::FireEvents(BSTR text, VARIANT_BOOL* cancelled) {
  if (!cancelled) return E_POINTER;
  VARIANT changed;
  VariantInit(&changed);
  changed.vt = VT_BSTR;
  changed.bstrVal = text;  // lent to the sinks for the call
  events_.Fire(DISPID_EV_CHANGED, &changed, 1);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT flag;
  VariantInit(&flag);
  flag.vt = VT_BYREF | VT_BOOL;
  flag.pboolVal = &cancel;
  events_.Fire(DISPID_EV_BEFORECLOSE, &flag, 1);
  events_.Fire(DISPID_EV_CLICK, nullptr, 0);
  *cancelled = cancel ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT TestApplication::get_LiveObjects(LONG* count) {
  if (!count) return E_POINTER;
  *count = LiveObjects();
  return S_OK;
}

HRESULT TestApplication::InfoPart::Next(LONG value, LONG* next) {
  if (!next) return E_POINTER;
  *next = static_cast<LONG>(static_cast<ULONG>(value) + 1);
  return S_OK;
}

}  // namespace zktest
