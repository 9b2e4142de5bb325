// Access tokens and privileges. Privileges are fixed by who the process runs
// as: a token only records which of the held ones are enabled, so that
// AdjustTokenPrivileges answers ERROR_NOT_ALL_ASSIGNED for any it lacks.
#include <windows.h>
#include "platform/winsecurity.h"

#include "HandleTable.h"
#include "process/OpenedProcesses.h"
#include "LastError.h"
#include "security/Privileges.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The privileges by the numbers Win32 gives them (their LUIDs' low parts).
struct PrivilegeName {
  DWORD value;
  const char* name;
};
const PrivilegeName kPrivileges[] = {
    {2, "SeCreateTokenPrivilege"},        {3, "SeAssignPrimaryTokenPrivilege"},
    {4, "SeLockMemoryPrivilege"},         {5, "SeIncreaseQuotaPrivilege"},
    {6, "SeMachineAccountPrivilege"},     {7, "SeTcbPrivilege"},
    {8, "SeSecurityPrivilege"},           {9, "SeTakeOwnershipPrivilege"},
    {10, "SeLoadDriverPrivilege"},        {11, "SeSystemProfilePrivilege"},
    {12, "SeSystemtimePrivilege"},        {13, "SeProfileSingleProcessPrivilege"},
    {14, "SeIncreaseBasePriorityPrivilege"}, {15, "SeCreatePagefilePrivilege"},
    {16, "SeCreatePermanentPrivilege"},   {17, "SeBackupPrivilege"},
    {18, "SeRestorePrivilege"},           {19, "SeShutdownPrivilege"},
    {20, "SeDebugPrivilege"},             {21, "SeAuditPrivilege"},
    {22, "SeSystemEnvironmentPrivilege"}, {23, "SeChangeNotifyPrivilege"},
    {24, "SeRemoteShutdownPrivilege"},    {25, "SeUndockPrivilege"},
    {26, "SeSyncAgentPrivilege"},         {27, "SeEnableDelegationPrivilege"},
    {28, "SeManageVolumePrivilege"},      {29, "SeImpersonatePrivilege"},
    {30, "SeCreateGlobalPrivilege"},
};
constexpr DWORD kChangeNotify = 23;

const char* PrivilegeNameOf(DWORD value) {
  for (const PrivilegeName& p : kPrivileges)
    if (p.value == value) return p.name;
  return nullptr;
}

// Every handle of OpenProcessToken names the one token of the process, so
// what one enables the others see; a handle only carries its access.
// A logon token (LogonUserA) is a user's apart from the process and keeps
// its own set, `own_`.
class Token : public zk::KernelObject {
 public:
  Token(DWORD access, uid_t uid, bool process)
      : KernelObject(zk::HandleKind::Token), access_(access), uid_(uid), process_(process) {}
  DWORD access_;
  uid_t uid_;
  bool process_;
  std::set<DWORD> own_{23};  // guarded by EnabledLock()
};

std::mutex& EnabledLock() {
  static std::mutex lock;
  return lock;
}

// The enabled privileges of the user `uid`; SeChangeNotifyPrivilege is on
// from the start, as in every Win32 token. A process that changed its user
// (a child after fork and setuid) starts afresh rather than keep what its
// former user enabled. Guarded by EnabledLock().
std::set<DWORD>& ProcessEnabled(uid_t uid) {
  static std::set<DWORD> enabled{kChangeNotify};
  static uid_t owner = geteuid();
  if (owner != uid) {
    enabled = {kChangeNotify};
    owner = uid;
  }
  return enabled;
}

// The text of the SID of a user id.
std::string SidTextOf(uid_t uid) {
  return uid == 0 ? "S-1-5-18" : "S-1-22-1-" + std::to_string(uid);
}

