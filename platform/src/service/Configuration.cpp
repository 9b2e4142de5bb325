// A service's configuration as the manager calls change and read it, its
// description, and the listing of the services (winsvc.h).
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/winreg.h"
#include "platform/winsvc.h"
#include "service/ServiceChannel.h"
#include "service/ServiceStore.h"

namespace {

using namespace zk::service;

// The name reported for a service with no ObjectName value or an empty one.
constexpr char kSystemAccount[] = "LocalSystem";

// The size given counts the closing zero, so the stored value holds it too.
LSTATUS SetText(HKEY key, const char* value, DWORD type, const std::string& text) {
  return RegSetValueExA(key, value, 0, type, (const BYTE*)text.c_str(), DWORD(text.size() + 1));
}

LSTATUS SetNumber(HKEY key, const char* value, DWORD number) {
  return RegSetValueExA(key, value, 0, REG_DWORD, (const BYTE*)&number, 4);
}

// Texts laid out after a record in the caller's buffer, the record's
// pointers set to them.
class TextArea {
 public:
  // Starts writing at `offset`, just past the record. Put does not check for room: the caller must
  // first have compared the buffer's size with the sum of all the texts it will lay out.
  TextArea(char* base, size_t offset) : Base(base), Offset(offset) {}
  LPSTR Put(const char* bytes, size_t n) {
    LPSTR at = Base + Offset;
    memcpy(at, bytes, n);
    Offset += n;
    return at;
  }
  LPSTR Put(const std::string& text) { return Put(text.c_str(), text.size() + 1); }

