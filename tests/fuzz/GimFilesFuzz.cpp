// libFuzzer entry point for the GIM curve-file readers: the input is the
// file, read as a curve (binary, float or text form by its first line) and
// for its comment alone. A read must never crash, read past what the file
// holds or hold more points than the 16-bit count; a curve that reads is
// written again and must read back with as many points.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "GimFiles.h"
#include "QuietEngine.h"

namespace {

// Dates count as the sum of their parts, so that date tokens read.
bool SumOfParts(int day, int month, int year, float* x, void*) {
  // Summed wide: the parts are whatever numbers the input spells.
  *x = static_cast<float>(static_cast<int64_t>(day) + month + year);
  return true;
}

std::string Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/gimfuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) __builtin_trap();
  if (size && fwrite(data, 1, size, file) != size) __builtin_trap();
  fclose(file);
}

struct Record {
  Record() { GimInit(R); }
  ~Record() { GimReset(R); }
  GimCurveRecord R;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  const std::string path = Folder() + "/curve.gim";
  WriteFile(path, data, size);
  GimDateRule dates;
  dates.Convert = SumOfParts;
  Record curve;
  const bool read = GimReadCurve(path.c_str(), curve.R, dates);
  if (read && (curve.R.Count < 0 || curve.R.Count > kGimMaxPoints || !curve.R.X || !curve.R.Y)) __builtin_trap();
  Record comment;
  GimReadComment(path.c_str(), comment.R);
  if (memchr(comment.R.Comment, 0, sizeof comment.R.Comment) == nullptr) __builtin_trap();
  if (read) {
    const std::string again = Folder() + "/again.gim";
    if (!GimWriteBinary(curve.R, again.c_str())) __builtin_trap();
    Record back;
    if (!GimReadCurve(again.c_str(), back.R, dates) || back.R.Count != curve.R.Count) __builtin_trap();
  }
  QuietEngine::Clear();
  return 0;
}
