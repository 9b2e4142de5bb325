// ControlHost: the run time inside the control module.
//
// The module carries a Zelk project in its own resources. The first call of
// one of its entry points on a thread (in practice the container's thread
// that loaded it) starts the run time there, or joins the one the process
// already runs: with no registry yet, the module makes its own registry and
// interpreter (and owns them); inside a Zelk host it uses the host's
// registry and the calling thread's processor, and leaves both running when
// it is unloaded. Either way it loads its own project once and keeps a
// task window of its own for the calls that reach its objects on other
// threads. The start waits for the first entry point because the module's
// handle, which its resources are read through, exists only once the
// loader has returned.
//
// A process runs one control class (`ZelkCOMControl` is one class of the
// shared run time), and it belongs to the module whose project defined it.
// The classes outlive that module in a run time it joined, and the module
// loaded again must find its class there, so the run time keeps the
// defining module's file in a hidden global. Any other module (one without
// a project, or with a project of its own that would redefine the class)
// serves no control: it registers nothing and creates nothing.
#pragma once

#include <string>

#include "HostApp.h"

class Processor;

namespace zkocx {

class ControlHostApp : public zkhost::HostApp {
 public:
  ControlHostApp();
  ~ControlHostApp() override;

  // Starts or joins the run time; 1 when the control can run.
  int InitInstance();
  // Takes down what the start made; the exit code.
  int ExitInstance();
  // Runs registration ("/register" in the text) or unregistration
  // ("/unregister"); false when there was nothing to do or it failed.
  bool RegistrationCommand(const std::string& text);

  Processor* MainProcessor() const { return m_pMain; }
  // Whether the control class of the run time is this module's.
  bool ServesControl() const { return m_bServesControl; }
  const std::string& ModuleFile() const { return m_szExePath; }
  bool OwnsRegistry() const { return m_bOwnRegistry != 0; }

 private:
  void LoadApplication();
  // Whether the run time's control class was defined by this module's
  // project; ClaimControlClass records that it was.
  bool ControlClassIsOurs();
  void ClaimControlClass();

  int m_bOwnRegistry = 0;
  bool m_bServesControl = false;
  Processor* m_pMain = nullptr;
};

// The started application object, or null when the run time could not be
// started (a version that does not fit, no module handle).
ControlHostApp* StartedControlHost();

}  // namespace zkocx
