// The control module's application object and its entry points.
#include "ControlHost.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>

#include "ComMarshal.h"
#include "ComModule.h"
#include "ControlObject.h"
#include "ControlRegistration.h"
#include "ControlVersion.h"
#include "HostFunctions.h"
#include "Processor.h"
#include "PropertyPage.h"
#include "Token.h"
#include "VarRegister.h"
#include "ZVConnect.h"
#include "platform/winlibrary.h"
#include "platform/winprofile.h"
#include "platform/winmodule.h"
#include "platform/winuser.h"

// The system object's method that turns decoded six-bit source into the
// text to compile; `zkpack` writes the name into this field of the image.
extern "C" {
__attribute__((used)) volatile char g_szSourceMethod[28] = "AAAAAAAAAAAAAAAAAAAAAAAAAAA";
}

namespace zkocx {

namespace {

std::recursive_mutex g_StartLock;
ControlHostApp* g_pHost = nullptr;
bool g_bStartTried = false;
bool g_bStarted = false;
// Starts of the run time that this module counts on the registry; the
// registry keeps no count of its own users.
int g_nUses = 0;

zkhost::HostConfig ControlConfig() {
  zkhost::HostConfig config;
  config.Kind = zkhost::HostKind::Packaged;
  config.Version = {4, 62, 12};
  config.Connectors = zkhost::ConnectorSet::Log;
  config.SourceMethodName = g_szSourceMethod;
  return config;
}

const char kBaseModule[] = "basemod.dll";
const char kControlClass[] = "ZelkCOMControl";
// The run time's record of the module whose project defined the control
// class: the module's file.
const char kControlModuleGlobal[] = "___ZelkCOMControlModule___";
const char kClaimStatement[] = "param a; global ___ZelkCOMControlModule___; ___ZelkCOMControlModule___ = a;";

}  // namespace

ControlHostApp::ControlHostApp() : HostApp(ControlConfig()) {}

ControlHostApp::~ControlHostApp() {
  // The registry of a joined host is never this object's to take down.
  if (!m_bOwnRegistry) {
    m_pConnect = nullptr;
    m_pInterpreter = nullptr;
  }
}

int ControlHostApp::InitInstance() {
  HMODULE module = 0;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&StartedControlHost), &module))
    return 0;
  m_hInstance = (HINSTANCE)module;
  char path[MAX_PATH + 1] = {0};
  GetModuleFileNameA(module, path, MAX_PATH);
  m_szExePath = path;
  std::string name = m_szExePath.substr(zkhost::FolderOf(m_szExePath).size());
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  m_pszAppName = name;

  std::string version = m_Config.VersionText();
  if (!FitsControlHostVersion(version.c_str())) {
    std::string text = zkhost::IncompatibleVersionMessage(m_Config.Version, version.c_str());
    MessageBoxA(0, text.c_str(), zkhost::kIncompatibleCaption, MB_OK | MB_ICONERROR);
    return 0;
  }

  // The control reads its resources with every directory level kept.
  zkhost::SetResDirFolding(false);
  m_bOwnRegistry = GetConnector() == nullptr ? 1 : 0;
  if (m_bOwnRegistry) {
    m_pConnect = new ZVConnect;
    m_pConnect->SetAppInstance(m_hInstance);
    m_pConnect->SetResInstance(m_hInstance);
    m_pInterpreter = new zkhost::HostInterpreter(m_pConnect);
    m_pInterpreter->LoadDLL(kBaseModule);
    m_pInterpreter->LoadDLLComments(kBaseModule);
    CreateComObjGlobalList();
    m_pMain = m_pInterpreter;
  } else {
    m_pConnect = GetConnector();
    m_pMain = static_cast<Processor*>(m_pConnect->GetOwner());
  }
  // The calls of other threads run on this one, through a task window of
  // this module's own.
  zkhost::g_dwMainThreadID = GetCurrentThreadId();
  if (!zkhost::g_pTaskWindow) {
    zkhost::RestartComCalls();
    zkhost::g_pTaskWindow = new zkhost::TaskWindow(m_hInstance, AppName());
  }
  zkhost::SetComCallHandler(RunControlCall);
  g_nUses++;
  if (m_pMain) LoadApplication();
  return 1;
}

void ControlHostApp::LoadApplication() {
  if (m_bOwnRegistry) {
    // A module has no command line: the constants a script may read are
    // set as a host without switches sets them.
    DefineConstant("ExeName", Variable(ZV_STRING, m_szExePath.c_str()));
    DefineConstant("CmdLine", Variable(ZV_VECTOR, (int32_t)0));
    Variable stack;
    stack.SetBool(0);
    DefineConstant("LogStackOnError", stack);
  }
  // A run time that already has a control class keeps it: a module loaded
  // again after it was unloaded finds its own class there, and any other
  // module's project would only redefine the class under the controls
  // that live.
  if (m_pMain->IsClass(kControlClass)) {
    m_bServesControl = ControlClassIsOurs();
    return;
  }
  if (!m_pMain->LoadZelkLib((HMODULE)m_hInstance) && m_bOwnRegistry) {
    // A module without a project of its own runs the one its section of
    // zelk.ini names, as the main host does (it has no /p).
    LoadIniSettings();
    char ini[MAX_PATH + 1] = {0};
    char project[MAX_PATH + 1] = {0};
    m_pInterpreter->GetIniFileName(ini);
    GetPrivateProfileStringA(AppName(), "Project", "", project, MAX_PATH, ini);
    if (project[0]) m_pInterpreter->DoProject(project);
  }
  if (m_pMain->IsClass(kControlClass)) ClaimControlClass();
}

