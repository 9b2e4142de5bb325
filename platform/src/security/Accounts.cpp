// SIDs and account names over the password and group files.
#include <windows.h>
#include "platform/winsecurity.h"

#include "LastError.h"

#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Maps Unix users and groups to SIDs and back, using the password and group databases. The Zk
// helpers build SID bytes and supply the host name, which serves as the domain of every account.
// The two lookup functions check the system name first, then resolve the account, and write to the
// caller's buffers only once both results are known to fit. The other exported functions validate,
// measure, compare and print SIDs, and rely on IsValidSid before reading past the fixed header.
constexpr BYTE kNtAuthority = 5;
constexpr DWORD kLocalSystemRid = 18;
// Unix accounts have an authority of their own: S-1-22-1-uid, S-1-22-2-gid.
constexpr BYTE kUnixAuthority = 22;
constexpr DWORD kUnixUsers = 1;
constexpr DWORD kUnixGroups = 2;

}  // namespace

// Lays out revision 1, the subauthority count, a six-byte big-endian authority and then 4 bytes
// per subauthority. The vector starts zeroed, so setting byte 7 alone gives the authority its
// value. Two subauthorities make 16 bytes.
std::vector<BYTE> ZkSidBytes(BYTE authority, const std::vector<DWORD>& subs) {
  std::vector<BYTE> bytes(8 + 4 * subs.size());
  bytes[0] = 1;
  bytes[1] = static_cast<BYTE>(subs.size());
  bytes[7] = authority;
  memcpy(bytes.data() + 8, subs.data(), 4 * subs.size());
  return bytes;
}

// Uid 0 becomes S-1-5-18 in 12 bytes; uid 1000 becomes S-1-22-1-1000 in 16. LookupAccountSidA
// reverses this mapping, so the two must change together.
std::vector<BYTE> ZkUserSidBytes(uid_t uid) {
  return uid == 0 ? ZkSidBytes(kNtAuthority, {kLocalSystemRid}) : ZkSidBytes(kUnixAuthority, {kUnixUsers, uid});
}

