// Script values to VARIANTs and back: plain types, text, dispatch pointers
// and arrays, and the write-back of by-reference arguments.
#include "ComVariant.h"

#include <string.h>

#include <vector>

#include "ComModule.h"
#include "ComObj.h"
#include "Processor.h"
#include "Token.h"
#include "VarRegister.h"
#include "ZelkError.h"
#include "ZelkExtension.h"
#include "platform/wintext.h"

namespace {

// Bit 25 marks an OLE color as a palette-relative RGB value. ColorRef2OleColor ORs it in, so a
// stored 0x000000FF leaves as 0x020000FF.
constexpr DWORD kPaletteRelative = 0x02000000;

uint16_t WStringID() { return Token::GetNameID("WString"); }

// A WString, or an object of a class derived from it.
bool IsWString(const Variable& value) {
  // The class queries run for objects only. The exact class id is compared first and the
  // inheritance lookup is needed just for derived classes.
  if (value.GetType() != ZV_OBJECT) return false;
  const uint16_t id = WStringID();
  return value.GetClassID() == id || value.IsInheritFrom(id);
}

// The size one element of the type takes in an array; 0 for the types the
// conversions do not read or write.
UINT ElementSize(VARTYPE type) {
  switch (type) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    // A BSTR element is a pointer, counted here as the 4 bytes it takes in a 32-bit process.
    case VT_BSTR: return 4;
    case VT_R8: return 8;
    case VT_VARIANT: return sizeof(VARIANT);
  }
  return 0;
}

// Whether the array's elements have the size of the type the VARIANT
// claims: elements are read and written only then, so that a VARIANT whose
// type does not match its array never reads or writes past an element.
bool ElementsFit(SAFEARRAY* array, VARTYPE type) {
  // A VARIANT claiming VT_I4 over an array of 2-byte elements gives 4 against 2 and is refused.
  // Types that ElementSize does not list, such as VT_DISPATCH, give 0 and are refused whatever the
  // array holds.
  const UINT size = ElementSize(type);
  return size != 0 && SafeArrayGetElemsize(array) == size;
}

// The ANSI text as UTF-16 (a new BSTR, null for no text).
BSTR AnsiToBstr(const char* text, int32_t length) {
  if (!text) return nullptr;
  // Empty text gives an allocated BSTR of length 0, which callers can tell from the null returned
  // for no text.
  if (length <= 0) return SysAllocStringLen(nullptr, 0);
  // The first call only measures. Because the length is passed explicitly, zero bytes inside the
  // text are converted too and no terminator is counted; SysAllocStringLen adds its own.
  const int units = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(units > 0 ? units : 0));
  if (out && units > 0) MultiByteToWideChar(CP_ACP, 0, text, length, out, units);
  return out;
}

// Text without zero bytes: its C length is its length.
bool IsPlainText(const char* data, int32_t length) {
  // The search may look one byte past the length, at the String's closing zero. With length 4,
  // "abcd" gives 4 and passes, while "ab", a zero and "c" gives 2 and fails.
  return data && static_cast<int32_t>(strnlen(data, static_cast<size_t>(length) + 1)) == length;
}

// UTF-16 text into a String of the ANSI page; an empty String when there
// is no text or it converts to no bytes.
void BstrToString(Variable& dest, BSTR text) {
  // SysStringLen reads the stored length, so text after an embedded zero unit is converted as
  // well. A null BSTR counts as 0 units.
  const UINT units = text ? SysStringLen(text) : 0;
  int bytes = units ? WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr) : 0;
  if (bytes < 0) bytes = 0;
  dest.Init(ZV_STRING, bytes);
  if (bytes > 0 && dest.GetData())
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units), dest.GetData(), bytes, nullptr, nullptr);
}

// UTF-16 text into a WString's Data: 2n + 1 bytes for n units, the units
// followed by a 16-bit zero (the String's own closing byte is the second
// half of it). An empty text leaves the object of length 0: one zero byte.
void BstrToWString(Variable& object, BSTR text) {
  const UINT units = text ? SysStringLen(text) : 0;
  Variable& data = object("WString", "Data");
  if (units == 0) {
    data.Init(ZV_STRING, 1);
    return;
  }
  // Two units need 2 * 2 + 1 = 5 bytes: four of text and one zero at index 4. The check below
  // stops the copy if the String did not get exactly that length.
  data.Init(ZV_STRING, static_cast<int32_t>(units * 2 + 1));
  char* bytes = data.GetData();
  if (!bytes || data.GetLen() != static_cast<int32_t>(units * 2 + 1)) return;
  memcpy(bytes, text, units * 2);
  bytes[units * 2] = 0;
}

