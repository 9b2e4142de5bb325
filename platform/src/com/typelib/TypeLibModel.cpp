// Names and types of the library model.
#include "com/typelib/TypeLibModel.h"

namespace zk {
namespace typelib {
namespace {

// Deeper chains than this are refused: no caller describes more than a
// pointer to a pointer to an array, and a cyclic chain must not loop.
constexpr size_t kMaxTypeDepth = 32;

OLECHAR Fold(OLECHAR c) {
  if (c >= u'a' && c <= u'z') return OLECHAR(c - 32);
  // Latin-1 small letters sit 32 above their capitals, so 0xE9 folds to 0xC9. 0xF7 is the division
  // sign, not a letter, and 0xFF has no capital within Latin-1, so both stay as they are.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return OLECHAR(c - 32);
  return c;
}

}  // namespace

bool SameName(const std::u16string& a, const OLECHAR* b) {
  if (!b) return false;
  size_t i = 0;
  for (; i < a.size(); ++i)
    if (b[i] == 0 || Fold(a[i]) != Fold(b[i])) return false;
  // The loop returns before reading past the end of a shorter b; here b must end as well, so "abc"
  // against "abcd" fails on b[3].
  return b[i] == 0;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool SpecFromTypeDesc(const TYPEDESC& td, TypeSpec* out) {
  out->clear();
  const TYPEDESC* at = &td;
  while (at) {
    // The check comes before the push, so 32 levels pass and a 33rd is refused. After a false
    // return, out still holds the levels read so far.
    if (out->size() >= kMaxTypeDepth) return false;
    TypeLevel level;
    level.vt = at->vt;
    const TYPEDESC* next = nullptr;
    switch (at->vt & VT_TYPEMASK) {
      case VT_PTR:
      case VT_SAFEARRAY:
        if (!at->lptdesc) return false;
        next = at->lptdesc;
        break;
      case VT_CARRAY:
        if (!at->lpadesc || at->lpadesc->cDims == 0) return false;
        // The bounds are copied, so the spec stays valid after the caller frees its descriptor.
        level.bounds.assign(at->lpadesc->rgbounds, at->lpadesc->rgbounds + at->lpadesc->cDims);
        next = &at->lpadesc->tdescElem;
        break;
      case VT_USERDEFINED:
        level.href = at->hreftype;
        break;
      default:
        break;
    }
    out->push_back(std::move(level));
    at = next;
  }
  return true;
}

ULONG PlainSizeOf(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1:
      return 1;
    case VT_I2: case VT_UI2: case VT_BOOL:
      return 2;
    // Pointers, strings and safe arrays count as 4 bytes whatever the host's own pointer width.
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: case VT_HRESULT:
    case VT_BSTR: case VT_PTR: case VT_DISPATCH: case VT_UNKNOWN: case VT_LPSTR: case VT_LPWSTR:
    case VT_SAFEARRAY:
      return 4;
    case VT_R8: case VT_CY: case VT_DATE: case VT_I8: case VT_UI8:
      return 8;
    case VT_VARIANT: case VT_DECIMAL:
      return 16;
    default:
      // VT_CARRAY and VT_USERDEFINED end here too, since their size depends on bounds or on the
      // referenced type, which a bare VARTYPE does not carry.
      return 0;
  }
}

}  // namespace typelib
}  // namespace zk
