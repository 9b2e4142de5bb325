// zelkappl: the packaged-application host. It runs the one application its
// own image carries, with a logger instead of a debugger. The two builds
// differ only in the build number their version message names.
#include "HostApp.h"

#ifndef ZELKAPPL_BUILD
#define ZELKAPPL_BUILD 12
#endif

// The system object's method that turns decoded six-bit source into the
// text to compile. The packager writes the name into this field of the
// executable, so it must keep its 27 characters in the image.
extern "C" {
__attribute__((used)) volatile char g_szSourceMethod[28] = "AAAAAAAAAAAAAAAAAAAAAAAAAAA";
}

int main(int argc, char** argv) {
  zkhost::HostConfig config;
  config.Kind = zkhost::HostKind::Packaged;
  config.Version = {4, 62, ZELKAPPL_BUILD};
  config.Connectors = zkhost::ConnectorSet::Log;
  config.SourceMethodName = g_szSourceMethod;
  return zkhost::RunHost(config, argc, argv);
}