// The UTF-16 text of a WString's Data up to its first zero unit (a null
// BSTR when Data holds no text).
BSTR WStringToBstr(Variable& object) {
  Variable& data = *object("WString", "Data").FollowIndirect();
  const char* bytes = data.GetData();
  const int32_t length = bytes ? data.GetLen() : 0;
  // The one zero byte that BstrToWString leaves for empty text is shorter than a unit, so an empty
  // WString becomes a null BSTR, which COM treats as an empty string.
  if (!bytes || length < 2) return nullptr;
  const OLECHAR* units = reinterpret_cast<const OLECHAR*>(bytes);
  // Halving the byte length drops the odd closing byte: 5 bytes allow at most 2 units, so the scan
  // stays inside Data even when no zero unit is found.
  UINT n = 0;
  while (n < static_cast<UINT>(length / 2) && units[n]) ++n;
  return n ? SysAllocStringLen(units, n) : nullptr;
}

// A new one-dimensional VT_UI1 array of the bytes, lower bound 0.
SAFEARRAY* BytesToArray(const char* bytes, int32_t length) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(length));
  void* data = nullptr;
  // Access to the data also locks the array, so each successful call is paired with
  // SafeArrayUnaccessData. A length of 0 skips the copy and still returns an array, with no
  // elements.
  if (array && length > 0 && SUCCEEDED(SafeArrayAccessData(array, &data))) {
    memcpy(data, bytes, static_cast<size_t>(length));
    SafeArrayUnaccessData(array);
  }
  return array;
}

// The number of elements in dimension dim, counted from 1, with its lower bound stored through
// lower when that is given. Bounds 3 to 7 give 5. An empty dimension, or one whose bounds cannot
// be read, gives 0, so loops over it do not run.
int32_t Count(SAFEARRAY* array, UINT dim, LONG* lower) {
  LONG low = 0, high = -1;
  if (FAILED(SafeArrayGetLBound(array, dim, &low)) || FAILED(SafeArrayGetUBound(array, dim, &high))) high = low - 1;
  if (lower) *lower = low;
  return high >= low ? high - low + 1 : 0;
}

// The positions in the nested vector of the array element at the index list.
std::vector<LONG> PositionsOf(SAFEARRAY* array, const LONG* indices, int count) {
  // SAFEARRAY indices start at each dimension's own lower bound, while script Vectors start at 0.
  // With lower bounds 1 and 0, the index list {3, 2} becomes positions {2, 2}.
  std::vector<LONG> positions(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    LONG lower = 0;
    SafeArrayGetLBound(array, static_cast<UINT>(k + 1), &lower);
    positions[static_cast<size_t>(k)] = indices[k] - lower;
  }
  return positions;
}

// The element at the index list converted into the target.
void ReadElement(SAFEARRAY* array, LONG* indices, Variable& target, VARTYPE type, Processor* processor,
                 const char* prefix) {
  if (!ElementsFit(array, type)) return;
  union {
    BYTE bytes[sizeof(VARIANT)];
    SHORT i2;
    USHORT ui2;
    LONG i4;
    ULONG ui4;
    FLOAT r4;
    double r8;
    BSTR text;
    VARIANT_BOOL flag;
    VARIANT variant;
  } element;
  // SafeArrayGetElement copies the element into the union. The union is as large as a VARIANT, the
  // biggest type ElementsFit admits, and starts zeroed.
  memset(&element, 0, sizeof element);
  if (FAILED(SafeArrayGetElement(array, indices, &element))) return;
  switch (type) {
    case VT_I2: target = static_cast<int>(element.i2); break;
    // Both 32-bit types are read through the signed member, so the unsigned value 0xFFFFFFFF
    // arrives in the script as -1.
    case VT_I4:
    case VT_UI4: target = static_cast<int>(element.i4); break;
    case VT_R4: target = element.r4; break;
    case VT_R8: target = element.r8; break;
    case VT_BOOL: target.SetBool(element.flag == VARIANT_TRUE); break;
    case VT_UI1: target = static_cast<unsigned char>(element.bytes[0]); break;
    case VT_UI2: target = static_cast<int>(element.ui2); break;
    // The BSTR is wrapped in a VARIANT so that the usual conversion chooses between String and
    // WString by the target. SafeArrayGetElement made a copy of the text that belongs to this
    // function, and VariantClear frees it.
    case VT_BSTR: {
      VARIANT text;
      VariantInit(&text);
      text.vt = VT_BSTR;
      text.bstrVal = element.text;
      VARIANT2Variable(target, &text, processor, prefix);
      VariantClear(&text);
      break;
    }
    case VT_VARIANT:
      VARIANT2Variable(target, &element.variant, processor, prefix);
      // The fetched VARIANT is a deep copy owned here; without the clear its string, array or
      // dispatch reference would leak.
      VariantClear(&element.variant);
      break;
  }
}

