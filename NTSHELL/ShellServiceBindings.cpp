// The binding group of the service control of NTShell: creating, changing,
// removing, starting, stopping and listing services through the service
// manager of the machine a script names (this one when it names none).
//
// Every method opens the manager and the service with the access it needs
// and closes them before it returns. Obligatory arguments are checked first
// (ERR_WRONG_PARAMETERS "NTShell", nothing opened); the first system call
// that fails ends the method with the thread's last error, reported by
// ShellSystemError, and the result stays as it was. The three methods that
// change a configuration hold the database lock meanwhile, and a lock held
// by someone else is told by its owner and age.
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ShellBindings.h"
#include "ShellFrame.h"
#include "ZelkResults.h"
#include "platform/winlibrary.h"
#include "platform/winsvc.h"

namespace {

constexpr char kWhere[] = "NTShell";
constexpr char kSystemAccount[] = "LocalSystem";
constexpr DWORD kLockStatusBytes = 268;
constexpr size_t kDescriptionLimit = 1023;
constexpr DWORD kManagerLockAccess = SC_MANAGER_LOCK | SC_MANAGER_QUERY_LOCK_STATUS;
constexpr DWORD kListStartBytes = 360;

void WrongParameters() { ZelkError(ERR_WRONG_PARAMETERS, kWhere); }

// The arguments before the NTShell object, which comes last and is not used.
class Arguments {
 public:
  Arguments(VarRegister* args, int count) : Count(count > 0 ? count - 1 : 0), Args(args) {}
  int Count;

  Variable& At(int i) { return Designated(Args[i]); }
  bool Present(int i) const { return i < Count; }

  // The bytes of a String argument; false when it is no String.
  bool Text(int i, std::string* text) {
    Variable& value = At(i);
    if (!value.IsString()) return false;
    const char* data = value.GetData();
    // Read in place, up to a zero inside (where the system stops too), so
    // that no other copy of a password is left behind.
    if (data)
      text->assign(data, strnlen(data, static_cast<size_t>(value.GetLen())));
    else
      text->clear();
    return true;
  }
  // An obligatory name: a String with text.
  bool Name(int i, std::string* text) { return Present(i) && Text(i, text) && !text->empty(); }
  // An optional text (absent past the end); false when it is there but no
  // String.
  bool Optional(int i, std::string* text) {
    text->clear();
    return !Present(i) || Text(i, text);
  }
  // A number that must not be negative.
  bool Count32(int i, DWORD* number) {
    Variable& value = At(i);
    if (!Present(i) || !value.IsNumber()) return false;
    const int32_t n = value.GetLongNumb();
    if (n < 0) return false;
    *number = static_cast<DWORD>(n);
    return true;
  }
  // An optional boolean flag (the default past the end).
  bool Flag(int i, bool fallback, bool* flag) {
    if (!Present(i)) {
      *flag = fallback;
      return true;
    }
    Variable& value = At(i);
    if (value.GetType() != ZV_BOOLEAN) return false;
    *flag = value.GetLong() != 0;
    return true;
  }

