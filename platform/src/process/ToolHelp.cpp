// Tool-help snapshots, OpenProcess and GetProcessTimes (wintoolhelp.h) over
// /proc.
#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "HandleTable.h"
#include "LastError.h"
#include "OpenedProcesses.h"
#include "ProcReaders.h"
#include "platform/winsecurity.h"
#include "platform/wintoolhelp.h"

// Answers the Windows tool-help, process and user name calls from what /proc and the password
// database tell. A snapshot is filled completely before its handle is registered, and the First
// and Next calls then only walk the stored entries through Answer. OpenProcess keeps a process ID
// together with its start time, and OpenedProcessOwner checks that pair again at each use, since
// Linux gives IDs out anew. GetProcessId and GetProcessTimes both go through that check before
// they answer.
static_assert(sizeof(PROCESSENTRY32) == 296 && sizeof(MODULEENTRY32) == 548, "the records' published sizes");

namespace zk {
namespace {

// Kinds of the layer's own, outside the shared list, like the file kinds.
const HandleKind kSnapshotKind = static_cast<HandleKind>(0x1351);
const HandleKind kOpenedProcessKind = static_cast<HandleKind>(0x1352);

// The executable's module in a module snapshot, and the identifier its
// process entry carries.
const DWORD kExecutableModule = 1;

// One class serves both kinds of snapshot: only the list asked for is filled, and the other stays
// empty. The lists do not change once the handle exists; only Next moves.
class Snapshot : public KernelObject {
 public:
  Snapshot() : KernelObject(kSnapshotKind) {}
  std::vector<PROCESSENTRY32> Processes;
  std::vector<MODULEENTRY32> Modules;
  size_t Next = 0;  // the entry Next answers; under Lock
  std::mutex Lock;
};

// Holds no claim on the process, which may end while the handle is open; users of the handle must
// compare StartTicks with a fresh `stat`.
class OpenedProcess : public KernelObject {
 public:
  OpenedProcess(pid_t pid, uint64_t start) : KernelObject(kOpenedProcessKind), Pid(pid), StartTicks(start) {}
  const pid_t Pid;
  const uint64_t StartTicks;  // tells this process from a later one of its ID
};

// Cuts text that does not fit and always closes it with a 0: a size of 4 turns "hello" into "hel".
// The size must be at least 1, as size - 1 would wrap around.
void CopyText(char* target, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  memcpy(target, text.data(), n);
  target[n] = 0;
}

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void TakeProcesses(Snapshot& snapshot) {
  for (int32_t pid : proc::ListProcesses()) {
    proc::ProcessStat stat;
    // A process may end between the listing and this read; it is left out and the snapshot goes
    // on.
    if (!proc::LoadStat(pid, &stat)) continue;
    PROCESSENTRY32 entry;
    memset(&entry, 0, sizeof entry);
    entry.dwSize = sizeof entry;
    entry.th32ProcessID = static_cast<DWORD>(pid);
    entry.th32ModuleID = kExecutableModule;
    entry.cntThreads = static_cast<DWORD>(stat.Threads);
    entry.th32ParentProcessID = static_cast<DWORD>(stat.ParentPid);
    // The same value for every process; it is not read from /proc.
    entry.pcPriClassBase = 8;
    CopyText(entry.szExeFile, sizeof entry.szExeFile, proc::ExecutableName(pid, stat));
    snapshot.Processes.push_back(entry);
  }
}

MODULEENTRY32 ModuleEntry(pid_t pid, DWORD id, const std::string& path, uint64_t start, uint64_t end) {
  MODULEENTRY32 entry;
  memset(&entry, 0, sizeof entry);
  entry.dwSize = sizeof entry;
  entry.th32ModuleID = id;
  entry.th32ProcessID = static_cast<DWORD>(pid);
  entry.GlblcntUsage = entry.ProccntUsage = 1;
  // The record has 32 bits for the base, so only the low half of a longer address stays:
  // 0x7F1200400000 becomes 0x00400000. The size below is capped instead of cut.
  entry.modBaseAddr = entry.hModule = static_cast<DWORD>(start);
  entry.modBaseSize = static_cast<DWORD>(std::min<uint64_t>(end - start, 0xFFFFFFFFu));
  CopyText(entry.szModule, sizeof entry.szModule, FileName(path));
  CopyText(entry.szExePath, sizeof entry.szExePath, path);
  return entry;
}

// False only when the process's `stat` cannot be read. Without readable maps the list still holds
// the executable, with base and size 0.
bool TakeModules(Snapshot& snapshot, pid_t pid) {
  proc::ProcessStat stat;
  if (!proc::LoadStat(pid, &stat)) return false;
  const std::string exe = proc::ExecutablePath(pid);
  std::string maps;
  std::vector<proc::Mapping> mappings;
  if (proc::ReadFile("/proc/" + std::to_string(pid) + "/maps", &maps)) mappings = proc::ParseMaps(maps);
  // Each file once, from its lowest mapping to its highest end.
  std::map<std::string, std::pair<uint64_t, uint64_t>> extents;
  // The map sorts by path, so this keeps the order in which the files were first seen, which
  // decides their module IDs.
  std::vector<std::string> order;
  for (const proc::Mapping& m : mappings) {
    if (!m.FileBacked()) continue;
    auto found = extents.find(m.Path);
    if (found == extents.end()) {
      extents[m.Path] = {m.Start, m.End};
      order.push_back(m.Path);
    } else {
      // Gaps between a file's mappings count as part of it: 0x1000-0x2000 and 0x5000-0x6000 give
      // base 0x1000 and size 0x5000.
      found->second.first = std::min(found->second.first, m.Start);
      found->second.second = std::max(found->second.second, m.End);
    }
  }
  auto own = extents.find(exe);
  // When the link cannot be read, `comm` stands in for the path. An empty exe matches no extent,
  // because file-backed mappings have a path, so the base is 0 too.
  const std::string exePath = exe.empty() ? stat.Comm : exe;
  snapshot.Modules.push_back(ModuleEntry(pid, kExecutableModule, exePath, own == extents.end() ? 0 : own->second.first,
                                         own == extents.end() ? 0 : own->second.second));
  DWORD id = kExecutableModule;
  for (const std::string& path : order) {
    // The executable is already entry 1; the others count up from 2 without a gap.
    if (path == exe) continue;
    const auto& extent = extents[path];
    snapshot.Modules.push_back(ModuleEntry(pid, ++id, path, extent.first, extent.second));
  }
  return true;
}

std::shared_ptr<Snapshot> SnapshotOf(HANDLE handle) {
  auto snapshot = LookupHandleOf<Snapshot>(handle, kSnapshotKind);
  if (!snapshot) SetLastError(ERROR_INVALID_HANDLE);
  return snapshot;
}

// Walks either list, chosen by the member pointer. The caller must set dwSize beforehand, or the
// call fails with ERROR_BAD_LENGTH. A Next without a First starts at entry 0.
template <class Entry>
BOOL Answer(HANDLE handle, Entry* entry, std::vector<Entry> Snapshot::*list, bool first) {
  std::shared_ptr<Snapshot> snapshot = SnapshotOf(handle);
  if (!snapshot) return FALSE;
  if (!entry || entry->dwSize < sizeof(Entry)) return Fail<BOOL>(ERROR_BAD_LENGTH, FALSE);
  std::lock_guard<std::mutex> guard(snapshot->Lock);
  if (first) snapshot->Next = 0;
  const std::vector<Entry>& entries = (*snapshot).*list;
  // Next stays at the end, so further calls fail the same way until a First call resets it. An
  // empty list ends here at once, as when modules are asked of a process snapshot.
  if (snapshot->Next >= entries.size()) return Fail<BOOL>(ERROR_NO_MORE_FILES, FALSE);
  *entry = entries[snapshot->Next++];
  return TRUE;
}

}  // namespace

// Resolves a handle to a live process and its owner. Either output may be null, and both are
// written only on success.
bool OpenedProcessOwner(HANDLE process, pid_t* pid, uid_t* uid) {
  pid_t id;
  std::shared_ptr<OpenedProcess> opened;
  if (process == GetCurrentProcess()) {
    id = getpid();
  } else {
    opened = LookupHandleOf<OpenedProcess>(process, kOpenedProcessKind);
    if (!opened) return Fail<bool>(ERROR_INVALID_HANDLE, false);
    id = opened->Pid;
  }
  proc::ProcessStat stat;
  uid_t owner;
  // The start time is compared only for opened handles; the current process cannot have been
  // replaced by another. A differing time means that the ID now belongs to a later process.
  if (!proc::LoadStat(id, &stat) || (opened && stat.StartTicks != opened->StartTicks) || !proc::OwnerOf(id, &owner))
    return Fail<bool>(ERROR_INVALID_HANDLE, false);
  if (pid) *pid = id;
  if (uid) *uid = owner;
  return true;
}

}  // namespace zk

