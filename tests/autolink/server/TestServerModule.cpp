// The in-process form of the server: the four exports of a COM module.
#include <dlfcn.h>

#include "TestClassFactory.h"
#include "TestEventSource.h"
#include "TestServerRegistry.h"

namespace zktest {

// The function looks up its own address, which gives the module's file and not the host program's.
// The loader's name can be relative, so realpath makes it absolute; if that fails, the loader's
// name is used.
std::string BinaryPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&BinaryPath), &info) || !info.dli_fname) return std::string();
  char full[4096];
  return realpath(info.dli_fname, full) ? std::string(full) : std::string(info.dli_fname);
}

}  // namespace zktest

#define ZKTEST_EXPORT extern "C" __attribute__((visibility("default")))

ZKTEST_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return zktest::GetTestClassObject(rclsid, riid, ppv);
}

// S_FALSE keeps the module loaded while ServerIdle denies being idle.
ZKTEST_EXPORT HRESULT DllCanUnloadNow(void) { return zktest::ServerIdle() ? S_OK : S_FALSE; }

ZKTEST_EXPORT HRESULT DllRegisterServer(void) {
  std::string path = zktest::BinaryPath();
  // Stops before the registry or the type library is touched.
  if (path.empty()) return E_UNEXPECTED;
  return zktest::RegisterServer(zktest::ServerForm::InProcess, path);
}

ZKTEST_EXPORT HRESULT DllUnregisterServer(void) { return zktest::UnregisterServer(); }
