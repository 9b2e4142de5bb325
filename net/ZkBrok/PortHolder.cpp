// The holder of a listening port and the recovery's gate (PortHolder.h).
#include "PortHolder.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace zkbrok {

namespace {

// Takes the entries of /proc whose whole name is a positive number: strtol stops early at a name
// such as "self", so the end check rejects it. When /proc cannot be opened the list is empty and
// every search built on it finds nothing.
std::vector<pid_t> Processes() {
  std::vector<pid_t> pids;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* entry = readdir(dir)) {
      char* end = nullptr;
      const long pid = strtol(entry->d_name, &end, 10);
      if (end && *end == 0 && pid > 0) pids.push_back((pid_t)pid);
    }
    closedir(dir);
  }
  // readdir promises no order. Sorting here is what makes the first match in FirstProcessNamed and
  // the front of PortHolders the lowest process ID.
  std::sort(pids.begin(), pids.end());
  return pids;
}

// The executable's file name, else the command name of /proc/PID/comm.
std::string NameOf(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  char target[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink((base + "/exe").c_str(), target, sizeof target - 1);
  if (n > 0) {
    std::string path(target, (size_t)n);
    const std::string deleted = " (deleted)";
    // The kernel adds this suffix once the running executable's file is removed or replaced:
    // "/opt/zkbrok (deleted)" must still give "zkbrok".
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      path.resize(path.size() - deleted.size());
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  // Reached when the link cannot be read, as for a kernel thread or another user's process.
  char comm[64] = {};
  FILE* file = fopen((base + "/comm").c_str(), "re");
  if (!file) return std::string();
  const bool read = fgets(comm, sizeof comm, file) != nullptr;
  fclose(file);
  if (!read) return std::string();
  comm[strcspn(comm, "\n")] = 0;
  return comm;
}

// The inodes of the sockets listening on the port (state 0A) that keep it
// from being bound on the address. /proc/net/tcp writes the address as the
// hexadecimal number of its network-order word.
std::vector<unsigned long> ListeningInodes(int port, uint32_t address) {
  std::vector<unsigned long> found;
  FILE* file = fopen("/proc/net/tcp", "re");
  if (!file) return found;
  char line[512];
  // The first line holds the column titles and is skipped.
  if (fgets(line, sizeof line, file)) {
    while (fgets(line, sizeof line, file)) {
      unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0, state = 0;
      unsigned long inode = 0;
      if (sscanf(line, " %*d: %x:%x %x:%x %x %*x:%*x %*x:%*x %*x %*u %*u %lu", &localAddress, &localPort,
                 &remoteAddress, &remotePort, &state, &inode) != 6 ||
          (int)localPort != port || state != 0x0A)
        continue;
      // A wildcard on either side overlaps with any address; otherwise only the same address
      // conflicts.
      if (address == 0 || localAddress == 0 || localAddress == address) found.push_back(inode);
    }
  }
  fclose(file);
  return found;
}

// False also when the descriptor folder cannot be opened, for instance for lack of rights, so such
// a holder is missing from PortHolders.
bool HoldsInode(pid_t pid, unsigned long inode) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  bool holds = false;
  while (!holds) {
    dirent* entry = readdir(dir);
    if (!entry) break;
    // The wanted text is far shorter than this buffer, so a longer link target that gets cut off
    // cannot match it.
    char target[64];
    const ssize_t n = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (n > 0) {
      target[n] = 0;
      holds = wanted == target;
    }
  }
  closedir(dir);
  return holds;
}

}  // namespace

std::vector<pid_t> PortHolders(int port, uint32_t address) {
  std::vector<pid_t> holders;
  const std::vector<unsigned long> inodes = ListeningInodes(port, address);
  if (inodes.empty()) return holders;
  for (pid_t pid : Processes())
    for (unsigned long inode : inodes)
      if (HoldsInode(pid, inode)) {
        holders.push_back(pid);
        // One matching socket is enough, so a process is listed once even when it holds several.
        break;
      }
  return holders;
}

pid_t ListeningProcess(int port, uint32_t address) {
  const std::vector<pid_t> holders = PortHolders(port, address);
  return holders.empty() ? 0 : holders.front();
}

pid_t FirstProcessNamed(const std::string& name) {
  for (pid_t pid : Processes())
    if (strcasecmp(NameOf(pid).c_str(), name.c_str()) == 0) return pid;
  return 0;
}

bool RecoveryMayEnd(int port, uint32_t address) {
  const pid_t first = FirstProcessNamed("zkbrok");
  if (first <= 0 || first == getpid()) return false;
  struct stat info;
  // The owner of the /proc entry stands for the process's user. stat also fails when the process
  // has ended meanwhile, and the answer is then no.
  if (stat(("/proc/" + std::to_string(first)).c_str(), &info) != 0 || info.st_uid != geteuid()) return false;
  const std::vector<pid_t> holders = PortHolders(port, address);
  // Ending it frees the port only when it is the one holder.
  return holders.size() == 1 && holders.front() == first;
}

}  // namespace zkbrok
