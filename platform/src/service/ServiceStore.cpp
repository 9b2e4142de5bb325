// The handles of the manager calls and the services' entries in the
// registry store (service/ServiceStore.h).
#include "service/ServiceStore.h"

#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/winfile.h"
#include "platform/winsecurity.h"
#include "service/ServiceChannel.h"

namespace zk::service {

namespace {

// Maps manager handles to service names and rights, and reads a service's registry entry and live
// state for the manager calls. Lookup turns a handle into a name and checks the access; KeyOf
// leads from the name to the registry key, and SocketPath to the socket on which a running service
// answers. The socket decides whether a service runs, while the registry only describes it. g_Lock
// covers the handle table alone, not the registry.
std::mutex g_Lock;
std::map<SC_HANDLE, Entry> g_Handles;
// Only counts up, so the number of a forgotten handle is not given to the next one: a stale handle
// fails in Lookup instead of naming another service.
SC_HANDLE g_Next = 0x5C000001;

bool IsSystemAccount(const char* account) {
  if (!account || !*account) return true;
  if (strncmp(account, ".\\", 2) == 0) account += 2;
  return strcasecmp(account, "LocalSystem") == 0;
}

}  // namespace

const char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services";

// Returns false so that a caller can set the error and leave in one statement.
bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

SC_HANDLE NewHandle(const std::string& service, DWORD access) {
  std::lock_guard<std::mutex> hold(g_Lock);
  SC_HANDLE handle = g_Next++;
  g_Handles[handle] = Entry{service, access};
  return handle;
}

bool Lookup(SC_HANDLE handle, bool service, DWORD needed, Entry* entry) {
  std::lock_guard<std::mutex> hold(g_Lock);
  auto found = g_Handles.find(handle);
  // An empty name marks the manager, so the comparison refuses the wrong kind: with `service`
  // true, the manager's entry gives true == true and fails.
  if (found == g_Handles.end() || found->second.Service.empty() == service) return Fail(ERROR_INVALID_HANDLE);
  // Every needed bit must be held: needed 0x5 against access 0x4 leaves 0x4 and is refused.
  if ((found->second.Access & needed) != needed) return Fail(ERROR_ACCESS_DENIED);
  *entry = found->second;
  return true;
}

bool ForgetHandle(SC_HANDLE handle) {
  std::lock_guard<std::mutex> hold(g_Lock);
  return g_Handles.erase(handle) != 0;
}

bool MayChange() {
  if (geteuid() == 0) return true;
  struct stat folder;
  // A folder that cannot be examined counts as not owned.
  return stat(ZkWindowsFolder().c_str(), &folder) == 0 && folder.st_uid == geteuid();
}

bool IsLocalMachine(const char* machine) {
  if (!machine || !*machine) return true;
  if (machine[0] == '\\' && machine[1] == '\\') machine += 2;
  // Zeroed, and one byte longer than gethostname is told, so that a name cut to fit still ends.
  char host[256] = {0};
  if (gethostname(host, sizeof host - 1) != 0) return false;
  return strcasecmp(machine, host) == 0;
}

std::string KeyOf(const std::string& service) { return std::string(kServicesKey) + "\\" + service; }

HKEY OpenServiceKey(const std::string& service) {
  HKEY key = 0;
  LSTATUS result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(service).c_str(), 0, KEY_READ, &key);
  if (result != ERROR_SUCCESS) {
    SetLastError(result == ERROR_FILE_NOT_FOUND ? ERROR_SERVICE_DOES_NOT_EXIST : DWORD(result));
    return 0;
  }
  // While the service still answers, a marked entry opens as usual; the first open that finds it
  // stopped removes it.
  if (ReadNumber(key, "DeleteFlag", 0) && !Running(service)) {
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyOf(service).c_str());
    // Set last, so that nothing the registry calls do can replace it.
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return 0;
  }
  return key;
}

