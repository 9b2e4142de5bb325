// shared-mime-info's files as the shell reads them: the glob lists that
// give a file name its type, and the type files whose comment names it.
#ifndef ZELK_PLATFORM_SHELL_MIMETYPES_H
#define ZELK_PLATFORM_SHELL_MIMETYPES_H

#include <istream>
#include <string>
#include <vector>

namespace zk::shell {

struct GlobMatch {
  int Weight = -1;
  size_t Length = 0;
  std::string Type;
};

// Lines of "globs2" (weight:type:glob[:flags]) or, without weights, of
// "globs" (type:glob, weight 50): a glob that matches name, as written or
// without regard to case, replaces best when it weighs more, or as much
// and is longer.
void ScanGlobLines(std::istream& lines, bool weighted, const std::string& name, GlobMatch& best);

// The same lines read once, so that many names can be matched against them
// without reading the list again: the entries in file order, each glob's
// plain suffix kept lowered when it is "*" and a text without wildcards
// (the common "*.txt"), which then matches by a compare.
struct GlobEntry {
  int Weight = 0;
  std::string Type;
  std::string Glob;
  std::string Suffix;
};
std::vector<GlobEntry> ReadGlobLines(std::istream& lines, bool weighted);
void MatchGlobs(const std::vector<GlobEntry>& entries, const std::string& name, GlobMatch& best);

// The data folders: $XDG_DATA_HOME (~/.local/share), then $XDG_DATA_DIRS
// (/usr/local/share:/usr/share).
std::vector<std::string> MimeDataFolders();

// The text of the first <comment> without a language in a type file, its
// entities undone; empty when there is none.
std::string TypeComment(const std::string& xml);

// The comment of a type ("text/plain": "plain text document") from the
// first data folder whose "mime/<type>.xml" has one; empty for a type
// that is no plain "media/subtype" name.
std::string TypeCommentOf(const std::string& type);

}  // namespace zk::shell

#endif
