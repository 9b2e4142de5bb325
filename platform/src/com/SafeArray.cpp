// SAFEARRAY arrays.
//
// The descriptor is preceded by 16 bytes of which the last 4 hold the
// element VARTYPE (FADF_HAVEVARTYPE), so that SafeArrayGetVartype works
// for every array this layer makes. The elements are one calloc'ed block,
// the first index of an index list varying fastest; the descriptor keeps the
// bounds in the reverse order (rgsabound[0] is the last index), which is
// what lets SafeArrayRedim change the last dimension by resizing the block.
#include <windows.h>

#include "platform/wincomobj.h"
#include "platform/wincomtypes.h"
#include "platform/winreg.h"

#include <cstdlib>
#include <cstring>

namespace zk {
namespace {

// Creates, indexes, resizes, copies and destroys SAFEARRAYs. The feature flags chosen from the
// element type at creation steer all later work on elements: CopyCell and ReleaseCells look at
// them to decide whether a cell owns a string, a VARIANT or an interface reference. CellCount
// bounds the size before memory is allocated or resized. Unused cells are kept zeroed, which is a
// valid empty value for each owning type, and a nonzero lock count stops destroying and resizing.
const size_t kPrefix = 16;

// Returns 0 for a type that cannot be an element, which makes SafeArrayCreate fail. The 4 bytes
// for strings and interfaces are the size of a 32-bit pointer.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: case VT_HRESULT:
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH:
      return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_VARIANT: case VT_DECIMAL: return 16;
    default: return 0;
  }
}

// Plain values get no ownership flag, so their cells are copied as bytes and need no release.
USHORT FeaturesOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEVARTYPE;
    case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEVARTYPE;
    case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
    default: return FADF_HAVEVARTYPE;
  }
}

// Meaningful only where FADF_HAVEVARTYPE is set or the descriptor came from NewDescriptor;
// otherwise the bytes before the descriptor are not this array's.
VARTYPE* VartypeSlot(SAFEARRAY* psa) {
  return reinterpret_cast<VARTYPE*>(reinterpret_cast<BYTE*>(psa) - sizeof(DWORD));
}

// The count of all elements; false when it does not fit 31 bits of bytes.
bool CellCount(const SAFEARRAY* psa, ULONG* cells) {
  unsigned long long n = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    n *= psa->rgsabound[d].cElements;
    // Checked after each dimension, so the 64-bit product cannot overflow on the next one.
    // Dimensions of 3 and 4 with 8-byte elements give 12 cells and pass with 96 bytes.
    if (n * psa->cbElements > 0x7FFFFFFFull) return false;
  }
  *cells = ULONG(n);
  return true;
}

// Releases what the elements from `first` on own (BSTRs, VARIANTs,
// interface references) and zeroes them.
void ReleaseCells(SAFEARRAY* psa, ULONG first, ULONG count) {
  BYTE* data = static_cast<BYTE*>(psa->pvData);
  if (!data) return;
  for (ULONG i = first; i < first + count; ++i) {
    void* cell = data + size_t(i) * psa->cbElements;
    if (psa->fFeatures & FADF_BSTR) {
      SysFreeString(*static_cast<BSTR*>(cell));
    } else if (psa->fFeatures & FADF_VARIANT) {
      VariantClear(static_cast<VARIANT*>(cell));
    } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
      if (IUnknown* p = *static_cast<IUnknown**>(cell)) p->Release();
    }
  }
  // Zeroed cells can be released again without harm, which SafeArrayRedim relies on if its realloc
  // fails after a release.
  std::memset(data + size_t(first) * psa->cbElements, 0, size_t(count) * psa->cbElements);
}

// Copies one element into an empty cell, taking its own copy of what it owns.
HRESULT CopyCell(const SAFEARRAY* psa, const void* from, void* to) {
  if (psa->fFeatures & FADF_BSTR) {
    BSTR s = *static_cast<const BSTR*>(from);
    // Copied by byte length, not up to the first 0, so embedded zeros and odd byte counts survive.
    // A null string stays null.
    BSTR copy = s ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), SysStringByteLen(s)) : nullptr;
    if (s && !copy) return E_OUTOFMEMORY;
    *static_cast<BSTR*>(to) = copy;
  } else if (psa->fFeatures & FADF_VARIANT) {
    // VariantCopy clears its target first, so the target must be a valid VARIANT before the call.
    VariantInit(static_cast<VARIANT*>(to));
    return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    IUnknown* p = *static_cast<IUnknown* const*>(from);
    if (p) p->AddRef();
    *static_cast<IUnknown**>(to) = p;
  } else {
    std::memcpy(to, from, psa->cbElements);
  }
  return S_OK;
}

