// Security descriptors, access-control lists and the SIDs their entries
// name, kept in the Win32 byte layouts (a SID as winsecurity.h has it, an
// ACL as its 8-byte header followed by its entries, each an ACE header, a
// 32-bit access mask and the trustee's SID), so that code building them
// with the Win32 calls gets the bytes it would get there.
//
// Linux files carry no such list. What a descriptor means here is the mode
// of a file that CreateFileA creates with it: each of the three classes
// (owner, group, others) gets the read and write bits that the entries
// applying to that class allow, the entries taken in order, the first one
// to decide a bit winning, as Windows evaluates a list. Which SIDs apply to
// which class, and the two things no list can do here (make a file
// executable, or writable by everyone), are in docs/platform.md.
//
// Included on its own, after <windows.h>, by the code that builds
// descriptors.
#ifndef ZELK_PLATFORM_WINACL_H
#define ZELK_PLATFORM_WINACL_H

#include "platform/winmap.h"
#include "platform/winsecurity.h"
#include "platform/wintypes.h"

typedef SID_IDENTIFIER_AUTHORITY* PSID_IDENTIFIER_AUTHORITY;

#define SECURITY_NULL_SID_AUTHORITY {{0, 0, 0, 0, 0, 0}}
#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}
#define SECURITY_CREATOR_SID_AUTHORITY {{0, 0, 0, 0, 0, 3}}
#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}

#define SECURITY_WORLD_RID 0x00000000u
#define SECURITY_CREATOR_OWNER_RID 0x00000000u
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000Bu
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012u
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020u
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220u
#define DOMAIN_ALIAS_RID_USERS 0x00000221u
#define DOMAIN_ALIAS_RID_POWER_USERS 0x00000223u

// The access bits of files (the generic ones of winmap.h map onto them).
#ifndef FILE_READ_DATA
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u
#define FILE_EXECUTE 0x0020u
#endif
#ifndef GENERIC_ALL
#define GENERIC_ALL 0x10000000u
#define GENERIC_EXECUTE 0x20000000u
#endif

#define ACL_REVISION 2
#define ACCESS_ALLOWED_ACE_TYPE 0
#define ACCESS_DENIED_ACE_TYPE 1

typedef struct _ACL {
  BYTE AclRevision;  // ACL_REVISION
  BYTE Sbz1;
  WORD AclSize;      // bytes of the header and every entry
  WORD AceCount;     // entries that follow the header
  WORD Sbz2;
} ACL, *PACL;

typedef struct _ACE_HEADER {
  BYTE AceType;   // ACCESS_ALLOWED_ACE_TYPE or ACCESS_DENIED_ACE_TYPE
  BYTE AceFlags;  // inheritance flags (none are made here)
  WORD AceSize;   // bytes of the whole entry, its SID included
} ACE_HEADER;

// An allowed or denied entry; the trustee's SID begins at SidStart.
typedef struct _ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_ALLOWED_ACE, ACCESS_DENIED_ACE;

typedef WORD SECURITY_DESCRIPTOR_CONTROL;
#define SE_DACL_PRESENT 0x0004u
#define SE_DACL_DEFAULTED 0x0008u
#define SE_SELF_RELATIVE 0x8000u

#define SECURITY_DESCRIPTOR_REVISION 1
#ifndef ERROR_UNKNOWN_REVISION
#define ERROR_UNKNOWN_REVISION 1305u
#endif
#ifndef ERROR_INVALID_SECURITY_DESCR
#define ERROR_INVALID_SECURITY_DESCR 1338u
#endif
#define SECURITY_DESCRIPTOR_MIN_LENGTH 20u

// The absolute form: the parts are pointers to blocks of the caller's. With
// SE_SELF_RELATIVE (a descriptor in one block) they are offsets from the
// descriptor's first byte instead, 0 for none; on i386 both are 32 bits.
typedef struct _SECURITY_DESCRIPTOR {
  BYTE Revision;                        // SECURITY_DESCRIPTOR_REVISION
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;  // SE_DACL_PRESENT, SE_DACL_DEFAULTED
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;                            // null with SE_DACL_PRESENT: no list, full access
} SECURITY_DESCRIPTOR, *PISECURITY_DESCRIPTOR;
typedef PVOID PSECURITY_DESCRIPTOR;

typedef enum _ACCESS_MODE {
  NOT_USED_ACCESS = 0,
  GRANT_ACCESS,
  SET_ACCESS,
  DENY_ACCESS,
  REVOKE_ACCESS,
  SET_AUDIT_SUCCESS,
  SET_AUDIT_FAILURE
} ACCESS_MODE;

#define NO_INHERITANCE 0x0u

typedef enum _MULTIPLE_TRUSTEE_OPERATION { NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_IMPERSONATE } MULTIPLE_TRUSTEE_OPERATION;
typedef enum _TRUSTEE_FORM { TRUSTEE_IS_SID, TRUSTEE_IS_NAME, TRUSTEE_BAD_FORM } TRUSTEE_FORM;
typedef enum _TRUSTEE_TYPE {
  TRUSTEE_IS_UNKNOWN,
  TRUSTEE_IS_USER,
  TRUSTEE_IS_GROUP,
  TRUSTEE_IS_DOMAIN,
  TRUSTEE_IS_ALIAS,
  TRUSTEE_IS_WELL_KNOWN_GROUP,
  TRUSTEE_IS_DELETED,
  TRUSTEE_IS_INVALID,
  TRUSTEE_IS_COMPUTER
} TRUSTEE_TYPE;

typedef struct _TRUSTEE_A {
  struct _TRUSTEE_A* pMultipleTrustee;  // must be null
  MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
  TRUSTEE_FORM TrusteeForm;             // TRUSTEE_IS_SID only
  TRUSTEE_TYPE TrusteeType;             // taken, not checked
  LPSTR ptstrName;                      // the SID, for TRUSTEE_IS_SID
} TRUSTEE_A, *PTRUSTEE_A;

typedef struct _EXPLICIT_ACCESS_A {
  DWORD grfAccessPermissions;
  ACCESS_MODE grfAccessMode;  // GRANT_ACCESS or SET_ACCESS allow, DENY_ACCESS denies
  DWORD grfInheritance;       // NO_INHERITANCE only: files have nothing to inherit to
  TRUSTEE_A Trustee;
} EXPLICIT_ACCESS_A, *PEXPLICIT_ACCESS_A;

#ifdef __cplusplus
extern "C" {
#endif

// A SID of the authority and the first nSubAuthorityCount (1 to 8) of the
// sub-authorities, freed with FreeSid.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                              DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                              DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                              DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid);
// Always null.
PVOID FreeSid(PSID pSid);

// A new list of the entries in their order (denied ones first, as Windows
// orders explicit entries), in a LocalAlloc block the caller frees with
// LocalFree. Answers ERROR_SUCCESS or the error: ERROR_INVALID_PARAMETER
// for a trustee that is not a valid SID, a mode other than grant, set or
// deny, inheritance, or an old list (merging into one is not offered).
DWORD SetEntriesInAclA(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_A pListOfExplicitEntries, PACL OldAcl,
                       PACL* NewAcl);

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL bDaclDefaulted);

#ifdef __cplusplus
}
#endif

#endif