bool ControlHostApp::ControlClassIsOurs() {
  Variable* owner = m_pMain->GetGlobalVar(kControlModuleGlobal);
  Variable* text = owner ? owner->FollowIndirect() : nullptr;
  return text && text->IsString() && text->GetData() && m_szExePath == text->GetData();
}

void ControlHostApp::ClaimControlClass() {
  VarRegister result;
  VarRegister file;
  file.GetTemp() = m_szExePath.c_str();
  m_pMain->RunFunction(result, kClaimStatement, &file, 1);
  result.Clear();
  file.Clear();
  m_bServesControl = ControlClassIsOurs();
}

int ControlHostApp::ExitInstance() {
  if (m_bOwnRegistry) {
    zkhost::g_pfnGUIPreTranslate = nullptr;
    zkhost::g_pfnZMMPreTranslate = nullptr;
  }
  WithdrawPropertyPageClass();
  delete g_pControlFactory;
  g_pControlFactory = nullptr;
  delete zkhost::g_pTaskWindow;
  zkhost::g_pTaskWindow = nullptr;
  zkhost::SetComCallHandler(nullptr);
  if (g_nUses > 0) g_nUses--;
  if (!m_bOwnRegistry) {
    m_pMain = nullptr;
    m_pConnect = nullptr;
    return zkhost::g_nExitCode;
  }
  if (g_nUses == 0) FreeComObjGlobalList();
  if (g_nUses != 0) {
    m_pInterpreter = nullptr;
    m_pMain = nullptr;
    return zkhost::g_nExitCode;
  }
  m_pConnect->Clear();
  Owner* retired = m_pInterpreter;
  delete m_pInterpreter;
  m_pConnect->RemoveZelk(retired);
  m_pInterpreter = nullptr;
  m_pMain = nullptr;
  HINSTANCE resources = m_pConnect->GetResInstance();
  if (resources && resources != m_hInstance) FreeLibrary((HMODULE)resources);
  delete m_pConnect;
  m_pConnect = nullptr;
  return zkhost::g_nExitCode;
}

bool ControlHostApp::RegistrationCommand(const std::string& text) {
  if (text.empty() || !m_pMain || !m_bServesControl || !m_pMain->IsClass(kControlClass) ||
      !m_pMain->GetClassMember(kControlClass, "Server"))
    return false;
  if (text.find("/register") != std::string::npos) return RegisterControl(m_pMain, m_szExePath);
  if (text.find("/unregister") != std::string::npos) {
    UnregisterControl(m_pMain, m_szExePath);
    return true;
  }
  return false;
}

ControlHostApp* StartedControlHost() {
  std::lock_guard<std::recursive_mutex> hold(g_StartLock);
  if (!g_bStartTried) {
    g_bStartTried = true;
    g_pHost = new ControlHostApp;
    g_bStarted = g_pHost->InitInstance() != 0;
  }
  return g_bStarted ? g_pHost : nullptr;
}

namespace {

// Takes the run time down again when the module is unloaded.
struct ModuleLife {
  ~ModuleLife() {
    if (!g_pHost) return;
    if (g_bStarted) g_pHost->ExitInstance();
    delete g_pHost;
    g_pHost = nullptr;
  }
} g_ModuleLife;

}  // namespace

}  // namespace zkocx

// SELFREG_E_CLASS: the class could not be registered.
#ifndef SELFREG_E_CLASS
#define SELFREG_E_CLASS ((HRESULT)0x80040201)
#endif

#define ZKOCX_EXPORT extern "C" __attribute__((visibility("default")))

// Any class other than the property page's is the control's.
ZKOCX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (IsEqualGUID(clsid, zkocx::CLSID_ZProperyPage)) return zkocx::PropertyPageFactory()->QueryInterface(riid, ppv);
  zkocx::ControlHostApp* host = zkocx::StartedControlHost();
  if (!host) return CLASS_E_CLASSNOTAVAILABLE;
  // A module whose run time runs another module's control makes a factory
  // without a processor, which creates nothing.
  if (!zkocx::g_pControlFactory) {
    new zkocx::ControlFactory(host->ServesControl() ? host->MainProcessor() : nullptr, host->ModuleFile().c_str());
    // The control's pages are found by the container's CoCreateInstance.
    if (host->ServesControl()) zkocx::OfferPropertyPageClass();
  }
  return zkocx::g_pControlFactory->QueryInterface(riid, ppv);
}

ZKOCX_EXPORT HRESULT DllCanUnloadNow(void) {
  zkocx::ExposedControls* list = zkocx::Exposed();
  if (zkocx::g_pControlFactory && (zkocx::g_pControlFactory->ClientCount() > 0 || (list && !list->Live.empty())))
    return S_FALSE;
  if (zkocx::ZProperyPage::InUse()) return S_FALSE;
  zkocx::WithdrawPropertyPageClass();
  delete zkocx::g_pControlFactory;
  zkocx::g_pControlFactory = nullptr;
  return S_OK;
}

// Failures are answered as such: an installer must not report a control
// registered that is not.
ZKOCX_EXPORT HRESULT DllRegisterServer(void) {
  zkocx::ControlHostApp* host = zkocx::StartedControlHost();
  if (!host) return E_UNEXPECTED;
  return host->RegistrationCommand(host->ModuleFile() + " /register") ? S_OK : SELFREG_E_CLASS;
}

ZKOCX_EXPORT HRESULT DllUnregisterServer(void) {
  zkocx::ControlHostApp* host = zkocx::StartedControlHost();
  if (!host) return E_UNEXPECTED;
  return host->RegistrationCommand(host->ModuleFile() + " /unregister") ? S_OK : SELFREG_E_CLASS;
}