SAFEARRAY* NewDescriptor(UINT cDims) {
  // SAFEARRAY already contains one bound, so only cDims - 1 more are added. cDims must be at least
  // 1, or the subtraction wraps.
  size_t size = kPrefix + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
  BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
  if (!block) return nullptr;
  // Zeroing also sets the lock count to 0 and the data pointer to null.
  std::memset(block, 0, size);
  SAFEARRAY* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
  psa->cDims = USHORT(cDims);
  return psa;
}

void FreeDescriptor(SAFEARRAY* psa) { CoTaskMemFree(reinterpret_cast<BYTE*>(psa) - kPrefix); }

}  // namespace
}  // namespace zk

extern "C" {

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  ULONG size = zk::ElementSize(vt);
  if (!size || cDims == 0 || cDims > 0xFFFF || !rgsabound) return nullptr;
  SAFEARRAY* psa = zk::NewDescriptor(cDims);
  if (!psa) return nullptr;
  psa->cbElements = size;
  psa->fFeatures = zk::FeaturesOf(vt);
  *zk::VartypeSlot(psa) = vt;
  // Bounds of 2 and then 5 elements are stored as rgsabound[0] = 5 and rgsabound[1] = 2.
  for (UINT d = 0; d < cDims; ++d) psa->rgsabound[cDims - 1 - d] = rgsabound[d];
  ULONG cells;
  if (!zk::CellCount(psa, &cells)) {
    zk::FreeDescriptor(psa);
    return nullptr;
  }
  // An array without elements still gets a block of one cell, so a null pointer here can only mean
  // that memory ran out.
  psa->pvData = std::calloc(cells ? cells : 1, size);
  if (!psa->pvData) {
    zk::FreeDescriptor(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound = {cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

// The elements are released before the block that holds them. The array must have been made by
// this code, since the data goes to free and the descriptor is freed from its prefix on.
HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  ULONG cells;
  if (zk::CellCount(psa, &cells)) zk::ReleaseCells(psa, 0, cells);
  std::free(psa->pvData);
  zk::FreeDescriptor(psa);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  // The stored type is exact; the ownership flags are a fallback for arrays without one, and plain
  // values then have no type to report.
  if (psa->fFeatures & FADF_HAVEVARTYPE)
    *pvt = *zk::VartypeSlot(psa);
  else if (psa->fFeatures & FADF_BSTR)
    *pvt = VT_BSTR;
  else if (psa->fFeatures & FADF_UNKNOWN)
    *pvt = VT_UNKNOWN;
  else if (psa->fFeatures & FADF_DISPATCH)
    *pvt = VT_DISPATCH;
  else if (psa->fFeatures & FADF_VARIANT)
    *pvt = VT_VARIANT;
  else
    return E_INVALIDARG;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *plUbound = LONG(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
  return S_OK;
}

// Finds a cell by adding up each index times the size of the dimensions before it. In a 2 by 5
// array with lower bounds of 0, indices {1, 3} give 1 * 1 + 3 * 2 = cell 7. The pointer is into
// the live block and takes no lock, so a resize can make it stale.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
  if (!psa || !rgIndices || !ppvData) return E_INVALIDARG;
  int64_t cell = 0, stride = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) {
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - i];
    // Subtracted in 64 bits, so a large index with a negative lower bound cannot wrap into range.
    int64_t at = int64_t(rgIndices[i]) - b.lLbound;
    if (at < 0 || at >= int64_t(b.cElements)) return DISP_E_BADINDEX;
    cell += at * stride;
    stride *= b.cElements;
  }
  *ppvData = static_cast<BYTE*>(psa->pvData) + cell * psa->cbElements;
  return S_OK;
}

// The caller gets its own copy and must release it. Whatever pv pointed to before is overwritten
// without being released.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!pv) return E_INVALIDARG;
  void* cell;
  HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &cell);
  if (FAILED(hr)) return hr;
  if (psa->fFeatures & FADF_VARIANT) {
    VariantInit(static_cast<VARIANT*>(pv));
  }
  return zk::CopyCell(psa, cell, pv);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  void* cell;
  HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &cell);
  if (FAILED(hr)) return hr;
  if (psa->fFeatures & FADF_VARIANT) {
    if (!pv) return E_INVALIDARG;
    // VariantCopy releases the old value of the cell itself, so no ReleaseCells is needed here.
    return VariantCopy(static_cast<VARIANT*>(cell), static_cast<VARIANT*>(pv));
  }
  if (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) {
    // These take the string or interface itself, not a pointer to it.
    BYTE fresh[sizeof(void*)];
    // CopyCell expects the address of a cell, and &pv serves as one holding the string or
    // interface. The copy is made before the old value is released, so putting a cell's own string
    // back into it works, and a failed copy leaves the cell as it was.
    hr = zk::CopyCell(psa, &pv, fresh);
    if (FAILED(hr)) return hr;
    BYTE* data = static_cast<BYTE*>(psa->pvData);
    zk::ReleaseCells(psa, ULONG((static_cast<BYTE*>(cell) - data) / psa->cbElements), 1);
    std::memcpy(cell, fresh, sizeof fresh);
    return S_OK;
  }
  if (!pv) return E_INVALIDARG;
  std::memcpy(cell, pv, psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
  if (!psa || !psaboundNew) return E_INVALIDARG;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  if (psa->fFeatures & FADF_FIXEDSIZE) return E_INVALIDARG;
  ULONG oldCells;
  if (!zk::CellCount(psa, &oldCells)) return E_UNEXPECTED;
  // Element 0 is the last dimension, the slowest to vary, so the remaining cells keep their
  // places. Going from 2 by 3 to 2 by 5 leaves cells 0 to 5 where they are and adds 6 to 9.
  SAFEARRAYBOUND& last = psa->rgsabound[0];
  const ULONG oldCount = last.cElements;
  last.cElements = psaboundNew->cElements;
  ULONG newCells;
  if (!zk::CellCount(psa, &newCells)) {
    // The old count is put back on failure, so the descriptor still matches the block.
    last.cElements = oldCount;
    return E_OUTOFMEMORY;
  }
  // Has to come before realloc, which would cut off the cells together with the references they
  // own.
  if (newCells < oldCells) zk::ReleaseCells(psa, newCells, oldCells - newCells);
  void* data = std::realloc(psa->pvData, size_t(newCells ? newCells : 1) * psa->cbElements);
  if (!data) {
    last.cElements = oldCount;
    return E_OUTOFMEMORY;
  }
  psa->pvData = data;
  // realloc leaves the added bytes undefined, and ReleaseCells would later take them for pointers.
  if (newCells > oldCells)
    std::memset(static_cast<BYTE*>(data) + size_t(oldCells) * psa->cbElements, 0,
                size_t(newCells - oldCells) * psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // The count stops at 0xFFFF rather than wrapping to 0, which would make a locked array look
  // unlocked.
  if (psa->cLocks >= 0xFFFF) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (!psa->cLocks) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

// On success the array stays locked until SafeArrayUnaccessData, which keeps the returned pointer
// valid because neither SafeArrayRedim nor SafeArrayDestroy will act meanwhile.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  // Copying a null array succeeds and gives a null array.
  if (!psa) return S_OK;
  ULONG cells;
  if (!zk::CellCount(psa, &cells)) return E_INVALIDARG;
  SAFEARRAY* copy = zk::NewDescriptor(psa->cDims);
  if (!copy) return E_OUTOFMEMORY;
  // The dropped flags describe how the source's own memory is held; the copy lives in fresh heap
  // blocks and can be resized even if the source is of fixed size.
  copy->fFeatures = USHORT((psa->fFeatures & ~(FADF_AUTO | FADF_STATIC | FADF_EMBEDDED | FADF_FIXEDSIZE)) |
                           FADF_HAVEVARTYPE);
  copy->cbElements = psa->cbElements;
  VARTYPE vt = VT_EMPTY;
  // If the source has no type to report, the call fails and the slot keeps VT_EMPTY.
  SafeArrayGetVartype(psa, &vt);
  *zk::VartypeSlot(copy) = vt;
  std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
  // The cells start zeroed, so if an element fails to copy, SafeArrayDestroy can release the
  // finished ones and pass over the rest.
  copy->pvData = std::calloc(cells ? cells : 1, psa->cbElements);
  if (!copy->pvData) {
    zk::FreeDescriptor(copy);
    return E_OUTOFMEMORY;
  }
  for (ULONG i = 0; i < cells; ++i) {
    HRESULT hr = zk::CopyCell(psa, static_cast<BYTE*>(psa->pvData) + size_t(i) * psa->cbElements,
                              static_cast<BYTE*>(copy->pvData) + size_t(i) * psa->cbElements);
    if (FAILED(hr)) {
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

}  // extern "C"
