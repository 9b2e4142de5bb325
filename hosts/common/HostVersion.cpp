// The run-time version check of the hosts.
#include "HostVersion.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "ZelkError.h"

namespace zkhost {

// Splits the run time's dotted version text into tokens, compares them with the one layout these
// hosts accept, and words the refusal for a mismatch.
const char kIncompatibleCaption[] = "Incompatible ZELK Version";

bool IsCompatibleVersion(const char* versionText) {
  std::vector<std::string> tokens;
  std::string text = versionText ? versionText : "";
  size_t at = 0;
  while (at <= text.size()) {
    size_t dot = text.find('.', at);
    if (dot == std::string::npos) dot = text.size();
    // Empty tokens are dropped, so tokens[3][0] below always has a character to read; null or
    // empty text yields no tokens and does not fit.
    if (dot > at) tokens.push_back(text.substr(at, dot - at));
    at = dot + 1;
  }
  if (tokens.size() < 2) return false;
  int major = atoi(tokens[0].c_str());
  int minor = atoi(tokens[1].c_str());
  if (major != 4 || minor != 62) return false;
  return tokens.size() < 4 || tokens[3][0] == 'a';
}

std::string IncompatibleVersionMessage(const HostBuildVersion& built, const char* found) {
  char text[256];
  snprintf(text, sizeof text,
           "Application was built for ZELK v%d.%02d.%02d.\r\nImpossible run application with incompatible ZELK "
           "v%s virtual machine!",
           built.Major, built.Minor, built.Build, found ? found : "");
  return text;
}

std::string RunTimeVersionText() {
  char buffer[64];
  // If the call leaves the buffer untouched, this text parses as major 0 and is rejected.
  strcpy(buffer, "00.00.00");
  GetZelkVersion(buffer);
  return buffer;
}

}  // namespace zkhost
