// HostApp: the application object of the host programs.
//
// It brings the run time up in a fixed order (version check, registry,
// primary interpreter, main window, command line, application), runs the
// message loop until the application ends, and takes everything down again
// in the reverse order, with the exit code the script set. One object
// exists per process; the interpreter and the host's script functions reach
// it through GetHostApp.
//
// The two hosts differ in a few points, which the configuration names: the
// packaged host reads no project file and no ini keys, takes `/p` as a
// name only, binds the logger's connector functions, attaches its logger
// as primary, runs the engine in release mode and decodes six-bit source
// through a script method.
//
// Batch mode (`/BATCH`) means no user interaction, so nothing but the
// application can end the program. An error that stops the application
// from loading (a project that cannot be read, a file that fails) is
// reported as always and then ends the host with exit code 1; once the
// application's files have run, the host ends as soon as nothing is left
// that could bring it work: no script thread, no connector, no library with
// windows of its own. Without any application to load (no modules of its
// own, no project, no `Project` key in zelk.ini) the main host prints its
// usage on standard error and ends with exit code 2, in any mode. Outside
// batch mode a project that cannot be loaded is reported and the host waits
// for the user to close its main window; when no user can (no display, or
// the window hidden), it ends with exit code 1 as in batch mode.
//
// COM support joins the start-up in two stages: once the main window
// exists, the hidden task window (which runs COM calls of other threads on
// this one) and the COM extension's object list; once the application is
// loaded, its automation server when it defines `ZelkCOMServer` with a
// member `Server` (or its registration with "/register" and "/unregister",
// after which the program ends). Shut-down releases them first.
#pragma once

#include <stdint.h>

#include <string>

#include <windows.h>

#include "CommandLine.h"
#include "HostInterpreter.h"
#include "HostVersion.h"

class ZVConnect;
struct ZelkMainWindow;

namespace zkhost {

class ComServerFactory;

struct HostConfig {
  HostKind Kind = HostKind::Main;
  HostBuildVersion Version = {4, 62, 12};
  ConnectorSet Connectors = ConnectorSet::Debug;
  // The packaged host: the script method of the system object that turns
  // decoded six-bit source into the text to compile.
  const volatile char* SourceMethodName = nullptr;
  // Where the host asks for the run time's version text. Only a test build
  // of a host puts another answer here.
  std::string (*VersionText)() = RunTimeVersionText;
};

// The exit code ExitInstance returns; set by the interpreter's SetExitCode.
extern int g_nExitCode;
// The exit codes of a host that could not run its application: the load
// failed in batch mode, or there was no application to load.
enum : int { kExitLoadFailed = 1, kExitUsage = 2 };

// What loading the application came to.
enum class LoadOutcome {
  Loaded,         // files ran (some may have failed: see the failure count)
  Failed,         // a project was named but could not be loaded
  NoApplication,  // nothing named anything to run
};

// The usage text of the main host named `name`: its switches and where it
// finds its application.
std::string UsageText(const char* name);
// The thread that built the application object.
extern uint32_t g_dwMainThreadID;

class HostApp {
 public:
  explicit HostApp(const HostConfig& config);
  virtual ~HostApp();
  HostApp(const HostApp&) = delete;
  HostApp& operator=(const HostApp&) = delete;

  // The whole life of the program: InitInstance, the message loop when it
  // succeeded, ExitInstance. The process exit code.
  int Main(int argc, char** argv);

  // 1 to run the message loop, 0 to end at once.
  int InitInstance();
  // The message loop; returns when the application ended.
  void Run();
  // Takes the run time down; the exit code.
  int ExitInstance();
  // Nonzero when the message was consumed.
  int PreTranslateMessage(MSG* message);

