// FindExecutableA over shared-mime-info's globs and the XDG association
// files.
#include "platform/winassoc.h"

#include <fnmatch.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/winfile.h"
#include "shell/MimeTypes.h"

namespace {

using zk::shell::GlobMatch;
using zk::shell::GlobEntry;
using zk::shell::MatchGlobs;
using zk::shell::ReadGlobLines;

// Finds the program that opens a file, going from the file's name to a MIME type and from the type
// to a desktop entry. ZkMimeTypeOfName matches the name against the glob files of the data
// folders; ProgramOfType looks the type up in the mimeapps.list files and then in mimeinfo.cache,
// and ProgramOf turns a listed desktop id into a program path. FindExecutableA joins the two
// halves. Parsed glob files are shared between threads under g_globsLock, while the association
// and desktop files are read anew on each lookup. An empty string means "not set" or "not found"
// along the whole path.
std::string Environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// Without HOME the result is empty rather than a path at the root, and the callers then leave the
// folder out.
std::string HomeFolder(const char* below) {
  const std::string home = Environment("HOME");
  return home.empty() ? std::string() : home + below;
}

// Empty parts are dropped: "/a::/b" gives "/a" and "/b". For PATH this means that an empty part
// does not stand for the current folder.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ':'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// The user's folder comes first, then the system's in their listed order. ProgramOf and
// ProgramOfType stop at the first usable hit, so this order is what lets a user's file win.
std::vector<std::string> DataFolders() {
  std::vector<std::string> folders;
  std::string home = Environment("XDG_DATA_HOME");
  if (home.empty()) home = HomeFolder("/.local/share");
  if (!home.empty()) folders.push_back(home);
  std::string dirs = Environment("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  for (const std::string& d : SplitList(dirs)) folders.push_back(d);
  return folders;
}

std::vector<std::string> ConfigFolders() {
  std::vector<std::string> folders;
  std::string home = Environment("XDG_CONFIG_HOME");
  if (home.empty()) home = HomeFolder("/.config");
  if (!home.empty()) folders.push_back(home);
  std::string dirs = Environment("XDG_CONFIG_DIRS");
  if (dirs.empty()) dirs = "/etc/xdg";
  for (const std::string& d : SplitList(dirs)) folders.push_back(d);
  return folders;
}

// stat follows links, so a link to a regular file counts as one.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A glob file as last read, kept while the file is the same (its inode,
// size and time of change): a folder view asks for the type of every name
// it shows, and a glob list has a thousand lines and more.
struct ReadGlobs {
  ino_t Inode = 0;
  off_t Size = -1;
  time_t Changed = 0;
  // Tells apart two changes that fall within the same second.
  long ChangedNs = 0;
  // False in a new entry, so an existing file differs from it and is read the first time.
  bool Found = false;
  std::vector<GlobEntry> Entries;
};

// Held through the matching as well as the reading, since another thread could otherwise replace
// the entries being matched.
std::mutex g_globsLock;
// Never deleted, so it stays usable while static objects are destroyed at exit.
std::map<std::string, ReadGlobs>* g_globs = new std::map<std::string, ReadGlobs>;

// Matches the name against one glob file, read again only when it changed;
// false when there is no such file.
bool MatchGlobFile(const std::string& path, bool weighted, const std::string& name, GlobMatch& best) {
  struct stat st;
  const bool found = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::lock_guard<std::mutex> hold(g_globsLock);
  ReadGlobs& cached = (*g_globs)[path];
  // A file that was missing and still is counts as unchanged, whatever the other fields hold.
  const bool same = cached.Found == found &&
                    (!found || (cached.Inode == st.st_ino && cached.Size == st.st_size &&
                                cached.Changed == st.st_ctim.tv_sec && cached.ChangedNs == st.st_ctim.tv_nsec));
  if (!same) {
    // Reset as a whole, so that a file that has vanished leaves no old entries behind.
    cached = ReadGlobs();
    cached.Found = found;
    if (found) {
      cached.Inode = st.st_ino;
      cached.Size = st.st_size;
      cached.Changed = st.st_ctim.tv_sec;
      cached.ChangedNs = st.st_ctim.tv_nsec;
      std::ifstream lines(path);
      cached.Entries = ReadGlobLines(lines, weighted);
    }
  }
  if (found) MatchGlobs(cached.Entries, name, best);
  return found;
}

// The data folders' glob files: globs2 when a folder has it, else globs.
void ScanGlobs(const std::string& folder, const std::string& name, GlobMatch& best) {
  // The result tells whether the file exists, not whether a name matched: a globs2 without a match
  // still keeps globs from being read.
  if (!MatchGlobFile(folder + "/mime/globs2", true, name, best)) MatchGlobFile(folder + "/mime/globs", false, name, best);
}

// The desktop ids listed for the type under one group of a key file.
std::vector<std::string> ListedIds(const std::string& path, const char* group, const std::string& type) {
  std::ifstream in(path);
  std::vector<std::string> ids;
  std::string line;
  bool inGroup = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // The whole line must be the header; any other header ends the group, and a group that
      // occurs twice is gathered from both places.
      inGroup = line == std::string("[") + group + "]";
      continue;
    }
    if (!inGroup) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (key != type) continue;
    // "a.desktop; b.desktop;" gives two ids: the blank before the second is cut, and the last
    // semicolon adds no empty one.
    std::stringstream list(line.substr(eq + 1));
    std::string id;
    while (std::getline(list, id, ';')) {
      while (!id.empty() && id[0] == ' ') id.erase(0, 1);
      if (!id.empty()) ids.push_back(id);
    }
  }
  return ids;
}