 private:
  char* Base;
  size_t Offset;
};

struct Listed {
  std::string Name;
  std::string Shown;
  SERVICE_STATUS Status;
  // The room one entry takes in the caller's buffer: its record and both texts with their closing
  // zeros. A name of 3 letters shown as one of 5 adds 4 + 6 bytes to the record.
  size_t Bytes() const { return sizeof(ENUM_SERVICE_STATUSA) + Name.size() + 1 + Shown.size() + 1; }
};

// The services of the types and states asked for, by name without case.
std::vector<Listed> ListServices(DWORD types, DWORD states) {
  std::vector<Listed> listed;
  HKEY services = 0;
  // A services key that does not open gives an empty list, not an error.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &services) != ERROR_SUCCESS) return listed;
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char child[512];
    // Set anew on each turn, because RegEnumKeyExA replaces it with the length of the name found.
    DWORD length = sizeof child;
    if (RegEnumKeyExA(services, i, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(child);
  }
  RegCloseKey(services);
  for (const std::string& name : names) {
    HKEY key = OpenServiceKey(name);
    // A service may be deleted between the enumeration and this open; it is then left out.
    if (!key) continue;
    Listed one;
    one.Name = name;
    if (!ReadText(key, "DisplayName", &one.Shown)) one.Shown = name;
    const DWORD type = ReadNumber(key, "Type", SERVICE_WIN32_OWN_PROCESS);
    RegCloseKey(key);
    // A type bit must be both stored and asked for, and be a driver or Win32 bit; the interactive
    // flag alone matches nothing.
    if (!(type & types & (SERVICE_DRIVER | SERVICE_WIN32))) continue;
    one.Status = CurrentStatus(name);
    // Whatever is not stopped counts as active, the pending and paused states too.
    const bool active = one.Status.dwCurrentState != SERVICE_STOPPED;
    if (!(states & (active ? SERVICE_ACTIVE : SERVICE_INACTIVE))) continue;
    listed.push_back(one);
  }
  // The resume value of EnumServicesStatusA is an index into this list, which is built afresh for
  // each call, so successive calls need the same order.
  std::sort(listed.begin(), listed.end(),
            [](const Listed& a, const Listed& b) { return strcasecmp(a.Name.c_str(), b.Name.c_str()) < 0; });
  return listed;
}

}  // namespace

extern "C" {

// Reads the present type and account, checks the arguments against them, and only then opens the
// key for writing, so a refused argument changes nothing. The writes run in a chain: the first
// that fails stops the rest, and those already made stay.
BOOL WINAPI ChangeServiceConfigA(SC_HANDLE service, DWORD type, DWORD startType, DWORD errorControl,
                                 LPCSTR binaryPath, LPCSTR, LPDWORD, LPCSTR dependencies, LPCSTR account,
                                 LPCSTR password, LPCSTR displayName) {
  Entry entry;
  if (!Lookup(service, true, SERVICE_CHANGE_CONFIG, &entry)) return FALSE;
  HKEY key = OpenServiceKey(entry.Service);
  if (!key) return FALSE;
  const DWORD currentType = ReadNumber(key, "Type", SERVICE_WIN32_OWN_PROCESS);
  std::string currentAccount;
  ReadText(key, "ObjectName", &currentAccount);
  RegCloseKey(key);

  // Only an own-process service is accepted, with or without the interactive flag.
  if (type != SERVICE_NO_CHANGE && (type & ~SERVICE_INTERACTIVE_PROCESS) != SERVICE_WIN32_OWN_PROCESS)
    return Fail(ERROR_INVALID_PARAMETER);
  if (startType != SERVICE_NO_CHANGE && startType > SERVICE_DISABLED) return Fail(ERROR_INVALID_PARAMETER);
  // A null path means no change, but an empty one is refused. An empty display name, in contrast,
  // is passed over like a null one.
  if (binaryPath && !*binaryPath) return Fail(ERROR_INVALID_PARAMETER);
  if (displayName && *displayName && !ServiceNamed(displayName, entry.Service).empty())
    return Fail(ERROR_DUPLICATE_SERVICE_NAME);
  // A password alone is checked against the account the service has.
  std::string kept = currentAccount;
  if (account) {
    if (!CheckedAccount(account, password, &kept)) return FALSE;
  } else if (password && !currentAccount.empty()) {
    if (!CheckedAccount(currentAccount.c_str(), password, &kept)) return FALSE;
  }
  // The account rule is tested on the values that will hold afterwards, so changing only the type
  // to interactive is refused too when the service already has an account of its own.
  const DWORD newType = type == SERVICE_NO_CHANGE ? currentType : type;
  if (!kept.empty() && (newType & SERVICE_INTERACTIVE_PROCESS)) return Fail(ERROR_INVALID_PARAMETER);

  LSTATUS result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(entry.Service).c_str(), 0, KEY_ALL_ACCESS, &key);
  if (result != ERROR_SUCCESS) return Fail(DWORD(result));
  if (type != SERVICE_NO_CHANGE) result = SetNumber(key, "Type", type);
  if (result == ERROR_SUCCESS && startType != SERVICE_NO_CHANGE) result = SetNumber(key, "Start", startType);
  if (result == ERROR_SUCCESS && errorControl != SERVICE_NO_CHANGE)
    result = SetNumber(key, "ErrorControl", errorControl);
  if (result == ERROR_SUCCESS && binaryPath) result = SetText(key, "ImagePath", REG_EXPAND_SZ, binaryPath);
  if (result == ERROR_SUCCESS && displayName && *displayName)
    result = SetText(key, "DisplayName", REG_SZ, displayName);
  // Null leaves the list alone and an empty list removes the value; one that was not there counts
  // as removed. The texts are separated by zeros, so the size comes from ListLength and not from a
  // string length, which would end at the first text.
  if (result == ERROR_SUCCESS && dependencies) {
    if (*dependencies)
      result = RegSetValueExA(key, "DependOnService", 0, REG_MULTI_SZ, (const BYTE*)dependencies,
                              DWORD(ListLength(dependencies)));
    else if ((result = RegDeleteValueA(key, "DependOnService")) == ERROR_FILE_NOT_FOUND)
      result = ERROR_SUCCESS;
  }
  // An empty `kept` means the system account, stored as the absence of ObjectName;
  // QueryServiceConfigA turns that back into a name.
  if (result == ERROR_SUCCESS && account) {
    if (!kept.empty())
      result = SetText(key, "ObjectName", REG_SZ, kept);
    else if ((result = RegDeleteValueA(key, "ObjectName")) == ERROR_FILE_NOT_FOUND)
      result = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? TRUE : Fail(DWORD(result));
}

BOOL WINAPI QueryServiceConfigA(SC_HANDLE service, LPQUERY_SERVICE_CONFIGA config, DWORD size, LPDWORD needed) {
  Entry entry;
  if (!Lookup(service, true, SERVICE_QUERY_CONFIG, &entry)) return FALSE;
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  HKEY key = OpenServiceKey(entry.Service);
  if (!key) return FALSE;
  std::string path, shown, account;
  ReadText(key, "ImagePath", &path);
  if (!ReadText(key, "DisplayName", &shown)) shown = entry.Service;
  if (!ReadText(key, "ObjectName", &account) || account.empty()) account = kSystemAccount;
  const std::string dependencies = ReadList(key, "DependOnService");
  QUERY_SERVICE_CONFIGA record = {};
  record.dwServiceType = ReadNumber(key, "Type", SERVICE_WIN32_OWN_PROCESS);
  record.dwStartType = ReadNumber(key, "Start", SERVICE_DEMAND_START);
  record.dwErrorControl = ReadNumber(key, "ErrorControl", SERVICE_ERROR_NORMAL);
  RegCloseKey(key);
  // Must count exactly what is put below; the lone 1 is the empty load order group. A path of 10
  // characters, no dependencies, LocalSystem and a shown name of 3 need 11 + 1 + 1 + 12 + 4 = 29
  // bytes after the record.
  const size_t total = sizeof record + path.size() + 1 + 1 + dependencies.size() + 1 + account.size() + 1 +
                       shown.size() + 1;
  *needed = DWORD(total);
  // The size needed is already stored here, so a caller may ask with a null buffer first and
  // allocate from the answer.
  if (!config || size < total) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // The texts go into the caller's buffer, so the record's pointers hold only as long as that
  // buffer stays in place.
  TextArea texts(reinterpret_cast<char*>(config), sizeof record);
  record.lpBinaryPathName = texts.Put(path);
  record.lpLoadOrderGroup = texts.Put(std::string());
  record.lpDependencies = texts.Put(dependencies.c_str(), dependencies.size() + 1);
  record.lpServiceStartName = texts.Put(account);
  record.lpDisplayName = texts.Put(shown);
  memcpy(config, &record, sizeof record);
  return TRUE;
}

BOOL WINAPI ChangeServiceConfig2A(SC_HANDLE service, DWORD level, LPVOID info) {
  Entry entry;
  if (!Lookup(service, true, SERVICE_CHANGE_CONFIG, &entry)) return FALSE;
  if (level != SERVICE_CONFIG_DESCRIPTION) return Fail(ERROR_INVALID_LEVEL);
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  // Opened only to see that the service is still there, so that even a call that changes nothing
  // fails for one that is gone.
  HKEY key = OpenServiceKey(entry.Service);
  if (!key) return FALSE;
  RegCloseKey(key);
  const char* description = static_cast<SERVICE_DESCRIPTIONA*>(info)->lpDescription;
  // A null description means no change; an empty one deletes the value below.
  if (!description) return TRUE;
  LSTATUS result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(entry.Service).c_str(), 0, KEY_ALL_ACCESS, &key);
  if (result != ERROR_SUCCESS) return Fail(DWORD(result));
  if (*description)
    result = SetText(key, "Description", REG_SZ, description);
  else if ((result = RegDeleteValueA(key, "Description")) == ERROR_FILE_NOT_FOUND)
    result = ERROR_SUCCESS;
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? TRUE : Fail(DWORD(result));
}

BOOL WINAPI EnumServicesStatusA(SC_HANDLE manager, DWORD types, DWORD states, LPENUM_SERVICE_STATUSA services,
                                DWORD size, LPDWORD needed, LPDWORD count, LPDWORD resume) {
  Entry entry;
  if (!Lookup(manager, false, SC_MANAGER_ENUMERATE_SERVICE, &entry)) return FALSE;
  if (!needed || !count || !(types & (SERVICE_DRIVER | SERVICE_WIN32)) || !(states & SERVICE_STATE_ALL))
    return Fail(ERROR_INVALID_PARAMETER);
  const std::vector<Listed> listed = ListServices(types, states);
  size_t first = resume ? *resume : 0;
  // The list may have shrunk since the last call; a resume index past its end then gives no
  // records and a rest of 0.
  if (first > listed.size()) first = listed.size();
  // The records come first, the texts from the end of the buffer down.
  size_t records = 0, used = 0;
  // Stops at the first entry that does not fit, so none is skipped. Since Bytes counts record and
  // texts together, the records growing up and the texts growing down cannot meet. With a null
  // buffer nothing is placed.
  while (first + records < listed.size() && services && used + listed[first + records].Bytes() <= size)
    used += listed[first + records++].Bytes();
  char* base = reinterpret_cast<char*>(services);
  size_t textEnd = size;
  for (size_t i = 0; i < records; ++i) {
    const Listed& one = listed[first + i];
    ENUM_SERVICE_STATUSA record = {};
    textEnd -= one.Shown.size() + 1;
    memcpy(base + textEnd, one.Shown.c_str(), one.Shown.size() + 1);
    record.lpDisplayName = base + textEnd;
    textEnd -= one.Name.size() + 1;
    memcpy(base + textEnd, one.Name.c_str(), one.Name.size() + 1);
    record.lpServiceName = base + textEnd;
    record.ServiceStatus = one.Status;
    memcpy(base + i * sizeof record, &record, sizeof record);
  }
  *count = DWORD(records);
  size_t rest = 0;
  // Counts only the entries not returned. With five services and room for three, it is the size of
  // the last two; the call fails with ERROR_MORE_DATA and sets the resume index to 3, where the
  // next call goes on.
  for (size_t i = first + records; i < listed.size(); ++i) rest += listed[i].Bytes();
  *needed = DWORD(rest);
  // Back to 0 once all are delivered, so the next call starts from the beginning.
  if (resume) *resume = rest ? DWORD(first + records) : 0;
  return rest ? Fail(ERROR_MORE_DATA) : TRUE;
}

}  // extern "C"