// The dispatch pointer made into a script object: a picture or a font as a
// drawing object, anything else as an object of its declared COM class.
void DispatchToVariable(Variable& dest, IDispatch* dispatch, Processor* processor, const char* prefix) {
  if (!dispatch) return;
  // Pictures and fonts are tried first. A nonzero answer means dest is already set and no ComObj
  // is needed.
  if (StdDisp2Variable(dispatch, &dest, processor)) return;
  ComObj* object = new ComObj(prefix, dispatch, processor, nullptr);
  if (!object->IsValid()) {
    ComError(COM_CANT_CREATE_JUST_HANDLE, "ComObj");
    delete object;
    return;
  }
  // The switch is static, so it affects more than this one object. It is on only around
  // MakeInstance and must be turned off again before any return.
  ComObj::SetRunConstructor(1);
  if (processor) processor->MakeInstance(dest, object->Name(), nullptr, 0);
  ComObj::SetRunConstructor(0);
  const uint16_t type = dest.GetType();
  if (type != ZV_OBJECT && !(type & (ZV_POINTER | ZV_REFER))) {
    ZelkError(ERR_NON_OBJECT);
    delete object;
    return;
  }
  // MakeInstance may have left another partner joined to the new script object. That one is
  // detached and deleted first, so that the ComObj holding this dispatch pointer can take its
  // place through Join.
  if (ZelkAss* made = ZkPartnerOfObject(dest.GetZObject())) {
    made->BreakJoint();
    delete made;
  }
  object->Join(&dest, processor);
}

// The array stays locked while it is read, so pvData remains valid. A one-dimensional byte array
// is copied whole into a String. Otherwise the outer Vector is sized here, CreateVarVect adds the
// inner levels and FillVarVect converts the elements. A 2 by 3 array becomes a Vector of 2 Vectors
// of 3. A null array, or one that cannot be locked, leaves dest unchanged.
void ArrayToVariable(Variable& dest, SAFEARRAY* array, VARTYPE elementType, Processor* processor,
                     const char* prefix) {
  if (!array || FAILED(SafeArrayLock(array))) return;
  const int dims = static_cast<int>(SafeArrayGetDim(array));
  LONG lower = 0;
  const int32_t count = dims > 0 ? Count(array, 1, &lower) : 0;
  if (dims == 1 && elementType == VT_UI1 && SafeArrayGetElemsize(array) == 1) {
    dest.Init(ZV_STRING, count);
    if (count > 0 && dest.GetData() && array->pvData) memcpy(dest.GetData(), array->pvData, static_cast<size_t>(count));
  } else if (dims > 0) {
    dest.Init(ZV_VECTOR, count);
    CreateVarVect(array, 1, dims, &dest);
    std::vector<LONG> indices(static_cast<size_t>(dims), 0);
    FillVarVect(array, indices.data(), 0, dims, dest, elementType, processor, prefix);
  }
  SafeArrayUnlock(array);
}

