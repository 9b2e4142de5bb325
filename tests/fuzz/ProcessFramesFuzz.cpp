// libFuzzer entry point for the reader of the frames between processes:
// every input is read as a stream of frames, whole and in two pieces split
// where its first byte says; both readings must agree, every frame taken
// must write back to the same bytes, and a refused frame ends the stream.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "win/ProcessFrames.h"

namespace {

using namespace zk::win;

// The frames of the stream as their bytes; stops at the first refused one.
std::vector<std::string> ReadAll(const std::string& stream, bool* bad) {
  std::vector<std::string> frames;
  size_t at = 0;
  *bad = false;
  for (;;) {
    Frame frame;
    size_t used = 0;
    Decoded decoded = DecodeFrame((const uint8_t*)stream.data() + at, stream.size() - at, &frame, &used);
    if (decoded == Decoded::Bad) *bad = true;
    if (decoded != Decoded::Frame) return frames;
    if (used == 0 || used > stream.size() - at) abort();
    std::string bytes = stream.substr(at, used);
    if (EncodeFrame(frame) != bytes) abort();
    frames.push_back(bytes);
    at += used;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string stream((const char*)data, size);
  bool bad = false;
  std::vector<std::string> whole = ReadAll(stream, &bad);
  // Arriving in two pieces: what the first piece allows, then the rest.
  const size_t split = size ? data[0] % (size + 1) : 0;
  std::string buffer = stream.substr(0, split);
  bool firstBad = false;
  std::vector<std::string> pieces = ReadAll(buffer, &firstBad);
  size_t taken = 0;
  for (const std::string& frame : pieces) taken += frame.size();
  if (!firstBad) {
    buffer = buffer.substr(taken) + stream.substr(split);
    bool restBad = false;
    std::vector<std::string> rest = ReadAll(buffer, &restBad);
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    if (restBad != bad) abort();
  } else if (!bad) {
    abort();  // a head judged bad alone must be bad in the whole stream too
  }
  if (pieces != whole) abort();
  return 0;
}
