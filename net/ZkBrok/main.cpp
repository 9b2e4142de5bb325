// zkbrok: the network object broker (BrokerApp.h).
#include "BrokerApp.h"

int main(int argc, char** argv) {
  zkbrok::BrokerApp app;
  return app.Main(argc, argv);
}
