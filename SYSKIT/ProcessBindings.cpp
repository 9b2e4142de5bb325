// The binding records of the process list and its records, and the
// handlers behind them.
//
// The system's version decides how processes are listed: the older family
// and the newer one from version 5 through the tool-help snapshots of
// "kernel32.dll", the newer family before version 5 through the
// performance data of the registry, which also gives the memory figures on
// every version. The title indexes of the performance objects and counters
// are looked up by their English names; a listing through the performance
// data keeps them for the library's life, and the memory figures look them
// up themselves while none are kept, so that they work whichever way the
// processes were listed.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PerfDataWalk.h"
#include "Processor.h"
#include "ToolsArgs.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"
#include "platform/winperf.h"
#include "platform/winreg.h"
#include "platform/winsecurity.h"
#include "platform/wintoolhelp.h"
#include "platform/winversion.h"

namespace systools {
namespace {

// The counter index table, in this order.
enum CounterName {
  // kProcess and kAddressSpace are titles of object types, the others are titles of counters
  // within them. Each enumerator is the position of its title in kCounterTitles and of its number
  // in CounterIndexes, and kCounterNames, kept last, sizes both arrays.
  kProcess,
  kProcessorTime,
  kIdProcess,
  kAddressSpace,
  kImageNoAccess,
  kImageReadOnly,
  kImageReadWrite,
  kImageWriteCopy,
  kImageExecutable,
  kImageExecReadOnly,
  kImageExecReadWrite,
  kImageExecWriteCopy,
  kCounterNames
};

// The compiler catches a title too many but not two swapped ones, which would make every reader of
// that index fetch the wrong counter.
const char* const kCounterTitles[kCounterNames] = {
    "Process",
    "% Processor Time",
    "ID Process",
    "Process Address Space",
    "Image Space No Access",
    "Image Space Read Only",
    "Image Space Read/Write",
    "Image Space Write Copy",
    "Image Space Executable",
    "Image Space Exec Read Only",
    "Image Space Exec Read/Write",
    "Image Space Exec Write Copy",
};

// Holds 0 until a lookup has succeeded and -1 for a title the system does not list, so only a
// value above 0 is a usable index.
int32_t CounterIndexes[kCounterNames] = {0};

// The buffer grows from 153600 bytes in steps of 102400. The limit is tested after a query, so the
// last size tried is the first one above 64 MiB, 67123200 bytes.
const DWORD kFirstQueryBytes = 153600;
const DWORD kQueryStepBytes = 102400;
const DWORD kLastQueryBytes = 64u << 20;

void Warn(const char* text) { ZelkWarning(ERR_CPP_ERROR, text); }

// Gives null when the engine behind the context is not a Processor, so every handler has to test
// the result.
Processor* HandlerProcessor(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }

// Looks the twelve indexes up in "Counter 009"; false when it cannot be read.
bool LookUpCounterIndexes() {
  // The first call passes no buffer and only asks for the size of the text.
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(HKEY_PERFORMANCE_DATA, "Counter 009", nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return false;
  // The extra 2048 bytes leave room for a text that grows between the two calls.
  std::vector<char> names(static_cast<size_t>(size) + 2048, 0);
  DWORD got = static_cast<DWORD>(names.size());
  const LSTATUS read = RegQueryValueExA(HKEY_PERFORMANCE_DATA, "Counter 009", nullptr, &type,
                                        reinterpret_cast<LPBYTE>(names.data()), &got);
  if (read != ERROR_SUCCESS) return false;
  // A title that is not found stores -1 and the function still returns true; the caller notices
  // only when its query for that index finds nothing.
  for (int i = 0; i < kCounterNames; ++i)
    CounterIndexes[i] = FindCounterIndex(names.data(), std::min<size_t>(got, names.size()), kCounterTitles[i]);
  return true;
}

// The performance data of one object type and where in it the object lies;
// the warnings of a failed query are given.
class ObjectQuery {
 public:
  // The registry takes the decimal title index as the value name, so index 230 is queried as
  // "230".
  explicit ObjectQuery(int32_t titleIndex) {
    char name[16];
    snprintf(name, sizeof name, "%d", static_cast<int>(titleIndex));
    DWORD capacity = kFirstQueryBytes;
    LSTATUS status;
    for (;;) {
      Buffer.assign(capacity, 0);
      // The call overwrites size, and for performance data its value is not defined after
      // ERROR_MORE_DATA, so the capacity is kept apart and size is set anew on each pass.
      DWORD size = capacity;
      status = RegQueryValueExA(HKEY_PERFORMANCE_DATA, name, nullptr, nullptr, Buffer.data(), &size);
      if (status != ERROR_MORE_DATA) {
        // Trimmed to the bytes delivered, so that the walk's bounds checks do not accept the
        // zero-filled rest of the buffer as data.
        if (status == ERROR_SUCCESS) Buffer.resize(size);
        break;
      }
      // A system that keeps answering "more" must not take all memory.
      if (capacity > kLastQueryBytes) break;
      capacity += kQueryStepBytes;
    }
    if (status != ERROR_SUCCESS) {
      char text[64];
      snprintf(text, sizeof text, "[RegQueryValueEx] # %d", static_cast<int>(status));
      Warn(text);
      Buffer.clear();
      return;
    }
    // The walk keeps a bare pointer into Buffer. From here on Buffer must not be resized, and a
    // copy of this object would still walk the buffer of the first one.
    Walk = PerfDataWalk(Buffer.data(), Buffer.size());
    PerfDataWalk::ObjectQuery outcome;
    Object = Walk.FindObject(static_cast<uint32_t>(titleIndex), &outcome);
    if (outcome == PerfDataWalk::NoObjectTypes)
      Warn("[RegQueryValueEx] NumObjectTypes == NULL");
    else if (outcome == PerfDataWalk::ObjectNotFound)
      Warn("[RegQueryValueEx] Object not found");
  }
  // Closing this predefined key lets the system release what it loaded to collect the data. It
  // also runs after a failed query, because the constructor returns normally then.
  ~ObjectQuery() { RegCloseKey(HKEY_PERFORMANCE_DATA); }

  bool Found() const { return Object != PerfDataWalk::kNone; }

  size_t FindCounter(int32_t titleIndex) const {
    const size_t counter = Walk.FindCounter(Object, static_cast<uint32_t>(titleIndex));
    if (counter == PerfDataWalk::kNone) {
      char text[64];
      snprintf(text, sizeof text, "[FindCounter] Data #%d not found", static_cast<int>(titleIndex));
      Warn(text);
    }
    return counter;
  }

  // The counter's data of the instance: false with the warning when either
  // is missing or the data lies outside the instance's counter block.
  bool HasData(size_t instance, size_t counter, size_t bytes) const {
    // Only the place of the data is tested here; the caller reads the value afterwards with
    // Counter32 or Counter64, which give 0 for missing data and so cannot report it themselves.
    if (Walk.CounterData(Object, instance, counter, bytes) != PerfDataWalk::kNone) return true;
    Warn("[CounterData] Data not found");
    return false;
  }

  std::vector<uint8_t> Buffer;
  PerfDataWalk Walk{nullptr, 0};
  size_t Object = PerfDataWalk::kNone;
};

// On failure the record is left cleared, and the listings stop there but keep the records already
// appended.
bool MakeRecord(Processor& processor, Variable& record) {
  processor.MakeInstance(record, "ProcessData", nullptr, 0);
  if (record.GetType() == ZV_OBJECT) return true;
  record.Clear();
  return false;
}

void SetMember(Variable& record, const char* name, int32_t value) {
  Variable& member = record(name);
  member.Clear();
  member = static_cast<int>(value);
}

// Unsigned, so that a size of 2147483648 bytes or more does not turn negative as it would through
// SetMember.
void SetUnsignedMember(Variable& record, const char* name, uint32_t value) {
  Variable& member = record(name);
  member.Clear();
  member = static_cast<unsigned int>(value);
}

void SetDoubleMember(Variable& record, const char* name, double value) {
  Variable& member = record(name);
  member.Clear();
  member = value;
}

void SetWideMember(Variable& record, const char* name, const std::u16string& text) {
  std::vector<unsigned short> units(text.begin(), text.end());
  // MakeWString gets no length, so the units must end with a zero.
  units.push_back(0);
  Variable& member = record(name);
  member.Clear();
  member.MakeWString(units.data());
}

// The 8-bit text as UTF-16 in the ANSI code page.
std::u16string Widened(const std::string& text) {
  // One unit for each byte plus one for the closing zero; the copy below stops at that zero or at
  // the end of the buffer.
  std::vector<unsigned short> units(text.size() + 1, 0);
  _B2U(text.c_str(), units.data());
  std::u16string wide;
  for (size_t i = 0; i < units.size() && units[i]; ++i) wide += static_cast<char16_t>(units[i]);
  return wide;
}

typedef HANDLE (*SnapshotCall)(DWORD, DWORD);
typedef BOOL (*ProcessCall)(HANDLE, LPPROCESSENTRY32);
typedef BOOL (*ModuleCall)(HANDLE, LPMODULEENTRY32);

// Form A walks each process's modules for its name; form B takes the
// entry's executable name and thread count.
void SnapshotListing(Processor& processor, Variable& list, bool olderFamily) {
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  SnapshotCall snapshot = nullptr;
  ProcessCall firstProcess = nullptr, nextProcess = nullptr;
  ModuleCall firstModule = nullptr, nextModule = nullptr;
  if (kernel) {
    snapshot = reinterpret_cast<SnapshotCall>(GetProcAddress(kernel, "CreateToolhelp32Snapshot"));
    firstProcess = reinterpret_cast<ProcessCall>(GetProcAddress(kernel, "Process32First"));
    nextProcess = reinterpret_cast<ProcessCall>(GetProcAddress(kernel, "Process32Next"));
    firstModule = reinterpret_cast<ModuleCall>(GetProcAddress(kernel, "Module32First"));
    nextModule = reinterpret_cast<ModuleCall>(GetProcAddress(kernel, "Module32Next"));
  }
  // All five functions are required in both forms, although form B never calls the module pair.
  // Without them the script gets an error and the list stays empty.
  if (!snapshot || !firstProcess || !nextProcess || !firstModule || !nextModule) {
    if (kernel) FreeLibrary(kernel);
    ZelkError(ERR_CANT_LOAD_MODULE, "kernel32.dll");
    return;
  }
  HANDLE processes = snapshot(TH32CS_SNAPPROCESS, 0);
  if (processes == INVALID_HANDLE_VALUE) {
    if (!olderFamily) Warn("CreateToolhelp32Snapshot was returned INVALID_HANDLE_VALUE");
    FreeLibrary(kernel);
    return;
  }
  PROCESSENTRY32 entry;
  memset(&entry, 0, sizeof entry);
  // The tool-help functions refuse an entry whose dwSize is not set before the first call.
  entry.dwSize = sizeof entry;
  for (BOOL more = firstProcess(processes, &entry); more; more = nextProcess(processes, &entry)) {
    Variable record;
    if (!MakeRecord(processor, record)) break;
    SetMember(record, "PID", static_cast<int32_t>(entry.th32ProcessID));
    if (olderFamily) {
      // When the modules of a process cannot be listed, its record is still appended, with the PID
      // but without a name set here.
      HANDLE modules = snapshot(TH32CS_SNAPMODULE, entry.th32ProcessID);
      if (modules != INVALID_HANDLE_VALUE) {
        MODULEENTRY32 module;
        memset(&module, 0, sizeof module);
        module.dwSize = sizeof module;
        for (BOOL found = firstModule(modules, &module); found; found = nextModule(modules, &module)) {
          // The process entry carries the identifier of its own executable's module, which tells
          // it from the libraries in the same snapshot.
          if (module.th32ModuleID != entry.th32ModuleID) continue;
          std::string name(module.szModule, strnlen(module.szModule, sizeof module.szModule));
          // Cuts at the first dot, so "my.app.exe" becomes "my".
          const size_t dot = name.find('.');
          if (dot != std::string::npos) name.resize(dot);
          AssignText(record("Name"), name);
          break;
        }
        CloseHandle(modules);
      }
    } else {
      std::string name(entry.szExeFile, strnlen(entry.szExeFile, sizeof entry.szExeFile));
      // Keeps what follows the last backslash, extension included: "C:\bin\tool.exe" becomes
      // "tool.exe". A name without a backslash stays whole.
      const size_t backslash = name.rfind('\\');
      if (backslash != std::string::npos) name = name.substr(backslash + 1);
      SetWideMember(record, "Name", Widened(name));
      SetMember(record, "NumberOfThreads", static_cast<int32_t>(entry.cntThreads));
    }
    list.vMoveAppend(record);
  }
  CloseHandle(processes);
  FreeLibrary(kernel);
}

void PerformanceListing(Processor& processor, Variable& list) {
  if (!LookUpCounterIndexes()) return;
  ObjectQuery query(CounterIndexes[kProcess]);
  if (!query.Found()) return;
  // Both counters are looked up before either is tested, so each missing one gives its own
  // warning. No record is made unless both exist.
  const size_t time = query.FindCounter(CounterIndexes[kProcessorTime]);
  const size_t id = query.FindCounter(CounterIndexes[kIdProcess]);
  if (time == PerfDataWalk::kNone || id == PerfDataWalk::kNone) return;
  const uint32_t count = query.Walk.InstanceCount(query.Object);
  size_t instance = query.Walk.FirstInstance(query.Object);
  // The claimed count and the chain of instances both bound the loop, so a block that ends early
  // yields the records read so far.
  for (uint32_t i = 0; i < count && instance != PerfDataWalk::kNone; ++i) {
    Variable record;
    if (!MakeRecord(processor, record)) break;
    // The counter holds units of 100 nanoseconds: 25000000 becomes 2.5 seconds. Missing data
    // leaves only this member out, and the record is still appended.
    if (query.HasData(instance, time, 8))
      SetDoubleMember(record, "CPUTime",
                      static_cast<double>(query.Walk.Counter64(query.Object, instance, time)) * 1e-7);
    if (query.HasData(instance, id, 4))
      SetMember(record, "PID", static_cast<int32_t>(query.Walk.Counter32(query.Object, instance, id)));
    const std::u16string name = query.Walk.InstanceName(query.Object, instance);
    if (!name.empty()) SetWideMember(record, "Name", name);
    list.vMoveAppend(record);
    instance = query.Walk.NextInstance(query.Object, instance);
  }
}

void GetProcessList(VarRegister& result, VarRegister*, int, void* context) {
  Variable list(ZV_VECTOR, 0);
  Processor* processor = HandlerProcessor(context);
  OSVERSIONINFOA version;
  memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
  if (processor && GetVersionExA(&version)) {
    // The family must be tested before the version number, since the older family also reports
    // major version 4 and would otherwise go to the performance data.
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT)
      SnapshotListing(*processor, list, true);
    else if (version.dwMajorVersion < 5)
      PerformanceListing(*processor, list);
    else
      SnapshotListing(*processor, list, false);
  }
  // The result is set on every path, so a script gets an empty vector when the version or the
  // processor is not available.
  Variable& target = result.GetVar();
  target.Clear();
  target.Move(list);
}

// Returns -1 when the call has no object behind it. Callers give up on any negative number, so a
// PID that does not fit a positive int32_t is treated the same way.
int32_t RecordPid(VarRegister* args, int count) {
  Variable& self = Designated(Self(args, count));
  if (self.GetType() != ZV_OBJECT) return -1;
  return Designated(self("PID")).GetLongNumb();
}

// The calendar fields of a file time in local time, in TimeDate's order:
// hour, minute, second, millisecond, day, month, year.
bool LocalFields(const FILETIME& time, int32_t fields[7]) {
  // A file time counts 100-nanosecond units from 1601, and the constant is the number of seconds
  // from there to 1970. So 116444736000000000 units give 11644473600 seconds, which become time 0.
  const uint64_t units = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const int64_t kEpochSeconds = 11644473600LL;
  const int64_t seconds = static_cast<int64_t>(units / 10000000u) - kEpochSeconds;
  const time_t t = static_cast<time_t>(seconds);
  // Refuses a time that a narrower time_t would cut off.
  if (static_cast<int64_t>(t) != seconds) return false;
  struct tm parts;
  if (!localtime_r(&t, &parts)) return false;
  if (mktime(&parts) == static_cast<time_t>(-1)) return false;
  // The milliseconds come from the units, since time_t holds whole seconds: 12345678 units are
  // 1234 milliseconds, which leaves 234. The caller's array is written only after every check has
  // passed.
  const int32_t values[7] = {parts.tm_hour, parts.tm_min,     parts.tm_sec,        static_cast<int32_t>(units / 10000u % 1000u),
                             parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900};
  for (int i = 0; i < 7; ++i) fields[i] = values[i];
  return true;
}

void FillOwner(Variable& self, HANDLE process, bool ntFamily) {
  // The older family gives the name of the user running this code, whichever process was asked
  // for, and sets no domain.
  if (!ntFamily) {
    char name[256] = {0};
    DWORD size = sizeof name - 1;
    if (GetUserNameA(name, &size)) AssignText(self("OwnerName"), name);
    return;
  }
  HANDLE token = 0;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return;
  // Room for the TOKEN_USER structure and the identifier stored behind it, which takes at most 68
  // bytes. The structure's Sid points into this same buffer, so the buffer must outlive the
  // account lookup.
  uint8_t user[128];
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, user, sizeof user, &size)) {
    char name[256] = {0}, domain[512] = {0};
    DWORD nameSize = sizeof name - 1, domainSize = sizeof domain - 1;
    SID_NAME_USE use;
    if (LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(user)->User.Sid, name, &nameSize, domain,
                          &domainSize, &use)) {
      AssignText(self("OwnerName"), name);
      AssignText(self("OwnerDomain"), domain);
    }
  }
  CloseHandle(token);
}

