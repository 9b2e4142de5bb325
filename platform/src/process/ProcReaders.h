// Layer-internal: what the process calls read from /proc, as plain values.
//
// The readers take the files' texts, so that they are tested (and fuzzed)
// on texts of the tests' own; the loaders read the files. `stat` puts the
// short name in parentheses and the name may itself hold parentheses or
// blanks, so the fields after it are counted from the last ')'. A map line
// is "start-end perms offset dev inode [path]"; a mapping is file-backed
// when it has an inode and an absolute path (not "[heap]", not an
// anonymous one, not a deleted file's "(deleted)" suffix cut off here).
#ifndef ZELK_PLATFORM_SRC_PROCESS_PROCREADERS_H
#define ZELK_PLATFORM_SRC_PROCESS_PROCREADERS_H

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace zk {
namespace proc {

struct ProcessStat {
  int32_t Pid = 0;
  std::string Comm;
  int32_t ParentPid = 0;
  uint64_t UserTicks = 0;    // clock ticks
  uint64_t KernelTicks = 0;  // clock ticks
  int32_t Threads = 0;
  uint64_t StartTicks = 0;   // clock ticks after boot
};

// False for a text that is not a whole `stat` line.
bool ParseStat(const std::string& text, ProcessStat* stat);

// `btime` of /proc/stat, seconds since 1970; false when it has none.
bool ParseBootTime(const std::string& text, uint64_t* seconds);

struct Mapping {
  uint64_t Start = 0;
  uint64_t End = 0;
  bool Read = false, Write = false, Execute = false, Shared = false;
  uint64_t Inode = 0;
  std::string Path;  // empty for anonymous mappings
  bool FileBacked() const { return Inode != 0 && !Path.empty() && Path[0] == '/'; }
};

// The lines that read as mappings; others are skipped.
std::vector<Mapping> ParseMaps(const std::string& text);

// The eight image-space sums of the file-backed mappings, in bytes, in the
// counters' order: no access, read only, read/write, write copy,
// executable, exec read only, exec read/write, exec write copy. A private
// writable mapping is a write copy; each sum stops at 0xFFFFFFFF.
void ImageSpace(const std::vector<Mapping>& maps, uint32_t sums[8]);

// The process IDs of /proc, ascending.
std::vector<int32_t> ListProcesses();
// The whole file, false when it cannot be read.
bool ReadFile(const std::string& path, std::string* text);
// The process's `stat`, false when it has ended.
bool LoadStat(int32_t pid, ProcessStat* stat);
// The executable's path, empty when the link cannot be read.
std::string ExecutablePath(int32_t pid);
// The executable's file name, else `comm`.
std::string ExecutableName(int32_t pid, const ProcessStat& stat);
// The owner of /proc/PID, false when the process has ended.
bool OwnerOf(int32_t pid, uid_t* uid);
// Seconds since 1970 at boot, 0 when unknown.
uint64_t BootTime();
// Clock ticks per second of `stat`.
uint64_t TicksPerSecond();

// 100 ns units for clock ticks, and the file time (100 ns since 1601) of a
// process started `startTicks` after a boot at `bootSeconds`.
uint64_t TicksToUnits(uint64_t ticks, uint64_t perSecond);
uint64_t StartFileTime(uint64_t bootSeconds, uint64_t startTicks, uint64_t perSecond);

}  // namespace proc
}  // namespace zk

#endif
