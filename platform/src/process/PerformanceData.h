// Layer-internal: the values of HKEY_PERFORMANCE_DATA (winperf.h), made
// when they are read. The blocks are built from samples, so that a test
// can build one from samples of its own and read it back field by field.
#ifndef ZELK_PLATFORM_SRC_PROCESS_PERFORMANCEDATA_H
#define ZELK_PLATFORM_SRC_PROCESS_PERFORMANCEDATA_H

#include <stdint.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/winreg.h"

namespace zk {
namespace perf {

// The title indexes of the objects and counters the layer answers.
enum : uint32_t {
  kProcessorTime = 6,
  kProcessObject = 230,
  kIdProcess = 784,
  kAddressSpaceObject = 786,
  kImageSpaceFirst = 820,  // the eight "Image Space" counters, every second index
};

struct ProcessSample {
  uint32_t Pid = 0;
  std::string Name;
  uint64_t ProcessorUnits = 0;  // 100 ns
  uint32_t ImageSpace[8] = {0};
};

// "Counter 009": the zero-ended pairs and the closing empty text.
std::string CounterNames();

// The data block for a request ("Global", or title indexes in decimal
// separated by blanks) over the samples; false for a request that is
// neither.
bool BuildBlock(const std::string& request, const std::vector<ProcessSample>& samples, std::string* block);

// The machine's processes now; the image spaces only when asked for.
std::vector<ProcessSample> SampleProcesses(bool imageSpace);

// RegQueryValueExA on HKEY_PERFORMANCE_DATA.
LSTATUS QueryValue(LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD size);

}  // namespace perf
}  // namespace zk

#endif
