// HostInterpreter: the Interpreter of the host programs, one per script
// thread, and HostCommunicator, the connector of a debugger or a logger.
//
// The interpreter gives the run time the host's hooks: the application's
// name, the message-hook chain, the end-of-application notice to the main
// window, the exit code and the processors of new script threads. Its
// primary instance (the first processor of the process) binds the host's
// script functions, loads the library modules `basemod` and `linkmod` and
// binds the connector functions of `peerlink`, which `linkmod` loads, by
// name. Without `peerlink` every connector operation answers 0 and nothing
// attaches.
#pragma once

#include <stdint.h>

#include <windows.h>

#include "Interpreter.h"

class ZVConnect;

namespace zkhost {

// Which connector functions a host binds: the main host those of a
// debugger, the packaged host those of a logger.
enum class ConnectorSet { Debug, Log };

// The connector functions of `peerlink`, process-wide; null until the
// primary interpreter binds them, and never unbound.
struct ConnectorFunctions {
  uint32_t (*Create)(Processor* processor, const char* name);
  void (*Delete)(uint32_t handle);
  void (*BreakJoint)(uint32_t handle);
  int (*TransmitVar)(uint32_t handle, Variable& value, int flag);
  int (*TransmitStr)(uint32_t handle, char* text, int32_t length, int flag);
  int (*CheckContact)(uint32_t handle);
  HANDLE (*GetConnectorWnd)(uint32_t handle);
  void (*SetCurrentThreadID)(uint32_t handle, uint32_t threadID);
};
extern ConnectorFunctions g_Connector;

// The message hooks of the GUI and media libraries, bound by LoadDLL when
// those libraries load.
typedef int (*MessageHook)(MSG* message);
extern MessageHook g_pfnGUIPreTranslate;
extern MessageHook g_pfnZMMPreTranslate;

// The connector of one processor. Every operation forwards to the bound
// connector function with the handle; without handle or function it
// answers 0 or does nothing.
class HostCommunicator : public Communicator {
 public:
  HostCommunicator(Processor* processor, const char* name);
  ~HostCommunicator() override;
  HostCommunicator(const HostCommunicator&) = delete;
  HostCommunicator& operator=(const HostCommunicator&) = delete;

  int Transmit(Variable& value, int flag) override;
  int CheckContact() override;
  void BreakJoint() override;
  HANDLE GetConnectorWnd() override;
  void SetCurrentThreadID(uint32_t threadID) override;
  int Transmit(char* text, int32_t length, int flag);

  uint32_t GetHandle() const { return Handle; }

 private:
  uint32_t Handle;  // the connector of peerlink, 0 when none could be made
};

class HostInterpreter : public Interpreter {
 public:
  explicit HostInterpreter(ZVConnect* pvc);
  ~HostInterpreter() override;

  const char* ZelkName() override;
  int CheckSrc(Variable& function, const char* text) override;
  void OnEndApplication() override;
  int PreTranslateMessage(MSG* message) override;
  int IsPrimaryCom() override;
  Processor* CreateProcessor(int primary) override;
  void SetExitCode(int code) override;
  int LoadDLL(const char* path) override;
  // Script output goes to standard output while neither a connector that a
  // debugger or logger has reached nor a log file takes it: the headless
  // main window has no view of its own.
  void DataOutput(const char* text) override;
  // Error output as the base delivers it; while load failures are counted,
  // the run time's notices of a file that could not run or stopped with an
  // error are counted on the way.
  void ErrorOutput(const char* text) override;

  // Counting the files of the application that fail while it loads: on
  // starts again from 0.
  void CountLoadFailures(bool on) {
    m_bCountLoadFailures = on;
    if (on) m_nLoadFailures = 0;
  }
  int LoadFailures() const { return m_nLoadFailures; }

  // Creates this processor's connector: the primary one, named after the
  // application, or another named "<application>@<thread ID>". The engine
  // then runs in debug mode.
  void AttachCommunicator(int primary);
  HostCommunicator* GetHostCommunicator() const { return m_pHostCom; }
  HMODULE GetPeerLink() const { return m_hPeerLink; }
  bool IsPrimaryOwner() const { return Primary != 0; }

 private:
  void BindConnectorFunctions();

  char m_szName[256];             // the text ZelkName returns
  int m_bPrimaryCom;              // 1 when this processor holds the primary connector
  HMODULE m_hPeerLink;            // peerlink as found after loading linkmod, or 0
  HostCommunicator* m_pHostCom;   // this processor's connector, owned, or null
  bool m_bCountLoadFailures = false;
  int m_nLoadFailures = 0;        // failure notices seen while counting
};

}  // namespace zkhost