// A number written into a by-reference integer, real or boolean target.
int WriteNumber(VARIANT* target, Variable& source) {
  int error = 0;
  // A source that is no number writes 0 and makes the function return 0. Integer targets take the
  // truncated value, so 2.9 gives 2 and -2.9 gives -2. The boolean target tests that truncated
  // value too, so 0.5 is stored as false.
  const double number = Variable2Double(source, &error);
  const double value = error ? 0.0 : number;
  const int32_t whole = static_cast<int32_t>(value);  // toward zero
  switch (target->vt & ~VT_BYREF) {
    case VT_I2: *target->piVal = static_cast<SHORT>(whole); break;
    case VT_I4: *target->plVal = whole; break;
    case VT_UI1: *target->pbVal = static_cast<BYTE>(whole); break;
    case VT_R4: *target->pfltVal = static_cast<FLOAT>(value); break;
    case VT_R8: *target->pdblVal = value; break;
    case VT_BOOL: *target->pboolVal = whole ? VARIANT_TRUE : VARIANT_FALSE; break;
  }
  return error ? 0 : 1;
}

// The referenced BSTR replaced (the old one freed) by the source's text,
// when it has text without zero bytes.
void WriteText(BSTR* target, Variable& source) {
  Variable& value = *source.FollowIndirect();
  const char* data = value.GetData();
  if (!target || !data) return;
  const int32_t length = value.GetLen();
  if (!IsPlainText(data, length)) return;
  BSTR text = AnsiToBstr(data, length);
  if (!text) return;
  // SysReAllocStringLen copies the new text into the caller's slot, so the temporary BSTR is still
  // owned here and is freed afterwards.
  SysReAllocStringLen(target, text, SysStringLen(text));
  SysFreeString(text);
}

// The VARIANT's old value freed, then the source's new one written.
void Replace(VARIANT* target, Variable& source, Processor* processor) {
  VariantClear(target);
  Variable2VARIANT(target, source, processor);
}

// A number for a numeric array element; false (0 stored) for a value that
// is no number.
bool StoreNumber(SAFEARRAY* array, LONG* indices, Variable& element, VARTYPE type) {
  // A value that is no number still stores 0 in the array. The false result then makes
  // FillSafeArray stop.
  int error = 0;
  const double number = Variable2Double(element, &error);
  const double value = error ? 0.0 : number;
  const int32_t whole = static_cast<int32_t>(value);
  union {
    BYTE ui1;
    SHORT i2;
    LONG i4;
    FLOAT r4;
    double r8;
    VARIANT_BOOL flag;
  } stored;
  memset(&stored, 0, sizeof stored);
  switch (type) {
    case VT_UI1: stored.ui1 = static_cast<BYTE>(whole); break;
    case VT_I2:
    case VT_UI2: stored.i2 = static_cast<SHORT>(whole); break;
    case VT_I4:
      stored.i4 = whole;
      // For VT_I4 the script's own element is rewritten as well: an element of 2.9 stores 2 in the
      // array and is itself the int 2 afterwards. The other types leave the script value alone.
      if (!error) element = static_cast<int>(whole);
      break;
    case VT_UI4: stored.i4 = whole; break;
    case VT_R4: stored.r4 = static_cast<FLOAT>(value); break;
    case VT_R8: stored.r8 = value; break;
    case VT_BOOL: stored.flag = whole ? VARIANT_TRUE : VARIANT_FALSE; break;
  }
  // SafeArrayPutElement copies as many bytes as the array's element size, which FillSafeArray has
  // checked against the type before coming here.
  SafeArrayPutElement(array, indices, &stored);
  return !error;
}

}  // namespace

// ---- the exports

extern "C" void StandartTypeVARIANT2Variable(Variable* dest, VARIANT* source, Processor*) {
  if (!dest || !source) return;
  const bool byRef = (source->vt & VT_BYREF) != 0;
  // A by-reference VARIANT without an address leaves dest as it was.
  if (byRef && !source->byref) return;
  switch (source->vt & ~VT_BYREF) {
    case VT_I2: *dest = static_cast<int>(byRef ? *source->piVal : source->iVal); break;
    case VT_I4:
    case VT_HRESULT: *dest = static_cast<int>(byRef ? *source->plVal : source->lVal); break;
    case VT_R4: *dest = byRef ? *source->pfltVal : source->fltVal; break;
    case VT_R8: *dest = byRef ? *source->pdblVal : source->dblVal; break;
    case VT_BOOL: dest->SetBool((byRef ? *source->pboolVal : source->boolVal) == VARIANT_TRUE); break;
    case VT_UI1: *dest = static_cast<unsigned char>(byRef ? *source->pbVal : source->bVal); break;
    case VT_UI2: *dest = static_cast<int>(byRef ? *source->puiVal : source->uiVal); break;
    case VT_UI4: *dest = static_cast<int>(byRef ? *source->pulVal : source->ulVal); break;
    case VT_BSTR: {
      BSTR text = byRef ? *source->pbstrVal : source->bstrVal;
      // The target's present value decides the form of the text: a WString object keeps its class
      // and receives UTF-16, anything else becomes a String in the ANSI page.
      Variable* target = dest->FollowRefs();
      if (IsWString(*target)) {
        BstrToWString(*target, text);
      } else {
        BstrToString(*dest, text);
      }
      break;
    }
    default: break;  // not a plain type: the value stays
  }
}

