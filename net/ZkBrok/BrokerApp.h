// BrokerApp: the broker program's life: the command line, the run time and
// its main window, the listening connector, the log and the signals.
//
// The program has one interpreter (a plain Interpreter) on its own
// registry, a hidden main window of zelkwnd in batch mode, and the
// listening BrokerConnector on the main thread; every connection runs on a
// worker thread of its own (BrokerConnector.h). It runs until its main
// window closes (WM_CLOSE, or the interpreter's end notice), or until a
// termination or abort signal, which is logged and ends the process at
// once: a termination with exit code 0, an abort with a failure code, so
// that whoever started the broker sees that it did not end normally.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

class Interpreter;
class ZVConnect;
struct ZelkMainWindow;

namespace zkbrok {

class BrokerConnector;

struct BrokerCommandLine {
  bool SystemLogon = false;  // "/SYSTEM"
  std::string ListenHost;    // the first other token
};

// Tokens separated by blanks and tabs; switches in any case, with '/' or
// '-' before them, up to a token "--" (CommandSwitches.h).
BrokerCommandLine ReadCommandLine(const std::vector<std::string>& tokens);

// The five lines of the recovery script, joined by CR LF.
extern const char kRecoveryScript[];

// The exit code of a broker ended by an abort signal.
enum : int { EXIT_ABORTED = 3 };

class BrokerApp {
 public:
  BrokerApp() = default;
  ~BrokerApp();
  BrokerApp(const BrokerApp&) = delete;
  BrokerApp& operator=(const BrokerApp&) = delete;

  int Main(int argc, char** argv);
  bool InitInstance(const std::vector<std::string>& tokens);
  void Run();
  int ExitInstance();

  Interpreter* GetInterpreter() const { return interpreter; }

 private:
  BrokerConnector* listener = nullptr;
  Interpreter* interpreter = nullptr;
  ZVConnect* registry = nullptr;
  ZelkMainWindow* mainWindow = nullptr;
  bool systemLogon = false;
};

}  // namespace zkbrok
