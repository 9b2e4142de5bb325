// Reading shared-mime-info's glob lists and type comments.
#include "shell/MimeTypes.h"

#include <fnmatch.h>
#include <stdlib.h>

#include <ctype.h>
#include <string.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace zk::shell {

namespace {

// Turns shared-mime-info's text into answers: which type a file name has, and what a type is
// called. Glob lines become entries once, and each entry is weighed against the best match so far,
// which the caller passes in and gets back improved. Comments are cut out of a type's XML by plain
// text search, have their entities undone, and are kept under a lock until a glob list on disk
// changes. Lowering touches ASCII letters alone, so the other bytes of UTF-8 names pass unchanged.
std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The slow path, for globs with real wildcards. The glob is tried as written and then with both
// sides lowered, so "*.[ch]" also takes "MAIN.C". With no flags, fnmatch lets "*" match a leading
// dot too.
void Consider(GlobMatch& best, int weight, const std::string& type, const std::string& glob, const std::string& name) {
  if (type.empty() || glob.empty()) return;
  if (fnmatch(glob.c_str(), name.c_str(), 0) != 0 &&
      fnmatch(Lowered(glob).c_str(), Lowered(name).c_str(), 0) != 0)
    return;
  if (weight > best.Weight || (weight == best.Weight && glob.size() > best.Length))
    best = GlobMatch{weight, glob.size(), type};
}

// Expects a code point already checked by the caller: no surrogate and nothing above 0x10FFFF.
// Shifts bind tighter than "|", so 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void AppendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// "&amp;" and its kin and "&#NN;" / "&#xHH;"; an entity that is none of
// these stays as it is written.
std::string Unescaped(const std::string& text) {
  static const struct {
    const char* name;
    char value;
  } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
    // The limit keeps a stray "&" from taking everything up to a distant semicolon for an entity.
    // The longest plain numeric form, "&#x10FFFF;", has its semicolon at distance 9 and fits.
    if (end == std::string::npos || end - i > 12) {
      out += text[i];
      continue;
    }
    const std::string entity = text.substr(i + 1, end - i - 1);
    bool done = false;
    for (const auto& named : kNamed)
      if (entity == named.name) {
        out += named.value;
        done = true;
      }
    if (!done && entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      const std::string digits = entity.substr(hex ? 2 : 1);
      char* stop = nullptr;
      const unsigned long code = digits.empty() ? 0 : strtoul(digits.c_str(), &stop, hex ? 16 : 10);
      // strtoul accepts signs and leading spaces, hence the extra search of the digits. An
      // overflowing number comes back as the largest unsigned long and fails the upper bound.
      if (stop && !*stop && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) &&
          digits.find_first_of("+- ") == std::string::npos) {
        AppendUtf8(out, code);
        done = true;
      }
    }
    if (!done) {
      // Only the "&" is written; the scan goes on with the next character, so a real entity
      // further along is still found.
      out += text[i];
      continue;
    }
    // Continues behind the semicolon, and what was written is not read again: "&amp;lt;" becomes
    // "&lt;", not "<".
    i = end;
  }
  return out;
}

// The type becomes part of a file path, so it must have exactly one slash with text on both sides,
// and neither part may begin with a dot: "../x" is refused.
bool PlainTypeName(const std::string& type) {
  const size_t slash = type.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == type.size()) return false;
  if (type.find('/', slash + 1) != std::string::npos || type[0] == '.' || type[slash + 1] == '.') return false;
  for (char c : type)
    if (!isalnum(static_cast<unsigned char>(c)) && !strchr("/.+-_", c)) return false;
  return true;
}

}  // namespace

// The comment of a type as its file has it now.
static std::string ReadTypeComment(const std::string& type);

std::vector<GlobEntry> ReadGlobLines(std::istream& lines, bool weighted) {
  std::vector<GlobEntry> entries;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find(':');
    if (a == std::string::npos) continue;
    GlobEntry entry;
    if (!weighted) {
      entry.Weight = 50;
      entry.Type = line.substr(0, a);
      entry.Glob = line.substr(a + 1);
    } else {
      const size_t b = line.find(':', a + 1);
      if (b == std::string::npos) continue;
      const size_t c = line.find(':', b + 1);
      // A weight runs from 0 to 100; a line with any other is no glob line
      // (a negative one would read as "no match" to the callers).
      const std::string number = line.substr(0, a);
      char* end = nullptr;
      const long weight = strtol(number.c_str(), &end, 10);
      if (number.empty() || *end || weight < 0 || weight > 100) continue;
      entry.Weight = static_cast<int>(weight);
      entry.Type = line.substr(a + 1, b - a - 1);
      // Flags after a third colon are dropped: "50:text/plain:*.txt:cs" gives the type
      // "text/plain" and the glob "*.txt". Without that colon the glob runs to the end of the
      // line.
      entry.Glob = line.substr(b + 1, c == std::string::npos ? c : c - b - 1);
    }
    // A zero byte ends no glob of a real list; such a line is refused.
    if (entry.Type.empty() || entry.Glob.empty() || entry.Glob.find('\0') != std::string::npos ||
        entry.Type.find('\0') != std::string::npos)
      continue;
    // "*.txt" gets the suffix ".txt". "*" alone, or a glob with a further wildcard or a backslash,
    // keeps an empty suffix, which sends it to fnmatch in MatchGlobs.
    if (entry.Glob.size() > 1 && entry.Glob[0] == '*' && entry.Glob.find_first_of("*?[\\", 1) == std::string::npos)
      entry.Suffix = Lowered(entry.Glob.substr(1));
    entries.push_back(std::move(entry));
  }
  return entries;
}

