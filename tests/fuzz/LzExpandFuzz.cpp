// libFuzzer entry point for the expander of compressed files: every input
// is expanded as a whole file, and again fed in two pieces split where its
// first byte says, which must give the same bytes; no expansion may write
// more than its header promises. The input also goes through LZOpenFileA
// and LZCopy as a file, with the same outcome.
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lz/LzFormat.h"
#include "platform/winlz.h"

namespace {

void CheckThroughFiles(const uint8_t* data, size_t size, bool expanded, const std::vector<uint8_t>& whole) {
  static const int in = memfd_create("in", 0);
  static const int out = memfd_create("out", 0);
  if (in < 0 || out < 0) return;
  if (ftruncate(in, 0) != 0 || ftruncate(out, 0) != 0 || pwrite(in, data, size, 0) != static_cast<ssize_t>(size))
    return;
  const std::string source = "/proc/self/fd/" + std::to_string(in);
  const std::string target = "/proc/self/fd/" + std::to_string(out);
  OFSTRUCT of;
  const INT from = LZOpenFileA(source.c_str(), &of, OF_READ);
  const INT to = LZOpenFileA(target.c_str(), &of, OF_CREATE);
  if (from < 0 || to < 0) std::abort();
  const LONG copied = LZCopy(from, to);
  LZClose(from);
  LZClose(to);
  zk::lz::Header header;
  if (!zk::lz::ReadHeader(data, size, header)) {
    if (copied != static_cast<LONG>(size)) std::abort();
    return;
  }
  if (size < zk::lz::kHeaderSize) return;
  if (expanded != (copied >= 0)) std::abort();
  if (copied >= 0 && static_cast<size_t>(copied) != whole.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint8_t> whole;
  const bool expanded = zk::lz::ExpandImage(bytes.data(), bytes.size(), whole);
  zk::lz::Header header;
  if (zk::lz::ReadHeader(bytes.data(), bytes.size(), header) && size >= zk::lz::kHeaderSize) {
    if (whole.size() > header.Length) std::abort();
    if (header.Method == zk::lz::kMethodA) {
      const size_t body = size - zk::lz::kHeaderSize;
      const size_t split = body ? data[0] % (body + 1) : 0;
      zk::lz::Expander pieces(header.Length);
      std::vector<uint8_t> out;
      pieces.Feed(bytes.data() + zk::lz::kHeaderSize, split, out);
      pieces.Feed(bytes.data() + zk::lz::kHeaderSize + split, body - split, out);
      if (out != whole || pieces.Complete() != expanded) std::abort();
    }
  }
  CheckThroughFiles(data, size, expanded, whole);
  return 0;
}
