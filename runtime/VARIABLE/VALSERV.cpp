// The installed ValueServices. Until the engine installs its own (and in a
// process without a processor) a default instance answers "no processor".
#include "ValueServices.h"

namespace {

ValueServices* g_installed = nullptr;

// Built on first use, so that value code running during static
// initialisation of another module still finds an instance.
ValueServices& DefaultServices() {
  static ValueServices services;
  return services;
}

}  // namespace

ValueServices& Services() { return g_installed ? *g_installed : DefaultServices(); }

void SetValueServices(ValueServices* services) { g_installed = services; }