// Fills the record as far as the system allows: a process that cannot be opened changes nothing,
// and failing process times still let the owner be filled in. A launch time that cannot be
// converted ends the call before the CPU time and the owner.
void GetProcessInfo(VarRegister&, VarRegister* args, int count, void* context) {
  Processor* processor = HandlerProcessor(context);
  const int32_t pid = RecordPid(args, count);
  if (!processor || pid < 0) return;
  Variable& self = Designated(Self(args, count));
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return;
  FILETIME created, ended, kernel, user;
  if (GetProcessTimes(process, &created, &ended, &kernel, &user)) {
    int32_t fields[7];
    if (!LocalFields(created, fields)) {
      CloseHandle(process);
      return;
    }
    // TimeDate's constructor receives the seven fields in the order in which LocalFields writes
    // them.
    VarRegister parts[7];
    for (int i = 0; i < 7; ++i) parts[i].GetVar() = static_cast<int>(fields[i]);
    Variable& launch = self("LaunchTime");
    launch.Clear();
    processor->MakeInstance(launch, "TimeDate", parts, 7);
    // Kernel and user times are durations, not dates, so they can be added: 30000000 and 20000000
    // units give 5 seconds.
    auto units = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    SetDoubleMember(self, "CPUTime", static_cast<double>(units(kernel) + units(user)) * 1e-7);
  }
  OSVERSIONINFOA version;
  memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
  // When the version cannot be read, the newer family is assumed and the owner is taken from the
  // process token.
  const bool ntFamily = !GetVersionExA(&version) || version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  FillOwner(self, process, ntFamily);
  CloseHandle(process);
}