namespace {

const SID* AsSid(PSID sid) { return static_cast<const SID*>(sid); }

// Copies the value out because a caller's SID bytes need not be aligned for a DWORD. The index
// must be below the SID's subauthority count; nothing here checks it.
DWORD SubAuthority(PSID sid, int i) {
  DWORD value;
  memcpy(&value, static_cast<const BYTE*>(sid) + 8 + 4 * i, 4);
  return value;
}

bool HasAuthority(PSID sid, BYTE authority) {
  const BYTE wanted[6] = {0, 0, 0, 0, 0, authority};
  return memcmp(AsSid(sid)->IdentifierAuthority.Value, wanted, 6) == 0;
}

// Copies `text` into a counted buffer under the 122 protocol: the count is
// characters without the terminator on success, with it when too small.
bool PutText(const std::string& text, LPSTR buffer, LPDWORD count) {
  // The count must exceed the text length to leave room for the terminator: a 5-character text
  // needs a count of at least 6.
  if (!buffer || *count <= text.size()) {
    *count = static_cast<DWORD>(text.size() + 1);
    return false;
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  *count = static_cast<DWORD>(text.size());
  return true;
}

// The null test has to come first, since a std::string cannot be built from a null pointer.
bool IsLocalSystemName(LPCSTR system) { return !system || ZkIsLocalMachineName(system); }

}  // namespace

std::string ZkMachineDomain() {
  char host[256] = {};
  // The last byte of the zeroed array is withheld from gethostname, so the name stays terminated
  // even if it is cut short.
  if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  std::string name = host;
  if (name.empty()) name = "LOCALHOST";
  // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
  // may hold.
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return name;
}

// Leading backslashes are dropped, so \\HOST and HOST compare alike. An empty name or a single dot
// also means this machine, and letter case is ignored.
bool ZkIsLocalMachineName(const std::string& system) {
  std::string name = system;
  while (!name.empty() && name[0] == '\\') name.erase(0, 1);
  return name.empty() || name == "." || strcasecmp(name.c_str(), ZkMachineDomain().c_str()) == 0;
}

extern "C" {

// Reads just the revision and the count. The limit of 15 subauthorities caps a valid SID at 8 + 4
// * 15 = 68 bytes.
BOOL IsValidSid(PSID pSid) {
  if (!pSid) return FALSE;
  const SID* sid = AsSid(pSid);
  return sid->Revision == 1 && sid->SubAuthorityCount <= 15;
}

DWORD GetLengthSid(PSID pSid) {
  if (!IsValidSid(pSid)) return 0;
  return 8 + 4u * AsSid(pSid)->SubAuthorityCount;
}

BOOL EqualSid(PSID pSid1, PSID pSid2) {
  if (!IsValidSid(pSid1) || !IsValidSid(pSid2)) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  DWORD length = GetLengthSid(pSid1);
  // Lengths are compared first so that memcmp never runs past the end of the shorter SID.
  return length == GetLengthSid(pSid2) && memcmp(pSid1, pSid2, length) == 0;
}

BOOL ConvertSidToStringSidA(PSID Sid, LPSTR* StringSid) {
  if (!IsValidSid(Sid) || !StringSid) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  const SID* sid = AsSid(Sid);
  unsigned long long authority = 0;
  // The authority is stored high byte first, so shifting in each byte rebuilds the number: 0, 0,
  // 0, 0, 0, 22 gives 22.
  for (BYTE b : sid->IdentifierAuthority.Value) authority = (authority << 8) | b;
  std::string text = "S-1-" + std::to_string(authority);
  for (int i = 0; i < sid->SubAuthorityCount; ++i) text += "-" + std::to_string(SubAuthority(Sid, i));
  // The text goes into a LocalAlloc block that passes to the caller, who releases it with
  // LocalFree. StringSid is written only on success.
  HLOCAL handle = LocalAlloc(LMEM_FIXED, text.size() + 1);
  LPSTR block = handle ? static_cast<LPSTR>(LocalLock(handle)) : nullptr;
  if (!block) return zk::Fail<BOOL>(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  memcpy(block, text.c_str(), text.size() + 1);
  *StringSid = block;
  return TRUE;
}

BOOL LookupAccountNameA(LPCSTR lpSystemName, LPCSTR lpAccountName, PSID Sid, LPDWORD cbSid,
                        LPSTR ReferencedDomainName, LPDWORD cchReferencedDomainName, PSID_NAME_USE peUse) {
  if (!lpAccountName || !cbSid || !cchReferencedDomainName) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  if (!IsLocalSystemName(lpSystemName)) return zk::Fail<BOOL>(ERROR_NONE_MAPPED, FALSE);
  std::string name = lpAccountName;
  // Splits a qualified name at the first slash of either kind, so HOST\name and HOST/name both
  // leave name. The prefix must be a dot or this machine's name.
  size_t cut = name.find_first_of("\\/");
  if (cut != std::string::npos) {
    std::string domain = name.substr(0, cut);
    if (domain != "." && strcasecmp(domain.c_str(), ZkMachineDomain().c_str()) != 0)
      return zk::Fail<BOOL>(ERROR_NONE_MAPPED, FALSE);
    name.erase(0, cut + 1);
  }
  std::vector<BYTE> bytes;
  SID_NAME_USE use = SidTypeUser;
  if (name.empty()) return zk::Fail<BOOL>(ERROR_NONE_MAPPED, FALSE);
  // Users are tried before groups, so a name that exists as both resolves to the user.
  if (struct passwd* pw = getpwnam(name.c_str())) {
    bytes = ZkUserSidBytes(pw->pw_uid);
  } else if (struct group* gr = getgrnam(name.c_str())) {
    bytes = ZkSidBytes(kUnixAuthority, {kUnixGroups, gr->gr_gid});
    use = SidTypeGroup;
  } else {
    return zk::Fail<BOOL>(ERROR_NONE_MAPPED, FALSE);
  }
  std::string domain = ZkMachineDomain();
  bool sidFits = Sid && *cbSid >= bytes.size();
  bool domainFits = ReferencedDomainName && *cchReferencedDomainName > domain.size();
  // Both required sizes are reported even if only one buffer is too small, so a caller can size
  // both from a single failed call. The SID size is in bytes; the domain size includes the
  // terminator.
  if (!sidFits || !domainFits) {
    *cbSid = static_cast<DWORD>(bytes.size());
    *cchReferencedDomainName = static_cast<DWORD>(domain.size() + 1);
    return zk::Fail<BOOL>(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  memcpy(Sid, bytes.data(), bytes.size());
  *cbSid = static_cast<DWORD>(bytes.size());
  PutText(domain, ReferencedDomainName, cchReferencedDomainName);
  if (peUse) *peUse = use;
  return TRUE;
}

BOOL LookupAccountSidA(LPCSTR lpSystemName, PSID Sid, LPSTR Name, LPDWORD cchName,
                       LPSTR ReferencedDomainName, LPDWORD cchReferencedDomainName, PSID_NAME_USE peUse) {
  if (!IsValidSid(Sid) || !cchName || !cchReferencedDomainName) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  if (!IsLocalSystemName(lpSystemName)) return zk::Fail<BOOL>(ERROR_NONE_MAPPED, FALSE);
  int count = AsSid(Sid)->SubAuthorityCount;
  std::string name;
  SID_NAME_USE use = SidTypeUser;
  if (HasAuthority(Sid, kNtAuthority) && count == 1 && SubAuthority(Sid, 0) == kLocalSystemRid) {
    if (struct passwd* pw = getpwuid(0)) name = pw->pw_name;
  } else if (HasAuthority(Sid, kUnixAuthority) && count == 2) {
    DWORD kind = SubAuthority(Sid, 0), id = SubAuthority(Sid, 1);
    // Uid 0 is refused in this form because its SID is S-1-5-18, handled above; each user thus has
    // one SID.
    if (kind == kUnixUsers && id != 0) {
      if (struct passwd* pw = getpwuid(id)) name = pw->pw_name;
    } else if (kind == kUnixGroups) {
      if (struct group* gr = getgrgid(id)) name = gr->gr_name;
      use = SidTypeGroup;
    }
  }
  // Catches every failure at once: a SID of another shape, an unknown kind, or an id without an
  // account all leave the name empty.
  if (name.empty()) return zk::Fail<BOOL>(ERROR_NONE_MAPPED, FALSE);
  std::string domain = ZkMachineDomain();
  bool nameFits = Name && *cchName > name.size();
  bool domainFits = ReferencedDomainName && *cchReferencedDomainName > domain.size();
  if (!nameFits || !domainFits) {
    *cchName = static_cast<DWORD>(name.size() + 1);
    *cchReferencedDomainName = static_cast<DWORD>(domain.size() + 1);
    return zk::Fail<BOOL>(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  // Both fits were checked above, so these calls succeed and set the counts to the lengths without
  // terminators.
  PutText(name, Name, cchName);
  PutText(domain, ReferencedDomainName, cchReferencedDomainName);
  if (peUse) *peUse = use;
  return TRUE;
}

}  // extern "C"
