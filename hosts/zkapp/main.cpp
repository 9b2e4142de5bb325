// zkapp: the main host. It runs a Zelk application from its own resources,
// from the project file named by /p, or from its section of zelk.ini.
#include "HostApp.h"

int main(int argc, char** argv) {
  zkhost::HostConfig config;
  config.Kind = zkhost::HostKind::Main;
  config.Version = {4, 62, 12};
  config.Connectors = zkhost::ConnectorSet::Debug;
  return zkhost::RunHost(config, argc, argv);
}
