#include "process/CommandLine.h"

namespace zk {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool SplitCommandLine(const std::string& line, const std::string& program, std::vector<std::string>& words) {
  words.clear();
  size_t i = 0;
  while (i < line.size() && Blank(line[i])) ++i;
  if (!program.empty() && line.compare(i, program.size(), program) == 0 &&
      (i + program.size() == line.size() || Blank(line[i + program.size()]))) {
    words.push_back(program);
    i += program.size();
  }
  while (i < line.size()) {
    while (i < line.size() && Blank(line[i])) ++i;
    if (i == line.size()) break;
    std::string word;
    bool quoted = false;
    while (i < line.size() && (quoted || !Blank(line[i]))) {
      if (line[i] == '"')
        quoted = !quoted;
      else
        word += line[i];
      ++i;
    }
    if (quoted) return false;
    words.push_back(word);
  }
  return !words.empty() && !words.front().empty();
}

}  // namespace zk
