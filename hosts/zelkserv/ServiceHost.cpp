// The service host's start-up, service thread, list and programs (ServiceHost.h).
#include "ServiceHost.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "CommandLine.h"
#include "CommandSwitches.h"
#include "HostInterpreter.h"
#include "Processor.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "platform/winconsole.h"
#include "platform/windir.h"
#include "platform/winfile.h"
#include "platform/winprofile.h"
#include "platform/winreg.h"
#include "platform/winversion.h"
#include "zelkwnd.h"

namespace zelkserv {

// Runs the programs of a service list under the service manager. Main creates a hidden window and
// enters the service dispatcher; ServiceMain, on the service thread, calls RunBody to build the
// script run time, load the list and start its entries. The run time belongs to that thread, so
// OnControl posts it a message and waits for StopAllPrograms before reporting the service stopped.
// Scripts reach the same host through GetServiceHost and the ZelkServCon functions. StartProgram
// writes each process id into its list entry where there is a PID member, and also hands it to
// m_Programs, so both can be used for stopping.
const char kServiceName[] = "Zelk Object Broker";

namespace {

ServiceHost* g_pHost = nullptr;
// A stop may come from the manager and from a shut-down signal at once;
// only the first one stops.
std::atomic<bool> g_bStopping{false};
// Guards m_Status, which is written by the service thread while it starts and stops programs and
// by whichever thread delivers a control.
std::mutex g_StatusLock;

const char kMainWindowName[] = "ZelkServMainWnd";
const char kLibraryModule[] = "zelkserv.dll";
const char kListFileName[] = "zksrvlst.dat";
const char kLogFileName[] = "zelkserv.log";
// Calls the unpacked list function `t` and leaves its result in the script variable ServiceList.
// kFetchListStatement reads the same variable later, so StopAllPrograms sees the PID values that
// StartProgram wrote into the entries.
const char kLoadListStatement[] = "param t; ServiceList = t(); return &ServiceList;";
const char kFetchListStatement[] = "return &ServiceList;";
const char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services\\";
// Used for vector entries and for objects with a FormatVer below 2, whose Priority is not read.
constexpr int32_t kNormalPriority = 0x20;
constexpr DWORD kAcceptStopAndShutdown = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
// The thread message by which the control handler has the service thread
// stop the programs.
constexpr UINT kStopProgramsMessage = WM_APP + 0x107;
// How long the end of the program waits for the service thread to take
// the run time down.
constexpr DWORD kServiceEndWaitMs = 30000;

// The member of an object entry, or null when its class has none.
Variable* Member(Variable* object, const char* name) {
  // An id of 0 means the name is unknown, and 0xFFFF that the class has no such field; both are
  // tested before the entry is asked for the member. The caller makes sure that `object` is a
  // ZV_OBJECT.
  uint16_t id = Token::GetNameID(name);
  if (!id || object->GetFieldIndex(id) == 0xFFFF) return nullptr;
  return (*object)(name).FollowIndirect();
}

// A missing member and a value that is no number both count as 0, which is what makes an absent
// FormatVer read as the oldest format.
int32_t NumberOf(Variable* value) { return value && value->IsNumber() ? value->GetLongNumb() : 0; }

std::string TextOf(Variable* value) {
  if (!value) return std::string();
  // Vector items are passed in directly, without the step through Member, so references are
  // followed here as well.
  value = value->FollowIndirect();
  return value->IsString() && value->GetData() ? value->GetData() : "";
}

// A file whose code runs with the service's rights must be changeable by
// nobody else: it and its folder belong to this user or to root and give
// no other user the right to write.
bool SafeToRun(const std::string& path) { return ZkIsProtectedFile(path.c_str()) != 0; }

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), 0) == 0; }

void Print(const char* format, const std::string& text) {
  // `format` must hold exactly one %s. The flush brings the line out at once even when the output
  // goes to a file or a pipe.
  printf(format, text.c_str());
  fflush(stdout);
}

// ---- the script functions of ZelkServCon