// Writes dest without clearing it, so whatever it owned before must already be freed. Vectors,
// objects and other types not listed here end as VT_EMPTY; Variable2VARIANT deals with Vectors and
// objects before it calls this.
extern "C" void StandartTypeVariable2VARIANT(VARIANT* dest, Variable* source, Processor*) {
  if (!dest || !source) return;
  switch (source->GetType()) {
    case ZV_BOOLEAN:
      dest->vt = VT_BOOL;
      dest->boolVal = source->GetLong() ? VARIANT_TRUE : VARIANT_FALSE;
      return;
    case ZV_CHAR:
      dest->vt = VT_UI1;
      dest->bVal = source->GetChar();
      return;
    case ZV_INT:
      dest->vt = VT_I4;
      dest->lVal = source->GetLong();
      return;
    case ZV_FLOAT:
      dest->vt = VT_R4;
      dest->fltVal = source->GetFloat();
      return;
    case ZV_DOUBLE:
    case ZV_NUMBER:
      dest->vt = VT_R8;
      dest->dblVal = source->GetDoubleNumb();
      return;
    case ZV_STRING: {
      const char* data = source->GetData();
      const int32_t length = source->GetLen();
      // A String with zero bytes inside is treated as binary data. Three bytes "a", zero, "b"
      // become a VT_UI1 array of 3 elements, which ArrayToVariable turns back into a String of 3
      // bytes.
      if (!data || IsPlainText(data, length)) {
        dest->vt = VT_BSTR;
        dest->bstrVal = AnsiToBstr(data, length);
      } else {
        dest->vt = VT_ARRAY | VT_UI1;
        dest->parray = BytesToArray(data, length);
      }
      return;
    }
  }
  dest->vt = VT_EMPTY;
}

// Shapes the levels below a Vector the caller has already sized. dim is the number of dimensions
// shaped so far, so the elements get the size of dimension dim + 1. For a 2 by 3 by 4 array, the
// call with dim 1 makes 2 Vectors of 3, and the recursion with dim 2 makes each of their elements
// a Vector of 4.
extern "C" void CreateVarVect(SAFEARRAY* array, int dim, int dimCount, Variable* vector) {
  if (!array || !vector || dim >= dimCount) return;
  const int32_t inner = Count(array, static_cast<UINT>(dim + 1), nullptr);
  const int32_t n = vector->GetDim();
  for (int32_t i = 0; i < n; ++i) {
    Variable& element = (*vector)[i];
    element.Init(ZV_VECTOR, inner);
    if (dim + 1 < dimCount) CreateVarVect(array, dim + 1, dimCount, &element);
  }
}

// Walks down one level per position, from entry first up to but not including count. Positions {1,
// 2} reach vector[1][2]. A level that cannot be indexed is reported, and the value reached so far
// is returned rather than null. A null position list returns the Vector itself.
extern "C" Variable* GetVarVectElem(Variable* vector, LONG* positions, int first, int count) {
  Variable* at = vector;
  if (!positions) return at;
  for (int d = first; at && d < count; ++d) {
    const uint16_t type = at->GetType();
    if (type != ZV_VECTOR && !IsDispatchType(type)) {
      ZelkError(ERR_MUST_BE_VECTOR);
      return at;
    }
    at = &(*at)[positions[d]];
  }
  return at;
}

// ---- the full conversions

