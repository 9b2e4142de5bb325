// The application object of the hosts: start-up, message loop, shut-down.
#include "HostApp.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <new>
#include <vector>

#include "ComMarshal.h"
#include "ComModule.h"
#include "ComRegistration.h"
#include "ComServer.h"
#include "CommandSwitches.h"
#include "CommandWords.h"
#include "MemBuffer.h"
#include "platform/afxwin.h"
#include "Processor.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "platform/afxwin.h"
#include "platform/winconsole.h"
#include "platform/windir.h"
#include "platform/winfile.h"
#include "platform/winlibrary.h"
#include "platform/zkpresent.h"
#include "zelkwnd.h"

namespace zkhost {

int g_nExitCode = 0;
uint32_t g_dwMainThreadID = 0;

namespace {

HostApp* g_pApp = nullptr;

// Serialises a console event's end request with the deletion of the
// registry that it touches.
std::mutex g_EndLock;

#ifndef SW_SHOWMINIMIZED
constexpr int SW_SHOWMINIMIZED = 2;
#endif

const char kIconName[] = "AA_ZELK_ICON";
const char kSilenceStatement[] =
    "global ___Silent___, ___Silent1___;if (Silent::Silent(void) != EMPTY){ ___Silent___ <- "
    "Silent::Silent(void);___Silent1___ <- Silent::~Silent(void);}";
const char kLoadLibraryStatement[] = "param a; Zelk->Load(a);";
const char kLocaleStatement[] = "param a; CurLocale.Code = a;";
const char kIniResourceKey[] = "Resource";
const char kIniProjectKey[] = "Project";
// Longest time a host waits for a debugger or logger, and then lets it settle.
constexpr DWORD kDebuggerWait = 2000;
// How often a batch run looks whether anything is left to do while no
// message arrives.
constexpr UINT kIdleCheckPeriod = 100;

void CopyLimited(char* target, size_t room, const char* text) {
  snprintf(target, room, "%s", text ? text : "");
}

// The line a Windows program would have received: the arguments joined by
// blanks, an argument holding blanks and no quote put in quotes.
std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; i++) {
    std::string word = argv[i] ? argv[i] : "";
    bool blank = word.find_first_of(" \t") != std::string::npos;
    if (blank && word.find('"') == std::string::npos) word = "\"" + word + "\"";
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

// The elements of a project list: a Vector, an object that supplies an
// element array, or a pointer or reference to one; null when there is none.
Variable* ListElements(Variable& project, const char* member, int32_t& count) {
  count = 0;
  uint16_t id = Token::GetNameID(member);
  if (!id || project.GetFieldIndex(id) == 0xFFFF) return nullptr;
  Variable* list = project(member).FollowIndirect();
  Variable* elements = list->GetArray();
  if (!elements) return nullptr;
  count = list->GetDim();
  return elements;
}

// The text of a project member or list element; null when it has none.
const char* TextOf(Variable& value) {
  Variable* target = value.FollowIndirect();
  if (!target->IsString() || !target->GetData() || !target->GetData()[0]) return nullptr;
  return target->GetData();
}

std::string Formatted(const char* format, const char* text) {
  std::string line(format);
  size_t at = line.find("%s");
  if (at != std::string::npos) line.replace(at, 2, text ? text : "");
  return line;
}

// The registration words of a COM server's start, '/' or '-' before them.
enum class ComSwitch { Register, Unregister };
const zkswitch::SwitchRule kComSwitches[] = {
    {"register", zkswitch::ValueForm::Whole, int(ComSwitch::Register)},
    {"unregister", zkswitch::ValueForm::Whole, int(ComSwitch::Unregister)},
};

bool HasComSwitch(const std::string& switches, ComSwitch which) {
  for (const std::string& word : SplitCommandLine(switches.c_str())) {
    const zkswitch::SwitchRule* found = zkswitch::MatchSwitch(word, kComSwitches);
    if (found && found->Id == int(which)) return true;
  }
  return false;
}

BOOL WINAPI OnConsoleEvent(DWORD) {
  if (HostApp* app = GetHostApp()) app->RequestEnd();
  return TRUE;
}

}  // namespace

HostApp* GetHostApp() { return g_pApp; }

std::string UsageText(const char* name) {
  const std::string program = name ? name : "";
  std::string text = "usage: " + program + " [switches] [words...]\n";
  text +=
      "Runs a Zelk application: the modules of the program's own image, else the project file\n"
      "that /p names, else the list file of the key Project in the section [" +
      program + "] of zelk.ini.\n";
  text +=
      "  /p<file>        the project file to run\n"
      "  /BATCH          no user interaction: the program ends when the application has\n"
      "                  nothing left to do, with exit code 1 when it could not be loaded\n"
      "  /HIDE           the main window stays hidden\n"
      "  /l[<file>]      errors and traces go to the log file (alone: the program's name with .log)\n"
      "  /STACK          logged errors carry the call stack\n"
      "  /NOSILENT       errors that Silent would hide are shown\n"
      "  /t<code>        the locale code\n"
      "  /TRACELOADTIME  the time each file takes to load\n"
      "  /DEBUG          a debugger attaches\n"
      "  /STOP           the application starts stopped, for the debugger\n"
      "  --              ends the switches: every word after it reaches CmdLine as it is\n"
      "Every switch may begin with - as well (-p<file>, -BATCH), in any case. /p and /l take\n"
      "the rest of their word, so a path like /proc/x or /lib/x before -- is taken for one;\n"
      "/t takes a code without / or \\, so /tmp/x is a word. Give paths behind --.\n"
      "Other words reach the application in CmdLine.\n";
  return text;
}

HostApp::HostApp(const HostConfig& config) : m_Config(config) {
  m_szProjectFile[0] = '\0';
  m_szResDLLName[0] = '\0';
  g_dwMainThreadID = GetCurrentThreadId();
  g_pApp = this;
}

HostApp::~HostApp() {
  StopComSupport();
  ReleaseRunTime();
  if (m_pMainWnd) DestroyMainWindows(m_pMainWnd);
  m_pMainWnd = nullptr;
  if (g_pApp == this) g_pApp = nullptr;
}

void HostApp::SetResDLLName(const char* name) { CopyLimited(m_szResDLLName, sizeof m_szResDLLName, name); }

void HostApp::ShowMainWindow(int command) {
  m_nCmdShow = command;
  if (m_pMainWnd) ShowWindow(GetMainWindowHandle(m_pMainWnd), command);
}

void HostApp::RequestEnd() {
  std::lock_guard<std::mutex> hold(g_EndLock);
  m_bQuit = 1;
  if (m_pConnect) m_pConnect->EndAllThreads();
  PostThreadMessageA(g_dwMainThreadID, WM_QUIT, 0, 0);
}

int HostApp::Main(int argc, char** argv) {
  char path[MAX_PATH + 1] = {0};
  m_hInstance = (HINSTANCE)GetModuleHandleA(nullptr);
  GetModuleFileNameA(0, path, MAX_PATH);
  m_szExePath = path;
  std::string name = m_szExePath.substr(FolderOf(m_szExePath).size());
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  m_pszAppName = name;
  m_lpCmdLine = JoinArguments(argc, argv);
  if (InitInstance()) Run();
  int code = ExitInstance();
  if (m_pMainWnd) DestroyMainWindows(m_pMainWnd);
  m_pMainWnd = nullptr;
  return code;
}

namespace {

// The main thread's messages taken by the class library's own loops (modal
// dialogs) reach the host's hooks as the host's loop hands them.
BOOL CALLBACK OfferToHost(MSG* message) {
  HostApp* app = GetHostApp();
  return app && app->PreTranslateMessage(message) ? TRUE : FALSE;
}

}  // namespace

int HostApp::InitInstance() {
  const bool packaged = m_Config.Kind == HostKind::Packaged;
  AfxSetPreTranslateHook(OfferToHost);
  // COM activation passes "Embedding"; the rest of start-up must not take
  // the word for a switch.
  // A registered server's start names its project first ("/p... -Embedding",
  // or "-p..."), and blanking that would start the server without its
  // application: then the switch character of the "Embedding" word is
  // blanked instead.
  // Words behind "--" are the application's, whatever they say.
  size_t embedding = packaged ? std::string::npos : SwitchPart().find("Embedding");
  if (embedding != std::string::npos) {
    const std::vector<std::string> words = SplitCommandLine(m_lpCmdLine.c_str());
    bool projectFirst = !words.empty() && IsProjectWord(words[0]);
    if (!projectFirst) m_lpCmdLine[0] = ' ';
    else if (embedding > 0 && (m_lpCmdLine[embedding - 1] == '-' || m_lpCmdLine[embedding - 1] == '/'))
      m_lpCmdLine[embedding - 1] = ' ';
  }
  m_pConnect = nullptr;
  m_pInterpreter = nullptr;
  m_bBatch = ParseCommandLine(m_lpCmdLine, m_Config.Kind).Batch;
  // A batch run has no user from its first box on: nothing of it may reach
  // a display, not even the version box before the main window exists.
  if (m_bBatch) ZkSetUnattended(TRUE);

  std::string version = m_Config.VersionText();
  if (!IsCompatibleVersion(version.c_str())) {
    std::string text = IncompatibleVersionMessage(m_Config.Version, m_Config.VersionText().c_str());
    // Without a user the box takes its OK and shows its caption and text on
    // standard error.
    MessageBoxA(0, text.c_str(), kIncompatibleCaption, MB_OK | MB_ICONERROR);
    if (m_bBatch) g_nExitCode = kExitLoadFailed;
    return 0;
  }

  {
    std::lock_guard<std::mutex> hold(g_EndLock);
    m_pConnect = new ZVConnect;
  }
  m_pConnect->SetAppInstance(m_hInstance);
  if (!packaged) m_pConnect->SetResInstance(m_hInstance);
  m_pInterpreter = new HostInterpreter(m_pConnect);

  m_pMainWnd = CreateMainWindows(m_hInstance, m_pszAppName.c_str(), kIconName, m_pInterpreter);
  if (!m_pMainWnd) return 0;
  StartComSupport();
  m_pInterpreter->CountLoadFailures(true);
  ReadCommandLine();
  m_pInterpreter->CountLoadFailures(false);
  StartComServer();
  return DecideAfterLoading();
}

int HostApp::DecideAfterLoading() {
  if (m_LoadOutcome == LoadOutcome::NoApplication) {
    fputs(UsageText(AppName()).c_str(), stderr);
    fflush(stderr);
    g_nExitCode = kExitUsage;
    return 0;
  }
  if (!m_bBatch) {
    // A project that could not be loaded leaves nothing but the main
    // window, which only a user who sees it can close: without one the
    // host would wait for ever, so it ends as a batch run does.
    if (m_LoadOutcome == LoadOutcome::Failed && !UserCanCloseMainWindow()) {
      g_nExitCode = kExitLoadFailed;
      return 0;
    }
    return 1;
  }
  // An application that ended while it loaded ends with its own code; the
  // loop takes its end message.
  if (m_pInterpreter->GetEndFlagStatus()) return 1;
  if (m_LoadOutcome == LoadOutcome::Failed || m_pInterpreter->LoadFailures() > 0 || m_bLibraryFailed) {
    g_nExitCode = kExitLoadFailed;
    return 0;
  }
  return 1;
}

bool HostApp::UserCanCloseMainWindow() const {
  if (!m_pMainWnd || !ZkIsPresenting()) return false;
  return IsWindowVisible(GetMainWindowHandle(m_pMainWnd)) != FALSE;
}

std::string HostApp::SwitchPart() const { return m_lpCmdLine.substr(0, zkswitch::SwitchesEnd(m_lpCmdLine)); }

bool HostApp::HasWorkSources() const {
  if (Processor::GetRunningThreads() > 0) return true;
  // Clients may still come to a registered server.
  if (m_pServerFactory) return true;
  if (m_pConnect && m_pConnect->GetNumbThreads() > 1) return true;
  // A debugger or a logger may still send work.
  if (m_pInterpreter && m_pInterpreter->GetHostCommunicator() && m_pInterpreter->GetHostCommunicator()->GetHandle())
    return true;
  // The GUI and media libraries keep windows of their own, out of the
  // host's sight: a shown top-level window of this thread that is not the
  // host's keeps the run going. Their hidden helpers (tool tips,
  // notification windows) do not, or loading the library alone would keep
  // a batch run alive for ever.
  if (!g_pfnGUIPreTranslate && !g_pfnZMMPreTranslate) return false;
  struct Search {
    HWND Host;
    bool Found;
  } search = {m_pMainWnd ? GetMainWindowHandle(m_pMainWnd) : HWND(0), false};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        Search* s = reinterpret_cast<Search*>(data);
        if (window == s->Host || !IsWindowVisible(window)) return TRUE;
        if (s->Host && GetWindow(window, GW_OWNER) == s->Host) return TRUE;
        s->Found = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

void HostApp::Run() {
  MSG message;
  // A batch run looks whether anything is left whenever its queue is
  // empty; the timer wakes it for that while no message arrives.
  UINT_PTR idleCheck = m_bBatch ? SetTimer(0, 0, kIdleCheckPeriod, nullptr) : 0;
  while (!m_bQuit) {
    if (m_bBatch && !PeekMessageA(&message, 0, 0, 0, PM_NOREMOVE) && !HasWorkSources()) break;
    BOOL got = GetMessageA(&message, 0, 0, 0);
    if (got <= 0) break;
    // After the hooks, the window objects of the message's window and its
    // parents pre-translate it (a dialog runs its dialog manager there), as
    // a modal loop does; only what none of them takes is dispatched.
    if (!PreTranslateMessage(&message) && !AfxPreTranslateMessage(0, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  if (idleCheck) KillTimer(0, idleCheck);
}

int HostApp::PreTranslateMessage(MSG* message) {
  // The run time's own message pump may take the quit message while a
  // script runs; the loop must still end.
  if (message->message == WM_QUIT) m_bQuit = 1;
  if (g_pfnGUIPreTranslate && g_pfnGUIPreTranslate(message)) return 1;
  if (g_pfnZMMPreTranslate && g_pfnZMMPreTranslate(message)) return 1;
  return 0;
}

int HostApp::ExitInstance() {
  StopComSupport();
  AfxSetPreTranslateHook(nullptr);
  if (m_Config.Kind == HostKind::Packaged) {
    g_pfnGUIPreTranslate = nullptr;
    g_pfnZMMPreTranslate = nullptr;
  }
  ReleaseRunTime();
  return g_nExitCode;
}

// The shut-down order. The registry has no user but this object, so its
// use count always falls to 0 here.
void HostApp::ReleaseRunTime() {
  if (!m_pConnect) {
    if (m_pMainWnd) SetProcessor(m_pMainWnd, nullptr);
    m_pInterpreter = nullptr;
    return;
  }
  m_pConnect->Clear();
  m_pConnect->EndAllThreads();
  if (m_pInterpreter) {
    // The interpreter is deleted while it is still the registered main
    // processor: its destruction runs the destructors of the script's
    // globals, and they find their engine through the registry. Only the
    // pointer's value is compared afterwards.
    Owner* retired = m_pInterpreter;
    delete m_pInterpreter;
    m_pConnect->RemoveZelk(retired);
  }
  m_pConnect->ClearZelkList();
  m_pInterpreter = nullptr;
  if (m_pMainWnd) SetProcessor(m_pMainWnd, nullptr);
  HINSTANCE resources = m_pConnect->GetResInstance();
  if (resources && resources != m_hInstance) FreeLibrary((HMODULE)resources);
  std::lock_guard<std::mutex> hold(g_EndLock);
  delete m_pConnect;
  m_pConnect = nullptr;
}

// ---------------------------------------------------------------- COM support

void HostApp::StartComSupport() {
  if (!g_pTaskWindow) g_pTaskWindow = new TaskWindow(m_hInstance, m_pszAppName.c_str());
  CreateComObjGlobalList();
}

void HostApp::StartComServer() {
  if (OfferComServer() || !StartedByCom(m_lpCmdLine)) return;
  // COM started this program for a class object that it does not
  // register: its client waits for nothing, and no user can end a program
  // that COM started. An application that ended while it loaded keeps its
  // own end.
  if (m_pInterpreter && m_pInterpreter->GetEndFlagStatus()) return;
  if (m_pInterpreter) m_pInterpreter->ErrorOutput("Started by COM, but the application serves no COM class\r\n");
  g_nExitCode = kExitLoadFailed;
  m_bQuit = 1;
}

bool HostApp::OfferComServer() {
  if (!m_pInterpreter || !m_pInterpreter->IsClass("ZelkCOMServer")) return false;
  if (!m_pInterpreter->GetClassMember("ZelkCOMServer", "Server")) return false;
  HRESULT ole = OleInitialize(nullptr);
  if (ole == OLE_E_WRONGCOMPOBJ) return false;
  // COM's words are switches too: the application's words behind "--"
  // neither register nor name the server's project.
  const std::string switches = SwitchPart();
  if (HasComSwitch(switches, ComSwitch::Register)) {
    // A registration that did not happen is the program's failure.
    if (!RegisterServer(m_pInterpreter, switches, m_szExePath)) g_nExitCode = kExitLoadFailed;
    OleUninitialize();
    PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
    return true;
  }
  if (HasComSwitch(switches, ComSwitch::Unregister)) {
    UnregisterServer(switches, m_szExePath);
    OleUninitialize();
    PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
    return true;
  }
  // The factory's shut-down uninitialises OLE for this start.
  auto* factory = new ComServerFactory(m_pInterpreter, switches, m_szExePath);
  if (!factory->Loaded() || FAILED(factory->RegisterClassObject())) {
    delete factory;
    return false;
  }
  m_pServerFactory = factory;
  return true;
}

void HostApp::EnterProjectFolder() {
  // COM starts a server in a folder of its own choosing (the client's): the
  // files that a project names relative to itself are found from its
  // folder. Registration names the project by its full path.
  const std::string project = ZkNativePath(m_szProjectFile);
  if (project.empty() || project[0] != '/') return;
  SetCurrentDirectoryA(FolderOf(project).c_str());
}

void HostApp::StopComSupport() {
  // Callers still waiting for the main thread are answered now: it will not
  // serve them any more.
  if (g_pTaskWindow) ShutDownComCalls();
  if (m_pServerFactory) {
    ComServerFactory* factory = m_pServerFactory;
    m_pServerFactory = nullptr;
    delete factory;
  }
  if (g_pTaskWindow) {
    TaskWindow* window = g_pTaskWindow;
    g_pTaskWindow = nullptr;
    delete window;
  }
  FreeComObjGlobalList();
}

// ---------------------------------------------------------------- the command line

void HostApp::DefineConstant(const char* name, const Variable& value) {
  uint16_t id = Token::GetNameID(name);
  if (id) m_pInterpreter->SetConstant(id, value);
}

int HostApp::RunStatement(const char* source, Variable* argument) {
  VarRegister result;
  VarRegister arg(argument);
  int error = m_pInterpreter->RunFunction(result, source, argument ? &arg : nullptr, argument ? 1 : 0);
  result.Clear();
  return error;
}

void HostApp::SetLocaleCode(const char* code) {
  Variable value(ZV_STRING, code ? code : "");
  RunStatement(kLocaleStatement, &value);
}

void HostApp::ReadCommandLine() {
  HostCommandLine line = ParseCommandLine(m_lpCmdLine, m_Config.Kind);
  if (m_Config.Kind == HostKind::Packaged) ApplyPackagedHostSwitches(line);
  else ApplyMainHostSwitches(line);
}

void HostApp::ApplyMainHostSwitches(const HostCommandLine& line) {
  m_bTraceLoadTime = line.TraceLoadTime ? 1 : 0;
  CopyLimited(m_szProjectFile, sizeof m_szProjectFile, line.ProjectPath.c_str());
  HWND window = GetMainWindowHandle(m_pMainWnd);
  if (line.Hide || line.Batch) {
    ShowMainWindow(SW_HIDE);
    if (line.Batch) SetBatch(m_pMainWnd, 1);
  } else {
    ShowMainWindow(SW_SHOWMINIMIZED);
    if (m_szProjectFile[0]) SetWindowTextA(window, (m_pszAppName + " - " + m_szProjectFile).c_str());
  }
  if (line.HasLog) {
    std::string name = line.LogName.empty() ? DefaultLogName(m_szExePath) : line.LogName;
    if (!name.empty()) {
      std::string base = m_szProjectFile[0] ? m_szProjectFile : m_szExePath;
      DefineConstant("LogFile", Variable(ZV_STRING, ResolveLogPath(name, base).c_str()));
    }
  }
  Variable stack;
  stack.SetBool(line.Stack);
  DefineConstant("LogStackOnError", stack);
  if (line.HasLocale) SetLocaleCode(line.Locale.c_str());
  if (line.NoSilent) RunStatement(kSilenceStatement, nullptr);
  Variable words(ZV_VECTOR, (int32_t)line.Words.size());
  for (size_t i = 0; i < line.Words.size(); i++) words.GetArray()[i] = line.Words[i].c_str();
  DefineConstant("CmdLine", words);
  DefineConstant("ExeName", Variable(ZV_STRING, m_szExePath.c_str()));
  if (line.Debug) AttachDebugger();
  // Only a debugger continues a stopped interpreter; without its connector
  // the application would wait for ever.
  HostCommunicator* debugger = m_pInterpreter->GetHostCommunicator();
  if (line.Stop && debugger && debugger->GetHandle()) m_pInterpreter->Stop();
  m_LoadOutcome = LoadMainApplication(line);
}

LoadOutcome HostApp::LoadMainApplication(const HostCommandLine& line) {
  if (StartedByCom(m_lpCmdLine)) EnterProjectFolder();
  if (LoadOwnResources() || LoadProjectFile()) return LoadOutcome::Loaded;
  LoadIniSettings();
  char project[MAX_PATH + 1] = {0};
  char ini[MAX_PATH + 1] = {0};
  m_pInterpreter->GetIniFileName(ini);
  GetPrivateProfileStringA(m_pszAppName.c_str(), kIniProjectKey, "", project, MAX_PATH, ini);
  if (project[0]) {
    m_pInterpreter->DoProject(project);
    return LoadOutcome::Loaded;
  }
  if (!line.HasProject || !m_szProjectFile[0]) return LoadOutcome::NoApplication;
  if (!m_ProjectProblem.empty()) m_pInterpreter->ErrorOutput(m_ProjectProblem.c_str());
  return LoadOutcome::Failed;
}

void HostApp::ApplyPackagedHostSwitches(const HostCommandLine& line) {
  CopyLimited(m_szProjectFile, sizeof m_szProjectFile, line.ProjectPath.c_str());
  Variable words(ZV_VECTOR, (int32_t)line.Words.size());
  for (size_t i = 0; i < line.Words.size(); i++) words.GetArray()[i] = line.Words[i].c_str();
  DefineConstant("CmdLine", words);
  DefineConstant("ExeName", Variable(ZV_STRING, m_szExePath.c_str()));
  if (line.Hide || line.Batch) {
    ShowMainWindow(SW_HIDE);
    if (line.Batch) SetBatch(m_pMainWnd, 1);
  } else {
    ShowMainWindow(SW_SHOWMINIMIZED);
  }
  if (line.HasLog) {
    std::string name = line.LogName.empty() ? DefaultLogName(m_szExePath) : line.LogName;
    if (!name.empty()) DefineConstant("LogFile", Variable(ZV_STRING, ResolveLogPath(name, m_szExePath).c_str()));
  }
  Variable stack;
  stack.SetBool(line.Stack);
  DefineConstant("LogStackOnError", stack);
  if (line.Debug) m_pInterpreter->AttachCommunicator(1);
  if (line.HasLocale) SetLocaleCode(line.Locale.c_str());
  if (line.NoSilent) RunStatement(kSilenceStatement, nullptr);
  m_pInterpreter->SetRelease();
  // The log connector belongs to the main interpreter, whose thread serves
  // it only while no script runs: an application that does its work while
  // it loads and ends (the report does) would be gone before a logger got
  // in. So a logger gets the main host's time to make contact first.
  if (line.Debug && m_pInterpreter->GetHostCommunicator()) WaitForContact(*m_pInterpreter->GetHostCommunicator());
  LoadOwnResources();
  // A packaged host without an application of its own runs nothing.
  m_LoadOutcome = LoadOutcome::Loaded;
}

void HostApp::AttachDebugger() {
  m_pInterpreter->AttachCommunicator(0);
  // Without peerlink no debugger can attach, so there is nothing to wait for.
  if (!g_Connector.Create) return;
  Variable function;
  Variable argument(ZV_VECTOR, (int32_t)0);
  uint32_t thread = m_pInterpreter->OpenThread(function, argument, 1);
  auto* debugger = dynamic_cast<HostInterpreter*>(thread ? (Processor*)m_pConnect->FindZelk(thread) : nullptr);
  if (!debugger || !debugger->GetHostCommunicator()) return;
  WaitForContact(*debugger->GetHostCommunicator());
}

void HostApp::WaitForContact(HostCommunicator& connector) {
  if (!connector.GetHandle()) return;
  DWORD start = GetTickCount();
  bool contact = false;
  while (GetTickCount() - start < kDebuggerWait) {
    m_pInterpreter->Idle();
    if (connector.CheckContact()) {
      contact = true;
      break;
    }
  }
  if (!contact) return;
  start = GetTickCount();
  while (GetTickCount() - start < kDebuggerWait) m_pInterpreter->Idle();
}

// ---------------------------------------------------------------- loading the application

int HostApp::LoadOwnResources() {
  m_pConnect->SetResInstance(m_hInstance);
  Variable locales;
  m_pInterpreter->VarFromResource(locales, "LOCALE", "ZK_LOCALE", (HMODULE)m_hInstance);
  Variable* entries = locales.IsVector() ? locales.GetArray() : nullptr;
  Variable* current = m_pInterpreter->GetGlobalVar("CurLocale");
  const char* preferred = entries && locales.GetDim() >= 1 ? TextOf(entries[0]) : nullptr;
  if (preferred && current) {
    uint16_t codeID = Token::GetNameID("Code");
    Variable* object = current->FollowIndirect();
    if (codeID && object->GetFieldIndex(codeID) != 0xFFFF) {
      const char* code = TextOf((*object)("Code"));
      bool allowed = false;
      if (code && locales.GetDim() >= 2) {
        Variable* list = entries[1].FollowIndirect();
        int32_t n = list->IsVector() ? list->GetDim() : 0;
        for (int32_t i = 0; i < n && !allowed; i++) {
          const char* candidate = TextOf(list->GetArray()[i]);
          allowed = candidate && strcmp(candidate, code) == 0;
        }
      }
      if (!allowed) SetLocaleCode(preferred);
    }
  }
  return m_pInterpreter->LoadZelkLib((HMODULE)m_hInstance);
}

int HostApp::LoadProjectFile() {
  m_ProjectProblem.clear();
  if (!m_szProjectFile[0]) return 0;
  // A file that gives nothing is passed over in silence here: the ini may
  // still name the application. The reason is kept for when it does not.
  FILE* file = ZkFopen(m_szProjectFile, "rb");
  if (!file) {
    m_ProjectProblem = Formatted("Can't open project file %s\r\n", m_szProjectFile);
    return 0;
  }
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  if (length <= 0 || fseek(file, 0, SEEK_SET) != 0) {
    fclose(file);
    m_ProjectProblem = "Project is empty\r\n";
    return 0;
  }
  DWORD started = GetTickCount();
  Variable bytes(ZV_STRING, "");
  bool read = bytes.SetLen((int32_t)length) && bytes.GetData() &&
              fread(bytes.GetData(), 1, (size_t)length, file) == (size_t)length;
  fclose(file);
  // The project's class need not be declared in this process: the reader
  // rebuilds it, and the notes it makes on the way are no errors of the
  // application. A damaged project reads as empty; its lists then decide.
  Variable project;
  m_pInterpreter->IncSilent();
  if (read && !VarSerial::UnSerialize(project, bytes)) project.Clear();
  m_pInterpreter->DecSilent();
  m_pInterpreter->ClearErrorStatus();
  Variable* root = project.FollowIndirect();

  uint16_t localeID = Token::GetNameID("Locale");
  if (localeID && root->GetFieldIndex(localeID) != 0xFFFF)
    if (const char* locale = TextOf((*root)("Locale"))) SetLocaleCode(locale);

  int32_t libraries = 0, files = 0;
  Variable* libraryList = ListElements(*root, "DLLList", libraries);
  Variable* fileList = ListElements(*root, "FileList", files);
  if (!libraryList && !fileList) {
    m_pInterpreter->ErrorOutput("Project is empty\r\n");
    return 0;
  }
  uint16_t resourceID = Token::GetNameID("ResourceDLL");
  if (resourceID && root->GetFieldIndex(resourceID) != 0xFFFF)
    if (const char* library = TextOf((*root)("ResourceDLL")))
      if (LoadResourceFile(library, m_hInstance)) SetResDLLName(library);

  for (int32_t i = 0; i < libraries && !m_pInterpreter->GetEndFlagStatus(); i++) {
    if (TextOf(libraryList[i])) {
      if (RunStatement(kLoadLibraryStatement, &libraryList[i])) m_bLibraryFailed = true;
    }
    else m_pInterpreter->ErrorOutput("Project is corrupted\r\n");
    m_pInterpreter->Idle();
  }
  for (int32_t i = 0; i < files && !m_pInterpreter->GetEndFlagStatus(); i++) {
    const char* path = TextOf(fileList[i]);
    if (path) {
      std::string name = path;
      DWORD fileStart = GetTickCount();
      m_pInterpreter->RunFile(name.c_str());
      m_pInterpreter->ClearErrorStatus();
      if (m_bTraceLoadTime) {
        char text[600];
        snprintf(text, sizeof text, "Load file: %s, loading time = %g sec\r\n", name.c_str(),
                 (GetTickCount() - fileStart) * 0.001);
        m_pInterpreter->ErrorOutput(text);
      }
    } else {
      m_pInterpreter->ErrorOutput("Project is corrupted\r\n");
    }
    m_pInterpreter->Idle();
  }
  if (m_bTraceLoadTime) {
    char text[100];
    snprintf(text, sizeof text, "Total loading time = %g sec\r\n", (GetTickCount() - started) * 0.001);
    m_pInterpreter->ErrorOutput(text);
  }
  return 1;
}

void HostApp::LoadIniSettings() {
  char ini[MAX_PATH + 1] = {0};
  char library[MAX_PATH + 1] = {0};
  m_pInterpreter->GetIniFileName(ini);
  GetPrivateProfileStringA(m_pszAppName.c_str(), kIniResourceKey, "", library, MAX_PATH, ini);
  if (LoadResourceFile(library, m_hInstance)) SetResDLLName(library);
}

int HostApp::LoadResourceFile(const char* path, HINSTANCE fallback) {
  if (!path || !*path) return 0;
  HMODULE library = LoadLibraryA(path);
  if (library) {
    m_pConnect->SetResInstance((HINSTANCE)library);
    return 1;
  }
  char text[400];
  snprintf(text, sizeof text, "Can't load resource file %s\r\n", path);
  m_pInterpreter->ErrorOutput(text);
  m_pConnect->SetResInstance(fallback);
  return 0;
}

// ---------------------------------------------------------------- the program

int RunHost(const HostConfig& config, int argc, char** argv) {
  // Before any thread starts, so that every thread leaves the console
  // events to the handler.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  int code;
  {
    HostApp app(config);
    code = app.Main(argc, argv);
  }
  return code;
}

}  // namespace zkhost