 private:
  VarRegister* Args;
};

// An empty optional text goes to the system as none.
const char* OrNone(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// What a method opened, closed in the order the manager wants: the
// service, then the lock, then the manager.
struct Opened {
  SC_HANDLE Manager = 0;
  SC_HANDLE Service = 0;
  SC_LOCK Lock = 0;
  Opened() = default;
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  ~Opened() {
    if (Service) CloseServiceHandle(Service);
    if (Lock) UnlockServiceDatabase(Lock);
    if (Manager) CloseServiceHandle(Manager);
  }

  // Each step reports the thread's last error when it fails.
  bool OpenManager(const std::string& machine, DWORD access) {
    Manager = OpenSCManagerA(OrNone(machine), nullptr, access);
    return Manager || SystemFailure();
  }
  bool OpenService(const std::string& name, DWORD access) {
    Service = OpenServiceA(Manager, name.c_str(), access);
    return Service || SystemFailure();
  }
  // The database lock; one held by someone else is reported with its
  // owner and age, and the method ends without changes.
  bool LockDatabase() {
    Lock = LockServiceDatabase(Manager);
    if (Lock) return true;
    if (GetLastError() != ERROR_SERVICE_DATABASE_LOCKED) return SystemFailure();
    alignas(QUERY_SERVICE_LOCK_STATUSA) char block[kLockStatusBytes];
    auto* status = reinterpret_cast<QUERY_SERVICE_LOCK_STATUSA*>(block);
    DWORD needed = 0;
    if (!QueryServiceLockStatusA(Manager, status, sizeof block, &needed)) return SystemFailure();
    if (!status->fIsLocked) {
      // Freed between the two calls: the lock's own answer stands.
      ShellSystemError(ERROR_SERVICE_DATABASE_LOCKED);
      return false;
    }
    char text[kLockStatusBytes + 64];
    snprintf(text, sizeof text, "Locked by: %s, duration: %d seconds", status->lpLockOwner ? status->lpLockOwner : "",
             static_cast<int>(status->dwLockDuration));
    ShellServiceErrorText(SERVICE_CONTROL_ERROR, text);
    return false;
  }
  static bool SystemFailure() {
    ShellSystemError(-1);
    return false;
  }
};

bool IsSystemAccount(const std::string& account) { return account.empty() || account == kSystemAccount; }

// ---- AddService

void AddService(VarRegister&, VarRegister* args, int count, void*) {
  Arguments in(args, count);
  std::string path, shown, name, account, password, machine;
  DWORD startType = SERVICE_AUTO_START, type = 0;
  if (!in.Present(1) || !in.Text(0, &path) || !in.Name(1, &shown)) return WrongParameters();
  if (in.Present(2) && !in.Text(2, &name)) return WrongParameters();
  if (name.empty()) name = shown;
  if (in.Present(3) && !in.Count32(3, &startType)) return WrongParameters();
  if (!in.Optional(4, &account)) return WrongParameters();
  const bool system = IsSystemAccount(account);
  if (in.Present(5) && !system && !in.Text(5, &password)) return WrongParameters();
  type = system ? SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS : SERVICE_WIN32_OWN_PROCESS;
  if (in.Present(6) && !in.Count32(6, &type)) return WrongParameters();
  if (!in.Optional(7, &machine)) return WrongParameters();

  Opened opened;
  if (!opened.OpenManager(machine, SC_MANAGER_CREATE_SERVICE)) return;
  opened.Service = CreateServiceA(opened.Manager, name.c_str(), shown.c_str(), SERVICE_ALL_ACCESS, type, startType,
                                  SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr, nullptr,
                                  system ? nullptr : account.c_str(), system ? nullptr : OrNone(password));
  // The password's copy goes as soon as the system has seen it.
  if (!password.empty()) memset(&password[0], 0, password.size());
  if (!opened.Service) Opened::SystemFailure();
}

// ---- EditService and the other changes of a configuration

// The type an account change gives: the current one with the desktop bit
// for the system account over a configuration that names an account, and
// without it otherwise; no change when the configuration cannot be read.
DWORD TypeForAccount(SC_HANDLE service, const std::string& account) {
  DWORD needed = 0;
  if (QueryServiceConfigA(service, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed)
    return SERVICE_NO_CHANGE;
  std::vector<uint32_t> buffer((needed + 3) / 4);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (!QueryServiceConfigA(service, config, needed, &needed)) return SERVICE_NO_CHANGE;
  const bool namesAccount = config->lpServiceStartName && *config->lpServiceStartName;
  if (account == kSystemAccount && namesAccount) return config->dwServiceType | SERVICE_INTERACTIVE_PROCESS;
  return config->dwServiceType & ~SERVICE_INTERACTIVE_PROCESS;
}

void EditService(VarRegister&, VarRegister* args, int count, void*) {
  Arguments in(args, count);
  std::string name, account, password, path, shown, machine;
  DWORD startType = 0;
  if (!in.Name(0, &name) || !in.Count32(1, &startType)) return WrongParameters();
  if (!in.Optional(2, &account) || !in.Optional(3, &password) || !in.Optional(4, &path) ||
      !in.Optional(5, &shown) || !in.Optional(6, &machine))
    return WrongParameters();

  Opened opened;
  if (!opened.OpenManager(machine, kManagerLockAccess) || !opened.LockDatabase() ||
      !opened.OpenService(name, SERVICE_CHANGE_CONFIG | SERVICE_QUERY_CONFIG))
    return;
  const DWORD type = account.empty() ? SERVICE_NO_CHANGE : TypeForAccount(opened.Service, account);
  const BOOL changed =
      ChangeServiceConfigA(opened.Service, type, startType, SERVICE_NO_CHANGE, OrNone(path), nullptr, nullptr,
                           nullptr, OrNone(account), OrNone(password), OrNone(shown));
  if (!password.empty()) memset(&password[0], 0, password.size());
  if (!changed) Opened::SystemFailure();
}

void EditServiceDependencies(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Arguments in(args, count);
  std::string name, machine;
  if (!in.Name(0, &name) || !in.Present(1) || !in.Optional(2, &machine)) return WrongParameters();
  Variable& names = in.At(1);
  if (!names.IsVector()) return WrongParameters();
  const int32_t n = names.GetDim();
  Variable* items = names.GetArray();
  std::string list;
  for (int32_t i = 0; i < n; ++i) {
    Variable& item = Designated(items[i]);
    if (!item.IsString()) return WrongParameters();
    const char* data = item.GetData();
    list.append(data ? data : "", data ? strnlen(data, static_cast<size_t>(item.GetLen())) : 0);
    list.push_back('\0');
  }
  if (list.empty()) list.push_back('\0');  // the empty list: one zero clears them
  list.push_back('\0');
  // The method's result is the list as the system got it, a single zero
  // for none.
  const int32_t shown = n ? static_cast<int32_t>(list.size()) : 1;
  SetText(result, list.data(), shown);
  if (mark.Failed()) return;

  Opened opened;
  if (!opened.OpenManager(machine, kManagerLockAccess) || !opened.LockDatabase() ||
      !opened.OpenService(name, SERVICE_CHANGE_CONFIG))
    return;
  if (!ChangeServiceConfigA(opened.Service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr,
                            nullptr, list.data(), nullptr, nullptr, nullptr))
    Opened::SystemFailure();
}

typedef BOOL(WINAPI* ChangeConfig2)(SC_HANDLE, DWORD, LPVOID);

// Looked up each time: a system without it leaves descriptions alone.
ChangeConfig2 FindChangeConfig2(HMODULE* library) {
  *library = LoadLibraryA("advapi32.dll");
  if (!*library) return nullptr;
  auto call = reinterpret_cast<ChangeConfig2>(GetProcAddress(*library, "ChangeServiceConfig2A"));
  if (!call) {
    FreeLibrary(*library);
    *library = 0;
  }
  return call;
}

void EditServiceDescription(VarRegister&, VarRegister* args, int count, void*) {
  Arguments in(args, count);
  std::string name, description, machine;
  if (!in.Name(0, &name) || !in.Present(1) || !in.Text(1, &description) || !in.Optional(2, &machine))
    return WrongParameters();
  if (description.size() > kDescriptionLimit) description.resize(kDescriptionLimit);
  HMODULE library = 0;
  ChangeConfig2 change = FindChangeConfig2(&library);
  if (!change) {
    ZelkError(ERR_CALL_NOT_IMPLEMENTED, "ChangeServiceConfig2");
    return;
  }
  {
    Opened opened;
    if (opened.OpenManager(machine, kManagerLockAccess) && opened.LockDatabase() &&
        opened.OpenService(name, SERVICE_CHANGE_CONFIG)) {
      SERVICE_DESCRIPTIONA info = {&description[0]};
      if (!change(opened.Service, SERVICE_CONFIG_DESCRIPTION, &info)) Opened::SystemFailure();
    }
  }
  FreeLibrary(library);
}

// ---- RemoveService

void RemoveService(VarRegister&, VarRegister* args, int count, void*) {
  Arguments in(args, count);
  std::string name, machine;
  if (!in.Name(0, &name) || !in.Optional(1, &machine)) return WrongParameters();
  Opened opened;
  if (!opened.OpenManager(machine, SC_MANAGER_ALL_ACCESS) || !opened.OpenService(name, DELETE)) return;
  if (!DeleteService(opened.Service) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) Opened::SystemFailure();
}

// ---- StartService, StopService

uint64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

// Waits while the service stays in `pending`, as long as its checkpoint
// grows within the first wait hint. False after a failure or a stall,
// both reported.
bool WaitWhilePending(SC_HANDLE service, DWORD pending) {
  SERVICE_STATUS status;
  if (!QueryServiceStatus(service, &status)) return Opened::SystemFailure();
  uint64_t since = NowMs();
  DWORD checkpoint = status.dwCheckPoint;
  const DWORD limit = status.dwWaitHint;
  DWORD interval = limit / 10;
  if (interval < 1000) interval = 1000;
  if (interval > 10000) interval = 10000;
  while (status.dwCurrentState == pending) {
    usleep(interval * 1000);
    if (!QueryServiceStatus(service, &status)) return Opened::SystemFailure();
    if (status.dwCheckPoint > checkpoint) {
      since = NowMs();
      checkpoint = status.dwCheckPoint;
    } else if (NowMs() - since > limit) {
      if (status.dwCurrentState != pending) break;
      ShellServiceErrorText(SERVICE_CONTROL_ERROR, "Fail to start service. No progress made within the wait");
      return false;
    }
  }
  return true;
}

template <bool Start>
void Run(VarRegister& result, VarRegister* args, int count, void*) {
  Arguments in(args, count);
  std::string name, machine;
  bool wait = true;
  if (!in.Name(0, &name) || !in.Flag(1, true, &wait) || !in.Optional(2, &machine)) return WrongParameters();
  Opened opened;
  if (!opened.OpenManager(machine, SC_MANAGER_CONNECT) ||
      !opened.OpenService(name, SERVICE_QUERY_STATUS | (Start ? SERVICE_START : SERVICE_STOP)))
    return;
  SERVICE_STATUS status;
  if (!QueryServiceStatus(opened.Service, &status)) return (void)Opened::SystemFailure();
  float answer = 0.0f;
  if (status.dwCurrentState != (Start ? SERVICE_RUNNING : SERVICE_STOPPED)) {
    const BOOL asked =
        Start ? StartServiceA(opened.Service, 0, nullptr) : ControlService(opened.Service, SERVICE_CONTROL_STOP, &status);
    if (!asked) return (void)Opened::SystemFailure();
    if (wait) {
      if (!WaitWhilePending(opened.Service, Start ? SERVICE_START_PENDING : SERVICE_STOP_PENDING)) return;
    } else {
      if (!QueryServiceStatus(opened.Service, &status)) return (void)Opened::SystemFailure();
      answer = static_cast<float>(status.dwWaitHint) * 0.001f;
    }
  }
  SetFloat(result, answer);
}

// ---- GetServiceState, GetServiceList

void GetServiceState(VarRegister& result, VarRegister* args, int count, void*) {
  Arguments in(args, count);
  std::string name, machine;
  if (!in.Name(0, &name) || !in.Optional(1, &machine)) return WrongParameters();
  Opened opened;
  if (!opened.OpenManager(machine, SC_MANAGER_CONNECT) || !opened.OpenService(name, SERVICE_QUERY_STATUS)) return;
  SERVICE_STATUS status;
  if (!QueryServiceStatus(opened.Service, &status)) return (void)Opened::SystemFailure();
  SetInt(result, static_cast<int32_t>(status.dwCurrentState));
}

void AppendPair(Variable& list, const char* name, const char* shown) {
  Variable pair(ZV_VECTOR, 2);
  pair.GetArray()[0] = name ? name : "";
  pair.GetArray()[1] = shown ? shown : "";
  list.vMoveAppend(pair);
}

void GetServiceList(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Arguments in(args, count);
  bool drivers = false;
  std::string machine;
  if (!in.Flag(0, false, &drivers) || !in.Optional(1, &machine)) return WrongParameters();
  Opened opened;
  if (!opened.OpenManager(machine, SC_MANAGER_ENUMERATE_SERVICE)) return;
  Variable list(ZV_VECTOR, 0);
  std::vector<uint32_t> buffer(kListStartBytes / 4);
  DWORD resume = 0;
  for (;;) {
    DWORD needed = 0, got = 0;
    auto* entries = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
    const BOOL done = EnumServicesStatusA(opened.Manager, drivers ? SERVICE_DRIVER : SERVICE_WIN32,
                                          SERVICE_STATE_ALL, entries, DWORD(buffer.size() * 4), &needed, &got,
                                          &resume);
    if (!done && GetLastError() != ERROR_MORE_DATA) return (void)Opened::SystemFailure();
    for (DWORD i = 0; i < got; ++i) AppendPair(list, entries[i].lpServiceName, entries[i].lpDisplayName);
    if (mark.Failed()) return;
    if (!needed) break;
    // A batch that holds not even the next entry would never end the
    // listing; the buffer grows to what the rest needs.
    if (needed > buffer.size() * 4) buffer.resize((needed + 3) / 4);
  }
  Variable& target = result.GetVar();
  target.Clear();
  target.Move(list);
}

const CFuncDef kRecords[] = {
    {AddService, "NTShell::AddService( refer object String, refer object String )"},
    {AddService, "NTShell::AddService( refer object String, refer object String, refer object String, int )"},
    {AddService,
     "NTShell::AddService( refer object String, refer object String, refer object String, int, refer object String, "
     "refer object String, ... )"},
    {EditService, "NTShell::EditService( refer object String, int )"},
    {EditService, "NTShell::EditService( refer object String, int, refer object String, refer object String )"},
    {EditService,
     "NTShell::EditService( refer object String, int, refer object String, refer object String, refer object String, "
     "refer object String )"},
    {EditService,
     "NTShell::EditService( refer object String, int, refer object String, refer object String, refer object String, "
     "refer object String, refer object String )"},
    {EditServiceDependencies, "NTShell::EditServiceDependencies( refer object String, refer object Vector )"},
    {EditServiceDependencies,
     "NTShell::EditServiceDependencies( refer object String, refer object Vector, refer object String )"},
    {EditServiceDescription, "NTShell::EditServiceDescription( refer object String, refer object String )"},
    {EditServiceDescription,
     "NTShell::EditServiceDescription( refer object String, refer object String, refer object String )"},
    {RemoveService, "NTShell::RemoveService( refer object String )"},
    {RemoveService, "NTShell::RemoveService( refer object String, refer object String )"},
    {Run<true>, "NTShell::StartService( refer object String, ... )"},
    {Run<false>, "NTShell::StopService( refer object String, ... )"},
    {GetServiceState, "NTShell::GetServiceState( refer object String )"},
    {GetServiceState, "NTShell::GetServiceState( refer object String, refer object String )"},
    {GetServiceList, "NTShell::GetServiceList( ... )"},
};

}  // namespace

ZkBindingGroup ShellServiceBindings() {
  return ZkBindingGroup{kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])};
}
