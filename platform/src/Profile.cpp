// The private-profile (ini file) functions.
//
// Each call reads the whole file (they are small) into lines, finds the
// section and key, and for writes saves the lines back; the file's own lines
// are kept as they are. Calls are serialised by one process-wide lock, so two
// threads writing the same file do not lose each other's changes.
#include <windows.h>

#include <errno.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "LastError.h"

namespace zk {
namespace {

std::mutex& ProfileLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// One line of an ini file, classified.
struct ParsedLine {
  enum Kind { Other, Section, Key } kind = Other;  // blank lines and comments are Other
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed, one pair of matching quotes removed
};

ParsedLine Parse(const std::string& line) {
  ParsedLine parsed;
  std::string text = Trimmed(line);
  if (text.empty() || text[0] == ';') return parsed;
  if (text[0] == '[') {
    size_t close = text.find(']');
    parsed.kind = ParsedLine::Section;
    parsed.name = Trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return parsed;
  }
  // A line without `=` is a key without a value, as Windows reads it.
  size_t equals = text.find('=');
  parsed.name = Trimmed(text.substr(0, equals));
  if (parsed.name.empty()) return parsed;
  parsed.kind = ParsedLine::Key;
  if (equals != std::string::npos) {
    std::string value = Trimmed(text.substr(equals + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
      value = value.substr(1, value.size() - 2);
    }
    parsed.value = value;
  }
  return parsed;
}

// An ini file as lines without their line ends.
struct IniFile {
  std::vector<std::string> lines;
  std::string lineEnd = "\n";  // the file's own: that of its first line
  bool byteOrderMark = false;  // a UTF-8 BOM to keep in front

  // Reads the file; a missing one is empty. False (last error set) when it
  // exists but cannot be read.
  bool Load(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
      if (errno == ENOENT || errno == ENOTDIR) return true;
      SetLastErrorFromErrno();
      return false;
    }
    std::string content;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0) content.append(block, n);
    fclose(file);
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      byteOrderMark = true;
      content.erase(0, 3);
    }
    size_t firstEnd = content.find('\n');
    if (firstEnd != std::string::npos && firstEnd > 0 && content[firstEnd - 1] == '\r') lineEnd = "\r\n";
    size_t start = 0;
    while (start < content.size()) {
      size_t end = content.find('\n', start);
      if (end == std::string::npos) end = content.size();
      std::string line = content.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      start = end + 1;
    }
    return true;
  }

  bool Save(const std::string& path) const {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
      SetLastErrorFromErrno();
      return false;
    }
    std::string content = byteOrderMark ? "\xEF\xBB\xBF" : "";
    for (const std::string& line : lines) content += line + lineEnd;
    bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
    if (fclose(file) != 0) written = false;
    if (!written) SetLastErrorFromErrno();
    return written;
  }

  // Index of the first header of the section, or -1.
  long FindSection(const char* name) const {
    for (size_t i = 0; i < lines.size(); ++i) {
      ParsedLine p = Parse(lines[i]);
      if (p.kind == ParsedLine::Section && SameName(p.name, name)) return static_cast<long>(i);
    }
    return -1;
  }

  // One past the section's last line: the next header or the end.
  size_t SectionEnd(long header) const {
    size_t i = static_cast<size_t>(header) + 1;
    while (i < lines.size() && Parse(lines[i]).kind != ParsedLine::Section) ++i;
    return i;
  }

  // Index of the key's first line in the section, or -1.
  long FindKey(long header, const char* key) const {
    size_t end = SectionEnd(header);
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
      ParsedLine p = Parse(lines[i]);
      if (p.kind == ParsedLine::Key && SameName(p.name, key)) return static_cast<long>(i);
    }
    return -1;
  }

  std::vector<std::string> SectionNames() const {
    std::vector<std::string> names;
    for (const std::string& line : lines) {
      ParsedLine p = Parse(line);
      if (p.kind == ParsedLine::Section) names.push_back(p.name);
    }
    return names;
  }

  std::vector<std::string> KeyNames(long header) const {
    std::vector<std::string> names;
    size_t end = SectionEnd(header);
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
      ParsedLine p = Parse(lines[i]);
      if (p.kind == ParsedLine::Key) names.push_back(p.name);
    }
    return names;
  }
};

bool HasFolder(const char* file) {
  return strchr(file, '\\') || strchr(file, '/') || (file[0] && file[1] == ':');
}

// Where a profile file lives: a bare name in the Windows folder ("win.ini"
// when none is given), anything else as a system path.
std::string ProfilePath(LPCSTR file) {
  if (!file || !*file) file = "win.ini";
  if (HasFolder(file)) return ZkNativePath(file);
  return ZkWindowsFolder() + "/" + file;
}

// The Windows folder always exists on Windows; here it is made (with its
// parents) when a profile is first written into it.
void MakeFolder(const std::string& folder) {
  for (size_t next = 1; next != std::string::npos;) {
    next = folder.find('/', next + 1);
    mkdir(folder.substr(0, next).c_str(), 0755);
  }
}

