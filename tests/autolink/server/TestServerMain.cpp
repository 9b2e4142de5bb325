// The local-server form of the server, one program with four modes:
//   -Embedding     started by activation: serves its classes until the
//                  last object and lock are gone
//   /RegServer     registers the classes with this program as LocalServer32
//   /UnregServer   removes the registration
//   /Running       registers one application as the running object and
//                  waits for SIGTERM or SIGINT
// Options are taken with '/' or '-' and without case.
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "TestApplication.h"
#include "TestClassFactory.h"
#include "TestEventSource.h"
#include "TestServerRegistry.h"
#include "platform/wincomactivate.h"

namespace zktest {

std::string BinaryPath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

}  // namespace zktest

namespace {

// How long a server started for a client waits for its first object
// before it gives up (the client went away before it asked).
constexpr auto kFirstObjectWait = std::chrono::seconds(60);

std::mutex idleMutex;
std::condition_variable idleChanged;
bool used = false;  // an object or lock was taken since the start
bool idle = false;  // and the last one is gone

void OnTaken() {
  CoAddRefServerProcess();
  std::lock_guard<std::mutex> lock(idleMutex);
  used = true;
}

// The last reference of the process suspends its class objects (no new
// object can be asked for) and lets the server end.
void OnReleased() {
  if (CoReleaseServerProcess() != 0) return;
  std::lock_guard<std::mutex> lock(idleMutex);
  idle = true;
  idleChanged.notify_all();
}

bool Is(const char* arg, const char* option) {
  return (arg[0] == '/' || arg[0] == '-') && strcasecmp(arg + 1, option) == 0;
}

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "zktestsrv: %s failed (0x%08lX)\n", what, static_cast<unsigned long>(hr));
  return 1;
}

int Serve() {
  zktest::SetLifetimeHooks(&OnTaken, &OnReleased);
  DWORD cookies[3] = {};
  for (int i = 0; i < 3; ++i) {
    IUnknown* factory = nullptr;
    HRESULT hr = zktest::GetTestClassObject(*zktest::kServedClasses[i], IID_IUnknown, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr))
      hr = CoRegisterClassObject(*zktest::kServedClasses[i], factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                 &cookies[i]);
    if (FAILED(hr)) {
      for (int j = 0; j < i; ++j) CoRevokeClassObject(cookies[j]);
      return Fail("CoRegisterClassObject", hr);
    }
  }
  {
    // Ends when the objects made since the start are all gone; a server
    // whose client never asks gives up after a while.
    std::unique_lock<std::mutex> lock(idleMutex);
    idleChanged.wait_for(lock, kFirstObjectWait, [] { return idle; });
    if (used) idleChanged.wait(lock, [] { return idle; });
  }
  for (DWORD cookie : cookies) CoRevokeClassObject(cookie);
  zktest::SetLifetimeHooks(nullptr, nullptr);
  return 0;
}

int Running() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  zktest::TestApplication* app = new zktest::TestApplication();
  DWORD cookie = 0;
  HRESULT hr = RegisterActiveObject(static_cast<zktest::ITestApplication*>(app), zktest::CLSID_Application,
                                    ACTIVEOBJECT_STRONG, &cookie);
  if (FAILED(hr)) {
    app->Release();
    return Fail("RegisterActiveObject", hr);
  }
  // Tells a waiting test that the object can be found now.
  std::printf("running\n");
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  RevokeActiveObject(cookie, nullptr);
  app->Release();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  enum { None, Embedding, Register, Unregister, Run } mode = None;
  for (int i = 1; i < argc; ++i) {
    if (Is(argv[i], "Embedding") || Is(argv[i], "Automation")) mode = Embedding;
    else if (Is(argv[i], "RegServer")) mode = Register;
    else if (Is(argv[i], "UnregServer")) mode = Unregister;
    else if (Is(argv[i], "Running")) mode = Run;
  }
  if (mode == None) {
    std::fprintf(stderr, "usage: zktestsrv -Embedding | /RegServer | /UnregServer | /Running\n");
    return 2;
  }
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) return Fail("CoInitialize", hr);
  int code = 0;
  switch (mode) {
    case Register:
      hr = zktest::RegisterServer(zktest::ServerForm::LocalServer, zktest::BinaryPath());
      code = FAILED(hr) ? Fail("registration", hr) : 0;
      break;
    case Unregister:
      hr = zktest::UnregisterServer();
      code = FAILED(hr) ? Fail("unregistration", hr) : 0;
      break;
    case Embedding: code = Serve(); break;
    case Run: code = Running(); break;
    case None: break;
  }
  CoUninitialize();
  return code;
}
