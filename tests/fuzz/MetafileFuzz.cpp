// libFuzzer entry point for the metafile readers: every input is handed to
// SetEnhMetaFileBits, SetMetaFileBitsEx and SetWinMetaFileBits; what they
// accept is played onto a small bitmap, enumerated, and turned into the
// other form and played again. Damaged records must stop the players,
// never make them read outside the input or loop.
#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace {

int PlayEach(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM) {
  PlayEnhMetaFileRecord(hdc, table, record, UINT(handles));
  return 1;
}

void PlayBoth(HDC dc, HENHMETAFILE emf) {
  if (!emf) return;
  RECT r{0, 0, 32, 32};
  PlayEnhMetaFile(dc, emf, &r);
  RECT small{4, 4, 12, 20};
  EnumEnhMetaFile(dc, emf, PlayEach, nullptr, &small);
  UINT size = GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, 0);
  if (size > 0 && size < (1u << 22)) {
    std::vector<BYTE> wmf(size);
    if (GetWinMetaFileBits(emf, size, wmf.data(), MM_ANISOTROPIC, 0) == size) {
      HMETAFILE mf = SetMetaFileBitsEx(size, wmf.data());
      if (mf) {
        PlayMetaFile(dc, mf);
        DeleteMetaFile(mf);
      }
    }
  }
  DeleteEnhMetaFile(emf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // A copy of exactly the input's length, so that any read past it is seen.
  std::vector<uint8_t> bytes(data, data + size);
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(32, 32, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  PlayBoth(dc, SetEnhMetaFileBits(UINT(size), bytes.data()));
  HMETAFILE mf = SetMetaFileBitsEx(UINT(size), bytes.data());
  if (mf) {
    PlayMetaFile(dc, mf);
    DeleteMetaFile(mf);
    METAFILEPICT pict{MM_ANISOTROPIC, 800, 600, 0};
    PlayBoth(dc, SetWinMetaFileBits(UINT(size), bytes.data(), 0, &pict));
  }
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  return 0;
}