// ZelkServCon::StartService( refer object ZelkServiceSpec )
void StartServiceHandler(VarRegister&, VarRegister* args, int count, void*) {
  if (ServiceHost* host = GetServiceHost(); host && count >= 1) host->StartProgram(args[0].GetVar());
}

// ZelkServCon::StopService( int ), or an entry whose PID names the program.
void StopServiceHandler(VarRegister&, VarRegister* args, int count, void*) {
  ServiceHost* host = GetServiceHost();
  if (!host || count < 1) return;
  // One handler serves both StopService signatures, so the type of the argument decides whether it
  // is the process id itself or an entry holding one.
  Variable* value = args[0].GetVar().FollowIndirect();
  int32_t pid = value->GetType() == ZV_OBJECT ? NumberOf(Member(value, "PID")) : NumberOf(value);
  host->StopProgram(pid);
}

// ZelkServCon::GetServiceName(void)
void GetServiceNameHandler(VarRegister& result, VarRegister*, int, void*) {
  ServiceHost* host = GetServiceHost();
  if (host && host->HasDisplayName()) result = host->DisplayName();
}

const CFuncDef kServConFunctions[] = {
    {StartServiceHandler, "ZelkServCon::StartService( refer object ZelkServiceSpec )"},
    {StopServiceHandler, "ZelkServCon::StopService( int )"},
    {GetServiceNameHandler, "ZelkServCon::GetServiceName(void)"},
    {StopServiceHandler, "ZelkServCon::StopService( refer object ZelkServiceSpec )"},
};

}  // namespace

// The entry points the service layer and the console call.
struct ServiceCallbacks {
  // The service layer passes no context pointer to its callbacks, so these static functions find
  // the host through g_pHost.
  static void WINAPI Main(DWORD argc, LPSTR* argv) {
    if (g_pHost) g_pHost->ServiceMain(argc, argv);
  }
  static void WINAPI Control(DWORD control) {
    if (g_pHost) g_pHost->OnControl(control);
  }
  // SIGTERM and the like: a service takes it for the system's shut-down;
  // run directly, the host ends as on closing its main window.
  static BOOL WINAPI ConsoleEvent(DWORD) {
    ServiceHost* host = g_pHost;
    if (!host) return TRUE;
    if (host->m_bService && host->m_hStatus) host->OnControl(SERVICE_CONTROL_SHUTDOWN);
    else if (host->m_pMainWnd) PostMessageA(GetMainWindowHandle(host->m_pMainWnd), WM_CLOSE, 0, 0);
    // TRUE marks the event as handled, which keeps the default handler from ending the process
    // before the programs are stopped.
    return TRUE;
  }
};

ServiceHost* GetServiceHost() { return g_pHost; }

ServiceHost::ServiceHost() {
  m_szDisplayName[0] = '\0';
  // The two events differ: m_hStopDone resets itself after releasing one waiter, m_hServiceEnded
  // stays set, so a wait that begins after the service thread has finished returns at once.
  m_hStopDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  m_hServiceEnded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_pHost = this;
}

ServiceHost::~ServiceHost() {
  // Must come before the windows go, since it still takes the interpreter away from m_pMainWnd. It
  // does nothing when the service thread has already released the run time.
  ReleaseRunTime();
  if (m_pMainWnd) DestroyMainWindows(m_pMainWnd);
  m_pMainWnd = nullptr;
  CloseHandle(m_hStopDone);
  CloseHandle(m_hServiceEnded);
  if (g_pHost == this) g_pHost = nullptr;
}

int ServiceHost::Main() {
  SetConsoleCtrlHandler(ServiceCallbacks::ConsoleEvent, TRUE);
  char path[MAX_PATH + 1] = {0};
  m_hInstance = (HINSTANCE)GetModuleHandleA(nullptr);
  GetModuleFileNameA(0, path, MAX_PATH);
  m_ExePath = path;
  if (InitInstance()) Run();
  int code = ExitInstance();
  SetConsoleCtrlHandler(ServiceCallbacks::ConsoleEvent, FALSE);
  return code;
}

