// ServiceHost: the application object of the service host zelkserv.
//
// Started by the service layer (zksvc start), the main thread stays in the
// dispatcher while the service's thread brings up the run time without a
// project (the library module `zelkserv` gives the script side), starts
// the programs of the service list zksrvlst.dat and then pumps its
// messages. Everything of the run time lives on that thread: the control
// handler, which the dispatcher calls on the main thread, hands the stop
// to it as a thread message and waits, and the thread takes the run time
// down itself when its loop ends. Run in any other way the dispatcher
// fails, the host prints "Zelk Start Service error 1063" and its hidden
// main window keeps it running until it is closed (SIGTERM, Ctrl+C).
//
// The service is not interactive (SERVICE_WIN32_OWN_PROCESS alone), and a
// stop reaches only the programs this host started (StartedPrograms).
#pragma once

#include <stdint.h>

#include <string>

#include <windows.h>

#include "StartedPrograms.h"
#include "platform/winsvc.h"

class Variable;
class ZVConnect;
struct ZelkMainWindow;

namespace zkhost {
class HostInterpreter;
}

namespace zelkserv {

extern const char kServiceName[];

class ServiceHost {
 public:
  ServiceHost();
  ~ServiceHost();
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  // InitInstance, the message loop, ExitInstance: the exit code.
  int Main();

  // ---- what the script functions reach
  // Starts the program of an entry (a ZelkServiceSpec or the older Vector
  // form) and writes its PID; the process ID, or what the start answered.
  int32_t StartProgram(Variable& entry);
  StopOutcome StopProgram(int32_t pid);
  bool HasDisplayName() const { return m_bDisplayNameRead; }
  const char* DisplayName() const { return m_szDisplayName; }

 private:
  friend struct ServiceCallbacks;

  int InitInstance();
  void Run();
  int ExitInstance();

  void ServiceMain(DWORD argc, LPSTR* argv);
  void OnControl(DWORD control);
  void ReportStatus(DWORD state, DWORD exitCode, DWORD waitHint);
  void ReadDisplayName(const char* service);

  // The service body: the run time, the library module, the list and its
  // programs.
  void RunBody();
  void CreateRunTime();
  void ReleaseRunTime();
  // Loads zksrvlst.dat into the script global ServiceList; false without a list.
  bool LoadServiceList(Variable& list);
  // The path of zksrvlst.dat, or empty when no safe file was found.
  std::string FindListFile();
  void StopAllPrograms();
  int RunStatement(const char* source, Variable* argument, Variable* answer);

  ZelkMainWindow* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = 0;
  std::string m_ExePath;
  ZVConnect* m_pConnect = nullptr;
  zkhost::HostInterpreter* m_pInterpreter = nullptr;
  bool m_bListLoaded = false;
  StartedPrograms m_Programs;

  // ---- the service
  bool m_bService = false;  // the dispatcher runs the service
  SERVICE_STATUS m_Status = {};
  SERVICE_STATUS_HANDLE m_hStatus = 0;
  DWORD m_dwCheckPoint = 0;
  DWORD m_dwServiceThread = 0;
  HANDLE m_hStopDone = 0;     // the service thread stopped the programs
  HANDLE m_hServiceEnded = 0; // the service thread took the run time down
  char m_szDisplayName[256];
  bool m_bDisplayNameRead = false;
};

// The host object, or null outside its life.
ServiceHost* GetServiceHost();

}  // namespace zelkserv