void GetMemoryUsage(VarRegister&, VarRegister* args, int count, void*) {
  const int32_t pid = RecordPid(args, count);
  if (pid < 0) return;
  Variable& self = Designated(Self(args, count));
  // Covers both an index never looked up (0) and a title not found last time (-1).
  if (CounterIndexes[kAddressSpace] <= 0) LookUpCounterIndexes();
  ObjectQuery query(CounterIndexes[kAddressSpace]);
  if (!query.Found()) return;
  size_t counters[9];
  // The order matters: place 0 is the counter that identifies the process, places 1 to 4 are
  // summed as memory and 5 to 8 as code.
  const CounterName wanted[9] = {kIdProcess,        kImageNoAccess,     kImageReadOnly,
                                 kImageReadWrite,   kImageWriteCopy,    kImageExecutable,
                                 kImageExecReadOnly, kImageExecReadWrite, kImageExecWriteCopy};
  for (int i = 0; i < 9; ++i) {
    counters[i] = query.FindCounter(CounterIndexes[wanted[i]]);
    if (counters[i] == PerfDataWalk::kNone) return;
  }
  const uint32_t instances = query.Walk.InstanceCount(query.Object);
  size_t instance = query.Walk.FirstInstance(query.Object);
  uint32_t i = 0;
  for (; i < instances && instance != PerfDataWalk::kNone; ++i) {
    // The data must be tested first, because Counter32 answers 0 without data and would make such
    // an instance match PID 0.
    if (query.Walk.CounterData(query.Object, instance, counters[0], 4) != PerfDataWalk::kNone &&
        query.Walk.Counter32(query.Object, instance, counters[0]) == static_cast<uint32_t>(pid))
      break;
    instance = query.Walk.NextInstance(query.Object, instance);
  }
  // Reaching the count means no instance had the PID; stopping before it means the chain of
  // instances broke off. The two cases get different warnings, and neither changes the record.
  if (i == instances || instance == PerfDataWalk::kNone) {
    Warn(i < instances ? "[GetMemoryUsage] pInstance is NULL" : "[GetMemoryUsage] instance not found");
    return;
  }
  uint32_t memory = 0, code = 0;
  // With 4096 and 8192 at places 1 and 2, 20480 at place 6 and zeros elsewhere, memory becomes
  // 12288 and code 20480. A counter without data adds 0.
  for (int k = 1; k <= 8; ++k) {
    const uint32_t value = query.Walk.Counter32(query.Object, instance, counters[k]);
    (k <= 4 ? memory : code) += value;
  }
  SetUnsignedMember(self, "MemorySize", memory);
  SetUnsignedMember(self, "CodeSize", code);
}

// Each row ties a handler to the script signature it serves. The two ProcessData handlers work on
// the object they are called on, while GetProcessList ignores its arguments and answers through
// the result.
const CFuncDef kRecords[] = {
    {GetProcessList, "Zelk::GetProcessList(void)"},
    {GetProcessInfo, "ProcessData::GetProcessInfo(void)"},
    {GetMemoryUsage, "ProcessData::GetMemoryUsage(void)"},
};

}  // namespace
}  // namespace systools

ZkBindingGroup ProcessBindings() {
  // The count is computed from the table, so a new row is included without a change here.
  return ZkBindingGroup{systools::kRecords, static_cast<int>(sizeof systools::kRecords / sizeof systools::kRecords[0])};
}
