// libFuzzer entry point for the bitmap reader of the drawing library: BMP
// files, BMP images in memory and packed DIBs (core, 40-byte and longer
// headers; cut tables and rows among the mutations). The first byte chooses
// the path and the screen; the rest is the input. A picture that loads is
// also reduced to its palette and copied, which reads its DIB again. The
// answers do not matter; the reader must never crash, hang or read past the
// bytes it was given.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "MBmp.h"
#include "QuietEngine.h"
#include "platform/winfileio.h"
#include "platform/winmap.h"

namespace {

// Large pictures are valid but slow under the sanitizers; the checks of the
// reader do not depend on the size.
bool SmallPicture(const uint8_t* dib, size_t size) {
  if (size < 12) return true;
  uint32_t headerSize, w, h;
  memcpy(&headerSize, dib, 4);
  if (headerSize == 12) {
    w = uint32_t(dib[4] | (dib[5] << 8));
    h = uint32_t(dib[6] | (dib[7] << 8));
  } else {
    memcpy(&w, dib + 4, 4);
    memcpy(&h, dib + 8, 4);
    if (int32_t(h) < 0) h = uint32_t(-int64_t(int32_t(h)));
  }
  return uint64_t(w) * h <= 16384;
}

const std::string& ScratchFile() {
  static const std::string path = "/tmp/zelk-fuzz-bmp-" + std::to_string(GetCurrentProcessId()) + ".bmp";
  return path;
}

void Exercise(MBmp& bmp) {
  if (!bmp.HasPicture()) return;
  HGLOBAL dib = bmp.BitmapToDIBWithPalette();
  if (dib) GlobalFree(dib);
  MBmp copy(bmp);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  // The DIB part: behind the file header for files and memory images.
  const bool packed = (mode & 3) == 2;
  if (packed ? !SmallPicture(data, size) : (size > 14 && !SmallPicture(data + 14, size - 14))) return 0;
  ZkSetScreenMode(mode & 4 ? 8 : 32, 96);
  MBmp bmp;
  bmp.SetInverse(mode & 8 ? 0 : 1);
  switch (mode & 3) {
    case 0:
      bmp.Load(data, size);
      break;
    case 1: {
      HANDLE file = CreateFileA(ScratchFile().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, 0);
      if (file == INVALID_HANDLE_VALUE) return 0;
      DWORD done = 0;
      WriteFile(file, data, DWORD(size), &done, nullptr);
      CloseHandle(file);
      bmp.LoadFile(ScratchFile().c_str());
      break;
    }
    default: {
      // A packed DIB in a block of exactly its size, as the clipboard
      // hands one over.
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
      if (!block) return 0;
      void* p = GlobalLock(block);
      if (size) memcpy(p, data, size);
      GlobalUnlock(block);
      bmp.CreateBmp(block);
      GlobalFree(block);
      break;
    }
  }
  Exercise(bmp);
  QuietEngine::Clear();
  return 0;
}