bool ReadText(HKEY key, const char* value, std::string* text) {
  DWORD size = 0, type = 0;
  if (RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  // One zero more than the stored size ends a text that was saved without its own.
  std::vector<char> buffer(size + 1, 0);
  if (RegQueryValueExA(key, value, nullptr, &type, (LPBYTE)buffer.data(), &size) != ERROR_SUCCESS) return false;
  *text = buffer.data();
  return true;
}

// A missing value, one of another type and one too long for four bytes all give the fallback.
DWORD ReadNumber(HKEY key, const char* value, DWORD fallback) {
  DWORD number = 0, size = sizeof number, type = 0;
  if (RegQueryValueExA(key, value, nullptr, &type, (LPBYTE)&number, &size) != ERROR_SUCCESS || type != REG_DWORD)
    return fallback;
  return number;
}

std::string ReadList(HKEY key, const char* value) {
  DWORD size = 0, type = 0;
  if (RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ)
    return std::string();
  // Two spare zeros end the list even if the stored value lacks both its closing zeros, which
  // keeps the walk below inside the buffer.
  std::vector<char> buffer(size + 2, 0);
  if (RegQueryValueExA(key, value, nullptr, &type, (LPBYTE)buffer.data(), &size) != ERROR_SUCCESS)
    return std::string();
  std::string names;
  // Keeps each name's zero but not the list's last one: "a\0b\0\0" becomes the four bytes
  // "a\0b\0".
  for (const char* at = buffer.data(); *at; at += strlen(at) + 1) names.append(at, strlen(at) + 1);
  return names;
}

// For "a\0b\0\0" the walk stops at offset 4 and the result is 5; an empty list gives 1.
size_t ListLength(const char* list) {
  const char* at = list;
  while (*at) at += strlen(at) + 1;
  return size_t(at - list) + 1;
}

bool Running(const std::string& service) {
  std::string folder;
  SERVICE_STATUS status;
  // A dispatcher that has reported the stop may still answer once.
  return RunFolder(&folder) &&
         Exchange(SocketPath(folder, service.c_str()), SERVICE_CONTROL_INTERROGATE, &status) == ERROR_SUCCESS &&
         status.dwCurrentState != SERVICE_STOPPED;
}

SERVICE_STATUS CurrentStatus(const std::string& service) {
  SERVICE_STATUS status = {};
  std::string folder;
  if (RunFolder(&folder) &&
      Exchange(SocketPath(folder, service.c_str()), SERVICE_CONTROL_INTERROGATE, &status) == ERROR_SUCCESS)
    return status;
  // A service that answers with an error sends a status too, so what the exchange left is cleared.
  status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  HKEY key = 0;
  // Opened directly, since OpenServiceKey may delete a marked entry and sets the last error.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(service).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    status.dwServiceType = ReadNumber(key, "Type", SERVICE_WIN32_OWN_PROCESS);
    RegCloseKey(key);
  }
  status.dwCurrentState = SERVICE_STOPPED;
  return status;
}

std::string ServiceNamed(const std::string& name, const std::string& except) {
  HKEY services = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &services) != ERROR_SUCCESS) return std::string();
  std::string found;
  for (DWORD i = 0; found.empty(); ++i) {
    char child[512];
    DWORD length = sizeof child;
    if (RegEnumKeyExA(services, i, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // The excepted service is passed over whole, so its own display name is no clash with itself.
    if (strcasecmp(child, except.c_str()) == 0) continue;
    if (strcasecmp(child, name.c_str()) == 0) {
      found = child;
      break;
    }
    HKEY key = 0;
    if (RegOpenKeyExA(services, child, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    std::string shown;
    // A match here ends the loop through its condition; the result is the key name as stored, not
    // the display name.
    if (ReadText(key, "DisplayName", &shown) && strcasecmp(shown.c_str(), name.c_str()) == 0) found = child;
    RegCloseKey(key);
  }
  RegCloseKey(services);
  return found;
}

bool CheckedAccount(const char* account, const char* password, std::string* kept) {
  if (IsSystemAccount(account)) {
    kept->clear();
    return true;
  }
  HANDLE token = 0;
  // The password is handed on as it is and kept nowhere: the logon wipes
  // its own copies, and only the account's name is stored.
  if (!LogonUserA(account, nullptr, password ? password : "", LOGON32_LOGON_SERVICE, LOGON32_PROVIDER_DEFAULT,
                  &token)) {
    const DWORD error = GetLastError();
    return Fail(error == ERROR_LOGON_FAILURE ? ERROR_SERVICE_LOGON_FAILED : error);
  }
  // The logon only proves the password; its token is not used.
  CloseHandle(token);
  *kept = account;
  return true;
}

}  // namespace zk::service
