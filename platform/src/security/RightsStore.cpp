// The reader of the rights store, apart from the calls that use it so that
// it can be run on its own over any bytes.
#include "platform/winsecurity.h"

#include <sstream>

std::map<std::string, std::set<std::string>> ZkParseRightsStore(const std::string& text) {
  std::map<std::string, std::set<std::string>> rights;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string sid, right, extra;
    if (!(fields >> sid >> right) || (fields >> extra)) continue;
    if (sid.compare(0, 4, "S-1-") != 0 || sid.find_first_not_of("S-0123456789") != std::string::npos) continue;
    rights[sid].insert(right);
  }
  return rights;
}
