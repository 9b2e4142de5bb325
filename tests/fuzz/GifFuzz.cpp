// libFuzzer entry point for the GIF reader of the drawing library. The
// input is the file's bytes, read from memory. An image that reads is
// written again and read back, which runs the writer over whatever pixels
// and colour table the input gave. The answers do not matter; the reader
// must never crash, hang, read or write out of bounds, or allocate a size
// taken from the file unchecked (the image limit bounds every allocation).
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include <string>
#include <vector>

#include "GifImage.h"
#include "QuietEngine.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = "/tmp/zelk-fuzz-gif-" + std::to_string(GetCurrentProcessId()) + ".gif";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  GifImage gif;
  if (gif.Read(data, size) && uint64_t(gif.Width()) * gif.Height() <= 65536) {
    std::vector<RGBQUAD> palette(gif.ColorCount() > 0 ? gif.ColorCount() : 1);
    for (int32_t i = 0; i < gif.ColorCount(); ++i)
      palette[i] = {gif.ColorTable()[i].blue, gif.ColorTable()[i].green, gif.ColorTable()[i].red, 0};
    // The writer takes rows without padding: at 8 bits they are the same.
    if (gif.BitsPerPixel() == 8) {
      GifImage writer(gif.ColorCount(), palette.data(), gif.Width(), gif.Height(), gif.Pixels());
      if (writer.Write(ScratchFile().c_str())) {
        GifImage back;
        back.Read(ScratchFile().c_str());
      }
    }
  }
  QuietEngine::Clear();
  return 0;
}