extern "C" {

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID) {
  auto snapshot = std::make_shared<zk::Snapshot>();
  // The flags must equal one of the two values; a combination of them is refused.
  if (dwFlags == TH32CS_SNAPPROCESS) {
    zk::TakeProcesses(*snapshot);
  } else if (dwFlags == TH32CS_SNAPMODULE) {
    // ID 0 means the calling process. An ID above 0x7FFFFFFF turns negative in pid_t and is
    // refused below.
    const pid_t pid = th32ProcessID ? static_cast<pid_t>(th32ProcessID) : getpid();
    if (pid <= 0 || !zk::TakeModules(*snapshot, pid))
      return zk::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  } else {
    return zk::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }
  HANDLE handle = zk::RegisterHandle(snapshot);
  return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) {
  return zk::Answer(hSnapshot, lppe, &zk::Snapshot::Processes, true);
}
BOOL Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) {
  return zk::Answer(hSnapshot, lppe, &zk::Snapshot::Processes, false);
}
BOOL Module32First(HANDLE hSnapshot, LPMODULEENTRY32 lpme) {
  return zk::Answer(hSnapshot, lpme, &zk::Snapshot::Modules, true);
}
BOOL Module32Next(HANDLE hSnapshot, LPMODULEENTRY32 lpme) {
  return zk::Answer(hSnapshot, lpme, &zk::Snapshot::Modules, false);
}

