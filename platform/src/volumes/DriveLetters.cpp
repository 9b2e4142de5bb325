// The drive letters of [Drives] in the Windows folder's zelk.ini, and
// GetLogicalDrives over them (see platform/windevice.h).
//
// The file is parsed here rather than through the profile calls: those
// convert paths with ZkNativePath, which asks this table, and hold the
// profile lock meanwhile. A letter met while the table itself is being
// found (ZELK_WINDIR given with a drive) stands for the root.
#include "volumes/DriveLetters.h"

#include <windows.h>

#include "platform/windevice.h"

#include <ctype.h>
#include <string.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <mutex>
#include <string>

namespace {

struct Table {
  std::string file;  // the ini file the table was read from
  struct timespec changed = {0, 0};
  off_t size = -1;
  ino_t inode = 0;
  std::array<std::string, 26> folders;  // empty: no line for the letter
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

Table& Current() {
  static Table* table = new Table;
  return *table;
}

thread_local bool t_finding = false;

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string out = text.substr(begin, end - begin);
  if (out.size() >= 2 && (out[0] == '"' || out[0] == '\'') && out.back() == out[0]) out = out.substr(1, out.size() - 2);
  return out;
}

// Section and key names without case, ';' comments, the first line of a
// letter winning: the rules of the layer's ini files.
void Read(Table& table) {
  table.folders.fill(std::string());
  std::ifstream in(table.file);
  bool inDrives = false;
  for (std::string line; std::getline(in, line);) {
    const std::string text = Trimmed(line);
    if (text.empty() || text[0] == ';') continue;
    if (text[0] == '[') {
      const size_t close = text.find(']');
      inDrives = close != std::string::npos && strcasecmp(Trimmed(text.substr(1, close - 1)).c_str(), "Drives") == 0;
      continue;
    }
    const size_t equals = text.find('=');
    if (!inDrives || equals == std::string::npos) continue;
    std::string key = Trimmed(text.substr(0, equals));
    if (key.size() == 2 && key[1] == ':') key.pop_back();
    if (key.size() != 1 || !isalpha(static_cast<unsigned char>(key[0]))) continue;
    const int index = toupper(static_cast<unsigned char>(key[0])) - 'A';
    std::string folder = Trimmed(text.substr(equals + 1));
    if (index == 'C' - 'A' || folder.empty() || folder[0] != '/' || !table.folders[index].empty()) continue;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    table.folders[index] = folder;
  }
}

// The table as the file says now.
Table& Fresh() {
  Table& table = Current();
  const std::string file = ZkWindowsFolder() + "/zelk.ini";
  struct stat st;
  const bool exists = stat(file.c_str(), &st) == 0;
  const struct timespec changed = exists ? st.st_mtim : timespec{0, 0};
  const off_t size = exists ? st.st_size : -1;
  const ino_t inode = exists ? st.st_ino : 0;
  if (file != table.file || size != table.size || inode != table.inode || changed.tv_sec != table.changed.tv_sec ||
      changed.tv_nsec != table.changed.tv_nsec) {
    table.file = file;
    table.size = size;
    table.inode = inode;
    table.changed = changed;
    Read(table);
  }
  return table;
}

}  // namespace

namespace zk {

bool MappedDriveFolder(char letter, std::string* folder) {
  if (!isalpha(static_cast<unsigned char>(letter))) return false;
  const int index = toupper(static_cast<unsigned char>(letter)) - 'A';
  if (index == 'C' - 'A' || t_finding) return false;
  std::lock_guard<std::mutex> hold(TableLock());
  t_finding = true;
  const std::string& found = Fresh().folders[index];
  t_finding = false;
  if (found.empty()) return false;
  if (folder) *folder = found;
  return true;
}

std::array<std::string, 26> DriveFolders() {
  if (t_finding) return std::array<std::string, 26>();
  std::lock_guard<std::mutex> hold(TableLock());
  t_finding = true;
  const std::array<std::string, 26> folders = Fresh().folders;
  t_finding = false;
  return folders;
}

}  // namespace zk

extern "C" {

DWORD GetLogicalDrives(void) {
  zk::EnsureDrivePolling();
  DWORD drives = 1u << ('C' - 'A');
  const std::array<std::string, 26> folders = zk::DriveFolders();
  for (int i = 0; i < 26; ++i) {
    struct stat st;
    if (!folders[i].empty() && stat(folders[i].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) drives |= 1u << i;
  }
  SetLastError(ERROR_SUCCESS);
  return drives;
}

}  // extern "C"