void VARIANT2Variable(Variable& dest, VARIANT* source, Processor* processor, const char* prefix) {
  // A chain of by-reference VARIANTs is bounded: a VARIANT that refers to
  // itself ends the walk.
  for (int depth = 0; source && source->vt == (VT_BYREF | VT_VARIANT); ++depth) {
    // A self-reference is caught at once, and a longer cycle by the depth count. In both cases
    // dest keeps its value.
    if (depth > 64 || source->pvarVal == source) return;
    source = source->pvarVal;
  }
  if (!source) return;
  const bool byRef = (source->vt & VT_BYREF) != 0;
  // Arrays are tested first because the remaining bits of vt then name the element type: an array
  // of VT_DISPATCH must not be taken for a single dispatch pointer.
  if (source->vt & VT_ARRAY) {
    SAFEARRAY* array = byRef ? (source->pparray ? *source->pparray : nullptr) : source->parray;
    ArrayToVariable(dest, array, source->vt & ~(VT_ARRAY | VT_BYREF), processor, prefix);
    return;
  }
  const VARTYPE type = source->vt & ~VT_BYREF;
  if (type == VT_DISPATCH || type == VT_USERDEFINED) {
    IDispatch* dispatch = byRef ? (source->ppdispVal ? *source->ppdispVal : nullptr) : source->pdispVal;
    DispatchToVariable(dest, dispatch, processor, prefix);
    return;
  }
  StandartTypeVARIANT2Variable(&dest, source, processor);
}

void VARIANT2VarRegister(VarRegister& reg, VARIANT* source, Processor* processor, const char* prefix) {
  VARIANT2Variable(reg.GetVar(), source, processor, prefix);
}

// dim counts from 0 here, while SafeArray dimensions count from 1. The recursion shares one index
// list and passes the outermost Vector unchanged, since each element is looked up from the root.
// For bounds 1 to 2 and 0 to 2 the order is {1, 0}, {1, 1}, {1, 2}, {2, 0} and so on.
void FillVarVect(SAFEARRAY* array, LONG* indices, int dim, int dimCount, Variable& vector, VARTYPE elementType,
                 Processor* processor, const char* prefix) {
  LONG lower = 0;
  const int32_t count = Count(array, static_cast<UINT>(dim + 1), &lower);
  for (int32_t p = 0; p < count; ++p) {
    indices[dim] = lower + p;
    if (dim + 1 < dimCount) {
      FillVarVect(array, indices, dim + 1, dimCount, vector, elementType, processor, prefix);
      continue;
    }
    std::vector<LONG> positions = PositionsOf(array, indices, dimCount);
    Variable* target = GetVarVectElem(&vector, positions.data(), 0, dimCount);
    if (target) ReadElement(array, indices, *target, elementType, processor, prefix);
  }
}

// The order of the tests matters: WString and ColorRef are objects with a plain COM form and must
// be handled before the general dispatch case. An object with no dispatch form leaves VT_DISPATCH
// with a null pointer.
void Variable2VARIANT(VARIANT* dest, Variable& source, Processor* processor) {
  if (!dest) return;
  const uint16_t type = source.GetType();
  if (type == ZV_VECTOR) {
    const int32_t n = source.GetDim();
    // Each Vector becomes its own one-dimensional VT_VARIANT array, so nested Vectors give arrays
    // inside VARIANT elements, not one array of several dimensions.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(n > 0 ? n : 0));
    for (int32_t i = 0; array && i < n; ++i) {
      VARIANT element;
      VariantInit(&element);
      Variable2VARIANT(&element, source[i], processor);
      LONG index = i;
      SafeArrayPutElement(array, &index, &element);
      // SafeArrayPutElement stored a copy, so the local VARIANT still owns its contents and must
      // be cleared in every round.
      VariantClear(&element);
    }
    dest->vt = VT_ARRAY | VT_VARIANT;
    dest->parray = array;
    return;
  }
  if (type != ZV_OBJECT) {
    StandartTypeVariable2VARIANT(dest, &source, processor);
    return;
  }
  if (IsWString(source)) {
    dest->vt = VT_BSTR;
    dest->bstrVal = WStringToBstr(source);
    return;
  }
  const char* className = source.GetClassName();
  if (className && strcmp(className, "ColorRef") == 0) {
    dest->vt = VT_I4;
    dest->lVal = static_cast<LONG>(ColorRef2OleColor(source));
    return;
  }
  dest->vt = VT_DISPATCH;
  dest->pdispVal = CreateStdDisp(&source, processor);
  if (dest->pdispVal) return;
  // The ComObj keeps its own reference to the dispatch pointer, so the VARIANT needs one more; the
  // receiver's VariantClear will release it.
  ComObj* object = dynamic_cast<ComObj*>(ZkPartnerOfObject(source.GetZObject()));
  if (object && object->IsValid() && object->GetDispatch()) {
    dest->pdispVal = object->GetDispatch();
    dest->pdispVal->AddRef();
  }
}