// What the user holds: everything for root, else SeChangeNotifyPrivilege and
// the privileges the rights store grants the user's SID.
std::set<DWORD> HeldPrivileges(uid_t uid) {
  std::set<DWORD> held;
  if (uid == 0) {
    for (const PrivilegeName& p : kPrivileges) held.insert(p.value);
    return held;
  }
  held.insert(kChangeNotify);
  std::ifstream in(ZkRightsStorePath(), std::ios::binary);
  if (!in) return held;
  std::stringstream text;
  text << in.rdbuf();
  auto rights = ZkParseRightsStore(text.str());
  auto found = rights.find(SidTextOf(uid));
  if (found == rights.end()) return held;
  for (const PrivilegeName& p : kPrivileges)
    if (found->second.count(p.name)) held.insert(p.value);
  return held;
}

// Writes the privileges in `values` with their attributes into `out` under the
// 122 protocol; the size needed goes to *needed.
bool PutPrivileges(const std::vector<LUID_AND_ATTRIBUTES>& values, void* out, DWORD length, DWORD* needed) {
  DWORD size = static_cast<DWORD>(sizeof(DWORD) + values.size() * sizeof(LUID_AND_ATTRIBUTES));
  if (needed) *needed = size;
  if (!out || length < size) return false;
  auto* state = static_cast<TOKEN_PRIVILEGES*>(out);
  state->PrivilegeCount = static_cast<DWORD>(values.size());
  if (!values.empty()) memcpy(state->Privileges, values.data(), values.size() * sizeof(LUID_AND_ATTRIBUTES));
  return true;
}

std::set<DWORD>& Enabled(Token& token) { return token.process_ ? ProcessEnabled(token.uid_) : token.own_; }

}  // namespace

HANDLE zk::OpenUserToken(uid_t uid) {
  return zk::RegisterHandle(std::make_shared<Token>(TOKEN_ALL_ACCESS, uid, false));
}

std::string zk::CanonicalRightName(const std::string& name) {
  // Logon rights are granted like privileges but never enabled in a token.
  static const char* const kLogonRights[] = {
      "SeInteractiveLogonRight",       "SeNetworkLogonRight",       "SeBatchLogonRight",
      "SeServiceLogonRight",           "SeRemoteInteractiveLogonRight", "SeDenyInteractiveLogonRight",
      "SeDenyNetworkLogonRight",       "SeDenyBatchLogonRight",     "SeDenyServiceLogonRight",
      "SeDenyRemoteInteractiveLogonRight",
  };
  for (const PrivilegeName& p : kPrivileges)
    if (strcasecmp(p.name, name.c_str()) == 0) return p.name;
  for (const char* right : kLogonRights)
    if (strcasecmp(right, name.c_str()) == 0) return right;
  return std::string();
}

std::string ZkRightsStorePath() { return ZkWindowsFolder() + "/zelkrights.dat"; }

extern "C" {

HANDLE GetCurrentProcess(void) { return static_cast<HANDLE>(0xFFFFFFFFu); }

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (!TokenHandle) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  // Another process's token (a handle of OpenProcess) can be read, never
  // changed: its privileges are not this process's to adjust.
  uid_t uid = geteuid();
  const bool own = ProcessHandle == GetCurrentProcess() || ProcessHandle == GetCurrentProcessId();
  if (!own && !zk::OpenedProcessOwner(ProcessHandle, nullptr, &uid))
    return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  auto token = std::make_shared<Token>(own ? DesiredAccess : DesiredAccess & TOKEN_QUERY, uid, own);
  HANDLE handle = zk::RegisterHandle(token);
  if (!handle) return FALSE;
  *TokenHandle = handle;
  return TRUE;
}

BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength) {
  auto token = zk::LookupHandleOf<Token>(TokenHandle, zk::HandleKind::Token);
  if (!token) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (!(token->access_ & TOKEN_QUERY)) return zk::Fail<BOOL>(ERROR_ACCESS_DENIED, FALSE);
  if (TokenInformationClass == TokenUser) {
    std::vector<BYTE> bytes = ZkUserSidBytes(token->uid_);
    DWORD sidSize = static_cast<DWORD>(bytes.size());
    DWORD size = static_cast<DWORD>(sizeof(TOKEN_USER)) + sidSize;
    if (ReturnLength) *ReturnLength = size;
    if (!TokenInformation || TokenInformationLength < size) return zk::Fail<BOOL>(ERROR_INSUFFICIENT_BUFFER, FALSE);
    auto* user = static_cast<TOKEN_USER*>(TokenInformation);
    BYTE* sid = static_cast<BYTE*>(TokenInformation) + sizeof(TOKEN_USER);
    memcpy(sid, bytes.data(), bytes.size());
    user->User.Sid = sid;
    user->User.Attributes = 0;
    return TRUE;
  }
  if (TokenInformationClass == TokenPrivileges) {
    std::vector<LUID_AND_ATTRIBUTES> values;
    std::set<DWORD> held = HeldPrivileges(token->uid_);
    std::lock_guard<std::mutex> hold(EnabledLock());
    for (DWORD value : held) {
      DWORD attributes = Enabled(*token).count(value) ? SE_PRIVILEGE_ENABLED : 0;
      if (value == kChangeNotify) attributes |= SE_PRIVILEGE_ENABLED_BY_DEFAULT;
      values.push_back({{value, 0}, attributes});
    }
    if (!PutPrivileges(values, TokenInformation, TokenInformationLength, ReturnLength))
      return zk::Fail<BOOL>(ERROR_INSUFFICIENT_BUFFER, FALSE);
    return TRUE;
  }
  return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
}

BOOL LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid) {
  (void)lpSystemName;
  if (!lpName || !lpLuid) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  for (const PrivilegeName& p : kPrivileges) {
    if (strcasecmp(p.name, lpName) == 0) {
      lpLuid->LowPart = p.value;
      lpLuid->HighPart = 0;
      return TRUE;
    }
  }
  return zk::Fail<BOOL>(ERROR_NO_SUCH_PRIVILEGE, FALSE);
}

BOOL AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                           DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) {
  auto token = zk::LookupHandleOf<Token>(TokenHandle, zk::HandleKind::Token);
  if (!token) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (!(token->access_ & TOKEN_ADJUST_PRIVILEGES)) return zk::Fail<BOOL>(ERROR_ACCESS_DENIED, FALSE);
  if (!DisableAllPrivileges && !NewState) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  std::set<DWORD> held = HeldPrivileges(token->uid_);
  std::lock_guard<std::mutex> hold(EnabledLock());
  std::set<DWORD> after = Enabled(*token);
  bool allAssigned = true;
  if (DisableAllPrivileges) {
    after.clear();
  } else {
    for (DWORD i = 0; i < NewState->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& entry = NewState->Privileges[i];
      DWORD value = entry.Luid.LowPart;
      if (entry.Luid.HighPart != 0 || !PrivilegeNameOf(value) || !held.count(value)) {
        allAssigned = false;
        continue;
      }
      if (entry.Attributes & SE_PRIVILEGE_ENABLED) after.insert(value);
      else after.erase(value);
    }
  }
  // The previous state lists the privileges whose state changes, as they were.
  if (PreviousState || ReturnLength) {
    std::vector<LUID_AND_ATTRIBUTES> changed;
    for (DWORD value : held) {
      bool was = Enabled(*token).count(value) != 0, is = after.count(value) != 0;
      if (was != is) changed.push_back({{value, 0}, was ? SE_PRIVILEGE_ENABLED : 0u});
    }
    if (PreviousState && !PutPrivileges(changed, PreviousState, BufferLength, ReturnLength))
      return zk::Fail<BOOL>(ERROR_INSUFFICIENT_BUFFER, FALSE);
    if (!PreviousState && ReturnLength) *ReturnLength = 0;
  }
  Enabled(*token) = after;
  SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

}  // extern "C"
