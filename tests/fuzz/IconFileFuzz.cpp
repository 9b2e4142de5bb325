// libFuzzer entry point for the ICO and CUR file readers of the drawing
// library. The first byte chooses the reader (icons or cursors) and whether
// what it read is written to a file and read again; the rest is the file's
// bytes, held in a block of exactly their size. The answers do not matter;
// the readers must never crash, hang or read past the bytes, and nothing
// they allocate may be sized by the file beyond what the bytes hold.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "MCursor.h"
#include "MIcon.h"
#include "QuietEngine.h"

namespace {

// Pictures are valid up to 256 x 256 each, but many large ones are slow
// under the sanitizers; the checks do not depend on the size.
bool FewPixels(const uint8_t* bytes, size_t size) {
  if (size < 6) return true;
  const uint32_t count = bytes[4] | bytes[5] << 8;
  uint64_t pixels = 0;
  for (uint32_t i = 0; i < count && 6 + 16 * uint64_t(i) + 2 <= size; ++i) {
    const uint8_t* entry = bytes + 6 + 16 * i;
    pixels += uint64_t(entry[0] ? entry[0] : 256) * (entry[1] ? entry[1] : 256);
  }
  return pixels <= 65536;
}

const std::string& ScratchFile() {
  static const std::string path = "/tmp/zelk-fuzz-iconfile-" + std::to_string(GetCurrentProcessId());
  return path;
}

template <class T>
void WriteAndReadAgain(std::vector<std::unique_ptr<T>>& read, int (*write)(const char*, const std::vector<T*>&),
                       bool (*readFile)(const char*, std::vector<std::unique_ptr<T>>*)) {
  std::vector<T*> all;
  for (auto& item : read) all.push_back(item.get());
  if (!write(ScratchFile().c_str(), all)) return;
  std::vector<std::unique_ptr<T>> again;
  readFile(ScratchFile().c_str(), &again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (!FewPixels(data, size)) return 0;
  ZkSetScreenMode(32, 96);
  std::unique_ptr<BYTE[]> block(new BYTE[size ? size : 1]);
  if (size) memcpy(block.get(), data, size);
  if (mode & 1) {
    std::vector<std::unique_ptr<MCursor>> cursors;
    if (ParseCursorBuffer(block.get(), size, &cursors) && (mode & 2))
      WriteAndReadAgain<MCursor>(cursors, WriteCursorFile, ReadCursorFile);
  } else {
    std::vector<std::unique_ptr<MIcon>> icons;
    if (ParseIconBuffer(block.get(), size, &icons) && (mode & 2))
      WriteAndReadAgain<MIcon>(icons, WriteIconFile, ReadIconFile);
  }
  QuietEngine::Clear();
  return 0;
}
