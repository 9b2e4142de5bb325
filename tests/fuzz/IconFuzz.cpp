// libFuzzer entry point for the readers of icon and cursor bytes: the first
// byte chooses the reader (an icon image, a cursor image, an icon group
// directory, a cursor group directory), the rest is its input, held in a
// global block of exactly its own size. The answers do not matter; the
// readers must never crash, hang or read outside the block.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const uint8_t reader = data[0] % 4;
  data += 1;
  size -= 1;
  // Large pictures are valid but slow under the sanitizers; the checks do
  // not depend on the size. Width and height sit at 4 and 8 of the header,
  // behind a cursor's hot spot.
  size_t header = reader == 1 ? 4 : 0;
  if (reader < 2 && size >= header + 12) {
    int32_t w, h;
    memcpy(&w, data + header + 4, 4);
    memcpy(&h, data + header + 8, 4);
    if (w > 512 || h > 1024 || h < -1024) return 0;
  }
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, size ? size : 1);
  if (!block) return 0;
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
  memcpy(p, data, size);
  if (reader < 2) {
    // The claimed size may exceed the block: the block's end still bounds
    // every read.
    HICON icon = CreateIconFromResourceEx(p, DWORD(size) + 64, reader == 0, 0x00030000, 0, 0, 0);
    if (icon) {
      HDC dc = CreateCompatibleDC(0);
      HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
      HGDIOBJ old = SelectObject(dc, bitmap);
      DrawIconEx(dc, 0, 0, icon, 8, 8, 0, 0, DI_NORMAL);
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
      DestroyIcon(icon);
    }
  } else {
    LookupIconIdFromDirectoryEx(p, reader == 2, 0, 0, 0);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return 0;
}
