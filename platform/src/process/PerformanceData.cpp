#include "PerformanceData.h"

#include <stddef.h>
#include <string.h>
#include <unistd.h>

#include <sstream>

#include "ProcReaders.h"
#include "platform/winperf.h"

static_assert(sizeof(PERF_DATA_BLOCK) == 88 && offsetof(PERF_DATA_BLOCK, PerfTime) == 56, "published layout");
static_assert(sizeof(PERF_OBJECT_TYPE) == 64 && sizeof(PERF_COUNTER_DEFINITION) == 40, "published layout");
static_assert(sizeof(PERF_INSTANCE_DEFINITION) == 24, "published layout");

namespace zk {
namespace perf {
namespace {

const uint32_t kRawCount = 0x00010000u;      // a plain 32-bit number
const uint32_t k100nsTimer = 0x20510500u;    // a 64-bit time in 100 ns units

const char* const kImageSpaceNames[8] = {
    "Image Space No Access",      "Image Space Read Only",      "Image Space Read/Write",
    "Image Space Write Copy",     "Image Space Executable",     "Image Space Exec Read Only",
    "Image Space Exec Read/Write", "Image Space Exec Write Copy",
};

size_t Aligned(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

void PutDword(std::string& block, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) block[at + i] = static_cast<char>(value >> (8 * i));
}

template <class T>
void Append(std::string& block, const T& record) {
  block.append(reinterpret_cast<const char*>(&record), sizeof record);
}

void Pad(std::string& block) { block.resize(Aligned(block.size()), '\0'); }

// The text as UTF-16 with its zero; each byte one unit.
std::string Utf16(const std::string& text) {
  std::string units;
  for (unsigned char c : text) {
    units += static_cast<char>(c);
    units += '\0';
  }
  units.append(2, '\0');
  return units;
}

struct CounterLayout {
  uint32_t Index;
  uint32_t Type;
  uint32_t Size;
  uint32_t Offset;
};

PERF_COUNTER_DEFINITION Definition(const CounterLayout& layout) {
  PERF_COUNTER_DEFINITION d;
  memset(&d, 0, sizeof d);
  d.ByteLength = sizeof d;
  d.CounterNameTitleIndex = layout.Index;
  d.CounterHelpTitleIndex = layout.Index + 1;
  d.CounterType = layout.Type;
  d.CounterSize = layout.Size;
  d.CounterOffset = layout.Offset;
  return d;
}

// One object type: its header, its counters, and an instance per sample
// whose counter block `fill` writes (`blockSize` bytes, its length first).
template <class Fill>
void AppendObject(std::string& out, uint32_t index, const std::vector<CounterLayout>& counters,
                  const std::vector<ProcessSample>& samples, uint32_t blockSize, Fill fill) {
  std::string object;
  PERF_OBJECT_TYPE type;
  memset(&type, 0, sizeof type);
  type.HeaderLength = sizeof type;
  type.DefinitionLength = static_cast<DWORD>(sizeof type + counters.size() * sizeof(PERF_COUNTER_DEFINITION));
  type.ObjectNameTitleIndex = index;
  type.ObjectHelpTitleIndex = index + 1;
  type.NumCounters = static_cast<DWORD>(counters.size());
  type.NumInstances = static_cast<LONG>(samples.size());
  Append(object, type);
  for (const CounterLayout& layout : counters) Append(object, Definition(layout));
  for (const ProcessSample& sample : samples) {
    const std::string name = Utf16(sample.Name);
    PERF_INSTANCE_DEFINITION instance;
    memset(&instance, 0, sizeof instance);
    instance.ByteLength = static_cast<DWORD>(Aligned(sizeof instance + name.size()));
    instance.UniqueID = PERF_NO_UNIQUE_ID;
    instance.NameOffset = sizeof instance;
    instance.NameLength = static_cast<DWORD>(name.size());
    Append(object, instance);
    object += name;
    Pad(object);
    std::string counterBlock(blockSize, '\0');
    PutDword(counterBlock, 0, blockSize);
    fill(counterBlock, sample);
    object += counterBlock;
  }
  PutDword(object, 0, static_cast<uint32_t>(object.size()));
  out += object;
}

bool Wanted(const std::string& request, uint32_t index, bool* valid) {
  if (request == "Global") return true;
  std::istringstream words(request);
  std::string word;
  bool wanted = false;
  while (words >> word) {
    if (word.find_first_not_of("0123456789") != std::string::npos || word.size() > 9) {
      *valid = false;
      return false;
    }
    if (static_cast<uint32_t>(std::stoul(word)) == index) wanted = true;
  }
  return wanted;
}

std::string HostName() {
  char name[256] = {0};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

}  // namespace

std::string CounterNames() {
  std::string text;
  auto pair = [&text](uint32_t index, const char* name) {
    text += std::to_string(index);
    text += '\0';
    text += name;
    text += '\0';
  };
  pair(kProcessorTime, "% Processor Time");
  pair(kProcessObject, "Process");
  pair(kIdProcess, "ID Process");
  pair(kAddressSpaceObject, "Process Address Space");
  for (uint32_t i = 0; i < 8; ++i) pair(kImageSpaceFirst + 2 * i, kImageSpaceNames[i]);
  text += '\0';
  return text;
}

bool BuildBlock(const std::string& request, const std::vector<ProcessSample>& samples, std::string* block) {
  bool valid = true;
  const bool processes = Wanted(request, kProcessObject, &valid);
  const bool spaces = Wanted(request, kAddressSpaceObject, &valid);
  if (!valid) return false;
  std::string out;
  PERF_DATA_BLOCK header;
  memset(&header, 0, sizeof header);
  const char16_t signature[4] = {u'P', u'E', u'R', u'F'};
  memcpy(header.Signature, signature, sizeof signature);
  header.LittleEndian = 1;
  header.Version = 1;
  header.Revision = 1;
  header.DefaultObject = static_cast<LONG>(kProcessObject);
  const std::string system = Utf16(HostName());
  header.SystemNameLength = static_cast<DWORD>(system.size());
  header.SystemNameOffset = sizeof header;
  header.HeaderLength = static_cast<DWORD>(Aligned(sizeof header + system.size()));
  Append(out, header);
  out += system;
  Pad(out);
  uint32_t objects = 0;
  if (processes) {
    AppendObject(out, kProcessObject, {{kProcessorTime, k100nsTimer, 8, 8}, {kIdProcess, kRawCount, 4, 16}}, samples,
                 24, [](std::string& b, const ProcessSample& s) {
                   PutDword(b, 8, static_cast<uint32_t>(s.ProcessorUnits));
                   PutDword(b, 12, static_cast<uint32_t>(s.ProcessorUnits >> 32));
                   PutDword(b, 16, s.Pid);
                 });
    ++objects;
  }
  if (spaces) {
    std::vector<CounterLayout> counters = {{kIdProcess, kRawCount, 4, 4}};
    for (uint32_t i = 0; i < 8; ++i) counters.push_back({kImageSpaceFirst + 2 * i, kRawCount, 4, 8 + 4 * i});
    AppendObject(out, kAddressSpaceObject, counters, samples, 40, [](std::string& b, const ProcessSample& s) {
      PutDword(b, 4, s.Pid);
      for (int i = 0; i < 8; ++i) PutDword(b, 8 + 4 * static_cast<size_t>(i), s.ImageSpace[i]);
    });
    ++objects;
  }
  PutDword(out, offsetof(PERF_DATA_BLOCK, TotalByteLength), static_cast<uint32_t>(out.size()));
  PutDword(out, offsetof(PERF_DATA_BLOCK, NumObjectTypes), objects);
  *block = out;
  return true;
}

std::vector<ProcessSample> SampleProcesses(bool imageSpace) {
  std::vector<ProcessSample> samples;
  const uint64_t perSecond = proc::TicksPerSecond();
  for (int32_t pid : proc::ListProcesses()) {
    proc::ProcessStat stat;
    if (!proc::LoadStat(pid, &stat)) continue;
    ProcessSample sample;
    sample.Pid = static_cast<uint32_t>(pid);
    sample.Name = stat.Comm;
    sample.ProcessorUnits = proc::TicksToUnits(stat.UserTicks + stat.KernelTicks, perSecond);
    std::string maps;
    if (imageSpace && proc::ReadFile("/proc/" + std::to_string(pid) + "/maps", &maps))
      proc::ImageSpace(proc::ParseMaps(maps), sample.ImageSpace);
    samples.push_back(sample);
  }
  return samples;
}

LSTATUS QueryValue(LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  const std::string request = name && *name ? name : "Global";
  std::string value;
  DWORD kind = REG_BINARY;
  if (request == "Counter 009") {
    value = CounterNames();
    kind = REG_MULTI_SZ;
  } else {
    bool valid = true;
    const bool spaces = Wanted(request, kAddressSpaceObject, &valid);
    if (!valid || !BuildBlock(request, SampleProcesses(spaces), &value)) return ERROR_FILE_NOT_FOUND;
  }
  if (type) *type = kind;
  const DWORD needed = static_cast<DWORD>(value.size());
  if (!data) {
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  memcpy(data, value.data(), value.size());
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace perf
}  // namespace zk
