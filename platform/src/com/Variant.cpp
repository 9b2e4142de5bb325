// VARIANT values: clearing, copying and the type conversions.
//
// A conversion works on a copy of the source's value (a by-reference source
// is read through its reference) and writes the destination only when it
// succeeded, so that the destination may be the source itself.
#include <windows.h>

#include "platform/wincomobj.h"
#include "platform/wincomtypes.h"
#include "platform/winreg.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zk {
namespace {

// VT_BOOL and the error codes count as whole numbers. VT_CY does not, although it is stored as an
// integer, because its stored value is scaled by 10000.
bool IsInteger(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_ERROR: case VT_HRESULT: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

// Convert applies this to both ends: a source that passes goes through NumberOf, a target that
// passes comes out of FromNumber. VT_DECIMAL fails it, so no number conversion takes or gives one.
bool IsNumber(VARTYPE vt) { return IsInteger(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_DATE || vt == VT_CY; }

// The range of an integer type as doubles (wide enough for every 32-bit
// type; the 64-bit ones are checked again after rounding).
void RangeOf(VARTYPE vt, double* low, double* high) {
  switch (vt) {
    case VT_I1: *low = -128; *high = 127; return;
    case VT_UI1: *low = 0; *high = 255; return;
    case VT_I2: case VT_BOOL: *low = -32768; *high = 32767; return;
    case VT_UI2: *low = 0; *high = 65535; return;
    case VT_I4: case VT_INT: case VT_ERROR: case VT_HRESULT: *low = -2147483648.0; *high = 2147483647.0; return;
    case VT_UI4: case VT_UINT: *low = 0; *high = 4294967295.0; return;
    case VT_I8: *low = -9223372036854775808.0; *high = 9223372036854775807.0; return;
    default: *low = 0; *high = 18446744073709551615.0; return;
  }
}

// A number as a double, or a 64-bit integer when it is one (so that 64-bit
// values are not rounded through a double).
struct Number {
  // When false, only d counts. When true, the exact value is in i, or in u if big is set, and d is
  // a copy, possibly rounded, for the real targets.
  bool integral;
  LONGLONG i;
  ULONGLONG u;   // when integral and positive beyond LONGLONG
  bool big;      // u holds the value
  double d;
};

Number NumberOf(const VARIANT& v) {
  Number n{true, 0, 0, false, 0};
  switch (v.vt) {
    case VT_I1: n.i = v.cVal; break;
    case VT_UI1: n.i = v.bVal; break;
    case VT_I2: n.i = v.iVal; break;
    case VT_UI2: n.i = v.uiVal; break;
    // Error codes are read signed, so 0x80004005 becomes -2147467259.
    case VT_I4: case VT_INT: case VT_ERROR: case VT_HRESULT: n.i = v.lVal; break;
    case VT_UI4: case VT_UINT: n.i = v.ulVal; break;
    case VT_I8: n.i = v.llVal; break;
    case VT_UI8:
      // 9223372036854775807 still fits i; 9223372036854775808 is the first value that sets big.
      if (v.ullVal > ULONGLONG(INT64_MAX)) {
        n.big = true;
        n.u = v.ullVal;
      } else {
        n.i = LONGLONG(v.ullVal);
      }
      break;
    // A stored 1 and a stored -1 both count as true and give the same number.
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; break;
    case VT_R4: n.integral = false; n.d = v.fltVal; break;
    case VT_R8: case VT_DATE: n.integral = false; n.d = v.dblVal; break;
    // A stored 15000 stands for 1.5.
    case VT_CY: n.integral = false; n.d = double(v.cyVal.int64) / 10000.0; break;
    default: break;
  }
  if (n.integral) n.d = n.big ? double(n.u) : double(n.i);
  return n;
}

// Halves round to the even neighbour, as automation's conversions do.
double RoundEven(double d) { return std::nearbyint(d); }

// Writes only the union member that belongs to vt and leaves out->vt to the caller. On overflow
// nothing is written.
HRESULT ToInteger(const Number& n, VARTYPE vt, VARIANT* out) {
  LONGLONG i = 0;
  ULONGLONG u = 0;
  bool big = false;
  if (vt == VT_BOOL) {
    // The test looks at the value before any rounding, so 0.25 is true although it would round to
    // 0.
    out->boolVal = (n.integral ? (n.big || n.i != 0) : n.d != 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  if (n.integral) {
    big = n.big;
    i = n.i;
    u = n.u;
  } else {
    // Comparisons with NaN are false, so it would slip through the range test below and reach a
    // cast that is undefined for it.
    if (std::isnan(n.d)) return DISP_E_OVERFLOW;
    double r = RoundEven(n.d);
    double low, high;
    RangeOf(vt, &low, &high);
    // The range is tested after rounding: for VT_UI1, 255.4 becomes 255 and passes, while 255.5
    // goes to the even 256 and fails. -0.5 rounds to zero and passes.
    if (r < low || r > high) return DISP_E_OVERFLOW;
    // The upper bound of VT_I8 becomes 2^63 as a double, so exactly 9223372036854775808 passes the
    // range test. Marking it big keeps it away from the signed cast, which could not hold it, and
    // lets the check below refuse it for VT_I8.
    if (r >= 9223372036854775808.0) {
      big = true;
      u = ULONGLONG(r);
    } else {
      i = LONGLONG(r);
    }
  }
  if (big) {
    if (vt != VT_UI8) return DISP_E_OVERFLOW;
    out->ullVal = u;
    return S_OK;
  }
  double low, high;
  RangeOf(vt, &low, &high);
  // The 64-bit targets leave before the comparison in doubles, which would round a large i. Here i
  // is already exact and in range for VT_I8.
  if (vt == VT_I8) {
    out->llVal = i;
    return S_OK;
  }
  if (vt == VT_UI8) {
    if (i < 0) return DISP_E_OVERFLOW;
    out->ullVal = ULONGLONG(i);
    return S_OK;
  }
  // The types left have at most 32 bits, so a double holds their bounds exactly, and an i large
  // enough to be rounded is far outside them anyway.
  if (double(i) < low || double(i) > high) return DISP_E_OVERFLOW;
  switch (vt) {
    case VT_I1: out->cVal = CHAR(i); break;
    case VT_UI1: out->bVal = BYTE(i); break;
    case VT_I2: out->iVal = SHORT(i); break;
    case VT_UI2: out->uiVal = USHORT(i); break;
    case VT_UI4: case VT_UINT: out->ulVal = ULONG(i); break;
    default: out->lVal = LONG(i); break;
  }
  return S_OK;
}

// As with ToInteger, only the union member is written and the caller sets the type. Real targets
// use n.d, integer targets go on to ToInteger with the exact value.
HRESULT FromNumber(const Number& n, VARTYPE vt, VARIANT* out) {
  switch (vt) {
    case VT_R4:
      // Infinities and NaN are let through, since a float can hold them too.
      if (std::isfinite(n.d) && std::fabs(n.d) > 3.402823466e38) return DISP_E_OVERFLOW;
      out->fltVal = float(n.d);
      return S_OK;
    case VT_R8: case VT_DATE:
      out->dblVal = n.d;
      return S_OK;
    case VT_CY: {
      double scaled = n.d * 10000.0;
      // Written as a negated "less than" so that NaN, for which the comparison is false, is
      // refused along with values too large for the scaled integer.
      if (!(std::fabs(scaled) < 9.2233720368547758e18)) return DISP_E_OVERFLOW;
      out->cyVal.int64 = LONGLONG(RoundEven(scaled));
      return S_OK;
    }
    default:
      return ToInteger(n, vt, out);
  }
}

// Copies char by char, which is right only for ASCII; the number formats below produce nothing
// else.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The text of a number as automation writes it: integers in decimal, reals
// with up to 15 significant digits (7 for VT_R4).
HRESULT NumberToText(const VARIANT& v, USHORT flags, BSTR* out) {
  char buffer[64];
  // Without the flag a VT_BOOL falls to the integer branch and reads "-1" or "0".
  if (v.vt == VT_BOOL && (flags & VARIANT_ALPHABOOL)) {
    std::snprintf(buffer, sizeof buffer, "%s", v.boolVal ? "True" : "False");
  } else if (v.vt == VT_R4) {
    // Seven digits hide the noise of widening: 0.1 held as a float is about 0.100000001490116 as a
    // double, yet prints as "0.1".
    std::snprintf(buffer, sizeof buffer, "%.7G", double(v.fltVal));
  } else if (v.vt == VT_R8 || v.vt == VT_DATE || v.vt == VT_CY) {
    std::snprintf(buffer, sizeof buffer, "%.15G", NumberOf(v).d);
  } else {
    Number n = NumberOf(v);
    if (n.big)
      std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(n.u));
    else
      std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(n.i));
  }
  std::u16string text = Widen(buffer);
  *out = SysAllocStringLen(text.data(), UINT(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Reads a number from text: blanks around it, an optional sign, digits
// with an optional fraction and exponent; "True"/"False" for VT_BOOL.
HRESULT TextToNumber(BSTR text, VARTYPE vt, Number* n) {
  // A null BSTR has length 0 and so ends, like blank text, in DISP_E_TYPEMISMATCH.
  UINT length = SysStringLen(text);
  std::string s;
  for (UINT i = 0; i < length; ++i) {
    // An embedded zero must be refused here, because the C functions below would stop at it and
    // accept "12" followed by a zero and more text.
    if (text[i] > 0x7F || text[i] == 0) return DISP_E_TYPEMISMATCH;
    s += char(text[i]);
  }
  size_t first = s.find_first_not_of(" \t");
  size_t last = s.find_last_not_of(" \t");
  if (first == std::string::npos) return DISP_E_TYPEMISMATCH;
  s = s.substr(first, last - first + 1);
  // The words are known only when the target is VT_BOOL. Other text goes on as a number, so "0.5"
  // converts to true through ToInteger.
  if (vt == VT_BOOL) {
    if (strcasecmp(s.c_str(), "true") == 0 || strcasecmp(s.c_str(), "#TRUE#") == 0) {
      *n = Number{true, -1, 0, false, -1};
      return S_OK;
    }
    if (strcasecmp(s.c_str(), "false") == 0 || strcasecmp(s.c_str(), "#FALSE#") == 0) {
      *n = Number{true, 0, 0, false, 0};
      return S_OK;
    }
  }
  const char* begin = s.c_str();
  char* end = nullptr;
  // Whole numbers avoid strtod to stay exact: "9007199254740993" would come back from a double as
  // 9007199254740992.
  bool plainInteger = s.find_first_of(".eE") == std::string::npos;
  // The strto functions set errno on a range error but do not clear it on success, so an old
  // ERANGE would look like an overflow.
  errno = 0;
  if (plainInteger) {
    // strtoull accepts a minus sign and wraps the value, so negative text has to go to strtoll.
    if (s[0] != '-') {
      unsigned long long u = std::strtoull(begin, &end, 10);
      if (end && *end == 0 && end != begin && errno == 0 && s[0] != ' ') {
        *n = Number{true, 0, 0, false, 0};
        if (u > ULONGLONG(INT64_MAX)) {
          n->big = true;
          n->u = u;
          n->d = double(u);
        } else {
          n->i = LONGLONG(u);
          n->d = double(u);
        }
        return S_OK;
      }
    } else {
      long long i = std::strtoll(begin, &end, 10);
      if (end && *end == 0 && end != begin && errno == 0) {
        *n = Number{true, i, 0, false, double(i)};
        return S_OK;
      }
    }
    if (errno == ERANGE) return DISP_E_OVERFLOW;
  }
  errno = 0;
  double d = std::strtod(begin, &end);
  if (!end || *end != 0 || end == begin) return DISP_E_TYPEMISMATCH;
  // strtod also reads "inf", "nan" and hex forms, which automation does not.
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return DISP_E_TYPEMISMATCH;
  // Only overflow to infinity is an error. Text such as "1e-400" may also set ERANGE, but its
  // result, zero or close to it, is kept.
  if (errno == ERANGE && std::isinf(d)) return DISP_E_OVERFLOW;
  *n = Number{false, 0, 0, false, d};
  return S_OK;
}

// The value a dispatch object stands for: its DISPID_VALUE property.
HRESULT ValueProperty(IDispatch* dispatch, VARIANT* value) {
  if (!dispatch) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VariantInit(value);
  HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, LOCALE_ENGLISH_US, DISPATCH_PROPERTYGET, &none, value,
                                nullptr, nullptr);
  // The object's own error code is not passed on; to the caller the value just could not be
  // converted.
  return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

// The order of the tests matters: equal types, the empty types and objects are settled first, so
// that only strings and numbers reach the end. On success out owns what it holds, so src may be a
// borrowed value; on failure out owns nothing.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
  VariantInit(out);
  const VARTYPE from = src.vt;
  if (vt == from) return VariantCopy(out, &src);
  if (vt == VT_EMPTY) return S_OK;
  if (vt == VT_NULL) {
    // Only VT_EMPTY can become VT_NULL. The other way, VT_NULL becomes VT_EMPTY above but never a
    // number or a string.
    if (from != VT_EMPTY && from != VT_NULL) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  // VT_UNKNOWN is left out because it needs just another interface of the same object, not its
  // value.
  if (from == VT_DISPATCH && vt != VT_UNKNOWN) {
    if (flags & VARIANT_NOVALUEPROP) return DISP_E_TYPEMISMATCH;
    VARIANT value;
    HRESULT hr = ValueProperty(src.pdispVal, &value);
    if (SUCCEEDED(hr)) {
      // The value property of a value property is not followed again.
      hr = value.vt == VT_DISPATCH ? DISP_E_TYPEMISMATCH : Convert(value, flags, vt, out);
    }
    VariantClear(&value);
    return hr;
  }
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if (from != VT_UNKNOWN && from != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    // A null object pointer stays null and only changes its type.
    if (!src.punkVal) {
      out->vt = vt;
      out->punkVal = nullptr;
      return S_OK;
    }
    void* p = nullptr;
    // The reference QueryInterface adds is the one out owns.
    HRESULT hr = vt == VT_DISPATCH ? src.punkVal->QueryInterface(IID_IDispatch, &p)
                                   : src.punkVal->QueryInterface(IID_IUnknown, &p);
    if (FAILED(hr)) return E_NOINTERFACE;
    out->vt = vt;
    out->punkVal = static_cast<IUnknown*>(p);
    return S_OK;
  }
  if (vt == VT_BSTR) {
    if (from == VT_EMPTY) {
      out->bstrVal = SysAllocStringLen(nullptr, 0);
    } else if (IsNumber(from)) {
      HRESULT hr = NumberToText(src, flags, &out->bstrVal);
      if (FAILED(hr)) return hr;
    } else {
      return DISP_E_TYPEMISMATCH;
    }
    if (!out->bstrVal) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    return S_OK;
  }
  if (!IsNumber(vt)) return DISP_E_BADVARTYPE;
  // An empty source keeps this start value and converts to zero.
  Number n{true, 0, 0, false, 0};
  if (from == VT_BSTR) {
    HRESULT hr = TextToNumber(src.bstrVal, vt, &n);
    if (FAILED(hr)) return hr;
  } else if (IsNumber(from)) {
    n = NumberOf(src);
  } else if (from != VT_EMPTY) {
    return DISP_E_TYPEMISMATCH;
  }
  // The number goes to a local first, so that out stays VT_EMPTY when FromNumber fails.
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = FromNumber(n, vt, &result);
  if (FAILED(hr)) return hr;
  result.vt = vt;
  *out = result;
  return S_OK;
}

// The value a by-reference VARIANT points at, as a VARIANT that does not
// own it (VariantClear must not be called on it).
bool Dereference(const VARIANT& src, VARIANT* value) {
  VariantInit(value);
  if (!(src.vt & VT_BYREF)) {
    *value = src;
    return true;
  }
  if (!src.byref) return false;
  const VARTYPE vt = VARTYPE(src.vt & ~VT_BYREF);
  // An array of any element type is one SAFEARRAY pointer, so it is settled before the switch on
  // element types.
  if (vt & VT_ARRAY) {
    value->vt = vt;
    value->parray = *src.pparray;
    return true;
  }
  switch (vt) {
    // The inner VARIANT may itself be by reference. The recursion reads it from the source and not
    // from value, because it starts by clearing value.
    case VT_VARIANT: *value = *src.pvarVal; return !(value->vt & VT_BYREF) || Dereference(*src.pvarVal, value);
    // A DECIMAL covers the whole VARIANT, including vt, so the type must be written after the
    // copy.
    case VT_DECIMAL: *value = *reinterpret_cast<const VARIANT*>(src.pdecVal); value->vt = VT_DECIMAL; return true;
    // From here the cases go by size: members of the union overlap, so copying the bits through
    // one member serves each type of that width, VT_R4 included.
    case VT_I1: case VT_UI1: value->bVal = *src.pbVal; break;
    case VT_I2: case VT_UI2: case VT_BOOL: value->iVal = *src.piVal; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: case VT_HRESULT: case VT_R4:
      value->lVal = *src.plVal;
      break;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: value->llVal = *static_cast<LONGLONG*>(src.byref); break;
    case VT_BSTR: value->bstrVal = *src.pbstrVal; break;
    case VT_UNKNOWN: case VT_DISPATCH: value->punkVal = *src.ppunkVal; break;
    default: return false;
  }
  value->vt = vt;
  return true;
}

}  // namespace
}  // namespace zk

extern "C" {

void VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  // Does not free anything, so a VARIANT that still owns a value must go through VariantClear
  // instead.
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

// Frees only what the VARIANT owns: a by-reference one loses its pointer, but the value it points
// at is left alone.
HRESULT VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  const VARTYPE vt = pvarg->vt;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      if (pvarg->parray) {
        // If the array cannot be destroyed, the VARIANT is returned unchanged and still owns it.
        HRESULT hr = SafeArrayDestroy(pvarg->parray);
        if (FAILED(hr)) return hr;
      }
    } else {
      switch (vt) {
        case VT_BSTR: SysFreeString(pvarg->bstrVal); break;
        case VT_UNKNOWN: case VT_DISPATCH:
          if (pvarg->punkVal) pvarg->punkVal->Release();
          break;
        default: break;
      }
    }
  }
  // Resetting to VT_EMPTY makes a second clear harmless.
  VariantInit(pvarg);
  return S_OK;
}

// The new value is completed before the destination is cleared, so a failed copy leaves the
// destination as it was. By-reference sources are copied as pointers; VariantCopyInd follows them.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  VARIANT copy = *pvargSrc;
  const VARTYPE vt = copy.vt;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      if (copy.parray) {
        HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
        if (FAILED(hr)) return hr;
      }
    } else if (vt == VT_BSTR) {
      if (copy.bstrVal) {
        // Copying by byte length keeps embedded zeros and strings with an odd number of bytes.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal),
                                             SysStringByteLen(pvargSrc->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
      }
    } else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && copy.punkVal) {
      copy.punkVal->AddRef();
    }
  }
  HRESULT hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    // The destination could not be cleared, so the string, array or reference just made is given
    // back.
    VariantClear(&copy);
    return hr;
  }
  *pvargDest = copy;
  return S_OK;
}

