// debuggee_peer: the other process of the debug connector tests, standing
// for a host: one script processor whose communicator drives a debug or a
// log connector through the C functions the hosts bind. It says
// "ready <window>" on standard output and serves its windows until its
// standard input ends; each line on standard input is a script text that
// it runs as a function on its processor, saying "ran" afterwards.
//
//   debuggee_peer debug TOPIC
//   debuggee_peer log TOPIC
//   debuggee_peer /DEBUG ARGUMENTS...
//       as a debugging start makes it: a debug connector under the topic of
//       the program's own path, the global `startArgs` holding its arguments
//       joined by '|' (a double quote
//       in them written as '); it serves until a debugger has come and gone (at
//       most 20 seconds), with no standard input.
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "Connector.h"
#include "Interpreter.h"
#include "MemBuffer.h"
#include "ProgramStart.h"
#include "ScriptHarness.h"
#include "TestFiles.h"
#include "VarRegister.h"
#include "ZVConnect.h"

extern "C" {
uint32_t CreateDebConnector(Processor* processor, char* topic);
uint32_t CreateLogConnector(Processor* processor, char* topic);
void DeleteDebConnector(uint32_t handle);
int TransmitDebConnectorVar(uint32_t handle, Variable& value, int immediate);
int CheckContactDebConnector(uint32_t handle);
HWND GetConnectorWndDebConnector(uint32_t handle);
}

namespace {

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

// The host's wrapper of the connector, as the hosts make it.
class ExportCommunicator : public Communicator {
 public:
  explicit ExportCommunicator(uint32_t handle) : Handle(handle) {}
  ~ExportCommunicator() override { DeleteDebConnector(Handle); }
  int Transmit(Variable& value, int flag) override { return TransmitDebConnectorVar(Handle, value, flag); }
  int CheckContact() override { return CheckContactDebConnector(Handle); }
  HANDLE GetConnectorWnd() override { return (HANDLE)GetConnectorWndDebConnector(Handle); }

  uint32_t Handle;
};

class DebuggeeInterpreter : public Interpreter {
 public:
  explicit DebuggeeInterpreter(ZVConnect* registry) : Interpreter(registry) {}
  uint16_t GetErrorOffset(HMODULE) override { return 300; }
  void Run(const char* source) {
    VarRegister result;
    RunFunction(result, source, nullptr, 0);
    EnterCriticalSection();
    result.Clear();
    LeaveCriticalSection();
    ClearErrorStatus();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string role = argv[1];
  const bool started = role == "/DEBUG";
  if (!started && (argc != 3 || (role != "debug" && role != "log"))) return 2;
  AbsentIniFile ini;
  Interpreter::SetSerializer(&VarSerial::Serialize);
  ZVConnect* registry = new ZVConnect;
  DebuggeeInterpreter* p = new DebuggeeInterpreter(registry);
  std::string topic = argc > 2 ? argv[2] : "";
  if (started) {
    Variable* own = GetTopicFromAppName(argv[0]);
    topic = own ? own->GetData() : "";
    delete own;
    std::string joined;
    for (int i = 1; i < argc; i++) joined += std::string(i > 1 ? "|" : "") + argv[i];
    for (char& c : joined)
      if (c == '"') c = '\'';
    p->Run(("global startArgs = \"" + joined + "\";").c_str());
  }
  uint32_t handle = role == "log" ? CreateLogConnector(p, &topic[0]) : CreateDebConnector(p, &topic[0]);
  ExportCommunicator* com = new ExportCommunicator(handle);
  p->SetDebugCom(com);
  p->SetDebug();
  // Messages are handled between two instructions, as a host's are while
  // its window serves a debugger.
  p->SetIdle(1);
  if (!started) Say("ready " + std::to_string((uint32_t)GetConnectorWndDebConnector(handle)));
  std::string pending;
  const DWORD begin = GetTickCount();
  bool attached = false;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (started) {
      const bool contact = CheckContactDebConnector(handle) != 0;
      if ((attached && !contact) || GetTickCount() - begin > 20000) break;
      attached |= contact;
      Sleep(5);
      continue;
    }
    pollfd in = {0, POLLIN, 0};
    if (poll(&in, 1, 5) != 1) continue;
    char chunk[256];
    ssize_t n = read(0, chunk, sizeof chunk);
    if (n <= 0) break;
    pending.append(chunk, (size_t)n);
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      p->Run(line.c_str());
      Say("ran");
    }
  }
  p->SetDebugCom(nullptr);
  delete com;
  delete p;
  delete registry;
  return 0;
}
