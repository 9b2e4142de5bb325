// libFuzzer entry point for the /proc readers: the input is read as a
// `stat` line, as /proc/stat and as a map, and the map's image-space sums
// are taken. A stat line read whole keeps its name within the input, and
// no sum may exceed the mappings' extent.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <string>

#include "process/ProcReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  zk::proc::ProcessStat stat;
  if (zk::proc::ParseStat(text, &stat) && (stat.Comm.size() > size || text.find(stat.Comm) == std::string::npos))
    std::abort();
  uint64_t seconds;
  zk::proc::ParseBootTime(text, &seconds);
  const std::vector<zk::proc::Mapping> maps = zk::proc::ParseMaps(text);
  uint64_t extent = 0;
  for (const zk::proc::Mapping& m : maps) {
    if (m.End < m.Start) std::abort();
    if (m.FileBacked()) extent += m.End - m.Start;
  }
  uint32_t sums[8];
  zk::proc::ImageSpace(maps, sums);
  uint64_t total = 0;
  for (uint32_t s : sums) total += s;
  if (total > extent) std::abort();
  return 0;
}