// Like VariantCopy, but the result owns its value even when the source was by reference.
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  VARIANT value;
  if (!zk::Dereference(*pvargSrc, &value)) return E_INVALIDARG;
  VARIANT copy;
  VariantInit(&copy);
  // value only borrows from the source, so it is never cleared; this makes the owned copy while
  // the source, which may be the destination, is still intact.
  HRESULT hr = VariantCopy(&copy, &value);
  if (FAILED(hr)) return hr;
  VariantClear(pvarDest);
  *pvarDest = copy;
  return S_OK;
}

// The locale is ignored: number text has one form for all callers.
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  if (vt & (VT_BYREF | VT_ARRAY)) {
    // Arrays are only copied, never converted.
    if (vt != pvarSrc->vt) return DISP_E_TYPEMISMATCH;
  }
  VARIANT value;
  if (!zk::Dereference(*pvarSrc, &value)) return E_INVALIDARG;
  VARIANT result;
  // An array is copied from pvarSrc and not from value, so that a by-reference array stays by
  // reference, as the requested type says.
  HRESULT hr = (vt & VT_ARRAY) ? (VariantInit(&result), VariantCopy(&result, pvarSrc))
                               : zk::Convert(value, wFlags, vt, &result);
  if (FAILED(hr)) return hr;
  VariantClear(pvargDest);
  *pvargDest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_ENGLISH_US, wFlags, vt);
}

}  // extern "C"
