// HostVersion: the check of the run-time version a host makes before it
// starts the run time.
//
// A host was built against one binary layout of the run time; only the
// major and minor numbers decide whether that layout matches, and a fourth
// token marks the kind of build (only the "a" builds fit these hosts).
#pragma once

#include <string>

namespace zkhost {

// The build a host was made for.
struct HostBuildVersion {
  int Major;
  int Minor;
  int Build;
};

// Whether the version text ("4.62.12.a", "4.62.12") fits: major 4, minor 62,
// and a fourth token, when there is one behind a third, beginning with 'a'.
bool IsCompatibleVersion(const char* versionText);

// The caption and the text of the message a host shows when the run time
// does not fit.
extern const char kIncompatibleCaption[];
std::string IncompatibleVersionMessage(const HostBuildVersion& built, const char* found);

// The version text of the run time the host runs on.
std::string RunTimeVersionText();

}  // namespace zkhost
