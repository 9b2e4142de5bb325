// libFuzzer entry point for the DIB reader of the drawing layer: every input
// is a packed DIB (header, table, bits) in a global block of exactly its own
// size, handed to each call that reads DIB bytes. The first two bytes say
// where the bits start within the block. The answers do not matter; the
// reader must never crash, hang or read outside the block. The same bytes
// behind a .bmp file header (bits at the same place) go to LoadImage.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "platform/windir.h"
#include "platform/winfileio.h"
#include "platform/winicon.h"

namespace {

// A .bmp file of the input, loaded as a device bitmap, a DIB section and
// stretched.
void LoadAsFile(const uint8_t* data, size_t size, size_t bitsAt) {
  static const std::string path = [] {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "zelk-dibfuzz-" + std::to_string(GetCurrentProcessId()) + ".bmp";
  }();
  uint8_t header[14] = {'B', 'M'};
  const uint32_t fileSize = uint32_t(14 + size), offBits = uint32_t(14 + bitsAt);
  memcpy(header + 2, &fileSize, 4);
  memcpy(header + 10, &offBits, 4);
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(f, header, sizeof header, &put, nullptr);
  WriteFile(f, data, DWORD(size), &put, nullptr);
  CloseHandle(f);
  for (UINT flags : {0u, UINT(LR_CREATEDIBSECTION), UINT(LR_MONOCHROME)})
    for (int side : {0, 5})
      if (HANDLE bm = LoadImageA(0, path.c_str(), IMAGE_BITMAP, side, side, LR_LOADFROMFILE | flags))
        DeleteObject(bm);
  DeleteFileA(path.c_str());
}

struct Canvas {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, nullptr);
  HBITMAP mono = CreateBitmap(16, 16, 1, 1, nullptr);
  Canvas() { SelectObject(dc, bitmap); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Canvas canvas;
  if (size < 2 || size > 65536) return 0;
  size_t bitsAt = (data[0] | (data[1] << 8));
  data += 2;
  size -= 2;
  // Large pictures are valid but slow to fill under the sanitizers; the
  // reader's checks do not depend on the size.
  if (size >= 12) {
    uint32_t headerSize, w, h;
    memcpy(&headerSize, data, 4);
    if (headerSize == 12) {
      w = uint32_t(data[4] | (data[5] << 8));
      h = uint32_t(data[6] | (data[7] << 8));
    } else {
      memcpy(&w, data + 4, 4);
      memcpy(&h, data + 8, 4);
      if (int32_t(h) < 0) h = uint32_t(-int64_t(int32_t(h)));
    }
    if (uint64_t(w) * h > 65536) return 0;
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return 0;
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
  memcpy(p, data, size);
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(p);
  const uint8_t* bits = p + (size ? bitsAt % size : 0);
  for (UINT usage : {DIB_RGB_COLORS, DIB_PAL_COLORS}) {
    SetDIBits(canvas.dc, canvas.mono, 0, 16, bits, info, usage);
    SetDIBits(canvas.dc, canvas.bitmap, 0, 16, bits, info, usage);
    StretchDIBits(canvas.dc, 0, 0, 16, 16, 0, 0, 8, 8, bits, info, usage, SRCCOPY);
    SetDIBitsToDevice(canvas.dc, 0, 0, 16, 16, 0, 0, 0, 16, bits, info, usage);
    if (HBITMAP bm = CreateDIBitmap(canvas.dc, &info->bmiHeader, CBM_INIT, bits, info, usage)) DeleteObject(bm);
    void* sectionBits = nullptr;
    if (HBITMAP bm = CreateDIBSection(canvas.dc, info, usage, &sectionBits, 0, 0)) DeleteObject(bm);
    if (HBRUSH brush = CreateDIBPatternBrushPt(p, usage)) DeleteObject(brush);
    if (HBRUSH brush = CreateDIBPatternBrush(block, usage)) DeleteObject(brush);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  LoadAsFile(data, size, size ? bitsAt % size : 0);
  return 0;
}