// Copies one text truncated to size - 1 and returns the count copied.
DWORD CopyText(const std::string& text, LPSTR buffer, DWORD size) {
  size_t n = text.size() < size ? text.size() : size - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// Copies names as zero-terminated texts followed by one more zero. When they
// do not fit, the last one is cut and the result is size - 2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  size_t at = 0;
  for (const std::string& name : names) {
    if (at + name.size() + 2 > size) {
      size_t room = size - 2 - at;
      memcpy(buffer + at, name.data(), room);
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
      return size - 2;
    }
    memcpy(buffer + at, name.c_str(), name.size() + 1);
    at += name.size() + 1;
  }
  buffer[at] = '\0';
  if (at == 0) buffer[1] = '\0';
  return static_cast<DWORD>(at);
}

// The key's value; false when the file, section or key is missing.
bool ReadValue(const IniFile& ini, LPCSTR section, LPCSTR key, std::string* value) {
  long header = ini.FindSection(section);
  if (header < 0) return false;
  long line = ini.FindKey(header, key);
  if (line < 0) return false;
  *value = Parse(ini.lines[line]).value;
  return true;
}

// A number as Windows reads profile integers (RtlCharToInteger with base 0):
// blanks, an optional sign, a 0x / 0o / 0b prefix, then digits up to the
// first character that is not one; no digits give 0.
UINT ParseProfileInteger(const std::string& text) {
  const char* p = text.c_str();
  while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) base = 16;
  if (p[0] == '0' && (p[1] == 'o' || p[1] == 'O')) base = 8;
  if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) base = 2;
  if (base != 10) p += 2;
  UINT value = 0;
  for (;; ++p) {
    unsigned digit;
    if (*p >= '0' && *p <= '9') digit = static_cast<unsigned>(*p - '0');
    else if (*p >= 'a' && *p <= 'f') digit = static_cast<unsigned>(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'F') digit = static_cast<unsigned>(*p - 'A' + 10);
    else break;
    if (digit >= base) break;
    value = value * base + digit;
  }
  return negative ? 0u - value : value;
}

}  // namespace
}  // namespace zk

extern "C" {

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  std::lock_guard<std::mutex> guard(zk::ProfileLock());
  zk::IniFile ini;
  ini.Load(zk::ProfilePath(lpFileName));  // an unreadable file reads as empty
  if (!lpAppName) return zk::CopyList(ini.SectionNames(), lpReturnedString, nSize);
  if (!lpKeyName) {
    long header = ini.FindSection(lpAppName);
    std::vector<std::string> keys;
    if (header >= 0) keys = ini.KeyNames(header);
    return zk::CopyList(keys, lpReturnedString, nSize);
  }
  std::string value;
  if (!zk::ReadValue(ini, lpAppName, lpKeyName, &value)) {
    value = lpDefault ? lpDefault : "";
    while (!value.empty() && value.back() == ' ') value.pop_back();
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  return zk::CopyText(value, lpReturnedString, nSize);
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  std::lock_guard<std::mutex> guard(zk::ProfileLock());
  zk::IniFile ini;
  ini.Load(zk::ProfilePath(lpFileName));
  std::string value;
  if (!zk::ReadValue(ini, lpAppName, lpKeyName, &value) || value.empty()) {
    return static_cast<UINT>(nDefault);
  }
  return zk::ParseProfileInteger(value);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                LPCSTR lpFileName) {
  if (!lpAppName) {
    // All null asks to flush a cache; there is none.
    if (!lpKeyName && !lpString) return TRUE;
    return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  }
  std::lock_guard<std::mutex> guard(zk::ProfileLock());
  std::string path = zk::ProfilePath(lpFileName);
  zk::IniFile ini;
  if (!ini.Load(path)) return FALSE;

  long header = ini.FindSection(lpAppName);
  if (!lpKeyName) {  // delete the section
    if (header < 0) return TRUE;
    ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + ini.SectionEnd(header));
  } else if (!lpString) {  // delete the key
    long line = header < 0 ? -1 : ini.FindKey(header, lpKeyName);
    if (line < 0) return TRUE;
    ini.lines.erase(ini.lines.begin() + line);
  } else if (header < 0) {  // new section at the end
    ini.lines.push_back(std::string("[") + lpAppName + "]");
    ini.lines.push_back(std::string(lpKeyName) + "=" + lpString);
  } else if (long line = ini.FindKey(header, lpKeyName); line >= 0) {
    // Keep the key's spelling in the file; replace its value.
    ini.lines[line] = zk::Parse(ini.lines[line]).name + "=" + lpString;
  } else {  // new key after the section's last line that is not blank
    size_t at = ini.SectionEnd(header);
    while (at > static_cast<size_t>(header) + 1 && zk::Trimmed(ini.lines[at - 1]).empty()) --at;
    ini.lines.insert(ini.lines.begin() + at, std::string(lpKeyName) + "=" + lpString);
  }
  if (!lpFileName || !zk::HasFolder(lpFileName)) zk::MakeFolder(ZkWindowsFolder());
  return ini.Save(path) ? TRUE : FALSE;
}

}  // extern "C"