// Writes a script value back into an initialised VARIANT. By-reference numbers and text keep their
// type and are written through the pointer, while a by-value VARIANT may change type: a VT_I4
// given a String becomes VT_BSTR. The result is 0 when the target cannot be reached or a
// by-reference number gets a value that is no number.
int UpdateVARIANT(VARIANT* target, Variable& source, Processor* processor) {
  if (!target) return 0;
  // A chain of by-reference VARIANTs is bounded as in VARIANT2Variable: a
  // chain that comes back on itself is not written.
  for (int depth = 0; target->vt == (VT_BYREF | VT_VARIANT); ++depth) {
    if (depth > 64 || !target->pvarVal || target->pvarVal == target) return 0;
    target = target->pvarVal;
  }
  const VARTYPE vt = target->vt;
  const bool byRef = (vt & VT_BYREF) != 0;
  if (byRef && !target->byref) return 0;
  if (vt & VT_ARRAY) {
    UpdateArrayVARIANT(target, source, processor);
    return 1;
  }
  switch (vt) {
    case VT_BYREF | VT_I2:
    case VT_BYREF | VT_I4:
    case VT_BYREF | VT_UI1:
    case VT_BYREF | VT_R4:
    case VT_BYREF | VT_R8:
    case VT_BYREF | VT_BOOL: return WriteNumber(target, source);
    case VT_BYREF | VT_BSTR: WriteText(target->pbstrVal, source); return 1;
    case VT_DISPATCH:
    case VT_BYREF | VT_DISPATCH: {
      // When the source yields no picture or font object, the old pointer stays. Otherwise the old
      // reference is released and the slot takes over the new one.
      IDispatch* made = CreateStdDisp(&source, processor);
      if (!made) return 1;
      IDispatch** slot = byRef ? target->ppdispVal : &target->pdispVal;
      if (*slot) (*slot)->Release();
      *slot = made;
      return 1;
    }
  }
  Replace(target, source, processor);
  return 1;
}

// Updates the existing array where the source's kind suits it: a String for one-dimensional bytes,
// a Vector for the rest. Other sources replace a by-value VARIANT whole. The array must be
// unlocked before that, because a locked array cannot be destroyed.
int UpdateArrayVARIANT(VARIANT* target, Variable& source, Processor* processor) {
  if (!target) return 0;
  const bool byRef = (target->vt & VT_BYREF) != 0;
  SAFEARRAY* array = byRef ? (target->pparray ? *target->pparray : nullptr) : target->parray;
  const VARTYPE elementType = target->vt & ~(VT_ARRAY | VT_BYREF);
  // A by-reference array keeps its type: a source of another kind leaves it.
  auto replaceWhole = [&]() {
    if (byRef) return 0;
    Replace(target, source, processor);
    return 1;
  };
  if (!array) return replaceWhole();
  if (FAILED(SafeArrayLock(array))) return 0;
  const int dims = static_cast<int>(SafeArrayGetDim(array));
  LONG lower = 0;
  const int32_t count = Count(array, 1, &lower);
  auto resize = [&](int32_t length) {
    if (count == length) return;
    // SafeArrayRedim refuses a locked array, so the lock is dropped around it and taken again for
    // the code that follows. The lower bound is kept. Redim can change only one dimension, which
    // is why just one-dimensional arrays are resized.
    SafeArrayUnlock(array);
    SAFEARRAYBOUND bound = {static_cast<ULONG>(length), lower};
    SafeArrayRedim(array, &bound);
    SafeArrayLock(array);
  };
  if (dims == 1 && elementType == VT_UI1) {
    if (source.GetType() != ZV_STRING) {
      SafeArrayUnlock(array);
      return replaceWhole();
    }
    const int32_t length = source.GetLen();
    resize(length);
    // The size is read again because the resize may have failed. If a 4-byte array could not grow
    // for a String of 10 bytes, only 4 are copied.
    const int32_t room = Count(array, 1, nullptr);
    const int32_t copied = length < room ? length : room;
    if (copied > 0 && SafeArrayGetElemsize(array) == 1 && array->pvData && source.GetData())
      memcpy(array->pvData, source.GetData(), static_cast<size_t>(copied));
    SafeArrayUnlock(array);
    return 1;
  }
  if (source.GetType() != ZV_VECTOR) {
    SafeArrayUnlock(array);
    return replaceWhole();
  }
  if (dims == 1) resize(source.GetDim());
  std::vector<LONG> indices(static_cast<size_t>(dims > 0 ? dims : 1), 0);
  if (dims > 0) FillSafeArray(array, indices.data(), 0, dims, source, elementType, processor);
  SafeArrayUnlock(array);
  return 1;
}

