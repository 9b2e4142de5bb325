// setup: the installer's first stage. Started from a distribution folder,
// it copies and expands the installation files into a temporary folder,
// runs the second stage from there and removes the copies it no longer
// needs (SetupSteps.h).
#include "SetupSteps.h"

int main() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(0, path, sizeof path);
  return zksetup::RunSetup(path, GetModuleHandleA(nullptr));
}
