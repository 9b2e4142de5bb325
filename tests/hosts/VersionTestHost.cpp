// A test build of a host: the same program as zkapp (or, with
// TEST_HOST_PACKAGED, as a packaged host of the build TEST_HOST_BUILD),
// except that the variable ZELK_HOST_TEST_VERSION, when set, stands in for
// the run time's version text. The end-to-end tests show a host a version
// that does not fit with it; the shipped hosts have no such variable.
#include <stdlib.h>

#include <string>

#include "HostApp.h"

#ifndef TEST_HOST_BUILD
#define TEST_HOST_BUILD 12
#endif

#ifdef TEST_HOST_PACKAGED
// The packaged host's source-method field, as the shipped one has it.
extern "C" {
__attribute__((used)) volatile char g_szSourceMethod[28] = "AAAAAAAAAAAAAAAAAAAAAAAAAAA";
}
#endif

namespace {

std::string StandInVersionText() {
  const char* stand_in = getenv("ZELK_HOST_TEST_VERSION");
  if (stand_in && *stand_in) return stand_in;
  return zkhost::RunTimeVersionText();
}

}  // namespace

int main(int argc, char** argv) {
  zkhost::HostConfig config;
#ifdef TEST_HOST_PACKAGED
  config.Kind = zkhost::HostKind::Packaged;
  config.Connectors = zkhost::ConnectorSet::Log;
  config.SourceMethodName = g_szSourceMethod;
#else
  config.Kind = zkhost::HostKind::Main;
  config.Connectors = zkhost::ConnectorSet::Debug;
#endif
  config.Version = {4, 62, TEST_HOST_BUILD};
  config.VersionText = StandInVersionText;
  return zkhost::RunHost(config, argc, argv);
}