int FillSafeArray(SAFEARRAY* array, LONG* indices, int dim, int dimCount, Variable& vector, VARTYPE elementType,
                  Processor* processor) {
  // A type mismatch writes nothing and still counts as success.
  if (!ElementsFit(array, elementType)) return 1;
  LONG lower = 0;
  const int32_t count = Count(array, static_cast<UINT>(dim + 1), &lower);
  for (int32_t p = 0; p < count; ++p) {
    indices[dim] = lower + p;
    if (dim + 1 < dimCount) {
      // A failure below ends the whole walk, so elements after the first one that is no number
      // keep their old contents.
      if (!FillSafeArray(array, indices, dim + 1, dimCount, vector, elementType, processor)) return 0;
      continue;
    }
    std::vector<LONG> positions = PositionsOf(array, indices, dimCount);
    Variable* element = GetVarVectElem(&vector, positions.data(), 0, dimCount);
    if (!element) continue;
    switch (elementType) {
      case VT_BSTR: {
        const char* data = element->GetData();
        // Text is taken up to its first zero byte, and an element without text stores an empty
        // string instead of a null one.
        BSTR text = AnsiToBstr(data ? data : "", data ? static_cast<int32_t>(strlen(data)) : 0);
        // For BSTR arrays SafeArrayPutElement takes the string pointer itself, not its address,
        // and stores a copy, so the local string is freed here.
        SafeArrayPutElement(array, indices, text);
        SysFreeString(text);
        break;
      }
      case VT_VARIANT: {
        VARIANT copy;
        VariantInit(&copy);
        // The existing element is fetched, updated and put back, so that its present type, such as
        // a by-reference number or an inner array, guides the conversion in UpdateVARIANT.
        if (SUCCEEDED(SafeArrayGetElement(array, indices, &copy))) {
          UpdateVARIANT(&copy, *element, processor);
          SafeArrayPutElement(array, indices, &copy);
          VariantClear(&copy);
        }
        break;
      }
      default:
        if (!StoreNumber(array, indices, *element, elementType)) return 0;
    }
  }
  return 1;
}

// Text is not parsed: a String, like any other type not listed, gives 0.0 with the error set to 1.
// error may be null and is otherwise reset first, so callers need not clear it.
double Variable2Double(Variable& value, int* error) {
  if (error) *error = 0;
  switch (value.GetType()) {
    case ZV_BOOLEAN: return value.GetLong() ? 1.0 : 0.0;
    // Characters count as signed, so the byte 200 reads as -56. Storing that into a VT_UI1 target
    // casts it back to 200.
    case ZV_CHAR: return static_cast<double>(static_cast<signed char>(value.GetChar()));
    case ZV_INT: return static_cast<double>(value.GetLong());
    case ZV_FLOAT: return static_cast<double>(value.GetFloat());
    case ZV_DOUBLE:
    case ZV_NUMBER: return value.GetDoubleNumb();
  }
  if (error) *error = 1;
  return 0.0;
}

DWORD ColorRef2OleColor(Variable& colorRef) {
  return static_cast<DWORD>(colorRef("ColorRef", "clrf").GetLongNumb()) | kPaletteRelative;
}
