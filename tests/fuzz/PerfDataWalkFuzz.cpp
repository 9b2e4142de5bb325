// libFuzzer entry point for the walk over performance data: the input is a
// block, walked as the process list and the memory figures walk it (both
// objects, every counter sought, every instance up to its count, names and
// counter data), and read as a counter-name text. Every place the walk
// answers lies within the block, with room for what is read there.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>

#include "PerfDataWalk.h"

using systools::PerfDataWalk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  PerfDataWalk walk(data, size);
  auto inside = [size](size_t at, size_t bytes) {
    if (at != PerfDataWalk::kNone && (at > size || size - at < bytes)) std::abort();
  };
  const uint32_t objects[] = {230, 786};
  const uint32_t counters[] = {6, 784, 820, 822, 824, 826, 828, 830, 832, 834};
  for (uint32_t title : objects) {
    PerfDataWalk::ObjectQuery outcome;
    const size_t object = walk.FindObject(title, &outcome);
    inside(object, 64);
    if ((object == PerfDataWalk::kNone) == (outcome == PerfDataWalk::Found)) std::abort();
    size_t found[10];
    for (int i = 0; i < 10; ++i) inside(found[i] = walk.FindCounter(object, counters[i]), 40);
    size_t instance = walk.FirstInstance(object);
    const uint32_t count = walk.InstanceCount(object);
    for (uint32_t n = 0; n < count && instance != PerfDataWalk::kNone; ++n) {
      inside(instance, 24);
      walk.InstanceName(object, instance);
      for (size_t counter : found) {
        inside(walk.CounterData(object, instance, counter, 8), 8);
        walk.Counter32(object, instance, counter);
        walk.Counter64(object, instance, counter);
      }
      const size_t next = walk.NextInstance(object, instance);
      if (next != PerfDataWalk::kNone && next <= instance) std::abort();
      instance = next;
    }
  }
  systools::FindCounterIndex(reinterpret_cast<const char*>(data), size, "Process");
  return 0;
}