  // ---- what the interpreter and the script functions use
  const HostConfig& Config() const { return m_Config; }
  const char* AppName() const { return m_pszAppName.c_str(); }
  const char* ExePath() const { return m_szExePath.c_str(); }
  HINSTANCE Instance() const { return m_hInstance; }
  ZelkMainWindow* MainWindow() const { return m_pMainWnd; }
  HostInterpreter* MainInterpreter() const { return m_pInterpreter; }
  const char* ProjectFile() const { return m_szProjectFile; }
  const char* ResDLLName() const { return m_szResDLLName; }
  void SetResDLLName(const char* name);
  // Hides or shows the main window (SW_HIDE, SW_SHOW, SW_SHOWMINIMIZED).
  void ShowMainWindow(int command);
  // A console event (SIGTERM and the like) asks the application to end:
  // every script thread is told to end and the message loop returns.
  void RequestEnd();

  // ---- start-up steps, public so that tests can drive them
  void SetCommandLine(const std::string& line) { m_lpCmdLine = line; }
  void ReadCommandLine();
  LoadOutcome Outcome() const { return m_LoadOutcome; }
  // In batch mode: whether anything is left that could bring the
  // application work.
  bool HasWorkSources() const;
  int LoadOwnResources();
  int LoadProjectFile();
  void LoadIniSettings();
  int LoadResourceFile(const char* path, HINSTANCE fallback);
  // The two stages of COM support and its shut-down.
  void StartComSupport();
  void StartComServer();
  // Registers, unregisters or offers the application's server; false when
  // none of the three happened.
  bool OfferComServer();
  // Makes the project's folder the current one.
  void EnterProjectFolder();
  void StopComSupport();
  ComServerFactory* ServerFactory() const { return m_pServerFactory; }

 protected:
  // Defines a script constant under the name.
  void DefineConstant(const char* name, const Variable& value);
  // Runs a statement with at most one argument, a reference to the value;
  // the code of the error it raised, 0 when none.
  int RunStatement(const char* source, Variable* argument);
  // CurLocale.Code = the code, assigned as a value: the code never becomes
  // part of the statement's text.
  void SetLocaleCode(const char* code);
  void ApplyMainHostSwitches(const HostCommandLine& line);
  void ApplyPackagedHostSwitches(const HostCommandLine& line);
  void AttachDebugger();
  // Idles up to 2 s until the connector has a peer, then 2 s more so that
  // the peer can look around before the application loads.
  void WaitForContact(HostCommunicator& connector);
  // Loads the main host's application from the first source that has one.
  LoadOutcome LoadMainApplication(const HostCommandLine& line);
  // After the start: 1 to run the message loop, 0 to end with g_nExitCode.
  int DecideAfterLoading();
  // Whether a user sees the main window and so can close it: it is shown,
  // and a presenter puts it on a display.
  bool UserCanCloseMainWindow() const;
  // The command line up to its "--": the words that may be switches.
  std::string SwitchPart() const;
  void ReleaseRunTime();

  HostConfig m_Config;
  // ---- the application object's framework members
  ZelkMainWindow* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = 0;
  std::string m_lpCmdLine;
  int m_nCmdShow = SW_SHOW;
  std::string m_pszAppName;
  std::string m_szExePath;
  // ---- its own members
  ZVConnect* m_pConnect = nullptr;
  HostInterpreter* m_pInterpreter = nullptr;
  ComServerFactory* m_pServerFactory = nullptr;
  int m_bTraceLoadTime = 0;
  char m_szProjectFile[262];
  char m_szResDLLName[262];
  bool m_bBatch = false;       // /BATCH
  LoadOutcome m_LoadOutcome = LoadOutcome::Loaded;
  bool m_bLibraryFailed = false;  // a library of the project's list failed to load
  std::string m_ProjectProblem;  // why the /p file gave no application, when it was silent about it
  // ---- the message loop
  volatile int m_bQuit = 0;  // a quit message was seen, or an end was requested
};

// The application object, or null outside its life.
HostApp* GetHostApp();

// Runs the host: installs the console-event handler, builds the object and
// runs it. What a host's main function calls.
int RunHost(const HostConfig& config, int argc, char** argv);

}  // namespace zkhost