int ServiceHost::InitInstance() {
  m_pMainWnd = CreateMainWindows(m_hInstance, kMainWindowName, nullptr, nullptr);
  if (m_pMainWnd) {
    ShowWindow(GetMainWindowHandle(m_pMainWnd), SW_HIDE);
    SetBatch(m_pMainWnd, 1);
    SetConsole(m_pMainWnd, 1);
  }
  OSVERSIONINFOA version = {};
  // GetVersionExA needs the size filled in beforehand to accept the structure.
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    m_Status = {};
    // Not SERVICE_INTERACTIVE_PROCESS: nothing of the service or of the
    // programs it starts is offered to a user's display.
    m_Status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    m_bService = true;
    // The empty pair ends the table. m_bService is set before the dispatcher starts, because the
    // dispatcher holds this thread while the service runs and ConsoleEvent reads the flag
    // meanwhile.
    SERVICE_TABLE_ENTRYA table[] = {{const_cast<char*>(kServiceName), ServiceCallbacks::Main}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherA(table)) {
      m_bService = false;
      printf("Zelk Start Service error %" PRId32 "\n", (int32_t)GetLastError());
      fflush(stdout);
    }
  } else {
    RunBody();
  }
  return 1;
}

void ServiceHost::Run() {
  MSG message;
  while (GetMessageA(&message, 0, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

int ServiceHost::ExitInstance() {
  // A service thread releases the run time itself; leaving earlier would tear the host down under
  // it. The wait is limited to 30000 ms so that a hanging thread cannot hold the program's end
  // forever.
  if (m_dwServiceThread) WaitForSingleObject(m_hServiceEnded, kServiceEndWaitMs);
  // Without the service thread the run time is this thread's. A list read
  // anew would hold no program this host started, so there is nothing to
  // stop without one.
  if (m_pConnect && !m_dwServiceThread) {
    StopAllPrograms();
    ReleaseRunTime();
  }
  m_Programs.StopAll(DefaultStopTiming());
  return 0;
}

// ---------------------------------------------------------------- the service

void ServiceHost::ServiceMain(DWORD argc, LPSTR* argv) {
  // Stored first, because OnControl posts its messages to this id and ExitInstance takes a nonzero
  // value to mean that the run time is this thread's.
  m_dwServiceThread = GetCurrentThreadId();
  MSG message;
  // The queue exists before a control can be posted to it.
  PeekMessageA(&message, 0, 0, 0, PM_NOREMOVE);
  m_hStatus = RegisterServiceCtrlHandlerA(argc >= 1 ? argv[0] : kServiceName, ServiceCallbacks::Control);
  if (!m_hStatus) {
    // No message loop will run, so the end is signalled here; otherwise ExitInstance would sit out
    // its whole wait.
    SetEvent(m_hServiceEnded);
    return;
  }
  ReportStatus(SERVICE_START_PENDING, 0, 0);
  ReportStatus(SERVICE_RUNNING, 0, 0);
  ReadDisplayName(argc >= 1 ? argv[0] : kServiceName);
  RunBody();
  for (;;) {
    BOOL got = GetMessageW(&message, 0, 0, 0);
    if (got == 0) break;
    if (got == -1) continue;
    if (!message.hwnd && message.message == kStopProgramsMessage) {
      // Stopping happens here and not in the control handler because it runs a script statement,
      // and the interpreter was created on this thread. The event then releases OnControl.
      StopAllPrograms();
      SetEvent(m_hStopDone);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // WM_QUIT ends the loop with 0, and the run time is taken down by the thread that built it,
  // before ExitInstance is told that it may go on.
  ReleaseRunTime();
  SetEvent(m_hServiceEnded);
}

void ServiceHost::OnControl(DWORD control) {
  if (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_SHUTDOWN) {
    DWORD state;
    {
      // The lock is given back before ReportStatus is called: that method takes the same mutex,
      // which must not be locked twice by one thread.
      std::lock_guard<std::mutex> hold(g_StatusLock);
      state = m_Status.dwCurrentState;
    }
    ReportStatus(state, 0, 0);
    return;
  }
  if (g_bStopping.exchange(true)) return;
  // Waits without limit for the service thread to answer, so this must not be called on that
  // thread. If the message cannot be posted, nobody would set the event and the wait is skipped.
  if (m_dwServiceThread && PostThreadMessageA(m_dwServiceThread, kStopProgramsMessage, 0, 0))
    WaitForSingleObject(m_hStopDone, INFINITE);
  if (m_pMainWnd) PostMessageA(GetMainWindowHandle(m_pMainWnd), WM_CLOSE, 0, 0);
  // SERVICE_STOPPED is reported only now, after the programs have been stopped; the WM_QUIT that
  // follows lets the service thread release the run time.
  ReportStatus(SERVICE_STOPPED, 0, 0);
  if (m_dwServiceThread) PostThreadMessageA(m_dwServiceThread, WM_QUIT, 0, 0);
}

void ServiceHost::ReportStatus(DWORD state, DWORD exitCode, DWORD waitHint) {
  // Run directly, the host has no status handle, so StopAllPrograms can report its progress
  // without asking which way it was started.
  if (!m_hStatus) return;
  std::lock_guard<std::mutex> hold(g_StatusLock);
  m_Status.dwCurrentState = state;
  m_Status.dwWin32ExitCode = exitCode;
  m_Status.dwWaitHint = waitHint;
  m_Status.dwControlsAccepted = state == SERVICE_START_PENDING ? 0 : kAcceptStopAndShutdown;
  // Pending states count upwards to show the manager that work goes on, and settled states report
  // 0. If the start was check point 1, RUNNING reports 0 and stopping two programs reports 2 and
  // 3.
  m_Status.dwCheckPoint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : ++m_dwCheckPoint;
  SetServiceStatus(m_hStatus, &m_Status);
}

void ServiceHost::ReadDisplayName(const char* service) {
  HKEY key = 0;
  std::string path = std::string(kServicesKey) + service;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  char text[sizeof m_szDisplayName] = {0};
  // One byte is held back, so `text[size]` stays inside the buffer even when the value fills it
  // and comes without a terminator.
  DWORD size = sizeof text - 1, type = 0;
  if (RegQueryValueExA(key, "DisplayName", nullptr, &type, (LPBYTE)text, &size) == ERROR_SUCCESS &&
      type == REG_SZ && size < 255) {
    text[size] = '\0';
    memcpy(m_szDisplayName, text, sizeof text);
    m_bDisplayNameRead = true;
  }
  RegCloseKey(key);
}

// ---------------------------------------------------------------- the body

void ServiceHost::CreateRunTime() {
  m_pConnect = new ZVConnect;
  m_pConnect->SetAppInstance(m_hInstance);
  m_pConnect->SetResInstance(m_hInstance);
  m_pInterpreter = new zkhost::HostInterpreter(m_pConnect);
  if (m_pMainWnd) SetProcessor(m_pMainWnd, m_pInterpreter);
  std::string log = zkhost::FolderOf(m_ExePath) + kLogFileName;
  // The constant tells scripts where the log file is: beside the executable. A name id of 0 leaves
  // it undefined.
  if (uint16_t id = Token::GetNameID("LogFile")) m_pInterpreter->SetConstant(id, Variable(ZV_STRING, log.c_str()));
  m_pInterpreter->LoadDLL(kLibraryModule);
  m_pInterpreter->SetCFunction(kServConFunctions, int(sizeof kServConFunctions / sizeof kServConFunctions[0]));
}

void ServiceHost::ReleaseRunTime() {
  if (!m_pConnect) return;
  // The order counts: the connection is cleared and its threads ended while the interpreter still
  // exists, the interpreter goes next, and the connection, which the interpreter was built on,
  // goes last.
  m_pConnect->Clear();
  m_pConnect->EndAllThreads();
  if (m_pInterpreter) {
    // Converted to the base pointer while the object still exists. After the delete it serves only
    // as a value to look up, and must not be followed.
    Owner* retired = m_pInterpreter;
    delete m_pInterpreter;
    m_pConnect->RemoveZelk(retired);
  }
  m_pConnect->ClearZelkList();
  m_pInterpreter = nullptr;
  if (m_pMainWnd) SetProcessor(m_pMainWnd, nullptr);
  delete m_pConnect;
  m_pConnect = nullptr;
}

void ServiceHost::RunBody() {
  if (m_pConnect || m_pInterpreter) {
    // A run time whose list never loaded is not tried again; with a loaded list, another call
    // reads the list anew and starts its entries.
    if (!m_bListLoaded) return;
  } else {
    CreateRunTime();
  }
  Variable list;
  if (!LoadServiceList(list)) return;
  m_bListLoaded = true;
  Variable* entries = list.FollowIndirect();
  if (!entries->IsVector()) return;
  int32_t count = entries->GetDim();
  for (int32_t i = 0; i < count; i++) {
    m_pInterpreter->ClearErrorStatus();
    Variable* entry = entries->GetArray()[i].FollowIndirect();
    // Only objects of FormatVer 3 or later can opt out: with 3 and IsAutoStart 0 or missing the
    // entry is skipped, with 2 it is started whatever the member says, and a vector entry is
    // started too.
    if (entry->GetType() == ZV_OBJECT && NumberOf(Member(entry, "FormatVer")) >= 3 &&
        NumberOf(Member(entry, "IsAutoStart")) == 0)
      continue;
    StartProgram(*entry);
  }
}

std::string ServiceHost::FindListFile() {
  // zelk.ini of the Windows folder, named in full: only that file may
  // name the folder of the code the service runs.
  char windows[MAX_PATH + 1] = {0};
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string ini = std::string(windows) + "/zelk.ini";
  char folder[MAX_PATH + 1] = {0};
  if (Exists(ini)) {
    if (SafeToRun(ini)) GetPrivateProfileStringA("ZelkInterp", "ZelkDat", "", folder, MAX_PATH, ini.c_str());
    else Print("File '%s' may be changed by other users\n", ini);
  }
  std::string path = folder;
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
  path += kListFileName;
  const std::string candidates[2] = {path, zkhost::FolderOf(m_ExePath) + kListFileName};
  for (int i = 0; i < 2; i++) {
    const std::string& candidate = candidates[i];
    // Without a ZelkDat folder the first path is just "/zksrvlst.dat". It is reported as not found
    // without a look at the disk, so that a file in the root folder is never taken for the list.
    if ((i == 0 && !folder[0]) || !Exists(candidate)) {
      Print("File '%s' not found\n", candidate);
    } else if (!SafeToRun(candidate)) {
      Print("File '%s' may be changed by other users\n", candidate);
    } else {
      return candidate;
    }
  }
  return std::string();
}

bool ServiceHost::LoadServiceList(Variable& list) {
  std::string path = FindListFile();
  if (path.empty()) return false;
  Variable packed;
  Variable function;
  // The file holds the list function serialized and LZW-compressed; both steps must succeed before
  // anything is run.
  if (!packed.UnSerializeFromFile(path.c_str()) || !function.LZWDecomp(packed)) return false;
  Variable answer;
  if (RunStatement(kLoadListStatement, &function, &answer)) return false;
  list = answer;
  return true;
}

int ServiceHost::RunStatement(const char* source, Variable* argument, Variable* answer) {
  VarRegister result;
  VarRegister arg(argument);
  int error = m_pInterpreter->RunFunction(result, source, argument ? &arg : nullptr, argument ? 1 : 0);
  // Copied before `result` is cleared. On an error `answer` keeps its old value, and the nonzero
  // error is returned.
  if (answer && !error) *answer = result.GetVar();
  result.Clear();
  return error;
}

int32_t ServiceHost::StartProgram(Variable& entryValue) {
  if (!m_pInterpreter) return 0;
  Variable* entry = entryValue.FollowIndirect();
  const bool object = entry->GetType() == ZV_OBJECT;
  std::string command, account;
  Variable* password = nullptr;
  Variable* systemAccount = nullptr;
  int32_t priority = kNormalPriority;
  if (object) {
    command = TextOf(Member(entry, "Command"));
    if (NumberOf(Member(entry, "FormatVer")) >= 2) priority = NumberOf(Member(entry, "Priority"));
    systemAccount = Member(entry, "IsSystemAccount");
    account = TextOf(Member(entry, "Account"));
    password = Member(entry, "Password");
  } else if (entry->IsVector()) {
    Variable* items = entry->GetArray();
    int32_t n = entry->GetDim();
    // Vector entries go by position: command, account, password, system flag. A shorter one leaves
    // the rest empty or null, so a vector of two has no flag and takes the branch for an account.
    if (n > 0) command = TextOf(&items[0]);
    if (n > 1) account = TextOf(&items[1]);
    if (n > 2) password = items[2].FollowIndirect();
    if (n > 3) systemAccount = items[3].FollowIndirect();
  } else {
    return 0;
  }
  // The switch goes among the program's switches: behind a "--" the
  // program would take it for a word of its own.
  std::string line = zkswitch::WithSwitch(command, "/BATCH");
  m_pInterpreter->ErrorOutput((line + "\r\n").c_str());
  int32_t pid;
  // Only a boolean that is true starts the program without an account; a number 1 does not count,
  // and it is reported as an error below.
  if (systemAccount && systemAccount->GetType() == ZV_BOOLEAN && systemAccount->IsTrue()) {
    pid = m_pInterpreter->CreateProcessA(line.c_str(), 0, 0, nullptr, 0, (uint32_t)priority, 0);
  } else {
    if (!systemAccount || systemAccount->GetType() != ZV_BOOLEAN) ZelkError(ERR_MUST_BE_BOOLEAN);
    // The password is in plain text only for the start itself.
    Variable plain;
    if (password && password->IsString()) m_pInterpreter->RP(plain, *password);
    // `secret` points into the buffer of `plain`, so `plain` must stay untouched until the process
    // has been created.
    const char* secret = plain.IsString() && plain.GetData() ? plain.GetData() : "";
    pid = m_pInterpreter->CreateProcessA(line.c_str(), 0, account.c_str(), "", secret, nullptr, 0,
                                         (uint32_t)priority, 0);
    // The characters are overwritten before Clear gives up the buffer, while its address is still
    // known.
    if (plain.IsString() && plain.GetData()) memset(plain.GetData(), 0, strlen(plain.GetData()));
    plain.Clear();
  }
  m_Programs.Keep((pid_t)pid);
  if (object) {
    // Writes through to the script's own entry, so that StopService and StopAllPrograms can find
    // the program there. Vector entries and classes without the member rely on m_Programs alone.
    if (Member(entry, "PID")) (*entry)("PID") = (int)pid;
  }
  return pid;
}

StopOutcome ServiceHost::StopProgram(int32_t pid) { return m_Programs.Stop((pid_t)pid, DefaultStopTiming()); }

void ServiceHost::StopAllPrograms() {
  const StopTiming timing = DefaultStopTiming();
  Variable answer;
  // Without a loaded list there is no ServiceList to fetch, and only the programs kept in
  // m_Programs are stopped.
  if (m_pInterpreter && m_bListLoaded && RunStatement(kFetchListStatement, nullptr, &answer) == 0) {
    Variable* entries = answer.FollowIndirect();
    int32_t count = entries->IsVector() ? entries->GetDim() : 0;
    for (int32_t i = 0; i < count; i++) {
      // Reported anew before each entry, with the longest time one stop may take as the hint, so
      // that a long list does not look like a hanging service.
      ReportStatus(SERVICE_STOP_PENDING, 0, DWORD(timing.Checks * timing.IntervalMs));
      Variable* entry = entries->GetArray()[i].FollowIndirect();
      if (entry->GetType() == ZV_OBJECT) m_Programs.Stop((pid_t)NumberOf(Member(entry, "PID")), timing);
    }
  }
  // The programs that scripts started, and those of entries without a PID.
  m_Programs.StopAll(timing);
}

}  // namespace zelkserv
