// The broker program's start-up, loop and shut-down (BrokerApp.h).
#include "BrokerApp.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "BrokerAccess.h"
#include "BrokerConnector.h"
#include "BrokerLog.h"
#include "CommandSwitches.h"
#include "Interpreter.h"
#include "PortHolder.h"
#include "Token.h"
#include "VarRegister.h"
#include "ZVConnect.h"
#include "platform/zkpresent.h"
#include "zelkwnd.h"

namespace zkbrok {

const char kRecoveryScript[] =
    "Zelk->Load(\"syskit.dll\");\r\n"
    "new list = Zelk->GetProcessList();\r\n"
    "new index = list->Find(\"zkbrok\", 0, <|param key, elem; return key->ToUpper() == elem.Name->ToUpper();|>)\r\n"
    ";if (index >= 0)\r\n"
    "\tZelk->KillProcess(list[index].PID);Zelk->Delay(1);";

namespace {

BrokerApp* gApp = nullptr;
// The log path as the signal handlers read it: fixed before they are set.
char gSignalLogPath[512] = {};

// The lines of the two signals, with the numbers the log has always shown
// for them; fixed texts, as a signal handler may not format.
const char kTerminationLine[] = "Signal 15\r\n";
const char kAbortLine[] = "Signal 22\r\n";

void OnSignal(int number) {
  const bool abort = number == SIGABRT;
  AppendToLog(gSignalLogPath, abort ? kAbortLine : kTerminationLine);
  _exit(abort ? EXIT_ABORTED : 0);
}

// Ends a broker of this user that holds the port, by the recovery script;
// the script runs only when the process it would end is that one.
void Recover(BrokerConnector& listener) {
  if (!gApp || !gApp->GetInterpreter() || !RecoveryMayEnd(BrokerConnector::BROKER_PORT, listener.BindAddress()))
    return;
  VarRegister result;
  gApp->GetInterpreter()->RunFunction(result, kRecoveryScript, nullptr, 0);
  result.GetVar().Clear();
  gApp->GetInterpreter()->ClearErrorStatus();
}

std::string ProgramPath() {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(0, path, MAX_PATH);
  return path;
}

}  // namespace

namespace {

enum class BrokerSwitch { System, Window };
using zkswitch::ValueForm;
const zkswitch::SwitchRule kBrokerSwitches[] = {
    {"SYSTEM", ValueForm::Whole, int(BrokerSwitch::System)},
    // The window is hidden in any case.
    {"BATCH", ValueForm::Whole, int(BrokerSwitch::Window)},
    {"HIDE", ValueForm::Whole, int(BrokerSwitch::Window)},
};

}  // namespace

BrokerCommandLine ReadCommandLine(const std::vector<std::string>& tokens) {
  BrokerCommandLine line;
  bool hostTaken = false;
  bool switches = true;
  for (const std::string& token : tokens) {
    if (token.empty()) continue;
    if (switches && zkswitch::EndsSwitches(token)) {
      switches = false;
      continue;
    }
    const zkswitch::SwitchRule* found = switches ? zkswitch::MatchSwitch(token, kBrokerSwitches) : nullptr;
    if (found) {
      if (found->Id == int(BrokerSwitch::System)) line.SystemLogon = true;
    } else if (!hostTaken) {
      line.ListenHost = token;
      hostTaken = true;
    }
  }
  return line;
}

BrokerApp::~BrokerApp() {
  if (gApp == this) gApp = nullptr;
}

bool BrokerApp::InitInstance(const std::vector<std::string>& tokens) {
  gApp = this;
  const BrokerCommandLine line = ReadCommandLine(tokens);
  systemLogon = line.SystemLogon;
  // Nobody watches the broker: its boxes answer unseen and say what they
  // say on standard error.
  ZkSetUnattended(TRUE);

  const HINSTANCE instance = (HINSTANCE)GetModuleHandleA(nullptr);
  registry = new ZVConnect;
  registry->SetAppInstance(instance);
  interpreter = new Interpreter(registry);
  Settings().Main = interpreter;
  interpreter->LoadDLL("linkmod.dll");
  interpreter->ClearErrorStatus();

  const std::string log = LogPathFromIni(ProgramPath());
  Settings().LogPath = log;
  snprintf(gSignalLogPath, sizeof gSignalLogPath, "%s", log.c_str());
  if (uint16_t id = Token::GetNameID("LogFile")) interpreter->SetConstant(id, Variable(ZV_STRING, log.c_str()));

  // The list is read before the broker listens, so that no connection
  // thread ever meets it half read.
  BrokerLoadAccess(line.SystemLogon);

  mainWindow = CreateMainWindows(instance, "ZELK_BROKER", "ZK_BROKER_ICON", interpreter);
  if (!mainWindow) return false;
  const HWND window = GetMainWindowHandle(mainWindow);
  SetWindowTextA(window, "Zelk Net Broker");
  SetBatch(mainWindow, 1);

  listener = new BrokerConnector(interpreter, line.ListenHost.c_str(), Recover);

  ShowWindow(window, SW_HIDE);
  signal(SIGTERM, OnSignal);
  signal(SIGABRT, OnSignal);
  if (!listener->IsReady()) return false;
  // Only a broker that listens says in its log that it started.
  AppendToLog(log.c_str(), StartLine(time(nullptr)).c_str());
  return true;
}

void BrokerApp::Run() {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageA(&message, 0, 0, 0);
    if (got <= 0) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

int BrokerApp::ExitInstance() {
  const bool started = listener && listener->IsReady();
  if (started) AppendToLog(Settings().LogPath.c_str(), ShutdownLine(time(nullptr)).c_str());
  if (listener) {
    // The connections end on their own threads first; the listening
    // connector would otherwise delete them under their threads' feet.
    listener->EndConnections();
    for (int waited = 0; WorkerCount().load() > 0 && waited < 3000; waited += 20) {
      MSG message;
      while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
      Sleep(20);
    }
    delete listener;
    listener = nullptr;
  }
  if (WorkerCount().load() > 0) return started ? 0 : 1;
  if (mainWindow) SetProcessor(mainWindow, nullptr);
  if (interpreter) {
    Owner* retired = interpreter;
    delete interpreter;
    registry->RemoveZelk(retired);
    interpreter = nullptr;
    Settings().Main = nullptr;
  }
  if (mainWindow) {
    DestroyMainWindows(mainWindow);
    mainWindow = nullptr;
  }
  delete registry;
  registry = nullptr;
  return started ? 0 : 1;
}

int BrokerApp::Main(int argc, char** argv) {
  std::vector<std::string> tokens;
  for (int i = 1; i < argc; i++) {
    // An argument may carry several tokens, as a Windows command line does.
    const char* at = argv[i];
    while (*at) {
      const size_t blank = strspn(at, " \t");
      at += blank;
      const size_t word = strcspn(at, " \t");
      if (word) tokens.emplace_back(at, word);
      at += word;
    }
  }
  const bool ready = InitInstance(tokens);
  if (ready) Run();
  const int code = ExitInstance();
  return ready ? code : 1;
}

}  // namespace zkbrok
