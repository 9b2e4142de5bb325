#include "ProcReaders.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace zk {
namespace proc {
namespace {

bool Number(const std::string& word, uint64_t* value) {
  if (word.empty() || word.size() > 20) return false;
  uint64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    const uint64_t next = v * 10 + static_cast<uint64_t>(c - '0');
    if (next / 10 != v) return false;
    v = next;
  }
  *value = v;
  return true;
}

bool SignedNumber(const std::string& word, int32_t* value) {
  const bool negative = !word.empty() && word[0] == '-';
  uint64_t v;
  if (!Number(negative ? word.substr(1) : word, &v) || v > 0x7FFFFFFFu) return false;
  *value = negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
  return true;
}

bool Hex(const std::string& word, uint64_t* value) {
  if (word.empty() || word.size() > 16) return false;
  uint64_t v = 0;
  for (char c : word) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    v = v << 4 | static_cast<uint64_t>(digit);
  }
  *value = v;
  return true;
}

}  // namespace

bool ParseStat(const std::string& text, ProcessStat* stat) {
  const size_t open = text.find(" (");
  const size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open + 2) return false;
  ProcessStat s;
  if (!SignedNumber(text.substr(0, open), &s.Pid)) return false;
  s.Comm = text.substr(open + 2, close - open - 2);
  std::istringstream rest(text.substr(close + 1));
  std::vector<std::string> fields;
  std::string word;
  while (fields.size() < 20 && rest >> word) fields.push_back(word);
  // Fields 3 (the state) to 22 (the start) of the line.
  if (fields.size() < 20) return false;
  uint64_t threads;
  if (!SignedNumber(fields[1], &s.ParentPid) || !Number(fields[11], &s.UserTicks) ||
      !Number(fields[12], &s.KernelTicks) || !Number(fields[17], &threads) || threads > 0x7FFFFFFFu ||
      !Number(fields[19], &s.StartTicks))
    return false;
  s.Threads = static_cast<int32_t>(threads);
  *stat = s;
  return true;
}

bool ParseBootTime(const std::string& text, uint64_t* seconds) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, 6, "btime ") != 0) continue;
    std::string value = line.substr(6);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    return Number(value, seconds);
  }
  return false;
}

std::vector<Mapping> ParseMaps(const std::string& text) {
  std::vector<Mapping> maps;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string range, perms, offset, device, inode;
    if (!(words >> range >> perms >> offset >> device >> inode)) continue;
    const size_t dash = range.find('-');
    Mapping m;
    if (dash == std::string::npos || !Hex(range.substr(0, dash), &m.Start) || !Hex(range.substr(dash + 1), &m.End) ||
        m.End < m.Start || perms.size() != 4 || !Number(inode, &m.Inode))
      continue;
    m.Read = perms[0] == 'r';
    m.Write = perms[1] == 'w';
    m.Execute = perms[2] == 'x';
    m.Shared = perms[3] == 's';
    std::string path;
    std::getline(words, path);
    const size_t first = path.find_first_not_of(' ');
    path = first == std::string::npos ? std::string() : path.substr(first);
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      path.resize(path.size() - deleted.size());
    m.Path = path;
    maps.push_back(m);
  }
  return maps;
}

void ImageSpace(const std::vector<Mapping>& maps, uint32_t sums[8]) {
  uint64_t totals[8] = {0};
  for (const Mapping& m : maps) {
    if (!m.FileBacked()) continue;
    int kind = m.Write ? (m.Shared ? 2 : 3) : (m.Read ? 1 : 0);
    if (m.Execute) kind += 4;
    totals[kind] += m.End - m.Start;
  }
  for (int i = 0; i < 8; ++i) sums[i] = static_cast<uint32_t>(std::min<uint64_t>(totals[i], 0xFFFFFFFFu));
}

bool ReadFile(const std::string& path, std::string* text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text->clear();
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text->append(buffer, static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

std::vector<int32_t> ListProcesses() {
  std::vector<int32_t> pids;
  DIR* dir = opendir("/proc");
  if (!dir) return pids;
  while (struct dirent* entry = readdir(dir)) {
    int32_t pid;
    if (SignedNumber(entry->d_name, &pid) && pid > 0) pids.push_back(pid);
  }
  closedir(dir);
  std::sort(pids.begin(), pids.end());
  return pids;
}

bool LoadStat(int32_t pid, ProcessStat* stat) {
  std::string text;
  return ReadFile("/proc/" + std::to_string(pid) + "/stat", &text) && ParseStat(text, stat) && stat->Pid == pid;
}

std::string ExecutablePath(int32_t pid) {
  char target[4096];
  const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
  if (n <= 0) return std::string();
  std::string path(target, static_cast<size_t>(n));
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  return path;
}

std::string ExecutableName(int32_t pid, const ProcessStat& stat) {
  const std::string path = ExecutablePath(pid);
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? stat.Comm : name;
}

bool OwnerOf(int32_t pid, uid_t* uid) {
  struct stat info;
  if (stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0) return false;
  *uid = info.st_uid;
  return true;
}

uint64_t BootTime() {
  std::string text;
  uint64_t seconds = 0;
  if (!ReadFile("/proc/stat", &text) || !ParseBootTime(text, &seconds)) return 0;
  return seconds;
}

uint64_t TicksPerSecond() {
  const long ticks = sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<uint64_t>(ticks) : 100u;
}

uint64_t TicksToUnits(uint64_t ticks, uint64_t perSecond) {
  if (!perSecond) return 0;
  return ticks / perSecond * 10000000u + ticks % perSecond * 10000000u / perSecond;
}

uint64_t StartFileTime(uint64_t bootSeconds, uint64_t startTicks, uint64_t perSecond) {
  const uint64_t kEpochUnits = 116444736000000000ull;  // 1601-01-01 to 1970-01-01
  return kEpochUnits + bootSeconds * 10000000u + TicksToUnits(startTicks, perSecond);
}

}  // namespace proc
}  // namespace zk