// The value of a key in the [Desktop Entry] group.
std::string EntryValue(const std::string& path, const char* wanted) {
  std::ifstream in(path);
  std::string line;
  bool inGroup = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!inGroup || eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // The whole key is compared, so a translated key such as "Name[de]" does not answer for
    // "Name".
    if (key != wanted) continue;
    size_t at = eq + 1;
    while (at < line.size() && line[at] == ' ') ++at;
    // The first line with the key wins. An absent key, an empty value and an unreadable file look
    // the same to the caller.
    return line.substr(at);
  }
  return std::string();
}

// The first word of an Exec line; a quoted word loses its quotes and
// escapes.
std::string FirstWord(const std::string& exec) {
  std::string word;
  size_t at = 0;
  while (at < exec.size() && exec[at] == ' ') ++at;
  if (at < exec.size() && exec[at] == '"') {
    for (++at; at < exec.size() && exec[at] != '"'; ++at) {
      // Skips the backslash and takes the next character as it is, so an escaped quote joins the
      // word instead of ending it.
      if (exec[at] == '\\' && at + 1 < exec.size()) ++at;
      word += exec[at];
    }
    return word;
  }
  while (at < exec.size() && exec[at] != ' ') word += exec[at++];
  return word;
}

std::string OnPath(const std::string& program) {
  // A name with a slash is returned as it stands, without a search or a check that it exists.
  if (program.empty() || program.find('/') != std::string::npos) return program;
  for (const std::string& folder : SplitList(Environment("PATH"))) {
    const std::string candidate = folder + "/" + program;
    // A folder can pass the X_OK test too, hence the check for a regular file.
    if (IsFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

// The program of a desktop id, empty when no usable desktop file has it.
std::string ProgramOf(const std::string& id) {
  // The id becomes part of a path, so one that could lead out of the applications folder is
  // refused.
  if (id.find('/') != std::string::npos || id == "." || id == "..") return std::string();
  for (const std::string& folder : DataFolders()) {
    const std::string path = folder + "/applications/" + id;
    if (!IsFile(path)) continue;
    // Ends the search instead of going on, so a hidden entry in the user's folder masks a system
    // entry of the same id.
    if (EntryValue(path, "Hidden") == "true") return std::string();
    // The first folder that has the file decides, even when its program is not found.
    return OnPath(FirstWord(EntryValue(path, "Exec")));
  }
  return std::string();
}

std::string ProgramOfType(const std::string& type) {
  std::vector<std::string> lists;
  for (const std::string& folder : ConfigFolders()) lists.push_back(folder + "/mimeapps.list");
  for (const std::string& folder : DataFolders()) lists.push_back(folder + "/applications/mimeapps.list");
  // Every list is asked for a default before any is asked for an added association, so a system
  // default comes before a user's addition.
  for (const char* group : {"Default Applications", "Added Associations"}) {
    for (const std::string& list : lists) {
      for (const std::string& id : ListedIds(list, group, type)) {
        const std::string program = ProgramOf(id);
        // An id without a usable program does not end the search; the next one listed is tried.
        if (!program.empty()) return program;
      }
    }
  }
  for (const std::string& folder : DataFolders()) {
    for (const std::string& id : ListedIds(folder + "/applications/mimeinfo.cache", "MIME Cache", type)) {
      const std::string program = ProgramOf(id);
      if (!program.empty()) return program;
    }
  }
  return std::string();
}

}  // namespace

std::vector<std::string> zk::shell::MimeDataFolders() { return DataFolders(); }

std::string ZkMimeTypeOfName(const std::string& name) {
  GlobMatch best;
  // One GlobMatch goes through all the folders, so the choice is made over all of them and not at
  // the first folder with a match.
  for (const std::string& folder : DataFolders()) ScanGlobs(folder, name, best);
  return best.Type;
}

extern "C" {

HINSTANCE FindExecutableA(LPCSTR lpFile, LPCSTR lpDirectory, LPSTR lpResult) {
  // Emptied before any check, so that a failed call leaves no old text in the buffer.
  if (lpResult) lpResult[0] = '\0';
  if (!lpFile || !*lpFile || !lpResult) return static_cast<HINSTANCE>(2);
  std::string path = ZkNativePath(lpFile);
  if (path[0] != '/' && lpDirectory && *lpDirectory) {
    std::string folder = ZkNativePath(lpDirectory);
    if (folder.back() != '/') folder += '/';
    path = folder + path;
  }
  if (!IsFile(path)) return static_cast<HINSTANCE>(2);
  const std::string type = ZkMimeTypeOfName(PathFindFileNameA(path.c_str()));
  const std::string program = type.empty() ? std::string() : ProgramOfType(type);
  // The result buffer is taken to hold MAX_PATH characters with the closing zero, so a path of
  // exactly MAX_PATH is already too long.
  if (program.empty() || program.size() >= MAX_PATH) return static_cast<HINSTANCE>(SE_ERR_NOASSOC);
  memcpy(lpResult, program.c_str(), program.size() + 1);
  // Callers take a value above 32 as success; the failures above return smaller ones.
  return static_cast<HINSTANCE>(42);
}

}  // extern "C"
