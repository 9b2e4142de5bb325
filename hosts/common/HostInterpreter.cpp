// The host interpreter: hooks of the run time, connector binding and the
// message hooks of the GUI and media libraries.
#include "HostInterpreter.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "HostApp.h"
#include "HostFunctions.h"
#include "RC5.h"
#include "ZVConnect.h"
#include "platform/winlibrary.h"
#include "zelkwnd.h"

namespace zkhost {

ConnectorFunctions g_Connector = {};
MessageHook g_pfnGUIPreTranslate = nullptr;
MessageHook g_pfnZMMPreTranslate = nullptr;

namespace {

// The exports of peerlink by connector set, in the order they are looked up.
struct ConnectorExport {
  const char* Debug;
  const char* Log;
  void** Slot;
};
const ConnectorExport kConnectorExports[] = {
    {"CreateDebConnector", "CreateLogConnector", (void**)&g_Connector.Create},
    {"DeleteDebConnector", "DeleteLogConnector", (void**)&g_Connector.Delete},
    {"BreakJointDebConnector", "BreakJointLogConnector", (void**)&g_Connector.BreakJoint},
    {"TransmitDebConnectorVar", "TransmitLogConnectorVar", (void**)&g_Connector.TransmitVar},
    {"TransmitDebConnectorStr", "TransmitLogConnectorStr", (void**)&g_Connector.TransmitStr},
    {"CheckContactDebConnector", "CheckContactLogConnector", (void**)&g_Connector.CheckContact},
    {"GetConnectorWndDebConnector", "GetConnectorWndLogConnector", (void**)&g_Connector.GetConnectorWnd},
    {"SetCurrentThreadIDDebConnector", "SetCurrentThreadIDLogConnector", (void**)&g_Connector.SetCurrentThreadID},
};

// The library modules every host interpreter loads; linkmod brings peerlink.
const char kBaseModule[] = "basemod.dll";
const char kLinkModule[] = "linkmod.dll";
const char kPeerLink[] = "peerlink.dll";

// The libraries whose message hooks the hosts call, by file name without
// its ending.
struct HookLibrary {
  const char* Names[2];
  const char* Export;
  MessageHook* Slot;
};
const HookLibrary kHookLibraries[] = {
    {{"winkit", "winkitd"}, "GUI_PreTranslateMessage", &g_pfnGUIPreTranslate},
    {{"mediakit", "mediakitd"}, "ZMM_PreTranslateMessage", &g_pfnZMMPreTranslate},
};

// The file name of a path (after its last '\', '/' or ':'), lower-cased.
std::string LowerFileName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  std::string text(name);
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

// The name without a ".dll" or ".so" ending, which the platform's loader
// treats alike.
std::string WithoutLibraryEnding(const std::string& name) {
  for (const char* ending : {".dll", ".so"}) {
    size_t n = strlen(ending);
    if (name.size() > n && name.compare(name.size() - n, n, ending) == 0) return name.substr(0, name.size() - n);
  }
  return name;
}

int CallHooks(MSG* message) {
  if (g_pfnGUIPreTranslate && g_pfnGUIPreTranslate(message)) return 1;
  if (g_pfnZMMPreTranslate && g_pfnZMMPreTranslate(message)) return 1;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- HostCommunicator

HostCommunicator::HostCommunicator(Processor* processor, const char* name)
    : Handle(g_Connector.Create ? g_Connector.Create(processor, name) : 0) {}

HostCommunicator::~HostCommunicator() {
  if (Handle && g_Connector.Delete) g_Connector.Delete(Handle);
}

int HostCommunicator::Transmit(Variable& value, int flag) {
  return Handle && g_Connector.TransmitVar ? g_Connector.TransmitVar(Handle, value, flag) : 0;
}

int HostCommunicator::CheckContact() {
  return Handle && g_Connector.CheckContact ? g_Connector.CheckContact(Handle) : 0;
}

void HostCommunicator::BreakJoint() {
  if (Handle && g_Connector.BreakJoint) g_Connector.BreakJoint(Handle);
}

HANDLE HostCommunicator::GetConnectorWnd() {
  return Handle && g_Connector.GetConnectorWnd ? g_Connector.GetConnectorWnd(Handle) : 0;
}

void HostCommunicator::SetCurrentThreadID(uint32_t threadID) {
  if (Handle && g_Connector.SetCurrentThreadID) g_Connector.SetCurrentThreadID(Handle, threadID);
}

int HostCommunicator::Transmit(char* text, int32_t length, int flag) {
  return Handle && g_Connector.TransmitStr ? g_Connector.TransmitStr(Handle, text, length, flag) : 0;
}

// ---------------------------------------------------------------- HostInterpreter

HostInterpreter::HostInterpreter(ZVConnect* pvc)
    : Interpreter(pvc), m_bPrimaryCom(0), m_hPeerLink(0), m_pHostCom(nullptr) {
  m_szName[0] = '\0';
  if (!Primary) return;
  // The base module first: it declares the resource classes that one of
  // the host's signatures names, and a signature naming a class that does
  // not exist yet cannot be bound.
  LoadDLL(kBaseModule);
  int count = 0;
  while (kHostFunctions[count].Handler) count++;
  if (count) SetCFunction(kHostFunctions, count);
  BindConnectorFunctions();
}

HostInterpreter::~HostInterpreter() {
  if (m_pHostCom) m_pHostCom->BreakJoint();
  SetDebugCom(nullptr);
  delete m_pHostCom;
  m_pHostCom = nullptr;
  m_hPeerLink = 0;
  if (Primary) {
    g_pfnGUIPreTranslate = nullptr;
    g_pfnZMMPreTranslate = nullptr;
  }
}

void HostInterpreter::BindConnectorFunctions() {
  LoadDLL(kLinkModule);
  HMODULE peerLink = GetModuleHandleA(kPeerLink);
  // The layer's module handles are small table numbers, so only 0 says
  // that peerlink is missing.
  if (!peerLink) return;
  m_hPeerLink = peerLink;
  HostApp* app = GetHostApp();
  bool log = app && app->Config().Connectors == ConnectorSet::Log;
  for (const ConnectorExport& entry : kConnectorExports) {
    const char* name = log ? entry.Log : entry.Debug;
    if (name) *entry.Slot = (void*)GetProcAddress(peerLink, name);
  }
}

const char* HostInterpreter::ZelkName() {
  HostApp* app = GetHostApp();
  snprintf(m_szName, sizeof m_szName, "%s", app ? app->AppName() : "");
  return m_szName;
}

int HostInterpreter::CheckSrc(Variable& function, const char* text) {
  HostApp* app = GetHostApp();
  if (!app || app->Config().Kind != HostKind::Packaged || !app->Config().SourceMethodName)
    return Interpreter::CheckSrc(function, text);
  function.Init(ZV_STRING, text ? text : "");
  if (!VarRC5::IsSixBits(function)) return 1;
  Variable decoded;
  if (!VarRC5::SixBitsToStr(decoded, function)) return 1;
  Variable* system = GetGlobalVar("Zelk");
  if (!system) return 1;
  // The method's name lives in a field of the executable that the packager
  // fills; it is read as it stands there now.
  char method[28];
  const volatile char* field = app->Config().SourceMethodName;
  for (int i = 0; i < 27; i++) method[i] = field[i];
  method[27] = '\0';
  VarRegister result;
  VarRegister argument(&decoded);
  RunMethod(result, method, &argument, 1, *system);
  function = result.GetVar();
  return 0;
}

void HostInterpreter::OnEndApplication() {
  HostApp* app = GetHostApp();
  if (app && app->MainWindow()) PostMessageA(GetMainWindowHandle(app->MainWindow()), WM_ZELK_END_APPLICATION, 0, 0);
}

int HostInterpreter::PreTranslateMessage(MSG* message) {
  if (CallHooks(message)) return 1;
  ZVConnect* registry = GetConnector();
  if (!registry) return 0;
  HostApp* app = GetHostApp();
  if (app && GetThreadID() == registry->GetMainThreadID()) return app->PreTranslateMessage(message);
  return 0;
}

int HostInterpreter::IsPrimaryCom() { return m_bPrimaryCom; }

Processor* HostInterpreter::CreateProcessor(int primary) {
  HostInterpreter* processor = new (std::nothrow) HostInterpreter(pvc);
  if (!processor) return nullptr;
  processor->EnterCriticalSection();
  if (m_pHostCom) processor->AttachCommunicator(primary);
  processor->LeaveCriticalSection();
  return processor;
}

void HostInterpreter::SetExitCode(int code) { g_nExitCode = code; }

int HostInterpreter::LoadDLL(const char* path) {
  int result = Processor::LoadDLL(path);
  if (!result || !path) return result;
  std::string name = LowerFileName(path);
  HMODULE module = GetDLLHandle(name.c_str());
  if (!module) return result;
  std::string bare = WithoutLibraryEnding(name);
  for (const HookLibrary& library : kHookLibraries) {
    if (*library.Slot) continue;
    if (bare == library.Names[0] || bare == library.Names[1])
      *library.Slot = (MessageHook)GetProcAddress(module, library.Export);
  }
  return result;
}

void HostInterpreter::DataOutput(const char* text) {
  // A debug connector that no debugger has reached takes nothing: the
  // output stays on standard output until one makes contact.
  Communicator* com = PrimaryCommunicator();
  if ((com && com->CheckContact()) || IsConst("LogFile")) {
    Interpreter::DataOutput(text);
    return;
  }
  EnterCriticalSection();
  fputs(text ? text : "", stdout);
  fflush(stdout);
  LeaveCriticalSection();
}

void HostInterpreter::ErrorOutput(const char* text) {
  // The run time's own lines for a source file or module that could not be
  // read, or whose run stopped with an error that no handler took, and the
  // host's for a project list element that names nothing.
  static const char* const kFailureNotices[] = {"Error In File: ",          "Can't Run File: ",
                                                "Can't open source file ",  "Can't open project file ",
                                                "Project is corrupted"};
  if (m_bCountLoadFailures && text)
    for (const char* notice : kFailureNotices)
      if (strncmp(text, notice, strlen(notice)) == 0) m_nLoadFailures++;
  Interpreter::ErrorOutput(text);
}

void HostInterpreter::AttachCommunicator(int primary) {
  if (!g_Connector.Create) return;
  char name[300];
  if (primary) {
    m_bPrimaryCom = 1;
    if (ZVConnect* registry = GetConnector()) registry->SetPrimaryCom(this);
    snprintf(name, sizeof name, "%s", ZelkName());
  } else {
    m_bPrimaryCom = 0;
    snprintf(name, sizeof name, "%s@%u", ZelkName(), (unsigned)GetThreadID());
  }
  delete m_pHostCom;
  m_pHostCom = new (std::nothrow) HostCommunicator(this, name);
  SetDebugCom(m_pHostCom);
  SetDebug();
}

}  // namespace zkhost
