// Releasing and copying data media.
#include "com/activation/StgMedium.h"

#include <windows.h>

#include "platform/winglobal.h"
#include "platform/winmeta.h"
#include "platform/winregion.h"

#include <cstring>

namespace zk::com {
namespace {

// The new block is movable, so its handle must be locked before use. Its size is what GlobalSize
// reports for the source block.
HGLOBAL CopyGlobal(HGLOBAL from) {
  SIZE_T size = GlobalSize(from);
  HGLOBAL to = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!to) return 0;
  void* source = GlobalLock(from);
  void* target = GlobalLock(to);
  if (size && source && target) std::memcpy(target, source, size);
  GlobalUnlock(to);
  GlobalUnlock(from);
  return to;
}

// A METAFILEPICT block with a copy of its metafile.
HGLOBAL CopyMetafilePict(HGLOBAL from) {
  // The code below reads and writes hMF through a METAFILEPICT pointer, so a shorter block must be
  // refused before it is copied.
  if (GlobalSize(from) < sizeof(METAFILEPICT)) return 0;
  HGLOBAL to = CopyGlobal(from);
  if (!to) return 0;
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(to));
  // The byte copy still carries the source's metafile handle. It gets a metafile of its own here,
  // because ReleaseStgMedium deletes hMF and two media sharing one would delete it twice.
  pict->hMF = pict->hMF ? CopyMetaFileA(pict->hMF, nullptr) : 0;
  bool ok = pict->hMF != 0;
  GlobalUnlock(to);
  if (!ok) {
    // Only the block needs freeing: hMF is 0 on this path.
    GlobalFree(to);
    return 0;
  }
  return to;
}

}  // namespace

HRESULT CopyMedium(const STGMEDIUM& from, STGMEDIUM* to) {
  // Zeroing leaves pUnkForRelease null, so the copy owns its data directly. It also keeps tymed at
  // TYMED_NULL until the copy has succeeded, so releasing a failed copy does nothing.
  std::memset(to, 0, sizeof *to);
  switch (from.tymed) {
    case TYMED_HGLOBAL:
      to->hGlobal = CopyGlobal(from.hGlobal);
      if (!to->hGlobal) return E_OUTOFMEMORY;
      break;
    case TYMED_MFPICT:
      to->hMetaFilePict = CopyMetafilePict(from.hMetaFilePict);
      if (!to->hMetaFilePict) return E_OUTOFMEMORY;
      break;
    case TYMED_ENHMF:
      to->hEnhMetaFile = CopyEnhMetaFileA(from.hEnhMetaFile, nullptr);
      if (!to->hEnhMetaFile) return E_OUTOFMEMORY;
      break;
    case TYMED_ISTREAM:
      if (!from.pstm) return DV_E_TYMED;
      // The copy shares the stream object itself, including its seek position, and owns one
      // reference to it.
      to->pstm = from.pstm;
      to->pstm->AddRef();
      break;
    case TYMED_ISTORAGE:
      if (!from.pstg) return DV_E_TYMED;
      to->pstg = from.pstg;
      to->pstg->AddRef();
      break;
    default:
      return DV_E_TYMED;
  }
  to->tymed = from.tymed;
  return S_OK;
}

}  // namespace zk::com

void ReleaseStgMedium(LPSTGMEDIUM pmedium) {
  if (!pmedium) return;
  // When a release object is present, it alone is released and the handles in the medium are left
  // untouched.
  if (pmedium->pUnkForRelease) {
    pmedium->pUnkForRelease->Release();
  } else {
    switch (pmedium->tymed) {
      case TYMED_HGLOBAL:
        if (pmedium->hGlobal) GlobalFree(pmedium->hGlobal);
        break;
      case TYMED_MFPICT:
        if (pmedium->hMetaFilePict) {
          // The metafile handle is stored inside the block, so it must be read and deleted before
          // the block is freed.
          if (auto* pict = static_cast<METAFILEPICT*>(GlobalLock(pmedium->hMetaFilePict))) {
            if (pict->hMF) DeleteMetaFile(pict->hMF);
            GlobalUnlock(pmedium->hMetaFilePict);
          }
          GlobalFree(pmedium->hMetaFilePict);
        }
        break;
      case TYMED_ENHMF:
        if (pmedium->hEnhMetaFile) DeleteEnhMetaFile(pmedium->hEnhMetaFile);
        break;
      case TYMED_GDI:
        if (pmedium->hBitmap) DeleteObject(pmedium->hBitmap);
        break;
      case TYMED_FILE:
        // Only the name string is freed; the file on disk stays.
        CoTaskMemFree(pmedium->lpszFileName);
        break;
      case TYMED_ISTREAM:
        if (pmedium->pstm) pmedium->pstm->Release();
        break;
      case TYMED_ISTORAGE:
        if (pmedium->pstg) pmedium->pstg->Release();
        break;
      default:
        break;
    }
  }
  // With tymed and the pointers cleared, a second call on the same medium does nothing.
  std::memset(pmedium, 0, sizeof *pmedium);
}
