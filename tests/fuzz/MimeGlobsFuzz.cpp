// libFuzzer entry point for shared-mime-info's files as the shell reads
// them: the input is both a glob list (with and without weights), matched
// against a few names, and a type file whose comment is read.
#include <ctype.h>
#include <fnmatch.h>
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "shell/MimeTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool weighted : {true, false}) {
    for (const char* name : {"a.txt", "README", "archive.tar.gz", ".hidden", "X.TXT"}) {
      std::istringstream lines(text);
      zk::shell::GlobMatch best;
      zk::shell::ScanGlobLines(lines, weighted, name, best);
      if (best.Type.size() > size || best.Length > size) std::abort();
      if (best.Type.empty() != (best.Weight < 0)) std::abort();
    }
  }
  // A plain "*" suffix matches exactly where fnmatch says it does.
  {
    std::istringstream lines(text);
    for (const zk::shell::GlobEntry& entry : zk::shell::ReadGlobLines(lines, true)) {
      if (entry.Suffix.empty()) continue;
      for (const char* name : {"a.txt", "README", "archive.tar.gz", ".hidden", "X.TXT"}) {
        zk::shell::GlobMatch one;
        zk::shell::MatchGlobs({entry}, name, one);
        std::string low = name, glob = entry.Glob;
        for (char& c : low) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        for (char& c : glob) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        const bool matches = fnmatch(entry.Glob.c_str(), name, 0) == 0 || fnmatch(glob.c_str(), low.c_str(), 0) == 0;
        if (matches != !one.Type.empty()) std::abort();
      }
    }
  }
  // Entities only ever shorten the text or keep it.
  const std::string comment = zk::shell::TypeComment(text);
  if (comment.size() > size) std::abort();
  return 0;
}
