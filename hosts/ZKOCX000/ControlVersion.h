// ControlVersion: the run-time versions the control host runs on.
//
// The control was built against the run time's binary layout, which only
// the major and minor numbers decide; unlike the programs, the control
// looks at nothing after them (a fourth token marks a kind of build that
// makes no difference inside another program's process).
#pragma once

#include <stdio.h>

namespace zkocx {

// Whether the version text ("4.62.12.a") starts with major 4 and minor 62.
inline bool FitsControlHostVersion(const char* text) {
  int major = -1, minor = -1;
  if (!text || sscanf(text, "%d.%d", &major, &minor) != 2) return false;
  return major == 4 && minor == 62;
}

}  // namespace zkocx
