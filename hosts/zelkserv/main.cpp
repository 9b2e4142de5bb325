// zelkserv: the service host. It runs as the service "Zelk Object Broker"
// and starts and stops the programs of its service list.
#include "ServiceHost.h"

int main() {
  zelkserv::ServiceHost host;
  return host.Main();
}
