// SIDs made by authority, access-control lists, security descriptors, and
// the file modes a list stands for (see platform/winacl.h).
#include <windows.h>
#include "platform/winacl.h"

#include "LastError.h"
#include "security/FileModes.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// Identifier authorities, the number after the revision in a SID's text: S-1-1-0 is Everyone,
// S-1-5-32-544 the built-in administrators. Authority 22 holds Unix accounts, with groups as
// S-1-22-2-gid.
constexpr BYTE kWorldAuthority = 1;
constexpr BYTE kCreatorAuthority = 3;
constexpr BYTE kNtAuthority = 5;
constexpr BYTE kUnixAuthority = 22;
constexpr DWORD kUnixGroups = 2;

// The permission bits of one class, in the "others" position.
constexpr mode_t kRead = 04;
constexpr mode_t kWrite = 02;

// The length is compared first, so memcmp never reads past the end of the shorter SID. The SID
// must already be valid, since GetLengthSid trusts its subauthority count.
bool SameSid(PSID sid, const std::vector<BYTE>& bytes) {
  return GetLengthSid(sid) == bytes.size() && memcmp(sid, bytes.data(), bytes.size()) == 0;
}

bool IsBuiltin(PSID sid, DWORD alias) { return SameSid(sid, ZkSidBytes(kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, alias})); }

// The effective group is tested apart because POSIX does not promise that getgroups lists it. The
// first getgroups call only counts. If the second one fails, got is -1 and the answer is no.
bool ProcessIsInGroup(gid_t group) {
  if (getegid() == group) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

enum ModeClass { kOwnerClass = 0, kGroupClass = 1, kOtherClass = 2 };

// Whether an entry for the SID speaks for the class of a file of that owner
// and group. Everyone is every class; the built-in groups of ordinary users
// are the file's group (and its owner, who is one of them); root's own SIDs
// (local system, the administrators) are the owner when root owns the file.
bool Applies(PSID sid, ModeClass mode, uid_t owner, gid_t group) {
  if (SameSid(sid, ZkSidBytes(kWorldAuthority, {SECURITY_WORLD_RID}))) return true;
  // From here on no SID covers others, so only an entry for Everyone can give that class any bits.
  if (mode == kOtherClass) return false;
  if (IsBuiltin(sid, DOMAIN_ALIAS_RID_USERS) || IsBuiltin(sid, DOMAIN_ALIAS_RID_POWER_USERS) ||
      SameSid(sid, ZkSidBytes(kNtAuthority, {SECURITY_AUTHENTICATED_USER_RID})))
    return true;
  // A Unix group's SID speaks for the group class when it is the file's own group, and for the
  // owner class only when the calling process is a member of it.
  if (SameSid(sid, ZkSidBytes(kUnixAuthority, {kUnixGroups, group})))
    return mode == kGroupClass || ProcessIsInGroup(group);
  if (mode == kGroupClass) return false;
  if (SameSid(sid, ZkSidBytes(kCreatorAuthority, {SECURITY_CREATOR_OWNER_RID}))) return true;
  if (SameSid(sid, ZkUserSidBytes(owner))) return true;
  return owner == 0 && IsBuiltin(sid, DOMAIN_ALIAS_RID_ADMINS);
}

// Read and write of a mask. Execute is not taken: whether a file runs is a
// matter of its name on Windows, and any full grant holds FILE_EXECUTE.
mode_t MaskBits(ACCESS_MASK mask) {
  mode_t bits = 0;
  // Generic rights are tested beside the specific ones because the mask comes straight from the
  // entry, where GENERIC_READ has not been mapped to file rights.
  if (mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL)) bits |= kRead;
  if (mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL)) bits |= kWrite;
  return bits;
}

const SECURITY_DESCRIPTOR* DescriptorOf(const void* attributes) {
  if (!attributes) return nullptr;
  const SECURITY_ATTRIBUTES* sa = static_cast<const SECURITY_ATTRIBUTES*>(attributes);
  return static_cast<const SECURITY_DESCRIPTOR*>(sa->lpSecurityDescriptor);
}

// The discretionary list of a descriptor in either form, null for none.
const ACL* ListOf(const SECURITY_DESCRIPTOR* sd) {
  // In the self-relative form the Dacl field holds a byte offset from the start of the descriptor,
  // not an address, and offset 0 means no list. Reading sd->Dacl directly would then give a bad
  // pointer.
  if (!(sd->Control & SE_SELF_RELATIVE)) return sd->Dacl;
  const uintptr_t offset = reinterpret_cast<uintptr_t>(sd->Dacl);
  return offset ? reinterpret_cast<const ACL*>(reinterpret_cast<const BYTE*>(sd) + offset) : nullptr;
}

}  // namespace

