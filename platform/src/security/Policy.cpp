// The local policy: granting rights writes the rights store, which the token
// calls read anew each time.
#include <windows.h>
#include "platform/winsecurity.h"

#include "HandleTable.h"
#include "security/Privileges.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An open policy handle. It holds no policy data, only the access asked for at opening, which
// LsaAddAccountRights checks later.
class Policy : public zk::KernelObject {
 public:
  explicit Policy(ACCESS_MASK access) : KernelObject(zk::HandleKind::Policy), access_(access) {}
  // Leaves closing to LsaClose.
  bool ClosesWithCloseHandle() const override { return false; }
  ACCESS_MASK access_;
};

std::shared_ptr<Policy> LookupPolicy(LSA_HANDLE handle) {
  return zk::LookupHandleOf<Policy>(handle, zk::HandleKind::Policy);
}

// The text of an LSA string when it is plain ASCII, else empty (no right or
// machine name has other characters).
std::string AsciiOf(const LSA_UNICODE_STRING& text) {
  std::string result;
  if (!text.Buffer) return result;
  // Length counts bytes, not characters, and the text need not end in a null: a Length of 10 means
  // 5 characters.
  for (USHORT i = 0; i < text.Length / 2; ++i) {
    char16_t c = text.Buffer[i];
    // One bad character voids the whole text, so a shortened name can never pass for a real one.
    if (c == 0 || c > 0x7E || c < 0x20) return std::string();
    result += static_cast<char>(c);
  }
  return result;
}

// Held from reading the store until it is replaced, so that two threads adding rights do not lose
// each other's lines. It does not reach other processes.
std::mutex& StoreLock() {
  static std::mutex lock;
  return lock;
}

// Replaces the store with `text` through a file beside it, so that a reader
// sees the old store or the new one, never a part.
bool WriteStore(const std::string& text) {
  std::string folder = ZkWindowsFolder();
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  std::string path = ZkRightsStorePath();
  std::string temporary = path + ".new";
  // The temporary name is fixed, so callers must hold StoreLock(). O_TRUNC clears what an
  // interrupted run left, and O_NOFOLLOW refuses a symbolic link in its place.
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  // A short write counts as failure, and the data is synced before the rename puts it in the
  // store's place.
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  // close comes first in the condition so that the descriptor is closed even when writing failed.
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

NTSTATUS LsaOpenPolicy(PLSA_UNICODE_STRING SystemName, PLSA_OBJECT_ATTRIBUTES ObjectAttributes,
                       ACCESS_MASK DesiredAccess, PLSA_HANDLE PolicyHandle) {
  (void)ObjectAttributes;
  if (!PolicyHandle) return STATUS_INVALID_PARAMETER;
  // A null or empty name means this machine.
  if (SystemName && SystemName->Length) {
    std::string name = AsciiOf(*SystemName);
    if (name.empty() || !ZkIsLocalMachineName(name)) return RPC_NT_SERVER_UNAVAILABLE;
  }
  // The access is recorded without being judged; a caller who is not root gets a handle here and
  // is refused when adding rights.
  HANDLE handle = zk::RegisterHandle(std::make_shared<Policy>(DesiredAccess));
  if (!handle) return STATUS_INSUFFICIENT_RESOURCES;
  *PolicyHandle = handle;
  return STATUS_SUCCESS;
}

NTSTATUS LsaAddAccountRights(LSA_HANDLE PolicyHandle, PSID AccountSid, PLSA_UNICODE_STRING UserRights,
                             ULONG CountOfRights) {
  auto policy = LookupPolicy(PolicyHandle);
  if (!policy) return STATUS_INVALID_HANDLE;
  if (!IsValidSid(AccountSid) || (CountOfRights && !UserRights)) return STATUS_INVALID_PARAMETER;
  if (geteuid() != 0 || !(policy->access_ & POLICY_CREATE_ACCOUNT)) return STATUS_ACCESS_DENIED;
  // All names are resolved before the store is touched, so one unknown right means none are
  // granted. The canonical spelling matters because the store is compared with case.
  std::vector<std::string> rights;
  for (ULONG i = 0; i < CountOfRights; ++i) {
    std::string name = zk::CanonicalRightName(AsciiOf(UserRights[i]));
    if (name.empty()) return STATUS_NO_SUCH_PRIVILEGE;
    rights.push_back(name);
  }
  LPSTR text = nullptr;
  if (!ConvertSidToStringSidA(AccountSid, &text)) return STATUS_INSUFFICIENT_RESOURCES;
  std::string sid = text;
  LocalFree(reinterpret_cast<HLOCAL>(reinterpret_cast<uintptr_t>(text)));

  std::lock_guard<std::mutex> hold(StoreLock());
  std::string store;
  {
    std::ifstream in(ZkRightsStorePath(), std::ios::binary);
    std::stringstream content;
    if (in) content << in.rdbuf();
    store = content.str();
  }
  // The parsed form serves only to find rights already granted. New lines are appended to the
  // original text, so comments and lines the parser skips survive.
  auto granted = ZkParseRightsStore(store);
  bool added = false;
  for (const std::string& right : rights) {
    if (granted[sid].count(right)) continue;
    // Without this, a last line lacking its newline would run into the new one and spoil both.
    if (!store.empty() && store.back() != '\n') store += '\n';
    store += sid + " " + right + "\n";
    // Recording the right here keeps one named twice in the same call from being written twice.
    granted[sid].insert(right);
    added = true;
  }
  // When every right was already held, nothing is written and the call succeeds.
  if (added && !WriteStore(store)) return STATUS_ACCESS_DENIED;
  return STATUS_SUCCESS;
}

NTSTATUS LsaClose(LSA_HANDLE ObjectHandle) {
  // The lookup also refuses handles of other kinds, so this cannot close a token or a file.
  if (!LookupPolicy(ObjectHandle)) return STATUS_INVALID_HANDLE;
  zk::UnregisterHandle(ObjectHandle);
  return STATUS_SUCCESS;
}

ULONG LsaNtStatusToWinError(NTSTATUS Status) {
  // The cases cover the statuses the calls above return; any other falls to the default.
  switch (Status) {
    case STATUS_SUCCESS: return ERROR_SUCCESS;
    case STATUS_INVALID_HANDLE: return ERROR_INVALID_HANDLE;
    case STATUS_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
    case STATUS_ACCESS_DENIED: return ERROR_ACCESS_DENIED;
    case STATUS_NO_SUCH_PRIVILEGE: return ERROR_NO_SUCH_PRIVILEGE;
    case STATUS_INSUFFICIENT_RESOURCES: return 1450u;  // ERROR_NO_SYSTEM_RESOURCES
    case RPC_NT_SERVER_UNAVAILABLE: return 1722u;      // RPC_S_SERVER_UNAVAILABLE
    default: return 317u;                              // ERROR_MR_MID_NOT_FOUND
  }
}

}  // extern "C"