void MatchGlobs(const std::vector<GlobEntry>& entries, const std::string& name, GlobMatch& best) {
  const std::string lowered = Lowered(name);
  for (const GlobEntry& entry : entries) {
    // Entries that cannot win are passed over before any text is compared. For "a.tar.gz" at equal
    // weight, "*.tar.gz" (8 characters) beats "*.gz" (4) in either order; on a full tie the
    // earlier entry stays.
    if (entry.Weight < best.Weight || (entry.Weight == best.Weight && entry.Glob.size() <= best.Length)) continue;
    // "*" and a plain text matches what ends with that text, in either
    // case: what fnmatch would answer for it, without its cost.
    if (!entry.Suffix.empty()) {
      if (lowered.size() < entry.Suffix.size() ||
          lowered.compare(lowered.size() - entry.Suffix.size(), entry.Suffix.size(), entry.Suffix) != 0)
        continue;
      best = GlobMatch{entry.Weight, entry.Glob.size(), entry.Type};
      continue;
    }
    Consider(best, entry.Weight, entry.Type, entry.Glob, name);
  }
}

void ScanGlobLines(std::istream& lines, bool weighted, const std::string& name, GlobMatch& best) {
  MatchGlobs(ReadGlobLines(lines, weighted), name, best);
}

// The search is for the tag with its closing bracket, which is why a comment with a language
// attribute is passed over.
std::string TypeComment(const std::string& xml) {
  static const std::string kOpen = "<comment>", kClose = "</comment>";
  const size_t start = xml.find(kOpen);
  if (start == std::string::npos) return {};
  const size_t end = xml.find(kClose, start + kOpen.size());
  if (end == std::string::npos) return {};
  return Unescaped(xml.substr(start + kOpen.size(), end - start - kOpen.size()));
}

std::string TypeCommentOf(const std::string& type) {
  if (!PlainTypeName(type)) return {};
  // A folder view asks for the comment of the same few types again and
  // again; the answers are kept until a type file of the database changes.
  static std::mutex lock;
  static auto* known = new std::map<std::string, std::string>;
  // Describes the glob lists for which the kept answers hold; it and the map are touched only
  // while the lock is held.
  static std::string stamp;
  std::string now;
  for (const std::string& folder : MimeDataFolders()) {
    struct stat st;
    // The inode and change time show a list that was rewritten as well as one that was replaced. A
    // folder without a list adds nothing, so a list that appears or vanishes alters the stamp too.
    if (stat((folder + "/mime/globs2").c_str(), &st) == 0 || stat((folder + "/mime/globs").c_str(), &st) == 0)
      now += folder + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_ctim.tv_sec) + ":" +
             std::to_string(st.st_ctim.tv_nsec) + ";";
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    if (now != stamp) {
      known->clear();
      stamp = now;
    }
    const auto found = known->find(type);
    if (found != known->end()) return found->second;
  }
  // The disk is read without the lock, so a slow read does not hold up callers whose answer is
  // known. Two threads may read the same type at once. An empty comment is kept as well.
  const std::string comment = ReadTypeComment(type);
  std::lock_guard<std::mutex> hold(lock);
  (*known)[type] = comment;
  return comment;
}

static std::string ReadTypeComment(const std::string& type) {
  for (const std::string& folder : MimeDataFolders()) {
    std::ifstream file(folder + "/mime/" + type + ".xml", std::ios::binary);
    if (!file) continue;
    // Type files are a few kilobytes; more than a mebibyte is not one.
    std::string xml(1 << 20, '\0');
    file.read(&xml[0], static_cast<std::streamsize>(xml.size()));
    // A file shorter than the buffer makes the read end early; gcount tells how many bytes are
    // real, and the zero bytes behind them are cut off.
    xml.resize(static_cast<size_t>(file.gcount()));
    const std::string comment = TypeComment(xml);
    // A type file without a usable comment does not end the search; the next data folder may still
    // name the type.
    if (!comment.empty()) return comment;
  }
  return {};
}

}  // namespace zk::shell