namespace zk {

bool CarriesAccessList(const void* securityAttributes) {
  const SECURITY_DESCRIPTOR* sd = DescriptorOf(securityAttributes);
  // A present but null list grants everyone everything: the usual mode
  // serves that better than a file anybody may write.
  return sd && sd->Revision == SECURITY_DESCRIPTOR_REVISION && (sd->Control & SE_DACL_PRESENT) && ListOf(sd);
}

// Walks the list once per class, and the first entry that applies to a class settles each bit.
// Take "deny Users write", then "allow Everyone all": owner and group have write denied first and
// keep 4, others get 6 less write, so the mode is 0444. A list that grants nothing also gives 0,
// so callers need CarriesAccessList to tell that from having no list.
mode_t ModeFromAccessList(const void* securityAttributes, uid_t owner, gid_t group) {
  if (!CarriesAccessList(securityAttributes)) return 0;
  const ACL* acl = ListOf(DescriptorOf(securityAttributes));
  const BYTE* bytes = reinterpret_cast<const BYTE*>(acl);
  mode_t mode = 0;
  for (ModeClass mc : {kOwnerClass, kGroupClass, kOtherClass}) {
    mode_t decided = 0, allowed = 0;
    size_t at = sizeof(ACL);
    // AceCount alone is not trusted: the fixed part of an entry must also fit within AclSize
    // before its header is read.
    for (WORD i = 0; i < acl->AceCount && at + sizeof(ACCESS_ALLOWED_ACE) <= acl->AclSize; ++i) {
      const ACCESS_ALLOWED_ACE* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(bytes + at);
      // A size that is too small or runs past the list leaves the start of the next entry unknown,
      // so the walk ends and keeps what was decided so far.
      if (ace->Header.AceSize < sizeof(ACCESS_ALLOWED_ACE) || at + ace->Header.AceSize > acl->AclSize) break;
      PSID sid = const_cast<DWORD*>(&ace->SidStart);
      const size_t room = ace->Header.AceSize - offsetof(ACCESS_ALLOWED_ACE, SidStart);
      // Advancing before the checks below lets each continue skip just this entry.
      at += ace->Header.AceSize;
      // A SID is 8 bytes plus 4 for each subauthority, whose count is its second byte. IsValidSid
      // takes no length, so this must first show that the SID lies inside the entry: with 3
      // subauthorities it needs 20 bytes.
      if (room < 8 || 8 + 4u * static_cast<const BYTE*>(sid)[1] > room || !IsValidSid(sid)) continue;
      if (!Applies(sid, mc, owner, group)) continue;
      // Bits an earlier entry has decided are dropped, so a later allow cannot undo a deny, nor a
      // later deny an allow.
      const mode_t bits = MaskBits(ace->Mask) & ~decided;
      if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE) allowed |= bits;
      // Allowing and denying both settle a bit; entries of other types settle nothing.
      if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE || ace->Header.AceType == ACCESS_DENIED_ACE_TYPE)
        decided |= bits;
    }
    // Nobody else's program can then replace what this one reads.
    if (mc == kOtherClass) allowed &= ~kWrite;
    // The shift is 6 for the owner, 3 for the group and 0 for others, so an owner's 6 becomes
    // 0600.
    mode |= allowed << (3 * (2 - mc));
  }
  return mode;
}

}  // namespace zk

extern "C" {

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                              DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                              DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                              DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) {
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount == 0 || nSubAuthorityCount > 8)
    return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  const DWORD subs[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                         nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  // The layout is revision, count, six authority bytes, then the subauthorities: two of them make
  // 16 bytes. The block comes from calloc, so it must be released with FreeSid and not LocalFree.
  BYTE* sid = static_cast<BYTE*>(calloc(1, 8 + 4u * nSubAuthorityCount));
  if (!sid) return zk::Fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  sid[0] = 1;
  sid[1] = nSubAuthorityCount;
  memcpy(sid + 2, pIdentifierAuthority->Value, 6);
  memcpy(sid + 8, subs, 4u * nSubAuthorityCount);
  *pSid = sid;
  return TRUE;
}

PVOID FreeSid(PSID pSid) {
  free(pSid);
  return nullptr;
}

