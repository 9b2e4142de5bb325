// The value codec of the local-server transport (ComMessage.h).
#include "com/remote/ComMessage.h"

#include <cstring>

namespace zk::comremote {
namespace {

// Stands in the place of a byte count for a null string, so null stays apart from the empty
// string, whose count is 0. No real string can need it, since frames stop at 16 MiB.
constexpr uint32_t kNullBstr = 0xFFFFFFFFu;

// Bytes of one element in memory; 0 for a type the transport does not carry.
size_t MemorySize(VARTYPE vt) {
  // The writer and the reader both step through array data by this size and copy scalars with it,
  // so one wrong entry would shift every element after the first.
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

// The fewest bytes one element takes on the wire; bounds an array's count
// by what is left of the frame before the array is made.
size_t MinWireSize(VARTYPE vt) {
  // These must never exceed what the writer emits, or valid arrays would be refused. A string has
  // at least its 4-byte count and a VARIANT its 2-byte type. For objects 1 is a loose bound, as
  // even a null reference takes 21 bytes.
  switch (vt) {
    case VT_BSTR: return 4;
    case VT_DISPATCH: case VT_UNKNOWN: return 1;
    case VT_VARIANT: return 2;
    default: return MemorySize(vt);
  }
}

bool IsScalar(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: case VT_VARIANT: return false;
    default: return MemorySize(vt) != 0;
  }
}

const IID& IidOfObjectType(VARTYPE vt) { return vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown; }

}  // namespace

// VT_VARIANT passes only as an array's element type. VT_BYREF has to be stripped first, because a
// type that still has that flag matches no size and is refused.
bool IsCarriedType(VARTYPE vt) {
  if (vt & VT_ARRAY) return (vt & ~VT_ARRAY) != VT_EMPTY && MemorySize(VARTYPE(vt & ~VT_ARRAY)) != 0;
  if (vt == VT_EMPTY || vt == VT_NULL) return true;
  return vt != VT_VARIANT && MemorySize(vt) != 0;
}

// ---- writer ----------------------------------------------------------------

void MessageWriter::U16(uint16_t v) {
  // The low byte goes first whatever the host's byte order: 0x1234 is written as 34 12. The wider
  // integers are built on this.
  U8(uint8_t(v));
  U8(uint8_t(v >> 8));
}

void MessageWriter::U32(uint32_t v) {
  U16(uint16_t(v));
  U16(uint16_t(v >> 16));
}

void MessageWriter::U64(uint64_t v) {
  U32(uint32_t(v));
  U32(uint32_t(v >> 32));
}

void MessageWriter::Guid(REFGUID g) {
  U32(g.Data1);
  U16(g.Data2);
  U16(g.Data3);
  bytes_.append(reinterpret_cast<const char*>(g.Data4), 8);
}

void MessageWriter::Bstr(BSTR text) {
  if (!text) {
    U32(kNullBstr);
    return;
  }
  // The length is taken in bytes, so embedded zeros and an odd byte count survive the crossing.
  const UINT n = SysStringByteLen(text);
  U32(n);
  bytes_.append(reinterpret_cast<const char*>(text), n);
}

void MessageWriter::Text(const OLECHAR* text) {
  if (!text) {
    U32(kNullBstr);
    return;
  }
  // The string is measured up to its terminator, which does not cross. The result has the form
  // Bstr writes, so the reader needs only one string decoder.
  size_t n = 0;
  while (text[n]) ++n;
  U32(uint32_t(n * sizeof(OLECHAR)));
  bytes_.append(reinterpret_cast<const char*>(text), n * sizeof(OLECHAR));
}

HRESULT MessageWriter::Variant(const VARIANT& value, bool byRef) { return VariantAt(value, byRef, 0); }

HRESULT MessageWriter::Array(VARTYPE elementType, SAFEARRAY* array) { return ArrayAt(elementType, array, 0); }

// A null object keeps the defaults of ObjectRef, yet all 21 bytes are written, because the reader
// takes the fixed fields before it looks at the owner. A failed Export returns before any byte of
// the reference is appended.
HRESULT MessageWriter::Object(IUnknown* object, REFIID iid) {
  ObjectRef ref;
  if (object) {
    if (!marshal_) return E_NOINTERFACE;
    const HRESULT hr = marshal_->Export(object, iid, &ref);
    if (FAILED(hr)) return hr;
  }
  U8(uint8_t(ref.owner));
  U32(ref.objectId);
  Guid(ref.iid);
  return S_OK;
}

HRESULT MessageWriter::Excepinfo(const EXCEPINFO& info) {
  U16(info.wCode);
  Bstr(info.bstrSource);
  Bstr(info.bstrDescription);
  Bstr(info.bstrHelpFile);
  U32(info.dwHelpContext);
  U32(uint32_t(info.scode));
  return S_OK;
}

HRESULT MessageWriter::VariantAt(const VARIANT& value, bool byRef, int depth) {
  // Levels 0 to 8 pass and the next is refused. This also ends the walk of a VARIANT that refers
  // to itself.
  if (depth > kMaxValueDepth) return RPC_E_INVALID_DATA;
  const VARTYPE vt = value.vt;
  if (vt & VT_BYREF) {
    const VARTYPE target = VARTYPE(vt & ~VT_BYREF);
    if (!value.byref) return E_POINTER;
    if (target == VT_VARIANT) {
      // Without byRef the outer type is dropped and a chain collapses to its innermost value. A
      // reference to a VARIANT holding the VT_I4 value 7 goes as 0C 40 03 00 07 00 00 00 with
      // byRef, and as 03 00 07 00 00 00 without.
      if (byRef) U16(vt);
      return VariantAt(*value.pvarVal, byRef, depth + 1);
    }
    if (!IsCarriedType(target) || target == VT_EMPTY || target == VT_NULL) return DISP_E_BADVARTYPE;
    U16(byRef ? vt : target);
    if (target & VT_ARRAY) return ArrayAt(VARTYPE(target & ~VT_ARRAY), *value.pparray, depth);
    return Element(target, value.byref, depth);
  }
  if (!IsCarriedType(vt)) return DISP_E_BADVARTYPE;
  U16(vt);
  if (vt == VT_EMPTY || vt == VT_NULL) return S_OK;
  if (vt & VT_ARRAY) return ArrayAt(VARTYPE(vt & ~VT_ARRAY), value.parray, depth);
  // The members of the union share one address, so this pointer serves every type that Element
  // handles.
  return Element(vt, &value.llVal, depth);
}

HRESULT MessageWriter::ArrayAt(VARTYPE elementType, SAFEARRAY* array, int depth) {
  if (!array) {
    // One presence byte keeps a null array apart from an array with no elements.
    U8(0);
    return S_OK;
  }
  const size_t size = MemorySize(elementType);
  // The loop below steps by `size`, so an array whose own element size differs would be read at
  // wrong offsets.
  if (!size || array->cbElements != size || array->cDims == 0 || array->cDims > kMaxArrayDims)
    return DISP_E_BADVARTYPE;
  U8(1);
  U16(array->cDims);
  uint64_t count = 1;
  // The descriptor keeps the rightmost dimension first. An array of 2 rows and 3 columns has 3 in
  // rgsabound[0] and 2 in rgsabound[1], and goes out as 2, then 3.
  for (USHORT d = 0; d < array->cDims; ++d) {
    // Left to right, as index lists and SafeArrayCreate name them.
    const SAFEARRAYBOUND& bound = array->rgsabound[array->cDims - 1 - d];
    U32(bound.cElements);
    U32(uint32_t(bound.lLbound));
    count *= bound.cElements;
  }
  // This limits the size in memory, before any element is written: 2,097,152 doubles fill the 16
  // MiB exactly, and one more is refused.
  if (count * size > kMaxFrameBytes) return E_OUTOFMEMORY;
  const uint8_t* data = static_cast<const uint8_t*>(array->pvData);
  // Elements cross in memory order, which the reader repeats, so neither side computes indices.
  for (uint64_t i = 0; i < count; ++i) {
    const HRESULT hr = Element(elementType, data + i * size, depth);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT MessageWriter::Element(VARTYPE elementType, const void* at, int depth) {
  switch (elementType) {
    case VT_BSTR:
      Bstr(*static_cast<const BSTR*>(at));
      return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return Object(*static_cast<IUnknown* const*>(at), IidOfObjectType(elementType));
    case VT_VARIANT:
      // A by-reference element is sent as the plain value it points at, since the reader refuses
      // references inside arrays. The added depth bounds arrays nested within arrays.
      return VariantAt(*static_cast<const VARIANT*>(at), false, depth + 1);
    default: {
      const size_t size = MemorySize(elementType);
      if (!size) return DISP_E_BADVARTYPE;
      uint64_t raw = 0;
      std::memcpy(&raw, at, size);
      for (size_t i = 0; i < size; ++i) U8(uint8_t(raw >> (8 * i)));
      return S_OK;
    }
  }
}

// ---- cells -------------------------------------------------------------------

ByRefCells::~ByRefCells() {
  // Decoded arguments point into these cells and must not be used afterwards. A cell that refers
  // to another cell is itself by reference, so VariantClear frees nothing through it and each
  // value is released once.
  for (auto& cell : cells_) VariantClear(cell.get());
}

VARIANT* ByRefCells::Add() {
  // Each cell has its own allocation, so pointers to earlier cells stay valid when the vector
  // grows.
  cells_.push_back(std::make_unique<VARIANT>());
  VariantInit(cells_.back().get());
  return cells_.back().get();
}

// ---- reader ----------------------------------------------------------------

bool MessageReader::Take(void* out, size_t n) {
  // Comparing with what is left avoids a sum that could overflow. On failure neither the position
  // nor the output changes.
  if (n > Left()) return false;
  std::memcpy(out, data_ + pos_, n);
  pos_ += n;
  return true;
}

bool MessageReader::U8(uint8_t* v) { return Take(v, 1); }

bool MessageReader::U16(uint16_t* v) {
  uint8_t b[2];
  if (!Take(b, 2)) return false;
  *v = uint16_t(b[0] | b[1] << 8);
  return true;
}

bool MessageReader::U32(uint32_t* v) {
  uint8_t b[4];
  if (!Take(b, 4)) return false;
  *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

bool MessageReader::U64(uint64_t* v) {
  uint32_t lo, hi;
  if (!U32(&lo) || !U32(&hi)) return false;
  *v = uint64_t(hi) << 32 | lo;
  return true;
}

bool MessageReader::Guid(GUID* g) {
  return U32(reinterpret_cast<uint32_t*>(&g->Data1)) && U16(&g->Data2) && U16(&g->Data3) && Take(g->Data4, 8);
}

bool MessageReader::Bstr(BSTR* text) {
  *text = nullptr;
  uint32_t n;
  if (!U32(&n)) return false;
  // The null mark has to be tested before the length check, which would otherwise refuse it as an
  // oversized string.
  if (n == kNullBstr) return true;
  if (n > Left()) return false;
  *text = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(data_ + pos_), n);
  if (!*text) return false;
  pos_ += n;
  return true;
}

HRESULT MessageReader::Variant(VARIANT* value, ByRefCells* cells) {
  VariantInit(value);
  return VariantAt(value, cells, 0);
}

HRESULT MessageReader::Object(REFIID expected, void** out) {
  *out = nullptr;
  ObjectRef ref;
  uint8_t owner;
  if (!U8(&owner) || !U32(&ref.objectId) || !Guid(&ref.iid)) return RPC_E_INVALID_DATA;
  if (owner == uint8_t(RefOwner::None)) return S_OK;
  // The owner is range-checked before the cast to the enum. The interface must match too, since
  // the caller will use the pointer as `expected`.
  if (owner > uint8_t(RefOwner::Receiver) || !marshal_ || ref.iid != expected) return RPC_E_INVALID_DATA;
  ref.owner = RefOwner(owner);
  return marshal_->Import(ref, out);
}

HRESULT MessageReader::Excepinfo(EXCEPINFO* info) {
  // Zeroing first lets the failure path free all three strings even if reading stopped before some
  // of them, as SysFreeString accepts null.
  std::memset(info, 0, sizeof *info);
  uint32_t scode;
  if (U16(&info->wCode) && Bstr(&info->bstrSource) && Bstr(&info->bstrDescription) && Bstr(&info->bstrHelpFile) &&
      U32(reinterpret_cast<uint32_t*>(&info->dwHelpContext)) && U32(&scode)) {
    info->scode = SCODE(scode);
    return S_OK;
  }
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  std::memset(info, 0, sizeof *info);
  return RPC_E_INVALID_DATA;
}

HRESULT MessageReader::VariantAt(VARIANT* value, ByRefCells* cells, int depth) {
  if (depth > kMaxValueDepth) return RPC_E_INVALID_DATA;
  uint16_t vt;
  if (!U16(&vt)) return RPC_E_INVALID_DATA;
  if (vt & VT_BYREF) {
    const VARTYPE target = VARTYPE(vt & ~VT_BYREF);
    // Only a caller that supplies cells can take a reference, because the target needs an owner
    // that outlives the decoding.
    if (!cells) return RPC_E_INVALID_DATA;
    if (target == VT_VARIANT) {
      VARIANT* cell = cells->Add();
      const HRESULT hr = VariantAt(cell, cells, depth + 1);
      if (FAILED(hr)) return hr;
      // The type is set only after the inner value has been read, so a failure leaves `value`
      // empty, while the cell stays owned by `cells`.
      value->vt = vt;
      value->pvarVal = cell;
      return S_OK;
    }
    if (!IsCarriedType(target) || target == VT_EMPTY || target == VT_NULL) return RPC_E_INVALID_DATA;
    VARIANT* cell = cells->Add();
    const HRESULT hr = ValueOf(target, cell, depth);
    if (FAILED(hr)) return hr;
    value->vt = vt;
    // The argument points at the cell's payload, so a callee's write lands in the cell. For an
    // array this is the address of `parray`, which is what `pparray` expects.
    value->byref = &cell->llVal;
    return S_OK;
  }
  if (!IsCarriedType(vt)) return RPC_E_INVALID_DATA;
  return ValueOf(vt, value, depth);
}

HRESULT MessageReader::ValueOf(VARTYPE vt, VARIANT* value, int depth) {
  HRESULT hr = S_OK;
  if (vt & VT_ARRAY)
    hr = ArrayAt(VARTYPE(vt & ~VT_ARRAY), &value->parray, depth);
  else if (vt != VT_EMPTY && vt != VT_NULL)
    hr = Element(vt, &value->llVal, depth);
  if (FAILED(hr)) {
    // Resetting without clearing is enough: ArrayAt destroys its own partial array and Bstr leaves
    // null behind.
    VariantInit(value);
    return hr;
  }
  value->vt = vt;
  return S_OK;
}

HRESULT MessageReader::ArrayAt(VARTYPE elementType, SAFEARRAY** out, int depth) {
  *out = nullptr;
  uint8_t present;
  if (!U8(&present) || present > 1) return RPC_E_INVALID_DATA;
  if (!present) return S_OK;
  uint16_t dims;
  if (!U16(&dims) || dims == 0 || dims > kMaxArrayDims) return RPC_E_INVALID_DATA;
  SAFEARRAYBOUND bounds[kMaxArrayDims];
  uint64_t count = 1;
  // The test runs after each dimension, not once at the end, so the product stays small enough not
  // to wrap. With 100 bytes left after the first bound, 10 doubles need 80 and pass; a second
  // bound of 20 makes it 1600 and the array is refused.
  for (uint16_t d = 0; d < dims; ++d) {
    uint32_t lbound;
    if (!U32(&bounds[d].cElements) || !U32(&lbound)) return RPC_E_INVALID_DATA;
    bounds[d].lLbound = LONG(lbound);
    count *= bounds[d].cElements;
    // Every element takes bytes of the frame: more than are left is a lie.
    if (count * MinWireSize(elementType) > Left()) return RPC_E_INVALID_DATA;
  }
  SAFEARRAY* array = SafeArrayCreate(elementType, dims, bounds);
  if (!array) return RPC_E_INVALID_DATA;
  const size_t size = MemorySize(elementType);
  uint8_t* data = static_cast<uint8_t*>(array->pvData);
  for (uint64_t i = 0; i < count; ++i) {
    const HRESULT hr = Element(elementType, data + i * size, depth);
    if (FAILED(hr)) {
      // SafeArrayCreate zeroes the elements, so destroying a half-filled array releases those
      // already read and skips the rest.
      SafeArrayDestroy(array);
      return hr;
    }
  }
  *out = array;
  return S_OK;
}

HRESULT MessageReader::Element(VARTYPE elementType, void* at, int depth) {
  switch (elementType) {
    case VT_BSTR:
      return Bstr(static_cast<BSTR*>(at)) ? S_OK : RPC_E_INVALID_DATA;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return Object(IidOfObjectType(elementType), static_cast<void**>(at));
    case VT_VARIANT: {
      VARIANT* v = static_cast<VARIANT*>(at);
      VariantInit(v);
      return VariantAt(v, nullptr, depth + 1);
    }
    default: {
      // This keeps the copy to between 1 and 8 bytes, which fits both an array slot and the
      // payload of a VARIANT.
      if (!IsScalar(elementType)) return RPC_E_INVALID_DATA;
      return Take(at, MemorySize(elementType)) ? S_OK : RPC_E_INVALID_DATA;
    }
  }
}

// ---- frames ------------------------------------------------------------------

std::string EncodeFrame(const FrameHead& head, const std::string& body) {
  MessageWriter w;
  // The count leaves out its own 4 bytes: a body of 10 bytes gives 31 + 10 = 41, and the frame is
  // 45 bytes long.
  w.U32(uint32_t(kFrameHeadBytes + body.size()));
  w.U8(uint8_t(head.type));
  w.U32(head.callId);
  w.U32(head.causeId);
  w.U32(head.objectId);
  w.Guid(head.iid);
  w.U16(head.method);
  std::string frame = w.Take();
  frame += body;
  return frame;
}

// The body is not copied, so `bytes` must outlive any use of *body.
bool DecodeHead(const void* bytes, size_t size, FrameHead* head, const uint8_t** body, size_t* bodySize) {
  if (size < kFrameHeadBytes || size > kMaxFrameBytes) return false;
  MessageReader r(bytes, size);
  uint8_t type;
  if (!r.U8(&type) || type < uint8_t(FrameType::Call) || type > uint8_t(FrameType::Refused)) return false;
  head->type = FrameType(type);
  if (!r.U32(&head->callId) || !r.U32(&head->causeId) || !r.U32(&head->objectId) || !r.Guid(&head->iid) || !r.U16(&head->method)) return false;
  *body = static_cast<const uint8_t*>(bytes) + kFrameHeadBytes;
  *bodySize = size - kFrameHeadBytes;
  return true;
}

// ---- write-back ------------------------------------------------------------

HRESULT StoreByRef(VARIANT* target, VARIANT* value) {
  // Each pass follows one reference to a VARIANT, and the limit ends a chain that loops back on
  // itself.
  for (int depth = 0; depth <= kMaxValueDepth; ++depth) {
    if (!(target->vt & VT_BYREF)) {
      VariantClear(target);
      *target = *value;
      // The contents were moved bit by bit, so the source is emptied without being cleared;
      // otherwise both would own the same string, array or object.
      VariantInit(value);
      return S_OK;
    }
    const VARTYPE type = VARTYPE(target->vt & ~VT_BYREF);
    if (!target->byref) break;
    if (type == VT_VARIANT) {
      target = target->pvarVal;
      continue;
    }
    // A mismatch must stop here, since the target's storage may be narrower than the value or hold
    // a pointer of another kind.
    if (value->vt != type) break;
    if (type & VT_ARRAY) {
      SafeArrayDestroy(*target->pparray);
      *target->pparray = value->parray;
    } else {
      switch (type) {
        case VT_BSTR:
          SysFreeString(*target->pbstrVal);
          break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
          if (*target->ppunkVal) (*target->ppunkVal)->Release();
          break;
        default:
          break;
      }
      // Only the target type's width is written: a VT_I2 target gets 2 bytes, because the caller's
      // variable may be no larger than that.
      std::memcpy(target->byref, &value->llVal, MemorySize(type));
    }
    VariantInit(value);
    return S_OK;
  }
  VariantClear(value);
  return RPC_E_INVALID_DATA;
}

}  // namespace zk::comremote
