// libFuzzer entry point for the grey recolouring of bitmap file images that
// scripts hand over (FrmFile::MapBmpData): the image is copied into a block
// of exactly its own size, so that any access beyond it is caught, and
// recoloured with a few colours. Whatever its headers say, the recolouring
// must stay inside the block; when it reports damage it must have changed
// nothing, and it may change only bytes of the colour table or the pixels.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "BmpFileGreys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const COLORREF colours[] = {0x123456, 0xC0C0C0, 0x000000, 0xFFFFFF};
  for (COLORREF colour : colours) {
    std::vector<uint8_t> image(data, data + size);
    uint8_t* block = size ? static_cast<uint8_t*>(malloc(size)) : nullptr;
    if (block) memcpy(block, data, size);
    const bool done = zk::gui::RecolourBmpFileGreys(block, size, colour);
    if (block) {
      // The file and information headers are never written.
      const size_t headers = size < 54 ? size : 54;
      if (memcmp(block, image.data(), headers) != 0) abort();
      if (!done && memcmp(block, image.data(), size) != 0) abort();
      if (colour == 0xC0C0C0 && memcmp(block, image.data(), size) != 0) abort();
    }
    free(block);
  }
  return 0;
}