// Checks and measures every entry first, then allocates once and writes. The error is returned,
// not left in the last error, and *NewAcl is untouched on failure. An old list is refused rather
// than merged. No entries give an empty list, which grants nothing, unlike a null one.
DWORD SetEntriesInAclA(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_A pListOfExplicitEntries, PACL OldAcl,
                       PACL* NewAcl) {
  if (!NewAcl || OldAcl || (cCountOfExplicitEntries && !pListOfExplicitEntries)) return ERROR_INVALID_PARAMETER;
  std::vector<const EXPLICIT_ACCESS_A*> denied, allowed;
  size_t size = sizeof(ACL);
  for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
    const EXPLICIT_ACCESS_A& e = pListOfExplicitEntries[i];
    const TRUSTEE_A& t = e.Trustee;
    if (t.pMultipleTrustee || t.TrusteeForm != TRUSTEE_IS_SID || !IsValidSid(t.ptstrName) ||
        e.grfInheritance != NO_INHERITANCE)
      return ERROR_INVALID_PARAMETER;
    if (e.grfAccessMode == DENY_ACCESS)
      denied.push_back(&e);
    else if (e.grfAccessMode == GRANT_ACCESS || e.grfAccessMode == SET_ACCESS)
      allowed.push_back(&e);
    else
      return ERROR_INVALID_PARAMETER;
    // An entry is 8 bytes of header and mask plus the SID, which starts in the place of SidStart.
    // A SID with one subauthority is 12 bytes, so its entry takes 20.
    size += offsetof(ACCESS_ALLOWED_ACE, SidStart) + GetLengthSid(t.ptstrName);
  }
  // AclSize is a 16-bit field; a larger total would be cut short when stored.
  if (size > 0xFFFF) return ERROR_INVALID_PARAMETER;
  HLOCAL handle = LocalAlloc(LPTR, size);
  BYTE* block = handle ? static_cast<BYTE*>(LocalLock(handle)) : nullptr;
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  ACL* acl = reinterpret_cast<ACL*>(block);
  acl->AclRevision = ACL_REVISION;
  acl->AclSize = static_cast<WORD>(size);
  acl->AceCount = static_cast<WORD>(denied.size() + allowed.size());
  size_t at = sizeof(ACL);
  // Denials are written first, because readers such as ModeFromAccessList let the first matching
  // entry decide.
  for (const auto* list : {&denied, &allowed}) {
    for (const EXPLICIT_ACCESS_A* e : *list) {
      const DWORD sidLength = GetLengthSid(e->Trustee.ptstrName);
      ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(block + at);
      ace->Header.AceType = list == &denied ? ACCESS_DENIED_ACE_TYPE : ACCESS_ALLOWED_ACE_TYPE;
      ace->Header.AceFlags = 0;
      ace->Header.AceSize = static_cast<WORD>(offsetof(ACCESS_ALLOWED_ACE, SidStart) + sidLength);
      ace->Mask = e->grfAccessPermissions;
      memcpy(&ace->SidStart, e->Trustee.ptstrName, sidLength);
      at += ace->Header.AceSize;
    }
  }
  *NewAcl = acl;
  return ERROR_SUCCESS;
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  if (!pSecurityDescriptor) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (dwRevision != SECURITY_DESCRIPTOR_REVISION) return zk::Fail(ERROR_UNKNOWN_REVISION, FALSE);
  // Clearing Control leaves an absolute descriptor with no list. This must run before
  // SetSecurityDescriptorDacl, which checks the revision set here.
  memset(pSecurityDescriptor, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL bDaclDefaulted) {
  SECURITY_DESCRIPTOR* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (!sd) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) return zk::Fail(ERROR_UNKNOWN_REVISION, FALSE);
  // A descriptor in one block has no room for a pointer to another.
  if (sd->Control & SE_SELF_RELATIVE) return zk::Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
  // Both flags and the old pointer are cleared first, so a call with bDaclPresent false removes an
  // earlier list.
  sd->Control &= static_cast<SECURITY_DESCRIPTOR_CONTROL>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  sd->Dacl = nullptr;
  if (bDaclPresent) {
    sd->Control |= SE_DACL_PRESENT;
    // Only the pointer is stored, so the list must outlive the descriptor's use. A null list is
    // kept as present, which CarriesAccessList tells apart from a real one.
    sd->Dacl = pDacl;
    if (bDaclDefaulted) sd->Control |= SE_DACL_DEFAULTED;
  }
  return TRUE;
}

}  // extern "C"