// The requested rights and the inherit flag are ignored; access depends on the user alone.
HANDLE OpenProcess(DWORD, BOOL, DWORD dwProcessId) {
  const pid_t pid = static_cast<pid_t>(dwProcessId);
  zk::proc::ProcessStat stat;
  uid_t owner;
  if (pid <= 0 || static_cast<DWORD>(pid) != dwProcessId || !zk::proc::LoadStat(pid, &stat) ||
      !zk::proc::OwnerOf(pid, &owner))
    return zk::Fail<HANDLE>(ERROR_INVALID_PARAMETER, 0);
  // Root may open any process, other users only those they own.
  if (geteuid() != 0 && owner != geteuid()) return zk::Fail<HANDLE>(ERROR_ACCESS_DENIED, 0);
  return zk::RegisterHandle(std::make_shared<zk::OpenedProcess>(pid, stat.StartTicks));
}

DWORD GetProcessId(HANDLE Process) {
  pid_t pid;
  if (!zk::OpenedProcessOwner(Process, &pid, nullptr)) return 0;
  return static_cast<DWORD>(pid);
}

BOOL GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime, LPFILETIME lpKernelTime,
                     LPFILETIME lpUserTime) {
  if (!lpCreationTime || !lpExitTime || !lpKernelTime || !lpUserTime)
    return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  pid_t pid;
  zk::proc::ProcessStat stat;
  if (!zk::OpenedProcessOwner(hProcess, &pid, nullptr)) return FALSE;
  if (!zk::proc::LoadStat(pid, &stat)) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  const uint64_t boot = zk::proc::BootTime();
  // Without the boot time the start ticks cannot be placed on the calendar, so no times are given
  // at all.
  if (!boot) return zk::Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);
  const uint64_t perSecond = zk::proc::TicksPerSecond();
  // Splits 64 bits into the two halves of a file time: 0x100000005 gives low 5 and high 1.
  auto put = [](LPFILETIME time, uint64_t units) {
    time->dwLowDateTime = static_cast<DWORD>(units);
    time->dwHighDateTime = static_cast<DWORD>(units >> 32);
  };
  put(lpCreationTime, zk::proc::StartFileTime(boot, stat.StartTicks, perSecond));
  // The process was still there a moment ago, so it has no exit time.
  put(lpExitTime, 0);
  // Ticks become 100 ns units: 250 ticks at 100 per second are 2.5 seconds, or 25,000,000 units.
  put(lpKernelTime, zk::proc::TicksToUnits(stat.KernelTicks, perSecond));
  put(lpUserTime, zk::proc::TicksToUnits(stat.UserTicks, perSecond));
  return TRUE;
}

BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  struct passwd entry;
  struct passwd* found = nullptr;
  char lines[4096];
  std::string name;
  // A user without an entry gets the numeric ID as a name, so the call still succeeds.
  if (getpwuid_r(geteuid(), &entry, lines, sizeof lines, &found) == 0 && found)
    name = found->pw_name;
  else
    name = std::to_string(geteuid());
  // The count includes the closing 0, both on success and when the buffer is too small: "1000"
  // needs 5.
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!lpBuffer || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    return zk::Fail<BOOL>(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  memcpy(lpBuffer, name.c_str(), needed);
  *pcbBuffer = needed;
  return TRUE;
}

}  // extern "C"
