// libFuzzer entry point for dropped-file blocks: every input is the block
// behind an HDROP. Whatever DragQueryFileA finds must come from inside the
// block and fit the buffers it is given.
#include <windows.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cstdlib>
#include <vector>

#include "platform/windrop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!block) return 0;
  if (size) memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  const UINT count = DragQueryFileA(block, 0xFFFFFFFF, nullptr, 0);
  if (count > size) std::abort();
  char small[5];
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileA(block, i, nullptr, 0);
    // A UTF-16 unit takes at most three bytes of UTF-8.
    if (length == 0 || length > size * 3 / 2) std::abort();
    std::vector<char> name(length + 1, 'x');
    if (DragQueryFileA(block, i, name.data(), length + 1) != length || name[length] != 0) std::abort();
    memset(small, 'x', sizeof small);
    const UINT cut = DragQueryFileA(block, i, small, 4);
    if (cut > 3 || small[cut] != 0 || small[4] != 'x') std::abort();
  }
  if (DragQueryFileA(block, count, small, sizeof small) != 0) std::abort();
  POINT pt;
  DragQueryPoint(block, &pt);
  DragFinish(block);
  return 0;
}
